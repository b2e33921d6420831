/*
 * Turns painted RGBA frames and optional interleaved sound into one Ogg stream in memory, with
 * Theora video and Vorbis sound. EncodeIntro checks the settings, encodes the whole video, then
 * the whole sound, and only then merges them. TakePages cuts each track into finished pages
 * stamped with their end times in seconds, so the merge has only to compare times. The output is
 * cleared first and filled last, so a reported failure leaves it empty, with the reason in the
 * error text.
 */
#include "IntroVideo/IntroEncoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// Fixed serial numbers: a random one would make every run's bytes differ.
constexpr int kVideoSerial = 0x564d5631;
// Must differ from the video's: a player tells the two tracks' pages apart by this number.
constexpr int kSoundSerial = 0x564d5332;
constexpr uint32_t kMaxSize = 4096;
constexpr size_t kSoundBlock = 1024;

// A page and the time its last finished packet ends, for interleaving the two tracks.
struct TimedPage
{
    std::vector<uint8_t> bytes;
    double time = 0.0;
};

// Pages out of a stream; a page on which no packet ends takes the time of the page before it, so a
// track's pages keep their order when the two are merged.
template <typename TimeOf>
void TakePages(ogg_stream_state& stream, bool flush, std::vector<TimedPage>& pages, TimeOf timeOf)
{
    ogg_page page;
    // pageout hands over a page only once enough has gathered; flush forces out what is there,
    // which the headers and the end of a track need.
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        TimedPage timed;
        // Copied because the page points into the stream's own memory, which later calls reuse.
        timed.bytes.assign(page.header, page.header + page.header_len);
        timed.bytes.insert(timed.bytes.end(), page.body, page.body + page.body_len);
        const ogg_int64_t granule = ogg_page_granulepos(&page);
        timed.time = granule >= 0 ? timeOf(granule) : (pages.empty() ? 0.0 : pages.back().time);
        pages.push_back(std::move(timed));
    }
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

uint8_t Clamp(double value, double low, double high)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, low, high)));
}

struct TheoraEncoderDeleter
{
    void operator()(th_enc_ctx* encoder) const { th_encode_free(encoder); }
};

