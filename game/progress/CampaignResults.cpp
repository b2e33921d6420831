#include "progress/CampaignResults.h"

#include "model/MatchSession.h"
#include "model/Scores.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"

void StoreCampaignResult(const MatchSession& session, uint32_t placing)
{
    SaveManager* saves = SaveManager::Instance();
    PlayerProgress* progress = saves != nullptr ? saves->GetPlayerProgress() : nullptr;
    // Before the first load has ended there is no record to keep it in.
    if (progress == nullptr)
    {
        return;
    }
    const uint32_t points = GetPlacingPoints(placing, session.GetNumPlayers());
    const int32_t map = session.GetCampaignMapIndex();
    // A worse result never lowers the stored one.
    if (progress->GetEmoPointsRewardedForLevel(map) < points)
    {
        progress->SetEmoPointsRewardedForLevel(map, points);
    }
}
