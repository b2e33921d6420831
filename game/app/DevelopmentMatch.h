#pragma once
// The development option "--match level=N seats=human,ai1,... seed=S": once the game has booted
// (the intro video not opened, no menu screen entered), a local match of those seats (a person at
// this machine, or a computer of level 0 to 2; several people take turns at it) on level N with
// match identifier S, told as JSON lines on standard output with report=1. A match won shows its results (a
// fixed-step run goes on past them); the game quits (status 0) when the match is left, from there
// or from the pause menu. Plans stop at the online evaluation budget, so a run repeats. With
// fixed=1 every clock of the process steps by 1/30 s a main-loop pass and each plan is made within
// its frame, so every frame of a run repeats.

#include "Core/OwnedPtr.h"
#include "Core/String.h"
#include "app/MatchTranscript.h"
#include "lobby/QueueOptions.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class Game;

struct DevelopmentMatchOptions
{
    bool requested = false;
    int32_t level = 0;
    // A computer level 0, 1 or 2 per seat, or kHumanSeat.
    std::vector<int32_t> seats;
    uint64_t seed = 1;
    bool fixedSteps = false;
    // The turn and result lines are printed (tests and recordings ask; a player is not shown them).
    bool report = false;
};

// A seat played by a person at this machine.
constexpr int32_t kHumanSeat = -1;

// The step of every clock in a fixed-step run.
constexpr double kFixedStepSeconds = 1.0 / 30.0;

// From the parsed command line (keys match, level, seats, seed, fixed, report). False with a message when a
// value is missing or malformed, level or seats come without match or room, seed, fixed or report
// without match, or match comes with room or quickmatch.
bool ReadDevelopmentMatchOptions(DevelopmentMatchOptions& options, String& error);

// The development options "--quickmatch type=T players=P map=M faction=F" and "--room type=T
// level=N seats=local,online,ai2,...": the kind None when neither is given. False with a message for
// a malformed or missing word, both at once, or a word without its option.
bool ReadDevelopmentQueueRequest(QueueRequest& request, String& error);

// The development option "--ai=L" beside --quickmatch or --room: a computer of level L (0 to 2)
// plays the local player's seat of the online match; -1 when it is not given. False with a message
// for a level that is not 0, 1 or 2, or the option without --quickmatch or --room.
bool ReadDevelopmentSeatLevel(int32_t& level, String& error);

// Puts the request to the queue once the game has booted to its menus with its online system.
class DevelopmentQueue
{
public:
    DevelopmentQueue(const QueueRequest& request, Game& game);
    ~DevelopmentQueue();
    DevelopmentQueue(const DevelopmentQueue&) = delete;
    DevelopmentQueue& operator=(const DevelopmentQueue&) = delete;

    // Before every main-loop pass.
    void Update();
    bool HasStarted() const { return m_runner != nullptr; }

private:
    QueueRequest m_request;
    Game& m_game;
    std::unique_ptr<QueueRequestRunner> m_runner;
};

class DevelopmentMatch
{
public:
    // The JSON lines go to out, or nowhere when it is null.
    DevelopmentMatch(const DevelopmentMatchOptions& options, Game& game, std::FILE* out, std::FILE* err);
    ~DevelopmentMatch();

    // Before every main-loop pass (in fixed steps, the clocks then move on by one step).
    void Update();
    // 0, or 2 when the level does not make a match for the seats.
    int GetExitStatus() const { return m_exitStatus; }
    bool HasStarted() const { return m_started; }
    // Updates since the match began to be played, the first one counting 1.
    uint32_t GetMatchUpdates() const { return m_matchUpdates; }

private:
    void Start();
    // The level and the seats against the root package's level list; false (and a quit) when they
    // do not fit.
    bool CheckLevel();
    // The closing line: the last turn when the match is over, then the winner and the placings.
    void TellResult();

    DevelopmentMatchOptions m_options;
    Game& m_game;
    std::FILE* m_out;
    std::FILE* m_err;
    std::unique_ptr<MatchTranscript> m_transcript;
    bool m_started = false;
    bool m_checked = false;
    bool m_loadAsked = false;
    bool m_left = false;
    // The match has been played in; the transcript has been told; it stopped at the turn limit.
    bool m_entered = false;
    bool m_told = false;
    bool m_turnLimit = false;
    bool m_noted = false;
    int m_exitStatus = 0;
    double m_startSeconds = 0.0;
    uint32_t m_matchUpdates = 0;
};
