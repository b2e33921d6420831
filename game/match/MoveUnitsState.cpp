/*
 * Turns the player's input into commands that move soldiers between tiles. HandleInput works in
 * phases, first choosing a source and then a target with an amount; it records the wanted phase,
 * and ApplyPhaseChange makes it current and cleans up behind a target choice. Source, target and
 * amount live in the Player and are changed here only by posted commands, so the code asks to wait
 * for idle after posting. Amount keys and HUD buttons both end in PostAmount.
 */
#include "match/MoveUnitsState.h"

#include "Input/GameInput.h"
#include "events/ActionCommands.h"
#include "events/AmountCommands.h"
#include "events/SelectionCommands.h"
#include "match/AmountKeys.h"
#include "match/DebugMenuServices.h"
#include "match/InteractionServices.h"
#include "model/ActionTargetSet.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"

#include <algorithm>

namespace
{

constexpr uint32_t kActionDebugMenu = 69;
constexpr uint32_t kActionAudioTest = 75;

// Limits only the stepping keys in HandleAmountKeys. The End key and the HUD buttons are not held
// to it.
constexpr uint32_t kMaximumStepAmount = 16;
const char* const kDeselectCue = "interface_cannonmode_deselect";
const char* const kCannotCue = "interface_generic_cannot";

// The action targets' entry of a tile; −1 when the tile is not among them.
int64_t TargetEntry(const MatchSession& session, const Tile& tile)
{
    // Callers read the result in two ways: 0 or more means the tile is among the targets, and
    // kTargetByTaxi means the move there goes by carrier.
    const ActionTargetSet* targets = session.HasActionTargets() ? session.GetActionTargets() : nullptr;
    if (targets == nullptr || !targets->Contains(tile.GetIndex()))
    {
        return -1;
    }
    return targets->Get(tile.GetIndex());
}

} // namespace

MoveUnitsState::MoveUnitsState(MatchController* controller, InteractionStateMachine& machine)
    : HudState(controller, machine, kActionMove, true)
{
}

void MoveUnitsState::OnActivated()
{
    // Both phases start equal, so the first input causes no phase change. Whether moving is
    // allowed at all is checked later, in the first HandleInput.
    m_phase = kMoveChooseSource;
    m_requestedPhase = kMoveChooseSource;
    m_firstUpdate = true;
}

void MoveUnitsState::OnDeactivated()
{
    // Set before ApplyPhaseChange, which makes it current. In this phase HandleInput does nothing
    // with tiles until OnActivated resets it.
    m_requestedPhase = kMoveLeft;
    if (m_phase == kMoveChooseTarget)
    {
        // Only this path asks to defer the next state's entry; a phase change within this state
        // passes false.
        LeaveTargetChoice(true);
    }
    // The phase change leaves the target choice once more; its clean-up commands change nothing the
    // second time.
    ApplyPhaseChange();
}

void MoveUnitsState::ApplyPhaseChange()
{
    if (m_requestedPhase == m_phase)
    {
        return;
    }
    // The clean-up belongs to the old phase and so runs before m_phase is overwritten; the entry
    // work for the new phase follows after.
    if (m_phase == kMoveChooseTarget)
    {
        LeaveTargetChoice(false);
    }
    m_phase = m_requestedPhase;
    if (m_phase == kMoveChooseTarget)
    {
        // During the target choice Escape goes back to the source choice, so it must not pause as
        // well. LeaveTargetChoice turns pausing on again.
        SetEscapePauses(false);
    }
}

void MoveUnitsState::LeaveTargetChoice(bool deferEntry)
{
    const int32_t player = static_cast<int32_t>(Session().GetCurrentPlayer());
    PostEvent(SharedPtr<GameEvent>(new DeselectUnitsCommand(player, false)));
    PostEvent(SharedPtr<GameEvent>(new SelectMoveTargetCommand(player, false, 0)));
    // The reset is posted only if action targets exist; the two commands above go out in any case.
    if (Session().HasActionTargets())
    {
        PostEvent(SharedPtr<GameEvent>(new ResetSelectionCommand()));
    }
    RequestWaitForIdle();
    if (deferEntry)
    {
        RequestDeferEnter();
    }
    SetEscapePauses(true);
}

// The single place that posts a new amount. The flag singleUnitMove is true for amounts strictly
// between 1 and the maximum, and also for the amount preset on a taxi target.
void MoveUnitsState::PostAmount(uint32_t amount, bool singleUnitMove, bool mustPlaySound)
{
    PostEvent(SharedPtr<GameEvent>(new SetUnitsToMoveCommand(static_cast<int32_t>(Session().GetCurrentPlayer()),
                                                             static_cast<int32_t>(amount), singleUnitMove,
                                                             mustPlaySound)));
    RequestWaitForIdle();
}

