#include "Platform/AuthTicket.h"
#include "Platform/Linux/LoopbackNetwork.h"

#include "LobbyCaseTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TwinRig : public LobbyCaseRig
{
public:
    TwinRig()
    {
        for (int i = 0; i < kUsers; ++i)
        {
            m_users.push_back(&network.AddUser(0x0110000100000010ull + static_cast<uint64_t>(i),
                                               "user " + std::to_string(i)));
        }
    }
    PlatformServices& User(int index) override { return *m_users.at(static_cast<size_t>(index)); }
    LocalPlatformServices& Twin(int index) { return *m_users.at(static_cast<size_t>(index)); }
    uint64_t Id(int index) { return m_users.at(static_cast<size_t>(index))->GetSteamID(); }
    void Pump() override { network.RunCallbacks(); }

    LoopbackNetwork network;

private:
    std::vector<LocalPlatformServices*> m_users;
};

// Every event a user receives of the ids asked for, in order.
struct Recorder
{
    Recorder(PlatformServices& services, std::initializer_list<int32_t> ids) : m_services(services)
    {
        for (int32_t id : ids)
        {
            m_tokens.push_back(services.RegisterCallback(id, [this](const PlatformEvent& e) { events.push_back(e); }));
        }
    }
    ~Recorder()
    {
        for (uint32_t token : m_tokens)
        {
            m_services.UnregisterCallback(token);
        }
    }
    std::vector<PlatformEvent> events;

private:
    PlatformServices& m_services;
    std::vector<uint32_t> m_tokens;
};

bool SendText(TwinRig& rig, int from, int to, const std::string& text)
{
    return rig.Twin(from).SendP2PPacket(rig.Id(to), text.data(), static_cast<uint32_t>(text.size()));
}

std::vector<std::string> ReadAll(PlatformServices& services)
{
    std::vector<std::string> texts;
    uint32_t size = 0;
    while (services.IsP2PPacketAvailable(size))
    {
        std::string text(size, '\0');
        uint32_t length = 0;
        uint64_t sender = 0;
        if (!services.ReadP2PPacket(text.data(), size, length, sender))
        {
            break;
        }
        texts.push_back(text);
    }
    return texts;
}

// Users 0, 1 and 2 in user 0's lobby; user 3 in a lobby of its own.
struct SharedLobby : TwinRig
{
    uint64_t lobby = 0;
    uint64_t other = 0;
    SharedLobby()
    {
        lobby = LobbyCases::Create(*this, 0);
        LobbyCases::Join(*this, 1, lobby);
        LobbyCases::Join(*this, 2, lobby);
        other = LobbyCases::Create(*this, 3);
    }
};
} // namespace

TEST(LobbyCaseTable, TwinRunsEveryCase)
{
    LobbyCases::RunTable([] { return std::make_unique<TwinRig>(); });
}

TEST(LoopbackPlatform, CallbacksArriveOnlyInsideRunCallbacks)
{
    TwinRig rig;
    Recorder owner(rig.User(0), {PlatformEventId::kLobbyChatUpdate});
    bool created = false;
    const PlatformCall call = rig.User(0).CreateLobby(kLobbyTypePublic, 4);
    rig.User(0).SetCallResult(call, [&](const PlatformEvent&) { created = true; });
    EXPECT_FALSE(created);
    rig.User(1).RunCallbacks();
    EXPECT_FALSE(created) << "another user's pump";
    rig.User(0).RunCallbacks();
    EXPECT_TRUE(created);
    const uint64_t lobby = rig.network.Lobbies().LobbyOf(rig.Id(0));

    rig.User(1).JoinLobby(lobby);
    EXPECT_TRUE(owner.events.empty());
    rig.User(0).RunCallbacks();
    EXPECT_EQ(1u, owner.events.size());
    rig.User(0).RunCallbacks();
    EXPECT_EQ(1u, owner.events.size()) << "delivered once";

    // A removed call result never arrives; a removed callback hears nothing more.
    bool answered = false;
    const PlatformCall search = rig.User(2).RequestLobbyList();
    rig.User(2).SetCallResult(search, [&](const PlatformEvent&) { answered = true; });
    rig.User(2).CancelCallResult(search);
    rig.Pump();
    EXPECT_FALSE(answered);

    // What a handler raises waits for the next pass.
    int stored = 0;
    const uint32_t token = rig.User(3).RegisterCallback(PlatformEventId::kUserStatsStored,
                                                         [&](const PlatformEvent&)
                                                         {
                                                             ++stored;
                                                             rig.User(3).StoreStats();
                                                         });
    ASSERT_TRUE(rig.User(3).StoreStats());
    rig.User(3).RunCallbacks();
    EXPECT_EQ(1, stored);
    rig.User(3).RunCallbacks();
    EXPECT_EQ(2, stored);
    rig.User(3).UnregisterCallback(token);
    rig.User(3).RunCallbacks();
    EXPECT_EQ(2, stored);
}

