#pragma once
// The single-instance guard of start-up: the first copy keeps it for its life; a later start hands a
// raise, with its "connect_lobby" room when that option holds one, to the first and ends (status 0).

#include "Core/String.h"
#include "Platform/Linux/SingleInstance.h"

// What this start tells a copy already running, from the parsed command line.
InstanceMessage MakeInstanceMessage();

// Acquires the guard in GetInstanceFolder() (or the folder given).
SingleInstance::Start StartInstanceGuard();
SingleInstance::Start StartInstanceGuard(const String& folder);
// The first copy's messages go to the listener (the window raises itself, the game joins the room).
void SetInstanceMessageListener(const InstanceMessageListener& listener);
// Once per main-loop pass; waitMilliseconds only for callers that have nothing else to do.
void PollInstanceGuard(int waitMilliseconds = 0);
void StopInstanceGuard();
