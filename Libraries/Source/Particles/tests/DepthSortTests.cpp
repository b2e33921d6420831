// The depth sort: farthest first, stable, signed zeros and particles behind the camera, and the
// three digit widths agreeing with a plain stable sort.
#include "Particles/ParticleDepthSort.h"
#include "Particles/ParticleEmitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Particles on the view axis of an identity view, so a particle's z is its view depth.
struct Cloud
{
    std::vector<float> x, y, z;
    std::vector<uint32_t> colours;
    std::vector<float> sizes, rotations;

    explicit Cloud(const std::vector<float>& depths)
        : x(depths.size(), 0.0f), y(depths.size(), 0.0f), z(depths), colours(depths.size(), 0),
          sizes(depths.size(), 1.0f), rotations(depths.size(), 0.0f)
    {
    }
    ParticleRenderView View() const
    {
        return {x.data(), y.data(), z.data(), colours.data(), sizes.data(), rotations.data(), uint32_t(z.size())};
    }
};

std::vector<uint32_t> SortedIndices(const std::vector<float>& depths, const Matrix4x4& view = Matrix4x4())
{
    Cloud cloud(depths);
    Vector<ParticleSortEntry> entries;
    DepthSortParticles(cloud.View(), view, entries);
    std::vector<uint32_t> indices;
    for (const ParticleSortEntry& entry : entries)
    {
        indices.push_back(entry.index);
    }
    return indices;
}

TEST(DepthSort, FarthestFirstAndStable)
{
    struct Case
    {
        const char* what;
        std::vector<float> depths;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {"depths 10, 30, 20", {10.0f, 30.0f, 20.0f}, {1, 2, 0}},
        {"ties keep storage order", {5.0f, 7.0f, 5.0f, 7.0f}, {1, 3, 0, 2}},
        // Negated, view depth -0.0 is +0.0 and +0.0 is -0.0, which sorts first.
        {"signed zeros", {-0.0f, 0.0f}, {1, 0}},
        {"behind the camera last", {-3.0f, 4.0f, -1.0f, 2.0f}, {1, 3, 2, 0}},
        {"one particle", {9.0f}, {0}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SortedIndices(c.depths), c.order) << c.what;
    }
    EXPECT_LT(ParticleDepthKey(-0.0f), ParticleDepthKey(0.0f));
    EXPECT_LT(ParticleDepthKey(-2.0f), ParticleDepthKey(-1.0f));
    EXPECT_LT(ParticleDepthKey(1.0f), ParticleDepthKey(2.0f));
}

TEST(DepthSort, FollowsTheViewMatrix)
{
    // A camera at (0, 0, 10) looking back at the origin: larger z is nearer.
    const Matrix4x4 view = Matrix4x4::LookAt(Vector3(0.0f, 0.0f, 10.0f), Vector3(), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(SortedIndices({5.0f, -20.0f, 0.0f, 11.0f}, view), (std::vector<uint32_t>{1, 2, 0, 3}));
}

TEST(DepthSort, DigitWidthsByCountGiveOneOrder)
{
    struct Case
    {
        uint32_t count;
        uint32_t bits;
    };
    const Case cases[] = {{2, 6}, {1000, 6}, {1001, 8}, {15000, 8}, {15001, 11}, {70000, 11}};
    std::srand(29);
    for (const Case& c : cases)
    {
        std::vector<float> depths(c.count);
        for (float& depth : depths)
        {
            // Coarse values, so that many ties test stability; both signs.
            depth = float(std::rand() % 2001 - 1000) * 0.25f;
        }
        Cloud cloud(depths);
        Vector<ParticleSortEntry> entries;
        EXPECT_EQ(DepthSortParticles(cloud.View(), Matrix4x4(), entries), c.bits) << c.count;

        std::vector<ParticleSortEntry> expected(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
        {
            expected[i] = {ParticleDepthKey(-depths[i]), i};
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return a.key < b.key; });
        ASSERT_EQ(entries.Size(), c.count);
        bool same = true;
        for (uint32_t i = 0; i < c.count && same; ++i)
        {
            same = entries[i].index == expected[i].index && entries[i].key == expected[i].key;
        }
        // Indices past 65,535 stay whole.
        EXPECT_TRUE(same) << c.count;
    }
}

TEST(DepthSort, ReusedBufferHoldsOnlyTheNextEmitter)
{
    Cloud large(std::vector<float>(1500, 1.0f));
    Cloud small({3.0f, 1.0f});
    Vector<ParticleSortEntry> entries;
    DepthSortParticles(large.View(), Matrix4x4(), entries);
    DepthSortParticles(small.View(), Matrix4x4(), entries);
    ASSERT_EQ(entries.Size(), 2u);
    EXPECT_EQ(entries[0].index, 0u);
    EXPECT_EQ(entries[1].index, 1u);
}
} // namespace
