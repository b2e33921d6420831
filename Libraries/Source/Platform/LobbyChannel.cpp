/*
 * Turns a byte stream into sealed, numbered messages and back, holding the state of one connection
 * in memory. Receive collects bytes and hands each complete hello, header or frame to its Take
 * method; replies and sealed frames gather in m_output until the owner reports them written
 * through Consumed. The first message each way is a control message, after which reading stops
 * until the owner calls Begin or Continue. Numbered records stay in m_session until the peer
 * confirms them, so TakeSession can carry them to a later connection's Continue.
 */
#include "Platform/LobbyChannel.h"

#include "Platform/LobbyWire.h"

#include <algorithm>
#include <cstring>

namespace
{
// The two contexts differ so that a signature made for one hello cannot serve as the other. They
// are signed with their closing zero byte, and both sides need the same text or no signature
// checks.
constexpr char kServiceContext[] = "vellmoor lobby service 1";
constexpr char kGameContext[] = "vellmoor lobby game 1";
constexpr size_t kRecordHeader = 17; // sequence number, the last received and the flag
// The room left for message bytes in the largest frame: 8192 - 17 - 17 = 8158. The two bytes of
// the frame's length are not counted in it.
constexpr size_t kPieceSize = kMaxLobbyFrameSize - crypto_secretstream_xchacha20poly1305_ABYTES - kRecordHeader;

// Lowest byte first, unlike the frame length: 0x0102 is stored as 2, 1, 0, 0.
void PutU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PutU64(uint8_t* at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetU64(const uint8_t* at)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
    {
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    }
    return value;
}

uint32_t GetU32(const uint8_t* at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    }
    return value;
}

// What the game signs: its context, the nonce, both exchange keys, the versions, its id and key.
std::vector<uint8_t> GameSigned(const uint8_t* nonce, const uint8_t* serviceKx, const uint8_t* hello)
{
    // Both sides build this text themselves, so order and sizes must match exactly. The service's
    // fresh nonce and exchange key in it make a hello recorded on an earlier connection fail here.
    std::vector<uint8_t> text(kGameContext, kGameContext + sizeof kGameContext);
    text.insert(text.end(), nonce, nonce + 32);
    text.insert(text.end(), serviceKx, serviceKx + crypto_kx_PUBLICKEYBYTES);
    // The 80 bytes of the hello that stand before its signature.
    text.insert(text.end(), hello, hello + 8 + 32 + 32 + 4 + 4);
    return text;
}
} // namespace

void LobbyChannel::Fail(ChannelFault fault)
{
    // The first fault is the one kept. Unread input and undelivered messages go, but m_output and
    // m_session stay, so the owner can still take the session.
    if (m_state != State::Failed)
    {
        m_fault = fault;
        m_state = State::Failed;
        m_messages.clear();
        m_input.clear();
    }
}

bool LobbyChannel::StartService(const TicketKeys& serviceKeys)
{
    // sodium_init returns 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0)
    {
        return false;
    }
    m_signing = serviceKeys;
    // A new exchange key and nonce for each start give each connection its own session keys.
    crypto_kx_keypair(m_kxPublic, m_kxSecret);
    randombytes_buf(m_nonce, sizeof m_nonce);
    std::vector<uint8_t> text(kServiceContext, kServiceContext + sizeof kServiceContext);
    text.insert(text.end(), m_kxPublic, m_kxPublic + sizeof m_kxPublic);
    text.insert(text.end(), m_nonce, m_nonce + sizeof m_nonce);
    uint8_t signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, text.data(), text.size(), m_signing.secretKey);
    // The order key, nonce, signature at offsets 0, 32 and 64 is what TakeServiceHello reads.
    m_output.insert(m_output.end(), m_kxPublic, m_kxPublic + sizeof m_kxPublic);
    m_output.insert(m_output.end(), m_nonce, m_nonce + sizeof m_nonce);
    m_output.insert(m_output.end(), signature, signature + sizeof signature);
    m_state = State::AwaitGameHello;
    return true;
}

