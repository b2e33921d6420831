/*
 * Plain arithmetic without state: fits a video's size into a target's, and turns one YCbCr sample
 * into RGB.
 */
#include "Video/VideoPlayer.h"

#include <algorithm>

VideoFit ComputeVideoFit(uint32_t targetWidth, uint32_t targetHeight, uint32_t videoWidth, uint32_t videoHeight)
{
    VideoFit fit;
    if (targetWidth == 0 || targetHeight == 0 || videoWidth == 0 || videoHeight == 0)
    {
        return fit;
    }
    const float width = static_cast<float>(targetWidth);
    const float height = static_cast<float>(targetHeight);
    const float w = static_cast<float>(videoWidth);
    const float h = static_cast<float>(videoHeight);
    const float byHeight = height / h;
    const float byWidth = width / w;
    // The smaller factor keeps both sides inside: 640 x 480 on 1920 x 1080 has 2.25 by height and
    // 3 by width, so 2.25 wins and scaleX is 1440 / 1920 = 0.75.
    fit.scale = std::min(byHeight, byWidth);
    fit.scaleX = w * fit.scale / width;
    fit.scaleY = fit.scale * h / height;
    return fit;
}

void ConvertVideoColour(uint8_t y, uint8_t cr, uint8_t cb, float (&rgb)[3])
{
    const float fy = static_cast<float>(y) / 255.0f;
    const float fcr = static_cast<float>(cr) / 255.0f;
    const float fcb = static_cast<float>(cb) / 255.0f;
    rgb[0] = 1.16412353515625f * fy + 1.595794677734375f * fcr - 0.8706550598144531f;
    rgb[1] = 1.16412353515625f * fy - 0.8134765625f * fcr - 0.391448974609375f * fcb + 0.5297050476074219f;
    rgb[2] = 1.16412353515625f * fy + 2.017822265625f * fcb - 1.0816688537597656f;
    // Luma 235 with both chroma values at 128 gives red about 1.003, held at 1.
    for (float& channel : rgb)
    {
        channel = std::clamp(channel, 0.0f, 1.0f);
    }
}
