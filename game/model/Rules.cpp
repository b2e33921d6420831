/*
 * Answers rule questions from the session, its players and the board's tiles, and writes only a
 * player's credits and the amounts applied to a build or move. The permission checks and the
 * amount functions share the helpers below, so both read the same limits and prices from the
 * loaded property records. The Clamp functions pass a player's selected tiles through the amount
 * functions and store the result. The functions on the match's end either scan the board for
 * owners with something left on their land or count player flags, and IsMatchDecided joins both
 * views. The records must be loaded before a price or limit is read.
 */
#include "model/Rules.h"

#include "model/BarrackProperties.h"
#include "model/Board.h"
#include "model/CannonProperties.h"
#include "model/HarvesterProperties.h"
#include "model/InteractionStateIds.h"
#include "model/MatchSession.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/Tile.h"
#include "model/TileProperties.h"

#include <iterator>

namespace
{
// Record values are signed but are compared with unsigned counts and credits. A negative one is
// not rejected: -1 turns into 4294967295, which acts as a huge limit or price.
uint32_t Config(int32_t value)
{
    return static_cast<uint32_t>(value);
}

// HasOwner has to be asked as well, because a cleared tile stores owner 0, which is also the index
// of the first player.
bool IsStandingTileOf(const Tile& tile, int32_t player)
{
    return tile.GetState() == kTileStanding && tile.HasOwner() && tile.GetOwner() == player;
}

// Room left below a limit; a count already above it leaves none (rather than wrapping).
uint32_t RoomBelow(uint32_t limit, uint32_t count)
{
    // With a limit of 16, a count of 13 leaves 3, while counts of 16 and 20 both leave 0.
    return count < limit ? limit - count : 0;
}

// What the credits buy; a price of 0 puts no limit on it.
uint32_t Affordable(uint32_t credits, uint32_t price)
{
    return price != 0 ? credits / price : UINT32_MAX;
}

// Inactive structures and soldiers who cannot move yet count too. Land alone does not, so an empty
// owned tile gives false.
bool HasAnythingOnIt(const Tile& tile)
{
    return tile.HasCannon() || tile.HasBarrack() || tile.HasHarvester() || tile.GetNumTotalSoldiers() > 0;
}

// The result is dereferenced unchecked, so the index must name an existing player.
const Player& PlayerAt(const MatchSession& session, uint32_t index)
{
    return *session.GetPlayer(index);
}
} // namespace

// Judges the action for the player whose turn it is, on a standing tile of that player. In each
// case the Has test comes before the matching Is...Active test and the shell counts, since those
// read through the structure's pointer, which is null when the structure is absent.
bool CanPerformAction(const MatchSession& session, const Tile& tile, uint32_t kind)
{
    const Player& player = PlayerAt(session, session.GetCurrentPlayer());
    if (!IsStandingTileOf(tile, player.GetIndex()))
    {
        return false;
    }
    const uint32_t credits = player.GetCredits();
    switch (kind)
    {
    case kActionSelfDestruct:
        return tile.HasHarvester() && tile.IsHarvesterActive();
    case kActionHarvester:
        return !tile.HasHarvester() && credits >= Config(GetHarvesterPrice());
    case kActionAmmunition:
        return tile.HasCannon() && tile.IsCannonActive() &&
               tile.GetNumTotalShells() < Config(GetCannonMaximumShells()) &&
               tile.GetShellsBuiltThisTurn() < Config(GetCannonMaximumShellsInTurn()) &&
               credits >= Config(GetCannonShellPrice());
    case kActionCannon:
        return !tile.HasCannon() && credits >= Config(GetCannonPrice());
    case kActionWalker:
        return tile.HasBarrack() && tile.IsBarrackActive() &&
               tile.GetNumTotalSoldiers() < Config(GetTileMaximumSoldiers()) &&
               tile.GetSoldiersBuiltThisTurn() < Config(GetBarrackMaximumSoldiersInTurn()) &&
               credits >= Config(GetSoldierPrice());
    case kActionBarracks:
        return !tile.HasBarrack() && credits >= Config(GetBarrackPrice());
    // Looks at the source only; whether a certain destination can take the soldiers is left to
    // GetMovableSoldiers.
    case kActionMove:
        return tile.GetNumActiveSoldiers() > 0;
    case kActionShoot:
        return tile.HasCannon() && tile.IsCannonActive() && tile.GetNumActiveShells() > 0;
    default:
        // Taxis are bought through the build menu; range information is never an action.
        return false;
    }
}

