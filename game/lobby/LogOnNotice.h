#pragma once
// What the player is told when the game is not logged on to the online service: one line on
// standard error, and the text key of the splash's notice.

#include "Core/String.h"
#include "Platform/PlatformServices.h"

#include <string>

// "vellmoor: the lobby service at HOST:PORT ..." naming the cause; empty for LogOnProblem::None.
std::string LogOnProblemLine(LogOnProblem problem, const String& address);
// The notice's label: its own for a service not reached (with Replace_Address) and for another
// key, the general one otherwise.
const char* LogOnNoticeLabel(LogOnProblem problem);
