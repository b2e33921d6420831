/*
 * Holds the set-up's byte layout to hand-written vectors. Writers are compared with the vectors,
 * and the readers must accept the same bytes and refuse every shorter prefix. Each reader is
 * wrapped as a RecordReader, so that Read and ExpectReadsWholeOnly can run it on a fresh cursor.
 * The later tests damage single values or the turn order and check that a refused record leaves
 * its target unchanged. MakeSeatOfAl and kSeatOfAl describe the same seat as object and as bytes,
 * so they must change together.
 */
#include "Core/ByteReader.h"
#include "Core/OwnedPtr.h"
#include "online/GameSetup.h"
#include "online/RoomMember.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using RecordReader = std::function<bool(ByteReader&)>;

// Copies into a std::vector, so that EXPECT_EQ can compare the result with the expected vectors
// and print both.
Bytes ToBytes(const Vector<uint8_t>& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// Also runs while the constants below are initialised, so a constant used as a part, such as
// kDefaultRatings, must be defined above the one built from it.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Default ratings: 1000 points, 80 %, 0 games, for 2, 3 and 4 players.
const Bytes kDefaultRatings = {0xE8, 0x03, 0x50, 0, 0, 0, 0, 0xE8, 0x03, 0x50, 0, 0, 0, 0, 0xE8, 0x03, 0x50, 0, 0, 0, 0};
// Seat 1 of kind 5 holding player 7 "Al" with default ratings, no title, character 3, not ready.
const Bytes kSeatOfAl = Concat({{0x01, 0x05, 0x01},
                                {0x07, 0, 0, 0, 0, 0, 0, 0},
                                {0x03, 0, 0, 0, 0x41, 0, 0x6C, 0, 0, 0},
                                {0x01},
                                kDefaultRatings,
                                {0x1A, 0x03, 0x00}});

// The object form of kSeatOfAl. Title 26 is written as 0x1A and reads back as no title.
SharedPtr<GameSetupSlot> MakeSeatOfAl()
{
    SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(1, 3, WideString(u"Al"), 26);
    // CreateOccupiedSlot gives kind 1, as the unrated seat further down shows, so the expected
    // kind 5 has to be set.
    slot->SetKind(kSlotPublicOnline);
    slot->GetPlayer()->SetSteamId(7);
    // A player made without this call has no ratings and would write has-ratings 0 with no records
    // behind it.
    slot->GetPlayer()->SetRatings(SkillRatings());
    return slot;
}

// Besides returning the result, every call checks that the reader's answer and the cursor's
// failure state agree. A reader that refuses without failing the cursor is caught here.
bool Read(const Bytes& bytes, const RecordReader& reader)
{
    ByteReader cursor(bytes.data(), bytes.size());
    const bool read = reader(cursor);
    EXPECT_EQ(read, !cursor.HasFailed());
    return read;
}

// The whole vector reads; every shorter prefix is refused.
void ExpectReadsWholeOnly(const Bytes& bytes, const RecordReader& reader)
{
    EXPECT_TRUE(Read(bytes, reader));
    // Runs from the empty input to one byte short. The prefixes come after the whole vector, so
    // where the reader captures its output, checks made afterwards also show that the refused
    // reads left it alone.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        EXPECT_FALSE(Read(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)), reader))
            << "prefix of " << size << " of " << bytes.size() << " bytes";
    }
}

RecordReader SeatReader(int32_t seatMode)
{
    // Captures the mode by value, because the callable outlives this call. A null slot is how
    // ReadGameSetupSlot reports a refusal.
    return [seatMode](ByteReader& r) { return ReadGameSetupSlot(r, seatMode).Get() != nullptr; };
}

RecordReader SetupReader(int32_t mode)
{
    // A new GameSetup for each run keeps one prefix from seeing what another one read.
    return [mode](ByteReader& r) {
        GameSetup setup;
        return setup.Read(r, mode);
    };
}

Bytes SetupBytes(const GameSetup& setup, int32_t mode)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, mode);
    return ToBytes(bytes);
}

