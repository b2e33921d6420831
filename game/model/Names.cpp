/*
 * Turns the game's numeric ids into texts: asset names, label keys and texture folders. Each kind
 * of id has a constant table in which the position is the id, and the lookups share one
 * bounds-checked helper that returns a fallback instead of reading past the table. Rank titles and
 * trophies keep one table of names each, and different prefixes make separate families of keys
 * from it. The functions hold no state, so they can be called in any order.
 */
#include "model/Names.h"

#include "Core/Format.h"

namespace
{
// Entry of a table of texts, or the fallback for an id outside it.
template <std::size_t N> const char* Lookup(const char* const (&table)[N], int32_t id, const char* fallback)
{
    // Ids 0 to N - 1 are read from the table. With four factions, id 3 is the last entry, while -1
    // and 4 both give the fallback.
    return id >= 0 && static_cast<std::size_t>(id) < N ? table[id] : fallback;
}

// The four faction tables follow the order of enum Faction and stop before kFactionNeutral (4),
// which therefore takes the fallback. A new faction needs an entry at the same position in each of
// them.
constexpr const char* kFactionFrameNames[] = {"Kangaroo", "Empire", "Pirates", "Kartel"};
constexpr const char* kFactionLabels[] = {"Label_Freemen", "Label_Empire", "Label_Pirates", "Label_Cartel"};
constexpr const char* kFactionNames[] = {"kangaroo", "empire", "pirates", "cartel"};
constexpr const char* kFactionTextureFolders[] = {"Graphics/Textures/Kangaroo/", "Graphics/Textures/Empire/",
                                                  "Graphics/Textures/Pirates/", "Graphics/Textures/Cartel/"};
// Positions match StructureKind, whose named values start at 2; the two empty entries keep
// "cannon" at index 2.
constexpr const char* kStructureNames[] = {"",          "",       "cannon", "barrack", "cannonbarrack",
                                           "harvester", "walker", "taxi"};
constexpr const char* kComputerLevelKeys[] = {"Button_Beginner", "Button_Skilled", "Button_Expert"};
constexpr const char* kFriendTitleKeys[] = {"", "Title_Friend1", "Title_Friend2", "Title_Friend3"};
constexpr const char* kPadButtonNames[] = {"Circle", "Cross", "Square", "Triangle", "Start"};
constexpr const char* kVisualThemeSuffixes[] = {"", "_snow", "_rock"};
// Holds 25 titles, ids 0 to 24. Player::kNoRankTitle (26) lies outside, so a player without a
// title gets the bare prefix.
constexpr const char* kRankTitleNames[] = {
    "General", "Colonel",  "Major",    "Captain",   "Lieutenant", "Sergeant",  "Corporal",
    "Private", "Champion", "Hero",     "President", "Minister",   "Tyrant",    "Dictator",
    "Admiral", "Baron",    "Chief",    "Emperor",   "Explorer",   "Navigator", "Traveler",
    "Recruit", "Crusader", "Medalist", "Veteran",
};
constexpr const char* kTrophyNames[] = {
    "ManualOverrideTrophy",
    "OneAtATimeTrophy",
    "FinanciallyIndependentTrophy",
    "UseItWiselyTrophy",
    "MovingThroughTheRanksTrophy",
    "FearOfFlyingTrophy",
    "WithCannonTrophy",
    "IslandOfDoomTrophy",
    "LostInTheWaveTrophy",
    "GlobalWarfareTrophy",
    "DaylightSavingTrophy",
    "GotItCoveredTrophy",
};

// Appends to a copy, so the caller's prefix stays unchanged.
String PrefixedName(const String& prefix, const char* name)
{
    String text(prefix);
    text.Append(name);
    return text;
}

} // namespace

String GetFactionFrameName(int32_t faction)
{
    // The one faction lookup with a non-empty fallback: faction 4, like any id outside 0 to 3,
    // becomes "Neutral", so a formatted name still has its faction part.
    return String(Lookup(kFactionFrameNames, faction, "Neutral"));
}

String GetFactionLabel(int32_t faction)
{
    return String(Lookup(kFactionLabels, faction, ""));
}

String GetFactionName(int32_t faction)
{
    return String(Lookup(kFactionNames, faction, ""));
}

String GetFactionTextureFolder(int32_t faction)
{
    return String(Lookup(kFactionTextureFolders, faction, ""));
}

String FormatFactionName(const String& pattern, int32_t faction)
{
    Format format(pattern);
    format.Arg(GetFactionFrameName(faction));
    return String(format.Text());
}

FactionEffectName MakeFactionName(const String& pattern, int32_t faction)
{
    // With the pattern "Fx{0}" and faction 1, the hashed text is "FxEmpire".
    const HashedName name(FormatFactionName(pattern, faction));
    return FactionEffectName{name, name};
}

String GetStructureName(int32_t kind)
{
    return String(Lookup(kStructureNames, kind, ""));
}

String GetComputerLevelKey(int32_t level)
{
    return String(Lookup(kComputerLevelKeys, level, ""));
}

String GetFriendTitleKey(int32_t number)
{
    return String(Lookup(kFriendTitleKeys, number, ""));
}

String GetPadButtonName(int32_t index)
{
    return String(Lookup(kPadButtonNames, index, ""));
}

String GetVisualThemeSuffix(int32_t theme)
{
    return String(Lookup(kVisualThemeSuffixes, theme, ""));
}

float GetSoundFadeTime(int32_t kind)
{
    // Kinds 4 and 6 share 1.0; kind 0 and every unlisted kind take the short default of 0.3.
    switch (kind)
    {
    case 1:
        return 6.0f;
    case 2:
        return 2.0f;
    case 3:
        return 3.5f;
    case 4:
        return 1.0f;
    case 5:
        return 3.0f;
    case 6:
        return 1.0f;
    default:
        return 0.3f;
    }
}

String GetRankTitleName(int32_t id, const String& prefix)
{
    return PrefixedName(prefix, Lookup(kRankTitleNames, id, ""));
}

String GetRankTitleKey(int32_t id)
{
    // Id 0 gives "Title_General" here and "Desc_General" in GetRankTitleDescKey, so renaming a
    // table entry changes both keys.
    return GetRankTitleName(id, String("Title_"));
}

String GetRankTitleDescKey(int32_t id)
{
    return GetRankTitleName(id, String("Desc_"));
}

String GetTrophyName(int32_t id, const String& prefix)
{
    return PrefixedName(prefix, Lookup(kTrophyNames, id, ""));
}

String GetTrophyButtonKey(int32_t id)
{
    return GetTrophyName(id, String("Button_"));
}

String GetTrophyDescKey(int32_t id)
{
    // Rank titles use "Desc_" too; the keys stay distinct because every trophy name ends in
    // "Trophy".
    return GetTrophyName(id, String("Desc_"));
}
