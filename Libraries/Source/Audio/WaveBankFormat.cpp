/*
 * Reads and writes the wave bank layout: magic, version and count, then one offset and size per
 * sub-sound, then the data back to back. Read accepts only what WriteWaveBank's layout produces,
 * checking each field before the next step relies on it. Offsets count from the start of the bank,
 * not of the data.
 */
#include "Audio/WaveBankFormat.h"

#include <cstring>

namespace
{
constexpr uint8_t kMagic[4] = {'V', 'W', 'B', 'K'};

// Built byte by byte, low byte first, so neither the host's byte order nor alignment matters: 01
// 02 00 00 reads as 513.
uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}
} // namespace

// Drops entries already read, so a failed Read leaves no partial index.
bool WaveBankIndex::Fail(const char* reason)
{
    m_entries.clear();
    m_error = reason;
    return false;
}

bool WaveBankIndex::Read(const uint8_t* bytes, size_t size)
{
    m_entries.clear();
    m_error = "";
    if (bytes == nullptr || size < kHeaderSize)
    {
        return Fail("shorter than the bank header");
    }
    if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
    {
        return Fail("not a wave bank");
    }
    if (ReadU32(bytes + 4) != kVersion)
    {
        return Fail("unknown wave bank version");
    }
    const uint32_t count = ReadU32(bytes + 8);
    // Checked before the resize below, so a damaged count cannot demand a huge allocation.
    if (count > kMaxSubSounds)
    {
        return Fail("too many sub-sounds");
    }
    const uint64_t dataStart = uint64_t(kHeaderSize) + uint64_t(count) * kEntrySize;
    if (dataStart > size)
    {
        return Fail("index runs past the end");
    }
    m_entries.resize(count);
    uint64_t expected = dataStart;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = bytes + kHeaderSize + size_t(i) * kEntrySize;
        WaveBankEntry& e = m_entries[i];
        e.offset = ReadU32(entry);
        e.size = ReadU32(entry + 4);
        if (e.size == 0)
        {
            return Fail("empty sub-sound");
        }
        // Summed in 64 bits, since a 32-bit offset plus size could wrap and pass.
        if (e.offset < dataStart || uint64_t(e.offset) + e.size > size)
        {
            return Fail("sub-sound outside the bank's data");
        }
        // The writer lays the sub-sounds out in index order without gaps; anything else is damage.
        if (e.offset != expected)
        {
            return Fail("sub-sounds out of order");
        }
        expected += e.size;
    }
    if (expected != size)
    {
        return Fail("bytes after the last sub-sound");
    }
    return true;
}

// Sub-sounds of 100 and 50 bytes, after 12 header bytes and two 8-byte entries, get offsets 28 and
// 128, and the bank ends at 178. Each must be non-empty, or Read rejects the bank.
std::vector<uint8_t> WriteWaveBank(const std::vector<std::vector<uint8_t>>& subSounds)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    AppendU32(out, WaveBankIndex::kVersion);
    AppendU32(out, static_cast<uint32_t>(subSounds.size()));
    uint32_t offset =
        WaveBankIndex::kHeaderSize + static_cast<uint32_t>(subSounds.size()) * WaveBankIndex::kEntrySize;
    for (const std::vector<uint8_t>& sound : subSounds)
    {
        AppendU32(out, offset);
        AppendU32(out, static_cast<uint32_t>(sound.size()));
        offset += static_cast<uint32_t>(sound.size());
    }
    for (const std::vector<uint8_t>& sound : subSounds)
    {
        out.insert(out.end(), sound.begin(), sound.end());
    }
    return out;
}
