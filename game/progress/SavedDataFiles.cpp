#include "progress/SavedDataFiles.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "progress/GameSettings.h"
#include "progress/PlayerProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
struct StoredProperty
{
    uint64_t hash;
    uint32_t elementSize;
    uint32_t maxCount; // lists only
};

// The blob's counts against what the record can hold, before the blob reader allocates for them.
// True when they fit and the blob ends where the data ends.
bool ListsFit(ByteReader reader, const PlayerProgress& progress)
{
    const StoredProperty values[] = {
        {HashedName("winning_streak_progress").Value(), 4, 0},
        {HashedName("has_title_selected").Value(), 1, 0},
        {HashedName("selected_title").Value(), 4, 0},
        {HashedName("tutorial_progress").Value(), 4, 0},
    };
    const StoredProperty lists[] = {
        {HashedName("titles_unlocked").Value(), 1, PlayerProgress::kTitleCount},
        {HashedName("levels_unlocked").Value(), 1, progress.GetStoredLevelCount()},
        {HashedName("emo_points_rewarded_for_level_container").Value(), 4, progress.GetCampaignMapCount()},
    };
    uint32_t count = 0;
    if (!reader.ReadU32(count) || count > 4)
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t hash = 0;
        const StoredProperty* found = nullptr;
        if (!reader.ReadUInt64(hash))
            return false;
        for (const StoredProperty& value : values)
            found = value.hash == hash ? &value : found;
        if (found == nullptr || !reader.Skip(found->elementSize))
            return false;
    }
    if (!reader.ReadU32(count) || count > 3)
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t hash = 0;
        uint32_t elements = 0;
        const StoredProperty* found = nullptr;
        if (!reader.ReadUInt64(hash) || !reader.ReadU32(elements))
            return false;
        for (const StoredProperty& list : lists)
            found = list.hash == hash ? &list : found;
        if (found == nullptr || elements > found->maxCount ||
            !reader.Skip(static_cast<std::size_t>(elements) * found->elementSize))
            return false;
    }
    return reader.AtEnd();
}
} // namespace

void WriteProgressFile(const PlayerProgress& progress, uint64_t userId, ByteBuffer& buffer)
{
    buffer.AppendU32(static_cast<uint32_t>(kProgressFileFormat));
    buffer.AppendUInt64(userId);
    progress.Write(buffer);
}

bool ReadProgressFile(ByteReader& reader, uint64_t userId, PlayerProgress& progress, bool* titleDropped)
{
    int32_t format = 0;
    uint64_t writer = 0;
    if (!reader.ReadI32(format) || format != kProgressFileFormat || !reader.ReadUInt64(writer) ||
        static_cast<uint32_t>(writer) != static_cast<uint32_t>(userId) || !ListsFit(reader, progress))
    {
        return false;
    }
    if (!progress.Read(reader))
    {
        return false;
    }
    // A title that is none of the 25 would travel to other players' games in the room set-up.
    const int32_t title = progress.GetSelectedTitle();
    const bool noTitle = title < 0 || title >= static_cast<int32_t>(PlayerProgress::kTitleCount);
    if (titleDropped != nullptr)
    {
        *titleDropped = progress.HasTitleSelected() && noTitle;
    }
    if (noTitle)
    {
        progress.ClearSelectedTitle();
    }
    return true;
}

void WriteSettingsFile(const GameSettings& settings, ByteBuffer& buffer)
{
    settings.Write(buffer);
}

bool ReadSettingsFile(ByteReader& reader, GameSettings& settings)
{
    if (reader.Remaining() != GameSettings::kStoredSize)
    {
        return false;
    }
    // A trial read on a copy: a shorter blob padded to the size must not half-apply.
    GameSettings trial(settings);
    ByteReader trialReader(reader);
    if (!trial.Read(trialReader) || !trialReader.AtEnd())
    {
        return false;
    }
    // No write of the game's holds a volume that is no number; one outside 0..1 is brought in.
    const float volumes[] = {trial.GetSoundVolume(), trial.GetMusicVolume(), trial.GetAmbienceVolume()};
    for (const float volume : volumes)
    {
        if (!std::isfinite(volume))
        {
            return false;
        }
    }
    if (!settings.Read(reader))
    {
        return false;
    }
    settings.SetSoundVolume(std::clamp(volumes[0], 0.0f, 1.0f));
    settings.SetMusicVolume(std::clamp(volumes[1], 0.0f, 1.0f));
    settings.SetAmbienceVolume(std::clamp(volumes[2], 0.0f, 1.0f));
    return true;
}
