/*
 * Runs the seat operations of an online room from the host's side and from a member's. They change
 * a GameSetup of four seats and send through a SeatLink, which is replaced here by one that
 * records the bytes, so a test can check the seats and also what the others were told. Requests
 * and seat lists are made with the real writing functions and read back through a ByteReader, as
 * if they had arrived from another machine. A refused message must change no seat and send
 * nothing, which is why many tests compare the written setup and the number of sends before and
 * after.
 */
#include "lobby/RoomSeats.h"

#include "Core/String.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kHostId = 100;

WideString Wide(const char* text)
{
    return Utf8ToWide(String(text));
}

// Records what the seat operations send.
class RecordingLink : public SeatLink
{
public:
    void SendMemberData(const Vector<uint8_t>& bytes, bool) override { memberData.push_back(Std(bytes)); }
    void PublishRoomSetup(const Vector<uint8_t>& bytes, const Vector<RoomSearchEntry>&) override
    {
        published.push_back(Std(bytes));
    }
    void SendSlotData(uint64_t member, const Vector<uint8_t>& bytes) override
    {
        slotData.push_back({member, Std(bytes)});
    }
    SkillRatings GetLocalSkillRatings() const override { return ratings; }
    // Not the "member" that Join hands to the host, so the name in a seat shows which of the two
    // the host used.
    WideString GetLocalPlayerName() const override { return Wide("joiner"); }

    static std::vector<uint8_t> Std(const Vector<uint8_t>& bytes) { return {bytes.Begin(), bytes.End()}; }
    // Adds up all three ways of sending, so zero means that nothing went out by any of them.
    size_t Sends() const { return memberData.size() + published.size() + slotData.size(); }

    std::vector<std::vector<uint8_t>> memberData;
    std::vector<std::vector<uint8_t>> published;
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> slotData;
    SkillRatings ratings;
};

// Two setups count as equal when they are written as the same bytes, which spares the tests a
// comparison field by field.
std::vector<uint8_t> SetupBytes(const GameSetup& setup)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, 3);
    return RecordingLink::Std(bytes);
}

// Seats {0: the host with character 1, 1: public, 2: public, 3: closed}.
GameSetup* MakeHostRoom(bool ranked)
{
    GameSetup* setup = new GameSetup();
    // Game type 1 is the ranked one. A ranked room's host also needs ratings on its player, which
    // are set below.
    setup->SetGameType(ranked ? 1 : 0);
    SharedPtr<GameSetupSlot> host = CreateOccupiedSlot(0, 1, Wide("host"), 26);
    host->GetPlayer()->SetSteamId(kHostId);
    if (ranked)
    {
        host->GetPlayer()->SetRatings(SkillRatings());
    }
    setup->SetSlot(0, host);
    setup->SetSlot(1, SharedPtr<GameSetupSlot>(new GameSetupSlot(1, kSlotPublicOnline)));
    setup->SetSlot(2, SharedPtr<GameSetupSlot>(new GameSetupSlot(2, kSlotPublicOnline)));
    setup->SetSlot(3, SharedPtr<GameSetupSlot>(new GameSetupSlot(3, kSlotClosed)));
    return setup;
}

// Lets the joining side's own code write the request, so the tests follow its format without
// repeating it. The link supplies the name and ratings and is then thrown away with whatever it
// recorded. A faction of -1 asks for no particular character.
Vector<uint8_t> JoinRequest(bool ranked, int32_t faction)
{
    RecordingLink link;
    Vector<uint8_t> bytes;
    CreateLocalSlotPlayer(link, ranked, faction, 26, bytes, false);
    return bytes;
}

// accepted starts as true and seat as -1, so a refusal or a seat number seen by a test was written
// by the call itself.
struct JoinResult
{
    bool accepted = true;
    int32_t seat = -1;
};

