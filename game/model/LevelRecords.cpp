#include "model/LevelRecords.h"

#include <cstdio>

#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/FatalError.h"
#include "Core/HashedName.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceScope.h"
#include "model/GameProperties.h"

LevelsInfo* g_levelsInfo = nullptr;
CampaignInfo* g_campaignInfo = nullptr;
TutorialInfo* g_tutorialInfo = nullptr;

namespace
{
constexpr uint32_t kHighestFaction = 3;
constexpr uint32_t kHighestVisualTheme = 2;
constexpr int32_t kHighestTileNameNumber = 121;
constexpr int32_t kMaxPlayers = 4;

void ClampToFactions(Vector<int32_t>& values)
{
    for (uint32_t i = 0; i < values.Size(); ++i)
    {
        if (static_cast<uint32_t>(values.At(i)) > kHighestFaction)
        {
            values.At(i) = static_cast<int32_t>(kHighestFaction);
        }
    }
}

int32_t ClampVisualTheme(int32_t theme)
{
    return static_cast<uint32_t>(theme) > kHighestVisualTheme ? static_cast<int32_t>(kHighestVisualTheme)
                                                              : theme;
}
} // namespace

LevelTileProperties::LevelTileProperties(uint64_t id) : Serialisable(id) {}
LevelTileProperties::~LevelTileProperties() = default;
TypeDescriptor& LevelTileProperties::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "tile_properties");
    return descriptor;
}

LevelMapProperties::LevelMapProperties(uint64_t id) : Serialisable(id) {}
LevelMapProperties::~LevelMapProperties() = default;
TypeDescriptor& LevelMapProperties::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "level_map_properties");
    return descriptor;
}

void LevelMapProperties::OnLoaded(SerialisableTable*)
{
    FillRunTimeState();
}

void LevelMapProperties::FillRunTimeState()
{
    for (uint32_t i = 0; i < m_tilePropertiesContainer.Size(); ++i)
    {
        m_tiles.PushBack(m_tilePropertiesContainer.At(i));
    }
    for (int32_t i = 0; i < m_numPlayers; ++i)
    {
        m_playerStarts.PushBack(SharedPtr<LevelPlayerStart>(new LevelPlayerStart()));
    }
}

CampaignMap::CampaignMap(uint64_t id) : Serialisable(id) {}
CampaignMap::~CampaignMap() = default;
TypeDescriptor& CampaignMap::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "campaign_map");
    return descriptor;
}

int32_t CampaignMap::SetVisualTheme(int32_t theme)
{
    m_visualTheme = ClampVisualTheme(theme);
    return m_visualTheme;
}

void CampaignMap::OnLoaded(SerialisableTable*)
{
    ClampLists();
}

void CampaignMap::ClampLists()
{
    ClampToFactions(m_factionPlayerTypes);
    ClampToFactions(m_factionAssignments);
}

TutorialMap::TutorialMap(uint64_t id) : Serialisable(id) {}
TutorialMap::~TutorialMap() = default;
TypeDescriptor& TutorialMap::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "tutorial_map");
    return descriptor;
}

int32_t TutorialMap::SetVisualTheme(int32_t theme)
{
    m_visualTheme = ClampVisualTheme(theme);
    return m_visualTheme;
}

void TutorialMap::OnLoaded(SerialisableTable*)
{
    ClampLists();
}

void TutorialMap::ClampLists()
{
    ClampToFactions(m_factionAssignments);
}

LevelsInfo::LevelsInfo(uint64_t id) : Serialisable(id) {}
LevelsInfo::~LevelsInfo() = default;
TypeDescriptor& LevelsInfo::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "levels_info");
    return descriptor;
}

void LevelsInfo::OnLoaded(SerialisableTable*)
{
    AssignIndices();
}

void LevelsInfo::AssignIndices()
{
    for (uint32_t i = 0; i < m_levels.Size(); ++i)
    {
        if (m_levels.At(i) != nullptr)
        {
            m_levels.At(i)->SetIndex(static_cast<int32_t>(i));
        }
    }
}

CampaignInfo::CampaignInfo(uint64_t id) : Serialisable(id) {}
CampaignInfo::~CampaignInfo() = default;
TypeDescriptor& CampaignInfo::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "campaign_info");
    return descriptor;
}

