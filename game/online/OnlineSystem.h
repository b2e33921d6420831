#pragma once
// Facade of the online services that the game and the menus talk to.
// Holds so far only what a match needs: sequenced game messages to the other members of the room,
// the event hub a match listens to, leaving the room and the pending ranking file.

#include "online/OnlineEventHub.h"
#include "online/PendingRankingFile.h"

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

    // Asks the current endpoint to leave the room.
    virtual void LeaveRoom() { ++m_leaveRequests; }
    uint32_t GetLeaveRequests() const { return m_leaveRequests; }

    // A new, idle file owned by the caller.
    PendingRankingFile* CreatePendingRankingFile() { return new PendingRankingFile(); }

    OnlineEventHub& GetEventHub() { return m_hub; }

    // Per frame; does nothing while switched off (a match start waits to be built).
    virtual void Update(float seconds) { (void)seconds; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

private:
    bool m_enabled = true;
    OnlineEventHub m_hub;
    uint32_t m_leaveRequests = 0;
};
