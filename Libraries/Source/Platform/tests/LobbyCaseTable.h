/*
 * Drives several users through lobby requests and checks what each is told and can read. The
 * helpers make a request, pump the rig and return the answer; the cases build on them, and a Watch
 * records the notices a user gets on the side. RunTable runs each entry of Table on its own rig.
 * An answer or notice arrives in Pump, so a case must pump before it looks for one, and a Watch
 * counts from the moment it is made.
 */
#pragma once
// The lobby behaviour every platform must show, as a table of cases over PlatformServices only, so
// that the loopback twin and the lobby service run the same cases.
// A rig gives five distinct users and a pump that delivers everything raised so far.

#include "Platform/AuthTicket.h"
#include "Platform/LobbyCore.h"
#include "Platform/PlatformServices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LobbyCaseRig
{
public:
    // Four users can fill a lobby, which leaves the fifth, index 4, as the outsider that searches
    // or is turned away.
    static constexpr int kUsers = 5;
    // RunTable destroys rigs through a pointer to this base, so the destructor must be virtual.
    virtual ~LobbyCaseRig() = default;
    // Cases and watches keep the reference across pumps, so an index must give the same services
    // for as long as the rig lives.
    virtual PlatformServices& User(int index) = 0;
    // Every user's RunCallbacks once everything asked so far has been answered.
    virtual void Pump() = 0;
};