TutorialInfo::TutorialInfo(uint64_t id) : Serialisable(id) {}
TutorialInfo::~TutorialInfo() = default;
TypeDescriptor& TutorialInfo::Descriptor()
{
    static TypeDescriptor descriptor(&Serialisable::Descriptor(), "tutorial_info");
    return descriptor;
}

const Vector<LevelMapProperties*>& GetLevels()
{
    return g_levelsInfo->m_levels;
}

const Vector<CampaignMap*>& GetCampaignMaps()
{
    return g_campaignInfo->m_campaignMaps;
}

const Vector<TutorialMap*>& GetTutorialMaps()
{
    return g_tutorialInfo->m_tutorialMaps;
}

int32_t GetTileNameNumber(const String& name)
{
    const uint32_t length = name.Length();
    if (length < 3)
    {
        return 0;
    }
    int32_t number = 0;
    for (uint32_t i = length - 3; i < length; ++i)
    {
        const char c = *name.At(i);
        if (c < '0' || c > '9')
        {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number <= kHighestTileNameNumber ? number : 0;
}

void RegisterLevelRecordTypes()
{
    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<LevelTileProperties>()));
    PropertyRegistrar<LevelTileProperties>()
        .Value("name", &LevelTileProperties::GetName, &LevelTileProperties::SetName)
        .Value("column", &LevelTileProperties::GetColumn, &LevelTileProperties::SetColumn)
        .Value("row", &LevelTileProperties::GetRow, &LevelTileProperties::SetRow)
        .Value("num_layers", &LevelTileProperties::GetNumLayers, &LevelTileProperties::SetNumLayers)
        .Value("num_total_soldiers", &LevelTileProperties::GetNumTotalSoldiers,
               &LevelTileProperties::SetNumTotalSoldiers)
        .Value("num_active_soldiers", &LevelTileProperties::GetNumActiveSoldiers,
               &LevelTileProperties::SetNumActiveSoldiers)
        .Value("has_harvester", &LevelTileProperties::HasHarvester, &LevelTileProperties::SetHasHarvester)
        .Value("is_harvester_active", &LevelTileProperties::IsHarvesterActive,
               &LevelTileProperties::SetHarvesterActive)
        .Value("has_barrack", &LevelTileProperties::HasBarrack, &LevelTileProperties::SetHasBarrack)
        .Value("is_barrack_active", &LevelTileProperties::IsBarrackActive,
               &LevelTileProperties::SetBarrackActive)
        .Value("has_cannon", &LevelTileProperties::HasCannon, &LevelTileProperties::SetHasCannon)
        .Value("is_cannon_active", &LevelTileProperties::IsCannonActive,
               &LevelTileProperties::SetCannonActive)
        .Value("num_total_shells", &LevelTileProperties::GetNumTotalShells,
               &LevelTileProperties::SetNumTotalShells)
        .Value("num_active_shells", &LevelTileProperties::GetNumActiveShells,
               &LevelTileProperties::SetNumActiveShells)
        .Value("faction", &LevelTileProperties::GetFaction, &LevelTileProperties::SetFaction);

    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<LevelMapProperties>()));
    PropertyRegistrar<LevelMapProperties>()
        .Value("name", &LevelMapProperties::GetName, &LevelMapProperties::SetName)
        .Value("num_columns", &LevelMapProperties::GetNumColumns, &LevelMapProperties::SetNumColumns)
        .Value("num_rows", &LevelMapProperties::GetNumRows, &LevelMapProperties::SetNumRows)
        .Value("num_players", &LevelMapProperties::GetNumPlayers, &LevelMapProperties::SetNumPlayers)
        .ObjectList("tile_properties_container", &LevelMapProperties::m_tilePropertiesContainer);

    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<LevelsInfo>()));
    PropertyRegistrar<LevelsInfo>().ObjectList("levels", &LevelsInfo::m_levels);

    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<CampaignMap>()));
    PropertyRegistrar<CampaignMap>()
        .Reference("level", &CampaignMap::GetLevel, &CampaignMap::SetLevel)
        .Value("visual_theme", &CampaignMap::GetVisualTheme, &CampaignMap::SetVisualTheme)
        .Value("day_night_cycle_offset", &CampaignMap::GetDayNightCycleOffset,
               &CampaignMap::SetDayNightCycleOffset)
        .Value("emo_points_required", &CampaignMap::GetEmoPointsRequired, &CampaignMap::SetEmoPointsRequired)
        .List("faction_player_types", &CampaignMap::m_factionPlayerTypes)
        .List("faction_assignments", &CampaignMap::m_factionAssignments);

    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<CampaignInfo>()));
    PropertyRegistrar<CampaignInfo>().ObjectList("campaign_maps", &CampaignInfo::m_campaignMaps);

    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<TutorialMap>()));
    PropertyRegistrar<TutorialMap>()
        .Reference("level", &TutorialMap::GetLevel, &TutorialMap::SetLevel)
        .Value("visual_theme", &TutorialMap::GetVisualTheme, &TutorialMap::SetVisualTheme)
        .Value("day_night_cycle_offset", &TutorialMap::GetDayNightCycleOffset,
               &TutorialMap::SetDayNightCycleOffset)
        .List("faction_assignments", &TutorialMap::m_factionAssignments);

    FactoryRegistry::Register(OwnedPtr<Factory>(new FactoryOf<TutorialInfo>()));
    PropertyRegistrar<TutorialInfo>().ObjectList("tutorial_maps", &TutorialInfo::m_tutorialMaps);
}

