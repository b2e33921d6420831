// Tutorial lessons 0 and 3 started from the front end and played a little by an input script, as a
// learner sees them: each lesson's information page over its board, then its task panel with the
// tiles it points at. The clock moves in whole fixed steps, so the board's motion is the same in
// every run; each frame is compared with a golden.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Particles/ParticleModule.h"
#include "Render/RenderDevice.h"
#include "Render/SceneRenderer.h"
#include "app/Game.h"
#include "app/MatchScriptHost.h"
#include "ui/ScreenManager.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kLessonWidth = 1280;
constexpr int kLessonHeight = 720;
constexpr uint32_t kClearLesson = 3;

// The clock of the run: where the real one stood at the start, plus whole 1/30 s steps.
std::atomic<int64_t> g_lessonClockBase{0};
std::atomic<int64_t> g_lessonClockSteps{0};

int64_t ReadLessonClock()
{
    const int64_t step = std::llround(static_cast<double>(GetPerformanceFrequency()) / 30.0);
    return g_lessonClockBase.load() + g_lessonClockSteps.load() * step;
}

// Each shot: what the learner does (nothing for a lesson's first), then the golden of what shows
// once the script has played and the frame has settled.
struct LessonShot
{
    int lesson;
    const char* script;
    const char* golden;
};
const LessonShot kShots[] = {
    {0, "frame 1 wait screen 18\nframe 2 pointer clip btnContinue\n", "tutorial_lesson0_welcome"},
    {0,
     "frame 1 button down left\nframe 2 button up left\nframe 3 pointer 0 0\nframe 4 wait screen 18\n"
     "frame 5 pointer clip btnContinue\n",
     "tutorial_lesson0_second_page"},
    {0, "frame 1 button down left\nframe 2 button up left\nframe 3 pointer 0 0\nframe 4 wait turn\n",
     "tutorial_lesson0_task"},
    {3, "frame 1 wait screen 18\nframe 2 pointer clip btnContinue\n", "tutorial_lesson3_welcome"},
    {3,
     "frame 1 button down left\nframe 2 button up left\nframe 3 pointer 0 0\nframe 4 wait screen 18\n"
     "frame 5 pointer clip btnContinue\n",
     "tutorial_lesson3_second_page"},
    {3, "frame 1 button down left\nframe 2 button up left\nframe 3 pointer 0 0\nframe 4 wait turn\n",
     "tutorial_lesson3_task"},
};

TEST(TutorialImage, LessonsZeroAndThreeAsTheLearnerSeesThem)
{
    SKIP_WITHOUT_DISPLAY();
    // The movies are read from the data folder, as the game runs from it.
    const std::string data = std::string(VELLMOOR_BINARY_DIR) + "/data";
    char before[4096] = {};
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(data.c_str()), 0);
    RootPackageServices services(CreateOpenGlBackend(), kLessonWidth, kLessonHeight, "Ada");
    ASSERT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    InputScript empty;
    empty.width = kLessonWidth;
    empty.height = kLessonHeight;
    ScriptedInput source(empty, services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    g_lessonClockBase.store(ReadPerformanceCounter());
    g_lessonClockSteps.store(0);
    SetPerformanceCounterReader(ReadLessonClock);
    {
        UiSystemGl ui(*services.device);
        ASSERT_TRUE(ui.Initialise(services.device));
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr, BackBufferSize{kLessonWidth, kLessonHeight});
        MatchScriptHost host(game, kLessonWidth, kLessonHeight);
        source.SetHost(&host);
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
        // One pass of the game: a step of the clock, an update and, in a match, a drawn frame.
        std::vector<uint8_t> frame;
        const auto pass = [&]
        {
            g_lessonClockSteps.fetch_add(1);
            source.BeginFrame();
            game.Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            game.Draw();
            if (game.IsFrameRendered())
            {
                services.device->Present();
                frame = ReadBackFrame(*services.device, kLessonWidth, kLessonHeight);
                services.device->Clear(game.GetClearColour(), kClearLesson);
            }
            FileSystem::Update();
        };
        // Only a safety net: nothing below waits for the real clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        const auto play = [&](const char* name, const std::string& text)
        {
            InputScript script;
            std::string error;
            ASSERT_TRUE(ParseInputScript(text.data(), text.size(), name, script, error)) << error;
            source.Append(script);
            while (!source.IsFinished() && !source.HasFailed() && std::chrono::steady_clock::now() < deadline)
            {
                pass();
            }
            ASSERT_FALSE(source.HasFailed()) << source.GetError();
            ASSERT_TRUE(source.IsFinished()) << name;
        };
        // Through the boot to the front end, where a lesson starts from.
        while (game.GetState() != kGameStateFrontEnd && std::chrono::steady_clock::now() < deadline)
        {
            pass();
        }
        ASSERT_EQ(game.GetState(), kGameStateFrontEnd);
        int lesson = -1;
        for (const LessonShot& shot : kShots)
        {
            SCOPED_TRACE(shot.golden);
            if (shot.lesson != lesson)
            {
                lesson = shot.lesson;
                game.StartTutorial(lesson);
                // Until the lesson's match and its HUD are in (a match left goes in the first
                // pass): the script names the HUD's clips.
                pass();
                while (!(game.GetState() == kGameStateInMatch && game.GetMatchController() != nullptr) &&
                       std::chrono::steady_clock::now() < deadline)
                {
                    pass();
                }
                for (int i = 0; i < 30; ++i)
                {
                    pass();
                }
            }
            play(shot.golden, shot.script);
            // Two seconds of steps for the popups' and the board's motion to come to rest.
            for (int i = 0; i < 60; ++i)
            {
                pass();
            }
            ASSERT_EQ(game.GetState(), kGameStateInMatch);
            ASSERT_FALSE(frame.empty());
            EXPECT_TRUE(MatchesGolden(shot.golden, frame, kLessonWidth, kLessonHeight)) << shot.golden;
        }
        EXPECT_EQ(source.GetMissedTargets(), 0u);
        source.SetHost(nullptr);
    }
    SetPerformanceCounterReader(nullptr);
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
    EXPECT_EQ(chdir(before), 0);
}
} // namespace
