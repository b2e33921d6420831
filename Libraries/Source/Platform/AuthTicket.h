#pragma once
// Session tickets: proof, signed by the issuer (the lobby service or the loopback twin), that the
// holder is in a lobby, until an expiry on the issuer's clock.
// The bytes, 105 in all: version 1; holder, lobby and expiry (milliseconds) as little-endian u64s;
// 16 random bytes; the Ed25519 signature of the 41 bytes before it.
// No audience field: the receiver checks the holder against the sender the packet is stamped with,
// so a ticket replayed by anyone else is refused.

#include <cstdint>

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
