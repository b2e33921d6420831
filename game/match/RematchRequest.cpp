/*
 * Encodes a rematch request and, on receipt, checks it against the sender's id before looking up
 * that sender's seat, so a bad payload never reaches the player search.
 */
#include "match/RematchRequest.h"

#include "Core/ByteReader.h"
#include "model/MatchSession.h"
#include "model/Player.h"

bool ReadRematchRequest(uint64_t sender, ByteReader& payload)
{
    uint64_t named = 0;
    // The length test comes first, so a payload of the wrong size is refused without being read.
    return payload.Remaining() == kRematchRequestSize && payload.ReadUInt64(named) && named == sender;
}

int32_t FindRematchRequester(const MatchSession& session, uint64_t sender, ByteReader& payload)
{
    if (!ReadRematchRequest(sender, payload))
    {
        return -1;
    }
    for (uint32_t i = 0; i < session.GetNumPlayers(); ++i)
    {
        const Player* player = session.GetPlayer(i);
        if (player != nullptr && !player->IsComputer() && !player->HasLeft() && player->GetNetworkId() == sender)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void WriteRematchRequest(uint64_t id, uint8_t (&bytes)[kRematchRequestSize])
{
    for (size_t i = 0; i < kRematchRequestSize; ++i)
    {
        // Lowest byte first: id 0x0102 gives 02, 01, then six zero bytes.
        bytes[i] = static_cast<uint8_t>(id >> (8 * i));
    }
}
