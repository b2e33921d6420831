// Whole scripted matches on simulated peers at different frame rates, with jittered frame times and
// different random states: every turn end must hash alike.

#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/SelectionCommands.h"
#include "model/ActionTargets.h"

#include <algorithm>
#include "events/tests/EconomyTestSupport.h"

namespace
{
constexpr uint32_t kColumns = 7, kRows = 7;

constexpr uint32_t At(uint32_t column, uint32_t row)
{
    return column * kRows + row;
}

// Seven columns of seven tiles, layers 1 to 4 in a fixed pattern; player 0 holds the two western
// columns, player 1 the two eastern ones, each with harvesters, a cannon with shells and a barrack.
void LayOutSkirmish(MatchSession& session)
{
    AddTwoPlayers(session);
    Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        Tile& tile = *board.GetTile(i);
        tile.SetState(kTileStanding);
        const uint32_t column = i / kRows;
        // The middle column is one layer thick everywhere: the first shell into it starts a long chain.
        tile.SetNumLayers(column == 3 ? 1 : 1 + (i * 5 + i / 7) % 4);
        if (column <= 1)
        {
            tile.SetOwner(0);
        }
        else if (column >= 5)
        {
            tile.SetOwner(1);
        }
    }
    auto structures = [&](uint32_t cannon, uint32_t barrack, std::initializer_list<uint32_t> harvesters) {
        Tile& c = *board.GetTile(cannon);
        c.AddCannon();
        c.SetCannonActive(true);
        c.SetNumTotalShells(6);
        c.SetNumActiveShells(6);
        c.SetNumLayers(4);
        Tile& b = *board.GetTile(barrack);
        b.AddBarrack();
        b.SetBarrackActive(true);
        b.SetNumTotalSoldiers(6);
        b.SetNumActiveSoldiers(6);
        b.SetNumLayers(4);
        for (uint32_t h : harvesters)
        {
            Tile& tile = *board.GetTile(h);
            tile.AddHarvester();
            tile.SetHarvesterActive(true);
        }
    };
    structures(At(0, 3), At(1, 1), {At(0, 5), At(1, 3), At(1, 6)});
    structures(At(6, 3), At(5, 5), {At(6, 1), At(5, 3), At(5, 0)});
    session.GetPlayer(0)->SetCredits(120);
    session.GetPlayer(1)->SetCredits(120);
}

CommandStream SkirmishCommands()
{
    auto p0 = [](const GameEvent& e) { return EncodeCommand(0, e); };
    auto p1 = [](const GameEvent& e) { return EncodeCommand(1, e); };
    return {
        // Player 0: shells into the middle, soldiers, a new harvester and a power harvest.
        {p0(FireShellCommand(0, At(0, 3), At(3, 3))), p0(FireShellCommand(0, At(0, 3), At(4, 1))),
         p0(BuildSoldiersCommand(0, At(1, 1), 3)), p0(BuildHarvesterCommand(0, At(1, 4))),
         p0(ManualHarvestCommand(At(1, 6)))},
        // Player 1: shells at player 0's barrack and the middle, a carrier, shells bought, a power harvest.
        {p1(FireShellCommand(1, At(6, 3), At(1, 1))), p1(FireShellCommand(1, At(6, 3), At(3, 4))),
         p1(BuildTaxiCommand(1)), p1(BuildShellsCommand(At(6, 3), 2)), p1(ManualHarvestCommand(At(5, 3)))},
        {p0(FireShellCommand(0, At(0, 3), At(4, 2))), p0(FireShellCommand(0, At(0, 3), At(5, 3))),
         p0(BuildCannonCommand(0, At(1, 2))), p0(BuildSoldiersCommand(0, At(1, 1), 9))},
        {p1(FireShellCommand(1, At(6, 3), At(2, 3))), p1(FireShellCommand(1, At(6, 3), At(2, 5))),
         p1(BuildBarrackCommand(1, At(6, 5))), p1(ManualHarvestCommand(At(6, 1)))},
        {p0(FireShellCommand(0, At(0, 3), At(4, 4))), p0(ManualHarvestCommand(At(1, 3))),
         p0(BuildShellsCommand(At(0, 3), 3))},
        {p1(FireShellCommand(1, At(6, 3), At(1, 5))), p1(FireShellCommand(1, At(6, 3), At(2, 2))),
         p1(BuildSoldiersCommand(1, At(5, 5), 4))},
        {p0(FireShellCommand(0, At(0, 3), At(3, 5))), p0(FireShellCommand(0, At(0, 3), At(4, 0)))},
        {p1(FireShellCommand(1, At(6, 3), At(2, 1))), p1(ManualHarvestCommand(At(5, 0)))},
    };
}

