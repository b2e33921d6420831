#pragma once
// The parsed command line: ordered {key, value} pairs, queried by key at start-up.

#include "Core/String.h"
#include "Core/Vector.h"

struct CommandLineOption
{
    String key;
    String value;
};

class CommandLineOptions
{
public:
    // Replaces the global list. Every "-" first becomes a blank; words are split at "=" into key and
    // value; a key beginning with "+" takes the next word as its value.
    static void Parse(const String& commandLine);
    // Exact, case-sensitive key match.
    static bool Has(const String& key);
    // The value of the first entry with the key; null when there is none.
    static const String* Get(const String& key);
    static const Vector<CommandLineOption>& GetEntries();
    // Frees the global list (at exit).
    static void Clear();
};

// What start-up does with the parsed options.
enum class CommandLineCheck
{
    Run,
    ShowHelp, // "help" was given: the help text on standard output, status 0
    ShowUsage // a key the program does not know: the usage line on standard error, status 2
};

// unknownKey receives the first unknown key when the answer is ShowUsage.
CommandLineCheck CheckCommandLineOptions(String& unknownKey);
// Hands --lobby and --lobbykey to the platform's online settings; false, with the error, for a
// malformed value.
bool ReadOnlineOptions(String& error);
// The whole argument vector joined by blanks, as the program receives its command line text.
String JoinArguments(int argc, const char* const* argv);

extern const char kCommandLineUsage[];
extern const char kCommandLineHelp[];

constexpr int kExitStatusNormal = 0;
constexpr int kExitStatusUsage = 2;
constexpr int kExitStatusFatal = 3;
