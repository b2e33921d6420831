// The record's bytes, worked out by hand, and the bounds its reader and writer keep.
#include "ReplayRecord/ReplayRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Two members (the host in seat 0, user 0x0102 in seat 2), a three-byte start, a message of the
// second member, the host's departure... as the bytes of format 1.
const std::vector<uint8_t> kTwoMembers = {
    'V', 'M', 'R', 'C',                             // magic
    0x01, 0x00, 0x00, 0x00,                         // version 1
    0x2A, 0x00, 0x00, 0x00,                         // service build 42
    0x00, 0x00, 0x00, 0x00,                         // host: member 0
    0x02, 0x00, 0x00, 0x00,                         // two members
    0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, // user 0xFEDCBA9876543210
    0x00, 0x00, 0x00, 0x00,                         // seat 0
    0x2A, 0x00, 0x00, 0x00,                         // build 42
    0x01, 0x00, 0x00, 0x00,                         // protocol 1
    0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // user 0x0102
    0x02, 0x00, 0x00, 0x00,                         // seat 2
    0x2B, 0x00, 0x00, 0x00,                         // build 43
    0x01, 0x00, 0x00, 0x00,                         // protocol 1
    0x03, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3,       // match start, three bytes
    0x03, 0x00, 0x00, 0x00,                         // three entries
    0x01, 0x01, 0x02, 0x00, 0xC4, 0xC5,             // member 1 sent two bytes
    0x01, 0x00, 0x00, 0x00,                         // the host sent an empty message
    0x02, 0x01,                                     // member 1 left
};

// Builds as a value the record that kTwoMembers spells out in bytes. The tests compare one with
// the other, so a change to either must be made in both, and the offsets below follow the same
// layout.
ReplayRecord TwoMembers()
{
    ReplayRecord record;
    record.serviceBuild = 42;
    record.host = 0;
    // Each member is user, seat, build and protocol, in the order the bytes hold them. Entries
    // name a member by its index here and not by its seat: member 1 sits in seat 2.
    record.members = {{0xFEDCBA9876543210ull, 0, 42, 1}, {0x0102, 2, 43, 1}};
    record.matchStart = {0xA1, 0xA2, 0xA3};
    record.entries = {{RecordedKind::Message, 1, {0xC4, 0xC5}},
                      {RecordedKind::Message, 0, {}},
                      {RecordedKind::Departure, 1, {}}};
    return record;
}

// Offsets in kTwoMembers.
constexpr size_t kHostAt = 12;
constexpr size_t kCountAt = 16;
// The header is five 4-byte fields, 20 bytes, and a member takes 8 + 4 + 4 + 4 = 20 more. So the
// second member starts at 40 and its seat, behind the 8-byte user, is at 48.
constexpr size_t kSecondSeatAt = 20 + 20 + 8;
constexpr size_t kStartSizeAt = 20 + 40;
// The start's size is at 60 and takes 4 bytes, its data 3, so the entry count is at 67 and the
// first entry at 71.
constexpr size_t kEntriesAt = kStartSizeAt + 7;

// Writer and reader are each held to the hand-worked bytes. A plain round trip would pass even if
// both made the same mistake.
TEST(ReplayRecord, WritesAndReadsTheHandWorkedBytes)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(WriteReplayRecord(TwoMembers(), bytes, error)) << error;
    EXPECT_EQ(bytes, kTwoMembers);

    ReplayRecord read;
    ASSERT_TRUE(ReadReplayRecord(kTwoMembers.data(), kTwoMembers.size(), read, error)) << error;
    EXPECT_EQ(read, TwoMembers());
}

