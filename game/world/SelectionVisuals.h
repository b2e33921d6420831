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
