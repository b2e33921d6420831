#pragma once
// Names of the scene's assets and effects: structure names, visual theme suffixes and the
// faction-coloured effect names.

#include "Core/HashedName.h"
#include "Core/String.h"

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

String GetStructureName(int32_t kind);
String GetVisualThemeSuffix(int32_t theme);

// The pattern with "{0}" filled by the faction's frame name.
String FormatFactionName(const String& pattern, int32_t faction);

// The name of a faction-coloured effect: both halves are the hash of FormatFactionName.
struct FactionEffectName
{
    HashedName first;
    HashedName second;
};
FactionEffectName MakeFactionName(const String& pattern, int32_t faction);
