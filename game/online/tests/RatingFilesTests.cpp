/*
 * Checks how skill ratings and a pending ranked result are stored as small files in the user's
 * data folder. Expected bytes are written out by hand and compared with the raw file, so that a
 * mistake shared by writer and reader cannot hide. Reading separates three outcomes: a missing
 * file gives defaults and writes nothing, a damaged one is set aside and replaced, and a refused
 * read leaves the disk as it was. The last test runs without a data folder, where reads and writes
 * must do nothing.
 */
#include "online/CloudStorage.h"
#include "online/RatingFiles.h"

#include "online/tests/CloudFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{

using CloudTest::Bytes;
using CloudTest::Framed;

Bytes VectorBytes(const Vector<uint8_t>& bytes)
{
    return Bytes(bytes.begin(), bytes.end());
}

// Worked by hand: (1010, 81, 1), (1000, 80, 0), (1234, 81, 300).
const Bytes kRatingsPayload = {0xF2, 0x03, 0x51, 0x01, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x50, 0x00,
                               0x00, 0x00, 0x00, 0xD2, 0x04, 0x51, 0x2C, 0x01, 0x00, 0x00};
// Three players: (1200, 90, 10), the local (1000, 80, 0), (900, 100, 50).
const Bytes kPendingPayload = {0x03, 0x00, 0xB0, 0x04, 0x5A, 0x0A, 0x00, 0x00, 0x00, 0x01, 0xE8, 0x03, 0x50,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x84, 0x03, 0x64, 0x32, 0x00, 0x00, 0x00};

// Board 1 is left unset on purpose, so the middle record shows the default rating of 1000 points,
// certainty 80 and no games.
SkillRatings HandRatings()
{
    SkillRatings ratings;
    ratings.Set(0, SkillRating(1010, 81, 1));
    ratings.Set(2, SkillRating(1234, 81, 300));
    return ratings;
}

class RatingFiles : public testing::Test, public CloudTest::CloudFolder
{
};

// A rating takes 7 bytes: points in 2, certainty in 1 and games in 4, low byte first. So 1010 is
// F2 03, 81 is 51 and 300 games are 2C 01 00 00, and three ratings make 21 bytes.
TEST_F(RatingFiles, TheRatingsFileIsTheThreeRatingsInBoardOrder)
{
    EXPECT_STREQ(GetSkillRatingsFileName().Text(), "00001.bin");
    ASSERT_TRUE(WriteCloudSkillRatings(HandRatings()));
    EXPECT_EQ(ReadRaw("00001.bin"), Framed(kRatingsPayload));
    EXPECT_EQ(ReadCloudSkillRatings(), HandRatings());
}

TEST_F(RatingFiles, ReadingTheRatingsFile)
{
    Bytes badTrailer = Framed(kRatingsPayload);
    // Flipping one bit of the last byte leaves the payload intact, so only the trailer check can
    // reject the file.
    badTrailer.back() ^= 1;
    // Here the trailer fits the shortened payload, so only the length, 20 instead of 21, is wrong.
    const Bytes twentyBytes = Framed(Bytes(kRatingsPayload.begin(), kRatingsPayload.end() - 1));
    struct Case
    {
        const char* what;
        std::optional<Bytes> file;
        bool damaged;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"a bad trailer", badTrailer, true},
        {"a valid 20-byte payload", twentyBytes, true},
    };
    for (const Case& c : cases)
    {
        // Both files are removed first, or the copy set aside by one case could satisfy the next.
        std::filesystem::remove(PathOf("00001.bin"));
        std::filesystem::remove(PathOf("00001.bin.damaged"));
        if (c.file.has_value())
        {
            WriteRaw("00001.bin", *c.file);
        }
        EXPECT_EQ(ReadCloudSkillRatings(), SkillRatings()) << c.what;
        if (c.damaged)
        {
            // The bad bytes are kept unchanged under the second name, and the original name gets a
            // fresh file of defaults.
            EXPECT_EQ(ReadRaw("00001.bin.damaged"), c.file) << c.what;
            Bytes defaults;
            for (int board = 0; board < 3; ++board)
            {
                // One default record: 0x03E8 is 1000 points, 0x50 is certainty 80, and the games
                // are 0.
                defaults.insert(defaults.end(), {0xE8, 0x03, 0x50, 0x00, 0x00, 0x00, 0x00});
            }
            EXPECT_EQ(ReadRaw("00001.bin"), Framed(defaults)) << c.what;
        }
        else
        {
            EXPECT_FALSE(ReadRaw("00001.bin").has_value()) << c.what << ": nothing is written";
        }
    }
}

