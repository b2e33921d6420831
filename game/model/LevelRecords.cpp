#include "model/LevelRecords.h"

LevelsInfo* g_levelsInfo = nullptr;
CampaignInfo* g_campaignInfo = nullptr;
TutorialInfo* g_tutorialInfo = nullptr;

namespace
{
constexpr uint32_t kHighestFaction = 3;
constexpr uint32_t kHighestVisualTheme = 2;
constexpr int32_t kHighestTileNameNumber = 121;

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

LevelTileProperties::LevelTileProperties(uint64_t) {}
LevelTileProperties::~LevelTileProperties() = default;

LevelMapProperties::LevelMapProperties(uint64_t) {}
LevelMapProperties::~LevelMapProperties() = default;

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

CampaignMap::CampaignMap(uint64_t) {}
CampaignMap::~CampaignMap() = default;

int32_t CampaignMap::SetVisualTheme(int32_t theme)
{
    m_visualTheme = ClampVisualTheme(theme);
    return m_visualTheme;
}

void CampaignMap::ClampLists()
{
    ClampToFactions(m_factionPlayerTypes);
    ClampToFactions(m_factionAssignments);
}

TutorialMap::TutorialMap(uint64_t) {}
TutorialMap::~TutorialMap() = default;

int32_t TutorialMap::SetVisualTheme(int32_t theme)
{
    m_visualTheme = ClampVisualTheme(theme);
    return m_visualTheme;
}

void TutorialMap::ClampLists()
{
    ClampToFactions(m_factionAssignments);
}

LevelsInfo::LevelsInfo(uint64_t) {}
LevelsInfo::~LevelsInfo() = default;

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

CampaignInfo::CampaignInfo(uint64_t) {}
CampaignInfo::~CampaignInfo() = default;

TutorialInfo::TutorialInfo(uint64_t) {}
TutorialInfo::~TutorialInfo() = default;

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
