/*
 * Turns a numeric error code into a message in the game language, reports it and ends the process.
 * FindFatalErrorLabel settles the code shown and the text label, and FormatFatalErrorMessage joins
 * the two into the string that both handlers use. ShowFatalErrorBox writes to standard error and
 * then presents a box, while ReportOnWorker writes to standard error only.
 */
#include "app/FatalErrorBox.h"

#include "Core/FatalError.h"
#include "Core/Linux/ErrorBox.h"
#include "Core/String.h"
#include "app/CommandLineOptions.h"
#include "Platform/PlatformHelpers.h"

#include <cstdio>

namespace
{
const char kCaption[] = "Vellmoor.";
constexpr int kHomeFoldersErrorCode = 2000;

// Expects a 1000-1999 code already rounded by FindFatalErrorLabel. The tests run in rising order,
// so 1030 fails the first and gets 4; up to 1260, codes that no earlier test claims get 5.
int32_t LabelOfCode(int32_t code)
{
    if (code >= 0 && code <= 5)
    {
        return 2;
    }
    if (code >= 1000 && code <= 1999)
    {
        if (code <= 1020)
        {
            return 3;
        }
        if (code <= 1050)
        {
            return 4;
        }
        if (code >= 1130 && code <= 1170)
        {
            return 6;
        }
        if (code == 1180)
        {
            return 7;
        }
        return code <= 1260 ? 5 : 9;
    }
    if (code == 2000)
    {
        return 8;
    }
    return code == 2002 ? 10 : 9;
}

// Standard error first, so the message and its detail survive whatever the box does.
void WriteFatalError(const String& message, const char* detail)
{
    std::fprintf(stderr, "%s\n%s\n%s\n", kCaption, message.Text(), detail != nullptr ? detail : "");
    std::fflush(stderr);
}

void ReportOnWorker(int code, const char* detail)
{
    WriteFatalError(WideToUtf8(FormatFatalErrorMessage(code)), detail);
    EndProcessNow(kExitStatusFatal);
}
} // namespace

FatalErrorLabel FindFatalErrorLabel(int32_t code)
{
    if (code / 1000 == 1)
    {
        const int32_t digit = code % 10;
        if (digit == 1)
        {
            return {code, 0};
        }
        if (digit == 2)
        {
            return {code, 1};
        }
        // Rounding comes before the range lookup: 1047 becomes 1040 and gets label 4, while 1042
        // has already returned with its digit kept and label 1.
        code -= digit;
    }
    return {code, LabelOfCode(code)};
}

WideString FormatFatalErrorMessage(int32_t code)
{
    const FatalErrorLabel found = FindFatalErrorLabel(code);
    char number[24];
    // Padded to four digits, so 5 gives "E0005: ". The longest 32-bit value needs 15 bytes with
    // its terminator. The result is plain ASCII, so widening it char by char is enough.
    std::snprintf(number, sizeof(number), "E%04i: ", static_cast<int>(found.code));
    WideString message;
    for (const char* c = number; *c != '\0'; ++c)
    {
        message.AppendChar(static_cast<char16_t>(*c));
    }
    WideString text;
    GetFatalErrorText(text, GetGameLanguage(), found.label);
    message.Append(text);
    return message;
}

void InstallFatalErrorBox()
{
    SetFatalErrorHandler(ShowFatalErrorBox);
    SetWorkerFatalErrorHandler(ReportOnWorker);
}

void ShowFatalErrorBox(int code, const char* detail)
{
    const String message = WideToUtf8(FormatFatalErrorMessage(code));
    WriteFatalError(message, detail);
    // No home folder can be written: a cause the player can mend, so the box names the folders and why.
    String shown(message);
    if (code == kHomeFoldersErrorCode && detail != nullptr && detail[0] != '\0')
    {
        shown.Append("\n\n");
        shown.Append(detail);
    }
    PresentErrorBox(kCaption, shown.Text());
    EndProcessNow(kExitStatusFatal);
}