// Plays the host's part, chosen by the first argument of AssignSlotToJoiningMember. The reader is
// made anew for each call, so the same request can be used again.
JoinResult Join(GameSetup& setup, RecordingLink& link, uint64_t id, const Vector<uint8_t>& request)
{
    JoinResult result;
    ByteReader reader(request.Begin(), request.Size());
    AssignSlotToJoiningMember(true, link, id, Wide("member"), reader, result.accepted, setup, result.seat);
    return result;
}

// The seat must hold a player, so callers first make sure that the join was accepted.
int32_t CharacterAt(const GameSetup& setup, uint32_t seat)
{
    return setup.GetSlot(seat).GetPlayer()->GetDetails().GetCharacter();
}

// A host's room with members 201 in seat 1 (character 2) and 202 in seat 2 (character 3).
struct FullRoom
{
    FullRoom()
    {
        EXPECT_TRUE(Join(*setup, link, 201, JoinRequest(false, 0)).accepted);
        EXPECT_TRUE(Join(*setup, link, 202, JoinRequest(false, 3)).accepted);
        // Forgets what the two joins sent, so a test counts only the sends it causes itself.
        link = RecordingLink();
    }

    // Member 201's seat as the host holds it, in a list of one.
    Vector<uint8_t> OwnSeatList(const std::function<void(GameSetupSlot&)>& change) const
    {
        // The change is made to a clone, so the host's room stays as it was and can be compared
        // with afterwards. The seat written is the one at place 1 even when the change gives it
        // another index.
        GameSetup* copy = GameSetup::Clone(*setup);
        GameSetupSlot& seat = copy->GetSlot(1);
        change(seat);
        Vector<uint8_t> bytes;
        // A list begins with the number of seats in it.
        bytes.PushBack(1);
        WriteGameSetupSlot(seat, bytes, 0);
        delete copy;
        return bytes;
    }

    // Delivers a list to the host, who sits in seat 0, as if it came from the given member. The
    // answer starts as true and turns false if the list is refused.
    bool Send(uint64_t from, const Vector<uint8_t>& bytes)
    {
        ByteReader reader(bytes.Begin(), bytes.Size());
        bool accepted = true;
        ApplyReceivedSlotData(*setup, link, true, 0, from, reader, accepted);
        return accepted;
    }

    OwnedPtr<GameSetup> setup{MakeHostRoom(false)};
    RecordingLink link;
};
} // namespace

TEST(RoomSeats, JoinersTakeThePublicSeatsInOrderAndAThirdIsRefused)
{
    OwnedPtr<GameSetup> setup(MakeHostRoom(false));
    RecordingLink link;
    const JoinResult first = Join(*setup, link, 201, JoinRequest(false, -1));
    const JoinResult second = Join(*setup, link, 202, JoinRequest(false, -1));
    // Taken once the room is full, so the third join is measured alone: it may change neither the
    // seats nor the number of sends.
    const std::vector<uint8_t> before = SetupBytes(*setup);
    const size_t sendsBefore = link.Sends();
    const JoinResult third = Join(*setup, link, 203, JoinRequest(false, -1));

    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.seat, 1);
    EXPECT_TRUE(second.accepted);
    EXPECT_EQ(second.seat, 2);
    EXPECT_FALSE(third.accepted);
    EXPECT_EQ(SetupBytes(*setup), before);
    EXPECT_EQ(link.Sends(), sendsBefore);

    // Each placed joiner is told its seat, which keeps its public kind and carries the joiner's id.
    ASSERT_EQ(link.slotData.size(), 2u);
    EXPECT_EQ(link.slotData[0].first, 201u);
    // Each accepted join publishes the room once, and the refused one not at all.
    EXPECT_EQ(link.published.size(), 2u);
    EXPECT_EQ(setup->GetSlot(1).GetKind(), kSlotPublicOnline);
    EXPECT_EQ(setup->GetSlot(1).GetPlayer()->GetSteamId(), 201u);
    EXPECT_EQ(setup->GetSlot(1).GetPlayer()->GetName(), Wide("member"));

    // The member copies the seat the host sent it.
    GameSetup memberCopy;
    Vector<uint8_t> sent;
    // The recorder keeps standard vectors for comparing, while the reader here is given the
    // project's own Vector, so the bytes are copied over.
    for (uint8_t b : link.slotData[0].second)
    {
        sent.PushBack(b);
    }
    ByteReader reader(sent.Begin(), sent.Size());
    bool unchanged = true;
    int32_t seat = -1;
    // With false as the first argument the same function takes the joiner's part: it reads the
    // host's answer, fills the seat in the joiner's copy and gives back the seat number, here 1.
    AssignSlotToJoiningMember(false, link, 201, Wide("member"), reader, unchanged, memberCopy, seat);
    EXPECT_EQ(seat, 1);
    ASSERT_TRUE(memberCopy.GetSlot(1).HasPlayer());
    EXPECT_EQ(memberCopy.GetSlot(1).GetPlayer()->GetSteamId(), 201u);
}

