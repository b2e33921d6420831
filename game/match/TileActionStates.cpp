/*
 * Turns hovering, clicks and amount keys into posted commands for actions that need a single tile.
 * BeforeFocus must run ahead of HandleInput, because its first pass sets the availability flag
 * that HandleInput tests. Placing and buying share one path in ActionState; the concrete states
 * supply the range type, the mode and the commands. The chosen amount and the focussed tile live
 * in the player, not here, so after posting a change to them the states ask to wait for idle
 * before reading them again. A finished or cancelled action returns to moving, and deactivation
 * clears the range left on the board.
 */
#include "match/TileActionStates.h"

#include "Input/GameInput.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/BuildCommands.h"
#include "events/SelectionCommands.h"
#include "match/AmountKeys.h"
#include "match/InteractionServices.h"
#include "model/ActionTargets.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr uint32_t kActionRangeViewKey = 68;

// A range type of 0 makes ActionState::BeforeFocus show no range on hover, as for barracks and
// both buying states.
constexpr int32_t kNoRange = 0;

} // namespace

// Looked up on each call, so it follows the session's turn. The current player must exist, since
// the pointer is not checked.
Player& TileActionState::CurrentPlayer() const
{
    return *Session().GetPlayer(Session().GetCurrentPlayer());
}

int32_t TileActionState::CurrentPlayerId() const
{
    return static_cast<int32_t>(Session().GetCurrentPlayer());
}

// Null for a pick of anything but a tile; callers test for it before using the result.
Tile* TileActionState::PickedTile(PickResult pick, int32_t row, int32_t column) const
{
    return pick == kPickTile ? FindPickedTile(Session(), row, column) : nullptr;
}

// The check keeps a pass with nothing shown from posting a needless command.
void TileActionState::ResetSelectionIfTargetsShown()
{
    if (Session().HasActionTargets())
    {
        PostEvent(SharedPtr<GameEvent>(new ResetSelectionCommand()));
    }
}

// Works by comparing the hovered tile with the player's focussed one, so a resting pointer posts
// nothing. A pick that is neither a tile nor nothing leaves the shown range as it is.
void TileActionState::ShowHoverRange(PickResult pick, int32_t row, int32_t column, int32_t rangeInfoType)
{
    if (pick == kPickNothing)
    {
        if (Session().HasActionTargets())
        {
            PostEvent(SharedPtr<GameEvent>(new ResetSelectionCommand()));
            RequestWaitForIdle();
        }
        return;
    }
    Tile* tile = PickedTile(pick, row, column);
    Player& player = CurrentPlayer();
    if (tile == nullptr || player.GetFocussedTile() == tile)
    {
        return;
    }
    // The old range is cleared before the new one is posted, so the two commands are queued in
    // that order.
    ResetSelectionIfTargetsShown();
    // The source tile is the player's own view of what the range belongs to; no command carries it.
    player.SetSourceTile(tile);
    PostEvent(SharedPtr<GameEvent>(
        new ShowRangeInfoCommand(CurrentPlayerId(), static_cast<int32_t>(tile->GetIndex()), rangeInfoType)));
    // The next pass compares against the focussed tile again; reading it before the commands are
    // played could post the same range twice.
    RequestWaitForIdle();
}

bool TileActionState::IsCancelPressed() const
{
    const GameInput& input = *Input();
    return input.IsActionReleased(kActionRightButton) || input.IsActionPressed(kActionEscape);
}

// The cue belongs to cancelling alone: an action that was carried out switches to moving without
// it.
void TileActionState::CancelToMove()
{
    Services().PlayInterfaceCue(InteractionServices::kUndoCue);
    SwitchToActionState(kActionMove);
}

namespace Interaction
{

ActionState::ActionState(MatchController* controller, InteractionStateMachine& machine, int32_t actionKind,
                         int32_t rangeInfoType, PlaceMode mode)
    : TileActionState(controller, machine, actionKind, false), m_rangeInfoType(rangeInfoType), m_placeMode(mode)
{
}

// The three amount methods have neutral defaults because RunAction uses them in kBuy mode only; a
// placing state need not override them.
uint32_t ActionState::GetAmount(const Player& player) const
{
    (void)player;
    return 1;
}

void ActionState::SetAmount(int32_t player, uint32_t amount, bool singleStep, bool playSound)
{
    (void)player;
    (void)amount;
    (void)singleStep;
    (void)playSound;
}

uint32_t ActionState::GetMaximum(const Player& player, const Tile& tile) const
{
    (void)player;
    (void)tile;
    return 0;
}

// Only marks the availability as unread; the build menu itself is asked in the first BeforeFocus
// after this.
void ActionState::OnActivated()
{
    m_actionUnavailable = false;
    m_firstUpdate = true;
}

int32_t ActionState::BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click)
{
    (void)click;
    if (m_firstUpdate)
    {
        // Read once per activation and kept: a menu entry that changes later does not affect this
        // state until it is activated again.
        m_actionUnavailable = !Session().GetBuildMenu().IsActionEnabled(static_cast<uint32_t>(GetActionKind()));
        m_firstUpdate = false;
    }
    // Cleared before the hover range is handled, since ShowHoverRange may set the source tile
    // again and a later clear would wipe it.
    CurrentPlayer().SetSourceTile(nullptr);
    if (m_rangeInfoType != kNoRange)
    {
        ShowHoverRange(pick, row, column, m_rangeInfoType);
    }
    return 0;
}

