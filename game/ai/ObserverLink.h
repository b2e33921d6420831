#pragma once
// The link to the external observer tool that watches a match's commands and world states.
// The TCP link and the XML document are not built yet: a report is counted and dropped.

#include "Core/String.h"

#include <cstdint>

class AiWorldState;
struct CommandDescription;

void SendWorldStateToObserver(const AiWorldState& state, const CommandDescription& description,
                              const String& address);
// Reports handed to the link since the program started.
uint32_t GetObserverReportCount();