uint32_t CountFallen(const BoardRecord& record)
{
    uint32_t fallen = 0;
    for (const TileRecord& tile : record.tiles)
    {
        fallen += tile.state == kTileCollapsed ? 1 : 0;
    }
    return fallen;
}

// Each peer also receives the commands at its own pace: at once, a few frames apart, or spread over
// up to 90 frames each, so they arrive while earlier shots and harvests still play.
TEST(Lockstep, PeersAt30_60And144FramesASecondWithJitterAgreeAtEveryTurnEnd)
{
    ScopedGameProperties properties;
    RegisterCommandTypes();
    const std::vector<PeerSetup> peers = {
        {FrameSchedule{30.0f, 0.5f, 11}, 101, 0},
        {FrameSchedule{60.0f, 0.5f, 22}, 202, 7},
        {FrameSchedule{144.0f, 0.5f, 33}, 303, 90},
    };
    const LockstepResult result = RunLockstep(2, kColumns, kRows, LayOutSkirmish, SkirmishCommands(), peers);
    ASSERT_TRUE(result.mismatch.empty()) << result.mismatch;
    ASSERT_EQ(result.turnEnds.size(), 3u);
    ASSERT_EQ(result.turnEnds[0].size(), 8u);
    // The match really harvested, shot, power-harvested and collapsed: tiles fell, credits moved.
    const BoardRecord& last = result.turnEnds[0].back();
    EXPECT_GE(CountFallen(result.turnEnds[0][0]), 7u);
    EXPECT_GE(CountFallen(last), 16u);
    EXPECT_EQ(last.tiles[At(1, 6)].state, kTileCollapsed);
    EXPECT_EQ(last.tiles[At(5, 3)].state, kTileCollapsed);
    EXPECT_NE(result.turnEnds[0][0].Hash(), result.turnEnds[0][1].Hash());
    // The peers ran different frame counts for the same match.
    EXPECT_LT(result.frames[0], result.frames[1]);
    EXPECT_LT(result.frames[1], result.frames[2]);
}

// A tile the soldiers of a source tile reach, on foot or only by carrier, on the freshly laid board:
// the unowned one with the most layers, so the move changes the board and the tile outlasts the shots.
uint32_t FindMoveTarget(uint32_t source, uint32_t how, std::initializer_list<uint32_t> taken = {})
{
    SimulatedPeer probe(2, kColumns, kRows, LayOutSkirmish, FrameSchedule{});
    OwnedPtr<ActionTargetSet> targets(
        GetActionTargets(probe.Session(), probe.TileAt(source), kRangeSoldierMovement));
    uint32_t found = source;
    uint32_t layers = 0;
    for (uint32_t i = 0; targets.Get() != nullptr && i < kColumns * kRows; ++i)
    {
        const Tile& tile = probe.TileAt(i);
        const bool free = std::find(taken.begin(), taken.end(), i) == taken.end();
        if (targets.Get()->Contains(i) && targets.Get()->Get(i) == how && free && !tile.HasOwner() &&
            tile.GetNumLayers() > layers)
        {
            found = i;
            layers = tile.GetNumLayers();
        }
    }
    return found;
}

std::vector<std::vector<uint8_t>> MoveCommands(uint32_t player, uint32_t source, uint32_t target, int32_t soldiers,
                                               bool byCarrier)
{
    const int32_t p = static_cast<int32_t>(player);
    return {EncodeCommand(player, SelectUnitsCommand(p, static_cast<int32_t>(source))),
            EncodeCommand(player, SelectMoveTargetCommand(p, true, static_cast<int32_t>(target))),
            EncodeCommand(player, SetUnitsToMoveCommand(p, soldiers, false, true)),
            EncodeCommand(player, MoveUnitsCommand(p, byCarrier)),
            EncodeCommand(player, DeselectUnitsCommand(p, false))};
}

