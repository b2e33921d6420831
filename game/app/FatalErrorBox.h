#pragma once
// The localised fatal-error box: from its installation on, every FatalError shows "E%04i: " and one of
// eleven built-in texts in the game language, writes the same and the detail to standard error, and
// ends the process with status 3. The box shows the detail too where the player can mend the cause
// (2000: the home folders, which and why).

#include "Core/WideString.h"

#include <cstdint>

constexpr int32_t kFatalErrorLabelCount = 11;
constexpr int32_t kFatalErrorLanguageCount = 5; // 0 Dutch (never used), 1 English, 2 French, 3 German, 4 Spanish

// The code shown (1000-1999 codes not ending in 1 or 2 are rounded down to their tens) and the label.
struct FatalErrorLabel
{
    int32_t code;
    int32_t label;
};
FatalErrorLabel FindFatalErrorLabel(int32_t code);

// The label's text in the language's table; "<null>" where the table has none (Dutch, bad indices).
void GetFatalErrorText(WideString& out, int32_t language, int32_t label);
// The label name under which the same message stands in the string tables.
const char* GetFatalErrorLabelName(int32_t label);

// "E%04i: " and the text, in the game language.
WideString FormatFatalErrorMessage(int32_t code);

// Installs the box as the FatalError handler (main thread) and its standard-error form as the handler
// of other threads.
void InstallFatalErrorBox();

// Does not return.
[[noreturn]] void ShowFatalErrorBox(int code, const char* detail);
