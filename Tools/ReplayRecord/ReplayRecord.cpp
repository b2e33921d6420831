/*
 * Converts a match record to its byte form and back, in memory or through a file. Writing checks
 * the whole record and adds up its size before the first byte is put out. Reading walks the bytes
 * once with a RecordCursor and tests each count against its limit and the bytes left before
 * allocating for it. Both directions share CheckMembers and CheckEntry, so they hold a record to
 * the same rules. The file functions wrap the in-memory ones and put the path in front of their
 * own messages.
 */
#include "ReplayRecord/ReplayRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Four characters without a terminating zero, so sizeof gives exactly the bytes to write and
// compare.
constexpr char kRecordMagic[4] = {'V', 'M', 'R', 'C'};
// A u64 and three u32: 8 + 3 * 4 = 20. It must change together with the member loops in ReadBody
// and WriteReplayRecord, since the reader relies on it to skip checks on single fields.
constexpr size_t kMemberBytes = 20;

// The rules a record obeys whichever way it goes; the reader's own size checks come before these.
bool CheckMembers(const ReplayRecord& record, std::string& error)
{
    if (record.members.empty() || record.members.size() > kMaxRecordMembers)
    {
        error = "the member count " + std::to_string(record.members.size()) + " is not 1 to " +
                std::to_string(kMaxRecordMembers);
        return false;
    }
    // The host is a position in the member table, not a seat: with two members only 0 and 1 pass.
    if (record.host >= record.members.size())
    {
        error = "the host's index " + std::to_string(record.host) + " names no member";
        return false;
    }
    std::set<uint64_t> ids;
    std::set<uint32_t> seats;
    for (const RecordedMember& member : record.members)
    {
        if (member.seat >= kMaxRecordMembers)
        {
            error = "seat " + std::to_string(member.seat) + " is out of range";
            return false;
        }
        // insert reports false in second when the value is already there, so one pass finds
        // duplicates of either kind.
        if (!ids.insert(member.userId).second || !seats.insert(member.seat).second)
        {
            error = "two members share a user id or a seat";
            return false;
        }
    }
    return true;
}

bool CheckEntry(const RecordedEntry& entry, size_t members, std::string& error)
{
    // The reader casts a raw byte to the enum, so any value from 0 to 255 can arrive here.
    if (entry.kind != RecordedKind::Message && entry.kind != RecordedKind::Departure)
    {
        error = "an entry of unknown kind " + std::to_string(static_cast<unsigned>(entry.kind));
        return false;
    }
    if (entry.member >= members)
    {
        error = "an entry names member " + std::to_string(entry.member) + " of " + std::to_string(members);
        return false;
    }
    // A departure must carry no bytes, because the format has no size field for it and they would
    // be lost. A message may be empty.
    if (entry.kind == RecordedKind::Departure ? !entry.bytes.empty() : entry.bytes.size() > kMaxRecordMessageBytes)
    {
        error = "an entry of " + std::to_string(entry.bytes.size()) + " bytes";
        return false;
    }
    return true;
}

