// Loading generated packages of some tens of MB into the scope "Game", against reading the same
// files with cat to /dev/null, in the same run. Three packages: one of long texts (the loading path
// itself: file system, sections, records), one of records with long number lists (where reading
// the values dominates), and one of large records the loader hands over unread (the file system and
// loader alone). They are written to a temporary folder at start and removed at the end;
// the ratios of the throughputs are printed last.
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/TestRecord.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kKinds[] = {"texts", "records", "bulk"};
std::string g_folder;
std::string g_packages[3];
size_t g_packageSizes[3] = {};
double g_loadRate[3] = {};
double g_catRate[3] = {};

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

struct Record
{
    uint64_t group, id;
    std::vector<uint8_t> bytes;
};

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

std::vector<uint8_t> TextPackage()
{
    // Eight tables of 1000 labels, texts of 1500 to 3500 characters: about 40 MB.
    std::vector<Record> tables;
    uint32_t seed = 1;
    for (int t = 0; t < 8; ++t)
    {
        Record r{HashText(("Table" + std::to_string(t)).c_str()), 0, {}};
        r.id = r.group;
        PutU32(r.bytes, 1000);
        for (int l = 0; l < 1000; ++l)
        {
            PutU64(r.bytes, HashText(("Label_" + std::to_string(t) + "_" + std::to_string(l)).c_str()));
            seed = seed * 1103515245u + 12345u;
            uint32_t units = 1500 + (seed >> 16) % 2000;
            PutU32(r.bytes, units + 1);
            for (uint32_t u = 0; u < units; ++u)
            {
                r.bytes.push_back(uint8_t('a' + (u + l) % 26));
                r.bytes.push_back(0);
            }
            r.bytes.push_back(0);
            r.bytes.push_back(0);
        }
        tables.push_back(std::move(r));
    }
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 1);
    PutSection(out, 3, tables);
    return out;
}

std::vector<uint8_t> RecordPackage()
{
    // Sixteen groups of 160 objects, each with a list of 4000 numbers: about 40 MB.
    std::vector<Record> objects;
    for (int g = 0; g < 16; ++g)
    {
        Record r{HashText(("Group" + std::to_string(g)).c_str()), uint64_t(g + 1), {}};
        for (int o = 0; o < 160; ++o)
        {
            PutU64(r.bytes, HashText("test_record"));
            PutU64(r.bytes, HashText(("object" + std::to_string(g) + "_" + std::to_string(o)).c_str()));
            PutU32(r.bytes, 1);
            PutU64(r.bytes, HashText("value"));
            PutU32(r.bytes, uint32_t(o));
            PutU32(r.bytes, 1);
            PutU64(r.bytes, HashText("numbers"));
            PutU32(r.bytes, 4000);
            for (int n = 0; n < 4000; ++n)
            {
                PutU32(r.bytes, uint32_t(n * 7 + o));
            }
        }
        objects.push_back(std::move(r));
    }
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 1);
    PutSection(out, 7, objects);
    return out;
}

std::vector<uint8_t> BulkPackage()
{
    // Eight 5 MB records that the loader hands over without reading into them (tables that hold no
    // labels, then filler), as large opaque records such as images are: about 40 MB. This measures
    // the file system and the package loader alone.
    std::vector<Record> tables;
    for (int t = 0; t < 8; ++t)
    {
        Record r{HashText(("Bulk" + std::to_string(t)).c_str()), 0, {}};
        r.id = r.group;
        PutU32(r.bytes, 0);
        r.bytes.resize(5 * 1000 * 1000, uint8_t(t));
        tables.push_back(std::move(r));
    }
    std::vector<uint8_t> out;
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 1);
    PutSection(out, 3, tables);
    return out;
}

void WritePackages()
{
    char name[] = "/tmp/vellmoor-bench-XXXXXX";
    g_folder = ::mkdtemp(name);
    for (int kind = 0; kind < 3; ++kind)
    {
        std::vector<uint8_t> bytes = kind == 0 ? TextPackage() : kind == 1 ? RecordPackage() : BulkPackage();
        g_packages[kind] = g_folder + "/" + kKinds[kind];
        FILE* file = std::fopen(g_packages[kind].c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        g_packageSizes[kind] = bytes.size();
    }
}

class Completion
{
public:
    void OnLoaded() { done = true; }
    bool done = false;
};

void BM_LoadPackage(benchmark::State& state)
{
    const int kind = int(state.range(0));
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    TestRecord::Register();
    for (auto _ : state)
    {
        ResourceScope* scope = ResourceScope::Create(HashText("Game"));
        Completion completion;
        LoadPackage(scope, g_packages[kind].c_str(), MakeDelegate(&completion, &Completion::OnLoaded),
                    nullptr);
        while (!completion.done)
        {
            FileSystem::Update();
        }
        state.PauseTiming(); // unloading is not loading
        delete scope;
        state.ResumeTiming();
    }
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_packageSizes[kind]));
}

void BM_CatToDevNull(benchmark::State& state)
{
    const int kind = int(state.range(0));
    std::string command = "cat '" + g_packages[kind] + "' > /dev/null";
    for (auto _ : state)
    {
        if (std::system(command.c_str()) != 0)
        {
            state.SkipWithError("cat failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_packageSizes[kind]));
}

// Remembers each benchmark's throughput for the ratios.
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
            const std::string name = run.benchmark_name();
            const int kind = name.find("/2") != std::string::npos   ? 2
                             : name.find("/1") != std::string::npos ? 1
                                                                    : 0;
            if (name.rfind("BM_LoadPackage", 0) == 0)
            {
                g_loadRate[kind] = rate->second.value;
            }
            else if (name.rfind("BM_CatToDevNull", 0) == 0)
            {
                g_catRate[kind] = rate->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

BENCHMARK(BM_CatToDevNull)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPackage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    WritePackages();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (int kind = 0; kind < 3; ++kind)
    {
        if (g_loadRate[kind] > 0 && g_catRate[kind] > 0)
        {
            std::printf("%s package %.1f MB: load %.0f MB/s, cat %.0f MB/s, ratio %.0f %%\n", kKinds[kind],
                        double(g_packageSizes[kind]) / 1e6, g_loadRate[kind] / 1e6, g_catRate[kind] / 1e6,
                        100.0 * g_loadRate[kind] / g_catRate[kind]);
        }
    }
    std::string command = "rm -rf '" + g_folder + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
