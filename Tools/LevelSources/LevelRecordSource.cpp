/*
 * Gathers a folder's level maps and lists into one JSON document of records. The levels list is
 * handled first: each map file it names is parsed into a record, and its path is remembered with
 * the level's object name. Campaign and tutorial entries then swap their map path for that object
 * name, which is why they can only be built after every level is known. The first fault stops the
 * build with a message naming the file, and the caller's source is assigned only once everything
 * has succeeded.
 */
#include "LevelSources/LevelRecordSource.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "model/LevelMapSource.h"

namespace
{
using Json = nlohmann::ordered_json;

// Returns false only when the file cannot be opened, and then leaves text alone. An empty file
// counts as read and gives an empty text, which is left to the parser to judge.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::stringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

// Fetches the array at properties.<key> from a file in the lists folder. Entries are not looked at
// here; the caller checks them where it can say which one is wrong.
bool ReadList(const std::string& folder, const char* file, const char* key, Json& list, std::string& error)
{
    const std::string path = folder + "/lists/" + file;
    std::string text;
    if (!ReadFile(path, text))
    {
        error = path + ": cannot be read";
        return false;
    }
    // The last two arguments turn exceptions off and let comments through, as the .jsonc files
    // need. Bad syntax gives a discarded value instead of a throw, tested first below.
    const Json root = Json::parse(text, nullptr, false, true);
    // The order matters: root is const, and reading a key it lacks is not allowed, so each
    // contains() has to come before the matching lookup.
    if (root.is_discarded() || !root.is_object() || !root.contains("properties") ||
        !root["properties"].is_object() || !root["properties"].contains(key) ||
        !root["properties"][key].is_array())
    {
        error = path + ": expected an object with \"properties\": {\"" + key + "\": [...]}";
        return false;
    }
    list = root["properties"][key];
    return true;
}

// Puts the level's name in front, since two maps may use the same tile name: tile "a1" of level
// "north" becomes "north_a1".
std::string TileObjectName(const std::string& level, const LevelMapSourceTile& tile)
{
    return level + "_" + tile.name.Text();
}

// One level's record: the level object and its tiles, every cell of the grid.
Json LevelRecord(const LevelMapSource& map, const std::string& objectName)
{
    const std::string name = map.m_name.Text();
    Json objects = Json::array();
    // The tiles' object names, in the same order as the objects. Starting from Json::array() keeps
    // a map without tiles as [] rather than null.
    Json container = Json::array();
    for (std::size_t i = 0; i < map.m_tiles.Size(); ++i)
    {
        const LevelMapSourceTile& tile = map.m_tiles[i];
        // The JSON type is the ordered one, so the properties are written in the order given here.
        Json properties = {
            {"name", tile.name.Text()},
            {"column", tile.column},
            {"row", tile.row},
            {"num_layers", tile.numLayers},
            {"num_total_soldiers", tile.numTotalSoldiers},
            {"num_active_soldiers", tile.numActiveSoldiers},
            {"has_harvester", tile.hasHarvester},
            {"is_harvester_active", tile.isHarvesterActive},
            {"has_barrack", tile.hasBarrack},
            {"is_barrack_active", tile.isBarrackActive},
            {"has_cannon", tile.hasCannon},
            {"is_cannon_active", tile.isCannonActive},
            {"num_total_shells", tile.numTotalShells},
            {"num_active_shells", tile.numActiveShells},
            {"faction", tile.faction},
        };
        objects.push_back(
            {{"class", "tile_properties"}, {"name", TileObjectName(name, tile)}, {"properties", properties}});
        // Must be the very name given to the object above, as the level refers to its tiles by
        // name alone.
        container.push_back(TileObjectName(name, tile));
    }
    // The level object comes last, after the tiles it lists. Its "name" property is the map's
    // plain name, while the object itself goes by the prefixed one.
    objects.push_back({{"class", "level_map_properties"},
                       {"name", objectName},
                       {"properties",
                        {{"name", name},
                         {"num_columns", map.m_numColumns},
                         {"num_rows", map.m_numRows},
                         {"num_players", map.m_numPlayers},
                         {"tile_properties_container", container}}}});
    return {{"group", ""}, {"record", objectName}, {"objects", objects}};
}

// The integer list of an entry, copied as it stands (the loader clamps, the content check judges).
bool CopyIntegers(const Json& entry, const char* key, const std::string& where, Json& out, std::string& error)
{
    // An empty list passes, and so does any length; only the kind of each value is checked. On
    // failure out is left as it was.
    if (!entry.contains(key) || !entry[key].is_array())
    {
        error = where + ": \"" + key + "\" must be a list of whole numbers";
        return false;
    }
    for (const Json& value : entry[key])
    {
        if (!value.is_number_integer())
        {
            error = where + ": \"" + key + "\" must be a list of whole numbers";
            return false;
        }
    }
    out[key] = entry[key];
    return true;
}

bool CopyNumber(const Json& entry, const char* key, bool integer, const std::string& where, Json& out,
                std::string& error)
{
    // With integer set, 3 passes but 3.0 does not, as the parser reads that as a floating-point
    // value. Without it both pass. The value is copied with the type it had.
    if (!entry.contains(key) || !(integer ? entry[key].is_number_integer() : entry[key].is_number()))
    {
        error = where + ": \"" + key + "\" must be " + (integer ? "a whole number" : "a number");
        return false;
    }
    out[key] = entry[key];
    return true;
}
} // namespace

