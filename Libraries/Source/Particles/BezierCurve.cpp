/*
 * Turns cubic Bezier segments of (time, value) points into evenly spaced sample tables, so that
 * playback costs one table lookup and a linear blend rather than a root search. Loading fills in
 * the properties, then OnLoaded checks them and bakes the table; later changes to the points or
 * interval bake it again. Evaluate looks a value up by time and SampleAt by sample index.
 * ColourCurve joins up to four such curves into a colour and limits their tables to 0..1, which
 * needs those curves baked first. A process-wide atomic counter tracks the table space the curves
 * hold, and loading checks it against a limit.
 */
#include "Particles/BezierCurve.h"

#include "Core/FatalError.h"
#include "Core/MathsFunctions.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceScope.h"
#include "Core/String.h"

#include <atomic>
#include <cmath>
#include <cstdio>

namespace
{
constexpr float kDefaultInterval = 0.016666668f;   // the float nearest 1/60
constexpr float kDefaultRate = 59.999996f;         // its float reciprocal
constexpr float kConstantTolerance = 1e-05f;       // 0x3727C5AC
constexpr float kSolveTolerance = 0.01f;           // 0x3C23D70A
constexpr double kEndOffset = 1.1920928955078125e-05;
constexpr int kMaxHalvings = 32;
// A table this long is far beyond any effect's needs; a record asking for more is damaged.
constexpr float kMaxSamples = 1048576.0f;

// Sample-table entries held by every baked curve of the process, against kMaxBakedCurveSamples.
std::atomic<uint64_t> g_bakedSamples{0};

struct Point
{
    float time;
    float value;
};

// Weights the four points by the cubic Bernstein polynomials, for time and value alike. At u = 0
// the result is p[0] and at u = 1 it is p[3]; the two middle points only pull on the shape.
Point BezierPoint(const FloatPair* p, float u)
{
    const float a = 1.0f - u;
    const float w0 = a * a * a;
    const float w1 = 3.0f * u * a * a;
    const float w2 = 3.0f * u * u * a;
    const float w3 = u * u * u;
    return {w0 * p[0].first + w1 * p[1].first + w2 * p[2].first + w3 * p[3].first,
            w0 * p[0].second + w1 * p[1].second + w2 * p[2].second + w3 * p[3].second};
}

// Compares neighbours only, so a list of no points or one point counts as constant.
bool ValuesConstant(const Vector<FloatPair>& points)
{
    for (uint32_t i = 1; i < points.Size(); ++i)
    {
        if (std::fabs(points[i].second - points[i - 1].second) > kConstantTolerance)
        {
            return false;
        }
    }
    return true;
}

String HexText(uint64_t value)
{
    // Two characters for the prefix, sixteen digits and the terminator make 19.
    char text[19];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return String(text);
}
} // namespace

BezierCurve::BezierCurve(uint64_t id) : Serialisable(id), m_sampleInterval(kDefaultInterval), m_sampleRate(kDefaultRate)
{
}

BezierCurve::~BezierCurve()
{
    // Hands back what Bake added for this table; both sides count capacity rather than size, so
    // the total stays balanced.
    g_bakedSamples -= m_samples.Capacity();
}

uint64_t BezierCurve::GetBakedSampleCount()
{
    return g_bakedSamples;
}

TypeDescriptor& BezierCurve::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void BezierCurve::RegisterProperties()
{
    ListNotificationFunctions<BezierCurve> notifications;
    notifications.changed = &BezierCurve::OnControlPointsChanged;
    // The interval goes through its setter, which keeps the rate in step. The points are written
    // straight into the member, so the notification has to refresh the cached times.
    PropertyRegistrar<BezierCurve>()
        .Value("SampleInterval", &BezierCurve::GetSampleInterval, &BezierCurve::SetSampleInterval)
        .List("ControlPoints", &BezierCurve::m_controlPoints, ListProperty::kDefaultMaxCount, notifications);
}

