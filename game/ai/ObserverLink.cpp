/*
 * Turns a world state into an XML document and delivers it over TCP on a separate thread.
 * SendWorldStateToObserver builds the text on the calling thread, so the state need not outlive
 * the call, then Post puts it in a bounded queue. Run takes documents from that queue one at a
 * time and sends them with no lock held. m_mutex guards the queue, the counters and m_stopping;
 * m_cancel is atomic instead, because the channel holds a pointer to it and reads it during a
 * send. Shutdown sets both flags, wakes the thread and joins it.
 */
#include "ai/ObserverLink.h"

#include "Core/Format.h"
#include "Core/SharedPtr.h"
#include "ai/AiWorldState.h"
#include "ai/TileConnectivityMap.h"
#include "Platform/TCPDataChannel.h"

#include <iterator>
#include <memory>
#include <rapidxml/rapidxml.hpp>
#include <system_error>

// The printer's internal templates call each other before they are declared; newer compilers
// want the declarations first.
namespace rapidxml::internal
{
// These signatures must match the library's exactly: a different parameter list would declare a
// separate overload and leave the library's own template undeclared.
template <class OutIt, class Ch> inline OutIt print_children(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_attributes(OutIt out, const xml_node<Ch>* node, int flags);
template <class OutIt, class Ch> inline OutIt print_data_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_cdata_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_element_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_declaration_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_comment_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_doctype_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
template <class OutIt, class Ch> inline OutIt print_pi_node(OutIt out, const xml_node<Ch>* node, int flags, int indent);
} // namespace rapidxml::internal
#include <rapidxml/rapidxml_print.hpp>

namespace
{
using Document = rapidxml::xml_document<char>;
using Node = rapidxml::xml_node<char>;

// Raised before the address is tested, so calls made while the link is off count too. Neither this
// nor g_link is locked, so reports must all come from one thread.
uint32_t g_reports = 0;
// Made by the first report that has an address. Its destructor joins the thread at program exit.
std::unique_ptr<ObserverLink> g_link;

// Everything it makes lives in the document's pool, so nodes need no freeing and become invalid
// once the document is cleared or destroyed.
class Builder
{
public:
    explicit Builder(Document& document) : m_document(document) {}

