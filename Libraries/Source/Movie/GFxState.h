#pragma once
// States installed on a loader, a movie definition or a view. A lookup asks the view first, then
// its definition, then the loader the definition came from.

#include "Core/SharedPtr.h"
#include "Core/WideString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class GFxMovieView;

enum GFxStateKind : int
{
    GFxState_RenderConfig = 1,
    GFxState_Translator = 3,
    GFxState_Log = 4,
    GFxState_ActionControl = 6,
    GFxState_FSCommandHandler = 8,
    GFxState_FileOpener = 10,
    GFxState_FontLib = 18,
    GFxState_FontMap = 20,
    GFxState_ZlibSupport = 29,
    GFxState_ScriptDeadline = 40,
};

class GFxState
{
public:
    explicit GFxState(GFxStateKind kind) : m_kind(kind) {}
    virtual ~GFxState() = default;
    GFxState(const GFxState&) = delete;
    GFxState& operator=(const GFxState&) = delete;

    GFxStateKind GetStateType() const { return m_kind; }

private:
    GFxStateKind m_kind;
};

// Gives the display text of every text field.
class GFxTranslator : public GFxState
{
public:
    GFxTranslator() : GFxState(GFxState_Translator) {}
    virtual uint32_t GetCaps() const { return 0; }
    // True when the key was handled and result holds the display text; otherwise the key itself
    // is shown.
    virtual bool Translate(WideString& result, const char16_t* key) = 0;
};

// Receives the movie's diagnostic lines (without a line end). Without a log installed anywhere
// the lines go to standard error.
class GFxLog : public GFxState
{
public:
    GFxLog() : GFxState(GFxState_Log) {}
    virtual void LogMessage(const char* line) = 0;
};

// Receives the commands of button clips and scripts, synchronously, inside the view call that
// raised them.
class GFxFSCommandHandler : public GFxState
{
public:
    GFxFSCommandHandler() : GFxState(GFxState_FSCommandHandler) {}
    virtual void Callback(GFxMovieView* movie, const char* command, const char* argument) = 0;
};

class GFxActionControl : public GFxState
{
public:
    explicit GFxActionControl(uint32_t flags) : GFxState(GFxState_ActionControl), m_flags(flags) {}
    uint32_t GetActionFlags() const { return m_flags; }

private:
    uint32_t m_flags;
};

// How much processor time one call into a movie's script may take (the frame scripts of one
// Advance together count as one call), besides its instruction budget: it stops work the budget
// cannot count. Time the program spends in a command the script sent does not count. A view reads
// it when it starts its script; without one, kMovieScriptDeadline on the thread's processor clock.
class GFxScriptDeadline : public GFxState
{
public:
    // The clock gives seconds, increasing; empty for the thread's processor clock.
    explicit GFxScriptDeadline(double seconds, std::function<double()> clock = {})
        : GFxState(GFxState_ScriptDeadline), m_seconds(seconds), m_clock(std::move(clock))
    {
    }
    double GetSeconds() const { return m_seconds; }
    const std::function<double()>& GetClock() const { return m_clock; }

private:
    double m_seconds;
    std::function<double()> m_clock;
};

// Reads a whole movie file. The stock opener reads from disk, taking "\" as a folder separator.
class GFxFileOpener : public GFxState
{
public:
    GFxFileOpener() : GFxState(GFxState_FileOpener) {}
    // False when the file cannot be read or is larger than maxSize bytes.
    virtual bool ReadFile(const char* path, size_t maxSize, std::vector<uint8_t>& bytes);
};

class GFxStateBag
{
public:
    GFxStateBag() = default;
    explicit GFxStateBag(const SharedPtr<GFxStateBag>& parent) : m_parent(parent) {}
    GFxStateBag(const GFxStateBag&) = delete;
    GFxStateBag& operator=(const GFxStateBag&) = delete;

    // An empty state removes the kind from this bag.
    void SetState(GFxStateKind kind, const SharedPtr<GFxState>& state);
    // This bag's own state, else its parent's; null when none has it.
    GFxState* GetState(GFxStateKind kind) const;
    // The same state, held: it lives on if it is taken out of the bag while it is being used.
    SharedPtr<GFxState> HoldState(GFxStateKind kind) const;

private:
    struct Entry
    {
        GFxStateKind kind;
        SharedPtr<GFxState> state;
    };
    const Entry* FindEntry(GFxStateKind kind) const;

    std::vector<Entry> m_states;
    SharedPtr<GFxStateBag> m_parent;
};

// One diagnostic line through the log found in the bag, else to standard error.
void WriteMovieLog(const GFxStateBag& bag, const std::string& line);
