/*
 * Stores the sound packets back to back in one buffer, works out from their block sizes which
 * frames each will give, and decodes them through libvorbis only when samples are asked for.
 * Packets are added first, then Finish reads the three headers, builds the frame table and creates
 * the decoder; until it succeeds Seek and Read do nothing. Seek finds a packet in that table and
 * sets m_next, m_position and m_skipTo, and Read goes on from them. m_position must match the
 * first frame still waiting in the decoder, so Read moves it with each frame it drops or copies.
 */
#include "Video/Linux/VorbisTrack.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The block points to the dsp state and that to the info, so a copy would point into the other
// object; hence no copying, and clearing runs from the block back to the info. The flags keep the
// destructor from clearing a state or block that Finish never got as far as setting up.
struct VorbisTrack::Decoder
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool dspReady = false;
    bool blockReady = false;

    Decoder()
    {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Decoder()
    {
        if (blockReady)
        {
            vorbis_block_clear(&block);
        }
        if (dspReady)
        {
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

namespace
{
constexpr size_t kHeaders = 3;

// The packet only borrows the bytes. libvorbis takes the first header only with b_o_s set, and the
// granule position of -1 leaves cutting the end to m_length.
ogg_packet MakePacket(const uint8_t* bytes, size_t size, size_t number, bool last)
{
    ogg_packet packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.packet = const_cast<unsigned char*>(bytes);
    packet.bytes = static_cast<long>(size);
    packet.b_o_s = number == 0 ? 1 : 0;
    packet.e_o_s = last ? 1 : 0;
    packet.granulepos = -1;
    packet.packetno = static_cast<ogg_int64_t>(number);
    return packet;
}
} // namespace

VorbisTrack::VorbisTrack() = default;

VorbisTrack::~VorbisTrack() = default;

void VorbisTrack::Close()
{
    m_decoder.reset();
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_packets.clear();
    m_packets.shrink_to_fit();
    m_lastGranule = -1;
    m_error.clear();
    m_sampleRate = 0;
    m_channels = 0;
    m_length = 0;
    m_position = 0;
    m_skipTo = 0;
    m_next = 0;
}

bool VorbisTrack::IsOpen() const
{
    return m_decoder != nullptr;
}

bool VorbisTrack::Fail(const char* reason)
{
    // Close empties m_error as well, so the reason is set after it.
    Close();
    m_error = reason;
    return false;
}

void VorbisTrack::AddPacket(const uint8_t* bytes, size_t size, int64_t granulePosition)
{
    Packet packet;
    // An offset, not a pointer, as the buffer may move while it grows.
    packet.offset = m_bytes.size();
    packet.size = size;
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    m_packets.push_back(packet);
    // Header packets are left out; of the audio packets the last one with a known position wins.
    if (m_packets.size() > kHeaders && granulePosition >= 0)
    {
        m_lastGranule = granulePosition;
    }
}

bool VorbisTrack::Finish()
{
    if (m_packets.size() < kHeaders)
    {
        return Fail("the sound headers are incomplete");
    }
    auto decoder = std::make_unique<Decoder>();
    for (size_t i = 0; i < kHeaders; ++i)
    {
        ogg_packet packet = MakePacket(m_bytes.data() + m_packets[i].offset, m_packets[i].size, i, false);
        if (vorbis_synthesis_headerin(&decoder->info, &decoder->comment, &packet) != 0)
        {
            return Fail("the sound headers are damaged");
        }
    }
    const vorbis_info& info = decoder->info;
    if (info.channels < 1 || info.channels > static_cast<int>(kMaxChannels))
    {
        return Fail("the sound track has more than two channels");
    }
    if (info.rate < static_cast<long>(kMinSampleRate) || info.rate > static_cast<long>(kMaxSampleRate))
    {
        return Fail("the sound's rate is outside 8 to 192 kHz");
    }
    if (vorbis_synthesis_init(&decoder->dsp, &decoder->info) != 0)
    {
        return Fail("the sound decoder refused the headers");
    }
    decoder->dspReady = true;
    vorbis_block_init(&decoder->dsp, &decoder->block);
    decoder->blockReady = true;

    // Each packet gives out the overlap of its window and the one before: a quarter of each block.
    // The first gives nothing; a damaged one gives nothing and leaves the window before in place.
    uint64_t total = 0;
    // Zero means no window yet. Blocks of 256, 2048 and 2048 give 0, 64 + 512 = 576 and 512 + 512
    // = 1024 frames, starting at 0, 0 and 576.
    long previous = 0;
    for (size_t i = kHeaders; i < m_packets.size(); ++i)
    {
        Packet& p = m_packets[i];
        ogg_packet packet = MakePacket(m_bytes.data() + p.offset, p.size, i, false);
        const long block = vorbis_packet_blocksize(&decoder->info, &packet);
        p.start = total;
        p.frames = 0;
        if (block > 0)
        {
            p.frames = previous > 0 ? static_cast<uint32_t>(previous / 4 + block / 4) : 0;
            previous = block;
        }
        total += p.frames;
    }
    // The last page's granule position cuts the final packet's padding.
    m_length = m_lastGranule >= 0 && static_cast<uint64_t>(m_lastGranule) < total ? static_cast<uint64_t>(m_lastGranule)
                                                                                   : total;
    m_sampleRate = static_cast<uint32_t>(info.rate);
    m_channels = static_cast<uint32_t>(info.channels);
    // Only now does IsOpen turn true. The move hands over the pointer alone, so the addresses kept
    // inside the decoder stay valid.
    m_decoder = std::move(decoder);
    m_next = kHeaders;
    m_position = 0;
    m_skipTo = 0;
    return true;
}

void VorbisTrack::Feed(size_t index)
{
    const Packet& p = m_packets[index];
    ogg_packet packet = MakePacket(m_bytes.data() + p.offset, p.size, index, index + 1 == m_packets.size());
    if (vorbis_synthesis(&m_decoder->block, &packet) == 0)
    {
        vorbis_synthesis_blockin(&m_decoder->dsp, &m_decoder->block);
    }
}

void VorbisTrack::Seek(uint64_t frame)
{
    if (!IsOpen())
    {
        return;
    }
    // Old overlap and unread output would otherwise mix into the new place.
    vorbis_synthesis_restart(&m_decoder->dsp);
    if (frame >= m_length)
    {
        m_position = m_length;
        m_skipTo = m_length;
        m_next = m_packets.size();
        return;
    }
    // The packet whose output holds the frame; the one before it only primes the window.
    const auto found = std::partition_point(m_packets.begin() + kHeaders, m_packets.end(),
                                            [frame](const Packet& p) { return p.start + p.frames <= frame; });
    // With packets starting at 0, 0 and 576, frame 700 lies in the third: the second is fed as
    // primer, m_position becomes 576 and m_skipTo 700, and Read drops 124 frames.
    const size_t index = static_cast<size_t>(found - m_packets.begin());
    if (index > kHeaders)
    {
        Feed(index - 1);
        float** pcm = nullptr;
        const int primed = vorbis_synthesis_pcmout(&m_decoder->dsp, &pcm);
        // Output of the primer lies before m_position and would put the count out of step.
        if (primed > 0)
        {
            vorbis_synthesis_read(&m_decoder->dsp, primed);
        }
    }
    m_next = index;
    m_position = index < m_packets.size() ? m_packets[index].start : m_length;
    m_skipTo = frame;
}

uint32_t VorbisTrack::Read(std::vector<int16_t>& out, uint32_t frames)
{
    if (!IsOpen())
    {
        return 0;
    }
    uint32_t appended = 0;
    out.reserve(out.size() + size_t(frames) * m_channels);
    while (appended < frames && m_position < m_length)
    {
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&m_decoder->dsp, &pcm);
        if (available > 0)
        {
            if (m_position < m_skipTo)
            {
                const uint64_t drop = std::min<uint64_t>(static_cast<uint64_t>(available), m_skipTo - m_position);
                vorbis_synthesis_read(&m_decoder->dsp, static_cast<int>(drop));
                m_position += drop;
                continue;
            }
            // Output not taken here stays in the decoder for the next Read.
            const uint64_t take = std::min<uint64_t>(
                {static_cast<uint64_t>(available), static_cast<uint64_t>(frames - appended), m_length - m_position});
            for (uint64_t i = 0; i < take; ++i)
            {
                for (uint32_t c = 0; c < m_channels; ++c)
                {
                    // Decoded samples can go beyond 1.0: 1.2 gives about 39320, which does not fit
                    // 16 bits and is held at 32767.
                    const float value = std::clamp(pcm[c][i] * 32767.0f, -32768.0f, 32767.0f);
                    out.push_back(static_cast<int16_t>(std::lrint(value)));
                }
            }
            vorbis_synthesis_read(&m_decoder->dsp, static_cast<int>(take));
            m_position += take;
            appended += static_cast<uint32_t>(take);
            continue;
        }
        // Packets can run out before m_length, for instance when a damaged one gave fewer frames
        // than were counted for it.
        if (m_next >= m_packets.size())
        {
            break;
        }
        Feed(m_next++);
    }
    return appended;
}