TEST(RoomSeats, AJoinerWhoseCharacterIsTakenOrUnchosenGetsTheFirstFreeOne)
{
    struct Case
    {
        int32_t faction;
        int32_t character;
    };
    // The host holds character 1 (faction 1); faction 0 asks for 2, -1 for none.
    for (const Case c : {Case{1, 2}, Case{-1, 2}, Case{0, 2}, Case{3, 3}})
    {
        OwnedPtr<GameSetup> setup(MakeHostRoom(false));
        RecordingLink link;
        ASSERT_TRUE(Join(*setup, link, 201, JoinRequest(false, c.faction)).accepted);
        // Faction 1 asks for character 1, which the host has, and gets 2, the first free one.
        // Faction 3 asks for 3, which is free, and keeps it although 2 is free as well.
        EXPECT_EQ(CharacterAt(*setup, 1), c.character) << c.faction;
    }
}

TEST(RoomSeats, ARankedRoomTakesOnlyRankedJoiners)
{
    struct Case
    {
        bool rankedRoom;
        bool rankedJoiner;
        bool accepted;
    };
    // Of the four pairings only an unranked joiner in a ranked room is refused. A ranked joiner
    // may enter an unranked room.
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}, Case{false, true, true}})
    {
        OwnedPtr<GameSetup> setup(MakeHostRoom(c.rankedRoom));
        RecordingLink link;
        const JoinResult result = Join(*setup, link, 201, JoinRequest(c.rankedJoiner, -1));
        EXPECT_EQ(result.accepted, c.accepted) << c.rankedRoom << c.rankedJoiner;
        EXPECT_EQ(setup->GetSlot(1).HasPlayer(), c.accepted);
    }
}

TEST(RoomSeats, AMalformedJoinRequestIsRefused)
{
    OwnedPtr<GameSetup> setup(MakeHostRoom(false));
    RecordingLink link;
    Vector<uint8_t> request = JoinRequest(false, -1);
    // Three bytes are cut from the end, so the request begins correctly and fails only while being
    // read. The seat must still be empty afterwards, so nothing may be placed before the whole
    // request has been read.
    request.Resize(request.Size() - 3);
    EXPECT_FALSE(Join(*setup, link, 201, request).accepted);
    EXPECT_FALSE(setup->GetSlot(1).HasPlayer());
    EXPECT_EQ(link.Sends(), 0u);
}

