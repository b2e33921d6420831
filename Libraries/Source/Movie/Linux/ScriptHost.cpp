// The Lua state of one view: its allocator with the memory cap, the instruction budget, the
// sandboxed globals, and the protected calls every entry from the program goes through.
#include "Movie/Linux/LuaScript.h"

#include "Core/WideString.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
using Impl = ScriptHost::Impl;

// Protected calls: the body gets the host and a context of plain data prepared by the caller.
using Body = void (*)(lua_State* state, Impl& host, void* context);

// Lives in Protect's own frame; the protected call only points to it and has ended by the time
// Protect returns.
struct Call
{
    Body body;
    Impl* host;
    void* context;
};

int RunBody(lua_State* state)
{
    Call* call = static_cast<Call*>(lua_touserdata(state, 1));
    // The pointer is read before the stack is cleared. Bodies then start on an empty stack and may
    // leave values behind, since RunBody returns no results.
    lua_settop(state, 0);
    Impl& host = *call->host;
    // ReleaseClip only queues handles and makes no Lua call; they are given back here, at the next
    // entry. Each is popped before luaL_unref so that it cannot be released twice, which could
    // make the registry hand one slot to two owners.
    while (!host.releasedRefs.empty())
    {
        const int ref = host.releasedRefs.back();
        host.releasedRefs.pop_back();
        luaL_unref(state, LUA_REGISTRYINDEX, ref);
    }
    call->body(state, host, call->context);
    return 0;
}

bool Protect(Impl& host, const char* where, Body body, void* context)
{
    // Without an engine the body does not run, so flags in the context such as found, done and ran
    // keep the false they were set up with.
    if (host.state == nullptr)
    {
        return false;
    }
    Call call{body, &host, context};
    std::string error;
    if (host.sandbox.Call(RunBody, &call, error))
    {
        return true;
    }
    ScriptViewAccess::Log(host.view, where, error);
    return false;
}

// Leaves the value at the path on the stack, or returns false. Each name goes through the
// clips' and tables' own lookups; an unprefixed path starts at the root.
bool PushPath(lua_State* state, Impl& host, const char* path, bool parentOnly, const char** last, size_t* lastLength)
{
    if (path == nullptr || *path == '\0')
    {
        return false;
    }
    // The prefix counts only as a whole name: "_root.a" becomes "a" and "_root" becomes empty,
    // which leaves the root clip itself, while "_rooted" is looked up like any other name.
    if (std::strncmp(path, "_root", 5) == 0 && (path[5] == '.' || path[5] == '\0'))
    {
        path += path[5] == '.' ? 6 : 5;
    }
    LuaScript::PushClip(state, const_cast<MovieClip&>(host.view.GetRootClip()));
    while (*path != '\0')
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        // Empty names fail: "a..b" stops at its second step, "a." at its first.
        if (length == 0 || (dot != nullptr && dot[1] == '\0'))
        {
            return false;
        }
        // For "a.b.c" this stops with the value of a.b on the stack and last at "c", ready for an
        // assignment. The parent's type is still untested here, so callers test it.
        if (parentOnly && dot == nullptr)
        {
            *last = path;
            *lastLength = length;
            return true;
        }
        // Indexing nil or a number would raise an error; this turns a broken path into a plain
        // false. The value under the last name is not tested, so a path can succeed with nil on
        // the stack.
        const int type = lua_type(state, -1);
        if (type != LUA_TTABLE && type != LUA_TUSERDATA)
        {
            return false;
        }
        lua_pushlstring(state, path, length);
        lua_gettable(state, -2);
        lua_remove(state, -2);
        path += length + (dot != nullptr ? 1 : 0);
    }
    // With parentOnly, a path that names just the root has no last name to assign to.
    return !parentOnly;
}

struct PathContext
{
    const char* path;
    GFxValue* value;
    const GFxValue* input;
    bool found;
};

// PushPath also succeeds when the last name is missing, hence the separate test for nil.
void IsAvailableBody(lua_State* state, Impl& host, void* context)
{
    auto* call = static_cast<PathContext*>(context);
    call->found = PushPath(state, host, call->path, false, nullptr, nullptr) && !lua_isnil(state, -1);
}

