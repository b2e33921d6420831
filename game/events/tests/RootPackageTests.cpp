// The root package as the build writes it from content/: every record and list loads, every
// getter answers the authored value, and a package without a record stops with its name.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "Audio/AudioProperties.h"
#include "Core/Delegate.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "model/tests/GamePropertiesFixture.h"
#include "Render/NullRenderServices.h"
#include "model/tests/ModelTestSupport.h"
#include "model/Board.h"
#include "model/GameProperties.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Rules.h"
#include "model/Tile.h"
#include "ui/LocalisedText.h"
#include "world/tests/RootPackageTypes.h"

namespace
{
const std::string kDataFolder = std::string(VELLMOOR_BINARY_DIR) + "/data";
const std::string kPackage = kDataFolder + "/KZRGame.OstrinResourcePC_Linux";

// Sets up the managers and an empty scope for each test. A test calls Load and, when it needs the
// game's getters, LoadGameProperties after it.
class RootPackage : public testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        // Every class in the package must be known to load it: the audio record, the day's look and
        // the effects as well as the game's records.
        RegisterRootPackageTypes();
        // The render sections need their managers: the models, materials, textures and clips.
        m_render = std::make_unique<NullRenderServices>();
        // The fixture owns the scope through a raw pointer and deletes it in TearDown.
        m_scope = ResourceScope::Create(HashedName("Game").Value());
    }

    void TearDown() override
    {
        // The scope goes first, while the render services and managers its contents were loaded
        // with still exist; the rest follows in reverse order of creation.
        delete m_scope;
        m_render.reset();
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        // GetLevels() and its like take no scope, so what LoadGameProperties stored would outlast
        // this fixture and refer to a deleted scope.
        ForgetLoadedGameProperties();
    }

    void OnLoaded() { m_loaded = true; }

    // Loading finishes through a callback: LoadPackage starts it, and pumping the file system lets
    // it run until OnLoaded sets the flag. The flag is not set back, so one fixture serves one
    // Load. A failed ASSERT returns from here only, not from the test.
    void Load(const std::string& path)
    {
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " (built by the content target)";
        LoadPackage(m_scope, path.c_str(), MakeDelegate(this, &RootPackage::OnLoaded), m_render->GetDevice());
        PumpFileSystemUntil([&] { return m_loaded; });
        ASSERT_TRUE(m_loaded);
    }

    std::unique_ptr<NullRenderServices> m_render;
    ResourceScope* m_scope = nullptr;
    bool m_loaded = false;
};

// Compares every value key of a loaded record with the authored one through the descriptors, so
// a key missing from a source or mistyped in the fixture shows up by name.
void ExpectSameValues(const ReflectedObject& loaded, const ReflectedObject& authored, const char* record)
{
    // The loaded object's descriptor reads both objects, so they must be of the same class.
    const Vector<PropertyDescriptor*>& properties = loaded.GetClassDescriptor().GetOwnProperties();
    for (std::size_t i = 0; i < properties.Size(); ++i)
    {
        // Lists are not value properties and are passed over here; the test compares the turn
        // income and the harvest yield itself.
        if (properties[i]->GetKind() != PropertyKind::Value)
            continue;
        const auto* value = static_cast<const ValueProperty*>(properties[i]);
        // Get writes the raw value into these buffers, so a value type must fit in 64 bytes.
        unsigned char a[64] = {};
        unsigned char b[64] = {};
        ASSERT_TRUE(value->Get(&loaded, a));
        ASSERT_TRUE(value->Get(&authored, b));
        // Four bytes suit the plain int and float types. A wider type needs its own case, or only
        // its first four bytes are compared.
        std::size_t size = 4;
        switch (value->GetType())
        {
        case PropertyType::Bool:
            size = 1;
            break;
        // Two floats of 4 bytes each.
        case PropertyType::FloatPair:
            size = 8;
            break;
        // Three floats of 4 bytes each.
        case PropertyType::Vector3:
        case PropertyType::Colour3:
            size = 12;
            break;
        default:
            break;
        }
        // The comparison is by bits, with no tolerance: even 0.0 and -0.0 differ.
        EXPECT_EQ(std::memcmp(a, b, size), 0) << record << " property " << i;
    }
}
} // namespace

