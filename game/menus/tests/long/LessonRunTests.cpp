// Tutorial lessons played headless from input scripts on their shipped maps, from the welcome to
// the next lesson's start, twice each: both runs must give the same board at every turn start.

#include "match/tests/BoardHashes.h"
#include "match/tests/StateTestSupport.h"

#include "menus/MenuScreens.h"
#include "menus/TutorialScreens.h"
#include "model/Board.h"
#include "model/Player.h"
#include "model/Tile.h"
#include "progress/GameEventListener.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "progress/tests/TutorialMapLoader.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The state rig with a shipped tutorial map as its level, played under the game's own records, the
// real information screen in its slot and the popup's continue button beside the HUD's others.
class LessonRun : public StateRig
{
public:
    LessonRun(int lesson, const std::string& script) : StateRig(script, 2), m_lesson(lesson)
    {
        for (SessionProperties* session : {&rig.config.session, &shipped.session})
        {
            session->m_tutorialTimeAfterPopup = 0.0f;
            session->m_tutorialTimeAfterTask = 0.0f;
            session->m_tutorialTimeAfterCompletion = 0.0f;
        }
        LevelMapSource map;
        std::string reason;
        EXPECT_TRUE(tutorial_test::ReadTutorialMap(lesson, map, reason)) << reason;
        rig.level.m_tilePropertiesContainer.Resize(0);
        rig.level.SetNumColumns(map.m_numColumns);
        rig.level.SetNumRows(map.m_numRows);
        rig.level.SetNumPlayers(map.m_numPlayers);
        for (const LevelMapSourceTile& source : map.m_tiles)
        {
            auto tile = std::make_unique<LevelTileProperties>();
            tile->SetName(source.name);
            tile->SetColumn(source.column);
            tile->SetRow(source.row);
            tile->SetNumLayers(source.numLayers);
            tile->SetNumTotalSoldiers(source.numTotalSoldiers);
            tile->SetNumActiveSoldiers(source.numActiveSoldiers);
            tile->SetHasHarvester(source.hasHarvester);
            tile->SetHarvesterActive(source.isHarvesterActive);
            tile->SetHasBarrack(source.hasBarrack);
            tile->SetBarrackActive(source.isBarrackActive);
            tile->SetHasCannon(source.hasCannon);
            tile->SetCannonActive(source.isCannonActive);
            tile->SetNumTotalShells(source.numTotalShells);
            tile->SetNumActiveShells(source.numActiveShells);
            tile->SetFaction(source.faction);
            rig.level.m_tilePropertiesContainer.PushBack(tile.get());
            m_tiles.push_back(std::move(tile));
        }
        rig.level.FillRunTimeState();
        MenuScreenFactory factory(rig.game);
        for (ScreenId id : {kScreenTutorialInfo, kScreenTutorialFail, kScreenCheckingTrophies})
        {
            rig.screens.SetScreen(id, factory.CreateScreen(id));
        }
    }

    void Begin()
    {
        ScriptedController& controller =
            rig.Start(kGameModeTutorial, {kSlotLocalHuman, kSlotComputerSkilled}, kTimeLimit60, 0, m_lesson);
        controller.frameSeconds = 0.5f;
        Machine().SetServices(this);
        devices.source.SetHost(this);
        hashes = SharedPtr<BoardHashes>(new BoardHashes(Session()));
        controller.GetListenerGroup()->Add(SharedPtr<GameEventListener>(hashes));
        // The game owns the match, as the screens over it look for it there; the rig still
        // reaches it until the destructor takes it back.
        OwnedPtr<MatchController> owned(rig.controller.release());
        rig.game.StartMatch(owned);
        rig.controller.reset(&controller);
    }

    ~LessonRun() override
    {
        if (rig.controller != nullptr)
        {
            static_cast<void>(rig.controller.release());
            OwnedPtr<MatchController> none;
            rig.game.StartMatch(none);
        }
    }