// Moves on foot and by carrier between shots and purchases: the soldiers' departures, landings and
// battles, and the carrier's pick-up and drop-off, fall on different frames on each peer.
constexpr uint32_t kBarrack0 = At(1, 1), kBarrack1 = At(5, 5);

// Each player's walk and carrier flight from its barrack to distinct free tiles.
struct MoveTargets
{
    uint32_t walk0, walk1, fly0, fly1;
};

MoveTargets FindMoveTargets()
{
    MoveTargets m{};
    m.walk0 = FindMoveTarget(kBarrack0, kTargetOnFoot);
    m.walk1 = FindMoveTarget(kBarrack1, kTargetOnFoot, {m.walk0});
    m.fly0 = FindMoveTarget(kBarrack0, kTargetByTaxi, {m.walk0, m.walk1});
    m.fly1 = FindMoveTarget(kBarrack1, kTargetByTaxi, {m.walk0, m.walk1, m.fly0});
    return m;
}

CommandStream MoveSkirmishCommands(const MoveTargets& m)
{
    const uint32_t barrack0 = kBarrack0, barrack1 = kBarrack1;
    const uint32_t walk0 = m.walk0, walk1 = m.walk1, fly0 = m.fly0, fly1 = m.fly1;
    auto turn = [](std::initializer_list<std::vector<std::vector<uint8_t>>> parts) {
        std::vector<std::vector<uint8_t>> packets;
        for (const auto& part : parts)
            packets.insert(packets.end(), part.begin(), part.end());
        return packets;
    };
    const CommandStream stream = {
        turn({{EncodeCommand(0, BuildTaxiCommand(0))}, MoveCommands(0, barrack0, walk0, 3, false),
              {EncodeCommand(0, FireShellCommand(0, At(0, 3), At(4, 2))),
               EncodeCommand(0, BuildSoldiersCommand(0, barrack0, 4))}}),
        turn({{EncodeCommand(1, BuildTaxiCommand(1))}, {EncodeCommand(1, FireShellCommand(1, At(6, 3), walk0))},
              MoveCommands(1, barrack1, walk1, 4, false)}),
        turn({MoveCommands(0, barrack0, fly0, 2, true), MoveCommands(0, barrack0, walk0, 9, false)}),
        turn({MoveCommands(1, barrack1, fly1, 9, true), {EncodeCommand(1, FireShellCommand(1, At(6, 3), fly0))}}),
        turn({MoveCommands(0, walk0, walk1, 9, false), MoveCommands(0, fly0, fly1, 9, false)}),
        turn({}),
    };
    return stream;
}

TEST(Lockstep, MovesOnFootAndByCarrierAgreeAtEveryTurnEnd)
{
    ScopedGameProperties properties;
    RegisterCommandTypes();
    const MoveTargets targets = FindMoveTargets();
    const uint32_t barrack0 = kBarrack0;
    const uint32_t walk0 = targets.walk0, walk1 = targets.walk1, fly0 = targets.fly0, fly1 = targets.fly1;
    ASSERT_NE(walk0, barrack0);
    ASSERT_NE(fly0, barrack0);
    ASSERT_NE(walk1, kBarrack1);
    ASSERT_NE(fly1, kBarrack1);
    const CommandStream stream = MoveSkirmishCommands(targets);
    const std::vector<PeerSetup> peers = {
        {FrameSchedule{30.0f, 0.5f, 41}, 7, 0},
        {FrameSchedule{60.0f, 0.5f, 52}, 8, 11},
        {FrameSchedule{144.0f, 0.5f, 63}, 9, 120},
    };
    const LockstepResult result = RunLockstep(2, kColumns, kRows, LayOutSkirmish, stream, peers);
    ASSERT_TRUE(result.mismatch.empty()) << result.mismatch;
    ASSERT_EQ(result.turnEnds[0].size(), stream.size());
    // The moves really happened: both walks and both carrier flights took their targets.
    const std::vector<BoardRecord>& ends = result.turnEnds[0];
    EXPECT_EQ(ends[0].tiles[walk0].owner, 0);
    EXPECT_EQ(ends[0].tiles[barrack0].activeSoldiers, 3);
    EXPECT_EQ(ends[1].tiles[walk1].owner, 1);
    EXPECT_EQ(ends[2].tiles[fly0].owner, 0);
    EXPECT_EQ(ends[2].players[0].taxis, 0);
    EXPECT_EQ(ends[3].tiles[fly1].owner, 1);
    EXPECT_EQ(ends[3].players[1].taxis, 0);
}

