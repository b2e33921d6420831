#pragma once
// Environment variables set for one test and restored after it.

#include "Core/FileSystem.h"
#include "Platform/PlatformServices.h"

#include <cstdlib>
#include <map>
#include <string>

class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
        {
            if (value.present)
                setenv(name.c_str(), value.text.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const char* name, const std::string& value)
    {
        Save(name);
        setenv(name, value.c_str(), 1);
    }
    void Unset(const char* name)
    {
        Save(name);
        unsetenv(name);
    }

private:
    struct Saved
    {
        bool present;
        std::string text;
    };
    void Save(const char* name)
    {
        if (m_saved.find(name) == m_saved.end())
        {
            const char* old = std::getenv(name);
            m_saved[name] = Saved{old != nullptr, old != nullptr ? old : ""};
        }
    }
    std::map<std::string, Saved> m_saved;
};

// The user's homes in the folder: config/, data/ and home/, with LANG set to C.
template <class Folder>
void SetTestHomes(ScopedEnvironment& environment, const Folder& folder)
{
    environment.Set("XDG_CONFIG_HOME", folder / "config");
    environment.Set("XDG_DATA_HOME", folder / "data");
    environment.Set("HOME", folder / "home");
    environment.Set("LANG", "C.UTF-8");
}

// The platform started on homes of the folder, with the file system, for one test.
template <class Folder>
class StartedPlatform
{
public:
    explicit StartedPlatform(const Folder& folder)
    {
        SetTestHomes(m_environment, folder);
        StartPlatform();
        FileSystem::Create();
    }
    ~StartedPlatform()
    {
        FileSystem::Destroy();
        StopPlatform();
    }
    StartedPlatform(const StartedPlatform&) = delete;
    StartedPlatform& operator=(const StartedPlatform&) = delete;

private:
    ScopedEnvironment m_environment;
};