bool BuildLevelRecordSource(const std::string& folder, Json& source, std::string& error)
{
    Json levels, campaign, tutorial;
    // Stops at the first list that fails, so error describes that one.
    if (!ReadList(folder, "levels_info.jsonc", "levels", levels, error) ||
        !ReadList(folder, "campaign_info.jsonc", "campaign_maps", campaign, error) ||
        !ReadList(folder, "tutorial_info.jsonc", "tutorial_maps", tutorial, error))
    {
        return false;
    }

    Json records = Json::array();
    std::map<std::string, std::string> levelByPath; // map file -> level object name
    Json levelNames = Json::array();
    for (const Json& entry : levels)
    {
        if (!entry.is_string())
        {
            error = folder + "/lists/levels_info.jsonc: every level is the path of a map file";
            return false;
        }
        const std::string path = entry.get<std::string>();
        // Compares paths as text only. The same file listed under two spellings gets past this,
        // but is caught by the level name check below.
        if (levelByPath.count(path) != 0)
        {
            error = folder + "/lists/levels_info.jsonc: " + path + " is listed twice";
            return false;
        }
        std::string text;
        // Map paths are relative to the folder itself, not to its lists folder.
        if (!ReadFile(folder + "/" + path, text))
        {
            error = folder + "/" + path + ": cannot be read";
            return false;
        }
        LevelMapSource map;
        String fault;
        if (!map.Parse(text.data(), text.size(), fault))
        {
            error = folder + "/" + path + ": " + fault.Text();
            return false;
        }
        // The name comes from inside the map, not from its file name: a map named "north" gives
        // "level_north".
        const std::string objectName = std::string("level_") + map.m_name.Text();
        // The table is keyed by path, so finding a name means going through it. Two levels of one
        // name would share their object name, and their tiles' names could clash too.
        for (const auto& known : levelByPath)
        {
            if (known.second == objectName)
            {
                error = folder + "/" + path + ": the level name " + map.m_name.Text() + " is used by " +
                        known.first;
                return false;
            }
        }
        // Entered only after the search above, which would otherwise find this level itself.
        levelByPath[path] = objectName;
        // Keeps the order of levels_info; the table would give the levels sorted by path.
        levelNames.push_back(objectName);
        records.push_back(LevelRecord(map, objectName));
    }
    records.push_back({{"group", "LevelsInfo"},
                       {"record", "levels_info"},
                       {"objects", Json::array({{{"class", "levels_info"},
                                                 {"name", "levels_info"},
                                                 {"properties", {{"levels", levelNames}}}}})}});

    // What differs between the campaign and tutorial lists, so that one loop builds both. The
    // entries are references to the arrays read above and are not copied.
    struct ListKind
    {
        const Json& entries;
        const char* file;
        const char* group;
        const char* listClass;
        const char* listKey;
        const char* mapClass;
        const char* mapPrefix;
        bool campaign;
    };
    const ListKind kinds[] = {
        {campaign, "campaign_info.jsonc", "CampaignInfo", "campaign_info", "campaign_maps", "campaign_map",
         "campaign_map_", true},
        {tutorial, "tutorial_info.jsonc", "TutorialInfo", "tutorial_info", "tutorial_maps", "tutorial_map",
         "tutorial_map_", false},
    };
    for (const ListKind& kind : kinds)
    {
        Json objects = Json::array();
        Json names = Json::array();
        for (std::size_t i = 0; i < kind.entries.size(); ++i)
        {
            const Json& entry = kind.entries[i];
            // Opens every message about this entry; the number counts from zero.
            const std::string where =
                folder + "/lists/" + kind.file + ": " + kind.listKey + " entry " + std::to_string(i);
            if (!entry.is_object() || !entry.contains("level") || !entry["level"].is_string())
            {
                error = where + ": \"level\" must be the path of a map file";
                return false;
            }
            // The path must be spelled exactly as in levels_info, since the lookup compares text.
            const auto level = levelByPath.find(entry["level"].get<std::string>());
            if (level == levelByPath.end())
            {
                error = where + ": " + entry["level"].get<std::string>() + " is not in levels_info";
                return false;
            }
            Json properties = {{"level", level->second}};
            // The campaign flag guards two fields: a campaign map must have them, while in a
            // tutorial entry they are neither required nor copied. The chain stops at the first
            // fault, whose message is already in error.
            if (!CopyNumber(entry, "visual_theme", true, where, properties, error) ||
                !CopyNumber(entry, "day_night_cycle_offset", false, where, properties, error) ||
                (kind.campaign &&
                 !CopyNumber(entry, "emo_points_required", true, where, properties, error)) ||
                (kind.campaign && !CopyIntegers(entry, "faction_player_types", where, properties, error)) ||
                !CopyIntegers(entry, "faction_assignments", where, properties, error))
            {
                return false;
            }
            char suffix[24];
            // Two digits at least, more when needed: entry 3 becomes campaign_map_03 and entry 100
            // campaign_map_100. The names follow the position, so reordering a list renames its
            // maps.
            std::snprintf(suffix, sizeof suffix, "%02zu", i);
            const std::string name = std::string(kind.mapPrefix) + suffix;
            objects.push_back({{"class", kind.mapClass}, {"name", name}, {"properties", properties}});
            names.push_back(name);
        }
        // The list object follows the maps it names, as a level follows its tiles.
        objects.push_back(
            {{"class", kind.listClass}, {"name", kind.listClass}, {"properties", {{kind.listKey, names}}}});
        records.push_back({{"group", kind.group}, {"record", kind.listClass}, {"objects", objects}});
    }
    source = {{"records", records}};
    return true;
}
