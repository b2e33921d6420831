#include "world/SelectionVisuals.h"

void PlayerSelectionVisual::MoveIndicatorToFocus(uint32_t layers, float extraHeight)
{
    m_markerHeight = (static_cast<float>(layers) + extraHeight) * 6.0f + 0.1f;
    ++m_markerMoves;
}

void PlayerSelectionVisual::ShowArrow(uint32_t fromTile, uint32_t toTile)
{
    m_arrowShown = true;
    m_arrowFrom = fromTile;
    m_arrowTo = toTile;
}

Vector3 ShellFlightPath::GetPoint(float t) const
{
    Vector3 point = m_start + (m_end - m_start) * t;
    point.y += 4.0f * m_height * t * (1.0f - t);
    return point;
}