    // A frame as the rig's, the information popup's button read before the HUD's.
    void LessonFrame()
    {
        devices.source.BeginFrame();
        rig.input.Forward(1.0f / 30.0f);
        float x = 0.0f;
        float y = 0.0f;
        rig.input.GetPointerPosition(x, y);
        rig.input.SetMouseOverUi(false);
        if (y >= 600.0f && x >= 400.0f && x < 500.0f && rig.input.IsActionReleased(37))
        {
            rig.ui.GetReleasedSignal().Emit(String("btnContinue"));
        }
        if (y >= 600.0f && x >= 500.0f && x < 600.0f && rig.input.IsActionReleased(37))
        {
            rig.ui.GetReleasedSignal().Emit(String("btnCenter"));
        }
        PressHudButtons();
        // The game's loop updates the screen over the match; the rig leaves that to the lesson.
        if (rig.screens.GetCurrentScreen() == kScreenCheckingTrophies)
        {
            rig.screens.GetScreen(kScreenCheckingTrophies)->Update();
        }
        rig.Frame();
        rig.controller->frameSeconds = 1.0f / 30.0f;
        SaveManager::Instance()->Update(1.0f / 30.0f);
    }

    bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) override
    {
        if (clip == "btnContinue")
        {
            x = 450;
            y = 650;
            return true;
        }
        if (clip == "btnCenter")
        {
            x = 550;
            y = 650;
            return true;
        }
        return StateRig::FindClipPoint(clip, x, y);
    }

    // Frames until the lesson has handed over to the next one, or after the last one left for the
    // campaign (or the limit).
    bool PlayToTheNextLesson(int limit)
    {
        for (int i = 0; i < limit; ++i)
        {
            LessonFrame();
            // A warning raised in the opponent's turn holds the script's wait for the learner's
            // turn: the learner reads it and closes it there.
            if (closeWarnings && rig.screens.GetCurrentScreen() == kScreenTutorialFail)
            {
                ++warningsClosed;
                rig.ui.GetReleasedSignal().Emit(String("btnCenter"));
            }
            if (rig.game.GetState() == kGameStateLeaveToTutorialLesson ||
                rig.game.GetState() == kGameStateLeaveToCampaign)
            {
                return true;
            }
        }
        return false;
    }

    ScopedGameProperties shipped;
    SharedPtr<BoardHashes> hashes;
    bool closeWarnings = false;
    int warningsClosed = 0;

private:
    int m_lesson;
    std::vector<std::unique_ptr<LevelTileProperties>> m_tiles;
};

// Clicks the information popup's continue button from the given frame on.
std::string Continue(int frame)
{
    return "frame " + std::to_string(frame) + " pointer clip btnContinue\nframe " +
           std::to_string(frame + 1) + " button down left\nframe " + std::to_string(frame + 2) +
           " button up left\n";
}

// The pointer on a tile, then until the match reads input again (not after a pointing that
// opens a screen over the match: that waits for the screen).
std::string Point(int frame, int tile, bool wait = true)
{
    return "frame " + std::to_string(frame) + " pointer tile " + std::to_string(tile) + "\n" +
           (wait ? "frame " + std::to_string(frame + 1) + " wait idle\n" : std::string());
}

// The HUD's end-turn button, clicked once the match reads input.
std::string EndTurn(int frame)
{
    return "frame " + std::to_string(frame) + " pointer clip btnEndTurn\nframe " + std::to_string(frame + 1) +
           " wait idle\nframe " + std::to_string(frame + 2) + " button down left\nframe " +
           std::to_string(frame + 3) + " button up left\n";
}

// All the walkers of one tile onto another (the middle button takes them all), once the match
// reads input; the frames it took are added to frame.
std::string Move(int& frame, int from, int to)
{
    std::string lines;
    const auto line = [&](const std::string& text)
    { lines += "frame " + std::to_string(frame++) + " " + text + "\n"; };
    line("wait idle");
    line("pointer tile " + std::to_string(from));
    line("button down left");
    line("button up left");
    line("wait idle");
    line("pointer tile " + std::to_string(to));
    line("wait idle");
    line("button down middle");
    line("button up middle");
    line("wait idle");
    line("button down left");
    line("button up left");
    return lines;
}

