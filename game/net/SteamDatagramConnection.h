#pragma once
// The innermost layer of a member's stack: datagrams as the platform's peer packets, and the
// member's identity proved by session tickets. Each side sends its own ticket as its first packet
// and hands the member's to the platform to check.
//
// Every packet: a 4-byte little-endian type, then its payload.
//   1000  the sender's ticket (at most kTicketBufferSize bytes)
//   1001  one datagram of the layer above, unchanged
// Packets are read from the endpoint's per-sender queues (SteamPacketQueues), one per Receive.
// A member's data waits while its ticket is being checked (or has not come yet), up to
// kMaxHeldPackets datagrams, and is dropped once the ticket is refused: nothing from a member that
// has not proved who it is goes up the stack.

#include "net/DatagramConnection.h"

#include "Platform/PlatformServices.h"
#include "Platform/SteamPacketQueues.h"

#include <cstdint>
#include <deque>

class SteamDatagramConnection final : public DatagramConnection
{
public:
    static constexpr uint32_t kTicketPacket = 1000;
    static constexpr uint32_t kDataPacket = 1001;
    static constexpr uint32_t kTypeSize = 4;
    static constexpr uint32_t kHeaderOverhead = 28;
    static constexpr uint32_t kTicketBufferSize = 1024;
    static constexpr float kAuthenticationTimeoutSeconds = 30.0f;
    // As many as the member's queue in the store holds.
    static constexpr uint32_t kMaxHeldPackets = SteamPacketQueues::kMaximumQueuedPackets;

    enum class AuthState
    {
        Pending,
        Accepted,
        Failed
    };

    // Sends the local user's ticket to the member at once. The services and the store outlive the
    // connection.
    SteamDatagramConnection(uint64_t member, SteamPacketQueues& store, PlatformServices& services,
                            StopwatchSource& stopwatches);
    ~SteamDatagramConnection() override;
    SteamDatagramConnection(const SteamDatagramConnection&) = delete;
    SteamDatagramConnection& operator=(const SteamDatagramConnection&) = delete;

    uint32_t GetHeaderOverhead() const override { return kHeaderOverhead; }
    bool IsReliable() const override { return true; }
    // False once the ticket is refused, or while no ticket has come 30 seconds after construction.
    bool IsConnected() override;
    void Send(const DatagramBuffer& datagram) override;
    OwnedPtr<DatagramBuffer> Receive() override;
    void RegisterStatistics(NetworkStatisticList& list) override;

    // Frames and sends one packet; counted whatever the platform answers.
    void SendTyped(uint32_t type, const uint8_t* data, uint32_t length);

    AuthState GetAuthState() const { return m_state; }

private:
    void OnSessionRequest(const PlatformEvent& event);
    void OnAuthTicketResponse(const PlatformEvent& event);
    // Takes and counts the member's next packet; a data payload is kept in m_held (dropped when that
    // is full).
    void TakePacket();

    uint32_t m_sentPackets = 0;
    uint32_t m_receivedPackets = 0;
    uint32_t m_sentBytes = 0;
    uint32_t m_receivedBytes = 0;
    uint64_t m_member;
    PlatformServices& m_services;
    uint32_t m_sessionRequestRegistration = 0;
    uint32_t m_ticketResponseRegistration = 0;
    SteamPacketQueues& m_store;
    AuthState m_state = AuthState::Pending;
    uint8_t m_ticket[kTicketBufferSize] = {};
    uint32_t m_ticketLength = 0;
    uint32_t m_ticketHandle = 0;
    bool m_memberTicketSeen = false;
    OwnedPtr<Timer> m_stopwatch;
    // Data payloads taken, in order, not yet handed up: only while the ticket is pending do more
    // than one wait here.
    std::deque<DatagramBuffer> m_held;
};