TEST(RoomSeats, AMemberMayChangeItsCharacterToAFreeOneOrKeepItsOwn)
{
    struct Case
    {
        const char* what;
        int32_t character;
        bool accepted;
    };
    // The host has character 1, the sender 2 and the other member 3, which leaves 4 free. Sending
    // its own character again must not count as taken, or a member could not get ready without
    // changing character.
    const Case cases[] = {
        {"the host's character", 1, false},
        {"another member's character", 3, false},
        {"its own character", 2, true},
        {"a free character", 4, true},
    };
    for (const Case& c : cases)
    {
        FullRoom room;
        const std::vector<uint8_t> before = SetupBytes(*room.setup);
        // Character and ready flag travel in the same list. When the character is refused, the
        // ready flag must not get through either, which the comparison of the whole setup shows.
        const bool accepted = room.Send(201, room.OwnSeatList([&](GameSetupSlot& seat) {
            seat.GetPlayer()->GetDetails().SetCharacter(c.character);
            seat.GetPlayer()->GetDetails().SetReady(true);
        }));
        EXPECT_EQ(accepted, c.accepted) << c.what;
        EXPECT_EQ(room.link.published.size(), c.accepted ? 1u : 0u) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(CharacterAt(*room.setup, 1), c.character) << c.what;
            EXPECT_TRUE(room.setup->GetSlot(1).GetPlayer()->GetDetails().IsReady()) << c.what;
        }
        else
        {
            EXPECT_EQ(SetupBytes(*room.setup), before) << c.what;
        }
    }
}

TEST(RoomSeats, AForgedSlotListIsRefusedAndChangesNothing)
{
    // Each row alters something a member may not change about its seat, or sends the list from
    // somebody who has none. The sender is 201 unless a row names another.
    struct Case
    {
        const char* what;
        std::function<void(GameSetupSlot&)> change;
        uint64_t sender = 201;
    };
    const Case cases[] = {
        {"another's index", [](GameSetupSlot& seat) { seat.SetIndex(2); }},
        {"the host's index", [](GameSetupSlot& seat) { seat.SetIndex(0); }},
        {"another's id", [](GameSetupSlot& seat) { seat.GetPlayer()->SetSteamId(202); }},
        {"a new kind", [](GameSetupSlot& seat) { seat.SetKind(kSlotLocalHuman); }},
        {"a changed title", [](GameSetupSlot& seat) {
             GameSetupPlayer* player = new GameSetupPlayer(new GameSetupPlayerDetails(3, 2));
             player->SetSteamId(201);
             // The new player carries the seat's id and name over, so the refusal cannot be due to
             // those two.
             player->SetName(seat.GetPlayer()->GetName());
             seat.SetPlayer(player);
         }},
        {"a changed name", [](GameSetupSlot& seat) { seat.GetPlayer()->SetName(Wide("other")); }},
        {"a changed rating", [](GameSetupSlot& seat) {
             // Index 0 is the two-player rating; a member cannot raise its own by sending it with
             // its seat.
             SkillRatings ratings;
             ratings.Set(0, SkillRating(1900, 50, 12));
             seat.GetPlayer()->SetRatings(ratings);
         }},
        {"an emptied seat", [](GameSetupSlot& seat) { seat.ClearPlayer(); }},
        {"a sender without a seat", [](GameSetupSlot&) {}, 999},
    };
    for (const Case& c : cases)
    {
        FullRoom room;
        const std::vector<uint8_t> before = SetupBytes(*room.setup);
        EXPECT_FALSE(room.Send(c.sender, room.OwnSeatList(c.change))) << c.what;
        EXPECT_EQ(SetupBytes(*room.setup), before) << c.what;
        EXPECT_EQ(room.link.Sends(), 0u) << c.what;
    }

    // Two seats: its own, unchanged, and the host's taken over.
    FullRoom room;
    const std::vector<uint8_t> before = SetupBytes(*room.setup);
    Vector<uint8_t> two;
    // The list announces two seats. The first alone would be accepted, so the refusal shows that
    // one bad seat turns down the whole list.
    two.PushBack(2);
    WriteGameSetupSlot(room.setup->GetSlot(1), two, 0);
    // The forged id goes into a clone, as writing it into the room would spoil the comparison
    // below.
    GameSetup* forged = GameSetup::Clone(*room.setup);
    forged->GetSlot(0).GetPlayer()->SetSteamId(201);
    WriteGameSetupSlot(forged->GetSlot(0), two, 0);
    delete forged;
    EXPECT_FALSE(room.Send(201, two));
    EXPECT_EQ(SetupBytes(*room.setup), before);
    EXPECT_EQ(room.link.Sends(), 0u);
}

