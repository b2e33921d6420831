#pragma once
// Shared between the Lua parts of the script host. Functions that Lua may leave by an error
// (every lua_CFunction and whatever they call) keep no object with a destructor alive across a
// Lua call, since Lua errors unwind by longjmp.

#include "Movie/GFxMovieView.h"
#include "Movie/Linux/LuaSandbox.h"
#include "Movie/ScriptHost.h"

#include <lua.hpp>

#include <vector>

struct ScriptHost::Impl
{
    GFxMovieView& view;
    LuaSandbox sandbox;
    lua_State* const state;
    bool defining = false;
    bool rootDefined = false;
    std::vector<int> releasedRefs;

    Impl(GFxMovieView& owner, const LuaSandboxLimits& limits)
        : view(owner), sandbox(limits, this), state(sandbox.State())
    {
    }
};

// What the script side may change in its view.
struct ScriptViewAccess
{
    static ClipSymbol* AddSymbol(GFxMovieView& view, std::string_view name) { return view.AddSymbol(name); }
    static ClipSymbol& RootSymbol(GFxMovieView& view) { return view.m_rootSymbol; }
    static MovieClip* FindClip(GFxMovieView& view, uint32_t id) { return view.FindClipById(id); }
    static void GotoFrame(GFxMovieView& view, MovieClip& clip, uint32_t frame, bool play)
    {
        view.GotoFrame(clip, frame, play);
    }
    static bool SetText(GFxMovieView& view, MovieClip& clip, std::string_view text) { return view.SetText(clip, text); }
    static void FireCommand(GFxMovieView& view, const char* command, const char* argument)
    {
        view.FireCommand(command, argument);
    }
    static void Log(const GFxMovieView& view, const std::string& where, const std::string& message)
    {
        view.Log(where, message);
    }
};

namespace LuaScript
{
extern const char* const kClipType;

ScriptHost::Impl& HostOf(lua_State* state);
// Pushes the clip's script object, making it on first use.
void PushClip(lua_State* state, MovieClip& clip);
// The live clip behind a script object at index, or null for a removed clip or another value.
MovieClip* ToClip(lua_State* state, int index);
void PushValue(lua_State* state, const GFxValue& value);
// Counts bytes kept outside the engine against the memory cap; false when they do not fit.
bool Hold(ScriptHost::Impl& host, size_t bytes);
void ToValue(lua_State* state, int index, GFxValue& value);

// Registers the clip type, the movie definition calls, fscommand and the root's globals.
void OpenMovieBindings(lua_State* state);
} // namespace LuaScript
