#include "app/Application.h"
#include "app/CommandLineOptions.h"
#include "app/Game.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Writes down the steps it is asked to take.
class RecordingSteps final : public ShutdownSteps
{
public:
    explicit RecordingSteps(bool soundReady) : m_soundReady(soundReady) {}
    void Take(ShutdownStep step) override { taken.push_back(step); }
    bool IsSoundSystemReady() override { return m_soundReady; }
    std::vector<ShutdownStep> taken;

private:
    bool m_soundReady;
};

using S = ShutdownStep;

// Newest first: what was made last goes first, the game before what it uses, the window's hook
// before the window, the file system after everything that reads.
const std::vector<ShutdownStep> kEveryStep = {S::DeleteGame,
                                              S::DeleteVideoPlayer,
                                              S::DeleteSettings,
                                              S::DeleteUiSystem,
                                              S::DeleteSceneRenderer,
                                              S::DestroyOnScreenLog,
                                              S::DestroyCollisionShapeManager,
                                              S::ShutdownParticles,
                                              S::DestroyInputManager,
                                              S::DestroyStringTableManager,
                                              S::DestroySerialisableManager,
                                              S::DestroySceneManager,
                                              S::DestroyAnimationManager,
                                              S::DestroyMaterialManager,
                                              S::DestroyDebugText,
                                              S::RemoveWindowMessageHook,
                                              S::ReleaseRenderDevice,
                                              S::DestroyGeometryAndTextureManagers,
                                              S::DestroyFileSystem,
                                              S::DestroySoundSystem,
                                              S::StopPlatform};

TEST(Shutdown, TakesEveryStepInOrderOutOfBoot)
{
    for (GameState state : {kGameStateFrontEnd, kGameStateInMatch, kGameStateIntroMovie})
    {
        RecordingSteps steps(true);
        EXPECT_EQ(RunShutdown(state, steps), kExitStatusNormal);
        EXPECT_EQ(steps.taken, kEveryStep) << state;
    }
}

TEST(Shutdown, LeavesASoundSystemThatNeverBecameReady)
{
    RecordingSteps steps(false);
    EXPECT_EQ(RunShutdown(kGameStateFrontEnd, steps), kExitStatusNormal);
    std::vector<ShutdownStep> expected = kEveryStep;
    expected.erase(expected.end() - 2);
    EXPECT_EQ(steps.taken, expected);
}

TEST(Shutdown, StillBootingEndsAtOnceAndReleasesNothing)
{
    RecordingSteps steps(true);
    EXPECT_EQ(RunShutdown(kGameStateBoot, steps), kExitStatusNormal);
    EXPECT_EQ(steps.taken, std::vector<ShutdownStep>{S::EndAtOnce});
}

// A match's lines go to standard output; when its reader has gone (a closed pipe) the next write
// once ended the game by SIGPIPE with no message. Here the help text meets such a pipe.
TEST(Shutdown, AStandardOutputWithNoReaderDoesNotEndTheProcess)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // No process holds the reading end, so the first write fails.
    close(ends[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        std::signal(SIGPIPE, SIG_DFL);
        dup2(ends[1], STDOUT_FILENO);
        const char* argv[] = {"vellmoor", "--help"};
        const int status = RunGame(2, argv);
        const bool failed = std::fflush(stdout) != 0;
        _exit(status == kExitStatusNormal && failed ? 0 : 3);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
