#pragma once
// The datagram stack of one remote room member: a chain of connections, each owning the one beneath
// it, the innermost on the platform's peer packets. A datagram that one Send puts in comes out of one
// Receive on the other side whole, or not at all. Main thread only.

#include "Core/DataBlock.h"
#include "Core/HashedName.h"
#include "Core/List.h"
#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/Timer.h"

#include <cstdint>

// One datagram: Send borrows it, Receive hands a new one over.
using DatagramBuffer = DataBlock;

// The fixed description of one statistic, made once per process and shared by every report.
struct NetworkStatisticDescriptor
{
    String name;
    String category; // the class that reports it
    String description;
    String unit;
    HashedName nameHash;
    HashedName categoryHash;
};

// One row of a report: a value in its descriptor's unit.
struct NetworkStatisticCounter
{
    SharedPtr<NetworkStatisticDescriptor> descriptor;
    float value = 0.0f;
};

// A report, outermost layer first.
class NetworkStatisticList
{
public:
    void Add(const NetworkStatisticCounter& counter);
    uint32_t GetCount() const { return m_count; }
    // The first entry of that name, or null.
    const NetworkStatisticCounter* Find(const char* name) const;

    List<NetworkStatisticCounter>::ConstIterator begin() const { return m_entries.begin(); }
    List<NetworkStatisticCounter>::ConstIterator end() const { return m_entries.end(); }

private:
    List<NetworkStatisticCounter> m_entries;
    uint32_t m_count = 0;
};

// The text of one statistic; a class keeps its rows in report order.
struct NetworkStatisticRow
{
    const char* name;
    const char* description;
    const char* unit;
};

SharedPtr<NetworkStatisticDescriptor> MakeNetworkStatisticDescriptor(const NetworkStatisticRow& row,
                                                                     const char* category);

// A class's descriptors in report order; each class keeps one set, made on its first report.
template <uint32_t N> struct NetworkStatisticDescriptorSet
{
    NetworkStatisticDescriptorSet(const NetworkStatisticRow (&table)[N], const char* category)
    {
        for (uint32_t i = 0; i < N; ++i)
        {
            rows[i] = MakeNetworkStatisticDescriptor(table[i], category);
        }
    }
    SharedPtr<NetworkStatisticDescriptor> rows[N];
};

class DatagramConnection
{
public:
    virtual ~DatagramConnection() = default;

    // Bytes this layer and those beneath add to each datagram, for statistics only.
    virtual uint32_t GetHeaderOverhead() const = 0;
    virtual bool IsReliable() const = 0;
    // Whether the member is still considered reachable.
    virtual bool IsConnected() = 0;
    // Sends one datagram; the caller keeps the buffer. Loss is silent.
    virtual void Send(const DatagramBuffer& datagram) = 0;
    // The next datagram, or null when none is ready (one may still be on its way). Bad input is
    // consumed by the layer that refuses it.
    virtual OwnedPtr<DatagramBuffer> Receive() = 0;
    // Appends this layer's entries, then those of the layers beneath.
    virtual void RegisterStatistics(NetworkStatisticList& list) = 0;
};

// Where a stack's stopwatches come from: the real clock in the game, a scripted one in tests.
class StopwatchSource
{
public:
    virtual ~StopwatchSource() = default;
    // A new running stopwatch.
    virtual OwnedPtr<Timer> CreateStopwatch() = 0;
};

StopwatchSource& GetRealStopwatches();
