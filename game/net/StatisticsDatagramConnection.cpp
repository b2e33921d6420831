/*
 * Wraps another connection and measures the traffic passing through it without changing it. Send
 * and Receive add each datagram's size, and the time since the previous one in the same direction,
 * to four RunningStatistics windows; one stopwatch serves both directions. RegisterStatistics
 * turns the window means into twelve rows, six for each direction, then lets the inner connection
 * add its own.
 */
#include "net/StatisticsDatagramConnection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The order is relied on: RegisterStatistics picks rows by index, six for sending and then the
// same six measures for receiving. A row moved here must be moved in both halves and there too.
const NetworkStatisticRow kTrafficRows[] = {
    {"AverageSentDataPacketSize", "Average sent data packet size", "bytes"},
    {"AverageSentHeaderDataPacketSize", "Average sent header+data packet size", "bytes"},
    {"AverageSentDataBandWidth", "Outgoing data bandwidth", "kbit/sec"},
    {"AverageSentHeaderDataBandwidth", "Outgoing header+data bandwidth", "kbit/sec"},
    {"MeanSendRate", "Packet send rate mean", "packets/sec"},
    {"StdSendRate", "Packet send rate standard dev", "ms"},
    {"AverageReceivedDataPacketSize", "Average received data packet size", "bytes"},
    {"AverageReceivedHeaderDataPacketSize", "Average received header+data packet size", "bytes"},
    {"AverageReceivedDataBandWidth", "Incoming data bandwidth", "kbit/sec"},
    {"AverageReceivedHeaderDataBandwidth", "Incoming header+data bandwidth", "kbit/sec"},
    {"MeanReceiveRate", "Packet receive rate mean", "packets/sec"},
    {"StdReceiveRate", "Packet receive rate standard dev", "ms"},
};
const SharedPtr<NetworkStatisticDescriptor>* TrafficDescriptors()
{
    // Built on the first call and shared by every connection after that. The 12 has to match the
    // number of rows in kTrafficRows.
    static const NetworkStatisticDescriptorSet<12> descriptors(kTrafficRows, "StatisticsDatagramConnection");
    return descriptors.rows;
}

// Bytes per second as kilobits per second; 0 while no interval is measured.
float Bandwidth(float size, float interval)
{
    // For 100 bytes every 0.05 s: 2000 bytes a second, times 8 / 1000, gives 16 kbit/s.
    return interval != 0.0f ? size / interval * 0.008f : 0.0f;
}

// Packets per second from the mean seconds between them: 0.05 s gives 20. A zero interval, as
// before the second datagram, gives 0 rather than a division by zero.
float Rate(float interval)
{
    return interval != 0.0f ? 1.0f / interval : 0.0f;
}
} // namespace

RunningStatistics::RunningStatistics(uint32_t capacity) : m_capacity(capacity)
{
    // The window is sized once, so Add writes into existing slots and never grows it.
    m_samples.Resize(capacity);
}

void RunningStatistics::Add(float sample)
{
    m_samples[m_next] = sample;
    // Wraps to the first slot after the last, so once the window is full each new sample replaces
    // the oldest. With a capacity of 100, sample 101 goes into slot 0.
    m_next = m_next + 1 == m_capacity ? 0 : m_next + 1;
    if (m_count < m_capacity)
    {
        ++m_count;
    }
    m_stale = true;
}

float RunningStatistics::Mean()
{
    Recompute();
    return m_mean;
}

float RunningStatistics::Variance()
{
    Recompute();
    return m_variance;
}

void RunningStatistics::Recompute()
{
    // Also covers the empty window: m_stale is first set by Add, so with no samples this returns
    // the initial zeros and the divisions by count below are never reached.
    if (!m_stale)
    {
        return;
    }
    float sum = 0.0f;
    float squares = 0.0f;
    // Slots 0 to m_count - 1 are the valid ones even after wrapping, and sums do not depend on the
    // samples' age. Samples 1 and 3 give sum 4 and squares 10: mean 2, variance 10 / 2 - 4 = 1.
    for (uint32_t i = 0; i < m_count; ++i)
    {
        sum += m_samples[i];
        squares += m_samples[i] * m_samples[i];
    }
    const float count = static_cast<float>(m_count);
    m_mean = sum / count;
    m_variance = std::max(0.0f, squares / count - m_mean * m_mean);
    m_stale = false;
}

StatisticsDatagramConnection::StatisticsDatagramConnection(SharedPtr<DatagramConnection> inner,
                                                           StopwatchSource& stopwatches)
    : m_inner(std::move(inner)), m_stopwatch(stopwatches.CreateStopwatch())
{
}

void StatisticsDatagramConnection::Send(const DatagramBuffer& datagram)
{
    m_stopwatch->Tick();
    m_inner->Send(datagram);
    const float now = m_stopwatch->GetTime();
    m_sentSizes.Add(static_cast<float>(datagram.GetSize()));
    // Zero means nothing has been sent yet, so the first datagram only sets the mark: n datagrams
    // give n - 1 intervals.
    if (m_lastSendTime > 0.0f)
    {
        m_sendIntervals.Add(now - m_lastSendTime);
    }
    m_lastSendTime = now;
}

OwnedPtr<DatagramBuffer> StatisticsDatagramConnection::Receive()
{
    OwnedPtr<DatagramBuffer> datagram = m_inner->Receive();
    if (!datagram)
    {
        // An empty poll leaves the last receive time alone, so intervals run from datagram to
        // datagram and not from poll to poll.
        return datagram;
    }
    m_stopwatch->Tick();
    const float now = m_stopwatch->GetTime();
    if (m_lastReceiveTime > 0.0f)
    {
        m_receiveIntervals.Add(now - m_lastReceiveTime);
    }
    m_lastReceiveTime = now;
    m_receivedSizes.Add(static_cast<float>(datagram->GetSize()));
    return datagram;
}

void StatisticsDatagramConnection::RegisterStatistics(NetworkStatisticList& list)
{
    const SharedPtr<NetworkStatisticDescriptor>* rows = TrafficDescriptors();
    const float header = static_cast<float>(GetHeaderOverhead());
    struct Direction
    {
        RunningStatistics& sizes;
        RunningStatistics& intervals;
    };
    const Direction directions[] = {{m_sentSizes, m_sendIntervals}, {m_receivedSizes, m_receiveIntervals}};
    for (const Direction& direction : directions)
    {
        const float size = direction.sizes.Mean();
        const float interval = direction.intervals.Mean();
        list.Add({rows[0], size});
        list.Add({rows[1], size + header});
        list.Add({rows[2], Bandwidth(size, interval)});
        list.Add({rows[3], Bandwidth(size + header, interval)});
        list.Add({rows[4], Rate(interval)});
        // Intervals are in seconds, so the deviation is scaled to milliseconds: a variance of
        // 0.0004 is 0.02 s, shown as 20. It is the spread of the intervals, not of the rate.
        list.Add({rows[5], std::sqrt(direction.intervals.Variance()) * 1000.0f});
        // Moves on to the receiving half of the descriptors for the second direction.
        rows += 6;
    }
    m_inner->RegisterStatistics(list);
}
