// "auto.sav" is the user's file: any payload must be read or refused without fault; a refused one
// leaves the record as it was, an accepted one never grows it past its levels and campaign maps.
#include "Core/ByteReader.h"
#include "progress/PlayerProgress.h"
#include "progress/SavedDataFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr uint64_t kUser = 0x0110000100A1B2C3ull;
    PlayerProgress progress(6);
    ByteReader reader(data, size);
    const bool read = ReadProgressFile(reader, kUser, progress);
    if (progress.GetStoredLevelCount() != 6 || progress.GetCampaignMapCount() != 0 ||
        (!read && (progress.GetWinningStreakProgress() != 0 || progress.IsLevelUnlocked(0))))
    {
        std::abort();
    }
    return 0;
}
