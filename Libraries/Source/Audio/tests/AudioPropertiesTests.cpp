/*
 * Checks what SetUp derives from the names of sounds and tracks, and how the installed audio
 * record answers lookups. The first two tests need only a description, while the others install a
 * record with AudioProperties::Set. That record and the channel limits are shared by the whole
 * process, so a test that touches them has to put them back before its own objects go away.
 */
#include "Audio/AudioProperties.h"
#include "Core/FactoryRegistry.h"
#include "Core/TypeDescriptor.h"

#include <gtest/gtest.h>

namespace
{
// The caller owns the result and still has to call SetUp, which fills in the category and the name
// hash and registers the channel limit.
SoundDescription1D* Sound1D(const char* name, int32_t limit = 0)
{
    SoundDescription1D* d = new SoundDescription1D;
    d->SetName(String(name));
    d->SetChannelLimit(limit);
    return d;
}

MusicTrack* Track(const char* name)
{
    MusicTrack* t = new MusicTrack;
    t->SetName(String(name));
    t->SetUp();
    return t;
}
} // namespace

TEST(AudioProperties, TheNameChoosesTheCategory)
{
    // A bare word without its underscore and the rest of the name falls back to the world
    // category, as "menu" and "interface" show. "inter" covers a name shorter than the prefix.
    const struct
    {
        const char* name;
        SoundCategory category;
    } cases[] = {
        {"menu_back", kSoundCategoryMenu},  {"interface_tutorial_main_task", kSoundCategoryInterface},
        {"interface", kSoundCategoryWorld}, {"inter", kSoundCategoryWorld},
        {"menu", kSoundCategoryWorld},      {"general_rumble", kSoundCategoryWorld},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<SoundDescription1D> d(Sound1D(c.name));
        d->SetUp();
        EXPECT_EQ(d->GetCategory(), c.category) << c.name;
        EXPECT_EQ(d->GetNameHash(), HashedName(c.name).Value());
    }
}

TEST(AudioProperties, TheNameChoosesTheTrackKindAndTerrain)
{
    // Grass, snow and rock give terrain 0, 1 and 2, and an unknown terrain such as sand makes the
    // track plain music. Only "day" gives day ambience: "eve" and a missing last part both count
    // as night.
    const struct
    {
        const char* name;
        MusicTrackKind kind;
        int32_t terrain;
    } cases[] = {
        {"ambience_grass_day", kMusicTrackDayAmbience, 0},
        {"ambience_grass_night", kMusicTrackNightAmbience, 0},
        {"ambience_snow_eve", kMusicTrackNightAmbience, 1},
        {"ambience_snow_day", kMusicTrackDayAmbience, 1},
        {"ambience_rock_day", kMusicTrackDayAmbience, 2},
        {"ambience_rock", kMusicTrackNightAmbience, 2},
        {"ambience_sand_day", kMusicTrackMusic, 0},
        {"menu_theme", kMusicTrackFrontEndMusic, 0},
        {"music_smokeyblues.wav", kMusicTrackMusic, 0},
        {"amb", kMusicTrackMusic, 0},
        {"men", kMusicTrackMusic, 0},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<MusicTrack> t(Track(c.name));
        EXPECT_EQ(t->GetKind(), c.kind) << c.name;
        EXPECT_EQ(t->GetTerrain(), c.terrain) << c.name;
    }
}

TEST(AudioProperties, TheFirstNonZeroLimitOfANameIsKeptAndTheLaterDescriptionIsFound)
{
    // Limits left by an earlier test would otherwise win, since the first non-zero one is kept.
    ClearSoundChannelLimits();
    AudioProperties record;
    record.m_sounds1D.PushBack(Sound1D("cannon_fire", 0));
    record.m_sounds1D.PushBack(Sound1D("cannon_fire", 3));
    record.m_sounds1D.PushBack(Sound1D("cannon_fire", 5));
    for (uint32_t i = 0; i < record.m_sounds1D.Size(); ++i)
    {
        record.m_sounds1D[i]->SetUp();
    }
    // Of the limits 0, 3 and 5, the 0 sets nothing, 3 is stored and 5 comes too late.
    EXPECT_EQ(GetSoundChannelLimit(HashedName("cannon_fire").Value()), 3);
    EXPECT_EQ(GetSoundChannelLimit(HashedName("other").Value()), 0);

    AudioProperties::Set(&record);
    // Set alone installs the record; names can be looked up only after Apply.
    EXPECT_EQ(FindSound1D(HashedName("cannon_fire")), nullptr);
    AudioProperties::Apply();
    EXPECT_EQ(FindSound1D(HashedName("cannon_fire")), record.m_sounds1D[2]);
    EXPECT_FALSE(HasSound1D(HashedName("missing")));
    EXPECT_FALSE(HasSound3D(HashedName("cannon_fire")));
    EXPECT_EQ(AudioProperties::GetSound1DCount(), 3u);
    // The record must be uninstalled before its descriptions are deleted, or the global pointer
    // would lead to freed objects.
    AudioProperties::Set(nullptr);
    for (uint32_t i = 0; i < record.m_sounds1D.Size(); ++i)
    {
        delete record.m_sounds1D[i];
    }
    ClearSoundChannelLimits();
}

TEST(AudioProperties, IsPendingWhileOneWaveOfOneDescriptionWaits)
{
    AudioProperties record;
    SoundDescription3D sound;
    SoundWave ready, waiting;
    sound.m_waves.PushBack(&ready);
    sound.m_waves.PushBack(&waiting);
    record.m_sounds3D.PushBack(&sound);
    AudioProperties::Set(&record);
    EXPECT_TRUE(AudioProperties::IsPending());
    sound.SetUp();
    ready.SetUp();
    // The description and one wave are ready, so the second wave alone keeps the record pending.
    EXPECT_TRUE(AudioProperties::IsPending());
    waiting.SetUp();
    EXPECT_FALSE(AudioProperties::IsPending());
    AudioProperties::Set(nullptr);
    // Without a record nothing is awaited and nothing is found.
    EXPECT_FALSE(AudioProperties::IsPending());
    EXPECT_EQ(AudioProperties::GetMusicBankName().Length(), 0u);
}