int32_t ActionState::HandleInput(PickResult pick, int32_t row, int32_t column, bool click)
{
    if (!m_actionUnavailable)
    {
        // A non-zero result ends the pass here, so a cancel key in the same pass is not looked at.
        // An unavailable action skips straight to the cancel test and can still be left.
        const int32_t result = RunAction(pick, row, column, click);
        if (result != 0)
        {
            return result;
        }
    }
    if (IsCancelPressed())
    {
        CancelToMove();
    }
    return 0;
}

void ActionState::OnDeactivated()
{
    ResetSelectionIfTargetsShown();
    HideIndicators();
}

void ActionState::HideIndicators()
{
    if (UiSystem* ui = GetController()->GetUiSystem())
    {
        ui->SetBuildWalkerIndicatorVisible(false);
        ui->SetBuildAmmoIndicatorVisible(false);
    }
}

// In kBuy mode a newly hovered tile first gets its amount fitted, and the early return means a
// click in that same pass buys nothing. Only once the tile is the focussed one can a click
// execute. In kPlace mode the click acts at once.
int32_t ActionState::RunAction(PickResult pick, int32_t row, int32_t column, bool click)
{
    const MatchSession& session = Session();
    const uint32_t kind = static_cast<uint32_t>(GetActionKind());
    Player& player = CurrentPlayer();
    const int32_t current = CurrentPlayerId();
    Tile* tile = PickedTile(pick, row, column);
    if (tile != nullptr)
    {
        if (m_placeMode == kBuy && player.GetFocussedTile() != tile)
        {
            if (CanPerformAction(session, *tile, kind))
            {
                // A new tile: the amount chosen so far, as far as this tile allows, without a sound.
                const uint32_t amount = GetAmount(player);
                // With 8 chosen and a maximum of 5 this posts 5; with 0 chosen it posts 1,
                // provided the tile allows one.
                SetAmount(current, std::min(GetMaximum(player, *tile), amount == 0 ? 1u : amount), true, false);
                RequestWaitForIdle();
                // A half-typed number belonged to the previous tile, so the next digit starts a
                // new one.
                m_digitState = 0;
                return 2;
            }
            HideIndicators();
        }
        if (click && CanPerformAction(session, *tile, kind))
        {
            Execute(current, tile->GetIndex());
            return SwitchToActionState(kActionMove);
        }
    }
    else if (pick == kPickNothing)
    {
        HideIndicators();
    }
    // The keys act on the focussed tile, not the hovered one, so the amount can still be changed
    // while the pointer is elsewhere.
    const Tile* focussed = player.GetFocussedTile();
    if (m_placeMode == kBuy && focussed != nullptr && CanPerformAction(session, *focussed, kind))
    {
        return HandleAmountKeys(*focussed);
    }
    return 0;
}

// Returns 2 so that RunAction and HandleInput stop for this pass, while the wait lets the command
// be played before the amount is read again.
int32_t ActionState::PostAmount(uint32_t amount, bool singleStep)
{
    SetAmount(CurrentPlayerId(), amount, singleStep, true);
    RequestWaitForIdle();
    return 2;
}

