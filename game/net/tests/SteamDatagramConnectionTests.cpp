/*
 * Runs the Steam connection against a platform double, a hand-set clock and a packet store, with
 * no network. Packets put in the store are taken by Receive, a ticket among them starts an auth
 * session, and the answer is raised as an event that reaches the connection at the next
 * RunCallbacks. The tests therefore depend on the order of queueing, Receive and RunCallbacks. The
 * last test puts the same connection under the full peer stack to see what the layers above it
 * measure.
 */
#include "net/StatisticsDatagramConnection.h"
#include "net/SteamDatagramConnection.h"

#include "NetTestRig.h"

#include "Platform/Linux/LocalPlatformServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace NetTest;

namespace
{
constexpr uint64_t kLocalUser = 0x0110000100000B01ull;
constexpr uint64_t kMember = 0x0110000100000B02ull;
constexpr uint64_t kStranger = 0x0110000100000B03ull;
// Sixteen bytes long, so a ticket packet made from it is 20 bytes with its type; the tests below
// rely on that 20.
const Bytes kOwnTicket = TextBytes("own ticket bytes");

// The platform as the member's connection sees it: a fixed ticket, a scripted BeginAuthSession whose
// OK is answered at the next RunCallbacks as the service does, and every other call written down.
class AuthDouble final : public LocalPlatformServices
{
public:
    AuthDouble() : LocalPlatformServices(nullptr, kLocalUser, "local") {}

    // The handle 7 returned here is what the teardown test looks for as "cancel 7".
    uint32_t GetAuthSessionTicket(void* buffer, uint32_t capacity, uint32_t& length) override
    {
        EXPECT_EQ(capacity, SteamDatagramConnection::kTicketBufferSize);
        std::memcpy(buffer, kOwnTicket.data(), kOwnTicket.size());
        length = static_cast<uint32_t>(kOwnTicket.size());
        return 7;
    }
    int32_t BeginAuthSession(const void* ticket, uint32_t length, uint64_t user) override
    {
        const auto* bytes = static_cast<const uint8_t*>(ticket);
        begun.push_back(Bytes(bytes, bytes + length));
        // The answer is only raised here, so the connection is still waiting when this call
        // returns. Tests that clear answerOk choose the moment and the code of the answer
        // themselves.
        if (beginResult == kAuthSessionOk && answerOk)
        {
            Answer(user, 0);
        }
        return beginResult;
    }
    // The comparison is a bool turned into a number, so the text ends in 1 for the member and 0
    // for another user.
    void EndAuthSession(uint64_t user) override { calls.push_back("end " + std::to_string(user == kMember)); }
    void CancelAuthTicket(uint32_t ticket) override { calls.push_back("cancel " + std::to_string(ticket)); }
    bool SendP2PPacket(uint64_t receiver, const void* data, uint32_t length) override
    {
        EXPECT_EQ(receiver, kMember);
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Recorded before the refusal below, so tests can compare the exact bytes the connection
        // tried to send.
        sent.push_back(Bytes(bytes, bytes + length));
        return false;
    }
    bool AcceptP2PSessionWithUser(uint64_t user) override
    {
        accepted.push_back(user);
        return true;
    }
    bool CloseP2PSessionWithUser(uint64_t user) override
    {
        calls.push_back("close " + std::to_string(user == kMember));
        return true;
    }

    // A validation response, raised now and delivered at the next RunCallbacks.
    void Answer(uint64_t user, int32_t code)
    {
        PlatformEvent response;
        response.id = PlatformEventId::kValidateAuthTicketResponse;
        response.user = user;
        // Code 0 accepts the ticket; the tests use 5 as a refusal.
        response.result = code;
        Raise(response);
    }

