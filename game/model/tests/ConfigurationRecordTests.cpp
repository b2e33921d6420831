/*
 * Checks the configuration records and the free getters that read them. Setters and starting
 * values are tested on local records, while the getter tests keep a ScopedGameProperties alive,
 * because it installs its own records for the getters and puts the previous ones back when its
 * scope ends. The last test pins the shipped numbers as literals, so changing one of them means
 * changing it here too.
 */
#include <gtest/gtest.h>

#include "GamePropertiesFixture.h"

TEST(ConfigurationRecords, TransitionSoundVolumeIsKeptWithinZeroAndOne)
{
    struct Case
    {
        float given;
        float stored;
    };
    // 1.5 is stored as 1 and -0.2 as 0, while 0.35 and both ends pass unchanged. Exact comparison
    // works because the stored value is either the given one or a bound.
    const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.35f, 0.35f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        TaxiProperties taxi;
        taxi.SetVolumeForTransitionSound(c.given);
        EXPECT_EQ(taxi.m_volumeForTransitionSound, c.stored) << c.given;
        SoldierProperties soldier;
        soldier.SetVolumeForTransitionSound(c.given);
        EXPECT_EQ(soldier.m_volumeForTransitionSound, c.stored) << c.given;
    }
}

TEST(ConfigurationRecords, NewRecordsStartAtZero)
{
    // Declared without an initialiser on purpose: the zeros have to come from the record types
    // themselves.
    TileProperties tile;
    EXPECT_EQ(tile.m_soldierInfoOffset.x, 0.0f);
    EXPECT_EQ(tile.m_chainReactionCollapseDelay.second, 0.0f);
    EXPECT_EQ(tile.m_maximumSoldiers, 0);
    GeneralProperties general;
    EXPECT_EQ(general.m_fogColour.z, 0.0f);
    HarvesterProperties harvester;
    EXPECT_EQ(harvester.m_manualHarvestYield.Size(), 0u);
}

TEST(ConfigurationRecords, GettersReadTheInstalledRecords)
{
    ScopedGameProperties properties;
    properties.cannon.m_maximumRange = 4;
    properties.general.m_useUncookedFlashFiles[1] = true;
    properties.scoreBoardTitles.m_positions[13] = 77;
    properties.scoreBoardTitles.m_minimumMatches[0] = 3;

    EXPECT_EQ(GetCannonMaximumRange(), 4);
    EXPECT_FALSE(GetGeneralUseUncookedFlashFiles(0));
    EXPECT_TRUE(GetGeneralUseUncookedFlashFiles(1));
    EXPECT_EQ(GetScoreBoardTitlePosition(13), 77);
    EXPECT_EQ(GetScoreBoardTitleMinimumMatches(0), 3);
    // This test does not set these two values; they are the fixture's own defaults.
    EXPECT_EQ(GetTileChainReactionCollapseDelay().first, 0.2f);
    EXPECT_EQ(GetGeneralFogColour().y, 0.7f);
    // Comparing addresses proves that the getter hands out the installed array itself and not a
    // copy.
    EXPECT_EQ(&GetHarvesterManualHarvestYield(), &properties.harvester.m_manualHarvestYield);
}

TEST(ConfigurationRecords, FixtureRestoresThePreviousRecords)
{
    SessionProperties* before = g_sessionProperties;
    {
        ScopedGameProperties properties;
        EXPECT_EQ(g_sessionProperties, &properties.session);
    }
    EXPECT_EQ(g_sessionProperties, before);
}

// The values the rules and the computer opponent's own model both rely on.
TEST(ConfigurationRecords, ShippedValuesAgreeWithTheOpponentsModel)
{
    ScopedGameProperties properties;
    EXPECT_EQ(GetBarrackPrice(), 10);
    EXPECT_EQ(GetCannonPrice(), 25);
    EXPECT_EQ(GetHarvesterPrice(), 5);
    EXPECT_EQ(GetCannonShellPrice(), 20);
    EXPECT_EQ(GetSoldierPrice(), 2);
    EXPECT_EQ(GetTaxiPrice(), 50);
    EXPECT_EQ(GetTileMaximumSoldiers(), 16);
    EXPECT_EQ(GetBarrackMaximumSoldiersInTurn(), 8);
    EXPECT_EQ(GetCannonMaximumShells(), 9);
    EXPECT_EQ(GetSessionMaximumTaxies(), 3);
    EXPECT_EQ(GetCannonMinimumRange(), 2);
    EXPECT_EQ(GetCannonMaximumRange(), 5);
    EXPECT_EQ(GetCannonSoldiersKilledPerShell(), 5);
    EXPECT_EQ(GetTileCreditsPerLayer(), 2);
    EXPECT_EQ(GetSoldierFreeRoamingRange(), 3);
}