// Steps are tried first, then the jumps to maximum and to 1, then digits. Each posts at most one
// amount and returns; input that changes nothing falls through to the next kind.
int32_t ActionState::HandleAmountKeys(const Tile& focussed)
{
    GameInput& input = *Input();
    const Player& player = CurrentPlayer();
    const uint32_t maximum = GetMaximum(player, focussed);
    const uint32_t amount = GetAmount(player);

    const float step = ReadAmountStep(input);

    if (step != 0.0f)
    {
        // Below 2 there is nothing to step through, and the clamp needs its upper bound to be no
        // less than 1.
        if (maximum >= 2)
        {
            // Clamping as floats before the cast keeps a large step down from going negative in an
            // unsigned value: amount 3 with step -5 gives 1.
            const float wanted =
                std::trunc(std::clamp(static_cast<float>(amount) + step, 1.0f, static_cast<float>(maximum)));
            const uint32_t next = static_cast<uint32_t>(wanted);
            // At the maximum a step up posts it again, with its sound.
            if (!(next == 1 && amount == 1))
            {
                // Reaching 1 or the maximum is not flagged as a single step: with a maximum of 12,
                // going from 5 to 6 is, from 11 to 12 is not.
                return PostAmount(next, next != 1 && next != maximum);
            }
        }
    }
    else
    {
        // Skipped when the maximum is already chosen, unlike a step up, which posts it again.
        if ((input.IsActionPressed(kActionMiddleButton) || input.IsActionPressed(kActionEnd)) && maximum > 1 &&
            maximum != amount)
        {
            return PostAmount(maximum, false);
        }
        if (input.IsActionPressed(kActionHome) && maximum != 0 && amount != 1)
        {
            return PostAmount(1, false);
        }
    }

    const int32_t digit = ReadLowestDigit(input);
    if (digit < 0)
    {
        return 0;
    }
    uint32_t wanted = 0;
    // Digits build a number of up to two places. With a maximum of 25, typing 2 posts 2 and a
    // following 7 makes 27, which is cut to 25.
    if (m_digitState == 0)
    {
        // A leading zero is ignored and leaves the state waiting for a first digit.
        if (digit == 0)
        {
            return 0;
        }
        m_firstDigit = digit;
        // With a maximum of 9 or less a second digit could not fit, so each digit stands as a
        // whole number.
        if (maximum > 9)
        {
            m_digitState = 1;
        }
        wanted = std::min(static_cast<uint32_t>(m_firstDigit), maximum);
    }
    else
    {
        wanted = std::min(static_cast<uint32_t>(10 * m_firstDigit + digit), maximum);
        m_digitState = 0;
    }
    // No command is posted, but the digit state is kept: with 3 already chosen, typing 3 then 4
    // still gives 34 if the maximum allows it.
    if (wanted == amount)
    {
        return 0;
    }
    return PostAmount(wanted, wanted != 1 && wanted != maximum);
}

} // namespace Interaction

PlaceHarvesterState::PlaceHarvesterState(MatchController* controller, InteractionStateMachine& machine)
    : ActionState(controller, machine, kActionHarvester, kRangeAdjacent, kPlace)
{
}

void PlaceHarvesterState::Execute(int32_t player, uint32_t tileIndex)
{
    PostEvent(SharedPtr<GameEvent>(new BuildHarvesterCommand(player, static_cast<int32_t>(tileIndex))));
}

PlaceCannonState::PlaceCannonState(MatchController* controller, InteractionStateMachine& machine)
    : ActionState(controller, machine, kActionCannon, kRangeCannonAlias3, kPlace)
{
}

void PlaceCannonState::Execute(int32_t player, uint32_t tileIndex)
{
    PostEvent(SharedPtr<GameEvent>(new BuildCannonCommand(player, static_cast<int32_t>(tileIndex))));
}

PlaceBarracksState::PlaceBarracksState(MatchController* controller, InteractionStateMachine& machine)
    : ActionState(controller, machine, kActionBarracks, kNoRange, kPlace)
{
}

void PlaceBarracksState::Execute(int32_t player, uint32_t tileIndex)
{
    PostEvent(SharedPtr<GameEvent>(new BuildBarrackCommand(player, static_cast<int32_t>(tileIndex))));
}

BuySoldiersState::BuySoldiersState(MatchController* controller, InteractionStateMachine& machine)
    : ActionState(controller, machine, kActionWalker, kNoRange, kBuy)
{
}

void BuySoldiersState::Execute(int32_t player, uint32_t tileIndex)
{
    // The amount is taken from the player at the moment of the click, where the hover and the
    // amount keys had it set by command.
    const Player& buyer = *Session().GetPlayer(static_cast<uint32_t>(player));
    PostEvent(SharedPtr<GameEvent>(new BuildSoldiersCommand(player, static_cast<int32_t>(tileIndex),
                                                            static_cast<int32_t>(GetAmount(buyer)))));
}

uint32_t BuySoldiersState::GetAmount(const Player& player) const
{
    return player.GetNumSoldiersToBuild();
}

void BuySoldiersState::SetAmount(int32_t player, uint32_t amount, bool singleStep, bool playSound)
{
    PostEvent(SharedPtr<GameEvent>(
        new SetSoldiersToBuildCommand(player, static_cast<int32_t>(amount), singleStep, playSound)));
}

