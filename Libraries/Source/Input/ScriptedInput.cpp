/*
 * Replays a text script of input events in place of real devices. LoadInputScript reads the file,
 * and ParseInputScript turns its lines into events in frame order, giving up at the first bad
 * line. Each BeginFrame call then applies the events that are due, changing the state that the
 * polling methods return and sending window messages for some of them. A wait holds the script's
 * frame count until the host reports its condition, or fails the script once its bound in real
 * seconds has passed. Timers created here follow the script's clock, which moves by a fixed frame
 * time.
 */
#include "Input/ScriptedInput.h"

#include "Core/Timer.h"
#include "Render/Window.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr std::size_t kMaxLineLength = 256;
constexpr std::size_t kMaxLines = 100000;
constexpr std::size_t kMaxFileSize = 4u << 20;
constexpr int32_t kMaxFrame = 100000000;
// Seconds of real time a wait may last when its line has no "within"; kMaxBound, the most a line
// may ask for, is one day.
constexpr int32_t kDefaultBound = 300;
constexpr int32_t kMaxBound = 86400;
// The error text for "wait screen" repeats this number and has to change with it.
constexpr int32_t kLastScreen = 21;

// A steady clock, so that setting the system time can neither cut a wait short nor stretch it.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The extended flag ends up in the key message and tells apart keys that share a code, such as
// Enter and NumpadEnter, both 13.
struct KeyName
{
    const char* name;
    int key;
    bool extended;
};

// Names are matched exactly, case included. Letters, digits, Numpad0 to Numpad9 and F1 to F12 are
// not listed because VirtualKeyOfName works them out.
constexpr KeyName kKeyNames[] = {
    {"Backspace", 8, false},   {"Tab", 9, false},          {"Enter", 13, false},       {"NumpadEnter", 13, true},
    {"Pause", 19, false},      {"CapsLock", 20, false},    {"Escape", 27, false},      {"Space", 32, false},
    {"PageUp", 33, false},     {"PageDown", 34, false},    {"End", 35, false},         {"Home", 36, false},
    {"Left", 37, false},       {"Up", 38, false},          {"Right", 39, false},       {"Down", 40, false},
    {"PrintScreen", 44, false}, {"Insert", 45, false},     {"Delete", 46, false},      {"LeftWindows", 91, false},
    {"RightWindows", 92, false}, {"Applications", 93, false}, {"NumpadMultiply", 106, false},
    {"NumpadPlus", 107, false}, {"NumpadSeparator", 108, false}, {"NumpadMinus", 109, false},
    {"NumpadDecimal", 110, false}, {"NumpadDivide", 111, false}, {"NumLock", 144, false}, {"ScrollLock", 145, false},
    {"LeftShift", 160, false}, {"RightShift", 161, false}, {"LeftControl", 162, false}, {"RightControl", 163, true},
    {"LeftAlt", 164, false},   {"RightAlt", 165, true},    {"Semicolon", 186, false},  {"Plus", 187, false},
    {"Comma", 188, false},     {"Minus", 189, false},      {"Period", 190, false},     {"Slash", 191, false},
    {"Grave", 192, false},     {"LeftBracket", 219, false}, {"Backslash", 220, false}, {"RightBracket", 221, false},
    {"Quote", 222, false},     {"Oem8", 223, false},
};

// A timer on the script's clock: time passes for it only when BeginFrame moves that clock, so a
// slow machine and a fast one measure the same.
class ScriptTimer final : public Timer
{
public:
    explicit ScriptTimer(std::shared_ptr<double> clock) : m_clock(std::move(clock)), m_baseline(*m_clock) {}

protected:
    void RestartBaseline() override { m_baseline = *m_clock; }
    float Advance(float t) override
    {
        // Adds the clock's movement since the last call to t and makes now the new baseline, so a
        // second call within the same frame adds nothing. The subtraction is done in double, since
        // a float would lose small steps as the clock grows.
        const double now = *m_clock;
        const double elapsed = now - m_baseline;
        m_baseline = now;
        return static_cast<float>(static_cast<double>(t) + elapsed);
    }

private:
    // Shared, so the clock outlives the input source if a timer does. Declared before m_baseline,
    // whose initializer reads through it.
    std::shared_ptr<double> m_clock;
    double m_baseline;
};

