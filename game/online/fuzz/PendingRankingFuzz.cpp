// The pending result is the user's file: any payload must read or be refused, a read one must hold
// 2 … 4 ratings of certainty at most 100, and its update must run on them.
#include "online/RatingFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PendingRanking pending;
    if (!ParsePendingRanking(data, size, pending))
    {
        return 0;
    }
    if (pending.ratings.Size() < 2 || pending.ratings.Size() > 4 || pending.localPosition >= pending.ratings.Size() ||
        pending.board > 2)
    {
        std::abort();
    }
    SkillUpdateParameters update;
    for (const SkillRating& rating : pending.ratings)
    {
        if (rating.GetCertainty() > 100)
        {
            std::abort();
        }
        update.Add(rating);
    }
    if (update.GetResults().Size() != pending.ratings.Size())
    {
        std::abort();
    }
    return 0;
}