TEST(GameSetupStream, TheSeatOfTheExampleBothWays)
{
    Vector<uint8_t> written;
    // The temporary SharedPtr lives until the end of the statement, so the reference stays valid
    // while the seat is written.
    WriteGameSetupSlot(*MakeSeatOfAl().Get(), written, 0);
    EXPECT_EQ(ToBytes(written), kSeatOfAl);
    // 3 bytes for index, kind and has-player, 8 for the id, 10 for the name, 1 for has-ratings, 21
    // for the ratings and 3 for title, character and ready.
    ASSERT_EQ(kSeatOfAl.size(), 46u);

    ByteReader reader(kSeatOfAl.data(), kSeatOfAl.size());
    SharedPtr<GameSetupSlot> slot = ReadGameSetupSlot(reader, 0);
    // An ASSERT, not an EXPECT: the checks below dereference the slot.
    ASSERT_NE(slot.Get(), nullptr);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(slot->GetIndex(), 1);
    EXPECT_EQ(slot->GetKind(), kSlotPublicOnline);
    ASSERT_TRUE(slot->HasPlayer());
    const GameSetupPlayer& player = *slot->GetPlayer();
    EXPECT_EQ(player.GetSteamId(), 7u);
    EXPECT_TRUE(player.GetName() == u"Al");
    ASSERT_TRUE(player.HasRatings());
    EXPECT_TRUE(player.GetRatings() == SkillRatings());
    EXPECT_FALSE(player.GetDetails().HasTitle());
    EXPECT_EQ(player.GetDetails().GetCharacter(), 3);
    EXPECT_FALSE(player.GetDetails().IsReady());
    ExpectReadsWholeOnly(kSeatOfAl, SeatReader(0));
}

TEST(GameSetupStream, SeatModesLeaveOutWhatTheirUseDoesNotCarry)
{
    // Mode 1 (a join request's seat): no index, id or name; the player starts with has-ratings.
    const Bytes seatMode1 = Concat({{0x05, 0x01, 0x01}, kDefaultRatings, {0x1A, 0x03, 0x00}});
    // Mode 2 (the published room): never ratings.
    const Bytes seatMode2 = Concat({{0x01, 0x05, 0x01},
                                    {0x07, 0, 0, 0, 0, 0, 0, 0},
                                    {0x03, 0, 0, 0, 0x41, 0, 0x6C, 0, 0, 0},
                                    {0x00, 0x1A, 0x03, 0x00}});
    // The position in this array is the seat mode, so the order must stay 0, 1, 2.
    const Bytes expected[] = {kSeatOfAl, seatMode1, seatMode2};
    for (int32_t seatMode = 0; seatMode <= 2; ++seatMode)
    {
        Vector<uint8_t> written;
        WriteGameSetupSlot(*MakeSeatOfAl().Get(), written, seatMode);
        EXPECT_EQ(ToBytes(written), expected[seatMode]) << seatMode;
        ExpectReadsWholeOnly(expected[seatMode], SeatReader(seatMode));
    }

    ByteReader mode1(seatMode1.data(), seatMode1.size());
    SharedPtr<GameSetupSlot> joining = ReadGameSetupSlot(mode1, 1);
    ASSERT_NE(joining.Get(), nullptr);
    // What mode 1 leaves out reads back as defaults: index -1, id 0 and an empty name.
    EXPECT_EQ(joining->GetIndex(), -1);
    EXPECT_EQ(joining->GetPlayer()->GetSteamId(), 0u);
    EXPECT_TRUE(joining->GetPlayer()->GetName().IsEmpty());
    EXPECT_TRUE(joining->GetPlayer()->HasRatings());

    ByteReader mode2(seatMode2.data(), seatMode2.size());
    SharedPtr<GameSetupSlot> published = ReadGameSetupSlot(mode2, 2);
    ASSERT_NE(published.Get(), nullptr);
    // The seat was written from a player with ratings, so their absence here comes from the mode
    // alone.
    EXPECT_FALSE(published->GetPlayer()->HasRatings());

    // A player without ratings carries has-ratings 0 in mode 0 as well.
    SharedPtr<GameSetupSlot> unrated = CreateOccupiedSlot(0, 1, WideString(), 4);
    Vector<uint8_t> written;
    WriteGameSetupSlot(*unrated.Get(), written, 0);
    // An empty name still takes six bytes, a count of 1 and the zero unit. With has-ratings 0 the
    // 21 bytes of ratings are left out, and title 4, character 1 and ready follow at once.
    const Bytes unratedBytes = {0x00, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0x00, 0x04, 0x01, 0x00};
    EXPECT_EQ(ToBytes(written), unratedBytes);
}