// Accepts the whole word or nothing, and leaves out alone on failure. Base 0 lets scripts write
// hexadecimal, as in 0x1000, but also makes a leading zero octal: 010 is 8.
bool ParseInt(const std::string& text, int32_t low, int32_t high, int32_t& out)
{
    if (text.empty() || text.size() > 12)
    {
        return false;
    }
    char* end = nullptr;
    // strtol reports overflow through errno and does not clear it on success, so an old error
    // would otherwise reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 0);
    // Text left after the number, as in 12a, is caught by *end; a word with no number at all
    // leaves end at its start and is caught the same way.
    if (errno != 0 || *end != 0 || value < low || value > high)
    {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool ParseFloat(const std::string& text, float low, float high, float& out)
{
    if (text.empty() || text.size() > 24)
    {
        return false;
    }
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The finite test is what stops "nan", for which both range comparisons are false.
    if (*end != 0 || !std::isfinite(value) || value < low || value > high)
    {
        return false;
    }
    out = value;
    return true;
}

// Accepts 1 to 64 ASCII letters, digits, underscores and dots; the dots allow a path of clips to
// be written as one word.
bool IsClipName(const std::string& text)
{
    if (text.empty() || text.size() > 64)
    {
        return false;
    }
    for (const char c : text)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && c != '_' && c != '.')
        {
            return false;
        }
    }
    return true;
}

// Splits at spaces and tabs and yields no empty words, which lets ParseInputScript look at
// words[0][0] without a further check.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text)
    {
        if (c == ' ' || c == '\t')
        {
            if (!word.empty())
            {
                words.push_back(std::move(word));
                // A moved-from string has unspecified contents, so it is cleared before the next
                // word is collected.
                word.clear();
            }
        }
        else
        {
            word += c;
        }
    }
    if (!word.empty())
    {
        words.push_back(std::move(word));
    }
    return words;
}

bool TakeBound(std::vector<std::string>& words, int32_t& bound);

// "wait text PATH "TEXT" [within SECONDS]": the text is everything between the line's first and
// last double quote, so its spaces count and it may hold quotes of its own; the texts the game
// shows run over lines, so \n stands for a line break.
const char* ParseTextWait(const std::string& line, ScriptEvent& event)
{
    const char* const problem = "wait text needs a clip path and a text in double quotes";
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    // A single quote mark is found by both searches and gives close == open. An empty text in two
    // quotes passes.
    if (open == std::string::npos || close == open)
    {
        return problem;
    }
    const std::vector<std::string> before = SplitWords(line.substr(0, open));
    std::vector<std::string> after = SplitWords(line.substr(close + 1));
    // The five words are frame, its number, wait, text and the clip path.
    if (before.size() != 5 || !IsClipName(before[4]))
    {
        return problem;
    }
    event.value = kDefaultBound;
    if (!after.empty())
    {
        // The extra first word gives TakeBound something to leave behind. For "within 5" the three
        // words shrink to one and the bound is 5; for "foo 5" TakeBound succeeds without removing
        // anything, and the size of 3 exposes the stray words.
        after.insert(after.begin(), "wait");
        if (after.size() != 3 || !TakeBound(after, event.value) || after.size() != 1)
        {
            return after.size() == 3 && after[1] == "within" ? "within needs seconds (1 to 86400)" : problem;
        }
    }
    event.kind = ScriptEvent::kWait;
    event.a = kScriptWaitText;
    event.name = before[4];
    // A line break is written \n, a backslash \\.
    const std::string quoted = line.substr(open + 1, close - open - 1);
    // Read once from left to right, so an escaped backslash followed by n gives a backslash and
    // the letter n, not a line break. A backslash before another character stays as written.
    for (std::size_t i = 0; i < quoted.size(); ++i)
    {
        const char next = i + 1 < quoted.size() ? quoted[i + 1] : 0;
        if (quoted[i] == '\\' && (next == 'n' || next == '\\'))
        {
            event.text += next == 'n' ? '\n' : '\\';
            ++i;
        }
        else
        {
            event.text += quoted[i];
        }
    }
    return nullptr;
}

// "within SECONDS" at the end of a wait or clip line: drops the two words and sets the bound.
bool TakeBound(std::vector<std::string>& words, int32_t& bound)
{
    bound = kDefaultBound;
    // No "within" is not an error: the default bound stands and the words are left as they are.
    // False is returned only for a number that is malformed or out of range.
    if (words.size() < 2 || words[words.size() - 2] != "within")
    {
        return true;
    }
    if (!ParseInt(words.back(), 1, kMaxBound, bound))
    {
        return false;
    }
    words.resize(words.size() - 2);
    return true;
}

