// Test fixture maker: gives campaign maps their points in a progress file ("auto.sav") the game
// wrote, and opens every level it lists, through the game's own progress record and file framing,
// so a walk can start from maps a new profile has not yet opened. Run only while the game is not.
// Usage: vellmoor-campaign-progress <auto.sav> <points> <map>...
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/DataBlock.h"
#include "online/SaveStorage.h"
#include "progress/PlayerProgress.h"
#include "progress/SavedDataFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
int Fail(const char* what, const char* path)
{
    std::fprintf(stderr, "vellmoor-campaign-progress: %s: %s\n", path, what);
    return 1;
}

bool ReadNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: vellmoor-campaign-progress <auto.sav> <points> <map>...\n");
        return 2;
    }
    const char* path = argv[1];
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
    {
        return Fail("cannot be read", path);
    }
    DataBlock payload;
    if (!UnframeStoredFile(bytes.data(), static_cast<uint32_t>(bytes.size()), payload))
    {
        return Fail("not a stored file", path);
    }
    // The record starts empty, so each list reads back at the length the game stored.
    ByteReader reader(payload.GetData(), payload.GetSize());
    int32_t format = 0;
    uint64_t user = 0;
    PlayerProgress progress;
    if (!reader.ReadI32(format) || format != kProgressFileFormat || !reader.ReadUInt64(user) ||
        !progress.Read(reader) || !reader.AtEnd())
    {
        return Fail("not a progress file", path);
    }
    long points = 0;
    if (!ReadNumber(argv[2], 0, 1000, points))
    {
        return Fail("points must be 0 to 1000", argv[2]);
    }
    for (int i = 3; i < argc; ++i)
    {
        long map = 0;
        if (!ReadNumber(argv[i], 0, static_cast<long>(progress.GetCampaignMapCount()) - 1, map))
        {
            return Fail("no such campaign map in the file", argv[i]);
        }
        progress.SetEmoPointsRewardedForLevel(static_cast<int32_t>(map), static_cast<uint32_t>(points));
    }
    // A profile that earned those points opened the maps' levels as it went; without them the
    // first results of the walk would announce every map at once.
    for (uint32_t level = 0; level < progress.GetStoredLevelCount(); ++level)
    {
        progress.UnlockLevel(level);
    }
    ByteBuffer written;
    WriteProgressFile(progress, user, written);
    const DataBlock framed = FrameStoredFile(written.GetData(), static_cast<uint32_t>(written.GetSize()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(framed.GetData()), framed.GetSize());
    return out.good() ? 0 : Fail("cannot be written", path);
}