// Writes only the low 16 bits, so the caller must have bounded the value. 8000 is 0x1F40 and goes
// out as 40 1F.
void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Shifting puts the lowest byte first whatever the byte order of the machine.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutU64(std::vector<uint8_t>& out, uint64_t value)
{
    for (int shift = 0; shift < 64; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Reads forward through the bytes; every read checks what is left first.
class RecordCursor
{
public:
    // The cursor borrows the bytes, which must outlive it and every pointer that Take hands out.
    RecordCursor(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}

    size_t Left() const { return m_left; }

    // Comparing the count with what is left avoids forming a pointer past the end. On failure
    // neither the position nor at changes.
    bool Take(size_t count, const uint8_t*& at)
    {
        if (count > m_left)
        {
            return false;
        }
        at = m_data;
        m_data += count;
        m_left -= count;
        return true;
    }

    // Reads a little-endian number of at most 8 bytes: 40 1F gives 0x40 + 0x1F * 256 = 8000. The
    // value is left alone if the bytes run out.
    bool Number(size_t bytes, uint64_t& value)
    {
        const uint8_t* at = nullptr;
        if (!Take(bytes, at))
        {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < bytes; ++i)
        {
            // The widening must come before the shift; a byte would otherwise be promoted to int,
            // too narrow for the upper bytes of a u64.
            value |= static_cast<uint64_t>(at[i]) << (8 * i);
        }
        return true;
    }

    // Unlike Number, this sets the value to 0 when the bytes run out, so the messages in ReadBody
    // can print it.
    bool U32(uint32_t& value)
    {
        uint64_t wide = 0;
        const bool read = Number(4, wide);
        value = static_cast<uint32_t>(wide);
        return read;
    }

private:
    const uint8_t* m_data;
    size_t m_left;
};

// Fills the record as it goes, so a failure leaves it half filled; ReadReplayRecord clears it
// then.
bool ReadBody(RecordCursor& cursor, ReplayRecord& record, std::string& error)
{
    const uint8_t* magic = nullptr;
    uint32_t version = 0;
    uint32_t count = 0;
    if (!cursor.Take(sizeof kRecordMagic, magic) || std::memcmp(magic, kRecordMagic, sizeof kRecordMagic) != 0)
    {
        error = "not a match record";
        return false;
    }
    if (!cursor.U32(version) || version != kReplayRecordVersion)
    {
        error = "record version " + std::to_string(version) + " is not " + std::to_string(kReplayRecordVersion);
        return false;
    }
    if (!cursor.U32(record.serviceBuild) || !cursor.U32(record.host) || !cursor.U32(count))
    {
        error = "the record's header is cut short";
        return false;
    }
    // Bounding the count first keeps the product below small, at most 8 * 20 = 160, and limits the
    // resize.
    if (count == 0 || count > kMaxRecordMembers)
    {
        error = "the member count " + std::to_string(count) + " is not 1 to " + std::to_string(kMaxRecordMembers);
        return false;
    }
    if (cursor.Left() < count * kMemberBytes)
    {
        error = "the member table is cut short";
        return false;
    }
    record.members.resize(count);
    for (RecordedMember& member : record.members)
    {
        uint64_t id = 0;
        // The results of these reads can be ignored because the table's full length was checked
        // above.
        cursor.Number(8, id);
        member.userId = id;
        cursor.U32(member.seat);
        cursor.U32(member.build);
        cursor.U32(member.protocol);
    }
    // The members are settled before the entries, whose indices are checked against this table.
    if (!CheckMembers(record, error))
    {
        return false;
    }
    const uint8_t* bytes = nullptr;
    // The order matters: count is read, then bounded, and only then taken from the bytes.
    if (!cursor.U32(count) || count == 0 || count > kMaxMatchStartBytes || !cursor.Take(count, bytes))
    {
        error = "the match-start data of " + std::to_string(count) + " bytes is empty, too long or cut short";
        return false;
    }
    record.matchStart.assign(bytes, bytes + count);
    if (!cursor.U32(count) || count > kMaxRecordEntries)
    {
        error = "the entry count is missing or above " + std::to_string(kMaxRecordEntries);
        return false;
    }
    // Each entry is at least two bytes: no count can claim more than the bytes hold.
    if (cursor.Left() / 2 < count)
    {
        error = "the record is shorter than its " + std::to_string(count) + " entries";
        return false;
    }
    // With 5 bytes left, 5 / 2 is 2 and a claimed count of 3 has already been refused, so this
    // allocation is tied to the real input size.
    record.entries.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        RecordedEntry& entry = record.entries[i];
        uint64_t kind = 0;
        uint64_t member = 0;
        // This result needs no check: if the kind byte is missing, the read of the member byte
        // fails too.
        cursor.Number(1, kind);
        if (!cursor.Number(1, member))
        {
            error = "entry " + std::to_string(i) + " is cut short";
            return false;
        }
        // The cast accepts any byte. An unknown kind skips the message branch and is refused by
        // CheckEntry below.
        entry.kind = static_cast<RecordedKind>(kind);
        entry.member = static_cast<uint8_t>(member);
        if (entry.kind == RecordedKind::Message)
        {
            uint64_t size = 0;
            if (!cursor.Number(2, size) || size > kMaxRecordMessageBytes || !cursor.Take(size, bytes))
            {
                error = "entry " + std::to_string(i) + " is too long or cut short";
                return false;
            }
            entry.bytes.assign(bytes, bytes + size);
        }
        if (!CheckEntry(entry, record.members.size(), error))
        {
            error = "entry " + std::to_string(i) + ": " + error;
            return false;
        }
    }
    // Refusing trailing bytes leaves one byte form for each record, so one that was read writes
    // back identically.
    if (cursor.Left() != 0)
    {
        error = std::to_string(cursor.Left()) + " bytes follow the last entry";
        return false;
    }
    return true;
}
} // namespace

