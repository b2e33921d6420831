// The room-access messages between a game and the lobby service, byte for byte: vectors worked out
// by hand from the layout (type byte, then little-endian fields, texts as a u32 length and bytes).
#include "Platform/LobbyWire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

TEST(LobbyWire, JoinCarriesTheSecretAndThePlacesAndRemovalRequestsRead)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        LobbyMessage type;
        uint32_t tag;
        uint64_t lobby;
        uint64_t secret;
        uint64_t member;
        int32_t first;
        int32_t second;
    };
    const Case cases[] = {
        {"join with a secret",
         {0x03, 0x04, 0x03, 0x02, 0x01, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0x07, 0x00,
          0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
         LobbyMessage::Join, 0x01020304u, 0x0007A1B2C3D4E5F6ull, 0x1122334455667788ull, 0, 0, 0},
        {"places: two public, one private",
         {0x0F, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0x07, 0x00, 0x02, 0x01},
         LobbyMessage::SetPlaces, 0, 0x0007A1B2C3D4E5F6ull, 0, 0, 2, 1},
        {"the owner removes a member",
         {0x10, 0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0x07, 0x00, 0x11, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x01},
         LobbyMessage::RemoveMember, 0, 0x0007A1B2C3D4E5F6ull, 0, 0x0110000100000011ull, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LobbyRequest request;
        ASSERT_TRUE(ReadLobbyRequest(c.bytes.data(), c.bytes.size(), request));
        EXPECT_EQ(c.type, request.type);
        EXPECT_EQ(c.tag, request.tag);
        EXPECT_EQ(c.lobby, request.lobby);
        EXPECT_EQ(c.secret, request.secret);
        EXPECT_EQ(c.member, request.member);
        EXPECT_EQ(c.first, request.first);
        EXPECT_EQ(c.second, request.second);
        // A byte short or a byte over is not the message.
        EXPECT_FALSE(ReadLobbyRequest(c.bytes.data(), c.bytes.size() - 1, request));
        Bytes longer = c.bytes;
        longer.push_back(0);
        EXPECT_FALSE(ReadLobbyRequest(longer.data(), longer.size(), request));
    }
    // The game writes the join as the service reads it.
    WireWriter join(LobbyMessage::Join);
    join.U32(0x01020304u).U64(0x0007A1B2C3D4E5F6ull).U64(0x1122334455667788ull);
    EXPECT_EQ(cases[0].bytes, join.Get());
}

// Lobby 0x0007000000000009 owned by 0x0110000100000010, with 0x0110000100000011 in a private place,
// names "a" and "bc", one key "k" = "v", no ticket, service clock 5, one write seen, one public and
// one private place, secret 0x0102030405060708.
const Bytes kView = {
    0x43,                                           // LobbyState
    0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, // lobby
    0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x01, // owner
    0x03, 0x00, 0x00, 0x00,                         // capacity
    0x02, 0x00, 0x00, 0x00,                         // member count
    0x01,                                           // the recipient is a member
    0x02, 0x00, 0x00, 0x00,                         // two members follow
    0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x01, 0x01, 0x00, 0x00, 0x00, 0x61, 0x00,       // owner, "a", owner
    0x11, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x01, 0x02, 0x00, 0x00, 0x00, 0x62, 0x63, 0x02, // "bc", private
    0x01, 0x00, 0x00, 0x00,                                     // one key
    0x01, 0x00, 0x00, 0x00, 0x6B, 0x01, 0x00, 0x00, 0x00, 0x76, // "k" = "v"
    0x00, 0x00, 0x00, 0x00,                                     // no ticket
    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // service clock
    0x01, 0x00, 0x00, 0x00,                                     // writes seen
    0x01, 0x01,                                                 // public and private places
    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,             // secret
};
constexpr size_t kSecondPlace = 58;
constexpr size_t kPrivatePlaces = 90;

TEST(LobbyWire, ALobbyViewCarriesPlacesAndTheOwnersSecret)
{
    LobbyView view;
    view.lobby = 0x0007000000000009ull;
    view.owner = 0x0110000100000010ull;
    view.capacity = 3;
    view.memberCount = 2;
    view.recipientIsMember = true;
    view.members = {0x0110000100000010ull, 0x0110000100000011ull};
    view.memberNames = {"a", "bc"};
    view.memberPlaces = {LobbyPlace::Owner, LobbyPlace::Private};
    view.data = {{"k", "v"}};
    view.serviceNow = 5;
    view.writesSeen = 1;
    view.publicPlaces = 1;
    view.privatePlaces = 1;
    view.secret = 0x0102030405060708ull;
    EXPECT_EQ(kView, WriteLobbyView(view));

    LobbyView read;
    ASSERT_TRUE(ReadLobbyView(kView.data(), kView.size(), read));
    EXPECT_EQ(view.members, read.members);
    EXPECT_EQ(view.memberPlaces, read.memberPlaces);
    EXPECT_EQ(1u, read.publicPlaces);
    EXPECT_EQ(1u, read.privatePlaces);
    EXPECT_EQ(view.secret, read.secret);
    EXPECT_EQ(view.writesSeen, read.writesSeen);

    ASSERT_EQ(0x02, kView[kSecondPlace]);
    ASSERT_EQ(0x01, kView[kPrivatePlaces]);
    struct Bad
    {
        const char* name;
        size_t at;
        uint8_t value;
    };
    const Bad bad[] = {
        {"a place that is none of the three", kSecondPlace, 3},
        {"places for more than a room holds", kPrivatePlaces, 3},
    };
    for (const Bad& b : bad)
    {
        Bytes damaged = kView;
        damaged[b.at] = b.value;
        EXPECT_FALSE(ReadLobbyView(damaged.data(), damaged.size(), read)) << b.name;
    }
    EXPECT_FALSE(ReadLobbyView(kView.data(), kView.size() - 1, read)) << "the secret cut short";
}
} // namespace
