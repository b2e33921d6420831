// Test fixture maker: gives campaign maps their points in a progress file ("auto.sav") the game
// wrote, and opens every level it lists but those named after --locked, through the game's own
// progress record and file framing, so a walk can start from maps a new profile has not yet opened
// and still see the next ones announced. Run only while the game is not.
// It can also give the profile titles, and achievements in the achievements file beside it.
// Usage: vellmoor-campaign-progress <auto.sav> <points> <map>... [--locked <level>...]
//        [--titles <title>...] [--achievements <achievement>...]
#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/DataBlock.h"
#include "Platform/Linux/StoredFiles.h"
#include "Platform/StatisticsFile.h"
#include "lobby/AchievementManager.h"
#include "online/SaveStorage.h"
#include "progress/PlayerProgress.h"
#include "progress/SavedDataFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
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
        std::fprintf(stderr,
                     "usage: vellmoor-campaign-progress <auto.sav> <points> <map>... [--locked <level>...] "
                     "[--titles <title>...] [--achievements <achievement>...]\n");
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
    // The maps, then each option's numbers up to the next option.
    std::vector<bool> locked(progress.GetStoredLevelCount(), false);
    std::set<std::string> achieved;
    const char* option = "";
    for (int i = 3; i < argc; ++i)
    {
        const char* word = argv[i];
        if (std::strncmp(word, "--", 2) == 0)
        {
            if (std::strcmp(word, "--locked") != 0 && std::strcmp(word, "--titles") != 0 &&
                std::strcmp(word, "--achievements") != 0)
            {
                return Fail("no such option", word);
            }
            option = word;
            continue;
        }
        long number = 0;
        if (*option == 0)
        {
            if (!ReadNumber(word, 0, static_cast<long>(progress.GetCampaignMapCount()) - 1, number))
            {
                return Fail("no such campaign map in the file", word);
            }
            progress.SetEmoPointsRewardedForLevel(static_cast<int32_t>(number),
                                                  static_cast<uint32_t>(points));
        }
        else if (std::strcmp(option, "--locked") == 0)
        {
            if (!ReadNumber(word, 0, static_cast<long>(locked.size()) - 1, number))
            {
                return Fail("no such level in the file", word);
            }
            locked[static_cast<std::size_t>(number)] = true;
        }
        else if (std::strcmp(option, "--titles") == 0)
        {
            if (!ReadNumber(word, 0, PlayerProgress::kTitleCount - 1, number))
            {
                return Fail("no such title", word);
            }
            progress.UnlockTitle(static_cast<uint32_t>(number));
        }
        else
        {
            if (!ReadNumber(word, 0, AchievementManager::kAchievementCount - 1, number))
            {
                return Fail("no such achievement", word);
            }
            achieved.insert(AchievementManager::GetApiName(static_cast<int32_t>(number)));
        }
    }
    // A profile that earned those points opened the maps' levels as it went; without them the
    // first results of the walk would announce every map at once. The levels named after --locked
    // keep the state the file gave them, so a win can still announce them.
    for (uint32_t level = 0; level < progress.GetStoredLevelCount(); ++level)
    {
        if (!locked[level])
        {
            progress.UnlockLevel(level);
        }
    }
    // The achievements live beside the progress, in the file the game keeps while no lobby
    // service holds them; those it already holds stay.
    if (!achieved.empty())
    {
        std::string folder(path);
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
        const std::string file = folder + "/achievements";
        ByteBuffer bytesHeld;
        std::set<std::string> held;
        const StoredFileRead read = ReadStoredFile(file.c_str(), kMaxStatisticsFileSize, bytesHeld);
        if ((read != StoredFileRead::Read && read != StoredFileRead::Missing) ||
            (read == StoredFileRead::Read &&
             !ParseStatisticsFile(bytesHeld.GetData(), bytesHeld.GetSize(), held)))
        {
            return Fail("cannot be read", file.c_str());
        }
        achieved.insert(held.begin(), held.end());
        const std::string text = FormatStatisticsFile(achieved);
        if (!WriteStoredFile(file.c_str(), text.data(), static_cast<uint32_t>(text.size())))
        {
            return Fail("cannot be written", file.c_str());
        }
    }
    ByteBuffer written;
    WriteProgressFile(progress, user, written);
    const DataBlock framed = FrameStoredFile(written.GetData(), static_cast<uint32_t>(written.GetSize()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(framed.GetData()), framed.GetSize());
    return out.good() ? 0 : Fail("cannot be written", path);
}