// A peer without any presentation (no scene, HUD, input, screens, listeners or interaction states)
// runs every action against the null forms and must still reach the drawn peer's board at every turn
// end: shots, harvests, chain collapses, purchases, walks, carrier flights and battles.
TEST(Lockstep, PeersWithoutPresentationAgreeWithADrawnPeer)
{
    ScopedGameProperties properties;
    RegisterCommandTypes();
    const struct
    {
        const char* name;
        CommandStream stream;
    } cases[] = {
        {"skirmish", SkirmishCommands()},
        {"moves", MoveSkirmishCommands(FindMoveTargets())},
    };
    PeerSetup drawn{FrameSchedule{60.0f, 0.5f, 71}, 5, 0};
    PeerSetup bare{FrameSchedule{60.0f, 0.5f, 82}, 6, 7};
    PeerSetup bareFast{FrameSchedule{144.0f, 0.5f, 93}, 7, 90};
    bare.presentation = false;
    bareFast.presentation = false;
    for (const auto& c : cases)
    {
        const LockstepResult result =
            RunLockstep(2, kColumns, kRows, LayOutSkirmish, c.stream, {drawn, bare, bareFast});
        ASSERT_TRUE(result.mismatch.empty()) << c.name << ": " << result.mismatch;
        ASSERT_EQ(result.turnEnds.size(), 3u) << c.name;
        EXPECT_EQ(result.turnEnds[1].size(), c.stream.size()) << c.name;
        // The match changed the board.
        EXPECT_NE(result.turnEnds[1].front().Hash(), result.turnEnds[1].back().Hash()) << c.name;
    }
}

TEST(Lockstep, PeersThatDisagreeAreReportedAtTheFirstDifferingTurnAndTile)
{
    ScopedGameProperties properties;
    RegisterCommandTypes();
    // The second peer's board differs from the start: one more layer on one tile.
    int built = 0;
    const MatchLayout layout = [&built](MatchSession& session) {
        LayOutSkirmish(session);
        if (built++ == 1)
        {
            Tile& tile = *session.GetBoard()->GetTile(At(3, 6));
            tile.SetNumLayers(tile.GetNumLayers() + 1);
        }
    };
    const CommandStream stream = {{EncodeCommand(0, BuildTaxiCommand(0))}, {}};
    const LockstepResult result =
        RunLockstep(2, kColumns, kRows, layout, stream, {{FrameSchedule{60.0f, 0.0f, 1}, 1}, {FrameSchedule{}, 2}});
    EXPECT_EQ(result.mismatch.rfind("turn 0, peer 0 against peer 1: tile 27: {state 0 layers ", 0), 0u)
        << result.mismatch;
}

TEST(Lockstep, AMismatchNamesTheFirstDifferingTile)
{
    ScopedGameProperties properties;
    SimulatedPeer a(2, 3, 3, AddTwoPlayers, FrameSchedule{});
    SimulatedPeer b(2, 3, 3, AddTwoPlayers, FrameSchedule{});
    EXPECT_EQ(RecordBoard(a.Session()).Hash(), RecordBoard(b.Session()).Hash());
    EXPECT_EQ(DescribeFirstDifference(RecordBoard(a.Session()), RecordBoard(b.Session())), "");
    b.TileAt(4).SetNumLayers(2);
    b.TileAt(7).SetNumLayers(3);
    const BoardRecord ra = RecordBoard(a.Session()), rb = RecordBoard(b.Session());
    EXPECT_NE(ra.Hash(), rb.Hash());
    EXPECT_EQ(DescribeFirstDifference(ra, rb).rfind("tile 4: {state 1 layers 0 ", 0), 0u)
        << DescribeFirstDifference(ra, rb);
    b.TileAt(4).SetNumLayers(0);
    b.TileAt(7).SetNumLayers(0);
    b.Session().GetPlayer(1)->SetCredits(5);
    EXPECT_EQ(DescribeFirstDifference(ra, RecordBoard(b.Session())).rfind("player 1: credits 0", 0), 0u);
}
} // namespace
