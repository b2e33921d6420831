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

    // Every listener of every event, for checks that a consumer let go.
    uint32_t GetNumListeners() const
    {
        return std::apply([](const auto&... events) { return static_cast<uint32_t>((events.GetListeners().Size() + ...)); },
                          m_events);
    }

private:
    Events m_events;
};

// A reader over bytes: null data and size 0 when there are none.
inline ByteReader ReaderOf(const Vector<uint8_t>& bytes)
{
    return bytes.IsEmpty() ? ByteReader(nullptr, 0) : ByteReader(bytes.Begin(), bytes.Size());
}