TEST(GameSetupStream, SetupModes)
{
    GameSetup setup;
    setup.SetGameType(1);
    setup.SetMap(30);
    setup.SetQueuedMatch(true);
    setup.SetTimeLimit(3);
    // Game type, map, queued flag and time limit, one byte each; map 30 is 0x1E.
    const Bytes header = {0x01, 0x1E, 0x01, 0x03};
    EXPECT_EQ(SetupBytes(setup, 0), header);
    ExpectReadsWholeOnly(header, SetupReader(0));
    // Room data carries the header alone: a member's seats stay as they are.
    GameSetup member;
    // The member gets seats that differ from a new set-up's, so a header read that reset them
    // would fail the checks below.
    member.SetSlot(1, MakeSeatOfAl());
    member.GetSlot(2).SetKind(kSlotComputerExpert);
    ByteReader roomData(header.data(), header.size());
    ASSERT_TRUE(member.Read(roomData, 0));
    EXPECT_EQ(member.GetMap(), 30);
    EXPECT_TRUE(member.IsQueuedMatch());
    EXPECT_EQ(member.GetTimeLimit(), 3);
    ASSERT_TRUE(member.GetSlot(1).HasPlayer());
    EXPECT_EQ(member.GetSlot(1).GetPlayer()->GetSteamId(), 7u);
    EXPECT_EQ(member.GetSlot(2).GetKind(), kSlotComputerExpert);

    // The header and four closed seats of three bytes each (index, kind 0, no player), 4 + 4 * 3 =
    // 16 bytes.
    const Bytes closedSeats = {0, 0, 0, 0, 0x00, 0, 0, 0x01, 0, 0, 0x02, 0, 0, 0x03, 0, 0};
    EXPECT_EQ(SetupBytes(GameSetup(), 1), closedSeats);
    ExpectReadsWholeOnly(closedSeats, SetupReader(1));

    // Seats land at their position in the record and keep the index they carry.
    const Bytes reversed = {0, 0x05, 0, 0x02, 0x03, 0x02, 0, 0x02, 0x03, 0, 0x01, 0x00, 0, 0x00, 0x04, 0};
    ExpectReadsWholeOnly(reversed, SetupReader(2));
    ByteReader reader(reversed.data(), reversed.size());
    GameSetup read;
    ASSERT_TRUE(read.Read(reader, 2));
    EXPECT_EQ(read.GetMap(), 5);
    EXPECT_EQ(read.GetTimeLimit(), 2);
    const int32_t kinds[] = {2, 3, 0, 4};
    for (uint32_t position = 0; position < 4; ++position)
    {
        // The record lists indices 3, 2, 1, 0, so position 0 holds the seat that calls itself 3. A
        // reader that sorted seats by index, or renumbered them, would fail here.
        EXPECT_EQ(read.GetSlot(position).GetIndex(), 3 - static_cast<int32_t>(position));
        EXPECT_EQ(read.GetSlot(position).GetKind(), kinds[position]);
    }

    // Mode 3 copies everything, ratings included.
    setup.SetSlot(1, MakeSeatOfAl());
    OwnedPtr<GameSetup> copy(GameSetup::Clone(setup));
    ASSERT_NE(copy.Get(), nullptr);
    // Comparing the mode 3 bytes of both set-ups checks every field that this form carries,
    // without naming them one by one.
    EXPECT_EQ(SetupBytes(*copy.Get(), 3), SetupBytes(setup, 3));
    EXPECT_TRUE(copy->GetSlot(1).GetPlayer()->HasRatings());
}

