// The ratings file is the user's: any payload must read as three ratings or be refused, and what
// reads must write back to the same first 21 bytes.
#include "online/RatingFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SkillRatings ratings;
    if (!ParseSkillRatingsFile(data, size, ratings))
    {
        if (size >= kSkillRatingsFileSize)
        {
            std::abort();
        }
        return 0;
    }
    Vector<uint8_t> written;
    ratings.Write(written);
    if (written.Size() != kSkillRatingsFileSize || std::memcmp(written.Begin(), data, kSkillRatingsFileSize) != 0)
    {
        std::abort();
    }
    return 0;
}
