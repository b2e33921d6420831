#pragma once
// Text for the game's enumerations: faction frame names, label keys, asset prefixes, texture
// folders, structure names, rank-title and trophy keys, theme suffixes.

#include "Core/HashedName.h"
#include "Core/String.h"
#include "Core/WideString.h"

#include <cstdint>

enum StructureKind : int32_t
{
    kStructureCannon = 2,
    kStructureBarrack = 3,
    kStructureCannonBarrack = 4,
    kStructureHarvester = 5,
    kStructureWalker = 6,
    kStructureTaxi = 7,
};

enum VisualTheme : int32_t
{
    kVisualThemeStandard = 0,
    kVisualThemeSnow = 1,
    kVisualThemeRock = 2,
};

String GetFactionFrameName(int32_t faction);
String GetFactionLabel(int32_t faction);
String GetFactionName(int32_t faction);
String GetFactionTextureFolder(int32_t faction);

// The pattern with "{0}" filled by the faction's frame name.
String FormatFactionName(const String& pattern, int32_t faction);

// The name of a faction-coloured effect: both halves are the hash of FormatFactionName.
struct FactionEffectName
{
    HashedName first;
    HashedName second;
};
FactionEffectName MakeFactionName(const String& pattern, int32_t faction);

String GetStructureName(int32_t kind);
String GetComputerLevelKey(int32_t level);
String GetFriendTitleKey(int32_t number);
String GetPadButtonName(int32_t index);
String GetVisualThemeSuffix(int32_t theme);
float GetSoundFadeTime(int32_t kind);

// The prefix followed by the title's name; the bare prefix for an id outside the table.
String GetRankTitleName(int32_t id, const String& prefix);
String GetRankTitleKey(int32_t id);
String GetRankTitleDescKey(int32_t id);
String GetTrophyName(int32_t id, const String& prefix);
String GetTrophyButtonKey(int32_t id);
String GetTrophyDescKey(int32_t id);
