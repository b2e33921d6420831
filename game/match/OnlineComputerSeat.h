#pragma once
// The local person's seat of an online match played by a computer of a chosen level: its plan is
// made on a thread and played one record at a time, each command posted to the seat's slot and sent
// to the peers as a person's would be, then the turn ended as a person ends it. Every other peer
// keeps the seat a person's.
#include <cstdint>
#include <memory>

class AiHost;
class AiThreadJob;
class AiWorldState;
class MatchController;

class OnlineComputerSeat
{
public:
    // level: 0, 1 or 2.
    OnlineComputerSeat(AiHost& host, int32_t level);
    ~OnlineComputerSeat();
    OnlineComputerSeat(const OnlineComputerSeat&) = delete;
    OnlineComputerSeat& operator=(const OnlineComputerSeat&) = delete;

    // After every update of the controller: plays the next step of the local person's turn, if it
    // is that turn.
    void Update(MatchController& controller);
    // The seat's plan is still being made.
    bool IsThinking() const;
    // The turns this seat ended.
    uint32_t GetTurnsEnded() const { return m_turnsEnded; }
    int32_t GetLevel() const { return m_level; }

private:
    AiHost& m_host;
    int32_t m_level;
    // The turn being played: round and turn numbers, the plan and how far it went.
    int64_t m_turnKey = -1;
    std::unique_ptr<AiWorldState> m_world;
    std::unique_ptr<AiThreadJob> m_job;
    size_t m_next = 0;
    bool m_turnEnded = false;
    // The turn timer was stopped while the plan thought.
    bool m_timerHeld = false;
    uint32_t m_turnsEnded = 0;
};
