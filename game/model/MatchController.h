#pragma once
// The object that runs one match: owns its session and answers how the match was started.

#include <cstdint>

class ByteReader;
class EventQueue;
class Game;
class GameEvent;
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

    // The Game that runs the match; the Game sets it when it creates the controller.
    Game* GetGame() const { return m_game; }
    void SetGame(Game* game) { m_game = game; }

    // One scheduler per player of the session, replacing an earlier queue.
    void CreateEventQueue();
    EventQueue* GetEventQueue() const { return m_eventQueue; }

    // A finished command for the external observer tool; nothing is reported while remote logging is off.
    virtual void ReportCommandToObserver(const GameEvent& command);

    // A sequenced game message from the member sender: channel 0 carries an event packet, posted in the
    // sender's slot only when it passes every check of the packet decoder.
    void OnSequencedMessage(uint32_t channel, ByteReader& reader, uint64_t sender);

private:
    EventQueue* m_eventQueue = nullptr;
    MatchSession* m_session = nullptr;
    Game* m_game = nullptr;
    int32_t m_gameType = 0;
    TimeLimit m_timeLimit = kTimeLimit60;
    MatchSetupRecord m_setupRecord;
};
