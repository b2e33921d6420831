/*
 * Decides which menu actions a local human player can take now, and why the others are refused.
 * Refresh condenses the player's tiles into one set of bits through ScanBoard, then judges each
 * allowed action from those bits, the credits and the configured limits. The outcome is kept per
 * action as an enabled flag and a reason, and the reason of the focussed action can be read back.
 * Nothing updates by itself: after a change of tiles, credits or taxis, Refresh has to run again.
 */
#include "model/BuildMenu.h"

#include "model/BarrackProperties.h"
#include "model/Board.h"
#include "model/CannonProperties.h"
#include "model/HarvesterProperties.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/TileProperties.h"

namespace
{
// What some owned tile offers; the bits combine over different tiles.
enum ScanBit : uint32_t
{
    kHasActiveBarrack = 0x001,
    kBarrackUnderTurnLimit = 0x002,
    kBarrackWithRoom = 0x004,
    kTileWithoutBarrack = 0x008,
    kTileWithoutHarvester = 0x010,
    kTileWithoutCannon = 0x020,
    kHasActiveCannon = 0x040,
    kCannonWithRoom = 0x080,
    kHasActiveHarvester = 0x100,
    kCannonWithShells = 0x200,
    kTileWithActiveSoldiers = 0x400,
};

// Credits and prices compare unsigned.
bool CanAfford(uint32_t credits, int32_t price)
{
    // A price equal to the credits is affordable. A negative price turns into a huge one: -1
    // becomes 4294967295.
    return credits >= static_cast<uint32_t>(price);
}

// A missing free tile is reported before missing credits. A player who owns no tile has no bit set
// and so also gets kReasonEveryTileHasStructure.
int32_t StructureReason(uint32_t scan, uint32_t freeTileBit, uint32_t credits, int32_t price)
{
    if ((scan & freeTileBit) == 0)
    {
        return kReasonEveryTileHasStructure;
    }
    return CanAfford(credits, price) ? kReasonAvailable : kReasonNotEnoughCredits;
}
} // namespace

BuildMenu::BuildMenu(MatchSession* session) : m_session(session), m_selectedAction(kActionMove)
{
    for (uint32_t kind = 0; kind < kNumActions; ++kind)
    {
        SetActionEnabled(kind, false);
        m_reasons[kind] = kReasonAvailable;
    }
}

BuildMenu::~BuildMenu() = default;

// Kinds outside the allowed mask are ignored and keep their old flag. The kind indexes an array
// and a shift, so it must be below kNumActions.
void BuildMenu::SetActionEnabled(uint32_t kind, bool enabled)
{
    if ((m_allowedActions & (1u << kind)) != 0)
    {
        m_enabled[kind] = enabled ? 1 : 0;
    }
}

int32_t BuildMenu::GetFocussedReason() const
{
    // The focussed kind is used as an index unchecked, so it must be kNoAction or a valid kind.
    return m_focussedAction == kNoAction ? 0 : m_reasons[m_focussedAction];
}

uint32_t BuildMenu::ScanBoard(int32_t player) const
{
    const Board* board = m_session->GetBoard();
    // The limits are compared unsigned, so a configured -1 would act as no limit at all.
    const uint32_t maximumSoldiers = static_cast<uint32_t>(GetTileMaximumSoldiers());
    const uint32_t soldiersInTurn = static_cast<uint32_t>(GetBarrackMaximumSoldiersInTurn());
    const uint32_t maximumShells = static_cast<uint32_t>(GetCannonMaximumShells());
    uint32_t scan = 0;
    for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
    {
        const Tile& tile = *board->GetTile(i);
        if (!tile.HasOwner() || tile.GetOwner() != player)
        {
            continue;
        }
        // A structure that exists but is not active sets neither kind of bit: the tile offers no
        // place for another one and no use of the present one. A player whose only barrack is
        // inactive is thus told kReasonNoActiveBarrack.
        if (tile.HasBarrack())
        {
            if (tile.IsBarrackActive())
            {
                scan |= kHasActiveBarrack;
                if (tile.GetSoldiersBuiltThisTurn() < soldiersInTurn)
                {
                    scan |= kBarrackUnderTurnLimit;
                }
                if (tile.GetNumTotalSoldiers() < maximumSoldiers)
                {
                    scan |= kBarrackWithRoom;
                }
            }
        }
        else
        {
            scan |= kTileWithoutBarrack;
        }
        if (!tile.HasHarvester())
        {
            scan |= kTileWithoutHarvester;
        }
        else if (tile.IsHarvesterActive())
        {
            scan |= kHasActiveHarvester;
        }
        if (!tile.HasCannon())
        {
            scan |= kTileWithoutCannon;
        }
        else if (tile.IsCannonActive())
        {
            scan |= kHasActiveCannon;
            // Room counts all shells of the cannon, whereas firing below needs active ones. A
            // cannon can therefore be full and still have nothing to fire.
            if (tile.GetNumTotalShells() < maximumShells)
            {
                scan |= kCannonWithRoom;
            }
            if (tile.GetNumActiveShells() > 0)
            {
                scan |= kCannonWithShells;
            }
        }
        if (tile.GetNumActiveSoldiers() > 0)
        {
            scan |= kTileWithActiveSoldiers;
        }
    }
    return scan;
}

