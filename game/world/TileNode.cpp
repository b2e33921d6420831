#include "world/TileNode.h"

#include "Core/HashedName.h"
#include "Core/Random.h"
#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/MatchController.h"
#include "model/MatchSession.h"
#include "model/Names.h"
#include "model/Tile.h"
#include "Render/SceneNode.h"
#include "world/ClipPlayer.h"

namespace
{
const char* const kCollapseClips[10] = {
    "tile_broken_collapse1", "tile_broken_collapse2",     "tile_broken_collapse3",     "tile_broken_collapse4",
    "tile_broken_collapse_ne", "tile_broken_collapse_e",  "tile_broken_collapse_se",   "tile_broken_collapse_sw",
    "tile_broken_collapse_w",  "tile_broken_collapse_nw",
};
const char* const kDropClips[4] = {"_tile_drop", "_tile_drop_neighbour", "_tile_powerharvest",
                                   "_tile_powerharvest_neighbour"};
const char* const kDropFactions[4] = {"cartel", "empire", "kangaroo", "pirates"};

// The power harvest repeats its strike until the action stops it.
bool IsLoopingClip(uint32_t kind)
{
    return kind == 21;
}
} // namespace

String GetTileClipName(uint32_t kind, int32_t faction)
{
    String name;
    if (kind < 10)
    {
        name = String(kCollapseClips[kind]);
        name.Append("_anim");
    }
    else if (kind < 20)
    {
        name = String(kCollapseClips[kind - 10]);
        name.Append("_asset_anim");
    }
    else if (kind == 20 || kind == 21)
    {
        name = GetFactionName(faction);
        name.Append(kind == 20 ? "_harvester_harvest_anim" : "_harvester_powerharvest_anim");
    }
    else if (kind == 22)
    {
        name = String("tile_drop_impact");
    }
    else if (kind < kNumTileClipKinds)
    {
        name = String(kDropFactions[(kind - 23) / 4]);
        name.Append(kDropClips[(kind - 23) % 4]);
    }
    return name;
}

TileNode::TileNode(MatchController* controller, uint32_t tileIndex)
    : m_controller(controller), m_tileIndex(tileIndex), m_rotationSteps(Core::rand() % 6)
{
    m_tileTransform = new TransformNode(HashedName("TN_Tile"));
    m_harvesterTransform = m_tileTransform->AddChild(new TransformNode(HashedName("harvester_TRANSFORM")));
    m_buildingTransform = m_tileTransform->AddChild(new TransformNode(HashedName("building_TRANSFORM")));
    m_walkerNode = m_tileTransform->AddChild(new TransformNode(HashedName("walker_TRANSFORM")));
    m_tileTransform->SetTranslation(GetWorldPosition());
}

TileNode::~TileNode()
{
    // Clip players bind to the nodes, so they go first.
    for (SharedPtr<ClipPlayer>& clip : m_clips)
    {
        clip = SharedPtr<ClipPlayer>();
    }
    delete m_tileTransform;
}

Tile* TileNode::FindTile() const
{
    const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    const Board* board = session != nullptr && session->HasBoard() ? session->GetBoard() : nullptr;
    return board != nullptr && m_tileIndex < board->GetNumTiles() ? board->GetTile(m_tileIndex) : nullptr;
}

Vector3 TileNode::GetWorldPosition() const
{
    const Tile* tile = FindTile();
    if (tile == nullptr)
    {
        return Vector3();
    }
    const TilePosition& position = tile->GetPosition();
    return Vector3(static_cast<float>(position.column), m_height, static_cast<float>(position.row));
}

void TileNode::RebuildTile()
{
    ++m_rebuilds;
    const Tile* tile = FindTile();
    if (tile != nullptr)
    {
        SetTileHeight(tile->GetNumLayers(), 0.0f);
    }
}

