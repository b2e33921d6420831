#pragma once
// Actions that take a tile down: a plain collapse, a sequenced collapse and a chain collapse.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

#include <cstdint>

class TileCollapseAction : public GameAction
{
public:
    TileCollapseAction(int32_t tileIndex, int32_t faction, bool chain, float delay, bool delayed)
        : GameAction(true), m_tileIndex(tileIndex), m_faction(faction), m_chain(chain), m_delay(delay),
          m_delayed(delayed)
    {
    }
    void Begin() override { StartWhenLockFree(); }

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsChain() const { return m_chain; }
    float GetDelay() const { return m_delay; }
    bool IsDelayed() const { return m_delayed; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_chain;
    float m_delay;
    bool m_delayed;
};

class SequencedCollapseAction : public GameAction
{
public:
    SequencedCollapseAction(int32_t tileIndex, bool chained, float delay)
        : GameAction(true), m_tileIndex(tileIndex), m_chained(chained), m_delay(delay)
    {
    }
    void Begin() override { StartWhenLockFree(); }

    int32_t GetTileIndex() const { return m_tileIndex; }
    bool IsChained() const { return m_chained; }
    float GetDelay() const { return m_delay; }

private:
    int32_t m_tileIndex;
    bool m_chained;
    float m_delay;
};

class ChainCollapseAction : public GameAction
{
public:
    ChainCollapseAction(int32_t tileIndex, int32_t faction, bool final)
        : GameAction(true), m_tileIndex(tileIndex), m_faction(faction), m_final(final)
    {
    }
    void Begin() override { StartWhenLockFree(); }

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsFinal() const { return m_final; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_final;
};
