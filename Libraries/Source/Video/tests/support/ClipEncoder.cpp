#include "ClipEncoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstring>

namespace
{
void WritePages(ogg_stream_state& stream, std::vector<uint8_t>& out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}
} // namespace

void PaintTestFrame(uint32_t frame, ClipFrame& picture)
{
    const uint32_t width = picture.width;
    const uint32_t height = picture.height;
    const uint32_t barLeft = (frame % 12) * width / 12;
    const uint32_t barRight = barLeft + width / 12;
    for (uint32_t row = 0; row < height; ++row)
    {
        for (uint32_t column = 0; column < width; ++column)
        {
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
    info.target_bitrate = 0;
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
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        if (first && settings.patchIdentification)
        {
            std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
            settings.patchIdentification(bytes);
            ogg_packet patched = packet;
            patched.packet = bytes.data();
            patched.bytes = static_cast<long>(bytes.size());
            ogg_stream_packetin(&stream, &patched);
        }
        else
        {
            ogg_stream_packetin(&stream, &packet);
        }
        if (first)
        {
            // The identification header goes alone on the first page.
            WritePages(stream, out, true);
            first = false;
        }
    }
    WritePages(stream, out, true);
    th_comment_clear(&comment);

    ClipFrame picture;
    picture.width = settings.width;
    picture.height = settings.height;
    picture.y.assign(size_t(picture.width) * picture.height, 0);
    picture.cr.assign(size_t(picture.ChromaWidth()) * picture.ChromaHeight(), 128);
    picture.cb.assign(picture.cr.size(), 128);
    const uint32_t frameWidth = (settings.width + 15) & ~15u;
    const uint32_t frameHeight = (settings.height + 15) & ~15u;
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
                std::memcpy(&planes[i][size_t(row) * planeWidth], &(*sources[i])[size_t(row) * sourceWidth], sourceWidth);
            }
            buffer[i].width = static_cast<int>(planeWidth);
            buffer[i].height = static_cast<int>(planeHeight);
            buffer[i].stride = static_cast<int>(planeWidth);
            buffer[i].data = planes[i].data();
        }
        if (th_encode_ycbcr_in(encoder, buffer) != 0)
        {
            break;
        }
        while (th_encode_packetout(encoder, frame + 1 == frameCount ? 1 : 0, &packet) > 0)
        {
            ogg_stream_packetin(&stream, &packet);
            WritePages(stream, out, false);
        }
    }
    WritePages(stream, out, true);
    ogg_stream_clear(&stream);
    th_encode_free(encoder);
    return out;
}
