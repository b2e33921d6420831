/*
 * Writes, parses and checks fixed-size signed tickets, and remembers which were issued or
 * cancelled. WriteAuthTicket lays out version, ids and nonce and signs them; CheckAuthTicket reads
 * the same layout back through ReadAuthTicket, verifies the signature and then compares holder,
 * lobby and time. TicketLedger works on the raw bytes, keeping issued tickets by handle and
 * cancelled ones by their full contents with their expiry.
 */
#include "Platform/AuthTicket.h"

#include "Platform/PlatformServices.h"

#include <sodium.h>

#include <algorithm>

namespace
{
constexpr uint8_t kTicketVersion = 1;
// One version byte, three 8-byte ids and a 16-byte nonce give 41; the signature starts at that
// offset.
constexpr uint32_t kSignedSize = kAuthTicketSize - crypto_sign_BYTES;
static_assert(kSignedSize == 41, "version, three ids and the nonce");
static_assert(crypto_sign_PUBLICKEYBYTES == kTicketPublicKeySize && crypto_sign_SECRETKEYBYTES == kTicketSecretKeySize,
              "Ed25519 key sizes");

bool StartSodium()
{
    // The static runs sodium_init once; it returns 1 if the library was already started, hence >=
    // 0.
    static const bool started = sodium_init() >= 0;
    return started;
}

void PutTicketWord(uint8_t* out, uint64_t value)
{
    // Low byte first whatever the host's byte order: 0x0102 is stored as 2, 1, then six zeros.
    for (int i = 0; i < 8; ++i)
    {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetTicketWord(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
    {
        value = (value << 8) | in[i];
    }
    return value;
}
} // namespace

bool MakeTicketKeys(TicketKeys& keys)
{
    return StartSodium() && crypto_sign_keypair(keys.publicKey, keys.secretKey) == 0;
}

void WriteAuthTicket(AuthTicket& ticket, const uint8_t (&secretKey)[kTicketSecretKeySize],
                     uint8_t (&out)[kAuthTicketSize])
{
    StartSodium();
    // The nonce makes tickets with equal ids and expiry differ, and the caller gets it back in
    // ticket.
    randombytes_buf(ticket.nonce, sizeof ticket.nonce);
    out[0] = kTicketVersion;
    PutTicketWord(out + 1, ticket.holder);
    PutTicketWord(out + 9, ticket.lobby);
    PutTicketWord(out + 17, ticket.expiry);
    for (uint32_t i = 0; i < sizeof ticket.nonce; ++i)
    {
        out[25 + i] = ticket.nonce[i];
    }
    // Comes last because the signature covers all 41 bytes before it.
    crypto_sign_detached(out + kSignedSize, nullptr, out, kSignedSize, secretKey);
}

bool ReadAuthTicket(const uint8_t* data, uint32_t length, AuthTicket& ticket)
{
    // Checks only the shape, not the signature; on failure ticket is left untouched.
    if (data == nullptr || length != kAuthTicketSize || data[0] != kTicketVersion)
    {
        return false;
    }
    ticket.holder = GetTicketWord(data + 1);
    ticket.lobby = GetTicketWord(data + 9);
    ticket.expiry = GetTicketWord(data + 17);
    for (uint32_t i = 0; i < sizeof ticket.nonce; ++i)
    {
        ticket.nonce[i] = data[25 + i];
    }
    return true;
}

int32_t CheckAuthTicket(const uint8_t* data, uint32_t length, const uint8_t (&publicKey)[kTicketPublicKeySize],
                        uint64_t holder, uint64_t lobby, uint64_t now)
{
    AuthTicket ticket;
    if (data != nullptr && length == kAuthTicketSize && data[0] != kTicketVersion)
    {
        return kAuthSessionInvalidVersion;
    }
    // The length test must come first, as verification reads the full ticket.
    if (!ReadAuthTicket(data, length, ticket) || !StartSodium() ||
        crypto_sign_verify_detached(data + kSignedSize, data, kSignedSize, publicKey) != 0 || ticket.holder != holder)
    {
        return kAuthSessionInvalidTicket;
    }
    // Lobby 0 never matches, even when the ticket also carries 0.
    if (lobby == 0 || ticket.lobby != lobby)
    {
        return kAuthSessionOtherLobby;
    }
    // Expiry is exclusive: with expiry 100, a ticket passes at 99 and fails at 100.
    return now >= ticket.expiry ? kAuthSessionExpired : kAuthSessionOk;
}

void TicketLedger::Issue(uint32_t handle, const uint8_t* bytes)
{
    m_issued[handle].assign(bytes, bytes + kAuthTicketSize);
}

// Returns the bytes only when the last handle holding them goes; an unknown handle, or bytes still
// held under another, gives an empty vector.
std::vector<uint8_t> TicketLedger::Release(uint32_t handle)
{
    const auto found = m_issued.find(handle);
    if (found == m_issued.end())
        return {};
    std::vector<uint8_t> bytes = std::move(found->second);
    m_issued.erase(found);
    for (const auto& [other, held] : m_issued)
    {
        if (held == bytes)
            return {};
    }
    return bytes;
}

bool TicketLedger::Cancel(const uint8_t* bytes, uint32_t length, uint64_t now)
{
    AuthTicket ticket;
    if (!ReadAuthTicket(bytes, length, ticket))
        return false;
    // Expired entries can go, since CheckAuthTicket refuses those tickets by time anyway.
    std::erase_if(m_cancelled, [now](const auto& cancelled) { return cancelled.second <= now; });
    // If the list is still full, the entry closest to expiry makes room.
    while (m_cancelled.size() >= kMaxCancelled)
    {
        m_cancelled.erase(std::min_element(m_cancelled.begin(), m_cancelled.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    m_cancelled[std::vector<uint8_t>(bytes, bytes + length)] = ticket.expiry;
    return true;
}

bool TicketLedger::IsCancelled(const uint8_t* bytes, uint32_t length) const
{
    return bytes != nullptr && m_cancelled.count(std::vector<uint8_t>(bytes, bytes + length)) != 0;
}