// Reads one line's words into the script; the problem in words otherwise.
const char* ParseLine(std::vector<std::string> words, const std::string& line, InputScript& script, uint32_t& lastFrame)
{
    // Settings and not events: they belong to the whole script wherever they stand in it, and a
    // later line replaces an earlier one.
    if (words[0] == "frametime")
    {
        return words.size() == 2 && ParseFloat(words[1], 0.0001f, 10.0f, script.frameTime) ? nullptr
                                                                                           : "frametime needs seconds (0.0001 to 10)";
    }
    if (words[0] == "size")
    {
        return words.size() == 3 && ParseInt(words[1], 1, 65535, script.width) && ParseInt(words[2], 1, 65535, script.height)
                   ? nullptr
                   : "size needs a width and a height (1 to 65535)";
    }
    if (words[0] != "frame")
    {
        return "unknown line";
    }
    int32_t frame = 0;
    if (words.size() < 3 || !ParseInt(words[1], 1, kMaxFrame, frame))
    {
        return "frame needs a number (1 to 100000000) and an event";
    }
    // Equal numbers are fine and run in file order. Going back is refused because BeginFrame stops
    // at the first event that is not yet due, which would hold up an earlier one listed after it.
    if (static_cast<uint32_t>(frame) < lastFrame)
    {
        return "frame numbers go back";
    }
    lastFrame = static_cast<uint32_t>(frame);
    ScriptEvent event;
    event.frame = static_cast<uint32_t>(frame);
    // Handled from the raw line, since splitting it into words would lose the spaces inside the
    // quotes.
    if (words[2] == "wait" && words.size() > 3 && words[3] == "text")
    {
        if (const char* problem = ParseTextWait(line, event))
        {
            return problem;
        }
        script.events.push_back(event);
        return nullptr;
    }
    // The bound is taken off before the arguments are counted: "frame 10 wait screen 3 within 60"
    // leaves two arguments, screen and 3, and a value of 60. Other events do not know "within", so
    // there its words count as arguments.
    const bool bounded = words[2] == "wait" || (words[2] == "pointer" && words.size() > 3 && words[3] == "clip");
    if (bounded && !TakeBound(words, event.value))
    {
        return "within needs seconds (1 to 86400)";
    }
    const std::string& what = words[2];
    const std::size_t count = words.size() - 3;
    const auto arg = [&](std::size_t i) -> const std::string& { return words[3 + i]; };
    const auto upDown = [&](const std::string& word, bool& down) {
        down = word == "down";
        return down || word == "up";
    };
    if (what == "key")
    {
        event.kind = ScriptEvent::kKey;
        bool extended = false;
        if (count != 2 || !upDown(arg(0), event.down))
        {
            return "key needs down or up and a key name";
        }
        event.a = VirtualKeyOfName(arg(1), extended);
        event.b = extended ? 1 : 0;
        if (event.a < 0)
        {
            return "unknown key name";
        }
    }
    else if (what == "button")
    {
        event.kind = ScriptEvent::kButton;
        if (count != 2 || !upDown(arg(0), event.down))
        {
            return "button needs down or up and left, middle or right";
        }
        const std::string& button = arg(1);
        // The numbers are those IsMouseButtonHeld takes, and they index the message tables in
        // Apply.
        event.a = button == "left" ? 0 : button == "middle" ? 1 : button == "right" ? 2 : -1;
        if (event.a < 0)
        {
            return "unknown button";
        }
    }
    else if (what == "wheel")
    {
        event.kind = ScriptEvent::kWheel;
        if (count != 1 || !ParseInt(arg(0), -32768, 32767, event.a))
        {
            return "wheel needs units (-32768 to 32767)";
        }
    }
    else if (what == "pointer" && count >= 1 && arg(0) == "tile")
    {
        event.kind = ScriptEvent::kPointerTile;
        if (count != 2 || !ParseInt(arg(1), 0, 65535, event.a))
        {
            return "pointer tile needs a tile index (0 to 65535)";
        }
    }
    else if (what == "pointer" && count >= 1 && arg(0) == "clip")
    {
        event.kind = ScriptEvent::kPointerClip;
        if (count != 2 || !IsClipName(arg(1)))
        {
            return "pointer clip needs a clip name (letters, digits, _ and ., at most 64)";
        }
        event.name = arg(1);
    }
    else if (what == "wait" && count >= 1 && arg(0) == "frame")
    {
        event.kind = ScriptEvent::kWait;
        event.a = kScriptWaitFrame;
        if (count != 3 || !IsClipName(arg(1)) || !IsClipName(arg(2)))
        {
            return "wait frame needs a clip path and a frame label";
        }
        event.name = arg(1);
        event.text = arg(2);
    }
    else if (what == "wait")
    {
        event.kind = ScriptEvent::kWait;
        // A word matches only with its exact number of arguments, so "wait turn now" ends as -1
        // and is refused.
        event.a = count == 1 && arg(0) == "turn"   ? kScriptWaitTurn
                  : count == 1 && arg(0) == "idle" ? kScriptWaitIdle
                  : count == 1 && arg(0) == "full" ? kScriptWaitRoomFull
                  : count == 1 && arg(0) == "online" ? kScriptWaitRoomOnline
                  : count == 1 && arg(0) == "room" ? kScriptWaitSeatedInRoom
                  : count == 1 && arg(0) == "ready" ? kScriptWaitOthersReady
                  : count == 1 && arg(0) == "start" ? kScriptWaitMatchStart
                  : count == 1 && arg(0) == "rematch" ? kScriptWaitRematchAsked
                  : count == 2 && arg(0) == "screen" ? kScriptWaitScreen
                                                     : -1;
        if (event.a < 0)
        {
            return "wait needs turn, idle, full, online, room, ready, start, rematch or screen and a number";
        }
        if (event.a == kScriptWaitScreen && !ParseInt(arg(1), 0, kLastScreen, event.b))
        {
            return "wait screen needs a menu screen (0 to 21)";
        }
    }
    else if (what == "pointer")
    {
        // The tile and clip forms are tested further up; if this branch came first, it would try
        // to read those words as an x coordinate.
        event.kind = ScriptEvent::kPointer;
        if (count != 2 || !ParseInt(arg(0), -65535, 65535, event.a) || !ParseInt(arg(1), -65535, 65535, event.b))
        {
            return "pointer needs x and y (-65535 to 65535)";
        }
    }
    else if (what == "focus")
    {
        event.kind = ScriptEvent::kFocus;
        // Anything but "in" counts as out here, and the next test then insists that the word
        // really is "out".
        event.down = count == 1 && arg(0) == "in";
        if (count != 1 || (!event.down && arg(0) != "out"))
        {
            return "focus needs in or out";
        }
    }
    else if (what == "char")
    {
        event.kind = ScriptEvent::kCharacter;
        if (count != 1 || !ParseInt(arg(0), 0, 65535, event.a))
        {
            return "char needs a UTF-16 unit (0 to 65535)";
        }
    }
    else if (what == "pad")
    {
        if (count < 2 || !ParseInt(arg(0), 0, 3, event.a))
        {
            return "pad needs an index (0 to 3) and an event";
        }
        // The position in this list is the axis number that Apply switches on. The two triggers
        // must stay first, because an axis below 2 is given the byte range.
        static const char* const kAxes[] = {"lefttrigger", "righttrigger", "leftx", "lefty", "rightx", "righty"};
        const std::string& padEvent = arg(1);
        // With a stray extra word this does not match, and the line ends in the axis branch as an
        // unknown pad event.
        if ((padEvent == "connect" || padEvent == "disconnect") && count == 2)
        {
            event.kind = ScriptEvent::kPadConnect;
            event.down = padEvent == "connect";
        }
        else if (padEvent == "buttons" && count == 3)
        {
            event.kind = ScriptEvent::kPadButtons;
            if (!ParseInt(arg(2), 0, 65535, event.b))
            {
                return "pad buttons needs a button word (0 to 65535)";
            }
        }
        else
        {
            event.kind = ScriptEvent::kPadAxis;
            event.b = -1;
            for (int32_t i = 0; i < 6; ++i)
            {
                if (padEvent == kAxes[i])
                {
                    event.b = i;
                }
            }
            if (event.b < 0 || count != 3)
            {
                return "unknown pad event";
            }
            const bool trigger = event.b < 2;
            if (!ParseInt(arg(2), trigger ? 0 : -32768, trigger ? 255 : 32767, event.value))
            {
                return trigger ? "trigger needs a byte (0 to 255)" : "stick needs a value (-32768 to 32767)";
            }
        }
    }
    else
    {
        return "unknown event";
    }
    script.events.push_back(event);
    return nullptr;
}
} // namespace

