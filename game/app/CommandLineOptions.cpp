/*
 * Turns the program's arguments into one global, ordered list of key and value pairs and answers
 * questions about it. JoinArguments builds the text that CommandLineOptions::Parse splits into
 * that list. The lookups, CheckCommandLineOptions and ReadOnlineOptions then read the list, so
 * Parse has to run before them; without it they find no options. Parse accepts every key, and
 * unknown ones are refused only by the separate check.
 */
#include "app/CommandLineOptions.h"

#include "Platform/OnlineSettings.h"

#include <string>

namespace
{
// Owned here: null until the first Parse and again after Clear. Both free the old list, so
// pointers and references handed out by Get and GetEntries end with it.
Vector<CommandLineOption>* g_options = nullptr;

// Spelled without the leading "-" or "+", as Parse stores keys. The words that follow --match,
// --room and --quickmatch, such as level=3, become entries of their own, so they need a place here
// too. An option missing from this table is refused even if the help text describes it.
const char* const kKnownKeys[] = {"ScreenWidth", "ScreenHeight", "Fullscreen", "connect_lobby", "input",
                                  "match",       "level",        "seats",      "seed",          "fixed",
                                  "report",      "debug",       "help",         "lobby",      "lobbykey",
                                  "quickmatch",  "room",        "type",         "players",    "map",
                                  "faction",     "ai"};
} // namespace

// The header's extern declaration gives this const array external linkage; a const at namespace
// scope would otherwise be visible in this file only.
const char kCommandLineUsage[] =
    "usage: vellmoor [-ScreenWidth=<pixels>] [-ScreenHeight=<pixels>] [-Fullscreen=0|1] "
    "[+connect_lobby <code>] [--input=<file>] [--match level=<n> seats=<seat>,... [seed=<s>] [fixed=0|1] [report=0|1]] "
    "[--quickmatch type=<t> players=<p> map=<m> faction=<f>] [--room type=<t> level=<n> seats=<seat>,...] [--ai=<level>] [--debug] [--lobby=<host>:<port>] [--lobbykey=<hex>] [--help]\n";

const char kCommandLineHelp[] =
    "usage: vellmoor [options]\n"
    "\n"
    "Options (a key, \"=\" and a value; the leading \"-\" may be left out):\n"
    "  -ScreenWidth=<pixels>      width of the window or screen mode (0 or no number: ignored)\n"
    "  -ScreenHeight=<pixels>     height of the window or screen mode (0 or no number: ignored)\n"
    "  -Fullscreen=0|1            0 opens a window; otherwise the game runs full screen\n"
    "  +connect_lobby <code>      join the game room of that invitation code (or room id) once the\n"
    "                             main menu is reached\n"
    "  --input=<file>             play keys, buttons and the pointer from a script of timed lines\n"
    "                             (for testing; no \"-\" in the path)\n"
    "  --match level=<n> seats=<seat>,<seat>,... [seed=<s>] [fixed=0|1] [report=0|1]\n"
    "                             after the boot (intro skipped) play a local match, one seat per\n"
    "                             player of level <n>: human (a person at this machine; several\n"
    "                             take turns) or ai0, ai1, ai2 (a computer of that level), with\n"
    "                             match identifier <s> (default 1), and quit when the match is\n"
    "                             left (for development); report=1 prints vellmoor-sim --online's\n"
    "                             JSON lines on standard output; fixed=1 steps every clock by\n"
    "                             1/30 s a frame and plans each computer turn within the frame,\n"
    "                             so every frame repeats\n"
    "  --quickmatch type=0|1 players=<p> map=<m> faction=<f>\n"
    "                             after the boot join the quick-match queue: a friendly (0) or\n"
    "                             ranked (1) match of 2 to 4 players on map 0 to 11 as faction 0\n"
    "                             to 3, each but type also any (for development)\n"
    "  --room type=0|1 level=<n> seats=<seat>,<seat>,...\n"
    "                             after the boot make that game room and wait in the queue for it\n"
    "                             to fill: local (this player, once), online (a public seat) or\n"
    "                             ai0, ai1, ai2 (a computer) per seat; ready comes from the input\n"
    "                             script (for development)\n"
    "  --ai=0|1|2                 with --quickmatch, --room or --input (not --match), a computer of\n"
    "                             that level plays this player's seat of each online match, its\n"
    "                             commands sent as the player's would be; the player's clicks and\n"
    "                             keys play nothing in its turns (for development)\n"
    "  --debug                    F11 opens the debug menu and F12 the audio test in a match that\n"
    "                             is not online (always so in a debug build)\n"
    "  --lobby=<host>:<port>      the lobby service, over the online settings file's (a host name\n"
    "                             with a \"-\" goes in the file)\n"
    "  --lobbykey=<64 hex digits> the lobby service's public key, over the online settings file's\n"
    "  --help                     this text\n"
    "\n"
    "Every \"-\" reads as a blank, so values cannot be negative.\n"
    "A second start hands its options to the game already running and ends.\n"
    "\n"
    "Exit status:\n"
    "  0  normal end, or handed over to the game already running\n"
    "  2  an unknown option, an input script that does not read, a --match value that\n"
    "     is malformed or does not fit the level, or a --quickmatch, --room or --ai value that\n"
    "     is malformed, or --ai without --quickmatch or --room\n"
    "  3  a fatal error (the message names its code)\n";

