/*
 * Splits an Ogg file into packets once, keeps the compressed video packets in memory and decodes
 * them one picture at a time on request. Open and OpenFile differ only in the read function they
 * hand to Demultiplex, which sorts pages by track, checks the headers and creates the decoder
 * last. A non-null m_decoder is therefore what marks the stream as open. DecodeFrame chooses where
 * decoding starts, Decode hands over single packets in order, and GetPlanes gives out pointers
 * into the decoder's own picture. Every failure while opening ends in Fail, which closes the
 * stream again.
 */
#include "Video/Linux/TheoraStream.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t kReadChunk = 64 * 1024;

// The demultiplexer's and the header reader's state, freed on every way out of Open.
struct OpenState
{
    // Turns raw bytes into pages; the stream states below turn one track's pages into packets.
    ogg_sync_state sync;
    ogg_stream_state stream;
    // The stream state is uninitialised until this is set, and the destructor must not touch it
    // before then.
    bool streamInUse = false;
    ogg_stream_state sound;
    bool soundInUse = false;
    th_info info;
    th_comment comment;
    // Allocated by libtheora when it reads the setup header. Demultiplex takes null at the end to
    // mean that the headers never became complete.
    th_setup_info* setup = nullptr;

    OpenState()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~OpenState()
    {
        if (streamInUse)
        {
            ogg_stream_clear(&stream);
        }
        if (soundInUse)
        {
            ogg_stream_clear(&sound);
        }
        ogg_sync_clear(&sync);
        // May still be null, which th_setup_free accepts. On success the decoder has already been
        // created from it by the time this runs.
        th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
    // A copy would free the same libogg and libtheora buffers a second time.
    OpenState(const OpenState&) = delete;
    OpenState& operator=(const OpenState&) = delete;
};
} // namespace

TheoraStream::~TheoraStream()
{
    Close();
}

// Brings every field but m_error back to its initial value, so it can be called at any time, also
// on a stream that never opened. The error text stays readable afterwards; the two open methods
// clear it themselves.
void TheoraStream::Close()
{
    if (m_decoder != nullptr)
    {
        th_decode_free(m_decoder);
        m_decoder = nullptr;
    }
    m_packetBytes.clear();
    // clear alone keeps the capacity, which may be as large as the whole file.
    m_packetBytes.shrink_to_fit();
    m_frames.clear();
    m_frames.shrink_to_fit();
    m_width = 0;
    m_height = 0;
    m_pictureX = 0;
    m_pictureY = 0;
    m_framesPerSecond = 0.0;
    m_frameNumber = -1;
    m_packetsDecoded = 0;
    m_sound.Close();
    // These planes point into the picture memory of the decoder freed above, so they must not
    // outlive it.
    for (VideoPlane& plane : m_decoded)
    {
        plane = VideoPlane();
    }
}

bool TheoraStream::Fail(const char* reason)
{
    Close();
    m_error = reason;
    return false;
}

bool TheoraStream::OpenFile(const std::string& path)
{
    Close();
    m_error.clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return Fail("the file cannot be opened");
    }
    // Read a chunk at a time straight into the demultiplexer: only the packets are kept, never the
    // whole file beside them.
    struct stat status;
    // Kept apart from the result of Demultiplex, which sees a failed read only as an early end of
    // the file.
    bool readError = false;
    bool opened = false;
    if (fstat(fileno(file), &status) != 0)
    {
        readError = true;
    }
    else if (static_cast<uint64_t>(status.st_size) > kMaxFileSize)
    {
        // This return passes by the fclose below, so the file is closed here.
        std::fclose(file);
        return Fail("the file is larger than 512 MiB");
    }
    else
    {
        opened = Demultiplex(static_cast<size_t>(status.st_size),
                             [&](uint8_t* buffer, size_t capacity)
                             {
                                 const size_t got = std::fread(buffer, 1, capacity, file);
                                 readError = readError || std::ferror(file) != 0;
                                 return got;
                             });
    }
    std::fclose(file);
    // Checked even when Demultiplex succeeded: a file cut short by a read error could still hold
    // valid headers and some frames. Fail then closes the opened stream and replaces any reason
    // set before.
    if (readError)
    {
        return Fail("the file cannot be read");
    }
    return opened;
}