// Puts nothing in m_output: the game's hello has to sign the service's nonce, so it waits for that
// to arrive.
bool LobbyChannel::StartGame(const TicketPublicKey& serviceKey, const TicketKeys& identity, uint64_t user,
                             uint32_t build)
{
    if (sodium_init() < 0)
    {
        return false;
    }
    std::memcpy(m_serviceKey, serviceKey, sizeof m_serviceKey);
    m_signing = identity;
    m_user = user;
    m_build = build;
    crypto_kx_keypair(m_kxPublic, m_kxSecret);
    m_state = State::AwaitServiceHello;
    return true;
}

bool LobbyChannel::TakeServiceHello(const uint8_t* bytes)
{
    std::vector<uint8_t> text(kServiceContext, kServiceContext + sizeof kServiceContext);
    text.insert(text.end(), bytes, bytes + 64);
    // Checked against the pinned key before any of the bytes are used.
    if (crypto_sign_verify_detached(bytes + 64, text.data(), text.size(), m_serviceKey) != 0)
    {
        Fail(ChannelFault::BadSignature);
        return false;
    }
    const uint8_t* serviceKx = bytes;
    uint8_t tx[crypto_kx_SESSIONKEYBYTES];
    // m_rx is kept because the service's stream header, needed to open its frames, comes later; tx
    // is used up in this call.
    if (crypto_kx_client_session_keys(m_rx, tx, m_kxPublic, m_kxSecret, serviceKx) != 0)
    {
        Fail(ChannelFault::BadExchange);
        return false;
    }
    uint8_t hello[kGameHelloSize];
    // Offsets in the hello: user 0, signing key 8, exchange key 40, protocol 72, build 76,
    // signature 80, stream header 144, end 168. TakeGameHello reads the same ones.
    PutU64(hello, m_user);
    std::memcpy(hello + 8, m_signing.publicKey, 32);
    std::memcpy(hello + 40, m_kxPublic, 32);
    PutU32(hello + 72, kLobbyProtocolVersion);
    PutU32(hello + 76, m_build);
    const std::vector<uint8_t> signedText = GameSigned(bytes + 32, serviceKx, hello);
    crypto_sign_detached(hello + 80, nullptr, signedText.data(), signedText.size(), m_signing.secretKey);
    crypto_secretstream_xchacha20poly1305_init_push(&m_push, hello + 144, tx);
    sodium_memzero(tx, sizeof tx);
    m_output.insert(m_output.end(), hello, hello + sizeof hello);
    m_pushReady = true;
    m_state = State::AwaitServiceHeader;
    // Runs after the hello is in m_output, so a waiting control message follows it at once,
    // without another round trip.
    SealPending();
    return true;
}

bool LobbyChannel::TakeGameHello(const uint8_t* hello)
{
    // These fields are filled before the signature is checked, so they mean something only once
    // the channel is open.
    m_peerUser = GetU64(hello);
    std::memcpy(m_peerKey, hello + 8, 32);
    const uint8_t* gameKx = hello + 40;
    const uint32_t protocol = GetU32(hello + 72);
    m_peerBuild = GetU32(hello + 76);
    const std::vector<uint8_t> signedText = GameSigned(m_nonce, m_kxPublic, hello);
    // The key comes from the hello itself: this proves that the game holds its secret half.
    // Whether the key belongs to m_peerUser is not decided here.
    if (crypto_sign_verify_detached(hello + 80, signedText.data(), signedText.size(), m_peerKey) != 0)
    {
        Fail(ChannelFault::BadSignature);
        return false;
    }
    // Tested after the signature, so BadVersion is reported only for a hello that was truly signed
    // with those versions.
    if (protocol != kLobbyProtocolVersion)
    {
        Fail(ChannelFault::BadVersion);
        return false;
    }
    uint8_t rx[crypto_kx_SESSIONKEYBYTES];
    uint8_t tx[crypto_kx_SESSIONKEYBYTES];
    // User id 0 is refused as well, and reported as BadExchange.
    if (m_peerUser == 0 || crypto_kx_server_session_keys(rx, tx, m_kxPublic, m_kxSecret, gameKx) != 0)
    {
        Fail(ChannelFault::BadExchange);
        return false;
    }
    if (crypto_secretstream_xchacha20poly1305_init_pull(&m_pull, hello + 144, rx) != 0)
    {
        Fail(ChannelFault::BadFrame);
        return false;
    }
    uint8_t header[kStreamHeaderSize];
    crypto_secretstream_xchacha20poly1305_init_push(&m_push, header, tx);
    sodium_memzero(rx, sizeof rx);
    sodium_memzero(tx, sizeof tx);
    m_output.insert(m_output.end(), header, header + sizeof header);
    m_pushReady = true;
    // The game's stream header came within its hello, so the service is open at once, while the
    // game still waits for the header written above.
    m_state = State::Open;
    SealPending();
    return true;
}