TEST(LoopbackPlatform, NothingArrivesForALeftLobby)
{
    SharedLobby rig;
    Recorder second(rig.User(1), {PlatformEventId::kLobbyChatUpdate, PlatformEventId::kLobbyKicked});
    // Raised for user 1, then left before its pump.
    rig.User(2).LeaveLobby(rig.lobby);
    rig.User(1).LeaveLobby(rig.lobby);
    bool entered = false;
    const PlatformCall join = rig.User(1).JoinLobby(rig.other);
    rig.User(1).SetCallResult(join, [&](const PlatformEvent& e) { entered = e.result == kLobbyEnterSuccess; });
    rig.User(1).LeaveLobby(rig.other);
    rig.Pump();
    EXPECT_TRUE(second.events.empty());
    EXPECT_FALSE(entered) << "the entry's answer names a lobby already left";
}

TEST(LoopbackPlatform, NothingArrivesForALobbyLeftWithinTheSamePass)
{
    SharedLobby rig;
    // Two notices for user 1 wait in one pass; its handler leaves on the first.
    std::vector<PlatformEvent> heard;
    const uint32_t token = rig.User(1).RegisterCallback(PlatformEventId::kLobbyChatUpdate,
                                                        [&](const PlatformEvent& e)
                                                        {
                                                            heard.push_back(e);
                                                            rig.User(1).LeaveLobby(e.lobby);
                                                        });
    rig.User(2).LeaveLobby(rig.lobby);
    rig.User(0).LeaveLobby(rig.lobby);
    rig.User(1).RunCallbacks();
    rig.User(1).UnregisterCallback(token);
    ASSERT_EQ(1u, heard.size());
    EXPECT_EQ(rig.Id(2), heard[0].user);
}

TEST(LoopbackPlatform, ADisconnectReachesTheOthersAndTheLostMember)
{
    SharedLobby rig;
    Recorder owner(rig.User(0), {PlatformEventId::kLobbyChatUpdate});
    Recorder lost(rig.User(2), {PlatformEventId::kLobbyKicked});
    rig.network.Disconnect(rig.Id(2));
    rig.Pump();
    ASSERT_EQ(1u, owner.events.size());
    EXPECT_EQ(kLobbyMemberDisconnected, owner.events[0].stateChange);
    EXPECT_EQ(rig.Id(2), owner.events[0].user);
    ASSERT_EQ(1u, lost.events.size());
    EXPECT_TRUE(lost.events[0].kickedDueToDisconnect);
    EXPECT_EQ(rig.lobby, lost.events[0].lobby);
    EXPECT_EQ(2, rig.User(0).GetNumLobbyMembers(rig.lobby));
}

