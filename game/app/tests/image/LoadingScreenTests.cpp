// The loading screen as the boot draws it, through the game's own interface system and font movie:
// the loading frame with its word once the string tables are in, then the logo stepped frame by
// frame, the disclaimer hidden.
#include "GoldenImage.h"

#include "Audio/SoundSystem.h"
#include "Core/FileSystem.h"
#include "Core/Timer.h"
#include "Input/InputManager.h"
#include "Input/ScriptedInput.h"
#include "Movie/GFxFont.h"
#include "Movie/GFxMovieView.h"
#include "Particles/ParticleModule.h"
#include "Render/RenderDevice.h"
#include "Render/SceneRenderer.h"
#include "app/Game.h"
#include "ui/LimitTo30Fps.h"
#include "ui/UiSystem.h"

#include "../RootPackageGame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

namespace
{
constexpr uint32_t kClearTargetAndDepth = 3;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A steady 100 updates a second, whatever real time passes: the logo holds each frame for four or
// five updates, and the boot lets every third or fourth frame be drawn.
class SteadyTimer final : public Timer
{
public:
    SteadyTimer() { SetRunning(true); }

protected:
    void RestartBaseline() override {}
    float Advance(float t) override { return t + 0.01f; }
};

// The game runs in its data folder, where the movies are.
class InDataFolder
{
public:
    InDataFolder()
    {
        char previous[4096];
        m_previous = getcwd(previous, sizeof previous) != nullptr ? previous : "";
        m_entered = chdir((std::string(VELLMOOR_BINARY_DIR) + "/data").c_str()) == 0;
    }
    ~InDataFolder()
    {
        if (m_entered)
        {
            EXPECT_EQ(chdir(m_previous.c_str()), 0);
        }
    }
    InDataFolder(const InDataFolder&) = delete;
    InDataFolder& operator=(const InDataFolder&) = delete;
    bool Entered() const { return m_entered; }

private:
    std::string m_previous;
    bool m_entered = false;
};

size_t FileSize(const char* path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

bool IsShown(GFxMovieView& movie, const char* path)
{
    GFxValue value;
    return movie.GetVariable(&value, path) && value.GetType() == GFxValue::VT_Boolean && value.GetBool();
}

double Number(GFxMovieView& movie, const char* path)
{
    GFxValue value;
    return movie.GetVariable(&value, path) && value.GetType() == GFxValue::VT_Number ? value.GetNumber() : -1.0;
}

TEST(LoadingScreen, TheBootDrawsTheLoadingFrameThenTheLogoWithoutTheDisclaimer)
{
    SKIP_WITHOUT_DISPLAY();
    InDataFolder folder;
    ASSERT_TRUE(folder.Entered());
    RootPackageServices services(CreateOpenGlBackend(), kWidth, kHeight);
    ASSERT_NE(services.device->GetWindow(), nullptr);
    InitialiseParticles(*services.device);
    std::unique_ptr<SceneRenderer> renderer(CreateSceneRenderer(*services.device));
    CreateSoundSystem(SoundOutput::Silent);
    ScriptedInput source(InputScript(), services.device->GetWindow());
    CreateInputManager(services.device->GetWindow(), &source);
    ResetLimitTo30Fps();
    UiSystemGl ui(*services.device);
    ASSERT_TRUE(ui.Initialise(services.device));

    // The three font names of the movies are Lato, from the font movie the build made.
    const auto* map = dynamic_cast<const GFxFontMap*>(ui.GetLoader().GetState(GFxState_FontMap));
    ASSERT_NE(map, nullptr);
    for (const char* name : {"$NormalFont", "$TitleFont", "$TileInfoFont"})
    {
        const GFxFontMap::Entry* entry = map->GetFontMapping(name);
        ASSERT_NE(entry, nullptr) << name;
        const MovieAsset* face = ui.GetFontLibrary()->FindFace(entry->faceName);
        ASSERT_NE(face, nullptr) << name;
        EXPECT_EQ(face->name, "Lato Regular");
        EXPECT_EQ(face->font.size(), FileSize("/usr/share/fonts/truetype/lato/Lato-Regular.ttf"));
    }
    const MovieAsset* bold = ui.GetFontLibrary()->FindFace("Lato Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->font.size(), FileSize("/usr/share/fonts/truetype/lato/Lato-Bold.ttf"));

    std::map<int, std::vector<uint8_t>> logo;
    std::vector<uint8_t> loading;
    std::vector<uint8_t> last;
    {
        Game game(services.device, renderer.get(), String(RootPackageServices::PackagePath().c_str()), &ui,
                  nullptr, nullptr, BackBufferSize{kWidth, kHeight});
        game.SetFrameTimer(new SteadyTimer());
        GFxMovieView* movie = game.GetLoadingMovie();
        ASSERT_NE(movie, nullptr);
        const auto draw = [&] {
            game.Draw();
            if (!game.IsFrameRendered())
            {
                return std::vector<uint8_t>();
            }
            services.device->Present();
            std::vector<uint8_t> frame = ReadBackFrame(*services.device, kWidth, kHeight);
            services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
            return frame;
        };

        // Only a safety net: nothing here waits for the clock but the package's files.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (game.GetState() == kGameStateBoot && std::chrono::steady_clock::now() < deadline)
        {
            const int32_t stepBefore = game.GetBootStep();
            const int32_t frameBefore = game.GetLogoFrame();
            game.Update();
            FileSystem::Update();
            if (game.GetBootStep() == 1)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (game.GetState() != kGameStateBoot)
            {
                break;
            }
            std::vector<uint8_t> frame = draw();
            if (frame.empty())
            {
                continue;
            }
            EXPECT_FALSE(IsShown(*movie, "_root.disclaimer._visible"));
            // The loading word shows, translated, once the string tables are in: before the logo.
            if (loading.empty() && game.GetBootStep() < 4 && Number(*movie, "_root.txtLoading._alpha") < 100.0)
            {
                continue;
            }
            if (loading.empty())
            {
                ASSERT_LT(game.GetBootStep(), 4);
                loading = std::move(frame);
                continue;
            }
            // A frame the logo was sent to is made by the movie's next update: the picture is that
            // frame's once the logo has stood on it for a whole update.
            const int32_t shown = game.GetLogoFrame();
            if (stepBefore == 4 && frameBefore == shown && (shown == 1 || shown == 93) && logo.count(shown) == 0)
            {
                EXPECT_EQ(Number(*movie, "logoAnimation._currentframe"), shown);
                logo[shown] = std::move(frame);
            }
        }
        ASSERT_EQ(game.GetState(), kGameStateIntroMovie);
        EXPECT_EQ(game.GetLogoFrame(), Game::kLogoLastFrame);
        EXPECT_EQ(Number(*movie, "logoAnimation._totalframes"), 185.0);
        EXPECT_EQ(Number(*movie, "logoAnimation._currentframe"), 185.0);

        // The intro's first frame still shows the loading screen: the finished logo.
        last = draw();
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(Game::GetLoadingFramesDrawn(), 1u);

        // The logo's last frame, made at once, looks as what the boot left on screen.
        const auto display = [&] {
            services.device->BeginScene();
            movie->Display();
            services.device->EndScene();
            services.device->Present();
            std::vector<uint8_t> frame = ReadBackFrame(*services.device, kWidth, kHeight);
            services.device->Clear(game.GetClearColour(), kClearTargetAndDepth);
            return frame;
        };
        movie->Advance(0.0f, 0);
        EXPECT_TRUE(display() == last) << "the logo's last frame differs from the one before";
        // The disclaimer is there to hide: shown, it changes the picture.
        ASSERT_TRUE(movie->SetVariable("_root.disclaimer._visible", GFxValue(true)));
        EXPECT_FALSE(display() == last) << "the disclaimer shows nothing";
    }
    ASSERT_FALSE(loading.empty());
    EXPECT_TRUE(MatchesGolden("loading-screen", loading, kWidth, kHeight));
    ASSERT_EQ(logo.size(), 2u);
    EXPECT_TRUE(MatchesGolden("loading-logo-1", logo[1], kWidth, kHeight));
    EXPECT_TRUE(MatchesGolden("loading-logo-93", logo[93], kWidth, kHeight));
    EXPECT_TRUE(MatchesGolden("loading-logo-185", last, kWidth, kHeight));
    DestroyInputManager();
    DestroySoundSystem();
    renderer.reset();
    ShutdownParticles();
}
} // namespace
