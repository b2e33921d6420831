/*
 * Applies debug edits directly to players and tiles and brings the scene nodes and the HUD into
 * line with them. The plain value edits do their work in Begin: take the lock, write, finish.
 * DebugTileStateAction handles the remaining events with one timer, and its Update branches on the
 * event type into a gradual raise, a delayed kill or a delayed single edit. An index that names no
 * tile or player changes nothing, yet the action still finishes, so a bad event can't leave it
 * hanging.
 */
#include "events/DebugActions.h"

#include "Core/MathsFunctions.h"
#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/DebugEvents.h"
#include "events/EventTypes.h"
#include "events/TurnEvents.h"
#include "model/Board.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

namespace
{
// Clamps before the cast: -5 gives 0 instead of wrapping to 4294967291.
uint32_t NonNegative(int32_t value)
{
    return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

// The static_casts are unchecked, so each event type has to be paired with its own class. An event
// without a tile, such as DebugKillPlayerEvent, gives -1, for which TileOf finds no tile.
int32_t TileIndexOf(const GameEvent& event)
{
    switch (event.GetEventType())
    {
    case kDebugBuildBarrackEvent:
        return static_cast<const DebugBuildBarrackEvent&>(event).GetTileIndex();
    case kDebugBuildCannonEvent:
        return static_cast<const DebugBuildCannonEvent&>(event).GetTileIndex();
    case kDebugBuildHarvesterEvent:
        return static_cast<const DebugBuildHarvesterEvent&>(event).GetTileIndex();
    case kDebugRaiseTileEvent:
        return static_cast<const DebugRaiseTileEvent&>(event).GetTileIndex();
    case kDebugRemoveBarrackEvent:
        return static_cast<const DebugRemoveBarrackEvent&>(event).GetTileIndex();
    case kDebugRemoveCannonEvent:
        return static_cast<const DebugRemoveCannonEvent&>(event).GetTileIndex();
    case kDebugRemoveHarvesterEvent:
        return static_cast<const DebugRemoveHarvesterEvent&>(event).GetTileIndex();
    case kDebugSetTileOwnerEvent:
        return static_cast<const DebugSetTileOwnerEvent&>(event).GetTileIndex();
    default:
        return -1;
    }
}

// Called after the tile has been changed, so that the node is rebuilt from the new values. Without
// a node there is nothing to redraw.
void Rebuild(const GameAction& action, const Tile* tile)
{
    if (TileNode* node = TileNodeOf(action, tile))
    {
        node->RebuildTile();
    }
}
} // namespace

void DebugCreditsAction::Begin()
{
    // Without the lock Begin returns with nothing changed and without finishing the action.
    if (!AcquireLock())
    {
        return;
    }
    if (Player* player = PlayerOf(*this, m_event.GetPlayerIndex()))
    {
        player->SetCredits(NonNegative(m_event.GetCredits()));
    }
    Finish();
}

void DebugShellsAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    Tile* tile = TileOf(*this, m_event.GetTileIndex());
    if (tile != nullptr && tile->HasCannon())
    {
        const uint32_t total = NonNegative(m_event.GetTotalShells());
        const uint32_t active = NonNegative(m_event.GetActiveShells());
        // The total moves first when it grows and last when it shrinks, so active never exceeds it.
        const bool grows = total >= tile->GetNumTotalShells();
        if (grows)
        {
            tile->SetNumTotalShells(total);
        }
        tile->SetNumActiveShells(active);
        if (!grows)
        {
            tile->SetNumTotalShells(total);
        }
        HudControl& hud = HudOf(*this);
        hud.SetTileActiveShells(tile->GetIndex(), active);
        hud.SetTileTotalShells(tile->GetIndex(), total);
    }
    Finish();
}

void DebugSoldiersAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    Tile* tile = TileOf(*this, m_event.GetTileIndex());
    if (tile != nullptr)
    {
        const uint32_t total = NonNegative(m_event.GetTotalSoldiers());
        const uint32_t active = NonNegative(m_event.GetActiveSoldiers());
        // The same order as for shells. Going from 3 total and 3 active to 8 and 6, the total
        // becomes 8 before the active count becomes 6; going from 8 and 6 to 3 and 2, the active
        // count drops to 2 first.
        const bool grows = total >= tile->GetNumTotalSoldiers();
        if (grows)
        {
            tile->SetNumTotalSoldiers(total);
        }
        tile->SetNumActiveSoldiers(active);
        if (!grows)
        {
            tile->SetNumTotalSoldiers(total);
        }
        HudControl& hud = HudOf(*this);
        hud.SetTileActiveSoldiers(tile->GetIndex(), active);
        hud.SetTileTotalSoldiers(tile->GetIndex(), total);
        // Comes after both counts are written, so the walker model is matched to the new numbers.
        if (TileNode* node = TileNodeOf(*this, tile))
        {
            node->SyncWalkerModel();
        }
    }
    Finish();
}

void DebugTileDestructibleAction::Begin()
{
    if (!AcquireLock())
    {
        return;
    }
    if (Tile* tile = TileOf(*this, m_event.GetTileIndex()))
    {
        tile->SetDestructible(m_event.IsDestructible());
    }
    Finish();
}

DebugTileStateAction::DebugTileStateAction(GameEvent& event) : GameAction(true), m_event(event) {}

