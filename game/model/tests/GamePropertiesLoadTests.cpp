// Registration and loading of the records from a scope's Serialisable tables, and the faults
// that end in a named fatal error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "GamePropertiesFixture.h"
#include "model/GameProperties.h"
#include "model/LevelRecords.h"

namespace
{
// A record class derived from "general": the loader accepts it in the place of its parent.
class DerivedGeneralProperties : public GeneralProperties
{
public:
    explicit DerivedGeneralProperties(uint64_t id) : GeneralProperties(id) {}
    static TypeDescriptor& Descriptor()
    {
        // Built on the first call and shared afterwards. The link to the parent's descriptor is
        // what marks this class as a kind of "general", and "derived_general" is the class name
        // under which a test asks for it.
        static TypeDescriptor descriptor(&GeneralProperties::Descriptor(), "derived_general");
        return descriptor;
    }
    // Without this override an object of this class would report its parent's descriptor, and the
    // derived-class test would no longer exercise a different class.
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
};

// Names one object by class and group. AddContent passes className as the object's own name too,
// so a record is found under the name of its class. The level lists follow the same pattern and
// reuse this type.
struct RecordName
{
    const char* className;
    const char* group;
};
// The nine records that loading requires. AddContent creates them from this table and the
// missing-record test leaves them out one at a time, so a new required record needs a row here to
// be covered by both.
const RecordName kRecords[] = {
    {"general", "GeneralProperties"},
    {"session", "SessionProperties"},
    {"tile", "TileProperties"},
    {"harvester", "HarvesterProperties"},
    {"taxi", "TaxiProperties"},
    {"barrack", "BarrackProperties"},
    {"cannon", "CannonProperties"},
    {"soldier", "SoldierProperties"},
    {"scoreboard_titles", "ScoreBoardTitleProperties"},
};

// Builds a full set of content in a new scope, which a test may then alter before it calls
// LoadGameProperties. The usual order is SetUp, AddContent, one change, load. Tests that try
// several cases call TearDown and SetUp themselves, because the framework runs these only once
// around a whole test.
class GamePropertiesLoad : public testing::Test
{
public:
    void SetUp() override
    {
        // The manager and the registered classes come before any object: Add reaches its tables
        // through the manager and names the class to create only by a hash. Registration is
        // repeated with each SetUp in a loop, so it has to tolerate being run again in one
        // process.
        SerialisableManager::Create();
        RegisterGamePropertyTypes();
        FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<DerivedGeneralProperties>()));
        m_scope = ResourceScope::Create(HashedName("Game").Value());
    }

    void TearDown() override
    {
        // The globals are cleared last, once the scope they may point into is gone. If they were
        // left set, the ScopedGameProperties in the next AddContent would save the stale pointers
        // and put them back afterwards.
        delete m_scope;
        SerialisableManager::Destroy();
        ForgetLoadedGameProperties();
    }

    // Creates an object of the named class in a group of the scope and returns it. The class and
    // the group are independent arguments, which is how a test can place a "taxi" object where the
    // "cannon" record belongs.
    ReflectedObject* Add(const char* className, const char* group, const char* name)
    {
        const uint64_t groupId = HashedName(group).Value();
        SerialisableManager* manager = SerialisableManager::Get();
        // The first object of a group creates its table and later ones join it. The two tiles and
        // the level, for instance, all go into "Levels".
        ResourceGroup* table = manager->Contains(m_scope->GetId(), groupId)
                                   ? manager->GetGroup(m_scope->GetId(), groupId)
                                   : manager->CreateGroup(m_scope->GetId(), groupId);
        ResourceHandle handle = static_cast<SerialisableTable*>(table)->CreateObject(
            HashedName(className).Value(), HashedName(name).Value());
        return GetSerialisableObject(handle);
    }

    template <class T> T* AddRecord(const char* className, const char* group, const char* name)
    {
        // The callers use the result without a null check, so T has to fit the class that
        // className names.
        return ReflectedCast<T>(Add(className, group, name));
    }

    // Every record with the shipped values, except the one named; the level lists with one
    // small level used by one campaign and one tutorial map.
    void AddContent(const char* skipRecord = nullptr, const char* skipList = nullptr)
    {
        // Serves as the source of values only. It makes itself current while this function runs
        // and puts the earlier pointers back on return, so its records are not the ones a later
        // load leaves in the globals.
        ScopedGameProperties shipped;
        for (const RecordName& record : kRecords)
        {
            // The null test comes first because a std::string must not be built from a null
            // pointer. The conversion makes the comparison one of text; two char pointers would be
            // compared by address.
            if (skipRecord != nullptr && std::string(skipRecord) == record.className)
                continue;
            ReflectedObject* object = Add(record.className, record.group, record.className);
            // A failed ASSERT returns from AddContent alone, and the calling test carries on. It
            // also needs the function to return void.
            ASSERT_NE(object, nullptr) << record.className;
        }
        // Find yields null for the record that was skipped, so each copy is guarded. Only chosen
        // fields are copied, among them the prices, the ranges and the income table that loading
        // checks; the other fields stay as the record's constructor left them.
        if (GeneralProperties* general = Find<GeneralProperties>("general", "GeneralProperties"))
            general->m_animationFps = shipped.general.m_animationFps;
        if (SessionProperties* session = Find<SessionProperties>("session", "SessionProperties"))
            session->m_turnIncome = shipped.session.m_turnIncome;
        if (HarvesterProperties* harvester = Find<HarvesterProperties>("harvester", "HarvesterProperties"))
            harvester->m_price = shipped.harvester.m_price;
        if (TaxiProperties* taxi = Find<TaxiProperties>("taxi", "TaxiProperties"))
            taxi->m_price = shipped.taxi.m_price;
        if (BarrackProperties* barrack = Find<BarrackProperties>("barrack", "BarrackProperties"))
            barrack->m_price = shipped.barrack.m_price;
        if (CannonProperties* cannon = Find<CannonProperties>("cannon", "CannonProperties"))
        {
            cannon->m_price = shipped.cannon.m_price;
            cannon->m_shellPrice = shipped.cannon.m_shellPrice;
            cannon->m_minimumRange = shipped.cannon.m_minimumRange;
            cannon->m_maximumRange = shipped.cannon.m_maximumRange;
        }
        if (SoldierProperties* soldier = Find<SoldierProperties>("soldier", "SoldierProperties"))
        {
            soldier->m_price = shipped.soldier.m_price;
            soldier->m_freeRoamingRange = shipped.soldier.m_freeRoamingRange;
        }

        // A tile has two names. The long one identifies the object within "Levels", while the one
        // given by SetName is the name whose final digits are taken as the tile number and which
        // the error messages quote.
        m_tile = AddRecord<LevelTileProperties>("tile_properties", "Levels", "level_a_tile_001");
        m_tile->SetName("tile_001");
        m_secondTile = AddRecord<LevelTileProperties>("tile_properties", "Levels", "level_a_tile_002");
        m_secondTile->SetName("tile_002");
        // The grid is two columns by one row. The first tile keeps its initial cell and this one
        // moves to column 1, so the two tiles fill both cells without a repeat.
        m_secondTile->SetColumn(1);
        m_level = AddRecord<LevelMapProperties>("level_map_properties", "Levels", "level_a");
        m_level->SetName("A");
        m_level->SetNumColumns(2);
        m_level->SetNumRows(1);
        m_level->SetNumPlayers(2);
        m_level->m_tilePropertiesContainer.PushBack(m_tile);
        m_level->m_tilePropertiesContainer.PushBack(m_secondTile);
        // Called once the size, the player count and the tile list are in place, since this level
        // is put together by hand and not read from stored data.
        m_level->FillRunTimeState();
        if (skipList == nullptr || std::string(skipList) != "levels_info")
        {
            LevelsInfo* levels = AddRecord<LevelsInfo>("levels_info", "LevelsInfo", "levels_info");
            levels->m_levels.PushBack(m_level);
            // Has to follow PushBack, so that the level is in the list when indices are given out.
            // A level whose index does not lead back to its place in the list is reported as not
            // being in "levels", as the SetIndex(3) case shows.
            levels->AssignIndices();
        }
        m_campaignMap = AddRecord<CampaignMap>("campaign_map", "Campaign", "campaign_0");
        m_campaignMap->SetLevel(m_level);
        // Two entries, one for each of the level's two players. With fewer entries than players
        // the map is refused, which a test provokes by cutting this list to one.
        for (int32_t slot : {3, 0})
            m_campaignMap->m_factionPlayerTypes.PushBack(slot);
        for (int32_t faction : {0, 2})
            m_campaignMap->m_factionAssignments.PushBack(faction);
        // Leaving out a list leaves out only the list object. The map is still created and kept in
        // its member, so the failure that follows can be put down to the absent list.
        if (skipList == nullptr || std::string(skipList) != "campaign_info")
            AddRecord<CampaignInfo>("campaign_info", "CampaignInfo", "campaign_info")
                ->m_campaignMaps.PushBack(m_campaignMap);
        m_tutorialMap = AddRecord<TutorialMap>("tutorial_map", "Tutorial", "tutorial_0");
        m_tutorialMap->SetLevel(m_level);
        for (int32_t faction : {0, 1})
            m_tutorialMap->m_factionAssignments.PushBack(faction);
        if (skipList == nullptr || std::string(skipList) != "tutorial_info")
            AddRecord<TutorialInfo>("tutorial_info", "TutorialInfo", "tutorial_info")
                ->m_tutorialMaps.PushBack(m_tutorialMap);
    }

