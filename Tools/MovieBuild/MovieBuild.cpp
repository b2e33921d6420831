#include "MovieBuild/MovieBuild.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "model/LevelMapSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

constexpr uint32_t kPagePadding = 2;
constexpr uint32_t kPageWidth = 1024;
constexpr uint32_t kPageMaxHeight = 4096;
constexpr int kMaxNesting = 32;
constexpr int kInstructionLimit = 10'000'000;

struct Child
{
    std::string name;
    std::string symbol;
};

struct Symbol
{
    std::string name;
    int line = 0;
    uint32_t frames = 1;
    std::map<std::string, uint32_t> labels;
    std::vector<Child> children;
    std::vector<std::string> shapes;
};

struct Recording
{
    std::string file;
    std::string folder;
    // Art the script asked the tool to draw (name, SVG text), in the order asked.
    std::vector<std::pair<std::string, std::string>> drawnArt;
    // The answer of the last movie.levels call, kept here: a Lua error must leave no C++ object behind.
    std::vector<std::pair<std::string, int32_t>> levels;
    // Every list asked for, with its answer as Lua text, for the script the game runs.
    std::map<std::string, std::string> levelLists;
    std::map<std::string, Symbol> symbols;
    bool hasRoot = false;
    Symbol root;
    double width = 0.0;
    double height = 0.0;
    double rate = 30.0;
};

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

Recording& RecordingOf(lua_State* state)
{
    return *static_cast<Recording*>(lua_touserdata(state, lua_upvalueindex(1)));
}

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

[[noreturn]] void Raise(lua_State* state, const std::string& what)
{
    const Recording& recording = RecordingOf(state);
    throw SourceMistake{recording.file + ":" + std::to_string(CallerLine(state)) + ": " + what};
}

template <typename Body> int Guarded(lua_State* state, Body body)
{
    bool failed = false;
    try
    {
        body();
    }
    catch (const SourceMistake& mistake)
    {
        lua_pushstring(state, mistake.message.c_str());
        failed = true;
    }
    return failed ? lua_error(state) : 0;
}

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

std::string StringField(lua_State* state, int table, const char* name)
{
    lua_getfield(state, table, name);
    std::string value;
    if (lua_type(state, -1) == LUA_TSTRING)
    {
        value = lua_tostring(state, -1);
    }
    else if (!lua_isnil(state, -1))
    {
        Raise(state, std::string("\"") + name + "\" is not text");
    }
    lua_pop(state, 1);
    return value;
}

