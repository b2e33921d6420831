#pragma once
// Everything that happens in online play, announced to the rest of the game: one signal per event,
// raised by the online states and the room endpoints, in this order (consumers name them by index):
//   0 Error (code)                     7 MatchStarted (data)
//   1 RoomListUpdated                  8 MemberDataReceived (member, data, accept flag)
//   2 RoomCreated (local id)           9 SequencedMessageReceived (sender, channel, data)
//   3 RoomJoined (room data, local id, members)   10 RoomDataReceived (data)
//   4 MemberJoined (id, name, data, accept flag)  11 NetworkInitialised (never raised)
//   5 MemberLeft (id)                 12 RoomLeft
//   6 HandshakeAccepted               13 HostChanged (new host's id)
// Readers and names belong to the producer and last only while the event is raised. Main thread only.

#include "online/RoomMember.h"

#include "Core/ByteReader.h"
#include "Core/SharedPtr.h"
#include "Core/Signal.h"
#include "Core/Vector.h"
#include "Core/WideString.h"

#include <cstddef>
#include <cstdint>
#include <tuple>

class GameSetupSlot;

enum class OnlineError : int32_t
{
    SignInFailed = 0,
    RoomCreateFailed = 1,
    JoinFailed = 2,
    JoinDisallowed = 3,
    Kicked = 4,
    SignedOut = 5,
    RoomClosed = 6,
    MatchingInitialiseFailed = 7,
    SearchFailed = 8,
    HandshakeUploadFailed = 9,
    NetworkFailure = 10,
    SignInDisallowed = 11,
};
constexpr int32_t kOnlineErrorCount = 12;

// The text shown for a code; an empty text for a code outside 0 to 11.
const char* GetOnlineErrorText(int32_t code);

enum class OnlineEvent : std::size_t
{
    Error,
    RoomListUpdated,
    RoomCreated,
    RoomJoined,
    MemberJoined,
    MemberLeft,
    HandshakeAccepted,
    MatchStarted,
    MemberDataReceived,
    SequencedMessageReceived,
    RoomDataReceived,
    NetworkInitialised,
    RoomLeft,
    HostChanged,
};

class OnlineEventHub
{
public:
    using Events = std::tuple<Signal<int32_t>, Signal<>, Signal<uint64_t>,
                              Signal<ByteReader&, uint64_t, const Vector<SharedPtr<RoomMember>>&>,
                              Signal<uint64_t, const WideString&, ByteReader&, bool&>, Signal<uint64_t>, Signal<>,
                              Signal<ByteReader&>, Signal<uint64_t, ByteReader&, bool&>,
                              Signal<uint64_t, uint32_t, ByteReader&>, Signal<ByteReader&>, Signal<bool>, Signal<>,
                              Signal<uint64_t>>;
    template <OnlineEvent Which> using EventOf = std::tuple_element_t<static_cast<std::size_t>(Which), Events>;

    OnlineEventHub() = default;
    OnlineEventHub(const OnlineEventHub&) = delete;
    OnlineEventHub& operator=(const OnlineEventHub&) = delete;
    virtual ~OnlineEventHub() = default;

    // Connect, Disconnect and Emit of one event.
    template <OnlineEvent Which> EventOf<Which>& Event() { return std::get<static_cast<std::size_t>(Which)>(m_events); }

    // The match controller's earlier bindings, kept until it moves to the events above.
    using NoticeListener = SignalListener<int32_t>;
    using MemberListener = SignalListener<uint64_t>;
    using GameMessageListener = SignalListener<uint32_t, ByteReader&, uint64_t>;
    using SlotDataListener = SignalListener<const GameSetupSlot&>;

    void ConnectNotice(const NoticeListener& listener) { m_notice.Connect(listener); }
    void DisconnectNotice(const NoticeListener& listener) { m_notice.Disconnect(listener); }
    void ConnectMemberLeft(const MemberListener& listener) { m_memberLeft.Connect(listener); }
    void DisconnectMemberLeft(const MemberListener& listener) { m_memberLeft.Disconnect(listener); }
    void ConnectGameMessage(const GameMessageListener& listener) { m_gameMessage.Connect(listener); }
    void DisconnectGameMessage(const GameMessageListener& listener) { m_gameMessage.Disconnect(listener); }
    void ConnectOwnerChanged(const MemberListener& listener) { m_ownerChanged.Connect(listener); }
    void DisconnectOwnerChanged(const MemberListener& listener) { m_ownerChanged.Disconnect(listener); }
    void ConnectSlotData(const SlotDataListener& listener) { m_slotData.Connect(listener); }
    void DisconnectSlotData(const SlotDataListener& listener) { m_slotData.Disconnect(listener); }

    void PostNotice(int32_t code) { m_notice.Emit(code); }
    void PostMemberLeft(uint64_t member) { m_memberLeft.Emit(member); }
    void PostGameMessage(uint32_t value, ByteReader& reader, uint64_t sender)
    {
        m_gameMessage.Emit(value, reader, sender);
    }
    void PostOwnerChanged(uint64_t owner) { m_ownerChanged.Emit(owner); }
    void PostSlotData(const GameSetupSlot& slot) { m_slotData.Emit(slot); }

    uint32_t GetNumListeners() const
    {
        return static_cast<uint32_t>(m_notice.GetListeners().Size() + m_memberLeft.GetListeners().Size() +
                                     m_gameMessage.GetListeners().Size() +
                                     m_ownerChanged.GetListeners().Size() + m_slotData.GetListeners().Size());
    }

private:
    Events m_events;
    Signal<int32_t> m_notice;
    Signal<uint64_t> m_memberLeft;
    Signal<uint32_t, ByteReader&, uint64_t> m_gameMessage;
    Signal<uint64_t> m_ownerChanged;
    Signal<const GameSetupSlot&> m_slotData;
};

// A reader over bytes: null data and size 0 when there are none.
inline ByteReader ReaderOf(const Vector<uint8_t>& bytes)
{
    return bytes.IsEmpty() ? ByteReader(nullptr, 0) : ByteReader(bytes.Begin(), bytes.Size());
}
