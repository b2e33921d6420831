#pragma once
// A started platform in a folder of its own, and the user's cloud files read and written as raw
// bytes, framed as every stored file is.

#include "Core/DataBlock.h"
#include "Core/FileSystem.h"
#include "Platform/PlatformServices.h"
#include "Platform/tests/ScopedEnvironment.h"
#include "Platform/tests/TemporaryFolder.h"
#include "online/SaveStorage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace CloudTest
{

using Bytes = std::vector<uint8_t>;

inline Bytes Framed(const Bytes& payload)
{
    const DataBlock block = FrameStoredFile(payload.data(), static_cast<uint32_t>(payload.size()));
    return Bytes(block.GetData(), block.GetData() + block.GetSize());
}

class CloudFolder
{
public:
    std::string PathOf(const char* name) const { return std::string(GetUserDataFolder().Text()) + "/" + name; }
    void WriteRaw(const char* name, const Bytes& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Nothing where no regular file is.
    std::optional<Bytes> ReadRaw(const char* name) const
    {
        if (!std::filesystem::is_regular_file(PathOf(name)))
        {
            return std::nullopt;
        }
        std::ifstream file(PathOf(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    TemporaryFolder m_folder;
    StartedPlatform<TemporaryFolder> m_platform{m_folder};
};

} // namespace CloudTest
