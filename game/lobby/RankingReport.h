#pragma once
// Settles a ranked result still waiting in "00002.bin" (a match that ended without its post-game
// screen): applies the recorded standing to the local ratings, saves them, uploads the board's and
// the combined score, and only then clears the record. A record whose ratings could not be saved,
// or whose uploads failed, stays for the next report, which gives the same rating since it is
// computed from the record. One step an Update; the owner calls it each frame until IsFinished.

#include "Core/OwnedPtr.h"
#include "lobby/Leaderboards.h"
#include "lobby/PendingRankingFile.h"
#include "online/SkillRating.h"

#include <cstdint>

class RankingReport
{
public:
    enum State : int32_t
    {
        kCheck = 0,
        kUpload = 1,
        kWait = 2,
        kClear = 3,
        kFinished = 4
    };

    RankingReport(const LeaderboardContext& context, const SkillRatings& localRatings);
    // Deleting an unfinished report cancels its uploads and leaves "00002.bin" as it is.
    ~RankingReport() = default;
    RankingReport(const RankingReport&) = delete;
    RankingReport& operator=(const RankingReport&) = delete;

    void Update();
    bool IsFinished() const { return m_state == kFinished; }
    int32_t GetState() const { return m_state; }
    const SkillRatings& GetRatings() const { return m_ratings; }

private:
    void ReleaseUploads();

    LeaderboardContext m_context;
    int32_t m_state = kCheck;
    SkillRatings m_ratings;
    OwnedPtr<PendingRankingFile> m_file;
    int32_t m_boardIndex = 0;
    OwnedPtr<LeaderboardRequest> m_boardUpload;
    OwnedPtr<LeaderboardRequest> m_combinedUpload;
};
