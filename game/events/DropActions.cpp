#include "events/DropActions.h"

#include "events/ActionScheduler.h"
#include "events/BoardAccess.h"
#include "events/HarvestSounds.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"

void TileLayerDropAction::Begin()
{
    if (HasParent())
    {
        LetLaterEntriesRun();
    }
    else if (!AcquireLock())
    {
        return;
    }
    const MatchSession* session = GetOwner()->GetMatchSession();
    Tile* tile = session != nullptr ? FindBoardTile(*session, m_tileIndex) : nullptr;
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
    MarkBegun();
}

void TileLayerDropAction::Update()
{
    // No tile models are shown yet, so the drop clip has no length: the tile settles at once.
    Settle();
    Finish();
}

void TileLayerDropAction::Settle()
{
    if (m_layersAfter != 1)
    {
        return;
    }
    if (HarvestSounds* sounds = GetEnclosingHarvestOrFireData(*this))
    {
        sounds->PlayTileSound(kTileSoundCritical, Vector3());
    }
}
