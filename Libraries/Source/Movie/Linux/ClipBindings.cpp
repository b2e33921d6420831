// The script side of clips: each clip is a userdata holding its id, with its variables in a table
// of its own (the root's variables are the script's globals). Properties and methods are found
// first, then children by name, then variables.
#include "Movie/Linux/LuaScript.h"

#include "Core/WideString.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace LuaScript
{
// Registry name of the clip metatable. OpenMovieBindings creates the metatable under it, PushClip
// attaches it, and ToClip recognises clips by it, so all three must use the same name.
const char* const kClipType = "movie clip";

namespace
{
// Rough cost of one entry of a list or lookup of a symbol, beyond its texts.
constexpr size_t kEntryBytes = 64;

// Definitions are kept outside the script engine, so they count against the cap here, before
// anything is copied.
void Charge(lua_State* state, size_t bytes)
{
    // When the bytes do not fit, luaL_error leaves the calling function without returning, so the
    // copy that follows a Charge is never reached.
    if (!Hold(HostOf(state), bytes))
    {
        luaL_error(state, "not enough memory");
    }
}

bool Is(const char* key, size_t length, const char* name)
{
    // Script strings may hold zero bytes, so the lengths must match as well as the bytes: a key of
    // "text" followed by a zero byte is not "text".
    return length == std::strlen(name) && std::memcmp(key, name, length) == 0;
}

bool IsRoot(const MovieClip& clip)
{
    return clip.GetParent() == nullptr;
}

// Pushes exactly one value, the table that holds the clip's variables. clipIndex must be the stack
// position of the clip's own userdata, because a clip other than the root keeps its table in user
// value 1, where PushClip put it.
void PushVariables(lua_State* state, int clipIndex, const MovieClip& clip)
{
    if (IsRoot(clip))
    {
        lua_pushglobaltable(state);
    }
    else
    {
        lua_getiuservalue(state, clipIndex, 1);
    }
}

// gotoAndStop, gotoAndPlay, play and stop, bound to their clip; callable as clip.f(x) or clip:f(x).
int ClipMethod(lua_State* state)
{
    MovieClip* clip = ToClip(state, lua_upvalueindex(1));
    // The kind is the position in the methods list of ClipIndex: 0 gotoAndStop, 1 gotoAndPlay, 2
    // play, 3 stop. The tests below depend on that order, so the list and this function must
    // change together.
    const int kind = static_cast<int>(lua_tointeger(state, lua_upvalueindex(2)));
    int argument = 1;
    // With clip:f(x) the clip itself arrives as argument 1 and x as argument 2. The raw comparison
    // works because PushClip gives the same userdata for a clip each time.
    if (lua_rawequal(state, 1, lua_upvalueindex(1)))
    {
        argument = 2;
    }
    // The script may still hold the function after its clip can no longer be found; the call then
    // does nothing.
    if (clip == nullptr)
    {
        return 0;
    }
    GFxMovieView& view = HostOf(state).view;
    if (kind >= 2)
    {
        clip->m_playing = kind == 2;
        return 0;
    }
    uint32_t frame = 0;
    if (lua_type(state, argument) == LUA_TNUMBER)
    {
        // Not a number (0/0) names no frame.
        const lua_Number number = lua_tonumber(state, argument);
        // Fractions are cut off and out-of-range numbers are clamped before the cast, which would
        // be undefined for a value that does not fit: 2.9 gives 2, -5 gives 1 and 70000 gives
        // 65535. Frame 0 means that no jump is made.
        frame = std::isnan(number) ? 0u
                : number < 1.0     ? 1u
                : number > 65535.0 ? 65535u
                                   : static_cast<uint32_t>(number);
    }
    else if (lua_type(state, argument) == LUA_TSTRING && clip->m_symbol != nullptr)
    {
        size_t length = 0;
        const char* label = lua_tolstring(state, argument, &length);
        frame = clip->m_symbol->FindLabel(std::string_view(label, length));
        // A label wins over a number written as text, so "12" goes to the label "12" if the
        // timeline has one and otherwise to frame 12. At most five digits are taken, so atoi
        // cannot overflow; "0" gives 0 and makes no jump.
        if (frame == 0 && length > 0 && length < 6 && std::strspn(label, "0123456789") == length)
        {
            frame = static_cast<uint32_t>(std::atoi(label));
        }
    }
    if (frame != 0)
    {
        ScriptViewAccess::GotoFrame(view, *clip, frame, kind == 1);
    }
    return 0;
}

// The key of a metamethod call when it is a string, else null.
const char* StringKey(lua_State* state, size_t& length)
{
    // Testing the type first keeps number keys as numbers, since lua_tolstring would turn them
    // into strings in place. A number key therefore skips the properties and children and goes
    // straight to the variables.
    return lua_type(state, 2) == LUA_TSTRING ? lua_tolstring(state, 2, &length) : nullptr;
}

// Reads a field of a clip. The tests run in order of precedence and the first match returns, so a
// variable that shares its name with a property, method or child is not seen through the clip.
int ClipIndex(lua_State* state)
{
    MovieClip* clip = ToClip(state, 1);
    size_t length = 0;
    const char* key = StringKey(state, length);
    if (clip == nullptr)
    {
        return 0;
    }
    if (key != nullptr)
    {
        if (Is(key, length, "_visible"))
        {
            lua_pushboolean(state, clip->m_visible);
            return 1;
        }
        if (Is(key, length, "hitTestDisable"))
        {
            lua_pushboolean(state, clip->m_hitTestDisable);
            return 1;
        }
        if (Is(key, length, "_x") || Is(key, length, "_y"))
        {
            // Is has matched the whole key, so its second character is enough to tell the two
            // names apart; the scale and frame pairs below use the same test.
            lua_pushnumber(state, key[1] == 'x' ? clip->m_x : clip->m_y);
            return 1;
        }
        if (Is(key, length, "_alpha"))
        {
            // Alpha and scale are stored as fractions and shown to scripts as percent: a stored
            // 0.5 reads as 50. ClipNewIndex divides by 100 on the way back.
            lua_pushnumber(state, clip->m_alpha * 100.0);
            return 1;
        }
        if (Is(key, length, "_xscale") || Is(key, length, "_yscale"))
        {
            lua_pushnumber(state, (key[1] == 'x' ? clip->m_scaleX : clip->m_scaleY) * 100.0);
            return 1;
        }
        if (Is(key, length, "_name"))
        {
            lua_pushlstring(state, clip->GetName().data(), clip->GetName().size());
            return 1;
        }
        if (Is(key, length, "_currentframe") || Is(key, length, "_totalframes"))
        {
            lua_pushinteger(state, key[1] == 'c' ? clip->m_frame : clip->GetTotalFrames());
            return 1;
        }
        if (Is(key, length, "_parent"))
        {
            if (clip->GetParent() == nullptr)
            {
                // The root answers nil here instead of going on to look for a variable named
                // _parent.
                return 0;
            }
            PushClip(state, *clip->GetParent());
            return 1;
        }
        if (clip->m_textField && Is(key, length, "text"))
        {
            lua_pushlstring(state, clip->m_text.data(), clip->m_text.size());
            return 1;
        }
        // Text fields have no timeline methods, so on them these four names go on to the child and
        // variable lookups.
        if (!clip->m_textField)
        {
            const char* const methods[] = {"gotoAndStop", "gotoAndPlay", "play", "stop"};
            for (int kind = 0; kind < 4; ++kind)
            {
                if (Is(key, length, methods[kind]))
                {
                    // The closure carries the clip and the kind as its two upvalues, in the order
                    // ClipMethod reads them. A new closure is made at each read.
                    lua_pushvalue(state, 1);
                    lua_pushinteger(state, kind);
                    lua_pushcclosure(state, ClipMethod, 2);
                    return 1;
                }
            }
        }
        if (MovieClip* child = clip->FindChild(std::string_view(key, length)))
        {
            PushClip(state, *child);
            return 1;
        }
    }
    PushVariables(state, 1, *clip);
    lua_pushvalue(state, 2);
    // The raw read keeps the root's globals from calling GlobalIndex, which would only search the
    // children a second time.
    lua_rawget(state, -2);
    return 1;
}

// Writes a field of a clip. Known properties return before the variable store at the end, and a
// clip that can no longer be found takes the write without an error.
int ClipNewIndex(lua_State* state)
{
    MovieClip* clip = ToClip(state, 1);
    size_t length = 0;
    const char* key = StringKey(state, length);
    if (clip == nullptr)
    {
        return 0;
    }
    if (key != nullptr)
    {
        if (Is(key, length, "_visible"))
        {
            // Callers also write 0 and 1, which hide and show as false and true do.
            clip->m_visible = lua_type(state, 3) == LUA_TNUMBER ? lua_tonumber(state, 3) != 0.0
                                                                : lua_toboolean(state, 3) != 0;
            return 0;
        }
        if (Is(key, length, "hitTestDisable"))
        {
            clip->m_hitTestDisable = lua_toboolean(state, 3) != 0;
            return 0;
        }
        if (Is(key, length, "_x") || Is(key, length, "_y"))
        {
            const lua_Number value = luaL_checknumber(state, 3);
            if (std::isfinite(value))
            {
                (key[1] == 'x' ? clip->m_x : clip->m_y) = static_cast<float>(value);
            }
            return 0;
        }
        if (Is(key, length, "_alpha") || Is(key, length, "_xscale") || Is(key, length, "_yscale"))
        {
            // Percent, as scripts write them; alpha stays within 0 to 100.
            const lua_Number value = luaL_checknumber(state, 3);
            // A value that is not finite or is beyond a million percent is ignored and the old one
            // stays. Otherwise an alpha of 150 is clamped to 100 and stored as 1.0, while a scale
            // of 150 is stored as 1.5.
            if (std::isfinite(value) && std::fabs(value) <= 1.0e6)
            {
                if (key[1] == 'a')
                {
                    clip->m_alpha = static_cast<float>(std::clamp(value, 0.0, 100.0) / 100.0);
                }
                else
                {
                    (key[1] == 'x' ? clip->m_scaleX : clip->m_scaleY) = static_cast<float>(value / 100.0);
                }
            }
            return 0;
        }
        // Only text fields treat this name as a property; on other clips it is an ordinary
        // variable.
        if (clip->m_textField && Is(key, length, "text"))
        {
            size_t textLength = 0;
            const char* text = luaL_tolstring(state, 3, &textLength);
            if (!ScriptViewAccess::SetText(HostOf(state).view, *clip, std::string_view(text, textLength)))
            {
                return luaL_error(state, "not enough memory");
            }
            return 0;
        }
        // Read-only names: the write is dropped without an error, and no variable is created that
        // ClipIndex could never reach.
        if (Is(key, length, "_name") || Is(key, length, "_currentframe") || Is(key, length, "_totalframes") ||
            Is(key, length, "_parent"))
        {
            return 0;
        }
    }
    // Children are not checked here, so writing to a child's name stores a variable and leaves the
    // child in place; reading that name through the clip still gives the child.
    PushVariables(state, 1, *clip);
    lua_pushvalue(state, 2);
    lua_pushvalue(state, 3);
    lua_rawset(state, -3);
    return 0;
}

// Bare names in the root's scripts reach the root's children, as its own variables do.
int GlobalIndex(lua_State* state)
{
    size_t length = 0;
    const char* key = StringKey(state, length);
    if (key == nullptr)
    {
        return 0;
    }
    MovieClip& root = const_cast<MovieClip&>(HostOf(state).view.GetRootClip());
    if (MovieClip* child = root.FindChild(std::string_view(key, length)))
    {
        PushClip(state, *child);
        return 1;
    }
    return 0;
}

// The handler is the program's own code: its time is not the script's, and nothing it throws
// may cross the script engine's frames.
int FsCommand(lua_State* state)
{
    const char* command = luaL_checkstring(state, 1);
    // luaL_tolstring also accepts numbers, booleans and other values. It leaves its result on the
    // stack, which keeps the text alive during the call.
    const char* argument = lua_isnoneornil(state, 2) ? "" : luaL_tolstring(state, 2, nullptr);
    ScriptHost::Impl& host = HostOf(state);
    bool failed = false;
    host.sandbox.PauseClock();
    try
    {
        ScriptViewAccess::FireCommand(host.view, command, argument);
    }
    catch (...)
    {
        failed = true;
    }
    // The clock must run again before the error below is raised, because luaL_error does not
    // return. For the same reason the catch block only notes the failure.
    host.sandbox.ResumeClock();
    return failed ? luaL_error(state, "the command \"%s\" failed in the program", command) : 0;
}

// Reads an optional whole number. An absent field gives the fallback, which is not checked against
// the range; a present one must convert to an integer from low to high, so 3.0 is accepted while
// 3.5 raises an error.
lua_Integer FieldInteger(lua_State* state, int table, const char* name, lua_Integer fallback, lua_Integer low,
                         lua_Integer high)
{
    lua_getfield(state, table, name);
    lua_Integer value = fallback;
    if (!lua_isnil(state, -1))
    {
        int isInteger = 0;
        value = lua_tointegerx(state, -1, &isInteger);
        if (!isInteger || value < low || value > high)
        {
            luaL_error(state, "field \"%s\" must be a whole number from %d to %d", name, int(low), int(high));
        }
    }
    lua_pop(state, 1);
    return value;
}

// Reads an optional number, with 0 for an absent field. Callers whose default is not 0 must test
// for the field first, as ReadPlacement does for scale, alpha and size.
float FieldNumber(lua_State* state, int table, const char* name)
{
    lua_getfield(state, table, name);
    const lua_Number value = lua_isnil(state, -1) ? 0.0 : luaL_checknumber(state, -1);
    lua_pop(state, 1);
    if (!std::isfinite(value) || std::fabs(value) > 1.0e7)
    {
        luaL_error(state, "field \"%s\" is out of range", name);
    }
    return static_cast<float>(value);
}

bool FieldBool(lua_State* state, int table, const char* name, bool fallback)
{
    lua_getfield(state, table, name);
    const bool value = lua_isnil(state, -1) ? fallback : lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return value;
}

// The string field, or null when it is absent.
const char* FieldString(lua_State* state, int table, const char* name, size_t& length)
{
    lua_pushstring(state, name);
    lua_rawget(state, table);
    const char* text = lua_isnil(state, -1) ? nullptr : luaL_checklstring(state, -1, &length);
    lua_pop(state, 1); // the string stays reachable through the table
    return text;
}

void ReadPlacement(lua_State* state, int table, ClipPlacement& placement)
{
    size_t length = 0;
    const char* name = FieldString(state, table, "name", length);
    if (name == nullptr || length == 0)
    {
        luaL_error(state, "every child needs a name");
    }
    Charge(state, length);
    placement.name.assign(name, length);
    // Only the name is kept; whether such a symbol exists is not checked here.
    if (const char* symbol = FieldString(state, table, "symbol", length))
    {
        Charge(state, length);
        placement.symbolName.assign(symbol, length);
    }
    // The presence of this field makes the child a text field, even when the text is empty. The
    // font, size, colour, width and align fields are read only then.
    if (const char* text = FieldString(state, table, "text", length))
    {
        Charge(state, length);
        placement.textField = true;
        placement.text.assign(text, length);
    }
    // Without from and to, the child spans frame 1 to the highest frame number allowed.
    placement.from = static_cast<uint32_t>(FieldInteger(state, table, "from", 1, 1, kMovieMaxFrameCount));
    placement.to =
        static_cast<uint32_t>(FieldInteger(state, table, "to", kMovieMaxFrameCount, 1, kMovieMaxFrameCount));
    placement.x = FieldNumber(state, table, "x");
    placement.y = FieldNumber(state, table, "y");
    placement.visible = FieldBool(state, table, "visible", true);
    // FieldNumber would turn an absent scale into 0, so the placement's own default is kept unless
    // the field is there.
    lua_getfield(state, table, "scale");
    const bool hasScale = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (hasScale)
    {
        placement.scale = FieldNumber(state, table, "scale");
    }
    lua_getfield(state, table, "alpha");
    const bool hasAlpha = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (hasAlpha)
    {
        // Alpha is a fraction here, unlike the percent of the _alpha property: half transparent is
        // 0.5, and 50 would be clamped to 1.
        placement.alpha = std::clamp(FieldNumber(state, table, "alpha"), 0.0f, 1.0f);
    }
    if (placement.textField)
    {
        if (const char* font = FieldString(state, table, "font", length))
        {
            Charge(state, length);
            placement.font.assign(font, length);
        }
        lua_getfield(state, table, "size");
        const bool hasSize = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (hasSize)
        {
            placement.size = FieldNumber(state, table, "size");
            if (!(placement.size >= 1.0f && placement.size <= 512.0f))
            {
                luaL_error(state, "field \"size\" must be from 1 to 512");
            }
        }
        placement.colour = static_cast<uint32_t>(FieldInteger(state, table, "colour", 0xFFFFFF, 0, 0xFFFFFF));
        placement.width = std::max(0.0f, FieldNumber(state, table, "width"));
        if (const char* align = FieldString(state, table, "align", length))
        {
            // "left", like an absent field, leaves the placement's default alignment; both
            // spellings of centre are accepted.
            const std::string_view value(align, length);
            if (value == "center" || value == "centre")
            {
                placement.align = ClipPlacement::kAlignCentre;
            }
            else if (value == "right")
            {
                placement.align = ClipPlacement::kAlignRight;
            }
            else if (value != "left")
            {
                luaL_error(state, "field \"align\" must be left, center or right");
            }
        }
    }
}

// An entry is either the bare name of an asset, which leaves the shape's position and size at
// their defaults, or a table with an asset field and the geometry. Negative widths, heights and
// slices become 0.
void ReadShape(lua_State* state, int entry, ClipShape& shape)
{
    size_t length = 0;
    const char* name = nullptr;
    if (lua_type(state, entry) == LUA_TSTRING)
    {
        name = lua_tolstring(state, entry, &length);
    }
    else
    {
        luaL_checktype(state, entry, LUA_TTABLE);
        name = FieldString(state, entry, "asset", length);
        shape.x = FieldNumber(state, entry, "x");
        shape.y = FieldNumber(state, entry, "y");
        shape.width = std::max(0.0f, FieldNumber(state, entry, "width"));
        shape.height = std::max(0.0f, FieldNumber(state, entry, "height"));
        shape.slice = std::max(0.0f, FieldNumber(state, entry, "slice"));
    }
    shape.asset = name != nullptr
                      ? HostOf(state).view.GetMovieData().FindAsset(std::string_view(name, length))
                      : nullptr;
    // The asset is looked up while the symbol is being defined, so a wrong name stops the
    // definition here. A table without an asset field ends in the same error with an empty name.
    if (shape.asset == nullptr)
    {
        luaL_error(state, "unknown asset \"%s\"", name != nullptr ? name : "");
    }
    if (shape.asset->kind != kMovieAssetRectangle && shape.asset->kind != kMovieAssetImage)
    {
        luaL_error(state, "asset \"%s\" is not a shape", name);
    }
}

// Fills a symbol the view already owns, so an error part way leaves nothing to free.
void ReadSymbol(lua_State* state, int table, ClipSymbol& symbol, bool root)
{
    luaL_checktype(state, table, LUA_TTABLE);
    // The root's frame count is not taken from its table. The labels and scripts below are checked
    // against the count its symbol already has, so for other symbols frames must be read first.
    if (!root)
    {
        symbol.frames =
            static_cast<uint32_t>(FieldInteger(state, table, "frames", 1, 1, kMovieMaxFrameCount));
    }
    symbol.button = FieldBool(state, table, "button", false);
    symbol.playing = FieldBool(state, table, "playing", true);

    if (lua_getfield(state, table, "labels") == LUA_TTABLE)
    {
        const int labels = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, labels) != 0)
        {
            int isInteger = 0;
            const lua_Integer frame = lua_tointegerx(state, -1, &isInteger);
            // The key must already be a string, because lua_tolstring would convert a number key
            // in place and confuse lua_next. With 10 frames, values 1 to 10 pass, while 0 and 11
            // raise an error.
            if (lua_type(state, -2) != LUA_TSTRING || !isInteger || frame < 1 || frame > symbol.frames)
            {
                luaL_error(state, "labels map names to frame numbers of the timeline");
            }
            size_t length = 0;
            const char* label = lua_tolstring(state, -2, &length);
            Charge(state, length + kEntryBytes);
            symbol.labels.emplace(std::string(label, length), static_cast<uint32_t>(frame));
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);

    const char* const lists[] = {"children", "shapes"};
    for (int list = 0; list < 2; ++list)
    {
        // A list that is absent or not a table is skipped. lua_getfield pushes a value in either
        // case, so the pop after the block must stay outside it.
        if (lua_getfield(state, table, lists[list]) == LUA_TTABLE)
        {
            const int entries = lua_gettop(state);
            const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(state, entries));
            for (lua_Integer index = 1; index <= count; ++index)
            {
                lua_rawgeti(state, entries, index);
                if (list == 0)
                {
                    luaL_checktype(state, -1, LUA_TTABLE);
                    // Twice the entry, for the list's spare room.
                    Charge(state, 2 * sizeof(ClipPlacement));
                    symbol.children.emplace_back();
                    // The index must be absolute: FieldString pushes the key before it reads the
                    // table, so -1 would then name the key instead of the entry.
                    ReadPlacement(state, lua_gettop(state), symbol.children.back());
                }
                else
                {
                    Charge(state, 2 * sizeof(ClipShape));
                    symbol.shapes.emplace_back();
                    ReadShape(state, lua_gettop(state), symbol.shapes.back());
                }
                lua_pop(state, 1);
            }
        }
        lua_pop(state, 1);
    }

    if (lua_getfield(state, table, "scripts") == LUA_TTABLE)
    {
        const int scripts = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, scripts) != 0)
        {
            int isInteger = 0;
            const lua_Integer frame = lua_tointegerx(state, -2, &isInteger);
            if (!isInteger || frame < 1 || frame > symbol.frames || lua_type(state, -1) != LUA_TFUNCTION)
            {
                luaL_error(state, "scripts map frame numbers of the timeline to functions");
            }
            Charge(state, kEntryBytes);
            // luaL_ref pops what it stores, so it gets a copy. The pop below then removes the
            // original and leaves the key on top, as lua_next needs. The registry reference keeps
            // the function alive after the definition table is gone.
            lua_pushvalue(state, -1);
            symbol.scripts.emplace(static_cast<uint32_t>(frame), luaL_ref(state, LUA_REGISTRYINDEX));
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
}

