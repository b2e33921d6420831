/*
 * Carries out the player's choices of move target and of how many soldiers to move, or soldiers
 * and shells to build. The amount actions store the requested number, let the rules clamp it, and
 * use only the clamped result for sound and HUD. Changing the move amount also posts a target
 * selection as a child, because the arrow, indicator and battle forecast depend on the number.
 * That action waits for its child to leave the scheduler, while the others finish in a single
 * Update.
 */
#include "events/AmountActions.h"

#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/AmountCommands.h"
#include "events/SelectionCommands.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

namespace
{
// Move indicator types.
constexpr int32_t kIndicatorCapture = 0;
constexpr int32_t kIndicatorReinforce = 1;
constexpr int32_t kIndicatorAttackWins = 2;
constexpr int32_t kIndicatorAttackFails = 3;

// Turns -3 into 0 and leaves 5 as it is; a plain cast would make -3 a huge amount.
uint32_t NonNegative(int32_t value)
{
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

void HighlightMove(const GameAction& action, const Tile* tile)
{
    if (TileNode* node = TileNodeOf(action, tile))
    {
        node->UpdateActionHighlight(kActionMove);
    }
}

// The first state depends on whether more than one soldier is chosen, the second on whether the
// rules accept one more. With 3 chosen the first is "NotSet", and the second is too only if 4
// could move. The numbers come from the session's current player, not from the player of the
// event.
void RefreshMoveAmountButtons(const GameAction& action, HudControl& hud)
{
    const MatchSession& session = SessionOf(action);
    const uint32_t current = session.GetCurrentPlayer();
    const Player& player = *session.GetPlayer(current);
    const uint32_t n = player.GetNumSoldiersToMove();
    const bool more = player.HasSourceTile() && player.HasTargetTile() &&
                      CanMoveSoldiers(static_cast<int32_t>(current), *player.GetSourceTile(), *player.GetTargetTile(),
                                      n + 1);
    hud.SetMoveAmountButtons(n > 1 ? "NotSet" : "Unavailable", more ? "NotSet" : "Unavailable");
}

// The sound of an amount change, when asked for and the clamped number moved.
void PlayAmountSound(bool mustPlay, bool single, uint32_t old, uint32_t now, uint32_t requested)
{
    // A request that the clamp brings back to the old number stays silent, such as asking for more
    // at the maximum.
    if (!mustPlay || old == now)
    {
        return;
    }
    // Single steps compare the numbers: 4 to 5 plays the increase sound. A jump goes by the
    // request instead: 1 plays the minimum sound and any other value the maximum sound, even if
    // the clamp gave less than was asked.
    if (single)
    {
        PlayInterfaceSound(now < old ? "interface_unitmode_decrease_units" : "interface_unitmode_increase_units");
    }
    else
    {
        PlayInterfaceSound(requested == 1 ? "interface_unitmode_set_min_units" : "interface_unitmode_set_max_units");
    }
}
} // namespace

void SelectMoveTargetAction::Update()
{
    MatchSession& session = SessionOf(*this);
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    Tile* target = TileOf(*this, m_event.GetTargetTileId());
    // A missing target tile is an error only when selecting; clearing the selection needs no tile.
    if (player == nullptr || (m_event.GetSelectTarget() && target == nullptr))
    {
        Finish();
        return;
    }
    HudControl& hud = HudOf(*this);
    SelectionMarker& selection = SelectionOf(*this, player->GetIndex());
    Tile* source = player->GetSourceTile();
    // The old focus and target are kept before the setters overwrite them, because their
    // highlights are refreshed at the end too.
    Tile* previousFocus = player->GetFocussedTile();
    Tile* previousTarget = player->GetTargetTile();
    if (!m_event.GetSelectTarget())
    {
        hud.SetMoveIndicatorVisible(false);
        selection.SetArrowVisible(false);
        player->SetTargetTile(nullptr);
        player->SetFocussedTile(nullptr, Player::kNoFocus);
    }
    else
    {
        player->SetTargetTile(target);
        player->SetFocussedTile(target, player->GetTileFocusType());
        // The targets are checked for existence before the tile is looked up among them.
        const bool inTargets = session.HasActionTargets() && session.IsActionTarget(target->GetIndex());
        selection.MoveIndicatorToFocus(target->GetNumLayers(), 0.0f);
        // Every tile the move can reach shows the arrow.
        const bool arrow = target != source && source != nullptr && inTargets;
        selection.SetArrowVisible(arrow);
        // The arrow flag already includes a non-null source, so the source can be dereferenced
        // here.
        if (arrow)
        {
            selection.ShowArrow(source->GetIndex(), target->GetIndex());
        }
        // Clamped after the new target is stored and before the HUD count, the buttons and the
        // battle forecast read the number.
        ClampUnitsToMove(SessionOf(*this), player->GetIndex());
        hud.SetMoveIndicatorTile(target->GetIndex());
        hud.SetMoveIndicatorNumUnits(static_cast<int32_t>(player->GetNumSoldiersToMove()));
        RefreshMoveAmountButtons(*this, hud);
        bool visible = inTargets;
        const bool localAndCurrent =
            player->IsLocalHuman() && static_cast<uint32_t>(player->GetIndex()) == session.GetCurrentPlayer();
        int32_t type = kIndicatorCapture;
        // Mode 0 is the starting value for a local player whose turn it is, and 1 for anyone else.
        // An own tile then forces 0 and a losing attack forces 1; a winning attack or an unowned
        // tile keeps the starting value.
        int32_t arrowMode = localAndCurrent ? 0 : 1;
        if (target->HasOwner() && target->GetOwner() == player->GetIndex())
        {
            type = kIndicatorReinforce;
            arrowMode = 0;
            // The source tile is the player's own, but moving onto itself is no move, so the
            // indicator is hidden there.
            visible = visible && target != source;
        }
        else if (target->HasOwner())
        {
            // Forecasts the fight with the clamped number against all soldiers on the target;
            // nothing is changed in the match by showing the type.
            const BattleResult battle = ResolveBattle(player->GetNumSoldiersToMove(), target->GetNumTotalSoldiers());
            if (battle.outcome == kBattleDefenderHolds)
            {
                type = kIndicatorAttackFails;
                arrowMode = 1;
            }
            else
            {
                type = kIndicatorAttackWins;
            }
        }
        else
        {
            // An unowned tile shows the indicator only while it is standing.
            visible = visible && target->GetState() == kTileStanding;
        }
        selection.SetArrowMode(arrowMode);
        // The indicator is hidden for players who are not local humans, though the arrow and its
        // mode have been set for them as well.
        if (!player->IsLocalHuman())
        {
            visible = false;
        }
        hud.SetMoveIndicatorType(type);
        hud.SetMoveIndicatorVisible(visible);
        HighlightMove(*this, target);
    }
    // Refreshed after the player's tiles have changed. Either may be null, which HighlightMove
    // skips.
    HighlightMove(*this, previousFocus);
    HighlightMove(*this, previousTarget);
    Finish();
}

void SetUnitsToMoveAction::Update()
{
    // From the second Update on, only the child matters. The test is for its removal, so this
    // action outlasts the whole selection.
    if (m_childPosted)
    {
        if (GetScheduler()->IsActionGone(m_child))
        {
            Finish();
        }
        return;
    }
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    if (player == nullptr)
    {
        Finish();
        return;
    }
    // Read before the new choice is stored, so the sound can compare the amounts before and after.
    const uint32_t old = player->GetNumSoldiersToMove();
    const uint32_t requested = NonNegative(m_event.GetNumSoldiersToMove());
    player->SetChosenSoldiersToMove(requested);
    // With 4 chosen, 10 requested and a limit of 6, this returns 6, and the sound sees 4 become 6.
    const uint32_t now = ClampUnitsToMove(SessionOf(*this), player->GetIndex());
    PlayAmountSound(m_event.GetMustPlaySound(), m_event.GetSingleUnitMove(), old, now, requested);
    const Tile* target = player->GetTargetTile();
    // Without a target there is no arrow or indicator to bring up to date, so no child is needed.
    if (target == nullptr)
    {
        Finish();
        return;
    }
    // Selects the same target again, which recomputes the indicator, buttons and battle forecast
    // with the new amount.
    m_child = PostChild(SharedPtr<GameEvent>(
        new SelectMoveTargetCommand(player->GetIndex(), true, static_cast<int32_t>(target->GetIndex()))));
    m_childPosted = true;
}

void SetSoldiersToBuildAction::Update()
{
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    if (player != nullptr)
    {
        const uint32_t old = player->GetNumSoldiersToBuild();
        const uint32_t requested = NonNegative(m_event.GetNumSoldiersToBuild());
        player->SetChosenSoldiersToBuild(requested);
        // The stored request may exceed what the rules allow; the clamped number returned here is
        // what the sound and indicator use.
        const uint32_t now = ClampSoldiersToBuild(SessionOf(*this), player->GetIndex());
        PlayAmountSound(m_event.GetMustPlaySound(), m_event.GetSingleUnitBuild(), old, now, requested);
        HudControl& hud = HudOf(*this);
        // The amount is stored for any valid player, but the indicator appears only for a local
        // human and needs a focussed tile to stand on.
        if (player->IsLocalHuman() && player->HasFocussedTile())
        {
            hud.SetBuildWalkerIndicator(player->GetFocussedTile()->GetIndex(), now, true);
        }
    }
    Finish();
}

// Follows the same steps as the soldier amount: read the old number, store the request, clamp,
// then sound and indicator. An invalid player id changes nothing and the action still finishes.
void SetShellsToBuildAction::Update()
{
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    if (player != nullptr)
    {
        const uint32_t old = player->GetNumShellsToBuild();
        const uint32_t requested = NonNegative(m_event.GetNumShellsToBuild());
        player->SetChosenShellsToBuild(requested);
        const uint32_t now = ClampShellsToBuild(SessionOf(*this), player->GetIndex());
        PlayAmountSound(m_event.GetMustPlaySound(), m_event.GetSingleShellBuild(), old, now, requested);
        HudControl& hud = HudOf(*this);
        if (player->IsLocalHuman() && player->HasFocussedTile())
        {
            hud.SetBuildAmmoIndicator(player->GetFocussedTile()->GetIndex(), now, true);
        }
    }
    Finish();
}
