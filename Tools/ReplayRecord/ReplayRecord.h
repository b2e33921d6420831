#pragma once
// The record of one online match: who played it, the match-start data as the host sent it, and the
// room's sequenced channel-0 messages (the host's own among them) and departures in the order the
// host's stream carried them, which is the order every peer played them; a departure stands where
// the host's member-left message stood. A member's seat is its slot in the match start's setup.
//
// Version 1, every number little-endian:
//   magic "VMRC"; u32 version (1); u32 the service's build; u32 the host's index in the member
//   table; u32 member count (1 to kMaxRecordMembers);
//   per member: u64 user id, u32 seat (below kMaxRecordMembers), u32 build, u32 protocol version;
//   u32 match-start size (1 to kMaxMatchStartBytes) and its bytes;
//   u32 entry count (at most kMaxRecordEntries);
//   per entry: u8 kind (1 a message, 2 a departure), u8 the member's index in the table, and for a
//   message a u16 size (at most kMaxRecordMessageBytes) and its bytes.
// Nothing follows the last entry, and a whole record is at most kMaxRecordBytes. User ids and seats
// are each distinct.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kReplayRecordVersion = 1;
// The replay's exit status when it played the record to its end but refused commands sent outside
// their sender's turn, as the peers did: the service keeps such a match and rates nobody.
constexpr int kReplayRefusedCommands = 5;
constexpr uint32_t kMaxRecordMembers = 8;
constexpr uint32_t kMaxMatchStartBytes = 64 * 1024;
constexpr uint32_t kMaxRecordMessageBytes = 8000;
constexpr uint32_t kMaxRecordEntries = 1u << 20;
constexpr size_t kMaxRecordBytes = 32u * 1024 * 1024;

struct RecordedMember
{
    uint64_t userId = 0;
    uint32_t seat = 0;
    uint32_t build = 0;
    uint32_t protocol = 0;

    bool operator==(const RecordedMember&) const = default;
};

enum class RecordedKind : uint8_t
{
    Message = 1,
    Departure = 2,
};

struct RecordedEntry
{
    RecordedKind kind = RecordedKind::Message;
    // Index into the record's member table.
    uint8_t member = 0;
    // A message's bytes; empty for a departure.
    std::vector<uint8_t> bytes;

    bool operator==(const RecordedEntry&) const = default;
};

struct ReplayRecord
{
    uint32_t serviceBuild = 0;
    uint32_t host = 0;
    std::vector<RecordedMember> members;
    std::vector<uint8_t> matchStart;
    std::vector<RecordedEntry> entries;

    bool operator==(const ReplayRecord&) const = default;
};

// False, with the reason in error, for a record outside the bounds above; out is then cleared.
bool WriteReplayRecord(const ReplayRecord& record, std::vector<uint8_t>& out, std::string& error);
// False, with the reason in error, for anything but one whole record within the bounds.
bool ReadReplayRecord(const uint8_t* data, size_t size, ReplayRecord& record, std::string& error);
// The file's size is checked before it is read.
bool ReadReplayRecordFile(const std::string& path, ReplayRecord& record, std::string& error);
bool WriteReplayRecordFile(const std::string& path, const ReplayRecord& record, std::string& error);
