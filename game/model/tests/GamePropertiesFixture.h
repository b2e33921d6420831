/*
 * Points the nine global record pointers at records held inside one object and puts the old
 * pointers back when that object ends. The constructor saves what was current, fills its own
 * records and only then switches the globals, so code that reads configuration through them sees
 * the test's values, later changes included. Lifetimes have to nest, since each object puts back
 * what it found. A separate function clears the globals outright, for when the records they
 * pointed to were destroyed along with their scope.
 */
#pragma once
// Test helper: nine configuration records built in code with the values the shipped content
// holds, installed as the current records for the helper's lifetime. Tests change fields of the
// public members to set up their cases; the previous records are put back on destruction.
//
//     ScopedGameProperties properties;
//     properties.cannon.m_maximumRange = 3;
//     EXPECT_EQ(GetCannonMaximumRange(), 3);

#include <initializer_list>

#include "model/BarrackProperties.h"
#include "model/CannonProperties.h"
#include "model/GeneralProperties.h"
#include "model/HarvesterProperties.h"
#include "model/LevelRecords.h"
#include "model/ScoreBoardTitleProperties.h"
#include "model/SessionProperties.h"
#include "model/SoldierProperties.h"
#include "model/TaxiProperties.h"
#include "model/TileProperties.h"

// For a test that loaded the records into a scope and destroyed it: the current records and level
// lists pointed into that scope.
inline void ForgetLoadedGameProperties()
{
    // The three level lists are cleared together with the nine records because loading points all
    // twelve globals into the same scope, whereas ScopedGameProperties leaves the lists alone.
    // Nothing is freed here: the scope owned the objects.
    g_levelsInfo = nullptr;
    g_campaignInfo = nullptr;
    g_tutorialInfo = nullptr;
    g_generalProperties = nullptr;
    g_sessionProperties = nullptr;
    g_tileProperties = nullptr;
    g_harvesterProperties = nullptr;
    g_taxiProperties = nullptr;
    g_barrackProperties = nullptr;
    g_cannonProperties = nullptr;
    g_soldierProperties = nullptr;
    g_scoreBoardTitleProperties = nullptr;
}

// Objects may be nested but must end in reverse order. With A made first and B second, ending A
// first would put back the pointers from before A while B is still in use, and B would later
// install the addresses of A's destroyed members.
class ScopedGameProperties
{
public:
    ScopedGameProperties()
        : m_previousGeneral(g_generalProperties), m_previousSession(g_sessionProperties),
          m_previousTile(g_tileProperties), m_previousHarvester(g_harvesterProperties),
          m_previousTaxi(g_taxiProperties), m_previousBarrack(g_barrackProperties),
          m_previousCannon(g_cannonProperties), m_previousSoldier(g_soldierProperties),
          m_previousScoreBoardTitles(g_scoreBoardTitleProperties)
    {
        // The initialiser list has already saved the previous pointers, so the globals may be
        // overwritten from here on. The values go in first, so that the globals are never switched
        // to records not yet filled.
        FillShippedValues();
        g_generalProperties = &general;
        g_sessionProperties = &session;
        g_tileProperties = &tile;
        g_harvesterProperties = &harvester;
        g_taxiProperties = &taxi;
        g_barrackProperties = &barrack;
        g_cannonProperties = &cannon;
        g_soldierProperties = &soldier;
        g_scoreBoardTitleProperties = &scoreBoardTitles;
    }

    ~ScopedGameProperties()
    {
        // A destructor's body runs before the members are destroyed, so the globals stop pointing
        // at them while they still exist. A previous pointer that was null goes back as null.
        g_generalProperties = m_previousGeneral;
        g_sessionProperties = m_previousSession;
        g_tileProperties = m_previousTile;
        g_harvesterProperties = m_previousHarvester;
        g_taxiProperties = m_previousTaxi;
        g_barrackProperties = m_previousBarrack;
        g_cannonProperties = m_previousCannon;
        g_soldierProperties = m_previousSoldier;
        g_scoreBoardTitleProperties = m_previousScoreBoardTitles;
    }

    // A copy would carry the same saved pointers and restore them a second time, while the globals
    // went on pointing at the members of the original. Deleting these also suppresses the implicit
    // moves.
    ScopedGameProperties(const ScopedGameProperties&) = delete;
    ScopedGameProperties& operator=(const ScopedGameProperties&) = delete;

    // Replaces "turn_income" with the given pairs (threshold, value, threshold, value, ...).
    void SetTurnIncome(std::initializer_list<int32_t> entries)
    {
        // PushBack appends and the list already holds the 62 shipped entries, so it is emptied
        // first. An empty argument leaves an empty table, and an odd count is stored as given,
        // with the last threshold lacking a value.
        session.m_turnIncome.Resize(0);
        for (int32_t entry : entries)
        {
            session.m_turnIncome.PushBack(entry);
        }
    }