void GetVariableBody(lua_State* state, Impl& host, void* context)
{
    auto* call = static_cast<PathContext*>(context);
    if (PushPath(state, host, call->path, false, nullptr, nullptr))
    {
        // Found is true even for nil, which ToValue turns into undefined; IsAvailable answers
        // false for the same path.
        call->found = true;
        LuaScript::ToValue(state, -1, *call->value);
    }
}

void SetVariableBody(lua_State* state, Impl& host, void* context)
{
    auto* call = static_cast<PathContext*>(context);
    const char* last = nullptr;
    size_t length = 0;
    if (!PushPath(state, host, call->path, true, &last, &length))
    {
        return;
    }
    // If "count" holds a number, "count.x" ends here with found still false instead of raising an
    // error.
    const int type = lua_type(state, -1);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
    {
        return;
    }
    lua_pushlstring(state, last, length);
    LuaScript::PushValue(state, *call->input);
    lua_settable(state, -3);
    // Set only after the store, which may run a metamethod and leave by an error.
    call->found = true;
}

struct ArrayContext
{
    const char* path;
    int type;
    unsigned index;
    const void* data;
    unsigned count;
    bool done;
};

void SetArrayBody(lua_State* state, Impl& host, void* context)
{
    auto* call = static_cast<ArrayContext*>(context);
    const char* last = nullptr;
    size_t length = 0;
    if (!PushPath(state, host, call->path, true, &last, &length))
    {
        return;
    }
    // An absolute index, because the pushes below shift every relative one.
    const int parent = lua_gettop(state);
    const int type = lua_type(state, parent);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
    {
        return;
    }
    lua_pushlstring(state, last, length);
    lua_gettable(state, parent);
    // A table already there is reused and keeps its elements outside the written range; any other
    // value is replaced by a new table.
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        // The count is only a size hint, capped at 65536; a longer array grows as it is filled.
        lua_createtable(state, static_cast<int>(std::min(call->count, 1u << 16)), 0);
        lua_pushlstring(state, last, length);
        // The extra copy is used up by lua_settable, so the new table stays on top for the loop
        // below.
        lua_pushvalue(state, -2);
        lua_settable(state, parent);
    }
    for (unsigned element = 0; element < call->count; ++element)
    {
        switch (call->type)
        {
        case GFxMovieView::SA_Int:
            lua_pushinteger(state, static_cast<const int32_t*>(call->data)[element]);
            break;
        case GFxMovieView::SA_Double:
            lua_pushnumber(state, static_cast<const double*>(call->data)[element]);
            break;
        // Any other type is read as float, so data must then hold that many floats.
        default:
            lua_pushnumber(state, static_cast<const float*>(call->data)[element]);
            break;
        }
        // Program indices start at 0 and Lua's at 1: index 10 with element 2 lands in slot 13.
        // Widening index before the additions keeps them from wrapping at 32 bits. The raw store
        // skips metamethods and pops the value.
        lua_rawseti(state, -2, static_cast<lua_Integer>(call->index) + element + 1);
    }
    call->done = true;
}

struct InvokeContext
{
    const char* path;
    GFxValue* result;
    const GFxValue* args;
    unsigned count;
    bool ran;
};

void InvokeBody(lua_State* state, Impl& host, void* context)
{
    auto* call = static_cast<InvokeContext*>(context);
    // Only real functions pass; a table or userdata made callable by a metatable is refused.
    if (!PushPath(state, host, call->path, false, nullptr, nullptr) || !lua_isfunction(state, -1))
    {
        return;
    }
    // More arguments than the stack may hold end the call with an error rather than overrun it.
    luaL_checkstack(state, static_cast<int>(std::min(call->count, 1u << 24)) + 4, "too many arguments");
    for (unsigned index = 0; index < call->count; ++index)
    {
        LuaScript::PushValue(state, call->args[index]);
    }
    lua_call(state, static_cast<int>(call->count), 1);
    // Stays false when the function raises an error, and the result is then left untouched.
    call->ran = true;
    if (call->result != nullptr)
    {
        LuaScript::ToValue(state, -1, *call->result);
    }
}

struct FrameContext
{
    MovieClip* clip;
    int script;
};

