/*
 * Tells from one raw platform packet whether it starts a ranked match or ends a match. It undoes
 * the sending layers in turn: packet type, scrambling, checksum, then message decoding. A packet
 * that fails a step is reported as Other, the same as a message of no interest.
 */
#include "net/RoomDatagram.h"

#include "Core/BitStream.h"
#include "Core/ByteReader.h"
#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"
#include "net/MessageRouter.h"
#include "net/ProtocolMessages.h"
#include "net/SteamDatagramConnection.h"
#include "online/GameSetup.h"

OwnerPacket ClassifyOwnerPacket(uint64_t networkKey, const uint8_t* data, size_t size)
{
    constexpr uint32_t kType = SteamDatagramConnection::kTypeSize;
    // Room for the type and a 4-byte CRC is the least that can be checked; the upper bound keeps
    // the 32-bit size cast below exact.
    if (data == nullptr || size < kType + 4 || size > UINT32_MAX)
    {
        return OwnerPacket::Other;
    }
    uint32_t type = 0;
    for (uint32_t i = 0; i < kType; ++i)
    {
        type |= static_cast<uint32_t>(data[i]) << (8 * i);
    }
    if (type != SteamDatagramConnection::kDataPacket)
    {
        return OwnerPacket::Other;
    }
    // Descrambled first, because the checksum is verified over the plain bytes.
    DataBlock plain =
        ByteScrambler::FromKey(networkKey).Descramble(data + kType, static_cast<uint32_t>(size - kType));
    if (!VerifyCrc32(plain))
    {
        return OwnerPacket::Other;
    }
    // The router registers the room's message types in their order.
    static const MessageRouter router(
        OwnedPtr<MessageRegistry>(new MessageRegistry(SharedPtr<DatagramConnection>())));
    BitReader reader(plain.GetData(), plain.GetSize() * 8);
    // The router has a null connection and serves only for its registry, so it is built once and
    // kept.
    const OwnedPtr<NetMessage> message = router.GetRegistry().Decode(reader);
    if (!message)
    {
        return OwnerPacket::Other;
    }
    if (message->GetTypeId() == MatchEndMessage::TypeId())
    {
        return OwnerPacket::MatchEnd;
    }
    if (message->GetTypeId() != MatchStartMessage::TypeId())
    {
        return OwnerPacket::Other;
    }
    // The cast relies on the type id test just above.
    const Vector<uint8_t>& start = static_cast<const MatchStartMessage&>(*message).GetData();
    ByteReader startReader(start.Begin(), start.Size());
    GameSetup setup;
    Vector<int32_t> order;
    uint64_t seed = 0;
    // The game type is looked at only once the start data has parsed. The order and seed are read
    // but not used.
    return ReadMatchStartData(startReader, setup, order, seed) && setup.GetGameType() == 1
               ? OwnerPacket::RankedMatchStart
               : OwnerPacket::Other;
}
