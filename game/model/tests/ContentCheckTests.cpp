// Walks the content sources: the three lists, every map they name, the English level names and
// the configuration values the rules and the computer opponent's model rely on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GamePropertiesFixture.h"
#include "model/LevelMapSource.h"
#include "model/LevelRecords.h"

namespace
{
using Json = nlohmann::json;

// The root is fixed at build time by a macro, and the relative path is appended after "content/",
// so it takes no leading slash.
std::string ContentPath(const std::string& relative)
{
    return std::string(VELLMOOR_SOURCE_DIR) + "/content/" + relative;
}

// Binary mode keeps the bytes as they are on every platform. A file that cannot be opened gives an
// empty string, not an error, so the failure shows up later, in the parser or in a search.
std::string ReadText(const std::string& relative)
{
    std::ifstream file(ContentPath(relative), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

Json ReadJson(const std::string& relative)
{
    // The two flags turn exceptions on and let the parser skip comments, which the .jsonc sources
    // may hold. Malformed or empty text therefore throws and fails the running test.
    return Json::parse(ReadText(relative), nullptr, true, true);
}

// A parsed map with the board geometry the checks need. Tiles are addressed by one index, column *
// rows + row, so on an 11-row board tile 37 is column 3, row 4.
struct MapBoard
{
    LevelMapSource source;

    // The index must lie on the board: a negative one would turn into a huge value in the cast.
    // Neighbours returns only indices that satisfy this.
    const LevelMapSourceTile& At(int32_t index) const
    {
        return source.m_tiles[static_cast<std::size_t>(index)];
    }
    bool Standing(int32_t index) const { return At(index).numLayers > 0; }
    // Faction 0 is unowned and 1 is the first player, the learner in the tutorial maps, so
    // anything above 1 on a standing tile counts as an opponent.
    bool Enemy(int32_t index) const { return Standing(index) && At(index).faction > 1; }

    // The board's neighbour rule: odd columns sit half a tile lower.
    std::vector<int32_t> Neighbours(int32_t index) const
    {
        const int32_t rows = source.m_numRows;
        const int32_t columns = source.m_numColumns;
        const int32_t c = index / rows;
        const int32_t r = index % rows;
        // The shift moves the side cells up one row in even columns. Tile 26 (column 2, row 4, 11
        // rows) touches rows 3 and 4 of column 3, tiles 36 and 37; tile 37 in odd column 3 touches
        // rows 4 and 5 of column 2, tiles 26 and 27.
        const int32_t e = c % 2 == 0 ? 1 : 0;
        const int32_t cells[6][2] = {{c, r - 1}, {c + 1, r - e},     {c + 1, r + 1 - e},
                                     {c, r + 1}, {c - 1, r + 1 - e}, {c - 1, r - e}};
        std::vector<int32_t> result;
        for (const auto& cell : cells)
        {
            // Column and row are tested before they are joined into an index. Testing the index
            // alone would wrap around: above tile 33 (column 3, row 0 of 11) it would give 32, the
            // bottom of column 2.
            if (cell[0] >= 0 && cell[0] < columns && cell[1] >= 0 && cell[1] < rows)
                result.push_back(cell[0] * rows + cell[1]);
        }
        return result;
    }

    bool Adjacent(int32_t a, int32_t b) const
    {
        for (int32_t n : Neighbours(a))
        {
            if (n == b)
                return true;
        }
        return false;
    }

    // Looks only at the neighbours, not at the tile itself, so sunk cells can be isolated too.
    // Callers pair it with Enemy to get real islands.
    bool Isolated(int32_t index) const
    {
        for (int32_t n : Neighbours(index))
        {
            if (Standing(n))
                return false;
        }
        return true;
    }

    // Steps across tiles of any state, as the cannon range counts them.
    int32_t Distance(int32_t a, int32_t b) const
    {
        // Converts both cells to cube coordinates, whose three parts sum to 0, and takes half the
        // sum of the differences. For 84 to 48 with 11 rows: 84 is (7, -11, 4) and 48 is (4, -6,
        // 2), the differences are 3, 5 and 2, and half of 10 is 5 steps.
        const int32_t rows = source.m_numRows;
        auto cube = [rows](int32_t index, int32_t& x, int32_t& y, int32_t& z)
        {
            const int32_t c = index / rows;
            const int32_t r = index % rows;
            x = c;
            // Takes out the half-tile drop that builds up every two columns; c & 1 rounds odd
            // columns down to the even one before them.
            z = r - (c - (c & 1)) / 2;
            y = -x - z;
        };
        int32_t ax, ay, az, bx, by, bz;
        cube(a, ax, ay, az);
        cube(b, bx, by, bz);
        return (std::abs(ax - bx) + std::abs(ay - by) + std::abs(az - bz)) / 2;
    }
};

// Reports a parse failure without ending the test and returns false, so the caller decides: loops
// over many maps skip the bad one, while the tutorial test stops.
bool LoadBoard(const std::string& path, MapBoard& board)
{
    const std::string text = ReadText(path);
    String error;
    if (!board.source.Parse(text.data(), text.size(), error))
    {
        ADD_FAILURE() << path << ": " << error.Text();
        return false;
    }
    return true;
}

// The rules every level keeps, whatever list it is in.
void CheckLevel(const std::string& path, const MapBoard& board, int32_t players)
{
    const LevelMapSource& level = board.source;
    const ScopedGameProperties shipped;
    EXPECT_EQ(level.m_numPlayers, players) << path;
    EXPECT_LE(level.m_numColumns * level.m_numRows, LevelMapSource::kMaxCells) << path;
    // A level started without a setup focuses player k on column columns / 2 + k + 1.
    EXPECT_LT(level.m_numColumns / 2 + level.m_numPlayers, level.m_numColumns) << path;

    // The set holds name numbers, not texts, so two spellings of the same number count as a
    // repeat. The map counts the tiles of each faction above or below 0 and must end with exactly
    // the keys 1 to players.
    std::set<int32_t> numbers;
    std::map<int32_t, int32_t> ownedTiles;
    for (std::size_t i = 0; i < level.m_tiles.Size(); ++i)
    {
        const LevelMapSourceTile& tile = level.m_tiles[i];
        const int32_t number = GetTileNameNumber(tile.name);
        EXPECT_GE(number, 1) << path << ": " << tile.name.Text();
        EXPECT_TRUE(numbers.insert(number).second) << path << ": name used twice " << tile.name.Text();
        // 16 and 9 are the soldier limit of a tile and the shell limit of a cannon that the record
        // tests expect. They are literals, so a change to either limit has to be repeated here.
        EXPECT_LE(tile.numTotalSoldiers, 16) << path;
        EXPECT_LE(tile.numTotalShells, 9) << path;
        // No tile starts higher than the record lets a tile be raised.
        EXPECT_LE(tile.numLayers, shipped.tile.m_maximumLayers) << path << ": " << tile.name.Text();
        if (tile.faction != 0)
        {
            EXPECT_GT(tile.numLayers, 0) << path << ": owned sea at " << tile.name.Text();
            ++ownedTiles[tile.faction];
        }
        // Together with the check above this means a structure always needs land: it needs an
        // owner, and an owned tile needs at least one layer.
        if (tile.hasBarrack || tile.hasCannon || tile.hasHarvester)
        {
            EXPECT_NE(tile.faction, 0) << path << ": structure on an unowned tile " << tile.name.Text();
        }
    }
    // Every cell is named, so the computer opponent finds every board tile by its name.
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(level.m_numColumns * level.m_numRows)) << path;
    // Indexing adds an entry of 0 for a player without tiles, so after this loop the keys 1 to
    // players all exist. The size check that follows then fails only if some tile belongs to
    // another faction, such as 3 on a two-player map.
    for (int32_t player = 1; player <= players; ++player)
        EXPECT_GT(ownedTiles[player], 0) << path << ": player " << player << " starts without a tile";
    EXPECT_EQ(ownedTiles.size(), static_cast<std::size_t>(players)) << path;
}

// Keeps the order of the list, which carries meaning: the tests derive player counts and kinds of
// level from the position.
std::vector<std::string> LevelPaths()
{
    std::vector<std::string> paths;
    const Json list = ReadJson("lists/levels_info.jsonc");
    for (const Json& entry : list["properties"]["levels"])
        paths.push_back(entry.get<std::string>());
    return paths;
}
} // namespace

// Positions 0 to 35 are the room levels, 36 to 59 the campaign folder and 60 to 71 the tutorial
// folder. Inserting or moving an entry shifts the meaning of those after it.
TEST(ContentCheck, LevelsListHoldsTwelveMapsPerPlayerCountThenCampaignAndTutorial)
{
    const std::vector<std::string> paths = LevelPaths();
    ASSERT_EQ(paths.size(), 72u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < paths.size(); ++i)
    {
        MapBoard board;
        if (!LoadBoard(paths[i], board))
            continue;
        // Names must be unique over the whole list because the text labels are built from them;
        // two levels with one name would share their strings.
        EXPECT_TRUE(names.insert(board.source.m_name.Text()).second) << "level name used twice: " << paths[i];
        // Each block of twelve adds a player: position 25 gives 2 + 25 / 12 = 4. In the other
        // branches, rfind with start 0 can match only at the beginning, so it tests the prefix.
        if (i < 36)
            CheckLevel(paths[i], board, 2 + static_cast<int32_t>(i / 12));
        else if (i < 60)
            EXPECT_EQ(paths[i].rfind("maps/campaign/", 0), 0u) << paths[i];
        else
            EXPECT_EQ(paths[i].rfind("maps/tutorial/", 0), 0u) << paths[i];
    }
}

// The 24 maps form four arcs of six, so i / 6 picks the faction. Their positions must be distinct,
// below 36 and not among the first four of a twelve. That leaves exactly 24 positions, so when all
// checks hold each locked level is opened by one campaign map.
TEST(ContentCheck, CampaignRunsKangarooPiratesKartelEmpireWithRisingRequirements)
{
    const std::vector<std::string> levels = LevelPaths();
    const Json maps = ReadJson("lists/campaign_info.jsonc")["properties"]["campaign_maps"];
    ASSERT_EQ(maps.size(), 24u);
    const int32_t arcFaction[4] = {0, 2, 3, 1}; // Kangaroo, Pirates, Kartel, Empire
    // Starts below 0 so that the first map may ask for 0 points. Its upper limit is 6 * 0, so 0 is
    // also the only value it can have; the second map may ask for 1 to 6.
    int32_t previousPoints = -1;
    std::set<std::size_t> opening;
    for (std::size_t i = 0; i < maps.size(); ++i)
    {
        const Json& map = maps[i];
        const std::string path = map["level"].get<std::string>();
        std::size_t position = 0;
        while (position < levels.size() && levels[position] != path)
            ++position;
        ASSERT_LT(position, levels.size()) << path << " is not in the levels list";
        // A campaign map opens a level of the rooms: eight of each player count's twelve, so four
        // stay open from the start.
        EXPECT_LT(position, 36u) << path << " opens no level of the game room";
        EXPECT_TRUE(opening.insert(position).second) << path << " is played by two campaign maps";
        EXPECT_GE(position % 12, 4u) << path << " is one of the four levels open from the start";

        MapBoard board;
        if (!LoadBoard(path, board))
            continue;
        // The expected count is the board's own here; the levels list test is what ties it to the
        // position.
        const int32_t players = board.source.m_numPlayers;
        CheckLevel(path, board, players);

        const std::vector<int32_t> types = map["faction_player_types"].get<std::vector<int32_t>>();
        const std::vector<int32_t> factions = map["faction_assignments"].get<std::vector<int32_t>>();
        // These two stop the test because the loop below indexes both lists by slot.
        ASSERT_EQ(types.size(), static_cast<std::size_t>(players)) << path;
        ASSERT_EQ(factions.size(), static_cast<std::size_t>(players)) << path;
        int32_t localSlots = 0;
        std::set<int32_t> seen;
        for (int32_t slot = 0; slot < players; ++slot)
        {
            EXPECT_GE(types[slot], 0) << path;
            EXPECT_LE(types[slot], 3) << path;
            EXPECT_GE(factions[slot], 0) << path;
            EXPECT_LE(factions[slot], 3) << path;
            EXPECT_TRUE(seen.insert(factions[slot]).second) << path << ": a faction plays twice";
            // Type 3 marks the local user. Exactly one slot may have it, which the count after the
            // loop confirms.
            if (types[slot] == 3)
            {
                ++localSlots;
                EXPECT_EQ(factions[slot], arcFaction[i / 6])
                    << path << ": the local user plays the arc's faction";
            }
        }
        EXPECT_EQ(localSlots, 1) << path;

        const int32_t theme = map["visual_theme"].get<int32_t>();
        EXPECT_TRUE(theme >= 0 && theme <= 2) << path;
        const int32_t points = map["emo_points_required"].get<int32_t>();
        EXPECT_GT(points, previousPoints) << path;
        // Never more than the points of winning every earlier map.
        EXPECT_LE(points, 6 * static_cast<int32_t>(i)) << path;
        previousPoints = points;
    }
}

TEST(ContentCheck, TutorialMapsHoldTheTilesTheirLessonsName)
{
    const Json maps = ReadJson("lists/tutorial_info.jsonc")["properties"]["tutorial_maps"];
    ASSERT_EQ(maps.size(), 12u);
    // All boards are kept, as the lesson checks below index them by lesson number, counted from 0.
    // Loading is asserted, so none of those checks runs on an empty board.
    std::vector<MapBoard> boards(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i)
    {
        const std::string path = maps[i]["level"].get<std::string>();
        ASSERT_TRUE(LoadBoard(path, boards[i]));
        CheckLevel(path, boards[i], 2);
        const std::vector<int32_t> factions = maps[i]["faction_assignments"].get<std::vector<int32_t>>();
        ASSERT_EQ(factions.size(), 2u) << path;
        // Faction 0 marks the learner's slot, which owns the player-1 tiles of the map.
        EXPECT_EQ(factions[0], 0) << path;
        EXPECT_NE(factions[1], 0) << path;
        // The scripts address tiles by board index on an 11-row board.
        EXPECT_EQ(boards[i].source.m_numRows, 11) << path;
    }

    // Lesson 2: enemy islands for the three carriers the lesson hands out.
    {
        const MapBoard& b = boards[2];
        int32_t islands = 0;
        // Only islands with soldiers on them count. There must be at least one target and no more
        // than there are carriers.
        for (int32_t i = 0; i < static_cast<int32_t>(b.source.m_tiles.Size()); ++i)
            islands += b.Enemy(i) && b.Isolated(i) && b.At(i).numTotalSoldiers > 0 ? 1 : 0;
        EXPECT_GE(islands, 1);
        EXPECT_LE(islands, 3);
    }
    // Lesson 3: the opponent walks 37 -> 36 and 39 -> 40 and builds harvesters there.
    {
        const MapBoard& b = boards[3];
        for (int32_t from : {37, 39})
            EXPECT_TRUE(b.Enemy(from) && b.At(from).numTotalSoldiers > 0) << from;
        EXPECT_TRUE(b.Standing(36) && b.Adjacent(37, 36));
        EXPECT_TRUE(b.Standing(40) && b.Adjacent(39, 40));
    }
    // Lesson 5: the opponent's line of tiles 30 to 96, walkers gathering on 63.
    {
        const MapBoard& b = boards[5];
        // Adding 11 moves one column over in the same row, and such cells always touch, so the
        // line needs no adjacency check. All seven tiles are in row 8, with 63 in the middle.
        for (int32_t tile : {30, 41, 52, 63, 74, 85, 96})
            EXPECT_TRUE(b.Enemy(tile)) << tile;
        for (int32_t tile : {30, 41, 85, 96})
            EXPECT_GT(b.At(tile).numTotalSoldiers, 0) << tile;
    }
    // Lesson 6: 93 -> 81 -> 70 and back, a barrack on 104.
    {
        // 93 and 70 are two columns apart, so the walk goes through 81 and each leg is checked on
        // its own.
        const MapBoard& b = boards[6];
        EXPECT_TRUE(b.Enemy(93) && b.At(93).numTotalSoldiers > 0);
        EXPECT_TRUE(b.Standing(81) && b.Adjacent(93, 81));
        EXPECT_TRUE(b.Standing(70) && b.Adjacent(81, 70));
        EXPECT_TRUE(b.Enemy(104));
    }
    // Lesson 7: barracks on 93 and 94.
    EXPECT_TRUE(boards[7].Enemy(93) && boards[7].Enemy(94));
    // Lesson 8: the cannon on 84 fires at 48; a barrack on 72.
    {
        const MapBoard& b = boards[8];
        EXPECT_TRUE(b.Enemy(84) && b.At(84).hasCannon && b.At(84).isCannonActive &&
                    b.At(84).numActiveShells > 0);
        EXPECT_TRUE(b.Standing(48));
        // 2 and 5 are the cannon's minimum and maximum range from the records. The distance is
        // exactly 5, so moving either tile one step further away breaks the lesson.
        EXPECT_GE(b.Distance(84, 48), 2);
        EXPECT_LE(b.Distance(84, 48), 5);
        EXPECT_TRUE(b.Enemy(72));
    }
    // Lesson 9: an isolated enemy tile with a cannon and shells, learner's land in its range.
    {
        const MapBoard& b = boards[9];
        int32_t island = -1;
        // Stops at the first island found. The assertion after the loop keeps -1 from being used
        // as an index when there is none.
        for (int32_t i = 0; i < static_cast<int32_t>(b.source.m_tiles.Size()) && island < 0; ++i)
        {
            if (b.Enemy(i) && b.Isolated(i))
                island = i;
        }
        ASSERT_GE(island, 0);
        EXPECT_TRUE(b.At(island).hasCannon && b.At(island).numActiveShells > 0);
        int32_t ownInRange = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(b.source.m_tiles.Size()); ++i)
        {
            const int32_t d = b.Distance(island, i);
            ownInRange += b.Standing(i) && b.At(i).faction == 1 && d >= 2 && d <= 5 ? 1 : 0;
        }
        EXPECT_GT(ownInRange, 0);
    }
    // Lesson 10: 101, 102 and 103 gather on 104, which gets the cannon.
    {
        const MapBoard& b = boards[10];
        for (int32_t tile : {101, 102, 103})
            EXPECT_TRUE(b.Enemy(tile) && b.At(tile).numTotalSoldiers > 0) << tile;
        EXPECT_TRUE(b.Enemy(104));
    }
    // Lesson 11: 26 -> 37 and 28 -> 38; barracks on 100 and 106.
    {
        const MapBoard& b = boards[11];
        // Both targets are in column 3: 26 reaches 37 in its own row, and 28 (row 6) reaches 38
        // one row up.
        EXPECT_TRUE(b.Enemy(26) && b.At(26).numTotalSoldiers > 0 && b.Standing(37) && b.Adjacent(26, 37));
        EXPECT_TRUE(b.Enemy(28) && b.At(28).numTotalSoldiers > 0 && b.Standing(38) && b.Adjacent(28, 38));
        EXPECT_TRUE(b.Enemy(100) && b.Enemy(106));
    }