    // The globals hold the addresses of these members, so a field changed after construction takes
    // effect at the next read, without installing anything again.
    GeneralProperties general;
    SessionProperties session;
    TileProperties tile;
    HarvesterProperties harvester;
    TaxiProperties taxi;
    BarrackProperties barrack;
    CannonProperties cannon;
    SoldierProperties soldier;
    ScoreBoardTitleProperties scoreBoardTitles;

private:
    // Keep in step with content/records/*.jsonc (the content check compares the two).
    void FillShippedValues()
    {
        general.m_cameraMaxSpeed = 200.0f;
        general.m_cameraMaxAcceleration = 400.0f;
        general.m_cameraFovZoomInactive = 45.0f;
        general.m_cameraFovZoomActive = 40.0f;
        general.m_timeToSetMinUnits = 0.2f;
        general.m_timeToSetMaxUnits = 1.0f;
        general.m_dayNightCycleDuration = 600.0f;
        general.m_shadowBias = 0.002f;
        general.m_fogPlaneTop = 2.0f;
        general.m_fogPlaneBottom = -1.0f;
        general.m_fogColour = Vector3(0.62f, 0.7f, 0.78f);
        general.m_lightsOnStartFrame = 1800.0f;
        general.m_lightsOnEndFrame = 1900.0f;
        general.m_lightsOffStartFrame = 2250.0f;
        general.m_lightsOffEndFrame = 2350.0f;
        general.m_useUncookedFlashFiles[0] = false;
        general.m_useUncookedFlashFiles[1] = false;
        general.m_animationFps = 30.0f;
        general.m_birdsSpawnIntervalMin = 8.0f;
        general.m_birdsSpawnIntervalMax = 20.0f;
        general.m_birdsSpeedMin = 20.0f;
        general.m_birdsSpeedMax = 35.0f;
        general.m_gameRoomCountdownDuration = 5.0f;
        general.m_initialVolumeSettingRatio = 0.8f;

        session.m_turnDuration = 60.0f;
        // 10 + max(30 - standing tiles, 0): the computer opponent's own income rule.
        for (int32_t standing = 0; standing <= 30; ++standing)
        {
            // Each pass appends a threshold and its value, giving 31 pairs with rising thresholds:
            // 0 gives 40, 4 gives 36 and 30 gives 10. The max of the rule can be left out because
            // the loop stops at 30, where the difference reaches 0.
            session.m_turnIncome.PushBack(standing);
            session.m_turnIncome.PushBack(10 + 30 - standing);
        }
        session.m_maximumTaxies = 3;
        session.m_maximumTaxiesInTurn = 3;
        session.m_battleFormulaFactor = 1.0f;
        session.m_battleFormulaOffset = 0.0f;
        session.m_enableCreditsEliminationBonus = true;
        session.m_enableTilesEliminationBonus = true;
        session.m_enableTaxiesEliminationBonus = true;
        session.m_enableAiCheckForTrophies = true;
        session.m_enableRankedMatchCheckForTrophies = true;
        session.m_enableAiCheckForTitles = true;
        session.m_tutorialTimeAfterPopup = 0.5f;
        session.m_tutorialTimeAfterTask = 1.5f;
        session.m_tutorialTimeAfterCompletion = 3.0f;
        session.m_tutorialTurnIncome = 20;

        tile.m_maximumSoldiers = 16;
        tile.m_chainReactionDelay = 0.3f;
        tile.m_creditsPerLayer = 2;
        tile.m_maximumLayers = 4;
        tile.m_timeBeforeDropOnAutoHarvest = 0.5f;
        tile.m_timeBeforeShakeOnAutoHarvest = 0.2f;
        tile.m_shakeDurationOnAutoHarvest = 0.6f;
        tile.m_dropDuration = 0.8f;
        tile.m_soldierInfoOffset = Vector3(0.0f, 1.5f, 9.0f);
        tile.m_cannonInfoOffset = Vector3(0.0f, 1.5f, -7.0f);
        tile.m_moveInfoOffset = Vector3(0.0f, 2.2f, -9.0f);
        tile.m_chainReactionCollapseDelay = FloatPair{0.2f, 0.6f};
        tile.m_sequencedCamerashakeFadeoutDuration = 1.0f;
        tile.m_rumbleDelayDurationBeforeFadeout = 1.5f;
        tile.m_spawnLeavesIntervalMin = 6.0f;
        tile.m_spawnLeavesIntervalMax = 15.0f;
        tile.m_minDelayBetweenSpawningLeaves = 1.5f;

        harvester.m_price = 5;
        harvester.m_timeForBuild = 1.5f;
        harvester.m_cartelManualHarvestTileDropBeginFrame = 12.0f;
        harvester.m_cartelManualHarvestTileDropEndFrame = 24.0f;
        harvester.m_empireManualHarvestFirstTileDropBeginFrame = 10.0f;
        harvester.m_empireManualHarvestFirstTileDropEndFrame = 18.0f;
        harvester.m_empireManualHarvestSecondTileDropBeginFrame = 20.0f;
        harvester.m_empireManualHarvestSecondTileDropEndFrame = 28.0f;
        harvester.m_kangarooManualHarvestTileDropBeginFrame = 14.0f;
        harvester.m_kangarooManualHarvestTileDropEndFrame = 26.0f;
        harvester.m_piratesManualHarvestTileDropBeginFrame = 12.0f;
        harvester.m_piratesManualHarvestTileDropEndFrame = 22.0f;
        harvester.m_manualHarvestFps = 30.0f;
        harvester.m_manualHarvestDropNeighboursWaitTime = 0.8f;
        // The yield is a list, here with a single entry. Like the income table it is appended to,
        // so this function relies on running once, on freshly built records.
        harvester.m_manualHarvestYield.PushBack(1.0f);

        taxi.m_price = 50;
        taxi.m_timeForBuild = 2.0f;
        taxi.m_speed = 120.0f;
        taxi.m_volumeForTransitionSound = 0.7f;

        barrack.m_price = 10;
        barrack.m_maximumSoldiersInTurn = 8;
        barrack.m_timeForBuild = 1.5f;

        // The two bounds belong together: the load tests expect a minimum below 1 to be refused,
        // and also a maximum of 1 next to this minimum of 2.
        cannon.m_minimumRange = 2;
        cannon.m_maximumRange = 5;
        cannon.m_price = 25;
        cannon.m_shellPrice = 20;
        cannon.m_timeForBuild = 2.0f;
        cannon.m_timeForBuildShell = 1.0f;
        cannon.m_shellSpeed = 15.0f;
        cannon.m_maximumShells = 9;
        cannon.m_maximumShellsInTurn = 9;
        cannon.m_turretAngleDelta = 180.0f;
        cannon.m_turretReturnBeginFrame = 40.0f;
        // The frames follow one another: the barrel aims from 5 to 15, the shot comes at 20, the
        // barrel returns from 30 to 40, and the turret starts back at 40, once the barrel is done.
        cannon.m_barrelAimBeginFrame = 5.0f;
        cannon.m_barrelAimEndFrame = 15.0f;
        cannon.m_barrelReturnBeginFrame = 30.0f;
        cannon.m_barrelReturnEndFrame = 40.0f;
        cannon.m_fireBeginFrame = 20.0f;
        cannon.m_piratesSpecialCaseOrientationDisplacement = 15.0f;
        cannon.m_soldiersKilledPerShell = 5;

        soldier.m_freeRoamingRange = 3;
        soldier.m_price = 2;
        soldier.m_timeForBuild = 1.0f;
        soldier.m_moveParabolaHeight = 1.5f;
        soldier.m_moveDuration = 1.2f;
        soldier.m_volumeForTransitionSound = 0.6f;

        // The two arrays run in parallel: index 0 pairs position 1 with 50 matches, index 7 pairs
        // position 1000 with 5. Each lists 14 values, so a smaller kNumTitles fails to compile,
        // but a larger one compiles and leaves the added titles at 0.
        const int32_t positions[ScoreBoardTitleProperties::kNumTitles] = {1,    5,  10,  25, 50,  100, 250,
                                                                          1000, 10, 100, 10, 100, 10,  100};
        const int32_t matches[ScoreBoardTitleProperties::kNumTitles] = {50, 40, 30, 25, 20, 15, 10,
                                                                        5,  20, 10, 20, 10, 20, 10};
        for (int32_t i = 0; i < ScoreBoardTitleProperties::kNumTitles; ++i)
        {
            scoreBoardTitles.m_positions[i] = positions[i];
            scoreBoardTitles.m_minimumMatches[i] = matches[i];
        }
    }

    // Borrowed, not owned: null, or whatever records were current before, such as the members of
    // an enclosing ScopedGameProperties. Those records must outlive this object.
    GeneralProperties* m_previousGeneral;
    SessionProperties* m_previousSession;
    TileProperties* m_previousTile;
    HarvesterProperties* m_previousHarvester;
    TaxiProperties* m_previousTaxi;
    BarrackProperties* m_previousBarrack;
    CannonProperties* m_previousCannon;
    SoldierProperties* m_previousSoldier;
    ScoreBoardTitleProperties* m_previousScoreBoardTitles;
};
