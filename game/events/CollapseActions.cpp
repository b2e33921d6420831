/*
 * Takes tiles down over several updates: the tile is marked collapsing, later emptied by
 * BreakAndCollapse, and its node is removed once the clip is over and the chained children are
 * gone. The three actions share these steps but differ in timing: one waits for an impact and a
 * delay, one for a delay, and one empties the tile directly in Begin. ChooseVariant has to run
 * before BreakAndCollapse, which plays the clips it picked. Chains spread because PostChain posts
 * children with the chained flag set, and such a child calls PostChain for its own neighbours. The
 * stored child ids keep a parent open until its children are gone.
 */
#include "events/CollapseActions.h"

#include "Core/Random.h"
#include "events/ActionCommands.h"
#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/BoardEvents.h"
#include "events/Eliminations.h"
#include "events/EventTypes.h"
#include "events/FireShellAction.h"
#include "events/HarvestActions.h"
#include "events/HarvestSounds.h"
#include "Input/GameInput.h"
#include "model/Board.h"
#include "model/MatchClock.h"
#include "model/CollapseAnimation.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "progress/GameEventListener.h"
#include "ui/HudControl.h"
#include "world/LevelScene.h"
#include "world/TileNode.h"

namespace
{
float RandomChainDelay()
{
    const FloatPair range = GetTileChainReactionCollapseDelay();
    return RandomFloat(range.first, range.second);
}
} // namespace

void ReportCollapseCause(const GameAction& action, int32_t tileIndex, int32_t currentPlayer)
{
    const ActionScheduler* scheduler = action.GetScheduler();
    const MatchSession* session = FindSessionOf(action);
    if (scheduler == nullptr || session == nullptr)
    {
        return;
    }
    // The count passed below has to match this list, and a type added here also needs a branch of
    // its own, or its collapses end in the final return unreported.
    const uint32_t types[] = {kHarvestTileEvent, kFireShellCommand, kManualHarvestCommand};
    const SharedPtr<GameAction> ancestor = scheduler->FindAncestorOfTypes(action, types, 3);
    int32_t causeIndex = -1;
    uint32_t causeType = 0;
    // A missing ancestor needs no separate test: dynamic_cast on a null pointer gives null, so the
    // three branches fail and nothing is reported.
    if (auto* harvest = dynamic_cast<HarvestTileAction*>(ancestor.Get()))
    {
        causeIndex = harvest->GetEvent().GetTileIndex();
        causeType = kHarvestTileEvent;
    }
    else if (auto* fire = dynamic_cast<FireShellAction*>(ancestor.Get()))
    {
        causeIndex = fire->GetEvent().GetTargetTileId();
        causeType = kFireShellCommand;
    }
    else if (auto* power = dynamic_cast<ManualHarvestAction*>(ancestor.Get()))
    {
        causeIndex = power->GetEvent().GetTileId();
        causeType = kManualHarvestCommand;
    }
    else
    {
        return;
    }
    if (TileOf(action, tileIndex) != nullptr)
    {
        ListenersOf(action).OnCollapseCaused(tileIndex, causeIndex, causeType, currentPlayer);
    }
}

// On false the callers leave Begin at once, before touching the tile and without calling MarkBegun
// or Finish.
bool CollapseActionBase::StartCollapse()
{
    if (HasParent())
    {
        LetLaterEntriesRun();
        return true;
    }
    return AcquireLock();
}

MatchSession& CollapseActionBase::Session() const
{
    return SessionOf(*this);
}

Tile* CollapseActionBase::FindTile() const
{
    return TileOf(*this, m_tileIndex);
}

TileNode* CollapseActionBase::FindNode() const
{
    return TileNodeOf(*this, FindTile());
}

bool CollapseActionBase::IsCollapseClipOver() const
{
    // A removed node (or a match without a scene) has no clip left to play.
    LevelScene* scene = SceneOf(*this);
    if (scene == nullptr || !scene->HasTileNode(static_cast<uint32_t>(m_tileIndex)))
    {
        return true;
    }
    return scene->GetTileNodeSlot(static_cast<uint32_t>(m_tileIndex))->IsAnimationIdle(m_collapseClip);
}

