#pragma once
// The network simulator: on the receiving side it loses datagrams at random and in bursts, corrupts a
// byte, delays them by a latency with normal jitter, lets them overtake and duplicates them, all
// driven by one process-wide settings record. The product's settings switch every effect off, so the
// layer only passes datagrams through its delay queue; tests change them through a hook.
// Arithmetic in single precision; each stack has its own generator, so stacks given the same
// settings and datagrams make the same draws.

#include "net/DatagramConnection.h"

#include "Core/MersenneTwister.h"

#include <cstdint>
#include <list>

// Times in seconds, probabilities from 0 to 1.
struct NetworkSimulatorSettings
{
    bool allowReordering = false;
    float corruptionProbability = 0.0f;
    float duplicationProbability = 0.0f;
    float latency = 0.0f;
    float jitter = 0.0f; // standard deviation of the normal extra delay
    float lossProbability = 0.0f;
    float burstDuration = 0.0f;
    float burstDeviation = 0.0f;
    float gapDuration = 1e20f;
    float gapDeviation = 0.0f;
};

const NetworkSimulatorSettings& GetNetworkSimulatorSettings();
// Tests only. False, nothing changed, for a duplication probability of 1 or more (every copy
// would be copied again without end).
bool SetNetworkSimulatorSettingsForTests(const NetworkSimulatorSettings& settings);
void ResetNetworkSimulatorSettingsForTests();

class LossyDatagramConnection final : public DatagramConnection
{
public:
    static constexpr uint8_t kCorruptionMask = 0xCC;

    LossyDatagramConnection(SharedPtr<DatagramConnection> inner, SharedPtr<RandomGenerator> generator,
                            StopwatchSource& stopwatches);

    uint32_t GetHeaderOverhead() const override { return m_inner->GetHeaderOverhead(); }
    bool IsReliable() const override { return m_inner->IsReliable(); }
    bool IsConnected() override { return m_inner->IsConnected(); }
    void Send(const DatagramBuffer& datagram) override { m_inner->Send(datagram); }
    // Takes every datagram the inner layer offers into the delay queue and returns at most one.
    OwnedPtr<DatagramBuffer> Receive() override;
    void RegisterStatistics(NetworkStatisticList& list) override;

    uint32_t GetLostCount() const { return m_lost; }
    uint32_t GetCorruptedCount() const { return m_corrupted; }
    uint32_t GetOutOfOrderCount() const { return m_outOfOrder; }
    uint32_t GetDuplicateCount() const { return m_duplicates; }
    bool IsInBurst() const { return m_inBurst; }

private:
    struct Entry
    {
        float due;
        OwnedPtr<DatagramBuffer> datagram;
    };

    // In [0, 1): the output times 2^-32, below 1 even where single precision rounds it up to 1.
    float DrawUniform();
    // Polar method.
    float DrawNormal();
    void ScheduleSwitch(float now);
    // Steps 3 to 9 for one datagram (a new one or a copy); the queued entry's datagram, or null when
    // it was lost.
    const DatagramBuffer* Treat(OwnedPtr<DatagramBuffer> datagram, float now);

    std::list<Entry> m_queue;
    SharedPtr<DatagramConnection> m_inner;
    SharedPtr<RandomGenerator> m_generator;
    float m_nextSwitchTime = 0.0f;
    bool m_inBurst = false;
    uint32_t m_lost = 0;
    uint32_t m_corrupted = 0;
    uint32_t m_outOfOrder = 0;
    uint32_t m_duplicates = 0;
    OwnedPtr<Timer> m_stopwatch;
};
