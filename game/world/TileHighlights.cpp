// The highlight layers of a tile node: small models over the tile telling the player what the
// selected action would do there. Each layer is cloned once and only its mesh's visibility changes.

#include "model/BuildMenu.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "Render/MeshInstanceNode.h"
#include "Render/SceneNode.h"
#include "world/LevelSceneServices.h"
#include "world/SceneInstancing.h"
#include "world/TileHighlights.h"
#include "world/TileNode.h"

namespace
{
// A name's position here is its layer number, and the code below uses those numbers as literals:
// 39 is enemy_move_walker_source, 28 is action_build_cannon_range_available. Inserting or moving a
// name means changing kFirstLayers, kActionLayers and each such literal with it. The count must
// also stay within 64, because m_shownHighlights keeps one bit per layer.
const char* const kLayerNames[kNumHighlightLayers] = {
    "out_of_range",
    "cannon_shot_source",
    "cannon_shot_source_check_mode",
    "unit_move_source",
    "cannon_shot_source_waiting_mode",
    "unit_move_source_waiting_mode",
    "build_target",
    "build_target_waiting_mode",
    "action_move_walker_usable",
    "action_move_walker_highlight_available",
    "action_move_walker_highlight_unavailable",
    "action_move_walker_source",
    "action_move_walker_goal",
    "action_fire_cannon_usable",
    "action_fire_cannon_highlight_available",
    "action_fire_cannon_highlight_unavailable",
    "action_fire_cannon_source",
    "action_fire_cannon_goal",
    "action_build_harvester_highlight_available",
    "action_build_harvester_highlight_unavailable",
    "action_build_harvester_range_available",
    "action_build_harvester_range_unavailable",
    "action_self_destruct_usable",
    "action_self_destruct_highlight_available",
    "action_self_destruct_highlight_unavailable",
    "action_self_destruct_damage",
    "action_build_cannon_highlight_available",
    "action_build_cannon_highlight_unavailable",
    "action_build_cannon_range_available",
    "action_build_cannon_range_unavailable",
    "action_build_ammo_usable",
    "action_build_ammo_highlight_available",
    "action_build_ammo_highlight_unavailable",
    "action_build_armory_highlight_available",
    "action_build_armory_highlight_unavailable",
    "action_build_walker_highlight_available",
    "action_build_walker_highlight_unavailable",
    "action_build_walker_usable",
    "enemy_highlight",
    "enemy_move_walker_source",
    "enemy_move_walker_goal",
    "enemy_fire_cannon_source",
    "enemy_fire_cannon_goal",
};

// Every layer is shown or hidden on each refresh of a tile's highlight: the names are hashed once.
HashedName LayerHash(uint32_t index)
{
    // Built on the first call and then kept for the life of the program. The index is not checked
    // here, so the caller has to bring it into range first, as SetHighlightVisible does.
    static const struct Hashes
    {
        Hashes()
        {
            for (uint32_t i = 0; i < kNumHighlightLayers; ++i)
            {
                names[i] = HashedName(kLayerNames[i]);
            }
        }
        HashedName names[kNumHighlightLayers];
    } hashes;
    return hashes.names[index];
}

// The source layers first, as the layer models were first laid out; the rest by index.
const uint32_t kFirstLayers[] = {3, 1, 2, 5, 4, 6, 7, 0};

constexpr uint32_t kActionCount = BuildMenu::kNumActions;

// Per action: the layers of source, target, focussed and usable, focussed and not usable, and
// usable but not focussed; -1 where the column is not tested or shows nothing.
struct ActionLayers
{
    int32_t source;
    int32_t target;
    int32_t focussedUsable;
    int32_t focussedUnusable;
    int32_t usable;
};
// The action number picks the row, so the rows must stay in the order of the action constants. For
// the move row, the source tile shows 11, the target 12, a focussed tile 9 or 10, and any other
// tile the action could use 8.
constexpr ActionLayers kActionLayers[kActionCount] = {
    {-1, -1, 23, 24, 22}, // self-destruct
    {-1, -1, 18, 19, -1}, // harvester
    {-1, -1, 31, 32, 30}, // ammunition
    {-1, -1, 26, 27, -1}, // cannon
    {-1, -1, 35, 36, 37}, // walker
    {-1, -1, 33, 34, -1}, // barracks
    {-1, -1, -1, -1, -1}, // taxi
    {11, 12, 9, 10, 8},   // move
    {16, 17, 14, 15, 13}, // shoot
    {-1, -1, 26, 27, -1}, // range information
};

bool IsSameTile(const Tile* tile, uint32_t index)
{
    return tile != nullptr && tile->GetIndex() == index;
}

// Null when there is no session or its current player index is not valid, as may hold outside a
// running turn; callers then treat the tile as nobody's source, target or focus.
const Player* GetCurrentPlayer(const MatchSession* session)
{
    if (session == nullptr || !session->IsValidPlayerIndex(session->GetCurrentPlayer()))
    {
        return nullptr;
    }
    return session->GetPlayer(session->GetCurrentPlayer());
}

bool IsActionEnabled(const MatchSession* session, int32_t action)
{
    // The sign and range tests come before the menu is asked, so -1 for no action simply counts as
    // not enabled.
    return session != nullptr && action >= 0 && static_cast<uint32_t>(action) < kActionCount &&
           session->GetBuildMenu().IsActionEnabled(static_cast<uint32_t>(action));
}

// The range layer when the source tile can take the structure, else the other one.
uint32_t ChooseBuildRangeLayer(const MatchSession* session, const Tile& source, uint32_t action,
                               uint32_t available, uint32_t unavailable)
{
    // The order matters: IsActionEnabled is false for a null session, which keeps the dereference
    // in the last term from being reached without one.
    const bool can = IsActionEnabled(session, static_cast<int32_t>(action)) && GetCurrentPlayer(session) != nullptr &&
                     CanPerformAction(*session, source, action);
    return can ? available : unavailable;
}
} // namespace

