/*
 * Drives the tutorial lessons, numbered 0 to 11, through their callbacks and checks what each one
 * asks of its host. A test builds a LessonFixture, sets up tiles, and calls Start or Activate to
 * create the lesson and wire it to the recording host. It then calls hooks such as OnUnitsMoved by
 * hand; these only tell the lesson about an event, so the test changes the board itself before the
 * call. Results are read from host.Take(), which returns the lines logged since the previous Take,
 * and from the scripted actions that OpponentTurn returns. Because of that, a Take between two
 * steps decides which lines the next check sees.
 */
#include "progress/tests/TutorialMapLoader.h"
#include "progress/tests/TutorialTestSupport.h"

#include "model/ActionTargets.h"
#include "model/BuildMenu.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "progress/TutorialTasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using tutorial_test::RecordingHost;
using Log = std::vector<std::string>;
using Records = std::vector<ScriptedAction>;

namespace
{

// These are the player indices that Seat passes to AddPlayer; tile owners and the player arguments
// of the hooks use the same numbers.
constexpr int kPupil = 0;
constexpr int kCpu = 1;

// Ownership goes to the caller, while the host is only referenced and has to outlive the lesson.
std::unique_ptr<TutorialLesson> MakeLesson(int lesson, TutorialHost& host)
{
    // Lesson 11 is reached through the default branch, so an index outside 0 to 11 also yields the
    // carrier lesson instead of an error.
    switch (lesson)
    {
    case 0:
        return std::make_unique<WalkInTheParkTask>(nullptr, host);
    case 1:
        return std::make_unique<TimeForActionTask>(nullptr, host);
    case 2:
        return std::make_unique<ALeapOfFaithTask>(nullptr, host);
    case 3:
        return std::make_unique<MoneyVersusLandTask>(nullptr, host);
    case 4:
        return std::make_unique<UndermineTheEnemyTask>(nullptr, host);
    case 5:
        return std::make_unique<TacticalSacrificeTask>(nullptr, host);
    case 6:
        return std::make_unique<MoreIsMoreTask>(nullptr, host);
    case 7:
        return std::make_unique<ReinforcementsTask>(nullptr, host);
    case 8:
        return std::make_unique<FireCannonTask>(nullptr, host);
    case 9:
        return std::make_unique<BuildCannonTask>(nullptr, host);
    case 10:
        return std::make_unique<BuildAmmoTask>(nullptr, host);
    default:
        return std::make_unique<BuildCarrierTask>(nullptr, host);
    }
}

// Matches a whole log line, not part of one, and says nothing about order or repeats. Tests that
// care about those compare the complete Log instead.
bool Has(const Log& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// A lesson on a board of 1-layer land (or a shipped map), the learner as player 0 against a
// computer as player 1; every tutorial delay is 0, so scheduled steps run at once.
struct LessonFixture
{
    // The host is built from the match's session, so match has to be declared before host in the
    // member list below.
    LessonFixture(uint32_t columns, uint32_t rows) : match(columns, rows, 2, kGameModeTutorial), host(match.Session())
    {
        Seat();
        match.LandAll();
    }

    // The board takes its size from the map, so the tile positions in the map fit the match that
    // LayMap fills.
    explicit LessonFixture(const LevelMapSource& map)
        : match(static_cast<uint32_t>(map.m_numColumns), static_cast<uint32_t>(map.m_numRows), 2, kGameModeTutorial),
          host(match.Session())
    {
        Seat();
        tutorial_test::LayMap(map, match);
    }

    // Has to run before a lesson is made: with a delay above 0 a step waits in a queue, and the
    // checks that follow straight after a hook would find nothing in the log.
    void Seat()
    {
        rules.session.m_tutorialTimeAfterPopup = 0.0f;
        rules.session.m_tutorialTimeAfterTask = 0.0f;
        rules.session.m_tutorialTimeAfterCompletion = 0.0f;
        match.Session().AddPlayer(0, WideString(u"learner"), static_cast<Faction>(0), kPlayerLocalHuman, true, true, 0);
        match.Session().AddPlayer(1, WideString(u"cpu"), static_cast<Faction>(1), kPlayerComputer, false, false, 0);
        // Only the opponent gets credits here. A test that needs an amount for the learner sets it
        // itself, as the harvest test does with 10 and then 70.
        match.GetPlayer(kCpu).SetCredits(200);
    }

    // The cast to Lesson is not checked at run time, so the type given has to be the one
    // MakeLesson builds for that index, for example WalkInTheParkTask with 0. Calling Start again
    // destroys the previous lesson and makes references to it invalid.
    template <typename Lesson = TutorialLesson> Lesson& Start(int index)
    {
        // Saved progress is worked out from this number: completing lesson 0 leaves the progress
        // at 1.
        host.lesson = index;
        lesson = MakeLesson(index, host);
        // The host must know the lesson before OnMatchStarted, which already shows the first
        // screen. It gets a plain pointer, and the fixture stays the owner.
        host.listeners = lesson.get();
        lesson->OnMatchStarted();
        return static_cast<Lesson&>(*lesson);
    }

    // Closes information screens until the lesson's task is up.
    template <typename Lesson = TutorialLesson> Lesson& Activate(int index)
    {
        Lesson& started = Start<Lesson>(index);
        // Lesson 1 needs the most closes, three: its own screen, FirstSteps and
        // ConqueringTheWorld. The limit of 4 covers that and turns a lesson that never becomes
        // active into a failed expectation instead of an endless loop.
        for (int i = 0; i < 4 && !lesson->IsActive(); ++i)
        {
            lesson->OnTutorialPopupClosed(0);
        }
        EXPECT_TRUE(lesson->IsActive()) << "lesson " << index;
        // Throws away the lines logged while starting, so the test's first Take holds only what
        // its own hooks caused.
        host.Take();
        return started;
    }

    // Makes the computer the current player, announces its turn and returns the actions the lesson
    // scripted for it. Clearing lastTurn first keeps the previous turn's actions from being
    // returned again. An empty result can mean a turn without actions or no scripted turn at all;
    // a test that must tell them apart also checks the log.
    Records OpponentTurn()
    {
        match.Session().SetCurrentPlayer(kCpu);
        host.lastTurn.clear();
        lesson->OnTurnStarted(kCpu);
        return host.lastTurn;
    }

    // The neighbour is dereferenced unchecked, so the tile must have one in that direction; ask
    // HasNeighbour first near the edge.
    uint32_t Next(uint32_t tile, uint32_t direction)
    {
        return match.GetBoard().GetNeighbour(&match.At(tile), direction)->GetIndex();
    }

    // Turns the tile into an island by collapsing whatever lies in its six directions. Corner and
    // edge tiles have fewer neighbours, hence the check before Next.
    void SinkAround(uint32_t tile)
    {
        for (uint32_t d = 0; d < 6; ++d)
        {
            if (match.GetBoard().HasNeighbour(&match.At(tile), d))
            {
                match.At(Next(tile, d)).Collapse();
            }
        }
    }

    // Active soldiers equal the total, so all of them can act. The height is set on each call: on
    // land raised to 2 layers, leaving out the last argument brings the tile down to 1. The tile
    // is returned so that a structure can be added in the same statement.
    Tile& Own(uint32_t tile, int owner, uint32_t soldiers, uint32_t layers = 1)
    {
        Tile& t = match.At(tile);
        t.SetOwner(owner);
        t.SetNumTotalSoldiers(soldiers);
        t.SetNumActiveSoldiers(soldiers);
        t.SetNumLayers(layers);
        return t;
    }

    // Leaves the learner without anything on the board.
    void DefeatLearner()
    {
        for (uint32_t i = 0; i < match.GetBoard().GetNumTiles(); ++i)
        {
            // Unowned land and the opponent's tiles stay, so the opponent is still on the board
            // when the loss is reported.
            if (match.At(i).HasOwner() && match.At(i).GetOwner() == kPupil)
            {
                match.At(i).Collapse();
            }
        }
    }

    // Adds a cannon that is ready to fire, with all its shells active. The owner is left alone, so
    // call Own for that.
    void Arm(uint32_t tile, uint32_t shells)
    {
        Tile& t = match.At(tile);
        t.AddCannon();
        t.SetCannonActive(true);
        t.SetNumTotalShells(shells);
        t.SetNumActiveShells(shells);
    }

    // Members are built in this order and destroyed in reverse. The rules therefore exist for the
    // whole life of the match, and the lesson is gone before the host it refers to.
    RulesConfig rules;
    TestMatch match;
    RecordingHost host;
    std::unique_ptr<TutorialLesson> lesson;
};

// A failed read is reported with its reason but does not stop the test, which carries on with
// whatever the map then holds. The build has to define VELLMOOR_SOURCE_DIR, because
// ReadTutorialMap exists only with it.
LevelMapSource ShippedMap(int lesson)
{
    LevelMapSource map;
    std::string reason;
    EXPECT_TRUE(tutorial_test::ReadTutorialMap(lesson, map, reason)) << reason;
    return map;
}

// Logged when a lesson asks for the progress to be saved. The tests take it as the sign of
// completion, since a failed lesson logs a fail text instead.
const std::string kSaved = "save";

// Covers lessons 1 to 11, which share one course: own screen, further screens, task. Lesson 0 has
// two tasks and its own test below.
TEST(TutorialLessons, KeysActionsAndTaskLabelsOfEveryLesson)
{
    struct Case
    {
        int index;
        const char* key;
        uint32_t actions;
        // The screens between the lesson's own one and its task, in the order shown; when empty,
        // closing the first screen leads straight to the task.
        std::vector<std::string> infoSteps;
        const char* panel;
    };
    // Set before the lesson starts and different from the mask in each of the other rows, so a
    // lesson that forgets to set its mask is noticed. Lesson 3, for instance, must turn it into
    // 0x082, while lesson 11 must leave it as it is.
    const uint32_t untouched = 0x155;
    const Case cases[] = {
        {1, "TimeForAction", 0x080, {"FirstSteps", "ConqueringTheWorld"},
         "Label_TaskActionMoveWalkerText Label_TaskActionMoveWalkerHowToTitle Label_TaskActionMoveWalkerHowToSteps"},
        {2, "ALeapOfFaith", 0x080, {},
         "Label_TaskActionMoveWalkersWithCarrierTitle Label_TaskActionMoveWalkersWithCarrierHowToTitle "
         "Label_TaskActionMoveWalkersWithCarrierHowToSteps"},
        {3, "MoneyVersusLand", 0x082, {"HarvestingTheLand"},
         "Label_TaskActionUseHarvesters1Text Label_TaskActionUseHarvestersHowToTitle "
         "Label_TaskActionUseHarvestersHowToSteps"},
        {4, "UndermineTheEnemy", 0x082, {},
         "Label_TaskActionUseHarvesters2Text Label_TaskActionUseHarvestersHowToTitle "
         "Label_TaskActionUseHarvestersHowToSteps"},
        {5, "TacticalSacrifice", 0x083, {},
         "Label_TaskActionSelfDestructText Label_TaskActionSelfDestructHowToTitle Label_TaskActionSelfDestructHowToSteps"},
        {6, "MoreIsMore", 0x0A3, {},
         "Label_TaskActionBuildArmoryText Label_TaskActionBuildArmoryHowToTitle Label_TaskActionBuildArmoryHowToSteps"},
        {7, "Reinforcements", 0x0B3, {},
         "Label_TaskCaptureAllEnemyTilesText Label_TaskCaptureAllEnemyTilesHowToTitle "
         "Label_TaskCaptureAllEnemyTilesHowToSteps"},
        {8, "FireCannon", 0x3B3, {}, "Label_TaskFireCannonText Label_TaskFireCannonHowToTitle Label_TaskFireCannonHowToSteps"},
        {9, "BuildCannon", 0x3BB, {},
         "Label_TaskBuildCannonText Label_TaskBuildCannonHowToTitle Label_TaskBuildCannonHowToSteps"},
        {10, "BuildAmmo", 0x3BF, {}, "Label_TaskBuildAmmoText Label_TaskBuildAmmoHowToTitle Label_TaskBuildAmmoHowToSteps"},
        {11, "BuildCarrier", untouched, {},
         "Label_TaskBuildCarrierText Label_TaskBuildCarrierHowToTitle Label_TaskBuildCarrierHowToSteps"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        LessonFixture f(3, 3);
        f.match.Session().GetBuildMenu().SetAllowedActions(untouched);
        f.Start(c.index);
        EXPECT_EQ(f.match.Session().GetBuildMenu().GetAllowedActions(), c.actions);
        EXPECT_TRUE(Has(f.host.Take(), "info screen " + std::string(c.key)));
        // The same steps in, and again after "btnInfo" from the task.
        for (int round = 0; round < 2; ++round)
        {
            for (const std::string& step : c.infoSteps)
            {
                f.lesson->OnTutorialPopupClosed(0);
                EXPECT_TRUE(Has(f.host.Take(), "info screen " + step)) << step;
            }
            f.lesson->OnTutorialPopupClosed(0);
            EXPECT_TRUE(Has(f.host.Take(), "panel texts " + std::string(c.panel)));
            EXPECT_TRUE(f.lesson->IsActive());
            f.lesson->OnHudButtonReleased(String("btnInfo"));
            EXPECT_TRUE(Has(f.host.Take(), "info screen " + std::string(c.key)));
            // While the explanation is open again the lesson counts as inactive, and only closing
            // its screens brings the task back.
            EXPECT_FALSE(f.lesson->IsActive());
        }
        // An end-turn request is confirmed once a turn.
        f.lesson->OnEndTurnRequested();
        // The loop has left the lesson on its information screen, so these lessons accept the end
        // of the turn even there. Lesson 0 ignores the request behind its explanations.
        f.lesson->OnEndTurnRequested();
        EXPECT_EQ(f.host.Take(), (Log{"sound interface_timer_confirm_endturn", "end turn"}));
    }
}

TEST(TutorialLessons, WalkInTheParkCountsEachOwnTileOnceAndEndsWithTheTurn)
{
    LessonFixture f(3, 3);
    // The learner's three tiles give the total in "0/3"; the opponent's tile 2 must not add to it.
    f.Own(0, kPupil, 1);
    f.Own(4, kPupil, 1);
    f.Own(8, kPupil, 1);
    f.Own(2, kCpu, 1);
    WalkInTheParkTask& lesson = f.Start<WalkInTheParkTask>(0);
    Log log = f.host.Take();
    EXPECT_TRUE(Has(log, "info screen WelcomeToVellmoor"));
    EXPECT_TRUE(Has(log, "end turn off"));
    EXPECT_EQ(f.match.Session().GetBuildMenu().GetAllowedActions(), 0u);

    // Behind the explanations, pointing and ending the turn do nothing.
    lesson.OnTilePointed(0);
    lesson.OnEndTurnRequested();
    EXPECT_EQ(f.host.Take(), Log{});
    lesson.OnTutorialPopupClosed(0);
    EXPECT_TRUE(Has(f.host.Take(), "info screen HigherGrounds"));
    lesson.OnTutorialPopupClosed(0);
    // The whole log is compared because the order matters: the counter comes up at 0/3 before the
    // task panel. Two spaces end the panel line where other lessons have their how-to labels.
    EXPECT_EQ(f.host.Take(), (Log{"result Label_TileHeightChecked 0/3", "result on", "play result",
                                  "panel texts Label_TaskCheckTileHeightText  ", "panel on", "play panel"}));

    lesson.OnTilePointed(0);
    // The counter was already played at 0/3, so from now on it is repeated instead of played.
    EXPECT_EQ(f.host.Take(), (Log{"result Label_TileHeightChecked 1/3", "result on", "repeat result"}));
    lesson.OnTilePointed(0); // checked already
    lesson.OnTilePointed(2); // the opponent's
    // Ending the turn stays blocked until all the heights are checked, so this request logs
    // nothing.
    lesson.OnEndTurnRequested();
    EXPECT_EQ(f.host.Take(), Log{});
    EXPECT_EQ(lesson.GetRemaining(), 2);

    lesson.OnTilePointed(4);
    // The third tile brings the count to 3/3, which ends the first task and opens the next
    // explanation.
    lesson.OnTilePointed(8);
    log = f.host.Take();
    EXPECT_TRUE(Has(log, "sound interface_tutorial_sub_task"));
    // The heights are a task of the lesson: its banner must not say the lesson is complete.
    EXPECT_TRUE(Has(log, "play completed Label_TaskComplete"));
    EXPECT_FALSE(Has(log, "play completed Label_LessonComplete"));
    EXPECT_TRUE(Has(log, "info screen WalkInThePark"));
    for (const char* step : {"TheUltimateGoal", "HighPacedTurnBased"})
    {
        lesson.OnTutorialPopupClosed(0);
        EXPECT_TRUE(Has(f.host.Take(), std::string("info screen ") + step));
        // The request is tried behind each screen in between, as the turn may end only once the
        // second task is up.
        lesson.OnEndTurnRequested();
        EXPECT_EQ(f.host.Take(), Log{});
    }
    lesson.OnTutorialPopupClosed(0);
    log = f.host.Take();
    EXPECT_TRUE(Has(log, "panel texts Label_TaskEndYourTurnText  "));
    EXPECT_TRUE(Has(log, "end turn on"));

    lesson.OnEndTurnRequested();
    EXPECT_EQ(f.host.Take(), (Log{"sound interface_timer_confirm_endturn", "end turn"}));
    // The lesson completes when the next turn starts, not when the end of the turn is requested.
    lesson.OnTurnStarted(kCpu);
    log = f.host.Take();
    EXPECT_TRUE(Has(log, kSaved));
    EXPECT_TRUE(Has(log, "play completed Label_LessonComplete"));
    // The host holds on to the save callback, so the test plays the finished save itself. The next
    // lesson must not start before that.
    f.host.pendingSave->Invoke(0);
    EXPECT_EQ(f.host.Take(), Log{"next lesson"});
    EXPECT_EQ(f.host.progress.GetTutorialProgress(), 1);
    // No second completion from a later turn start.
    lesson.OnTurnStarted(kPupil);
    EXPECT_EQ(f.host.Take(), Log{});
}

// In these two lessons a defeat completes the lesson as well. From lesson 3 on a lost match is a
// failure, which the last test here checks.
TEST(TutorialLessons, LessonsOneAndTwoCountAnyGameOverAsSuccess)
{
    for (int index : {1, 2})
    {
        for (int winner : {kPupil, kCpu})
        {
            LessonFixture f(3, 3);
            f.Own(0, kPupil, 2);
            f.Own(8, kCpu, 2);
            f.Activate(index);
            f.lesson->OnGameOver(winner);
            EXPECT_TRUE(Has(f.host.Take(), kSaved)) << "lesson " << index << " winner " << winner;
        }
    }
}

TEST(TutorialLessons, ALeapOfFaithNeedsACarrierPerIslandAndOneMoreWhenOutnumbered)
{
    // One carrier is left for one island. It is enough while the learner's soldiers at least match
    // the enemy's outside the island; otherwise a second one is needed. With 3 against 5 the
    // lesson fails, with 5 against 5 it goes on. The last row starts with 6, but 4 leave for the
    // island, and 2 against 5 fails.
    struct Case
    {
        const char* name;
        uint32_t own;
        uint32_t enemy;
        uint32_t carriedToIsland;
        bool fails;
    };
    const Case cases[] = {
        {"outnumbered", 3, 5, 0, true},
        {"even", 5, 5, 0, false},
        {"stronger", 6, 5, 0, false},
        {"weakened by the walkers carried to the island", 6, 5, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LessonFixture f(5, 5);
        // The two soldiers on the island do not count as enemy strength: if they did, 5 against 5
        // would be 5 against 7 and that row would fail.
        f.Own(0, kCpu, 2);
        f.SinkAround(0);
        f.Own(20, kPupil, c.own);
        f.Own(24, kCpu, c.enemy);
        ALeapOfFaithTask& lesson = f.Activate<ALeapOfFaithTask>(2);
        EXPECT_EQ(lesson.GetIslands().Size(), 1u);
        EXPECT_EQ(f.match.GetPlayer(kPupil).GetNumTaxis(), 3u);
        // Three carriers would satisfy each row, so the number is cut to one, exactly enough for
        // the single island.
        f.match.GetPlayer(kPupil).SetNumTaxis(1);
        f.match.GetPlayer(kPupil).SetNumSoldiersToMove(c.carriedToIsland);
        if (c.carriedToIsland > 0)
        {
            // The lesson reads the number of soldiers from the player during this hook, so that
            // has to be set first. Tile 20 still holds 6 on the board, and the lesson has to
            // subtract the 4 itself.
            lesson.OnUnitsMoving(20, 0, true);
        }
        lesson.OnUnitsMoved(20, 0, true);
        const Log log = f.host.Take();
        EXPECT_EQ(Has(log, "fail text Label_FailPopupMoreEnemyIslandsThanCarriersLeftText"), c.fails);
        EXPECT_EQ(lesson.IsActive(), !c.fails);
    }
}

TEST(TutorialLessons, MoneyVersusLandCountsHarvestsAndItsScriptMovesOnPastAnInvalidMove)
{
    LessonFixture f(ShippedMap(3));
    MoneyVersusLandTask& lesson = f.Activate<MoneyVersusLandTask>(3);

    // The opponent's first move has nothing to move: no harvester either, and the next turn
    // goes on to 39 and 40.
    f.match.At(37).SetNumActiveSoldiers(0);
    EXPECT_EQ(f.OpponentTurn(), Records{});
    // Read from the map before the turn, because the script is expected to move as many soldiers
    // as are active on tile 39.
    const int32_t walkers = static_cast<int32_t>(f.match.At(39).GetNumActiveSoldiers());
    // A record gives the action, the amount, the tile it starts from or happens on, and the
    // target, which is 0 for an action without one.
    EXPECT_EQ(f.OpponentTurn(), (Records{{kScriptedMoveSoldiers, walkers, 39, 40}, {kScriptedBuildHarvester, 0, 40, 0}}));

    // Earnings are the difference between the credits at the two hooks, so each amount must be set
    // before its hook: 70 - 10 = 60, which passes the 50 required.
    f.match.GetPlayer(kPupil).SetCredits(10);
    lesson.OnAutoHarvestStarting(kPupil);
    f.match.GetPlayer(kPupil).SetCredits(70);
    lesson.OnAutoHarvestDone(kPupil);
    const Log log = f.host.Take();
    EXPECT_TRUE(Has(log, "result Label_CreditsEarnedByHarvester 60/50"));
    EXPECT_TRUE(Has(log, kSaved));
    EXPECT_EQ(lesson.GetEarned(), 60);
}

// Tile 24 is cut off and belongs to the opponent in both rounds. Holding 2 soldiers it can no
// longer be dealt with and the lesson fails; holding none it is ignored. Tile 1 keeps an enemy
// within reach, so being cut off is the only difference.
TEST(TutorialLessons, HarvestLessonsFailOnlyOverEnemyTilesThatHoldSomething)
{
    for (int index : {4, 5})
    {
        for (uint32_t islandSoldiers : {0u, 2u})
        {
            SCOPED_TRACE("lesson " + std::to_string(index) + ", island soldiers " + std::to_string(islandSoldiers));
            LessonFixture f(5, 5);
            f.Own(0, kPupil, 3);
            f.Own(1, kCpu, 2);
            f.Own(24, kCpu, islandSoldiers);
            f.SinkAround(24);
            f.Activate(index);
            f.lesson->OnAutoHarvestDone(kPupil);
            f.lesson->OnPowerHarvest(kPupil);
            EXPECT_EQ(Has(f.host.Take(), "fail text Label_FailPopupEnemyWalkersUnreachableText"), islandSoldiers > 0);
        }
    }
}

TEST(TutorialLessons, MoreIsMoreCountsOnlyTheLearnersSafeBarracks)
{
    LessonFixture f(5, 5);
    f.Own(0, kPupil, 4);
    f.Own(6, kPupil, 0).AddHarvester();
    f.Own(24, kCpu, 3);
    MoreIsMoreTask& lesson = f.Activate<MoreIsMoreTask>(6);

    // On a harvester's tile: not counted, warning 4.
    f.match.At(6).AddBarrack();
    lesson.OnBarrackBuilt(6);
    EXPECT_EQ(f.host.Take(), Log{"fail screen Label_WarningPopupBuildArmoryOnCollapsableTileText"});
    // The opponent's: not counted, no warning on safe land.
    f.match.At(24).AddBarrack();
    lesson.OnBarrackBuilt(24);
    EXPECT_EQ(lesson.GetArmories(), 0);

    // These tiles count because they lie clear of the harvester on tile 6. All the land is one
    // layer high, so a tile right beside it would be collapsible.
    for (uint32_t tile : {0u, 14u, 18u})
    {
        f.Own(tile, kPupil, 1).AddBarrack();
        lesson.OnBarrackBuilt(static_cast<int32_t>(tile));
    }
    EXPECT_EQ(lesson.GetArmories(), 3);
    EXPECT_TRUE(Has(f.host.Take(), "result Label_NumArmoriesBuiltOutsideHarvesterRange 3/4"));
    // Tiles lost just before do not keep the fourth barrack from completing it.
    f.match.At(0).Collapse();
    f.match.At(14).SetOwner(kCpu);
    // The count is kept by the lesson and not taken from the board again: tiles 0 and 14 are gone,
    // yet 3 + 1 = 4 completes it.
    f.Own(20, kPupil, 1).AddBarrack();
    lesson.OnBarrackBuilt(20);
    EXPECT_TRUE(Has(f.host.Take(), kSaved));
}

TEST(TutorialLessons, MoreIsMoreFailsWhenThreeBareTilesCannotReachAFourth)
{
    // Each of these hooks has to notice the failure on its own, so each runs on a fresh fixture,
    // once without soldiers and once with one.
    const std::function<void(TutorialTask&)> hooks[] = {
        [](TutorialTask& t) { t.OnUnitsMoved(0, 1, false); },
        [](TutorialTask& t) { t.OnShellImpact(24, 1); },
        [](TutorialTask& t) { t.OnAutoHarvestDone(kPupil); },
        [](TutorialTask& t) { t.OnPowerHarvest(kPupil); },
    };
    for (uint32_t soldiers : {0u, 1u})
    {
        for (const auto& hook : hooks)
        {
            LessonFixture f(5, 5);
            // Four barracks are needed and the learner has three tiles. Without soldiers a fourth
            // tile cannot be captured and the lesson fails; a single soldier keeps it going.
            f.Own(0, kPupil, soldiers).AddHarvester();
            f.Own(1, kPupil, 0);
            f.Own(2, kPupil, 0);
            f.Own(24, kCpu, 3);
            f.Activate(6);
            hook(*f.lesson);
            EXPECT_EQ(Has(f.host.Take(), "fail text Label_UnableToCaptureEnoughTiles"), soldiers == 0);
        }
    }
}

TEST(TutorialLessons, ReinforcementsOpponentOnlyEndsItsTurnOnceBarrack93IsLost)
{
    LessonFixture f(ShippedMap(7));
    f.Activate(7);
    EXPECT_EQ(f.OpponentTurn(), (Records{{kScriptedBuildBarrack, 0, 93, 0}}));
    f.match.At(93).SetOwner(kPupil);
    EXPECT_EQ(f.OpponentTurn(), Records{});
    // An empty list alone would also fit a turn that was never scripted. This line proves that the
    // host was given a turn with no actions.
    EXPECT_TRUE(Has(f.host.Take(), "turn of 1 with 0"));
}

TEST(TutorialLessons, FireCannonCompletesOnlyOnTheLearnersShellOnceNoEnemyWalkersAreLeft)
{
    LessonFixture f(5, 5);
    f.Own(0, kPupil, 2);
    f.Arm(0, 3);
    f.Own(2, kCpu, 0);
    f.Arm(2, 3);
    f.Own(24, kCpu, 4);
    f.Activate(8);
    // The first impact comes from the learner's cannon, but 4 enemy walkers are still on tile 24.
    f.lesson->OnShellImpact(0, 24);
    EXPECT_TRUE(f.lesson->IsActive());
    f.match.At(24).SetNumTotalSoldiers(0);
    f.match.At(24).SetNumActiveSoldiers(0);
    // Now the walkers are gone but the shell came from the opponent's tile 2, so who fired
    // decides. The last impact meets both conditions, although the opponent still owns a cannon.
    f.lesson->OnShellImpact(2, 0);
    EXPECT_TRUE(f.lesson->IsActive());
    EXPECT_FALSE(Has(f.host.Take(), kSaved));
    f.lesson->OnShellImpact(0, 24);
    EXPECT_TRUE(Has(f.host.Take(), kSaved));
}

TEST(TutorialLessons, BuildCannonNeedsTheIslandInRangeAndFailsWhenTheRangeIsGone)
{
    // A 7 x 7 board; the enemy island in a corner with a loaded cannon.
    const auto setUp = [](LessonFixture& f) {
        f.Own(0, kCpu, 2);
        f.Arm(0, 2);
        f.SinkAround(0);
        f.Own(48, kPupil, 3);
    };
    {
        LessonFixture f(7, 7);
        setUp(f);
        BuildCannonTask& lesson = f.Activate<BuildCannonTask>(9);
        EXPECT_EQ(lesson.GetEnemyIsland(), 0);
        // Out of range: not done; on a harvester's tile, warning 5 as well.
        lesson.OnCannonBuilt(48);
        EXPECT_EQ(f.host.Take(), Log{});
        f.Own(47, kPupil, 1).AddHarvester();
        lesson.OnCannonBuilt(47);
        EXPECT_EQ(f.host.Take(), Log{"fail screen Label_WarningPopupBuildCannonOnCollapsableTileText"});
        // The island shoots at the learner's land in range first.
        std::unique_ptr<ActionTargetSet> targets(GetActionTargets(f.match.Session(), f.match.At(0), kRangeCannon));
        const uint32_t inRange = targets->begin().Key();
        // The same tile serves twice: as the learner's land it gives the island a target, and a
        // cannon built there reaches the island and completes the lesson.
        f.Own(inRange, kPupil, 1);
        EXPECT_EQ(f.OpponentTurn(), (Records{{kScriptedUseShells, 1, 0, static_cast<int32_t>(inRange)}}));
        lesson.OnCannonBuilt(static_cast<int32_t>(inRange));
        EXPECT_TRUE(Has(f.host.Take(), kSaved));
    }
    const std::function<void(TutorialTask&)> hooks[] = {
        [](TutorialTask& t) { t.OnAutoHarvestDone(kPupil); },
        [](TutorialTask& t) { t.OnPowerHarvest(kPupil); },
        [](TutorialTask& t) { t.OnShellImpact(48, 0); },
    };
    for (const auto& hook : hooks)
    {
        LessonFixture f(7, 7);
        setUp(f);
        f.Activate(9);
        // Taken before any land is sunk, so the loop below works from the full range. The first
        // hook call shows that the lesson goes on while that land exists, the second that it fails
        // once it has collapsed.
        std::unique_ptr<ActionTargetSet> targets(GetActionTargets(f.match.Session(), f.match.At(0), kRangeCannon));
        hook(*f.lesson);
        EXPECT_EQ(f.host.Take(), Log{});
        for (auto it = targets->begin(); it != targets->end(); ++it)
        {
            f.match.At(it.Key()).Collapse();
        }
        hook(*f.lesson);
        EXPECT_TRUE(Has(f.host.Take(), "fail text Label_FailPopupCannotBuildCannonInRangeOfEnemyTileText"));
    }
}

TEST(TutorialLessons, BuildAmmoShootsTheLearnersOneLayerTileOnTheSixthTurn)
{
    LessonFixture f(11, 11);
    // Raises all the land to 2 layers, so that a one-layer tile stands out later; the Own calls
    // below pass 2 to keep it that way.
    for (uint32_t tile = 0; tile < 121; ++tile)
    {
        f.match.At(tile).SetNumLayers(2);
    }
    for (uint32_t tile : {101u, 102u, 103u, 104u})
    {
        f.Own(tile, kCpu, 3, 2);
    }
    f.Own(5, kPupil, 2, 2);
    f.Activate(10);
    // Uses up the first five turns, whose actions are not checked here. The cannon is armed only
    // afterwards, so the next turn is the sixth.
    for (int turn = 0; turn < 5; ++turn)
    {
        f.OpponentTurn();
    }
    f.Arm(104, 1);
    std::unique_ptr<ActionTargetSet> targets(GetActionTargets(f.match.Session(), f.match.At(104), kRangeCannon));
    // Stops the test if there are fewer than two targets, because the iterator is advanced and
    // read below.
    ASSERT_GE(targets->Count(), 2u);
    auto it = targets->begin();
    const uint32_t strong = it.Key();
    ++it;
    const uint32_t low = it.Key();
    // The well-held tile comes first in the set, so a script that simply took the first target
    // would hit it. The expected shot goes to the second, with no soldiers and one layer.
    f.Own(strong, kPupil, 9, 3);
    f.Own(low, kPupil, 0, 1);
    EXPECT_EQ(f.OpponentTurn(), (Records{{kScriptedUseShells, 1, 104, static_cast<int32_t>(low)}}));
}

TEST(TutorialLessons, BuildCarrierEndsInTheTrophiesCheckWithoutCompletingALesson)
{
    const auto setUp = [](LessonFixture& f) {
        f.Own(0, kPupil, 4);
        f.Own(26, kCpu, 3);
        f.Own(28, kCpu, 3);
        f.Own(100, kCpu, 0);
        f.Own(106, kCpu, 0);
    };
    {
        // Won by a harvest: straight to the trophies, no "Completed1".
        LessonFixture f(11, 11);
        setUp(f);
        f.Activate(11);
        // Removes all that setUp gave the opponent, so the harvest hook finds the match won. The
        // game over that follows must not open the trophies a second time.
        for (uint32_t tile : {26u, 28u, 100u, 106u})
        {
            f.match.At(tile).Collapse();
        }
        f.lesson->OnAutoHarvestDone(kPupil);
        f.lesson->OnGameOver(kPupil);
        EXPECT_EQ(f.host.Take(), Log{"trophies screen"});
    }
    {
        // Won through game over: "Completed1" first, the trophies once it is closed.
        LessonFixture f(11, 11);
        setUp(f);
        f.Activate(11);
        // The opponent still has its tiles here, so the result comes from the winner passed in.
        f.lesson->OnGameOver(kPupil);
        Log log = f.host.Take();
        EXPECT_TRUE(Has(log, "sound interface_tutorial_main_task"));
        EXPECT_TRUE(Has(log, "info screen Completed1"));
        EXPECT_FALSE(Has(log, "trophies screen"));
        f.lesson->OnTutorialPopupClosed(0);
        log = f.host.Take();
        EXPECT_EQ(log, Log{"trophies screen"});
        // The last lesson does not save as the others do, so the progress stays where it was.
        EXPECT_EQ(f.host.progress.GetTutorialProgress(), 0);
    }
    {
        // The late turns fill both barracks up to 16.
        LessonFixture f(11, 11);
        setUp(f);
        f.Activate(11);
        for (int turn = 0; turn < 4; ++turn)
        {
            f.OpponentTurn();
        }
        for (uint32_t tile : {100u, 106u})
        {
            f.match.At(tile).AddBarrack();
            f.match.At(tile).SetBarrackActive(true);
        }
        // With 15 soldiers there is room for one more below the limit, 16 - 15 = 1, so tile 100
        // gets a single soldier and tile 106 gets 2.
        f.Own(100, kCpu, 15);
        EXPECT_EQ(f.OpponentTurn(), (Records{{kScriptedBuildSoldiers, 1, 100, 0}, {kScriptedBuildSoldiers, 2, 106, 0}}));
    }
}

TEST(TutorialLessons, ALostMatchFailsEveryLessonFromThreeOnAndTheCentreButtonRestartsIt)
{
    for (int index = 3; index < 12; ++index)
    {
        SCOPED_TRACE("lesson " + std::to_string(index));
        LessonFixture f(7, 7);
        f.Own(0, kPupil, 1);
        f.Own(48, kCpu, 3);
        // The learner's land is sunk only after the task is up, so that the loss happens during
        // the lesson and not before it.
        f.Activate(index);
        f.DefeatLearner();
        // Any of the three hooks can report the defeat, but the first one makes the lesson
        // inactive, so the message must appear exactly once.
        f.lesson->OnAutoHarvestDone(kPupil);
        f.lesson->OnPowerHarvest(kPupil);
        f.lesson->OnGameOver(kCpu);
        const Log log = f.host.Take();
        EXPECT_EQ(std::count(log.begin(), log.end(), "fail text Label_LostTheMatch"), 1);
        EXPECT_TRUE(Has(log, "sound interface_tutorial_fail_alert"));
        EXPECT_FALSE(f.lesson->IsActive());

        f.host.released.Emit(String("btnCenter"));
        EXPECT_EQ(f.host.Take(), (Log{"hide error popup", "replay"}));
        // A failed lesson still obeys the reset button, unlike a completed one, which ignores the
        // HUD buttons.
        f.lesson->OnHudButtonReleased(String("btnReset"));
        EXPECT_EQ(f.host.Take(), (Log{"menu sound 1", "replay"}));
    }
}

} // namespace