int DefineSymbol(lua_State* state)
{
    ScriptHost::Impl& host = HostOf(state);
    size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    luaL_checktype(state, 2, LUA_TTABLE);
    // The flag limits definitions to the time when the host marks the movie script as running;
    // later calls raise an error before anything is charged or added.
    if (!host.defining)
    {
        return luaL_error(state, "symbols are defined only by the movie script");
    }
    // The symbol, and its name in it and in the view's lookup.
    Charge(state, sizeof(ClipSymbol) + 2 * length + kEntryBytes);
    ClipSymbol* symbol = ScriptViewAccess::AddSymbol(host.view, std::string_view(name, length));
    if (symbol == nullptr)
    {
        return luaL_error(state, "symbol \"%s\" is defined twice", name);
    }
    ReadSymbol(state, 2, *symbol, false);
    return 0;
}

int DefineRoot(lua_State* state)
{
    ScriptHost::Impl& host = HostOf(state);
    if (!host.defining || host.rootDefined)
    {
        return luaL_error(state, "the root timeline is defined once, by the movie script");
    }
    // Set before the table is read, so a root definition that fails part way still counts and a
    // second attempt is refused.
    host.rootDefined = true;
    ReadSymbol(state, 1, ScriptViewAccess::RootSymbol(host.view), true);
    return 0;
}
} // namespace