TEST(LoopbackPlatform, ADisconnectEndsTheLostMembersSessionsOfThatLobby)
{
    SharedLobby rig;
    uint8_t ticket[kAuthTicketSize];
    uint32_t length = 0;
    ASSERT_NE(0u, rig.User(1).GetAuthSessionTicket(ticket, sizeof ticket, length));
    ASSERT_EQ(kAuthSessionOk, rig.User(2).BeginAuthSession(ticket, length, rig.Id(1)));
    Recorder lost(rig.User(2), {PlatformEventId::kLobbyChatUpdate, PlatformEventId::kValidateAuthTicketResponse});
    rig.User(0).LeaveLobby(rig.lobby);
    rig.network.Disconnect(rig.Id(2));
    rig.Pump();
    EXPECT_TRUE(lost.events.empty()) << "notices of the lobby it was lost from";

    // Together again in a new lobby, the old check is no duplicate.
    const uint64_t again = LobbyCases::Create(rig, 2);
    ASSERT_EQ(kLobbyEnterSuccess, LobbyCases::Join(rig, 1, again));
    ASSERT_NE(0u, rig.User(1).GetAuthSessionTicket(ticket, sizeof ticket, length));
    EXPECT_EQ(kAuthSessionOk, rig.User(2).BeginAuthSession(ticket, length, rig.Id(1)));
}

TEST(LoopbackPlatform, PacketsWaitForTheSessionThenArriveInOrder)
{
    SharedLobby rig;
    Recorder requests(rig.User(0), {PlatformEventId::kP2PSessionRequest});
    // Only within one lobby; each refusal counted.
    const uint64_t refusedBefore = rig.Twin(3).GetRefusedCount();
    EXPECT_FALSE(SendText(rig, 3, 0, "stranger"));
    EXPECT_EQ(refusedBefore + 1, rig.Twin(3).GetRefusedCount());
    EXPECT_FALSE(SendText(rig, 4, 0, "nobody"));

    ASSERT_TRUE(SendText(rig, 1, 0, "one"));
    ASSERT_TRUE(SendText(rig, 1, 0, "two"));
    uint32_t size = 0;
    EXPECT_FALSE(rig.User(0).IsP2PPacketAvailable(size)) << "waiting for the session";
    rig.User(0).RunCallbacks();
    ASSERT_EQ(1u, requests.events.size()) << "one request for the first packet";
    EXPECT_EQ(rig.Id(1), requests.events[0].user);
    ASSERT_TRUE(rig.User(0).AcceptP2PSessionWithUser(rig.Id(1)));
    ASSERT_TRUE(SendText(rig, 1, 0, "three"));
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), ReadAll(rig.User(0)));
    // Sending opened the session the other way.
    ASSERT_TRUE(SendText(rig, 0, 1, "back"));
    EXPECT_EQ((std::vector<std::string>{"back"}), ReadAll(rig.User(1)));
    rig.User(0).RunCallbacks();
    EXPECT_EQ(1u, requests.events.size());
    // Packets that came before this user ever sent to theirs are released by its first send.
    ASSERT_TRUE(SendText(rig, 2, 1, "early"));
    EXPECT_TRUE(ReadAll(rig.User(1)).empty());
    ASSERT_TRUE(SendText(rig, 1, 2, "reply"));
    EXPECT_EQ((std::vector<std::string>{"early"}), ReadAll(rig.User(1)));

    // Left the lobby: nothing more goes out.
    rig.User(1).LeaveLobby(rig.lobby);
    EXPECT_FALSE(SendText(rig, 1, 0, "gone"));
    EXPECT_FALSE(SendText(rig, 0, 1, "gone"));
}