bool TheoraStream::Open(const uint8_t* bytes, size_t size)
{
    Close();
    m_error.clear();
    if (size > kMaxFileSize)
    {
        return Fail("the file is larger than 512 MiB");
    }
    size_t fed = 0;
    return Demultiplex(size,
                       [&](uint8_t* buffer, size_t capacity)
                       {
                           // A block of 150000 bytes is handed over as 65536, 65536 and 18928
                           // bytes, then 0, which Demultiplex takes as the end.
                           const size_t chunk = std::min(size - fed, capacity);
                           if (chunk > 0)
                           {
                               std::memcpy(buffer, bytes + fed, chunk);
                           }
                           fed += chunk;
                           return chunk;
                       });
}

// Pulls pages out of the sync state and feeds it another chunk whenever it has no whole page left.
// First pages decide which tracks are used; later pages are matched by serial number. Video
// packets are stored, not decoded, so opening costs no picture decoding.
bool TheoraStream::Demultiplex(size_t size, const std::function<size_t(uint8_t*, size_t)>& read)
{
    OpenState state;
    size_t total = 0;
    bool ended = false;
    // The packets can hold no more than the file: reserved once, they are never copied to grow.
    m_packetBytes.reserve(size);
    bool found = false;
    bool headersDone = false;
    ogg_page page;
    for (;;)
    {
        const int pageResult = ogg_sync_pageout(&state.sync, &page);
        if (pageResult == 0)
        {
            // The end of the input alone does not stop the loop: the pages still buffered are
            // handed out first.
            if (ended)
            {
                break;
            }
            // libogg lends its own buffer to be filled; ogg_sync_wrote must then say how much of
            // it was used.
            char* buffer = ogg_sync_buffer(&state.sync, static_cast<long>(kReadChunk));
            if (buffer == nullptr)
            {
                return Fail("out of memory");
            }
            const size_t chunk = read(reinterpret_cast<uint8_t*>(buffer), kReadChunk);
            ended = chunk == 0;
            total += chunk;
            // Counts what was really read, since a file can grow after its size was taken.
            if (total > kMaxFileSize)
            {
                return Fail("the file is larger than 512 MiB");
            }
            ogg_sync_wrote(&state.sync, static_cast<long>(chunk));
            continue;
        }
        if (pageResult < 0)
        {
            continue; // bytes skipped to the next page
        }
        if (ogg_page_bos(&page))
        {
            // A track's first page holds its first header alone: that tells what the track is. The
            // first Theora track is the video, the first Vorbis track its sound.
            ogg_stream_state candidate;
            ogg_stream_init(&candidate, ogg_page_serialno(&page));
            ogg_packet packet;
            const bool readable =
                ogg_stream_pagein(&candidate, &page) == 0 && ogg_stream_packetout(&candidate, &packet) == 1;
            // A positive result means the packet was accepted as a Theora header. Once the video
            // is found, a further Theora track fails the Vorbis test as well and is dropped.
            if (readable && !found && th_decode_headerin(&state.info, &state.comment, &state.setup, &packet) > 0)
            {
                found = true;
                // The plain struct copy hands the candidate's buffers to state, so only the branch
                // that rejects a track clears the candidate.
                state.stream = candidate;
                state.streamInUse = true;
            }
            else if (readable && !state.soundInUse && vorbis_synthesis_idheader(&packet) == 1)
            {
                // This packet has already been taken out of the stream state and would not come up
                // again in the loop for sound pages.
                m_sound.AddPacket(packet.packet, static_cast<size_t>(packet.bytes), packet.granulepos);
                state.sound = candidate;
                state.soundInUse = true;
            }
            else
            {
                ogg_stream_clear(&candidate);
            }
            continue;
        }
        if (state.soundInUse && ogg_page_serialno(&page) == state.sound.serialno)
        {
            if (ogg_stream_pagein(&state.sound, &page) == 0)
            {
                ogg_packet packet;
                int packetResult = 0;
                while ((packetResult = ogg_stream_packetout(&state.sound, &packet)) != 0)
                {
                    if (packetResult > 0)
                    {
                        m_sound.AddPacket(packet.packet, static_cast<size_t>(packet.bytes), packet.granulepos);
                    }
                }
            }
            continue;
        }
        if (!found || ogg_page_serialno(&page) != state.stream.serialno || ogg_stream_pagein(&state.stream, &page) != 0)
        {
            continue;
        }
        ogg_packet packet;
        int packetResult = 0;
        while ((packetResult = ogg_stream_packetout(&state.stream, &packet)) != 0)
        {
            if (packetResult < 0)
            {
                continue; // a gap: the packets lost with it are passed over
            }
            if (!headersDone)
            {
                // Returns 0 at the first packet that is picture data. That packet falls through
                // and is stored as frame 0.
                const int header = th_decode_headerin(&state.info, &state.comment, &state.setup, &packet);
                if (header < 0)
                {
                    return Fail("the video headers are damaged");
                }
                if (header > 0)
                {
                    continue;
                }
                headersDone = true;
            }
            Packet frame;
            // An offset stays valid if the array moves; a pointer would not. Packets of 500 and
            // 300 bytes get the offsets 0 and 500.
            frame.offset = m_packetBytes.size();
            frame.size = static_cast<size_t>(packet.bytes);
            // The call gives -1 for a packet that is no picture data, so only 1 counts.
            frame.keyFrame = th_packet_iskeyframe(&packet) == 1;
            m_packetBytes.insert(m_packetBytes.end(), packet.packet, packet.packet + packet.bytes);
            m_frames.push_back(frame);
        }
    }
    if (!found)
    {
        return Fail("no Theora video track");
    }
    // The setup header comes last: with it the headers are complete, even when no frame follows.
    if (state.setup == nullptr)
    {
        return Fail("the video headers are incomplete");
    }
    const th_info& info = state.info;
    if (info.pic_width == 0 || info.pic_height == 0 || info.frame_width > kMaxSize || info.frame_height > kMaxSize ||
        info.pic_width > kMaxSize || info.pic_height > kMaxSize)
    {
        return Fail("the picture size is outside 1 to 4096");
    }
    // A zero denominator would divide by zero below, and a zero rate would do so wherever frames
    // are turned into seconds.
    if (info.fps_numerator == 0 || info.fps_denominator == 0)
    {
        return Fail("the frame rate is not above 0");
    }
    if (info.pixel_fmt != TH_PF_420)
    {
        return Fail("the picture is not 4:2:0");
    }
    // An open stream thus has at least one frame, so its last frame number is never negative.
    if (m_frames.empty())
    {
        return Fail("the video holds no frame");
    }
    m_decoder = th_decode_alloc(&info, state.setup);
    if (m_decoder == nullptr)
    {
        return Fail("the decoder refused the headers");
    }
    m_width = info.pic_width;
    m_height = info.pic_height;
    m_pictureX = info.pic_x;
    m_pictureY = info.pic_y;
    // For example 30000 / 1001 gives about 29.97.
    m_framesPerSecond = static_cast<double>(info.fps_numerator) / static_cast<double>(info.fps_denominator);
    if (state.soundInUse)
    {
        m_sound.Finish();
    }
    return true;
}