namespace
{
[[noreturn]] void LevelFault(const char* what, int32_t position, const String& name, const char* problem)
{
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(position));
    String text(what);
    text.Append(" ");
    text.Append(number);
    if (!name.IsEmpty())
    {
        text.Append(" (");
        text.Append(name);
        text.Append(")");
    }
    text.Append(": ");
    text.Append(problem);
    FatalError(kFatalContentError, text);
}

template <class List>
List* FindList(const ResourceScope* scope, const char* objectName, const char* groupName,
               ResourceHandle& handle)
{
    handle = FindSerialisableObject(scope, HashedName(objectName).Value(), HashedName(groupName).Value());
    List* list = ReflectedCast<List>(GetSerialisableObject(handle));
    if (list == nullptr)
    {
        String text("Level list \"");
        text.Append(objectName);
        text.Append("\" in group \"");
        text.Append(groupName);
        text.Append("\" is missing or of another class.");
        FatalError(kFatalContentError, text);
    }
    return list;
}

void CheckLevel(int32_t position, const LevelMapProperties* level)
{
    if (level == nullptr)
    {
        LevelFault("Level", position, String(), "missing or of another class.");
    }
    const String name = level->GetName();
    const int32_t columns = level->GetNumColumns();
    const int32_t rows = level->GetNumRows();
    if (columns < 1 || rows < 1)
    {
        LevelFault("Level", position, name, "needs a grid.");
    }
    // A match starts with at most four players.
    if (level->GetNumPlayers() < 1 || level->GetNumPlayers() > kMaxPlayers)
    {
        LevelFault("Level", position, name, "needs 1 to 4 players.");
    }
    // The computer opponent numbers every cell of the board by its tile's name, 1 to 121, so
    // every cell must be a named tile and no number may come twice.
    if (columns > kHighestTileNameNumber || rows > kHighestTileNameNumber ||
        columns * rows > kHighestTileNameNumber)
    {
        LevelFault("Level", position, name, "has more than 121 cells.");
    }
    const Vector<LevelTileDescription*>& tiles = level->GetTiles();
    bool cellListed[kHighestTileNameNumber] = {};
    bool numberUsed[kHighestTileNameNumber + 1] = {};
    for (uint32_t i = 0; i < tiles.Size(); ++i)
    {
        const LevelTileDescription* tile = tiles[i];
        if (tile == nullptr)
        {
            LevelFault("Level", position, name, "lists a tile that is missing or of another class.");
        }
        // The computer opponent numbers tiles by these three digits.
        if (GetTileNameNumber(tile->GetName()) == 0)
        {
            String problem("tile name \"");
            problem.Append(tile->GetName());
            problem.Append("\" does not end in a number from 001 to 121.");
            LevelFault("Level", position, name, problem.Text());
        }
        // The board is built by position without a check; a tile off the grid would land outside it.
        if (tile->GetColumn() < 0 || tile->GetColumn() >= columns || tile->GetRow() < 0 ||
            tile->GetRow() >= rows)
        {
            String problem("tile \"");
            problem.Append(tile->GetName());
            problem.Append("\" lies outside the grid.");
            LevelFault("Level", position, name, problem.Text());
        }
        const int32_t cell = rows * tile->GetColumn() + tile->GetRow();
        const int32_t number = GetTileNameNumber(tile->GetName());
        if (cellListed[cell] || numberUsed[number])
        {
            String problem("tile \"");
            problem.Append(tile->GetName());
            problem.Append("\" repeats a cell or a tile number.");
            LevelFault("Level", position, name, problem.Text());
        }
        cellListed[cell] = true;
        numberUsed[number] = true;
    }
    if (tiles.Size() != static_cast<uint32_t>(columns * rows))
    {
        LevelFault("Level", position, name, "does not list every cell of its grid.");
    }
}

