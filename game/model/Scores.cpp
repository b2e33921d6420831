/*
 * Computes a player's score from the live session and orders the players by it, and holds the
 * fixed tables for placing points and campaign maps. Scores are not stored, so each comparison
 * counts the board's tiles afresh. The campaign functions depend on one another: a map's faction
 * is found from the factions' first maps.
 */
#include "model/Scores.h"

#include "model/Board.h"
#include "model/MatchSession.h"

uint32_t CountOwnedTiles(const MatchSession& session, const Player& player)
{
    const Board& board = *session.GetBoard();
    uint32_t count = 0;
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (tile.HasOwner() && tile.GetOwner() == player.GetIndex())
        {
            ++count;
        }
    }
    return count;
}

// Two taxis, 130 credits and five tiles give 100 + 130 + 10 = 240.
uint32_t GetPlayerScore(const MatchSession& session, const Player& player)
{
    return 50 * player.GetNumTaxis() + player.GetCredits() + 2 * CountOwnedTiles(session, player);
}

bool ComparePlayerScores(const MatchSession& session, const Player& first, const Player& second)
{
    return GetPlayerScore(session, first) < GetPlayerScore(session, second);
}

// Entries are appended and the sort starts at index 0, so the vector should arrive empty. If no
// player has the given index, everyone is sorted.
void RankPlayers(const MatchSession& session, int32_t index, Vector<SharedPtr<Player>>& out)
{
    out.Reserve(session.GetNumPlayers());
    const SharedPtr<Player>* given = nullptr;
    for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
    {
        if (it->Get()->GetIndex() == index)
        {
            given = it;
        }
        else
        {
            out.PushBack(*it);
        }
    }
    if (given != nullptr)
    {
        out.PushBack(*given);
    }

    // Insertion sort of all but the last entry; equal scores keep their turn order.
    const std::size_t sorted = given != nullptr ? out.Size() - 1 : out.Size();
    for (std::size_t i = 1; i < sorted; ++i)
    {
        // Keeps its own reference to the player, since the shifting below overwrites this slot.
        SharedPtr<Player> held = out.At(i);
        std::size_t j = i;
        while (j > 0 && ComparePlayerScores(session, *held.Get(), *out.At(j - 1).Get()))
        {
            out.At(j) = out.At(j - 1);
            --j;
        }
        out.At(j) = held;
    }
}

// Any other placing or number of players earns 0.
uint32_t GetPlacingPoints(uint32_t placing, uint32_t numPlayers)
{
    switch (numPlayers)
    {
    case 2:
        return placing == 1 ? 6 : 0;
    case 3:
        return placing == 1 ? 6 : placing == 2 ? 3 : 0;
    case 4:
        return placing == 1 ? 6 : placing == 2 ? 4 : placing == 3 ? 2 : 0;
    default:
        return 0;
    }
}

// Must stay equal to the first-place points in GetPlacingPoints.
uint32_t GetMaxPlacingPoints()
{
    return 6;
}

// The bounds are tested in ascending order: map 5 is still kFactionKangaroo, 6 to 11 are
// kFactionPirates, 12 to 17 kFactionKartel, and everything from 18 kFactionEmpire.
Faction GetCampaignFaction(int32_t map)
{
    if (map < GetFirstCampaignMap(kFactionPirates))
    {
        return kFactionKangaroo;
    }
    if (map < GetFirstCampaignMap(kFactionKartel))
    {
        return kFactionPirates;
    }
    if (map < GetFirstCampaignMap(kFactionEmpire))
    {
        return kFactionKartel;
    }
    return kFactionEmpire;
}

int32_t GetFirstCampaignMap(Faction faction)
{
    switch (faction)
    {
    case kFactionEmpire:
        return 18;
    case kFactionPirates:
        return 6;
    case kFactionKartel:
        return 12;
    default:
        return 0;
    }
}

int32_t GetCampaignMapsPerFaction()
{
    return 6;
}

int32_t GetMapsPerPlayerCount()
{
    return 12;
}