void ReadSymbol(lua_State* state, int table, Symbol& symbol)
{
    symbol.line = CallerLine(state);
    const double frames = NumberField(state, table, "frames", 1.0);
    if (frames < 1.0 || frames > kMovieMaxFrameCount || frames != std::floor(frames))
    {
        Raise(state, "\"frames\" is not a frame count");
    }
    symbol.frames = static_cast<uint32_t>(frames);
    if (lua_getfield(state, table, "labels") == LUA_TTABLE)
    {
        lua_pushnil(state);
        while (lua_next(state, -2) != 0)
        {
            int isInteger = 0;
            const lua_Integer frame = lua_tointegerx(state, -1, &isInteger);
            if (lua_type(state, -2) != LUA_TSTRING || !isInteger || frame < 1 || frame > symbol.frames)
            {
                Raise(state, "labels map names to frames of the timeline");
            }
            symbol.labels[lua_tostring(state, -2)] = static_cast<uint32_t>(frame);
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
                       Symbol symbol;
                       symbol.name = name;
                       ReadSymbol(state, 2, symbol);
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
                       recording.hasRoot = true;
                       recording.root.name = "_root";
                       ReadSymbol(state, 1, recording.root);
                       recording.width = NumberField(state, 1, "width", 0.0);
                       recording.height = NumberField(state, 1, "height", 0.0);
                       recording.rate = NumberField(state, 1, "rate", 30.0);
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
    levels.clear();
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
                                   const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false, true);
                                   const nlohmann::json* entries = nullptr;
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
                                       if (!entry.is_string())
                                       {
                                           Raise(state, listPath.string() + ": every level is a map path");
                                       }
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
    RecordingOf(state).levelLists[list] = answer + "}";
    lua_createtable(state, static_cast<int>(levels.size()), 0);
    for (size_t index = 0; index < levels.size(); ++index)
    {
        lua_createtable(state, 0, 3);
        lua_pushstring(state, levels[index].first.c_str());
        lua_setfield(state, -2, "name");
        lua_pushinteger(state, levels[index].second);
        lua_setfield(state, -2, "players");
        lua_pushinteger(state, static_cast<lua_Integer>(index));
        lua_setfield(state, -2, "index");
        lua_rawseti(state, -2, static_cast<lua_Integer>(index + 1));
    }
    return 1;
}

void StopRunaway(lua_State* state, lua_Debug*)
{
    luaL_error(state, "the movie script runs too long");
}

// Runs the script with a recording movie table; fills the recording and the function names.
bool RunScript(const std::string& file, const std::string& script, Recording& recording,
               std::vector<std::string>& functions, std::string& error)
{
    lua_State* state = luaL_newstate();
    if (state == nullptr)
    {
        error = file + ": out of memory";
        return false;
    }
    luaL_requiref(state, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(state, LUA_STRLIBNAME, luaopen_string, 1);
    luaL_requiref(state, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(state, LUA_MATHLIBNAME, luaopen_math, 1);
    lua_settop(state, 0);
    lua_newtable(state);
    lua_pushlightuserdata(state, &recording);
    lua_pushcclosure(state, RecordSymbol, 1);
    lua_setfield(state, -2, "symbol");
    lua_pushlightuserdata(state, &recording);
    lua_pushcclosure(state, RecordRoot, 1);
    lua_setfield(state, -2, "root");
    lua_pushlightuserdata(state, &recording);
    lua_pushcclosure(state, RecordLevels, 1);
    lua_setfield(state, -2, "levels");
    lua_setglobal(state, "movie");
    lua_sethook(state, StopRunaway, LUA_MASKCOUNT, kInstructionLimit);

    recording.file = file;
    bool ok = luaL_loadbufferx(state, script.data(), script.size(), ("@" + file).c_str(), "t") == LUA_OK &&
              lua_pcall(state, 0, 0, 0) == LUA_OK;
    if (!ok)
    {
        const char* message = lua_tostring(state, -1);
        error = message != nullptr ? message : file + ": script error";
    }
    else
    {
        lua_pushglobaltable(state);
        lua_pushnil(state);
        while (lua_next(state, -2) != 0)
        {
            if (lua_type(state, -2) == LUA_TSTRING && lua_type(state, -1) == LUA_TFUNCTION &&
                lua_tocfunction(state, -1) == nullptr)
            {
                functions.push_back(lua_tostring(state, -2));
            }
            lua_pop(state, 1);
        }
    }
    lua_close(state);
    return ok;
}

struct Art
{
    std::string name;
    std::string file;
    std::string bytes;
    double width = 0.0;
    double height = 0.0;
    uint32_t page = 0;
    uint32_t x = 0;
    uint32_t y = 0;
};

bool MeasureArt(Art& art, std::string& error)
{
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(art.bytes.data()),
                                                   art.bytes.size(), &failure);
    if (handle == nullptr)
    {
        error =
            art.file + ": not an SVG image (" + (failure != nullptr ? failure->message : "unreadable") + ")";
        if (failure != nullptr)
        {
            g_error_free(failure);
        }
        return false;
    }
    gdouble width = 0.0;
    gdouble height = 0.0;
    const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
    g_object_unref(handle);
    if (!sized || !(width >= 1.0 && height >= 1.0 && width <= kPageWidth && height <= kPageWidth))
    {
        error = art.file + ": needs a width and height from 1 to 1024 movie units";
        return false;
    }
    art.width = width;
    art.height = height;
    return true;
}

// Draws the art at the scale into the page's premultiplied texels.
bool DrawArt(const Art& art, uint32_t scale, MovieAtlasPage& page, std::string& error)
{
    const int width = static_cast<int>(std::ceil(art.width * scale));
    const int height = static_cast<int>(std::ceil(art.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(art.bytes.data()),
                                                   art.bytes.size(), nullptr);
    const RsvgRectangle viewport = {0.0, 0.0, art.width * scale, art.height * scale};
    GError* failure = nullptr;
    const bool drawn = handle != nullptr && rsvg_handle_render_document(handle, cairo, &viewport, &failure);
    if (handle != nullptr)
    {
        g_object_unref(handle);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    if (drawn)
    {
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                uint32_t argb = 0;
                std::memcpy(&argb, pixels + row * stride + column * 4, 4);
                const size_t at =
                    (static_cast<size_t>(art.y * scale + static_cast<uint32_t>(row)) * page.width +
                     art.x * scale + static_cast<uint32_t>(column)) *
                    4;
                page.texels[at + 0] = static_cast<uint8_t>(argb >> 16);
                page.texels[at + 1] = static_cast<uint8_t>(argb >> 8);
                page.texels[at + 2] = static_cast<uint8_t>(argb);
                page.texels[at + 3] = static_cast<uint8_t>(argb >> 24);
            }
        }
    }
    else
    {
        error = art.file + ": cannot be drawn (" + (failure != nullptr ? failure->message : "unknown") + ")";
    }
    if (failure != nullptr)
    {
        g_error_free(failure);
    }
    cairo_surface_destroy(surface);
    return drawn;
}

// Shelf packing, tallest first (then by name, so the layout never depends on the folder's order).
std::vector<std::pair<uint32_t, uint32_t>> PackArt(std::vector<Art>& art)
{
    std::vector<Art*> order;
    for (Art& piece : art)
    {
        order.push_back(&piece);
    }
    std::sort(order.begin(), order.end(),
              [](const Art* a, const Art* b)
              { return a->height != b->height ? a->height > b->height : a->name < b->name; });
    std::vector<std::pair<uint32_t, uint32_t>> pages; // width, height at scale 1
    std::vector<uint32_t> used;                       // width filled on each page
    uint32_t x = kPagePadding;
    uint32_t y = kPagePadding;
    uint32_t shelf = 0;
    for (Art* piece : order)
    {
        const uint32_t width = static_cast<uint32_t>(std::ceil(piece->width));
        const uint32_t height = static_cast<uint32_t>(std::ceil(piece->height));
        if (pages.empty())
        {
            pages.emplace_back(kPageWidth + 2 * kPagePadding, 0);
            used.push_back(0);
        }
        if (x + width + kPagePadding > pages.back().first)
        {
            x = kPagePadding;
            y += shelf + kPagePadding;
            shelf = 0;
        }
        if (y + height + kPagePadding > kPageMaxHeight)
        {
            pages.emplace_back(kPageWidth + 2 * kPagePadding, 0);
            used.push_back(0);
            x = kPagePadding;
            y = kPagePadding;
            shelf = 0;
        }
        piece->page = static_cast<uint32_t>(pages.size() - 1);
        piece->x = x;
        piece->y = y;
        x += width + kPagePadding;
        shelf = std::max(shelf, height);
        used.back() = std::max(used.back(), x);
        pages.back().second = std::max(pages.back().second, y + height + kPagePadding);
    }
    for (size_t page = 0; page < pages.size(); ++page)
    {
        pages[page].first = used[page];
    }
    return pages;
}

bool WriteWhole(const std::string& path, const char* bytes, size_t size)
{
    // Written beside the target and renamed into place, so a failed run leaves no half file.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes, static_cast<std::streamsize>(size));
        if (!out)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::string FolderName(const std::string& folder)
{
    const fs::path root(folder);
    return (root.filename().empty() ? root.parent_path().filename() : root.filename()).string();
}

bool ListClips(const Recording& recording, const Symbol& symbol, const std::string& path, int depth,
               std::set<std::string>& clips, std::string& error)
{
    if (depth > kMaxNesting)
    {
        error = recording.file + ":" + std::to_string(symbol.line) + ": symbol \"" + symbol.name +
                "\" contains itself";
        return false;
    }
    for (const Child& child : symbol.children)
    {
        const std::string childPath = path + "." + child.name;
        clips.insert(childPath);
        if (child.symbol.empty())
        {
            continue;
        }
        auto found = recording.symbols.find(child.symbol);
        if (found == recording.symbols.end())
        {
            error = recording.file + ":" + std::to_string(symbol.line) + ": child \"" + child.name +
                    "\" uses the unknown symbol \"" + child.symbol + "\"";
            return false;
        }
        if (!ListClips(recording, found->second, childPath, depth + 1, clips, error))
        {
            return false;
        }
    }
    return true;
}

bool CheckShapes(const Recording& recording, const Symbol& symbol, const std::set<std::string>& art,
                 std::string& error)
{
    for (const std::string& shape : symbol.shapes)
    {
        if (art.count(shape) == 0)
        {
            error = recording.file + ":" + std::to_string(symbol.line) + ": symbol \"" + symbol.name +
                    "\" draws the unknown art \"" + shape + "\"";
            return false;
        }
    }
    return true;
}
} // namespace

bool ParseFaceList(const std::string& file, const std::string& text, std::vector<MovieFaceSource>& faces,
                   std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        const auto trim = [](std::string value)
        {
            const size_t first = value.find_first_not_of(" \t\r");
            const size_t last = value.find_last_not_of(" \t\r");
            return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
        };
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#')
        {
            continue;
        }
        const size_t colon = content.find(':');
        MovieFaceSource face;
        if (colon != std::string::npos)
        {
            face.name = trim(content.substr(0, colon));
            face.path = trim(content.substr(colon + 1));
        }
        if (face.name.empty() || face.path.empty() || face.name.size() > 0xFFFF)
        {
            error = file + ":" + std::to_string(number) + ": expected \"Face Name: /path/to/face\"";
            return false;
        }
        for (const MovieFaceSource& other : faces)
        {
            if (other.name == face.name)
            {
                error = file + ":" + std::to_string(number) + ": face \"" + face.name + "\" is named twice";
                return false;
            }
        }
        faces.push_back(std::move(face));
    }
    return true;
}

std::string MovieOutputPath(const std::string& dataFolder, const std::string& name)
{
    return dataFolder + "/Movies/" + name + "/" + name + ".gfx";
}

bool BuildMovie(const std::string& folder, MovieBuildResult& result, std::string& error)
{
    const fs::path root(folder);
    const std::string name = FolderName(folder);
    const std::string scriptFile = (root / (name + ".lua")).string();
    std::string script;
    if (!ReadWhole(scriptFile, script))
    {
        error = scriptFile + ": cannot be read";
        return false;
    }
    Recording recording;
    recording.folder = root.string();
    std::vector<std::string> functions;
    if (!RunScript(scriptFile, script, recording, functions, error))
    {
        return false;
    }
    if (!recording.hasRoot)
    {
        error = scriptFile + ": the script defines no root timeline (movie.root)";
        return false;
    }

    std::vector<Art> art;
    std::error_code failure;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, failure))
    {
        if (entry.path().extension() == ".svg")
        {
            Art piece;
            piece.name = entry.path().stem().string();
            piece.file = entry.path().string();
            if (!ReadWhole(entry.path(), piece.bytes))
            {
                error = piece.file + ": cannot be read";
                return false;
            }
            art.push_back(std::move(piece));
        }
    }
    for (const auto& [artName, svg] : recording.drawnArt)
    {
        for (const Art& piece : art)
        {
            if (piece.name == artName)
            {
                error = piece.file + ": the art \"" + artName + "\" is also drawn from a level";
                return false;
            }
        }
        Art piece;
        piece.name = artName;
        piece.file = artName + " (drawn)";
        piece.bytes = svg;
        art.push_back(std::move(piece));
    }
    std::sort(art.begin(), art.end(), [](const Art& a, const Art& b) { return a.name < b.name; });
    std::set<std::string> artNames;
    for (Art& piece : art)
    {
        if (!MeasureArt(piece, error))
        {
            return false;
        }
        artNames.insert(piece.name);
    }

    std::set<std::string> clips;
    if (!CheckShapes(recording, recording.root, artNames, error) ||
        !ListClips(recording, recording.root, "_root", 0, clips, error))
    {
        return false;
    }
    std::vector<std::string> listing;
    for (const auto& [symbolName, symbol] : recording.symbols)
    {
        if (!CheckShapes(recording, symbol, artNames, error))
        {
            return false;
        }
        for (const auto& [label, frame] : symbol.labels)
        {
            listing.push_back("label " + symbolName + " " + label + " " + std::to_string(frame));
        }
    }
    for (const auto& [label, frame] : recording.root.labels)
    {
        listing.push_back("label _root " + label + " " + std::to_string(frame));
    }
    for (const std::string& function : functions)
    {
        listing.push_back("function " + function);
    }
    for (const std::string& clip : clips)
    {
        listing.push_back("clip " + clip);
    }
    std::sort(listing.begin(), listing.end());

    std::vector<MovieFaceSource> faces;
    const fs::path faceList = root / "faces.txt";
    if (fs::exists(faceList, failure))
    {
        std::string text;
        if (!ReadWhole(faceList, text) || !ParseFaceList(faceList.string(), text, faces, error))
        {
            if (error.empty())
            {
                error = faceList.string() + ": cannot be read";
            }
            return false;
        }
    }

    MovieData data;
    data.stageWidth = static_cast<uint32_t>(recording.width);
    data.stageHeight = static_cast<uint32_t>(recording.height);
    data.frameRate = static_cast<float>(recording.rate);
    data.frameCount = recording.root.frames;
    // The game has no maps beside the movie: movie.levels answers there from what the build read.
    // The answers go before the script on its first line, so the script's line numbers stay.
    if (!recording.levelLists.empty())
    {
        std::string preamble = "do local lists={";
        for (const auto& [list, answer] : recording.levelLists)
        {
            std::string quoted;
            for (char c : list)
            {
                quoted += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
            }
            preamble += "[\"" + quoted + "\"]=" + answer + ",";
        }
        preamble += "} movie.levels=function(list) local copy={} for i,l in ipairs(lists[list] or {}) do "
                    "copy[i]={name=l.name,players=l.players,index=l.index} end return copy end end ";
        data.script = preamble + script;
    }
    else
    {
        data.script = script;
    }

    const std::vector<std::pair<uint32_t, uint32_t>> pages = PackArt(art);
    for (const Art& piece : art)
    {
        MovieAsset asset;
        asset.kind = kMovieAssetImage;
        asset.name = piece.name;
        const auto [pageWidth, pageHeight] = pages[piece.page];
        asset.image = {piece.page,
                       0.0f,
                       0.0f,
                       static_cast<float>(piece.width),
                       static_cast<float>(piece.height),
                       static_cast<float>(piece.x) / static_cast<float>(pageWidth),
                       static_cast<float>(piece.y) / static_cast<float>(pageHeight),
                       static_cast<float>(piece.x + piece.width) / static_cast<float>(pageWidth),
                       static_cast<float>(piece.y + piece.height) / static_cast<float>(pageHeight)};
        data.assets.push_back(std::move(asset));
    }
    for (uint32_t page = 0; page < pages.size(); ++page)
    {
        for (uint32_t scale = 1; scale <= 2; ++scale)
        {
            MovieAsset asset;
            asset.kind = kMovieAssetAtlasPage;
            asset.name = "atlas." + std::to_string(page) + "@" + std::to_string(scale) + "x";
            asset.atlas.page = page;
            asset.atlas.scale = scale;
            asset.atlas.width = pages[page].first * scale;
            asset.atlas.height = pages[page].second * scale;
            asset.atlas.texels.assign(size_t{asset.atlas.width} * asset.atlas.height * 4, 0);
            for (const Art& piece : art)
            {
                if (piece.page == page && !DrawArt(piece, scale, asset.atlas, error))
                {
                    return false;
                }
            }
            data.assets.push_back(std::move(asset));
        }
    }
    for (const MovieFaceSource& face : faces)
    {
        MovieAsset asset;
        asset.kind = kMovieAssetFont;
        asset.name = face.name;
        std::string bytes;
        if (!ReadWhole(face.path, bytes) || bytes.empty())
        {
            error = faceList.string() + ": the face \"" + face.name + "\" cannot be read from " + face.path;
            return false;
        }
        asset.font.assign(bytes.begin(), bytes.end());
        data.assets.push_back(std::move(asset));
    }
    if (data.assets.size() > kMovieMaxAssetCount)
    {
        error = folder + ": too many assets";
        return false;
    }
    // The runtime must accept what the tool writes.
    const std::vector<uint8_t> bytes = WriteMovieFile(data);
    MovieData check;
    if (!ReadMovieFile(bytes.data(), bytes.size(), check, error))
    {
        error = folder + ": the built movie is refused: " + error;
        return false;
    }
    result.data = std::move(check);
    result.listing = std::move(listing);
    return true;
}

