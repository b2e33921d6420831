/*
 * Takes a shot in two phases, first choosing the cannon and then its target. HandleInput posts
 * commands and reads their outcome back from the player's source and target tiles on a later call,
 * so aiming moves on only once a posted target has been stored. A wanted phase goes into
 * m_requestedPhase and ApplyPhaseChange makes it current, which keeps the clean-up of the target
 * phase in one place for both cancelling and leaving.
 */
#include "match/TileActionStates.h"

#include "events/ActionCommands.h"
#include "events/SelectionCommands.h"
#include "match/InteractionServices.h"
#include "model/ActionTargetSet.h"
#include "model/ActionTargets.h"
#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"

namespace
{

const char* const kDeselectCue = "interface_cannonmode_deselect";

// With no action targets in the session no tile is in range, so aiming cannot move on to a shown
// target.
bool IsInRange(const MatchSession& session, const Tile& tile)
{
    const ActionTargetSet* targets = session.HasActionTargets() ? session.GetActionTargets() : nullptr;
    return targets != nullptr && targets->Contains(tile.GetIndex());
}

} // namespace

CannonModeState::CannonModeState(MatchController* controller, InteractionStateMachine& machine)
    : TileActionState(controller, machine, kActionShoot, false)
{
}

void CannonModeState::OnActivated()
{
    m_phase = kCannonChooseSource;
    m_requestedPhase = kCannonChooseSource;
    m_firstUpdate = true;
}

void CannonModeState::OnDeactivated()
{
    // Leaving goes through the ordinary phase change, so a cannon still selected is deselected
    // first.
    m_requestedPhase = kCannonLeft;
    ApplyPhaseChange(true);
}

bool CannonModeState::ApplyPhaseChange(bool onExit)
{
    if (m_requestedPhase == m_phase)
    {
        return false;
    }
    // Only the target phase has a selected cannon to undo; the other phases change without posting
    // anything.
    if (m_phase == kCannonChooseTarget)
    {
        PostEvent(SharedPtr<GameEvent>(new DeselectCannonCommand(CurrentPlayerId())));
        ResetSelectionIfTargetsShown();
        RequestWaitForIdle();
        if (onExit)
        {
            RequestDeferEnter();
        }
    }
    m_phase = m_requestedPhase;
    if (m_phase == kCannonChooseTarget)
    {
        m_aimMode = kAimAiming;
    }
    return true;
}

// Back to aiming: the new target (or none) and the cannon's own range again.
void CannonModeState::AimAt(int32_t targetTile, bool selectTarget)
{
    const int32_t player = CurrentPlayerId();
    PostEvent(SharedPtr<GameEvent>(new SelectCannonTargetCommand(player, selectTarget, targetTile)));
    RequestWaitForIdle();
    // The old target's range is cleared before the cannon's own range is posted, so the two do not
    // overlap.
    ResetSelectionIfTargetsShown();
    if (const Tile* source = CurrentPlayer().GetSourceTile())
    {
        PostEvent(SharedPtr<GameEvent>(
            new ShowRangeInfoCommand(player, static_cast<int32_t>(source->GetIndex()), kRangeCannon)));
    }
    m_aimMode = kAimAiming;
}

int32_t CannonModeState::HandleInput(PickResult pick, int32_t row, int32_t column, bool click)
{
    MatchSession& session = Session();
    // Availability is checked once per activation. In the unavailable phase no branch below
    // handles picks, and only cancel still works.
    if (m_firstUpdate)
    {
        if (!session.GetBuildMenu().IsActionEnabled(kActionShoot))
        {
            m_requestedPhase = kCannonUnavailable;
        }
        m_firstUpdate = false;
    }
    // A phase change uses up the whole call, so the same click cannot also act in the new phase.
    if (ApplyPhaseChange(false))
    {
        return 1;
    }
    if (m_phase == kCannonLeft)
    {
        return 0;
    }
    Tile* tile = PickedTile(pick, row, column);
    Player& player = CurrentPlayer();
    const int32_t current = CurrentPlayerId();

    if (m_phase == kCannonChooseSource)
    {
        if (click && tile != nullptr && CanPerformAction(session, *tile, kActionShoot))
        {
            PostEvent(SharedPtr<GameEvent>(
                new SelectCannonCommand(tile->GetOwner(), static_cast<int32_t>(tile->GetIndex()))));
            m_requestedPhase = kCannonChooseTarget;
            RequestWaitForIdle();
            // Applied at once rather than on the next call, so m_aimMode is already reset when
            // target choosing starts.
            ApplyPhaseChange(false);
            return 1;
        }
    }
    else if (m_phase == kCannonChooseTarget && m_aimMode == kAimAiming)
    {
        Tile* target = player.GetTargetTile();
        // This tests the stored target, not the tile under the pointer. Pointing at a tile posts
        // it as target below; a later call finds it here and shows its range if the cannon reaches
        // it.
        if (target != nullptr && IsInRange(session, *target))
        {
            ResetSelectionIfTargetsShown();
            PostEvent(SharedPtr<GameEvent>(
                new ShowRangeInfoCommand(current, static_cast<int32_t>(target->GetIndex()), kRangeHarvestChain)));
            m_aimMode = kAimTargetShown;
        }
        else if (tile != nullptr && tile != target)
        {
            PostEvent(SharedPtr<GameEvent>(
                new SelectCannonTargetCommand(current, true, static_cast<int32_t>(tile->GetIndex()))));
            RequestWaitForIdle();
        }
        else if (pick == kPickNothing && click)
        {
            Services().PlayInterfaceCue(kDeselectCue);
            // The next call applies this request and posts the deselection.
            m_requestedPhase = kCannonChooseSource;
        }
    }
    else if (m_phase == kCannonChooseTarget)
    {
        const Tile* source = player.GetSourceTile();
        const Tile* target = player.GetTargetTile();
        if (tile != nullptr && click)
        {
            // The stored target, whatever tile the pointer has reached by now.
            if (source != nullptr && target != nullptr)
            {
                PostEvent(SharedPtr<GameEvent>(new ResetSelectionCommand()));
                PostEvent(SharedPtr<GameEvent>(new FireShellCommand(
                    current, static_cast<int32_t>(source->GetIndex()), static_cast<int32_t>(target->GetIndex()))));
                RequestWaitForIdle();
            }
            Services().PlayInterfaceCue(kDeselectCue);
            SwitchToActionState(kActionMove);
        }
        else if (tile != nullptr && tile != target)
        {
            AimAt(static_cast<int32_t>(tile->GetIndex()), true);
        }
        else if (pick == kPickNothing)
        {
            // The 0 is a filler, as false says that no target is selected.
            AimAt(0, false);
        }
    }
    if (IsCancelPressed())
    {
        CancelToMove();
    }
    return 0;
}
