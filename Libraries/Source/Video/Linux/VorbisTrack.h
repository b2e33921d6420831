// The sound track of an Ogg video: its Vorbis packets, held in memory and decoded to 16-bit PCM on
// demand, from any sample on.
// Provides: rate, channels and length in frames; decoding in order; going to any frame by decoding
//   on from the packet before the one that holds it.
// Does not: more than two channels, chained streams.
// Needs: libvorbis. A track is refused, with a reason, when its headers are damaged or incomplete,
//   it has more than two channels or a rate outside 8 to 192 kHz; the video then plays without it.
//   A damaged audio packet later on is passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VorbisTrack
{
public:
    static constexpr uint32_t kMaxChannels = 2;
    static constexpr uint32_t kMinSampleRate = 8000;
    static constexpr uint32_t kMaxSampleRate = 192000;

    VorbisTrack();
    ~VorbisTrack();
    VorbisTrack(const VorbisTrack&) = delete;
    VorbisTrack& operator=(const VorbisTrack&) = delete;

    // While the file is read: the track's packets in order, the three headers first, each with its
    // granule position (-1 where the page gave none).
    void AddPacket(const uint8_t* bytes, size_t size, int64_t granulePosition);
    // Once the file is read: reads the headers and lays out the packets. False, with the reason in
    // GetError, when the track cannot be played.
    bool Finish();
    void Close();
    bool IsOpen() const;
    const std::string& GetError() const { return m_error; }

    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetChannels() const { return m_channels; }
    uint64_t GetLength() const { return m_length; }
    // The frame the next Read starts at.
    uint64_t GetPosition() const { return m_position > m_skipTo ? m_position : m_skipTo; }

    // The next Read starts at the frame (the end when beyond it).
    void Seek(uint64_t frame);
    // Appends up to `frames` interleaved frames from the position on; returns how many (0 at the end).
    uint32_t Read(std::vector<int16_t>& out, uint32_t frames);

private:
    struct Packet
    {
        size_t offset = 0;
        size_t size = 0;
        // The first frame the packet's output holds, and how many it holds.
        uint64_t start = 0;
        uint32_t frames = 0;
    };
    struct Decoder;

    bool Fail(const char* reason);
    void Feed(size_t packet);

    std::vector<uint8_t> m_bytes;
    std::vector<Packet> m_packets;
    int64_t m_lastGranule = -1;
    std::unique_ptr<Decoder> m_decoder;
    std::string m_error;
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
    // Output before this frame is decoded and dropped (after a seek into a packet).
    uint64_t m_skipTo = 0;
    // The next audio packet to decode.
    size_t m_next = 0;
};
