/*
 * Pins down the exact bytes of the progress and settings files, the rules for refusing or
 * correcting what is read, and a few queries on the progress record. The expected files are put
 * together by hand with a small byte builder, not by the writers. Writer and reader are thus each
 * held to the layout itself and cannot agree on a shared mistake. Tests of refused files start
 * from a record with known contents and check that it is unchanged afterwards. Some results depend
 * on the global campaign data, so the tests that replace it put the old pointer back.
 */
#include "progress/GameSettings.h"
#include "progress/PlayerProgress.h"
#include "progress/SavedDataFiles.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "model/LevelRecords.h"
#include "model/MatchSetup.h"
#include "model/tests/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

namespace
{

// The stored form written out field by field, as the file layout gives it.
class Bytes
{
public:
    // Returns the object itself, as the other writers do, so that a whole file can be written as
    // one chain of calls.
    Bytes& U8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    Bytes& U32(uint32_t v)
    {
        // Low byte first: 0x3E800000 is stored as 00 00 80 3E.
        for (int i = 0; i < 4; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            U8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // A property's name is stored as its eight-byte hash, so the text itself never appears in a
    // file.
    Bytes& Name(const char* name) { return U64(HashedName(name).Value()); }
    Bytes& Repeat(uint8_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            U8(v);
        return *this;
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

std::vector<uint8_t> ToVector(const ByteBuffer& buffer)
{
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Two campaign maps; no level list, so no level starts unlocked by itself.
class CampaignMaps
{
public:
    CampaignMaps()
    {
        // Kept so that the destructor can put it back. The global points into this object in
        // between and must not outlive it.
        m_before = g_campaignInfo;
        // The entries may be null because the list's length is what these tests need.
        m_info.m_campaignMaps.PushBack(nullptr);
        m_info.m_campaignMaps.PushBack(nullptr);
        g_campaignInfo = &m_info;
    }
    ~CampaignMaps() { g_campaignInfo = m_before; }
    // A copy would restore the global a second time when it is destroyed, so copying is ruled out.
    CampaignMaps(const CampaignMaps&) = delete;
    CampaignMaps& operator=(const CampaignMaps&) = delete;

private:
    CampaignInfo m_info;
    CampaignInfo* m_before;
};

// Both halves of the id are non-zero, so tests can change either one and see which counts.
constexpr uint64_t kUser = 0x0110000100A1B2C3ull;

// 3 levels, 2 campaign maps.
Bytes ProgressVector(uint32_t format, uint64_t user)
{
    Bytes bytes;
    // The header is the format number followed by the full 64-bit user id, 12 bytes in all.
    bytes.U32(format).U64(user);
    // First the number of single values, then each as name and value. The flag takes one byte, the
    // numbers four.
    bytes.U32(4)
        .Name("winning_streak_progress").U32(3)
        .Name("has_title_selected").U8(1)
        .Name("selected_title").U32(7)
        .Name("tutorial_progress").U32(5);
    // Then the number of lists, each as name, element count and elements. The titles are 1, 23
    // zeros and 1, so titles 0 and 24 of 25 are unlocked; the points are 0 and 6 for the two maps.
    bytes.U32(3)
        .Name("titles_unlocked").U32(25).U8(1).Repeat(0, 23).U8(1)
        .Name("levels_unlocked").U32(3).U8(0).U8(1).U8(0)
        .Name("emo_points_rewarded_for_level_container").U32(2).U32(0).U32(6);
    return bytes;
}

TEST(SavedData, ProgressFileVector)
{
    // Set up before the record is made: the points list in the expected bytes has one entry for
    // each of these two maps.
    CampaignMaps maps;
    PlayerProgress progress(3);
    progress.SetWinningStreakProgress(3);
    progress.SelectTitle(7);
    progress.SetTutorialProgress(5);
    progress.UnlockTitle(0);
    progress.UnlockTitle(24);
    progress.UnlockLevel(1);
    progress.SetEmoPointsRewardedForLevel(1, 6);
    ByteBuffer buffer;
    WriteProgressFile(progress, kUser, buffer);
    const std::vector<uint8_t> expected = ProgressVector(8, kUser).Get();
    // An assert, because the reading half below goes through the hand-written bytes and says
    // little if the writer disagrees with them.
    ASSERT_EQ(ToVector(buffer), expected);

    PlayerProgress read(3);
    ByteReader reader(expected.data(), expected.size());
    ASSERT_TRUE(ReadProgressFile(reader, kUser, read));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(read.GetWinningStreakProgress(), 3);
    EXPECT_TRUE(read.HasTitleSelected());
    EXPECT_EQ(read.GetSelectedTitle(), 7);
    EXPECT_EQ(read.GetTutorialProgress(), 5);
    EXPECT_TRUE(read.IsTitleUnlocked(0));
    // Title 1 is checked beside titles 0 and 24 so that a list read one place off would show.
    EXPECT_FALSE(read.IsTitleUnlocked(1));
    EXPECT_TRUE(read.IsTitleUnlocked(24));
    EXPECT_FALSE(read.IsLevelUnlocked(0));
    EXPECT_TRUE(read.IsLevelUnlocked(1));
    EXPECT_EQ(read.GetEmoPointsRewardedForLevel(1), 6u);
}

TEST(SavedData, ProgressFilesRefused)
{
    CampaignMaps maps;
    // Only the low 32 bits of the ids are compared.
    {
        PlayerProgress read(3);
        // The mask flips bits 48 to 63, all in the upper half, so the file still counts as this
        // user's.
        const std::vector<uint8_t> other = ProgressVector(8, kUser ^ 0xFFFF000000000000ull).Get();
        ByteReader reader(other.data(), other.size());
        EXPECT_TRUE(ReadProgressFile(reader, kUser, read));
    }
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The short rows give 0 single values and one list, so that the list alone can be at fault. A
    // list longer than the record's own is refused, as with 26 titles for 25. The row with count
    // 0xFFFFFFFF has no elements behind it and must end in a plain refusal.
    std::vector<Case> cases = {
        {"format 7", ProgressVector(7, kUser).Get()},
        {"another user", ProgressVector(8, kUser + 1).Get()},
        {"empty", {}},
        {"header only", Bytes().U32(8).U64(kUser).Get()},
        {"26 titles", Bytes().U32(8).U64(kUser).U32(0).U32(1).Name("titles_unlocked").U32(26).Repeat(1, 26).Get()},
        {"4 levels for 3", Bytes().U32(8).U64(kUser).U32(0).U32(1).Name("levels_unlocked").U32(4).Repeat(1, 4).Get()},
        {"3 maps for 2",
         Bytes().U32(8).U64(kUser).U32(0).U32(1).Name("emo_points_rewarded_for_level_container").U32(3).Repeat(0, 12).Get()},
        {"a count no file could hold",
         Bytes().U32(8).U64(kUser).U32(0).U32(1).Name("levels_unlocked").U32(0xFFFFFFFF).Get()},
        {"unknown property", Bytes().U32(8).U64(kUser).U32(1).Name("gold").U32(1).U32(0).Get()},
        {"truncated list", Bytes().U32(8).U64(kUser).U32(0).U32(1).Name("levels_unlocked").U32(3).U8(1).Get()},
    };
    std::vector<uint8_t> trailing = ProgressVector(8, kUser).Get();
    // Everything before this byte is valid, so the reader has to check that the file ends where
    // the record does.
    trailing.push_back(0);
    cases.push_back({"a byte after the blob", trailing});
    for (const Case& c : cases)
    {
        PlayerProgress read(3);
        // A mark in the record, to show that a refusal does not reset it either.
        read.UnlockLevel(2);
        ByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(ReadProgressFile(reader, kUser, read)) << c.what;
        // Nothing of a refused file reaches the record.
        EXPECT_TRUE(read.IsLevelUnlocked(2)) << c.what;
        // Rows such as the truncated list would unlock level 0, and the full vectors carry a
        // streak of 3. Values copied before the refusal would show up in these checks.
        EXPECT_FALSE(read.IsLevelUnlocked(0)) << c.what;
        EXPECT_EQ(read.GetWinningStreakProgress(), 0) << c.what;
        // Still the 3 it was made with, also after the rows that claim 4 or 0xFFFFFFFF levels.
        EXPECT_EQ(read.GetStoredLevelCount(), 3u) << c.what;
    }
}

TEST(SavedData, AShorterStoredListKeepsTheRestOfTheRecord)
{
    PlayerProgress read(4);
    // Level 3 lies beyond the two entries in the file, so its state has to come from the record.
    read.UnlockLevel(3);
    const std::vector<uint8_t> bytes =
        Bytes().U32(8).U64(kUser).U32(0).U32(1).Name("levels_unlocked").U32(2).U8(1).U8(0).Get();
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(ReadProgressFile(reader, kUser, read));
    // The file gives 1 and 0 for levels 0 and 1; levels 2 and 3 keep what the record had, locked
    // and unlocked.
    const bool expected[] = {true, false, false, true};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(read.IsLevelUnlocked(i), expected[i]) << i;
    }
}

TEST(SavedData, TitleSelection)
{
    PlayerProgress progress;
    EXPECT_FALSE(progress.HasTitleSelected());
    // Selecting sets the number and the "has title" flag together. Title 4 was not unlocked
    // before, and selecting does not ask for that.
    progress.SelectTitle(4);
    EXPECT_TRUE(progress.HasTitleSelected());
    EXPECT_EQ(progress.GetSelectedTitle(), 4);
    progress.SelectTitle(9);
    EXPECT_TRUE(progress.HasTitleSelected());
    EXPECT_EQ(progress.GetSelectedTitle(), 9);
    // No level list: every board size is complete.
    EXPECT_TRUE(AreLevelsUnlockedForPlayerCount(progress, 1));
    EXPECT_TRUE(AreAllLevelsUnlocked(progress));
}

TEST(SavedData, SettingsFileIs140BytesAndReadsBack)
{
    GameSettings settings(1920, 1080);
    // A record counts as loaded once it has been read from a file, not when it is made with
    // defaults.
    EXPECT_FALSE(settings.IsLoaded());
    EXPECT_EQ(settings.GetVerticalSync(), 1);
    EXPECT_EQ(settings.GetParticle(), 2);
    settings.SetSoundVolume(0.25f);
    settings.SetMusicVolume(0.5f);
    settings.SetAmbienceVolume(0.75f);
    settings.SetAntialiasing(4);
    settings.SetVerticalSync(0);
    settings.SetShadow(2);
    settings.SetParticle(0);
    settings.SetLighting(1);
    settings.SetPostEffect(0);
    settings.SetResolution(1280, 720);
    ByteBuffer buffer;
    WriteSettingsFile(settings, buffer);
    // The volumes are stored as the bits of a 32-bit float: 0.25 is 0x3E800000, 0.5 is 0x3F000000
    // and 0.75 is 0x3F400000. The trailing 0 is the number of lists.
    const std::vector<uint8_t> expected = Bytes()
                                              .U32(11)
                                              .Name("sound_volume_setting").U32(0x3E800000)
                                              .Name("music_volume_setting").U32(0x3F000000)
                                              .Name("ambience_volume_setting").U32(0x3F400000)
                                              .Name("antialiasing_setting").U32(4)
                                              .Name("verticalsync_setting").U32(0)
                                              .Name("shadow_setting").U32(2)
                                              .Name("particle_setting").U32(0)
                                              .Name("lighting_setting").U32(1)
                                              .Name("posteffect_setting").U32(0)
                                              .Name("resolution_width").U32(1280)
                                              .Name("resolution_height").U32(720)
                                              .U32(0)
                                              .Get();
    // Four bytes for the count, 11 values of 8 + 4 bytes and four for the list count: 4 + 132 + 4
    // = 140.
    ASSERT_EQ(expected.size(), 140u);
    ASSERT_EQ(ToVector(buffer), expected);

    // Made with another resolution, so that 1280 by 720 below must come from the file.
    GameSettings read(800, 600);
    ByteReader reader(expected.data(), expected.size());
    ASSERT_TRUE(ReadSettingsFile(reader, read));
    EXPECT_TRUE(read.IsLoaded());
    // An exact comparison is fine here, since these volumes are binary fractions that a float
    // holds without rounding.
    EXPECT_EQ(read.GetSoundVolume(), 0.25f);
    EXPECT_EQ(read.GetAmbienceVolume(), 0.75f);
    EXPECT_EQ(read.GetAntialiasing(), 4);
    EXPECT_EQ(read.GetVerticalSync(), 0);
    EXPECT_EQ(read.GetResolution(), std::make_pair(1280, 720));
    // Copying keeps the loaded mark as well as the values.
    const GameSettings copy(read);
    EXPECT_TRUE(copy.IsLoaded());
    EXPECT_EQ(copy.GetResolution(), std::make_pair(1280, 720));
}

TEST(SavedData, SettingsFilesRefused)
{
    GameSettings settings(1024, 768);
    ByteBuffer buffer;
    WriteSettingsFile(settings, buffer);
    std::vector<uint8_t> good = ToVector(buffer);
    // Ten values and the list count, padded to 140 bytes: the right size, not the right blob.
    std::vector<uint8_t> padded = Bytes()
                                      .U32(1)
                                      .Name("resolution_width").U32(99)
                                      .U32(0)
                                      .Repeat(0, 140 - 20)
                                      .Get();
    std::vector<uint8_t> wrongName = good;
    // Byte 4 is the first byte after the count, so it belongs to the first name's hash. One
    // flipped bit makes that name unknown while the size stays 140.
    wrongName[4] ^= 1;
    // One byte short, right size but wrong content, one wrong name, and empty: neither a size
    // check nor a name check alone would refuse all four.
    const std::vector<std::vector<uint8_t>> cases = {
        std::vector<uint8_t>(good.begin(), good.end() - 1), padded, wrongName, {}};
    for (const std::vector<uint8_t>& bytes : cases)
    {
        GameSettings read(800, 600);
        ByteReader reader(bytes.data(), bytes.size());
        EXPECT_FALSE(ReadSettingsFile(reader, read)) << bytes.size();
        EXPECT_FALSE(read.IsLoaded());
        // The padded file carries a width of 99, so a value applied before the refusal would show
        // here.
        EXPECT_EQ(read.GetResolution(), std::make_pair(800, 600));
    }
}

// Hand-edited values: a volume that is no number is refused with the file, one out of range is
// brought into 0..1; a chosen title that is none of the 25 is dropped, the rest of the file kept.
TEST(SavedData, HandEditedValuesAreRefusedOrBroughtIn)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first three numbers are written to the file, the last three are expected back. Refused
    // rows leave zeros there, which are not looked at.
    const struct
    {
        float sound, music, ambience;
        bool accepted;
        float readSound, readMusic, readAmbience;
    } volumes[] = {
        {0.0f, 0.5f, 1.0f, true, 0.0f, 0.5f, 1.0f},
        {nan, 0.5f, 0.5f, false, 0, 0, 0},
        {0.5f, -nan, 0.5f, false, 0, 0, 0},
        {0.5f, 0.5f, inf, false, 0, 0, 0},
        {-inf, 0.5f, 0.5f, false, 0, 0, 0},
        {-0.5f, 7.0f, 1e30f, true, 0.0f, 1.0f, 1.0f},
    };
    for (const auto& c : volumes)
    {
        GameSettings settings(1280, 720);
        // The setters and the writer let these values pass unchecked, so the file really holds
        // them and the reader has to deal with them.
        settings.SetSoundVolume(c.sound);
        settings.SetMusicVolume(c.music);
        settings.SetAmbienceVolume(c.ambience);
        ByteBuffer buffer;
        WriteSettingsFile(settings, buffer);
        GameSettings read(800, 600);
        ByteReader reader(buffer.GetData(), buffer.GetSize());
        ASSERT_EQ(ReadSettingsFile(reader, read), c.accepted) << c.sound << " " << c.music << " " << c.ambience;
        // A refused file leaves the settings marked as not loaded, just as if they had never been
        // read.
        EXPECT_EQ(read.IsLoaded(), c.accepted);
        if (c.accepted)
        {
            // In the last row -0.5 comes back as 0, and both 7.0 and 1e30 come back as 1.
            EXPECT_EQ(read.GetSoundVolume(), c.readSound);
            EXPECT_EQ(read.GetMusicVolume(), c.readMusic);
            EXPECT_EQ(read.GetAmbienceVolume(), c.readAmbience);
            EXPECT_EQ(read.GetResolution(), std::make_pair(1280, 720));
        }
    }

    // The 25 titles are numbered 0 to 24, so 24 and 25 test the upper edge and -1 and INT32_MIN
    // the negative side.
    const struct
    {
        int32_t title;
        bool chosen;
    } titles[] = {{0, true}, {24, true}, {25, false}, {26, false}, {-1, false}, {INT32_MIN, false}};
    for (const auto& c : titles)
    {
        PlayerProgress progress;
        // A second value in the same file, to show that dropping the chosen title does not cost
        // the rest.
        progress.UnlockTitle(5);
        progress.SelectTitle(c.title);
        ByteBuffer buffer;
        WriteProgressFile(progress, 7, buffer);
        PlayerProgress read;
        ByteReader reader(buffer.GetData(), buffer.GetSize());
        bool dropped = false;
        // The read succeeds even when the title is dropped; the last argument, which other callers
        // leave out, is how the caller learns of it.
        ASSERT_TRUE(ReadProgressFile(reader, 7, read, &dropped)) << c.title;
        EXPECT_EQ(read.HasTitleSelected(), c.chosen) << c.title;
        EXPECT_EQ(dropped, !c.chosen) << c.title;
        // A dropped title reads as 0, the same number as a real choice of title 0, so the flag has
        // to be asked to tell them apart.
        EXPECT_EQ(read.GetSelectedTitle(), c.chosen ? c.title : 0) << c.title;
        EXPECT_TRUE(read.IsTitleUnlocked(5)) << "the rest of the file is kept";
    }
}

TEST(PlayerProgress, SumCampaignPoints)
{
    // The campaign data is global, so the pointer is kept here and put back at the end for the
    // tests that follow.
    CampaignInfo* before = g_campaignInfo;
    CampaignInfo campaign;
    g_campaignInfo = &campaign;
    PlayerProgress progress;
    EXPECT_EQ(SumCampaignPoints(progress), 0u); // no maps loaded
    for (int32_t i = 0; i < 24; ++i)
    {
        campaign.m_campaignMaps.PushBack(nullptr); // only the list's length counts
    }
    EXPECT_EQ(SumCampaignPoints(progress), 0u);
    // Points on the first map, one in the middle and the last of the 24, so that a loop that stops
    // early or starts late gives another sum.
    progress.SetEmoPointsRewardedForLevel(0, 6);
    progress.SetEmoPointsRewardedForLevel(11, 4);
    progress.SetEmoPointsRewardedForLevel(23, 2);
    progress.SetEmoPointsRewardedForLevel(24, 100); // beyond the loaded maps: not counted
    // 6 + 4 + 2 = 12. The number of maps is read at the time of the call: the record was made
    // while the list was still empty.
    EXPECT_EQ(SumCampaignPoints(progress), 12u);
    // Without any campaign data the sum is 0 rather than a crash, even though the record still
    // holds points.
    g_campaignInfo = nullptr;
    EXPECT_EQ(SumCampaignPoints(progress), 0u);
    g_campaignInfo = before;
}
TEST(PlayerProgress, UnlockedLevelLists)
{
    TestLevels levels;
    // Owns the levels while the level list holds their addresses. Each is allocated by itself, so
    // its address stays the same when this vector grows.
    std::vector<std::unique_ptr<TestLevel>> owned;
    for (int32_t i = 0; i < 40; ++i)
    {
        // Levels 0 to 11 are for 2 players, 12 to 23 for 3 and 24 to 35 for 4; the four from 36 on
        // are for 2 again.
        const int32_t players = i < 36 ? 2 + i / 12 : 2;
        owned.push_back(std::make_unique<TestLevel>(2, 2, players));
        levels.info.m_levels.PushBack(&owned.back()->Finish());
    }
    PlayerProgress progress;
    for (uint32_t level : {0u, 5u, 11u, 12u, 30u, 36u, 39u})
    {
        progress.UnlockLevel(level);
    }
    struct Case
    {
        // Filter 1 stands for 2 players, 2 for 3 and 3 for 4. Values outside 1 to 3, such as 0 and
        // 4, match nothing.
        int32_t filter;
        std::vector<int32_t> unlocked;
    };
    const Case cases[] = {
        {1, {0, 5, 11}}, // 36 and 39 lie beyond the first 36 levels
        {2, {12}},
        {3, {30}},
        {0, {}},
        {4, {}},
    };
    for (const Case& c : cases)
    {
        // New lists for each row, so that no entries are left over from the one before.
        Vector<int32_t> list;
        ListUnlockedLevelsForPlayerCount(list, c.filter, progress);
        EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), c.unlocked) << c.filter;
        Vector<int32_t> all;
        ListAllLevelsForPlayerCount(all, c.filter);
        // Twelve levels for each valid filter. If levels 36 to 39 were counted, filter 1 would
        // give 16.
        EXPECT_EQ(all.Size(), c.filter >= 1 && c.filter <= 3 ? 12u : 0u) << c.filter;
    }
    // The levels exist but none is unlocked in this record, so the list has to stay empty.
    PlayerProgress nothing;
    Vector<int32_t> none;
    ListUnlockedLevelsForPlayerCount(none, 1, nothing);
    EXPECT_EQ(none.Size(), 0u);
}

} // namespace
