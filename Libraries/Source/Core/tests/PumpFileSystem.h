// Test helper: runs FileSystem::Update until a condition holds. The I/O worker may be slow on a
// loaded machine, so the limit is wall-clock time rather than a count of passes.
#pragma once

#include "Core/FileSystem.h"

#include <chrono>
#include <thread>

template <typename Condition, typename Pass>
bool PumpFileSystemUntil(Condition done, Pass pass, double seconds = 60.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        pass();
        if (!done())
        {
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
    return true;
}

template <typename Condition> bool PumpFileSystemUntil(Condition done, double seconds = 60.0)
{
    return PumpFileSystemUntil(
        done, [] { FileSystem::Update(); }, seconds);
}