    // rapidxml keeps the name pointer without copying it, so names must outlive the document; the
    // callers pass literals.
    Node* Element(Node* parent, const char* name)
    {
        Node* node = m_document.allocate_node(rapidxml::node_element, name);
        parent->append_node(node);
        return node;
    }
    void Attribute(Node* node, const char* name, const char* value)
    {
        // The value is copied into the pool because callers pass text from temporaries, such as a
        // formatted number that dies when Number returns.
        node->append_attribute(m_document.allocate_attribute(name, m_document.allocate_string(value)));
    }
    template <typename T> void Number(Node* node, const char* name, T value)
    {
        Format text("{0}");
        text.Arg(value);
        Attribute(node, name, text.Text());
    }

private:
    Document& m_document;
};

void WriteDocument(const AiWorldState& state, Document& document)
{
    // Drops nodes left from an earlier use, so the root holds a single Command.
    document.clear();
    Builder b(document);
    Node* command = b.Element(&document, "Command");
    b.Attribute(command, "Type", "UpdateWorldState");

    const TileConnectivityMap* map = state.GetMap().Get();
    // Without a map both tile loops run zero times; the document still carries the round and the
    // players.
    const uint32_t tiles = map != nullptr ? map->GetNumRecords() : 0;
    Node* connectivity = b.Element(command, "Connectivity");
    for (uint32_t t = 0; t < tiles; ++t)
    {
        Node* tile = b.Element(connectivity, "Tile");
        b.Attribute(tile, "Name", map->GetName(t).Text());
        for (uint32_t n : map->GetRecord(t).neighbours)
        {
            Node* neighbour = b.Element(tile, "Tile");
            b.Attribute(neighbour, "Name", map->GetName(n).Text());
        }
    }

    Node* world = b.Element(command, "Map");
    b.Number(world, "TimeElapsed", state.GetTimeElapsed());
    b.Attribute(world, "Action", "Unknown");
    b.Number(world, "Round", state.GetRound());
    b.Number(world, "AIBehaviorSeed", state.GetAiSeed());
    for (uint32_t slot = 1; slot < state.GetPlayerCount() && slot < kAiMaxPlayerSlots; ++slot)
    {
        const AiPlayer& record = state.GetPlayer(slot);
        Node* player = b.Element(world, "Player");
        b.Number(player, "Id", slot);
        b.Number(player, "Credits", record.credits);
        b.Attribute(player, "Active", static_cast<int32_t>(slot) == state.GetCurrentPlayer() ? "true" : "false");
        b.Number(player, "DifficultyLevel", record.computerLevel);
        // Carriers have no identity here, so the first activeTaxis of them are marked active: with
        // 3 taxis and 1 active the flags are true, false, false. They are siblings of the Player
        // element, tied to it by the Faction Id.
        for (int32_t taxi = 0; taxi < record.taxis; ++taxi)
        {
            Node* zeppelin = b.Element(world, "Zeppelin");
            b.Attribute(zeppelin, "Active", taxi < record.activeTaxis ? "true" : "false");
            Node* faction = b.Element(zeppelin, "Faction");
            b.Number(faction, "Id", slot);
        }
    }
    for (uint32_t t = 0; t < tiles; ++t)
    {
        const AiTile& record = state.GetTile(t);
        const ConnectivityTile& place = map->GetRecord(t);
        Node* tile = b.Element(world, "Tile");
        b.Attribute(tile, "Name", map->GetName(t).Text());
        Node* position = b.Element(tile, "Position");
        b.Number(position, "X", place.position[0]);
        b.Number(position, "Y", place.position[1]);
        b.Number(position, "Z", place.position[2]);
        b.Number(b.Element(tile, "NrLayers"), "Value", record.layers);
        // Taking uint32_t makes narrow fields and flags print as integers. The lambda holds tile
        // by reference, so it writes to the tile of this pass.
        auto pair = [&](const char* name, uint32_t value, uint32_t active) {
            Node* node = b.Element(tile, name);
            b.Number(node, "Value", value);
            b.Number(node, "Active", active);
        };
        pair("NrUnits", record.soldiers, record.activeSoldiers);
        pair("NrRefineries", record.hasHarvester, record.harvesterActive);
        pair("NrBarracks", record.hasBarrack, record.barrackActive);
        pair("NrCannons", record.hasCannon, record.cannonActive);
        pair("NrShells", record.shells, record.shellsReady);
        b.Number(b.Element(tile, "Faction"), "Id", record.owner);
    }
}
} // namespace

std::vector<uint8_t> WriteWorldStateXml(const AiWorldState& state)
{
    // The pool is large; keep it off the caller's stack.
    auto* document = new Document();
    WriteDocument(state, *document);
    std::vector<uint8_t> text;
    rapidxml::print(std::back_inserter(text), *document);
    // The zero is part of the vector's size, so it is sent along with the text.
    text.push_back(0);
    delete document;
    return text;
}

// Sends on the calling thread, bypassing the queue and its counters.
void SendWorldStateToChannel(const AiWorldState& state, TCPDataChannel& channel)
{
    channel.SendBuffer(WriteWorldStateXml(state));
}

ObserverLink::ObserverLink(const String& host, uint16_t port, size_t capacity, int sendPatienceMilliseconds)
    : m_host(host), m_port(port), m_capacity(capacity), m_sendPatienceMilliseconds(sendPatienceMilliseconds)
{
    try
    {
        // Started in the body, when the mutex, queue and flags already exist, as Run uses them at
        // once.
        m_thread = std::thread([this] { Run(); });
    }
    catch (const std::system_error&)
    {
        // No thread: every report is dropped, and the frame still never waits.
    }
}

ObserverLink::~ObserverLink()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that the thread cannot miss it between testing its wait condition
        // and going to sleep.
        m_stopping = true;
    }
    m_cancel.store(true);
    m_wake.notify_one();
    // Joining a thread that never started would throw. The join must finish before the members go,
    // since Run uses them throughout.
    if (m_thread.joinable())
    {
        m_thread.join();
    }
}

bool ObserverLink::Post(std::vector<uint8_t> document)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A full queue refuses the new document and keeps the older ones. The one being sent has
        // left the queue, so with a capacity of 16 up to 17 can be pending.
        if (!m_thread.joinable() || m_queue.size() >= m_capacity)
        {
            ++m_dropped;
            return false;
        }
        m_queue.push_back(std::move(document));
    }
    m_wake.notify_one();
    return true;
}

uint32_t ObserverLink::GetDroppedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

uint32_t ObserverLink::GetSentCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

uint32_t ObserverLink::GetFailedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed;
}

// A document in mid-send is counted neither here nor as sent or failed.
size_t ObserverLink::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void ObserverLink::Run()
{
    // The channel lives and dies on this thread; connecting waits here, never in the frame.
    SharedPtr<TCPDataChannel> channel = TCPDataChannel::Create(m_host, m_port, false, true, false);
    // A negative value leaves the channel's own patience in place.
    if (m_sendPatienceMilliseconds >= 0)
    {
        channel->SetSendPatience(m_sendPatienceMilliseconds);
    }
    channel->SetCancelFlag(&m_cancel);
    while (true)
    {
        std::vector<uint8_t> document;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Tested before the queue is touched, so stopping abandons waiting documents.
            if (m_stopping)
            {
                break;
            }
            // Moved out under the lock so the send below runs without it and Post is not held up
            // by the network.
            document = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const bool sent = channel->SendBuffer(document);
        std::lock_guard<std::mutex> lock(m_mutex);
        // A failed document is counted and not queued again.
        ++(sent ? m_sent : m_failed);
    }
    channel->Disconnect();
}

void SendWorldStateToObserver(const AiWorldState& state, const CommandDescription& description,
                              const String& address)
{
    (void)description;
    ++g_reports;
    // No address, no observer: the link stays off.
    if (address.IsEmpty())
    {
        return;
    }
    if (!g_link)
    {
        g_link = std::make_unique<ObserverLink>(address, kObserverPort);
    }
    g_link->Post(WriteWorldStateXml(state));
}

uint32_t GetObserverReportCount()
{
    return g_reports;
}
