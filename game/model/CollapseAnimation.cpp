/*
 * Decides how a collapsing tile breaks up, and which animation id a walker of a faction uses. For
 * each of six directions GetGapWedge gathers the tiles beside the collapsing one and IsOpen tests
 * them; ChooseCollapseAnimation then draws a plain variant or a fall into an open wedge. A fall
 * clears the session's flags on the wedge's tiles, so the order in which tiles are processed
 * affects later choices.
 */
#include "model/CollapseAnimation.h"

#include "Core/Random.h"
#include "model/Board.h"
#include "model/MatchSession.h"

namespace
{
// The two neighbours forming the wedge, and the two steps that lead over one of them to the far
// tile.
struct Wedge
{
    uint32_t listed[2];
    uint32_t firstStep;
    uint32_t secondStep;
};

// Row d pairs direction d with the next one, row 5 wrapping to 0; the order within a row sets
// which step is tried first.
constexpr Wedge kWedges[Board::kNumDirections] = {
    {{0, 1}, 0, 1}, {{1, 2}, 1, 2}, {{3, 2}, 3, 2}, {{3, 4}, 3, 4}, {{5, 4}, 5, 4}, {{0, 5}, 0, 5},
};

// A wedge with no tiles, as beyond the board's edge, passes the loop untested and counts as open.
bool IsOpen(const MatchSession& session, const Tile* const* wedge, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!session.IsTileFlagged(wedge[i]->GetIndex()) || wedge[i]->GetState() == kTileStanding)
        {
            return false;
        }
    }
    return true;
}
} // namespace

uint32_t GetGapWedge(const MatchSession& session, const Tile& tile, uint32_t direction, const Tile* out[3])
{
    const Board& board = *session.GetBoard();
    const Wedge& wedge = kWedges[direction];
    uint32_t count = 0;
    for (uint32_t listed : wedge.listed)
    {
        if (board.HasNeighbour(&tile, listed))
        {
            out[count++] = board.GetNeighbour(&tile, listed);
        }
    }
    // The far tile is reached over the first neighbour; the reverse order is tried only when that
    // neighbour does not exist.
    const Tile* far = nullptr;
    if (board.HasNeighbour(&tile, wedge.firstStep))
    {
        const Tile* step = board.GetNeighbour(&tile, wedge.firstStep);
        if (board.HasNeighbour(step, wedge.secondStep))
        {
            far = board.GetNeighbour(step, wedge.secondStep);
        }
    }
    else if (board.HasNeighbour(&tile, wedge.secondStep))
    {
        const Tile* step = board.GetNeighbour(&tile, wedge.secondStep);
        if (board.HasNeighbour(step, wedge.firstStep))
        {
            far = board.GetNeighbour(step, wedge.firstStep);
        }
    }
    if (far != nullptr)
    {
        out[count++] = far;
    }
    return count;
}

uint32_t ChooseCollapseAnimation(MatchSession& session, const Tile& tile, uint32_t orientation,
                                 uint32_t& tileAnimation, uint32_t& assetAnimation)
{
    uint32_t open[Board::kNumDirections];
    uint32_t numOpen = 0;
    for (uint32_t d = 0; d < Board::kNumDirections; ++d)
    {
        const Tile* wedge[3];
        const uint32_t count = GetGapWedge(session, tile, d, wedge);
        if (IsOpen(session, wedge, count))
        {
            open[numOpen++] = d;
        }
    }

    // Without an open wedge the draw stays within 0 to 3, so the code below never picks from an
    // empty list. Otherwise 4 to 9 mean a fall, six draws in ten.
    const int r = numOpen == 0 ? RandomInt(0, 3) : RandomInt(0, 9);
    if (r <= 3)
    {
        tileAnimation = static_cast<uint32_t>(r);
        assetAnimation = kFirstPlainAssetAnimation + static_cast<uint32_t>(r);
        return static_cast<uint32_t>(r);
    }

    const uint32_t chosen = open[RandomInt(0, static_cast<int>(numOpen) - 1)];
    assetAnimation = kFirstDirectionalAssetAnimation + chosen;
    // A later collapse of the same sequence must not fall into this gap again.
    const Tile* wedge[3];
    const uint32_t count = GetGapWedge(session, tile, chosen, wedge);
    for (uint32_t i = 0; i < count; ++i)
    {
        session.ClearTileFlag(wedge[i]->GetIndex());
    }
    // Adding 6 before subtracting keeps the unsigned value from wrapping: chosen 1 with
    // orientation 4 gives 3, hence tile animation 7, while the asset animation is 15.
    const uint32_t relative =
        (chosen + Board::kNumDirections - orientation % Board::kNumDirections) % Board::kNumDirections;
    tileAnimation = kFirstDirectionalTileAnimation + relative;
    // Plain variant 0 returns the same value; a tileAnimation of 4 or more tells a fall apart.
    return 0;
}

namespace
{
// First of the four consecutive ids of a faction; the crack family comes first, then the walk.
int32_t FirstWalkerAnimationId(int32_t faction)
{
    switch (faction)
    {
    case kFactionKartel:
        return 23;
    case kFactionEmpire:
        return 27;
    case kFactionKangaroo:
        return 31;
    case kFactionPirates:
        return 35;
    default:
        // Both callers test for a negative id and use Kartel's instead.
        return -1;
    }
}
} // namespace

int32_t GetWalkerAnimationIdOnCrack(int32_t faction, bool variant)
{
    const int32_t first = FirstWalkerAnimationId(faction);
    return first < 0 ? 23 : first + (variant ? 1 : 0);
}

// Skips the two crack ids: Empire's variant is 27 + 2 + 1 = 30.
int32_t GetWalkerAnimationId(int32_t faction, bool variant)
{
    const int32_t first = FirstWalkerAnimationId(faction);
    return first < 0 ? 25 : first + 2 + (variant ? 1 : 0);
}
