/*
 * Builds a complete Ogg file in memory from painted frames and optional samples, using libtheora,
 * libvorbis and libogg. EncodeClip drives it: the painter fills a picture, the picture is copied
 * into padded planes, the encoder turns these into packets, and PacketIn and WritePages turn
 * packets into page bytes appended to one output vector. A SoundEncoder does the same for the
 * sound on a logical stream of its own. Its Write methods must run in the order first header,
 * other headers, audio, because Ogg wants the tracks' first pages together at the front and the
 * headers before the data.
 */
#include "ClipEncoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Without flush a page comes out only once libogg has gathered enough data for one; with flush
// whatever is left is forced out, which is also how a page break is placed after a header. The
// page points into the stream's own storage, so its bytes are copied before the next call.
void WritePages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}
// Queues a packet, first letting the patch rewrite or resize a copy of its bytes. The copy may die
// on return because libogg copies the payload on packetin. The page checksum is computed later,
// over the patched bytes, so the page itself stays valid.
void PacketIn(ogg_stream_state& stream, ogg_packet& packet, const std::function<void(std::vector<uint8_t>&)>& patch)
{
    if (!patch)
    {
        ogg_stream_packetin(&stream, &packet);
        return;
    }
    std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
    patch(bytes);
    ogg_packet patched = packet;
    patched.packet = bytes.data();
    patched.bytes = static_cast<long>(bytes.size());
    ogg_stream_packetin(&stream, &patched);
}

// The sound track: its first header alone on a page of its own, the other two, then the audio.
class SoundEncoder
{
public:
    // Keeps a reference to the settings, which must outlive this object. When libvorbis refuses
    // the rate or channel count, m_ready stays false and the Write methods add nothing, so the
    // clip comes out without sound. The stream's serial number must differ from the video's
    // 0x5645, since it tells the two tracks apart.
    explicit SoundEncoder(const ClipSettings& settings) : m_settings(settings)
    {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
        m_ready = vorbis_encode_init_vbr(&m_info, static_cast<long>(settings.soundChannels),
                                         static_cast<long>(settings.soundRate), 0.4f) == 0;
        if (m_ready)
        {
            vorbis_analysis_init(&m_dsp, &m_info);
            vorbis_block_init(&m_dsp, &m_block);
            ogg_stream_init(&m_stream, 0x5656);
        }
    }
    // Clears in the reverse order of setup: the block refers to the dsp state and that to the
    // info. Info and comment are initialised even when the encoder was refused, so they are
    // cleared in both cases.
    ~SoundEncoder()
    {
        if (m_ready)
        {
            ogg_stream_clear(&m_stream);
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }
    // The libvorbis structs point at each other and own memory, so a copy would point into the
    // original and free its memory twice.
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    void WriteFirstHeader(std::vector<uint8_t>& out)
    {
        if (!m_ready)
        {
            return;
        }
        // Makes all three headers at once. The last two wait in m_headers, so WriteOtherHeaders
        // depends on this call having run.
        vorbis_analysis_headerout(&m_dsp, &m_comment, &m_headers[0], &m_headers[1], &m_headers[2]);
        PacketIn(m_stream, m_headers[0], m_settings.patchSoundIdentification);
        WritePages(m_stream, out, true);
    }
    void WriteOtherHeaders(std::vector<uint8_t>& out)
    {
        if (!m_ready)
        {
            return;
        }
        ogg_stream_packetin(&m_stream, &m_headers[1]);
        ogg_stream_packetin(&m_stream, &m_headers[2]);
        // The flush ends the header page, so audio starts on a fresh one as Vorbis in Ogg
        // requires.
        WritePages(m_stream, out, true);
    }
    void WriteAudio(std::vector<uint8_t>& out)
    {
        if (!m_ready)
        {
            return;
        }
        const uint32_t channels = m_settings.soundChannels;
        // Whole frames only: 5 samples on 2 channels give 2 frames and the last sample is left
        // out. EncodeClip has already ruled out zero channels.
        const size_t frames = m_settings.sound.size() / channels;
        for (size_t done = 0; done < frames;)
        {
            // Feeds the encoder in small pieces and drains it after each: 2500 frames go in as
            // 1024, 1024 and 452.
            const size_t count = std::min<size_t>(1024, frames - done);
            float** buffer = vorbis_analysis_buffer(&m_dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
            {
                for (uint32_t c = 0; c < channels; ++c)
                {
                    // Interleaved 16-bit samples become one float row per channel in -1 to 1:
                    // 16384 gives 0.5 and -32768 gives -1.
                    buffer[c][i] = static_cast<float>(m_settings.sound[(done + i) * channels + c]) / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&m_dsp, static_cast<int>(count));
            done += count;
            Drain(out);
        }
        // A count of zero tells libvorbis that the sound has ended, so the drain after it yields
        // the remaining blocks and marks the last packet as the end of the stream.
        vorbis_analysis_wrote(&m_dsp, 0);
        Drain(out);
        WritePages(m_stream, out, true);
    }

private:
    void Drain(std::vector<uint8_t>& out)
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1)
        {
            // No packet is taken here, because the block goes through the bitrate manager, which
            // hands out the packets in the inner loop.
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1)
            {
                ogg_stream_packetin(&m_stream, &packet);
                WritePages(m_stream, out, false);
            }
        }
    }

