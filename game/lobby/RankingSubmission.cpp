/*
 * Rates the players of a finished match in the constructor, then follows the local player's
 * uploads in Update. The standings are sorted first; old ratings enter the calculation in that
 * order and the results are read back by the same position. The new local rating goes into the
 * online system before the combined score is read from there. Update keeps a request until it
 * succeeds, reports its rank once and drops it, while a failure of either drops both.
 */
#include "lobby/RankingSubmission.h"

#include "lobby/OnlineSystem.h"
#include "model/Player.h"
#include "progress/GameEventListener.h"

RankingSubmission::RankingSubmission(OnlineSystem& system, const Vector<Player*>& players,
                                     GameEventListener* listeners)
    : m_listeners(listeners), m_playerCount(static_cast<int32_t>(players.Size()))
{
    m_board = PlayerCountToBoard(m_playerCount);
    // Refused before a rating is touched, since m_board selects the rating in the loops below.
    if (m_board >= SkillRatings::kNumBoards)
    {
        m_state = kFailed;
        return;
    }
    Vector<MatchStanding> standings;
    for (uint32_t i = 0; i < players.Size(); ++i)
    {
        // Sorting loses the player order, so each standing carries its player's index.
        standings.PushBack(MatchStanding{i, players[i]->IsEliminated(), players[i]->GetPlacing()});
    }
    OrderMatchResults(standings);
    SkillUpdateParameters update;
    for (const MatchStanding& standing : standings)
    {
        const Player& player = *players[standing.playerIndex];
        update.Add(player.HasSkillRatings() ? player.GetSkillRatings().Get(m_board) : SkillRating());
    }
    const Vector<SkillRating>& results = update.GetResults();
    for (uint32_t i = 0; i < standings.Size(); ++i)
    {
        Player& player = *players[standings[i].playerIndex];
        // Only this board's rating is replaced; the copy keeps the player's ratings for the other
        // boards.
        SkillRatings ratings = player.HasSkillRatings() ? player.GetSkillRatings() : SkillRatings();
        const SkillRating old = ratings.Get(m_board);
        ratings.Set(m_board, results[i]);
        player.SetSkillRatings(ratings);
        if (player.IsLocalHuman())
        {
            m_localPlayer = &player;
            m_oldRating = old;
            m_newRating = results[i];
            m_totalGames = ratings.GetTotalGames();
            system.SetLocalSkillRating(m_board, m_newRating);
        }
    }
    // Without a local human there is nothing to upload, and the first Update goes directly to
    // kDone.
    if (m_localPlayer == nullptr)
    {
        return;
    }
    // A two-player match uploads to leaderboard 1, a four-player one to 3; leaderboard 0 takes the
    // combined score.
    m_boardUpload = OwnedPtr<LeaderboardRequest>(system.CreateScoreUpload(
        static_cast<uint32_t>(m_playerCount - 1), m_newRating.GetEffectiveRating(), m_newRating.GetGames()));
    m_combinedUpload = OwnedPtr<LeaderboardRequest>(
        system.CreateScoreUpload(0, system.GetLocalSkillRatings().GetCombinedRating(), m_totalGames));
}

void RankingSubmission::ReleaseUploads()
{
    m_combinedUpload = OwnedPtr<LeaderboardRequest>();
    m_boardUpload = OwnedPtr<LeaderboardRequest>();
}

void RankingSubmission::Update()
{
    if (m_state != kRunning)
    {
        return;
    }
    if (m_combinedUpload)
    {
        if (m_combinedUpload->HasSucceeded())
        {
            if (m_listeners != nullptr)
            {
                m_listeners->OnCombinedRankUpdated(m_combinedUpload->GetGlobalRank(), m_totalGames);
            }
            m_combinedUpload = OwnedPtr<LeaderboardRequest>();
        }
        else if (m_combinedUpload->HasFailed())
        {
            // With both requests gone the board block below is skipped, and the check at the end
            // leaves kFailed in place.
            ReleaseUploads();
            m_state = kFailed;
        }
    }
    if (m_boardUpload)
    {
        if (m_boardUpload->HasSucceeded())
        {
            if (m_listeners != nullptr)
            {
                m_listeners->OnBoardRankUpdated(m_playerCount, m_boardUpload->GetGlobalRank(),
                                                m_localPlayer->GetSkillRatings().Get(m_board).GetGames());
            }
            m_boardUpload = OwnedPtr<LeaderboardRequest>();
        }
        else if (m_boardUpload->HasFailed())
        {
            ReleaseUploads();
            m_state = kFailed;
            return;
        }
    }
    if (m_state != kFailed && !m_combinedUpload && !m_boardUpload)
    {
        m_state = kDone;
    }
}
