#include "world/SelectionVisuals.h"

#include <cmath>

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

ShellFlightPath::ShellFlightPath(const Vector3& from, const Vector3& to, float apexHeight)
    : m_start(from), m_end(to), m_direction(0.0f, 0.0f, 0.0f)
{
    m_reversed = to.y < from.y;
    if (m_reversed)
    {
        m_start = to;
        m_end = from;
    }
    const float dx = m_end.x - m_start.x;
    const float dz = m_end.z - m_start.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 0.0f)
    {
        m_direction = Vector3(dx / length, 0.0f, dz / length);
    }
    m_length = length;
    m_scale = length;
    if (length > 0.0f)
    {
        const float h = std::fabs(m_start.y - m_end.y);
        const float p = apexHeight;
        const float s = std::sqrt(p * h + p * p);
        m_coefficients.a = (-h - 2.0f * p - 2.0f * s) / (length * length);
        m_coefficients.b = h / length - m_coefficients.a * length;
        m_coefficients.c = 0.0f;
    }
}

Vector3 ShellFlightPath::GetPoint(float t) const
{
    const float u = m_reversed ? 1.0f - t : t;
    if (m_scale <= 0.0f)
    {
        // Both points on one vertical: no arc, the straight segment between them.
        return m_start + (m_end - m_start) * u;
    }
    const float f = u * m_scale;
    const float along = u * m_length;
    const ParabolaCoefficients& k = m_coefficients;
    return Vector3(m_start.x + m_direction.x * along,
                   m_start.y + m_direction.y * along + (k.a * f * f + k.b * f + k.c),
                   m_start.z + m_direction.z * along);
}

float ShellFlightPath::GetApexParameter() const
{
    if (m_scale <= 0.0f || m_coefficients.a == 0.0f)
    {
        return 0.5f;
    }
    return (-m_coefficients.b / (2.0f * m_coefficients.a)) / m_scale;
}
