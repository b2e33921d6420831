/*
 * Carries datagrams to and from one member as platform peer packets, holding back the member's
 * data until its session ticket is accepted. Construction registers for two platform events and
 * sends the local ticket. The state leaves Pending once, either when TakePacket sees the ticket
 * refused at once or when OnAuthTicketResponse brings the answer, and then stays as it is. Receive
 * draws packets through TakePacket into m_held and hands them up from there, so the owner has to
 * keep calling it, and keep the platform's callbacks running, for the check to finish.
 */
#include "net/SteamDatagramConnection.h"

#include <cstring>
#include <utility>

namespace
{
const NetworkStatisticRow kSteamRows[] = {
    {"NumTotalSentPackets", "Total number of sent packets", "packets"},
    {"NumTotalReceivedPackets", "Total number of received packets", "packets"},
    {"NumTotalSentDataBytes", "Total amount of sent data", "kB"},
    {"NumTotalReceivedDataBytes", "Total amount of received data", "kB"},
};

const SharedPtr<NetworkStatisticDescriptor>* SteamDescriptors()
{
    static const NetworkStatisticDescriptorSet<4> descriptors(kSteamRows, "LocalLoopbackDatagramConnection");
    return descriptors.rows;
}

// Puts the type together byte by byte, so the result does not depend on the machine's byte order:
// E9 03 00 00 reads as 233 + 3 * 256 = 1001. The caller makes sure that four bytes are there.
uint32_t ReadPacketType(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}
} // namespace

SteamDatagramConnection::SteamDatagramConnection(uint64_t member, SteamPacketQueues& store,
                                                 PlatformServices& services, StopwatchSource& stopwatches)
    : m_member(member), m_services(services), m_store(store), m_stopwatch(stopwatches.CreateStopwatch())
{
    // Both callbacks are in place before the ticket goes out, so no request or answer that follows
    // it can be missed. They capture this, which is why the destructor has to unregister them.
    m_sessionRequestRegistration = m_services.RegisterCallback(
        PlatformEventId::kP2PSessionRequest, [this](const PlatformEvent& event) { OnSessionRequest(event); });
    m_ticketResponseRegistration =
        m_services.RegisterCallback(PlatformEventId::kValidateAuthTicketResponse,
                                    [this](const PlatformEvent& event) { OnAuthTicketResponse(event); });
    m_ticketHandle = m_services.GetAuthSessionTicket(m_ticket, kTicketBufferSize, m_ticketLength);
    if (m_ticketLength > kTicketBufferSize)
    {
        // A length beyond the buffer would make SendTyped read past m_ticket; the ticket packet
        // then goes out with an empty payload.
        m_ticketLength = 0;
    }
    SendTyped(kTicketPacket, m_ticket, m_ticketLength);
}

SteamDatagramConnection::~SteamDatagramConnection()
{
    m_services.CancelAuthTicket(m_ticketHandle);
    // A session is ended only if TakePacket handed a ticket from this member to BeginAuthSession.
    if (m_memberTicketSeen)
    {
        m_services.EndAuthSession(m_member);
    }
    m_services.CloseP2PSessionWithUser(m_member);
    if (m_sessionRequestRegistration != 0)
    {
        m_services.UnregisterCallback(m_sessionRequestRegistration);
    }
    if (m_ticketResponseRegistration != 0)
    {
        m_services.UnregisterCallback(m_ticketResponseRegistration);
    }
}

bool SteamDatagramConnection::IsConnected()
{
    if (m_state != AuthState::Pending)
    {
        return m_state == AuthState::Accepted;
    }
    m_stopwatch->Tick();
    // The time limit covers only the wait for the member's ticket. TakePacket stops the stopwatch
    // when one comes, so a slow answer from the platform does not count as a lost connection.
    return !(m_stopwatch->IsRunning() && m_stopwatch->GetTime() >= kAuthenticationTimeoutSeconds);
}

void SteamDatagramConnection::Send(const DatagramBuffer& datagram)
{
    SendTyped(kDataPacket, datagram.GetData(), datagram.GetSize());
}