bool BuildMovieFiles(const std::string& folder, const std::string& dataFolder, const std::string& listingPath,
                     std::string& error)
{
    const std::string output = MovieOutputPath(dataFolder, FolderName(folder));
    MovieBuildResult result;
    if (!BuildMovie(folder, result, error))
    {
        std::remove(output.c_str());
        if (!listingPath.empty())
        {
            std::remove(listingPath.c_str());
        }
        return false;
    }
    std::error_code failure;
    fs::create_directories(fs::path(output).parent_path(), failure);
    const std::vector<uint8_t> bytes = WriteMovieFile(result.data);
    if (!WriteWhole(output, reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    {
        error = output + ": cannot be written";
        return false;
    }
    if (!listingPath.empty())
    {
        std::string listing;
        for (const std::string& line : result.listing)
        {
            listing += line + "\n";
        }
        if (!WriteWhole(listingPath, listing.data(), listing.size()))
        {
            error = listingPath + ": cannot be written";
            std::remove(output.c_str());
            return false;
        }
    }
    return true;
}

namespace
{
// Sea, then land from one layer to nine: muted earth to pale grass, so height reads as lightness.
constexpr const char* kMinimapSea = "#1f3f47";
constexpr const char* kMinimapLand[] = {"#5b6a3e", "#66763f", "#728343", "#7f8f4a", "#8c9a55",
                                        "#99a563", "#a7b072", "#b5bb83", "#c3c795"};
// Player slots 1 to 4: the faction palette that colour-blind players tell apart.
constexpr const char* kMinimapSlots[] = {"#d55e00", "#0072b2", "#009e73", "#cc79a7"};

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}
} // namespace

std::string DrawMinimap(const LevelMapSource& map)
{
    // Flat-topped hexes of radius 1: columns 1.5 apart, rows sqrt(3) apart, odd columns half a row
    // lower. Scaled so the land fits the picture with a margin, and centred.
    const double rowStep = std::sqrt(3.0);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const LevelMapSourceTile& tile : map.m_tiles)
    {
        if (tile.numLayers == 0)
        {
            continue;
        }
        const double x = tile.column * 1.5;
        const double y = tile.row * rowStep + ((tile.column & 1) != 0 ? rowStep / 2.0 : 0.0);
        left = std::min(left, x - 1.0);
        right = std::max(right, x + 1.0);
        top = std::min(top, y - rowStep / 2.0);
        bottom = std::max(bottom, y + rowStep / 2.0);
    }
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kMinimapWidth) +
                      "\" height=\"" + std::to_string(kMinimapHeight) + "\" viewBox=\"0 0 " +
                      std::to_string(kMinimapWidth) + " " + std::to_string(kMinimapHeight) + "\">\n";
    svg += "<rect x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(kMinimapWidth - 1) + "\" height=\"" +
           std::to_string(kMinimapHeight - 1) + "\" rx=\"4\" fill=\"" + kMinimapSea +
           "\" stroke=\"#e8eef2\" stroke-opacity=\"0.85\" stroke-width=\"1\"/>\n";
    if (right < left)
    {
        return svg + "</svg>\n";
    }
    const double margin = 5.0;
    const double scale = std::min((kMinimapWidth - 2 * margin) / (right - left),
                                  (kMinimapHeight - 2 * margin) / (bottom - top));
    const double offsetX = (kMinimapWidth - (right - left) * scale) / 2.0 - left * scale;
    const double offsetY = (kMinimapHeight - (bottom - top) * scale) / 2.0 - top * scale;
    std::string marks;
    for (const LevelMapSourceTile& tile : map.m_tiles)
    {
        if (tile.numLayers == 0)
        {
            continue;
        }
        const double cx = offsetX + tile.column * 1.5 * scale;
        const double cy =
            offsetY + (tile.row * rowStep + ((tile.column & 1) != 0 ? rowStep / 2.0 : 0.0)) * scale;
        // A hair smaller than the cell, so neighbours show a thin seam of sea between them.
        const double r = scale * 0.94;
        std::string points;
        for (int corner = 0; corner < 6; ++corner)
        {
            const double angle = corner * 3.14159265358979323846 / 3.0;
            points += (corner != 0 ? " " : "") + Number(cx + r * std::cos(angle)) + "," +
                      Number(cy + r * std::sin(angle));
        }
        const int layers = std::min(tile.numLayers, 9);
        const bool owned = tile.faction >= 1 && tile.faction <= 4;
        const char* fill = owned ? kMinimapSlots[tile.faction - 1] : kMinimapLand[layers - 1];
        svg += "<polygon points=\"" + points + "\" fill=\"" + fill + "\"" +
               (owned ? " stroke=\"#f2f5f7\" stroke-width=\"0.75\"" : "") + "/>\n";
        const double m = scale * 0.42;
        switch (owned ? tile.faction : 0)
        {
        case 1:
            marks += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" + Number(m) +
                     "\" fill=\"#f2f5f7\"/>\n";
            break;
        case 2:
            marks += "<rect x=\"" + Number(cx - m) + "\" y=\"" + Number(cy - m) + "\" width=\"" +
                     Number(2 * m) + "\" height=\"" + Number(2 * m) + "\" fill=\"#f2f5f7\"/>\n";
            break;
        case 3:
            marks += "<polygon points=\"" + Number(cx) + "," + Number(cy - m * 1.15) + " " +
                     Number(cx + m * 1.1) + "," + Number(cy + m * 0.85) + " " + Number(cx - m * 1.1) + "," +
                     Number(cy + m * 0.85) + "\" fill=\"#f2f5f7\"/>\n";
            break;
        case 4:
            marks += "<polygon points=\"" + Number(cx) + "," + Number(cy - m * 1.2) + " " +
                     Number(cx + m * 1.2) + "," + Number(cy) + " " + Number(cx) + "," + Number(cy + m * 1.2) +
                     " " + Number(cx - m * 1.2) + "," + Number(cy) + "\" fill=\"#f2f5f7\"/>\n";
            break;
        default:
            if (tile.hasHarvester != 0 || tile.hasBarrack != 0 || tile.hasCannon != 0)
            {
                marks += "<circle cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\" r=\"" +
                         Number(scale * 0.22) + "\" fill=\"#10161c\" fill-opacity=\"0.7\"/>\n";
            }
            break;
        }
    }
    return svg + marks + "</svg>\n";
}
