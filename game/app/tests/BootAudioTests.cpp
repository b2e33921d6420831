// The boot's audio steps: they wait for the scene and the audio record, start the groups at the
// record's volumes, hold the boot while a bank opens, and let a bank that cannot open go with one
// log line.

#include <gtest/gtest.h>

#include "Audio/AudioProperties.h"
#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundContainer.h"
#include "Audio/SoundSystem.h"
#include "Audio/tests/AudioTestKit.h"
#include "Core/Delegate.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "Render/NullRenderServices.h"
#include "app/Game.h"
#include "model/GameProperties.h"
#include "model/GeneralProperties.h"
#include "app/tests/RootPackageGame.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace
{
using namespace AudioTestKit;

// The loader runs its jobs in order, so once a job posted now has run, every bank asked for
// before it has opened or failed, however slow the thread is.
void DrainLoader()
{
    std::promise<void> ran;
    GetAudioSystem()->GetLoader().Post([&ran] { ran.set_value(); });
    ran.get_future().wait();
}

class BootAudio : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateSoundSystem(SoundOutput::Silent);
        m_general.m_initialVolumeSettingRatio = 0.5f;
        g_generalProperties = &m_general;
        m_record.m_masterVolume = 0.9f;
        m_record.m_soundVolume = 0.8f;
        m_record.m_musicVolume = 0.6f;
        m_record.m_ambienceVolume = 0.4f;
        m_record.m_wave1DBankFileName = String(m_wave1D.Path().c_str());
        m_record.m_wave3DBankFileName = String(m_wave3D.Path().c_str());
        m_record.m_musicBankFileName = String(m_music.Path().c_str());
        m_track.SetName(String("music_boot"));
        m_record.m_music.PushBack(&m_track);
        AudioProperties::Set(&m_record);
    }

    void TearDown() override
    {
        AudioProperties::Set(nullptr);
        g_generalProperties = nullptr;
        DestroySoundSystem();
    }

    // The root package loads and the scene is set up; the test's own record and "general" values
    // then stand in for the package's.
    void LoadScene(AudioProperties* record)
    {
        m_game.LoadPackage(String(RootPackageServices::PackagePath().c_str()));
        ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(m_game));
        AudioProperties::Set(record);
        g_generalProperties = &m_general;
    }

    // Once the loader has opened every bank, one frame polls them out of the wait and the next
    // moves on.
    void BootPastTheBanks()
    {
        DrainLoader();
        EXPECT_EQ(m_game.GetBootStep(), 1);
        m_game.Update();
        EXPECT_EQ(m_game.GetBootStep(), 1);
        m_game.Update();
        ASSERT_EQ(m_game.GetBootStep(), 2);
    }

    RootPackageServices m_services;
    TempFile m_wave1D{"boot_1d.bank", Bank({Tone(5, 2, 440.0f, 0.5f)})};
    TempFile m_wave3D{"boot_3d.bank", Bank({Tone(5, 1, 440.0f, 0.5f)})};
    TempFile m_music{"boot_music.bank", Bank({Tone(5, 2, 220.0f, 0.5f)})};
    GeneralProperties m_general;
    MusicTrack m_track;
    AudioProperties m_record;
    Game m_game;
};

TEST_F(BootAudio, WaitsForTheSceneAndTheRecordThenForEveryBank)
{
    // Without the scene nothing starts; with it, a track still being set up holds the boot too.
    m_track.SetUp();
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 0);
    MusicTrack late;
    late.SetName(String("music_late"));
    m_record.m_music.PushBack(&late);
    LoadScene(&m_record);
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 0);
    EXPECT_FALSE(AreSoundBanksLoading());
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 1.0f);

    // The loader is held, so the banks cannot have opened however long the frames take.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    GetAudioSystem()->GetLoader().Post([held] { held.wait(); });
    late.SetUp();
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 1);
    EXPECT_TRUE(AudioProperties::IsApplied());
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 0.9f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupSound), 0.8f * 0.5f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMusic), 0.6f * 0.5f);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupAmbience), 0.4f * 0.5f);
    for (int frame = 0; frame < 10; ++frame)
    {
        m_game.Update();
    }
    EXPECT_EQ(m_game.GetBootStep(), 1);
    EXPECT_TRUE(AreSoundBanksLoading());

    release.set_value();
    testing::internal::CaptureStderr();
    BootPastTheBanks();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(AreSoundBanksLoading());
}

