#include "events/HarvestActions.h"

#include "Core/Random.h"
#include "events/ActionCommands.h"
#include "events/ActionFrameTimer.h"
#include "events/ActionScheduler.h"
#include "events/BoardAccess.h"
#include "events/BoardEvents.h"
#include "model/Board.h"
#include "model/HarvesterProperties.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"

namespace
{
// The tile clip kinds of a power harvest's drop: the faction's own-tile clip, the neighbour's one after it.
int32_t PowerHarvestDropClip(int32_t faction, bool neighbour)
{
    int32_t clip = 25;
    switch (faction)
    {
    case kFactionEmpire:
        clip = 29;
        break;
    case kFactionKangaroo:
        clip = 33;
        break;
    case kFactionPirates:
        clip = 37;
        break;
    default:
        break;
    }
    return clip + (neighbour ? 1 : 0);
}

int32_t FactionOfOwner(const MatchSession& session, const Tile& tile)
{
    const Player* owner = tile.HasOwner() ? FindSessionPlayer(session, tile.GetOwner()) : nullptr;
    return owner != nullptr ? owner->GetFaction() : kFactionNeutral;
}

Vector3 TilePlace(const Tile& tile)
{
    return Vector3(static_cast<float>(tile.GetPosition().column), 0.0f, static_cast<float>(tile.GetPosition().row));
}

bool AllFinished(const ActionScheduler& scheduler, const Vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
    {
        if (!scheduler.IsActionFinished(id))
        {
            return false;
        }
    }
    return true;
}

bool AllGone(const ActionScheduler& scheduler, const Vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
    {
        if (!scheduler.IsActionGone(id))
        {
            return false;
        }
    }
    return true;
}

// The start rule of the harvests: a child lets later entries run; a top-level action needs the lock.
bool StartHarvest(GameAction& action)
{
    if (action.HasParent())
    {
        action.LetLaterEntriesRun();
        return true;
    }
    return action.AcquireLock();
}
} // namespace

void HarvestTileAction::CollectHarvestTiles(MatchSession& session, Tile& harvester, int32_t player,
                                            Vector<uint32_t>& list)
{
    const Board& board = *session.GetBoard();
    list.PushBack(harvester.GetIndex());
    harvester.SetMarkedForDrop(true);
    for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
    {
        if (!board.HasNeighbour(&harvester, direction))
        {
            continue;
        }
        Tile* neighbour = board.GetNeighbour(&harvester, direction);
        if (neighbour->GetState() != kTileStanding || neighbour->IsMarkedForDrop() || !neighbour->IsDestructible() ||
            (neighbour->HasHarvester() && neighbour->HasOwner() && neighbour->GetOwner() == player))
        {
            continue;
        }
        list.PushBack(neighbour->GetIndex());
        neighbour->SetMarkedForDrop(true);
    }
}

void HarvestTileAction::Begin()
{
    if (!StartHarvest(*this))
    {
        return;
    }
    MatchSession& session = *GetOwner()->GetMatchSession();
    Tile* harvester = FindBoardTile(session, m_event.GetTileIndex());
    const int32_t current = static_cast<int32_t>(session.GetCurrentPlayer());
    // Only a standing tile of the current player with an active harvester harvests.
    if (harvester == nullptr || harvester->GetState() != kTileStanding || !harvester->HasHarvester() ||
        !harvester->IsHarvesterActive() || !harvester->HasOwner() || harvester->GetOwner() != current)
    {
        Finish();
        return;
    }
    m_sounds = GetEnclosingHarvestOrFireData(*this);
    if (m_sounds != nullptr)
    {
        m_sounds->PlayHarvestSound(kHarvestSoundHarvest, TilePlace(*harvester));
    }
    CollectHarvestTiles(session, *harvester, current, m_harvestList);
    m_collapsePending = harvester->GetNumLayers() == 1 ? 1 : 0;
    m_faction = FactionOfOwner(session, *harvester);
    m_ownDropId = PostChild(
        SharedPtr<GameEvent>(new TileLayerDropEvent(m_event.GetTileIndex(), m_faction, false, false)));
    m_dropIds.PushBack(m_ownDropId);
    MarkBegun();
}

void HarvestTileAction::PostNeighbourDrops(MatchSession& session)
{
    for (uint32_t i = 1; i < m_harvestList.Size(); ++i)
    {
        const uint32_t index = m_harvestList.At(i);
        m_dropIds.PushBack(PostChild(
            SharedPtr<GameEvent>(new TileLayerDropEvent(static_cast<int32_t>(index), m_faction, false, true))));
        if (session.GetBoard()->GetTile(index)->GetNumLayers() == 1)
        {
            m_collapsePending = 1;
        }
    }
    m_neighbourDropsPosted = 1;
}

