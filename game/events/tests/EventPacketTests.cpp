/*
 * Fixes the byte layout of event packets and the verdicts given to bad ones. Expected packets are
 * put together by hand with the Put helpers and compared with what WriteEventPacket produces, so a
 * layout change on the sending side shows up at once. Decode runs the receiving side under one
 * fixed set of rules, and the round-trip test feeds it Encode's output. The malformed cases start
 * from packets of the same layout, with a field, a length or the sender changed.
 */
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/TypeDescriptor.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/EventPacket.h"
#include "events/EventTypes.h"
#include "events/GameCommandFactory.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The bytes are copied out because the buffer ends with this function.
Bytes Encode(uint32_t slot, const GameEvent& event)
{
    ByteBuffer buffer;
    WriteEventPacket(slot, event, buffer);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// One integer property takes 12 bytes: the 8-byte hash of its name, then the value. The cast keeps
// the bit pattern of negative numbers, so -1 is sent as four FF bytes.
void PutInt(Bytes& b, const char* name, int32_t v)
{
    PutU64(b, HashText(name));
    PutU32(b, static_cast<uint32_t>(v));
}
// A flag takes 9 bytes, the name hash and a single byte of 0 or 1.
void PutBool(Bytes& b, const char* name, bool v)
{
    PutU64(b, HashText(name));
    b.push_back(v ? 1 : 0);
}

constexpr uint64_t kPeer = 0x1100000000000777ull;

// Two players on a 3 x 3 board; slot 1 is played by the peer.
EventPacketRules Rules()
{
    // Valid slots are 0 and 1 and valid tiles 0 to 8. Slot 0 gets no sender on purpose: it is
    // played locally, so a packet for it is refused even when it comes from kPeer.
    EventPacketRules rules;
    rules.numSchedulers = 2;
    rules.numTiles = 9;
    rules.maxSoldiers = 16;
    rules.maxShells = 5;
    rules.slotSenders[1] = kPeer;
    return rules;
}

SharedPtr<GameEvent> Decode(const Bytes& bytes, EventPacketVerdict& verdict, uint64_t sender = kPeer)
{
    // The decoded slot is dropped, as the tests look at the verdict and the event. The event
    // starts out null, so a refused packet can be told by the pointer as well.
    uint32_t slot = 0;
    SharedPtr<GameEvent> event;
    verdict = DecodeEventPacket(bytes.data(), bytes.size(), sender, Rules(), slot, event);
    return event;
}

class EventPacketTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterCommandTypes(); }
};

TEST_F(EventPacketTest, BuildBarrackForSlotOneIsFiftyTwoBytes)
{
    // The layout is type, slot, property count, the properties and a closing zero. The count of 3
    // includes event_type, which comes first, and the size is 12 + 3 x 12 + 4 = 52.
    Bytes expected;
    PutU32(expected, 6);
    PutU32(expected, 1);
    PutU32(expected, 3);
    PutInt(expected, "event_type", 6);
    PutInt(expected, "player_id", 1);
    PutInt(expected, "tile_id", 7);
    PutU32(expected, 0);
    const Bytes actual = Encode(1, BuildBarrackCommand(1, 7));
    EXPECT_EQ(actual.size(), 52u);
    EXPECT_EQ(actual, expected);
}

TEST_F(EventPacketTest, AmountCommandsAreSeventyBytes)
{
    // Three integers and two flags: 12 + 3 x 12 + 2 x 9 + 4 = 70 bytes.
    Bytes expected;
    PutU32(expected, 53);
    PutU32(expected, 1);
    PutU32(expected, 5);
    PutInt(expected, "event_type", 53);
    PutInt(expected, "player_id", 1);
    PutInt(expected, "num_soldiers_to_move", 4);
    PutBool(expected, "single_unit_move", true);
    PutBool(expected, "must_play_sound", false);
    PutU32(expected, 0);
    EXPECT_EQ(Encode(1, SetUnitsToMoveCommand(1, 4, true, false)), expected);
    EXPECT_EQ(Encode(1, SetSoldiersToBuildCommand(1, 4, false, true)).size(), 70u);
    EXPECT_EQ(Encode(1, SetShellsToBuildCommand(1, 2, true, true)).size(), 70u);
}

TEST_F(EventPacketTest, FlagComesBeforeTheTileInTheConstructorButAfterItOnTheWire)
{
    // The constructor call below passes the flag before tile 17, while the packet holds the tile
    // first. Player 2 and tile 17 would not pass Rules(), which does not matter here because the
    // packet is only encoded.
    Bytes expected;
    PutU32(expected, 48);
    PutU32(expected, 1);
    PutU32(expected, 4);
    PutInt(expected, "event_type", 48);
    PutInt(expected, "player_id", 2);
    PutInt(expected, "target_tile_id", 17);
    PutBool(expected, "select_target", true);
    PutU32(expected, 0);
    EXPECT_EQ(Encode(1, SelectCannonTargetCommand(2, true, 17)), expected);
}

