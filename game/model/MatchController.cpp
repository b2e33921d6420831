/*
 * Holds one match's session and event queue, and turns sequenced network messages into queued
 * events. The session has to be set before the queue is created, because the queue takes its
 * scheduler count from it. Each message is checked against rules built afresh from the current
 * session, queue and property tables.
 */
#include "model/MatchController.h"

#include "Core/ByteReader.h"
#include "events/EventPacket.h"
#include "events/EventQueue.h"
#include "events/GameEvent.h"
#include "model/Board.h"
#include "model/CannonProperties.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/TileProperties.h"

MatchController::MatchController(const MatchSetupRecord& record) : m_setupRecord(record) {}

MatchController::~MatchController()
{
    // The queue's actions may still look at the session while they are destroyed.
    delete m_eventQueue;
    delete m_session;
}

void MatchController::SetMatchSession(MatchSession* session)
{
    // Without this return, handing in the session already held would delete it and keep a dangling
    // pointer.
    if (session == m_session)
    {
        return;
    }
    delete m_session;
    m_session = session;
}

void MatchController::CreateEventQueue()
{
    delete m_eventQueue;
    // With no session yet, the queue gets 0 schedulers.
    m_eventQueue = new EventQueue(*this, m_session != nullptr ? m_session->GetNumPlayers() : 0);
}

void MatchController::ReportCommandToObserver(const GameEvent& command)
{
    (void)command;
}

namespace
{
// Soldiers a move may carry onto an own tile: a literal of the move rule, beside the tile maximum.
constexpr uint32_t kMoveSoldierLimit = 16;

EventPacketRules MakePacketRules(const MatchSession& session, const EventQueue& queue)
{
    EventPacketRules rules;
    rules.numSchedulers = queue.GetNumSchedulers();
    rules.numTiles = session.HasBoard() ? session.GetBoard()->GetNumTiles() : 0;
    rules.maxSoldiers = kMoveSoldierLimit;
    // Raises the limit, never lowers it: a tile maximum of 20 gives 20, one of 12 leaves 16. The
    // signed comparison keeps a negative maximum from being cast to a huge limit.
    if (g_tileProperties != nullptr && GetTileMaximumSoldiers() > static_cast<int32_t>(rules.maxSoldiers))
    {
        rules.maxSoldiers = static_cast<uint32_t>(GetTileMaximumSoldiers());
    }
    if (g_cannonProperties != nullptr && GetCannonMaximumShells() > 0)
    {
        rules.maxShells = static_cast<uint32_t>(GetCannonMaximumShells());
    }
    for (uint32_t i = 0; i < session.GetNumPlayers() && i < EventPacketRules::kMaxSlots; ++i)
    {
        const Player* player = session.GetPlayer(i);
        // Only remote humans have their network id entered as the slot's sender; other slots keep
        // the default.
        if (player != nullptr && player->IsRemoteHuman())
        {
            rules.slotSenders[i] = player->GetNetworkId();
        }
    }
    return rules;
}
} // namespace

void MatchController::OnSequencedMessage(uint32_t channel, ByteReader& reader, uint64_t sender)
{
    if (channel != 0 || m_eventQueue == nullptr || m_session == nullptr)
    {
        return;
    }
    const EventPacketRules rules = MakePacketRules(*m_session, *m_eventQueue);
    uint32_t slot = 0;
    SharedPtr<GameEvent> event;
    if (DecodeEventPacket(reader.GetData() + reader.GetCursor(), reader.Remaining(), sender, rules, slot, event) ==
        EventPacketVerdict::Accepted)
    {
        m_eventQueue->PostEvent(slot, event, false);
    }
    // Consumes the rest of the message whether it was accepted or rejected.
    reader.Skip(reader.Remaining());
}