// A map's level must be one of "levels": setups name it by its index there.
void CheckMapLevel(const char* what, int32_t position, const LevelMapProperties* level)
{
    if (level == nullptr)
    {
        LevelFault(what, position, String(), "names a level that is missing or of another class.");
    }
    const Vector<LevelMapProperties*>& levels = g_levelsInfo->m_levels;
    const int32_t index = level->GetIndex();
    if (index < 0 || static_cast<uint32_t>(index) >= levels.Size() || levels[index] != level)
    {
        LevelFault(what, position, level->GetName(), "names a level that is not in \"levels\".");
    }
}

void CheckSlots(const char* what, int32_t position, const LevelMapProperties* level, uint32_t entries)
{
    if (entries < static_cast<uint32_t>(level->GetNumPlayers()))
    {
        LevelFault(what, position, level->GetName(), "gives fewer slot entries than the level has players.");
    }
}
} // namespace

void LoadLevelsInfo(const ResourceScope* scope)
{
    // One handle serves the three lookups; the objects stay loaded in their scope.
    ResourceHandle handle;
    g_levelsInfo = FindList<LevelsInfo>(scope, "levels_info", "LevelsInfo", handle);
    g_campaignInfo = FindList<CampaignInfo>(scope, "campaign_info", "CampaignInfo", handle);
    g_tutorialInfo = FindList<TutorialInfo>(scope, "tutorial_info", "TutorialInfo", handle);
    handle = ResourceHandle();

    const Vector<LevelMapProperties*>& levels = g_levelsInfo->m_levels;
    for (uint32_t i = 0; i < levels.Size(); ++i)
    {
        CheckLevel(static_cast<int32_t>(i), levels[i]);
    }
    const Vector<CampaignMap*>& campaign = g_campaignInfo->m_campaignMaps;
    for (uint32_t i = 0; i < campaign.Size(); ++i)
    {
        const CampaignMap* map = campaign[i];
        if (map == nullptr)
        {
            LevelFault("Campaign map", static_cast<int32_t>(i), String(), "missing or of another class.");
        }
        CheckMapLevel("Campaign map", static_cast<int32_t>(i), map->GetLevel());
        CheckSlots("Campaign map", static_cast<int32_t>(i), map->GetLevel(),
                   map->m_factionPlayerTypes.Size());
        CheckSlots("Campaign map", static_cast<int32_t>(i), map->GetLevel(),
                   map->m_factionAssignments.Size());
    }
    const Vector<TutorialMap*>& tutorial = g_tutorialInfo->m_tutorialMaps;
    for (uint32_t i = 0; i < tutorial.Size(); ++i)
    {
        const TutorialMap* map = tutorial[i];
        if (map == nullptr)
        {
            LevelFault("Tutorial map", static_cast<int32_t>(i), String(), "missing or of another class.");
        }
        CheckMapLevel("Tutorial map", static_cast<int32_t>(i), map->GetLevel());
        CheckSlots("Tutorial map", static_cast<int32_t>(i), map->GetLevel(),
                   map->m_factionAssignments.Size());
    }
}
