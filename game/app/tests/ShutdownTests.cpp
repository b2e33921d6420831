#include "app/Application.h"
#include "app/CommandLineOptions.h"
#include "app/Game.h"

#include <gtest/gtest.h>

#include <vector>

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

} // namespace
