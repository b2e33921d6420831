#include "Particles/ParticleDepthSort.h"

#include "Particles/ParticleEmitter.h"

#include <cstring>

namespace
{
// One scratch buffer per digit width, shared by every emitter and kept for the program's life so
// that a steady frame allocates nothing.
Vector<ParticleSortEntry>& Scratch(uint32_t variant)
{
    static Vector<ParticleSortEntry> scratch[3];
    return scratch[variant];
}

// A stable scatter of entries by the digit at shift into target; afterwards entries holds the
// result and target the old storage.
void RadixPass(Vector<ParticleSortEntry>& entries, Vector<ParticleSortEntry>& target, uint32_t shift,
               uint32_t bits)
{
    const uint32_t buckets = 1u << bits;
    const uint32_t mask = buckets - 1;
    uint32_t histogram[2048];
    std::memset(histogram, 0, sizeof(uint32_t) * buckets);
    const ParticleSortEntry* source = entries.Begin();
    const size_t n = entries.Size();
    for (size_t i = 0; i < n; ++i)
    {
        ++histogram[(source[i].key >> shift) & mask];
    }
    uint32_t offset = 0;
    for (uint32_t digit = 0; digit < buckets; ++digit)
    {
        const uint32_t count = histogram[digit];
        histogram[digit] = offset;
        offset += count;
    }
    target.Resize(n);
    ParticleSortEntry* out = target.Begin();
    for (size_t i = 0; i < n; ++i)
    {
        out[histogram[(source[i].key >> shift) & mask]++] = source[i];
    }
    entries.Swap(target);
}

void RadixSort(Vector<ParticleSortEntry>& entries, uint32_t variant, uint32_t bits)
{
    Vector<ParticleSortEntry>& scratch = Scratch(variant);
    scratch.Reserve(entries.Size());
    for (uint32_t shift = 0; shift < 32; shift += bits)
    {
        RadixPass(entries, scratch, shift, bits);
    }
}
} // namespace

uint32_t ParticleDepthKey(float depth)
{
    uint32_t bits;
    std::memcpy(&bits, &depth, sizeof bits);
    return (bits & 0x80000000u) != 0 ? bits ^ 0xFFFFFFFFu : bits ^ 0x80000000u;
}

uint32_t DepthSortParticles(const ParticleRenderView& view, const Matrix4x4& viewMatrix,
                            Vector<ParticleSortEntry>& entries)
{
    // Column 2 of the view gives the view-space depth; negated, the farthest particle has the
    // smallest key.
    const Vector4 column = viewMatrix.GetColumn(2);
    const float a = -column.x;
    const float b = -column.y;
    const float d = -column.z;
    const float e = -column.w;
    const uint32_t n = view.count;
    entries.Resize(n);
    ParticleSortEntry* out = entries.Begin();
    for (uint32_t i = 0; i < n; ++i)
    {
        const float depth = ((view.positionX[i] * a + view.positionY[i] * b) + view.positionZ[i] * d) + e;
        out[i].key = ParticleDepthKey(depth);
        out[i].index = i;
    }
    // Narrow digits for small emitters keep the histogram work small next to the scatter.
    if (n < 2)
    {
        return 0;
    }
    if (n <= 1000)
    {
        RadixSort(entries, 0, 6);
        return 6;
    }
    if (n <= 15000)
    {
        RadixSort(entries, 1, 8);
        return 8;
    }
    RadixSort(entries, 2, 11);
    return 11;
}
