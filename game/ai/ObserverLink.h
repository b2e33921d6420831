#pragma once
// The link to the external observer tool that watches a match's commands and world states: each
// report is an "UpdateWorldState" XML document, sent length-framed over TCP to port 34000 of the
// address the debug menu holds. Off while that address is empty.

#include "Core/String.h"

#include <cstdint>
#include <vector>

class AiWorldState;
class TCPDataChannel;
struct CommandDescription;

constexpr uint16_t kObserverPort = 34000;

void SendWorldStateToObserver(const AiWorldState& state, const CommandDescription& description,
                              const String& address);
// Reports handed to the link since the program started.
uint32_t GetObserverReportCount();

// The document printed in its indented layout, followed by its terminating zero byte.
std::vector<uint8_t> WriteWorldStateXml(const AiWorldState& state);
// Sends one report on the channel.
void SendWorldStateToChannel(const AiWorldState& state, TCPDataChannel& channel);