struct SendableCase
{
    uint32_t type;
    std::vector<const char*> properties;
    SharedPtr<GameEvent> sample; // a command for slot 1 with distinct values
};

// The samples are decoded under Rules() and must be accepted, so their values have to stay within
// its limits: player 1, tiles up to 8, at most 16 soldiers and 5 shells.
std::vector<SendableCase> SendableCases()
{
    auto make = [](GameEvent* e) { return SharedPtr<GameEvent>(e); };
    return {
        {6, {"player_id", "tile_id"}, make(new BuildBarrackCommand(1, 3))},
        {7, {"player_id", "tile_id"}, make(new BuildCannonCommand(1, 4))},
        {8, {"player_id", "tile_id"}, make(new BuildHarvesterCommand(1, 5))},
        {9, {"tile_id", "number"}, make(new BuildShellsCommand(6, 2))},
        {10, {"player_id", "tile_id", "number"}, make(new BuildSoldiersCommand(1, 7, 3))},
        {11, {"player_id"}, make(new BuildTaxiCommand(1))},
        {24, {}, make(new EndTurnRequestEvent)},
        {25, {"player_id", "source_tile_id"}, make(new SelectCannonCommand(1, 8))},
        {26, {"player_id", "source_tile_id"}, make(new SelectUnitsCommand(1, 2))},
        {29, {"player_id"}, make(new DeselectCannonCommand(1))},
        {30, {"player_id", "is_move_attack_cancelled"}, make(new DeselectUnitsCommand(1, true))},
        {31, {"player_id", "source_tile_id", "target_tile_id"}, make(new FireShellCommand(1, 2, 8))},
        {35, {}, make(new ResetSelectionCommand)},
        {37, {"tile_id"}, make(new ManualHarvestCommand(4))},
        {40, {"player_id", "tile_id", "tile_focus_type"}, make(new FocusTileCommand(1, 5, 3))},
        {41, {"player_id", "use_taxi"}, make(new MoveUnitsCommand(1, true))},
        {48,
         {"player_id", "target_tile_id", "select_target"},
         make(new SelectCannonTargetCommand(1, true, 6))},
        {49, {"player_id", "target_tile_id", "select_target"}, make(new SelectMoveTargetCommand(1, true, 7))},
        {53,
         {"player_id", "num_soldiers_to_move", "single_unit_move", "must_play_sound"},
         make(new SetUnitsToMoveCommand(1, 9, true, false))},
        {55, {"player_id", "tile_id", "range_info_type"}, make(new ShowRangeInfoCommand(1, 3, 6))},
        {60,
         {"player_id", "target_tile_id", "select_target"},
         make(new SelectTargetTileCommand(1, false, 0))},
        {61,
         {"player_id", "num_soldiers_to_build", "single_unit_build", "must_play_sound"},
         make(new SetSoldiersToBuildCommand(1, 2, false, true))},
        {62,
         {"player_id", "num_shells_to_build", "single_shell_build", "must_play_sound"},
         make(new SetShellsToBuildCommand(1, 5, true, true))},
    };
}

TEST_F(EventPacketTest, EverySendableTypeHasItsPropertiesInOrderAndRoundTrips)
{
    // Counting the sendable ids from 0 to 69 makes the test fail when a type becomes sendable
    // without getting a row in SendableCases.
    uint32_t sendable = 0;
    for (uint32_t type = 0; type < 70; ++type)
        sendable += IsSendableEventType(type) ? 1 : 0;
    const std::vector<SendableCase> cases = SendableCases();
    EXPECT_EQ(sendable, cases.size());

    for (const SendableCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(IsSendableEventType(c.type));
        ASSERT_EQ(c.sample->GetEventType(), c.type);

        // The descriptor chain: "event_type", then the class's own properties in the listed order.
        std::vector<uint64_t> expected{HashText("event_type")};
        for (const char* name : c.properties)
            expected.push_back(HashText(name));
        std::vector<uint64_t> actual;
        OwnedPtr<PropertyIterator> it = c.sample->GetClassDescriptor().CreatePropertyIterator();
        for (; !it->AtEnd(); it->Advance())
            actual.push_back(it->Current()->GetName());
        EXPECT_EQ(actual, expected);

        // The fixed part is 8 bytes of type and slot, 4 of count, 12 for event_type and 4 of
        // closing zero, 28 in total. Two integer properties bring it to 52.
        const Bytes bytes = Encode(1, *c.sample);
        EXPECT_EQ(
            bytes.size(), 8u + 4u + 12u * 1 + 4u +
                              [&]
                              {
                                  size_t size = 0;
                                  for (const char* name : c.properties)
                                  {
                                      const std::string n(name);
                                      // Flags are recognised by name, and rfind with position 0
                                      // tests for the prefix. A new flag property has to match
                                      // here, or the expected size counts 12 bytes for it instead
                                      // of 9.
                                      const bool isBool = n == "is_move_attack_cancelled" ||
                                                          n == "use_taxi" || n == "select_target" ||
                                                          n.rfind("single_", 0) == 0 ||
                                                          n == "must_play_sound";
                                      size += isBool ? 9 : 12;
                                  }
                                  return size;
                              }());

        EventPacketVerdict verdict;
        SharedPtr<GameEvent> decoded = Decode(bytes, verdict);
        // This has to stop the test on failure, since a refused packet leaves decoded null and the
        // next line dereferences it.
        ASSERT_EQ(verdict, EventPacketVerdict::Accepted);
        EXPECT_EQ(decoded->GetEventType(), c.type);
        // Encoding the decoded command again compares its sent fields without needing a getter for
        // each.
        EXPECT_EQ(Encode(1, *decoded), bytes);
    }
}

