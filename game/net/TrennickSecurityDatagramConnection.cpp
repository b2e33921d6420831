/*
 * Adds a checksum to each outgoing datagram and scrambles the whole, and undoes both on the way
 * in. Send and Receive share one scrambler, made from the key by SetKey, so both ends must hold
 * the same key for anything to get through. Datagrams that fail the check are counted and go no
 * further.
 */
#include "net/TrennickSecurityDatagramConnection.h"

#include "Core/Crc32Trailer.h"

#include <utility>

namespace
{
const SharedPtr<NetworkStatisticDescriptor>& BlockedDescriptor()
{
    static const SharedPtr<NetworkStatisticDescriptor> descriptor = MakeNetworkStatisticDescriptor(
        {"NumTotalBlockedPackets", "Total number of blocked packets", "packets"},
        "TrennickSecurityDatagramConnection");
    return descriptor;
}
} // namespace

TrennickSecurityDatagramConnection::TrennickSecurityDatagramConnection(SharedPtr<DatagramConnection> inner,
                                                                       uint64_t key)
    : m_inner(std::move(inner))
{
    // Goes through SetKey because m_scrambler starts out null and both directions use it
    // unchecked.
    SetKey(key);
}

void TrennickSecurityDatagramConnection::SetKey(uint64_t key)
{
    m_key = key;
    // Replaced together with m_key so that the two never disagree; the new key applies to the next
    // datagram either way.
    m_scrambler = OwnedPtr<ByteScrambler>(new ByteScrambler(ByteScrambler::FromKey(key)));
}

void TrennickSecurityDatagramConnection::Send(const DatagramBuffer& datagram)
{
    // The checksum is taken over the plain bytes and then scrambled with them, so descrambling
    // with another key shows up as a mismatch. Receive has to work in the reverse order.
    const DataBlock withTrailer = AppendCrc32(datagram);
    const DataBlock scrambled = m_scrambler->Scramble(withTrailer);
    m_inner->Send(scrambled);
}

OwnedPtr<DatagramBuffer> TrennickSecurityDatagramConnection::Receive()
{
    OwnedPtr<DatagramBuffer> received = m_inner->Receive();
    // Too short to hold a checksum; dropped without adding to the blocked count. To the caller,
    // null means either that nothing came or that a datagram was refused.
    if (!received || received->GetSize() < kTrailerSize)
    {
        return OwnedPtr<DatagramBuffer>();
    }
    OwnedPtr<DatagramBuffer> plain(new DatagramBuffer(m_scrambler->Descramble(*received)));
    if (!VerifyCrc32(*plain))
    {
        ++m_blocked;
        return OwnedPtr<DatagramBuffer>();
    }
    return plain;
}

void TrennickSecurityDatagramConnection::RegisterStatistics(NetworkStatisticList& list)
{
    list.Add({BlockedDescriptor(), static_cast<float>(m_blocked)});
    m_inner->RegisterStatistics(list);
}
