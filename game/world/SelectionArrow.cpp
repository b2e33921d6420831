/*
 * Computes the move arrow's curve, vertices and index lists, and the names of the tile indicators.
 * The curve runs from the target (0) to the source (1), and the vertex builder samples it, first
 * for the head and then in pairs along the shaft. The index builder never sees the vertices, so
 * the two must agree on vertex order and on where the second face begins.
 */
#include "world/SelectionArrow.h"

namespace
{
constexpr float kBendScale = 100.0f;
constexpr float kBendOffset = 25.0f;
constexpr float kHeadLength = 7.0f;
constexpr float kHeadHalfWidth = 7.0f;
constexpr float kShaftHalfWidth = 2.5f;

Vector3 Cross(const Vector3& a, const Vector3& b)
{
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Avoids dividing by zero when the arrow has no length or stands vertical, where the cross
// products vanish.
Vector3 SafeNormalised(const Vector3& v)
{
    return v.Length() > 0.0f ? v.Normalised() : Vector3();
}

ArrowVertex Make(const Vector3& position, const Vector3& normal, float u, float v)
{
    ArrowVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}
} // namespace

ArrowCurve::ArrowCurve(const Vector3& target, const Vector3& source)
    : m_start(target), m_span(source - target)
{
    m_side = SafeNormalised(Cross(Vector3(0.0f, 1.0f, 0.0f), m_span));
    // For a span along +x the side is -z and the bend is -y, so the bend points down for a level
    // arrow.
    m_bend = SafeNormalised(Cross(m_side, m_span));
}

Vector3 ArrowCurve::GetPoint(float x) const
{
    const float d = x - 0.5f;
    // The bend is weighted by 100 d^2 - 25: 0 at both ends, -25 in the middle and -18.75 at x =
    // 0.25. The negative weight on a downward bend raises the arch.
    return m_start + m_span * x + m_bend * (kBendScale * d * d) - m_bend * kBendOffset;
}

Vector3 ArrowCurve::GetNormal(float x) const
{
    // The derivative of the point: 100 (x - 0.5)^2 gives 100 (2x - 1). The resulting normal points
    // along the bend, so the vertex builder negates it for the upper face.
    const Vector3 tangent = m_span + m_bend * (kBendScale * (2.0f * x - 1.0f));
    return SafeNormalised(Cross(m_side, tangent));
}

void BuildArrowIndices(uint16_t (&upper)[kArrowIndexCount], uint16_t (&lower)[kArrowIndexCount])
{
    // Vertex 1 is the tip, 0 and 2 the head's corners, 3 and 4 the first shaft pair.
    const uint16_t head[9] = {1, 2, 4, 3, 1, 4, 1, 3, 0};
    uint32_t n = 0;
    for (uint16_t index : head)
    {
        upper[n++] = index;
    }
    for (uint32_t k = 0; k < (kArrowIndexCount - 9) / 6; ++k)
    {
        // Each quad joins pair (a, a + 1) to the next pair. The first uses 3 to 6; the fiftieth
        // has a = 101 and ends at 104, the last vertex of the face.
        const auto a = static_cast<uint16_t>(3 + 2 * k);
        const uint16_t quad[6] = {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), a,
                                  static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3),
                                  static_cast<uint16_t>(a + 2)};
        for (uint16_t index : quad)
        {
            upper[n++] = index;
        }
    }
    constexpr uint16_t kHalf = kArrowVertexCount / 2;
    for (uint32_t t = 0; t < kArrowIndexCount; t += 3)
    {
        // Swapping the first and third index reverses the winding, so the face looks the other
        // way: 1, 2, 4 becomes 109, 107, 106.
        lower[t] = static_cast<uint16_t>(upper[t + 2] + kHalf);
        lower[t + 1] = static_cast<uint16_t>(upper[t + 1] + kHalf);
        lower[t + 2] = static_cast<uint16_t>(upper[t] + kHalf);
    }
}

void BuildArrowVertices(const Vector3& source, const Vector3& target, uint32_t segments,
                        Vector<ArrowVertex>& out)
{
    out.Resize(0);
    const ArrowCurve curve(target, source);
    const float length = (source - target).Length();
    // At least two segments, because the texture step below divides by n - 1.
    const uint32_t n = segments > 1 ? segments : 2;
    // The head's length as a fraction of the chord: 0.1 for a chord of 70.
    const float h = length > 0.0f ? kHeadLength / length : 0.0f;
    const Vector3& side = curve.GetSide();
    const Vector3 headNormal = curve.GetNormal(h) * -1.0f;
    out.PushBack(Make(curve.GetPoint(h) - side * kHeadHalfWidth, headNormal, 0.248047f, 0.712891f));
    out.PushBack(Make(curve.GetPoint(0.0f), curve.GetNormal(0.0f) * -1.0f, 0.03125f, 0.498047f));
    out.PushBack(Make(curve.GetPoint(h) + side * kHeadHalfWidth, headNormal, 0.248047f, 0.285156f));
    const float step = (1.0f - h) / static_cast<float>(n);
    // The last segment gets a texture share in proportion to its length, and the other n - 1
    // divide the rest evenly. With length 70 and 50 segments, step is 0.018, the share about
    // 0.0389 and du about 0.0139; u still ends at 0.966797.
    const float shaftTexture = step * length * 0.0308594f;
    const float du = (0.71875f - shaftTexture) / static_cast<float>(n - 1);
    for (uint32_t i = 0; i <= n; ++i)
    {
        float k = h + static_cast<float>(i) * step;
        // Rounding in the sum could carry the last sample past the source.
        k = k < 1.0f ? k : 1.0f;
        const float u = i < n ? 0.248047f + static_cast<float>(i) * du
                              : 0.248047f + (0.71875f - shaftTexture) + shaftTexture;
        const Vector3 point = curve.GetPoint(k);
        const Vector3 normal = curve.GetNormal(k) * -1.0f;
        out.PushBack(Make(point - side * kShaftHalfWidth, normal, u, 0.576172f));
        out.PushBack(Make(point + side * kShaftHalfWidth, normal, u, 0.421875f));
    }
    // The count is taken before appending, since the loop grows the same vector. With 50 segments
    // it is 3 + 2 * 51 = 105, the offset the lower index list adds.
    const uint32_t face = static_cast<uint32_t>(out.Size());
    for (uint32_t i = 0; i < face; ++i)
    {
        ArrowVertex back = out.At(i);
        back.normal = back.normal * -1.0f;
        out.PushBack(back);
    }
}

String GetIndicatorName(uint32_t kind, bool localHuman)
{
    static const char* const kNames[] = {"tile_selection",   "tile_selection_with_walker",
                                         "tile_selection_with_cannon_barrack", "unit_move_win",
                                         "unit_move_lose",   "cannon_shot_goal",
                                         "tile_selection_cannon_range"};
    String name(kind < 7 ? kNames[kind] : "");
    if (!localHuman)
    {
        name.Append("_waiting_mode");
    }
    return name;
}