// Gives null both for a value that is not a clip and for an id that the view no longer finds. The
// userdata holds an id and not a pointer, so it may outlive its clip, and callers must test the
// result.
MovieClip* ToClip(lua_State* state, int index)
{
    auto* id = static_cast<uint32_t*>(luaL_testudata(state, index, kClipType));
    return id != nullptr ? ScriptViewAccess::FindClip(HostOf(state).view, *id) : nullptr;
}

void PushClip(lua_State* state, MovieClip& clip)
{
    // A clip gets one userdata, kept through its registry reference. Script comparisons between
    // two reads of a clip therefore hold, and its variables last from one read to the next.
    // luaL_ref gives positive numbers for values like this one.
    if (clip.m_scriptRef > 0)
    {
        lua_rawgeti(state, LUA_REGISTRYINDEX, clip.m_scriptRef);
        return;
    }
    auto* id = static_cast<uint32_t*>(lua_newuserdatauv(state, sizeof(uint32_t), 1));
    *id = clip.GetId();
    luaL_setmetatable(state, kClipType);
    lua_newtable(state);
    lua_setiuservalue(state, -2, 1);
    // luaL_ref pops the copy and the original stays on the stack, so both paths push exactly one
    // value.
    lua_pushvalue(state, -1);
    clip.m_scriptRef = luaL_ref(state, LUA_REGISTRYINDEX);
}

