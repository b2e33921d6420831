#pragma once
// The layer that checks and obscures datagrams: out, the datagram, its CRC-32 (least significant
// byte first), all scrambled with the network key; in, descrambled and passed up without the CRC
// only when it matches. A damaged datagram, or one from a peer with another key, is blocked and
// counted. The key only obscures: peers' packets travel in the platform's sealed streams.

#include "net/DatagramConnection.h"

#include "Core/ByteScrambler.h"

#include <cstdint>

class TrennickSecurityDatagramConnection final : public DatagramConnection
{
public:
    static constexpr uint32_t kTrailerSize = 4;

    TrennickSecurityDatagramConnection(SharedPtr<DatagramConnection> inner, uint64_t key);

    uint32_t GetHeaderOverhead() const override { return m_inner->GetHeaderOverhead() + kTrailerSize; }
    bool IsReliable() const override { return m_inner->IsReliable(); }
    bool IsConnected() override { return m_inner->IsConnected(); }
    void Send(const DatagramBuffer& datagram) override;
    OwnedPtr<DatagramBuffer> Receive() override;
    void RegisterStatistics(NetworkStatisticList& list) override;

    uint64_t GetKey() const { return m_key; }
    void SetKey(uint64_t key);
    uint32_t GetBlockedCount() const { return m_blocked; }

private:
    SharedPtr<DatagramConnection> m_inner;
    uint32_t m_blocked = 0;
    uint64_t m_key = 0;
    OwnedPtr<ByteScrambler> m_scrambler;
};
