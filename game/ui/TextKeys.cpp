/*
 * Translates small numbers into text keys and movie names through fixed tables. Rank and trophy
 * names take a prefix, so one table serves both titles and descriptions; a number outside its
 * table adds nothing.
 */
#include "ui/TextKeys.h"

#include "model/NameTable.h"

namespace
{
constexpr const char* kComputerLevelKeys[] = {"Button_Beginner", "Button_Skilled", "Button_Expert"};
// Indexed by player slot; slot 0 has no friend title, hence the empty entry.
constexpr const char* kFriendTitleKeys[] = {"", "Title_Friend1", "Title_Friend2", "Title_Friend3"};
// The info bar builds clip names from these, so they must match the movie's spelling.
constexpr const char* kPadButtonNames[] = {"Circle", "Cross", "Square", "Triangle", "Start"};
// The position is the id: inserting a name shifts the later ones.
constexpr const char* kRankTitleNames[] = {
    "General", "Colonel",  "Major",    "Captain",   "Lieutenant", "Sergeant",  "Corporal",
    "Private", "Champion", "Hero",     "President", "Minister",   "Tyrant",    "Dictator",
    "Admiral", "Baron",    "Chief",    "Emperor",   "Explorer",   "Navigator", "Traveler",
    "Recruit", "Crusader", "Medalist", "Veteran",
};
// Ids 0 to 11 in this order.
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

// Appends to a copy, leaving the caller's prefix unchanged.
String PrefixedName(const String& prefix, const char* name)
{
    String text(prefix);
    text.Append(name);
    return text;
}

} // namespace

String GetComputerLevelKey(int32_t level)
{
    return String(LookupName(kComputerLevelKeys, level, ""));
}

String GetFriendTitleKey(int32_t number)
{
    return String(LookupName(kFriendTitleKeys, number, ""));
}

String GetPadButtonName(int32_t index)
{
    return String(LookupName(kPadButtonNames, index, ""));
}

// Id 1 with "Title_" gives "Title_Colonel"; id 25 gives just "Title_".
String GetRankTitleName(int32_t id, const String& prefix)
{
    return PrefixedName(prefix, LookupName(kRankTitleNames, id, ""));
}

String GetRankTitleKey(int32_t id)
{
    return GetRankTitleName(id, String("Title_"));
}

String GetRankTitleDescKey(int32_t id)
{
    return GetRankTitleName(id, String("Desc_"));
}

String GetTrophyName(int32_t id, const String& prefix)
{
    return PrefixedName(prefix, LookupName(kTrophyNames, id, ""));
}

String GetTrophyButtonKey(int32_t id)
{
    return GetTrophyName(id, String("Button_"));
}

String GetTrophyDescKey(int32_t id)
{
    return GetTrophyName(id, String("Desc_"));
}
