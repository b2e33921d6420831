// Loading a generated package of about 20 MB of geometry and PNG textures into the scope "Game" (onto
// a device over the null back end: the loaders, checks and image decoding, not the GPU), against
// reading the same file with cat to /dev/null in the same run; the ratio is printed last.
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Render/Geometry.h"
#include "Render/RenderDevice.h"
#include "Render/Texture.h"

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// State shared across the run. WritePackage fills the folder, path and size before any benchmark
// starts; both benchmarks read the path and size, RatioReporter stores the two rates, and main
// prints their ratio and removes the folder. A rate still at 0 means that its benchmark reported
// none.
std::string g_folder;
std::string g_package;
size_t g_packageSize = 0;
double g_loadRate = 0;
double g_catRate = 0;

// Writes the low byte first whatever the host's byte order: 0x1F becomes 1F 00 00 00.
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

void PutU64(std::vector<uint8_t>& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
    {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}

void PutFloat(std::vector<uint8_t>& b, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(b, bits);
}

struct Record
{
    uint64_t group, id;
    std::vector<uint8_t> bytes;
};

// Lays out a type byte, a record count, one 24-byte entry per record (group, id, length, zero) and
// then the bodies. Bodies carry no marker of their own, so both loops must walk the records in the
// same order. With two records the first body starts 1 + 4 + 2 * 24 = 53 bytes into the section.
void PutSection(std::vector<uint8_t>& out, uint8_t type, const std::vector<Record>& records)
{
    out.push_back(type);
    PutU32(out, uint32_t(records.size()));
    for (const Record& r : records)
    {
        PutU64(out, r.group);
        PutU64(out, r.id);
        PutU32(out, uint32_t(r.bytes.size()));
        PutU32(out, 0);
    }
    for (const Record& r : records)
    {
        out.insert(out.end(), r.bytes.begin(), r.bytes.end());
    }
}

void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A terrain-like 256 × 256 texture: smooth gradients with some noise, as painted content compresses.
std::vector<uint8_t> TexturePng(uint32_t seed)
{
    std::vector<uint8_t> pixels(256 * 256 * 4);
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            // Unsigned arithmetic wraps, so a given seed gives the same pixels on every run.
            state = state * 1664525u + 1013904223u;
            uint8_t* texel = &pixels[size_t(y * 256 + x) * 4];
            // The shifts leave noise of 0 to 15 in red and 0 to 63 in green. Sums past 255 wrap in
            // the cast: x = 250 with noise 15 gives 9.
            texel[0] = uint8_t(x + (state >> 28));
            texel[1] = uint8_t(y + (state >> 26));
            texel[2] = uint8_t((x ^ y) + seed);
            texel[3] = 255;
        }
    }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(&Append, &png, 256, 256, 4, pixels.data(), 256 * 4);
    return png;
}

// A grid mesh of mask 0x1F (44 bytes a vertex) and its triangles.
std::vector<uint8_t> GridRecord(uint32_t side)
{
    std::vector<uint8_t> b;
    PutU64(b, 0);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f})
    {
        PutFloat(b, f);
    }
    // For side 64 this means 4,096 vertices of 44 bytes and 7,938 triangles of 6 bytes; with 48
    // bytes of counts and other fields the record comes to 227,900 bytes.
    PutU32(b, side * side);
    PutU32(b, 1);
    PutU32(b, 0x1F);
    for (uint32_t z = 0; z < side; ++z)
    {
        for (uint32_t x = 0; x < side; ++x)
        {
            for (float f : {float(x) / float(side), 0.0f, float(z) / float(side), 0.0f, 1.0f, 0.0f})
            {
                PutFloat(b, f);
            }
            PutU32(b, 0xFF808080);
            for (int set = 0; set < 2; ++set)
            {
                PutFloat(b, float(x) / float(side));
                PutFloat(b, float(z) / float(side));
            }
        }
    }
    const uint32_t cells = side - 1;
    PutU32(b, cells * cells * 2);
    for (uint32_t z = 0; z < cells; ++z)
    {
        for (uint32_t x = 0; x < cells; ++x)
        {
            const uint32_t a = z * side + x;
            // Two triangles per cell share the diagonal from a + side to a + 1. For the first cell
            // of a 64-wide grid they are 0, 64, 1 and 1, 64, 65.
            for (uint32_t index : {a, a + side, a + 1, a + 1, a + side, a + side + 1})
            {
                // Indices are stored in 16 bits, so side may be at most 256, whose last vertex is
                // 65,535.
                b.push_back(uint8_t(index));
                b.push_back(uint8_t(index >> 8));
            }
        }
    }
    return b;
}

