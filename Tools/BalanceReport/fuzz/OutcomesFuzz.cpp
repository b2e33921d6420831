// Reading match runner output: any bytes give outcomes or an error, never a fault.
#include "BalanceReport/BalanceReport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<MatchOutcome> outcomes;
    std::string error;
    ReadMatchOutcomes(std::string(reinterpret_cast<const char*>(data), size), outcomes, error);
    return 0;
}
