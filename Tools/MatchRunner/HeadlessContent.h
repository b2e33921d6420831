#pragma once
// The root package loaded for a run without a window: the managers its records need, every record
// type it holds, and the game's configuration read from it. Nothing is drawn and nothing is saved.
#include <cstdio>
#include <memory>
#include <string>

class NullRenderServices;
class ResourceScope;

// Beside the tool in a build tree, or under share/vellmoor when installed: found from the running
// program, so a run through PATH finds it too; else beside the path it was started by.
std::string DefaultRootPackage(const char* programPath);

class HeadlessContent
{
public:
    HeadlessContent();
    ~HeadlessContent();
    HeadlessContent(const HeadlessContent&) = delete;
    HeadlessContent& operator=(const HeadlessContent&) = delete;

    // False, said on err with the tool's name, when the package cannot be opened or does not load.
    bool Load(const std::string& package, const char* tool, std::FILE* err);
    const ResourceScope* GetScope() const { return m_scope; }

private:
    std::unique_ptr<NullRenderServices> m_render;
    ResourceScope* m_scope = nullptr;
};
