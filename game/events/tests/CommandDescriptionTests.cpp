/*
 * Checks the texts and numbers that DescribeCommand produces for a command in a running match. A
 * test builds a small match, names a tile, creates a command and hands its description to
 * ExpectDescription, which compares it field by field. Tile names are read from the board and a
 * prepared move from the player, so both must be set before the call.
 */
#include "EventsTestSupport.h"
#include "events/ActionCommands.h"
#include "events/BuildCommands.h"
#include "events/CommandDescription.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "model/Player.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The fields are plain pointers that own nothing, so strings behind them such as tile2 must
// outlive the comparison.
struct Expected
{
    const char* title;
    const char* verb;
    const char* object;
    const char* first;
    const char* second;
    int32_t count;
};

void ExpectDescription(const CommandDescription& d, const Expected& e)
{
    EXPECT_EQ(d.title, e.title);
    EXPECT_EQ(d.verb, e.verb);
    EXPECT_EQ(d.object, e.object);
    EXPECT_EQ(d.firstTile, e.first);
    EXPECT_EQ(d.secondTile, e.second);
    EXPECT_EQ(d.count, e.count);
}

TEST(CommandDescriptionTest, CommandsAreNamedForTheObserver)
{
    EventsTestMatch match(2, 3, 3);
    match.Session().GetBoard()->GetTile(2)->SetName(String("tile_003"));
    const std::string tile2("tile_003");
    struct Case
    {
        SharedPtr<GameEvent> command;
        Expected expected;
    };
    auto e = [](GameEvent* event) { return SharedPtr<GameEvent>(event); };
    // Tile 40 lies outside the small board, so its row expects an empty tile name while title,
    // verb and object stay filled.
    const Case cases[] = {
        {e(new BuildBarrackCommand(0, 2)), {"Build factory", "build", "barrack", tile2.c_str(), "", 0}},
        {e(new BuildHarvesterCommand(0, 2)), {"Build refinery", "build", "harvester", tile2.c_str(), "", 0}},
        {e(new BuildTaxiCommand(0)), {"Build zeppelin", "build", "zeppelin", "", "", 0}},
        {e(new FireShellCommand(0, 2, 2)), {"Fire shell", "move", "shell", tile2.c_str(), tile2.c_str(), 0}},
        {e(new ManualHarvestCommand(2)), {"Manual harvest", "manual", "harvester", tile2.c_str(), "", 0}},
        {e(new EndTurnEvent), {"End turn", "", "", "", "", 0}},
        {e(new SelectUnitsCommand(0, 2)), {"", "", "", "", "", 0}},
        {e(new BuildCannonCommand(0, 40)), {"Build cannon", "build", "cannon", "", "", 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.title);
        ExpectDescription(DescribeCommand(*c.command, match.Session()), c.expected);
    }
}

TEST(CommandDescriptionTest, MoveUnitsReadsThePlayersPreparedMove)
{
    EventsTestMatch match(2, 3, 3);
    Player* player = match.Session().GetPlayer(1);
    Tile* source = match.Session().GetBoard()->GetTile(4);
    player->SetSourceTile(source);
    player->SetNumSoldiersToMove(3);
    source->SetName(String("tile_005"));
    const std::string name("tile_005");
    // The command carries just the player and a flag, so the tile name and the count of 3 come
    // from what was set on player 1.
    ExpectDescription(DescribeCommand(MoveUnitsCommand(1, false), match.Session()),
                      {"Move units", "move", "unit", name.c_str(), "", 3});
}
} // namespace
