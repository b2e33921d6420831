/*
 * Carries out selection commands by changing the player's source, target and focussed tiles, then
 * bringing tile highlights, the HUD and the range display into line with them. Entering cannon or
 * unit mode posts a range-info command as a child and lasts until that child is gone. The
 * deselecting actions do their work in Begin; the target, source and range actions do theirs in a
 * single Update. Actions that drop or replace a tile read the old one first, because its node
 * needs updating too. The camera glide is separate: it touches no selection and runs over several
 * frames on its own timer.
 */
#include "events/SelectionActions.h"

#include "Core/MathsFunctions.h"
#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/SelectionCommands.h"
#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

namespace
{
void HighlightNode(const GameAction& action, const Tile* tile, int32_t kind)
{
    if (TileNode* node = TileNodeOf(action, tile))
    {
        node->UpdateActionHighlight(kind);
    }
}

// Unlike HighlightNode it names no action kind, so the node is left to work out its own highlight.
void RefreshNode(const GameAction& action, const Tile* tile)
{
    if (TileNode* node = TileNodeOf(action, tile))
    {
        node->RefreshActionHighlight();
    }
}
} // namespace

// The ids are copied, so Begin and Update work from these values and not from the event. Only the
// pointer to the sound name is kept, so the text must outlive the action; both subclasses pass
// string literals.
SelectModeAction::SelectModeAction(int32_t player, int32_t tile, const char* sound, int32_t rangeType,
                                   int32_t highlight)
    : GameAction(true), m_player(player), m_tile(tile), m_sound(sound), m_rangeType(rangeType),
      m_highlight(highlight)
{
}

void SelectModeAction::Begin()
{
    // A child action carries on even without the lock. A root action that fails to get it leaves
    // here with nothing changed and without MarkBegun.
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    Player* player = PlayerOf(*this, m_player);
    Tile* tile = TileOf(*this, m_tile);
    // Only a standing tile of the player's own can be the source of a move or a shot.
    if (player == nullptr || tile == nullptr || tile->GetState() != kTileStanding || !tile->HasOwner() ||
        tile->GetOwner() != m_player)
    {
        Finish();
        return;
    }
    PlayInterfaceSound(m_sound);
    // The target starts out as the source tile itself and stays so until a later command replaces
    // it.
    player->SetSourceTile(tile);
    player->SetTargetTile(tile);
    // The id of the posted child is kept because Update has no other way to tell when the range
    // display is done.
    m_rangeChild = PostChild(SharedPtr<GameEvent>(new ShowRangeInfoCommand(m_player, m_tile, m_rangeType)));
    HighlightNode(*this, tile, m_highlight);
    MarkBegun();
}

void SelectModeAction::Update()
{
    if (GetScheduler()->IsActionGone(m_rangeChild))
    {
        Finish();
    }
}

SelectCannonAction::SelectCannonAction(SelectCannonCommand& event)
    : SelectModeAction(event.GetPlayerId(), event.GetSourceTileId(), "interface_cannonmode_select", kRangeCannon,
                       kActionShoot),
      m_event(event)
{
}

SelectUnitsAction::SelectUnitsAction(SelectUnitsCommand& event)
    : SelectModeAction(event.GetPlayerId(), event.GetSourceTileId(), "interface_unitmode_select",
                       kRangeSoldierMovement, kActionMove),
      m_event(event)
{
}

void DeselectCannonAction::Begin()
{
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    if (player != nullptr)
    {
        // Both tiles are read before the record is cleared, or the nodes to refresh would be lost.
        // Straight after entering the mode they are the same tile, whose node is then simply
        // refreshed twice.
        Tile* source = player->GetSourceTile();
        Tile* target = player->GetTargetTile();
        player->SetFocussedTile(nullptr, Player::kNoFocus);
        player->SetSourceTile(nullptr);
        player->SetTargetTile(nullptr);
        for (Tile* tile : {source, target})
        {
            if (TileNode* node = TileNodeOf(*this, tile))
            {
                node->SetHighlightsEnabled(true);
                node->RefreshActionHighlight();
            }
        }
    }
    Finish();
}

// Ends unit mode in one step. The HUD and the walker model are put back while the source tile is
// still at hand; the player's record is cleared after that, and the board's highlights come last.
void DeselectUnitsAction::Begin()
{
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    if (player == nullptr)
    {
        Finish();
        return;
    }
    // The flag decides the sound and nothing else: the cleanup below is the same whether the move
    // was cancelled or not.
    if (m_event.GetIsMoveAttackCancelled())
    {
        PlayInterfaceSound("interface_unitmode_deselect");
    }
    Tile* source = player->GetSourceTile();
    HudControl& hud = HudOf(*this);
    hud.ClearMoveIndicatorTile();
    hud.SetMoveIndicatorVisible(false);
    if (source != nullptr)
    {
        hud.SetTileActiveSoldiers(source->GetIndex(), source->GetNumActiveSoldiers());
        hud.SetTileTotalSoldiers(source->GetIndex(), source->GetNumTotalSoldiers());
    }
    hud.SetMoveIndicatorNumUnits(0);
    if (TileNode* node = TileNodeOf(*this, source))
    {
        node->SyncWalkerModel();
    }
    SelectionOf(*this, player->GetIndex()).SetArrowVisible(false);
    player->SetSourceTile(nullptr);
    player->SetTargetTile(nullptr);
    // The two counts reset to different values: 0 soldiers prepared to move, but a chosen amount
    // of 1.
    player->SetNumSoldiersToMove(0);
    player->SetChosenSoldiersToMove(1);
    const Board& board = *SessionOf(*this).GetBoard();
    // Covers every standing tile, not just the old source, and switches highlights back on before
    // updating them.
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile* tile = board.GetTile(i);
        if (tile->GetState() == kTileStanding)
        {
            if (TileNode* node = TileNodeOf(*this, tile))
            {
                node->SetHighlightsEnabled(true);
                node->UpdateActionHighlight(kActionMove);
            }
        }
    }
    Finish();
}

