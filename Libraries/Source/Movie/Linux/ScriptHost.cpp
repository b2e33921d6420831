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

constexpr int kHookInterval = 1000;

void* Allocate(void* context, void* block, size_t oldSize, size_t newSize)
{
    auto* host = static_cast<Impl*>(context);
    const size_t old = block != nullptr ? oldSize : 0;
    if (newSize == 0)
    {
        std::free(block);
        host->used -= old;
        return nullptr;
    }
    if (newSize > old && host->used - old + newSize > kMovieScriptMemoryCap)
    {
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr)
    {
        host->used = host->used - old + newSize;
    }
    return grown;
}

void CountInstructions(lua_State* state, lua_Debug* /*debug*/)
{
    Impl& host = LuaScript::HostOf(state);
    host.budget -= kHookInterval;
    if (host.budget < 0)
    {
        // From now on every instruction fails, so a script's own pcall cannot swallow the limit:
        // each frame it returns into fails in turn until the call from the program ends.
        lua_sethook(state, CountInstructions, LUA_MASKCOUNT, 1);
        luaL_error(state, "the script ran too long");
    }
}

void RefillBudget(Impl& host)
{
    host.budget = kMovieScriptInstructionBudget;
    lua_sethook(host.state, CountInstructions, LUA_MASKCOUNT, kHookInterval);
}

int Panic(lua_State* state)
{
    std::fprintf(stderr, "Movie script engine failed: %s\n", lua_tostring(state, -1));
    std::abort();
}

// Protected calls: the body gets the host and a context of plain data prepared by the caller.
using Body = void (*)(lua_State* state, Impl& host, void* context);

struct Call
{
    Body body;
    Impl* host;
    void* context;
};

int RunBody(lua_State* state)
{
    Call* call = static_cast<Call*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    Impl& host = *call->host;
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
    lua_State* state = host.state;
    if (state == nullptr)
    {
        return false;
    }
    // Entered again from a command handler deep inside a script, the stack may be short.
    if (!lua_checkstack(state, 4))
    {
        ScriptViewAccess::Log(host.view, where, "no room on the script stack");
        return false;
    }
    const int top = lua_gettop(state);
    if (host.depth++ == 0 && host.shared == 0)
    {
        RefillBudget(host);
    }
    Call call{body, &host, context};
    lua_pushcfunction(state, RunBody);
    lua_pushlightuserdata(state, &call);
    const int status = lua_pcall(state, 1, 0, 0);
    --host.depth;
    if (status != LUA_OK)
    {
        const char* message = lua_tostring(state, -1);
        ScriptViewAccess::Log(host.view, where, message != nullptr ? message : "error without a message");
    }
    lua_settop(state, top);
    return status == LUA_OK;
}

// Leaves the value at the path on the stack, or returns false. Each name goes through the
// clips' and tables' own lookups; an unprefixed path starts at the root.
bool PushPath(lua_State* state, Impl& host, const char* path, bool parentOnly, const char** last, size_t* lastLength)
{
    if (path == nullptr || *path == '\0')
    {
        return false;
    }
    if (std::strncmp(path, "_root", 5) == 0 && (path[5] == '.' || path[5] == '\0'))
    {
        path += path[5] == '.' ? 6 : 5;
    }
    LuaScript::PushClip(state, const_cast<MovieClip&>(host.view.GetRootClip()));
    while (*path != '\0')
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        if (length == 0 || (dot != nullptr && dot[1] == '\0'))
        {
            return false;
        }
        if (parentOnly && dot == nullptr)
        {
            *last = path;
            *lastLength = length;
            return true;
        }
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
    return !parentOnly;
}

struct PathContext
{
    const char* path;
    GFxValue* value;
    const GFxValue* input;
    bool found;
};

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
    const int type = lua_type(state, -1);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
    {
        return;
    }
    lua_pushlstring(state, last, length);
    LuaScript::PushValue(state, *call->input);
    lua_settable(state, -3);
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
    const int parent = lua_gettop(state);
    const int type = lua_type(state, parent);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA)
    {
        return;
    }
    lua_pushlstring(state, last, length);
    lua_gettable(state, parent);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_createtable(state, static_cast<int>(std::min(call->count, 1u << 16)), 0);
        lua_pushlstring(state, last, length);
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
        default:
            lua_pushnumber(state, static_cast<const float*>(call->data)[element]);
            break;
        }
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

void FrameBody(lua_State* state, Impl& /*host*/, void* context)
{
    auto* call = static_cast<FrameContext*>(context);
    lua_rawgeti(state, LUA_REGISTRYINDEX, call->script);
    LuaScript::PushClip(state, *call->clip);
    lua_call(state, 1, 0);
}

