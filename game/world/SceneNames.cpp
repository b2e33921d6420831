
/*
 * Turns numeric kinds, themes and factions into the text and hashes that asset lookups use, by
 * table lookup or by filling a pattern.
 */
#include "Core/Format.h"
#include "model/FactionNames.h"
#include "model/NameTable.h"
#include "world/SceneNames.h"

namespace
{
// The index is the StructureKind value, cannon at 2 up to taxi at 7, so entries must keep their
// places.
constexpr const char* kStructureNames[] = {"",          "",       "cannon", "barrack", "cannonbarrack",
                                           "harvester", "walker", "taxi"};
// Indexed by VisualTheme: 1 gives "_snow", 2 gives "_rock".
constexpr const char* kVisualThemeSuffixes[] = {"", "_snow", "_rock"};
} // namespace

String GetStructureName(int32_t kind)
{
    return String(LookupName(kStructureNames, kind, ""));
}

String GetVisualThemeSuffix(int32_t theme)
{
    return String(LookupName(kVisualThemeSuffixes, theme, ""));
}

String FormatFactionName(const String& pattern, int32_t faction)
{
    Format format(pattern);
    format.Arg(GetFactionFrameName(faction));
    return String(format.Text());
}

FactionEffectName MakeFactionName(const String& pattern, int32_t faction)
{
    const HashedName name(FormatFactionName(pattern, faction));
    return FactionEffectName{name, name};
}