namespace LobbyCases
{
// Events of one kind a user received, recorded with what the user's services answered inside the
// handler: the lobby's owner at that moment.
struct Seen
{
    PlatformEvent event;
    uint64_t ownerThen = 0;
};

// Records the events of one kind from construction to destruction. The registered handler holds
// this object's address, so a Watch can't be copied and must go before the rig does. Cases make it
// after their setup joins, whose notices would otherwise be counted.
class Watch
{
public:
    Watch(PlatformServices& services, int32_t id) : m_services(services)
    {
        m_registration = services.RegisterCallback(id,
                                                   [this](const PlatformEvent& event) {
                                                       // The owner is asked for inside the handler, since a
                                                       // query after the pump could not show whether the
                                                       // notice came too early.
                                                       seen.push_back({event, m_services.GetLobbyOwner(event.lobby)});
                                                   });
    }
    ~Watch() { m_services.UnregisterCallback(m_registration); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    std::vector<Seen> seen;

private:
    PlatformServices& m_services;
    uint32_t m_registration = 0;
};

// The caller has already made the request when this starts; the handler is attached before the
// pump that delivers the answer. It writes to a local variable, so the answer has to come within
// that one pump.
inline PlatformEvent Await(LobbyCaseRig& rig, PlatformServices& user, PlatformCall call)
{
    PlatformEvent answer;
    // No awaited event has this id, so when no answer comes the callers' id checks fail.
    answer.id = -1;
    user.SetCallResult(call, [&](const PlatformEvent& event) { answer = event; });
    rig.Pump();
    return answer;
}

// A new lobby of the user's, its lobby id (0 when refused).
inline uint64_t Create(LobbyCaseRig& rig, int user, int32_t maxMembers = kMaxLobbyMembers)
{
    // A refused creation is answered with the same event, and its result tells the two apart.
    // Helpers that return a value use EXPECT, because ASSERT needs a void function.
    const PlatformEvent answer = Await(rig, rig.User(user), rig.User(user).CreateLobby(kLobbyTypePublic, maxMembers));
    EXPECT_EQ(PlatformEventId::kLobbyCreated, answer.id);
    return answer.result == kPlatformResultOk ? answer.lobby : 0;
}

// Returns the enter result. A refusal comes as the same event, with the reason in that result.
inline int32_t Join(LobbyCaseRig& rig, int user, uint64_t lobby)
{
    const PlatformEvent answer = Await(rig, rig.User(user), rig.User(user).JoinLobby(lobby));
    EXPECT_EQ(PlatformEventId::kLobbyEnter, answer.id);
    return answer.result;
}

// Negative numbers are written as their unsigned 32-bit value: -61 becomes "4294967235".
// NegativeBandEdgeFindsNothing relies on this.
inline std::string Number(int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    return text;
}

inline std::string Key(int index)
{
    return "SearchableKey" + std::to_string(index);
}

// The lobbies a search by the user finds, in the order given.
inline std::vector<uint64_t> Search(LobbyCaseRig& rig, int user, const std::vector<LobbyFilter>& filters)
{
    PlatformServices& services = rig.User(user);
    // Filters count for the next request, so they go in before RequestLobbyList; with none, every
    // lobby open to searches is found.
    for (const LobbyFilter& filter : filters)
    {
        services.AddRequestLobbyListStringFilter(filter.key.c_str(), filter.value.c_str(), filter.comparison);
    }
    const PlatformEvent answer = Await(rig, services, services.RequestLobbyList());
    EXPECT_EQ(PlatformEventId::kLobbyMatchList, answer.id);
    std::vector<uint64_t> found;
    // The answer carries the count, and the ids are then fetched by index from the same user's
    // services.
    for (uint32_t i = 0; i < answer.count; ++i)
    {
        found.push_back(services.GetLobbyByIndex(static_cast<int32_t>(i)));
    }
    return found;
}

// Makes a lobby that searches can find, since one without data is hidden. Key 7 holds the rating
// that the band filters compare.
inline uint64_t MakeRoom(LobbyCaseRig& rig, int user, int32_t rating, int32_t maxMembers = kMaxLobbyMembers)
{
    const uint64_t lobby = Create(rig, user, maxMembers);
    EXPECT_TRUE(rig.User(user).SetLobbyData(lobby, "ExternalGameRoomData", "001002003"));
    EXPECT_TRUE(rig.User(user).SetLobbyData(lobby, Key(7).c_str(), Number(rating).c_str()));
    EXPECT_TRUE(rig.User(user).SetLobbyData(lobby, "Title", "north"));
    return lobby;
}

// Gives the members in the order the services list them, or nothing when the user may not see
// them, as the count is then 0.
inline std::vector<uint64_t> Members(PlatformServices& user, uint64_t lobby)
{
    std::vector<uint64_t> members;
    for (int32_t i = 0; i < user.GetNumLobbyMembers(lobby); ++i)
    {
        members.push_back(user.GetLobbyMemberByIndex(lobby, i));
    }
    return members;
}

inline void FourUsersCreateLobbiesWithNineKeys(LobbyCaseRig& rig)
{
    std::vector<uint64_t> lobbies;
    for (int user = 0; user < 4; ++user)
    {
        const uint64_t lobby = Create(rig, user);
        ASSERT_NE(0u, lobby);
        for (int key = 0; key < 9; ++key)
        {
            // Each value names its lobby and key, so a mix-up shows: user 2's key 5 holds "25".
            ASSERT_TRUE(rig.User(user).SetLobbyData(lobby, Key(key).c_str(), Number(user * 10 + key).c_str()));
        }
        lobbies.push_back(lobby);
    }
    // With one member in each lobby, the oldest comes first, which is the order of creation.
    EXPECT_EQ(lobbies, Search(rig, 4, {}));
    for (int user = 0; user < 4; ++user)
    {
        // User 4 is in none of these lobbies and still reads the owner and data of what its search
        // found.
        EXPECT_EQ(rig.User(user).GetSteamID(), rig.User(4).GetLobbyOwner(lobbies[user]));
        for (int key = 0; key < 9; ++key)
        {
            EXPECT_STREQ(Number(user * 10 + key).c_str(), rig.User(4).GetLobbyData(lobbies[user], Key(key).c_str()).Text());
        }
    }
    // Sixteen keys at most, values of 2 KiB at most; a refused write changes nothing.
    PlatformServices& owner = rig.User(0);
    // Nine keys are set already; 9 to 15 bring the lobby to sixteen, and key 16 must be refused.
    for (int key = 9; key < 16; ++key)
    {
        ASSERT_TRUE(owner.SetLobbyData(lobbies[0], Key(key).c_str(), "x"));
    }
    EXPECT_FALSE(owner.SetLobbyData(lobbies[0], Key(16).c_str(), "x"));
    EXPECT_STREQ("", owner.GetLobbyData(lobbies[0], Key(16).c_str()).Text());
    // Overwriting a key is allowed in a full lobby, as it adds none.
    EXPECT_TRUE(owner.SetLobbyData(lobbies[0], Key(15).c_str(), std::string(2048, 'v').c_str()));
    EXPECT_FALSE(owner.SetLobbyData(lobbies[0], Key(15).c_str(), std::string(2049, 'v').c_str()));
    EXPECT_EQ(2048u, owner.GetLobbyData(lobbies[0], Key(15).c_str()).Length());
    EXPECT_FALSE(owner.SetLobbyData(lobbies[0], "", "x"));
    // A control character in the value is refused, and the check below finds the old "3" still
    // there.
    EXPECT_FALSE(owner.SetLobbyData(lobbies[0], Key(3).c_str(), "bad\ncontrol"));
    EXPECT_STREQ(Number(3).c_str(), owner.GetLobbyData(lobbies[0], Key(3).c_str()).Text());
}

inline void AtMostFourMembers(LobbyCaseRig& rig)
{
    // Sizes just outside 1 to 4 are refused, so no lobby id comes back.
    EXPECT_EQ(0u, Create(rig, 0, 5));
    EXPECT_EQ(0u, Create(rig, 0, 0));
    const uint64_t lobby = Create(rig, 0);
    ASSERT_NE(0u, lobby);
    for (int user = 1; user < 4; ++user)
    {
        EXPECT_EQ(kLobbyEnterSuccess, Join(rig, user, lobby));
    }
    // The owner and three others fill the lobby, so the fifth user hears that it is full.
    EXPECT_EQ(kLobbyEnterFull, Join(rig, 4, lobby));
    EXPECT_EQ(4, rig.User(0).GetNumLobbyMembers(lobby));
    EXPECT_EQ(0, rig.User(4).GetNumLobbyMembers(lobby)) << "only members see the members";
}

inline void BandFindsItsEnds(LobbyCaseRig& rig)
{
    // Two ratings lie on the ends of the band and two lie one step outside, so an end wrongly left
    // out or let in changes the result.
    const int32_t ratings[] = {899, 900, 1100, 1101};
    std::vector<uint64_t> lobbies;
    for (int user = 0; user < 4; ++user)
    {
        lobbies.push_back(MakeRoom(rig, user, ratings[user]));
    }
    // As texts "900" sorts above "1100": the band must compare numbers.
    const std::vector<uint64_t> band = Search(
        rig, 4, {{Key(7), Number(900), kLobbyCompareAtLeast}, {Key(7), Number(1100), kLobbyCompareAtMost}});
    EXPECT_EQ((std::vector<uint64_t>{lobbies[1], lobbies[2]}), band);
    EXPECT_EQ((std::vector<uint64_t>{lobbies[3]}), Search(rig, 4, {{Key(7), Number(1100), kLobbyCompareGreater}}));
    EXPECT_EQ((std::vector<uint64_t>{lobbies[0]}), Search(rig, 4, {{Key(7), Number(900), kLobbyCompareLess}}));
    // Not-equal drops the lobby rated 900 and keeps the other three in order of creation.
    EXPECT_EQ((std::vector<uint64_t>{lobbies[0], lobbies[2], lobbies[3]}),
              Search(rig, 4, {{Key(7), Number(900), kLobbyCompareNotEqual}}));
    // Other texts compare only as equal.
    EXPECT_EQ((std::vector<uint64_t>{lobbies[0], lobbies[1], lobbies[2], lobbies[3]}),
              Search(rig, 4, {{"Title", "north", kLobbyCompareEqual}}));
    // The texts are the same, yet at-least finds nothing, because ordering needs numbers.
    EXPECT_TRUE(Search(rig, 4, {{"Title", "north", kLobbyCompareAtLeast}}).empty());
    EXPECT_TRUE(Search(rig, 4, {{"Title", "south", kLobbyCompareEqual}}).empty());
    EXPECT_TRUE(Search(rig, 4, {{Key(6), Number(0), kLobbyCompareAtLeast}}).empty()) << "a key no lobby has";
}

inline void NegativeBandEdgeFindsNothing(LobbyCaseRig& rig)
{
    MakeRoom(rig, 0, 0);
    MakeRoom(rig, 1, 40);
    const int32_t p = 40;
    // 40 - 101 is -61, sent as "4294967235". It must be read back as a signed number: read as
    // unsigned, the ratings 0 and 40 would both lie below it and be found.
    EXPECT_TRUE(Search(rig, 4, {{Key(7), Number(p - 101), kLobbyCompareAtMost}}).empty());
    // With the edge read as -61, both ratings are above it.
    EXPECT_EQ(2u, Search(rig, 4, {{Key(7), Number(p - 101), kLobbyCompareAtLeast}}).size());
}

inline void JoinMemberWriteRefusedLeave(LobbyCaseRig& rig)
{
    const uint64_t lobby = MakeRoom(rig, 0, 1000);
    Watch ownerSees(rig.User(0), PlatformEventId::kLobbyChatUpdate);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    // Exactly one notice: the owner's own entry was before the watch, and the join must not be
    // told twice.
    ASSERT_EQ(1u, ownerSees.seen.size());
    EXPECT_EQ(kLobbyMemberEntered, ownerSees.seen[0].event.stateChange);
    EXPECT_EQ(rig.User(1).GetSteamID(), ownerSees.seen[0].event.user);
    EXPECT_EQ(lobby, ownerSees.seen[0].event.lobby);

    // The refusal shows at once in the return value, and the member still reads the owner's
    // "1000".
    EXPECT_FALSE(rig.User(1).SetLobbyData(lobby, Key(7).c_str(), "5"));
    EXPECT_STREQ("1000", rig.User(1).GetLobbyData(lobby, Key(7).c_str()).Text());

    rig.User(1).LeaveLobby(lobby);
    // Leaving has no answer to wait for, so the pump is what brings the owner the notice.
    rig.Pump();
    ASSERT_EQ(2u, ownerSees.seen.size());
    EXPECT_EQ(kLobbyMemberLeft, ownerSees.seen[1].event.stateChange);
    EXPECT_EQ(rig.User(1).GetSteamID(), ownerSees.seen[1].event.user);
    EXPECT_EQ((std::vector<uint64_t>{rig.User(0).GetSteamID()}), Members(rig.User(0), lobby));
}

inline void OwnerLeavesNewOwnerAnsweredBeforeTheNotice(LobbyCaseRig& rig)
{
    const uint64_t lobby = MakeRoom(rig, 0, 1000);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 2, lobby));
    // Made after both joins, so the owner's leaving is the one notice expected.
    Watch second(rig.User(1), PlatformEventId::kLobbyChatUpdate);
    Watch third(rig.User(2), PlatformEventId::kLobbyChatUpdate);
    rig.User(0).LeaveLobby(lobby);
    rig.Pump();
    for (const Watch* watch : {&second, &third})
    {
        ASSERT_EQ(1u, watch->seen.size());
        EXPECT_EQ(kLobbyMemberLeft, watch->seen[0].event.stateChange);
        EXPECT_EQ(rig.User(0).GetSteamID(), watch->seen[0].event.user);
        // User 1 joined before user 2 and so takes over, and both must already see that while
        // handling the notice.
        EXPECT_EQ(rig.User(1).GetSteamID(), watch->seen[0].ownerThen) << "the member present longest";
    }
    // The new owner writes; the former one can no longer.
    EXPECT_TRUE(rig.User(1).SetLobbyData(lobby, Key(7).c_str(), "1001"));
    EXPECT_FALSE(rig.User(0).SetLobbyData(lobby, Key(7).c_str(), "1002"));
}

