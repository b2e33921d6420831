#pragma once
// Actions that sink a tile by one layer: after a harvest, a shell impact or a power harvest.
// Their effects, clips and sounds are not built yet: each starts under the scheduler lock (a child
// without it) and finishes in its first update, so a match plays its events in order and at once.

#include "events/GameAction.h"

#include <cstdint>

class TileDropAction : public GameAction
{
public:
    TileDropAction(int32_t tileIndex, int32_t faction, bool delayed)
        : GameAction(true), m_tileIndex(tileIndex), m_faction(faction), m_delayed(delayed)
    {
    }
    void Begin() override { StartWhenLockFree(); }

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }
    bool IsDelayed() const { return m_delayed; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
    bool m_delayed;
};

class TileDamageDropAction : public GameAction
{
public:
    TileDamageDropAction(int32_t tileIndex, int32_t clipKind)
        : GameAction(true), m_tileIndex(tileIndex), m_clipKind(clipKind)
    {
    }
    void Begin() override { StartWhenLockFree(); }

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetClipKind() const { return m_clipKind; }

private:
    int32_t m_tileIndex;
    int32_t m_clipKind;
};

class PowerHarvestDropAction : public GameAction
{
public:
    PowerHarvestDropAction(int32_t tileIndex, int32_t faction)
        : GameAction(true), m_tileIndex(tileIndex), m_faction(faction)
    {
    }
    void Begin() override { StartWhenLockFree(); }

    int32_t GetTileIndex() const { return m_tileIndex; }
    int32_t GetFaction() const { return m_faction; }

private:
    int32_t m_tileIndex;
    int32_t m_faction;
};
