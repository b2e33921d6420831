#include "ai/ObserverLink.h"

#include "Core/Format.h"
#include "Core/SharedPtr.h"
#include "ai/AiWorldState.h"
#include "ai/TileConnectivityMap.h"
#include "Platform/TCPDataChannel.h"

#include <iterator>
#include <rapidxml/rapidxml.hpp>

// The printer's internal templates call each other before they are declared; newer compilers
// want the declarations first.
namespace rapidxml::internal
{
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

uint32_t g_reports = 0;
SharedPtr<TCPDataChannel> g_channel;

class Builder
{
public:
    explicit Builder(Document& document) : m_document(document) {}

    Node* Element(Node* parent, const char* name)
    {
        Node* node = m_document.allocate_node(rapidxml::node_element, name);
        parent->append_node(node);
        return node;
    }
    void Attribute(Node* node, const char* name, const char* value)
    {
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
    document.clear();
    Builder b(document);
    Node* command = b.Element(&document, "Command");
    b.Attribute(command, "Type", "UpdateWorldState");

    const TileConnectivityMap* map = state.GetMap().Get();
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
    text.push_back(0);
    delete document;
    return text;
}

void SendWorldStateToChannel(const AiWorldState& state, TCPDataChannel& channel)
{
    channel.SendBuffer(WriteWorldStateXml(state));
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
    if (g_channel.Get() == nullptr)
    {
        g_channel = TCPDataChannel::Create(address, kObserverPort, true, true, false);
    }
    SendWorldStateToChannel(state, *g_channel);
}

uint32_t GetObserverReportCount()
{
    return g_reports;
}
