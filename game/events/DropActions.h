#pragma once
// Actions that sink a tile by one layer: after a harvest, a shell impact or a power harvest. Each
// takes the layer off the model when it begins and settles the tile once its drop clip has played.

#include "events/GameAction.h"

#include <cstdint>

// The common shape: the layer taken at Begin, the settle step when the drop clip has played.
class TileLayerDropAction : public GameAction
{
public:
    explicit TileLayerDropAction(int32_t tileIndex) : GameAction(true), m_tileIndex(tileIndex) {}
    void Begin() override;
    void Update() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    // Layers left after the drop; meaningful once begun and not skipped.
    uint32_t GetLayersAfter() const { return m_layersAfter; }
    // True when the rules refused the drop (the tile was not standing with 2 layers or more).
    bool WasSkipped() const { return m_skipped; }

private:
    void Settle();

    int32_t m_tileIndex;
    uint32_t m_layersAfter = 0;
    bool m_skipped = false;
};

class TileDropAction : public TileLayerDropAction
{
public:
    TileDropAction(int32_t tileIndex, int32_t faction, bool delayed)
        : TileLayerDropAction(tileIndex), m_faction(faction), m_delayed(delayed)
    {
    }

    int32_t GetFaction() const { return m_faction; }
    bool IsDelayed() const { return m_delayed; }

private:
    int32_t m_faction;
    bool m_delayed;
};

class TileDamageDropAction : public TileLayerDropAction
{
public:
    TileDamageDropAction(int32_t tileIndex, int32_t clipKind) : TileLayerDropAction(tileIndex), m_clipKind(clipKind)
    {
    }

    int32_t GetClipKind() const { return m_clipKind; }

private:
    int32_t m_clipKind;
};

class PowerHarvestDropAction : public TileLayerDropAction
{
public:
    PowerHarvestDropAction(int32_t tileIndex, int32_t faction) : TileLayerDropAction(tileIndex), m_faction(faction)
    {
    }

    int32_t GetFaction() const { return m_faction; }

private:
    int32_t m_faction;
};