TEST(RoomSeats, AMemberCopiesTheHostsSeatsButNeverItsOwn)
{
    FullRoom room;
    OwnedPtr<GameSetup> member(GameSetup::Clone(*room.setup));
    GameSetup* host = GameSetup::Clone(*room.setup);
    // The host's list differs in two places: character 4 in the member's own seat, which the
    // member must ignore, and a ready flag in seat 2, which it must take.
    host->GetSlot(1).GetPlayer()->GetDetails().SetCharacter(4);
    host->GetSlot(2).GetPlayer()->GetDetails().SetReady(true);
    Vector<uint8_t> list;
    WriteRoomSlots(*host, list);
    delete host;

    ByteReader reader(list.Begin(), list.Size());
    bool accepted = true;
    // Here the receiver is a member: false says that it is not the host, and 1 is its own seat.
    ApplyReceivedSlotData(*member, room.link, false, 1, kHostId, reader, accepted);
    EXPECT_EQ(CharacterAt(*member, 1), 2);
    EXPECT_TRUE(member->GetSlot(2).GetPlayer()->GetDetails().IsReady());
    EXPECT_EQ(room.link.Sends(), 0u);
}

// A member's ready the host never took (sent while the host was on its way back from a match, with
// nothing listening): the host's next list shows the member's seat without it, and the member sends
// its seat again. Only a ready flag that differs under the same character is sent again.
TEST(RoomSeats, AMemberSendsItsSeatAgainWhenTheHostsListMissedItsReady)
{
    // mine is the ready flag in the member's own copy, hosts the one in the host's list for that
    // same seat. The member's character is 2, so a hostsCharacter of 4 stands for a disagreement
    // about the character.
    struct Case
    {
        bool mine;
        bool hosts;
        int32_t hostsCharacter;
        bool sentAgain;
    };
    const Case cases[] = {
        {true, false, 2, true},   // the lost ready
        {false, true, 2, true},   // a lost unready
        {true, true, 2, false},   // the host has it
        {false, false, 2, false}, // nothing to tell
        {true, false, 4, false},  // another character: the host's own answer puts it right
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mine << c.hosts << c.hostsCharacter);
        FullRoom room;
        OwnedPtr<GameSetup> member(GameSetup::Clone(*room.setup));
        member->GetSlot(1).GetPlayer()->GetDetails().SetReady(c.mine);
        GameSetup* host = GameSetup::Clone(*room.setup);
        host->GetSlot(1).GetPlayer()->GetDetails().SetReady(c.hosts);
        host->GetSlot(1).GetPlayer()->GetDetails().SetCharacter(c.hostsCharacter);
        Vector<uint8_t> list;
        WriteRoomSlots(*host, list);
        delete host;

        ByteReader reader(list.Begin(), list.Size());
        bool accepted = true;
        ApplyReceivedSlotData(*member, room.link, false, 1, kHostId, reader, accepted);
        EXPECT_EQ(member->GetSlot(1).GetPlayer()->GetDetails().IsReady(), c.mine) << "its own seat is its own";
        if (!c.sentAgain)
        {
            EXPECT_EQ(room.link.Sends(), 0u);
            continue;
        }
        // One message, sent the way a member sends its seat changes.
        ASSERT_EQ(room.link.memberData.size(), 1u);
        // The host takes what was sent again as any seat change of the member's.
        Vector<uint8_t> again;
        for (uint8_t byte : room.link.memberData[0])
        {
            again.PushBack(byte);
        }
        // The member's side used the room's link for sending, so it is emptied before the host's
        // part begins.
        room.link = RecordingLink();
        EXPECT_TRUE(room.Send(201, again));
        // The flags were set on clones, so the room's own setup still has the seat as not ready.
        // In the first row this turns to ready, and in the second it stays as it is.
        EXPECT_EQ(room.setup->GetSlot(1).GetPlayer()->GetDetails().IsReady(), c.mine);
    }
}

