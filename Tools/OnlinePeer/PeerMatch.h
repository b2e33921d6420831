#pragma once
// The match a peer was started into, played to its end without a window: the peer's own seat by a
// computer of a chosen level whose commands go to the other peers as a person's would, every turn
// told as a JSON line with a hash of the board, and the end agreed with the other people before
// anyone leaves the room.
#include "match/OnlineComputerSeat.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

class EventTranscript;
class Game;
class MatchTranscript;
class LeaderboardRequest;
class MatchController;
class MatchSession;
class OnlineSystem;
class RankingSubmission;

class PeerMatch
{
public:
    // level: 0, 1 or 2. maxTurns: the transcript ends after that many turns (0: at the match's end);
    // the seat goes on playing until every other person has ended theirs too.
    PeerMatch(Game& game, OnlineSystem& online, int32_t level, uint32_t maxTurns, std::FILE* out);
    ~PeerMatch();
    PeerMatch(const PeerMatch&) = delete;
    PeerMatch& operator=(const PeerMatch&) = delete;

    // Development switches: leave the room once the transcript has told leaveAtTurn turns (0: never),
    // without a result; and after a ranked result, upload forgedScore to the match's board as well
    // (negative: nothing more), as a forged client would.
    void SetDevelopment(uint32_t leaveAtTurn, int32_t forgedScore);
    // A hostile member, once the transcript has told atTurn turns and another person's turn waits:
    // a command of its own seat sent out of turn (never played here), its next sequenced number
    // skipped, or a second join request.
    enum class HostileAct
    {
        None,
        OutOfTurn,
        SkipSequence,
        Rejoin,
    };
    void SetHostile(HostileAct act, uint32_t atTurn);

    // After every pass of the game; pass counts the passes (each 1/30 s of the peer's clock),
    // relayed the packets this peer has handed to the service to relay so far.
    void Update(uint64_t pass, uint64_t relayed);
    // A sequenced message heard: an ended transcript is told on the rematch channel.
    void OnSequenced(uint64_t sender, uint32_t channel);
    // A member left the room during or after the match. A person leaves only once every transcript
    // has ended, and its end message may be lost with its departure: the departure says the same.
    void OnMemberLeft(uint64_t member);
    // This transcript has ended and every other person of the match said theirs had, or left, and a
    // ranked result has been uploaded (or failed); or the peer leaves at its turn.
    bool IsDone() const;
    // Nothing moves here until a peer sends: no match yet, a person elsewhere to play, or the
    // others' ends to hear.
    bool IsWaitingOnOthers() const;

private:
    void PlayOwnTurn();
    void ActHostile(MatchController& controller, MatchSession& session);
    void EndTranscript();
    static bool IsResultFinal(const MatchSession& session);
    void SubmitRanking();
    void UpdateRanking();

    Game& m_game;
    OnlineSystem& m_online;
    OnlineComputerSeat m_seat;
    uint32_t m_maxTurns;
    std::FILE* m_out;
    std::unique_ptr<EventTranscript> m_transcript;
    bool m_ended = false;
    std::set<uint64_t> m_others;
    std::set<uint64_t> m_othersEnded;
    // The relayed count at each of the last second's passes, and the most relayed in any second of
    // the match.
    static constexpr uint64_t kWindow = 31;
    uint64_t m_relayedAt[kWindow] = {};
    uint64_t m_passesCounted = 0;
    uint64_t m_peakFrames = 0;
    uint32_t m_leaveAtTurn = 0;
    HostileAct m_hostile = HostileAct::None;
    uint32_t m_hostileTurn = 0;
    int32_t m_forgedScore = -1;
    bool m_leaving = false;
    // A ranked match's result as the post-game screens submit it, then the forged upload.
    std::unique_ptr<RankingSubmission> m_ranking;
    std::unique_ptr<LeaderboardRequest> m_forged;
    bool m_rankingDone = true;
    // The match is over and ranked: its result goes once every elimination stands.
    bool m_rankingDue = false;
    std::string m_ratingsText;
    std::chrono::steady_clock::time_point m_rankingStart;
};