// A lesson played as a list of steps, each one of: "continue" (the information popup's button),
// "centre" (the warning popup's), "end turn" (then until the learner's next turn), "move A B"
// (all the walkers of A onto B), "carrier" (F8 buys one), "F<n> T" (the action key, then a click on
// tile T), "buy F<n> T"
// (as many as the credits pay for at T), "fire A B" (a shell from the cannon on A at B); anything
// else is a line of the input script as it stands.
std::string Steps(const std::vector<std::string>& steps)
{
    std::string script;
    int frame = 5;
    const auto lines = [&](std::initializer_list<std::string> texts)
    {
        for (const std::string& text : texts)
        {
            script += "frame " + std::to_string(frame++) + " " + text + "\n";
        }
    };
    const auto press = [&](const std::string& key) {
        lines({"key down " + key, "key up " + key, "wait idle"});
    };
    const auto click = [&](int tile)
    {
        lines({"pointer tile " + std::to_string(tile), "wait idle", "button down left", "button up left",
               "wait idle"});
    };
    for (const std::string& step : steps)
    {
        int from = 0;
        int to = 0;
        char key[4] = {};
        if (step == "continue" || step == "centre")
        {
            lines({step == "continue" ? "pointer clip btnContinue" : "pointer clip btnCenter",
                   "button down left", "button up left"});
        }
        else if (step == "end turn")
        {
            script += EndTurn(frame);
            frame += 4;
            lines({"wait turn"});
        }
        else if (step == "carrier")
        {
            press("F8");
        }
        else if (std::sscanf(step.c_str(), "move %d %d", &from, &to) == 2)
        {
            script += Move(frame, from, to);
        }
        else if (std::sscanf(step.c_str(), "fire %d %d", &from, &to) == 2)
        {
            press("F5");
            click(from);
            click(to);
        }
        else if (std::sscanf(step.c_str(), "buy F%1[0-9] %d", key, &to) == 2)
        {
            press("F" + std::string(key));
            lines({"pointer tile " + std::to_string(to), "wait idle", "key down End", "key up End",
                   "button down left", "button up left", "wait idle"});
        }
        else if (std::sscanf(step.c_str(), "F%1[0-9] %d", key, &to) == 2)
        {
            press("F" + std::string(key));
            click(to);
        }
        else
        {
            lines({step});
        }
    }
    return script;
}

struct LessonResult
{
    bool handedOver = false;
    GameState left = kGameStateInMatch;
    int32_t progress = -1;
    int32_t nextLesson = -1;
    std::vector<uint64_t> hashes;
    int warnings = 0;
};

// With closeWarnings the run itself closes each warning (counted in the result) wherever it comes;
// otherwise the script does.
LessonResult Play(int lesson, const std::string& script, int limit, bool closeWarnings = false)
{
    LessonRun run(lesson, script);
    run.closeWarnings = closeWarnings;
    SaveManager::Instance()->GetPlayerProgress()->SetTutorialProgress(lesson);
    run.Begin();
    LessonResult result;
    result.handedOver = run.PlayToTheNextLesson(limit);
    EXPECT_EQ(run.devices.source.GetMissedTargets(), 0u);
    result.left = run.rig.game.GetState();
    result.progress = SaveManager::Instance()->GetPlayerProgress()->GetTutorialProgress();
    result.nextLesson = run.rig.game.GetTutorialLesson();
    result.hashes = run.hashes->hashes;
    result.warnings = run.warningsClosed;
    return result;
}

// Plays the lesson twice from the script: each run hands over to the next lesson, with the
// progress raised to it, after the given number of turn starts, and both give the same boards.
// Given a count of warnings, the run closes them as they come and expects that many.
void ExpectLessonCompleted(int lesson, const std::string& script, std::size_t turnStarts,
                           std::optional<int> warnings = std::nullopt)
{
    const LessonResult first = Play(lesson, script, 4000, warnings.has_value());
    EXPECT_TRUE(first.handedOver);
    EXPECT_EQ(first.warnings, warnings.value_or(0));
    EXPECT_EQ(first.left, kGameStateLeaveToTutorialLesson);
    EXPECT_EQ(first.progress, lesson + 1);
    EXPECT_EQ(first.nextLesson, lesson + 1);
    EXPECT_EQ(first.hashes.size(), turnStarts);
    const LessonResult second = Play(lesson, script, 4000, warnings.has_value());
    EXPECT_EQ(first.hashes, second.hashes);
}

} // namespace

