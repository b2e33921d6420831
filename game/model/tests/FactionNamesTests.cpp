/*
 * Checks the four lookups from faction id to text with one table of function, id and expected
 * string. The spellings differ between lookups and must stay so: id 3 is "Kartel" as a frame name
 * but "cartel" as a plain name.
 */
#include "model/FactionNames.h"

#include <gtest/gtest.h>

namespace
{
// The function pointer lets one loop test all four lookups, as they share a signature.
struct FactionNameCase
{
    String (*function)(int32_t);
    int32_t id;
    const char* expected;
};

TEST(FactionNames, Tables)
{
    // Ids outside 0 to 3 are covered as well: the frame name falls back to "Neutral", while the
    // others give an empty string.
    const FactionNameCase cases[] = {
        {GetFactionFrameName, 0, "Kangaroo"},
        {GetFactionFrameName, 1, "Empire"},
        {GetFactionFrameName, 2, "Pirates"},
        {GetFactionFrameName, 3, "Kartel"},
        {GetFactionFrameName, 4, "Neutral"},
        {GetFactionFrameName, 7, "Neutral"},
        {GetFactionFrameName, -1, "Neutral"},
        {GetFactionLabel, 0, "Label_Freemen"},
        {GetFactionLabel, 1, "Label_Empire"},
        {GetFactionLabel, 2, "Label_Pirates"},
        {GetFactionLabel, 3, "Label_Cartel"},
        {GetFactionLabel, 4, ""},
        {GetFactionName, 0, "kangaroo"},
        {GetFactionName, 1, "empire"},
        {GetFactionName, 2, "pirates"},
        {GetFactionName, 3, "cartel"},
        {GetFactionName, 4, ""},
        {GetFactionTextureFolder, 0, "Graphics/Textures/Kangaroo/"},
        {GetFactionTextureFolder, 1, "Graphics/Textures/Empire/"},
        {GetFactionTextureFolder, 2, "Graphics/Textures/Pirates/"},
        {GetFactionTextureFolder, 3, "Graphics/Textures/Cartel/"},
        {GetFactionTextureFolder, 5, ""},
    };
    for (const FactionNameCase& c : cases)
    {
        // Compares the characters; a plain equality check would compare pointers.
        EXPECT_STREQ(c.function(c.id).Text(), c.expected) << "id " << c.id;
    }
}
} // namespace