uint32_t BuySoldiersState::GetMaximum(const Player& player, const Tile& tile) const
{
    return GetBuyableSoldiers(player, tile);
}

BuyShellsState::BuyShellsState(MatchController* controller, InteractionStateMachine& machine)
    : ActionState(controller, machine, kActionAmmunition, kNoRange, kBuy)
{
}

void BuyShellsState::Execute(int32_t player, uint32_t tileIndex)
{
    const Player& buyer = *Session().GetPlayer(static_cast<uint32_t>(player));
    // This command carries only tile and amount, while the one that sets the amount names the
    // player too.
    PostEvent(SharedPtr<GameEvent>(
        new BuildShellsCommand(static_cast<int32_t>(tileIndex), static_cast<int32_t>(GetAmount(buyer)))));
}

uint32_t BuyShellsState::GetAmount(const Player& player) const
{
    return player.GetNumShellsToBuild();
}

void BuyShellsState::SetAmount(int32_t player, uint32_t amount, bool singleStep, bool playSound)
{
    PostEvent(SharedPtr<GameEvent>(
        new SetShellsToBuildCommand(player, static_cast<int32_t>(amount), singleStep, playSound)));
}

uint32_t BuyShellsState::GetMaximum(const Player& player, const Tile& tile) const
{
    return GetBuyableShells(player, tile);
}

SelfDestructState::SelfDestructState(MatchController* controller, InteractionStateMachine& machine)
    : TileActionState(controller, machine, kActionSelfDestruct, false)
{
}

void SelfDestructState::OnActivated()
{
    m_actionUnavailable = false;
    m_firstUpdate = true;
}

// The range appears only over a tile where the harvest is allowed; over anything else the previous
// tile's range is cleared, so what is shown always belongs to a possible target.
int32_t SelfDestructState::BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click)
{
    (void)click;
    if (m_firstUpdate)
    {
        m_actionUnavailable = !Session().GetBuildMenu().IsActionEnabled(kActionSelfDestruct);
        m_firstUpdate = false;
    }
    CurrentPlayer().SetSourceTile(nullptr);
    const Tile* tile = PickedTile(pick, row, column);
    if (tile != nullptr && CanPerformAction(Session(), *tile, kActionSelfDestruct))
    {
        ShowHoverRange(pick, row, column, kRangePowerHarvestChain);
    }
    else
    {
        ResetSelectionIfTargetsShown();
    }
    return 0;
}

int32_t SelfDestructState::HandleInput(PickResult pick, int32_t row, int32_t column, bool click)
{
    if (!m_actionUnavailable)
    {
        const Tile* tile = PickedTile(pick, row, column);
        if (click && tile != nullptr && CanPerformAction(Session(), *tile, kActionSelfDestruct))
        {
            // Highlights go off before the harvest is posted, and OnDeactivated turns them on
            // again however the state is left.
            SetStandingTileHighlightsEnabled(false);
            // Posted ahead of the harvest, so the shown range is cleared from the queue's view
            // first.
            PostEvent(SharedPtr<GameEvent>(new ResetSelectionCommand()));
            PostEvent(SharedPtr<GameEvent>(new ManualHarvestCommand(static_cast<int32_t>(tile->GetIndex()))));
            SwitchToActionState(kActionMove);
        }
    }
    if (IsCancelPressed())
    {
        CancelToMove();
    }
    return 0;
}

void SelfDestructState::OnDeactivated()
{
    ResetSelectionIfTargetsShown();
    SetStandingTileHighlightsEnabled(true);
}

RangeViewState::RangeViewState(MatchController* controller, InteractionStateMachine& machine)
    : TileActionState(controller, machine, kActionRangeInformation, false)
{
}

// Needs no availability or permission check, since viewing a range changes nothing in the match;
// any hovered tile will do.
int32_t RangeViewState::BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click)
{
    (void)click;
    CurrentPlayer().SetSourceTile(nullptr);
    ShowHoverRange(pick, row, column, kRangeCannonAlias6);
    return 0;
}

int32_t RangeViewState::HandleInput(PickResult pick, int32_t row, int32_t column, bool click)
{
    (void)pick;
    (void)row;
    (void)column;
    (void)click;
    // Cancel wins when both keys arrive in one pass: it goes to moving with the undo cue, while
    // the other key leaves through LeaveRangeView.
    if (IsCancelPressed())
    {
        CancelToMove();
    }
    else if (Input()->IsActionPressed(kActionRangeViewKey))
    {
        LeaveRangeView();
    }
    return 0;
}

void RangeViewState::OnDeactivated()
{
    ResetSelectionIfTargetsShown();
}
