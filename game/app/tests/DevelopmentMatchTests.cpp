// The --match option's values, and the Game built whole and taken down.
#include "Audio/SoundSystem.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Core/PausableTimer.h"
#include "Core/Timer.h"
#include "Input/GameInput.h"
#include "Input/InputManager.h"
#include "Input/tests/InputTestSupport.h"
#include "Input/ScriptedInput.h"
#include "Platform/PlatformHelpers.h"
#include "Platform/PlatformServices.h"
#include "Render/Window.h"
#include "app/CommandLineOptions.h"
#include "app/DevelopmentMatch.h"
#include "app/Game.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "match/InteractionStateMachine.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "ui/PlayerTitles.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "RootPackageGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
// Frames of 50 ms whatever the machine's speed.
class SteadyTimer final : public Timer
{
public:
    SteadyTimer() { SetRunning(true); }

protected:
    void RestartBaseline() override {}
    float Advance(float t) override { return t + 0.05f; }
};

TEST(DevelopmentMatchOptions, ReadsLevelSeatsAndSeedAndRefusesWhatDoesNotFit)
{
    const struct
    {
        const char* line;
        bool ok;
        bool requested;
        int32_t level;
        std::vector<int32_t> seats;
        uint64_t seed;
        bool fixed = false;
        bool report = false;
    } cases[] = {
        {"--match level=24 seats=ai2,ai1,ai2,ai0 seed=7", true, true, 24, {2, 1, 2, 0}, 7},
        {"--match seats=ai0,ai2 level=3", true, true, 3, {0, 2}, 1},
        {"--match level=24 seats=human,ai1,ai1,ai1", true, true, 24, {kHumanSeat, 1, 1, 1}, 1},
        {"--match level=0 seats=human,human", true, true, 0, {kHumanSeat, kHumanSeat}, 1},
        {"--match level=0 seats=Human,ai1", false, true, 0, {}, 0},
        {"--match level=0 seats=humans,ai1", false, true, 0, {}, 0},
        {"-Fullscreen=0", true, false, 0, {}, 1},
        {"--match seed=4294967295 level=0 seats=ai1,ai1", true, true, 0, {1, 1}, 4294967295ull},
        {"--match level=2 seats=ai1,ai1 fixed=1", true, true, 2, {1, 1}, 1, true},
        {"--match level=2 seats=ai1,ai1 fixed=0", true, true, 2, {1, 1}, 1, false},
        {"--match level=2 seats=ai1,ai1 fixed=2", false, true, 0, {}, 0},
        {"--match level=2 seats=ai1,ai1 fixed=yes", false, true, 0, {}, 0},
        {"--match level=2 seats=ai1,ai1 report=1 fixed=1", true, true, 2, {1, 1}, 1, true, true},
        {"--match level=2 seats=ai1,ai1 report=0", true, true, 2, {1, 1}, 1, false, false},
        {"--match level=2 seats=ai1,ai1 report=2", false, true, 0, {}, 0},
        {"report=1", false, false, 0, {}, 0},
        {"fixed=1", false, false, 0, {}, 0},
        {"--match seats=ai2,ai1", false, true, 0, {}, 0},
        {"--match level=x seats=ai2,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai3,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1,ai1,ai1,ai1,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1,,ai1", false, true, 0, {}, 0},
        {"--match level=1 seats=ai1,ai1 seed=4294967296", false, true, 0, {}, 0},
        {"--match level=1001 seats=ai1,ai1", false, true, 0, {}, 0},
        {"level=2", false, false, 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        CommandLineOptions::Parse(String(c.line));
        DevelopmentMatchOptions options;
        String error;
        const bool ok = ReadDevelopmentMatchOptions(options, error);
        EXPECT_EQ(ok, c.ok) << c.line;
        if (ok)
        {
            EXPECT_EQ(options.requested, c.requested) << c.line;
            EXPECT_EQ(options.level, c.level) << c.line;
            EXPECT_EQ(options.seats, c.seats) << c.line;
            EXPECT_EQ(options.seed, c.seed) << c.line;
            EXPECT_EQ(options.fixedSteps, c.fixed) << c.line;
            EXPECT_EQ(options.report, c.report) << c.line;
        }
        else
        {
            EXPECT_FALSE(error.IsEmpty()) << c.line;
        }
    }
    CommandLineOptions::Clear();
}

TEST(DevelopmentQueueOptions, GoWithTheirOwnWordsAndNotWithMatch)
{
    struct Case
    {
        const char* line;
        bool matchOk;
        bool queueOk;
        QueueRequest::Kind kind;
    };
    const Case cases[] = {
        {"--quickmatch type=1 players=any map=any faction=any", true, true, QueueRequest::Kind::QuickMatch},
        {"--room type=1 level=24 seats=local,online,online,ai2", true, true, QueueRequest::Kind::Room},
        {"--room type=0 level=24 seats=local,ai1 seed=3", false, true, QueueRequest::Kind::Room},
        {"--match level=1 seats=ai1,local --room type=0", false, true, QueueRequest::Kind::Room},
        {"--match level=1 seats=ai1,ai1 --quickmatch type=0 players=2 map=1 faction=1", false, true,
         QueueRequest::Kind::QuickMatch},
        {"--quickmatch type=0 players=2 map=1 faction=1 --room type=0 level=1 seats=local,online", true, false,
         QueueRequest::Kind::None},
        {"--quickmatch type=0 players=2 map=1 faction=1 level=3", false, true, QueueRequest::Kind::QuickMatch},
        {"--quickmatch type=0 players=2 map=1", true, false, QueueRequest::Kind::None},
        {"--room type=0 level=1 seats=local,online players=2", true, false, QueueRequest::Kind::None},
        {"type=0 players=2 map=1 faction=1", true, false, QueueRequest::Kind::None},
        {"--room type=0 seats=local,online", true, false, QueueRequest::Kind::None},
    };
    for (const Case& c : cases)
    {
        CommandLineOptions::Parse(String(c.line));
        DevelopmentMatchOptions options;
        String error;
        EXPECT_EQ(ReadDevelopmentMatchOptions(options, error), c.matchOk) << c.line;
        QueueRequest request;
        String queueError;
        const bool queueOk = ReadDevelopmentQueueRequest(request, queueError);
        EXPECT_EQ(queueOk, c.queueOk) << c.line;
        EXPECT_EQ(queueError.IsEmpty(), c.queueOk) << c.line;
        if (queueOk)
        {
            EXPECT_EQ(request.kind, c.kind) << c.line;
        }
        String unknown;
        EXPECT_EQ(CheckCommandLineOptions(unknown), CommandLineCheck::Run) << c.line << ": " << unknown.Text();
    }
    CommandLineOptions::Clear();
    EXPECT_NE(std::string(kCommandLineHelp).find("--quickmatch type=0|1 players=<p>"), std::string::npos);
    EXPECT_NE(std::string(kCommandLineHelp).find("--room type=0|1 level=<n> seats="), std::string::npos);
}

TEST(DevelopmentMatchOptions, AreKnownKeysAndInTheHelp)
{
    CommandLineOptions::Parse(String("--match level=24 seats=ai2,ai1,ai2,ai0 seed=7 fixed=1"));
    String unknown;
    EXPECT_EQ(CheckCommandLineOptions(unknown), CommandLineCheck::Run);
    CommandLineOptions::Clear();
    EXPECT_NE(std::string(kCommandLineHelp).find("--match level=<n> seats=<seat>"), std::string::npos);
    EXPECT_NE(std::string(kCommandLineHelp).find("[fixed=0|1]"), std::string::npos);
}

// The whole Game on the root package: what it makes at construction, the boot to the front end,
// a tutorial lesson and the next one through state 3, and what it takes down.
// In fixed steps every pass moves the clock by the same count, so a timer made when the match
// begins sees the same deltas however many passes the boot took; the real clock is back afterwards.
TEST(DevelopmentMatch, FixedStepsMoveEveryClockByTheSameStep)
{
    Game game;
    DevelopmentMatchOptions options;
    options.requested = true;
    options.fixedSteps = true;
    std::vector<int64_t> steps;
    {
        DevelopmentMatch match(options, game, stdout, stderr);
        int64_t before = ReadPerformanceCounter();
        for (int pass = 0; pass < 12; ++pass)
        {
            match.Update();
            const int64_t now = ReadPerformanceCounter();
            steps.push_back(now - before);
            before = now;
        }
        EXPECT_EQ(ReadPerformanceCounter(), before);
    }
    const double step = static_cast<double>(GetPerformanceFrequency()) * kFixedStepSeconds;
    for (size_t pass = 0; pass < steps.size(); ++pass)
    {
        EXPECT_EQ(steps[pass], steps[0]) << "pass " << pass;
        EXPECT_NEAR(static_cast<double>(steps[pass]), step, 1.0) << "pass " << pass;
    }
    const int64_t real = ReadPerformanceCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(ReadPerformanceCounter(), real);
}

TEST(GameLifetime, BootsOnTheRootPackageAndRunsTheNextLessonThroughStateThree)
{
    RootPackageServices services;
    CreateSoundSystem(SoundOutput::Silent);
    Window window(String("test"), 320, 240, 0);
    ScriptedInput source(InputScript(), &window);
    CreateInputManager(&window, &source);
    UiSystem ui;
    {
        Game game(services.device, nullptr, String(RootPackageServices::PackagePath().c_str()), &ui, nullptr,
                  nullptr, BackBufferSize{320, 240});
        EXPECT_EQ(game.GetState(), kGameStateBoot);
        ASSERT_NE(game.GetInput(), nullptr);
        EXPECT_EQ(game.GetInput()->GetWidth(), 320u);
        ASSERT_NE(game.GetScreenManager(), nullptr);
        EXPECT_NE(game.GetLoadingMovie(), nullptr);
        EXPECT_NE(game.GetSceneRenderTarget(), nullptr);
        EXPECT_TRUE(game.AreCloudsEnabled());
        EXPECT_FALSE(game.GetDebugAddress().IsEmpty());
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        game.SetFrameTimer(new SteadyTimer());

        // The boot runs to the front end (the statistics arrive from the offline platform at the
        // first pass's callbacks; the logo's 184 frames, one an update).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (game.GetState() != kGameStateFrontEnd && std::chrono::steady_clock::now() < deadline)
        {
            GetPlatformServices().RunCallbacks();
            game.Update();
            // The banks open on the loader thread.
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_EQ(game.GetState(), kGameStateFrontEnd);
        EXPECT_EQ(game.GetStatsResult(), 0);
        EXPECT_NE(SaveManager::Instance(), nullptr);
        EXPECT_TRUE(game.GetScreenManager()->IsActive());

        // A lesson from the front end; the next one from inside the match, with no menu between.
        // Nothing on the menus loads the progress yet: load it as the splash will.
        SaveManager* saves = SaveManager::Instance();
        saves->LoadPlayerProgress();
        for (int frame = 0; frame < 1000 && (saves->IsBusy() || saves->GetPlayerProgress() == nullptr); ++frame)
        {
            game.Update();
        }
        ASSERT_NE(saves->GetPlayerProgress(), nullptr);
        saves->GetPlayerProgress()->SelectTitle(5);
        game.StartTutorial(0);
        game.Update();
        ASSERT_EQ(game.GetState(), kGameStateInMatch);
        ASSERT_TRUE(game.HasMatchController());
        EXPECT_EQ(game.GetMatchController()->GetMapIndex(), 0);
        EXPECT_EQ(game.GetMatchController()->GetGameMode(), kGameModeTutorial);
        // The lesson's seats: the player's name and title, the computers by their English label;
        // and no turn timer: the HUD and the overlay show one only for a limited time.
        const GameSetup* setup = game.GetMatchController()->GetGameSetup();
        ASSERT_NE(setup, nullptr);
        const WideString computer =
            ui.GetLocalisedText().GetText(String("Label_CpuPlayer"), NoReplacements(), LocalisedText::kCurrentLanguage);
        if (GetGameLanguage() == 1)
        {
            EXPECT_TRUE(computer == u"Computer");
        }
        uint32_t humans = 0;
        for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
        {
            const GameSetupSlot& slot = setup->GetSlot(seat);
            if (!slot.HasPlayer())
            {
                continue;
            }
            const bool human = slot.GetKind() == kSlotLocalHuman;
            humans += human ? 1 : 0;
            EXPECT_TRUE(slot.GetPlayer()->GetName() == (human ? GetPlayerName() : computer)) << seat;
            EXPECT_EQ(slot.GetPlayer()->GetDetails().GetTitle(), human ? 5 : 26) << seat;
        }
        EXPECT_EQ(humans, 1u);
        EXPECT_EQ(game.GetMatchController()->GetTimeLimit(), kTimeLimitUnlimited);
        game.StartTutorial(1);
        EXPECT_EQ(game.GetState(), kGameStateLeaveToTutorialLesson);
        game.Update();
        EXPECT_FALSE(game.GetScreenManager()->IsActive());
        game.Update();
        EXPECT_EQ(game.GetState(), kGameStateInMatch);
        ASSERT_TRUE(game.HasMatchController());
        EXPECT_EQ(game.GetMatchController()->GetMapIndex(), 1);
    }
    EXPECT_EQ(OnlineQueue::Instance(), nullptr);
    EXPECT_EQ(SaveManager::Instance(), nullptr);
    DestroyInputManager();
    DestroySoundSystem();
}
// The sound system and the input manager of one test, taken down after the Game that uses them.
class SilentSound
{
public:
    SilentSound() { CreateSoundSystem(SoundOutput::Silent); }
    ~SilentSound() { DestroySoundSystem(); }
    SilentSound(const SilentSound&) = delete;
    SilentSound& operator=(const SilentSound&) = delete;
};

class InputManagerScope
{
public:
    InputManagerScope(Window* window, ScriptedInput* source) { CreateInputManager(window, source); }
    ~InputManagerScope() { DestroyInputManager(); }
    InputManagerScope(const InputManagerScope&) = delete;
    InputManagerScope& operator=(const InputManagerScope&) = delete;
};

// The menu movie loads from the data folder, as in the installed game.
class InDataFolder
{
public:
    InDataFolder()
    {
        entered = getcwd(m_before, sizeof(m_before)) != nullptr &&
                  chdir((std::string(VELLMOOR_BINARY_DIR) + "/data").c_str()) == 0;
    }
    ~InDataFolder()
    {
        if (entered)
        {
            EXPECT_EQ(chdir(m_before), 0);
        }
    }
    InDataFolder(const InDataFolder&) = delete;
    InDataFolder& operator=(const InDataFolder&) = delete;

    bool entered = false;

private:
    char m_before[4096] = {};
};

// A match that ends in few turns: vellmoor-sim --level 3 --ai 1,0 --seed 1 --online.
const struct
{
    int32_t level;
    std::vector<int32_t> seats;
    uint64_t seed;
    const char* golden;
} kShortMatch{3, {1, 0}, 1, "level3-ai10-seed1.jsonl"};

// The whole Game on the root package (null back end) with a development match in fixed steps, fed
// by an input script; what the match tells goes to a temporary file.
class DevelopmentMatchRig
{
public:
    explicit DevelopmentMatchRig(const char* script = "", int32_t level = kShortMatch.level,
                                 const std::vector<int32_t>& seats = kShortMatch.seats, uint64_t seed = kShortMatch.seed)
        : source(ParseScript(script), &window), inputManager(&window, &source),
          game(services.device, nullptr, String(RootPackageServices::PackagePath().c_str()), &ui, nullptr, nullptr,
               BackBufferSize{320, 240}),
          m_out(std::tmpfile())
    {
        options.requested = true;
        options.level = level;
        options.seats = seats;
        options.seed = seed;
        options.fixedSteps = true;
    }
    ~DevelopmentMatchRig()
    {
        match.reset();
        if (m_out != nullptr)
        {
            std::fclose(m_out);
        }
    }
    DevelopmentMatchRig(const DevelopmentMatchRig&) = delete;
    DevelopmentMatchRig& operator=(const DevelopmentMatchRig&) = delete;

    // The scene set up, then the match option taken: false when either fails.
    bool Begin()
    {
        if (m_out == nullptr || !RootPackageServices::PumpUntilSceneReady(game))
        {
            return false;
        }
        match = std::make_unique<DevelopmentMatch>(options, game, m_out, stderr);
        return true;
    }

    // One main-loop pass, the platform's callbacks first as the main loop runs them.
    void Pass()
    {
        GetPlatformServices().RunCallbacks();
        match->Update();
        game.Update();
        // The sound banks open on the loader thread.
        if (game.GetBootStep() == 1)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // One pass per script frame.
    void ScriptFrame()
    {
        source.BeginFrame();
        Pass();
    }

    // Through the boot into the match; only a safety net bounds it, as in fixed steps nothing waits
    // for the clock.
    bool PassIntoMatch()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (game.GetState() != kGameStateInMatch && !game.IsQuitRequested() &&
               std::chrono::steady_clock::now() < deadline)
        {
            Pass();
        }
        return game.GetState() == kGameStateInMatch;
    }

    // Passes until the game quits, at most `passes`.
    bool PassUntilQuit(int passes)
    {
        for (int pass = 0; pass < passes && !game.IsQuitRequested(); ++pass)
        {
            Pass();
        }
        return game.IsQuitRequested();
    }

    // Everything told so far.
    std::string Told()
    {
        std::string text;
        std::fflush(m_out);
        text.resize(static_cast<size_t>(std::ftell(m_out)));
        std::rewind(m_out);
        text.resize(std::fread(text.data(), 1, text.size(), m_out));
        std::fseek(m_out, 0, SEEK_END);
        return text;
    }

    std::vector<std::string> ToldLines()
    {
        const std::string text = Told();
        std::vector<std::string> lines;
        for (size_t start = 0; start < text.size();)
        {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    // In the order they are built; the Game goes before the sound system and input manager it uses.
    DevelopmentMatchOptions options;
    RootPackageServices services;
    SilentSound sound;
    Window window{String("test"), 320, 240, 0};
    ScriptedInput source;
    InputManagerScope inputManager;
    UiSystem ui;
    Game game;
    std::unique_ptr<DevelopmentMatch> match;

private:
    std::FILE* m_out;
};

// What a development match in fixed steps told.
struct DevelopmentRun
{
    std::vector<std::string> lines;
    int exitStatus = -1;
    bool quit = false;
    uint32_t matchUpdates = 0;
    // The results were shown, and the match waited on them.
    bool sawResults = false;
};

// When the results' return is pressed.
enum class ResultsReturn
{
    AfterTheLastLine,
    AtOnce,
};

// Runs the match until it has told maxLines lines or the game quits.
DevelopmentRun RunFixedStepMatch(int32_t level, const std::vector<int32_t>& seats, uint64_t seed,
                                 size_t maxLines, ResultsReturn press = ResultsReturn::AfterTheLastLine)
{
    DevelopmentRun run;
    DevelopmentMatchRig rig("", level, seats, seed);
    if (!rig.Begin())
    {
        return run;
    }
    // Only a safety net: in fixed steps nothing waits for the clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    size_t told = 0;
    while (told < maxLines && !rig.game.IsQuitRequested() && std::chrono::steady_clock::now() < deadline)
    {
        rig.Pass();
        const std::string text = rig.Told();
        // A match won shows its results; their return leaves.
        ScreenManager* screens = rig.game.GetScreenManager();
        if (screens->IsActive() && screens->GetCurrentScreen() == kScreenPostGameFinished &&
            rig.game.GetState() == kGameStateInMatch)
        {
            run.sawResults = true;
            if (press == ResultsReturn::AtOnce || text.find("\"winner\"") != std::string::npos)
            {
                screens->OnButtonReleased(String("btnReturn"));
            }
        }
        told = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    run.exitStatus = rig.match->GetExitStatus();
    run.quit = rig.game.IsQuitRequested();
    run.matchUpdates = rig.match->GetMatchUpdates();
    run.lines = rig.ToldLines();
    return run;
}

std::vector<std::string> ReadLines(const std::string& name)
{
    std::ifstream file(std::string(VELLMOOR_SOURCE_DIR) + "/game/app/tests/golden/" + name);
    std::vector<std::string> lines;
    for (std::string line; lines.size() < 1000 && std::getline(file, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// A result line without the closing fields its writer adds after the transcript's own.
std::string WithoutClosingFields(const std::string& line)
{
    const size_t at = line.find(",\"seconds\"");
    return at == std::string::npos ? line : line.substr(0, at);
}

// The closing line a match left early ends with: its fields all there and the line complete.
bool IsClosingLine(const std::string& line, const char* winner)
{
    return line.rfind(std::string("{\"game\":0,\"winner\":") + winner + ",\"placings\":[", 0) == 0 &&
           line.find(",\"seconds\":") != std::string::npos && line.find(",\"ai_seconds_max\":") != std::string::npos &&
           line.back() == '}';
}

// The development match tells the same turns as the headless runner's online mode for that level,
// seats and seed (the runner's lines for the first turns are kept beside this test).
TEST(DevelopmentMatch, TellsTheHeadlessRunnersTurnsForTheSameLevelSeatsAndSeed)
{
    const std::vector<std::string> expected = ReadLines("level24-ai2120-seed7.jsonl");
    ASSERT_EQ(expected.size(), 2u);
    const DevelopmentRun run = RunFixedStepMatch(24, {2, 1, 2, 0}, 7, expected.size());
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_GE(run.lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 2), expected);
}
// A whole match that ends soon, played to its end and left: every line the headless runner's
// online mode tells for that level, seats and seed (kept beside this test), then the game quits;
// and the same lines when the results are left at once, before the match has told its last.
TEST(DevelopmentMatch, PlaysAMatchToItsEndAsTheHeadlessRunnerTellsIt)
{
    const std::vector<std::string> expected = ReadLines(kShortMatch.golden);
    ASSERT_GE(expected.size(), 2u);
    for (const ResultsReturn press : {ResultsReturn::AfterTheLastLine, ResultsReturn::AtOnce})
    {
        const DevelopmentRun run =
            RunFixedStepMatch(kShortMatch.level, kShortMatch.seats, kShortMatch.seed, 1000, press);
        const int at = static_cast<int>(press);
        EXPECT_TRUE(run.quit) << at;
        EXPECT_TRUE(run.sawResults) << "victory shows the results; their return leaves";
        EXPECT_EQ(run.exitStatus, 0) << at;
        ASSERT_EQ(run.lines.size(), expected.size()) << at;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(WithoutClosingFields(run.lines[i]), WithoutClosingFields(expected[i])) << at << " line " << i + 1;
        }
        EXPECT_TRUE(IsClosingLine(run.lines.back(), "0")) << at << " " << run.lines.back();
    }
}
// A match of the development option as a player drives it: Escape pauses the timers and the world
// sounds and opens the pause menu, which the opening press does not close; Escape again resumes;
// quitting asks first, and then the game quits with status 0, the timers running again and the
// match's closing line told.
TEST(DevelopmentMatch, PausesOnEscapeAndQuitsAfterTheQuestion)
{
    DevelopmentMatchRig rig("frame 2 key down Escape\nframe 3 key up Escape\n"
                            "frame 6 key down Escape\nframe 7 key up Escape\n"
                            "frame 10 key down Escape\nframe 11 key up Escape\n");
    ASSERT_TRUE(rig.Begin());
    ASSERT_TRUE(rig.PassIntoMatch());
    ScreenManager& screens = *rig.game.GetScreenManager();
    const struct
    {
        uint32_t frame;
        bool paused;
    } steps[] = {{1, false}, {2, true}, {3, true}, {5, true}, {6, false}, {9, false}, {10, true}, {12, true}};
    for (const auto& step : steps)
    {
        while (rig.source.GetFrame() < step.frame)
        {
            rig.ScriptFrame();
        }
        EXPECT_EQ(screens.IsActive(), step.paused) << "frame " << step.frame;
        EXPECT_EQ(PausableTimer::IsPaused(), step.paused) << "frame " << step.frame;
        EXPECT_EQ(IsSoundGroupPaused(kSoundGroupGameWorld), step.paused) << "frame " << step.frame;
        if (step.paused)
        {
            EXPECT_EQ(screens.GetCurrentScreen(), kScreenPause);
        }
    }
    screens.OnButtonReleased(String("btnLeave"));
    rig.ScriptFrame();
    EXPECT_EQ(rig.game.GetState(), kGameStateInMatch) << "the question comes first";
    screens.OnButtonReleased(String("btnRight"));
    EXPECT_TRUE(rig.PassUntilQuit(10));
    EXPECT_EQ(rig.match->GetExitStatus(), 0);
    EXPECT_FALSE(IsSoundGroupPaused(kSoundGroupGameWorld));
    EXPECT_FALSE(PausableTimer::IsPaused());
    const std::vector<std::string> lines = rig.ToldLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(IsClosingLine(lines.back(), "-1")) << lines.back();
}

// F11 in the local player's move, through the game's own interaction services: the menu opens in
// a debug build whatever the options, and in an optimised one only with the debug option.
TEST(DevelopmentMatch, F11OpensTheDebugMenuInADebugBuildOrWithTheDebugOption)
{
#ifdef NDEBUG
    constexpr bool kDebugBuild = false;
#else
    constexpr bool kDebugBuild = true;
#endif
    DevelopmentMatchRig rig("", kShortMatch.level, {kHumanSeat, 1});
    ASSERT_TRUE(rig.Begin());
    Game& game = rig.game;
    auto moving = [&]() {
        const MatchController* controller = game.GetMatchController();
        const InteractionStateMachine* states =
            controller != nullptr ? controller->GetInteractionStateMachine() : nullptr;
        return states != nullptr && states->GetCurrentIndex() == kInteractionMoveUnits && states->WouldUpdateState();
    };
    auto menuOpen = [&]() {
        const MatchController* controller = game.GetMatchController();
        return controller != nullptr && controller->GetMatchSession() != nullptr &&
               controller->GetMatchSession()->HasDebugMenu();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    auto runUntil = [&](const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames && !done() && std::chrono::steady_clock::now() < deadline; ++i)
        {
            rig.ScriptFrame();
        }
        return done();
    };
    auto press = [&](const char* key) {
        InputScript keys;
        std::string error;
        const std::string text = std::string("frame 1 key down ") + key + "\nframe 2 key up " + key + "\n";
        ASSERT_TRUE(ParseInputScript(text.data(), text.size(), "keys", keys, error)) << error;
        rig.source.Append(keys);
    };
    const struct
    {
        bool option;
        bool opens;
    } cases[] = {{false, kDebugBuild}, {true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option ? "with the option" : "without the option");
        game.SetDebugMenuOption(c.option);
        ASSERT_TRUE(runUntil(moving, 100000));
        press("F11");
        EXPECT_EQ(runUntil(menuOpen, 120), c.opens);
        if (c.opens)
        {
            press("Escape");
            EXPECT_TRUE(runUntil([&] { return !menuOpen(); }, 120));
        }
    }
    EXPECT_FALSE(game.GetScreenManager()->IsActive()) << "Escape closed the menu, not paused the game";
}

// Reads a menu movie variable as the text or the truth it shows.
std::u16string ShownText(MenuView& movie, const char* path)
{
    GFxValue value;
    if (!movie.GetVariable(&value, path))
    {
        return u"(none)";
    }
    return value.GetType() == GFxValue::VT_StringW ? std::u16string(value.GetStringW())
                                                   : std::u16string(Utf8ToWide(String(value.GetString())).Text());
}

bool IsShown(MenuView& movie, const char* path)
{
    GFxValue value;
    return movie.GetVariable(&value, path) && value.GetType() == GFxValue::VT_Boolean && value.GetBool();
}

// The short match under way over the real menu movie.
class MatchOverTheMenuMovie : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.entered);
        ASSERT_TRUE(rig.Begin());
        ASSERT_TRUE(rig.PassIntoMatch());
    }

    InDataFolder folder;
    DevelopmentMatchRig rig;
};

// The spectate standings: the titles stand in the rows that movie frame has.
TEST_F(MatchOverTheMenuMovie, SpectateStandingsShowEachPlayersTitle)
{
    MatchSession* session = rig.game.GetMatchController()->GetMatchSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->GetNumPlayers(), 2u);
    ASSERT_FALSE(GetPlayerTitleText(&rig.ui, session, *session->GetPlayer(1)).IsEmpty()) << "a computer's title";
    // Player 0 out first: it stands in row 2, the one still playing in row 1.
    session->GetPlayer(0)->SetEliminated();
    session->GetPlayer(0)->SetPlacing(1);
    ScreenManager& screens = *rig.game.GetScreenManager();
    screens.Activate();
    screens.SwitchScreen(kScreenPostGameInProgress);
    const struct
    {
        const char* path;
        uint32_t player;
    } rows[] = {{"frmPlayerProgress.frmCharacter1.txtPlayerTitle.text", 1},
                {"frmPlayerProgress.frmCharacter2.txtPlayerTitle.text", 0}};
    for (const auto& row : rows)
    {
        const WideString expected = GetPlayerTitleText(&rig.ui, session, *session->GetPlayer(row.player));
        EXPECT_EQ(ShownText(*screens.GetMovie(), row.path), u"$" + std::u16string(expected.Text())) << row.path;
    }
}

// A lost connection: the signed-out notice shows the right button its handler waits for, and that
// button takes the game out of the match.
TEST_F(MatchOverTheMenuMovie, TheSignedOutNoticeShowsTheButtonThatLeaves)
{
    rig.game.GetMatchController()->OnOnlineNotice(5);
    rig.Pass();
    ScreenManager& screens = *rig.game.GetScreenManager();
    ASSERT_TRUE(screens.IsActive());
    EXPECT_EQ(screens.GetCurrentScreen(), kScreenEmpty);
    MenuView& movie = *screens.GetMovie();
    EXPECT_TRUE(IsShown(movie, "frmLargeCustomDialog._visible"));
    EXPECT_EQ(ShownText(movie, "frmLargeCustomDialog.txt.text"), u"Label_YouAreSignedOut");
    EXPECT_TRUE(IsShown(movie, "frmLargeCustomDialog.btnRight._visible"));
    EXPECT_FALSE(IsShown(movie, "frmLargeCustomDialog.btnLeft._visible"));
    screens.OnButtonReleased(String("btnRight"));
    EXPECT_FALSE(IsShown(movie, "frmLargeCustomDialog._visible"));
    EXPECT_TRUE(rig.PassUntilQuit(10));
    EXPECT_EQ(rig.match->GetExitStatus(), 0);
    EXPECT_FALSE(PausableTimer::IsPaused());
}
} // namespace
