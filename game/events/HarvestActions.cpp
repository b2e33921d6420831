/*
 * Plays harvests as scheduled actions: Begin checks the rules and Update polls child actions by
 * id, first until they are finished, which releases the results, then until they are gone, which
 * ends the action. The automatic harvest posts a child for each active harvester; that child posts
 * layer drops for its own tile and the listed neighbours and pays credits for them. The power
 * harvest posts its collapses and damage itself, moving through stages 0 to 3. Child harvests
 * borrow the sounds of the enclosing action and share the drop marks on the tiles, which the
 * automatic harvest clears when its children have finished.
 */
#include "events/HarvestActions.h"

#include "Core/Random.h"
#include "events/ActionCommands.h"
#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/DropActions.h"
#include "events/Eliminations.h"
#include "Input/GameInput.h"
#include "model/Board.h"
#include "model/HarvesterProperties.h"
#include "model/MatchClock.h"
#include "model/MatchSession.h"
#include "model/FactionNames.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "progress/GameEventListener.h"
#include "ui/CameraControl.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

#include <cmath>

namespace
{
// The harvester's clips: the automatic harvest and the looping power harvest.
constexpr uint32_t kHarvestClip = 20;
constexpr uint32_t kPowerHarvestClip = 21;

// A tile without an owner, or whose owner is not found, counts as neutral, so callers get a
// faction to build names from in either case.
int32_t FactionOfOwner(const GameAction& action, const Tile& tile)
{
    const Player* owner = tile.HasOwner() ? PlayerOf(action, tile.GetOwner()) : nullptr;
    return owner != nullptr ? owner->GetFaction() : kFactionNeutral;
}

// Where the harvester stands: its model's node, or the tile's place without a scene.
Vector3 HarvesterPlace(const GameAction& action, const Tile& tile)
{
    if (const TileNode* node = TileNodeOf(action, &tile))
    {
        return node->GetWorldPosition();
    }
    if (const LevelScene* scene = SceneOf(action))
    {
        return scene->GetTileWorldPosition(tile);
    }
    return Vector3(static_cast<float>(tile.GetPosition().column), 0.0f, static_cast<float>(tile.GetPosition().row));
}

void PlayShakeUnlessPlaying(const GameAction& action, const String& clip, bool loop)
{
    CameraShakeOf(action).PlayCameraShakeUnlessPlaying(clip.Text(), loop);
}

// Joins the faction's name and the suffix into a clip name, so each faction needs its own clip for
// every suffix passed here.
String FactionShake(int32_t faction, const char* suffix)
{
    String name = GetFactionName(faction);
    name.Append(suffix);
    return name;
}

// Every standing tile's highlights switched on or off (and, when asked, recomputed).
void SetHighlightsOnStandingTiles(const GameAction& action, bool enabled, bool refresh)
{
    const Board& board = *SessionOf(action).GetBoard();
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        const Tile* tile = board.GetTile(i);
        if (tile->GetState() != kTileStanding)
        {
            continue;
        }
        if (TileNode* node = TileNodeOf(action, tile))
        {
            node->SetHighlightsEnabled(enabled);
            if (refresh)
            {
                node->RefreshActionHighlight();
            }
        }
    }
}

// Asked before starting an effect, so that an Update running every frame does not restart it, and
// before stopping, so that other effects are left alone.
bool IsVibrating(const GameAction& action, const char* effect)
{
    return VibrationOf(action).IsVibrationPlaying(effect);
}

void StopVibration(const GameAction& action)
{
    VibrationOf(action).StopVibration();
}

// An empty list counts as finished: an automatic harvest without an active harvester completes in
// its first Update instead of waiting.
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

// Guards the very end of an action, while AllFinished guards its results. Credits, for example,
// are paid when the drops are finished, but the action stays until they are gone. An empty list
// passes here too.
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

// The drop mark is what keeps harvests of the same turn apart. If harvesters A and B both border
// tile N and A begins first, A lists and marks N and B passes over it, so N loses one layer and is
// paid for once. The harvester goes in first, without a check; PostNeighbourDrops relies on that
// place.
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
        // The player's own harvester tiles are left out, since each is harvested by its own
        // action. A tile with another player's harvester, or with an ownerless one, is taken like
        // any other.
        if (neighbour->GetState() != kTileStanding || neighbour->IsMarkedForDrop() || !neighbour->IsDestructible() ||
            (neighbour->HasHarvester() && neighbour->HasOwner() && neighbour->GetOwner() == player))
        {
            continue;
        }
        list.PushBack(neighbour->GetIndex());
        neighbour->SetMarkedForDrop(true);
    }
}