inline void EnumerationHoldsTheCaller(LobbyCaseRig& rig)
{
    const uint64_t lobby = MakeRoom(rig, 0, 1000);
    const std::vector<uint64_t> alone = Members(rig.User(0), lobby);
    EXPECT_EQ((std::vector<uint64_t>{rig.User(0).GetSteamID()}), alone);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    // The list includes the user who asks, in order of joining, and reads the same for the owner
    // and the member.
    const std::vector<uint64_t> both{rig.User(0).GetSteamID(), rig.User(1).GetSteamID()};
    EXPECT_EQ(both, Members(rig.User(1), lobby));
    EXPECT_EQ(both, Members(rig.User(0), lobby));
}

inline void FullAndEmptyLobbiesAreHidden(LobbyCaseRig& rig)
{
    // Room for two, so a single join fills it.
    const uint64_t pair = MakeRoom(rig, 0, 1000, 2);
    const uint64_t bare = Create(rig, 2);
    ASSERT_NE(0u, bare);
    EXPECT_EQ((std::vector<uint64_t>{pair}), Search(rig, 4, {})) << "a lobby without data is left out";
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, pair));
    EXPECT_TRUE(Search(rig, 4, {}).empty()) << "a full lobby is left out";
    // Leaving frees the place, and the lobby must show up in searches again.
    rig.User(1).LeaveLobby(pair);
    rig.Pump();
    EXPECT_EQ((std::vector<uint64_t>{pair}), Search(rig, 4, {}));
    // Fullest first, then oldest.
    const uint64_t later = MakeRoom(rig, 3, 1000);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, later));
    // Fullness goes by the number of members, not the share of places: the later lobby has 2 of 4
    // and the pair 1 of 2. By share they would tie, and the older pair would come first.
    EXPECT_EQ((std::vector<uint64_t>{later, pair}), Search(rig, 4, {}));
}