void BezierCurve::OnLoaded(SerialisableTable* table)
{
    const auto fail = [&](const char* problem)
    {
        String text("Damaged resource file: package ");
        // A null table or scope is reported as package 0.
        const ResourceScope* scope = table != nullptr ? table->GetScope() : nullptr;
        text.Append(HexText(scope != nullptr ? scope->GetId() : 0));
        text.Append(". Curve ");
        text.Append(HexText(GetId()));
        text.Append(" ");
        text.Append(problem);
        FatalError(1, text);
    };
    const char* problem = FindBakeProblem(m_controlPoints, m_sampleInterval);
    if (problem != nullptr)
    {
        fail(problem);
        return;
    }
    // Bake relies on the start and end times cached by OnControlPointsChanged, so the points must
    // have been announced before this. Until m_baked is set, property changes only store their
    // values, which lets them arrive in any order at the cost of a single bake.
    Bake();
    m_baked = true;
    // Tested after baking, because the counter includes this table only from then on.
    if (g_bakedSamples > kMaxBakedCurveSamples)
    {
        fail("takes the baked curves of every package past 16,777,216 samples (64 MB).");
    }
}

// Returns null when the points can be baked, otherwise the end of a sentence for the error text.
// BakeSamples asks the same question, so both paths accept the same lists.
const char* BezierCurve::FindBakeProblem(const Vector<FloatPair>& points, float sampleInterval)
{
    if (points.IsEmpty())
    {
        return "has no control points.";
    }
    const uint32_t n = static_cast<uint32_t>(points.Size());
    const bool constant = ValuesConstant(points);
    // Segments share their end points, so 4, 7 or 10 points fit and 5 do not. The n < 4 test must
    // stay: with 3 points the unsigned n - 4 wraps to 4294967295, a multiple of three, and would
    // pass.
    if (!constant && (n < 4 || (n - 4) % 3 != 0))
    {
        return "has varying values but not a whole number of segments (3k + 1 points).";
    }
    // The negated comparison also rejects NaN. The second test catches an interval so small that
    // its reciprocal overflows, such as 1e-39.
    if (!(sampleInterval > 0.0f) || !std::isfinite(1.0f / sampleInterval))
    {
        return "has a sample interval that is not a positive number.";
    }
    const float start = points[0].first;
    const float end = static_cast<float>(static_cast<double>(points[n - 1].first) - kEndOffset);
    const float span = (end - start) * (1.0f / sampleInterval);
    // Written so that NaN fails. A single point gives a span just below zero because of the end
    // offset; anything above -1 truncates to 0 and still yields a table.
    if (!std::isfinite(start) || !(span > -1.0f && span <= kMaxSamples))
    {
        return "spans a time its sample table cannot hold.";
    }
    // The bake of a varying curve follows every segment as far as its own points reach, so a point
    // far past the end would fill the table for as long as one reaching that far.
    float latest = start;
    for (uint32_t i = 1; i < n && !constant; ++i)
    {
        if (points[i].first > latest)
        {
            latest = points[i].first;
        }
    }
    if (!((latest - start) * (1.0f / sampleInterval) <= kMaxSamples))
    {
        return "spans a time its sample table cannot hold.";
    }
    return nullptr;
}

void BezierCurve::SetSampleInterval(float interval)
{
    // Stored unchecked; if the interval is unusable, the bake below leaves an empty table and
    // Evaluate returns 0.
    m_sampleInterval = interval;
    m_sampleRate = 1.0f / interval;
    if (m_baked)
    {
        Bake();
    }
}

void BezierCurve::SetControlPoints(const Vector<FloatPair>& points)
{
    m_controlPoints = points;
    OnControlPointsChanged();
}

void BezierCurve::OnControlPointsChanged()
{
    // An empty list keeps the old times, which do no harm because baking it gives an empty table.
    if (!m_controlPoints.IsEmpty())
    {
        m_startTime = m_controlPoints[0].first;
        // The end is pulled in slightly so that a lookup there stays short of the last entry and
        // still has a right-hand neighbour to blend with. An end of 1.0 becomes about 0.999988,
        // which at the default rate is position 59.9993 rather than 60.
        m_endTime = static_cast<float>(static_cast<double>(m_controlPoints[m_controlPoints.Size() - 1].first) -
                                       kEndOffset);
    }
    if (m_baked)
    {
        Bake();
    }
}

