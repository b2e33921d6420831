// An input source played from a script of timed lines, for tests and for driving the game by hand:
//
//   frametime 0.05            seconds a frame takes on the script's clock (default 1/60)
//   size 800 600              the client area the pointer is measured against (default 640 480)
//   frame 12 key down Escape  key down|up NAME (see KeyNames)
//   frame 13 button down left button down|up left|middle|right
//   frame 14 wheel 120        one wheel message of n units (120 = one notch)
//   frame 15 pointer 10 20    pointer in client pixels
//   frame 15 pointer tile 37  pointer over a board tile by its index, or over an interface clip
//   frame 15 pointer clip btnEndTurn   by its path or name (the host finds the point; see
//                             InputScriptHost); a clip that is not shown yet is waited for
//   frame 15 wait turn        the script stops until a local player has the turn and the game
//   frame 15 wait idle        reads input (turn), until the game reads input again (idle), or
//   frame 15 wait screen 1    until menu screen N is current, the menus are active and it reads input;
//   frame 15 wait full        until the quick match's room is full and its overlay open, at rest;
//   frame 15 wait online      until this machine's game room is online (its lobby exists);
//   frame 15 wait room        until this machine holds a seat in another's online game room;
//   frame 15 wait ready       until every other seat of the online game room holds a ready player;
//   frame 15 wait start       until an online match has started here;
//   frame 15 wait text txtNow "$6/6  (+6)"   until the shown text field at that path holds the text
//                             as it was set (a text key, or "$" and a literal): all between the
//                             first and the last double quote, spaces kept, \n a line break
//                             and \\ a backslash;
//   frame 15 wait frame storyPopup PirateIntro   until the clip at that path stands on the frame
//                             of that label;
//   frame 15 wait rematch     until every other person of the ended online match has asked a rematch;
//                             frame numbers count only frames the script is not waiting
//   ... within 60             after a wait or a clip: the seconds it may take (default 300),
//                             after which the script fails
//   frame 16 focus out        focus in|out
//   frame 17 char 65          one character message (a UTF-16 unit)
//   frame 18 pad 0 connect    pad I connect|disconnect, pad I buttons WORD,
//                             pad I lefttrigger|righttrigger|leftx|lefty|rightx|righty VALUE
//
// Blank lines and lines starting with # are skipped; frame numbers never go back.
#pragma once

#include "Input/InputPlatform.h"
#include "Render/Window.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ScriptEvent
{
    enum Kind : uint8_t
    {
        kKey,
        kButton,
        kWheel,
        kPointer,
        kFocus,
        kCharacter,
        kPadConnect,
        kPadButtons,
        kPadAxis,
        kWait,
        kPointerTile,
        kPointerClip,
    };
    uint32_t frame = 0;
    Kind kind = kKey;
    bool down = false;  // key, button, focus (in), pad connect
    int32_t a = 0;      // virtual key, button, wheel units, x, character, pad index
    int32_t b = 0;      // extended flag (keys), y, pad axis or button word
    int32_t value = 0;  // pad axis value; seconds a wait or a clip may take
    uint32_t line = 0;  // in the script it was read from
    std::string name;   // clip name or path
    std::string text;   // the text or frame label a wait looks for
};

enum InputScriptCondition : int32_t
{
    kScriptWaitTurn = 0,
    kScriptWaitIdle = 1,
    kScriptWaitScreen = 2,
    kScriptWaitRoomFull = 3,
    kScriptWaitRoomOnline = 4,
    kScriptWaitSeatedInRoom = 5,
    kScriptWaitOthersReady = 6,
    kScriptWaitMatchStart = 7,
    kScriptWaitText = 8,
    kScriptWaitFrame = 9,
    // Every other person in the ended online match has asked a rematch.
    kScriptWaitRematchAsked = 10,
};

// What the game tells a script: whether a wait is over and where a tile or a clip is on screen
// (client pixels). Without a host every wait is over at once and no target is found.
class InputScriptHost
{
public:
    virtual ~InputScriptHost() = default;
    virtual bool IsConditionMet(InputScriptCondition condition) = 0;
    // Menu screen N is current and the menus are active.
    virtual bool IsScreenShown(int32_t) { return true; }
    virtual bool FindTilePoint(int32_t tile, int32_t& x, int32_t& y) = 0;
    virtual bool FindClipPoint(const std::string& clip, int32_t& x, int32_t& y) = 0;
    // Whether any interface has the clip, shown or not: one it lacks is an error in the script.
    virtual bool HasClip(const std::string&) { return true; }
    // The text field at the path, in the topmost shown interface that has the path, is shown and
    // holds the text as it was set; held gets what it holds (empty when nothing is there).
    virtual bool IsClipText(const std::string&, const std::string&, std::string&) { return true; }
    // The clip at the path, in the topmost shown interface that has the path, stands on the frame
    // of that label.
    virtual bool IsClipOnFrame(const std::string&, const std::string&) { return true; }
    // What the game shows when a wait fails, for its error line; empty when there is nothing to say.
    virtual std::string DescribeState() { return std::string(); }
};

