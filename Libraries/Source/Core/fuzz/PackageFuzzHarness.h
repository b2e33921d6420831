// Loads fuzzer bytes as a package file through the file system, as the game does. A fatal error is
// the loader's answer to a damaged package: the harness turns it into an exception so the next input
// can run, and the allocations it strands are not counted as leaks.
#pragma once

#include "Core/FatalError.h"
#include "Core/FileSystem.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/StringTable.h"
#include "Core/tests/TestRecord.h"

#include <sanitizer/lsan_interface.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace PackageFuzz
{
struct FatalStop
{
    int code;
};

[[noreturn]] inline void Stop(int code, const char*)
{
    throw FatalStop{code};
}

class Completion
{
public:
    void OnLoaded() { done = true; }
    bool done = false;
};

inline const std::string& FilePath()
{
    static std::string path = []
    {
        char name[] = "/tmp/vellmoor-fuzz-package-XXXXXX";
        int handle = ::mkstemp(name);
        if (handle < 0)
        {
            std::abort();
        }
        ::close(handle);
        return std::string(name);
    }();
    return path;
}

// Registers the record kinds, loads the bytes (after the prefix) and, when the load ends without a
// fatal error, hands the scope to `read` for whatever the records drive.
inline void LoadBytesWith(const uint8_t* prefix, size_t prefixSize, const uint8_t* data, size_t size,
                          void (*registerKinds)(), void (*read)(const ResourceScope*))
{
    FILE* out = std::fopen(FilePath().c_str(), "wb");
    if (out == nullptr)
    {
        std::abort();
    }
    std::fwrite(prefix, 1, prefixSize, out);
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    __lsan_disable();
    SetFatalErrorHandler(&Stop);
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    registerKinds();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    Completion completion;
    try
    {
        LoadPackage(scope, FilePath().c_str(), MakeDelegate(&completion, &Completion::OnLoaded), nullptr);
        // Every load ends, in its completion or in a fatal error; one that does neither hangs the start.
        auto start = std::chrono::steady_clock::now();
        while (!completion.done)
        {
            FileSystem::Update();
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            {
                std::abort();
            }
        }
        if (read != nullptr)
        {
            read(scope);
        }
    }
    catch (const FatalStop&)
    {
    }
    delete scope;
    SerialisableManager::Destroy();
    StringTableManager::Destroy();
    FileSystem::Destroy();
    __lsan_enable();
}

inline void LoadBytes(const uint8_t* prefix, size_t prefixSize, const uint8_t* data, size_t size)
{
    LoadBytesWith(prefix, prefixSize, data, size, &TestRecord::Register, nullptr);
}
} // namespace PackageFuzz

// Allocations of a load are made with leak checking off (a fatal error strands the loader), so the
// per-input leak check could find nothing there and would only cost a full heap scan per input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> arguments;
    static char noLeakCheck[] = "-detect_leaks=0";
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + 1, noLeakCheck);
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}
