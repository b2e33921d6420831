#pragma once
// The object that runs one match: owns its session and answers how the match was started.

#include <cstdint>

class MatchSession;

enum GameMode : int32_t
{
    kGameModeLocal = 0,
    kGameModeOnline = 1,
    kGameModeTutorial = 2,
    kGameModeCampaign = 3,
};

enum TimeLimit : int32_t
{
    kTimeLimit60 = 0,
    kTimeLimit75 = 1,
    kTimeLimit90 = 2,
    kTimeLimitUnlimited = 3,
};

// The start data of a match.
struct MatchSetupRecord
{
    GameMode gameMode;
    int32_t visualTheme;
    float dayNightCycleOffset;
};

class MatchController
{
public:
    explicit MatchController(const MatchSetupRecord& record);
    virtual ~MatchController();
    MatchController(const MatchController&) = delete;
    MatchController& operator=(const MatchController&) = delete;

    MatchSession* GetMatchSession() const { return m_session; }
    GameMode GetGameMode() const { return m_setupRecord.gameMode; }
    void SetGameType(int32_t type) { m_gameType = type; }
    int32_t GetGameType() const { return m_gameType; }
    TimeLimit GetTimeLimit() const { return m_timeLimit; }
    const MatchSetupRecord& GetStartData() const { return m_setupRecord; }

    // Takes the session built by the match set-up, deleting the one built before.
    void SetMatchSession(MatchSession* session);

private:
    MatchSession* m_session = nullptr;
    int32_t m_gameType = 0;
    TimeLimit m_timeLimit = kTimeLimit60;
    MatchSetupRecord m_setupRecord;
};