TEST(GameSetupStream, NamesTravelAsTheirCodeUnits)
{
    // Greek and an emoji outside the basic plane (a surrogate pair).
    const char16_t name[] = {0x03A9, 0x03BB, 0xD83D, 0xDE00, 0};
    Vector<uint8_t> written;
    WriteWideString(WideString(name), written);
    // The count is 5: four code units and the zero, with the emoji taking two of them. Count and
    // units are stored low byte first, so 0x03A9 becomes A9 03.
    const Bytes expected = {0x05, 0, 0, 0, 0xA9, 0x03, 0xBB, 0x03, 0x3D, 0xD8, 0x00, 0xDE, 0, 0};
    EXPECT_EQ(ToBytes(written), expected);
    WideString read;
    ExpectReadsWholeOnly(expected, [&read](ByteReader& r) { return ReadWideString(r, read); });
    EXPECT_TRUE(read == name);

    // 64 units and the zero is the longest name; an empty name is count 1.
    const Bytes empty = {0x01, 0, 0, 0, 0, 0};
    EXPECT_TRUE(Read(empty, [&read](ByteReader& r) { return ReadWideString(r, read); }));
    EXPECT_TRUE(read.IsEmpty());
    // With its zero this name has a count of 65. The patch table below refuses a count of 66, so
    // the two cases fix the limit from both sides.
    std::u16string longest(64, u'x');
    Vector<uint8_t> longBytes;
    WriteWideString(WideString(longest.c_str()), longBytes);
    EXPECT_TRUE(Read(ToBytes(longBytes), [&read](ByteReader& r) { return ReadWideString(r, read); }));
    EXPECT_EQ(read.Length(), 64u);
    // A zero inside the record ends the text; the cursor still moves past every unit.
    const Bytes inner = {0x03, 0, 0, 0, 0x41, 0, 0, 0, 0, 0, 0x07};
    ByteReader reader(inner.data(), inner.size());
    ASSERT_TRUE(ReadWideString(reader, read));
    EXPECT_TRUE(read == u"A");
    EXPECT_EQ(reader.Remaining(), 1u);
}

