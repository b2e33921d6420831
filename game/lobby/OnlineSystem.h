#pragma once
// Facade of the online services that the game and the menus talk to.
// Holds so far only what a match needs: sequenced game messages to the other members of the room,
// the event hub a match listens to, leaving the room and the pending ranking file.

#include "Core/Vector.h"
#include "lobby/PendingRankingFile.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"
#include "online/RoomSetupSender.h"

#include <cstddef>
#include <cstdint>

class OnlineSystem : public RoomSetupSender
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

    // No room is built yet: the bytes are kept as the last sent.
    void SendMemberData(const Vector<uint8_t>& bytes, bool replyRequested) override
    {
        m_memberData = bytes;
        m_memberDataReply = replyRequested;
        ++m_memberDataSends;
    }
    // Kept as the last published.
    void PublishRoomSetup(const Vector<uint8_t>& bytes, const Vector<RoomSearchEntry>& entries) override
    {
        m_roomData = bytes;
        m_roomKeys = entries;
        ++m_roomPublishes;
    }
    const Vector<uint8_t>& GetMemberData() const { return m_memberData; }
    bool WasMemberDataReplyRequested() const { return m_memberDataReply; }
    uint32_t GetMemberDataSends() const { return m_memberDataSends; }
    const Vector<uint8_t>& GetRoomData() const { return m_roomData; }
    const Vector<RoomSearchEntry>& GetRoomKeys() const { return m_roomKeys; }
    uint32_t GetRoomPublishes() const { return m_roomPublishes; }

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
    Vector<uint8_t> m_memberData;
    bool m_memberDataReply = false;
    uint32_t m_memberDataSends = 0;
    Vector<uint8_t> m_roomData;
    Vector<RoomSearchEntry> m_roomKeys;
    uint32_t m_roomPublishes = 0;
};