void WritePackage()
{
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/vellmoor-bench-XXXXXX";
    g_folder = ::mkdtemp(name);
    std::vector<Record> textures;
    std::vector<Record> meshes;
    size_t textureBytes = 0;
    // Adds textures until their encoded size reaches the limit, so the count depends on how well
    // the PNGs compress. The index seeds the picture and names it, which keeps the records
    // distinct.
    for (uint32_t i = 0; textureBytes < 8000000; ++i)
    {
        textures.push_back({0, HashText(("texture" + std::to_string(i)).c_str()), TexturePng(i)});
        textureBytes += textures.back().bytes.size();
    }
    size_t meshBytes = 0;
    // At 227,900 bytes each, the 53rd mesh is the one that passes 12,000,000.
    for (uint32_t i = 0; meshBytes < 12000000; ++i)
    {
        meshes.push_back({HashText("Tiles"), HashText(("mesh" + std::to_string(i)).c_str()), GridRecord(64)});
        meshBytes += meshes.back().bytes.size();
    }
    std::vector<uint8_t> bytes;
    PutU32(bytes, 0);
    PutU32(bytes, 0);
    // Equals the number of PutSection calls below; change them together.
    PutU32(bytes, 2);
    PutSection(bytes, 0, textures);
    PutSection(bytes, 5, meshes);
    g_package = g_folder + "/package";
    FILE* file = std::fopen(g_package.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    g_packageSize = bytes.size();
}

// Receives the loader's callback. The delegate holds its address, so it must stay alive until done
// is set, which the waiting loop ensures.
class Completion
{
public:
    void OnLoaded() { done = true; }
    bool done = false;
};

void BM_LoadMeshPackage(benchmark::State& state)
{
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    CreateGeometryAndTextureManagers();
    RenderDevice* device = CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend());
    device->CreateResourceManagers();
    for (auto _ : state)
    {
        // A new scope for each iteration makes every pass load the whole package again.
        ResourceScope* scope = ResourceScope::Create(HashText("Game"));
        Completion completion;
        LoadPackage(scope, g_package.c_str(), MakeDelegate(&completion, &Completion::OnLoaded), device);
        // Completion is noticed by pumping the file system on this thread; the loop has no other
        // way out than OnLoaded.
        while (!completion.done)
        {
            FileSystem::Update();
        }
        state.PauseTiming(); // unloading is not loading
        delete scope;
        state.ResumeTiming();
    }
    // Teardown runs in the reverse order of the set-up, after the last scope has been deleted.
    device->ReleaseResourceManagers();
    delete device;
    DestroyGeometryAndTextureManagers();
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_packageSize));
}

void BM_CatMeshPackage(benchmark::State& state)
{
    std::string command = "cat '" + g_package + "' > /dev/null";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("cat failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_packageSize));
}

// Picks the throughput out of each finished run on its way to the console. The counter exists
// because both benchmarks call SetBytesProcessed with the same file size, which makes the two
// rates comparable. A later run of the same benchmark replaces the earlier rate.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end())
            {
                continue;
            }
            (run.benchmark_name().rfind("BM_Load", 0) == 0 ? g_loadRate : g_catRate) = rate->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

// Wall time is needed because cat works in a child process, whose CPU time does not count towards
// this one.
BENCHMARK(BM_CatMeshPackage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadMeshPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Has to come before the benchmarks run, since they only read the path and size it sets.
    WritePackage();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Skipped when a filter left out either benchmark, which also avoids dividing by zero. A load
    // at 200 MB/s against cat at 1,000 MB/s prints 20.0 %.
    if (g_loadRate > 0 && g_catRate > 0)
    {
        std::printf("geometry and texture package %.1f MB: load %.0f MB/s, cat %.0f MB/s, ratio %.1f %%\n",
                    double(g_packageSize) / 1e6, g_loadRate / 1e6, g_catRate / 1e6, 100.0 * g_loadRate / g_catRate);
    }
    std::string command = "rm -rf '" + g_folder + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
