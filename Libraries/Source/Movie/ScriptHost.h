#pragma once
// The script engine of one view: runs the movie's script in a sandbox of its own (text chunks
// only; no files, processes, debug or module loading; an instruction budget per call and a
// memory cap per movie, which also covers what the view keeps for the movie). A script error or a limit ends that call with one log line naming the
// movie and the function; the view stays usable.

#include "Movie/GFxValue.h"

#include <cstddef>
#include <memory>
#include <string>

class GFxMovieView;
class MovieClip;

constexpr size_t kMovieScriptMemoryCap = 32u << 20;
constexpr long kMovieScriptInstructionBudget = 10'000'000;
// Seconds of processor time one call may take (see GFxScriptDeadline).
constexpr double kMovieScriptDeadline = 0.05;
// The script's first run builds the whole movie once, as it loads: a load's cost, not a frame's.
constexpr double kMovieScriptStartDeadlineFactor = 10.0;

class ScriptHost
{
public:
    explicit ScriptHost(GFxMovieView& view);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Runs the movie script, which defines the symbols and the root timeline.
    void Start(const std::string& script);
    void RunFrameScript(MovieClip& clip, int script);

    // Every script run between these two calls (the frame scripts of one Advance, with whatever
    // they call) draws on one instruction budget, so a chain of frames cannot run without end.
    void BeginSharedBudget();
    void EndSharedBudget();
    bool IsBudgetSpent() const;

    bool IsAvailable(const char* path);
    bool GetVariable(const char* path, GFxValue& value);
    bool SetVariable(const char* path, const GFxValue& value);
    bool SetArray(int type, const char* path, unsigned index, const void* data, unsigned count);
    bool Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count);

    // The clip is going away: its script object no longer reaches it.
    void ReleaseClip(MovieClip& clip);

    // What the view keeps for its movie outside the script engine (symbols, clips, texts) counts
    // against the same cap as the script's own memory. False, with nothing counted, when the
    // bytes do not fit even after a collection.
    bool Hold(size_t bytes);
    void Unhold(size_t bytes);
    // The script's memory and what the view holds.
    size_t GetMemoryInUse() const;

    struct Impl;

private:
    static GFxValue Narrowed(const GFxValue& value);

    std::unique_ptr<Impl> m_impl;
};