// Returns the virtual key code, or -1 for an unknown name. The extended flag is set only from the
// table and is false in the other cases.
int VirtualKeyOfName(const std::string& name, bool& extended)
{
    extended = false;
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    {
        // The codes of upper-case letters and digits equal their ASCII values, so "A" gives 65; a
        // lower-case "a" is not a key name.
        return name[0];
    }
    if (name.size() == 7 && name.compare(0, 6, "Numpad") == 0 && name[6] >= '0' && name[6] <= '9')
    {
        // "Numpad7" gives 103.
        return 96 + (name[6] - '0');
    }
    if ((name.size() == 2 || name.size() == 3) && name[0] == 'F')
    {
        int32_t n = 0;
        // F1 gives 112 and F12 gives 123. The test for a leading zero keeps "F01" from passing as
        // F1.
        if (ParseInt(name.substr(1), 1, 12, n) && name[1] != '0')
        {
            return 111 + n;
        }
    }
    for (const KeyName& entry : kKeyNames)
    {
        if (name == entry.name)
        {
            extended = entry.extended;
            return entry.key;
        }
    }
    return -1;
}

// Builds the script aside and moves it to out only when the last line has been read, so a failure
// leaves out as it was and puts "name:line: problem" into error.
bool ParseInputScript(const char* data, std::size_t size, const char* name, InputScript& out, std::string& error)
{
    InputScript script;
    uint32_t lastFrame = 0;
    std::size_t line = 0;
    std::size_t position = 0;
    const auto fail = [&](const char* what) {
        error = std::string(name) + ":" + std::to_string(line) + ": " + what;
        return false;
    };
    while (position < size)
    {
        ++line;
        if (line > kMaxLines)
        {
            return fail("too many lines");
        }
        std::size_t end = position;
        while (end < size && data[end] != '\n')
        {
            ++end;
        }
        std::string text(data + position, end - position);
        // Steps over the line break. A last line without one leaves position at size + 1, which
        // ends the loop too.
        position = end + 1;
        // Accepts files with CR LF line ends; the CR goes before the length is checked, so it does
        // not count.
        if (!text.empty() && text.back() == '\r')
        {
            text.pop_back();
        }
        if (text.size() > kMaxLineLength)
        {
            return fail("line too long");
        }
        // The number parsers work on C strings and would stop at a zero byte, taking a word with
        // something hidden behind it as valid.
        if (text.find('\0') != std::string::npos)
        {
            return fail("zero byte");
        }
        std::vector<std::string> words = SplitWords(text);
        if (words.empty() || words[0][0] == '#')
        {
            continue;
        }
        const std::size_t before = script.events.size();
        if (const char* problem = ParseLine(std::move(words), text, script, lastFrame))
        {
            return fail(problem);
        }
        // Settings lines add no event; without this comparison such a line would overwrite the
        // line number of the event before it.
        if (script.events.size() > before)
        {
            script.events.back().line = static_cast<uint32_t>(line);
        }
    }
    script.name = name;
    out = std::move(script);
    return true;
}

