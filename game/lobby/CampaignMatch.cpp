/*
 * Decides which campaign maps a points total opens and turns an open map into a running match.
 * Lookups go through the loaded campaign and level lists, and a map counts as playable when its
 * level object is found in the level list. CreateCampaignMatch reads seats, factions and theme
 * from the map's record, builds the setup, and hands both it and the creation data to the host. It
 * does not check points, so callers ask IsCampaignMapOpen first.
 */
#include "lobby/CampaignMatch.h"

#include "Core/OwnedPtr.h"
#include "model/Player.h"
#include "model/LevelRecords.h"
#include "model/MatchTypes.h"
#include "model/Scores.h"
#include "online/GameSetup.h"

#include <cstdio>
#include <set>

namespace
{
constexpr int32_t kCampaignNoTitle = 26;
constexpr int32_t kHumanSeat = 3;

// Null when the campaign is not loaded, the index is out of range, or the list's own entry is
// null, so callers test one result for all three.
const CampaignMap* FindCampaignMap(int32_t map)
{
    if (g_campaignInfo == nullptr || map < 0 || static_cast<size_t>(map) >= GetCampaignMaps().Size())
    {
        return nullptr;
    }
    return GetCampaignMaps()[static_cast<uint32_t>(map)];
}

// Matches by pointer identity, so the map must refer to the very object held in the level list; an
// equal copy gives -1.
int32_t CampaignLevelIndex(const CampaignMap& map)
{
    if (g_levelsInfo == nullptr || map.GetLevel() == nullptr)
    {
        return -1;
    }
    const Vector<LevelMapProperties*>& levels = GetLevels();
    for (uint32_t i = 0; i < levels.Size(); ++i)
    {
        if (levels[i] == map.GetLevel())
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A damaged list should be heard of, but not once a frame.
void ReportLevelless(int32_t map)
{
    static std::set<int32_t> reported;
    if (reported.insert(map).second)
    {
        std::fprintf(stderr, "vellmoor: campaign map %d has no level and stays locked\n", map);
    }
}

int32_t ComputerSlotKind(int32_t type)
{
    // The human type is sorted out before this is called, so type 2 and unexpected numbers share
    // the expert case.
    switch (type)
    {
    case 0:
        return kSlotComputerBeginner;
    case 1:
        return kSlotComputerSkilled;
    default:
        return kSlotComputerExpert;
    }
}
} // namespace

bool IsCampaignMapOpen(int32_t map, uint32_t total)
{
    const CampaignMap* record = FindCampaignMap(map);
    if (record == nullptr)
    {
        return false;
    }
    if (CampaignLevelIndex(*record) < 0)
    {
        ReportLevelless(map);
        return false;
    }
    // Compared in 64 bits so that a total above 2147483647 does not turn negative.
    return static_cast<int64_t>(total) >= record->GetEmoPointsRequired();
}

int32_t GetCampaignMapRequirement(int32_t map)
{
    const CampaignMap* record = FindCampaignMap(map);
    return record != nullptr ? record->GetEmoPointsRequired() : -1;
}

int32_t GetNewestUnlockedCampaignMap(uint32_t total)
{
    if (g_campaignInfo == nullptr)
    {
        return 0;
    }
    const Vector<CampaignMap*>& maps = GetCampaignMaps();
    int32_t newest = 0;
    for (uint32_t i = 0; i < maps.Size(); ++i)
    {
        if (maps[i] == nullptr || static_cast<int64_t>(total) < maps[i]->GetEmoPointsRequired())
        {
            // Stops at the first gap: with requirements 0, 30, 20 and a total of 25 the result is
            // 0, although map 2 alone would pass.
            break;
        }
        newest = static_cast<int32_t>(i);
    }
    return newest < kLastCampaignMap ? newest : kLastCampaignMap;
}

int32_t CampaignTimeLimit(int32_t map)
{
    switch (GetCampaignFaction(map))
    {
    case kFactionEmpire:
        return kTimeLimit60;
    case kFactionKartel:
        return kTimeLimit75;
    case kFactionPirates:
        return kTimeLimit90;
    default:
        return kTimeLimitUnlimited;
    }
}

bool CreateCampaignMatch(TutorialMatchHost& game, int32_t map)
{
    const CampaignMap* record = FindCampaignMap(map);
    const int32_t levelIndex = record != nullptr ? CampaignLevelIndex(*record) : -1;
    if (levelIndex < 0)
    {
        return false;
    }
    // The level is not null here, since a null one gives index -1 above.
    int32_t players = record->GetLevel()->GetNumPlayers();
    players = players < 0 ? 0 : (players > static_cast<int32_t>(GameSetup::kNumSlots) ? 4 : players);
    const WideString playerName = game.GetPlayerName();
    const WideString computerName = game.GetLocalisedText("Label_CpuPlayer");

    OwnedPtr<GameSetup> setup(new GameSetup());
    setup->SetMap(levelIndex);
    setup->SetGameType(0);
    setup->SetTimeLimit(CampaignTimeLimit(map));
    MatchCreation creation;
    int32_t human = 0;
    for (int32_t seat = 0; seat < players; ++seat)
    {
        const uint32_t at = static_cast<uint32_t>(seat);
        // A short list reads as the player's seat and the first faction, as the clamp leaves it.
        const int32_t type = at < record->m_factionPlayerTypes.Size() ? record->GetFactionPlayerType(seat) : kHumanSeat;
        const int32_t faction = at < record->m_factionAssignments.Size() ? record->GetFactionAssignment(seat) : 0;
        const bool isHuman = type == kHumanSeat;
        SharedPtr<GameSetupSlot> slot =
            CreateOccupiedSlot(seat, FactionToCharacter(faction), isHuman ? playerName : computerName,
                               isHuman ? game.GetSelectedTitle() : kCampaignNoTitle);
        slot->SetKind(isHuman ? kSlotLocalHuman : ComputerSlotKind(type));
        if (isHuman)
        {
            // With several seats marked for the player the last one wins; with none, seat 0 stays
            // the local and host slot.
            human = seat;
        }
        setup->SetSlot(at, slot);
    }
    // The turn order lists four seats even when the map fills fewer slots.
    for (int32_t seat = 0; seat < 4; ++seat)
    {
        creation.turnOrder.PushBack(seat);
    }
    creation.localSlot = human;
    creation.gameMode = kGameModeCampaign;
    creation.visualTheme = record->GetVisualTheme();
    creation.dayNightCycleOffset = record->GetDayNightCycleOffset();
    creation.localHost = true;
    creation.seed = 0;
    creation.hostSlot = human;
    // This is the campaign index, whereas the setup's map is the position in the level list; the
    // two need not agree.
    creation.mapIndex = map;
    creation.storyStage = 1;
    game.CreateMatch(setup.Detach(), creation);
    return true;
}