// The tightest of three limits decides: space on the tile, credits and the barrack's quota for the
// turn. For example, 12 soldiers under a tile limit of 16, 35 credits at a price of 10 and 1 built
// of 3 allowed give the least of 4, 3 and 2, so 2.
uint32_t GetBuyableSoldiers(const Player& player, const Tile& tile)
{
    if (!IsStandingTileOf(tile, player.GetIndex()) || !tile.HasBarrack() || !tile.IsBarrackActive())
    {
        return 0;
    }
    return Min3(RoomBelow(Config(GetTileMaximumSoldiers()), tile.GetNumTotalSoldiers()),
                Affordable(player.GetCredits(), Config(GetSoldierPrice())),
                RoomBelow(Config(GetBarrackMaximumSoldiersInTurn()), tile.GetSoldiersBuiltThisTurn()));
}

// Works as GetBuyableSoldiers does, with the cannon's limits. The early return also protects the
// shell getters below, which need a cannon to read from.
uint32_t GetBuyableShells(const Player& player, const Tile& tile)
{
    if (!IsStandingTileOf(tile, player.GetIndex()) || !tile.HasCannon() || !tile.IsCannonActive())
    {
        return 0;
    }
    return Min3(RoomBelow(Config(GetCannonMaximumShells()), tile.GetNumTotalShells()),
                Affordable(player.GetCredits(), Config(GetCannonShellPrice())),
                RoomBelow(Config(GetCannonMaximumShellsInTurn()), tile.GetShellsBuiltThisTurn()));
}

// Moving onto a tile of one's own is capped by the space there, counted from all its soldiers,
// active or not. With 10 active soldiers at the source and 12 at the destination, 4 can go. Onto
// any other standing tile, all active soldiers may go. The address comparison refuses a move from
// a tile to itself.
uint32_t GetMovableSoldiers(int32_t player, const Tile& source, const Tile& destination)
{
    if (!source.HasOwner() || source.GetOwner() != player || &source == &destination ||
        destination.GetState() != kTileStanding)
    {
        return 0;
    }
    const uint32_t active = source.GetNumActiveSoldiers();
    if (destination.HasOwner() && destination.GetOwner() == player)
    {
        const uint32_t room = RoomBelow(kMaximumSoldiersAfterMove, destination.GetNumTotalSoldiers());
        return active < room ? active : room;
    }
    return active;
}

// A count of 0 is refused even where a move would be possible.
bool CanMoveSoldiers(int32_t player, const Tile& source, const Tile& destination, uint32_t count)
{
    return count > 0 && GetMovableSoldiers(player, source, destination) >= count;
}

bool CanBuildTaxi(const Player& player)
{
    return player.GetNumTaxis() < Config(GetSessionMaximumTaxies()) &&
           player.GetTaxisBuiltThisTurn() < Config(GetSessionMaximumTaxiesInTurn()) &&
           player.GetCredits() >= Config(GetTaxiPrice());
}

// Soldiers cancel one for one, so 7 attackers against 4 defenders leave 3 attackers, and 5 against
// 5 leave nobody on either side. Each subtraction sits behind its comparison, which keeps the
// unsigned result from wrapping.
BattleResult ResolveBattle(uint32_t attackers, uint32_t defenders)
{
    if (attackers > defenders)
    {
        return BattleResult{attackers - defenders, 0, kBattleAttackerWins};
    }
    if (attackers < defenders)
    {
        return BattleResult{0, defenders - attackers, kBattleDefenderHolds};
    }
    return BattleResult{0, 0, kBattleDraw};
}

