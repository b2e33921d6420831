#pragma once
// Joining the game room an invitation names (`+connect_lobby`, at start or from a second start):
// leaves the quick-match queue first when the player agrees, asks to join, and opens the room as a
// member, or says why not and goes back to the main menu.

#include "Core/ByteReader.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "menus/MenuScreens.h"
#include "online/RoomMember.h"

#include <cstdint>

class OnlineEventHub;

enum AcceptInviteState : int32_t
{
    kInviteReadyToJoin = 0,
    kInviteJoining = 1,
    kInviteQueueQuestion = 2,
    kInviteJoinFailed = 3,
};

// The notice of a join that failed, by online error code.
const char* GetJoinErrorLabel(int32_t code);

class AcceptInviteScreen final : public MenuScreen
{
public:
    using MenuScreen::MenuScreen;
    ~AcceptInviteScreen() override = default;
    void Enter() override;
    void Leave() override;
    void Update() override;

    AcceptInviteState GetState() const { return m_state; }

private:
    void StartJoin();
    void ConnectOnlineEvents();
    void DisconnectOnlineEvents();
    bool IsQueueActive() const;
    void OnButtonReleased(const String& clip);
    void OnJoinFailed(int32_t code);
    void OnRoomJoined(ByteReader& roomData, uint64_t localId, const Vector<SharedPtr<RoomMember>>& members);
    void OnMemberData(uint64_t id, ByteReader& data, bool& accept);

    AcceptInviteState m_state = kInviteJoining;
    bool m_firstFrame = true;
    OnlineEventHub* m_hub = nullptr;
    SignalListener<int32_t> m_errorListener;
    SignalListener<ByteReader&, uint64_t, const Vector<SharedPtr<RoomMember>>&> m_roomJoinedListener;
    SignalListener<uint64_t, ByteReader&, bool&> m_memberDataListener;
    // The seat the host gave us, which comes before the member list.
    Vector<uint8_t> m_givenSeat;
};
