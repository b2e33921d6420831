#pragma once
// Actions that take a tile down: a harvest's collapse, a sequenced collapse and a chain collapse.
// Each marks the tile collapsing, waits for its moment, empties it and may start a chain: sequenced
// collapses of the neighbours that have exactly one layer left.

#include "Core/OwnedPtr.h"
#include "Core/PausableTimer.h"
#include "Core/Vector.h"
#include "events/GameAction.h"

#include <cstdint>

class HarvestSounds;
class MatchSession;
class Tile;
class TileNode;

// The common fields and steps of the three collapses.
class CollapseActionBase : public GameAction
{
public:
    explicit CollapseActionBase(int32_t tileIndex) : GameAction(true), m_tileIndex(tileIndex) {}

    int32_t GetTileIndex() const { return m_tileIndex; }
    uint32_t GetCollapseClip() const { return m_collapseClip; }
    uint32_t GetAssetClip() const { return m_assetClip; }
    const Vector<uint32_t>& GetChainIds() const { return m_chainIds; }

protected:
    // The start rule: a child lets later entries run and goes on; a top-level action needs the lock.
    bool StartCollapse();
    MatchSession& Session() const;
    // Null when the index is off the board.
    Tile* FindTile() const;
    TileNode* FindNode() const;
    bool IsCollapseClipOver() const;
    // The broken model and its clips, the HUD's tile info hidden, then the tile emptied.
    void BreakAndCollapse();
    void RemoveTileNode() const;
    void PlayShake(const char* clip, bool loop, bool evenWhilePlaying) const;
    void FadeShake(float seconds) const;
    void StopVibration() const;
    bool IsStandingAndDestructible() const;
    void ChooseVariant();
    // Posts a sequenced collapse child for every neighbour that joins the chain.
    void PostChain(bool randomDelays);
    bool IsChainFinished() const;
    bool IsChainGone() const;
    void RefreshIncome() const;

    HarvestSounds* m_sounds = nullptr;

private:
    int32_t m_tileIndex;
    uint32_t m_collapseClip = 0;
    uint32_t m_assetClip = 0;
    Vector<uint32_t> m_chainIds;
};

class TileCollapseAction : public CollapseActionBase
{
public:
    TileCollapseAction(int32_t tileIndex, int32_t faction, bool chain, float delay, bool delayed);
    ~TileCollapseAction() override;
    void Begin() override;
    void Update() override;

    int32_t GetFaction() const { return m_faction; }
    bool IsChain() const { return m_chain; }
    float GetDelay() const { return m_delay; }
    bool IsDelayed() const { return m_delayed; }
    int32_t GetStage() const { return m_stage; }

private:
    void Collapse();

    int32_t m_faction;
    bool m_chain;
    float m_delay;
    bool m_delayed;
    int32_t m_stage = 0;
    OwnedPtr<PausableTimer> m_stageTimer;
};

class SequencedCollapseAction : public CollapseActionBase
{
public:
    SequencedCollapseAction(int32_t tileIndex, bool chained, float delay);
    ~SequencedCollapseAction() override;
    void Begin() override;
    void Update() override;

    bool IsChained() const { return m_chained; }
    float GetDelay() const { return m_delay; }
    bool IsCollapsed() const { return m_collapsed; }

private:
    void Abort();
    void Collapse();

    bool m_chained;
    float m_delay;
    bool m_collapsed = false;
    OwnedPtr<PausableTimer> m_delayTimer;
};

class ChainCollapseAction : public CollapseActionBase
{
public:
    ChainCollapseAction(int32_t tileIndex, int32_t faction, bool final);
    void Begin() override;
    void Update() override;

    int32_t GetFaction() const { return m_faction; }
    bool IsFinal() const { return m_final; }

private:
    void End();

    int32_t m_faction;
    bool m_final;
    int32_t m_stage = 0;
};

// Hook 4 of the match's listeners when the action descends from a harvest of one tile, a shell or a
// power harvest: the collapsing tile, the tile that caused it, the cause's event type and the player.
void ReportCollapseCause(const GameAction& action, int32_t tileIndex, int32_t currentPlayer);
