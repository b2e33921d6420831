/*
 * Turns the calls made on screens, button listeners and a menu movie into lines of text, so that a
 * test can compare a whole sequence with one list of strings. CountingScreen and ClipRecorder
 * write into a log the test passes in and keep a plain pointer to it, so the log has to outlive
 * their use. RecordingMenuView keeps its own list, whose address can serve as a screen's log when
 * the order between screen and movie matters. Take empties that list and so divides a test into
 * steps. The view's answers come from public fields that the test sets beforehand.
 */
#pragma once
// Screens that only count what the screen manager does with them, for the tests of anything that
// switches screens.

#include "Core/Delegate.h"
#include "Core/WideString.h"
#include "ui/ScreenManager.h"

#include <map>
#include <string>
#include <vector>

class CountingScreen final : public Screen
{
public:
    CountingScreen(ScreenId id, std::vector<std::string>* log) : m_id(id), m_log(log) {}

    void Enter() override { Note("Enter"); }
    void Leave() override { Note("Leave"); }
    void Update() override
    {
        // Counted apart from the log, so a screen built with a null log can still tell how often
        // it was updated.
        ++updates;
        Note("Update");
    }

    int updates = 0;

private:
    // Writes the call and the screen's id, as "Update 13" for id 13. A null log is allowed and
    // drops the line.
    void Note(const char* what)
    {
        if (m_log != nullptr)
        {
            m_log->push_back(std::string(what) + " " + std::to_string(m_id));
        }
    }

    ScreenId m_id;
    std::vector<std::string>* m_log;
};

// Every slot gets a counting screen, so that every switch is taken.
inline void FillCountingScreens(ScreenManager& screens, std::vector<std::string>* log = nullptr)
{
    for (int32_t id = 0; id < kScreenCount; ++id)
    {
        // Each screen carries the id of its slot, so the log lines show which slot was entered or
        // left.
        screens.SetScreen(static_cast<ScreenId>(id),
                          SharedPtr<Screen>(new CountingScreen(static_cast<ScreenId>(id), log)));
    }
}

// A button listener that writes "<name> <clip>" for each emission into a shared log.
class ClipRecorder
{
public:
    ClipRecorder(const char* name, std::vector<std::string>* log) : m_name(name), m_log(log) {}

    // Writes through the log without a null check, unlike CountingScreen, so a recorder needs a
    // real log.
    void Heard(const String& clip) { m_log->push_back(m_name + " " + clip.Text()); }

    // Bound to this very object. A copied recorder would share the listener and its lines would
    // still go to the original, and the recorder must live as long as anything can call the
    // listener.
    SharedPtr<Delegate<void(const String&)>> listener = MakeDelegate(this, &ClipRecorder::Heard);

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A menu view that writes every call it takes as one line: `goto Label`, `path = value`,
// `path("a")`, `get path`, `advance 0`, `viewport ...`, `display`. Paths listed in `available`
// exist; variables set are read back.
class RecordingMenuView final : public MenuView
{
public:
    static std::string Describe(const GFxValue& value)
    {
        switch (value.GetType())
        {
        case GFxValue::VT_Undefined:
            return "undefined";
        case GFxValue::VT_Boolean:
            return value.GetBool() ? "true" : "false";
        case GFxValue::VT_Number:
        {
            // to_string gives six decimals, and the trim stops at the point: 0.25 goes from
            // "0.250000" to "0.25", 10 from "10.000000" to "10." and, with the point dropped,
            // "10".
            std::string text = std::to_string(value.GetNumber());
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.')
            {
                text.pop_back();
            }
            return text;
        }
        case GFxValue::VT_String:
            return "\"" + std::string(value.GetString()) + "\"";
        // The u prefix keeps a wide text apart from a narrow one with the same letters.
        case GFxValue::VT_StringW:
            return "u\"" + std::string(WideToUtf8(WideString(value.GetStringW())).Text()) + "\"";
        }
        return "?";
    }

    bool GotoLabeledFrame(const char* label) override
    {
        calls.push_back(std::string("goto ") + label);
        return true;
    }
    // Answers from the list without adding a line, so a test sees what was done after the check
    // but not the check itself.
    bool IsAvailable(const char* path) override
    {
        for (const std::string& name : available)
        {
            if (name == path)
            {
                return true;
            }
        }
        return false;
    }
    // Accepts a path whether or not it is in `available`, and keeps the value for a later
    // GetVariable.
    bool SetVariable(const char* path, const GFxValue& value) override
    {
        calls.push_back(std::string(path) + " = " + Describe(value));
        variables[path] = value;
        return true;
    }
    // The line is written even on a miss, where `value` stays untouched and the result is false.
    bool GetVariable(GFxValue* value, const char* path) override
    {
        calls.push_back(std::string("get ") + path);
        auto found = variables.find(path);
        if (found == variables.end())
        {
            return false;
        }
        *value = found->second;
        return true;
    }
    // Reports success but runs nothing: a call such as gotoAndStop changes no stored variable.
    bool Invoke(const char* path, const GFxValue* args, unsigned count) override
    {
        std::string line = std::string(path) + "(";
        for (unsigned i = 0; i < count; ++i)
        {
            line += (i > 0 ? ", " : "") + Describe(args[i]);
        }
        calls.push_back(line + ")");
        return true;
    }
    void Advance(float seconds) override { calls.push_back("advance " + Describe(GFxValue(double(seconds)))); }
    void Display() override { calls.push_back("display"); }
    void SetViewport(const GViewport& v) override
    {
        calls.push_back("viewport " + std::to_string(v.bufferWidth) + "x" + std::to_string(v.bufferHeight) + " " +
                        std::to_string(v.left) + "," + std::to_string(v.top) + "," + std::to_string(v.width) + "," +
                        std::to_string(v.height) + " scissor " + std::to_string(v.scissorWidth) + "x" +
                        std::to_string(v.scissorHeight) + " scale " + Describe(GFxValue(double(v.scale))) +
                        " aspect " + Describe(GFxValue(double(v.aspectRatio))) + " flags " +
                        std::to_string(v.flags));
    }
    bool HitTest(float, float, int kind) override
    {
        calls.push_back("hit " + std::to_string(kind));
        return hit;
    }
    // Hands out the field's address, so a change to `widescreen` takes effect on the next read.
    // The pointer is untyped, so the field's type must match what the reader expects.
    const void* GetUserData() const override { return &widescreen; }
    GFxMovieView* GetMovie() const override { return nullptr; }

    // The calls since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        // The swap empties the list but keeps the same vector object, so a screen that logs into
        // `calls` by address goes on working after a Take.
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    std::vector<std::string> available;
    std::map<std::string, GFxValue> variables;
    int32_t widescreen = 1;
    bool hit = false;
};