void TileNode::SetTileHeight(uint32_t layers, float extra)
{
    m_height = (static_cast<float>(layers) + extra) * 6.0f;
    Vector3 translation = m_tileTransform->GetTranslation();
    translation.y = m_height;
    m_tileTransform->SetTranslation(translation);
}

SceneNode* TileNode::GetWalkerNode()
{
    ++m_walkerRefreshes;
    const Tile* tile = FindTile();
    m_shownSoldiers = tile != nullptr ? tile->GetNumTotalSoldiers() : 0;
    return m_walkerNode;
}

const char* TileNode::GetBuildingName() const
{
    const Tile* tile = FindTile();
    if (tile != nullptr && tile->HasCannon() && tile->HasBarrack())
    {
        return "cannonbarrack";
    }
    return tile != nullptr && tile->HasCannon() ? "cannon" : "barrack";
}

bool TileNode::HasBarrackModel() const
{
    const Tile* tile = FindTile();
    return tile != nullptr && tile->HasBarrack();
}

void TileNode::SetHighlightsEnabled(bool enabled)
{
    m_highlightsEnabled = enabled;
    if (!enabled)
    {
        m_actionHighlight = kNoActionHighlight;
    }
}

void TileNode::HideAllHighlights()
{
    m_actionHighlight = kNoActionHighlight;
}

void TileNode::UpdateActionHighlight(int32_t kind)
{
    ++m_highlightRefreshes;
    m_actionHighlight = m_highlightsEnabled ? kind : kNoActionHighlight;
}

void TileNode::RefreshActionHighlight()
{
    const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    UpdateActionHighlight(session != nullptr ? session->GetBuildMenu().GetSelectedAction() : kNoActionHighlight);
}

SharedPtr<ClipPlayer> TileNode::PlayCollapse(uint32_t kind)
{
    if (kind >= kNumTileClipKinds)
    {
        return SharedPtr<ClipPlayer>();
    }
    const Tile* tile = FindTile();
    const MatchSession* session = m_controller != nullptr ? m_controller->GetMatchSession() : nullptr;
    int32_t faction = kFactionNeutral;
    if (tile != nullptr && tile->HasOwner() && session != nullptr && session->IsValidPlayerIndex(static_cast<uint32_t>(tile->GetOwner())))
    {
        faction = session->GetPlayer(static_cast<uint32_t>(tile->GetOwner()))->GetFaction();
    }
    SharedPtr<ClipPlayer> clip(new ClipPlayer(m_controller != nullptr ? m_controller->GetResourceScope() : nullptr,
                                              m_tileTransform, HashedName(GetTileClipName(kind, faction)), 1.0f, 1.0f, IsLoopingClip(kind), false));
    clip->Start();
    m_clips[kind] = clip;
    return clip;
}

bool TileNode::IsAnimationIdle(uint32_t kind) const
{
    return kind >= kNumTileClipKinds || m_clips[kind].Get() == nullptr || m_clips[kind]->IsFinished();
}

float TileNode::GetAnimationTime(uint32_t kind) const
{
    return kind < kNumTileClipKinds && m_clips[kind].Get() != nullptr ? m_clips[kind]->GetTime() : 0.0f;
}

float TileNode::GetAnimationEndTime(uint32_t kind) const
{
    return kind < kNumTileClipKinds && m_clips[kind].Get() != nullptr ? m_clips[kind]->GetEndTime() : 0.0f;
}

void TileNode::BreakTile(uint32_t collapseClip, uint32_t assetClip)
{
    m_broken = true;
    PlayCollapse(collapseClip);
    PlayCollapse(assetClip);
}

void TileNode::UpdateClips(float seconds)
{
    for (SharedPtr<ClipPlayer>& clip : m_clips)
    {
        if (clip.Get() != nullptr)
        {
            clip->Update(seconds);
        }
    }
}

void TileNode::SpawnEffect(TileEffect effect, int32_t faction)
{
    if (effect < kNumTileEffects)
    {
        ++m_effectCounts[effect];
        m_effectFactions[effect] = faction;
    }
}