// The caller has limited size to kMaxLobbyFrameSize, so the opened record fits the buffer. Opening
// also advances the stream state, which is why a frame that is repeated or out of order does not
// open.
bool LobbyChannel::TakeFrame(const uint8_t* sealed, size_t size)
{
    uint8_t record[kMaxLobbyFrameSize];
    unsigned long long length = 0;
    unsigned char tag = 0;
    if (crypto_secretstream_xchacha20poly1305_pull(&m_pull, record, &length, &tag, sealed, size, nullptr, 0) != 0 ||
        tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE || length < kRecordHeader || record[16] > 1)
    {
        Fail(ChannelFault::BadFrame);
        return false;
    }
    const uint64_t number = GetU64(record);
    const uint8_t* piece = record + kRecordHeader;
    const size_t pieceSize = length - kRecordHeader;
    if (!m_controlReceived)
    {
        // The connection's control message: first, numbered 0, whole.
        if (number != 0 || record[16] != 0 || pieceSize == 0)
        {
            Fail(ChannelFault::BadFrame);
            return false;
        }
        m_controlReceived = true;
        // Stops the loop in Receive after this frame. Later frames must be checked against the
        // right session's numbers, and only the owner can say which session that is.
        m_awaitOwner = true;
        m_messages.emplace_back(piece, piece + pieceSize);
        return true;
    }
    // Numbers may neither skip nor repeat: after 5 only 6 will do. The peer also cannot confirm a
    // number that was never given out.
    if (number != m_session.received + 1 || GetU64(record + 8) > m_session.sent)
    {
        Fail(ChannelFault::BadFrame);
        return false;
    }
    m_session.received = number;
    Acknowledged(GetU64(record + 8));
    // Measured over all the pieces so far, so a message cannot grow past the limit through many
    // small frames.
    if (m_session.partial.size() + pieceSize > kMaxLobbyMessageSize)
    {
        Fail(ChannelFault::Oversized);
        return false;
    }
    m_session.partial.insert(m_session.partial.end(), piece, piece + pieceSize);
    if (record[16] == 0)
    {
        // An empty message is a fault, as Send never lets one out.
        if (m_session.partial.empty())
        {
            Fail(ChannelFault::BadFrame);
            return false;
        }
        m_messages.push_back(std::move(m_session.partial));
        // A moved-from vector has no promised content, so it is emptied before the next message's
        // pieces are added.
        m_session.partial.clear();
    }
    return true;
}

// A number confirms every record up to it. The records are kept in rising order, so taking from
// the front is enough: with 4, 5 and 6 kept, a 5 leaves only 6.
void LobbyChannel::Acknowledged(uint64_t number)
{
    while (!m_session.kept.empty() && m_session.kept.front().first <= number)
    {
        m_session.keptBytes -= m_session.kept.front().second.size();
        m_session.kept.pop_front();
    }
}

