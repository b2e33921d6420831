/*
 * Carries one recorded ranked result from the pending file to the leaderboards, one state per
 * Update call. kCheck reads the record into m_ratings and m_boardIndex and has the rating saved,
 * kUpload starts two requests from those same members, kWait polls them, and kClear waits for the
 * file to be idle before letting it go. The file is cleared only when both uploads have succeeded
 * or its contents are damaged.
 */
#include "lobby/RankingReport.h"

#include "online/RatingFiles.h"

#include <cstdio>

RankingReport::RankingReport(const LeaderboardContext& context, const SkillRatings& localRatings)
    : m_context(context), m_ratings(localRatings), m_file(new PendingRankingFile())
{
    // Marked busy from the start, so kCheck reads nothing until the file is idle after
    // Acknowledge.
    m_file->SetBusy();
}

void RankingReport::ReleaseUploads()
{
    m_boardUpload = OwnedPtr<LeaderboardRequest>();
    m_combinedUpload = OwnedPtr<LeaderboardRequest>();
}

void RankingReport::Update()
{
    switch (m_state)
    {
    case kCheck:
    {
        m_file->Acknowledge();
        if (!m_file->IsIdle())
        {
            return;
        }
        switch (m_file->Read(m_ratings, m_boardIndex))
        {
        case PendingRankingFile::ReadResult::Nothing: m_state = kFinished; return;
        case PendingRankingFile::ReadResult::Unreadable:
            std::fprintf(stderr, "vellmoor: the pending ranked result cannot be read now; it waits\n");
            m_state = kFinished;
            return;
        case PendingRankingFile::ReadResult::Damaged:
            // A damaged record has nothing to apply, so it goes to kClear without an upload.
            m_file->Clear();
            m_state = kClear;
            return;
        case PendingRankingFile::ReadResult::Read: break;
        }
        // Uploading and clearing a result whose ratings were not saved would lose it. The other
        // two ratings are the file's, not the copy given at construction, which a read refused then
        // left at defaults.
        m_state = UpdateCloudSkillRating(static_cast<uint32_t>(m_boardIndex),
                                         m_ratings.Get(static_cast<uint32_t>(m_boardIndex)), m_ratings)
                      ? kUpload
                      : kFinished;
        return;
    }
    case kUpload:
    {
        ReleaseUploads();
        const SkillRating rating = m_ratings.Get(static_cast<uint32_t>(m_boardIndex));
        // Leaderboard 0 is the combined one, so board index 0 uploads to leaderboard 1 and index 2
        // to leaderboard 3.
        m_boardUpload = OwnedPtr<LeaderboardRequest>(new LeaderboardRequest(
            m_context, static_cast<uint32_t>(m_boardIndex) + 1, rating.GetEffectiveRating(), rating.GetGames()));
        m_combinedUpload = OwnedPtr<LeaderboardRequest>(
            new LeaderboardRequest(m_context, 0, m_ratings.GetCombinedRating(), m_ratings.GetTotalGames()));
        m_state = kWait;
        return;
    }
    case kWait:
        // With one upload done and the other still running neither branch is taken, and the next
        // Update looks again.
        if (m_boardUpload->HasSucceeded() && m_combinedUpload->HasSucceeded())
        {
            ReleaseUploads();
            m_file->Clear();
            m_state = kClear;
        }
        else if (m_boardUpload->HasFailed() || m_combinedUpload->HasFailed())
        {
            std::fprintf(stderr, "vellmoor: the ranked result could not be uploaded; it waits for the next report\n");
            ReleaseUploads();
            // Let go without Clear, which is what keeps the record for another attempt.
            m_file = OwnedPtr<PendingRankingFile>();
            m_state = kFinished;
        }
        return;
    case kClear:
        m_file->Acknowledge();
        if (m_file->IsIdle())
        {
            m_file = OwnedPtr<PendingRankingFile>();
            m_state = kFinished;
        }
        return;
    default: return;
    }
}
