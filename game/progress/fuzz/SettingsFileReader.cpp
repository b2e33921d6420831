// "settings.dat" is the user's file: any payload must be read or refused without fault, and a refused
// one must leave the settings as they were.
#include "Core/ByteReader.h"
#include "progress/GameSettings.h"
#include "progress/SavedDataFiles.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameSettings settings(640, 480);
    ByteReader reader(data, size);
    if (!ReadSettingsFile(reader, settings) &&
        (settings.IsLoaded() || settings.GetResolution() != std::make_pair(640, 480)))
    {
        std::abort();
    }
    return 0;
}
