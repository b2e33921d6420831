// The audio record from a JSON source through the package writer and the game's loader: every
// element finishes its set-up and the lookups find what the source names.
#include "Core/tests/PackageTestSupport.h"

#include "Audio/AudioProperties.h"
#include "Packer/PackageBuild.h"
#include "Packer/PackageImage.h"

#include <fstream>

namespace
{
// Adds the audio classes to the package fixture and clears the audio state that outlives a test.
class AudioRecordPack : public PackageFixture
{
protected:
    // The base set-up comes first; the audio types must then be registered before a test loads a
    // record that names their classes.
    void SetUp() override
    {
        PackageFixture::SetUp();
        RegisterAudioTypes();
    }
    // The current audio properties and the channel limits are global, so they would carry over
    // into the next test. They are cleared before the base fixture takes down what the test
    // loaded.
    void TearDown() override
    {
        AudioProperties::Set(nullptr);
        ClearSoundChannelLimits();
        PackageFixture::TearDown();
    }
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the packer reads it.
    void Source(const std::string& name, const std::string& text)
    {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
    }
};
} // namespace

// Follows one record the whole way: JSON to package image, image to a file on disk, file through
// the loader, and then the game's own lookups by name.
TEST_F(AudioRecordPack, TheRecordPacksLoadsSetsUpAndIsFound)
{
    Source("package.json", R"({"sections": [{"kind": "records", "files": ["audio.json"]}]})");
    // Objects refer to one another by name. The audio object comes first and lists sounds and
    // music defined further down, so references may point forward. Both sounds use the wave
    // menu_back_1, so a wave may be shared.
    Source("audio.json", R"({"records": [{"group": "AudioProperties", "objects": [
        {"class": "audio", "name": "audio", "properties": {
            "audio_offset_y": 25.0, "master_volume": 0.9, "sound_volume": 0.8, "music_volume": 0.7,
            "ambience_volume": 0.6, "wave_1d_bank_file_name": "sounds_1d.bank",
            "wave_3d_bank_file_name": "sounds_3d.bank", "music_bank_file_name": "music.bank",
            "sound_1d_container": ["menu_back"], "sound_3d_container": ["general_rumble"],
            "music_container": ["ambience_snow_night", "menu_theme"]}},
        {"class": "sound_1d", "name": "menu_back", "properties": {"name": "menu_back", "volume": 0.5,
            "streaming": false, "max_num_channels_globally": 2, "waves": ["menu_back_1", "menu_back_2"]}},
        {"class": "wave", "name": "menu_back_1", "properties": {"name": "menu_back_1", "volume": 1.0, "bank_index": 4}},
        {"class": "wave", "name": "menu_back_2", "properties": {"name": "menu_back_2", "volume": 0.9, "bank_index": 5}},
        {"class": "sound_3d", "name": "general_rumble", "properties": {"name": "general_rumble", "volume": 1.0,
            "range": 40.0, "threshold": 0.1, "streaming": false, "max_num_channels_globally": 0,
            "waves": ["menu_back_1"]}},
        {"class": "music", "name": "ambience_snow_night", "properties": {"name": "ambience_snow_night", "volume": 0.4, "bank_index": 1}},
        {"class": "music", "name": "menu_theme", "properties": {"name": "menu_theme", "volume": 0.5, "bank_index": 0}}
    ]}]})");
    std::vector<uint8_t> image;
    SourceError error;
    ASSERT_TRUE(BuildPackageFromManifest(m_folder + "/package.json", image, error)) << error.Describe();
    std::string problem;
    // The loader takes a path, so the image has to be written out before it can be loaded.
    ASSERT_TRUE(WriteFileAtomically(m_folder + "/KZRGame.OstrinResourcePC_Linux", image, problem)) << problem;
    Load(m_folder + "/KZRGame.OstrinResourcePC_Linux");

    // The order matters: the request must have delivered an object that is no longer pending
    // before Apply is called, and the values are read after that.
    AudioProperties::Request(m_scope);
    ASSERT_NE(AudioProperties::Get(), nullptr);
    EXPECT_FALSE(AudioProperties::IsPending());
    AudioProperties::Apply();
    EXPECT_FLOAT_EQ(AudioProperties::GetAudioOffsetY(), 25.0f);
    EXPECT_FLOAT_EQ(AudioProperties::GetAmbienceVolume(), 0.6f);
    EXPECT_STREQ(AudioProperties::GetMusicBankName().Text(), "music.bank");

    const SoundDescription1D* back = FindSound1D(HashedName("menu_back"));
    ASSERT_NE(back, nullptr);
    // The source has no category property; the game's code supplies this value.
    EXPECT_EQ(back->GetCategory(), kSoundCategoryMenu);
    // The size is asserted before the second wave is indexed. Bank index 5 belongs to menu_back_2,
    // so the waves keep the order of the source.
    ASSERT_EQ(back->GetWaves().Size(), 2u);
    EXPECT_EQ(back->GetWaves()[1]->GetBankIndex(), 5);
    // The limit comes from max_num_channels_globally and is looked up by the hash of the sound's
    // name.
    EXPECT_EQ(GetSoundChannelLimit(HashedName("menu_back").Value()), 2);
    const SoundDescription3D* rumble = FindSound3D(HashedName("general_rumble"));
    ASSERT_NE(rumble, nullptr);
    EXPECT_FLOAT_EQ(rumble->GetRange(), 40.0f);
    const MusicTrack* night = FindMusicTrack(HashedName("ambience_snow_night"));
    ASSERT_NE(night, nullptr);
    // Kind and terrain are not properties in the source either; a music object there has just a
    // name, a volume and a bank index.
    EXPECT_EQ(night->GetKind(), kMusicTrackNightAmbience);
    EXPECT_EQ(night->GetTerrain(), 1);
    EXPECT_EQ(FindMusicTrack(HashedName("menu_theme"))->GetKind(), kMusicTrackFrontEndMusic);
}
