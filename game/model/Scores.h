#pragma once
// Scores that order players, placing points of the campaign and the fixed campaign layout.

#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "model/Player.h"

#include <cstdint>

class MatchSession;

uint32_t CountOwnedTiles(const MatchSession& session, const Player& player);
// 50 per taxi owned, the credits, and 2 per tile owned (in any state).
uint32_t GetPlayerScore(const MatchSession& session, const Player& player);
bool ComparePlayerScores(const MatchSession& session, const Player& first, const Player& second);
// Every other player in ascending score (ties keep turn order), then the given player last.
void RankPlayers(const MatchSession& session, int32_t index, Vector<SharedPtr<Player>>& out);

// Placing counted from 1.
uint32_t GetPlacingPoints(uint32_t placing, uint32_t numPlayers);
uint32_t GetMaxPlacingPoints();
Faction GetCampaignFaction(int32_t map);
int32_t GetFirstCampaignMap(Faction faction);
int32_t GetCampaignMapsPerFaction();
int32_t GetMapsPerPlayerCount();