TEST(LessonRun, WalkInTheParkFromItsWelcomeToTheNextLesson)
{
    LevelMapSource map;
    std::string reason;
    ASSERT_TRUE(tutorial_test::ReadTutorialMap(0, map, reason)) << reason;
    std::string script = Continue(5) + Continue(10) + "frame 14 wait turn\n";
    int frame = 15;
    // Every tile of the learner's (slot 1) in turn; the last one completes the task.
    std::vector<int> tiles;
    for (uint32_t i = 0; i < map.m_tiles.Size(); ++i)
    {
        if (map.m_tiles[i].faction == 1)
        {
            tiles.push_back(static_cast<int>(i));
        }
    }
    for (std::size_t i = 0; i < tiles.size(); ++i)
    {
        script += Point(frame, tiles[i], i + 1 < tiles.size());
        frame += 3;
    }
    ASSERT_FALSE(tiles.empty());
    script += Continue(frame + 2) + Continue(frame + 7) + Continue(frame + 12) + EndTurn(frame + 17);
    const LessonResult first = Play(0, script, 400);
    EXPECT_TRUE(first.handedOver);
    EXPECT_EQ(first.progress, 1);
    EXPECT_EQ(first.nextLesson, 1);
    const LessonResult second = Play(0, script, 400);
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_FALSE(first.hashes.empty());
}

TEST(LessonRun, TimeForActionTakesEveryEnemyTileOnFoot)
{
    // The learner's 8 walkers on tile 59 step onto 60, take 61 (the opponent has walked one of
    // its two to 73), then 72 and 73, one a turn.
    std::string script = Continue(5) + Continue(10) + Continue(15) + "frame 19 wait turn\n";
    int frame = 20;
    const int steps[][2] = {{59, 60}, {60, 61}, {61, 72}, {72, 73}};
    for (const auto& step : steps)
    {
        script += Move(frame, step[0], step[1]);
        if (step[1] != 73)
        {
            script += EndTurn(frame + 1);
            frame += 6;
            script += "frame " + std::to_string(frame++) + " wait turn\n";
        }
    }
    const LessonResult first = Play(1, script, 2000);
    EXPECT_TRUE(first.handedOver);
    EXPECT_EQ(first.progress, 2);
    EXPECT_EQ(first.nextLesson, 2);
    const LessonResult second = Play(1, script, 2000);
    EXPECT_EQ(first.hashes, second.hashes);
    EXPECT_GE(first.hashes.size(), 7u);
}

TEST(LessonRun, ALeapOfFaithCarriesWalkersToEachEnemyIsland)
{
    // One carrier a turn from the learner's island to each of the three enemy islands. The
    // carriers the lesson gives are counted as usable from the next turn start on: the first turn
    // is passed.
    std::string script = Continue(5) + "frame 9 wait turn\n" + EndTurn(10) + "frame 15 wait turn\n";
    int frame = 16;
    const int steps[][2] = {{25, 75}, {26, 79}, {36, 94}};
    for (const auto& step : steps)
    {
        script += Move(frame, step[0], step[1]);
        if (step[1] != 94)
        {
            script += EndTurn(frame + 1);
            frame += 6;
            script += "frame " + std::to_string(frame++) + " wait turn\n";
        }
    }
    const LessonResult first = Play(2, script, 2000);
    EXPECT_TRUE(first.handedOver);
    EXPECT_EQ(first.progress, 3);
    EXPECT_EQ(first.nextLesson, 3);
    const LessonResult second = Play(2, script, 2000);
    EXPECT_EQ(first.hashes, second.hashes);
}

TEST(LessonRun, MoneyVersusLandEarnsItsCreditsWithOneHarvester)
{
    // F1 and a click put a harvester on the learner's tile 71; then the turns are ended until its
    // harvests, counted at the learner's turn starts, reach the credits asked for: the fourth does,
    // at the ninth turn start. The opponent meanwhile walks to 36 and 40 and builds its own.
    std::string script = Continue(5) + Continue(10) + "frame 14 wait turn\n";
    int frame = 15;
    for (const char* line : {"key down F1", "key up F1", "wait idle", "pointer tile 71", "wait idle",
                             "button down left", "button up left", "wait idle"})
    {
        script += "frame " + std::to_string(frame++) + " " + line + "\n";
    }
    for (int turn = 0; turn < 4; ++turn)
    {
        script += EndTurn(frame);
        frame += 4;
        script += "frame " + std::to_string(frame++) + " wait turn\n";
    }
    ExpectLessonCompleted(3, script, 9);
}