inline void SecondJoinLeavesTheFirst(LobbyCaseRig& rig)
{
    const uint64_t first = MakeRoom(rig, 0, 1000);
    const uint64_t second = MakeRoom(rig, 1, 1000);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 2, first));
    Watch firstOwner(rig.User(0), PlatformEventId::kLobbyChatUpdate);
    Watch secondOwner(rig.User(1), PlatformEventId::kLobbyChatUpdate);
    Watch switcher(rig.User(2), PlatformEventId::kLobbyChatUpdate);
    // The user does not leave the first lobby itself; the join must do that and tell both owners.
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 2, second));
    ASSERT_EQ(1u, firstOwner.seen.size());
    EXPECT_EQ(kLobbyMemberLeft, firstOwner.seen[0].event.stateChange);
    EXPECT_EQ(rig.User(2).GetSteamID(), firstOwner.seen[0].event.user);
    EXPECT_EQ((std::vector<uint64_t>{rig.User(0).GetSteamID()}), Members(rig.User(0), first)) << "no ghost";
    ASSERT_EQ(1u, secondOwner.seen.size());
    EXPECT_EQ(kLobbyMemberEntered, secondOwner.seen[0].event.stateChange);
    // The user who moves gets no notice of its own leaving or entering.
    EXPECT_TRUE(switcher.seen.empty());
    EXPECT_EQ(0, rig.User(2).GetNumLobbyMembers(first));
    // A refused creation leaves nothing; a made one leaves as well.
    EXPECT_EQ(0u, Create(rig, 2, kMaxLobbyMembers + 1));
    EXPECT_EQ(2, rig.User(2).GetNumLobbyMembers(second));
    const uint64_t third = Create(rig, 2);
    ASSERT_NE(0u, third);
    // The second owner has now had two notices, the entry and this departure.
    ASSERT_EQ(2u, secondOwner.seen.size());
    EXPECT_EQ(kLobbyMemberLeft, secondOwner.seen[1].event.stateChange);
}

