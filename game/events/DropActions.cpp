/*
 * Sinks a tile by one layer in the model at once and lets the picture catch up. Begin checks the
 * tile, removes the layer and starts the drop clip that the subclass picks through ChooseClip.
 * Update then runs the subclass's particle effect until the clip is idle, fixes the final height
 * and settles the tile's look. The layer count stored by Begin drives everything afterwards, so
 * Update relies on a Begin that was neither refused nor skipped.
 */
#include "events/DropActions.h"

#include "events/ActionContext.h"
#include "events/ActionScheduler.h"
#include "events/HarvestSounds.h"
#include "model/MatchClock.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "world/ClipPlayer.h"
#include "world/LevelScene.h"
#include "world/SelectionVisuals.h"
#include "world/TileNode.h"

namespace
{
// The harvester's power-harvest clip, whose impact moments the power-harvest drop follows.
constexpr uint32_t kPowerHarvestClip = 21;

// Any faction value without a case of its own gets the kartel clip, so an unexpected number still
// yields a usable id.
uint32_t FactionClip(int32_t faction, uint32_t kartel, uint32_t empire, uint32_t kangaroo, uint32_t pirates)
{
    switch (faction)
    {
    case kFactionEmpire:
        return empire;
    case kFactionKangaroo:
        return kangaroo;
    case kFactionPirates:
        return pirates;
    default:
        return kartel;
    }
}
} // namespace

uint32_t GetTileDropClip(int32_t faction, bool neighbour)
{
    // The neighbour's clip directly follows the harvester's own: for the empire 27 becomes 28 with
    // the flag set.
    return FactionClip(faction, 23, 27, 31, 35) + (neighbour ? 1 : 0);
}

uint32_t GetPowerHarvestDropClip(int32_t faction, bool neighbour)
{
    return FactionClip(faction, 25, 29, 33, 37) + (neighbour ? 1 : 0);
}

TileLayerDropAction::TileLayerDropAction(int32_t tileIndex) : GameAction(true), m_tileIndex(tileIndex) {}

TileLayerDropAction::~TileLayerDropAction() = default;

void TileLayerDropAction::Begin()
{
    // Under a parent action no lock is taken. A standalone drop needs the lock, and without it
    // returns before touching the model, so no layer is lost by the failed attempt.
    if (HasParent())
    {
        LetLaterEntriesRun();
    }
    else if (!AcquireLock())
    {
        return;
    }
    Tile* tile = TileOf(*this, m_tileIndex);
    // The scheduler chose a drop for a tile with 2 layers or more; one that has lost them since, or
    // fell, keeps what it has (taking its last layer here would leave standing land with none).
    if (tile == nullptr || tile->GetState() != kTileStanding || tile->GetNumLayers() < 2)
    {
        m_skipped = true;
        Finish();
        return;
    }
    m_layersAfter = tile->GetNumLayers() - 1;
    tile->SetNumLayers(m_layersAfter);
    m_clipKind = ChooseClip();
    if (TileNode* node = TileNodeOf(*this, tile))
    {
        m_dropClip = node->PlayTileAnimation(m_clipKind);
    }
    MarkBegun();
}

void TileLayerDropAction::Update()
{
    TileNode* node = TileNodeOf(*this, TileOf(*this, m_tileIndex));
    // Without a node there is no clip to wait for, so the drop settles straight away.
    if (node != nullptr)
    {
        // Runs before the idle test, so the effect also gets its chance on the frame in which the
        // clip ends.
        UpdateDropEffect(*node);
        if (!node->IsAnimationIdle(m_clipKind))
        {
            return;
        }
    }
    if (m_dropClip.Get() != nullptr)
    {
        m_dropClip->Rewind();
    }
    if (node != nullptr)
    {
        // Set after the rewind, so the resting height comes from the model's layer count and not
        // from the clip.
        node->SetTileHeight(m_layersAfter, 0.0f);
    }
    const MatchSession& session = SessionOf(*this);
    const Tile* tile = TileOf(*this, m_tileIndex);
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        if (session.GetPlayer(i)->GetFocussedTile() == tile)
        {
            SelectionOf(*this, static_cast<int32_t>(i)).MoveIndicatorToFocus(m_layersAfter, 0.0f);
        }
    }
    Settle(node);
    Finish();
}

// Begin guarantees at least one layer here. Going from 3 to 2 only changes the material; going
// from 2 to 1 rebuilds the tile and adds the shake and the critical sound, even when there is no
// node.
void TileLayerDropAction::Settle(TileNode* node)
{
    if (m_layersAfter != 1)
    {
        if (node != nullptr)
        {
            node->ApplyLayerMaterial();
        }
        return;
    }
    if (node != nullptr)
    {
        node->RebuildTile();
    }
    CameraShakeOf(*this).PlayCameraShakeUnlessPlaying("camshake_cracked", false);
    if (HarvestSounds* sounds = GetEnclosingHarvestOrFireData(*this))
    {
        sounds->PlayTileSound(kTileSoundCritical, Vector3());
    }
}

uint32_t TileDropAction::ChooseClip() const
{
    return GetTileDropClip(m_faction, m_delayed);
}

void TileDropAction::UpdateDropEffect(TileNode& node)
{
    // Fires once, on the first frame at or past the faction's impact time; the flag blocks later
    // frames.
    if (m_dropEffectSpawned != 0 || node.GetAnimationTime(GetClipKind()) < GetFactionImpactTime(m_faction))
    {
        return;
    }
    if (GetLayersAfter() > 1)
    {
        node.SpawnDropEffect(ClampFactionIndex(m_faction));
    }
    else
    {
        node.SpawnBrokenDropEffect(ClampFactionIndex(m_faction));
    }
    m_dropEffectSpawned = 1;
}

uint32_t TileDamageDropAction::ChooseClip() const
{
    // A negative clip kind becomes kNumTileClipKinds, the count itself, instead of being cast to a
    // huge number (-1 would give 4294967295).
    return m_eventClip >= 0 ? static_cast<uint32_t>(m_eventClip) : kNumTileClipKinds;
}

uint32_t PowerHarvestDropAction::ChooseClip() const
{
    return GetPowerHarvestDropClip(m_faction, false);
}

void PowerHarvestDropAction::UpdateDropEffect(TileNode& node)
{
    // Timed by the harvester's clip, not by this drop's own. There is no once-only flag, so every
    // frame that counts as an impact spawns another effect.
    if (GetLayersAfter() >= 1 &&
        IsPowerHarvestImpact(m_faction, node.GetAnimationTime(kPowerHarvestClip),
                             node.GetAnimationEndTime(kPowerHarvestClip), ClockOf(*this)->GetFrameSeconds()))
    {
        node.SpawnPowerHarvestDropEffect(ClampFactionIndex(m_faction));
    }
}