TEST_F(EventPacketTest, DecodedFieldsEqualTheSentOnes)
{
    EventPacketVerdict verdict;
    SharedPtr<GameEvent> fire = Decode(Encode(1, FireShellCommand(1, 2, 8)), verdict);
    ASSERT_EQ(verdict, EventPacketVerdict::Accepted);
    // The cast relies on the accepted verdict asserted above. Source 2 and target 8 differ, so
    // swapped fields would show.
    const auto& f = static_cast<const FireShellCommand&>(*fire);
    EXPECT_EQ(f.GetPlayerId(), 1);
    EXPECT_EQ(f.GetSourceTileId(), 2);
    EXPECT_EQ(f.GetTargetTileId(), 8);

    SharedPtr<GameEvent> amount = Decode(Encode(1, SetUnitsToMoveCommand(1, 9, true, false)), verdict);
    ASSERT_EQ(verdict, EventPacketVerdict::Accepted);
    const auto& a = static_cast<const SetUnitsToMoveCommand&>(*amount);
    EXPECT_EQ(a.GetNumSoldiersToMove(), 9);
    EXPECT_TRUE(a.GetSingleUnitMove());
    EXPECT_FALSE(a.GetMustPlaySound());

    // A reset holds only "event_type": the blob is 8 + 12 bytes.
    EXPECT_EQ(Encode(1, ResetSelectionCommand()).size(), 8u + 4u + 12u + 4u);
}