// Finds by bisection the u whose time lies within kSolveTolerance of t, and returns the value
// there. u is both input and output: it is the lower bound on entry, so calls for one segment must
// come with rising t, and time must rise with u. With times evenly spread over 0..1, t = 0.3 and u
// = 0, it tries 0.5, 0.25, 0.375, 0.3125, 0.28125 and stops at 0.296875.
float BezierCurve::SolveSegment(const FloatPair* points, float t, float& u)
{
    float low = u;
    float high = 1.0f;
    Point p = BezierPoint(points, u);
    // In float the bracket stops shrinking after about two dozen halvings.
    for (int halving = 0; halving < kMaxHalvings; ++halving)
    {
        if (kSolveTolerance > std::fabs(p.time - t))
        {
            return p.value;
        }
        if (p.time >= t)
        {
            high = u;
        }
        else
        {
            low = u;
        }
        u = (low + high) * 0.5f;
        p = BezierPoint(points, u);
    }
    return p.value;
}

void BezierCurve::Bake()
{
    const uint64_t heldBefore = m_samples.Capacity();
    BakeSamples();
    // The difference is unsigned, but wrapping arithmetic keeps the total right even if the
    // capacity went down.
    g_bakedSamples += m_samples.Capacity() - heldBefore;
}

void BezierCurve::BakeSamples()
{
    m_samples.Resize(0);
    m_constant = ValuesConstant(m_controlPoints);
    const uint32_t n = static_cast<uint32_t>(m_controlPoints.Size());
    // A list no bake can use leaves an empty table; loading never lets one through.
    if (FindBakeProblem(m_controlPoints, m_sampleInterval) != nullptr)
    {
        m_startIndex = 0;
        return;
    }
    // The cast truncates, so the extra one covers the sample at the start. Points from 0 to 1 at
    // the default rate give 59 + 1 = 60, and the closing value pushed below makes 61 for a
    // constant curve.
    const int32_t count = static_cast<int32_t>((m_endTime - m_startTime) * m_sampleRate) + 1;
    if (m_samples.Capacity() < static_cast<std::size_t>(count))
    {
        m_samples.Reserve(static_cast<std::size_t>(count));
    }
    if (m_constant)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            m_samples.PushBack(m_controlPoints[0].second);
        }
    }
    else
    {
        // t runs on across segments instead of restarting, which keeps the samples evenly spaced
        // over the joins. Only u goes back to 0 for each segment.
        float t = m_startTime;
        for (uint32_t first = 0; first + 3 < n; first += 3)
        {
            const FloatPair* p = &m_controlPoints[first];
            float u = 0.0f;
            while (p[0].first <= t && t <= p[3].first)
            {
                m_samples.PushBack(SolveSegment(p, t, u));
                const float next = t + m_sampleInterval;
                if (!(next > t))
                {
                    break; // the interval no longer moves t on
                }
                t = next;
            }
        }
    }
    // Ends the table on the exact last value and gives the final interval its right-hand entry.
    m_samples.PushBack(m_controlPoints[n - 1].second);
    m_startIndex = SampleIndexOf(m_sampleRate * m_startTime);
}

float BezierCurve::Evaluate(float time) const
{
    const uint32_t samples = static_cast<uint32_t>(m_samples.Size());
    if (samples < 2)
    {
        return samples == 1 ? m_samples[0] : 0.0f;
    }
    // Clamping comes first, so times outside the curve hold its end values instead of
    // extrapolating.
    const float t = Clamp(time, m_startTime, m_endTime);
    const float g = (t - m_startTime) * m_sampleRate;
    int32_t i = SampleIndexOf(g);
    const float fraction = g - Floor(g);
    // Only a NaN time can land outside the table.
    if (i < 0 || static_cast<uint32_t>(i) > samples - 2)
    {
        i = i < 0 ? 0 : static_cast<int32_t>(samples - 2);
    }
    return m_samples[i] + (m_samples[i + 1] - m_samples[i]) * fraction;
}

// sampleIndex counts from time zero, not from the start of the curve. With m_startIndex at 120,
// index 125 reads entries 5 and 6.
float BezierCurve::SampleAt(int32_t sampleIndex, float fraction) const
{
    const uint32_t samples = static_cast<uint32_t>(m_samples.Size());
    if (samples < 2)
    {
        return samples == 1 ? m_samples[0] : 0.0f;
    }
    const int64_t last = static_cast<int64_t>(samples) - 2;
    // Widened to 64 bits because the difference of two 32-bit indexes can overflow.
    int64_t i = static_cast<int64_t>(sampleIndex) - m_startIndex;
    if (i >= last + 1)
    {
        i = last;
    }
    else if (i <= 0)
    {
        i = 0;
    }
    return m_samples[i] + (m_samples[i + 1] - m_samples[i]) * fraction;
}