    int32_t beginResult = kAuthSessionOk;
    bool answerOk = true;
    std::vector<Bytes> begun;
    std::vector<Bytes> sent;
    std::vector<uint64_t> accepted;
    // Ending, cancelling and closing share one list so that their order can be compared, not just
    // their number.
    std::vector<std::string> calls;
};

// Builds a packet as it travels: the type in four bytes, least significant first, then the
// payload. Type 1001 is 0x3E9 and becomes E9 03 00 00.
Bytes Packet(uint32_t type, const Bytes& payload)
{
    Bytes packet = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8),
                    static_cast<uint8_t>(type >> 16), static_cast<uint8_t>(type >> 24)};
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

struct SteamRig
{
    AuthDouble services;
    ManualClock clock;
    SteamPacketQueues store;
    // Declared last, so it is built after the objects it uses and destroyed before them; its
    // destructor still calls the services. Building it already sends the local user's ticket.
    SteamDatagramConnection connection{kMember, store, services, clock};

    void Queue(const Bytes& packet)
    {
        store.Add(kMember, DataBlock(packet.data(), static_cast<uint32_t>(packet.size())));
    }
    // Type 1000 marks a ticket and 1001 marks data. The 13 bytes of text make a packet of 17.
    void QueueTicket() { Queue(Packet(1000, TextBytes("member ticket"))); }
    // The order is packets sent, packets received, then bytes sent and bytes received in
    // thousands, so 31 bytes sent read as 0.031.
    std::vector<float> Counters() { return ReportValues(connection); }
};
} // namespace

TEST(SteamDatagramConnection, SendsItsTicketFirstThenFramedData)
{
    SteamRig rig;
    // The first packet is there before any Send, because the constructor sends the ticket.
    ASSERT_EQ(rig.services.sent.size(), 1u);
    EXPECT_EQ(rig.services.sent[0], Packet(1000, kOwnTicket));
    rig.connection.Send(BufferOf(TextBytes("abc")));
    rig.connection.Send(DatagramBuffer());
    ASSERT_EQ(rig.services.sent.size(), 3u);
    EXPECT_EQ(rig.services.sent[1], (Bytes{0xE9, 0x03, 0x00, 0x00, 'a', 'b', 'c'}));
    EXPECT_EQ(rig.services.sent[2], (Bytes{0xE9, 0x03, 0x00, 0x00}));
    // Counted whatever the platform answered (the double refuses every packet).
    EXPECT_EQ(rig.Counters(), (std::vector<float>{3.0f, 0.0f, (20 + 7 + 4) * 0.001f, 0.0f}));
}