TEST_F(EventPacketTest, MalformedPacketsAreDropped)
{
    // Builds a packet from integer properties, adding event_type itself and counting it. The
    // default eventType stands for "same as type"; another value makes the blob disagree with the
    // header.
    auto packet = [](uint32_t type, uint32_t slot,
                     std::initializer_list<std::pair<const char*, int32_t>> ints,
                     uint32_t eventType = 0xFFFFFFFF)
    {
        Bytes b;
        PutU32(b, type);
        PutU32(b, slot);
        PutU32(b, static_cast<uint32_t>(ints.size() + 1));
        PutInt(b, "event_type", static_cast<int32_t>(eventType == 0xFFFFFFFF ? type : eventType));
        for (const auto& [name, value] : ints)
            PutInt(b, name, value);
        PutU32(b, 0);
        return b;
    };
    const Bytes good = packet(6, 1, {{"player_id", 1}, {"tile_id", 3}});
    Bytes truncated = good;
    // Cuts the closing zero and the last byte of tile_id, leaving 47 of 52 bytes.
    truncated.resize(good.size() - 5);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes boolTwo = Encode(1, MoveUnitsCommand(1, false));
    // The last four bytes are the closing zero, so the fifth from the end is the value of
    // use_taxi, the last property. A 2 there is neither true nor false.
    boolTwo[boolTwo.size() - 5] = 2;

    struct Case
    {
        const char* what;
        Bytes bytes;
        EventPacketVerdict verdict;
        uint64_t sender = kPeer;
    };
    // The limits are tried one step past the edge: 7 bytes where type and slot need 8, slot 2 of
    // two slots, tile 9 of nine, 6 shells where 5 are allowed. In the mismatch row the header's 6
    // is a permitted command while the blob says 23, an id refused as a debug event when it stands
    // in the header.
    const Case cases[] = {
        {"empty", {}, EventPacketVerdict::TooShort},
        {"header cut", Bytes(good.begin(), good.begin() + 7), EventPacketVerdict::TooShort},
        {"no event", packet(36, 1, {}), EventPacketVerdict::NotACommand},
        {"unknown id", packet(999, 1, {}), EventPacketVerdict::NotACommand},
        {"local event", packet(56, 1, {}), EventPacketVerdict::NotACommand},
        {"debug event", packet(14, 1, {{"tile_index", 3}}), EventPacketVerdict::DebugEvent},
        {"debug menu step", packet(32, 1, {}), EventPacketVerdict::DebugEvent},
        {"debug tile drop", packet(23, 1, {}), EventPacketVerdict::DebugEvent},
        {"slot past the players", packet(6, 2, {{"player_id", 2}, {"tile_id", 3}}),
         EventPacketVerdict::BadSlot},
        {"huge slot", packet(24, 0xFFFFFFFF, {}), EventPacketVerdict::BadSlot},
        {"local player's slot", packet(6, 0, {{"player_id", 0}, {"tile_id", 3}}),
         EventPacketVerdict::ForeignSlot},
        {"other sender", good, EventPacketVerdict::ForeignSlot, 0x1100000000000888ull},
        {"no sender", good, EventPacketVerdict::ForeignSlot, 0},
        {"blob cut short", truncated, EventPacketVerdict::BadBlob},
        {"unknown property", packet(6, 1, {{"player_id", 1}, {"tile_idx", 3}}), EventPacketVerdict::BadBlob},
        {"bool neither 0 nor 1", boolTwo, EventPacketVerdict::BadBlob},
        {"blob names another type", packet(6, 1, {{"player_id", 1}, {"tile_id", 3}}, 23),
         EventPacketVerdict::TypeMismatch},
        {"bytes after the blob", trailing, EventPacketVerdict::TrailingBytes},
        {"player_id of another slot", packet(6, 1, {{"player_id", 0}, {"tile_id", 3}}),
         EventPacketVerdict::WrongPlayer},
        {"tile past the board", packet(6, 1, {{"player_id", 1}, {"tile_id", 9}}),
         EventPacketVerdict::TileOffBoard},
        {"negative tile", packet(31, 1, {{"player_id", 1}, {"source_tile_id", 2}, {"target_tile_id", -1}}),
         EventPacketVerdict::TileOffBoard},
        {"negative count", packet(10, 1, {{"player_id", 1}, {"tile_id", 3}, {"number", -4}}),
         EventPacketVerdict::CountOutOfBounds},
        {"absurd soldiers", packet(10, 1, {{"player_id", 1}, {"tile_id", 3}, {"number", 1000000}}),
         EventPacketVerdict::CountOutOfBounds},
        {"too many shells", packet(9, 1, {{"tile_id", 3}, {"number", 6}}),
         EventPacketVerdict::CountOutOfBounds},
        {"focus type past 5", packet(40, 1, {{"player_id", 1}, {"tile_id", 3}, {"tile_focus_type", 6}}),
         EventPacketVerdict::CountOutOfBounds},
    };
    for (const Case& c : cases)
    {
        EventPacketVerdict verdict;
        SharedPtr<GameEvent> event = Decode(c.bytes, verdict, c.sender);
        EXPECT_EQ(verdict, c.verdict) << c.what;
        // A refused packet must not hand out an event, whatever the verdict.
        EXPECT_EQ(event.Get(), nullptr) << c.what;
    }
    EventPacketVerdict verdict;
    // The unchanged packet is accepted, which shows that the refusals of its altered copies come
    // from the alterations.
    Decode(good, verdict);
    EXPECT_EQ(verdict, EventPacketVerdict::Accepted);
}

TEST_F(EventPacketTest, PlainCommandsAreBuiltWithoutReadingTheBlob)
{
    // Just type and slot, 8 bytes, with no count, event_type or closing zero. An end turn request
    // has no properties of its own, so this is enough for it to be accepted.
    Bytes end;
    PutU32(end, 24);
    PutU32(end, 1);
    EventPacketVerdict verdict;
    SharedPtr<GameEvent> event = Decode(end, verdict);
    ASSERT_EQ(verdict, EventPacketVerdict::Accepted);
    EXPECT_EQ(event->GetEventType(), 24u);

    // With an empty reader, an event that comes back cannot have depended on blob data. The
    // next-player event is created this way, while kEndTurnEvent yields null although an
    // EndTurnEvent class exists.
    ByteReader reader(nullptr, 0);
    EXPECT_NE(GameCommandFactory::Create(kNextPlayerEvent, reader).Get(), nullptr);
    EXPECT_EQ(GameCommandFactory::Create(kEndTurnEvent, reader).Get(), nullptr);
}
} // namespace