bool WriteReplayRecord(const ReplayRecord& record, std::vector<uint8_t>& out, std::string& error)
{
    // Cleared first and filled only after the last check, so a refusal leaves out empty.
    out.clear();
    if (!CheckMembers(record, error))
    {
        return false;
    }
    if (record.matchStart.empty() || record.matchStart.size() > kMaxMatchStartBytes)
    {
        error = "the match-start data of " + std::to_string(record.matchStart.size()) + " bytes";
        return false;
    }
    if (record.entries.size() > kMaxRecordEntries)
    {
        error = "more than " + std::to_string(kMaxRecordEntries) + " entries";
        return false;
    }
    // Seven numbers besides the members: magic, version, build, host, member count, start size and
    // entry count.
    size_t total = 7 * 4 + record.members.size() * kMemberBytes + record.matchStart.size();
    for (const RecordedEntry& entry : record.entries)
    {
        if (!CheckEntry(entry, record.members.size(), error))
        {
            return false;
        }
        // Kind and member take 2 bytes, and a message adds a 2-byte size and its data. One member,
        // 10 start bytes and one 5-byte message make 28 + 20 + 10 + 9 = 67.
        total += 2 + (entry.kind == RecordedKind::Message ? 2 + entry.bytes.size() : 0);
    }
    // The separate limits don't imply this one: the most entries at full message size would come
    // to about 8 GB.
    if (total > kMaxRecordBytes)
    {
        error = "a record of " + std::to_string(total) + " bytes is above " + std::to_string(kMaxRecordBytes);
        return false;
    }
    out.reserve(total);
    // From here on nothing can be refused. The order of the fields must match ReadBody.
    out.insert(out.end(), kRecordMagic, kRecordMagic + sizeof kRecordMagic);
    PutU32(out, kReplayRecordVersion);
    PutU32(out, record.serviceBuild);
    PutU32(out, record.host);
    PutU32(out, static_cast<uint32_t>(record.members.size()));
    for (const RecordedMember& member : record.members)
    {
        PutU64(out, member.userId);
        PutU32(out, member.seat);
        PutU32(out, member.build);
        PutU32(out, member.protocol);
    }
    PutU32(out, static_cast<uint32_t>(record.matchStart.size()));
    out.insert(out.end(), record.matchStart.begin(), record.matchStart.end());
    PutU32(out, static_cast<uint32_t>(record.entries.size()));
    for (const RecordedEntry& entry : record.entries)
    {
        out.push_back(static_cast<uint8_t>(entry.kind));
        out.push_back(entry.member);
        if (entry.kind == RecordedKind::Message)
        {
            // CheckEntry has held the size to kMaxRecordMessageBytes, which fits in 16 bits.
            PutU16(out, static_cast<uint32_t>(entry.bytes.size()));
            out.insert(out.end(), entry.bytes.begin(), entry.bytes.end());
        }
    }
    return true;
}

// The record is reset at the start and again on failure, so a caller never sees part of one.
bool ReadReplayRecord(const uint8_t* data, size_t size, ReplayRecord& record, std::string& error)
{
    record = ReplayRecord();
    if (size > kMaxRecordBytes)
    {
        error = "a record of " + std::to_string(size) + " bytes is above " + std::to_string(kMaxRecordBytes);
        return false;
    }
    RecordCursor cursor(data, size);
    if (!ReadBody(cursor, record, error))
    {
        record = ReplayRecord();
        return false;
    }
    return true;
}

bool ReadReplayRecordFile(const std::string& path, ReplayRecord& record, std::string& error)
{
    record = ReplayRecord();
    // Not blocking: a pipe with no writer is refused below rather than waited on.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Once fdopen succeeds the stream owns the descriptor and fclose closes both. If it fails, the
    // descriptor must be closed separately.
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    if (file == nullptr)
    {
        // The message is built before close, which may change errno.
        error = path + ": " + std::strerror(errno);
        if (descriptor >= 0)
        {
            close(descriptor);
        }
        return false;
    }
    struct stat status = {};
    std::vector<uint8_t> bytes;
    bool read = false;
    // The status is taken from the open file, not the path, so it describes the same file that is
    // read.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
    {
        error = path + ": not a regular file";
    }
    else if (static_cast<uint64_t>(status.st_size) > kMaxRecordBytes)
    {
        error = path + ": a record of " + std::to_string(status.st_size) + " bytes is above " +
                std::to_string(kMaxRecordBytes);
    }
    else
    {
        // One byte more than the size said, so that a file still growing is noticed.
        bytes.resize(static_cast<size_t>(status.st_size) + 1);
        // For a 100-byte file 101 bytes are requested: 100 is right, 101 means it grew and 99 that
        // it shrank. An empty file passes here and is refused for its missing magic.
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        read = got == static_cast<size_t>(status.st_size);
        if (!read)
        {
            error = path + ": the file changed size while it was read";
        }
        // Drops the spare byte, which would otherwise count as data after the last entry.
        bytes.resize(got);
    }
    std::fclose(file);
    if (!read)
    {
        return false;
    }
    if (!ReadReplayRecord(bytes.data(), bytes.size(), record, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WriteReplayRecordFile(const std::string& path, const ReplayRecord& record, std::string& error)
{
    std::vector<uint8_t> bytes;
    // The bytes are complete before the file is opened, since opening for writing empties it. A
    // refused record thus leaves an existing file as it was.
    if (!WriteReplayRecord(record, bytes, error))
    {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered data may reach the disk only on closing, so a full disk can show up here first. The
    // file is closed even after a short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        error = path + ": the record was not written whole";
        return false;
    }
    return true;
}
