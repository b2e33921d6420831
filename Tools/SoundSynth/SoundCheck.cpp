/*
 * Compares the game's audio record with the sounds that were built and the names looked up, and
 * returns each mismatch as a line of text. The record's objects are first gathered by name; the
 * lists of its "audio" object are then followed to their tracks and waves, and those to positions
 * in the banks. The names met on the way feed the later checks for unused sounds, missing kinds of
 * music and looked-up names. Faults add up and do not stop the check, except when the record
 * cannot be parsed or lacks a usable "audio" object.
 */
#include "SoundSynth/SoundCheck.h"

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <set>

namespace
{
using Json = nlohmann::json;

const char* ListKey(SoundListKind kind)
{
    switch (kind)
    {
    case SoundListKind::Sound1D:
        return "sound_1d_container";
    case SoundListKind::Sound3D:
        return "sound_3d_container";
    case SoundListKind::Music:
        return "music_container";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

const char* ClassOf(SoundListKind kind)
{
    switch (kind)
    {
    case SoundListKind::Sound1D:
        return "sound_1d";
    case SoundListKind::Sound3D:
        return "sound_3d";
    case SoundListKind::Music:
        return "music";
    }
    return "";
}

// A key that is missing or holds something other than a string reads as empty, so callers can
// compare the result without checking the type first.
std::string Text(const Json& object, const char* key)
{
    return object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

// The position of the first entry with this name, or -1. It is what bank_index must equal, so the
// bank's order must be kept.
int64_t Index(const std::vector<std::string>& bank, const std::string& name)
{
    for (size_t i = 0; i < bank.size(); ++i)
    {
        if (bank[i] == name)
        {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}
// What the audio layer makes of a track's name when it sets the track up: 0 day ambience, 1 night
// ambience, 2 match music, 3 front-end track; terrain 0 grass, 1 snow, 2 rock. Kept to the same
// rule, as the music player finds these tracks by it and never by name.
struct TrackKind
{
    // The defaults describe match music, which is what a name keeps when no rule below fits it.
    int kind = 2;
    int terrain = 0;
};

TrackKind KindOfTrack(const std::string& name)
{
    TrackKind track;
    // Too short for the four-letter beginnings compared below.
    if (name.size() <= 3)
    {
        return track;
    }
    if (name.compare(0, 4, "ambi") != 0)
    {
        track.kind = name.compare(0, 4, "menu") == 0 ? 3 : 2;
        return track;
    }
    struct Terrain
    {
        const char* prefix;
        int terrain;
        // Where the time of day starts in the name: "ambience_grass_" is 15 characters long,
        // "ambience_rock_" and "ambience_snow_" 14.
        size_t word;
    };
    // The prefixes are 13 characters each, hence "gras" without its last letter. A name that
    // starts "ambi" but fits none of them keeps kind 2.
    for (const Terrain& t :
         {Terrain{"ambience_gras", 0, 15}, Terrain{"ambience_rock", 2, 14}, Terrain{"ambience_snow", 1, 14}})
    {
        if (name.compare(0, 13, t.prefix) == 0)
        {
            track.terrain = t.terrain;
            // Whatever does not say "day" in that place is night. "ambience_rock_day" has 17
            // characters, 14 + 3, and is day; "ambience_snow" alone is too short and so is night.
            track.kind = name.size() >= t.word + 3 && name.compare(t.word, 3, "day") == 0 ? 0 : 1;
        }
    }
    return track;
}
} // namespace

bool ParseLookedUpNames(const std::string& text, std::vector<LookedUpName>& names, std::string& error)
{
    // Searches the header as plain text and does not parse it as C++, so an entry inside a comment
    // counts too. White space, line breaks included, may stand between the parts. It is static
    // because building a regex is costly.
    static const std::regex kEntry(R"re(\{\s*"([^"]+)"\s*,\s*SoundNameKind::(Sound1D|Sound3D|Music)\s*\})re");
    names.clear();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kEntry); it != std::sregex_iterator(); ++it)
    {
        const std::string kind = (*it)[2];
        names.push_back({(*it)[1],
                         kind == "Sound1D" ? SoundListKind::Sound1D
                                           : (kind == "Sound3D" ? SoundListKind::Sound3D : SoundListKind::Music)});
    }
    // An empty result is an error, as the later check of looked-up names would otherwise pass
    // without having compared anything.
    if (names.empty())
    {
        error = "no {\"name\", SoundNameKind::...} entries";
        return false;
    }
    return true;
}

std::vector<std::string> CheckAudioRecord(const std::string& recordText, const BankContents& banks,
                                          const std::vector<LookedUpName>& names)
{
    std::vector<std::string> faults;
    Json root;
    try
    {
        // The last two arguments let the parser throw, which the catch below relies on, and skip
        // comments in the record.
        root = Json::parse(recordText, nullptr, true, true);
    }
    catch (const Json::parse_error& e)
    {
        return {std::string("record: ") + e.what()};
    }
    // Objects by name, over every record of the file.
    std::map<std::string, Json> objects;
    const Json* audio = nullptr;
    if (root.is_object() && root.contains("records") && root["records"].is_array())
    {
        for (const Json& record : root["records"])
        {
            if (!record.is_object() || !record.contains("objects") || !record["objects"].is_array())
            {
                continue;
            }
            for (const Json& object : record["objects"])
            {
                if (object.is_object())
                {
                    // If two objects share a name, the later one replaces the earlier.
                    objects[Text(object, "name")] = object;
                    if (Text(object, "class") == "audio" && Text(record, "group") == "AudioProperties" &&
                        Text(object, "name") == "audio")
                    {
                        // The pointer stays valid while more objects are added, as a std::map does
                        // not move its elements.
                        audio = &objects[Text(object, "name")];
                    }
                }
            }
        }
    }
    if (audio == nullptr || !audio->contains("properties"))
    {
        return {"record: no object \"audio\" of class \"audio\" in group \"AudioProperties\""};
    }
    const Json& properties = (*audio)["properties"];
    // The sound names of each list, and the bank entries their waves and tracks use.
    std::map<SoundListKind, std::set<std::string>> listed;
    std::set<std::string> used1D, used3D, usedMusic;
    // Checks one wave or track against its bank: its class, then that its name was built, then its
    // index. The first two end the check when they fail, as what follows would have nothing to
    // compare.
    auto checkBanked = [&](const Json& object, const std::string& expectedClass, const std::vector<std::string>& bank,
                           std::set<std::string>& used, const std::string& where)
    {
        if (Text(object, "class") != expectedClass)
        {
            faults.push_back(where + ": is not of class \"" + expectedClass + "\"");
            return;
        }
        const Json p = object.contains("properties") ? object["properties"] : Json::object();
        const std::string name = Text(p, "name");
        const int64_t at = Index(bank, name);
        if (at < 0)
        {
            faults.push_back(where + ": no built sound \"" + name + "\" in its bank");
            return;
        }
        // Marked as used before the index is checked, so a wrong index gives one fault and the
        // sound is not also reported as unused.
        used.insert(name);
        // The order of the tests matters: reading a missing key of a const object is undefined,
        // and get would throw on a value that is not a number.
        if (!p.contains("bank_index") || !p["bank_index"].is_number_integer() || p["bank_index"].get<int64_t>() != at)
        {
            faults.push_back(where + ": \"" + name + "\" is at bank index " + std::to_string(at));
        }
    };
    for (SoundListKind kind : {SoundListKind::Sound1D, SoundListKind::Sound3D, SoundListKind::Music})
    {
        const char* key = ListKey(kind);
        if (!properties.contains(key) || !properties[key].is_array())
        {
            faults.push_back(std::string("audio: no list \"") + key + "\"");
            continue;
        }
        for (const Json& reference : properties[key])
        {
            const std::string objectName = reference.is_string() ? reference.get<std::string>() : std::string();
            const auto found = objects.find(objectName);
            const std::string where = std::string(key) + " \"" + objectName + "\"";
            if (found == objects.end())
            {
                faults.push_back(where + ": no such object");
                continue;
            }
            const Json& object = found->second;
            if (kind == SoundListKind::Music)
            {
                checkBanked(object, "music", banks.music, usedMusic, where);
                // A track is entered under its bank name, even if checkBanked found a fault, so it
                // still counts for the ambience and name checks below.
                listed[kind].insert(Text(object.value("properties", Json::object()), "name"));
                continue;
            }
            if (Text(object, "class") != ClassOf(kind))
            {
                faults.push_back(where + ": is not of class \"" + ClassOf(kind) + "\"");
                continue;
            }
            const Json p = object.value("properties", Json::object());
            // Entered before the waves are checked, so a sound without waves is not also reported
            // as missing from its list.
            listed[kind].insert(Text(p, "name"));
            if (!p.contains("waves") || !p["waves"].is_array() || p["waves"].empty())
            {
                faults.push_back(where + ": has no waves");
                continue;
            }
            for (const Json& wave : p["waves"])
            {
                const std::string waveName = wave.is_string() ? wave.get<std::string>() : std::string();
                const auto w = objects.find(waveName);
                if (w == objects.end())
                {
                    faults.push_back(where + ": no wave object \"" + waveName + "\"");
                    continue;
                }
                // The list decides the bank: a wave reached from the 1-D list must be in the 1-D
                // bank, even if the 3-D bank has one of the same name. A wave used by both lists
                // is checked once against each.
                checkBanked(w->second, "wave", kind == SoundListKind::Sound1D ? banks.waves1D : banks.waves3D,
                            kind == SoundListKind::Sound1D ? used1D : used3D, where + " wave \"" + waveName + "\"");
            }
        }
    }
    auto unused = [&](const std::vector<std::string>& bank, const std::set<std::string>& used, const char* what)
    {
        for (const std::string& name : bank)
        {
            if (used.count(name) == 0)
            {
                faults.push_back(std::string(what) + " \"" + name + "\" is built but no record entry plays it");
            }
        }
    };
    // Every terrain needs a day and a night ambience, and there is a front-end track and match music.
    bool found[3][2] = {};
    bool frontEnd = false;
    bool music = false;
    for (const std::string& name : listed[SoundListKind::Music])
    {
        const TrackKind track = KindOfTrack(name);
        // Kinds 0 and 1 are day and night ambience and serve directly as the second index; the
        // terrain, 0 to 2, is the first.
        if (track.kind < 2)
        {
            found[track.terrain][track.kind] = true;
        }
        frontEnd = frontEnd || track.kind == 3;
        music = music || track.kind == 2;
    }
    // In the order of TrackKind's terrain numbers, as the loop's index picks both the name and the
    // row of found.
    static const char* const kTerrains[] = {"grass", "snow", "rock"};
    for (int terrain = 0; terrain < 3; ++terrain)
    {
        for (int night = 0; night < 2; ++night)
        {
            if (!found[terrain][night])
            {
                faults.push_back(std::string("music_container: no ") + (night ? "night" : "day") +
                                 " ambience for " + kTerrains[terrain] + " (a track named \"ambience_" +
                                 kTerrains[terrain] + (night ? "_night" : "_day") + "\")");
            }
        }
    }
    if (!frontEnd)
    {
        faults.push_back("music_container: no front-end track (a name starting \"menu\")");
    }
    if (!music)
    {
        faults.push_back("music_container: no match music (a name starting neither \"ambi\" nor \"menu\")");
    }
    unused(banks.waves1D, used1D, "1-D sound");
    unused(banks.waves3D, used3D, "3-D sound");
    unused(banks.music, usedMusic, "music track");
    for (const LookedUpName& n : names)
    {
        // The name has to be in the list of its own kind; the same name in another list does not
        // count.
        if (listed[n.kind].count(n.name) == 0)
        {
            faults.push_back("\"" + n.name + "\" is looked up by the game but is not in \"" + ListKey(n.kind) + "\"");
        }
    }
    return faults;
}