void SelectCannonTargetAction::Update()
{
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    Tile* tile = TileOf(*this, m_event.GetTargetTileId());
    // A missing tile matters only when selecting; clearing the target ignores the tile id.
    if (player == nullptr || (m_event.GetSelectTarget() && tile == nullptr))
    {
        Finish();
        return;
    }
    Tile* focussed = player->GetFocussedTile();
    Tile* target = player->GetTargetTile();
    if (m_event.GetSelectTarget())
    {
        player->SetTargetTile(tile);
        // The focus type is read back from the player, so the focus moves to the new tile without
        // changing its type.
        player->SetFocussedTile(tile, player->GetTileFocusType());
        SelectionOf(*this, player->GetIndex()).MoveIndicatorToFocus(tile->GetNumLayers(), 0.0f);
        HighlightNode(*this, tile, kActionShoot);
    }
    else
    {
        player->SetFocussedTile(nullptr, Player::kNoFocus);
        player->SetTargetTile(nullptr);
    }
    // The old tiles come last, once the record holds the new choice. Going from tile 4, both
    // focussed and target, to tile 7: 7 is highlighted above, then 4 is updated twice here.
    HighlightNode(*this, focussed, kActionShoot);
    HighlightNode(*this, target, kActionShoot);
    Finish();
}

// The tile id that the command calls its target becomes the player's source tile; the player's
// target tile is left alone.
void SelectSourceTileAction::Update()
{
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    Tile* tile = TileOf(*this, m_event.GetTargetTileId());
    if (player == nullptr || (m_event.GetSelectTarget() && tile == nullptr))
    {
        Finish();
        return;
    }
    Tile* previous = player->GetSourceTile();
    if (m_event.GetSelectTarget())
    {
        player->SetSourceTile(tile);
        RefreshNode(*this, tile);
    }
    else
    {
        player->SetSourceTile(nullptr);
    }
    RefreshNode(*this, previous);
    Finish();
}

void ShowRangeInfoAction::Update()
{
    const Player* player = PlayerOf(*this, m_event.GetPlayerId());
    const Tile* tile = TileOf(*this, m_event.GetTileId());
    const int32_t type = m_event.GetRangeInfoType();
    // The bounds are inclusive and tested while the type is still signed, so a negative value
    // never reaches the unsigned cast. Type 0, the command's default, lies below unit mode's 1 and
    // shows nothing.
    if (player != nullptr && tile != nullptr && type >= static_cast<int32_t>(kRangeSoldierMovement) &&
        type <= static_cast<int32_t>(kRangeHarvestChain))
    {
        SessionOf(*this).ShowRangeInfo(tile->GetIndex(), static_cast<uint32_t>(type));
        // The session is told for any player, but the targets are drawn on the board only for the
        // human at this machine.
        if (player->IsLocalHuman())
        {
            BoardVisualsOf(*this).ShowActionTargets(tile->GetIndex(), type, player->GetIndex());
        }
    }
    Finish();
}

CameraMoveAction::CameraMoveAction(CameraMoveEvent& event) : GameAction(true), m_event(event) {}

void CameraMoveAction::Begin()
{
    if (HasParent())
    {
        LetLaterEntriesRun();
    }
    // The timer is created only past this point, and Update uses it without a check, so Update
    // must not run before a Begin that got through.
    if (!StartWhenLockFree())
    {
        return;
    }
    m_start = m_event.GetStartPosition();
    m_end = m_event.GetEndPosition();
    m_timer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_timer->SetRunning(true);
}

void CameraMoveAction::Update()
{
    m_timer->Tick();
    const float t = m_timer->GetTime();
    LevelScene* scene = SceneOf(*this);
    if (t < kDuration)
    {
        if (scene != nullptr)
        {
            // The factor 2 is 1 / kDuration and maps 0 to 0.5 s onto 0 to 1: at t = 0.25 the
            // easing gets 0.5. Change it together with kDuration.
            scene->SetCameraPosition(m_start + (m_end - m_start) * EaseInOut(0.0f, 1.0f, 2.0f * t, 3.0f));
        }
        return;
    }
    if (scene != nullptr)
    {
        // A frame that lands at t = 0.52 skips the easing and is placed here. Without a scene the
        // action still runs its time and finishes.
        scene->SetCameraPosition(m_end);
    }
    Finish();
}
