// A member's connection cut by vellmoor-faultproxy while vellmoor-lobbyd waits for it two seconds: a
// shorter cut goes unseen, a longer one is a departure.
#include "ChildProcess.h"
#include "ServiceRig.h"

#include <fstream>
#include <iostream>

namespace
{
// Puts two game clients in one lobby, the owner connected straight to the service and the member
// through the proxy, so that a cut touches the member's connection alone. The constructor waits
// for both to be in the lobby, and each test then writes a cut to the proxy and pumps Step until
// the packets or events it expects have come. Events gather in ownerHeard and memberKicked, which
// the tests read as what happened since the join.
class CutRig
{
public:
    CutRig()
        : service(folder / "data", folder / "lobbyd.log", {"--grace", "2000"}),
          proxy(service.port, folder / "proxy.log"),
          owner("127.0.0.1", service.port, service.key, NewKeys(), 0x0770000000000001ull, "owner"),
          member("127.0.0.1", proxy.port, service.key, NewKeys(), 0x0770000000000002ull, "member")
    {
        EXPECT_TRUE(service.ready && proxy.ready);
        owner.RegisterCallback(PlatformEventId::kLobbyChatUpdate, [this](const PlatformEvent& e) { ownerHeard.push_back(e); });
        member.RegisterCallback(PlatformEventId::kLobbyKicked, [this](const PlatformEvent& e) { memberKicked.push_back(e); });
        PlatformEvent created;
        owner.SetCallResult(owner.CreateLobby(kLobbyTypePublic, 4), [&](const PlatformEvent& e) { created = e; });
        EXPECT_TRUE(PumpUntil([this] { Step(); }, [&] { return created.lobby != 0; }));
        lobby = created.lobby;
        int32_t entered = 0;
        member.SetCallResult(member.JoinLobby(lobby), [&](const PlatformEvent& e) { entered = e.result; });
        // The join's answer and the owner's notice of it travel on separate connections, so both
        // are awaited. Were the notice to come after the clear below, a test would count it as a
        // departure.
        EXPECT_TRUE(PumpUntil([this] { Step(); }, [&] { return entered != 0 && ownerHeard.size() == 1; }));
        EXPECT_EQ(kLobbyEnterSuccess, entered);
        ownerHeard.clear();
        owner.AcceptP2PSessionWithUser(member.GetSteamID());
        member.AcceptP2PSessionWithUser(owner.GetSteamID());
    }
    ~CutRig()
    {
        // The destructor's body runs before the members are destroyed, so the folder still holds
        // both logs here.
        if (::testing::Test::HasFailure())
        {
            for (const char* name : {"lobbyd.log", "proxy.log"})
            {
                std::ifstream log(folder / name);
                std::cerr << name << ":\n" << log.rdbuf();
            }
        }
    }
    void Step()
    {
        owner.RunCallbacks();
        member.RunCallbacks();
    }
    static void Read(PlatformServices& services, std::vector<std::string>& into)
    {
        for (auto& [sender, text] : ReadPackets(services))
            into.push_back(text);
    }

    // Members are initialized in this order: the folder before the processes that log into it, the
    // service before the proxy and clients that need its port and key.
    TemporaryFolder folder;
    ServiceProcess service;
    ProxyProcess proxy;
    NetworkPlatformServices owner;
    NetworkPlatformServices member;
    uint64_t lobby = 0;
    std::vector<PlatformEvent> ownerHeard;
    std::vector<PlatformEvent> memberKicked;
};

TEST(LobbyResumption, AShortCutLosesAndRepeatsNothing)
{
    CutRig rig;
    constexpr int kPackets = 60;
    std::vector<std::string> toOwner, toMember;
    int sent = 0;
    // The same number goes both ways, so each side should receive "0", "1", "2" and so on, each
    // text equal to its position.
    const auto send = [&]
    {
        const std::string text = std::to_string(sent++);
        EXPECT_TRUE(rig.owner.SendP2PPacket(rig.member.GetSteamID(), text.data(), static_cast<uint32_t>(text.size())));
        EXPECT_TRUE(rig.member.SendP2PPacket(rig.owner.GetSteamID(), text.data(), static_cast<uint32_t>(text.size())));
    };
    for (int i = 0; i < kPackets / 2; ++i)
        send();
    rig.proxy.Write("cut 1000\n");
    // Sent while the cut is made and while it lasts: kept and sent again once the member is back.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            rig.Step();
            // One packet a pass spreads the second thirty over time, where the first thirty were
            // sent in one go.
            if (sent < kPackets)
                send();
            CutRig::Read(rig.owner, toOwner);
            CutRig::Read(rig.member, toMember);
        },
        [&] { return toOwner.size() >= kPackets && toMember.size() >= kPackets && rig.member.GetResumedCount() > 0; }));
    for (const std::vector<std::string>* received : {&toOwner, &toMember})
    {
        // Must hold before the loop indexes up to 59.
        ASSERT_EQ(static_cast<size_t>(kPackets), received->size());
        for (int i = 0; i < kPackets; ++i)
            EXPECT_EQ(std::to_string(i), (*received)[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(rig.ownerHeard.empty()) << "no departure";
    EXPECT_TRUE(rig.memberKicked.empty());
    EXPECT_EQ(2, rig.owner.GetNumLobbyMembers(rig.lobby));
}

TEST(LobbyResumption, ACutLongerThanTheGraceIsADepartureAndAKick)
{
    CutRig rig;
    // Long enough to outlast any machine's pace; ended below once the join is asked.
    rig.proxy.Write("cut 60000\n");
    ASSERT_TRUE(PumpUntil([&] { rig.Step(); },
                          [&] { return !rig.ownerHeard.empty() && !rig.memberKicked.empty(); }));
    ASSERT_EQ(1u, rig.ownerHeard.size());
    EXPECT_EQ(kLobbyMemberDisconnected, rig.ownerHeard[0].stateChange);
    EXPECT_EQ(rig.member.GetSteamID(), rig.ownerHeard[0].user);
    ASSERT_EQ(1u, rig.memberKicked.size());
    EXPECT_TRUE(rig.memberKicked[0].kickedDueToDisconnect);
    EXPECT_EQ(rig.lobby, rig.memberKicked[0].lobby);
    // Asked while the cut still lasts, a join goes once the member is back, in a new session.
    EXPECT_FALSE(rig.member.IsConnected());
    int32_t entered = 0;
    rig.member.SetCallResult(rig.member.JoinLobby(rig.lobby), [&](const PlatformEvent& e) { entered = e.result; });
    rig.proxy.Write("cut 0\n");
    ASSERT_TRUE(PumpUntil([&] { rig.Step(); }, [&] { return entered != 0; }));
    EXPECT_EQ(kLobbyEnterSuccess, entered);
    // The owner and the member listed once: the departed entry does not linger beside the new one.
    EXPECT_EQ(2, rig.owner.GetNumLobbyMembers(rig.lobby));
}
} // namespace