TEST(LessonRun, UndermineTheEnemySinksTheEnemyTilesWithOneHarvester)
{
    // A harvester on the learner's tile 72 reaches all three 1-layer enemy tiles (71, 60, 61):
    // its first harvest, at the learner's next turn start, sinks them with their walkers.
    const std::string script = Steps({"continue", "continue", "wait turn", "F1 72", "end turn"});
    ExpectLessonCompleted(4, script, 3);
}

TEST(LessonRun, TacticalSacrificeLeavesTheOpponentNothing)
{
    // The harvester on 53 harvests the opponent's 52 and 63 under its walkers; its power harvest
    // then takes the line beside it. The learner walks onto the opponent's harvesters on 30 and 96
    // before they cut their tiles off (which fails the lesson), loses the 3 walkers stranded on 30
    // (a warning), and a harvester on 75 sinks the last enemy tile, 74.
    const std::string script =
        Steps({"continue",   "continue",   "wait turn",  "F1 53",      "move 53 54", "move 42 31",
               "move 76 86", "end turn",   "move 31 30", "move 64 65", "F2 53",      "move 86 97",
               "end turn",   "move 97 96", "end turn",   "move 96 85", "end turn",   "centre",
               "move 85 86", "end turn",   "F1 75",      "end turn"});
    ExpectLessonCompleted(5, script, 13);
}

TEST(LessonRun, MoreIsMoreBuildsFourBarracksAwayFromHarvesters)
{
    // A barrack costs 15 credits and the learner earns 20 a turn: one on 25 at once, then one a
    // turn on 26, 27 and 36, none of them beside the opponent's harvester on 70.
    const std::string script = Steps({"continue", "continue", "wait turn", "F6 25", "end turn", "F6 26",
                                      "end turn", "F6 27", "end turn", "F6 36"});
    ExpectLessonCompleted(6, script, 7);
}

TEST(LessonRun, ReinforcementsTakesBothEnemyTiles)
{
    // F7 and End buy the 8 walkers a barrack gives in a turn at the learner's barrack on 49; then
    // everything gathers there and walks by 60, 71 and 82 towards the opponent's 93 and 94. The
    // first walkers there take 94 before its reinforcements come, the rest then 93 with its 8.
    const std::string script =
        Steps({"continue", "continue", "wait turn", "buy F7 49", "move 49 60", "move 37 49", "move 38 49",
               "move 48 49", "end turn", "move 60 71", "move 49 60", "end turn", "move 71 82", "move 60 71",
               "end turn", "move 82 94", "move 71 82", "end turn", "move 82 93"});
    ExpectLessonCompleted(7, script, 9);
}

