#pragma once
// Facade of the online services that the game and the menus talk to.
// Holds so far only what a match sends: sequenced game messages to the other members of the room.

#include <cstddef>
#include <cstdint>

class OnlineSystem
{
public:
    virtual ~OnlineSystem() = default;

    // Sends the bytes as a sequenced game message on the channel (0 event packets, 1 post-game notice)
    // when the local member is in the game room; otherwise sends nothing.
    virtual void SendSequenced(uint32_t channel, const void* bytes, size_t size)
    {
        (void)channel;
        (void)bytes;
        (void)size;
    }
};
