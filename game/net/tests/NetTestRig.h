#pragma once
// What the datagram stack's tests share: a clock that moves only when told, a scripted layer to
// stand beneath a filter, a generator that plays given outputs, the simulator's settings for one
// test, and two or three users of the loopback twin in one lobby, each with its packet store.

#include "net/DatagramConnection.h"
#include "net/LossyDatagramConnection.h"
#include "net/PeerConnection.h"

#include "Core/MersenneTwister.h"
#include "Platform/Linux/LoopbackNetwork.h"
#include "Platform/SteamPacketQueues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace NetTest
{
using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const DatagramBuffer& datagram)
{
    return Bytes(datagram.GetData(), datagram.GetData() + datagram.GetSize());
}

inline DatagramBuffer BufferOf(const Bytes& bytes)
{
    return DatagramBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

inline Bytes TextBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The values of a connection's report, in order.
inline std::vector<float> ReportValues(DatagramConnection& connection)
{
    NetworkStatisticList list;
    connection.RegisterStatistics(list);
    std::vector<float> values;
    for (const NetworkStatisticCounter& counter : list)
    {
        values.push_back(counter.value);
    }
    return values;
}

// Every stopwatch it makes follows one clock, in seconds, that only Advance moves.
class ManualClock final : public StopwatchSource
{
public:
    OwnedPtr<Timer> CreateStopwatch() override { return OwnedPtr<Timer>(new Stopwatch(*this)); }
    void Advance(double seconds) { now += seconds; }
    double now = 0.0;

private:
    class Stopwatch final : public Timer
    {
    public:
        explicit Stopwatch(const ManualClock& clock) : m_clock(clock) { SetRunning(true); }

    protected:
        void RestartBaseline() override { m_baseline = m_clock.now; }
        float Advance(float t) override
        {
            const double elapsed = m_clock.now - m_baseline;
            m_baseline = m_clock.now;
            return static_cast<float>(t + elapsed);
        }

    private:
        const ManualClock& m_clock;
        double m_baseline = 0.0;
    };
};

// Stands beneath a filter: hands out what a test offers, every offered datagram on successive
// Receives, and keeps what is sent.
class ScriptedConnection final : public DatagramConnection
{
public:
    explicit ScriptedConnection(uint32_t overhead = 28) : m_overhead(overhead) {}

    uint32_t GetHeaderOverhead() const override { return m_overhead; }
    bool IsReliable() const override { return true; }
    bool IsConnected() override { return true; }
    void Send(const DatagramBuffer& datagram) override { sent.push_back(BytesOf(datagram)); }
    OwnedPtr<DatagramBuffer> Receive() override
    {
        if (offered.empty())
        {
            return OwnedPtr<DatagramBuffer>();
        }
        OwnedPtr<DatagramBuffer> datagram(new DatagramBuffer(BufferOf(offered.front())));
        offered.pop_front();
        return datagram;
    }
    void RegisterStatistics(NetworkStatisticList&) override {}

    std::deque<Bytes> offered;
    std::vector<Bytes> sent;

private:
    uint32_t m_overhead;
};

// Plays the given outputs, then 2^31 and 3 × 2^30 by turns (uniforms of 0.5 and 0.75, whose pairs
// always make a normal number), counting every draw.
class ScriptedGenerator final : public RandomGenerator
{
public:
    void Seed(uint32_t) override {}
    uint32_t Next() override
    {
        ++draws;
        if (outputs.empty())
        {
            m_filler = !m_filler;
            return m_filler ? 0x80000000u : 0xC0000000u;
        }
        const uint32_t value = outputs.front();
        outputs.pop_front();
        return value;
    }
    // Two outputs whose polar-method normal number is z (0, +zOne or -zOne).
    void AddNormal(int sign)
    {
        // a = 2u - 1 and b = 0.5 give s = a*a + 0.25; a of 0 gives z = 0.
        outputs.push_back(sign == 0 ? 0x80000000u : sign > 0 ? 0xC0000000u : 0x40000000u);
        outputs.push_back(sign == 0 ? 0xC0000000u : 0x80000000u);
    }
    // The normal number of a = ±0.5, b = 0: 0.5 × √(−2 ln 0.25 / 0.25).
    static constexpr float kZOne = 1.66510922f;

    std::deque<uint32_t> outputs;
    uint32_t draws = 0;

private:
    bool m_filler = false;
};

// The simulator's settings for one test; the product's are back after it.
class SimulatorSettingsScope
{
public:
    explicit SimulatorSettingsScope(const NetworkSimulatorSettings& settings)
    {
        EXPECT_TRUE(SetNetworkSimulatorSettingsForTests(settings));
    }
    ~SimulatorSettingsScope() { ResetNetworkSimulatorSettingsForTests(); }
};

// Users of the twin in one lobby, each with its room's packet store.
class TwinRoom
{
public:
    explicit TwinRoom(int users = 2)
    {
        for (int i = 0; i < users; ++i)
        {
            m_users.push_back(&network.AddUser(0x0110000100000A00ull + static_cast<uint64_t>(i), "user"));
            stores.push_back(std::make_unique<SteamPacketQueues>());
        }
        m_users[0]->CreateLobby(kLobbyTypePublic, kMaxLobbyMembers);
        network.RunCallbacks();
        const uint64_t lobby = network.Lobbies().LobbyOf(Id(0));
        for (int i = 1; i < users; ++i)
        {
            m_users[static_cast<size_t>(i)]->JoinLobby(lobby);
        }
        network.RunCallbacks();
    }

    LocalPlatformServices& User(int i) { return *m_users.at(static_cast<size_t>(i)); }
    uint64_t Id(int i) { return User(i).GetSteamID(); }
    SteamPacketQueues& Store(int i) { return *stores.at(static_cast<size_t>(i)); }

    // User from's stack for user to.
    SharedPtr<DatagramConnection> Open(int from, int to, uint64_t key = GetNetworkKey())
    {
        return CreatePeerConnection(Id(to), Store(from), key, User(from), clock);
    }

    // One main-loop pass for every user: callbacks, then one packet into each store.
    void Pump()
    {
        network.RunCallbacks();
        for (size_t i = 0; i < m_users.size(); ++i)
        {
            PollSteamPackets(*stores[i], *m_users[i]);
        }
    }

    // Pumps until the stack hands out a datagram, at most passes times.
    OwnedPtr<DatagramBuffer> Await(DatagramConnection& stack, int passes = 8)
    {
        for (int i = 0; i < passes; ++i)
        {
            Pump();
            if (OwnedPtr<DatagramBuffer> datagram = stack.Receive())
            {
                return datagram;
            }
        }
        return OwnedPtr<DatagramBuffer>();
    }

    LoopbackNetwork network;
    ManualClock clock;
    std::vector<std::unique_ptr<SteamPacketQueues>> stores;

private:
    std::vector<LocalPlatformServices*> m_users;
};
} // namespace NetTest
