#pragma once
// Up to four room endpoints in one process over the loopback twin: user 0 owns the room, the others
// join it. Each user has its own roster, hub and room record; a frame runs the twin's callbacks and
// then every endpoint's update once, all on one clock that moves only when told.

#include "net/HostRoomEndpoint.h"
#include "net/JoinedRoomEndpoint.h"

#include "MessageTestRig.h"
#include "NetTestRig.h"

#include "online/OnlineEventHub.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace EndpointTest
{
using NetTest::Bytes;

inline Vector<uint8_t> VectorOf(const Bytes& bytes)
{
    Vector<uint8_t> vector;
    for (const uint8_t byte : bytes)
    {
        vector.PushBack(byte);
    }
    return vector;
}

inline Bytes BytesOf(ByteReader& reader)
{
    return reader.GetData() == nullptr ? Bytes() : Bytes(reader.GetData(), reader.GetData() + reader.GetSize());
}

inline Bytes BytesOf(const Vector<uint8_t>& vector)
{
    return Bytes(vector.Begin(), vector.End());
}

// The lobby as one user sees it, moved by the test.
class FakeRoster final : public RoomRoster
{
public:
    bool HasMember(uint64_t id) const override { return members.count(id) != 0; }
    RosterMember GetOwner() const override { return RosterMember{owner, WideString()}; }
    RosterMember FindLocalMember() const override { return RosterMember{local, WideString()}; }
    void SetRoomDataBytes(const Vector<uint8_t>& bytes) override { published = BytesOf(bytes); }
    void SetRoomKeys(const Vector<std::pair<std::string, std::string>>&) override {}
    void RemoveFromRoom(uint64_t id) override { removed.push_back(id); }
    void ConnectMemberJoined(const MemberListener& listener) override { joined.Connect(listener); }
    void DisconnectMemberJoined(const MemberListener& listener) override { joined.Disconnect(listener); }
    void ConnectMemberLeft(const MemberListener& listener) override { left.Connect(listener); }
    void DisconnectMemberLeft(const MemberListener& listener) override { left.Disconnect(listener); }

    std::set<uint64_t> members;
    uint64_t owner = 0;
    uint64_t local = 0;
    Bytes published;
    // Who the owner put out of the lobby, in order.
    std::vector<uint64_t> removed;
    Signal<const RosterMember&> joined;
    Signal<const RosterMember&> left;
};

// One hub event as a listener saw it.
struct HeardEvent
{
    OnlineEvent which;
    uint64_t id = 0;
    uint32_t channel = 0;
    Bytes data;
    std::size_t members = 0;
    bool dataIsNull = false;
};

// Hears every event the endpoints raise; decides the host's accept flags.
class HubRecorder
{
public:
    explicit HubRecorder(OnlineEventHub& hub)
    {
        Keep<OnlineEvent::Error>(hub, MakeDelegate(this, &HubRecorder::OnError));
        Keep<OnlineEvent::RoomCreated>(hub, MakeDelegate(this, &HubRecorder::OnRoomCreated));
        Keep<OnlineEvent::RoomJoined>(hub, MakeDelegate(this, &HubRecorder::OnRoomJoined));
        Keep<OnlineEvent::MemberJoined>(hub, MakeDelegate(this, &HubRecorder::OnMemberJoined));
        Keep<OnlineEvent::MemberLeft>(hub, MakeDelegate(this, &HubRecorder::OnMemberLeft));
        Keep<OnlineEvent::HandshakeAccepted>(hub, MakeDelegate(this, &HubRecorder::OnHandshakeAccepted));
        Keep<OnlineEvent::MatchStarted>(hub, MakeDelegate(this, &HubRecorder::OnMatchStarted));
        Keep<OnlineEvent::MemberDataReceived>(hub, MakeDelegate(this, &HubRecorder::OnMemberData));
        Keep<OnlineEvent::SequencedMessageReceived>(hub, MakeDelegate(this, &HubRecorder::OnSequenced));
        Keep<OnlineEvent::RoomDataReceived>(hub, MakeDelegate(this, &HubRecorder::OnRoomData));
    }

    std::vector<HeardEvent> Of(OnlineEvent which) const
    {
        std::vector<HeardEvent> found;
        std::copy_if(heard.begin(), heard.end(), std::back_inserter(found),
                     [which](const HeardEvent& event) { return event.which == which; });
        return found;
    }

    std::vector<HeardEvent> heard;
    bool refuseJoins = false;
    bool acceptData = true;

private:
    template <OnlineEvent Which, typename Listener> void Keep(OnlineEventHub& hub, const Listener& listener)
    {
        hub.Event<Which>().Connect(listener);
        m_kept.push_back(std::shared_ptr<void>(new Listener(listener), [](void* p) { delete static_cast<Listener*>(p); }));
    }
    void Add(OnlineEvent which, uint64_t id = 0, ByteReader* reader = nullptr)
    {
        HeardEvent event{which, id, 0, reader ? BytesOf(*reader) : Bytes(), 0, reader && reader->GetData() == nullptr};
        heard.push_back(event);
    }
    void OnError(int32_t code) { Add(OnlineEvent::Error, static_cast<uint64_t>(code)); }
    void OnRoomCreated(uint64_t id) { Add(OnlineEvent::RoomCreated, id); }
    void OnRoomJoined(ByteReader& reader, uint64_t id, const Vector<SharedPtr<RoomMember>>& members)
    {
        Add(OnlineEvent::RoomJoined, id, &reader);
        heard.back().members = members.Size();
        for (const SharedPtr<RoomMember>& member : members)
        {
            memberData.push_back(BytesOf(member->GetData()));
        }
    }
    void OnMemberJoined(uint64_t id, const WideString&, ByteReader& reader, bool& accept)
    {
        Add(OnlineEvent::MemberJoined, id, &reader);
        if (refuseJoins)
        {
            accept = false;
        }
    }
    void OnMemberLeft(uint64_t id) { Add(OnlineEvent::MemberLeft, id); }
    void OnHandshakeAccepted() { Add(OnlineEvent::HandshakeAccepted); }
    void OnMatchStarted(ByteReader& reader) { Add(OnlineEvent::MatchStarted, 0, &reader); }
    void OnMemberData(uint64_t id, ByteReader& reader, bool& accept)
    {
        Add(OnlineEvent::MemberDataReceived, id, &reader);
        accept = acceptData;
    }
    void OnSequenced(uint64_t id, uint32_t channel, ByteReader& reader)
    {
        Add(OnlineEvent::SequencedMessageReceived, id, &reader);
        heard.back().channel = channel;
    }
    void OnRoomData(ByteReader& reader) { Add(OnlineEvent::RoomDataReceived, 0, &reader); }

    std::vector<std::shared_ptr<void>> m_kept;

public:
    // The data of each entry of every member list heard, in order.
    std::vector<Bytes> memberData;
};

class EndpointRoom
{
public:
    // The host's events go to hostHub when one is given.
    explicit EndpointRoom(int users, OnlineEventHub* hostHub = nullptr) : m_twin(users)
    {
        for (int i = 0; i < users; ++i)
        {
            auto user = std::make_unique<User>();
            user->hub = i == 0 && hostHub != nullptr ? hostHub : &user->ownHub;
            user->roster.local = Id(i);
            user->roster.owner = Id(0);
            for (int j = 0; j < users; ++j)
            {
                user->roster.members.insert(Id(j));
            }
            LocalPlatformServices& services = m_twin.User(i);
            NetTest::ManualClock& clock = m_twin.clock;
            user->context = std::make_shared<RoomContext>(
                services, [&services, &clock](uint64_t member, SteamPacketQueues& inbox) {
                    return CreatePeerConnection(member, inbox, GetNetworkKey(), services, clock);
                });
            user->recorder = std::make_unique<HubRecorder>(*user->hub);
            m_users.push_back(std::move(user));
        }
    }

    uint64_t Id(int i) { return m_twin.Id(i); }
    FakeRoster& Roster(int i) { return m_users.at(static_cast<size_t>(i))->roster; }
    HubRecorder& Heard(int i) { return *m_users.at(static_cast<size_t>(i))->recorder; }
    RoomContext& Context(int i) { return *m_users.at(static_cast<size_t>(i))->context; }
    ProtocolEndpoint& Endpoint(int i) { return *m_users.at(static_cast<size_t>(i))->endpoint; }
    HostRoomEndpoint& Host() { return static_cast<HostRoomEndpoint&>(Endpoint(0)); }
    JoinedRoomEndpoint& Member(int i) { return static_cast<JoinedRoomEndpoint&>(Endpoint(i)); }
    NetTest::ManualClock& Clock() { return m_twin.clock; }
    NetTest::TwinRoom& Twin() { return m_twin; }
    NetPeer* PeerOf(int at, int of) { return Endpoint(at).FindPeer(Id(of)); }

    // User 0 hosts; its first update announces the room.
    void OpenRoom()
    {
        Install(0, std::make_unique<HostRoomEndpoint>(HostRoomEndpoint::Mode::Created, Roster(0), *m_users[0]->hub,
                                                      m_users[0]->context, 0u));
        Frame();
    }

    // The lobby tells the host that user i came, and user i's endpoint starts; no frames run.
    // Without tellHost the host never hears of the member, so never opens a peer for it.
    void Enter(int i, const Bytes& joinData, bool tellHost = true)
    {
        if (tellHost)
        {
            Roster(0).joined.Emit(RosterMember{Id(i), WideString()});
        }
        Install(i, std::make_unique<JoinedRoomEndpoint>(Roster(i), *m_users[static_cast<size_t>(i)]->hub,
                                                        m_users[static_cast<size_t>(i)]->context, VectorOf(joinData)));
    }

    // Enters and runs frames until the member list has arrived.
    void Join(int i, const Bytes& joinData)
    {
        Enter(i, joinData);
        ASSERT_TRUE(RunUntil([&] { return !Heard(i).Of(OnlineEvent::RoomJoined).empty(); }));
        // The acknowledgement of the join request comes first.
        ASSERT_TRUE(RunUntil([&] { return Context(i).unacknowledged.empty(); }));
    }

    void Install(int i, std::unique_ptr<ProtocolEndpoint> endpoint)
    {
        User& user = *m_users.at(static_cast<size_t>(i));
        if (user.endpoint)
        {
            user.endpoint->DisconnectRoomSignals();
        }
        user.endpoint = std::move(endpoint);
        user.endpoint->ConnectRoomSignals();
    }

    // User i's machine stops: its endpoint is gone, and the others' lobby no longer lists it.
    void Vanish(int i)
    {
        m_users.at(static_cast<size_t>(i))->endpoint.reset();
        for (const std::unique_ptr<User>& user : m_users)
        {
            user->roster.members.erase(Id(i));
        }
    }

    // The lobby makes user i the owner during a match, as the in-room state does: a host endpoint
    // takes over on user i's machine, continuing the old host's numbering.
    void TakeOver(int i)
    {
        for (const std::unique_ptr<User>& user : m_users)
        {
            user->roster.owner = Id(i);
        }
        User& user = *m_users.at(static_cast<size_t>(i));
        const uint32_t counter = Member(i).GetHostPeer()->GetSequence();
        Install(i, std::make_unique<HostRoomEndpoint>(HostRoomEndpoint::Mode::TakenOver, user.roster, *user.hub,
                                                      user.context, counter));
    }

    // One main-loop pass: the twin's callbacks, then every endpoint that has not asked to leave.
    void Frame()
    {
        m_twin.network.RunCallbacks();
        for (const std::unique_ptr<User>& user : m_users)
        {
            if (user->endpoint && !user->endpoint->IsLeaveRequested())
            {
                user->endpoint->UpdatePeers();
            }
        }
    }

    bool RunUntil(const std::function<bool()>& condition, int frames = 40)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (condition())
            {
                return true;
            }
            Frame();
        }
        return condition();
    }
    void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
        }
    }

    // A room with the host and users 1 to members joined in turn, each with its name as data.
    void Fill(int members)
    {
        OpenRoom();
        for (int i = 1; i <= members; ++i)
        {
            Join(i, NetTest::TextBytes("member " + std::to_string(i)));
        }
    }

    // The host starts a match; every member has heard of it.
    void StartMatch(int members)
    {
        Host().StartMatch(VectorOf(NetTest::TextBytes("match")));
        ASSERT_TRUE(RunUntil([&] {
            for (int i = 1; i <= members; ++i)
            {
                if (!Endpoint(i).IsInMatch())
                {
                    return false;
                }
            }
            return true;
        }));
    }

    // A sequenced message of user i's, numbered by its endpoint.
    void SendSequenced(int i, uint32_t channel, const Bytes& payload)
    {
        ProtocolEndpoint& endpoint = Endpoint(i);
        endpoint.Queue(std::make_unique<SequencedGameMessage>(endpoint.NextSendCounter(), Id(i), channel,
                                                              VectorOf(payload)));
    }

    // The payloads of the sequenced events user i heard, with their senders.
    std::vector<std::pair<uint64_t, Bytes>> SequencedAt(int i)
    {
        std::vector<std::pair<uint64_t, Bytes>> found;
        for (const HeardEvent& event : Heard(i).Of(OnlineEvent::SequencedMessageReceived))
        {
            found.emplace_back(event.id, event.data);
        }
        return found;
    }

    // Hears every message type on user at's peer of user of, from now on.
    MessageTest::Recorder& Sniff(int at, int of)
    {
        m_sniffers.push_back(std::make_unique<MessageTest::Recorder>(PeerOf(at, of)->GetRouter()));
        return *m_sniffers.back();
    }

private:
    struct User
    {
        FakeRoster roster;
        OnlineEventHub ownHub;
        OnlineEventHub* hub = nullptr;
        std::shared_ptr<RoomContext> context;
        std::unique_ptr<HubRecorder> recorder;
        std::unique_ptr<ProtocolEndpoint> endpoint;
    };

    NetTest::TwinRoom m_twin;
    std::vector<std::unique_ptr<User>> m_users;
    std::vector<std::unique_ptr<MessageTest::Recorder>> m_sniffers;
};
} // namespace EndpointTest