TEST_F(RatingFiles, ARefusedReadGivesDefaultsAndLeavesTheFileAlone)
{
    // A folder in the file's place: the disk refuses the read (3), as a passing fault would.
    std::filesystem::create_directory(PathOf("00001.bin"));
    // The inner folder is a marker: if the outer one were replaced or moved aside, it would no
    // longer be found at this path.
    std::filesystem::create_directory(PathOf("00001.bin/inside"));
    EXPECT_EQ(ReadCloudSkillRatings(), SkillRatings());
    EXPECT_TRUE(std::filesystem::is_directory(PathOf("00001.bin/inside")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("00001.bin.damaged")));

    // A short read through a kernel attribute file, where one exists: the link and its target stay.
    std::filesystem::remove_all(PathOf("00001.bin"));
    const char* source = "/sys/devices/system/cpu/online";
    // Such a kernel file reports a size larger than the bytes a read delivers, which produces the
    // short read. Where it does not exist, this part is skipped.
    if (std::filesystem::exists(source) && std::filesystem::file_size(source) > 16)
    {
        std::filesystem::create_symlink(source, PathOf("00001.bin"));
        EXPECT_EQ(ReadCloudSkillRatings(), SkillRatings());
        EXPECT_TRUE(std::filesystem::is_symlink(PathOf("00001.bin")));
        EXPECT_FALSE(std::filesystem::exists(PathOf("00001.bin.damaged")));
    }
}

// The payload is a count byte, then 8 bytes a player: a local flag followed by the 7-byte rating.
// Three players take 1 + 3 * 8 = 25 bytes.
TEST_F(RatingFiles, ThePendingResultIsTheCountAndOneRecordAPlayer)
{
    Vector<PendingRankingRecord> records;
    records.PushBack({false, SkillRating(1200, 90, 10)});
    records.PushBack({true, SkillRating(1000, 80, 0)});
    records.PushBack({false, SkillRating(900, 100, 50)});
    EXPECT_EQ(VectorBytes(FormatPendingRanking(records)), kPendingPayload);
    // Two more records make five, over the limit of four seats, and the result is empty rather
    // than cut to fit.
    records.PushBack(records[0]);
    records.PushBack(records[0]);
    EXPECT_TRUE(FormatPendingRanking(records).IsEmpty()) << "five players";

    // No records format to an empty payload, and writing that clears the pending result: the file
    // stays, holding only its trailer.
    ASSERT_TRUE(WritePendingRankingFile(FormatPendingRanking(Vector<PendingRankingRecord>())));
    EXPECT_EQ(ReadRaw("00002.bin"), Framed({})) << "cleared: the 4-byte file";
}

TEST_F(RatingFiles, ReadingAPendingResult)
{
    // The bytes are taken by value, so each case changes its own copy and the shared payload stays
    // as it is.
    const auto with = [](Bytes bytes, size_t at, uint8_t value)
    {
        bytes[at] = value;
        return bytes;
    };
    struct Case
    {
        const char* what;
        Bytes payload;
        bool read;
        uint32_t localPosition;
    };
    // The flags sit at bytes 1, 9 and 17, and the third rating's certainty at byte 20. With a
    // count of 1 the bytes would suffice, so it is the count itself that is refused; extra bytes
    // at the end are ignored.
    const Case cases[] = {
        {"three players, the local second", kPendingPayload, true, 1},
        {"nobody flagged: the first", with(kPendingPayload, 9, 0), true, 0},
        {"two flagged: the last", with(kPendingPayload, 17, 1), true, 2},
        {"longer than its records", [] { Bytes b = kPendingPayload; b.push_back(7); return b; }(), true, 1},
        {"empty", {}, false, 0},
        {"a count of 1", with(kPendingPayload, 0, 1), false, 0},
        {"a count of 5", with(kPendingPayload, 0, 5), false, 0},
        {"the last record cut short", Bytes(kPendingPayload.begin(), kPendingPayload.end() - 1), false, 0},
        {"certainty 101", with(kPendingPayload, 20, 101), false, 0},
    };
    for (const Case& c : cases)
    {
        PendingRanking pending;
        ASSERT_EQ(ParsePendingRanking(c.payload.data(), c.payload.size(), pending), c.read) << c.what;
        if (c.read)
        {
            EXPECT_EQ(pending.ratings.Size(), 3u) << c.what;
            // Three players belong to board 1, which is derived from the count, as the payload
            // holds no board.
            EXPECT_EQ(pending.board, 1u) << c.what;
            EXPECT_EQ(pending.localPosition, c.localPosition) << c.what;
            EXPECT_EQ(pending.ratings[2], SkillRating(900, 100, 50)) << c.what;
        }
    }
}

} // namespace

namespace
{
// A plain TEST without the fixture, because the fixture's folder would defeat the purpose. Writes
// report failure and the ratings read as defaults.
TEST(RatingFilesWithoutAFolder, NothingIsReadOrWritten)
{
    // Before the platform has made the user's data folder a name alone would be the root's file.
    ASSERT_TRUE(GetUserDataFolder().IsEmpty());
    EXPECT_FALSE(WriteCloudSkillRatings(SkillRatings()));
    EXPECT_FALSE(WritePendingRankingFile(Vector<uint8_t>()));
    EXPECT_FALSE(std::filesystem::exists("/00001.bin"));
    EXPECT_FALSE(std::filesystem::exists("/00002.bin"));
    EXPECT_EQ(ReadCloudSkillRatings(), SkillRatings());
    EXPECT_FALSE(CloudFileExists(GetSkillRatingsFileName()));
}
} // namespace