public:
    // Returns null when no object has that name in the group, or when it is not a T. AddContent
    // depends on this for skipped records. The arguments are name then group, whereas Add takes
    // class, group and name.
    template <class T> T* Find(const char* name, const char* group)
    {
        ResourceHandle handle =
            FindSerialisableObject(m_scope, HashedName(name).Value(), HashedName(group).Value());
        return ReflectedCast<T>(GetSerialisableObject(handle));
    }

    // Owned by the fixture: made in SetUp and deleted in TearDown. The pointers below are borrowed
    // from the scope, so they are valid only from AddContent until the next TearDown. All are
    // public because the case functions reach them through a GamePropertiesLoad reference, which
    // protected access would forbid from within a test's derived class.
    ResourceScope* m_scope = nullptr;
    LevelTileProperties* m_tile = nullptr;
    LevelTileProperties* m_secondTile = nullptr;
    LevelMapProperties* m_level = nullptr;
    CampaignMap* m_campaignMap = nullptr;
    TutorialMap* m_tutorialMap = nullptr;
};

using GamePropertiesLoadDeathTest = GamePropertiesLoad;
} // namespace

TEST_F(GamePropertiesLoad, KeepsEveryRecordAndListOfTheScope)
{
    AddContent();
    LoadGameProperties(m_scope);
    // Comparing addresses shows that the globals refer to the scope's own objects and not to
    // copies, which is why TearDown has to clear them.
    EXPECT_EQ(g_generalProperties, Find<GeneralProperties>("general", "GeneralProperties"));
    EXPECT_EQ(g_scoreBoardTitleProperties,
              Find<ScoreBoardTitleProperties>("scoreboard_titles", "ScoreBoardTitleProperties"));
    EXPECT_EQ(GetCannonShellPrice(), 20);
    EXPECT_EQ(GetSoldierFreeRoamingRange(), 3);
    // The shipped table holds the pair 4 and 36, from 10 + 30 - 4.
    EXPECT_EQ(LookUpStepTable(4u), 36);
    // An ASSERT, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(GetLevels().Size(), 1u);
    EXPECT_EQ(GetLevels()[0], m_level);
    EXPECT_EQ(GetCampaignMaps()[0]->GetLevel(), m_level);
    // Entry 1 of the assignments 0 and 1 that AddContent gave the tutorial map.
    EXPECT_EQ(GetTutorialMaps()[0]->GetFactionAssignment(1), 1);
}