    const ClipSettings& m_settings;
    bool m_ready = false;
    vorbis_info m_info;
    vorbis_comment m_comment;
    vorbis_dsp_state m_dsp;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    ogg_packet m_headers[3];
};
} // namespace

std::vector<int16_t> MakeTone(uint32_t frames, uint32_t rate, uint32_t channels, float frequency, float amplitude)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * channels);
    for (uint32_t f = 0; f < frames; ++f)
    {
        // The amplitude must stay within 1, or the scaled value leaves the 16-bit range. At rate
        // 44100 and frequency 11025, frame 1 is a quarter turn, so amplitude 1 gives 32767.
        const double v = amplitude * std::sin(2.0 * M_PI * frequency * double(f) / double(rate));
        for (uint32_t c = 0; c < channels; ++c)
        {
            samples.push_back(static_cast<int16_t>(std::lrint(v * 32767.0)));
        }
    }
    return samples;
}

// Writes every sample of the three planes, so nothing of the frame before shows through. The
// planes must already have their full sizes.
void PaintTestFrame(uint32_t frame, ClipFrame& picture)
{
    const uint32_t width = picture.width;
    const uint32_t height = picture.height;
    // Multiplying before dividing spreads the steps over the width: at width 64, frame 5 puts the
    // bar at columns 26 to 30. Frame 12 starts again at the left edge, and below 12 columns the
    // bar is empty.
    const uint32_t barLeft = (frame % 12) * width / 12;
    const uint32_t barRight = barLeft + width / 12;
    for (uint32_t row = 0; row < height; ++row)
    {
        for (uint32_t column = 0; column < width; ++column)
        {
            // Runs from 16 at the left to 235 at the right edge: at width 64, column 32 gives 16 +
            // 111 = 127. The guard avoids dividing by zero for a single column.
            uint8_t value = static_cast<uint8_t>(16 + column * 219 / (width > 1 ? width - 1 : 1));
            if (column >= barLeft && column < barRight && row >= height / 4 && row < height * 3 / 4)
            {
                value = 235;
            }
            picture.y[row * width + column] = value;
        }
    }
    const uint32_t chromaWidth = picture.ChromaWidth();
    const uint32_t chromaHeight = picture.ChromaHeight();
    for (uint32_t row = 0; row < chromaHeight; ++row)
    {
        for (uint32_t column = 0; column < chromaWidth; ++column)
        {
            const bool right = column >= chromaWidth / 2;
            const bool bottom = row >= chromaHeight / 2;
            picture.cr[row * chromaWidth + column] = right ? 200 : 90;
            picture.cb[row * chromaWidth + column] = bottom ? 180 : 70;
        }
    }
}