TEST(RoomSeats, ALeaveFreesTheSeatAndOnlyTheHostTellsTheRoom)
{
    FullRoom room;
    // Starts at 7, a number no seat has, so the -1 below shows that the call writes its result
    // even when the member is not found.
    int32_t seat = 7;
    RemoveMemberFromSetup(true, *room.setup, room.link, 999, seat);
    EXPECT_EQ(seat, -1);
    EXPECT_EQ(room.link.Sends(), 0u);

    // Copied while 202 is still seated, so the same leave can be played again on the member's side
    // below.
    OwnedPtr<GameSetup> member(GameSetup::Clone(*room.setup));
    RemoveMemberFromSetup(true, *room.setup, room.link, 202, seat);
    EXPECT_EQ(seat, 2);
    EXPECT_FALSE(room.setup->GetSlot(2).HasPlayer());
    // The seat keeps its public kind, so the next joiner can take it.
    EXPECT_EQ(room.setup->GetSlot(2).GetKind(), kSlotPublicOnline);
    // The host tells the members and publishes the room, once each. A member clears the seat in
    // its own copy and sends nothing.
    EXPECT_EQ(room.link.memberData.size(), 1u);
    EXPECT_EQ(room.link.published.size(), 1u);

    RecordingLink memberLink;
    RemoveMemberFromSetup(false, *member, memberLink, 202, seat);
    EXPECT_EQ(seat, 2);
    EXPECT_FALSE(member->GetSlot(2).HasPlayer());
    EXPECT_EQ(memberLink.Sends(), 0u);
}

TEST(RoomSeats, EnteringARoomRebuildsTheSetupFromTheMembersLists)
{
    FullRoom room;
    UpdateLocalSlotPlayerId(*room.setup, kHostId, room.link);
    // One message goes out, addressed to the id just given to the seat.
    ASSERT_EQ(room.link.slotData.size(), 1u);
    EXPECT_EQ(room.link.slotData[0].first, kHostId);

    Vector<uint8_t> roomData;
    WriteGameSetup(*room.setup, roomData, 0);
    Vector<uint8_t> hostList;
    WriteRoomSlots(*room.setup, hostList);
    Vector<SharedPtr<RoomMember>> members;
    members.PushBack(SharedPtr<RoomMember>(new RoomMember(kHostId, Wide("host"), hostList)));
    // A member without data and one whose list does not read add nothing.
    members.PushBack(SharedPtr<RoomMember>(new RoomMember(7, Wide("empty"), Vector<uint8_t>())));
    Vector<uint8_t> broken;
    // Announces three seats and then ends, so reading the first one already fails.
    broken.PushBack(3);
    members.PushBack(SharedPtr<RoomMember>(new RoomMember(8, Wide("broken"), broken)));

    struct Case
    {
        uint64_t local;
        int32_t index;
    };
    // 555 sits nowhere in this room: the setup is still built, and the missing seat shows as an
    // index of -1, not as a failure. The result matches the host's setup in each case, so the
    // empty and the broken list have changed nothing.
    for (const Case c : {Case{202, 2}, Case{201, 1}, Case{555, -1}})
    {
        GameSetupHolder holder;
        int32_t index = -1;
        ByteReader reader(roomData.Begin(), roomData.Size());
        ASSERT_TRUE(BuildRoomSetupFromData(c.local, reader, members, holder, index));
        EXPECT_EQ(index, c.index) << c.local;
        EXPECT_EQ(SetupBytes(*holder.Get()), SetupBytes(*room.setup));
    }

    GameSetupHolder holder;
    int32_t index = -1;
    // Two bytes are too few for a setup. The call then fails and leaves the holder empty, with no
    // half-built setup in it.
    ByteReader shortData(roomData.Begin(), 2);
    EXPECT_FALSE(BuildRoomSetupFromData(201, shortData, members, holder, index));
    EXPECT_EQ(holder.Get(), nullptr);
}