bool HarvestTileAction::AreDropsFinished() const
{
    return AllFinished(*GetScheduler(), m_dropIds);
}

bool HarvestTileAction::AreDropsGone() const
{
    return AllGone(*GetScheduler(), m_dropIds);
}

void HarvestTileAction::Update()
{
    MatchSession& session = *GetOwner()->GetMatchSession();
    // No harvester model plays its clip yet: the clip counts as over at once.
    if (m_neighbourDropsPosted != 0 && m_collapsePending != 0)
    {
        if (m_sounds != nullptr)
        {
            m_sounds->StartRumble();
        }
        m_collapsePending = 0;
    }
    if (m_neighbourDropsPosted == 0)
    {
        PostNeighbourDrops(session);
    }
    if (!IsEffectFinished() && AreDropsFinished())
    {
        if (m_sounds != nullptr)
        {
            m_sounds->StopRumble();
        }
        const int32_t perLayer = GetTileCreditsPerLayer();
        const uint32_t credits = perLayer > 0 ? static_cast<uint32_t>(perLayer) : 0;
        Player& player = GetCurrentPlayerOf(session);
        for (uint32_t i = 0; i < m_harvestList.Size(); ++i)
        {
            player.SetCredits(player.GetCredits() + credits);
        }
        MarkEffectFinished();
    }
    const bool soundPlaying = m_sounds != nullptr && m_sounds->IsHarvestSoundPlaying(kHarvestSoundHarvest);
    if (IsEffectFinished() && !soundPlaying && AreDropsGone())
    {
        Finish();
    }
}

void AutoHarvestAction::Begin()
{
    if (!StartHarvest(*this))
    {
        return;
    }
    MatchSession& session = *GetOwner()->GetMatchSession();
    session.RecordCollapsedTiles();
    const Player& player = GetCurrentPlayerOf(session);
    Vector<Tile*> tiles;
    player.CollectHarvesterTiles(*session.GetBoard(), tiles);
    m_sounds.Setup(player.GetFaction(), tiles.Size() > 1);
    for (Tile* tile : tiles)
    {
        if (tile->IsHarvesterActive())
        {
            m_childIds.PushBack(
                PostChild(SharedPtr<GameEvent>(new HarvestTileEvent(static_cast<int32_t>(tile->GetIndex())))));
        }
    }
    MarkBegun();
}

void AutoHarvestAction::Update()
{
    m_sounds.UpdateRumble(GetOwner()->GetFrameSeconds());
    if (!IsEffectFinished() && AllFinished(*GetScheduler(), m_childIds))
    {
        const Board& board = *GetOwner()->GetMatchSession()->GetBoard();
        for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
        {
            board.GetTile(i)->SetMarkedForDrop(false);
        }
        MarkEffectFinished();
    }
    if (AllGone(*GetScheduler(), m_childIds))
    {
        Finish();
    }
}

ManualHarvestAction::ManualHarvestAction(ManualHarvestCommand& event) : GameAction(true), m_event(event) {}

ManualHarvestAction::~ManualHarvestAction() = default;

void ManualHarvestAction::Begin()
{
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    MatchSession& session = *GetOwner()->GetMatchSession();
    Tile* tile = session.HasBoard() ? FindBoardTile(session, m_event.GetTileId()) : nullptr;
    // The build menu's self-destruct rule: the current player's standing tile with an active harvester.
    if (tile == nullptr || !CanPerformAction(session, *tile, kActionSelfDestruct))
    {
        Finish();
        return;
    }
    m_allowed = true;
    m_harvestingPlayer = tile->GetOwner();
    m_faction = FactionOfOwner(session, *tile);
    tile->SetPowerHarvesting();
    session.RecordCollapsedTiles();
    session.GetPlayer(static_cast<uint32_t>(m_harvestingPlayer))->SetTargetTile(nullptr);
    m_sounds.Setup(m_faction, false);
    m_stageTimer = OwnedPtr<PausableTimer>(CreateActionTimer(*this));
    MarkBegun();
}