// Bytes may arrive cut at any place. Each pass needs one complete item; when it is not there yet,
// the loop ends and the rest waits in m_input for the next call.
void LobbyChannel::Receive(const uint8_t* data, size_t size)
{
    if (m_state == State::Failed || m_state == State::Idle)
    {
        return;
    }
    m_input.insert(m_input.end(), data, data + size);
    size_t at = 0;
    // While the owner is awaited, further bytes are stored but not read.
    while (m_state != State::Failed && !m_awaitOwner)
    {
        const size_t left = m_input.size() - at;
        const uint8_t* here = m_input.data() + at;
        if (m_state == State::AwaitServiceHello)
        {
            if (left < kServiceHelloSize || !TakeServiceHello(here))
                break;
            at += kServiceHelloSize;
        }
        else if (m_state == State::AwaitGameHello)
        {
            if (left < kGameHelloSize || !TakeGameHello(here))
                break;
            at += kGameHelloSize;
        }
        else if (m_state == State::AwaitServiceHeader)
        {
            if (left < kStreamHeaderSize)
                break;
            uint8_t key[crypto_kx_SESSIONKEYBYTES];
            std::memcpy(key, m_rx, sizeof key);
            if (crypto_secretstream_xchacha20poly1305_init_pull(&m_pull, here, key) != 0)
            {
                Fail(ChannelFault::BadFrame);
                break;
            }
            sodium_memzero(key, sizeof key);
            at += kStreamHeaderSize;
            m_state = State::Open;
        }
        else
        {
            if (left < 2)
                break;
            // Highest byte first: 1 and 44 make 300. The smallest length allowed is 34, a record
            // header and the seal with an empty piece.
            const size_t length = (static_cast<size_t>(here[0]) << 8) | here[1];
            if (length > kMaxLobbyFrameSize ||
                length < crypto_secretstream_xchacha20poly1305_ABYTES + kRecordHeader)
            {
                Fail(ChannelFault::BadSize);
                break;
            }
            // The bounds were tested first, so a bad length fails at once instead of waiting for
            // bytes that may never come.
            if (left < 2 + length || !TakeFrame(here + 2, length))
                break;
            at += 2 + length;
        }
    }
    // After a fault m_input is already empty and at no longer fits it.
    if (m_state != State::Failed)
    {
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(at));
        if (m_input.empty() && m_input.capacity() > kKeptCapacity)
        {
            std::vector<uint8_t>().swap(m_input);
        }
    }
}

bool LobbyChannel::NextMessage(std::vector<uint8_t>& message)
{
    if (m_messages.empty())
    {
        return false;
    }
    // Messages come out in the order of arrival, the control message first.
    message = std::move(m_messages.front());
    m_messages.pop_front();
    return true;
}

bool LobbyChannel::Send(const std::vector<uint8_t>& message)
{
    if (message.empty() || message.size() > kMaxLobbyMessageSize || m_state == State::Failed)
    {
        return false;
    }
    // True means queued, not arrived. Before the handshake and the owner's decision, the message
    // waits here without a number.
    m_pending.push_back(message);
    SealPending();
    return true;
}

bool LobbyChannel::SendControl(const std::vector<uint8_t>& message)
{
    // Once per channel, and at most one piece long, because the receiver refuses a control message
    // that goes on in another frame.
    if (message.empty() || message.size() > kPieceSize || m_controlSent || m_state == State::Failed)
    {
        return false;
    }
    m_control = message;
    m_controlSent = true;
    SealPending();
    return true;
}

