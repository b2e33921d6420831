/*
 * Turns a faction number into its display, label, asset and folder names by indexing one fixed
 * table for each, with a fallback name passed along for the lookup.
 */
#include "model/FactionNames.h"

#include "model/NameTable.h"

namespace
{
// The four tables share one order, so a faction's number must select the same row in each.
constexpr const char* kFactionFrameNames[] = {"Kangaroo", "Empire", "Pirates", "Kartel"};
constexpr const char* kFactionLabels[] = {"Label_Freemen", "Label_Empire", "Label_Pirates", "Label_Cartel"};
constexpr const char* kFactionNames[] = {"kangaroo", "empire", "pirates", "cartel"};
constexpr const char* kFactionTextureFolders[] = {"Graphics/Textures/Kangaroo/", "Graphics/Textures/Empire/",
                                                  "Graphics/Textures/Pirates/", "Graphics/Textures/Cartel/"};
} // namespace

String GetFactionFrameName(int32_t faction)
{
    return String(LookupName(kFactionFrameNames, faction, "Neutral"));
}

String GetFactionLabel(int32_t faction)
{
    return String(LookupName(kFactionLabels, faction, ""));
}

String GetFactionName(int32_t faction)
{
    return String(LookupName(kFactionNames, faction, ""));
}

String GetFactionTextureFolder(int32_t faction)
{
    return String(LookupName(kFactionTextureFolders, faction, ""));
}
