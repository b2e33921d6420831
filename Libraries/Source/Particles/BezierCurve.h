#pragma once
// Curves of particle effects: a piecewise cubic Bézier over (time, value) points, baked after loading
// into a table of values one sample interval apart, and a colour made of four such channels.

#include "Core/Colour.h"
#include "Core/FloatPair.h"
#include "Core/Serialisable.h"
#include "Core/Vector.h"

#include <cstdint>

// The sample tables of every baked curve together hold at most this many values (64 MB): a curve
// whose load would take them further ends the program with a fatal error naming the package and
// the curve, however many packages the tables came from. A table alone holds about a million.
constexpr uint64_t kMaxBakedCurveSamples = uint64_t(1) << 24;

class BezierCurve : public Serialisable
{
public:
    explicit BezierCurve(uint64_t id = 0);
    ~BezierCurve() override;

    static const char* GetClassName() { return "BezierCurve"; }
    static TypeDescriptor& Descriptor();
    static TypeDescriptor& GetTypeDescriptor() { return Descriptor(); }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    static void RegisterProperties();

    // Bakes; from then on every change of the interval or the points bakes again at once. A list the
    // bake cannot turn into a usable table ends the program with a fatal error naming the record.
    void OnLoaded(SerialisableTable* table) override;

    float GetSampleInterval() const { return m_sampleInterval; }
    void SetSampleInterval(float interval);
    float GetSampleRate() const { return m_sampleRate; }
    const Vector<FloatPair>& GetControlPoints() const { return m_controlPoints; }
    // Replaces the points (as the stored list's edits do) and calls OnControlPointsChanged.
    void SetControlPoints(const Vector<FloatPair>& points);
    void OnControlPointsChanged();

    void Bake();
    // Sample-table entries held by every curve of the process now.
    static uint64_t GetBakedSampleCount();
    float Evaluate(float time) const;
    // sampleIndex is a time × a rate shared by several curves, truncated; fraction what is left over.
    float SampleAt(int32_t sampleIndex, float fraction) const;
    const Vector<float>& GetSamples() const { return m_samples; }
    bool IsConstant() const { return m_constant; }
    bool IsBaked() const { return m_baked; }
    float GetStartTime() const { return m_startTime; }
    float GetEndTime() const { return m_endTime; }
    int32_t GetStartIndex() const { return m_startIndex; }
    void ClampSamples(float low, float high);

    // Whether a point list forms whole segments whose time never turns back.
    static bool IsValid(const Vector<FloatPair>& points);
    // Why the points and interval cannot be baked into a usable table; null when they can.
    static const char* FindBakeProblem(const Vector<FloatPair>& points, float sampleInterval);

    // Value at t of the segment over points[first .. first + 3]; u is the parameter found for the
    // previous sample of the segment and is updated.
    static float SolveSegment(const FloatPair* points, float t, float& u);

private:
    void BakeSamples();

    Vector<FloatPair> m_controlPoints;
    Vector<float> m_samples;
    float m_sampleInterval;
    float m_sampleRate;
    bool m_baked = false;
    bool m_constant = false;
    float m_startTime = 0.0f;
    float m_endTime = 0.0f;
    int32_t m_startIndex = 0;
};

class ColourCurve : public Serialisable
{
public:
    explicit ColourCurve(uint64_t id = 0) : Serialisable(id) {}

    static const char* GetClassName() { return "ColourCurve"; }
    static TypeDescriptor& Descriptor();
    static TypeDescriptor& GetTypeDescriptor() { return Descriptor(); }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    static void RegisterProperties();

    // Clamps the samples the four channels hold now into 0..1.
    void OnLoaded(SerialisableTable* table) override;

    Colour Evaluate(float time) const;

    BezierCurve* GetRed() const { return m_red; }
    BezierCurve* GetGreen() const { return m_green; }
    BezierCurve* GetBlue() const { return m_blue; }
    BezierCurve* GetAlpha() const { return m_alpha; }
    void SetRed(BezierCurve* curve) { m_red = curve; }
    void SetGreen(BezierCurve* curve) { m_green = curve; }
    void SetBlue(BezierCurve* curve) { m_blue = curve; }
    void SetAlpha(BezierCurve* curve) { m_alpha = curve; }

private:
    BezierCurve* m_red = nullptr;
    BezierCurve* m_green = nullptr;
    BezierCurve* m_blue = nullptr;
    BezierCurve* m_alpha = nullptr;
};

// Truncation toward zero of a sample position; positions beyond the integer range (and NaN) are
// held at its ends, where every table read is clamped anyway.
inline int32_t SampleIndexOf(float position)
{
    if (position >= -2147483648.0f && position < 2147483648.0f)
    {
        return static_cast<int32_t>(position);
    }
    return position > 0.0f ? INT32_MAX : INT32_MIN;
}