TEST(SteamDatagramConnection, AuthenticationOnTheInjectedClock)
{
    enum Action
    {
        Nothing,
        Ticket,
        Accept,
        Refuse,
        RefuseStranger
    };
    struct Step
    {
        // An absolute time in seconds that is assigned to the clock, not added to it, so the steps
        // of a case must not go back in time.
        double at;
        Action action;
        // What IsConnected has to return after the action has been carried out.
        bool connected;
    };
    struct Case
    {
        const char* name;
        int32_t beginResult;
        std::vector<Step> steps;
    };
    // The limit for a missing ticket is reached at exactly 30 s: connected at 29.9, not at 30.0. A
    // ticket taken at 29 s lifts that limit, so the member is still connected at 45 s with no
    // answer yet. A refusal is final, as the later code 0 shows, while running out of time is not,
    // since a ticket at 31 s connects the member again.
    const Case cases[] = {
        {"no ticket: given up at 30 s",
         kAuthSessionOk,
         {{29.9, Nothing, true}, {30.0, Nothing, false}, {90, Nothing, false}}},
        {"a ticket at 29 s holds until the answer",
         kAuthSessionOk,
         {{29.0, Ticket, true}, {45.0, Nothing, true}, {46.0, Accept, true}, {500.0, Nothing, true}}},
        {"a refusing answer",
         kAuthSessionOk,
         {{1.0, Ticket, true}, {2.0, Refuse, false}, {3.0, Accept, false}}},
        {"a late ticket revives until the answer",
         kAuthSessionOk,
         {{31.0, Nothing, false}, {31.0, Ticket, true}, {60.0, Nothing, true}, {61.0, Accept, true}}},
        {"BeginAuthSession refusing fails at once, and a code 0 after it changes nothing",
         kAuthSessionInvalidTicket,
         {{1.0, Ticket, false}, {2.0, Accept, false}}},
        {"another user's answer is not the member's",
         kAuthSessionOk,
         {{1.0, Ticket, true}, {2.0, RefuseStranger, true}, {40.0, Nothing, true}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SteamRig rig;
        rig.services.beginResult = c.beginResult;
        // Without this the double would answer each accepted ticket by itself, and the waiting
        // period could not be observed.
        rig.services.answerOk = false;
        for (const Step& step : c.steps)
        {
            rig.clock.now = step.at;
            switch (step.action)
            {
            case Ticket:
                rig.QueueTicket();
                // Taking a ticket hands nothing up, so the result is empty although a packet was
                // consumed.
                EXPECT_FALSE(rig.connection.Receive());
                break;
            case Accept:
            case Refuse:
            case RefuseStranger:
                // The stranger gets the refusing code 5: a connection that did not compare the
                // user would drop the member here.
                rig.services.Answer(step.action == RefuseStranger ? kStranger : kMember,
                                    step.action == Accept ? 0 : 5);
                // Answer only queues the event; the connection learns of it in this call, before
                // the check below.
                rig.services.RunCallbacks();
                break;
            // No packet and no callback here, so a changed result can come from the clock alone.
            case Nothing:
                break;
            }
            EXPECT_EQ(rig.connection.IsConnected(), step.connected) << "at " << step.at;
        }
    }
}

TEST(SteamDatagramConnection, TicketThenDataGivesTheDataOnTheSecondReceive)
{
    SteamRig rig;
    rig.QueueTicket();
    rig.Queue(Packet(1001, TextBytes("data")));
    // One call takes the ticket and stops there, leaving the data behind it for the next call.
    EXPECT_FALSE(rig.connection.Receive());
    ASSERT_EQ(rig.services.begun.size(), 1u);
    EXPECT_EQ(rig.services.begun[0], TextBytes("member ticket"));
    // Delivers the acceptance that the double raised while the ticket was being taken. Without it
    // the next Receive would hold the data back instead of returning it.
    rig.services.RunCallbacks();
    OwnedPtr<DatagramBuffer> data = rig.connection.Receive();
    ASSERT_TRUE(data);
    EXPECT_EQ(BytesOf(*data), TextBytes("data"));
    EXPECT_EQ(rig.connection.GetAuthState(), SteamDatagramConnection::AuthState::Accepted);
}

// A member's data waits while its ticket is checked, or has not come yet: delivered in order once
// accepted, dropped once refused, and never handed up before.
TEST(SteamDatagramConnection, DataWaitsForTheTicketCheck)
{
    struct Case
    {
        const char* name;
        bool ticketFirst;
        bool accept;
    };
    for (const Case& c : {Case{"accepted", true, true}, Case{"refused", true, false},
                          Case{"ticket behind the data, accepted", false, true},
                          Case{"ticket behind the data, refused", false, false}})
    {
        SCOPED_TRACE(c.name);
        SteamRig rig;
        rig.services.answerOk = false;
        if (c.ticketFirst)
        {
            rig.QueueTicket();
        }
        rig.Queue(Packet(1001, TextBytes("one")));
        rig.Queue(Packet(1001, TextBytes("two")));
        if (!c.ticketFirst)
        {
            rig.QueueTicket();
        }
        // Three packets are queued, so the fourth call finds the store empty and shows that held
        // data does not slip out then either.
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_FALSE(rig.connection.Receive());
        }
        // Counted when taken from the store, even though nothing has been delivered.
        EXPECT_EQ(rig.Counters()[1], 3.0f);
        // The ticket is reached in both orders: data held in front of it does not block the queue.
        EXPECT_EQ(rig.services.begun.size(), 1u);

        rig.services.Answer(kMember, c.accept ? 0 : 5);
        rig.services.RunCallbacks();
        // Queued after the answer, so it must come out behind the two held packets and not
        // overtake them.
        rig.Queue(Packet(1001, TextBytes("three")));
        std::vector<Bytes> received;
        for (int i = 0; i < 4; ++i)
        {
            if (OwnedPtr<DatagramBuffer> data = rig.connection.Receive())
            {
                received.push_back(BytesOf(*data));
            }
        }
        EXPECT_EQ(received, c.accept
                                ? (std::vector<Bytes>{TextBytes("one"), TextBytes("two"), TextBytes("three")})
                                : std::vector<Bytes>());
        // Three from before and the new one. Delivering a held packet does not count it again, and
        // a refused member's packet still counts.
        EXPECT_EQ(rig.Counters()[1], 4.0f);
    }
}

// What a member can make us hold before its ticket is checked is bounded: data past the bound is
// dropped, and the ticket behind it is still read.
TEST(SteamDatagramConnection, DataHeldBeforeTheTicketIsBounded)
{
    SteamRig rig;
    // Ten packets more than may be held, so the last ten have to be dropped.
    constexpr uint32_t kSent = SteamDatagramConnection::kMaxHeldPackets + 10;
    for (uint32_t i = 0; i < kSent; ++i)
    {
        // The payload is the packet's own index, which lets the loop below tell which packets were
        // kept and in what order.
        rig.Queue(Packet(1001, Bytes{static_cast<uint8_t>(i)}));
        EXPECT_FALSE(rig.connection.Receive());
    }
    rig.QueueTicket();
    EXPECT_FALSE(rig.connection.Receive());
    // The double answers by itself in this test, so this call delivers the acceptance and releases
    // the held data.
    rig.services.RunCallbacks();
    uint32_t delivered = 0;
    while (OwnedPtr<DatagramBuffer> data = rig.connection.Receive())
    {
        // Counting up from 0 proves that the oldest packets were kept and the later ones dropped.
        EXPECT_EQ(BytesOf(*data), Bytes{static_cast<uint8_t>(delivered)});
        ++delivered;
    }
    EXPECT_EQ(delivered, SteamDatagramConnection::kMaxHeldPackets);
    // The dropped packets count as received too, and the 1 is the ticket.
    EXPECT_EQ(rig.Counters()[1], static_cast<float>(kSent + 1));
}

TEST(SteamDatagramConnection, EveryPacketTakenIsCountedAndOnlyDataGoesUp)
{
    SteamRig rig;
    rig.QueueTicket();                           // 17 bytes
    rig.Queue(Packet(7, TextBytes("other")));    // 9: an unknown type
    rig.Queue(Bytes{0xE9, 0x03});                // 2: shorter than its type
    rig.Queue(Bytes());                          // 0
    rig.Queue(Packet(1001, Bytes()));            // 4: an empty datagram
    rig.Queue(Packet(1000, TextBytes("again"))); // 9: a second ticket, after acceptance
    std::vector<Bytes> received;
    for (int i = 0; i < 8; ++i)
    {
        // Run before each Receive, so the acceptance raised when the ticket is taken in the first
        // turn is known by the second.
        rig.services.RunCallbacks();
        if (OwnedPtr<DatagramBuffer> data = rig.connection.Receive())
        {
            received.push_back(BytesOf(*data));
        }
    }
    // An empty datagram is a delivery: the result is a buffer of size 0, not an empty pointer. The
    // unknown type, the two short packets and the second ticket give nothing.
    EXPECT_EQ(received, std::vector<Bytes>{Bytes()});
    EXPECT_EQ(rig.Counters(),
              (std::vector<float>{1.0f, 6.0f, (16 + 4) * 0.001f, (17 + 9 + 2 + 0 + 4 + 9) * 0.001f}));
    EXPECT_EQ(rig.connection.GetAuthState(), SteamDatagramConnection::AuthState::Accepted);
}

TEST(SteamDatagramConnection, AcceptsOnlyItsMembersSessionAndEndsWhatItOpened)
{
    for (const bool ticketSeen : {false, true})
    {
        AuthDouble services;
        ManualClock clock;
        SteamPacketQueues store;
        {
            SteamDatagramConnection connection(kMember, store, services, clock);
            for (const uint64_t user : {kStranger, kMember})
            {
                PlatformEvent request;
                request.id = PlatformEventId::kP2PSessionRequest;
                request.user = user;
                services.Raise(request);
            }
            services.RunCallbacks();
            EXPECT_EQ(services.accepted, std::vector<uint64_t>{kMember});
            if (ticketSeen)
            {
                // The 20 is the 4 bytes of type plus the 16 of the ticket, and must follow any
                // change to the ticket text.
                store.Add(kMember, DataBlock(Packet(1000, kOwnTicket).data(), 20));
                connection.Receive();
            }
        }
        // The ticket handle is cancelled and the session closed in both cases, but the auth
        // session is ended only if a ticket had started one.
        EXPECT_EQ(services.calls, ticketSeen ? (std::vector<std::string>{"cancel 7", "end 1", "close 1"})
                                             : (std::vector<std::string>{"cancel 7", "close 1"}));
        // Both callbacks are gone with the connection.
        services.Answer(kMember, 0);
        PlatformEvent request;
        request.id = PlatformEventId::kP2PSessionRequest;
        request.user = kMember;
        services.Raise(request);
        services.RunCallbacks();
        // Still the one from before; a callback left registered would have accepted the member's
        // second request and made it 2.
        EXPECT_EQ(services.accepted.size(), 1u);
    }
}

// A refused member's datagrams never reach the layers above: the checksum layer blocks nothing and
// the statistics layer measures nothing, though the same packets pass once the ticket is accepted.
TEST(SteamDatagramConnection, ARefusedMembersDataNeverReachesTheFiltersAbove)
{
    // Data packets as a peer's stack sends them.
    std::vector<Bytes> packets;
    {
        AuthDouble sender;
        ManualClock clock;
        SteamPacketQueues unused;
        SharedPtr<DatagramConnection> stack =
            CreatePeerConnection(kMember, unused, GetNetworkKey(), sender, clock);
        for (const char* text : {"first", "second", "third"})
        {
            stack->Send(BufferOf(TextBytes(text)));
        }
        // Skips the first packet, the ticket sent when the stack was built, and keeps the three
        // data packets.
        packets.assign(sender.sent.begin() + 1, sender.sent.end());
    }
    for (const bool accept : {true, false})
    {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        AuthDouble services;
        // The refusing result fails the ticket at once; with OK the double raises its acceptance,
        // which arrives at the next RunCallbacks.
        services.beginResult = accept ? kAuthSessionOk : kAuthSessionInvalidTicket;
        ManualClock clock;
        SteamPacketQueues store;
        SharedPtr<DatagramConnection> stack =
            CreatePeerConnection(kMember, store, GetNetworkKey(), services, clock);
        store.Add(kMember, DataBlock(Packet(1000, kOwnTicket).data(), 20));
        for (const Bytes& packet : packets)
        {
            store.Add(kMember, DataBlock(packet.data(), static_cast<uint32_t>(packet.size())));
        }
        uint32_t delivered = 0;
        for (int i = 0; i < 8; ++i)
        {
            // Eight turns of 0.5 s make 4 s, well inside the 30 s limit, and give intervals to
            // measure if data gets through.
            clock.Advance(0.5);
            services.RunCallbacks();
            delivered += stack->Receive() ? 1 : 0;
        }
        NetworkStatisticList report;
        stack->RegisterStatistics(report);
        EXPECT_EQ(delivered, accept ? 3u : 0u);
        // The texts are 5, 6 and 5 bytes long, 16 in all over three datagrams. The sizes measured
        // are those of the plain messages, without what the lower layers add.
        EXPECT_EQ(report.Find("AverageReceivedDataPacketSize")->value, accept ? 16.0f / 3.0f : 0.0f);
        EXPECT_EQ(report.Find("NumTotalBlockedPackets")->value, 0.0f);
        // The ticket and three data packets are counted at the bottom of the stack, whether or not
        // the member is accepted.
        EXPECT_EQ(report.Find("NumTotalReceivedPackets")->value, 4.0f);
    }
}
