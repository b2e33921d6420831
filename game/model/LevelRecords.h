#pragma once
// The stored descriptions of the playable content: level tiles, levels, the campaign maps, the
// tutorial maps, and the three list objects that order them.

#include <cstdint>

#include "Core/Serialisable.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "model/LevelMapDescription.h"
#include "model/LevelTileDescription.h"

// Class "tile_properties": one tile of a level, exactly the stored values.
class LevelTileProperties : public Serialisable, public LevelTileDescription
{
public:
    explicit LevelTileProperties(uint64_t id = 0);
    ~LevelTileProperties() override;

    // Class "tile_properties", below the Serialisable descriptor (the after-load pass finds Serialisables by
    // it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    String GetName() const override { return m_name; }
    void SetName(const String& name) override { m_name = name; }
    int32_t GetColumn() const override { return m_column; }
    void SetColumn(int32_t column) override { m_column = column; }
    int32_t GetRow() const override { return m_row; }
    void SetRow(int32_t row) override { m_row = row; }
    int32_t GetNumLayers() const override { return m_numLayers; }
    void SetNumLayers(int32_t layers) override { m_numLayers = layers; }
    int32_t GetNumTotalSoldiers() const override { return m_numTotalSoldiers; }
    void SetNumTotalSoldiers(int32_t soldiers) override { m_numTotalSoldiers = soldiers; }
    int32_t GetNumActiveSoldiers() const override { return m_numActiveSoldiers; }
    void SetNumActiveSoldiers(int32_t soldiers) override { m_numActiveSoldiers = soldiers; }
    int32_t HasHarvester() const override { return m_hasHarvester; }
    void SetHasHarvester(int32_t has) override { m_hasHarvester = has; }
    int32_t IsHarvesterActive() const override { return m_isHarvesterActive; }
    void SetHarvesterActive(int32_t active) override { m_isHarvesterActive = active; }
    int32_t HasBarrack() const override { return m_hasBarrack; }
    void SetHasBarrack(int32_t has) override { m_hasBarrack = has; }
    int32_t IsBarrackActive() const override { return m_isBarrackActive; }
    void SetBarrackActive(int32_t active) override { m_isBarrackActive = active; }
    int32_t HasCannon() const override { return m_hasCannon; }
    void SetHasCannon(int32_t has) override { m_hasCannon = has; }
    int32_t IsCannonActive() const override { return m_isCannonActive; }
    void SetCannonActive(int32_t active) override { m_isCannonActive = active; }
    int32_t GetNumTotalShells() const override { return m_numTotalShells; }
    void SetNumTotalShells(int32_t shells) override { m_numTotalShells = shells; }
    int32_t GetNumActiveShells() const override { return m_numActiveShells; }
    void SetNumActiveShells(int32_t shells) override { m_numActiveShells = shells; }
    int32_t GetFaction() const override { return m_faction; }
    void SetFaction(int32_t faction) override { m_faction = faction; }

private:
    String m_name;
    int32_t m_column = 0;
    int32_t m_row = 0;
    int32_t m_numLayers = 0;
    int32_t m_numTotalSoldiers = 0;
    int32_t m_numActiveSoldiers = 0;
    int32_t m_hasHarvester = 0;
    int32_t m_isHarvesterActive = 0;
    int32_t m_hasBarrack = 0;
    int32_t m_isBarrackActive = 0;
    int32_t m_hasCannon = 0;
    int32_t m_isCannonActive = 0;
    int32_t m_numTotalShells = 0;
    int32_t m_numActiveShells = 0;
    int32_t m_faction = 0;
};

// Class "level_map_properties": one level.
class LevelMapProperties : public Serialisable, public LevelMapDescription
{
public:
    explicit LevelMapProperties(uint64_t id = 0);
    ~LevelMapProperties() override;

    // Class "level_map_properties", below the Serialisable descriptor (the after-load pass finds
    // Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;

    int32_t GetIndex() const override { return m_index; }
    void SetIndex(int32_t index) override { m_index = index; }
    String GetName() const override { return m_name; }
    void SetName(const String& name) override { m_name = name; }
    int32_t GetNumColumns() const override { return m_numColumns; }
    void SetNumColumns(int32_t columns) override { m_numColumns = columns; }
    int32_t GetNumRows() const override { return m_numRows; }
    void SetNumRows(int32_t rows) override { m_numRows = rows; }
    int32_t GetNumPlayers() const override { return m_numPlayers; }
    void SetNumPlayers(int32_t players) override { m_numPlayers = players; }
    Vector<LevelTileDescription*>& GetTiles() override { return m_tiles; }
    const Vector<LevelTileDescription*>& GetTiles() const override { return m_tiles; }
    Vector<SharedPtr<LevelPlayerStart>>& GetPlayerStarts() override { return m_playerStarts; }
    const Vector<SharedPtr<LevelPlayerStart>>& GetPlayerStarts() const override { return m_playerStarts; }

    // The stored "tile_properties_container": the level's tiles in any order; cells not listed
    // stay sea. An entry whose object was missing or of another class is null.
    Vector<LevelTileProperties*> m_tilePropertiesContainer;

    // The after-load step: the tiles vector from the container, one LevelPlayerStart (all 0)
    // per player. Tests that build a level in code call it once the container is filled.
    void FillRunTimeState();

private:
    String m_name;
    int32_t m_numColumns = 0;
    int32_t m_numRows = 0;
    int32_t m_numPlayers = 0;
    int32_t m_index = 0;
    Vector<LevelTileDescription*> m_tiles;
    Vector<SharedPtr<LevelPlayerStart>> m_playerStarts;
};

// Class "campaign_map": one map of the campaign.
class CampaignMap : public Serialisable
{
public:
    explicit CampaignMap(uint64_t id = 0);
    ~CampaignMap() override;