// A shortfall is not reported: paying 50 out of 30 leaves 0. A caller that must refuse such a
// purchase has to compare the credits first.
void SpendCredits(Player& player, uint32_t amount)
{
    // Spending more than is held empties the purse instead of wrapping round to the cap.
    const uint32_t credits = player.GetCredits();
    player.SetCredits(credits > amount ? credits - amount : 0);
}

// The session is const, yet the player reached through it is changed. The chosen amount is only
// read here, so a later call can apply more of it again once credits or space allow. Without a
// focussed tile the applied amount is 0.
uint32_t ClampSoldiersToBuild(const MatchSession& session, int32_t index)
{
    Player& player = *session.GetPlayer(static_cast<uint32_t>(index));
    const uint32_t buyable =
        player.HasFocussedTile() ? GetBuyableSoldiers(player, *player.GetFocussedTile()) : 0;
    const uint32_t chosen = player.GetChosenSoldiersToBuild();
    player.SetNumSoldiersToBuild(buyable < chosen ? buyable : chosen);
    return player.GetNumSoldiersToBuild();
}

uint32_t ClampShellsToBuild(const MatchSession& session, int32_t index)
{
    Player& player = *session.GetPlayer(static_cast<uint32_t>(index));
    const uint32_t buyable =
        player.HasFocussedTile() ? GetBuyableShells(player, *player.GetFocussedTile()) : 0;
    const uint32_t chosen = player.GetChosenShellsToBuild();
    player.SetNumShellsToBuild(buyable < chosen ? buyable : chosen);
    return player.GetNumShellsToBuild();
}

// Needs both a source and a target tile; with either one absent, the applied amount is 0.
uint32_t ClampUnitsToMove(const MatchSession& session, int32_t index)
{
    Player& player = *session.GetPlayer(static_cast<uint32_t>(index));
    uint32_t movable = 0;
    if (player.HasSourceTile() && player.HasTargetTile())
    {
        movable = GetMovableSoldiers(index, *player.GetSourceTile(), *player.GetTargetTile());
    }
    const uint32_t chosen = player.GetChosenSoldiersToMove();
    player.SetNumSoldiersToMove(movable < chosen ? movable : chosen);
    return player.GetNumSoldiersToMove();
}

// A killed player is defeated whatever the board shows. Otherwise one owned tile with a soldier or
// structure keeps the player in; credits, taxis and empty land do not.
bool IsPlayerDefeated(const MatchSession& session, int32_t player)
{
    if (PlayerAt(session, static_cast<uint32_t>(player)).IsKilled())
    {
        return true;
    }
    const Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        if (tile.HasOwner() && tile.GetOwner() == player && HasAnythingOnIt(tile))
        {
            return false;
        }
    }
    return true;
}

// Marks owners in a single pass over the board, then counts the marks, so the tiles are not
// scanned again for each player.
uint32_t CountPlayersInPlay(const MatchSession& session)
{
    const uint32_t numPlayers = session.GetNumPlayers();
    Vector<uint8_t> inPlay;
    inPlay.Reserve(numPlayers);
    for (uint32_t i = 0; i < numPlayers; ++i)
    {
        // Reserve only sets room aside; the entries must be pushed before At can address them.
        inPlay.PushBack(0);
    }
    const Board& board = *session.GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile& tile = *board.GetTile(i);
        // An owner outside the player list (damaged data) is not counted rather than written out of bounds.
        if (tile.HasOwner() && HasAnythingOnIt(tile) && static_cast<uint32_t>(tile.GetOwner()) < numPlayers)
        {
            inPlay.At(static_cast<uint32_t>(tile.GetOwner())) = 1;
        }
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < numPlayers; ++i)
    {
        // A killed player may still own occupied tiles, so the mark alone is not enough.
        if (inPlay.At(i) != 0 && !PlayerAt(session, i).IsKilled())
        {
            ++count;
        }
    }
    return count;
}

// Also true when nobody is left in play, not just when one player remains.
bool IsMatchOver(const MatchSession& session)
{
    return CountPlayersInPlay(session) < 2;
}

