#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "LevelSources/LevelRecordSource.h"

namespace
{
using Json = nlohmann::ordered_json;

const Json* FindObject(const Json& source, const std::string& name)
{
    for (const Json& record : source["records"])
    {
        for (const Json& object : record["objects"])
        {
            if (object["name"] == name)
                return &object;
        }
    }
    return nullptr;
}
} // namespace

TEST(LevelRecordSource, ShippedContentBecomesOneRecordPerLevelAndTheThreeLists)
{
    Json source;
    std::string error;
    ASSERT_TRUE(BuildLevelRecordSource(std::string(VELLMOOR_SOURCE_DIR) + "/content", source, error))
        << error;
    // 72 levels, then levels_info, campaign_info and tutorial_info.
    ASSERT_EQ(source["records"].size(), 75u);
    EXPECT_EQ(source["records"][0]["group"], "");
    EXPECT_EQ(source["records"][72]["group"], "LevelsInfo");

    const Json* levels = FindObject(source, "levels_info");
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ((*levels)["properties"]["levels"].size(), 72u);
    EXPECT_EQ((*levels)["properties"]["levels"][0], "level_Strait");

    const Json* strait = FindObject(source, "level_Strait");
    ASSERT_NE(strait, nullptr);
    EXPECT_EQ((*strait)["class"], "level_map_properties");
    EXPECT_EQ((*strait)["properties"]["num_players"], 2);
    EXPECT_EQ((*strait)["properties"]["tile_properties_container"].size(), 121u);
    EXPECT_EQ((*strait)["properties"]["tile_properties_container"][36], "Strait_tile_037");

    const Json* tile = FindObject(source, "TutorialMoneyVersusLand_tile_038");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ((*tile)["properties"]["name"], "tile_038");
    EXPECT_EQ((*tile)["properties"]["column"], 3);
    EXPECT_EQ((*tile)["properties"]["row"], 4);
    EXPECT_EQ((*tile)["properties"]["faction"], 2);

    const Json* campaign = FindObject(source, "campaign_map_23");
    ASSERT_NE(campaign, nullptr);
    EXPECT_EQ((*campaign)["properties"]["level"], "level_Cloverleaf");
    EXPECT_EQ((*campaign)["properties"]["emo_points_required"], 92);
    const Json* tutorial = FindObject(source, "tutorial_map_05");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ((*tutorial)["properties"]["level"], "level_TutorialTacticalSacrifice");
}

TEST(LevelRecordSource, FaultsNameTheirFile)
{
    char folder[] = "/tmp/vellmoor-levels-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string root = folder;
    std::filesystem::create_directories(root + "/lists");
    std::filesystem::create_directories(root + "/maps");
    auto write = [&root](const std::string& path, const std::string& text)
    { std::ofstream(root + "/" + path) << text; };
    const std::string map = "name: A\nplayers: 2\ncolumns: 2\nrows: 1\nlayers:\n1\n  1\nowners:\n1\n  2\n";
    struct Case
    {
        std::string levels, campaign, tutorial, expected;
    };
    const std::string noMaps = R"({"properties": {"campaign_maps": []}})";
    const std::string noLessons = R"({"properties": {"tutorial_maps": []}})";
    const Case cases[] = {
        {R"({"properties": {"levels": ["maps/missing.map"]}})", noMaps, noLessons,
         "maps/missing.map: cannot be read"},
        {R"({"properties": {"levels": ["maps/bad.map"]}})", noMaps, noLessons,
         "maps/bad.map: line 1: expected \"key: value\""},
        {R"({"properties": {"levels": ["maps/a.map", "maps/a.map"]}})", noMaps, noLessons,
         "maps/a.map is listed twice"},
        {R"({"properties": {"levels": ["maps/a.map"]}})",
         R"({"properties": {"campaign_maps": [{"level": "maps/other.map"}]}})", noLessons,
         "campaign_maps entry 0: maps/other.map is not in levels_info"},
        {R"({"properties": {"levels": ["maps/a.map"]}})", noMaps,
         R"({"properties": {"tutorial_maps": [{"level": "maps/a.map", "visual_theme": 0, "day_night_cycle_offset": 1.5,
             "faction_assignments": [0, "x"]}]}})",
         "tutorial_maps entry 0: \"faction_assignments\" must be a list of whole numbers"},
        {R"({"levels": []})", noMaps, noLessons,
         "expected an object with \"properties\": {\"levels\": [...]}"},
    };
    write("maps/a.map", map);
    write("maps/bad.map", "nonsense\n");
    for (const Case& c : cases)
    {
        write("lists/levels_info.jsonc", c.levels);
        write("lists/campaign_info.jsonc", c.campaign);
        write("lists/tutorial_info.jsonc", c.tutorial);
        Json source;
        std::string error;
        EXPECT_FALSE(BuildLevelRecordSource(root, source, error)) << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::filesystem::remove_all(root);
}