    // Class "campaign_map", below the Serialisable descriptor (the after-load pass finds Serialisables by
    // it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;

    LevelMapProperties* GetLevel() const { return m_level; }
    // 0 default, 1 snow, 2 rock.
    int32_t GetVisualTheme() const { return m_visualTheme; }
    float GetDayNightCycleOffset() const { return m_dayNightCycleOffset; }
    int32_t GetEmoPointsRequired() const { return m_emoPointsRequired; }
    // The ComputerLevel of the slot's computer player, or 3 for the local user's slot. Unchecked.
    int32_t GetFactionPlayerType(int32_t slot) const { return m_factionPlayerTypes.At(slot); }
    // The Faction (0 to 3) of the slot. Unchecked.
    int32_t GetFactionAssignment(int32_t slot) const { return m_factionAssignments.At(slot); }

    void SetLevel(LevelMapProperties* level) { m_level = level; }
    // Stores min(theme, 2), compared unsigned, and returns the stored value.
    int32_t SetVisualTheme(int32_t theme);
    void SetDayNightCycleOffset(float offset) { m_dayNightCycleOffset = offset; }
    void SetEmoPointsRequired(int32_t points) { m_emoPointsRequired = points; }

    Vector<int32_t> m_factionPlayerTypes;
    Vector<int32_t> m_factionAssignments;

    // The after-load clamp: every list entry of 4 or more (unsigned) becomes 3.
    void ClampLists();

private:
    LevelMapProperties* m_level = nullptr;
    int32_t m_visualTheme = 0;
    float m_dayNightCycleOffset = 0.0f;
    int32_t m_emoPointsRequired = 0;
};

// Class "tutorial_map": one tutorial lesson's map. The slot with faction 0 is the local user's.
class TutorialMap : public Serialisable
{
public:
    explicit TutorialMap(uint64_t id = 0);
    ~TutorialMap() override;

    // Class "tutorial_map", below the Serialisable descriptor (the after-load pass finds Serialisables by
    // it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;

    LevelMapProperties* GetLevel() const { return m_level; }
    int32_t GetVisualTheme() const { return m_visualTheme; }
    float GetDayNightCycleOffset() const { return m_dayNightCycleOffset; }
    int32_t GetFactionAssignment(int32_t slot) const { return m_factionAssignments.At(slot); }

    void SetLevel(LevelMapProperties* level) { m_level = level; }
    int32_t SetVisualTheme(int32_t theme);
    void SetDayNightCycleOffset(float offset) { m_dayNightCycleOffset = offset; }

    Vector<int32_t> m_factionAssignments;

    void ClampLists();

private:
    LevelMapProperties* m_level = nullptr;
    int32_t m_visualTheme = 0;
    float m_dayNightCycleOffset = 0.0f;
};

// Class "levels_info" (object "levels_info", group "LevelsInfo"): 12 two-player, then 12
// three-player, then 12 four-player levels; a level is known by its position here.
class LevelsInfo : public Serialisable
{
public:
    explicit LevelsInfo(uint64_t id = 0);
    ~LevelsInfo() override;

    // Class "levels_info", below the Serialisable descriptor (the after-load pass finds Serialisables by it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    void OnLoaded(SerialisableTable* table) override;

    Vector<LevelMapProperties*> m_levels;

    // The after-load step: each level's index becomes its position in the list.
    void AssignIndices();
};

// Class "campaign_info" (group "CampaignInfo"): the 24 campaign maps, six per faction.
class CampaignInfo : public Serialisable
{
public:
    explicit CampaignInfo(uint64_t id = 0);
    ~CampaignInfo() override;

    // Class "campaign_info", below the Serialisable descriptor (the after-load pass finds Serialisables by
    // it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    Vector<CampaignMap*> m_campaignMaps;
};

// Class "tutorial_info" (group "TutorialInfo"): one map per tutorial lesson, in lesson order.
class TutorialInfo : public Serialisable
{
public:
    explicit TutorialInfo(uint64_t id = 0);
    ~TutorialInfo() override;

    // Class "tutorial_info", below the Serialisable descriptor (the after-load pass finds Serialisables by
    // it).
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    Vector<TutorialMap*> m_tutorialMaps;
};

// Set by LoadLevelsInfo; not owned.
extern LevelsInfo* g_levelsInfo;
extern CampaignInfo* g_campaignInfo;
extern TutorialInfo* g_tutorialInfo;

const Vector<LevelMapProperties*>& GetLevels();
const Vector<CampaignMap*>& GetCampaignMaps();
const Vector<TutorialMap*>& GetTutorialMaps();

// Registers the seven classes: "tile_properties", "level_map_properties", "levels_info",
// "campaign_map", "campaign_info", "tutorial_map", "tutorial_info", each factory first, then its
// keys in stored order. Called last by RegisterGamePropertyTypes.
void RegisterLevelRecordTypes();

class ResourceScope;

// Fetches and keeps the three list objects of the loaded package, and checks what the game
// relies on without looking again: each list object present and of its class; every list
// element and level tile present; each level made for 1 to 4 players on at most 121 cells,
// listing every cell once with a tile whose name ends in a number from 1 to 121 that no other
// tile of the level uses (the computer opponent numbers the board's cells by it); each campaign
// and tutorial map naming a level of "levels" and giving a slot entry for each of its players.
// A fault ends in a fatal error that names it.
void LoadLevelsInfo(const ResourceScope* scope);

// The number a tile name ends in: its last three characters read as a decimal number from 1 to
// 121 (the computer opponent numbers its tiles by it). 0 when the name does not end so.
int32_t GetTileNameNumber(const String& name);