const char* GetHighlightLayerName(uint32_t index)
{
    return index < kNumHighlightLayers ? kLayerNames[index] : kLayerNames[0];
}

int32_t ChooseActionHighlight(const HighlightSituation& situation)
{
    // The enabled flag is part of this test, so when the menu does not enable the action, another
    // player's turn falls through to the table below and is drawn with the local layers, never as
    // usable.
    if (situation.enabled && !situation.localHuman)
    {
        // What another player is doing: their source, then target, then focus.
        const bool move = situation.action == static_cast<int32_t>(kActionMove);
        if (situation.source)
        {
            // Only move has its own pair of layers; every other action of another player is drawn
            // with the fire cannon pair, 41 and 42.
            return move ? 39 : 41;
        }
        if (situation.target)
        {
            return move ? 40 : 42;
        }
        return situation.focussed ? 38 : -1;
    }
    if (situation.action < 0 || static_cast<uint32_t>(situation.action) >= kActionCount)
    {
        return -1;
    }
    // An action the menu does not enable shows as not usable.
    const bool usable = situation.enabled && situation.usable;
    const ActionLayers& row = kActionLayers[situation.action];
    // Source beats target and target beats focus, but a -1 column lets the next test decide. For
    // move, a tile that is both source and focussed shows 11; for cannon, whose source column is
    // -1, the same tile goes on to the focus test and shows 26 or 27.
    if (situation.source && row.source >= 0)
    {
        return row.source;
    }
    if (situation.target && row.target >= 0)
    {
        return row.target;
    }
    if (situation.focussed)
    {
        return usable ? row.focussedUsable : row.focussedUnusable;
    }
    return usable ? row.usable : -1;
}

void TileNode::InstantiateHighlightLayers()
{
    const ResourceScope* scope = m_services.GetResourceScope();
    for (uint32_t index : kFirstLayers)
    {
        // The layer's name is passed both as the model and as the node, and SetHighlightVisible
        // relies on it: it looks for a transform node of that name under the root and then for a
        // mesh of the same name inside it.
        InstantiateVisualSceneNode(scope, m_rootNode, kLayerNames[index], kLayerNames[index]);
    }
    // Starts at 8 because kFirstLayers holds exactly the numbers 0 to 7. If one changes without
    // the other, a layer is cloned twice or not at all.
    for (uint32_t index = 8; index < kNumHighlightLayers; ++index)
    {
        InstantiateVisualSceneNode(scope, m_rootNode, kLayerNames[index], kLayerNames[index]);
    }
}

void TileNode::SetHighlightVisible(uint32_t index, bool visible)
{
    // A number past the table acts on layer 0, for hiding as well as for showing.
    if (index >= kNumHighlightLayers)
    {
        index = 0;
    }
    // The one is widened before the shift because layer numbers go beyond 31. The bit is recorded
    // before any node is looked up, so IsHighlightVisible reports what was asked for even when the
    // layer's model is absent.
    const uint64_t bit = uint64_t(1) << index;
    m_shownHighlights = visible ? (m_shownHighlights | bit) : (m_shownHighlights & ~bit);

    const HashedName name = LayerHash(index);
    const Vector<SceneNode*>& layers = m_rootNode->GetTransformNodes();
    SceneNode* const* layer = FindByNameHash(layers.Begin(), layers.End(), name);
    if (layer == layers.End())
    {
        return;
    }
    const Vector<SceneNode*>& meshes = (*layer)->GetMeshInstanceNodes();
    SceneNode* const* mesh = FindByNameHash(meshes.Begin(), meshes.End(), name);
    if (mesh != meshes.End())
    {
        static_cast<MeshInstanceNode*>(*mesh)->SetVisibility(visible);
    }
}