// Needs a tile on the board, since FindTile is dereferenced without a test. Callers get here only
// after IsStandingAndDestructible has found the tile. The node is optional, so a match without a
// scene still empties its tile.
void CollapseActionBase::BreakAndCollapse()
{
    if (TileNode* node = FindNode())
    {
        node->BreakTile(m_collapseClip, m_assetClip);
    }
    HudOf(*this).SetTileInfoVisible(static_cast<uint32_t>(m_tileIndex), false);
    FindTile()->Collapse();
}

void CollapseActionBase::RemoveTileNode() const
{
    BoardVisualsOf(*this).RemoveTile(static_cast<uint32_t>(m_tileIndex));
}

// With evenWhilePlaying false a shake that is already running is left alone; with true the new
// clip is played over it.
void CollapseActionBase::PlayShake(const char* clip, bool loop, bool evenWhilePlaying) const
{
    CameraShake& shake = CameraShakeOf(*this);
    if (evenWhilePlaying || !shake.IsCameraShakePlaying())
    {
        shake.PlayCameraShake(clip, loop, 1.0f);
    }
}

void CollapseActionBase::FadeShake(float seconds) const
{
    CameraShakeOf(*this).FadeOutCameraShake(seconds);
}

void CollapseActionBase::StopVibration() const
{
    VibrationOf(*this).StopVibration();
}

bool CollapseActionBase::IsStandingAndDestructible() const
{
    const Tile* tile = FindTile();
    return tile != nullptr && tile->IsDestructible() && tile->GetState() == kTileStanding;
}

void CollapseActionBase::ChooseVariant()
{
    // Presentation only: it draws from the runtime generator and changes nothing on the board.
    const TileNode* node = FindNode();
    const uint32_t rotation = node != nullptr ? static_cast<uint32_t>(node->GetRotationSteps()) : 0;
    ChooseCollapseAnimation(Session(), *FindTile(), rotation, m_collapseClip, m_assetClip);
}

// Owners play no part in the choice, so a chain can cross from one player's land into another's.
// If the standing, destructible neighbours have 1, 2 and 1 layers, two children are posted and two
// ids stored. A neighbour may be posted by more than one collapsing tile; the child's Begin tests
// the tile again and aborts if it no longer stands.
void CollapseActionBase::PostChain(bool randomDelays)
{
    const Board& board = *Session().GetBoard();
    const Tile* tile = FindTile();
    for (uint32_t direction = 0; direction < Board::kNumDirections; ++direction)
    {
        if (!board.HasNeighbour(tile, direction))
        {
            continue;
        }
        const Tile* neighbour = board.GetNeighbour(tile, direction);
        if (!neighbour->IsDestructible() || neighbour->IsPowerHarvesting() ||
            neighbour->GetState() != kTileStanding || neighbour->GetNumLayers() != 1)
        {
            continue;
        }
        // Drawn anew for each neighbour, so that tiles posted together fall at different moments.
        const float delay = randomDelays ? RandomChainDelay() : 0.0f;
        m_chainIds.PushBack(PostChild(SharedPtr<GameEvent>(
            new SequencedCollapseEvent(static_cast<int32_t>(neighbour->GetIndex()), true, delay))));
    }
}

// True for an empty chain, as is IsChainGone. This test decides when a sequenced collapse marks
// its effect finished, while IsChainGone holds back the node's removal and Finish.
bool CollapseActionBase::IsChainFinished() const
{
    for (uint32_t id : m_chainIds)
    {
        if (!GetScheduler()->IsActionFinished(id))
        {
            return false;
        }
    }
    return true;
}

bool CollapseActionBase::IsChainGone() const
{
    for (uint32_t id : m_chainIds)
    {
        if (!GetScheduler()->IsActionGone(id))
        {
            return false;
        }
    }
    return true;
}

void CollapseActionBase::RefreshIncome() const
{
    Session().RefreshTurnIncome();
}

TileCollapseAction::TileCollapseAction(int32_t tileIndex, int32_t faction, bool chain, float delay, bool delayed)
    : CollapseActionBase(tileIndex), m_faction(faction), m_chain(chain), m_delay(delay), m_delayed(delayed)
{
}

TileCollapseAction::~TileCollapseAction() = default;