// Seconds on a clock that never goes back: what the bounds of waits are measured on.
using ScriptBoundClock = double (*)();

struct InputScript
{
    std::string name;
    float frameTime = 1.0f / 60.0f;
    int32_t width = 640;
    int32_t height = 480;
    std::vector<ScriptEvent> events;
};

// Reads a script; on failure false with "name:line: what" in error. Bounded: lines of at most 256
// characters, at most 100000 lines, numbers in range.
bool ParseInputScript(const char* data, std::size_t size, const char* name, InputScript& out, std::string& error);
// Reads a regular file of at most 4 MB (a pipe or a device is refused, never waited on).
bool LoadInputScript(const char* path, InputScript& out, std::string& error);

// The virtual key of a key name ("Escape", "A", "LeftControl", "NumpadEnter" ...); -1 when unknown.
// extended is set for the keys that carry the extended-key bit.
int VirtualKeyOfName(const std::string& name, bool& extended);

class ScriptedInput final : public InputPlatform
{
public:
    // The script owns the window's focus: the window system's focus changes are kept from the
    // window's other listeners (another window on the desktop taking the focus would silence the
    // script's input), and only the script's focus lines reach them.
    ScriptedInput(InputScript script, Window* window);
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Starts the next frame: the clock moves on by the frame time and the frame's lines take
    // effect, their messages dispatched to the window. The first call starts frame 1.
    void BeginFrame();
    // Script frames: those the script did not spend waiting.
    uint32_t GetFrame() const { return m_frame; }
    bool IsWaiting() const { return m_waiting; }
    void SetHost(InputScriptHost* host) { m_host = host; }
    // Lines to play after those left, their frames counted from the current script frame.
    void Append(const InputScript& more);
    // Pointer targets the host could not place (the pointer stayed where it was).
    uint32_t GetMissedTargets() const { return m_missedTargets; }
    // The script stopped on a clip no interface has or on a wait past its bound: "name:line: what".
    // Nothing is played after it.
    bool HasFailed() const { return !m_error.empty(); }
    const std::string& GetError() const { return m_error; }
    void SetBoundClock(ScriptBoundClock clock) { m_boundClock = clock; }
    // True once every line has been played.
    bool IsFinished() const { return m_next >= m_script.events.size(); }
    double GetClock() const { return *m_clock; }
    void* GetShownCursor() const { return m_shown; }
    int GetShowCount() const { return m_showCount; }

    bool IsKeyHeld(int virtualKey) override;
    bool IsMouseButtonHeld(int button) override;
    bool GetPointer(const Window* window, int& x, int& y, int& width, int& height) override;
    void SetPointer(const Window* window, int x, int y) override;
    bool GetPadState(uint32_t index, PadState& out) override;
    Timer* CreateTimer() override;
    void* LoadCursor(uint32_t resourceId) override;
    void ShowCursor(void* cursor) override;

private:
    void Apply(const ScriptEvent& event);
    // False while the event must wait; sets the error once its bound has passed.
    bool IsReady(const ScriptEvent& event);
    void Fail(const ScriptEvent& event, const std::string& what);
    void OnWindowMessage(WindowMessage& message);

    InputScript m_script;
    Window* m_window;
    std::shared_ptr<double> m_clock;
    uint32_t m_frame = 0;
    uint32_t m_ticks = 0;
    bool m_waiting = false;
    bool m_waitStarted = false;
    // What the text field of a text wait held when last asked, for the failure's line.
    std::string m_heldText;
    double m_waitStart = 0.0;
    ScriptBoundClock m_boundClock;
    std::string m_error;
    InputScriptHost* m_host = nullptr;
    uint32_t m_missedTargets = 0;
    std::size_t m_next = 0;
    bool m_keys[256] = {};
    bool m_buttons[3] = {};
    int m_x;
    int m_y;
    bool m_padPresent[4] = {};
    PadState m_pads[4];
    std::vector<std::unique_ptr<uint32_t>> m_cursors;
    void* m_shown = nullptr;
    int m_showCount = 0;
    bool m_sendingFocus = false;
    WindowMessageListener m_focusFilter;
};