std::vector<uint8_t> EncodeClip(const ClipSettings& settings, uint32_t frameCount, const ClipPainter& paint)
{
    std::vector<uint8_t> out;
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 blocks, so the coded size is rounded up, 50 to 64 while 48 stays,
    // and the picture size tells players what to show.
    info.frame_width = (settings.width + 15) & ~15u;
    info.frame_height = (settings.height + 15) & ~15u;
    info.pic_width = settings.width;
    info.pic_height = settings.height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.fps_numerator = settings.framesPerSecondNumerator;
    info.fps_denominator = settings.framesPerSecondDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.quality = 63;
    // With no target bitrate the encoder works by quality, here the top of Theora's 0 to 63 range.
    info.target_bitrate = 0;
    // The low 6 bits of a granule position count frames since the last key frame, which limits the
    // key frame interval to 64.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (encoder == nullptr)
    {
        return out;
    }
    int interval = static_cast<int>(settings.keyFrameInterval);
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof(interval));

    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5645);
    th_comment comment;
    th_comment_init(&comment);
    std::unique_ptr<SoundEncoder> sound;
    if (!settings.sound.empty() && settings.soundChannels > 0)
    {
        sound = std::make_unique<SoundEncoder>(settings);
    }
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        // Only the first header packet, the identification header, is offered to the patch.
        PacketIn(stream, packet, first ? settings.patchIdentification : nullptr);
        if (first)
        {
            // The identification header goes alone on the first page; every track's first page
            // comes before any other page.
            WritePages(stream, out, true);
            if (sound != nullptr)
            {
                sound->WriteFirstHeader(out);
            }
            first = false;
        }
    }
    // Flushes the two remaining video headers, so the first frame starts on a new page.
    WritePages(stream, out, true);
    th_comment_clear(&comment);
    if (sound != nullptr)
    {
        sound->WriteOtherHeaders(out);
    }

    ClipFrame picture;
    picture.width = settings.width;
    picture.height = settings.height;
    picture.y.assign(size_t(picture.width) * picture.height, 0);
    picture.cr.assign(size_t(picture.ChromaWidth()) * picture.ChromaHeight(), 128);
    picture.cb.assign(picture.cr.size(), 128);
    const uint32_t frameWidth = (settings.width + 15) & ~15u;
    const uint32_t frameHeight = (settings.height + 15) & ~15u;
    // Y, Cb, Cr order. Samples outside the picture keep these fill values, black in video range,
    // as the copies below touch only the picture's area.
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(size_t(frameWidth) * frameHeight, 16),
                                      std::vector<uint8_t>(size_t(frameWidth / 2) * (frameHeight / 2), 128),
                                      std::vector<uint8_t>(size_t(frameWidth / 2) * (frameHeight / 2), 128)};
    for (uint32_t frame = 0; frame < frameCount; ++frame)
    {
        paint(frame, picture);
        // The encoder takes Y, Cb, Cr at the coded frame's size.
        const std::vector<uint8_t>* sources[3] = {&picture.y, &picture.cb, &picture.cr};
        th_ycbcr_buffer buffer;
        for (int i = 0; i < 3; ++i)
        {
            const uint32_t planeWidth = i == 0 ? frameWidth : frameWidth / 2;
            const uint32_t planeHeight = i == 0 ? frameHeight : frameHeight / 2;
            const uint32_t sourceWidth = i == 0 ? picture.width : picture.ChromaWidth();
            const uint32_t sourceHeight = i == 0 ? picture.height : picture.ChromaHeight();
            for (uint32_t row = 0; row < sourceHeight; ++row)
            {
                // Row by row because the strides differ: at width 50, row 1 is read from offset 50
                // and written at offset 64.
                std::memcpy(&planes[i][size_t(row) * planeWidth], &(*sources[i])[size_t(row) * sourceWidth], sourceWidth);
            }
            buffer[i].width = static_cast<int>(planeWidth);
            buffer[i].height = static_cast<int>(planeHeight);
            buffer[i].stride = static_cast<int>(planeWidth);
            buffer[i].data = planes[i].data();
        }
        // A refused frame ends the video early; the pages made so far and the sound are still
        // written.
        if (th_encode_ycbcr_in(encoder, buffer) != 0)
        {
            break;
        }
        // The flag on the last frame makes the encoder mark its packet as the end of the stream.
        while (th_encode_packetout(encoder, frame + 1 == frameCount ? 1 : 0, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            WritePages(stream, out, false);
        }
    }
    WritePages(stream, out, true);
    // The audio pages follow all the video pages; the tracks are not interleaved by time.
    if (sound != nullptr)
    {
        sound->WriteAudio(out);
    }
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}