// The handle is a registry reference to the frame's function, which gets the clip as its one
// argument; its results are dropped.
void FrameBody(lua_State* state, Impl& /*host*/, void* context)
{
    auto* call = static_cast<FrameContext*>(context);
    lua_rawgeti(state, LUA_REGISTRYINDEX, call->script);
    LuaScript::PushClip(state, *call->clip);
    lua_call(state, 1, 0);
}

struct StartContext
{
    const std::string* script;
};

void StartBody(lua_State* state, Impl& host, void* context)
{
    host.sandbox.OpenLibraries(state);
    LuaScript::OpenMovieBindings(state);

    const std::string& script = *static_cast<StartContext*>(context)->script;
    // Mode "t" refuses precompiled chunks, and the "=" makes messages name the chunk plainly as
    // movie. A failed load leaves its message on the stack, where lua_error takes it as the error
    // value.
    if (luaL_loadbufferx(state, script.data(), script.size(), "=movie", "t") != LUA_OK)
    {
        lua_error(state);
    }
    // An error in the chunk skips the reset below, so Start clears the flag again after the
    // protected call.
    host.defining = true;
    lua_call(state, 0, 0);
    host.defining = false;
}
} // namespace

namespace LuaScript
{
// The cast holds because Impl passes itself to its sandbox as the owner.
Impl& HostOf(lua_State* state)
{
    return *static_cast<Impl*>(LuaSandbox::Of(state).Owner());
}

// Wide strings fall to the default and would arrive as nil, so SetVariable and Invoke pass their
// values through Narrowed first.
void PushValue(lua_State* state, const GFxValue& value)
{
    switch (value.GetType())
    {
    case GFxValue::VT_Boolean:
        lua_pushboolean(state, value.GetBool());
        break;
    case GFxValue::VT_Number:
    {
        // Whole numbers arrive as integers, so scripts show 3 rather than 3.0.
        const double number = value.GetNumber();
        // Up to 2^53 a double holds every whole number exactly, and the bound also keeps the cast
        // in range. So 3.0 becomes 3, while 2.5, 1e300 and NaN stay floats.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= 9007199254740992.0)
        {
            lua_pushinteger(state, static_cast<lua_Integer>(number));
        }
        else
        {
            lua_pushnumber(state, number);
        }
        break;
    }
    case GFxValue::VT_String:
        lua_pushlstring(state, value.GetString(), value.GetStringSize());
        break;
    default:
        lua_pushnil(state);
        break;
    }
}

// Tables, functions and clip objects have no counterpart here and become undefined. Testing the
// type first matters: lua_tolstring would change a number on the stack into a string.
void ToValue(lua_State* state, int index, GFxValue& value)
{
    switch (lua_type(state, index))
    {
    case LUA_TBOOLEAN:
        value.SetBoolean(lua_toboolean(state, index) != 0);
        break;
    case LUA_TNUMBER:
        value.SetNumber(lua_tonumber(state, index));
        break;
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        value.SetString(text, length);
        break;
    }
    default:
        value.SetUndefined();
        break;
    }
}
} // namespace LuaScript

namespace
{
LuaSandboxLimits LimitsOf(GFxMovieView& view)
{
    LuaSandboxLimits limits;
    limits.memoryCap = kMovieScriptMemoryCap;
    limits.instructionBudget = kMovieScriptInstructionBudget;
    limits.deadline = kMovieScriptDeadline;
    // The cast gives null for an absent state too; the default deadline then stays and the clock
    // stays empty, which selects the thread's processor time.
    if (const auto* deadline = dynamic_cast<const GFxScriptDeadline*>(view.GetState(GFxState_ScriptDeadline)))
    {
        limits.deadline = deadline->GetSeconds();
        limits.clock = deadline->GetClock();
    }
    return limits;
}
} // namespace

ScriptHost::ScriptHost(GFxMovieView& view) : m_impl(std::make_unique<Impl>(view, LimitsOf(view))) {}

ScriptHost::~ScriptHost() = default;

