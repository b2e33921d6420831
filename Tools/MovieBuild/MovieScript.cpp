/*
 * Runs a movie script once in a Lua sandbox and records what it defines. RunScript hands a
 * ScriptContext to RunBody through the sandbox's call; RunBody installs a movie table whose three
 * functions share one Recording, runs the chunk, then collects the global functions it left. The
 * recording functions do their checks inside Guarded, where a mistake travels as a C++ exception
 * and leaves as a Lua error only after the C++ objects of the check are gone. ReadWhole serves the
 * level lists and maps.
 */
#include "MovieBuild/MovieScript.h"

#include "MovieBuild/MovieBuild.h"
#include "Movie/Linux/LuaSandbox.h"
#include "Movie/ScriptHost.h"

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "model/LevelMapSource.h"

#include <fstream>
#include <sstream>

namespace MovieBuildDetail
{
namespace
{
namespace fs = std::filesystem;

// The builder is no frame of the game, and its machine may be slow: its deadline only stops a
// source that hangs.
constexpr double kBuildDeadline = 10.0;

// Upvalue 1 is the light userdata RunBody binds to each recording function, so this works only
// while one of those functions is the running C function. The Recording is borrowed, not owned.
Recording& RecordingOf(lua_State* state)
{
    return *static_cast<Recording*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// Level 0 of the Lua stack is the running recording function and level 1 is whatever called it,
// normally the script's own line. Gives 0 when there is no such level.
int CallerLine(lua_State* state)
{
    lua_Debug debug;
    if (lua_getstack(state, 1, &debug) != 0 && lua_getinfo(state, "l", &debug) != 0)
    {
        return debug.currentline;
    }
    return 0;
}

// A mistake found by a recording function; caught in that same function, so that no C++ object is
// left behind when the Lua error then unwinds past it.
struct SourceMistake
{
    std::string message;
};

// Call it only inside a body run by Guarded, which catches the exception before it can reach Lua's
// own frames. The message takes the form "box.lua:2: what", with the file name RunScript stored in
// the recording.
[[noreturn]] void Raise(lua_State* state, const std::string& what)
{
    const Recording& recording = RecordingOf(state);
    throw SourceMistake{recording.file + ":" + std::to_string(CallerLine(state)) + ": " + what};
}

// Runs the body and returns 0, meaning no Lua results, when it finishes. The throw has already
// destroyed the body's locals when the handler runs. Values the body left on the Lua stack need no
// popping on failure, since the error drops them.
template <typename Body> int Guarded(lua_State* state, Body body)
{
    bool failed = false;
    try
    {
        body();
    }
    catch (const SourceMistake& mistake)
    {
        // Lua makes its own copy of the text here, so it outlives the exception. lua_error waits
        // until after the handler, because calling it here would jump out while the exception
        // object is still alive.
        lua_pushstring(state, mistake.message.c_str());
        failed = true;
    }
    return failed ? lua_error(state) : 0;
}

// A missing field gives the fallback. lua_isnumber also accepts text that reads as a number, so
// width = "64" counts as 64.
double NumberField(lua_State* state, int table, const char* name, double fallback)
{
    lua_getfield(state, table, name);
    double value = fallback;
    if (!lua_isnil(state, -1))
    {
        if (!lua_isnumber(state, -1))
        {
            Raise(state, std::string("\"") + name + "\" is not a number");
        }
        value = lua_tonumber(state, -1);
    }
    lua_pop(state, 1);
    return value;
}

// A missing field gives an empty string, which the callers use to detect it. A number is refused
// and not converted, because the exact type is tested.
std::string StringField(lua_State* state, int table, const char* name)
{
    lua_getfield(state, table, name);
    std::string value;
    if (lua_type(state, -1) == LUA_TSTRING)
    {
        // Copied before the pop below, after which Lua may free its string.
        value = lua_tostring(state, -1);
    }
    else if (!lua_isnil(state, -1))
    {
        Raise(state, std::string("\"") + name + "\" is not text");
    }
    lua_pop(state, 1);
    return value;
}

// Fills the parts that symbols and the root timeline have in common. The frame count is read first
// because the labels are checked against it. A labels, children or shapes field that is not a
// table leaves its container empty.
void ReadSymbol(lua_State* state, int table, Symbol& symbol)
{
    // Taken now, while the movie call is still on the Lua stack; once the script has ended the
    // line can no longer be asked for.
    symbol.line = CallerLine(state);
    const double frames = NumberField(state, table, "frames", 1.0);
    // Refuses 0, 2.5 and anything past the limit. NaN slips past the first two comparisons but
    // fails the last, as it is unequal to itself. What remains is a whole number, so the cast
    // below loses nothing.
    if (frames < 1.0 || frames > kMovieMaxFrameCount || frames != std::floor(frames))
    {
        Raise(state, "\"frames\" is not a frame count");
    }
    symbol.frames = static_cast<uint32_t>(frames);
    // lua_getfield pushes a value whatever its type, which is why the matching pop stands outside
    // the if. The same holds for children and shapes.
    if (lua_getfield(state, table, "labels") == LUA_TTABLE)
    {
        lua_pushnil(state);
        // Each turn has the key at -2 and the value at -1. The key's type is tested before
        // lua_tostring touches it, because converting a number key in place would confuse the next
        // lua_next.
        while (lua_next(state, -2) != 0)
        {
            int isInteger = 0;
            const lua_Integer frame = lua_tointegerx(state, -1, &isInteger);
            // Frames count from 1. With the default of one frame, labels = { A = 3 } is refused,
            // since 3 is past the end.
            if (lua_type(state, -2) != LUA_TSTRING || !isInteger || frame < 1 || frame > symbol.frames)
            {
                Raise(state, "labels map names to frames of the timeline");
            }
            symbol.labels[lua_tostring(state, -2)] = static_cast<uint32_t>(frame);
            // Drops the value only; lua_next needs the key to find the next pair.
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
    if (lua_getfield(state, table, "children") == LUA_TTABLE)
    {
        const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(state, -1));
        for (lua_Integer index = 1; index <= count; ++index)
        {
            if (lua_rawgeti(state, -1, index) != LUA_TTABLE)
            {
                Raise(state, "every child is a table");
            }
            const int entry = lua_gettop(state);
            // Only the name is required. A child such as { name = "txt", text = "Label_A" } is
            // kept with an empty symbol.
            Child child{StringField(state, entry, "name"), StringField(state, entry, "symbol")};
            if (child.name.empty())
            {
                Raise(state, "every child needs a name");
            }
            symbol.children.push_back(std::move(child));
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
    if (lua_getfield(state, table, "shapes") == LUA_TTABLE)
    {
        const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(state, -1));
        for (lua_Integer index = 1; index <= count; ++index)
        {
            // A shape is either the art's name or a table with an asset field. Any other type
            // leaves the name empty and is refused below.
            const int type = lua_rawgeti(state, -1, index);
            std::string name;
            if (type == LUA_TSTRING)
            {
                name = lua_tostring(state, -1);
            }
            else if (type == LUA_TTABLE)
            {
                name = StringField(state, lua_gettop(state), "asset");
            }
            if (name.empty())
            {
                Raise(state, "every shape names its art");
            }
            symbol.shapes.push_back(std::move(name));
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
}

// The luaL_check calls raise Lua errors of their own, so they come before Guarded, while this
// frame holds nothing with a destructor. The name pointer stays valid because the argument remains
// on the stack.
int RecordSymbol(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    luaL_checktype(state, 2, LUA_TTABLE);
    return Guarded(state,
                   [&]
                   {
                       Recording& recording = RecordingOf(state);
                       if (recording.symbols.count(name) != 0)
                       {
                           Raise(state, std::string("symbol \"") + name + "\" is defined twice");
                       }
                       // Read into a local first, so a symbol with a mistake in it never enters
                       // the map half filled.
                       Symbol symbol;
                       symbol.name = name;
                       ReadSymbol(state, 2, symbol);
                       // The key is copied before the symbol is moved from, as a pair builds its
                       // first member before its second.
                       recording.symbols.emplace(symbol.name, std::move(symbol));
                   });
}

int RecordRoot(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    return Guarded(state,
                   [&]
                   {
                       Recording& recording = RecordingOf(state);
                       if (recording.hasRoot)
                       {
                           Raise(state, "the root timeline is defined twice");
                       }
                       // Set before the fields are read, so a second call is refused even when the
                       // first one failed and the script caught the error.
                       recording.hasRoot = true;
                       recording.root.name = "_root";
                       ReadSymbol(state, 1, recording.root);
                       recording.width = NumberField(state, 1, "width", 0.0);
                       recording.height = NumberField(state, 1, "height", 0.0);
                       recording.rate = NumberField(state, 1, "rate", 30.0);
                       // Written as a negated range so that NaN fails too. A missing width or
                       // height arrives as 0 and is refused here.
                       if (!(recording.width >= 1.0 && recording.width <= kMovieMaxStageSize &&
                             recording.height >= 1.0 && recording.height <= kMovieMaxStageSize))
                       {
                           Raise(state, "the root needs a stage width and height from 1 to 16384");
                       }
                       if (!(recording.rate > 0.0 && recording.rate <= kMovieMaxFrameRate))
                       {
                           Raise(state, "\"rate\" is not a frame rate");
                       }
                   });
}

// movie.levels(list): the levels of a level list (a path from the movie's folder), each with its
// minimap drawn as the art "minimap_<Name>". Returns { { name, players, index }, ... } in list order.
int RecordLevels(lua_State* state)
{
    const char* list = luaL_checkstring(state, 1);
    std::vector<std::pair<std::string, int32_t>>& levels = RecordingOf(state).levels;
    // Only the latest call's levels are kept here, while drawnArt goes on growing across calls.
    levels.clear();
    // Reading maps and drawing minimaps is the tool's own work, not the script's time.
    LuaSandbox::Of(state).PauseClock();
    const int result = Guarded(state,
                               [&]
                               {
                                   Recording& recording = RecordingOf(state);
                                   const fs::path listPath = fs::path(recording.folder) / list;
                                   std::string text;
                                   if (!ReadWhole(listPath, text))
                                   {
                                       Raise(state, listPath.string() + " cannot be read");
                                   }
                                   // The last two arguments turn exceptions off and allow
                                   // comments. Guarded catches only SourceMistake, so a parse
                                   // exception would escape it; instead bad JSON gives a discarded
                                   // value, which is no object and ends as "is no level list".
                                   const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false, true);
                                   const nlohmann::json* entries = nullptr;
                                   // Each key is tested before it is indexed, because operator[]
                                   // on a const JSON object must not be given a missing key. The
                                   // pointer taken here refers into parsed.
                                   if (parsed.is_object() && parsed.contains("properties") &&
                                       parsed["properties"].is_object() && parsed["properties"].contains("levels") &&
                                       parsed["properties"]["levels"].is_array())
                                   {
                                       entries = &parsed["properties"]["levels"];
                                   }
                                   if (entries == nullptr)
                                   {
                                       Raise(state, listPath.string() + " is no level list");
                                   }
                                   // Map paths in the list are relative to the content folder, the list's parent.
                                   const fs::path content = listPath.parent_path().parent_path();
                                   for (const nlohmann::json& entry : *entries)
                                   {
                                       // Tested first because get<std::string>() throws a JSON
                                       // exception on another type, such as the 3 in [ 3 ].
                                       if (!entry.is_string())
                                       {
                                           Raise(state, listPath.string() + ": every level is a map path");
                                       }
                                       // For the folder /m/box and the list
                                       // "../lists/levels.jsonc", content is /m/box/.. and the
                                       // entry "maps/a.map" becomes /m/box/../maps/a.map.
                                       const fs::path mapPath = content / entry.get<std::string>();
                                       std::string mapText;
                                       if (!ReadWhole(mapPath, mapText))
                                       {
                                           Raise(state, mapPath.string() + " cannot be read");
                                       }
                                       LevelMapSource map;
                                       String fault;
                                       if (!map.Parse(mapText.data(), mapText.size(), fault))
                                       {
                                           Raise(state, mapPath.string() + ": " + fault.Text());
                                       }
                                       const std::string art = std::string("minimap_") + map.m_name.Text();
                                       // Searched over the art of all earlier calls too, so two
                                       // lists that share a map name are refused as well as one
                                       // list that repeats it.
                                       for (const auto& drawn : recording.drawnArt)
                                       {
                                           if (drawn.first == art)
                                           {
                                               Raise(state, "the art \"" + art + "\" is drawn twice");
                                           }
                                       }
                                       recording.drawnArt.emplace_back(art, DrawMinimap(map));
                                       levels.emplace_back(map.m_name.Text(), map.m_numPlayers);
                                   }
                               });
    LuaSandbox::Of(state).ResumeClock();
    if (result != 0)
    {
        return result;
    }
    std::string answer = "{";
    for (size_t index = 0; index < levels.size(); ++index)
    {
        answer += "{name=\"" + levels[index].first + "\",players=" + std::to_string(levels[index].second) +
                  ",index=" + std::to_string(index) + "},";
    }
    // Keyed by the path as the script wrote it. The comma left after the last entry is legal in a
    // Lua table.
    RecordingOf(state).levelLists[list] = answer + "}";
    lua_createtable(state, static_cast<int>(levels.size()), 0);
    for (size_t index = 0; index < levels.size(); ++index)
    {
        lua_createtable(state, 0, 3);
        lua_pushstring(state, levels[index].first.c_str());
        lua_setfield(state, -2, "name");
        lua_pushinteger(state, levels[index].second);
        lua_setfield(state, -2, "players");
        // The index field counts from 0 and the array from 1, so levels[1].index is 0.
        lua_pushinteger(state, static_cast<lua_Integer>(index));
        lua_setfield(state, -2, "index");
        lua_rawseti(state, -2, static_cast<lua_Integer>(index + 1));
    }
    return 1;
}

// Carries RunScript's arguments through the sandbox's single pointer. Everything in it is borrowed
// and must outlive the call; plain pointers leave nothing to destroy if a Lua error unwinds the
// run.
struct ScriptContext
{
    const char* chunk;
    const std::string* script;
    Recording* recording;
    std::vector<std::string>* functions;
};

// The script's run, as a protected call of the sandbox: its libraries, the recording movie table,
// the text chunk, and the names of the functions it defined.
int RunBody(lua_State* state)
{
    // Read before the stack is cleared, since the pointer arrives as argument 1.
    auto& context = *static_cast<ScriptContext*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    LuaSandbox::Of(state).OpenLibraries(state);
    lua_newtable(state);
    lua_pushlightuserdata(state, context.recording);
    lua_pushcclosure(state, RecordSymbol, 1);
    lua_setfield(state, -2, "symbol");
    lua_pushlightuserdata(state, context.recording);
    lua_pushcclosure(state, RecordRoot, 1);
    lua_setfield(state, -2, "root");
    lua_pushlightuserdata(state, context.recording);
    lua_pushcclosure(state, RecordLevels, 1);
    lua_setfield(state, -2, "levels");
    lua_setglobal(state, "movie");

    // Mode "t" accepts source text only, so a precompiled chunk is refused. On failure the loader
    // leaves its message on top of the stack, where lua_error picks it up.
    const int loaded = luaL_loadbufferx(state, context.script->data(), context.script->size(), context.chunk, "t");
    if (loaded != LUA_OK)
    {
        return lua_error(state);
    }
    // Not protected here: an error in the script passes through to the sandbox's own protected
    // call.
    lua_call(state, 0, 0);
    lua_pushglobaltable(state);
    lua_pushnil(state);
    while (lua_next(state, -2) != 0)
    {
        // Library functions written in C have a C pointer and are left out, as are tables such as
        // movie. Functions the script keeps local are not globals and never show up. The order is
        // that of Lua's table, so it is not sorted.
        if (lua_type(state, -2) == LUA_TSTRING && lua_type(state, -1) == LUA_TFUNCTION &&
            lua_tocfunction(state, -1) == nullptr)
        {
            context.functions->push_back(lua_tostring(state, -2));
        }
        lua_pop(state, 1);
    }
    return 0;
}
} // namespace

// Opened as binary so the bytes arrive unchanged. An empty file succeeds with empty text: copying
// nothing sets the fail bit of out, not of in.
bool ReadWhole(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return false;
    }
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return static_cast<bool>(in) || in.eof();
}

// Runs the script with a recording movie table, under the rules the game runs it by (the same
// sandbox, budget and memory cap); fills the recording and the function names.
bool RunScript(const std::string& file, const std::string& script, Recording& recording,
               std::vector<std::string>& functions, std::string& error)
{
    LuaSandboxLimits limits;
    limits.memoryCap = kMovieScriptMemoryCap;
    limits.instructionBudget = kMovieScriptInstructionBudget;
    limits.deadline = kBuildDeadline;
    LuaSandbox sandbox(limits);
    // Must be set before the call, because Raise puts it in front of each mistake.
    recording.file = file;
    // Made here: nothing with a destructor may live in the frames a Lua error unwinds.
    const std::string chunk = "@" + file;
    ScriptContext context{chunk.c_str(), &script, &recording, &functions};
    if (sandbox.Call(RunBody, &context, error))
    {
        return true;
    }
    // A stop or a memory error carries no file name of its own.
    if (error.find(fs::path(file).filename().string() + ":") == std::string::npos)
    {
        // Only the file name is looked for above, not the whole path, because Lua shortens a long
        // chunk name in its messages and keeps the tail.
        error = file + ": " + error;
    }
    return false;
}
} // namespace MovieBuildDetail