// The record is the flag byte and the piece; the two numbers are put before it here. A record
// sealed again thus carries the newest received number. There is no frame for a confirmation
// alone, so the peer hears of it only with the next record.
void LobbyChannel::Seal(uint64_t number, const uint8_t* record, size_t size)
{
    uint8_t header[kMaxLobbyFrameSize];
    PutU64(header, number);
    PutU64(header + 8, m_session.received);
    std::memcpy(header + 16, record, size);
    // A piece of 100 bytes makes a record of 101 and a sealed size of 16 + 101 + 17 = 134, written
    // as 0, 134.
    const size_t sealed = 16 + size + crypto_secretstream_xchacha20poly1305_ABYTES;
    const size_t start = m_output.size();
    m_output.resize(start + 2 + sealed);
    m_output[start] = static_cast<uint8_t>(sealed >> 8);
    m_output[start + 1] = static_cast<uint8_t>(sealed);
    // Each push advances the stream, so frames must leave in the order in which they were sealed.
    crypto_secretstream_xchacha20poly1305_push(&m_push, m_output.data() + start + 2, nullptr, header, 16 + size,
                                               nullptr, 0, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
}

// May be called at any point: it seals what the state allows and leaves the rest queued. The
// control message needs only the push stream; numbered messages also need Begin and a control
// message before them.
void LobbyChannel::SealPending()
{
    if (!m_pushReady)
    {
        return;
    }
    if (!m_control.empty())
    {
        std::vector<uint8_t> record(1, 0);
        record.insert(record.end(), m_control.begin(), m_control.end());
        Seal(0, record.data(), record.size());
        m_control.clear();
    }
    if (!m_numbering || !m_controlSent)
    {
        return;
    }
    for (const std::vector<uint8_t>& message : m_pending)
    {
        // Records before this index were sealed earlier, so only those that Keep adds now are
        // sent.
        const size_t first = m_session.kept.size();
        Keep(m_session, message);
        for (size_t i = first; i < m_session.kept.size(); ++i)
        {
            Seal(m_session.kept[i].first, m_session.kept[i].second.data(), m_session.kept[i].second.size());
        }
    }
    m_pending.clear();
}

// A message of 10000 bytes becomes a piece of 8158 with flag 1 and one of 1842 with flag 0, under
// two successive numbers. keptBytes grows by 10002, as it counts the flag bytes too.
void LobbyChannel::Keep(ChannelSession& session, const std::vector<uint8_t>& message)
{
    for (size_t at = 0; at < message.size();)
    {
        const size_t piece = std::min(kPieceSize, message.size() - at);
        std::vector<uint8_t> record(1 + piece);
        record[0] = at + piece < message.size() ? 1 : 0;
        std::memcpy(record.data() + 1, message.data() + at, piece);
        session.keptBytes += record.size();
        session.kept.emplace_back(++session.sent, std::move(record));
        at += piece;
    }
}

void LobbyChannel::Begin()
{
    // Must be cleared before Receive below, or its loop would not run.
    m_awaitOwner = false;
    m_numbering = true;
    SealPending();
    // Reads the frames that arrived behind the control message; without this they would lie there
    // until more bytes came.
    Receive(nullptr, 0);
}

// SendControl has to come first: the kept records are sealed at once, and the peer takes nothing
// numbered before the control message.
void LobbyChannel::Continue(ChannelSession session, uint64_t peerReceived)
{
    m_session = std::move(session);
    // Drops what did arrive before the old connection ended, so that it is not sent twice.
    Acknowledged(peerReceived);
    // What the other side missed goes again, under its own numbers.
    for (const auto& [number, record] : m_session.kept)
    {
        if (m_pushReady)
        {
            Seal(number, record.data(), record.size());
        }
    }
    // Called last, so messages still pending are numbered and sealed after the repeated records.
    Begin();
}

ChannelSession LobbyChannel::TakeSession()
{
    ChannelSession session = std::move(m_session);
    // Moving copies the plain counters and leaves the old values behind; this sets them back to 0.
    m_session = ChannelSession();
    // Messages not sealed yet are kept too, as records of their own.
    for (const std::vector<uint8_t>& message : m_pending)
    {
        Keep(session, message);
    }
    m_pending.clear();
    // Set directly and not through Fail, so GetFault keeps what it had: None when the connection
    // ended without a fault.
    m_state = State::Failed;
    return session;
}

void LobbyChannel::Consumed(size_t size)
{
    // Takes the number of bytes the socket accepted; a larger one just empties the buffer.
    // Pointers into Outgoing() are no longer valid afterwards.
    m_output.erase(m_output.begin(), m_output.begin() + static_cast<std::ptrdiff_t>(std::min(size, m_output.size())));
    // A backlog drained gives its room back: a service holds many connections.
    if (m_output.empty() && m_output.capacity() > kKeptCapacity)
    {
        std::vector<uint8_t>().swap(m_output);
    }
}