int32_t MoveUnitsState::HandleInput(PickResult pick, int32_t row, int32_t column, bool click)
{
    MatchSession& session = Session();
    // F11 opens the debug menu where it is allowed, never online: its commands change the match on
    // this machine alone.
    if (Input()->IsActionPressed(kActionDebugMenu) && GetController()->GetGameMode() != kGameModeOnline &&
        Services().GetDebugMenuServices().IsDebugMenuAllowed())
    {
        RequestState(kInteractionDebugMenu);
        return 1;
    }
    // F12 opens the audio test under the same conditions.
    if (Input()->IsActionPressed(kActionAudioTest) && GetController()->GetGameMode() != kGameModeOnline &&
        Services().GetDebugMenuServices().IsDebugMenuAllowed())
    {
        RequestState(kInteractionAudioTest);
        return 1;
    }
    // Checked once per activation. If moving is disabled, kMoveUnavailable is applied just below,
    // and later calls then ignore tiles and amounts.
    if (m_firstUpdate)
    {
        if (!session.GetBuildMenu().IsActionEnabled(kActionMove))
        {
            m_requestedPhase = kMoveUnavailable;
        }
        m_firstUpdate = false;
    }
    // A phase requested by an earlier call is applied here and takes up this whole call, so no
    // pick is handled half-way between phases.
    if (m_requestedPhase != m_phase)
    {
        ApplyPhaseChange();
        return 1;
    }
    Tile* tile = pick == kPickTile ? FindPickedTile(session, row, column) : nullptr;
    const uint32_t current = session.GetCurrentPlayer();
    Player& player = *session.GetPlayer(current);

    if (m_phase == kMoveChooseSource)
    {
        if (click && tile != nullptr && CanPerformAction(session, *tile, kActionMove))
        {
            PostEvent(SharedPtr<GameEvent>(
                new SelectUnitsCommand(tile->GetOwner(), static_cast<int32_t>(tile->GetIndex()))));
            // Applied at once, as leaving the source choice needs no clean-up. The ways back from
            // the target choice wait for the next call instead.
            m_requestedPhase = kMoveChooseTarget;
            RequestWaitForIdle();
            ApplyPhaseChange();
            return 1;
        }
        return 0;
    }
    if (m_phase != kMoveChooseTarget)
    {
        return 0;
    }

    InteractionServices& services = Services();
    if (tile != nullptr)
    {
        if (click)
        {
            // A click confirms the target that an earlier hover stored in the player; the tile
            // under the click is not read here.
            Tile* target = player.GetTargetTile();
            Tile* source = player.GetSourceTile();
            const uint32_t amount = player.GetNumSoldiersToMove();
            // An amount of 0 never moves. A target outside the action targets gets through only if
            // the player has at least one active taxi.
            if (target != nullptr && source != nullptr && amount != 0 &&
                CanMoveSoldiers(static_cast<int32_t>(current), *source, *target, amount) &&
                (TargetEntry(session, *target) >= 0 || player.GetNumActiveTaxis() >= 1))
            {
                // A target outside the action targets goes on foot; the move's own check refuses it
                // when the rules do.
                const bool byCarrier = TargetEntry(session, *target) == kTargetByTaxi;
                // The carrier flag is taken from the action targets above, before this command to
                // reset them is posted.
                PostEvent(SharedPtr<GameEvent>(new ResetSelectionCommand()));
                PostEvent(SharedPtr<GameEvent>(new MoveUnitsCommand(static_cast<int32_t>(current), byCarrier)));
                RequestWaitForIdle();
            }
            services.PlayInterfaceCue(kDeselectCue);
            // Reached even when no move was posted, so a click on any tile ends the target choice.
            // The phase changes on the next call, which puts the clean-up commands behind the move
            // in the queue.
            m_requestedPhase = kMoveChooseSource;
        }
        else if (tile != player.GetTargetTile())
        {
            // Posted only when the hovered tile differs from the current target, so a resting
            // pointer sends nothing.
            PostEvent(SharedPtr<GameEvent>(
                new SelectMoveTargetCommand(static_cast<int32_t>(current), true, static_cast<int32_t>(tile->GetIndex()))));
            // A taxi target starts with as many soldiers as can move there, and without a sound
            // because the player pressed no amount key.
            if (TargetEntry(session, *tile) == kTargetByTaxi && player.GetSourceTile() != nullptr)
            {
                PostAmount(GetMovableSoldiers(static_cast<int32_t>(current), *player.GetSourceTile(), *tile), true,
                           false);
            }
            // Forgets a half-typed number, so a 1 typed for the previous tile does not join a
            // digit typed for this one.
            m_digitState = 0;
            RequestWaitForIdle();
            return 1;
        }
    }
    else if (pick == kPickNothing)
    {
        // Only kPickNothing gets here. Any other pick without a tile neither cancels the choice
        // nor clears the target.
        if (click)
        {
            services.PlayInterfaceCue(kDeselectCue);
            m_requestedPhase = kMoveChooseSource;
            return 0;
        }
        if (player.HasTargetTile())
        {
            PostEvent(SharedPtr<GameEvent>(new SelectMoveTargetCommand(static_cast<int32_t>(current), false, 0)));
            RequestWaitForIdle();
            return 1;
        }
    }
    if (player.HasTargetTile() && HandleAmountKeys())
    {
        return 1;
    }
    GameInput& input = *Input();
    if (input.IsActionReleased(kActionRightButton) || input.IsActionPressed(kActionEscape))
    {
        services.PlayInterfaceCue(InteractionServices::kUndoCue);
        m_requestedPhase = kMoveChooseSource;
    }
    return 0;
}

