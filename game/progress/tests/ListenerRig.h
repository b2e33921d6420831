#pragma once
// A match seen by the progress listeners: a fake view over a hand-made session, recorded notices
// and achievements, and a campaign of 24 maps over 36 levels (12 each of two, three and four
// players; map i plays level i and needs 3 × i points, so every level a map plays starts locked
// except level 0).

#include "model/MatchView.h"
#include "model/tests/LevelTestSupport.h"
#include "model/tests/ModelTestSupport.h"
#include "progress/MatchListeners.h"
#include "progress/PlayerProgress.h"
#include "progress/tests/SaveManagerRig.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace listener_rig
{

constexpr uint32_t kLevels = 36;
constexpr uint32_t kCampaignMaps = 24;

inline const char* TitleName(uint32_t id)
{
    static const char* const names[] = {"General",   "Colonel",  "Major",    "Captain",  "Lieutenant",
                                        "Sergeant",  "Corporal", "Private",  "Champion", "Hero",
                                        "President", "Minister", "Tyrant",   "Dictator", "Admiral",
                                        "Baron",     "Chief",    "Emperor",  "Explorer", "Navigator",
                                        "Traveler",  "Recruit",  "Crusader", "Medalist", "Veteran"};
    return id < 25 ? names[id] : "?";
}

// Texts are their labels; notices and unlocks are recorded in order.
class RecordingServices final : public ProgressNotices, public AchievementStore
{
public:
    WideString GetText(const String& label) const override { return Utf8ToWide(label); }
    WideString GetRankTitleText(uint32_t titleId) const override
    {
        return Utf8ToWide(String(TitleName(titleId)));
    }
    void QueueNotification(const WideString& text) override { notices.push_back(ToNarrow(text).Text()); }
    bool IsAchievementUnlocked(uint32_t id) const override { return unlocked.count(id) != 0; }
    void UnlockAchievement(uint32_t id) override
    {
        unlocked.insert(id);
        unlocks.push_back(id);
    }

    ProgressServices Services() { return ProgressServices{this, this}; }

    std::vector<std::string> notices;
    std::set<uint32_t> unlocked;
    std::vector<uint32_t> unlocks;
};

class FakeMatch final : public MatchView
{
public:
    FakeMatch(MatchSession* session, GameMode mode) : m_session(session), m_mode(mode) {}

    MatchSession* GetMatchSession() const override { return m_session; }
    GameMode GetGameMode() const override { return m_mode; }
    const ResourceScope* GetResourceScope() const override { return nullptr; }
    float GetFrameSeconds() const override { return 0.0f; }
    TimeLimit GetTimeLimit() const override { return kTimeLimit60; }
    int32_t GetGameType() const override { return gameType; }
    int32_t GetMapIndex() const override { return mapIndex; }

    int32_t gameType = 0;
    int32_t mapIndex = 0;

private:
    MatchSession* m_session;
    GameMode m_mode;
};

// The levels and campaign maps above, installed for the rig's lifetime.
class TestCampaign
{
public:
    TestCampaign() : m_before(g_campaignInfo)
    {
        for (uint32_t i = 0; i < kLevels; ++i)
        {
            m_levels.push_back(std::make_unique<TestLevel>(1, 1, static_cast<int32_t>(2 + i / 12)));
            LevelMapProperties& level = m_levels.back()->Finish();
            level.SetName(String(("Map" + std::to_string(i)).c_str()));
            levels.info.m_levels.PushBack(&level);
        }
        levels.info.AssignIndices();
        for (uint32_t i = 0; i < kCampaignMaps; ++i)
        {
            m_maps.push_back(std::make_unique<CampaignMap>());
            m_maps.back()->SetLevel(levels.info.m_levels.At(i));
            m_maps.back()->SetEmoPointsRequired(static_cast<int32_t>(3 * i));
            m_info.m_campaignMaps.PushBack(m_maps.back().get());
        }
        g_campaignInfo = &m_info;
    }
    ~TestCampaign() { g_campaignInfo = m_before; }
    TestCampaign(const TestCampaign&) = delete;
    TestCampaign& operator=(const TestCampaign&) = delete;

    CampaignMap& Map(uint32_t i) { return *m_maps.at(i); }

    TestLevels levels;

private:
    std::vector<std::unique_ptr<TestLevel>> m_levels;
    std::vector<std::unique_ptr<CampaignMap>> m_maps;
    CampaignInfo m_info;
    CampaignInfo* m_before;
};

// A match of numPlayers players (player 0 the local user, the others computers of level 2) on a
// board of open sea, with its progress, services and view.
class Rig
{
public:
    Rig(GameMode mode, uint32_t numPlayers = 2, uint32_t columns = 4, uint32_t rows = 4)
        : match(columns, rows, numPlayers, mode), view(&match.Session(), mode)
    {
        match.Session().AddPlayer(0, WideString(u"user"), kFactionKangaroo, kPlayerLocalHuman, true, true, 0);
        for (uint32_t i = 1; i < numPlayers; ++i)
        {
            SetComputer(i, kComputerExpert);
        }
        saves.Progress();
    }

    void SetComputer(uint32_t slot, ComputerLevel level)
    {
        Player* player = match.Session().AddPlayer(slot, WideString(u"computer"), static_cast<Faction>(slot),
                                                   kPlayerComputer, false, false, 0);
        player->SetComputerLevel(level);
    }
    void SetRemote(uint32_t slot)
    {
        match.Session().AddPlayer(slot, WideString(u"remote"), static_cast<Faction>(slot), kPlayerRemoteHuman,
                                  false, false, 0);
    }

    PlayerProgress& Progress() { return saves.Progress(); }
    ProgressServices Services() { return services.Services(); }

    RulesConfig config;
    TestCampaign campaign;
    save_rig::ScopedSaveManager saves;
    TestMatch match;
    FakeMatch view;
    RecordingServices services;
};

} // namespace listener_rig