bool LoadInputScript(const char* path, InputScript& out, std::string& error)
{
    // Opened without waiting, so a pipe or a device in the script's place cannot hold the start.
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
    {
        error = std::string(path) + ":0: cannot open";
        return false;
    }
    struct stat status;
    // Asked of the open descriptor and not of the path, so the file that was checked is the file
    // that gets read.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(descriptor);
        error = std::string(path) + ":0: not a regular file";
        return false;
    }
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (file == nullptr)
    {
        ::close(descriptor);
        error = std::string(path) + ":0: cannot open";
        return false;
    }
    std::string data;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    {
        data.append(buffer, read);
        // Checked while reading, so a file that grows meanwhile is stopped too, at most one buffer
        // past the limit.
        if (data.size() > kMaxFileSize)
        {
            std::fclose(file);
            error = std::string(path) + ":0: larger than 4 MB";
            return false;
        }
    }
    // fread returns 0 both at the end and on an error, so the stream is asked which it was before
    // it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        error = std::string(path) + ":0: cannot read";
        return false;
    }
    return ParseInputScript(data.data(), data.size(), path, out, error);
}

// The pointer starts in the middle of the script's screen size. Two clocks are kept apart: m_clock
// is the simulated time shared with the timers, while m_boundClock measures real seconds for the
// bounds of waits.
ScriptedInput::ScriptedInput(InputScript script, Window* window)
    : m_script(std::move(script)), m_window(window), m_clock(std::make_shared<double>(0.0)),
      m_boundClock(SteadySeconds), m_x(m_script.width / 2), m_y(m_script.height / 2)
{
    if (m_window != nullptr)
    {
        // Held here, weakly by the window: it ends with this source, whichever goes first.
        m_focusFilter = MakeDelegate(this, &ScriptedInput::OnWindowMessage);
        m_window->AddListener(m_focusFilter);
    }
}

