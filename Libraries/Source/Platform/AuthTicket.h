#pragma once
// Session tickets: proof, signed by the issuer (the lobby service or the loopback twin), that the
// holder is in a lobby, until an expiry on the issuer's clock.
// The bytes, 105 in all: version 1; holder, lobby and expiry (milliseconds) as little-endian u64s;
// 16 random bytes; the Ed25519 signature of the 41 bytes before it.
// No audience field: the receiver checks the holder against the sender the packet is stamped with,
// so a ticket replayed by anyone else is refused.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

constexpr uint32_t kAuthTicketSize = 105;
constexpr uint32_t kTicketPublicKeySize = 32;
constexpr uint32_t kTicketSecretKeySize = 64;
// How long a ticket stays good after it is made.
constexpr uint64_t kAuthTicketLifetimeMilliseconds = 10 * 60 * 1000;

using TicketPublicKey = uint8_t[kTicketPublicKeySize];

struct AuthTicket
{
    uint64_t holder = 0;
    uint64_t lobby = 0;
    uint64_t expiry = 0;
    uint8_t nonce[16] = {};
};

struct TicketKeys
{
    uint8_t publicKey[kTicketPublicKeySize] = {};
    uint8_t secretKey[kTicketSecretKeySize] = {};
};

// A new key pair; false only when the cryptography library does not start.
bool MakeTicketKeys(TicketKeys& keys);
// Fills the nonce at random and writes the signed ticket.
void WriteAuthTicket(AuthTicket& ticket, const uint8_t (&secretKey)[kTicketSecretKeySize],
                     uint8_t (&out)[kAuthTicketSize]);
// Reads a ticket whatever its content; false for the wrong size or version.
bool ReadAuthTicket(const uint8_t* data, uint32_t length, AuthTicket& ticket);
// A BeginAuthSession answer: kAuthSessionOk only for a well-formed ticket signed with the key's
// pair, not expired at now, for this lobby (never 0) and held by holder.
int32_t CheckAuthTicket(const uint8_t* data, uint32_t length, const uint8_t (&publicKey)[kTicketPublicKeySize],
                        uint64_t holder, uint64_t lobby, uint64_t now);

// The tickets a platform handed out, by handle, and those their holders cancelled: a cancelled
// ticket is refused from then on, until it would have expired anyway.
class TicketLedger
{
public:
    // The most cancelled tickets kept; past it those expiring first go first.
    static constexpr size_t kMaxCancelled = 4096;

    // The ticket's bytes (kAuthTicketSize) are given out under handle.
    void Issue(uint32_t handle, const uint8_t* bytes);
    // Ends the handle: the ticket's bytes when no other handle holds them (the ticket is then to be
    // cancelled), else none.
    std::vector<uint8_t> Release(uint32_t handle);
    // False for what is not a ticket (its expiry cannot be read).
    bool Cancel(const uint8_t* bytes, uint32_t length, uint64_t now);
    bool IsCancelled(const uint8_t* bytes, uint32_t length) const;

private:
    std::map<uint32_t, std::vector<uint8_t>> m_issued;
    std::map<std::vector<uint8_t>, uint64_t> m_cancelled; // the bytes, their expiry
};