// Like Join, but offers the invitation secret along with the lobby id.
inline int32_t JoinWith(LobbyCaseRig& rig, int user, uint64_t lobby, uint64_t secret)
{
    const PlatformEvent answer = Await(rig, rig.User(user), rig.User(user).JoinLobbyWithSecret(lobby, secret));
    EXPECT_EQ(PlatformEventId::kLobbyEnter, answer.id);
    return answer.result;
}

// A room of one public and one private place: the secret only its owner sees takes the private
// place, nothing else does; a full public place hides the room from searches; the owner can put a
// member out, who hears it, and a member's word puts nobody out.
inline void PlacesSecretsAndRemoval(LobbyCaseRig& rig)
{
    PlatformServices& owner = rig.User(0);
    const uint64_t lobby = MakeRoom(rig, 0, 1000);
    ASSERT_NE(0u, lobby);
    EXPECT_FALSE(owner.SetLobbyPlaces(lobby, 2, 2)) << "the owner and four others do not fit";
    EXPECT_FALSE(owner.SetLobbyPlaces(lobby, -1, 1));
    // With the owner, who takes neither kind of place, the room now holds three.
    ASSERT_TRUE(owner.SetLobbyPlaces(lobby, 1, 1));
    rig.Pump();
    const uint64_t secret = owner.GetLobbyInvitationSecret(lobby);
    EXPECT_NE(0u, secret);
    EXPECT_EQ((std::vector<uint64_t>{lobby}), Search(rig, 4, {}));

    EXPECT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby)) << "a public place";
    EXPECT_EQ(0u, rig.User(1).GetLobbyInvitationSecret(lobby)) << "only the owner sees the secret";
    EXPECT_TRUE(Search(rig, 4, {}).empty()) << "no public place is free";
    // A private place is still free, so the answer is "not allowed" and not "full".
    EXPECT_EQ(kLobbyEnterNotAllowed, Join(rig, 2, lobby));
    // Flipping the lowest bit gives a secret that is sure to be wrong.
    EXPECT_EQ(kLobbyEnterNotAllowed, JoinWith(rig, 2, lobby, secret ^ 1));
    EXPECT_EQ(kLobbyEnterSuccess, JoinWith(rig, 2, lobby, secret));
    // Even the right secret cannot help once both places are taken, and the reason changes to
    // full.
    EXPECT_EQ(kLobbyEnterFull, JoinWith(rig, 3, lobby, secret));
    // Being invited depends on the place taken: user 1 came in publicly, user 2 with the secret.
    EXPECT_FALSE(owner.IsLobbyMemberInvited(lobby, rig.User(1).GetSteamID()));
    EXPECT_TRUE(owner.IsLobbyMemberInvited(lobby, rig.User(2).GetSteamID()));

    Watch kicked(rig.User(1), PlatformEventId::kLobbyKicked);
    Watch others(rig.User(2), PlatformEventId::kLobbyChatUpdate);
    EXPECT_FALSE(rig.User(2).RemoveLobbyMember(lobby, rig.User(1).GetSteamID())) << "a member's word";
    // Pumped before counting, so that a removal wrongly carried out would show.
    rig.Pump();
    EXPECT_EQ(3, owner.GetNumLobbyMembers(lobby));
    ASSERT_TRUE(owner.RemoveLobbyMember(lobby, rig.User(1).GetSteamID()));
    rig.Pump();
    EXPECT_EQ((std::vector<uint64_t>{owner.GetSteamID(), rig.User(2).GetSteamID()}), Members(owner, lobby));
    ASSERT_EQ(1u, kicked.seen.size());
    // The flag tells a removal by the owner from a lost connection.
    EXPECT_FALSE(kicked.seen[0].event.kickedDueToDisconnect);
    ASSERT_EQ(1u, others.seen.size());
    EXPECT_EQ(kLobbyMemberLeft, others.seen[0].event.stateChange);
    EXPECT_EQ(rig.User(1).GetSteamID(), others.seen[0].event.user);
    EXPECT_EQ(0, rig.User(1).GetNumLobbyMembers(lobby));
    // The public place is free again, and the room found again.
    EXPECT_EQ((std::vector<uint64_t>{lobby}), Search(rig, 4, {}));
    // The place that user 1 held can be taken by a plain join again.
    EXPECT_EQ(kLobbyEnterSuccess, Join(rig, 3, lobby));
}

