#pragma once
// A player's selection marker and move arrow, and the arc walking soldiers and shells follow.

#include "Core/Vector3.h"
#include "world/BoardVisuals.h"

#include <cstdint>

class LevelScene;
class MeshInstanceNode;
class Player;
class ResourceScope;
class SceneNode;

// Indicator kinds, each a model scene and a node of the same name (GetIndicatorName).
constexpr uint32_t kIndicatorKinds = 7;

// What one player's choosing shows on the board: the focussed-tile indicator node with its seven
// models, and the move arrow the level scene shares between all players. Before SetUp (the headless
// runner, the event tests) it only keeps the state the actions gave it.
class PlayerSelectionVisual : public SelectionMarker
{
public:
    // Creates "TN_PlayerFocussedTileIndicator" under the tile container, instantiates the seven
    // indicator models below it, places it over the player's focus, and hides the models and the arrow.
    void SetUp(LevelScene& owner, const Player& player, SceneNode& parent, const ResourceScope* scope);
    // Drops the scene references; the nodes go with the scene.
    void Detach();

    // The shared arrow's visibility.
    void SetArrowVisible(bool visible) override;
    bool IsArrowVisible() const { return m_arrowVisible; }
    // The indicator over the player's focussed tile at height (layers + extra) x 6 + 0.1.
    void MoveIndicatorToFocus(uint32_t layers, float extraHeight) override;
    float GetMarkerHeight() const { return m_markerHeight; }
    uint32_t GetMarkerMoves() const { return m_markerMoves; }
    // Rewrites the arrow's shape from the source tile's top to the target's.
    void ShowArrow(uint32_t fromTile, uint32_t toTile) override;
    bool IsArrowShown() const { return m_arrowShown; }
    uint32_t GetArrowFrom() const { return m_arrowFrom; }
    uint32_t GetArrowTo() const { return m_arrowTo; }
    // 0 the plain material, 1 the red one, on every part of the arrow.
    void SetArrowMode(int32_t mode) override;
    int32_t GetArrowMode() const { return m_arrowMode; }
    void SetIndicatorVisible(uint32_t kind, bool visible);
    // False before SetUp or where the model is missing.
    bool IsIndicatorVisible(uint32_t kind) const;
    SceneNode* GetIndicatorNode() const { return m_indicatorNode; }
    void DoNothing(int32_t value) { static_cast<void>(value); }
    void DoNothing() {}

private:
    MeshInstanceNode* FindIndicatorMesh(uint32_t kind) const;

    LevelScene* m_owner = nullptr;
    const Player* m_player = nullptr;
    SceneNode* m_parent = nullptr;
    const ResourceScope* m_scope = nullptr;
    SceneNode* m_indicatorNode = nullptr;
    bool m_localHuman = true;
    bool m_arrowVisible = false;
    float m_markerHeight = 0.0f;
    uint32_t m_markerMoves = 0;
    bool m_arrowShown = false;
    uint32_t m_arrowFrom = 0;
    uint32_t m_arrowTo = 0;
    int32_t m_arrowMode = 0;
};

// Height above the lower end point as a f^2 + b f + c of the horizontal distance f from it.
struct ParabolaCoefficients
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

// A vertical parabola between two points whose top lies apexHeight above the higher one. It is kept
// from the lower point upwards; GetPoint still runs from the caller's "from" (t 0) to its "to" (t 1).
class ShellFlightPath
{
public:
    ShellFlightPath(const Vector3& from, const Vector3& to, float apexHeight);
    ShellFlightPath(const ShellFlightPath&) = delete;
    ShellFlightPath& operator=(const ShellFlightPath&) = delete;

    // t in 0..1.
    Vector3 GetPoint(float t) const;
    // Where the top lies, as a fraction of the way from the lower end point: 0.5 to below 1.
    float GetApexParameter() const;

    bool IsReversed() const { return m_reversed; }
    float GetLength() const { return m_length; }
    const ParabolaCoefficients& GetCoefficients() const { return m_coefficients; }

private:
    Vector3 m_start;
    Vector3 m_end;
    bool m_reversed = false;
    float m_length = 0.0f;
    Vector3 m_direction;
    float m_scale = 0.0f;
    ParabolaCoefficients m_coefficients;
};