// Leaves before changing anything when the lock is not granted. The rules are checked here and not
// only when the event is posted, because earlier actions may have changed the tile in between.
void HarvestTileAction::Begin()
{
    if (!StartHarvest(*this))
    {
        return;
    }
    MatchSession& session = SessionOf(*this);
    Tile* harvester = TileOf(*this, m_event.GetTileIndex());
    const int32_t current = static_cast<int32_t>(session.GetCurrentPlayer());
    // Only a standing tile of the current player with an active harvester harvests.
    if (harvester == nullptr || harvester->GetState() != kTileStanding || !harvester->HasHarvester() ||
        !harvester->IsHarvesterActive() || !harvester->HasOwner() || harvester->GetOwner() != current)
    {
        Finish();
        return;
    }
    // Borrowed from the enclosing action and possibly null, hence the check before each use.
    m_sounds = GetEnclosingHarvestOrFireData(*this);
    m_faction = FactionOfOwner(*this, *harvester);
    if (TileNode* node = TileNodeOf(*this, harvester))
    {
        node->PlayTileAnimation(kHarvestClip);
    }
    PlayShakeUnlessPlaying(*this, FactionShake(m_faction, "_camshake_harvest"), false);
    if (m_sounds != nullptr)
    {
        m_sounds->PlayHarvestSound(kHarvestSoundHarvest, HarvesterPlace(*this, *harvester));
    }
    CollectHarvestTiles(session, *harvester, current, m_harvestList);
    // One layer left means that this harvest's own drop takes the tile down. That is noted now,
    // while the count still includes the layer, and Update later turns it into a rumble.
    m_collapsePending = harvester->GetNumLayers() == 1 ? 1 : 0;
    m_ownDropId = PostChild(
        SharedPtr<GameEvent>(new TileLayerDropEvent(m_event.GetTileIndex(), m_faction, false, false)));
    m_dropIds.PushBack(m_ownDropId);
    if (IsCurrentPlayerLocalHuman(*this))
    {
        PlayVibration(*this, "vibration_effect_auto_harvest");
    }
    MarkBegun();
}

// Starts at 1 because entry 0 is the harvester itself, whose drop Begin has already posted. A
// neighbour on its last layer also asks for the rumble, even if the harvester's own tile stays up.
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

