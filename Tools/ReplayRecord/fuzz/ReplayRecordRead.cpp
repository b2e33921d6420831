// Any bytes as a match record: a record read must write back to the same bytes.
#include "ReplayRecord/ReplayRecord.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReplayRecord record;
    std::string error;
    if (!ReadReplayRecord(data, size, record, error))
    {
        return 0;
    }
    std::vector<uint8_t> again;
    if (!WriteReplayRecord(record, again, error) || again.size() != size ||
        std::memcmp(again.data(), data, size) != 0)
    {
        std::abort();
    }
    return 0;
}
