#pragma once
// The outermost layer of a stack: passes datagrams through unchanged and measures, in each direction,
// the sizes of the last 100 datagrams and the last 100 intervals between them. Sizes are the bytes of
// the layer above, before checksum and framing.

#include "net/DatagramConnection.h"

#include "Core/Vector.h"

#include <cstdint>

// A window over the last n samples, with its mean and population variance computed on demand in
// single precision.
class RunningStatistics
{
public:
    explicit RunningStatistics(uint32_t capacity);

    void Add(float sample);
    uint32_t GetCount() const { return m_count; }
    float Mean();
    // Never below 0: mean of squares less square of the mean can round below it for near-constant
    // samples.
    float Variance();

private:
    void Recompute();

    uint32_t m_capacity;
    uint32_t m_count = 0;
    uint32_t m_next = 0;
    Vector<float> m_samples;
    float m_mean = 0.0f;
    float m_variance = 0.0f;
    bool m_stale = false;
};

class StatisticsDatagramConnection final : public DatagramConnection
{
public:
    static constexpr uint32_t kWindow = 100;

    StatisticsDatagramConnection(SharedPtr<DatagramConnection> inner, StopwatchSource& stopwatches);

    uint32_t GetHeaderOverhead() const override { return m_inner->GetHeaderOverhead(); }
    bool IsReliable() const override { return m_inner->IsReliable(); }
    bool IsConnected() override { return m_inner->IsConnected(); }
    void Send(const DatagramBuffer& datagram) override;
    OwnedPtr<DatagramBuffer> Receive() override;
    void RegisterStatistics(NetworkStatisticList& list) override;

private:
    SharedPtr<DatagramConnection> m_inner;
    float m_lastSendTime = 0.0f;
    float m_lastReceiveTime = 0.0f;
    RunningStatistics m_sendIntervals{kWindow};
    RunningStatistics m_sentSizes{kWindow};
    RunningStatistics m_receiveIntervals{kWindow};
    RunningStatistics m_receivedSizes{kWindow};
    OwnedPtr<Timer> m_stopwatch;
};
