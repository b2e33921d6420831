// The profile file is the user's to edit: any bytes must be accepted or refused without fault, an
// accepted profile must read back the same once written out again, and what a salvage keeps of a
// refused one must be a profile that reads.
#include "Platform/UserProfile.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void ExpectReadsBack(const UserProfile& profile)
{
    const String text = FormatUserProfile(profile);
    UserProfile again;
    ProfileFindings findings;
    if (!ParseUserProfile(reinterpret_cast<const uint8_t*>(text.Text()), text.Length(), again, &findings) ||
        again.userId != profile.userId || !(again.name == profile.name) || again.language != profile.language ||
        findings.languageIgnored)
    {
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UserProfile profile;
    ProfileFindings findings;
    if (ParseUserProfile(data, size, profile, &findings))
    {
        if (findings.ignoredLanguage.Length() > 16)
        {
            std::abort();
        }
        ExpectReadsBack(profile);
        return 0;
    }
    UserProfile salvaged;
    if (SalvageUserProfile(data, size, salvaged))
    {
        ExpectReadsBack(salvaged);
    }
    return 0;
}