TEST_F(GamePropertiesLoad, RecordOfADerivedClassIsAccepted)
{
    AddContent("general");
    // Takes the name and group of the record just left out, so the class is the only thing that
    // differs from ordinary content.
    ReflectedObject* derived = Add("derived_general", "GeneralProperties", "general");
    ASSERT_NE(derived, nullptr);
    LoadGameProperties(m_scope);
    // The cast brings both sides to the common base type, so that the comparison is one of object
    // identity.
    EXPECT_EQ(static_cast<ReflectedObject*>(g_generalProperties), derived);
}

TEST_F(GamePropertiesLoadDeathTest, MissingRecordIsAFatalErrorNamingIt)
{
    for (const RecordName& record : kRecords)
    {
        SCOPED_TRACE(record.className);
        // Ends the setup made by the framework or by the previous pass, so that each pass starts
        // with an empty scope. The last pass is cleaned up by the framework's own TearDown.
        TearDown();
        SetUp();
        AddContent(record.className);
        const std::string message = std::string("Configuration record \"") + record.className +
                                    "\" in group \"" + record.group + "\" is missing or of another class";
        // The load runs in a child process, which is expected to exit with the content error code
        // and to print text matching the message. The parent's globals therefore stay as they
        // were, and the loop can go on to the next record.
        EXPECT_EXIT(LoadGameProperties(m_scope), testing::ExitedWithCode(kFatalContentError), message);
    }
}

