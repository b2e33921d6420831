#pragma once
// Actions that sink a tile by one layer: after a harvest, a shell impact or a power harvest. Each
// takes the layer off the model when it begins and settles the tile once its drop clip has played.

#include "Core/SharedPtr.h"
#include "events/GameAction.h"

#include <cstdint>

class ClipPlayer;
class TileNode;

// The common shape: the layer taken at Begin, the settle step when the drop clip has played.
class TileLayerDropAction : public GameAction
{
public:
    explicit TileLayerDropAction(int32_t tileIndex);
    ~TileLayerDropAction() override;
    void Begin() override;
    void Update() override;

    int32_t GetTileIndex() const { return m_tileIndex; }
    // Layers left after the drop; meaningful once begun and not skipped.
    uint32_t GetLayersAfter() const { return m_layersAfter; }
    // True when the rules refused the drop (the tile was not standing with 2 layers or more).
    bool WasSkipped() const { return m_skipped; }
    uint32_t GetClipKind() const { return m_clipKind; }

protected:
    virtual uint32_t ChooseClip() const = 0;
    // The drop's particle effect, asked every frame while the clip plays.
    virtual void UpdateDropEffect(TileNode& node) { (void)node; }

private:
    void Settle(TileNode* node);

    int32_t m_tileIndex;
    uint32_t m_layersAfter = 0;
    uint32_t m_clipKind = 0;
    SharedPtr<ClipPlayer> m_dropClip;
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
    bool IsDropEffectSpawned() const { return m_dropEffectSpawned != 0; }

protected:
    uint32_t ChooseClip() const override;
    void UpdateDropEffect(TileNode& node) override;

private:
    int32_t m_faction;
    uint8_t m_dropEffectSpawned = 0;
    bool m_delayed;
};

class TileDamageDropAction : public TileLayerDropAction
{
public:
    TileDamageDropAction(int32_t tileIndex, int32_t clipKind) : TileLayerDropAction(tileIndex), m_eventClip(clipKind)
    {
    }

    // The clip kind the event carries.
    int32_t GetEventClipKind() const { return m_eventClip; }

protected:
    uint32_t ChooseClip() const override;

private:
    int32_t m_eventClip;
};

class PowerHarvestDropAction : public TileLayerDropAction
{
public:
    PowerHarvestDropAction(int32_t tileIndex, int32_t faction) : TileLayerDropAction(tileIndex), m_faction(faction)
    {
    }

    int32_t GetFaction() const { return m_faction; }

protected:
    uint32_t ChooseClip() const override;
    void UpdateDropEffect(TileNode& node) override;

private:
    int32_t m_faction;
};

// The tile clip kinds of a harvest's layer drop and of a power harvest's drop for the faction: the
// harvester's own tile or, with the flag, a neighbour.
uint32_t GetTileDropClip(int32_t faction, bool neighbour);
uint32_t GetPowerHarvestDropClip(int32_t faction, bool neighbour);