void ScriptedInput::OnWindowMessage(WindowMessage& message)
{
    // Marks activation messages from elsewhere as handled, so that switching windows during a run
    // does not disturb the script; m_sendingFocus lets the script's own focus events pass.
    if (message.GetMessage() == kWindowMessageActivate && !m_sendingFocus)
    {
        message.SetHandled();
    }
}

void ScriptedInput::Append(const InputScript& more)
{
    // Frame numbers of the added script count from the current frame: its frame 5, appended at
    // frame 100, becomes 105. The events go to the end of the list, so they also wait for whatever
    // is still pending before them. The added script's frame time and size are not taken over.
    for (ScriptEvent event : more.events)
    {
        event.frame += m_frame;
        m_script.events.push_back(std::move(event));
    }
}

void ScriptedInput::BeginFrame()
{
    // After a failure neither the clock nor the script moves any further.
    if (HasFailed())
    {
        return;
    }
    ++m_ticks;
    // The first call leaves the clock where it is, so the nth call has added n - 1 frame times.
    // Calls spent in a wait count as well: the game's time runs on while the script stands still.
    if (m_ticks > 1)
    {
        *m_clock += static_cast<double>(m_script.frameTime);
    }
    // A wait holds the script's own frame count until it is over.
    if (!m_waiting)
    {
        ++m_frame;
    }
    m_waiting = false;
    // Runs every due event in list order within one call. If a wait at frame 10 is held for 50
    // calls, an event at frame 12 comes two calls after the wait ends, however long it took.
    while (!HasFailed() && m_next < m_script.events.size() && m_script.events[m_next].frame <= m_frame)
    {
        const ScriptEvent& event = m_script.events[m_next];
        if (!IsReady(event))
        {
            // IsReady also returns false when it has just failed the script, which is not a wait.
            m_waiting = !HasFailed();
            return;
        }
        // Cleared so that the next wait measures its bound from its own start.
        m_waitStarted = false;
        Apply(event);
        ++m_next;
    }
}

