/*
 * Walks the player command table and holds each row to what it states: its command survives the
 * factory, the description names the right tiles, and the packet decoder enforces the row's field
 * checks. FillDistinct gives each int field its own number, so the value a row's reader returns
 * tells which field it read. Commands are compared through their Blob bytes. Decode judges packets
 * under Rules(), whose limits also set the player, tile, soldier and shell bounds in kCheckKinds,
 * so the two must change together.
 */
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "EventsTestSupport.h"
#include "events/CommandDescription.h"
#include "events/GameCommandFactory.h"
#include "events/PlayerCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace command_table_tests
{
using Bytes = std::vector<uint8_t>;

// Decode names this id as the sender and Rules() gives it both slots, so sender and slot owner
// agree in each packet.
constexpr uint64_t kPeer = 0x1100000000000777ull;

Bytes Blob(const GameEvent& command)
{
    ByteBuffer buffer;
    PropertyBlob::Write(&command, buffer);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

Bytes Packet(uint32_t slot, const GameEvent& command)
{
    ByteBuffer buffer;
    WriteEventPacket(slot, command, buffer);
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Two players on a 3 x 3 board; the peer plays slot 1, and slot 0 in the wrong-player case.
EventPacketRules Rules()
{
    EventPacketRules rules;
    // Indices start at 0, so 2 schedulers make 1 the last player and 9 tiles make 8 the last tile.
    // The soldier and shell limits are themselves allowed: 16 and 5.
    rules.numSchedulers = 2;
    rules.numTiles = 9;
    rules.maxSoldiers = 16;
    rules.maxShells = 5;
    rules.slotSenders[0] = kPeer;
    rules.slotSenders[1] = kPeer;
    return rules;
}

// The decoded slot is dropped; callers look at the verdict and at whether event holds a command.
EventPacketVerdict Decode(const Bytes& bytes, SharedPtr<GameEvent>& event)
{
    uint32_t slot = 0;
    return DecodeEventPacket(bytes.data(), bytes.size(), kPeer, Rules(), slot, event);
}

// Descriptors know a property only by its hash, and this list turns the hash back into a name. An
// int field left out is reported as "unknown" and fails a check that reads it.
const std::vector<std::string> kFieldNames = {"player_id",
                                              "tile_id",
                                              "source_tile_id",
                                              "target_tile_id",
                                              "number",
                                              "tile_focus_type",
                                              "range_info_type",
                                              "num_soldiers_to_move",
                                              "num_soldiers_to_build",
                                              "num_shells_to_build"};

// Gives each int field of the command its position (from 1) and each flag true, so every field differs
// from its default and the int fields from one another. Answers the int fields' names by value;
// player_id, always first, is 1: the peer's slot.
std::map<int32_t, std::string> FillDistinct(GameEvent& command)
{
    std::map<uint64_t, std::string> names;
    for (const std::string& name : kFieldNames)
        names[HashText(name.c_str())] = name;
    std::map<int32_t, std::string> byValue;
    int32_t next = 1;
    OwnedPtr<PropertyIterator> it = command.GetClassDescriptor().CreatePropertyIterator();
    for (; !it->AtEnd(); it->Advance())
    {
        const auto* property = static_cast<const ValueProperty*>(it->Current());
        // The type must stay as make() set it, or the command would no longer match its row.
        if (property->GetName() == HashText("event_type"))
            continue;
        // A flag takes no number: fields int, flag, int get 1, true, 2.
        if (property->GetType() == PropertyType::Bool)
        {
            EXPECT_TRUE(property->SetValue(&command, true));
            continue;
        }
        // The numbers must also be valid values, since the filled command has to be accepted: a
        // checked tile field may get at most 8, a checked shell count at most 5.
        EXPECT_TRUE(property->SetValue(&command, next));
        byValue[next] = names.contains(property->GetName()) ? names[property->GetName()] : "unknown";
        ++next;
    }
    return byValue;
}

void SetField(GameEvent& command, const std::string& name, int32_t value)
{
    const auto* property =
        static_cast<const ValueProperty*>(command.GetClassDescriptor().FindProperty(HashText(name.c_str())));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(property, nullptr) << name;
    EXPECT_TRUE(property->SetValue(&command, value));
}

// The fields each check may read, the largest value it lets through under Rules() from slot 1, and its
// verdict for one more or a negative value.
struct CheckKind
{
    std::set<std::string> fields;
    int32_t most;
    EventPacketVerdict verdict;
};
const std::set<std::string> kTileFields = {"tile_id", "source_tile_id", "target_tile_id"};
// A new check kind needs an entry here, because the test looks it up with at(), which throws on a
// missing key. The limit of 5 for FocusType does not come from Rules().
const std::map<CommandFieldCheck, CheckKind> kCheckKinds = {
    {CommandFieldCheck::Player, {{"player_id"}, 1, EventPacketVerdict::WrongPlayer}},
    {CommandFieldCheck::Tile, {kTileFields, 8, EventPacketVerdict::TileOffBoard}},
    {CommandFieldCheck::SoldierCount,
     {{"number", "num_soldiers_to_move", "num_soldiers_to_build"}, 16, EventPacketVerdict::CountOutOfBounds}},
    {CommandFieldCheck::ShellCount,
     {{"number", "num_shells_to_build"}, 5, EventPacketVerdict::CountOutOfBounds}},
    {CommandFieldCheck::FocusType, {{"tile_focus_type"}, 5, EventPacketVerdict::CountOutOfBounds}},
};

class PlayerCommandTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterCommandTypes();
        // Many packets below are refused on purpose, so no sink listens meanwhile; TearDown puts
        // the previous one back.
        previousSink = SetEventDiagnosticSink(nullptr);
        for (uint32_t i = 0; i < 9; ++i)
            match.Session().GetBoard()->GetTile(i)->SetName(String(("tile_" + std::to_string(i)).c_str()));
    }
    void TearDown() override { SetEventDiagnosticSink(previousSink); }

    // Has to agree with Rules(): two players and 3 x 3 = 9 tiles.
    EventsTestMatch match{2, 3, 3};
    EventDiagnosticSink previousSink = nullptr;
};

TEST_F(PlayerCommandTableTest, EveryRowRoundTripsAndItsChecksReadTheirFields)
{
    // An empty table would pass the loop without a single check.
    ASSERT_FALSE(GetPlayerCommands().empty());
    for (const PlayerCommandInfo& row : GetPlayerCommands())
    {
        SCOPED_TRACE(row.typeId);
        // Compares addresses, so two rows sharing a type id fail: the lookup can answer only one
        // of them.
        EXPECT_EQ(FindPlayerCommand(row.typeId), &row);
        if (row.make == nullptr)
        {
            EXPECT_FALSE(row.sentToPeers);
            continue;
        }
        SharedPtr<GameEvent> command(row.make());
        ASSERT_EQ(command->GetEventType(), row.typeId);
        std::map<int32_t, std::string> fieldOf = FillDistinct(*command);

        // Factory: the blob read back writes the same bytes, so every field came through.
        const Bytes blob = Blob(*command);
        ByteReader reader(blob.data(), blob.size());
        SharedPtr<GameEvent> rebuilt = GameCommandFactory::Create(row.typeId, reader);
        ASSERT_NE(rebuilt.Get(), nullptr);
        EXPECT_EQ(Blob(*rebuilt), blob);
        // A row that does not read the blob must leave bytes behind in the reader.
        EXPECT_EQ(reader.AtEnd(), row.readsBlob);

        // Description: the tile names are those of the fields the row names.
        const CommandDescription d = DescribeCommand(*command, match.Session());
        EXPECT_EQ(d.title, row.title != nullptr ? row.title : "");
        const std::pair<CommandFieldReader, const String*> tiles[] = {{row.firstTile, &d.firstTile},
                                                                      {row.secondTile, &d.secondTile}};
        for (const auto& [read, text] : tiles)
        {
            if (read == nullptr)
                continue;
            // A value no field holds makes fieldOf answer an empty name, which is not a tile
            // field, so a wrong reader fails here.
            EXPECT_TRUE(kTileFields.contains(fieldOf[read(*command)])) << fieldOf[read(*command)];
            EXPECT_EQ(*text, String(("tile_" + std::to_string(read(*command))).c_str()));
        }
        if (row.preparedMoveOf != nullptr)
        {
            EXPECT_EQ(fieldOf[row.preparedMoveOf(*command)], "player_id");
        }

        if (!row.sentToPeers)
            continue;
        SharedPtr<GameEvent> decoded;
        // Slot 1 matches the player_id of 1 that FillDistinct wrote.
        ASSERT_EQ(Decode(Packet(1, *command), decoded), EventPacketVerdict::Accepted);
        EXPECT_EQ(Blob(*decoded), blob);

        // Each check reads the field its kind names and holds it to its kind's bounds.
        for (const CommandFieldRule& rule : row.checks)
        {
            if (rule.check == CommandFieldCheck::None)
                continue;
            const CheckKind& kind = kCheckKinds.at(rule.check);
            // Read before the field changes: the value identifies the field now and restores it
            // afterwards.
            const int32_t kept = rule.read(*command);
            const std::string field = fieldOf[kept];
            SCOPED_TRACE(field);
            EXPECT_TRUE(kind.fields.contains(field));
            // For a tile field this means 8 is accepted, while 9 and -1 give TileOffBoard.
            const std::pair<int32_t, EventPacketVerdict> bounds[] = {
                {kind.most, EventPacketVerdict::Accepted}, {kind.most + 1, kind.verdict}, {-1, kind.verdict}};
            for (const auto& [value, verdict] : bounds)
            {
                SetField(*command, field, value);
                EXPECT_EQ(Decode(Packet(1, *command), decoded), verdict) << value;
                // decoded is reused between packets, so a refusal must also clear the command an
                // earlier packet left in it.
                EXPECT_EQ(decoded.Get() != nullptr, verdict == EventPacketVerdict::Accepted) << value;
            }
            // Without this the -1 tried last would still be in the command and spoil the next
            // rule's accepted case.
            SetField(*command, field, kept);
        }
    }
}
} // namespace command_table_tests
