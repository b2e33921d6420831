/*
 * Implements the statistics report and the real-clock stopwatch source that datagram connections
 * share. Descriptors are built from a class's text rows, and counters pointing at them are
 * collected in a list that can be searched by name.
 */
#include "net/DatagramConnection.h"

void NetworkStatisticList::Add(const NetworkStatisticCounter& counter)
{
    m_entries.PushBack(counter);
    ++m_count;
}

const NetworkStatisticCounter* NetworkStatisticList::Find(const char* name) const
{
    // Compares the text, not the hash, and stops at the first match, so of two layers reporting
    // the same name the outer one is found.
    for (const NetworkStatisticCounter& counter : m_entries)
    {
        if (counter.descriptor->name.EqualsText(name))
        {
            return &counter;
        }
    }
    return nullptr;
}

SharedPtr<NetworkStatisticDescriptor> MakeNetworkStatisticDescriptor(const NetworkStatisticRow& row,
                                                                     const char* category)
{
    auto* descriptor = new NetworkStatisticDescriptor();
    descriptor->name = row.name;
    descriptor->category = category;
    descriptor->description = row.description;
    descriptor->unit = row.unit;
    descriptor->nameHash = HashedName(row.name);
    descriptor->categoryHash = HashedName(category);
    return SharedPtr<NetworkStatisticDescriptor>(descriptor);
}

namespace
{
class RealStopwatches final : public StopwatchSource
{
public:
    OwnedPtr<Timer> CreateStopwatch() override { return OwnedPtr<Timer>(CreateTimer(false)); }
};
} // namespace

StopwatchSource& GetRealStopwatches()
{
    // Built on the first call and kept until the process ends, so holders may store the reference.
    static RealStopwatches source;
    return source;
}
