/*
 * Runs four small actions against the match session: a debug change of the turn timer, a watch for
 * a departing player, a reset of the selection and a change of a player's focussed tile. The watch
 * finishes from Update, once its player has left or is no longer current; the other three do their
 * work in Begin and finish there. Where HasParent is tested, a child action goes on even if it
 * does not get the lock.
 */
#include "events/TimerActions.h"

#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/DebugEvents.h"
#include "events/MatchContext.h"
#include "events/SelectionCommands.h"
#include "events/TurnEvents.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

DebugTurnTimerAction::DebugTurnTimerAction(DebugTurnTimerEvent& event)
    : GameAction(false), m_event(event), m_mode(event.GetMode())
{
}

void DebugTurnTimerAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    // The range is tested while the mode is still signed, since -1 would turn into 4294967295 in
    // the cast.
    if (m_mode >= 0 && m_mode <= 2)
    {
        SessionOf(*this).ControlTurnTimer(static_cast<uint32_t>(m_mode), GetContext()->GetTimeLimit());
    }
    Finish();
}

void CheckEliminationAction::Begin()
{
    MarkEffectFinished();
    LetLaterEntriesRun();
    MarkBegun();
}

void CheckEliminationAction::Update()
{
    const Player* watched = PlayerOf(*this, m_event.GetPlayerIndex());
    if (watched == nullptr)
    {
        Finish();
        return;
    }
    if (watched->HasLeft())
    {
        const int32_t index = watched->GetIndex();
        // The departed player is passed as both the current and the eliminated one, and true marks
        // a departure, so EliminationAction neither clears tiles nor gives a bonus.
        GetScheduler()->StartEvent(SharedPtr<GameEvent>(new EliminationEvent(index, index, true)), 0);
        Finish();
    }
    else if (static_cast<uint32_t>(watched->GetIndex()) != SessionOf(*this).GetCurrentPlayer())
    {
        Finish();
    }
}

void ResetSelectionAction::Begin()
{
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    MatchSession& session = SessionOf(*this);
    BoardVisualsOf(*this).RefreshTargetHighlights();
    session.ClearActionTargets();
    session.ClearOutOfRangeTiles();
    Finish();
}

void FocusTileAction::Begin()
{
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    Player* player = PlayerOf(*this, m_event.GetPlayerId());
    Tile* tile = TileOf(*this, m_event.GetTileId());
    const int32_t type = m_event.GetTileFocusType();
    // A focus on a tile off the board is not a focus the rules know: only the clearing applies.
    if (player == nullptr || (type != Player::kNoFocus && tile == nullptr))
    {
        Finish();
        return;
    }
    // Read before the focus changes, because the old tile's highlight is refreshed only after the
    // player has stopped pointing to it.
    Tile* previous = player->GetFocussedTile();
    if (type != Player::kNoFocus)
    {
        player->SetFocussedTile(tile, type);
        SelectionOf(*this, player->GetIndex()).MoveIndicatorToFocus(tile->GetNumLayers(), 0.0f);
        if (TileNode* node = TileNodeOf(*this, tile))
        {
            node->RefreshActionHighlight();
        }
    }
    else
    {
        player->SetFocussedTile(nullptr, Player::kNoFocus);
    }
    if (previous != nullptr)
    {
        if (TileNode* node = TileNodeOf(*this, previous))
        {
            node->RefreshActionHighlight();
        }
    }
    Finish();
}