// Hands one packet to the decoder. The caller must have checked the range and that the decoder
// exists, and must go in order, as a frame that is no key frame builds on those before it.
bool TheoraStream::Decode(uint32_t frame)
{
    const Packet& source = m_frames[frame];
    ogg_packet packet;
    std::memset(&packet, 0, sizeof(packet));
    packet.packet = m_packetBytes.data() + source.offset;
    packet.bytes = static_cast<long>(source.size);
    packet.granulepos = -1;
    // The three header packets hold the numbers 0 to 2, so frame 0 is packet 3.
    packet.packetno = static_cast<ogg_int64_t>(frame) + 3;
    const int result = th_decode_packetin(m_decoder, &packet, nullptr);
    ++m_packetsDecoded;
    // Moves on even when the packet is damaged, so that the next call continues behind it.
    m_frameNumber = frame;
    // TH_DUPFRAME means the packet repeats the previous picture, which is still a good one.
    return result == 0 || result == TH_DUPFRAME;
}

bool TheoraStream::DecodeNextFrame()
{
    if (m_decoder == nullptr || m_frameNumber + 1 >= static_cast<int64_t>(m_frames.size()))
    {
        return false;
    }
    return DecodeFrame(static_cast<uint32_t>(m_frameNumber + 1));
}

// With key frames at 0 and 64 and frame 10 current, frame 70 is decoded from 64 and frame 40 from
// 11. Asking for frame 10 again, or for an earlier one, starts over at 0.
bool TheoraStream::DecodeFrame(uint32_t frame)
{
    if (m_decoder == nullptr || frame >= m_frames.size())
    {
        return false;
    }
    uint32_t first = frame;
    if (static_cast<int64_t>(frame) != m_frameNumber + 1)
    {
        while (first > 0 && !m_frames[first].keyFrame)
        {
            --first;
        }
        // Ahead of the current frame with no key frame between: go on from it, not from the key
        // frame behind it (a late player would decode the whole run again each time).
        if (static_cast<int64_t>(frame) > m_frameNumber && static_cast<int64_t>(first) <= m_frameNumber)
        {
            first = static_cast<uint32_t>(m_frameNumber + 1);
        }
    }
    bool decoded = false;
    for (uint32_t i = first; i <= frame; ++i)
    {
        // Decode stands first so that it runs for each packet; the other way round, the first
        // success would skip the rest.
        decoded = Decode(i) || decoded;
    }
    // Filled with pointers into the decoder, not with a copy: the planes hold only until the next
    // packet is decoded or the stream is closed.
    th_ycbcr_buffer buffer;
    if (decoded && th_decode_ycbcr_out(m_decoder, buffer) == 0)
    {
        // The picture region inside the coded frame; chroma planes start at half its offset. The
        // decoder gives Y, Cb, Cr; the planes here are Y, Cr, Cb.
        static constexpr int kSource[3] = {0, 2, 1};
        for (int i = 0; i < 3; ++i)
        {
            const th_img_plane& from = buffer[kSource[i]];
            const uint32_t shift = i == 0 ? 0 : 1;
            const uint32_t x0 = m_pictureX >> shift;
            const uint32_t y0 = m_pictureY >> shift;
            // Adding shift rounds the end up, so an odd size keeps its last chroma column: offset
            // 0 and width 321 give 161.
            const uint32_t x1 = (m_pictureX + m_width + shift) >> shift;
            const uint32_t y1 = (m_pictureY + m_height + shift) >> shift;
            VideoPlane& plane = m_decoded[i];
            // Starts at the first visible pixel, while the pitch stays that of the coded frame, so
            // stepping by it skips the hidden border.
            plane.data = from.data + static_cast<ptrdiff_t>(y0) * from.stride + x0;
            plane.pitch = static_cast<uint32_t>(from.stride);
            plane.width = x1 - x0;
            plane.height = y1 - y0;
        }
    }
    return true;
}

// Copies pointers and sizes, not pixels; data is null until a first picture was decoded.
void TheoraStream::GetPlanes(VideoPlane (&planes)[3]) const
{
    for (int i = 0; i < 3; ++i)
    {
        planes[i] = m_decoded[i];
    }
}
