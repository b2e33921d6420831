// Decoding texture records as the loader does (the image and its whole mip chain), per byte of the
// file: PNG of our content's kind (gradients with noise), in RGBA and in grey, and the DXT1 ramp.

#include "Render/TextureImage.h"

#include <stb/stb_image_write.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
// Callback for the PNG writer: context is the vector to extend, and appending keeps the order of
// the data however many calls deliver it.
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Builds a side x side picture and returns it as PNG bytes. The noise starts from a constant, so
// every run decodes the same file.
std::vector<uint8_t> GradientPng(int side, int channels)
{
    std::vector<uint8_t> pixels(size_t(side) * side * channels);
    uint32_t noise = 12345;
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            for (int c = 0; c < channels; ++c)
            {
                // The gradient stays within 0 to 255 and the four noise bits add -8 to 7, hence
                // the clamp on the next line. With side 256, x = 128, y = 0 and channel 0, the
                // gradient is 127; noise bits of 12 make it 131. Each channel reads bits one place
                // higher, so their noise differs.
                int value = (x * 255 / side + y * (c + 1) * 97 / side) % 256 + int((noise >> (24 + c)) & 15) - 8;
                pixels[(size_t(y) * side + x) * channels + c] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(&Append, &png, side, side, channels, pixels.data(), side * channels);
    return png;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state)
    {
        // Built anew in each iteration, so allocating and freeing the levels is part of the
        // measured cost.
        DecodedImage image;
        bool decoded = DecodeTextureImage(file.data(), uint32_t(file.size()), image);
        benchmark::DoNotOptimize(decoded);
        benchmark::DoNotOptimize(image.levels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    // A 4 MB file decoded 10 times in 0.8 s is 50 MB/s, which the inverted counter shows as 0.02 s
    // per MB.
    state.counters["file_MB"] = double(file.size()) / 1e6;
    // Time per megabyte of file: megabytes per second, inverted.
    state.counters["time_per_MB"] = benchmark::Counter(double(file.size()) / 1e6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void PngRgba(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static keeps the encoding to the first call.
    static const std::vector<uint8_t> file = GradientPng(1024, 4);
    Decode(state, file);
}
BENCHMARK(PngRgba)->Unit(benchmark::kMillisecond);

void PngRgbaSmall(benchmark::State& state)
{
    // A sixteenth of the pixels of PngRgba, so costs that do not grow with the picture weigh more
    // per byte.
    static const std::vector<uint8_t> file = GradientPng(256, 4);
    Decode(state, file);
}
BENCHMARK(PngRgbaSmall)->Unit(benchmark::kMillisecond);

void PngGrey(benchmark::State& state)
{
    static const std::vector<uint8_t> file = GradientPng(1024, 1);
    Decode(state, file);
}
BENCHMARK(PngGrey)->Unit(benchmark::kMillisecond);

void DdsDxt1Ramp(benchmark::State& state)
{
    // This input comes from the library's own default image and not from the PNG generator above.
    static const std::vector<uint8_t> file = DefaultTextureImage(2);
    Decode(state, file);
}
BENCHMARK(DdsDxt1Ramp)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