// Goes by the killed flags alone and ignores the board, unlike CountPlayersInPlay.
bool HasFewerThanTwoActivePlayers(const MatchSession& session)
{
    uint32_t killed = 0;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (PlayerAt(session, i).IsKilled())
        {
            ++killed;
        }
    }
    return session.GetNumPlayers() - killed < 2;
}

// Counts eliminated players, a flag kept apart from killed. Of four players with three eliminated,
// one is left and the result is true.
bool HasFewerThanTwoPlayersLeft(const MatchSession& session)
{
    uint32_t eliminated = 0;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (PlayerAt(session, i).IsEliminated())
        {
            ++eliminated;
        }
    }
    return session.GetNumPlayers() - eliminated < 2;
}

bool IsMatchDecided(const MatchSession& session)
{
    return IsMatchOver(session) || HasFewerThanTwoPlayersLeft(session);
}

bool AnyPlayerLeft(const MatchSession& session)
{
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (!PlayerAt(session, i).IsEliminated())
        {
            return true;
        }
    }
    return false;
}

// If several players remain, the highest index wins. The result 0 can mean either that player 0 is
// left or that nobody is, and AnyPlayerLeft tells the two apart.
int32_t GetLastPlayerLeft(const MatchSession& session)
{
    int32_t last = 0;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (!PlayerAt(session, i).IsEliminated())
        {
            last = static_cast<int32_t>(i);
        }
    }
    return last;
}

// A limit other than the three named ones is passed through as the duration itself.
uint32_t GetTurnDuration(int32_t limit)
{
    switch (limit)
    {
    case kTimeLimit60:
        return 60;
    case kTimeLimit75:
        return 75;
    case kTimeLimit90:
        return 90;
    default:
        return static_cast<uint32_t>(limit);
    }
}

// The table is indexed by the action's number, so its order must follow ActionKind. Kinds beyond
// the last entry get the same state as the barracks.
uint32_t GetInteractionStateForAction(uint32_t kind)
{
    // By ActionKind; the carrier has no state of its own.
    static constexpr InteractionStateId kStates[] = {kInteractionSelfDestruct,  kInteractionPlaceHarvester,
                                                     kInteractionBuyShells,     kInteractionPlaceCannon,
                                                     kInteractionBuySoldiers,   kInteractionPlaceBarracks,
                                                     kInteractionPlaceBarracks, kInteractionMoveUnits,
                                                     kInteractionCannonMode,    kInteractionRangeView};
    // Catches an action added without a table entry, but not entries in the wrong order.
    static_assert(std::size(kStates) == kActionRangeInformation + 1);
    return static_cast<uint32_t>(kind <= kActionRangeInformation ? kStates[kind] : kInteractionPlaceBarracks);
}

uint32_t Min3(uint32_t a, uint32_t b, uint32_t c)
{
    const uint32_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

bool IsRankedMatch(GameMode mode, int32_t gameType)
{
    return mode == kGameModeOnline && gameType == 1;
}

// Unlike IsStandingTileOf, this accepts a tile in any state.
bool IsTileOwnedByCurrentPlayer(const MatchSession& session, const Tile& tile)
{
    return tile.HasOwner() && static_cast<uint32_t>(tile.GetOwner()) == session.GetCurrentPlayer();
}

bool CurrentPlayerHasFocussedTile(const MatchSession& session)
{
    return session.GetPlayer(session.GetCurrentPlayer())->HasFocussedTile();
}

Tile* GetCurrentPlayerFocussedTile(const MatchSession& session)
{
    return session.GetPlayer(session.GetCurrentPlayer())->GetFocussedTile();
}

// Starts from kComputerExpert and moves down by the enum's numeric order. Without a computer
// player it returns false, but level has still been overwritten with kComputerExpert. Killed and
// eliminated computers are included.
bool GetLowestComputerLevel(const MatchSession& session, ComputerLevel& level)
{
    level = kComputerExpert;
    bool any = false;
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player& player = PlayerAt(session, i);
        if (player.IsComputer())
        {
            any = true;
            if (player.GetComputerLevel() < level)
            {
                level = player.GetComputerLevel();
            }
        }
    }
    return any;
}
