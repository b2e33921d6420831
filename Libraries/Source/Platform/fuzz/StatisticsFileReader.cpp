/*
 * Parses any bytes as a statistics file; an accepted one must format and parse back to an equal
 * set of names.
 */
#include "Platform/StatisticsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::set<std::string> achieved;
    if (!ParseStatisticsFile(data, size, achieved))
    {
        return 0;
    }
    // What was read writes back to the same names.
    const std::string text = FormatStatisticsFile(achieved);
    // Starts empty, so a name lost in writing shows.
    std::set<std::string> again;
    if (!ParseStatisticsFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again) || again != achieved)
    {
        std::abort();
    }
    return 0;
}
