#pragma once
// The sealed channel between the game and the lobby service over one byte stream, without I/O: bytes
// from the socket go in, messages come out; messages go in, bytes for the socket come out.
//
// Handshake, fixed sizes:
//   service -> game  128 bytes: ephemeral key-exchange key (32), nonce (32), the Ed25519 signature by
//                    the service's key of both (64);
//   game -> service  168 bytes: user id (8), the user's Ed25519 key (32), key-exchange key (32),
//                    protocol and build versions (4 + 4), the signature by the user's key of the
//                    nonce, both exchange keys, the versions, id and key (64); then the header of the
//                    game's sealed stream (24);
//   service -> game  24 bytes: the header of the service's sealed stream.
// Then frames each way: a big-endian u16 length of at most kMaxLobbyFrameSize and that many bytes,
// one sealed record of a sequence number (u64), the last number the sender received (u64), a flag
// byte (1: the message goes on in the next frame) and a piece of a message. A record that does not
// open (altered, replayed, reordered, another stream's), a length out of bounds, a bad signature, a
// wrong protocol version or a message longer than kMaxLobbyMessageSize is a fault: the channel reads
// nothing more.
//
// Resumption: the numbers run on across connections. Each connection's first record each way is
// numbered 0, a control message (the game's hello, the service's welcome or refusal) that is not
// kept; after it the channel reads nothing until its owner says whether the session goes on
// (Continue, with what the other side last received: what it missed is sealed again) or starts
// afresh (Begin). Every numbered record is kept until the other side's numbers say it arrived.

#include "Platform/AuthTicket.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

constexpr uint32_t kMaxLobbyFrameSize = 8192;
// A buffer emptied keeps at most this much room.
constexpr size_t kKeptCapacity = 64 * 1024;
constexpr uint32_t kServiceHelloSize = 128;
constexpr uint32_t kGameHelloSize = 168;
constexpr uint32_t kStreamHeaderSize = 24;

// What outlives one connection of a session.
struct ChannelSession
{
    uint64_t sent = 0;     // the last number sealed
    uint64_t received = 0; // the last number opened
    std::deque<std::pair<uint64_t, std::vector<uint8_t>>> kept; // numbered records not known to have arrived
    size_t keptBytes = 0;
    std::vector<uint8_t> partial; // a message whose last piece has not come
};

enum class ChannelFault
{
    None,
    BadSize,      // a frame length out of bounds
    BadSignature, // a hello whose signature does not check
    BadExchange,  // a key-exchange key the exchange refuses
    BadVersion,   // another protocol
    BadFrame,     // a sealed record that does not open or breaks the numbering
    Oversized,    // a message longer than allowed
};

class LobbyChannel
{
public:
    // The service's side: its hello is in Outgoing at once. False when the cryptography does not start.
    bool StartService(const TicketKeys& serviceKeys);
    // The game's side, which waits for the service's hello signed by the pinned key.
    bool StartGame(const TicketPublicKey& serviceKey, const TicketKeys& identity, uint64_t user, uint32_t build);

    void Receive(const uint8_t* data, size_t size);
    // The channel is open both ways (the game's messages may be queued before).
    bool IsOpen() const { return m_state == State::Open; }
    ChannelFault GetFault() const { return m_fault; }
    bool HasMessage() const { return !m_messages.empty(); }
    bool NextMessage(std::vector<uint8_t>& message);
    // Queued until the session is begun or continued; a message longer than kMaxLobbyMessageSize is
    // dropped (false).
    bool Send(const std::vector<uint8_t>& message);
    // The connection's control message, sealed first (a short message, within one frame).
    bool SendControl(const std::vector<uint8_t>& message);
    // The control message came: nothing more is read until Begin or Continue.
    bool AwaitsOwner() const { return m_awaitOwner; }
    void Begin();
    void Continue(ChannelSession session, uint64_t peerReceived);
    // Takes what outlives this connection (the channel then sends and reads nothing).
    ChannelSession TakeSession();
    // Forgets the messages not sealed yet (a session that ended while they waited).
    void DropPending() { m_pending.clear(); }
    uint64_t Received() const { return m_session.received; }
    size_t KeptBytes() const { return m_session.keptBytes; }

    const std::vector<uint8_t>& Outgoing() const { return m_output; }
    void Consumed(size_t size);

    // What the game's hello said (service side, once open).
    uint64_t PeerUser() const { return m_peerUser; }
    const TicketPublicKey& PeerKey() const { return m_peerKey; }
    uint32_t PeerBuild() const { return m_peerBuild; }

private:
    enum class State
    {
        Idle,
        AwaitServiceHello,
        AwaitGameHello,
        AwaitServiceHeader,
        Open,
        Failed
    };

    void Fail(ChannelFault fault);
    bool TakeServiceHello(const uint8_t* bytes);
    bool TakeGameHello(const uint8_t* bytes);
    bool TakeFrame(const uint8_t* sealed, size_t size);
    void SealPending();
    void Seal(uint64_t number, const uint8_t* record, size_t size);
    // Cuts the message into numbered records, kept in the session.
    static void Keep(ChannelSession& session, const std::vector<uint8_t>& message);
    void Acknowledged(uint64_t number);

    State m_state = State::Idle;
    ChannelFault m_fault = ChannelFault::None;
    bool m_pushReady = false;
    bool m_controlSent = false;
    bool m_controlReceived = false;
    bool m_awaitOwner = false;
    bool m_numbering = false;
    std::vector<uint8_t> m_input;
    std::vector<uint8_t> m_output;
    std::vector<uint8_t> m_control;
    std::deque<std::vector<uint8_t>> m_pending;
    std::deque<std::vector<uint8_t>> m_messages;
    ChannelSession m_session;

    TicketKeys m_signing;
    TicketPublicKey m_serviceKey = {};
    uint64_t m_user = 0;
    uint32_t m_build = 0;
    uint8_t m_kxPublic[crypto_kx_PUBLICKEYBYTES] = {};
    uint8_t m_kxSecret[crypto_kx_SECRETKEYBYTES] = {};
    uint8_t m_nonce[32] = {};
    uint8_t m_rx[crypto_kx_SESSIONKEYBYTES] = {};
    crypto_secretstream_xchacha20poly1305_state m_push;
    crypto_secretstream_xchacha20poly1305_state m_pull;

    uint64_t m_peerUser = 0;
    TicketPublicKey m_peerKey = {};
    uint32_t m_peerBuild = 0;
};
