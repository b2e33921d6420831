#pragma once
// A player's selection marker and move arrow, and the arc walking soldiers and shells follow.

#include "Core/Vector3.h"

#include <cstdint>

class PlayerSelectionVisual
{
public:
    bool IsMarkerVisible() const { return m_markerVisible; }
    void SetMarkerVisible(bool visible) { m_markerVisible = visible; }
    // The focus marker over the focussed tile at height (layers + extra) x 6 + 0.1.
    void MoveIndicatorToFocus(uint32_t layers, float extraHeight);
    float GetMarkerHeight() const { return m_markerHeight; }
    uint32_t GetMarkerMoves() const { return m_markerMoves; }
    void ShowArrow(uint32_t fromTile, uint32_t toTile);
    bool IsArrowShown() const { return m_arrowShown; }
    uint32_t GetArrowFrom() const { return m_arrowFrom; }
    uint32_t GetArrowTo() const { return m_arrowTo; }
    void SetArrowMode(int32_t mode) { m_arrowMode = mode; }
    int32_t GetArrowMode() const { return m_arrowMode; }

private:
    bool m_markerVisible = false;
    float m_markerHeight = 0.0f;
    uint32_t m_markerMoves = 0;
    bool m_arrowShown = false;
    uint32_t m_arrowFrom = 0;
    uint32_t m_arrowTo = 0;
    int32_t m_arrowMode = 0;
};

// A parabola from start to end whose middle rises height above the straight line.
class ShellFlightPath
{
public:
    ShellFlightPath(const Vector3& start, const Vector3& end, float height) : m_start(start), m_end(end), m_height(height)
    {
    }
    // t in 0..1.
    Vector3 GetPoint(float t) const;

private:
    Vector3 m_start;
    Vector3 m_end;
    float m_height;
};