TEST_F(GamePropertiesLoadDeathTest, RecordOfAnotherClassIsAFatalError)
{
    AddContent("cannon");
    // The name and group are right and only the class is wrong, so a lookup that ignored the class
    // would let this through. The message is the same as for an absent record.
    Add("taxi", "CannonProperties", "cannon");
    EXPECT_EXIT(
        LoadGameProperties(m_scope), testing::ExitedWithCode(kFatalContentError),
        "Configuration record \"cannon\" in group \"CannonProperties\" is missing or of another class");
}

TEST_F(GamePropertiesLoadDeathTest, MissingListIsAFatalErrorNamingIt)
{
    const RecordName lists[] = {
        {"levels_info", "LevelsInfo"}, {"campaign_info", "CampaignInfo"}, {"tutorial_info", "TutorialInfo"}};
    for (const RecordName& list : lists)
    {
        SCOPED_TRACE(list.className);
        TearDown();
        SetUp();
        // A null first argument keeps all nine records, so that the load gets past them and fails
        // on the list.
        AddContent(nullptr, list.className);
        const std::string message = std::string("Level list \"") + list.className + "\" in group \"" +
                                    list.group + "\" is missing or of another class";
        EXPECT_EXIT(LoadGameProperties(m_scope), testing::ExitedWithCode(kFatalContentError), message);
    }
}

