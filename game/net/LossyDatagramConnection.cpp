/*
 * Wraps another datagram connection and disturbs what is received, while Send passes straight
 * through. Receive drains the inner connection, runs each datagram through Treat, which may lose,
 * corrupt or delay it, and hands out the front of the queue once its due time is reached. The
 * queue stays sorted by due time, so looking at the front is enough. The settings are shared by
 * the whole process and read afresh for each datagram; the queue, burst state and counters belong
 * to one connection.
 */
#include "net/LossyDatagramConnection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
NetworkSimulatorSettings& SimulatorSettings()
{
    static NetworkSimulatorSettings settings;
    return settings;
}

// RegisterStatistics picks these rows by position, so their order must match its indices 0 to 3.
const NetworkStatisticRow kSimulatorRows[] = {
    {"NumTotalDuplicatePackets", "Total number of duplicate packets", "packets"},
    {"NumTotalOutOfOrderPackets", "Total number of out of order packets", "packets"},
    {"NumTotalCorruptedPackets", "Total number of corrupted packets", "packets"},
    {"NumTotalLostPackets", "Total number of lost packets", "packets"},
};

const SharedPtr<NetworkStatisticDescriptor>* SimulatorDescriptors()
{
    static const NetworkStatisticDescriptorSet<4> descriptors(kSimulatorRows, "LossyDatagramConnection");
    return descriptors.rows;
}
} // namespace

const NetworkSimulatorSettings& GetNetworkSimulatorSettings()
{
    return SimulatorSettings();
}

bool SetNetworkSimulatorSettingsForTests(const NetworkSimulatorSettings& settings)
{
    // Written as a negation so that a NaN is refused too.
    if (!(settings.duplicationProbability < 1.0f))
    {
        return false;
    }
    SimulatorSettings() = settings;
    return true;
}

void ResetNetworkSimulatorSettingsForTests()
{
    SimulatorSettings() = NetworkSimulatorSettings();
}

LossyDatagramConnection::LossyDatagramConnection(SharedPtr<DatagramConnection> inner,
                                                 SharedPtr<RandomGenerator> generator,
                                                 StopwatchSource& stopwatches)
    : m_inner(std::move(inner)), m_generator(std::move(generator)), m_stopwatch(stopwatches.CreateStopwatch())
{
    ScheduleSwitch(m_stopwatch->GetTime());
}

float LossyDatagramConnection::DrawUniform()
{
    // The output times 2^-32 in single precision. The top 128 outputs round to 1.0 there, and a
    // probability of 1 would then miss one datagram in 2^25: they give the largest float below 1.
    const float u = static_cast<float>(m_generator->Next()) * 0x1p-32f;
    return u < 1.0f ? u : 0x1.fffffep-1f;
}

float LossyDatagramConnection::DrawNormal()
{
    float a = 0.0f;
    float s = 0.0f;
    do
    {
        a = 2.0f * DrawUniform() - 1.0f;
        const float b = 2.0f * DrawUniform() - 1.0f;
        s = a * a + b * b;
        // s of 0 would make the result not a number, and a due time that is never reached.
    } while (s >= 1.0f || s == 0.0f);
    // A point inside the unit circle gives one normal value; b serves only for s. For example a =
    // 0.5 and b = 0 give s = 0.25 and a result of about 1.67.
    return a * std::sqrt(-2.0f * std::log(s) / s);
}

void LossyDatagramConnection::ScheduleSwitch(float now)
{
    const NetworkSimulatorSettings& settings = GetNetworkSimulatorSettings();
    if (m_inBurst)
    {
        m_nextSwitchTime = now + settings.burstDuration + DrawNormal() * settings.burstDeviation;
    }
    else
    {
        m_nextSwitchTime = now + settings.gapDuration + DrawNormal() * settings.gapDeviation;
    }
}