// The Vorbis encoder's state, cleared in reverse order however far set-up got.
class SoundEncoder
{
public:
    SoundEncoder() { vorbis_info_init(&m_info); }
    ~SoundEncoder()
    {
        if (m_blockReady)
        {
            vorbis_block_clear(&m_block);
        }
        if (m_stateReady)
        {
            vorbis_dsp_clear(&m_state);
        }
        if (m_streamReady)
        {
            ogg_stream_clear(&m_stream);
        }
        vorbis_info_clear(&m_info);
    }
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    // The three header pages (the first alone) and every data page.
    bool Encode(const IntroSound& sound, float quality, std::vector<TimedPage>& firstPage,
                std::vector<TimedPage>& headerPages, std::vector<TimedPage>& dataPages, std::string& error)
    {
        if (vorbis_encode_init_vbr(&m_info, static_cast<long>(sound.channels), static_cast<long>(sound.sampleRate),
                                   quality) != 0)
        {
            error = "the sound encoder refused the rate, channels or quality";
            return false;
        }
        // Each flag is set right after its init call, so the destructor knows what to clear. One
        // object serves one Encode call: a second would set up over state that only the destructor
        // clears.
        vorbis_analysis_init(&m_state, &m_info);
        m_stateReady = true;
        vorbis_block_init(&m_state, &m_block);
        m_blockReady = true;
        ogg_stream_init(&m_stream, kSoundSerial);
        m_streamReady = true;
        const double rate = static_cast<double>(sound.sampleRate);
        // A Vorbis granule position counts frames of sound, so at 48000 Hz position 24000 is 0.5
        // s.
        auto timeOf = [rate](ogg_int64_t granule) { return static_cast<double>(granule) / rate; };

        vorbis_comment comment;
        vorbis_comment_init(&comment);
        ogg_packet identification;
        ogg_packet commentPacket;
        ogg_packet codebooks;
        vorbis_analysis_headerout(&m_state, &comment, &identification, &commentPacket, &codebooks);
        ogg_stream_packetin(&m_stream, &identification);
        TakePages(m_stream, true, firstPage, timeOf);
        ogg_stream_packetin(&m_stream, &commentPacket);
        ogg_stream_packetin(&m_stream, &codebooks);
        // Flushed so that the sound data starts on a fresh page, as Ogg Vorbis asks.
        TakePages(m_stream, true, headerPages, timeOf);
        vorbis_comment_clear(&comment);

        const size_t channels = sound.channels;
        const size_t frames = sound.samples.size() / channels;
        for (size_t start = 0; start < frames; start += kSoundBlock)
        {
            const size_t count = std::min(kSoundBlock, frames - start);
            // The buffer belongs to the encoder, which may move it as it grows, so it is asked for
            // again for each block.
            float** buffer = vorbis_analysis_buffer(&m_state, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
            {
                for (size_t c = 0; c < channels; ++c)
                {
                    // Interleaved samples become one array per channel: with two channels, start
                    // 1024, i 3 and c 1 read sample 2055. Dividing by 32768 maps 16384 to 0.5 and
                    // -32768 to -1.
                    buffer[c][i] = static_cast<float>(sound.samples[(start + i) * channels + c]) / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&m_state, static_cast<int>(count));
            Drain(dataPages, timeOf);
        }
        // A count of 0 tells the encoder that the sound is over; the Drain after it fetches the
        // remaining blocks, and the flush sends out the last, partly filled page.
        vorbis_analysis_wrote(&m_state, 0);
        Drain(dataPages, timeOf);
        TakePages(m_stream, true, dataPages, timeOf);
        return true;
    }

private:
    // Moves finished blocks through analysis and the bitrate stage into the Ogg stream until the
    // encoder wants more input, so it runs after each vorbis_analysis_wrote. It doesn't force
    // pages out; a partly filled one waits for later packets or Encode's last flush.
    template <typename TimeOf>
    void Drain(std::vector<TimedPage>& pages, TimeOf timeOf)
    {
        while (vorbis_analysis_blockout(&m_state, &m_block) == 1)
        {
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_state, &packet) == 1)
            {
                ogg_stream_packetin(&m_stream, &packet);
                TakePages(m_stream, false, pages, timeOf);
            }
        }
    }

    vorbis_info m_info;
    vorbis_dsp_state m_state;
    vorbis_block m_block;
    ogg_stream_state m_stream;
    // The library structs above start uninitialised; these flags keep the destructor from clearing
    // one that was never set up.
    bool m_stateReady = false;
    bool m_blockReady = false;
    bool m_streamReady = false;
};

// Copies the picture into the coded planes: Y at full size, Cb and Cr from each 2 x 2 block's mean
// colour (a lone edge row or column stands for its block).
void ConvertPicture(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t frameWidth,
                    std::vector<uint8_t> (&planes)[3])
{
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* source = &rgba[size_t(row) * width * 4];
        // Source rows are width pixels apart, coded rows frameWidth: at width 100 and frameWidth
        // 112, row 2 starts at byte 800 of the source and byte 224 of the plane. The padding isn't
        // written and keeps the black it was filled with.
        uint8_t* target = &planes[0][size_t(row) * frameWidth];
        for (uint32_t column = 0; column < width; ++column)
        {
            target[column] = RgbToStudioYCbCr(source[column * 4], source[column * 4 + 1], source[column * 4 + 2]).y;
        }
    }
    const uint32_t chromaPitch = frameWidth / 2;
    for (uint32_t row = 0; row < (height + 1) / 2; ++row)
    {
        for (uint32_t column = 0; column < (width + 1) / 2; ++column)
        {
            uint32_t sums[3] = {0, 0, 0};
            uint32_t count = 0;
            for (uint32_t dy = 0; dy < 2; ++dy)
            {
                for (uint32_t dx = 0; dx < 2; ++dx)
                {
                    const uint32_t y = row * 2 + dy;
                    const uint32_t x = column * 2 + dx;
                    // With a height of 5 the third chroma row covers y 4 and 5, and only 4 exists.
                    // A block's first pixel is always inside the picture, so count is at least 1
                    // and the means below never divide by 0.
                    if (y < height && x < width)
                    {
                        const uint8_t* pixel = &rgba[(size_t(y) * width + x) * 4];
                        sums[0] += pixel[0];
                        sums[1] += pixel[1];
                        sums[2] += pixel[2];
                        ++count;
                    }
                }
            }
            // Adding count / 2 rounds to the nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3,
            // where plain division gives 2.
            const StudioColour colour =
                RgbToStudioYCbCr(static_cast<uint8_t>((sums[0] + count / 2) / count),
                                 static_cast<uint8_t>((sums[1] + count / 2) / count),
                                 static_cast<uint8_t>((sums[2] + count / 2) / count));
            planes[1][size_t(row) * chromaPitch + column] = colour.cb;
            planes[2][size_t(row) * chromaPitch + column] = colour.cr;
        }
    }
}
} // namespace

