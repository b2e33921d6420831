/*
 * Gives the post-game screens one object to poll for a ranked result. It couples the lobby's
 * rating submission with the file that keeps a pending result. Each Update steps both, and neither
 * success nor failure is reported before the file is idle. An installed factory replaces this pair
 * altogether; otherwise the match must supply an online system and a session.
 */
#include "menus/PostGameRanking.h"

#include "Core/OwnedPtr.h"
#include "lobby/OnlineSystem.h"
#include "lobby/PendingRankingFile.h"
#include "lobby/RankingSubmission.h"
#include "match/MatchController.h"
#include "match/MatchHost.h"
#include "model/MatchSession.h"
#include "progress/GameEventListener.h"

namespace
{
// Shared by the whole program; null selects the lobby's submission.
PostGameRankingFactory g_rankingFactory = nullptr;

class LobbyRanking final : public PostGameRanking
{
public:
    LobbyRanking(OnlineSystem& online, const Vector<Player*>& players, GameEventListener* listeners)
        : m_submission(online, players, listeners), m_pending(online.CreatePendingRankingFile())
    {
    }

    void Update() override
    {
        m_submission.Update();
        m_pending->Acknowledge();
    }
    // Either end waits until the pending file's last write has been taken in.
    bool IsDone() const override { return m_submission.IsDone() && m_pending->IsIdle(); }
    // While a failed submission still waits for the file, IsDone and HasFailed are both false, so
    // the caller has to keep calling Update.
    bool HasFailed() const override { return m_submission.HasFailed() && m_pending->IsIdle(); }
    SkillRating GetRatingBefore() const override { return m_submission.GetOldRating(); }
    SkillRating GetRatingAfter() const override { return m_submission.GetNewRating(); }
    void ClearPendingResult() override { m_pending->Clear(); }

private:
    RankingSubmission m_submission;
    OwnedPtr<PendingRankingFile> m_pending;
};
} // namespace

PostGameRanking* CreateLobbyRanking(OnlineSystem& online, const Vector<Player*>& players,
                                    GameEventListener* listeners)
{
    return new LobbyRanking(online, players, listeners);
}

PostGameRankingFactory SetPostGameRankingFactory(PostGameRankingFactory factory)
{
    // Handing back the former factory lets a caller restore it afterwards.
    const PostGameRankingFactory before = g_rankingFactory;
    g_rankingFactory = factory;
    return before;
}

PostGameRanking* CreatePostGameRanking(MatchController& match)
{
    if (g_rankingFactory != nullptr)
    {
        return g_rankingFactory(match);
    }
    MatchHost* game = match.GetGame();
    OnlineSystem* online = game != nullptr ? game->GetOnlineSystem() : nullptr;
    const MatchSession* session = match.GetMatchSession();
    if (online == nullptr || session == nullptr)
    {
        // No online system or no session means nothing to submit, so callers must expect null.
        return nullptr;
    }
    Vector<Player*> players;
    for (uint32_t i = 0; i < session->GetNumPlayers(); ++i)
    {
        players.PushBack(session->GetPlayer(i));
    }
    return CreateLobbyRanking(*online, players, match.GetListenerGroup());
}

std::string SkillPointsText(const SkillRating& before, const SkillRating& after)
{
    const int32_t a = before.GetEffectiveRating();
    const int32_t b = after.GetEffectiveRating();
    // A rating going from 1200 to 1185 gives "$1185  (-15)"; an unchanged one counts as a gain and
    // gives "(+0)".
    return "$" + std::to_string(b) + (b >= a ? "  (+" + std::to_string(b - a) : "  (-" + std::to_string(a - b)) + ")";
}
