#pragma once
// Small platform queries for the game: its language and the player's name.

#include "Core/WideString.h"

#include <cstdint>

// 1 English, 2 French, 3 German, 4 Spanish: the profile's language, else LANG's; English before the
// platform has started.
int32_t GetGameLanguage();
// The profile's display name; where it has none, the login name.
WideString GetPlayerName();
