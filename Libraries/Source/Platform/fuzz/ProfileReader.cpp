// The profile file is the user's to edit: any bytes must be accepted or refused without fault, and an
// accepted profile must read back the same once written out again.
#include "Platform/UserProfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UserProfile profile;
    if (!ParseUserProfile(data, size, profile))
    {
        return 0;
    }
    const String text = FormatUserProfile(profile);
    UserProfile again;
    if (!ParseUserProfile(reinterpret_cast<const uint8_t*>(text.Text()), text.Length(), again) ||
        again.userId != profile.userId || !(again.name == profile.name) || again.language != profile.language)
    {
        std::abort();
    }
    return 0;
}