// A ticket is refused once its last handle is cancelled, by a member that had not checked it yet; a
// session begun before stays, and the holder's next ticket is good.
inline void ACancelledTicketIsRefused(LobbyCaseRig& rig)
{
    const uint64_t lobby = MakeRoom(rig, 0, 1000);
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 1, lobby));
    ASSERT_EQ(kLobbyEnterSuccess, Join(rig, 2, lobby));
    PlatformServices& holder = rig.User(1);
    const uint64_t holderId = holder.GetSteamID();
    uint8_t first[kAuthTicketSize], second[kAuthTicketSize], next[kAuthTicketSize];
    uint32_t length = 0;
    // Two handles are taken, so that cancelling one can be told from cancelling the last.
    const uint32_t firstHandle = holder.GetAuthSessionTicket(first, sizeof first, length);
    ASSERT_EQ(kAuthTicketSize, length);
    const uint32_t secondHandle = holder.GetAuthSessionTicket(second, sizeof second, length);
    ASSERT_EQ(kAuthTicketSize, length);
    ASSERT_EQ(kAuthSessionOk, rig.User(0).BeginAuthSession(first, kAuthTicketSize, holderId));

    holder.CancelAuthTicket(firstHandle);
    // The pump carries the cancellation to the other users before they check a ticket.
    rig.Pump();
    EXPECT_EQ(kAuthSessionOk, rig.User(2).BeginAuthSession(second, kAuthTicketSize, holderId))
        << "another handle still holds its ticket";
    // Ended so that the checks below start anew and do not meet an open session.
    rig.User(2).EndAuthSession(holderId);
    holder.CancelAuthTicket(secondHandle);
    rig.Pump();
    // With both handles cancelled, the two tickets must both be refused, including the first,
    // which user 2 has never checked.
    EXPECT_EQ(kAuthSessionInvalidTicket, rig.User(2).BeginAuthSession(first, kAuthTicketSize, holderId));
    EXPECT_EQ(kAuthSessionInvalidTicket, rig.User(2).BeginAuthSession(second, kAuthTicketSize, holderId));
    EXPECT_TRUE(rig.User(0).IsRoomMember(holderId)) << "the session begun before is not ended";

    // Handle 0 would mean that no ticket was given.
    ASSERT_NE(0u, holder.GetAuthSessionTicket(next, sizeof next, length));
    ASSERT_EQ(kAuthTicketSize, length);
    EXPECT_NE(0, std::memcmp(next, second, kAuthTicketSize)) << "a new ticket";
    EXPECT_EQ(kAuthSessionOk, rig.User(2).BeginAuthSession(next, kAuthTicketSize, holderId));
}