const DatagramBuffer* LossyDatagramConnection::Treat(OwnedPtr<DatagramBuffer> datagram, float now)
{
    const NetworkSimulatorSettings& settings = GetNetworkSimulatorSettings();
    // Settings may change after a distant switch was scheduled. With a gap of 2 s and a burst of 1
    // s now set, a switch left at 1e20 is pulled in to now + 6 s.
    m_nextSwitchTime =
        std::min(m_nextSwitchTime, now + 3.0f * std::max(settings.gapDuration, settings.burstDuration));
    if (now >= m_nextSwitchTime)
    {
        m_inBurst = !m_inBurst;
        ScheduleSwitch(now);
    }
    // A burst loses everything and makes no loss draw. The strict comparison makes probability 0
    // lose nothing and 1 lose everything, as draws lie in [0, 1).
    if (m_inBurst || settings.lossProbability > DrawUniform())
    {
        ++m_lost;
        return nullptr;
    }
    // The size test keeps the modulo below from dividing by zero; the draw is made first, even for
    // an empty datagram.
    if (settings.corruptionProbability > DrawUniform() && datagram->GetSize() != 0)
    {
        const uint32_t index = m_generator->Next() % datagram->GetSize();
        datagram->GetData()[index] ^= kCorruptionMask;
        ++m_corrupted;
    }
    float due = now + settings.latency + DrawNormal() * settings.jitter;
    const DatagramBuffer* queued = datagram.Get();
    if (settings.allowReordering)
    {
        // Equal due times keep arrival order. With 1.0, 1.2 and 1.4 queued, a new 1.2 goes in
        // before 1.4 and counts once as out of order, however many it overtakes.
        auto later =
            std::find_if(m_queue.begin(), m_queue.end(), [due](const Entry& e) { return e.due > due; });
        if (later != m_queue.end())
        {
            ++m_outOfOrder;
        }
        m_queue.insert(later, Entry{due, std::move(datagram)});
    }
    else
    {
        // Raising the due time keeps both arrival order and sorting: after an entry due at 1.4, a
        // datagram due at 1.2 waits until 1.4.
        if (!m_queue.empty() && m_queue.back().due > due)
        {
            due = m_queue.back().due;
        }
        m_queue.push_back(Entry{due, std::move(datagram)});
    }
    return queued;
}

OwnedPtr<DatagramBuffer> LossyDatagramConnection::Receive()
{
    m_stopwatch->Tick();
    const float now = m_stopwatch->GetTime();
    for (OwnedPtr<DatagramBuffer> datagram = m_inner->Receive(); datagram; datagram = m_inner->Receive())
    {
        const DatagramBuffer* queued = Treat(std::move(datagram), now);
        // Each copy is treated in its own right and may be copied again; a lost one ends the
        // chain. The queued pointer stays valid because entries leave the queue only after this
        // loop.
        while (queued != nullptr && GetNetworkSimulatorSettings().duplicationProbability > DrawUniform())
        {
            ++m_duplicates;
            queued = Treat(OwnedPtr<DatagramBuffer>(new DatagramBuffer(queued->GetData(), queued->GetSize())),
                           now);
        }
    }
    if (m_queue.empty() || !(now >= m_queue.front().due))
    {
        return OwnedPtr<DatagramBuffer>();
    }
    OwnedPtr<DatagramBuffer> datagram(std::move(m_queue.front().datagram));
    m_queue.pop_front();
    return datagram;
}

void LossyDatagramConnection::RegisterStatistics(NetworkStatisticList& list)
{
    const SharedPtr<NetworkStatisticDescriptor>* descriptors = SimulatorDescriptors();
    list.Add({descriptors[0], static_cast<float>(m_duplicates)});
    list.Add({descriptors[1], static_cast<float>(m_outOfOrder)});
    list.Add({descriptors[2], static_cast<float>(m_corrupted)});
    list.Add({descriptors[3], static_cast<float>(m_lost)});
    m_inner->RegisterStatistics(list);
}
