#pragma once
// The loopback twin of the platform: several users in one process on one lobby core, one ticket
// issuer and one clock that only moves when told (Advance).
// Provides: everything a lobby service gives its users, delivered as the service would (notices and
// call results inside each user's RunCallbacks), and lost connections (Disconnect).
// Does not: lose, delay or reorder packets, or cross process boundaries.
// Used by tests and headless runs.

#include "Platform/Linux/LocalPlatformServices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class LoopbackNetwork : public PlatformHub
{
public:
    LoopbackNetwork();
    LoopbackNetwork(const LoopbackNetwork&) = delete;
    LoopbackNetwork& operator=(const LoopbackNetwork&) = delete;

    // The user's services, made on first use.
    LocalPlatformServices& AddUser(uint64_t user, const std::string& name = std::string());
    LocalPlatformServices* FindUser(uint64_t user) override;

    void Advance(uint64_t milliseconds) { m_now += milliseconds; }
    uint64_t NowMilliseconds() const override { return m_now; }
    // The user's connection is lost: out of its lobby, the others told so.
    void Disconnect(uint64_t user);
    // Every user's RunCallbacks, in id order.
    void RunCallbacks();

    LobbyCore& Lobbies() override { return m_lobbies; }
    void SignTicket(AuthTicket& ticket, uint8_t (&out)[kAuthTicketSize]) override;
    const TicketPublicKey& GetTicketPublicKey() const override { return m_keys.publicKey; }
    TicketLedger& CancelledTickets() override { return m_cancelled; }

    // Switches the lobbies' match draws on (LobbyCore.h), as the service has them: the owners'
    // packets are read by classify, which knows the game's network code.
    using PacketClassifier = std::function<OwnerPacket(const uint8_t* data, uint32_t length)>;
    void EnableMatchDraws(PacketClassifier classify);
    void ObservePacket(uint64_t lobby, uint64_t sender, const uint8_t* data, uint32_t length) override;

private:
    uint64_t m_now = 1000;
    TicketKeys m_keys;
    TicketLedger m_cancelled;
    LobbyCore m_lobbies;
    PacketClassifier m_classify;
    std::map<uint64_t, std::unique_ptr<LocalPlatformServices>> m_users;
};
