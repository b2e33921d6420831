#pragma once
// Small platform queries of the application shell. Only the game language exists so far.

#include <cstdint>

// 1 English, 2 French, 3 German, 4 Spanish. No platform service reports a language yet, so this
// is the fallback of a machine without one: English.
int32_t GetGameLanguage();