TEST(GameSetupStream, SlotListsJoinRequestsAndTheMatchStart)
{
    Vector<uint8_t> list;
    WriteRoomSlots(GameSetup(), list);
    // One count byte, then four closed seats of three bytes.
    const Bytes listBytes = {0x04, 0x00, 0, 0, 0x01, 0, 0, 0x02, 0, 0, 0x03, 0, 0};
    EXPECT_EQ(ToBytes(list), listBytes);
    Vector<SharedPtr<GameSetupSlot>> slots;
    ExpectReadsWholeOnly(listBytes, [&slots](ByteReader& r) { return ReadRoomSlots(r, slots); });
    EXPECT_EQ(slots.Size(), 4u);
    // A list may hold fewer than four seats. The vector still holds four from the read above, so a
    // size of 1 afterwards shows that the list replaces its contents and does not append.
    const Bytes oneSeat = Concat({{0x01}, kSeatOfAl});
    ExpectReadsWholeOnly(oneSeat, [&slots](ByteReader& r) { return ReadRoomSlots(r, slots); });
    ASSERT_EQ(slots.Size(), 1u);
    EXPECT_EQ(slots[0]->GetPlayer()->GetSteamId(), 7u);

    SharedPtr<GameSetupSlot> joiner = CreateOccupiedSlot(0, 2, WideString(u"Jo"), 26);
    joiner->SetKind(kSlotPublicOnline);
    Vector<uint8_t> request;
    WriteRoomSlotRequest(*joiner.Get(), true, request);
    // Neither the joiner's index nor the name "Jo" is in these bytes, since the seat travels in
    // mode 1. The six bytes in the middle are kind 5, has player, no ratings, no title, character
    // 2 and not ready.
    const Bytes requestBytes = {0x01, 0x05, 0x01, 0x00, 0x1A, 0x02, 0x00, 0x01};
    EXPECT_EQ(ToBytes(request), requestBytes);
    SharedPtr<GameSetupSlot> requested;
    bool ranked = false;
    ExpectReadsWholeOnly(requestBytes, [&](ByteReader& r) { return ReadRoomSlotRequest(r, requested, ranked); });
    EXPECT_TRUE(ranked);
    EXPECT_EQ(requested->GetKind(), kSlotPublicOnline);
    EXPECT_EQ(requested->GetPlayer()->GetDetails().GetCharacter(), 2);

    Vector<uint8_t> ints;
    Vector<int32_t> values;
    values.PushBack(1);
    values.PushBack(-1);
    WriteIntList(values, ints);
    // A four-byte count, then each value in four bytes, low byte first; -1 becomes four 0xFF
    // bytes.
    EXPECT_EQ(ToBytes(ints), (Bytes{0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

    GameSetup setup;
    setup.SetMap(5);
    setup.SetTimeLimit(3);
    setup.GetSlot(0).SetKind(kSlotComputerBeginner);
    setup.GetSlot(1).SetKind(kSlotComputerBeginner);
    Vector<int32_t> order;
    order.PushBack(1);
    order.PushBack(0);
    Vector<uint8_t> start;
    WriteMatchStartData(setup, order, 42, start);
    // 16 bytes of set-up, 12 for the turn order (a count of 2, then 1 and 0) and 8 for the seed,
    // where 42 is 0x2A. The order has two entries because two seats are taken.
    const Bytes startBytes = {0x00, 0x05, 0x00, 0x03, 0x00, 0x02, 0, 0x01, 0x02, 0, 0x02, 0, 0, 0x03, 0, 0,
                              0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0, 0, 0, 0x2A, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ToBytes(start), startBytes);
    GameSetup started;
    Vector<int32_t> turnOrder;
    uint64_t seed = 0;
    ExpectReadsWholeOnly(startBytes, [&](ByteReader& r) { return ReadMatchStartData(r, started, turnOrder, seed); });
    EXPECT_EQ(started.GetMap(), 5);
    EXPECT_EQ(std::vector<int32_t>(turnOrder.begin(), turnOrder.end()), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(seed, 42u);

    const Bytes memberData = {0x04, 0x00, 0x00};
    RoomMember member(9, WideString(u"Jo"), Vector<uint8_t>());
    EXPECT_EQ(member.GetDataReader().GetSize(), 0u);
    Vector<uint8_t> data;
    for (uint8_t b : memberData)
    {
        data.PushBack(b);
    }
    RoomMember withData(9, WideString(u"Jo"), data);
    ByteReader dataReader = withData.GetDataReader();
    // The data claims four seats but only two bytes follow, which is less than one closed seat.
    EXPECT_FALSE(ReadRoomSlots(dataReader, slots));
}

// A value that would index something, out of its range, refuses the whole record and leaves the
// set-up it was read into as it was.
TEST(GameSetupStream, OutOfRangeValuesRefuseTheRecord)
{
    // A mode 2 set-up: the example seat at position 0, three closed seats.
    const Bytes message = Concat({{0x00, 0x05, 0x00, 0x03}, kSeatOfAl, {0x01, 0, 0, 0x02, 0, 0, 0x03, 0, 0}});
    // Each case overwrites bytes in place, so the length stays right and the value alone decides.
    // Most cases come in pairs around a limit: title 24 is accepted and 25 refused, while the 26
    // already in the message means no title, and 27 is refused again.
    struct Patch
    {
        const char* field;
        size_t offset;
        std::vector<uint8_t> value;
        bool accepted;
    };
    // Offsets within the message: the seat starts at 4, its name count at 15, the last name unit
    // at 23, has-ratings at 25, title at 47, character 48, ready 49.
    const Patch patches[] = {
        {"seat index 3", 4, {0x03}, true},
        {"seat index 4", 4, {0x04}, false},
        {"kind 6", 5, {0x06}, true},
        {"kind 7", 5, {0x07}, false},
        {"has player 2", 6, {0x02}, false},
        {"name count 0", 15, {0x00}, false},
        {"name count 66", 15, {0x42}, false},
        {"name count negative", 15, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"name without its zero", 23, {0x41}, false},
        {"has ratings 2", 25, {0x02}, false},
        {"title 24", 47, {0x18}, true},
        {"title 25", 47, {0x19}, false},
        {"title 27", 47, {0x1B}, false},
        {"character 4", 48, {0x04}, true},
        {"character 5", 48, {0x05}, false},
        {"ready 1", 49, {0x01}, true},
        {"ready 2", 49, {0x02}, false},
        {"closed seat index 9", 50, {0x09}, false},
        {"closed seat kind 200", 51, {0xC8}, false},
    };
    // 4 bytes of header, 46 of seat and 9 for the closed seats. If the layout changes, this stops
    // the test before the offsets patch the wrong fields.
    ASSERT_EQ(message.size(), 59u);
    for (const Patch& patch : patches)
    {
        Bytes bytes = message;
        std::copy(patch.value.begin(), patch.value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
        GameSetup setup;
        // Map 9 and a player in seat 2 differ from the message, which has map 5 and its player at
        // position 0. A record applied in part before its refusal would therefore show in the
        // bytes.
        setup.SetMap(9);
        setup.SetSlot(2, MakeSeatOfAl());
        // Mode 3 includes the ratings, so a change to them is noticed as well.
        const Bytes before = SetupBytes(setup, 3);
        ByteReader reader(bytes.data(), bytes.size());
        EXPECT_EQ(setup.Read(reader, 2), patch.accepted) << patch.field;
        EXPECT_EQ(reader.HasFailed(), !patch.accepted) << patch.field;
        if (!patch.accepted)
        {
            EXPECT_EQ(SetupBytes(setup, 3), before) << patch.field;
        }
    }

    Vector<SharedPtr<GameSetupSlot>> slots;
    slots.PushBack(MakeSeatOfAl());
    // Five complete closed seats follow the count of 5, so the list is refused for its count and
    // not for being short.
    EXPECT_FALSE(Read(Bytes{0x05, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0},
                      [&slots](ByteReader& r) { return ReadRoomSlots(r, slots); }));
    EXPECT_EQ(slots.Size(), 1u);
    SharedPtr<GameSetupSlot> requested;
    bool ranked = false;
    EXPECT_FALSE(Read(Bytes{0x02, 0x05, 0x00, 0x05, 0x00, 0x00},
                      [&](ByteReader& r) { return ReadRoomSlotRequest(r, requested, ranked); }));
    EXPECT_EQ(requested.Get(), nullptr);
}

TEST(GameSetupStream, TheTurnOrderMustBeAPermutationOfTheSeatsInTheMatch)
{
    // Two seats in the match.
    const Bytes setup = {0x00, 0x05, 0x00, 0x03, 0x00, 0x02, 0, 0x01, 0x02, 0, 0x02, 0, 0, 0x03, 0, 0};
    // The set-up above has kind 2 in seats 0 and 1 and closes the other two, so only orders made
    // of 0 and 1, each once, may pass.
    struct OrderCase
    {
        std::vector<int32_t> order;
        bool accepted;
    };
    // The refused orders repeat a seat, name a closed or negative one, or have too few or too many
    // entries. The last has five, more than a set-up has seats.
    const OrderCase cases[] = {
        {{0, 1}, true}, {{1, 0}, true},  {{0, 0}, false},    {{0, 2}, false},    {{0}, false},
        {{}, false},    {{-1, 0}, false}, {{0, 1, 2}, false}, {{1, 0, 3, 2, 4}, false},
    };
    for (const OrderCase& c : cases)
    {
        Vector<uint8_t> bytes;
        for (uint8_t b : setup)
        {
            bytes.PushBack(b);
        }
        Vector<int32_t> order;
        for (int32_t entry : c.order)
        {
            order.PushBack(entry);
        }
        WriteIntList(order, bytes);
        // Eight zero bytes stand for the seed. They complete the message, so the turn order is the
        // only thing that can refuse it.
        for (int i = 0; i < 8; ++i)
        {
            bytes.PushBack(0);
        }
        GameSetup into;
        into.SetMap(9);
        Vector<int32_t> turnOrder;
        // The single entry and the seed of 77 are markers, like map 9: all three must survive a
        // refusal, although the set-up part of the message is valid and comes first.
        turnOrder.PushBack(3);
        uint64_t seed = 77;
        ByteReader reader(bytes.Begin(), bytes.Size());
        EXPECT_EQ(ReadMatchStartData(reader, into, turnOrder, seed), c.accepted) << c.order.size();
        if (!c.accepted)
        {
            EXPECT_EQ(into.GetMap(), 9);
            EXPECT_EQ(turnOrder.Size(), 1u);
            EXPECT_EQ(seed, 77u);
        }
    }
}
} // namespace