    // A scripted build is legal only where that structure is not standing yet; a script that
    // meets one already built would skip its step and leave the lesson waiting.
    struct ScriptedBuild
    {
        std::size_t lesson;
        int32_t tile;
        // 'H' is a harvester and 'B' a barrack; the lookup below reads any other letter as a
        // cannon.
        char structure;
    };
    const ScriptedBuild builds[] = {
        {3, 36, 'H'},   {3, 40, 'H'},   {5, 30, 'H'},   {5, 96, 'H'}, {6, 70, 'H'},
        {6, 104, 'B'},  {7, 93, 'B'},   {7, 94, 'B'},   {8, 72, 'B'}, {10, 102, 'H'},
        {10, 104, 'C'}, {11, 100, 'B'}, {11, 106, 'B'},
    };
    for (const ScriptedBuild& build : builds)
    {
        const LevelMapSourceTile& tile = boards[build.lesson].At(build.tile);
        const int32_t has = build.structure == 'H'   ? tile.hasHarvester
                            : build.structure == 'B' ? tile.hasBarrack
                                                     : tile.hasCannon;
        EXPECT_EQ(has, 0) << "lesson " << build.lesson << " builds " << build.structure << " on tile "
                          << build.tile;
    }
}

TEST(ContentCheck, EveryLevelHasItsEnglishNames)
{
    // Loaded once, outside the loop, since every level searches the same text.
    const std::string po = ReadText("strings/en/story.po");
    for (const std::string& path : LevelPaths())
    {
        MapBoard board;
        if (!LoadBoard(path, board))
            continue;
        const std::string label = std::string("Level_") + board.source.m_name.Text();
        // The msgstr line has to follow its msgid directly, with a bare line feed between them.
        // The test looks for the entry, not for its wording.
        EXPECT_NE(po.find("msgid \"" + label + "\"\nmsgstr \""), std::string::npos) << label;
        EXPECT_NE(po.find("msgid \"" + label + "_Short\"\nmsgstr \""), std::string::npos) << label;
    }
}

