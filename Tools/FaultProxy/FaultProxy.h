#pragma once
// A TCP relay between games and a service that makes the faults of a poor network on purpose:
// each piece of data held back a seeded delay, every connection stalled (nothing forwarded) or cut
// (closed, new ones refused) for a while. Faults come from a seeded schedule or from calls.
// One thread, polled (Poll); no fault is random unless seeded.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct FaultSchedule
{
    uint64_t seed = 1;
    uint64_t delayMilliseconds = 0;     // each piece waits 0..this, seeded
    uint64_t cutEveryMilliseconds = 0;  // 0: no scheduled cuts
    uint64_t cutForMilliseconds = 0;
    uint64_t stallEveryMilliseconds = 0;
    uint64_t stallForMilliseconds = 0;
};

class FaultProxy
{
public:
    FaultProxy(const std::string& targetAddress, uint16_t targetPort, const FaultSchedule& schedule = {});
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // An IPv4 literal and port (0: the system picks).
    bool Listen(const std::string& address, uint16_t port, std::string& error);
    uint16_t GetPort() const { return m_port; }
    void Poll(int timeoutMilliseconds);

    void Cut(uint64_t milliseconds);
    void Stall(uint64_t milliseconds);
    void SetDelay(uint64_t milliseconds) { m_schedule.delayMilliseconds = milliseconds; }
    // A command line: "cut MS", "stall MS" or "delay MS"; false for anything else.
    bool Command(const std::string& line);

    uint64_t GetCutCount() const { return m_cuts; }
    size_t GetPairCount() const { return m_pairs.size(); }

private:
    struct Piece
    {
        uint64_t due;
        std::vector<uint8_t> bytes;
    };
    struct Side
    {
        int socket = -1;
        std::deque<Piece> toSend; // bound for this side
    };
    struct Pair
    {
        Side game;
        Side service;
    };

    uint64_t Now() const;
    void Accept();
    void ClosePairs();
    // Reads what from has, queues it for to.
    bool Carry(Side& from, Side& to);
    bool Flush(Side& side);
    void Scheduled();

    std::string m_targetAddress;
    uint16_t m_targetPort;
    FaultSchedule m_schedule;
    std::mt19937_64 m_random;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    uint64_t m_cutUntil = 0;
    uint64_t m_stallUntil = 0;
    uint64_t m_nextCut = 0;
    uint64_t m_nextStall = 0;
    uint64_t m_cuts = 0;
};