TEST_F(BootAudio, AMissingBankIsLoggedAndTheBootGoesOn)
{
    m_record.m_wave3DBankFileName = String("/nonexistent/vellmoor_boot_3d.bank");
    m_track.SetUp();
    LoadScene(&m_record);
    testing::internal::CaptureStderr();
    m_game.Update();
    BootPastTheBanks();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Sound bank \"/nonexistent/vellmoor_boot_3d.bank\" not opened: cannot be read\n");
}

TEST_F(BootAudio, WithoutARecordTheBootGoesOnSilent)
{
    LoadScene(nullptr);
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 1);
    EXPECT_FALSE(AreSoundBanksLoading());
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMaster), 0.0f);
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 2);
}

TEST_F(BootAudio, WithoutASoundSystemNothingHoldsTheBoot)
{
    // Every call is a no-op and nothing is opened, so there is nothing to wait for.
    DestroySoundSystem();
    m_track.SetUp();
    LoadScene(&m_record);
    m_game.Update();
    m_game.Update();
    EXPECT_EQ(m_game.GetBootStep(), 2);
}

TEST_F(BootAudio, OnlyTheStatesAfterTheBootRunTheSoundUpdate)
{
    m_track.SetUp();
    LoadScene(&m_record);
    m_game.Update();
    BootPastTheBanks();
    class Counter : public SoundContainer
    {
    public:
        Counter() : SoundContainer(kSoundGroupMusic) {}
        void PlayWave(AudioSound*, const SharedPtr<PlayRequest>&) override { ++played; }
        int played = 0;
    } counter;
    // A stream hands its wave over only in the sound update, once the seek has run.
    // The loader is held, so the seek cannot finish before the request is left pending.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    GetAudioSystem()->GetLoader().Post([held] { held.wait(); });
    EXPECT_FALSE(GetBankWave(kSoundBankMusicA, 0, &counter, SharedPtr<PlayRequest>(new PlayRequest)));
    release.set_value();
    DrainLoader();
    m_game.Update();
    EXPECT_EQ(counter.played, 0);
    EXPECT_EQ(GetNumPendingWaves(), 1u);
    m_game.SetState(kGameStateFrontEnd);
    m_game.Update();
    EXPECT_EQ(counter.played, 1);
    EXPECT_EQ(GetNumPendingWaves(), 0u);
}

// The package the content build writes, run from its folder as the game is: the record's bank
// names lead to the built banks, and the boot gets past them without a word.
TEST(BootAudioContent, TheBuiltRecordAndBanksCarryTheBootPastTheBanks)
{
    const std::filesystem::path data = std::filesystem::path(VELLMOOR_BINARY_DIR) / "data";
    ASSERT_TRUE(std::filesystem::exists(data / "KZRGame.OstrinResourcePC_Linux")) << "built by the content target";
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(data);
    RootPackageServices services;
    // The game asks for the record as its scene is set up.
    Game game;
    game.LoadPackage(String("KZRGame.OstrinResourcePC_Linux"));
    ASSERT_TRUE(RootPackageServices::PumpUntilSceneReady(game));
    ASSERT_NE(AudioProperties::Get(), nullptr);
    GeneralProperties general;
    general.m_initialVolumeSettingRatio = 1.0f;
    g_generalProperties = &general;
    CreateSoundSystem(SoundOutput::Silent);

    testing::internal::CaptureStderr();
    game.Update();
    EXPECT_EQ(game.GetBootStep(), 1);
    DrainLoader();
    game.Update();
    game.Update();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(game.GetBootStep(), 2);
    EXPECT_EQ(GetSoundGroupVolume(kSoundGroupMusic), AudioProperties::GetMusicVolume());
    // The last description of each kind finds its wave in the bank its kind selects.
    const struct
    {
        int32_t bank;
        int32_t index;
    } lasts[] = {{kSoundBankWave1D, AudioProperties::GetSound1DEnd()[-1]->GetWaves()[0]->GetBankIndex()},
                 {kSoundBankWave3D, AudioProperties::GetSound3DEnd()[-1]->GetWaves()[0]->GetBankIndex()}};
    for (const auto& last : lasts)
    {
        class Keeper : public SoundContainer
        {
        public:
            Keeper() : SoundContainer(kSoundGroupGameWorld) {}
            void PlayWave(AudioSound*, const SharedPtr<PlayRequest>&) override { ++played; }
            int played = 0;
        } keeper;
        EXPECT_TRUE(GetBankWave(last.bank, last.index, &keeper, SharedPtr<PlayRequest>(new PlayRequest)));
        EXPECT_EQ(keeper.played, 1) << last.bank;
    }

    DestroySoundSystem();
    std::filesystem::current_path(before);
}
} // namespace