bool ScriptedInput::IsReady(const ScriptEvent& event)
{
    // Without a host there is nobody to ask: waits are over at once, and a clip target goes on to
    // Apply, which counts it as missed.
    if (m_host == nullptr || (event.kind != ScriptEvent::kWait && event.kind != ScriptEvent::kPointerClip))
    {
        return true;
    }
    bool ready = false;
    if (event.kind == ScriptEvent::kPointerClip)
    {
        // A clip that does not exist fails the script straight away; only one that exists but has
        // no point to aim at yet is worth waiting for.
        if (!m_host->HasClip(event.name))
        {
            Fail(event, "no interface has a clip " + event.name);
            return false;
        }
        int32_t x = 0;
        int32_t y = 0;
        ready = m_host->FindClipPoint(event.name, x, y);
    }
    else if (event.a == kScriptWaitScreen)
    {
        ready = m_host->IsScreenShown(event.b);
    }
    else if (event.a == kScriptWaitText)
    {
        // Filled by the host with what the clip shows instead, for use in the error text.
        m_heldText.clear();
        ready = m_host->IsClipText(event.name, event.text, m_heldText);
    }
    else if (event.a == kScriptWaitFrame)
    {
        ready = m_host->IsClipOnFrame(event.name, event.text);
    }
    else
    {
        ready = m_host->IsConditionMet(static_cast<InputScriptCondition>(event.a));
    }
    if (ready)
    {
        return true;
    }
    const double now = m_boundClock();
    // The bound runs from the first check that finds the condition unmet.
    if (!m_waitStarted)
    {
        m_waitStarted = true;
        m_waitStart = now;
    }
    // Reached only when the condition is unmet, so one that comes true on a late check still
    // succeeds. With a bound of 5, exactly 5 seconds is still in time.
    if (now - m_waitStart > static_cast<double>(event.value))
    {
        // The clip case is tested first because such an event holds no wait condition in a. The
        // last text belongs to kScriptWaitIdle, the one condition not named before it.
        const std::string what = event.kind == ScriptEvent::kPointerClip ? "clip " + event.name + " not shown"
                                 : event.a == kScriptWaitScreen          ? "menu screen " + std::to_string(event.b) + " not shown"
                                 : event.a == kScriptWaitText ? "clip " + event.name + " does not show \"" + event.text +
                                                                    "\" (it holds \"" + m_heldText + "\")"
                                 : event.a == kScriptWaitFrame ? "clip " + event.name + " not on frame " + event.text
                                 : event.a == kScriptWaitTurn            ? "no turn of a local player"
                                 : event.a == kScriptWaitRoomFull        ? "no full room"
                                 : event.a == kScriptWaitRoomOnline      ? "no online game room"
                                 : event.a == kScriptWaitSeatedInRoom    ? "no seat in an online game room"
                                 : event.a == kScriptWaitOthersReady     ? "the other players were not ready"
                                 : event.a == kScriptWaitMatchStart      ? "no online match started"
                                 : event.a == kScriptWaitRematchAsked    ? "the other players asked no rematch"
                                                                         : "the game did not read input again";
        const std::string state = m_host->DescribeState();
        const std::string shown = state.empty() ? std::string() : " (" + state + ")";
        Fail(event, what + " within " + std::to_string(event.value) + " s" + shown);
    }
    return false;
}

// Gives the error the same "name:line: problem" form as the parser's.
void ScriptedInput::Fail(const ScriptEvent& event, const std::string& what)
{
    m_error = m_script.name + ":" + std::to_string(event.line) + ": " + what;
}