// Each case spoils one place in a good record. The reader must then return false, give the
// expected reason and leave the caller's record as a default one.
TEST(ReplayRecord, RefusesEveryDamageWithItsReason)
{
    struct Case
    {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes; // put at `at`; empty cuts the record there
        // Looked for as a part of the message, so the wording around it may change.
        const char* reason;
    };
    // Numbers are little-endian, so a patch may replace just the low bytes. 0x00, 0x01 over the
    // entry count of 3 gives 256; 0x01, 0x00, 0x10, 0x00 gives 1048577, one above the bound. A
    // message size of 9 is one more than the 8 bytes that follow entry 0's header, which ends at
    // 75 of 83.
    const std::vector<Case> cases = {
        {"empty", 0, {}, "not a match record"},
        {"magic", 0, {'V', 'M', 'R', 'D'}, "not a match record"},
        {"version", 4, {0x02}, "record version 2"},
        {"cut in the header", 10, {}, "header is cut short"},
        {"host", kHostAt, {0x02}, "host's index 2"},
        {"no members", kCountAt, {0x00}, "member count 0"},
        {"nine members", kCountAt, {0x09}, "member count 9"},
        {"cut in the members", kSecondSeatAt, {}, "member table is cut short"},
        {"seat 8", kSecondSeatAt, {0x08}, "seat 8"},
        {"two in one seat", kSecondSeatAt, {0x00}, "share"},
        {"empty start", kStartSizeAt, {0x00}, "match-start data of 0 bytes"},
        {"start too long", kStartSizeAt, {0x01, 0x00, 0x01, 0x00}, "match-start data of 65537"},
        {"start cut", kStartSizeAt, {0xFF}, "cut short"},
        {"no entry count", kEntriesAt, {}, "entry count is missing"},
        {"entries above the bound", kEntriesAt, {0x01, 0x00, 0x10, 0x00}, "above 1048576"},
        {"more entries than bytes", kEntriesAt, {0x00, 0x01}, "shorter than its 256 entries"},
        {"unknown kind", kEntriesAt + 4, {0x03}, "entry 0: an entry of unknown kind 3"},
        {"unknown member", kEntriesAt + 4, {0x01, 0x02}, "entry 0: an entry names member 2 of 2"},
        {"message too long", kEntriesAt + 6, {0x41, 0x1F}, "entry 0 is too long"},
        {"message cut", kEntriesAt + 6, {0x09}, "entry 0 is too long or cut short"},
        {"cut in an entry", kTwoMembers.size() - 1, {}, "entry 2 is cut short"},
        {"trailing bytes", kTwoMembers.size(), {0x00}, "1 bytes follow the last entry"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = kTwoMembers;
        if (c.bytes.empty())
        {
            bytes.resize(c.at);
        }
        else
        {
            // A patch may reach past the end: the trailing-bytes case writes at 83 and grows the
            // record to 84 bytes. For the other patches the size stays 83.
            bytes.resize(std::max(bytes.size(), c.at + c.bytes.size()));
            std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        }
        // Filled beforehand, so the last check can tell a record the reader has reset from one it
        // never touched.
        ReplayRecord record = TwoMembers();
        std::string error;
        EXPECT_FALSE(ReadReplayRecord(bytes.data(), bytes.size(), record, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(record, ReplayRecord()) << c.what;
    }
}

TEST(ReplayRecord, WriterRefusesWhatTheReaderWouldRefuse)
{
    // Six copies of a good record, each given a single fault, so that a refusal points to that
    // fault.
    std::vector<ReplayRecord> bad(6, TwoMembers());
    bad[0].members.clear();
    bad[1].host = 2;
    // Two members may not share a user id, even when their seats differ.
    bad[2].members[1].userId = bad[2].members[0].userId;
    bad[3].matchStart.assign(kMaxMatchStartBytes + 1, 0);
    bad[4].entries[0].bytes.assign(kMaxRecordMessageBytes + 1, 0);
    // In the bytes a departure is a kind and a member with no size or data, so anything attached
    // to it would be lost.
    bad[5].entries[2].bytes = {1};
    for (size_t i = 0; i < bad.size(); ++i)
    {
        // Holds a byte beforehand, to show that a refusal empties the output and does not leave
        // old bytes in it.
        std::vector<uint8_t> bytes = {1};
        std::string error;
        EXPECT_FALSE(WriteReplayRecord(bad[i], bytes, error)) << i;
        EXPECT_FALSE(error.empty()) << i;
        EXPECT_TRUE(bytes.empty()) << i;
    }
    // The most a message may carry is still written and read.
    ReplayRecord full = TwoMembers();
    full.entries[0].bytes.assign(kMaxRecordMessageBytes, 0x5A);
    std::vector<uint8_t> bytes;
    std::string error;
    ReplayRecord read;
    ASSERT_TRUE(WriteReplayRecord(full, bytes, error)) << error;
    ASSERT_TRUE(ReadReplayRecord(bytes.data(), bytes.size(), read, error)) << error;
    EXPECT_EQ(read, full);
}

TEST(ReplayRecord, FilesAreCheckedBeforeTheyAreRead)
{
    // An array and not a pointer to the literal, as mkdtemp writes the unique folder name over the
    // X's.
    char folder[] = "/tmp/vellmoor-record-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/match.rec";
    std::string error;
    ReplayRecord read;
    ASSERT_TRUE(WriteReplayRecordFile(path, TwoMembers(), error)) << error;
    ASSERT_TRUE(ReadReplayRecordFile(path, read, error)) << error;
    EXPECT_EQ(read, TwoMembers());

    // Too big to be a record: refused by its size, not read.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxRecordBytes) + 1), 0);
    // The lengthened file still begins with the good record, so the reason has to be its size and
    // not damage at the front.
    EXPECT_FALSE(ReadReplayRecordFile(path, read, error));
    EXPECT_NE(error.find("is above"), std::string::npos) << error;
    EXPECT_FALSE(ReadReplayRecordFile(std::string(folder) + "/absent.rec", read, error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // A folder exists and has a valid path, so it has to be told from a record by its file type.
    EXPECT_FALSE(ReadReplayRecordFile(folder, read, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // A pipe with no writer: refused, not waited on.
    const std::string pipe = std::string(folder) + "/pipe.rec";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that simply
    // opened it would hang this test and not fail it.
    EXPECT_FALSE(ReadReplayRecordFile(pipe, read, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // rmdir removes only an empty folder, so the files go first.
    std::remove(pipe.c_str());
    std::remove(path.c_str());
    rmdir(folder);
}
} // namespace

namespace
{
// One member, a one-byte start and messages that bring the whole record to `total` bytes.
ReplayRecord RecordOfBytes(size_t total)
{
    ReplayRecord record;
    record.members = {{1, 0, 1, 1}};
    record.matchStart = {0};
    // Magic, version, build, host, member count, start size and entry count: seven numbers.
    size_t left = total - 7 * 4 - 20 - record.matchStart.size();
    // Each message costs a 4-byte entry header and its own length. The fixed parts take 28 + 20 +
    // 1 = 49 bytes, so a total of 63 leaves 14, which is one message of 10 bytes. The total must
    // be at least 49 and no pass may start with 1 to 3 bytes left, as left - 4 would wrap.
    while (left > 0)
    {
        const size_t message = std::min<size_t>(left - 4, kMaxRecordMessageBytes);
        record.entries.push_back({RecordedKind::Message, 0, std::vector<uint8_t>(message, 0x33)});
        left -= 4 + message;
    }
    return record;
}

// The largest record the writer accepts must be readable, and one byte more must be refused at
// writing, not found out at reading.
TEST(ReplayRecord, TheWriterKeepsTheReadersBoundOnTheWholeRecord)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ReplayRecord read;
    ASSERT_TRUE(WriteReplayRecord(RecordOfBytes(kMaxRecordBytes), bytes, error)) << error;
    // Shows that the helper lands exactly on the bound, so the next record is over it by a single
    // byte.
    ASSERT_EQ(bytes.size(), kMaxRecordBytes);
    EXPECT_TRUE(ReadReplayRecord(bytes.data(), bytes.size(), read, error)) << error;

    EXPECT_FALSE(WriteReplayRecord(RecordOfBytes(kMaxRecordBytes + 1), bytes, error)) << bytes.size();
    EXPECT_NE(error.find("is above"), std::string::npos) << error;
}
} // namespace