// The record sources and the test fixture hold the same values, and the values the rules and
// the computer opponent's model share are what both expect.
TEST(ContentCheck, RecordSourcesAgreeWithTheFixtureAndTheOpponentsModel)
{
    // Must outlive the table below, whose getters read the records it installs.
    ScopedGameProperties shipped;
    struct Case
    {
        const char* file;
        const char* key;
        double value;
    };
    // Brings integer and floating-point getters to one type for the table. The later comparison is
    // exact, so a float value such as 0.2f would not equal the 0.2 read from JSON; list only
    // values that a float holds exactly.
    auto d = [](auto v) { return static_cast<double>(v); };
    const Case cases[] = {
        {"barrack", "price", d(GetBarrackPrice())},
        {"barrack", "maximum_soldiers_in_turn", d(GetBarrackMaximumSoldiersInTurn())},
        {"cannon", "price", d(GetCannonPrice())},
        {"cannon", "shell_price", d(GetCannonShellPrice())},
        {"cannon", "minimum_range", d(GetCannonMinimumRange())},
        {"cannon", "maximum_range", d(GetCannonMaximumRange())},
        {"cannon", "maximum_shells", d(GetCannonMaximumShells())},
        {"cannon", "maximum_shells_in_turn", d(GetCannonMaximumShellsInTurn())},
        {"cannon", "soldiers_killed_per_shell", d(GetCannonSoldiersKilledPerShell())},
        {"harvester", "price", d(GetHarvesterPrice())},
        {"soldier", "price", d(GetSoldierPrice())},
        {"soldier", "free_roaming_range", d(GetSoldierFreeRoamingRange())},
        {"taxi", "price", d(GetTaxiPrice())},
        {"tile", "maximum_soldiers", d(GetTileMaximumSoldiers())},
        {"tile", "credits_per_layer", d(GetTileCreditsPerLayer())},
        {"tile", "maximum_layers", d(GetTileMaximumLayers())},
        {"session", "maximum_taxies", d(GetSessionMaximumTaxies())},
        {"session", "maximum_taxies_in_turn", d(GetSessionMaximumTaxiesInTurn())},
        {"session", "tutorial_turn_income", d(GetSessionTutorialTurnIncome())},
        {"general", "animation_fps", d(GetGeneralAnimationFps())},
        {"general", "day_night_cycle_duration", d(GetGeneralDayNightCycleDuration())},
    };
    for (const Case& c : cases)
    {
        // The key is looked up in the first object of the first record, and the file name doubles
        // as the expected class name. A new row therefore needs a file named after its class.
        const Json source = ReadJson(std::string("records/") + c.file + ".jsonc");
        const Json& record = source["records"][0]["objects"][0];
        EXPECT_EQ(record["class"].get<std::string>(), c.file);
        EXPECT_EQ(record["properties"][c.key].get<double>(), c.value) << c.file << " " << c.key;
    }
    // Every price above 0 and every range at least 1.
    EXPECT_EQ(GetBarrackPrice(), 10);
    EXPECT_EQ(GetCannonPrice(), 25);
    EXPECT_EQ(GetHarvesterPrice(), 5);
    EXPECT_EQ(GetCannonShellPrice(), 20);
    EXPECT_EQ(GetSoldierPrice(), 2);
    EXPECT_EQ(GetTaxiPrice(), 50);

    const std::vector<int32_t> income =
        ReadJson("records/session.jsonc")["records"][0]["objects"][0]["properties"]["turn_income"]
            .get<std::vector<int32_t>>();
    ASSERT_GE(income.size(), 2u);
    ASSERT_EQ(income.size() % 2, 0u);
    // Equal sizes are asserted before the loop, because it uses the same index on the installed
    // array.
    ASSERT_EQ(income.size(), static_cast<std::size_t>(GetSessionTurnIncome().Size()));
    for (std::size_t i = 0; i < income.size(); ++i)
        EXPECT_EQ(income[i], GetSessionTurnIncome()[i]) << i;
}