void DebugTileStateAction::Begin()
{
    // A raise shows its effect from the first update on, so it takes the lock before it starts;
    // the delayed edits ask for theirs in Update.
    if (m_event.GetEventType() == kDebugRaiseTileEvent)
    {
        if (!AcquireLock())
        {
            return;
        }
        const Tile* tile = TileOf(*this, TileIndexOf(m_event));
        // Fixed once, so that every update animates towards the same height: a tile with 2 layers
        // aims at 3. The 0 for a missing tile goes unused, because Raise finishes before reading
        // it.
        m_newLayers = tile != nullptr ? tile->GetNumLayers() + 1 : 0;
    }
    m_timer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_timer->SetRunning(true);
    MarkBegun();
}

void DebugTileStateAction::Update()
{
    m_timer->Tick();
    const uint32_t type = m_event.GetEventType();
    if (type == kDebugRaiseTileEvent)
    {
        Raise();
        return;
    }
    const double time = static_cast<double>(m_timer->GetTime());
    if (type == kDebugKillPlayerEvent)
    {
        if (time > static_cast<double>(kWait))
        {
            KillPlayer(static_cast<const DebugKillPlayerEvent&>(m_event).GetPlayerIndex());
            Finish();
        }
        return;
    }
    if (time < static_cast<double>(kWait))
    {
        return;
    }
    // Giving a tile away needs no lock; every other edit waits for it.
    if (type != kDebugSetTileOwnerEvent && !AcquireLock())
    {
        return;
    }
    Apply();
    Finish();
}

void DebugTileStateAction::Apply()
{
    Tile* tile = TileOf(*this, TileIndexOf(m_event));
    if (tile == nullptr)
    {
        return;
    }
    // May be null; the board is edited all the same. Added buildings get a model placed on the
    // existing node, while removals and a new owner rebuild the whole tile.
    TileNode* node = TileNodeOf(*this, tile);
    switch (m_event.GetEventType())
    {
    case kDebugBuildBarrackEvent:
        tile->AddBarrack();
        tile->SetBarrackActive(true);
        if (node != nullptr)
        {
            node->AddBarrackModel();
        }
        break;
    case kDebugBuildCannonEvent:
        tile->AddCannon();
        tile->SetCannonActive(true);
        if (node != nullptr)
        {
            node->AddCannonModel();
        }
        break;
    case kDebugBuildHarvesterEvent:
        tile->AddHarvester();
        tile->SetHarvesterActive(true);
        if (node != nullptr)
        {
            node->AddHarvesterModel();
        }
        break;
    case kDebugRemoveBarrackEvent:
        tile->RemoveBarrack();
        Rebuild(*this, tile);
        break;
    case kDebugRemoveCannonEvent:
        tile->RemoveCannon();
        Rebuild(*this, tile);
        break;
    case kDebugRemoveHarvesterEvent:
    {
        tile->RemoveHarvester();
        Rebuild(*this, tile);
        break;
    }
    case kDebugSetTileOwnerEvent:
    {
        const int32_t owner = static_cast<const DebugSetTileOwnerEvent&>(m_event).GetPlayerIndex();
        // An owner index without a player leaves the tile as it was, so this edit can't be used to
        // make a tile ownerless.
        if (PlayerOf(*this, owner) != nullptr)
        {
            tile->SetOwner(owner);
            Rebuild(*this, tile);
        }
        break;
    }
    default:
        break;
    }
}

void DebugTileStateAction::Raise()
{
    Tile* tile = TileOf(*this, TileIndexOf(m_event));
    if (tile == nullptr)
    {
        Finish();
        return;
    }
    const float time = m_timer->GetTime();
    // Runs from -1 at the start to 0 at kWait: halfway through, 0.5 - 1 gives -0.5. The clamp
    // keeps a late update from going past 0.
    const float h = Clamp(time / kWait, 0.0f, 1.0f) - 1.0f;
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        node->SetTileHeight(m_newLayers, h);
    }
    MatchSession& session = SessionOf(*this);
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        // Several players may have their focus on this tile, so the search goes on after a match.
        // Their indicators get the same layers and offset as the node and rise along with it.
        if (session.GetPlayer(i)->GetFocussedTile() == tile)
        {
            SelectionOf(*this, static_cast<int32_t>(i)).MoveIndicatorToFocus(m_newLayers, h);
        }
    }
    // The board keeps the old layer count until the animation has ended; before that only the node
    // and the indicators move.
    if (static_cast<double>(time) > static_cast<double>(kWait))
    {
        tile->SetNumLayers(m_newLayers);
        Rebuild(*this, tile);
        Finish();
    }
}

void DebugTileStateAction::KillPlayer(int32_t index)
{
    Player* player = PlayerOf(*this, index);
    if (player == nullptr)
    {
        return;
    }
    const Board& board = *SessionOf(*this).GetBoard();
    HudControl& hud = HudOf(*this);
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        Tile& tile = *board.GetTile(i);
        if (!tile.HasOwner() || tile.GetOwner() != index)
        {
            continue;
        }
        // Emptied but still owned: the elimination clears the tiles.
        const uint32_t layers = tile.GetNumLayers();
        tile.SetCollapsing();
        hud.SetTileInfoVisible(i, false);
        tile.Collapse();
        tile.SetNumLayers(layers);
        tile.SetState(kTileStanding);
        tile.SetOwner(index);
        Rebuild(*this, &tile);
    }
    // The flag is set and the tiles are emptied before the event starts, so the elimination finds
    // both already done.
    player->SetKilled(true);
    GetScheduler()->StartEvent(SharedPtr<GameEvent>(new EliminationEvent(index, index, false)), 0);
}