void SteamDatagramConnection::SendTyped(uint32_t type, const uint8_t* data, uint32_t length)
{
    DataBlock packet = DataBlock::Allocate(length + kTypeSize);
    uint8_t* bytes = packet.GetData();
    for (uint32_t i = 0; i < kTypeSize; ++i)
    {
        bytes[i] = static_cast<uint8_t>(type >> (8 * i));
    }
    // An empty payload may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length != 0)
    {
        std::memcpy(bytes + kTypeSize, data, length);
    }
    m_services.SendP2PPacket(m_member, packet.GetData(), packet.GetSize());
    m_sentBytes += packet.GetSize();
    ++m_sentPackets;
}

// The caller checks first that the store has a packet for this member. Packets that are too short,
// of another type or beyond the holding limit still count as received.
void SteamDatagramConnection::TakePacket()
{
    DataBlock packet = m_store.PopPacket(m_member);
    ++m_receivedPackets;
    m_receivedBytes += packet.GetSize();
    // Too short to hold its type: nothing to read.
    if (packet.GetSize() < kTypeSize)
    {
        return;
    }
    const uint32_t type = ReadPacketType(packet.GetData());
    const uint8_t* payload = packet.GetData() + kTypeSize;
    const uint32_t payloadSize = packet.GetSize() - kTypeSize;
    if (type == kTicketPacket)
    {
        const int32_t result = m_services.BeginAuthSession(payload, payloadSize, m_member);
        // Only a refusal settles the state here; on kAuthSessionOk it stays Pending until
        // OnAuthTicketResponse. A later ticket cannot undo a state already settled.
        if (m_state == AuthState::Pending && result != kAuthSessionOk)
        {
            m_state = AuthState::Failed;
        }
        m_stopwatch->SetRunning(false);
        m_memberTicketSeen = true;
    }
    else if (type == kDataPacket && m_held.size() < kMaxHeldPackets)
    {
        m_held.emplace_back(payload, payloadSize);
    }
}

// Takes at most one packet from the store and returns at most one datagram. Once accepted, held
// datagrams go up before the store is read again, which keeps their order: with three held, three
// calls return them and the fourth reads a new packet.
OwnedPtr<DatagramBuffer> SteamDatagramConnection::Receive()
{
    // While the ticket is pending, reading goes on: the ticket may come behind data.
    if ((m_held.empty() || m_state == AuthState::Pending) && m_store.HasPacket(m_member))
    {
        TakePacket();
    }
    if (m_state == AuthState::Failed)
    {
        // The refusal may come after data was already held, so that data is thrown away here;
        // packets read later are dropped the same way.
        m_held.clear();
    }
    if (m_state != AuthState::Accepted || m_held.empty())
    {
        return OwnedPtr<DatagramBuffer>();
    }
    OwnedPtr<DatagramBuffer> datagram(new DatagramBuffer(std::move(m_held.front())));
    m_held.pop_front();
    return datagram;
}

void SteamDatagramConnection::RegisterStatistics(NetworkStatisticList& list)
{
    const SharedPtr<NetworkStatisticDescriptor>* descriptors = SteamDescriptors();
    list.Add({descriptors[0], static_cast<float>(m_sentPackets)});
    list.Add({descriptors[1], static_cast<float>(m_receivedPackets)});
    // Counted in bytes and shown in units of 1000: 2500 bytes become 2.5 kB.
    list.Add({descriptors[2], static_cast<float>(m_sentBytes) * 0.001f});
    list.Add({descriptors[3], static_cast<float>(m_receivedBytes) * 0.001f});
}

void SteamDatagramConnection::OnSessionRequest(const PlatformEvent& event)
{
    // The event may concern another user, so each connection answers only for its own member.
    if (event.user == m_member)
    {
        m_services.AcceptP2PSessionWithUser(m_member);
    }
}

void SteamDatagramConnection::OnAuthTicketResponse(const PlatformEvent& event)
{
    // Only the first answer for this member counts; 0 is the one result that accepts.
    if (m_state == AuthState::Pending && event.user == m_member)
    {
        m_state = event.result == 0 ? AuthState::Accepted : AuthState::Failed;
    }
}
