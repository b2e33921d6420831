#pragma once
// The ranked result's submission as the post-game screens drive it: the lobby's ranking submission
// (the ratings before and after, the score uploads) and the pending-result file, unless a test
// installs another through the factory.

#include "online/SkillRating.h"

#include "Core/Vector.h"

#include <cstdint>
#include <string>

class GameEventListener;
class MatchController;
class OnlineSystem;
class Player;

class PostGameRanking
{
public:
    virtual ~PostGameRanking() = default;
    // Called once a frame while the screen waits.
    virtual void Update() = 0;
    virtual bool IsDone() const = 0;
    virtual bool HasFailed() const = 0;
    virtual SkillRating GetRatingBefore() const = 0;
    virtual SkillRating GetRatingAfter() const = 0;
    // The stored pending result ("00002.bin") is emptied only once every upload has succeeded, so a
    // failed upload leaves it for the next report.
    virtual void ClearPendingResult() = 0;
};

// Makes the submission for the match's local player (owned by the caller); null for none. Without
// an installed factory it is the lobby's, for a match with an online system.
using PostGameRankingFactory = PostGameRanking* (*)(MatchController& match);
PostGameRankingFactory SetPostGameRankingFactory(PostGameRankingFactory factory);
PostGameRanking* CreatePostGameRanking(MatchController& match);
// The lobby's submission over the match's players in player order, and its listener group.
PostGameRanking* CreateLobbyRanking(OnlineSystem& online, const Vector<Player*>& players,
                                    GameEventListener* listeners);

// "${0}  (+{1})", or the minus form for a drop, of the effective ratings (two blanks before the
// parenthesis).
std::string SkillPointsText(const SkillRating& before, const SkillRating& after);