TEST(LoopbackPlatform, AWaitingSessionExpiresAndIsCapped)
{
    SharedLobby rig;
    Recorder requests(rig.User(0), {PlatformEventId::kP2PSessionRequest});
    for (uint32_t i = 0; i < LocalPlatformServices::kMaxWaitingPackets; ++i)
    {
        ASSERT_TRUE(SendText(rig, 2, 0, std::to_string(i)));
    }
    EXPECT_FALSE(SendText(rig, 2, 0, "over")) << "at most 64 wait";
    EXPECT_EQ(LocalPlatformServices::kMaxWaitingPackets, rig.Twin(0).GetWaitingPacketCount(rig.Id(2)));

    rig.network.Advance(LocalPlatformServices::kSessionWaitMilliseconds - 1);
    rig.Pump();
    EXPECT_EQ(LocalPlatformServices::kMaxWaitingPackets, rig.Twin(0).GetWaitingPacketCount(rig.Id(2)));
    rig.network.Advance(1);
    rig.Pump();
    EXPECT_EQ(0u, rig.Twin(0).GetWaitingPacketCount(rig.Id(2))) << "dropped 10 s after the first";
    ASSERT_TRUE(rig.User(0).AcceptP2PSessionWithUser(rig.Id(2)));
    EXPECT_TRUE(ReadAll(rig.User(0)).empty());
    EXPECT_EQ(1u, requests.events.size());

    // A new packet after the expiry asks again.
    rig.User(0).CloseP2PSessionWithUser(rig.Id(2));
    ASSERT_TRUE(SendText(rig, 2, 0, "again"));
    rig.Pump();
    EXPECT_EQ(2u, requests.events.size());

    // Oversized packets are refused whole.
    const std::string huge(LocalPlatformServices::kMaxPacketSize + 1, 'x');
    EXPECT_FALSE(SendText(rig, 1, 0, huge));
    EXPECT_EQ(0u, rig.Twin(0).GetWaitingPacketCount(rig.Id(1)));
}

TEST(LoopbackPlatform, TicketsProveTheHolderInTheLobby)
{
    SharedLobby rig;
    uint8_t ticket[1024];
    uint32_t length = 0;
    ASSERT_NE(0u, rig.User(1).GetAuthSessionTicket(ticket, sizeof ticket, length));
    ASSERT_EQ(kAuthTicketSize, length);
    const std::vector<uint8_t> good(ticket, ticket + length);

    Recorder responses(rig.User(0), {PlatformEventId::kValidateAuthTicketResponse});
    ASSERT_EQ(kAuthSessionOk, rig.User(0).BeginAuthSession(good.data(), length, rig.Id(1)));
    EXPECT_TRUE(responses.events.empty());
    rig.User(0).RunCallbacks();
    ASSERT_EQ(1u, responses.events.size());
    EXPECT_EQ(0, responses.events[0].result);
    EXPECT_EQ(rig.Id(1), responses.events[0].user);
    EXPECT_EQ(kAuthSessionDuplicate, rig.User(0).BeginAuthSession(good.data(), length, rig.Id(1)));
    rig.User(0).EndAuthSession(rig.Id(1));

    std::vector<uint8_t> flipped = good;
    flipped[30] ^= 0x01;
    std::vector<uint8_t> flippedSignature = good;
    flippedSignature[kAuthTicketSize - 1] ^= 0x80;
    std::vector<uint8_t> padded = good;
    padded.push_back(0);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t> bytes;
        int verifier;
        int claimed;
    };
    const Case cases[] = {
        {"holder is not the sender", good, 0, 2},
        {"a flipped byte", flipped, 0, 1},
        {"a flipped signature byte", flippedSignature, 0, 1},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1), 0, 1},
        {"empty", std::vector<uint8_t>(), 0, 1},
        {"one byte too many", padded, 0, 1},
        {"another lobby", good, 3, 1},
        {"a verifier in no lobby", good, 4, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_NE(kAuthSessionOk, rig.User(c.verifier).BeginAuthSession(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()),
                                                                         rig.Id(c.claimed)))
            << c.name;
    }
    // Expired.
    rig.network.Advance(kAuthTicketLifetimeMilliseconds);
    EXPECT_EQ(kAuthSessionExpired, rig.User(2).BeginAuthSession(good.data(), length, rig.Id(1)));
    rig.Pump();
    EXPECT_EQ(1u, responses.events.size()) << "no response for a refused ticket";
    // The holder left: its ticket names a lobby the verifier is no longer checking against.
    uint8_t none[kAuthTicketSize];
    EXPECT_EQ(0u, rig.User(4).GetAuthSessionTicket(none, sizeof none, length)) << "in no lobby";
    EXPECT_EQ(0u, rig.User(1).GetAuthSessionTicket(none, kAuthTicketSize - 1, length)) << "too small";
}

