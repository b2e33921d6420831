/*
 * Checks whether a match's board still suits a tutorial lesson whose script names fixed tiles.
 * CheckLessonMapFit looks up the lesson's tile list, tests each entry against the board and turns
 * each miss into a readable line; two lessons get a search for an isolated enemy tile instead. An
 * empty result means that no fault was found. Nothing on the board or in the session is changed.
 */
#include "progress/LessonMapFit.h"

#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "progress/TutorialBoard.h"


namespace
{
enum class Needs
{
    // Standing land, whoever holds it: a move's or a shot's target.
    Land,
    // Standing and unowned: land the script takes.
    FreeLand,
    // Standing and the opponent's: a build site.
    Opponent,
    // The opponent's, with soldiers to move.
    OpponentWalkers,
    // The opponent's, with an active cannon holding a shell.
    LoadedCannon,
};

struct Requirement
{
    int32_t tile;
    Needs needs;
};

// The phrases complete the sentence "tile N is not ...", so a new one must read well after those
// words.
const char* Describe(Needs needs)
{
    switch (needs)
    {
    case Needs::Land:
        return "standing land";
    case Needs::FreeLand:
        return "unowned standing land";
    case Needs::Opponent:
        return "the opponent's standing land";
    case Needs::OpponentWalkers:
        return "the opponent's standing land with soldiers";
    case Needs::LoadedCannon:
        return "the opponent's standing land with a loaded active cannon";
    }
    return "";
}

// Both tests are needed: a tile in the standing state with no layers left does not count as land.
bool IsStandingLand(const Tile& tile)
{
    return tile.GetState() == kTileStanding && tile.GetNumLayers() > 0;
}

bool Meets(const Tile& tile, Needs needs, int32_t learner)
{
    if (!IsStandingLand(tile))
    {
        return false;
    }
    // Any owner other than the learner counts as the opponent; an unowned tile does not, which
    // keeps it out of the three enemy cases below.
    const bool opponent = tile.HasOwner() && tile.GetOwner() != learner;
    switch (needs)
    {
    case Needs::Land:
        return true;
    case Needs::FreeLand:
        return !tile.HasOwner();
    case Needs::Opponent:
        return opponent;
    case Needs::OpponentWalkers:
        return opponent && tile.GetNumActiveSoldiers() > 0;
    case Needs::LoadedCannon:
        return opponent && tile.HasCannon() && tile.IsCannonActive() && tile.GetNumActiveShells() > 0;
    }
    return false;
}

// The numbers are tile indices of each lesson's own map, so a change to a map or its script must
// be matched here. Lessons not listed get an empty list and so pass the named-tile check.
std::vector<Requirement> NamedTiles(int32_t lesson)
{
    using enum Needs;
    switch (lesson)
    {
    case 3:
        return {{37, OpponentWalkers}, {39, OpponentWalkers}, {36, FreeLand}, {40, FreeLand}};
    case 5:
        return {{30, OpponentWalkers}, {41, OpponentWalkers}, {85, OpponentWalkers}, {96, OpponentWalkers},
                {52, Land},           {63, Land},           {74, Land}};
    case 6:
        return {{93, OpponentWalkers}, {81, FreeLand}, {70, FreeLand}, {104, Opponent}};
    case 7:
        return {{93, Opponent}, {94, Opponent}};
    case 8:
        return {{84, LoadedCannon}, {48, Land}, {72, Opponent}};
    case 10:
        return {{101, OpponentWalkers}, {102, OpponentWalkers}, {103, OpponentWalkers}, {104, Opponent}};
    case 11:
        return {{26, OpponentWalkers}, {28, OpponentWalkers}, {37, Land},
                {38, Land},           {100, Opponent},       {106, Opponent}};
    default:
        return {};
    }
}

// Lesson 2 needs an enemy island to carry walkers to. Lesson 9 shoots from the first one only,
// so that one must hold a cannon able to fire.
std::string CheckEnemyIsland(const Board& board, int32_t learner, bool armed)
{
    // The lowest-numbered isolated enemy tile decides alone. If tile 12 is isolated but unarmed
    // and tile 40 is isolated and armed, an armed search still reports tile 12.
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (tile.GetState() != kTileStanding || !tile.HasOwner() || tile.GetOwner() == learner ||
            !IsTileIsolated(board, tile))
        {
            continue;
        }
        if (armed && !(tile.HasCannon() && tile.IsCannonActive() && tile.GetNumActiveShells() > 0))
        {
            return "tile " + std::to_string(i) + ", the first isolated enemy tile, has no loaded active cannon";
        }
        // An empty string stands for success; the caller adds only non-empty ones to the faults.
        return std::string();
    }
    return armed ? "no isolated enemy tile with a cannon and shells" : "no isolated enemy tile";
}
} // namespace

std::vector<std::string> CheckLessonMapFit(int32_t lesson, const MatchSession& session, int32_t learner)
{
    std::vector<std::string> faults;
    const Board* board = session.GetBoard();
    if (board == nullptr)
    {
        faults.push_back("no board");
        return faults;
    }
    for (const Requirement& named : NamedTiles(lesson))
    {
        // The sign is tested before the cast, since -1 would turn into a huge unsigned index. The
        // result also guards the GetTile call below: on a board of 100 tiles, lesson 10's tile 101
        // is reported without being looked up.
        const bool onBoard = named.tile >= 0 && static_cast<uint32_t>(named.tile) < board->GetNumTiles();
        if (!onBoard || !Meets(*board->GetTile(static_cast<uint32_t>(named.tile)), named.needs, learner))
        {
            faults.push_back("tile " + std::to_string(named.tile) + " is not " + Describe(named.needs));
        }
    }
    // NamedTiles has no entries for these two lessons, so this search is their whole check.
    if (lesson == 2 || lesson == 9)
    {
        if (std::string fault = CheckEnemyIsland(*board, learner, lesson == 9); !fault.empty())
        {
            faults.push_back(fault);
        }
    }
    return faults;
}
