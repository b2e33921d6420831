/*
 * Builds a small online world for lobby tests and supplies the helpers that drive it. OnlineUsers
 * owns the loopback network, the clock and, for each user, an OnlineSystem with a HubLog on its
 * event hub. A test calls a system, runs frames until a log line or a state appears, then compares
 * the logs. Host must come before Join, which reads user 0's lobby, and StartMatch waits on
 * members that have already joined. HubLog connects its lambdas through ListenerKeeper; BytesOf
 * and Entries build call arguments.
 */
#pragma once
// Users of the loopback twin in one process, each with its own online system over its own platform
// services; every peer stack runs on one clock that moves only when told. A frame runs the twin's
// callbacks, then every enabled system's update. Each user's hub events are written down in order.

#include "lobby/OnlineQueue.h"
#include "lobby/OnlineStates.h"
#include "lobby/OnlineSystem.h"
#include "net/HostRoomEndpoint.h"
#include "net/JoinedRoomEndpoint.h"
#include "net/PeerConnection.h"
#include "net/RoomDatagram.h"
#include "net/tests/NetTestRig.h"

#include "Platform/Linux/LoopbackNetwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RoomTest
{
// Adds no terminating zero, so "room" gives four bytes and an empty string gives an empty vector.
inline Vector<uint8_t> BytesOf(const std::string& text)
{
    Vector<uint8_t> bytes;
    for (const char c : text)
    {
        bytes.PushBack(static_cast<uint8_t>(c));
    }
    return bytes;
}

inline Vector<RoomSearchEntry> Entries(std::initializer_list<RoomSearchEntry> list)
{
    Vector<RoomSearchEntry> entries;
    for (const RoomSearchEntry& entry : list)
    {
        entries.PushBack(entry);
    }
    return entries;
}

// Keeps every match a queue hands over.
class MatchStartKeeper : public MatchStartListener
{
public:
    // Takes ownership: the pointer goes into a unique_ptr, and because it is passed by reference,
    // nulling it tells the caller that the object is no longer its own to delete.
    void OnMatchStartReceived(PendingMatchStart*& start) override
    {
        starts.emplace_back(start);
        start = nullptr;
    }
    std::vector<std::unique_ptr<PendingMatchStart>> starts;
};

// Keeps lambdas connected to signals for as long as it lives.
class ListenerKeeper
{
public:
    // Wraps the lambda in a delegate with the signal's argument types, connects it, and stores a
    // copy of the listener for the lifetime of this object.
    template <typename Function, typename... Args> void On(SignalBase<Args...>& signal, Function function)
    {
        using Listener = SignalListener<Args...>;
        Listener listener(new FunctionDelegate<Function, Args...>(std::move(function)));
        signal.Connect(listener);
        // Listeners of different signals have different types. A shared_ptr to void lets one
        // vector hold them all, and the deleter casts back so that the right destructor runs.
        m_kept.push_back(std::shared_ptr<void>(new Listener(listener), [](void* p) { delete static_cast<Listener*>(p); }));
    }

private:
    template <typename Function, typename... Args> class FunctionDelegate final : public Delegate<void(Args...)>
    {
    public:
        explicit FunctionDelegate(Function function) : m_function(std::move(function)) {}
        // Arguments are passed on as lvalues, so a lambda can take ByteReader& or bool& and work
        // on the very object the signal gave.
        void Invoke(Args... args) override { m_function(args...); }

    private:
        Function m_function;
    };

    std::vector<std::shared_ptr<void>> m_kept;
};

// Every hub event of one system as a line ("Error 6", "HostChanged <id>", ...), in order.
class HubLog
{
public:
    explicit HubLog(OnlineEventHub& hub)
    {
        // These lambdas capture this, so a connected HubLog must stay at one address. OnlineUsers
        // holds each through a unique_ptr, so it does not move when m_users grows.
        Keep<OnlineEvent::Error>(hub, [this](int32_t code) { Add("Error " + std::to_string(code)); });
        Keep<OnlineEvent::RoomListUpdated>(hub, [this]() { Add("RoomListUpdated"); });
        Keep<OnlineEvent::RoomCreated>(hub, [this](uint64_t id) { Add("RoomCreated " + std::to_string(id)); });
        // Logs the size of the member list, which counts the joining user too: user 1 entering
        // user 0's room logs "RoomJoined 2".
        Keep<OnlineEvent::RoomJoined>(hub, [this](ByteReader&, uint64_t, const Vector<SharedPtr<RoomMember>>& members) {
            Add("RoomJoined " + std::to_string(members.Size()));
        });
        Keep<OnlineEvent::MemberJoined>(hub, [this](uint64_t id, const WideString&, ByteReader&, bool&) {
            Add("MemberJoined " + std::to_string(id));
        });
        Keep<OnlineEvent::MemberLeft>(hub, [this](uint64_t id) { Add("MemberLeft " + std::to_string(id)); });
        Keep<OnlineEvent::MatchStarted>(hub, [this](ByteReader&) { Add("MatchStarted"); });
        Keep<OnlineEvent::SequencedMessageReceived>(hub, [this](uint64_t id, uint32_t channel, ByteReader&) {
            Add("Sequenced " + std::to_string(id) + " " + std::to_string(channel));
        });
        Keep<OnlineEvent::RoomLeft>(hub, [this]() { Add("RoomLeft"); });
        Keep<OnlineEvent::HostChanged>(hub, [this](uint64_t id) { Add("HostChanged " + std::to_string(id)); });
    }

    // Compares whole lines, so "RoomJoined 1" does not count a "RoomJoined 10".
    std::size_t Count(const std::string& line) const
    {
        std::size_t count = 0;
        for (const std::string& heard : lines)
        {
            count += heard == line ? 1 : 0;
        }
        return count;
    }
    bool Has(const std::string& line) const { return Count(line) != 0; }

    std::vector<std::string> lines;
    // Called after each line is written.
    std::function<void(const std::string&)> onLine;

private:
    template <OnlineEvent Which, typename Function> void Keep(OnlineEventHub& hub, Function function)
    {
        m_kept.On(hub.Event<Which>(), std::move(function));
    }
    void Add(const std::string& line)
    {
        lines.push_back(line);
        if (onLine)
        {
            // Runs while the event is still being raised, so a callback can call into the system
            // in the middle of its work. The line is already stored by then.
            onLine(line);
        }
    }

    // Declared last and so destroyed first: the listeners go while lines and onLine still exist.
    ListenerKeeper m_kept;
};

class OnlineUsers
{
public:
    // Ids rise by one from a fixed base, so user 2's id is user 0's plus 2 and no two users share
    // one.
    explicit OnlineUsers(int users)
    {
        for (int i = 0; i < users; ++i)
        {
            auto user = std::make_unique<User>();
            LocalPlatformServices& services =
                network.AddUser(0x0110000100000B00ull + static_cast<uint64_t>(i), "user " + std::to_string(i));
            NetTest::ManualClock& manualClock = clock;
            user->services = &services;
            // Two factories are nested: the system calls the outer one for a room context, and the
            // context calls the inner one for a connection to a member. Both capture references to
            // objects that outlive this loop, not to its local names, so they stay valid after the
            // iteration ends.
            user->system = std::make_unique<OnlineSystem>(services, [&services, &manualClock] {
                return std::make_shared<RoomContext>(services, [&services, &manualClock](uint64_t member,
                                                                                          SteamPacketQueues& inbox) {
                    return CreatePeerConnection(member, inbox, GetNetworkKey(), services, manualClock);
                });
            });
            user->log = std::make_unique<HubLog>(user->system->GetEventHub());
            m_users.push_back(std::move(user));
        }
    }

    // A bad index throws from at(), a negative one included, since the cast turns it into a huge
    // value.
    uint64_t Id(int i) const { return m_users.at(static_cast<size_t>(i))->services->GetSteamID(); }
    std::string IdText(int i) const { return std::to_string(Id(i)); }
    LocalPlatformServices& Services(int i) { return *m_users.at(static_cast<size_t>(i))->services; }
    OnlineSystem& System(int i) { return *m_users.at(static_cast<size_t>(i))->system; }
    GameRoomManager& Manager(int i) { return System(i).GetGameRoomManager(); }
    HubLog& Log(int i) { return *m_users.at(static_cast<size_t>(i))->log; }
    OnlineState* Current(int i) { return System(i).GetOnlineSession().GetCurrentState(); }
    OnlineState* Pending(int i) { return System(i).GetOnlineSession().GetPendingState(); }
    // A pending state wins over the current one, so this turns true as soon as a switch is asked
    // for, before the new state has been entered.
    template <typename State> bool IsIn(int i)
    {
        OnlineState* state = Pending(i) != nullptr ? Pending(i) : Current(i);
        return dynamic_cast<State*>(state) != nullptr;
    }
    ProtocolEndpoint* Endpoint(int i) { return Manager(i).GetEndpoint(); }
    // Asks the network, not the user's room manager, so it shows the membership even before the
    // user's system has handled the answer. It is 0 outside a lobby.
    uint64_t LobbyOf(int i) { return network.Lobbies().LobbyOf(Id(i)); }
    // The lobbies draw the seed and turn order of ranked matches, as the service's do.
    void EnableMatchDraws()
    {
        // The classifier uses the same network key as the peer connections made in the
        // constructor.
        network.EnableMatchDraws([](const uint8_t* data, uint32_t length)
                                 { return ClassifyOwnerPacket(GetNetworkKey(), data, length); });
    }
    // User i's lobby's match draw; 0 when it has none.
    uint64_t MatchDraw(int i)
    {
        const std::string* text = network.Lobbies().GetData(LobbyOf(i), kLobbyMatchDrawKey);
        uint64_t draw = 0;
        return text != nullptr && ReadMatchDraw(text->c_str(), draw) ? draw : 0;
    }

    void Frame()
    {
        // Callbacks come first, so a platform answer can be acted on by the updates of the same
        // frame. The clock is not moved here; a test that needs time to pass must move it itself.
        network.RunCallbacks();
        for (const std::unique_ptr<User>& user : m_users)
        {
            user->system->Update(1.0f / 30.0f);
        }
    }
    // Checks before each frame and once after the last: 60 frames mean up to 61 checks, and a
    // condition that already holds runs no frame. A condition that is always false runs exactly
    // the given number of frames.
    bool RunUntil(const std::function<bool()>& condition, int frames = 60)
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

    // User 0 makes a room published with the text "room" and these keys, and is its host.
    void Host(const Vector<RoomSearchEntry>& keys = Entries({{0, 5, 0}}))
    {
        System(0).CreateRoom(BytesOf("data"), BytesOf("room"), keys);
        // A failed ASSERT returns from this helper only; the test is marked as failed, but its
        // body goes on.
        ASSERT_TRUE(RunUntil([&] { return Log(0).Has("RoomCreated " + IdText(0)); }));
    }

    // User i joins user 0's room directly and has heard the member list.
    void Join(int i)
    {
        System(i).JoinRoom(LobbyOf(0), BytesOf("member " + std::to_string(i)));
        // The expected count is i + 1, users 0 to i, so users must join in the order 1, 2, 3. User
        // 2 joining before user 1 would wait for a "RoomJoined 3" that does not come.
        ASSERT_TRUE(RunUntil([&] { return Log(i).Count("RoomJoined " + std::to_string(i + 1)) == 1; }));
        // Waits until nothing sent while joining is still unacknowledged, so the test starts from
        // a quiet connection.
        ASSERT_TRUE(RunUntil([&] { return Endpoint(i)->GetContext().unacknowledged.empty(); }));
    }

    // The host starts a match that every member has heard of.
    void StartMatch(int members)
    {
        System(0).StartMatch(BytesOf("match"));
        // Members are users 1 to members, without the host. A "MatchStarted" left in a log from an
        // earlier match also satisfies this, so clear the logs before starting a second one.
        ASSERT_TRUE(RunUntil([&] {
            for (int i = 1; i <= members; ++i)
            {
                if (Log(i).Count("MatchStarted") == 0)
                {
                    return false;
                }
            }
            return true;
        }));
    }

    // The network and clock are declared before m_users and so outlive the systems, which hold
    // references to both.
    LoopbackNetwork network;
    NetTest::ManualClock clock;

private:
    // The log is declared after the system and so is destroyed before it, while the event hub it
    // listens to still exists. The services pointer is borrowed from the network.
    struct User
    {
        LocalPlatformServices* services = nullptr;
        std::unique_ptr<OnlineSystem> system;
        std::unique_ptr<HubLog> log;
    };
    std::vector<std::unique_ptr<User>> m_users;
};
} // namespace RoomTest