// Under the game's own prices and limits the opponent's script buys what it says: lesson 7's five
// walkers at its new barrack on 93, lesson 8's opening shell at 48, then its barrack and eight
// walkers on 72. (Under the rig's round values, four walkers a turn and a reach of 3, each of these
// was dropped as invalid.)
TEST(LessonRun, TheOpponentsScriptedPurchasesAndShotComeThrough)
{
    struct Expected
    {
        uint32_t tile;
        bool barrack;
        uint32_t soldiers;
    };
    struct Case
    {
        int lesson;
        std::vector<std::string> steps;
        std::vector<Expected> tiles;
        int warnings;
    };
    const Case cases[] = {
        {7, {"continue", "continue", "wait turn", "end turn", "end turn"}, {{93, true, 8}}, 0},
        {8,
         {"continue", "continue", "wait turn", "end turn", "end turn", "end turn"},
         {{72, true, 11}, {48, false, 0}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lesson);
        LessonRun run(c.lesson, Steps(c.steps));
        SaveManager::Instance()->GetPlayerProgress()->SetTutorialProgress(c.lesson);
        run.Begin();
        const Board& board = *run.Session().GetBoard();
        std::vector<uint32_t> before;
        for (const Expected& e : c.tiles)
        {
            before.push_back(board.GetTile(e.tile)->GetNumTotalSoldiers());
        }
        // The learner reads each warning (lesson 8's: walkers lost to the enemy's cannon) and
        // closes it.
        int warnings = 0;
        for (int frame = 0; frame < 4000 && !run.devices.source.IsFinished(); ++frame)
        {
            run.LessonFrame();
            if (run.rig.screens.GetCurrentScreen() == kScreenTutorialFail)
            {
                ++warnings;
                run.rig.ui.GetReleasedSignal().Emit(String("btnCenter"));
            }
        }
        EXPECT_EQ(warnings, c.warnings);
        ASSERT_TRUE(run.devices.source.IsFinished());
        for (size_t i = 0; i < c.tiles.size(); ++i)
        {
            const Expected& e = c.tiles[i];
            const Tile& tile = *board.GetTile(e.tile);
            EXPECT_EQ(tile.HasBarrack(), e.barrack) << e.tile;
            if (e.soldiers > 0)
            {
                EXPECT_EQ(tile.GetNumTotalSoldiers(), e.soldiers) << e.tile;
            }
            else
            {
                EXPECT_LT(tile.GetNumTotalSoldiers(), before[i]) << e.tile << ": the shell killed none";
            }
        }
    }
}

TEST(LessonRun, FireCannonClearsTheLastEnemyWalkers)
{
    // The cannon on 37 reaches both enemy tiles: one shell clears the 3 walkers on 72, a second
    // the 4 on 84, before the opponent's first turn. The opponent keeps its tiles, so the match
    // goes on.
    const std::string script = Steps({"continue", "continue", "wait turn", "fire 37 72",
                                      // F5 goes unheard with the pointer still on the tile just shelled.
                                      "pointer tile 26", "wait idle", "fire 37 84"});
    ExpectLessonCompleted(8, script, 1);
}

TEST(LessonRun, BuildCannonWithinReachOfTheEnemyIsland)
{
    // A cannon costs more than the learner's first credits: the turn is passed to earn the next
    // ones, the island's cannon shells 36 meanwhile (a warning, closed), then the walkers of 48
    // climb onto the high tile 59, within the island 93's cannon range, and a cannon is built there.
    const std::string script =
        Steps({"continue", "wait turn", "end turn", "move 48 59", "pointer tile 26", "wait idle", "F3 59"});
    ExpectLessonCompleted(9, script, 3, 1);
}

TEST(LessonRun, BuildAmmoShellsTheGatheredWalkersAndTheHarvester)
{
    // A shell costs the learner's whole turn income: each turn F4 buys the empty cannon on 70 one,
    // fired the next turn: twice at 104, where the opponent gathered, then twice at 102, which
    // sinks with the harvester on it and leaves the opponent nothing.
    const std::string script = Steps({"continue", "wait turn", "buy F4 70", "end turn", "fire 70 104",
                                      "buy F4 70", "end turn", "fire 70 104", "buy F4 70", "end turn",
                                      "fire 70 102", "buy F4 70", "end turn", "fire 70 102"});
    ExpectLessonCompleted(10, script, 7);
}

TEST(LessonRun, BuildCarrierEndsAtTheTrophiesCheck)
{
    // The learner's 16 walkers gather on 71 while the credits for a carrier come in; it takes
    // them onto the opponent's 100, and a second one, saved for over two turns, takes them on to
    // 106 before its reinforcements outnumber them. A cannon on 70 and a shell a turn then clear
    // the walkers the opponent moved to 37 and 38. The last shell leaves it nothing: the lesson goes
    // to the trophies check, which leaves for the campaign with the progress still at 11.
    const std::string script =
        Steps({"continue",        "wait turn", "move 59 60", "move 70 71",   "end turn",  "move 60 71",
               "end turn",        "carrier",   "end turn",   "move 71 100",  "end turn",  "pointer tile 59",
               "wait idle",       "carrier",   "end turn",   "move 100 106", "end turn",  "pointer tile 59",
               "wait idle",       "F3 70",     "end turn",   "buy F4 70",    "end turn",  "fire 70 37",
               "pointer tile 59", "wait idle", "buy F4 70",  "end turn",     "fire 70 38"});
    const LessonResult first = Play(11, script, 6000);
    EXPECT_TRUE(first.handedOver);
    EXPECT_EQ(first.left, kGameStateLeaveToCampaign);
    EXPECT_EQ(first.progress, 11);
    EXPECT_EQ(first.hashes.size(), 19u);
    const LessonResult second = Play(11, script, 6000);
    EXPECT_EQ(first.hashes, second.hashes);
}