TEST_F(GamePropertiesLoadDeathTest, PricesBelowOneRangesBelowOneAndAnEmptyIncomeTableAreRefused)
{
    struct Case
    {
        // A plain function pointer, to which a lambda converts only if it captures nothing. That
        // is why the fixture is handed over as an argument.
        void (*change)(GamePropertiesLoad& test);
        const char* message;
    };
    // Each case spoils one value in content that otherwise loads. The prices cover both 0 and a
    // negative number. The maximum range of 1 is a legal size in itself but lies below the minimum
    // of 2 set by AddContent. Cutting the income table to one entry leaves a threshold without a
    // value, so not even one whole pair.
    const Case cases[] = {
        {[](GamePropertiesLoad& t)
         { t.Find<HarvesterProperties>("harvester", "HarvesterProperties")->m_price = 0; },
         "\"harvester\": \"price\" must be at least 1"},
        {[](GamePropertiesLoad& t)
         { t.Find<CannonProperties>("cannon", "CannonProperties")->m_shellPrice = -5; },
         "\"cannon\": \"shell_price\" must be at least 1"},
        {[](GamePropertiesLoad& t)
         { t.Find<SoldierProperties>("soldier", "SoldierProperties")->m_price = 0; },
         "\"soldier\": \"price\" must be at least 1"},
        {[](GamePropertiesLoad& t) { t.Find<TaxiProperties>("taxi", "TaxiProperties")->m_price = 0; },
         "\"taxi\": \"price\" must be at least 1"},
        {[](GamePropertiesLoad& t)
         { t.Find<CannonProperties>("cannon", "CannonProperties")->m_minimumRange = 0; },
         "\"cannon\": \"minimum_range\" must be at least 1"},
        {[](GamePropertiesLoad& t)
         { t.Find<CannonProperties>("cannon", "CannonProperties")->m_maximumRange = 1; },
         "\"cannon\": \"maximum_range\" is out of range"},
        {[](GamePropertiesLoad& t)
         { t.Find<SoldierProperties>("soldier", "SoldierProperties")->m_freeRoamingRange = 0; },
         "\"soldier\": \"free_roaming_range\" must be at least 1"},
        {[](GamePropertiesLoad& t)
         { t.Find<SessionProperties>("session", "SessionProperties")->m_turnIncome.Resize(1); },
         "\"turn_income\" needs at least one pair"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        TearDown();
        SetUp();
        AddContent();
        // Has to follow AddContent, since the change functions dereference the records they look
        // up without checking for null.
        c.change(*this);
        EXPECT_EXIT(LoadGameProperties(m_scope), testing::ExitedWithCode(kFatalContentError), c.message);
    }
}

TEST_F(GamePropertiesLoadDeathTest, LevelFaultsAreFatalAndNameTheLevel)
{
    struct Case
    {
        void (*change)(GamePropertiesLoad& test);
        // Used as a regular expression, so the brackets around the level's name are escaped in the
        // cases below.
        const char* message;
    };
    // Some changes break several rules at once, so the expected message also fixes the order of
    // the checks. With 122 columns and one row the grid has 122 cells, one over the limit, and
    // most cells have no tile, yet the size is reported. Five players also outnumber the campaign
    // map's two slots, yet the level is named. SetIndex(3) affects both maps, and the campaign map
    // is reported first. The name "x_001" differs from "tile_001" but gives the same number, 1.
    const Case cases[] = {
        {[](GamePropertiesLoad& t) { t.m_tile->SetName("tile_000"); },
         "Level 0 \\(A\\): tile name \"tile_000\" does not end in a number from 001 to 121"},
        {[](GamePropertiesLoad& t) { t.m_tile->SetName("n/a"); },
         "Level 0 \\(A\\): tile name \"n/a\" does not end in a number from 001 to 121"},
        {[](GamePropertiesLoad& t) { t.m_tile->SetRow(2); },
         "Level 0 \\(A\\): tile \"tile_001\" lies outside the grid"},
        {[](GamePropertiesLoad& t) { t.m_secondTile->SetName("x_001"); },
         "Level 0 \\(A\\): tile \"x_001\" repeats a cell or a tile number"},
        {[](GamePropertiesLoad& t) { t.m_secondTile->SetColumn(0); },
         "Level 0 \\(A\\): tile \"tile_002\" repeats a cell or a tile number"},
        {[](GamePropertiesLoad& t) { t.m_level->GetTiles().Resize(1); },
         "Level 0 \\(A\\): does not list every cell of its grid"},
        {[](GamePropertiesLoad& t) { t.m_level->SetNumPlayers(5); }, "Level 0 \\(A\\): needs 1 to 4 players"},
        {[](GamePropertiesLoad& t) { t.m_level->SetNumColumns(122); },
         "Level 0 \\(A\\): has more than 121 cells"},
        {[](GamePropertiesLoad& t) { t.m_tile->SetColumn(-1); },
         "Level 0 \\(A\\): tile \"tile_001\" lies outside the grid"},
        {[](GamePropertiesLoad& t) { t.m_level->GetTiles().PushBack(nullptr); },
         "Level 0 \\(A\\): lists a tile that is missing or of another class"},
        {[](GamePropertiesLoad& t) { t.m_campaignMap->SetLevel(nullptr); },
         "Campaign map 0: names a level that is missing or of another class"},
        {[](GamePropertiesLoad& t) { t.m_level->SetIndex(3); },
         "Campaign map 0 \\(A\\): names a level that is not in \"levels\""},
        {[](GamePropertiesLoad& t) { t.m_campaignMap->m_factionPlayerTypes.Resize(1); },
         "Campaign map 0 \\(A\\): gives fewer slot entries than the level has players"},
        {[](GamePropertiesLoad& t) { t.m_tutorialMap->m_factionAssignments.Resize(0); },
         "Tutorial map 0 \\(A\\): gives fewer slot entries than the level has players"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        TearDown();
        SetUp();
        AddContent();
        c.change(*this);
        // "Level 0" is the level's place in the list and "A" its own name. The campaign map
        // without a level is reported by its number alone, as there is no level name to print.
        EXPECT_EXIT(LoadGameProperties(m_scope), testing::ExitedWithCode(kFatalContentError), c.message);
    }
}

// Stored data reaches the records through the registered loaders, which clamp as they store.
TEST_F(GamePropertiesLoad, LoadersClampWhatTheyStore)
{
    AddContent();
    TaxiProperties* taxi = Find<TaxiProperties>("taxi", "TaxiProperties");
    const auto* volume = static_cast<const ValueProperty*>(
        TaxiProperties::Descriptor().FindProperty(HashedName("volume_for_transition_sound").Value()));
    // The static_cast passes a null through unchanged, so this check also covers a key that was
    // not found.
    ASSERT_NE(volume, nullptr);
    // Load receives a bare address, so the variable must have exactly the property's stored type:
    // a float here and an int32_t for the theme below. The value 1.5 is stored as 1.0, and Load
    // still returns true, so clamping does not count as a failure.
    const float loud = 1.5f;
    EXPECT_TRUE(volume->Load(taxi, &loud));
    EXPECT_EQ(taxi->m_volumeForTransitionSound, 1.0f);

    const auto* theme = static_cast<const ValueProperty*>(
        CampaignMap::Descriptor().FindProperty(HashedName("visual_theme").Value()));
    ASSERT_NE(theme, nullptr);
    // The theme is held to an upper limit of 2, so 7 is stored as 2.
    const int32_t seven = 7;
    EXPECT_TRUE(theme->Load(m_campaignMap, &seven));
    EXPECT_EQ(m_campaignMap->GetVisualTheme(), 2);
}

// The registered keys in stored order: the order packages and the package writer rely on.
TEST_F(GamePropertiesLoad, KeysAreRegisteredInTheStoredOrder)
{
    struct Case
    {
        // A reference to the descriptor shared by the whole class, so a case copies nothing and
        // looks at the same registration the loader uses.
        TypeDescriptor& descriptor;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {CannonProperties::Descriptor(),
         {"minimum_range", "maximum_range", "price", "time_for_build", "time_for_build_shell", "shell_price",
          "shell_speed", "maximum_shells", "maximum_shells_in_turn", "turret_angle_delta",
          "turret_return_begin_frame", "barrel_aim_begin_frame", "barrel_aim_end_frame",
          "barrel_return_begin_frame", "barrel_return_end_frame", "fire_begin_frame",
          "pirates_special_case_orientation_displacement", "soldiers_killed_per_shell"}},
        {BarrackProperties::Descriptor(), {"price", "maximum_soldiers_in_turn", "time_for_build"}},
        {SoldierProperties::Descriptor(),
         {"free_roaming_range", "price", "time_for_build", "move_parabola_height", "move_duration",
          "volume_for_transition_sound"}},
        {LevelMapProperties::Descriptor(),
         {"name", "num_columns", "num_rows", "num_players", "tile_properties_container"}},
        {CampaignMap::Descriptor(),
         {"level", "visual_theme", "day_night_cycle_offset", "emo_points_required", "faction_player_types",
          "faction_assignments"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.descriptor.GetName());
        const Vector<PropertyDescriptor*>& properties = c.descriptor.GetOwnProperties();
        // An ASSERT, because the loop below indexes both sequences by the same i. A mismatch ends
        // the whole test, later classes included.
        ASSERT_EQ(properties.Size(), c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(properties[i]->GetName(), HashedName(c.keys[i]).Value()) << c.keys[i];
    }
    // For these classes only the number of keys is checked here, and their types in a later test.
    // The 28 of the score board are 14 titles with two keys each.
    EXPECT_EQ(GeneralProperties::Descriptor().GetOwnProperties().Size(), 24u);
    EXPECT_EQ(SessionProperties::Descriptor().GetOwnProperties().Size(), 16u);
    EXPECT_EQ(TileProperties::Descriptor().GetOwnProperties().Size(), 17u);
    EXPECT_EQ(HarvesterProperties::Descriptor().GetOwnProperties().Size(), 15u);
    EXPECT_EQ(ScoreBoardTitleProperties::Descriptor().GetOwnProperties().Size(), 28u);
    EXPECT_EQ(LevelTileProperties::Descriptor().GetOwnProperties().Size(), 15u);
    // The second key is a minimum of matches, so it comes straight after the first title's
    // position and not after all the positions. The type codes could not reveal a swap, since all
    // 28 keys are integers.
    const auto* second =
        static_cast<const ValueProperty*>(ScoreBoardTitleProperties::Descriptor().GetOwnProperties()[1]);
    EXPECT_EQ(second->GetName(), HashedName("general_minimum_matches").Value());
    const auto* fog = static_cast<const ValueProperty*>(
        GeneralProperties::Descriptor().FindProperty(HashedName("fog_colour").Value()));
    ASSERT_NE(fog, nullptr);
    // The field is assigned a Vector3 in code but is registered as a colour, unlike the tile
    // offsets, which are registered as Vector3.
    EXPECT_EQ(fog->GetType(), PropertyType::Colour3);
}

namespace
{
// One letter per registered property: b bool, i int, f float, s text, p two floats, v Vector3,
// c colour; lists I of ints, F of floats, O of object references; R a reference.
std::string TypeCodes(const TypeDescriptor& descriptor)
{
    std::string codes;
    const Vector<PropertyDescriptor*>& properties = descriptor.GetOwnProperties();
    for (uint32_t i = 0; i < properties.Size(); ++i)
    {
        const PropertyDescriptor* property = properties[i];
        // Handled before the casts below, because a reference property is treated as neither a
        // value nor a list and its type is not asked for.
        if (property->GetKind() == PropertyKind::Reference)
        {
            codes += 'R';
            continue;
        }
        const bool list = property->GetKind() == PropertyKind::List;
        // The casts are unchecked and rely on the kind read just before. The two property classes
        // each supply their own GetType, so the wrong branch would read the object as a class it
        // is not.
        const PropertyType type = list ? static_cast<const ListProperty*>(property)->GetType()
                                       : static_cast<const ValueProperty*>(property)->GetType();
        switch (type)
        {
        case PropertyType::Bool:
            codes += 'b';
            break;
        case PropertyType::Int32:
            codes += list ? 'I' : 'i';
            break;
        case PropertyType::Float:
            codes += list ? 'F' : 'f';
            break;
        case PropertyType::String:
            codes += 's';
            break;
        case PropertyType::FloatPair:
            codes += 'p';
            break;
        case PropertyType::Vector3:
            codes += 'v';
            break;
        case PropertyType::Colour3:
            codes += 'c';
            break;
        // The cases below use this letter for lists of objects, such as a level's tiles. A single
        // reference has already been coded as R.
        case PropertyType::ObjectReference:
            codes += 'O';
            break;
        default:
            // None of the expected strings contains this character, so a property of a type not
            // handled above makes the comparison fail instead of passing unnoticed.
            codes += '?';
            break;
        }
    }
    return codes;
}
} // namespace

// Each key's stored type, in registration order: a key of the wrong width would misread every
// package written for the record.
TEST_F(GamePropertiesLoad, KeysHaveTheirStoredTypes)
{
    struct Case
    {
        TypeDescriptor& descriptor;
        const char* codes;
    };
    // Each letter stands at the position of its key. For the campaign map, "RifiII" reads as the
    // level reference, the theme, the day and night offset, the points required and the two slot
    // lists. Two neighbouring keys of the same type could change places unnoticed here, which is
    // what the key order test is for.
    const Case cases[] = {
        {GeneralProperties::Descriptor(), "ffffffffffcffffbbfffffff"},
        {SessionProperties::Descriptor(), "fIiiffbbbbbbfffi"},
        {TileProperties::Descriptor(), "ifiiffffvvvpfffff"},
        {HarvesterProperties::Descriptor(), "ifffffffffffffF"},
        {TaxiProperties::Descriptor(), "ifff"},
        {BarrackProperties::Descriptor(), "iif"},
        {CannonProperties::Descriptor(), "iiiffifiiffffffffi"},
        {SoldierProperties::Descriptor(), "iiffff"},
        {ScoreBoardTitleProperties::Descriptor(), "iiiiiiiiiiiiiiiiiiiiiiiiiiii"},
        {LevelTileProperties::Descriptor(), "siiiiiiiiiiiiii"},
        {LevelMapProperties::Descriptor(), "siiiO"},
        {LevelsInfo::Descriptor(), "O"},
        {CampaignMap::Descriptor(), "RifiII"},
        {CampaignInfo::Descriptor(), "O"},
        {TutorialMap::Descriptor(), "RifI"},
        {TutorialInfo::Descriptor(), "O"},
    };
    for (const Case& c : cases)
    {
        // TypeCodes returns a std::string, so the text is compared and not the pointers. EXPECT
        // lets the remaining classes be checked after a mismatch.
        EXPECT_EQ(TypeCodes(c.descriptor), c.codes) << c.descriptor.GetName();
    }
}
