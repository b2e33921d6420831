#pragma once
// A computer match told as JSON lines, one object a line: after every turn that was played
// {"game", "turn", "player", "hash"} (a hash of what the rules decided on the board and of the
// players), and at the end {"game", "winner", "placings", "turns"} (and "repeat" for an unfinished
// match that went round in a circle), which the caller closes with its own fields. With watch on,
// the board as text after every turn, on the error stream.

#include "Core/Vector.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

class AiHost;
class GameSetup;
class MatchController;
class MatchSession;

// A new setup (the caller's) of seats on a level with no time limit: seat n holds character n + 1
// at computer level seatLevels[n] (a person at this machine where it is negative), ready; order
// gets the seats in turn.
GameSetup* CreateComputerMatchSetup(int32_t level, const std::vector<int32_t>& seatLevels,
                                    Vector<int32_t>& order);

// What one plan cost.
struct TranscriptPlan
{
    int32_t computerLevel;
    uint32_t evaluations;
    float seconds;
};

class MatchTranscript
{
public:
    // seatLevels: the computer level of each seat, in seat order.
    MatchTranscript(MatchController& controller, const std::vector<int32_t>& seatLevels, uint32_t gameIndex,
                    bool watch, std::FILE* out, std::FILE* err);

    // Each turn's line as {"event":"MatchTranscript","turn",...} and the result line as
    // {"event":"MatchEnd","winner",...}, the form the headless peer and the windowed game print
    // among their other events, written out at once.
    void TellAsEvents() { m_events = true; }

    // After every update of the controller; true once maxTurns turns have ended.
    bool AfterUpdate(AiHost& host, uint32_t maxTurns);
    // The turn that ended the match, then the result line without its closing brace.
    void Finish();

    // -1 while nobody has won.
    int32_t GetWinner() const { return m_winner; }
    uint32_t GetTurns() const { return m_turnsEnded; }
    double GetAiSecondsMax() const { return m_aiSecondsMax; }
    const std::vector<TranscriptPlan>& GetPlans() const { return m_plans; }

private:
    class TurnWatcher;

    void WriteTurn(uint64_t hash);

    MatchSession& m_session;
    std::vector<int32_t> m_seatLevels;
    uint32_t m_gameIndex;
    bool m_watch;
    bool m_events = false;
    std::FILE* m_out;
    std::FILE* m_err;
    TurnWatcher* m_watcher;
    uint32_t m_turnsEnded = 0;
    int32_t m_player = -1;
    bool m_plays = false;
    // The first turn end whose position (board, players and the player who ended) had been seen
    // before, and that earlier turn; 0 when none. Plans depend only on the position, so from then on
    // the match goes round in the same circle.
    uint32_t m_repeatOf = 0;
    uint32_t m_repeatAt = 0;
    std::unordered_map<uint64_t, uint32_t> m_positions;
    int32_t m_winner = -1;
    double m_aiSecondsMax = 0.0;
    std::vector<TranscriptPlan> m_plans;
};
