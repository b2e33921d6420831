#pragma once
// The wave-bank container: Ogg Vorbis sub-sounds behind a small index. All numbers little-endian.
//
//   offset 0   "VWBK"                  magic
//          4   u32 version             1
//          8   u32 count               number of sub-sounds
//         12   count x {u32 offset, u32 size}   each sub-sound's Ogg Vorbis bytes, from file start
//         ...  the sub-sounds' bytes, in index order, with nothing between them
//
// A reader trusts none of it: every count, offset and size is checked against the bytes there are.

#include <cstddef>
#include <cstdint>
#include <vector>

struct WaveBankEntry
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

class WaveBankIndex
{
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr uint32_t kEntrySize = 8;
    // More sub-sounds than any bank of the game holds by far; a larger count is damage.
    static constexpr uint32_t kMaxSubSounds = 65536;

    // False, with a short reason, when the bytes are not a whole, consistent bank: a wrong magic or
    // version, a count past kMaxSubSounds or past the bytes, an empty sub-sound, one that reaches
    // into the index or past the end, sub-sounds out of order or with gaps, bytes after the last.
    bool Read(const uint8_t* bytes, size_t size);
    const char* GetError() const { return m_error; }

    uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
    const WaveBankEntry& GetEntry(uint32_t index) const { return m_entries[index]; }

private:
    bool Fail(const char* reason);

    std::vector<WaveBankEntry> m_entries;
    const char* m_error = "";
};

// The bank's bytes for the sub-sounds given in order: header, index, then each sub-sound.
std::vector<uint8_t> WriteWaveBank(const std::vector<std::vector<uint8_t>>& subSounds);