TEST_F(RootPackage, LoadsEveryRecordAndListWithTheAuthoredValues)
{
    Load(kPackage);
    LoadGameProperties(m_scope);

    ScopedGameProperties authored; // installs itself; compare against the loaded objects kept aside
    // Fetched from the scope directly, since the getters may answer the fixture's records once it
    // is installed. This array, expected and names run in parallel: entry i of each must be the
    // same record.
    const ReflectedObject* loaded[] = {
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("general").Value(),
                                                     HashedName("GeneralProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("session").Value(),
                                                     HashedName("SessionProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("tile").Value(),
                                                     HashedName("TileProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("harvester").Value(),
                                                     HashedName("HarvesterProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("taxi").Value(),
                                                     HashedName("TaxiProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("barrack").Value(),
                                                     HashedName("BarrackProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("cannon").Value(),
                                                     HashedName("CannonProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("soldier").Value(),
                                                     HashedName("SoldierProperties").Value())),
        GetSerialisableObject(FindSerialisableObject(m_scope, HashedName("scoreboard_titles").Value(),
                                                     HashedName("ScoreBoardTitleProperties").Value())),
    };
    const ReflectedObject* expected[] = {&authored.general,   &authored.session, &authored.tile,
                                         &authored.harvester, &authored.taxi,    &authored.barrack,
                                         &authored.cannon,    &authored.soldier, &authored.scoreBoardTitles};
    const char* names[] = {"general", "session", "tile",    "harvester",        "taxi",
                           "barrack", "cannon",  "soldier", "scoreboard_titles"};
    for (int i = 0; i < 9; ++i)
    {
        // Stops before the dereference when a record was not found under its name and class.
        ASSERT_NE(loaded[i], nullptr) << names[i];
        ExpectSameValues(*loaded[i], *expected[i], names[i]);
    }
    // Position 1 of the array above is the session record, which makes the cast valid; position 3
    // is likewise the harvester.
    const auto* session = static_cast<const SessionProperties*>(loaded[1]);
    // The sizes must agree before the loop indexes both lists with one counter.
    ASSERT_EQ(session->m_turnIncome.Size(), authored.session.m_turnIncome.Size());
    for (std::size_t i = 0; i < session->m_turnIncome.Size(); ++i)
        EXPECT_EQ(session->m_turnIncome[i], authored.session.m_turnIncome[i]);
    const auto* harvester = static_cast<const HarvesterProperties*>(loaded[3]);
    ASSERT_EQ(harvester->m_manualHarvestYield.Size(), 1u);
    EXPECT_EQ(harvester->m_manualHarvestYield[0], 1.0f);

    // The three lists: 36 levels of the menus, the campaign's and the tutorial's after them.
    ASSERT_EQ(GetLevels().Size(), 72u);
    for (std::size_t i = 0; i < GetLevels().Size(); ++i)
    {
        const LevelMapProperties* level = GetLevels()[i];
        // A level's stored index must equal its place in the list.
        EXPECT_EQ(level->GetIndex(), static_cast<int32_t>(i));
        if (i < 36)
        {
            // Twelve menu levels for each player count: 0 to 11 have two players, 12 to 23 three,
            // 24 to 35 four.
            EXPECT_EQ(level->GetNumPlayers(), 2 + static_cast<int32_t>(i / 12)) << i;
        }
        // Every cell of the grid has a description, so the list is as long as columns times rows.
        EXPECT_EQ(level->GetTiles().Size(),
                  static_cast<std::size_t>(level->GetNumColumns() * level->GetNumRows()));
        EXPECT_EQ(level->GetPlayerStarts().Size(), static_cast<std::size_t>(level->GetNumPlayers()));
    }
    EXPECT_STREQ(GetLevels()[0]->GetName().Text(), "Strait");
    ASSERT_EQ(GetCampaignMaps().Size(), 24u);
    // A campaign map may use one of the 36 menu levels: the first one points at level 4.
    EXPECT_EQ(GetCampaignMaps()[0]->GetLevel(), GetLevels()[4]);
    EXPECT_EQ(GetCampaignMaps()[23]->GetEmoPointsRequired(), 92);
    EXPECT_EQ(GetCampaignMaps()[23]->GetVisualTheme(), 1);
    EXPECT_EQ(GetCampaignMaps()[12]->GetFactionPlayerType(1), 3);
    EXPECT_EQ(GetCampaignMaps()[12]->GetFactionAssignment(1), 3);
    ASSERT_EQ(GetTutorialMaps().Size(), 12u);
    const LevelMapProperties* lesson5 = GetTutorialMaps()[5]->GetLevel();
    // Level 65 is 60 + 5: the tutorial's levels begin behind the 36 menu levels and 24 more.
    EXPECT_EQ(lesson5, GetLevels()[65]);
    // Names count from 1 and the list from 0, hence tile_064 at place 63. Column 5 and row 8 fit
    // an order column by column with 11 rows: 5 * 11 + 8 = 63.
    const LevelTileDescription* tile63 = lesson5->GetTiles()[63];
    EXPECT_STREQ(tile63->GetName().Text(), "tile_064");
    EXPECT_EQ(tile63->GetColumn(), 5);
    EXPECT_EQ(tile63->GetRow(), 8);
    EXPECT_EQ(tile63->GetFaction(), 2);
    EXPECT_EQ(GetTutorialMaps()[5]->GetFactionAssignment(0), 0);
}

// Every shipped level built into a board as a match does: each cell named so the computer
// opponent can number it (001 to 121, no number twice), and each player starting on land.
TEST_F(RootPackage, EveryLevelBuildsABoardTheComputerOpponentCanNumber)
{
    Load(kPackage);
    LoadGameProperties(m_scope);
    for (std::size_t i = 0; i < GetLevels().Size(); ++i)
    {
        const LevelMapProperties& level = *GetLevels()[i];
        SCOPED_TRACE(level.GetName().Text());
        const uint32_t players = static_cast<uint32_t>(level.GetNumPlayers());
        // The 1 x 1 board only gets the session started; the level's board replaces it on the next
        // line.
        TestMatch match(1, 1, players);
        match.Session().SetBoard(BuildBoardFromLevel(match.Session(), level));
        const Board* board = match.Session().GetBoard();
        const uint32_t cells = board->GetNumColumns() * board->GetNumRows();
        ASSERT_LE(cells, 121u);
        // Indexed by tile number, which starts at 1, so place 0 stays unused and 121 is the last.
        bool seen[122] = {};
        // One counter for each player; no level may have more than four.
        uint32_t owned[4] = {};
        for (uint32_t index = 0; index < cells; ++index)
        {
            const Tile& tile = *board->GetTile(index);
            const int32_t number = GetTileNameNumber(tile.GetName());
            // The number is used as an index next, so a name without a usable one has to stop the
            // test here.
            ASSERT_GE(number, 1) << tile.GetName().Text();
            EXPECT_FALSE(seen[number]) << tile.GetName().Text();
            seen[number] = true;
            // An owner counts as holding land only on a standing tile; a cell in another state is
            // ignored even if it has an owner.
            if (tile.GetState() == kTileStanding && tile.HasOwner())
            {
                // Guards the index into owned and also catches a tile given to a player the level
                // does not have.
                ASSERT_LT(static_cast<uint32_t>(tile.GetOwner()), players);
                ++owned[tile.GetOwner()];
            }
        }
        // Land alone is not enough: a player without soldiers or a structure is defeated by the
        // first elimination check of the match.
        for (uint32_t player = 0; player < players; ++player)
        {
            EXPECT_GT(owned[player], 0u) << "player " << player;
            EXPECT_FALSE(IsPlayerDefeated(match.Session(), static_cast<int32_t>(player)))
                << "player " << player;
        }
        EXPECT_EQ(CountPlayersInPlay(match.Session()), players);
    }
}

// Every key of every record is authored: the source names exactly the registered keys.
TEST_F(RootPackage, RecordSourcesGiveEveryKeyAValue)
{
    // Pairs a source file's base name with the descriptor of the class its record fills.
    struct Case
    {
        const char* file;
        const TypeDescriptor& descriptor;
    };
    const Case cases[] = {
        {"general", GeneralProperties::Descriptor()},
        {"session", SessionProperties::Descriptor()},
        {"tile", TileProperties::Descriptor()},
        {"harvester", HarvesterProperties::Descriptor()},
        {"taxi", TaxiProperties::Descriptor()},
        {"barrack", BarrackProperties::Descriptor()},
        {"cannon", CannonProperties::Descriptor()},
        {"soldier", SoldierProperties::Descriptor()},
        {"scoreboard_titles", ScoreBoardTitleProperties::Descriptor()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Reads the authored source and not the package, so this test needs no Load. A file that
        // can't be opened leaves the text empty, and the parse then throws.
        std::ifstream in(std::string(VELLMOOR_SOURCE_DIR) + "/content/records/" + c.file + ".jsonc");
        std::stringstream text;
        text << in.rdbuf();
        // The last two arguments let a syntax error throw and make the parser skip comments, which
        // these files may contain.
        const nlohmann::json source = nlohmann::json::parse(text.str(), nullptr, true, true);
        std::set<uint64_t> authored;
        // Looks at the first object of the first record only. Keys are hashed because descriptors
        // give their names as hashes.
        for (const auto& key : source["records"][0]["objects"][0]["properties"].items())
            authored.insert(HashedName(key.key().c_str()).Value());
        std::set<uint64_t> registered;
        const Vector<PropertyDescriptor*>& properties = c.descriptor.GetOwnProperties();
        for (std::size_t i = 0; i < properties.Size(); ++i)
            registered.insert(properties[i]->GetName());
        // Equal sets catch both directions: a registered key without a value and a source key no
        // property answers to.
        EXPECT_EQ(authored, registered);
    }
}

// A French, German or Spanish player reads every label in that language.
TEST_F(RootPackage, EveryLabelHasItsTextInEveryLanguage)
{
    Load(kPackage);
    // Ordered by language number less one: 1 is English, 2 French, 3 German, 4 Spanish.
    const char* const prefixes[] = {"Am-En", "Eu-Fr", "Eu-Ge", "Eu-Sp"};
    Vector<LocalisedText::LanguageEntry> records;
    for (int32_t language = 1; language <= 4; ++language)
    {
        LocalisedText::LanguageEntry entry;
        entry.language = language;
        // Each language spreads its text over three tables; the second French one is
        // "Eu-Fr-General, Onscreen Text2".
        for (int table = 1; table <= 3; ++table)
        {
            const std::string name =
                std::string(prefixes[language - 1]) + "-General, Onscreen Text" + std::to_string(table);
            entry.tables.PushBack(FindStringTable(m_scope, HashText(name.c_str())));
            // Checks the table just added, so a misspelt or absent one is reported by name and not
            // as a row of empty labels.
            ASSERT_TRUE(entry.tables[entry.tables.Size() - 1].IsLoaded()) << name;
        }
        records.PushBack(entry);
    }
    const LocalisedText localised(records);
    // Turns the engine's string into a standard one, which the test can compare and test for
    // emptiness.
    const auto units = [](const WideString& text) { return std::u16string(text.Begin(), text.End()); };

    std::ifstream list(std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/labels.txt");
    int labels = 0;
    for (std::string line; std::getline(list, line);)
    {
        // Cuts a trailing remark. Without a '#', find answers npos and substr keeps the whole
        // line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string label;
        // Skips blank and remark-only lines, which yield no word, and headings in square brackets.
        // Only the first word of a line is the label.
        if (!(words >> label) || label.front() == '[')
            continue;
        ++labels;
        const std::u16string english = units(localised.GetText(String(label.c_str()), NoReplacements(), 1));
        EXPECT_FALSE(english.empty()) << label;
        for (int32_t language = 2; language <= 4; ++language)
            EXPECT_FALSE(units(localised.GetText(String(label.c_str()), NoReplacements(), language)).empty())
                << label << " in language " << language;
    }
    // A list that is missing or cut short would let the loop pass with little or nothing checked.
    EXPECT_GT(labels, 500);

    // Looks up one French text with a replacement: the player's name must take the placeholder's
    // place and the accented letter must come through intact.
    ReplacementList left;
    left.PushBack(LocalisedReplacement(String("Replace_PlayerName"), WideString(u"Mireille")));
    EXPECT_EQ(units(localised.GetText(String("Label_PlayerLeftTheGame"), left, 2)),
              u"Mireille a quitt\u00e9 la partie.");
}

using RootPackageDeathTest = RootPackage;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is why the
// fixture has a second name.
TEST_F(RootPackageDeathTest, PackageWithoutARecordStopsWithItsName)
{
    // The file system runs a reader thread; the child starts afresh instead of forking it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string sources = kDataFolder + "/sources";
    const std::string reduced = sources + "/manifest-without-cannon.json";
    const std::string package = kDataFolder + "/without-cannon.package";
    // The child runs this body again from the start: it loads the package the parent wrote rather
    // than packing it a second time, and only the child loads it.
    if (GTEST_FLAG_GET(internal_run_death_test).empty())
    {
        // The same sources less "cannon", packed by the package writer.
        std::ifstream in(sources + "/manifest.json");
        std::string manifest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The pattern includes the closing quote and comma, so "cannon" must not be the last entry
        // of its list; if it is, the ASSERT below stops the test.
        const std::size_t cannon = manifest.find("records/cannon.jsonc\",");
        ASSERT_NE(cannon, std::string::npos);
        const std::size_t begin = manifest.rfind('"', cannon);
        // Removes the entry from its opening quote through its comma, so the list stays valid
        // JSON. For "records/cannon.jsonc", with the quote at 100, the comma is at 122 and 122 + 1
        // - 100 = 23 characters go.
        manifest.erase(begin, manifest.find(',', cannon) + 1 - begin);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the packer reads it.
        std::ofstream(reduced) << manifest;
        const std::string command = std::string(VELLMOOR_BINARY_DIR) + "/bin/vellmoor-pack build '" + reduced +
                                    "' '" + package + "' > /dev/null";
        // Without a fresh package the child would fail for another reason, so a packer error ends
        // the test here.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // The block runs in the child process. The parent waits, then compares the exit code and
    // searches the child's error output for the message, which is a regular expression.
    EXPECT_EXIT(
        {
            Load(package);
            LoadGameProperties(m_scope);
        },
        testing::ExitedWithCode(kFatalContentError),
        "Configuration record \"cannon\" in group \"CannonProperties\" is missing or of another class");
    // Only the parent gets here, after the child has ended, so the package is no longer in use.
    std::filesystem::remove(package);
    std::filesystem::remove(reduced);
}