// setmetatable without finalizers: they would run script code whenever memory is collected,
// inside the program's own calls and while the view is being destroyed.
int SetMetatable(lua_State* state)
{
    if (lua_type(state, 2) == LUA_TTABLE)
    {
        lua_pushliteral(state, "__gc");
        if (lua_rawget(state, 2) != LUA_TNIL)
        {
            return luaL_error(state, "finalizers are not available to movie scripts");
        }
        lua_pop(state, 1);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

// Library functions whose work grows with an argument run in C, where the instruction hook does
// not reach; each is charged the most work its arguments allow before it runs.
enum LimitedKind : int
{
    kLimitRep,
    kLimitMove,
    kLimitConcat,
    kLimitLength,
    kLimitSort,
    kLimitFind,
    kLimitPattern,
};

// Work counted as one instruction: the C loops are far cheaper than script instructions.
constexpr double kStepsPerInstruction = 64.0;

double IntegerArgument(lua_State* state, int index, double fallback)
{
    int isInteger = 0;
    const lua_Integer value = lua_tointegerx(state, index, &isInteger);
    return isInteger ? static_cast<double>(value) : fallback;
}

// The most steps Lua's matcher may take: every backtracking item (a quantified single item or a
// balance) may try each position of the subject, and an unanchored pattern each start.
double PatternSteps(const char* pattern, size_t length, double subject)
{
    bool special = false;
    for (size_t index = 0; index < length && !special; ++index)
    {
        special = std::strchr("^$*+?.([%-", pattern[index]) != nullptr && pattern[index] != '\0';
    }
    if (!special)
    {
        return subject * static_cast<double>(length + 1);
    }
    int backtracking = 0;
    size_t index = 0;
    const bool anchored = length > 0 && pattern[0] == '^';
    index += anchored ? 1 : 0;
    while (index < length)
    {
        size_t end = index + 1;
        const char c = pattern[index];
        if (c == '(' || c == ')')
        {
            ++index;
            continue;
        }
        if (c == '%' && index + 1 < length && (pattern[index + 1] == 'b' || pattern[index + 1] == 'f'))
        {
            backtracking += pattern[index + 1] == 'b' ? 1 : 0;
            index += pattern[index + 1] == 'b' ? 4 : 2;
            continue;
        }
        if (c == '%')
        {
            end = index + 2;
        }
        else if (c == '[')
        {
            end = index + 1;
            if (end < length && pattern[end] == '^')
            {
                ++end;
            }
            do
            {
                end += end < length && pattern[end] == '%' ? 2 : 1;
            } while (end < length && pattern[end] != ']');
            ++end;
        }
        if (end < length && std::strchr("*+-?", pattern[end]) != nullptr && pattern[end] != '\0')
        {
            ++backtracking;
            ++end;
        }
        index = end;
    }
    double steps = static_cast<double>(length + 1);
    for (int power = 0; power < backtracking + (anchored ? 0 : 1) && steps < 1e30; ++power)
    {
        steps *= subject + 1.0;
    }
    return steps;
}

int Limited(lua_State* state)
{
    const int kind = static_cast<int>(lua_tointeger(state, lua_upvalueindex(2)));
    double steps = 0.0;
    switch (kind)
    {
    case kLimitRep:
        steps = IntegerArgument(state, 2, 0.0);
        break;
    case kLimitMove:
        steps = IntegerArgument(state, 3, 0.0) - IntegerArgument(state, 2, 0.0);
        break;
    case kLimitConcat:
        steps = IntegerArgument(state, 4, 0.0) - IntegerArgument(state, 3, 1.0);
        break;
    case kLimitLength:
    case kLimitSort:
        if (lua_type(state, 1) == LUA_TTABLE)
        {
            // The length may come from a metamethod; it runs as script code, within the budget.
            lua_len(state, 1);
            steps = IntegerArgument(state, -1, 0.0);
            lua_pop(state, 1);
            steps *= kind == kLimitSort ? std::log2(std::max(steps, 2.0)) : 1.0;
        }
        break;
    default:
        if (lua_type(state, 1) == LUA_TSTRING && lua_type(state, 2) == LUA_TSTRING)
        {
            size_t subject = 0;
            size_t length = 0;
            lua_tolstring(state, 1, &subject);
            const char* pattern = lua_tolstring(state, 2, &length);
            const bool plain = kind == kLimitFind && lua_toboolean(state, 4);
            steps = plain ? static_cast<double>(subject) * static_cast<double>(length + 1)
                          : PatternSteps(pattern, length, static_cast<double>(subject));
        }
        break;
    }
    Impl& host = LuaScript::HostOf(state);
    const double cost = std::max(steps, 0.0) / kStepsPerInstruction;
    host.budget -= cost >= static_cast<double>(kMovieScriptInstructionBudget) ? kMovieScriptInstructionBudget + 1
                                                                                : static_cast<long>(cost);
    if (host.budget < 0)
    {
        lua_sethook(state, CountInstructions, LUA_MASKCOUNT, 1);
        return luaL_error(state, "the script ran too long");
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    return lua_gettop(state);
}

void Limit(lua_State* state, const char* library, const char* name, LimitedKind kind)
{
    lua_getglobal(state, library);
    lua_getfield(state, -1, name);
    lua_pushinteger(state, kind);
    lua_pushcclosure(state, Limited, 2);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

struct StartContext
{
    const std::string* script;
};

void StartBody(lua_State* state, Impl& host, void* context)
{
    const luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},         {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_MATHLIBNAME, luaopen_math},   {LUA_UTF8LIBNAME, luaopen_utf8},  {LUA_COLIBNAME, luaopen_coroutine},
    };
    for (const luaL_Reg& library : libraries)
    {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }
    // Nothing that reaches files, processes, the debug interface, modules or compiled chunks.
    lua_pushglobaltable(state);
    const char* const removed[] = {"dofile", "loadfile", "load", "require", "print", "collectgarbage"};
    for (const char* name : removed)
    {
        lua_pushnil(state);
        lua_setfield(state, -2, name);
    }
    lua_getfield(state, -1, "setmetatable");
    lua_pushcclosure(state, SetMetatable, 1);
    lua_setfield(state, -2, "setmetatable");
    lua_getfield(state, -1, LUA_STRLIBNAME);
    lua_pushnil(state);
    lua_setfield(state, -2, "dump");
    lua_pop(state, 2);

    const std::pair<const char*, LimitedKind> stringCalls[] = {
        {"rep", kLimitRep},       {"find", kLimitFind},       {"match", kLimitPattern},
        {"gmatch", kLimitPattern}, {"gsub", kLimitPattern},
    };
    for (const auto& [name, kind] : stringCalls)
    {
        Limit(state, LUA_STRLIBNAME, name, kind);
    }
    const std::pair<const char*, LimitedKind> tableCalls[] = {
        {"move", kLimitMove},     {"concat", kLimitConcat}, {"insert", kLimitLength},
        {"remove", kLimitLength}, {"sort", kLimitSort},
    };
    for (const auto& [name, kind] : tableCalls)
    {
        Limit(state, LUA_TABLIBNAME, name, kind);
    }

    LuaScript::OpenMovieBindings(state);

    const std::string& script = *static_cast<StartContext*>(context)->script;
    if (luaL_loadbufferx(state, script.data(), script.size(), "=movie", "t") != LUA_OK)
    {
        lua_error(state);
    }
    host.defining = true;
    lua_call(state, 0, 0);
    host.defining = false;
}
} // namespace

namespace LuaScript
{
Impl& HostOf(lua_State* state)
{
    void* context = nullptr;
    lua_getallocf(state, &context);
    return *static_cast<Impl*>(context);
}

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

ScriptHost::ScriptHost(GFxMovieView& view) : m_impl(std::make_unique<Impl>(view)) {}

ScriptHost::~ScriptHost()
{
    if (m_impl->state != nullptr)
    {
        lua_close(m_impl->state);
    }
}

void ScriptHost::Start(const std::string& script)
{
    Impl& host = *m_impl;
    host.state = lua_newstate(Allocate, &host);
    if (host.state == nullptr)
    {
        ScriptViewAccess::Log(host.view, "movie script", "no memory for the script engine");
        return;
    }
    lua_atpanic(host.state, Panic);
    lua_sethook(host.state, CountInstructions, LUA_MASKCOUNT, kHookInterval);
    StartContext context{&script};
    Protect(host, "movie script", StartBody, &context);
    host.defining = false;
}

void ScriptHost::RunFrameScript(MovieClip& clip, int script)
{
    FrameContext context{&clip, script};
    const std::string where = clip.GetPath() + " frame " + std::to_string(clip.m_frame);
    Protect(*m_impl, where.c_str(), FrameBody, &context);
}

void ScriptHost::BeginSharedBudget()
{
    Impl& host = *m_impl;
    if (host.shared++ == 0 && host.depth == 0 && host.state != nullptr)
    {
        RefillBudget(host);
    }
}

void ScriptHost::EndSharedBudget()
{
    --m_impl->shared;
}

bool ScriptHost::IsBudgetSpent() const
{
    return m_impl->budget < 0;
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
    if (clip.m_scriptRef > 0)
    {
        m_impl->releasedRefs.push_back(clip.m_scriptRef);
        clip.m_scriptRef = -1;
    }
}

bool ScriptHost::Hold(size_t bytes)
{
    return LuaScript::Hold(*m_impl, bytes);
}

bool LuaScript::Hold(Impl& host, size_t bytes)
{
    auto fits = [&host, bytes]() { return bytes <= kMovieScriptMemoryCap - std::min(host.used, kMovieScriptMemoryCap); };
    if (!fits() && host.state != nullptr)
    {
        // Scripts have no finalizers, so a collection runs no script code.
        lua_gc(host.state, LUA_GCCOLLECT);
    }
    if (!fits())
    {
        return false;
    }
    host.used += bytes;
    return true;
}

void ScriptHost::Unhold(size_t bytes)
{
    m_impl->used -= std::min(bytes, m_impl->used);
}

size_t ScriptHost::GetMemoryInUse() const
{
    return m_impl->used;
}