// Returns true only after posting an amount. A step key rules out the End and Home keys for this
// call, but the digits are still read if the step posted nothing.
bool MoveUnitsState::HandleAmountKeys()
{
    const MatchSession& session = Session();
    const int32_t current = static_cast<int32_t>(session.GetCurrentPlayer());
    const Player& player = *session.GetPlayer(static_cast<uint32_t>(current));
    const Tile* source = player.GetSourceTile();
    const Tile* target = player.GetTargetTile();
    if (source == nullptr || target == nullptr)
    {
        return false;
    }
    GameInput& input = *Input();
    const uint32_t amount = player.GetNumSoldiersToMove();
    const uint32_t maximum = GetMovableSoldiers(current, *source, *target);

    const float step = ReadAmountStep(input);

    if (step != 0.0f)
    {
        if (maximum >= 2)
        {
            // Clamped as a float, before the unsigned cast, so 3 with a step of -5 becomes 1 and
            // not a huge number. The result is not cut to the maximum; CanMoveSoldiers decides on
            // it.
            const float wanted = std::clamp(static_cast<float>(amount) + step, 1.0f,
                                            static_cast<float>(kMaximumStepAmount));
            const uint32_t next = static_cast<uint32_t>(wanted);
            if (!(next == 1 && amount == 1) && CanMoveSoldiers(current, *source, *target, next))
            {
                // With a maximum of 5, an amount of 3 passes true, while 1 and 5 pass false.
                PostAmount(next, next != 1 && next != maximum, true);
                return true;
            }
        }
    }
    else
    {
        if ((input.IsActionPressed(kActionMiddleButton) || input.IsActionPressed(kActionEnd)) && maximum > 1 &&
            maximum != amount)
        {
            PostAmount(maximum, false, true);
            return true;
        }
        if (input.IsActionPressed(kActionHome) && source->GetNumActiveSoldiers() != 0 && amount != 1)
        {
            PostAmount(1, false, true);
            return true;
        }
    }

    const int32_t digit = ReadLowestDigit(input);
    if (digit < 0)
    {
        return false;
    }
    // Digits build numbers up to 19. With 12 active soldiers and a maximum of 11, typing 1 gives 1
    // and waits; a following 2 makes 12, which is cut to 11. A leading 0 is ignored, but 0 after
    // that 1 gives 10.
    uint32_t wanted = 0;
    if (m_digitState == 0)
    {
        if (digit == 0)
        {
            return false;
        }
        m_firstDigit = digit;
        if (digit == 1 && source->GetNumActiveSoldiers() > 9)
        {
            // Stays set even if the amount is already 1 and nothing is posted below, so the second
            // digit still completes the number.
            m_digitState = 1;
        }
        // A digit above the maximum is lowered to it: 7 with a maximum of 4 gives 4.
        wanted = std::min(static_cast<uint32_t>(m_firstDigit), maximum);
    }
    else
    {
        wanted = std::min(10u + static_cast<uint32_t>(digit), maximum);
        m_digitState = 0;
    }
    if (wanted == amount || !CanMoveSoldiers(current, *source, *target, wanted))
    {
        return false;
    }
    PostAmount(wanted, wanted != 1 && wanted != maximum, true);
    return true;
}

void MoveUnitsState::OnOtherButton(const String& button)
{
    const MatchSession& session = Session();
    const int32_t current = static_cast<int32_t>(session.GetCurrentPlayer());
    const Player& player = *session.GetPlayer(static_cast<uint32_t>(current));
    const Tile* source = player.GetSourceTile();
    const Tile* target = player.GetTargetTile();
    if (source == nullptr || target == nullptr)
    {
        return;
    }
    const uint32_t amount = player.GetNumSoldiersToMove();
    if (button.EqualsText("btnMoveAmountDecrease"))
    {
        // Testing for more than 1 first keeps the unsigned subtraction from wrapping at 0. A
        // refused press plays a cue, whereas refused amount keys stay silent.
        if (amount > 1 && CanMoveSoldiers(current, *source, *target, amount - 1))
        {
            PostAmount(amount - 1, amount - 1 != 1, true);
        }
        else
        {
            Services().PlayInterfaceCue(kCannotCue);
        }
    }
    else if (button.EqualsText("btnMoveAmountIncrease"))
    {
        if (CanMoveSoldiers(current, *source, *target, amount + 1))
        {
            // The flag turns false on reaching the maximum: with 5 movable, going from 3 to 4
            // passes true and from 4 to 5 passes false.
            PostAmount(amount + 1, amount + 1 != GetMovableSoldiers(current, *source, *target), true);
        }
        else
        {
            Services().PlayInterfaceCue(kCannotCue);
        }
    }
}