void BuildMenu::Refresh(const Player& player)
{
    // For other players the flags and reasons of the last refresh stay as they are.
    if (!player.IsLocalHuman())
    {
        return;
    }
    // Scanned once, so that all actions are judged on the same state of the board.
    const uint32_t scan = ScanBoard(player.GetIndex());
    const uint32_t credits = player.GetCredits();
    for (uint32_t kind = 0; kind < kNumActions; ++kind)
    {
        // Reset first, because actions that are not allowed are skipped below and must not keep a
        // reason from an earlier refresh.
        m_reasons[kind] = kReasonNotEvaluated;
    }
    // The evaluation order of the menu; each kind only when allowed.
    static const uint32_t kOrder[kNumActions] = {
        kActionBarracks,   kActionHarvester,    kActionCannon, kActionWalker, kActionTaxi,
        kActionAmmunition, kActionSelfDestruct, kActionShoot,  kActionMove,   kActionRangeInformation};
    for (uint32_t kind : kOrder)
    {
        if ((m_allowedActions & (1u << kind)) == 0)
        {
            continue;
        }
        int32_t reason = kReasonAvailable;
        switch (kind)
        {
        case kActionBarracks:
            reason = StructureReason(scan, kTileWithoutBarrack, credits, GetBarrackPrice());
            break;
        case kActionHarvester:
            reason = StructureReason(scan, kTileWithoutHarvester, credits, GetHarvesterPrice());
            break;
        case kActionCannon:
            reason = StructureReason(scan, kTileWithoutCannon, credits, GetCannonPrice());
            break;
        case kActionWalker:
            // The first failing condition gives the reason, so a player with full barracks and no
            // credits reads kReasonNoRoomForSoldiers. Room and turn limit are bits of the whole
            // board: one barrack that is full but under the limit and another with room but at the
            // limit satisfy both.
            reason = (scan & kHasActiveBarrack) == 0          ? kReasonNoActiveBarrack
                     : (scan & kBarrackWithRoom) == 0         ? kReasonNoRoomForSoldiers
                     : (scan & kBarrackUnderTurnLimit) == 0   ? kReasonSoldierTurnLimit
                     : !CanAfford(credits, GetSoldierPrice()) ? kReasonNotEnoughCredits
                                                              : kReasonAvailable;
            break;
        case kActionTaxi:
            // The total and the per-turn limit share one reason. Reaching a limit already refuses:
            // with a maximum of 3, the third taxi can still be bought and the fourth cannot.
            reason =
                (scan & kHasActiveBarrack) == 0 ? kReasonNoActiveBarrack
                : player.GetNumTaxis() >= static_cast<uint32_t>(GetSessionMaximumTaxies()) ? kReasonTaxiLimit
                : player.GetTaxisBuiltThisTurn() >= static_cast<uint32_t>(GetSessionMaximumTaxiesInTurn())
                    ? kReasonTaxiLimit
                : !CanAfford(credits, GetTaxiPrice()) ? kReasonNotEnoughCredits
                                                      : kReasonAvailable;
            break;
        case kActionAmmunition:
            reason = (scan & kHasActiveCannon) == 0               ? kReasonNoActiveCannon
                     : (scan & kCannonWithRoom) == 0              ? kReasonShellsFull
                     : !CanAfford(credits, GetCannonShellPrice()) ? kReasonNotEnoughCredits
                                                                  : kReasonAvailable;
            break;
        case kActionSelfDestruct:
            // No credits are checked here, nor for shooting and moving.
            reason = (scan & kHasActiveHarvester) == 0 ? kReasonNoActiveHarvester : kReasonAvailable;
            break;
        case kActionShoot:
            reason = (scan & kCannonWithShells) == 0 ? kReasonNoShellsToFire : kReasonAvailable;
            break;
        case kActionMove:
            reason = (scan & kTileWithActiveSoldiers) == 0 ? kReasonNoSoldiersToMove : kReasonAvailable;
            break;
        // Reached only by kActionRangeInformation, the one kind in the order without a case. Its
        // reason stays kReasonNotEvaluated because the stores after the switch are skipped.
        default:
            // Range information is always offered and never explained.
            m_enabled[kind] = 1;
            continue;
        }
        m_reasons[kind] = reason;
        // Flag and reason are written together, so for these kinds enabled means exactly
        // kReasonAvailable.
        m_enabled[kind] = reason == kReasonAvailable ? 1 : 0;
    }
}

// Returns whether the focus changed, so a caller can skip work on a repeat. An action that is
// disabled or not allowed can be focussed too, which lets GetFocussedReason tell why it is
// refused.
bool BuildMenu::SetFocussedAction(int32_t kind)
{
    if (kind == m_focussedAction)
    {
        return false;
    }
    m_focussedAction = kind;
    return true;
}
