// Plant choices: the draws in their order under the seeded generator, and the locator mapping.

#include "Core/Random.h"
#include "world/Vegetation.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The generator worked by hand: state = state * 214013 + 2531011, output bits 16-30.
struct HandGenerator
{
    // The seed to begin with, then the last state reached. The arithmetic relies on unsigned
    // wrap-around modulo 2^32.
    uint32_t state;
    // Gives a value from 0 to 1, both ends included. Seed 1 steps to 2745024, whose upper bits are
    // 41, so its first draw is 41 / 32767, about 0.00125.
    float Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 16) & 0x7FFFu) / 32767.0f;
    }
    // Takes one draw even when both bounds are equal, so the count of draws does not depend on the
    // range.
    float Between(float a, float b) { return a + Next() * (b - a); }
};

// A seed whose first draw is exactly 0: the state after one step is 0.
uint32_t SeedWithZeroFirstDraw()
{
    // An odd number is its own inverse modulo 8, so this start has three correct low bits. Each
    // round doubles them to 6, 12, 24 and 48, which covers all 32 after the fourth.
    uint32_t inverse = 214013u; // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i)
    {
        inverse *= 2u - 214013u * inverse;
    }
    // Solves seed * 214013 + 2531011 = 0 modulo 2^32 for the seed.
    return (0u - 2531011u) * inverse;
}

struct ModelSpec
{
    const char* name;
    float chance;
    float scaleMin;
    float scaleMax;
};

class VegetationRolls : public ::testing::Test
{
protected:
    // The fixture owns the models; the configuration is handed a list of the same pointers.
    ~VegetationRolls() override
    {
        for (VegetationModel* model : models)
        {
            delete model;
        }
    }
    // Meant for one call per test: a second would append to models while the configuration got
    // only the new list, and the two would no longer match.
    void Configure(std::initializer_list<ModelSpec> specs)
    {
        Vector<VegetationModel*> list;
        for (const ModelSpec& spec : specs)
        {
            VegetationModel* model = new VegetationModel();
            model->SetModel(String(spec.name));
            model->SetSpawnChance(spec.chance);
            model->SetScaleMin(spec.scaleMin);
            model->SetScaleMax(spec.scaleMax);
            models.push_back(model);
            list.PushBack(model);
        }
        configuration.SetVegetationModels(list);
    }
    Vector<VegetationPlacement> Roll(uint32_t seed)
    {
        // Seeding here makes each roll depend on its seed alone. The generator is left just after
        // the roll's last draw, which the tests use to check how many were taken.
        Core::srand(seed);
        Vector<VegetationPlacement> placements;
        configuration.RollModels(placements);
        return placements;
    }

    // In the order of the configuration's list, so that a test can replay the rolls model by
    // model.
    std::vector<VegetationModel*> models;
    VegetationConfiguration configuration;
};

TEST_F(VegetationRolls, DrawsChanceThenScaleThenAngleForEachChosenModel)
{
    Configure({{"tree01", 1.0f, 0.5f, 1.5f}, {"bush", 0.5f, 2.0f, 2.0f}, {"rock", 1.0f, 1.0f, 3.0f}});
    for (uint32_t seed : {1u, 7u, 12345u, 999999u})
    {
        SCOPED_TRACE(seed);
        const Vector<VegetationPlacement> placements = Roll(seed);

        HandGenerator hand{seed};
        std::vector<VegetationPlacement> expected;
        for (VegetationModel* model : models)
        {
            // The chance is drawn for rejected models too: a rejected one costs one draw, a placed
            // one three. A single draw more or less would shift all later results.
            if (model->GetSpawnChance() >= hand.Next())
            {
                VegetationPlacement placement;
                placement.model = model->GetModel();
                // Scale has to come before angle, as each takes the next value of the same
                // sequence.
                placement.scale = hand.Between(model->GetScaleMin(), model->GetScaleMax());
                placement.angle = hand.Between(0.0f, 6.2831855f);
                expected.push_back(placement);
            }
        }
        // Stops the test on a mismatch, since the loop below indexes both lists by one count.
        ASSERT_EQ(placements.Size(), expected.size());
        for (uint32_t i = 0; i < placements.Size(); ++i)
        {
            EXPECT_EQ(placements[i].model, expected[i].model);
            EXPECT_FLOAT_EQ(placements[i].scale, expected[i].scale);
            EXPECT_FLOAT_EQ(placements[i].angle, expected[i].angle);
        }
        // Chance 1.0 always places; equal bounds give exactly that scale.
        EXPECT_EQ(placements[0].model, "tree01");
        EXPECT_EQ(placements[placements.Size() - 1].model, "rock");
        for (uint32_t i = 0; i < placements.Size(); ++i)
        {
            if (placements[i].model == "bush")
            {
                EXPECT_EQ(placements[i].scale, 2.0f);
            }
        }
        // Every draw was taken from the shared generator: the next one follows on.
        EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), hand.Next());
    }
}

TEST_F(VegetationRolls, AZeroChancePlacesOnlyOnAZeroDraw)
{
    Configure({{"never", 0.0f, 1.0f, 1.0f}});
    // The first draw is 41 / 32767 for seed 1 and 13891 / 32767 for seed 4242, both above the
    // chance of 0.
    EXPECT_EQ(Roll(1u).Size(), 0u);
    EXPECT_EQ(Roll(4242u).Size(), 0u);
    // The comparison includes equality, so a draw of exactly 0 still meets a chance of 0.
    const Vector<VegetationPlacement> lucky = Roll(SeedWithZeroFirstDraw());
    ASSERT_EQ(lucky.Size(), 1u);
    EXPECT_EQ(lucky[0].model, "never");
}

TEST_F(VegetationRolls, AnEmptyListPlacesNothingAndDrawsNothing)
{
    Configure({});
    EXPECT_EQ(Roll(3u).Size(), 0u);
    HandGenerator hand{3u};
    // Had the empty roll drawn anything, this would be the second value after seed 3 rather than
    // the first.
    EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), hand.Next());
}

TEST(VegetationMapping, KeysMapToTheirConfigurationTheLaterTextDecides)
{
    Vegetation vegetation;
    Vector<String> mappings;
    for (const char* text : {"loc_a;forest", "loc_b;meadow;extra", "loc_a;rocks", "no separator", ";blank_key"})
    {
        mappings.PushBack(String(text));
    }
    vegetation.SetVegetationMappings(mappings);
    vegetation.OnLoaded(nullptr);

    const VegetationMappingTable& table = vegetation.GetMappingTable();
    // Five texts leave three entries: loc_a comes twice and keeps its later value, and the text
    // without a semicolon adds none. For loc_b the part after the second semicolon is ignored.
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.Get(HashedName("loc_a")), HashedName("rocks"));
    EXPECT_EQ(table.Get(HashedName("loc_b")), HashedName("meadow"));
    EXPECT_EQ(table.Get(HashedName("")), HashedName("blank_key"));
    EXPECT_FALSE(table.Contains(HashedName("no separator")));

    // A key without a configuration in reach yields nothing.
    Vector<VegetationPlacement> placements;
    vegetation.ChooseModels(placements, HashedName("loc_a"));
    EXPECT_EQ(placements.Size(), 0u);
}
} // namespace
