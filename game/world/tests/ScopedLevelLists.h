// Test support: the level lists of a loaded root package for the length of a test, the lists the
// process had before put back after it.
#pragma once

#include "model/LevelRecords.h"

class ScopedLevelLists
{
public:
    explicit ScopedLevelLists(const ResourceScope* scope)
        : m_levels(g_levelsInfo), m_campaign(g_campaignInfo), m_tutorial(g_tutorialInfo)
    {
        LoadLevelsInfo(scope);
    }
    ~ScopedLevelLists()
    {
        g_levelsInfo = m_levels;
        g_campaignInfo = m_campaign;
        g_tutorialInfo = m_tutorial;
    }
    ScopedLevelLists(const ScopedLevelLists&) = delete;
    ScopedLevelLists& operator=(const ScopedLevelLists&) = delete;

private:
    LevelsInfo* m_levels;
    CampaignInfo* m_campaign;
    TutorialInfo* m_tutorial;
};
