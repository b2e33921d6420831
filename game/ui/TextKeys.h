#pragma once
// The interface's keys and movie names: computer levels, friend titles, pad buttons, rank titles
// and trophies.

#include "Core/String.h"

#include <cstdint>

String GetComputerLevelKey(int32_t level);
String GetFriendTitleKey(int32_t number);
String GetPadButtonName(int32_t index);

// The prefix followed by the title's name; the bare prefix for an id outside the table.
String GetRankTitleName(int32_t id, const String& prefix);
String GetRankTitleKey(int32_t id);
String GetRankTitleDescKey(int32_t id);
String GetTrophyName(int32_t id, const String& prefix);
String GetTrophyButtonKey(int32_t id);
String GetTrophyDescKey(int32_t id);