void TileCollapseAction::Begin()
{
    if (!StartCollapse())
    {
        return;
    }
    // Borrowed, not owned, and null when there is no enclosing harvest or shot, hence the tests
    // before its uses.
    m_sounds = GetEnclosingHarvestOrFireData(*this);
    if (!IsStandingAndDestructible())
    {
        // A tile that can't collapse still ends with the income refresh and the vibration stop of
        // a full run, so an effect started earlier is not left going.
        RefreshIncome();
        StopVibration();
        Finish();
        return;
    }
    ReportCollapseCause(*this, GetTileIndex(), static_cast<int32_t>(Session().GetCurrentPlayer()));
    // Marked now although the tile is emptied only after the impact time and the delay, so other
    // code can see in the meantime that it is on its way down.
    FindTile()->SetCollapsing();
    HudOf(*this).SetTileInfoVisible(static_cast<uint32_t>(GetTileIndex()), false);
    ChooseVariant();
    m_stage = 0;
    m_stageTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_stageTimer.Get()->SetRunning(true);
    MarkBegun();
}

// Stage 0 waits for the faction's impact time, stage 1 for m_delay counted from zero, and stage 2
// for the clip and the chain. With an impact time of 0.5 and a delay of 0.2 the tile falls no
// sooner than 0.7 seconds in; a late tick adds to that, because the reset drops the overshoot. The
// tests are not exclusive: with a delay of 0 one update goes from stage 0 through Collapse into
// stage 2.
void TileCollapseAction::Update()
{
    PausableTimer& timer = *m_stageTimer.Get();
    timer.Tick();
    if (m_stage == 0 && timer.GetTime() >= GetFactionImpactTime(m_faction))
    {
        m_stage = 1;
        timer.SetTime(0.0f);
    }
    if (m_stage == 1 && timer.GetTime() >= m_delay)
    {
        Collapse();
        timer.SetTime(0.0f);
    }
    if (m_stage == 2)
    {
        // Marked as soon as the tile is down, without waiting for the chain as
        // SequencedCollapseAction does.
        if (!IsEffectFinished())
        {
            MarkEffectFinished();
        }
        if (IsCollapseClipOver() && IsChainGone())
        {
            RemoveTileNode();
            if (!HasParent())
            {
                const MatchSession& session = Session();
                // The chain may have taken tiles from several owners, so the whole player list is
                // checked and not just one player. This comes before Finish, while the action can
                // still be passed on as the source.
                for (const SharedPtr<Player>* it = session.PlayersBegin(); it != session.PlayersEnd(); ++it)
                {
                    CheckPlayerElimination(SessionOf(*this), EventQueueOf(*this), (*it)->GetIndex(), this);
                }
            }
            RefreshIncome();
            StopVibration();
            Finish();
            return;
        }
    }
    if (m_sounds != nullptr)
    {
        m_sounds->UpdateRumble(ClockOf(*this)->GetFrameSeconds());
    }
}

void TileCollapseAction::Collapse()
{
    BreakAndCollapse();
    // A chain plays no shake here because its children start their own looped one.
    if (m_chain)
    {
        PostChain(false);
    }
    else
    {
        PlayShake("camshake_collapse", false, false);
    }
    if (m_sounds != nullptr)
    {
        m_sounds->PlayTileSound(kTileSoundSelfCollapse, Vector3());
    }
    m_stage = 2;
}

SequencedCollapseAction::SequencedCollapseAction(int32_t tileIndex, bool chained, float delay)
    : CollapseActionBase(tileIndex), m_chained(chained), m_delay(delay)
{
}

SequencedCollapseAction::~SequencedCollapseAction() = default;

void SequencedCollapseAction::Begin()
{
    if (!StartCollapse())
    {
        return;
    }
    if (TileNode* node = FindNode())
    {
        node->SetHighlightsEnabled(false);
    }
    if (!IsStandingAndDestructible())
    {
        Abort();
        return;
    }
    FindTile()->SetCollapsing();
    if (TileNode* node = FindNode())
    {
        node->HideAllHighlights();
    }
    m_delayTimer = OwnedPtr<PausableTimer>(CreateActionTimer(ClockOf(*this)));
    m_delayTimer.Get()->SetRunning(true);
    MarkBegun();
}