// Changes only the baked table. The control points keep their values, so a later Bake rebuilds the
// samples without these limits.
void BezierCurve::ClampSamples(float low, float high)
{
    for (uint32_t i = 0; i < m_samples.Size(); ++i)
    {
        m_samples[i] = Clamp(m_samples[i], low, high);
    }
}

// Checks that time moves forward along each segment, which the bisection in SolveSegment depends
// on. It is stricter than FindBakeProblem about the count, as constant curves need 3k + 1 points
// here too.
bool BezierCurve::IsValid(const Vector<FloatPair>& points)
{
    const uint32_t n = static_cast<uint32_t>(points.Size());
    if (n < 4 || (n - 4) % 3 != 0)
    {
        return false;
    }
    for (uint32_t first = 0; first + 3 < n; first += 3)
    {
        const float x0 = points[first].first;
        const float x1 = points[first + 1].first;
        const float x2 = points[first + 2].first;
        const float x3 = points[first + 3].first;
        if (!(x0 < x3))
        {
            return false;
        }
        if (!(3.0f * (x1 - x0) >= 0.0f))
        {
            return false;
        }
        // a, b and c are the coefficients of the derivative of time by u: a*u*u + b*u + c.
        const float a = 3.0f * (x3 - 3.0f * x2 + 3.0f * x1 - x0);
        const float b = 6.0f * (x0 - 2.0f * x1 + x2);
        const float c = 3.0f * (x1 - x0);
        const float d = b * b - 4.0f * a * c;
        // Without two distinct real roots the derivative never changes sign, and c has already
        // been found not to be negative.
        if (d <= 0.0f)
        {
            continue;
        }
        const float roots[2] = {(std::sqrt(d) - b) / (2.0f * a), (-b - std::sqrt(d)) / (2.0f * a)};
        for (float r : roots)
        {
            if (r >= 0.0f && r <= 1.0f)
            {
                // At a root inside the segment the slope must be rising; a falling one means time
                // is about to turn back. Times 0, 2, -1, 1 give a = 30, b = -30, c = 6 and roots
                // near 0.724 and 0.276; the second derivative at 0.276 is about -13.4, so the
                // curve is rejected.
                const float second = 6.0f * (x0 - 2.0f * x1 + x2) + 6.0f * r * (x3 - 3.0f * x2 + 3.0f * x1 - x0);
                if (!(second > 0.0f))
                {
                    return false;
                }
            }
        }
    }
    return true;
}

TypeDescriptor& ColourCurve::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), GetClassName());
    return descriptor;
}

void ColourCurve::RegisterProperties()
{
    PropertyRegistrar<ColourCurve>()
        .Reference("Red", &ColourCurve::GetRed, &ColourCurve::SetRed)
        .Reference("Green", &ColourCurve::GetGreen, &ColourCurve::SetGreen)
        .Reference("Blue", &ColourCurve::GetBlue, &ColourCurve::SetBlue)
        .Reference("Alpha", &ColourCurve::GetAlpha, &ColourCurve::SetAlpha);
}

void ColourCurve::OnLoaded(SerialisableTable*)
{
    BezierCurve* channels[4] = {m_red, m_green, m_blue, m_alpha};
    for (BezierCurve* channel : channels)
    {
        if (channel != nullptr)
        {
            // The channel must be baked by now, since an empty table has nothing to clamp. The
            // limits act on the curve object itself, so another user of the same curve sees them
            // too.
            channel->ClampSamples(0.0f, 1.0f);
        }
    }
}

Colour ColourCurve::Evaluate(float time) const
{
    // A missing channel reads as 0, alpha included, so a colour without an alpha curve has zero
    // alpha.
    const float r = m_red != nullptr ? m_red->Evaluate(time) : 0.0f;
    const float g = m_green != nullptr ? m_green->Evaluate(time) : 0.0f;
    const float b = m_blue != nullptr ? m_blue->Evaluate(time) : 0.0f;
    const float a = m_alpha != nullptr ? m_alpha->Evaluate(time) : 0.0f;
    return Colour(r, g, b, a);
}