bool TileNode::IsHighlightVisible(uint32_t index) const
{
    return (m_shownHighlights >> (index < kNumHighlightLayers ? index : 0)) & 1u;
}

int32_t TileNode::GetShownHighlight() const
{
    // Returns the lowest number if several layers are on, which can happen when
    // SetHighlightVisible is called directly.
    for (uint32_t index = 0; index < kNumHighlightLayers; ++index)
    {
        if (IsHighlightVisible(index))
        {
            return static_cast<int32_t>(index);
        }
    }
    return kNoHighlightLayer;
}

void TileNode::ShowOnlyHighlight(uint32_t index)
{
    for (uint32_t i = 0; i < kNumHighlightLayers; ++i)
    {
        // Unlike SetHighlightVisible, a number past the table matches no layer here and leaves all
        // of them hidden.
        SetHighlightVisible(i, i == index);
    }
}

void TileNode::HideAllHighlights()
{
    for (uint32_t i = 0; i < kNumHighlightLayers; ++i)
    {
        SetHighlightVisible(i, false);
    }
}

void TileNode::SetHighlightsEnabled(bool enabled)
{
    // Enabling draws nothing by itself: the layer comes back with the next UpdateActionHighlight.
    if (!enabled)
    {
        HideAllHighlights();
    }
    m_highlightsEnabled = enabled;
}

void TileNode::UpdateActionHighlight(int32_t action)
{
    // Counts requests, including those the next test turns away.
    ++m_highlightRefreshes;
    // Mode 0 is set by ShowRangeLayer, and returning here is what keeps a range display on the
    // tile until EnterSelectionMode.
    if (m_selectionMode != 1 || !m_highlightsEnabled)
    {
        return;
    }
    HideAllHighlights();
    const MatchSession* session = m_services.GetMatchSession();
    const Player* player = GetCurrentPlayer(session);
    const uint32_t index = GetTileIndex();
    HighlightSituation situation;
    situation.action = action;
    situation.enabled = IsActionEnabled(session, action);
    situation.localHuman = player != nullptr && player->IsLocalHuman();
    situation.source = player != nullptr && IsSameTile(player->GetSourceTile(), index);
    situation.target = player != nullptr && IsSameTile(player->GetTargetTile(), index);
    situation.focussed = player != nullptr && IsSameTile(player->GetFocussedTile(), index);
    // Asked only where it decides the layer.
    situation.usable = situation.enabled && situation.localHuman &&
                       CanPerformAction(*session, *m_tile, static_cast<uint32_t>(action));
    // At most one layer comes back, and all were hidden above, so -1 leaves the tile bare.
    const int32_t layer = ChooseActionHighlight(situation);
    if (layer >= 0)
    {
        SetHighlightVisible(static_cast<uint32_t>(layer), true);
    }
}

void TileNode::RefreshActionHighlight()
{
    const MatchSession* session = m_services.GetMatchSession();
    UpdateActionHighlight(session != nullptr ? session->GetBuildMenu().GetSelectedAction() : BuildMenu::kNoAction);
}

void TileNode::EnterSelectionMode()
{
    // The mode must be set before the refresh, or UpdateActionHighlight would return without
    // drawing.
    m_selectionMode = 1;
    RefreshActionHighlight();
}

void TileNode::ShowRangeLayer(uint32_t index)
{
    m_selectionMode = 0;
    ShowOnlyHighlight(index);
}

void TileNode::ShowOutOfRange()
{
    ShowRangeLayer(0);
}

void TileNode::ShowCannonBuildRange(const Tile& source)
{
    // The question is put to the source tile where the cannon would stand, while the layer appears
    // on this tile within its range.
    ShowRangeLayer(ChooseBuildRangeLayer(m_services.GetMatchSession(), source, kActionCannon, 28, 29));
}

void TileNode::ShowHarvesterBuildRange(const Tile& source)
{
    ShowRangeLayer(ChooseBuildRangeLayer(m_services.GetMatchSession(), source, kActionHarvester, 20, 21));
}

void TileNode::ShowSelfDestructDamage()
{
    ShowRangeLayer(25);
}

void TileNode::ShowSelfDestructDamageOnTargets()
{
    ShowRangeLayer(25);
}

void TileNode::ShowCannonRangeUnavailable()
{
    // Shows the unavailable layer outright, without asking the menu or the rules as
    // ShowCannonBuildRange does.
    ShowRangeLayer(29);
}