struct Case
{
    const char* name;
    void (*run)(LobbyCaseRig&);
};

// Built on the first call and shared after that. A new case runs once it is listed here.
inline const std::vector<Case>& Table()
{
    static const std::vector<Case> cases = {
        {"four users create lobbies with nine keys", FourUsersCreateLobbiesWithNineKeys},
        {"at most four members", AtMostFourMembers},
        {"a band 900 to 1100 finds its ends", BandFindsItsEnds},
        {"p - 101 below 0 finds nothing", NegativeBandEdgeFindsNothing},
        {"join, a member's write is refused, leave", JoinMemberWriteRefusedLeave},
        {"the owner leaves; the new owner is answered before the notice", OwnerLeavesNewOwnerAnsweredBeforeTheNotice},
        {"enumeration holds the caller", EnumerationHoldsTheCaller},
        {"full lobbies and lobbies without data are hidden", FullAndEmptyLobbiesAreHidden},
        {"a second join leaves the first lobby", SecondJoinLeavesTheFirst},
        {"places, the secret and the owner's removal", PlacesSecretsAndRemoval},
        {"a cancelled ticket is refused", ACancelledTicketIsRefused},
    };
    return cases;
}

// Runs every case on a fresh rig.
inline void RunTable(const std::function<std::unique_ptr<LobbyCaseRig>()>& makeRig)
{
    for (const Case& c : Table())
    {
        // Adds the case's name to any failure inside it. A failed ASSERT leaves just that case,
        // and the loop goes on with the next.
        SCOPED_TRACE(c.name);
        // Lobbies and memberships left by one case would change the searches of the next. The rig
        // outlives the case's watches, which unregister from its services as the case returns.
        std::unique_ptr<LobbyCaseRig> rig = makeRig();
        c.run(*rig);
    }
}
} // namespace LobbyCases