void ManualHarvestAction::Update()
{
    MatchSession& session = *GetOwner()->GetMatchSession();
    Tile& tile = *FindBoardTile(session, m_event.GetTileId());
    PausableTimer& timer = *m_stageTimer.Get();
    if (m_stage == 0)
    {
        const bool pumpGone = GetScheduler()->IsActionGone(m_lastPumpId);
        if (m_firstPump != 0 || (pumpGone && tile.GetState() == kTileStanding))
        {
            Pump(session, tile);
        }
        else if (pumpGone && tile.GetState() != kTileStanding)
        {
            // The tile went down by other means: nothing is left to pump or to damage.
            m_stage = 3;
        }
    }
    if (m_stage == 1)
    {
        timer.Tick();
        if (timer.GetTime() > GetHarvesterManualHarvestDropNeighboursWaitTime())
        {
            m_stage = 2;
            timer.SetRunning(false);
        }
    }
    if (m_stage == 2)
    {
        DamageNeighbours(session, tile, false, true);
        m_stage = 3;
    }
    if (m_stage == 3)
    {
        if (!IsEffectFinished() && AreDamageChildrenFinished() && GetScheduler()->IsActionFinished(m_lastPumpId))
        {
            m_sounds.StopRumble();
            RestoreNeighbours(session);
            LetLaterEntriesRun();
            MarkEffectFinished();
        }
        if (IsEffectFinished() && AreDamageChildrenGone())
        {
            Finish();
            return;
        }
    }
    m_sounds.UpdateRumble(GetOwner()->GetFrameSeconds());
}

void ManualHarvestAction::Pump(MatchSession& session, Tile& tile)
{
    if (tile.GetNumLayers() != 1)
    {
        m_lastPumpId = PostChild(
            SharedPtr<GameEvent>(new ChainCollapseEvent(static_cast<int32_t>(tile.GetIndex()), m_faction, false)));
        m_sounds.PlayHarvestSound(kHarvestSoundPower, TilePlace(tile));
    }
    m_firstPump = 0;
    if (tile.GetNumLayers() != 1)
    {
        return;
    }
    PausableTimer& timer = *m_stageTimer.Get();
    if (!timer.IsRunning())
    {
        m_sounds.PlayHarvestSound(kHarvestSoundPowerLast, TilePlace(tile));
        timer.SetRunning(true);
    }
    timer.Tick();
    // No harvester model plays the looping power-harvest clip yet; without it there is no loop to wait
    // for, and the impact comes at once (waiting for one would never end).
    const float clipTime = timer.GetTime();
    const float clipEnd = 0.0f;
    const bool impact =
        clipEnd <= 0.0f || IsPowerHarvestImpact(m_faction, clipTime, clipEnd, GetOwner()->GetFrameSeconds());
    if (!impact)
    {
        return;
    }
    timer.SetTime(0.0f);
    m_lastPumpId = PostChild(
        SharedPtr<GameEvent>(new ChainCollapseEvent(static_cast<int32_t>(tile.GetIndex()), m_faction, true)));
    ProtectNeighbours(session, tile);
    DamageNeighbours(session, tile, true, false);
    m_stage = 1;
    m_sounds.StartRumble();
}

void ManualHarvestAction::ProtectNeighbours(MatchSession& session, const Tile& tile)
{
    const Board& board = *session.GetBoard();
    m_protectedNeighbours.Resize(0);
    for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
    {
        if (!board.HasNeighbour(&tile, direction))
        {
            continue;
        }
        Tile* neighbour = board.GetNeighbour(&tile, direction);
        // Only tiles this harvest makes indestructible are listed, so the restore gives back no more.
        if (neighbour->GetState() == kTileStanding && neighbour->GetNumLayers() > 1 && neighbour->IsDestructible())
        {
            neighbour->SetDestructible(false);
            m_protectedNeighbours.PushBack(neighbour->GetIndex());
        }
    }
}

void ManualHarvestAction::RestoreNeighbours(MatchSession& session)
{
    for (uint32_t index : m_protectedNeighbours)
    {
        session.GetBoard()->GetTile(index)->SetDestructible(true);
    }
}

void ManualHarvestAction::DamageNeighbours(MatchSession& session, const Tile& tile, bool onlyOneLayer,
                                           bool skipOneLayer)
{
    const Board& board = *session.GetBoard();
    for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
    {
        if (!board.HasNeighbour(&tile, direction))
        {
            continue;
        }
        const Tile* neighbour = board.GetNeighbour(&tile, direction);
        if (neighbour->GetState() != kTileStanding || (onlyOneLayer && neighbour->GetNumLayers() != 1) ||
            (skipOneLayer && neighbour->GetNumLayers() == 1))
        {
            continue;
        }
        float delay = 0.0f;
        if (onlyOneLayer)
        {
            const FloatRange range = GetTileChainReactionCollapseDelay();
            delay = RandomFloat(range.minimum, range.maximum);
        }
        m_damageIds.PushBack(PostChild(SharedPtr<GameEvent>(new TileDamageEvent(
            static_cast<int32_t>(neighbour->GetIndex()), true, delay, PowerHarvestDropClip(m_faction, false)))));
    }
}

bool ManualHarvestAction::AreDamageChildrenFinished() const
{
    return AllFinished(*GetScheduler(), m_damageIds);
}

bool ManualHarvestAction::AreDamageChildrenGone() const
{
    return AllGone(*GetScheduler(), m_damageIds);
}