void SequencedCollapseAction::Abort()
{
    // A chained link that finds its tile gone still fades the shake, since an earlier link may
    // have left the looped clip running.
    RefreshIncome();
    if (m_chained)
    {
        FadeShake(0.3f);
    }
    Finish();
}

void SequencedCollapseAction::Update()
{
    if (!m_collapsed)
    {
        m_delayTimer.Get()->Tick();
        if (m_delay <= m_delayTimer.Get()->GetTime())
        {
            Collapse();
        }
    }
    // Deliberately not an else: a collapse made in this update gets its first check for the end in
    // the same update.
    if (m_collapsed)
    {
        if (!IsEffectFinished() && IsChainFinished())
        {
            MarkEffectFinished();
        }
        if (IsCollapseClipOver() && IsChainGone())
        {
            RemoveTileNode();
            RefreshIncome();
            if (m_chained)
            {
                FadeShake(0.3f);
            }
            Finish();
        }
    }
}

void SequencedCollapseAction::Collapse()
{
    m_collapsed = true;
    if (m_chained)
    {
        // The clip is looped, so its fade-out is started right away to give it an end. Playing it
        // over a running shake renews it with each link, and the shaking lasts while tiles keep
        // falling.
        PlayShake("camshake_sequenced_collapse", true, true);
        FadeShake(GetTileSequencedCamerashakeFadeoutDuration());
    }
    else
    {
        PlayShake("camshake_collapse", false, false);
    }
    // Comes before BreakAndCollapse, so that listeners are told while the tile still has its
    // contents.
    ReportCollapseCause(*this, GetTileIndex(), static_cast<int32_t>(Session().GetCurrentPlayer()));
    ChooseVariant();
    BreakAndCollapse();
    if (HarvestSounds* sounds = GetEnclosingHarvestOrFireData(*this))
    {
        // Relies on the clip ChooseVariant has just set: indices below
        // kFirstDirectionalTileAnimation get the self-collapse sound, that index and those above
        // it the side-collapse sound.
        sounds->PlayTileSound(GetCollapseClip() < kFirstDirectionalTileAnimation ? kTileSoundSelfCollapse
                                                                                  : kTileSoundSideCollapse,
                              Vector3());
    }
    if (m_chained)
    {
        PostChain(true);
    }
}

ChainCollapseAction::ChainCollapseAction(int32_t tileIndex, int32_t faction, bool final)
    : CollapseActionBase(tileIndex), m_faction(faction), m_final(final)
{
}

void ChainCollapseAction::Begin()
{
    if (!StartCollapse())
    {
        return;
    }
    m_sounds = GetEnclosingHarvestOrFireData(*this);
    // Reported before the standing test, unlike in the other two actions, so listeners also hear
    // of a tile that is already down.
    ReportCollapseCause(*this, GetTileIndex(), static_cast<int32_t>(Session().GetCurrentPlayer()));
    if (!IsStandingAndDestructible())
    {
        End();
        return;
    }
    if (TileNode* node = FindNode())
    {
        node->SetHighlightsEnabled(false);
    }
    FindTile()->SetCollapsing();
    HudOf(*this).SetTileInfoVisible(static_cast<uint32_t>(GetTileIndex()), false);
    ChooseVariant();
    BreakAndCollapse();
    // Without m_final no child is posted, the id list stays empty and the clip alone decides when
    // the action ends.
    if (m_final)
    {
        PostChain(false);
    }
    if (m_sounds != nullptr)
    {
        m_sounds->PlayTileSound(kTileSoundSelfCollapse, Vector3());
    }
    m_stage = 1;
    MarkBegun();
}

void ChainCollapseAction::Update()
{
    if (!IsEffectFinished())
    {
        MarkEffectFinished();
    }
    if (IsCollapseClipOver() && IsChainGone())
    {
        RemoveTileNode();
        End();
        return;
    }
    if (m_sounds != nullptr)
    {
        m_sounds->UpdateRumble(ClockOf(*this)->GetFrameSeconds());
    }
}

// Shared by the early exit in Begin and the normal end in Update, so the shake and the vibration
// stop on both paths.
void ChainCollapseAction::End()
{
    RefreshIncome();
    StopVibration();
    FadeShake(0.3f);
    Finish();
}