// Runs two things side by side: the clip, which times vibration and rumble, and the drops, which
// decide payment and the end. Without a tile node the first part is skipped and the harvest still
// completes.
void HarvestTileAction::Update()
{
    MatchSession& session = SessionOf(*this);
    const bool localHuman = IsCurrentPlayerLocalHuman(*this);
    LevelScene* scene = SceneOf(*this);
    if (scene != nullptr && scene->HasTileNode(static_cast<uint32_t>(m_event.GetTileIndex())))
    {
        const TileNode& node = *scene->GetTileNodeSlot(static_cast<uint32_t>(m_event.GetTileIndex()));
        const float remaining = node.GetAnimationEndTime(kHarvestClip) - node.GetAnimationTime(kHarvestClip);
        // The impact effect takes over near the end of the clip. With an end time of 2.0 and a
        // clip time of 1.7, 0.3 remains, which is below 0.4, so it starts.
        if (localHuman && remaining < 0.4f && !IsVibrating(*this, "vibration_effect_harvester_impact"))
        {
            PlayVibration(*this, "vibration_effect_harvester_impact");
        }
        if (node.IsAnimationIdle(kHarvestClip))
        {
            if (localHuman && (IsVibrating(*this, "vibration_effect_harvester_impact") ||
                               IsVibrating(*this, "vibration_effect_auto_harvest")))
            {
                StopVibration(*this);
            }
            // Waits for the neighbour drops because they can still set the pending flag. As they
            // are posted further down, the rumble starts in the second Update at the earliest.
            // Clearing the flag keeps it to one start.
            if (m_neighbourDropsPosted != 0 && m_collapsePending != 0)
            {
                if (m_sounds != nullptr)
                {
                    m_sounds->StartRumble();
                }
                m_collapsePending = 0;
            }
        }
    }
    // Has to come before the finished check below: otherwise the harvester's own drop alone could
    // satisfy it, and the credits would be paid before the neighbours had lost their layers.
    if (m_neighbourDropsPosted == 0)
    {
        PostNeighbourDrops(session);
    }
    // MarkEffectFinished closes this block, so the credits are paid once, however many further
    // Updates the action waits for its sound and drops.
    if (!IsEffectFinished() && AreDropsFinished())
    {
        if (m_sounds != nullptr)
        {
            m_sounds->StopRumble();
        }
        const int32_t perLayer = GetTileCreditsPerLayer();
        // A negative setting pays nothing; cast directly to unsigned, it would become a huge sum.
        const uint32_t credits = perLayer > 0 ? static_cast<uint32_t>(perLayer) : 0;
        Player& player = *session.GetPlayer(session.GetCurrentPlayer());
        // Pays once per listed tile, the harvester included: one harvester with four neighbours at
        // 10 credits a layer earns 50.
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

// Sets up the sounds before posting the children, which borrow them. Highlights go off for the
// length of the harvest and come back in Update once the children have finished.
void AutoHarvestAction::Begin()
{
    if (!StartHarvest(*this))
    {
        return;
    }
    MatchSession& session = SessionOf(*this);
    session.RecordCollapsedTiles();
    const uint32_t current = session.GetCurrentPlayer();
    const Player& player = *session.GetPlayer(current);
    Vector<Tile*> tiles;
    player.CollectHarvesterTiles(*session.GetBoard(), tiles);
    ListenersOf(*this).OnAutoHarvestStarting(static_cast<int32_t>(current));
    // Counts all the collected tiles, before the active check below. With more than one, the
    // harvest sound is played once at the listener instead of at each tile.
    m_sounds.Setup(player.GetFaction(), tiles.Size() > 1);
    for (Tile* tile : tiles)
    {
        if (tile->IsHarvesterActive())
        {
            m_childIds.PushBack(
                PostChild(SharedPtr<GameEvent>(new HarvestTileEvent(static_cast<int32_t>(tile->GetIndex())))));
        }
    }
    SetHighlightsOnStandingTiles(*this, false, false);
    MarkBegun();
}

void AutoHarvestAction::Update()
{
    ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    m_sounds.UpdateRumble(ClockOf(*this)->GetFrameSeconds());
    // The marks stay until all the children have finished. Cleared earlier, they would let a
    // harvest that begins late list a tile which another one has already taken.
    if (!IsEffectFinished() && AllFinished(*GetScheduler(), m_childIds))
    {
        const MatchSession& session = SessionOf(*this);
        const Board& board = *session.GetBoard();
        for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
        {
            board.GetTile(i)->SetMarkedForDrop(false);
        }
        MarkEffectFinished();
        ListenersOf(*this).OnAutoHarvestDone(static_cast<int32_t>(session.GetCurrentPlayer()));
        SetHighlightsOnStandingTiles(*this, true, false);
    }
    if (AllGone(*GetScheduler(), m_childIds))
    {
        Finish();
    }
}

ManualHarvestAction::ManualHarvestAction(ManualHarvestCommand& event) : GameAction(true), m_event(event) {}

ManualHarvestAction::~ManualHarvestAction() = default;

// A refused harvest finishes here with m_allowed still false, which is how callers tell it from
// one that ran.
void ManualHarvestAction::Begin()
{
    // Unlike the other harvests, a child also tries for the lock, but only a top-level action is
    // held back when it fails. Later entries are let go in stage 3, not here.
    if (!AcquireLock() && !HasParent())
    {
        return;
    }
    MatchSession& session = SessionOf(*this);
    Tile* tile = TileOf(*this, m_event.GetTileId());
    // The build menu's self-destruct rule: the current player's standing tile with an active harvester.
    if (tile == nullptr || !CanPerformAction(session, *tile, kActionSelfDestruct))
    {
        Finish();
        return;
    }
    m_allowed = true;
    m_harvestingPlayer = tile->GetOwner();
    m_faction = FactionOfOwner(*this, *tile);
    tile->SetPowerHarvesting();
    session.RecordCollapsedTiles();
    session.GetPlayer(static_cast<uint32_t>(m_harvestingPlayer))->SetTargetTile(nullptr);
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        node->HideAllHighlights();
    }
    // A power harvest has one harvester, so its sounds play at the tile and can follow it.
    m_sounds.Setup(m_faction, false);
    m_stageTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    MarkBegun();
}

// Stage 0 pumps layers off, stage 1 waits after the last impact, stage 2 damages the taller
// neighbours and stage 3 winds down. The stages are separate checks in rising order, not a switch,
// so one Update can run through several: when the wait in stage 1 ends, the neighbours are damaged
// and stage 3 is entered in the same call.
void ManualHarvestAction::Update()
{
    MatchSession& session = SessionOf(*this);
    Tile& tile = *TileOf(*this, m_event.GetTileId());
    PausableTimer& timer = *m_stageTimer.Get();
    const bool localHuman = IsCurrentPlayerLocalHuman(*this);
    if (!IsEffectFinished() && localHuman)
    {
        ScrollCameraDuring(*this, kCameraScroll | kCameraViewSwitch);
    }
    if (m_stage == 0)
    {
        const bool pumpGone = GetScheduler()->IsActionGone(m_lastPumpId);
        // Each pump waits until the previous collapse is gone, so the layers come off one at a
        // time. The first pump has no predecessor and goes ahead without asking the scheduler.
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
    // Checked again because Pump may just have moved on to stage 1, and then the pumping vibration
    // must not be started once more.
    if (m_stage == 0 && localHuman)
    {
        if (tile.GetNumLayers() > 0)
        {
            const TileNode* node = TileNodeOf(*this, &tile);
            const float time = node != nullptr ? node->GetAnimationTime(kPowerHarvestClip) : 0.0f;
            const float end = node != nullptr ? node->GetAnimationEndTime(kPowerHarvestClip) : 0.0f;
            // The clip loops while its time keeps growing, so whole loops are taken off. Time 5.3
            // with an end of 2.5 has passed two loops, leaving phase 0.3, which is below 0.4 and
            // picks the impact effect.
            const float phase = end > 0.0f ? time - std::floor(time / end) * end : 0.0f;
            PlayVibration(*this, phase < 0.4f ? "vibration_effect_harvester_impact" : "vibration_effect_manual_harvest");
        }
        else if (IsVibrating(*this, "vibration_effect_harvester_impact") ||
                 IsVibrating(*this, "vibration_effect_manual_harvest"))
        {
            StopVibration(*this);
        }
    }
    // The timer was set back to zero at the impact, so the wait is measured from there.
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
        // Takes the neighbours with more than one layer; those with a single layer were already
        // hit at the impact.
        DamageNeighbours(session, tile, false, true);
        m_stage = 3;
    }
    if (m_stage == 3)
    {
        // Waits for the last pump as well as the damage, because no neighbour may have been
        // damaged and the empty list would pass at once. The effect mark keeps this block to a
        // single run.
        if (!IsEffectFinished() && AreDamageChildrenFinished() && GetScheduler()->IsActionFinished(m_lastPumpId))
        {
            m_sounds.StopRumble();
            CheckEliminations(SessionOf(*this), EventQueueOf(*this), this);
            CameraShakeOf(*this).FadeOutCameraShake(0.3f);
            if (localHuman)
            {
                StopVibration(*this);
            }
            // The neighbours become destructible again before later entries may run, so that those
            // find the board without this harvest's temporary protection.
            RestoreNeighbours(session);
            LetLaterEntriesRun();
            MarkEffectFinished();
            ListenersOf(*this).OnPowerHarvest(static_cast<int32_t>(session.GetCurrentPlayer()));
        }
        // A tile that outlived its last pump (an indestructible one) keeps its node: nothing waits for it.
        LevelScene* scene = SceneOf(*this);
        const bool nodeGone =
            scene == nullptr || !scene->HasTileNode(tile.GetIndex()) || tile.GetState() == kTileStanding;
        if (IsEffectFinished() && nodeGone && AreDamageChildrenGone())
        {
            Finish();
            return;
        }
    }
    // Keeps the power sounds at the model's current place. Once the node is gone they stay where
    // they last were.
    for (int32_t kind : {kHarvestSoundPower, kHarvestSoundPowerLast})
    {
        if (m_sounds.IsHarvestSoundPlaying(kind) && TileNodeOf(*this, &tile) != nullptr)
        {
            m_sounds.SetHarvestSoundPosition(kind, HarvesterPlace(*this, tile));
        }
    }
    m_sounds.UpdateRumble(ClockOf(*this)->GetFrameSeconds());
}

// With more than one layer, posts an ordinary collapse straight away. On the last layer it is
// called again in each Update until the clip reaches its impact, and only then posts the final
// collapse and moves to stage 1. A tile of three layers thus gets two ordinary collapses and one
// final one.
void ManualHarvestAction::Pump(MatchSession& session, Tile& tile)
{
    TileNode* node = TileNodeOf(*this, &tile);
    if (tile.GetNumLayers() != 1)
    {
        m_lastPumpId = PostChild(
            SharedPtr<GameEvent>(new ChainCollapseEvent(static_cast<int32_t>(tile.GetIndex()), m_faction, false)));
        m_sounds.PlayHarvestSound(kHarvestSoundPower, HarvesterPlace(*this, tile));
    }
    if (m_firstPump != 0)
    {
        if (node != nullptr)
        {
            node->PlayTileAnimation(kPowerHarvestClip);
        }
        m_firstPump = 0;
    }
    if (tile.GetNumLayers() == 1)
    {
        PausableTimer& timer = *m_stageTimer.Get();
        // The running timer also serves as the note that the last-pump sound has been started;
        // without it, every waiting Update would ask for the sound again.
        if (!timer.IsRunning())
        {
            m_sounds.PlayHarvestSound(kHarvestSoundPowerLast, HarvesterPlace(*this, tile));
            timer.SetRunning(true);
        }
        timer.Tick();
        // Without a loaded power-harvest clip there is no loop whose impact could be waited for (the
        // wait would never end): the impact comes at once.
        const float clipEnd = node != nullptr ? node->GetAnimationEndTime(kPowerHarvestClip) : 0.0f;
        const float clipTime = node != nullptr ? node->GetAnimationTime(kPowerHarvestClip) : 0.0f;
        if (clipEnd <= 0.0f || IsPowerHarvestImpact(m_faction, clipTime, clipEnd, ClockOf(*this)->GetFrameSeconds()))
        {
            // The timer has been running since the wait for the impact began. Going back to zero
            // keeps that stretch out of the stage 1 delay.
            timer.SetTime(0.0f);
            m_lastPumpId = PostChild(
                SharedPtr<GameEvent>(new ChainCollapseEvent(static_cast<int32_t>(tile.GetIndex()), m_faction, true)));
            // Splits the standing neighbours by height. Given one neighbour with 1 layer and one
            // with 3, the first is damaged now after a random delay, while the second is made
            // indestructible if it was not already, and is damaged in stage 2 without a delay.
            ProtectNeighbours(session, tile);
            DamageNeighbours(session, tile, true, false);
            m_stage = 1;
            m_sounds.StartRumble();
        }
    }
    PlayShakeUnlessPlaying(*this, FactionShake(m_faction, "_camshake_powerharvest"), false);
}

// The list starts empty and holds tile indices, which RestoreNeighbours uses to find the same
// tiles again in stage 3.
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

// Does not look at the state of the tiles: one that has fallen in the meantime also gets its flag
// back.
void ManualHarvestAction::RestoreNeighbours(MatchSession& session)
{
    for (uint32_t index : m_protectedNeighbours)
    {
        session.GetBoard()->GetTile(index)->SetDestructible(true);
    }
}

// Called twice per harvest with opposite filters: onlyOneLayer at the impact, skipOneLayer in
// stage 2. Fallen neighbours are passed over in both. The ids of both rounds gather in
// m_damageIds, on which stage 3 waits.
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
        // Each single-layer neighbour draws its own delay, so they need not all fall at the same
        // moment. The shake started here loops and goes on until stage 3 fades it out.
        if (onlyOneLayer)
        {
            const FloatPair range = GetTileChainReactionCollapseDelay();
            delay = RandomFloat(range.first, range.second);
            CameraShakeOf(*this).PlayCameraShakeUnlessPlaying("camshake_sequenced_collapse", true);
        }
        m_damageIds.PushBack(PostChild(SharedPtr<GameEvent>(
            new TileDamageEvent(static_cast<int32_t>(neighbour->GetIndex()), true, delay,
                                static_cast<int32_t>(GetPowerHarvestDropClip(m_faction, false))))));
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