TEST(LoopbackPlatform, IdentityNamesAndStatistics)
{
    LoopbackNetwork network;
    const std::string longName(40, 'a');
    LocalPlatformServices& first = network.AddUser(7, "Zoë " + longName);
    LocalPlatformServices& second = network.AddUser(8, "bad\xff name");
    EXPECT_TRUE(first.BLoggedOn());
    EXPECT_EQ(7u, first.GetSteamID());
    EXPECT_STREQ(("Zoë " + std::string(28, 'a')).c_str(), first.GetPersonaName().Text());
    EXPECT_STREQ("", second.GetPersonaName().Text());
    EXPECT_STREQ(first.GetPersonaName().Text(), second.GetFriendPersonaName(7).Text());
    EXPECT_STREQ("", first.GetFriendPersonaName(99).Text());
    first.SetRefused(true);
    EXPECT_FALSE(first.BLoggedOn());
    first.SetRefused(false);

    // Achievements kept; the store answers at the next pump.
    bool achieved = true;
    ASSERT_TRUE(first.GetAchievement("Achievement_OneAtATime", achieved));
    EXPECT_FALSE(achieved);
    ASSERT_TRUE(first.SetAchievement("Achievement_OneAtATime"));
    ASSERT_TRUE(first.GetAchievement("Achievement_OneAtATime", achieved));
    EXPECT_TRUE(achieved);
    EXPECT_FALSE(first.SetAchievement(""));
    Recorder stats(first, {PlatformEventId::kUserStatsReceived, PlatformEventId::kUserStatsStored});
    ASSERT_TRUE(first.RequestCurrentStats());
    ASSERT_TRUE(first.StoreStats());
    network.RunCallbacks();
    ASSERT_EQ(2u, stats.events.size());
    EXPECT_EQ(PlatformEventId::kUserStatsReceived, stats.events[0].id);
    EXPECT_EQ(kPlatformResultOk, stats.events[1].result);
    EXPECT_EQ(first.GetAppID(), stats.events[1].gameId);
}

TEST(LoopbackPlatform, WithoutALobbyServiceRoomsAndBoardsFail)
{
    LocalPlatformServices offline(nullptr, 42, "solo");
    EXPECT_TRUE(offline.BLoggedOn());
    std::vector<PlatformEvent> answers;
    const auto keep = [&](const PlatformEvent& e) { answers.push_back(e); };
    offline.SetCallResult(offline.CreateLobby(kLobbyTypePublic, 4), keep);
    offline.SetCallResult(offline.JoinLobby(5), keep);
    offline.SetCallResult(offline.RequestLobbyList(), keep);
    offline.SetCallResult(offline.FindLeaderboard("Combined"), keep);
    EXPECT_EQ(0u, offline.DownloadLeaderboardEntries(1, 0, 1, 10));
    EXPECT_EQ(0u, offline.UploadLeaderboardScore(1, 2, 100, nullptr, 0));
    EXPECT_FALSE(offline.SendP2PPacket(43, "x", 1));
    offline.RunCallbacks();
    ASSERT_EQ(4u, answers.size());
    EXPECT_EQ(kPlatformResultNoConnection, answers[0].result);
    EXPECT_EQ(kLobbyEnterError, answers[1].result);
    EXPECT_EQ(0u, answers[2].count);
    EXPECT_EQ(0, answers[3].result) << "not found";
    // Statistics still answer.
    EXPECT_TRUE(offline.ClearAchievement("Achievement_ManualOverride"));
    EXPECT_TRUE(offline.StoreStats());
}