// Works in two passes: the first splits all words into pairs, the second joins each "+" key with
// the word after it. For example, "-ScreenWidth=1280 +connect_lobby ABC" first gives {ScreenWidth,
// 1280}, {+connect_lobby, empty} and {ABC, empty}, and ends as {ScreenWidth, 1280} and
// {connect_lobby, ABC}.
void CommandLineOptions::Parse(const String& commandLine)
{
    Clear();
    // Made before the empty check, so an empty command line leaves an empty list rather than null.
    g_options = new Vector<CommandLineOption>;
    if (commandLine.IsEmpty())
    {
        return;
    }
    String copy(commandLine);
    for (char* c = copy.Begin(); c != copy.End(); ++c)
    {
        // Applies to the whole text, values included: "a=b-c" becomes the two words "a=b" and "c".
        if (*c == '-')
        {
            *c = ' ';
        }
    }
    Vector<String> words;
    SplitText(copy, words, " ");
    Vector<CommandLineOption> first;
    for (const String& word : words)
    {
        // Blanks in a row, such as the two left by "--", would otherwise yield entries with an
        // empty key.
        if (word.IsEmpty())
        {
            continue;
        }
        Vector<String> parts;
        SplitText(word, parts, "=");
        CommandLineOption option;
        // The size checks keep the indexing in range. A word without "=" gets an empty value, so
        // "--debug" is stored as {debug, empty}.
        option.key = TrimText(parts.IsEmpty() ? String() : parts[0], " \t");
        option.value = TrimText(parts.Size() > 1 ? parts[1] : String(), " \t");
        first.PushBack(option);
    }
    for (std::size_t i = 0; i < first.Size(); ++i)
    {
        const String& key = first[i].key;
        // The "+" is still part of the key here; it is dropped when the entry is stored, so
        // lookups use the bare name.
        if (key.Text()[0] == '+')
        {
            CommandLineOption option;
            option.key = String(key.Text() + 1);
            // A "+" key that ends the line is kept with an empty value.
            if (i + 1 < first.Size())
            {
                // The next word was already split at "=", so its key part is the value taken.
                // Stepping i past it keeps that word from becoming an option itself, which the
                // check would report as unknown.
                option.value = first[i + 1].key;
                ++i;
            }
            g_options->PushBack(option);
        }
        else
        {
            g_options->PushBack(first[i]);
        }
    }
}

// True also for a key given without a value, because Get then returns a pointer to an empty
// string, not null.
bool CommandLineOptions::Has(const String& key)
{
    return Get(key) != nullptr;
}

// With duplicates the earliest wins: "-ScreenWidth=800 -ScreenWidth=1024" gives 800. The pointer
// leads into the global list and must not be kept across Parse or Clear.
const String* CommandLineOptions::Get(const String& key)
{
    if (g_options == nullptr)
    {
        return nullptr;
    }
    for (const CommandLineOption& option : *g_options)
    {
        if (option.key == key)
        {
            return &option.value;
        }
    }
    return nullptr;
}

const Vector<CommandLineOption>& CommandLineOptions::GetEntries()
{
    // Gives callers a valid empty list to loop over when nothing has been parsed.
    static const Vector<CommandLineOption> kNone;
    return g_options != nullptr ? *g_options : kNone;
}

void CommandLineOptions::Clear()
{
    // Deleting null does nothing, so this may be called repeatedly or before any Parse.
    delete g_options;
    g_options = nullptr;
}

// An unknown key outranks help wherever it stands: "--help --foo" answers ShowUsage with "foo".
// That is why finding help only sets a flag and the loop goes on. For the other answers unknownKey
// is left untouched.
CommandLineCheck CheckCommandLineOptions(String& unknownKey)
{
    bool help = false;
    for (const CommandLineOption& option : CommandLineOptions::GetEntries())
    {
        bool known = false;
        for (const char* key : kKnownKeys)
        {
            known = known || option.key == key;
        }
        if (!known)
        {
            unknownKey = option.key;
            return CommandLineCheck::ShowUsage;
        }
        help = help || option.key == "help";
    }
    return help ? CommandLineCheck::ShowHelp : CommandLineCheck::Run;
}

// Starts at 1 to skip the program name, so an argc of 0 or 1 gives an empty text. Nothing is
// quoted: an argument that contains a blank is split into several words by Parse.
String JoinArguments(int argc, const char* const* argv)
{
    String text;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
        {
            text.AppendChar(' ');
        }
        text.Append(argv[i]);
    }
    return text;
}

bool ReadOnlineOptions(String& error)
{
    const String* address = CommandLineOptions::Get(String("lobby"));
    const String* key = CommandLineOptions::Get(String("lobbykey"));
    std::string problem;
    // An absent option is passed as an empty text, so this call cannot tell "not given" from
    // "given with no value"; the pointers checked below still can.
    if (!SetOnlineSettingsOverride(address != nullptr ? address->Text() : "", key != nullptr ? key->Text() : "",
                                   problem))
    {
        error = String(problem.c_str());
        return false;
    }
    // Given with no value.
    if ((address != nullptr && address->IsEmpty()) || (key != nullptr && key->IsEmpty()))
    {
        // The override has already been accepted at this point, possibly with a good value for the
        // other option. Clearing it makes sure a refused command line leaves no half of it in
        // force.
        ClearOnlineSettingsOverride();
        error = String("--lobby and --lobbykey want a value");
        return false;
    }
    return true;
}