// Installs the clip metatable and the global names scripts use. HostOf must already work for this
// state, because the root clip is pushed at the end, and the stack is left as it was found.
void OpenMovieBindings(lua_State* state)
{
    luaL_newmetatable(state, kClipType);
    lua_pushcfunction(state, ClipIndex);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, ClipNewIndex);
    lua_setfield(state, -2, "__newindex");
    // With this field set, getmetatable on a clip gives scripts false instead of the metatable, so
    // they cannot replace its handlers that way.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_pop(state, 1);

    // The globals table stays at the bottom of the values pushed below, so each finished function
    // or table is stored into it by name.
    lua_pushglobaltable(state);
    lua_createtable(state, 0, 1);
    lua_pushcfunction(state, GlobalIndex);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);

    lua_pushcfunction(state, FsCommand);
    lua_setfield(state, -2, "fscommand");
    lua_createtable(state, 0, 2);
    lua_pushcfunction(state, DefineSymbol);
    lua_setfield(state, -2, "symbol");
    lua_pushcfunction(state, DefineRoot);
    lua_setfield(state, -2, "root");
    lua_setfield(state, -2, "movie");
    // The metatable must be registered by now, since PushClip attaches it by name. As the root's
    // variables are the globals, _root.score and a bare score share one variable.
    PushClip(state, const_cast<MovieClip&>(HostOf(state).view.GetRootClip()));
    lua_setfield(state, -2, "_root");
    lua_pop(state, 1);
}
} // namespace LuaScript
