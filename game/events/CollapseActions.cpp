#include "events/CollapseActions.h"

#include "Core/Random.h"
#include "events/ActionFrameTimer.h"
#include "events/ActionCommands.h"
#include "events/ActionScheduler.h"
#include "events/BoardAccess.h"
#include "events/BoardEvents.h"
#include "events/EventTypes.h"
#include "events/FireShellAction.h"
#include "events/HarvestActions.h"
#include "events/HarvestSounds.h"
#include "model/Board.h"
#include "model/CollapseAnimation.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "progress/GameEventListener.h"

namespace
{
float RandomChainDelay()
{
    const FloatRange range = GetTileChainReactionCollapseDelay();
    return RandomFloat(range.minimum, range.maximum);
}
} // namespace

void ReportCollapseCause(MatchController& controller, const GameAction& action, int32_t tileIndex,
                         int32_t currentPlayer)
{
    const ActionScheduler* scheduler = action.GetScheduler();
    GameEventListenerGroup* listeners = controller.GetListenerGroup();
    const MatchSession* session = controller.GetMatchSession();
    if (scheduler == nullptr || listeners == nullptr || session == nullptr)
    {
        return;
    }
    const uint32_t types[] = {kHarvestTileEvent, kFireShellCommand, kManualHarvestCommand};
    const SharedPtr<GameAction> ancestor = scheduler->FindAncestorOfTypes(action, types, 3);
    int32_t causeIndex = -1;
    uint32_t causeType = 0;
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
    const Tile* collapsed = FindBoardTile(*session, tileIndex);
    if (collapsed != nullptr)
    {
        listeners->OnTileCollapsed(*collapsed, FindBoardTile(*session, causeIndex), causeType, currentPlayer);
    }
}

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
    return *GetOwner()->GetMatchSession();
}

Tile* CollapseActionBase::FindTile() const
{
    return FindBoardTile(Session(), m_tileIndex);
}

bool CollapseActionBase::IsStandingAndDestructible() const
{
    const Tile* tile = FindTile();
    return tile != nullptr && tile->IsDestructible() && tile->GetState() == kTileStanding;
}

void CollapseActionBase::ChooseVariant()
{
    // Presentation only: no tile model is shown yet, so its rotation counts as 0.
    ChooseCollapseAnimation(Session(), *FindTile(), 0, m_collapseClip, m_assetClip);
}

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
        const float delay = randomDelays ? RandomChainDelay() : 0.0f;
        m_chainIds.PushBack(PostChild(SharedPtr<GameEvent>(
            new SequencedCollapseEvent(static_cast<int32_t>(neighbour->GetIndex()), true, delay))));
    }
}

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
    m_sounds = GetEnclosingHarvestOrFireData(*this);
    if (!IsStandingAndDestructible())
    {
        RefreshIncome();
        Finish();
        return;
    }
    ReportCollapseCause(*GetOwner(), *this, GetTileIndex(), static_cast<int32_t>(Session().GetCurrentPlayer()));
    FindTile()->SetCollapsing();
    ChooseVariant();
    m_stage = 0;
    m_stageTimer = OwnedPtr<PausableTimer>(CreateActionTimer(*this));
    m_stageTimer.Get()->SetRunning(true);
    MarkBegun();
}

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
        if (!IsEffectFinished())
        {
            MarkEffectFinished();
        }
        // No tile model plays a collapse clip yet, so only the chain is waited for.
        if (IsChainGone())
        {
            RefreshIncome();
            Finish();
        }
    }
    if (m_sounds != nullptr)
    {
        m_sounds->UpdateRumble(GetOwner()->GetFrameSeconds());
    }
}

void TileCollapseAction::Collapse()
{
    FindTile()->Collapse();
    if (m_chain)
    {
        PostChain(false);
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
    if (!IsStandingAndDestructible())
    {
        Abort();
        return;
    }
    FindTile()->SetCollapsing();
    m_delayTimer = OwnedPtr<PausableTimer>(CreateActionTimer(*this));
    m_delayTimer.Get()->SetRunning(true);
    MarkBegun();
}

void SequencedCollapseAction::Abort()
{
    RefreshIncome();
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
    if (m_collapsed)
    {
        if (!IsEffectFinished() && IsChainFinished())
        {
            MarkEffectFinished();
        }
        if (IsChainGone())
        {
            RefreshIncome();
            Finish();
        }
    }
}

void SequencedCollapseAction::Collapse()
{
    m_collapsed = true;
    ReportCollapseCause(*GetOwner(), *this, GetTileIndex(), static_cast<int32_t>(Session().GetCurrentPlayer()));
    ChooseVariant();
    FindTile()->Collapse();
    if (HarvestSounds* sounds = GetEnclosingHarvestOrFireData(*this))
    {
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
    ReportCollapseCause(*GetOwner(), *this, GetTileIndex(), static_cast<int32_t>(Session().GetCurrentPlayer()));
    if (!IsStandingAndDestructible())
    {
        End();
        return;
    }
    Tile& tile = *FindTile();
    tile.SetCollapsing();
    ChooseVariant();
    tile.Collapse();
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
    if (IsChainGone())
    {
        End();
        return;
    }
    if (m_sounds != nullptr)
    {
        m_sounds->UpdateRumble(GetOwner()->GetFrameSeconds());
    }
}

void ChainCollapseAction::End()
{
    RefreshIncome();
    Finish();
}