void ScriptHost::Start(const std::string& script)
{
    Impl& host = *m_impl;
    if (host.state == nullptr)
    {
        ScriptViewAccess::Log(host.view, "movie script", "no memory for the script engine");
        return;
    }
    StartContext context{&script};
    const double deadline = host.sandbox.GetDeadline();
    // Opening the libraries and running the whole chunk gets a longer deadline. Protect returns
    // normally even when the script fails, so the usual one is always restored.
    host.sandbox.SetDeadline(deadline * kMovieScriptStartDeadlineFactor);
    Protect(host, "movie script", StartBody, &context);
    host.sandbox.SetDeadline(deadline);
    host.defining = false;
}

void ScriptHost::RunFrameScript(MovieClip& clip, int script)
{
    FrameContext context{&clip, script};
    // Built before the protected call, so no Lua error can jump over its destructor.
    const std::string where = clip.GetPath() + " frame " + std::to_string(clip.m_frame);
    Protect(*m_impl, where.c_str(), FrameBody, &context);
}

void ScriptHost::BeginSharedBudget()
{
    m_impl->sandbox.BeginShared();
}

void ScriptHost::EndSharedBudget()
{
    m_impl->sandbox.EndShared();
}

bool ScriptHost::IsBudgetSpent() const
{
    return m_impl->sandbox.IsSpent();
}

bool ScriptHost::IsAvailable(const char* path)
{
    PathContext context{path, nullptr, nullptr, false};
    Protect(*m_impl, path, IsAvailableBody, &context);
    return context.found;
}

bool ScriptHost::GetVariable(const char* path, GFxValue& value)
{
    PathContext context{path, &value, nullptr, false};
    Protect(*m_impl, path, GetVariableBody, &context);
    return context.found;
}

// Wide strings become UTF-8 before any Lua call, where nothing with a destructor may be alive.
GFxValue ScriptHost::Narrowed(const GFxValue& value)
{
    GFxValue narrow;
    if (value.GetType() != GFxValue::VT_StringW)
    {
        return value;
    }
    const String text = WideToUtf8(WideString(value.GetStringW()));
    narrow.SetString(text.Text(), text.Length());
    return narrow;
}

bool ScriptHost::SetVariable(const char* path, const GFxValue& value)
{
    // The converted copy lives in this frame, outside the protected call, and outlasts the body
    // that reads it.
    const GFxValue narrow = Narrowed(value);
    PathContext context{path, nullptr, &narrow, false};
    return Protect(*m_impl, path, SetVariableBody, &context) && context.found;
}

bool ScriptHost::SetArray(int type, const char* path, unsigned index, const void* data, unsigned count)
{
    ArrayContext context{path, type, index, data, count, false};
    return Protect(*m_impl, path, SetArrayBody, &context) && context.done;
}

bool ScriptHost::Invoke(const char* path, GFxValue* result, const GFxValue* args, unsigned count)
{
    // Declared outside the loop because args may point into it until the call ends. It stays empty
    // unless some argument is wide; then all are copied, as the body needs one contiguous array.
    std::vector<GFxValue> narrowed;
    for (unsigned index = 0; index < count; ++index)
    {
        if (args[index].GetType() == GFxValue::VT_StringW)
        {
            narrowed.assign(args, args + count);
            for (GFxValue& value : narrowed)
            {
                value = Narrowed(value);
            }
            args = narrowed.data();
            break;
        }
    }
    InvokeContext context{path, result, args, count, false};
    return Protect(*m_impl, path, InvokeBody, &context) && context.ran;
}

void ScriptHost::ReleaseClip(MovieClip& clip)
{
    // Resetting the handle to -1 makes a second release do nothing, so no handle is queued twice.
    if (clip.m_scriptRef > 0)
    {
        m_impl->releasedRefs.push_back(clip.m_scriptRef);
        clip.m_scriptRef = -1;
    }
}

bool ScriptHost::Hold(size_t bytes)
{
    return m_impl->sandbox.Hold(bytes);
}

bool LuaScript::Hold(Impl& host, size_t bytes)
{
    return host.sandbox.Hold(bytes);
}

void ScriptHost::Unhold(size_t bytes)
{
    m_impl->sandbox.Unhold(bytes);
}

size_t ScriptHost::GetMemoryInUse() const
{
    return m_impl->sandbox.GetMemoryInUse();
}
