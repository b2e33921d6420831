#pragma once
// The match a peer was started into, played to its end without a window: the peer's own seat by a
// computer of a chosen level whose commands go to the other peers as a person's would, every turn
// told as a JSON line with a hash of the board, and the end agreed with the other people before
// anyone leaves the room.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AiThreadJob;
class AiWorldState;
class Game;
class MatchTranscript;
class OnlineSystem;

class PeerMatch
{
public:
    // level: 0, 1 or 2. maxTurns: the transcript ends after that many turns (0: at the match's end);
    // the seat goes on playing until every other person has ended theirs too.
    PeerMatch(Game& game, OnlineSystem& online, int32_t level, uint32_t maxTurns, std::FILE* out);
    ~PeerMatch();
    PeerMatch(const PeerMatch&) = delete;
    PeerMatch& operator=(const PeerMatch&) = delete;

    // After every pass of the game; pass counts the passes (each 1/30 s of the peer's clock).
    void Update(uint64_t pass);
    // A sequenced message heard: an ended transcript is told on the rematch channel.
    void OnSequenced(uint64_t sender, uint32_t channel);
    // This transcript has ended and every other person of the match said theirs had.
    bool IsDone() const;
    // Nothing moves here until a peer sends: no match yet, a person elsewhere to play, or the
    // others' ends to hear.
    bool IsWaitingOnOthers() const;

private:
    class Transcript;

    void PlayOwnTurn();
    void EndTranscript();
    void CountPeak();

    Game& m_game;
    OnlineSystem& m_online;
    int32_t m_level;
    uint32_t m_maxTurns;
    std::FILE* m_out;
    std::unique_ptr<Transcript> m_transcript;
    bool m_ended = false;
    std::set<uint64_t> m_others;
    std::set<uint64_t> m_othersEnded;
    // The turn being played by this seat: round and turn numbers, the plan and how far it went.
    int64_t m_turnKey = -1;
    std::unique_ptr<AiWorldState> m_world;
    std::unique_ptr<AiThreadJob> m_job;
    size_t m_next = 0;
    bool m_turnEnded = false;
    uint32_t m_ownTurnsEnded = 0;
    // The passes in which this seat sent each frame to the others, and the most in any 30 passes.
    uint64_t m_pass = 0;
    std::vector<uint64_t> m_sentAt;
    size_t m_windowStart = 0;
    uint32_t m_peakFrames = 0;
};
