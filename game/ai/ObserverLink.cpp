#include "ai/ObserverLink.h"

namespace
{
uint32_t g_reports = 0;
}

void SendWorldStateToObserver(const AiWorldState& state, const CommandDescription& description,
                              const String& address)
{
    (void)state;
    (void)description;
    (void)address;
    ++g_reports;
}

uint32_t GetObserverReportCount()
{
    return g_reports;
}
