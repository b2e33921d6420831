#pragma once
// A room's traffic as the games put it on the wire, for the recorder's and the service's tests.

#include "net/MessageRouter.h"
#include "net/SteamDatagramConnection.h"
#include "online/GameSetup.h"
#include "online/SkillRating.h"

#include "Core/BitStream.h"
#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// A datagram as a member's stack puts it on the wire.
inline std::vector<uint8_t> RoomPacket(const NetMessage& message, uint64_t key)
{
    static MessageRouter router(OwnedPtr<MessageRegistry>(new MessageRegistry(SharedPtr<DatagramConnection>())));
    BitWriter writer;
    EXPECT_TRUE(router.GetRegistry().Encode(message, writer));
    const DataBlock checked = AppendCrc32(writer.GetData(), writer.ByteSize());
    const DataBlock scrambled = ByteScrambler::FromKey(key).Scramble(checked);
    std::vector<uint8_t> packet(SteamDatagramConnection::kTypeSize);
    for (uint32_t i = 0; i < SteamDatagramConnection::kTypeSize; ++i)
        packet[i] = static_cast<uint8_t>(SteamDatagramConnection::kDataPacket >> (8 * i));
    packet.insert(packet.end(), scrambled.GetData(), scrambled.GetData() + scrambled.GetSize());
    return packet;
}

// Match-start data: the users by seat (0 a computer), the turn order as seats.
inline Vector<uint8_t> StartData(int32_t gameType, std::initializer_list<uint64_t> seated,
                                 std::initializer_list<int32_t> turnOrder)
{
    GameSetup setup;
    setup.SetGameType(gameType);
    uint32_t seat = 0;
    for (uint64_t user : seated)
    {
        if (user == 0)
        {
            // Seated as a room seats its computers: with a player of no id.
            SharedPtr<GameSetupSlot> computer = CreateOccupiedSlot(static_cast<int32_t>(seat), 1, WideString(u"C"), 26);
            computer->SetKind(kSlotComputerBeginner);
            setup.SetSlot(seat++, computer);
            continue;
        }
        SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(static_cast<int32_t>(seat), 1, WideString(u"P"), 26);
        slot->SetKind(kSlotPublicOnline);
        slot->GetPlayer()->SetSteamId(user);
        slot->GetPlayer()->SetRatings(SkillRatings());
        setup.SetSlot(seat++, slot);
    }
    Vector<int32_t> order;
    for (int32_t turn : turnOrder)
        order.PushBack(turn);
    Vector<uint8_t> start;
    WriteMatchStartData(setup, order, 42, start);
    return start;
}