// Maps full-range RGB to studio range, Y 16 to 235, Cb and Cr 16 to 240. Red (255, 0, 0) gives Y
// 81, Cb 90 and Cr 240. The three factors of each chroma value add up to 0, so every grey lands on
// 128.
StudioColour RgbToStudioYCbCr(uint8_t r, uint8_t g, uint8_t b)
{
    const double R = r;
    const double G = g;
    const double B = b;
    StudioColour colour;
    colour.y = Clamp(16.0 + (65.481 * R + 128.553 * G + 24.966 * B) / 255.0, 16.0, 235.0);
    colour.cb = Clamp(128.0 + (-37.797 * R - 74.203 * G + 112.0 * B) / 255.0, 16.0, 240.0);
    colour.cr = Clamp(128.0 + (112.0 * R - 93.786 * G - 18.214 * B) / 255.0, 16.0, 240.0);
    return colour;
}

bool EncodeIntro(const IntroEncoderSettings& settings, uint32_t frameCount, const IntroFramePainter& paint,
                 const IntroSound& sound, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (settings.width == 0 || settings.height == 0 || settings.width > kMaxSize || settings.height > kMaxSize)
    {
        error = "the picture must be 1 to 4096 pixels wide and high";
        return false;
    }
    if (settings.framesPerSecond == 0 || frameCount == 0)
    {
        error = "the video needs a frame rate and at least one frame";
        return false;
    }
    // Tied to keyframe_granule_shift below: its 6 bits count the frames since the last key frame,
    // 0 to 63, so 64 is the longest interval they can hold.
    if (settings.keyFrameInterval == 0 || settings.keyFrameInterval > 64)
    {
        error = "the key-frame interval must be 1 to 64 frames";
        return false;
    }
    const bool hasSound = !sound.samples.empty();
    if (hasSound && (sound.channels == 0 || sound.channels > 2 || sound.samples.size() % sound.channels != 0 ||
                     sound.sampleRate == 0))
    {
        error = "the sound must be whole frames of one or two channels";
        return false;
    }

    // Theora codes whole 16 x 16 macroblocks, so sizes round up: 1080 becomes 1095 & ~15 = 1088,
    // and 1920 stays. The halved chroma sizes are then exact.
    const uint32_t frameWidth = (settings.width + 15) & ~15u;
    const uint32_t frameHeight = (settings.height + 15) & ~15u;
    th_info info;
    th_info_init(&info);
    info.frame_width = frameWidth;
    info.frame_height = frameHeight;
    info.pic_width = settings.width;
    info.pic_height = settings.height;
    // The picture sits where ConvertPicture writes it, at the first row and column; the padding to
    // the right and below lies outside the displayed area.
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_ITU_REC_470BG;
    info.pixel_fmt = TH_PF_420;
    info.fps_numerator = settings.framesPerSecond;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.quality = std::clamp(settings.quality, 0, 63);
    info.target_bitrate = 0;
    info.keyframe_granule_shift = 6;
    std::unique_ptr<th_enc_ctx, TheoraEncoderDeleter> encoder(th_encode_alloc(&info));
    th_info_clear(&info);
    if (encoder == nullptr)
    {
        error = "the video encoder refused the settings";
        return false;
    }
    int interval = static_cast<int>(settings.keyFrameInterval);
    th_encode_ctl(encoder.get(), TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &interval, sizeof(interval));
    th_enc_ctx* context = encoder.get();
    auto videoTime = [context](ogg_int64_t granule) { return th_granule_time(context, granule); };

    std::vector<TimedPage> videoFirst;
    std::vector<TimedPage> videoHeaders;
    std::vector<TimedPage> videoPages;
    ogg_stream_state stream;
    ogg_stream_init(&stream, kVideoSerial);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(context, &comment, &packet) > 0)
    {
        ogg_stream_packetin(&stream, &packet);
        if (first)
        {
            // Each track's identification header goes alone on its first page.
            TakePages(stream, true, videoFirst, videoTime);
            first = false;
        }
    }
    TakePages(stream, true, videoHeaders, videoTime);
    th_comment_clear(&comment);

    std::vector<uint8_t> rgba(size_t(settings.width) * settings.height * 4, 0);
    // 16 and 128 are black in studio range. The fill matters for the padding, which no frame
    // overwrites but the encoder still codes.
    std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(size_t(frameWidth) * frameHeight, 16),
                                      std::vector<uint8_t>(size_t(frameWidth / 2) * (frameHeight / 2), 128),
                                      std::vector<uint8_t>(size_t(frameWidth / 2) * (frameHeight / 2), 128)};
    // ogg_stream_state has no destructor, so a failure in the loop clears this flag and breaks
    // instead of returning, to reach ogg_stream_clear below.
    bool ok = true;
    for (uint32_t frame = 0; frame < frameCount && ok; ++frame)
    {
        if (!paint(frame, rgba))
        {
            error = "the picture of frame " + std::to_string(frame) + " could not be made";
            ok = false;
            break;
        }
        ConvertPicture(rgba, settings.width, settings.height, frameWidth, planes);
        th_ycbcr_buffer buffer;
        for (int i = 0; i < 3; ++i)
        {
            buffer[i].width = static_cast<int>(i == 0 ? frameWidth : frameWidth / 2);
            buffer[i].height = static_cast<int>(i == 0 ? frameHeight : frameHeight / 2);
            buffer[i].stride = buffer[i].width;
            buffer[i].data = planes[i].data();
        }
        if (th_encode_ycbcr_in(context, buffer) != 0)
        {
            error = "the video encoder refused frame " + std::to_string(frame);
            ok = false;
            break;
        }
        // The 1 on the last frame (89 of 90) lets the encoder mark the end of the stream. Packets
        // are drained after each frame, before the next goes in.
        while (th_encode_packetout(context, frame + 1 == frameCount ? 1 : 0, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            TakePages(stream, false, videoPages, videoTime);
        }
    }
    TakePages(stream, true, videoPages, videoTime);
    ogg_stream_clear(&stream);
    if (!ok)
    {
        return false;
    }

    std::vector<TimedPage> soundFirst;
    std::vector<TimedPage> soundHeaders;
    std::vector<TimedPage> soundPages;
    if (hasSound)
    {
        SoundEncoder soundEncoder;
        if (!soundEncoder.Encode(sound, settings.soundQuality, soundFirst, soundHeaders, soundPages, error))
        {
            return false;
        }
    }

    // Both first pages, then both tracks' other headers, then the data by time (the video first
    // at a tie).
    for (const auto* pages : {&videoFirst, &soundFirst, &videoHeaders, &soundHeaders})
    {
        for (const TimedPage& page : *pages)
        {
            Append(out, page.bytes);
        }
    }
    size_t v = 0;
    size_t s = 0;
    while (v < videoPages.size() || s < soundPages.size())
    {
        // The first test keeps soundPages[s] from being read past its end; the loop's condition
        // then means that a video page is left. Video at 0.50 and 1.00 with sound at 0.48 and 0.99
        // comes out as 0.48, 0.50, 0.99, 1.00.
        if (s == soundPages.size() || (v < videoPages.size() && videoPages[v].time <= soundPages[s].time))
        {
            Append(out, videoPages[v++].bytes);
        }
        else
        {
            Append(out, soundPages[s++].bytes);
        }
    }
    return true;
}