void ScriptedInput::Apply(const ScriptEvent& event)
{
    switch (event.kind)
    {
    case ScriptEvent::kKey:
    {
        // Set before the message goes out, so a handler that asks IsKeyHeld already sees the new
        // state.
        m_keys[event.a & 0xFF] = event.down;
        // Laid out as in a Win32 key message: a repeat count of 1 in the low bits, then the
        // extended flag, and on release the bits for "was down" and "released".
        intptr_t lParam = 1;
        if (event.b != 0)
        {
            lParam |= kKeyExtended;
        }
        if (!event.down)
        {
            lParam |= kKeyWasDown | kKeyReleased;
        }
        Window::Dispatch(m_window, event.down ? kWindowMessageKeyDown : kWindowMessageKeyUp,
                         static_cast<uintptr_t>(event.a), lParam);
        break;
    }
    case ScriptEvent::kButton:
    {
        static const uint32_t kDown[3] = {kWindowMessageLeftButtonDown, kWindowMessageMiddleButtonDown,
                                          kWindowMessageRightButtonDown};
        static const uint32_t kUp[3] = {kWindowMessageLeftButtonUp, kWindowMessageMiddleButtonUp, kWindowMessageRightButtonUp};
        m_buttons[event.a] = event.down;
        // The message carries the current pointer position, so a script has to move the pointer
        // before the click.
        Window::Dispatch(m_window, event.down ? kDown[event.a] : kUp[event.a], 0, MakePointParam(m_x, m_y));
        break;
    }
    case ScriptEvent::kWheel:
        // The amount travels in the upper 16 bits: -120 becomes 0xFF88 and then 0xFF880000.
        // Without the cast to 16 bits, a negative amount would also set bits above them.
        Window::Dispatch(m_window, kWindowMessageMouseWheel,
                         static_cast<uintptr_t>(static_cast<uint16_t>(event.a)) << 16, MakePointParam(m_x, m_y));
        break;
    case ScriptEvent::kPointer:
        // Moving the pointer sends no message; the new place shows through GetPointer and in later
        // button and wheel messages.
        m_x = event.a;
        m_y = event.b;
        break;
    case ScriptEvent::kWait:
        // IsReady has done the waiting, so nothing is left to do.
        break;
    case ScriptEvent::kPointerTile:
    case ScriptEvent::kPointerClip:
    {
        int32_t x = 0;
        int32_t y = 0;
        // IsReady does not keep the point it found, so a clip is asked for again. A tile is not
        // waited for: if it cannot be found now, the miss is counted, the pointer stays put and
        // the script goes on.
        const bool found = m_host != nullptr && (event.kind == ScriptEvent::kPointerTile
                                                     ? m_host->FindTilePoint(event.a, x, y)
                                                     : m_host->FindClipPoint(event.name, x, y));
        if (!found)
        {
            ++m_missedTargets;
            break;
        }
        m_x = x;
        m_y = y;
        break;
    }
    case ScriptEvent::kFocus:
        // Raised only around the dispatch, so that OnWindowMessage holds back other activation
        // messages again right after it.
        m_sendingFocus = true;
        Window::Dispatch(m_window, kWindowMessageActivate, event.down ? kWindowActive : kWindowInactive, 0);
        m_sendingFocus = false;
        break;
    case ScriptEvent::kCharacter:
        Window::Dispatch(m_window, kWindowMessageChar, static_cast<uintptr_t>(event.a), 1);
        break;
    case ScriptEvent::kPadConnect:
        // Button and axis events are stored even for an absent pad and show up once it connects.
        // Disconnecting clears them, so the pad comes back with nothing pressed.
        m_padPresent[event.a] = event.down;
        if (!event.down)
        {
            m_pads[event.a] = PadState();
        }
        break;
    case ScriptEvent::kPadButtons:
        // Replaces the whole word: to add B (0x2000) while A (0x1000) is held, the script writes
        // 0x3000.
        m_pads[event.a].buttons = static_cast<uint16_t>(event.b);
        break;
    case ScriptEvent::kPadAxis:
    {
        PadState& pad = m_pads[event.a];
        // The cases follow the order of kAxes in ParseLine, whose range checks guarantee that the
        // casts below lose nothing.
        switch (event.b)
        {
        case 0:
            pad.leftTrigger = static_cast<uint8_t>(event.value);
            break;
        case 1:
            pad.rightTrigger = static_cast<uint8_t>(event.value);
            break;
        case 2:
            pad.leftX = static_cast<int16_t>(event.value);
            break;
        case 3:
            pad.leftY = static_cast<int16_t>(event.value);
            break;
        case 4:
            pad.rightX = static_cast<int16_t>(event.value);
            break;
        default:
            pad.rightY = static_cast<int16_t>(event.value);
            break;
        }
        break;
    }
    }
}

bool ScriptedInput::IsKeyHeld(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < 256 && m_keys[virtualKey];
}

bool ScriptedInput::IsMouseButtonHeld(int button)
{
    return button >= 0 && button < 3 && m_buttons[button];
}

bool ScriptedInput::GetPointer(const Window*, int& x, int& y, int& width, int& height)
{
    // The size comes from the script and not from the window, so a script's coordinates mean the
    // same whatever size the real window has.
    x = m_x;
    y = m_y;
    width = m_script.width;
    height = m_script.height;
    return true;
}

void ScriptedInput::SetPointer(const Window*, int x, int y)
{
    // The game's own pointer moves count too: the script's next click lands here unless it moves
    // the pointer first.
    m_x = x;
    m_y = y;
}

bool ScriptedInput::GetPadState(uint32_t index, PadState& out)
{
    // On false, out is left as it was.
    if (index >= 4 || !m_padPresent[index])
    {
        return false;
    }
    out = m_pads[index];
    return true;
}

Timer* ScriptedInput::CreateTimer()
{
    // Timers made here share one clock and so agree on the time. No reference to the timer is
    // kept; it belongs to the caller.
    return new ScriptTimer(m_clock);
}

void* ScriptedInput::LoadCursor(uint32_t resourceId)
{
    // The handle is the address of a separately allocated copy of the id, so it stays valid when
    // the vector grows. Each call makes a new handle, even for an id loaded before, and no image
    // is read.
    m_cursors.push_back(std::make_unique<uint32_t>(resourceId));
    return m_cursors.back().get();
}

void ScriptedInput::ShowCursor(void* cursor)
{
    // Just recorded, with nothing sent to the system. The count goes up on every call, whether or
    // not the cursor changed.
    m_shown = cursor;
    ++m_showCount;
}
