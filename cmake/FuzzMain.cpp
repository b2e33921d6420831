// The entry points of vellmoor-fuzz, the one binary that holds every fuzz target: the name it was
// started by (bin/fuzz_<target>, a link to it) picks the target, before libFuzzer reads its options.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

struct FuzzTarget
{
    const char* name;
    int (*run)(const uint8_t*, size_t);
    int (*initialise)(int*, char***);
};

// The build's table (vellmoor_fuzz_finish in cmake/Vellmoor.cmake).
extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;

namespace
{
const FuzzTarget* chosen = nullptr;

std::string_view TargetName(std::string_view program)
{
    const size_t slash = program.rfind('/');
    if (slash != std::string_view::npos)
    {
        program.remove_prefix(slash + 1);
    }
    constexpr std::string_view kPrefix = "fuzz_";
    if (program.substr(0, kPrefix.size()) == kPrefix)
    {
        program.remove_prefix(kPrefix.size());
    }
    return program;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string_view name = TargetName(*argc > 0 ? (*argv)[0] : "");
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
    {
        if (name == kFuzzTargets[i].name)
        {
            chosen = &kFuzzTargets[i];
            return chosen->initialise != nullptr ? chosen->initialise(argc, argv) : 0;
        }
    }
    std::fprintf(stderr, "vellmoor-fuzz: no fuzz target named \"%.*s\"; start it as fuzz_<target>:\n",
                 static_cast<int>(name.size()), name.data());
    for (size_t i = 0; i < kFuzzTargetCount; ++i)
    {
        std::fprintf(stderr, "  fuzz_%s\n", kFuzzTargets[i].name);
    }
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return chosen->run(data, size);
}
