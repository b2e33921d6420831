// Bytes a peer may send into the sealed channel: the first input byte picks the side and the stage
// (a hello to either side, or frames after a good handshake); the rest is what arrives, in pieces.
#include "Platform/LobbyChannel.h"
#include "Platform/LobbyWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const TicketKeys& Keys(int which)
{
    static TicketKeys keys[2];
    static bool made = MakeTicketKeys(keys[0]) && MakeTicketKeys(keys[1]);
    if (!made)
    {
        std::abort();
    }
    return keys[which];
}

// Moves what one side has written to the other.
void Deliver(LobbyChannel& from, LobbyChannel& to)
{
    to.Receive(from.Outgoing().data(), from.Outgoing().size());
    from.Consumed(from.Outgoing().size());
}

void Feed(LobbyChannel& channel, const uint8_t* data, size_t size, size_t piece)
{
    for (size_t at = 0; at < size; at += piece)
    {
        channel.Receive(data + at, size - at < piece ? size - at : piece);
        std::vector<uint8_t> message;
        while (channel.NextMessage(message))
        {
            if (message.empty() || message.size() > kMaxLobbyMessageSize)
            {
                std::abort();
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    const uint8_t mode = data[0];
    const size_t piece = 1 + (mode >> 2);
    ++data;
    --size;
    LobbyChannel service;
    LobbyChannel game;
    service.StartService(Keys(0));
    game.StartGame(Keys(0).publicKey, Keys(1), 42, 1);
    switch (mode & 3)
    {
    case 0:
        Feed(service, data, size, piece);
        break;
    case 1:
        Feed(game, data, size, piece);
        break;
    default:
        // A good handshake and control messages, then the input as frames to one side.
        game.SendControl({1});
        Deliver(service, game);
        Deliver(game, service);
        service.SendControl({64});
        Deliver(service, game);
        if (!service.IsOpen() || !game.IsOpen() || !service.AwaitsOwner() || !game.AwaitsOwner())
        {
            std::abort();
        }
        std::vector<uint8_t> control;
        service.NextMessage(control);
        game.NextMessage(control);
        service.Begin();
        game.Begin();
        Feed((mode & 3) == 2 ? service : game, data, size, piece);
        break;
    }
    return 0;
}
