#pragma once
// One ranked match's result from this peer: every player's rating for the match's board updated by
// the final standing, the local player's new rating saved at once, and his board and combined
// scores uploaded. The post-game screens make it when a ranked match has ended and poll it until it
// is done or has failed; deleting it earlier cancels the uploads (the saved rating stays).

#include "Core/OwnedPtr.h"
#include "Core/Vector.h"
#include "lobby/Leaderboards.h"
#include "online/SkillRating.h"

#include <cstdint>

class GameEventListener;
class OnlineSystem;
class Player;

class RankingSubmission
{
public:
    enum State : int32_t
    {
        kRunning = 0,
        kDone = 1,
        kFailed = 2
    };

    // The match's players in player order, and its listener group (null for none), as the match
    // controller holds them.
    RankingSubmission(OnlineSystem& system, const Vector<Player*>& players, GameEventListener* listeners);
    ~RankingSubmission() = default;
    RankingSubmission(const RankingSubmission&) = delete;
    RankingSubmission& operator=(const RankingSubmission&) = delete;

    void Update();
    bool IsDone() const { return m_state == kDone; }
    bool HasFailed() const { return m_state == kFailed; }
    SkillRating GetOldRating() const { return m_oldRating; }
    SkillRating GetNewRating() const { return m_newRating; }

private:
    void ReleaseUploads();

    int32_t m_state = kRunning;
    GameEventListener* m_listeners;
    SkillRating m_oldRating;
    SkillRating m_newRating;
    int32_t m_totalGames = 0;
    int32_t m_playerCount = 0;
    uint32_t m_board = 0;
    OwnedPtr<LeaderboardRequest> m_combinedUpload;
    OwnedPtr<LeaderboardRequest> m_boardUpload;
    Player* m_localPlayer = nullptr;
};
