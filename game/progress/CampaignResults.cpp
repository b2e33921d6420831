#include "progress/CampaignResults.h"

#include "model/MatchSession.h"
#include "model/Scores.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"

void StoreCampaignResult(const MatchSession& session, uint32_t placing)
{
    SaveManager* saves = SaveManager::Instance();
    if (saves == nullptr)
    {
        return;
    }
    const uint32_t points = GetPlacingPoints(placing, session.GetNumPlayers());
    const int32_t map = session.GetCampaignMapIndex();
    PlayerProgress& progress = saves->GetPlayerProgress();
    // A worse result never lowers the stored one.
    if (progress.GetEmoPointsRewardedForLevel(map) < points)
    {
        progress.SetEmoPointsRewardedForLevel(map, points);
    }
}
