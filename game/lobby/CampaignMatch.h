#pragma once
// The campaign's maps as the campaign screen offers them: which the collected points open, and the
// match one of them starts.

#include "lobby/TutorialMatch.h"

#include <cstdint>

constexpr int32_t kLastCampaignMap = 23;

// Open when the map has a level and total reaches its requirement. A map without a level stays
// locked and says so once on standard error.
bool IsCampaignMapOpen(int32_t map, uint32_t total);

// The map's "emo_points_required"; -1 for a map the list lacks.
int32_t GetCampaignMapRequirement(int32_t map);

// The last map of the list passed before the first whose requirement exceeds total; 0 when the
// first already does or the list is empty; at most kLastCampaignMap.
int32_t GetNewestUnlockedCampaignMap(uint32_t total);

// The match time limit of a campaign map's faction: Empire 60 s, Cartel 75 s, Pirates 90 s,
// Freemen unlimited.
int32_t CampaignTimeLimit(int32_t map);

// Builds the map's setup (the player in the seat marked 3, the computer at its level in the others)
// and starts the campaign match with its intro story. False, and no match, for a map that is not
// loaded or has no level in the level list.
bool CreateCampaignMatch(TutorialMatchHost& game, int32_t map);
