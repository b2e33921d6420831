#pragma once
// Doubles for the event tests: a controller that records observer reports and may hand its event
// packets to a test's peers, a small match, and probe
// events whose actions follow a scripted lock protocol.

#include "Core/ByteBuffer.h"
#include "Core/HashedName.h"
#include "Core/PropertyDescriptor.h"
#include "Core/TypeDescriptor.h"
#include "events/EventPacket.h"
#include "events/GameAction.h"
#include "events/GameEvent.h"
#include "model/Board.h"
#include "match/MatchController.h"
#include "model/MatchSession.h"
#include "model/Tile.h"

#include <functional>
#include <vector>

class RecordingController : public MatchController
{
public:
    explicit RecordingController(GameMode mode = kGameModeLocal)
        : MatchController(MatchSetupRecord{mode, 0, 0.0f})
    {
    }
    void ReportCommandToObserver(const GameEvent& event) override
    {
        reported.push_back(event.GetEventType());
        // The played event as it would travel, filed under its "player_id" (-1 without one).
        int32_t playerId = -1;
        const PropertyDescriptor* property = event.GetClassDescriptor().FindProperty(HashText("player_id"));
        if (property != nullptr)
        {
            static_cast<const ValueProperty*>(property)->Get(&event, &playerId);
        }
        ByteBuffer buffer;
        WriteEventPacket(0, event, buffer);
        played.push_back(
            {playerId, std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize())});
    }

    // The event packets go to the test's peers when it sets them.
    void SendToPeers(const void* bytes, size_t size) override
    {
        if (peers != nullptr)
        {
            peers->SendToPeers(bytes, size);
            return;
        }
        MatchController::SendToPeers(bytes, size);
    }

    std::vector<uint32_t> reported;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> played;
    PeerLink* peers = nullptr;
};

// A match of numPlayers players on a columns x rows board whose tiles all have three layers.
class EventsTestMatch
{
public:
    EventsTestMatch(uint32_t numPlayers, uint32_t columns, uint32_t rows, GameMode mode = kGameModeLocal)
        : controller(mode)
    {
        auto* session = new MatchSession(controller.GetGameMode(), numPlayers);
        for (uint32_t i = 0; i < numPlayers; ++i)
        {
            session->AddPlayer(i, WideString(), kFactionEmpire, kPlayerLocalHuman, true, false, 0);
        }
        auto* board = new Board(columns, rows, nullptr);
        for (uint32_t i = 0; i < board->GetNumTiles(); ++i)
        {
            board->GetTile(i)->SetNumLayers(3);
        }
        session->SetBoard(board);
        controller.SetMatchSession(session);
    }
    MatchSession& Session() { return *controller.GetMatchSession(); }

    RecordingController controller;
};

struct ProbeScript
{
    bool blocking = true;
    bool takesLock = true;
    bool finishInBegin = false;
    bool letLaterEntriesRun = false;
    // Updates before the action finishes; the effect is marked finished this many updates early.
    int updatesToFinish = 1;
    int effectFinishedEarly = 0;
    // Called at the start of every update.
    std::function<void(GameAction&)> onUpdate;
};

struct ProbeLog
{
    int begins = 0;
    int beginsStarted = 0;
    int updates = 0;
    std::vector<uint32_t>* order = nullptr;
};

class ProbeAction : public GameAction
{
public:
    ProbeAction(uint32_t tag, const ProbeScript& script, ProbeLog& log)
        : GameAction(script.blocking), m_tag(tag), m_script(script), m_log(log)
    {
    }
    void Begin() override
    {
        ++m_log.begins;
        if (m_script.takesLock && !AcquireLock() && !HasParent())
        {
            return;
        }
        ++m_log.beginsStarted;
        if (m_script.letLaterEntriesRun)
        {
            LetLaterEntriesRun();
        }
        MarkBegun();
        if (m_script.finishInBegin)
        {
            Finish();
        }
    }
    void Update() override
    {
        ++m_log.updates;
        if (m_script.onUpdate)
        {
            m_script.onUpdate(*this);
        }
        if (m_log.order != nullptr)
        {
            m_log.order->push_back(m_tag);
        }
        ++m_updates;
        if (m_updates >= m_script.updatesToFinish - m_script.effectFinishedEarly)
        {
            MarkEffectFinished();
        }
        if (m_updates >= m_script.updatesToFinish)
        {
            Finish();
        }
    }

private:
    uint32_t m_tag;
    ProbeScript m_script;
    ProbeLog& m_log;
    int m_updates = 0;
};

// An event of any type id whose action is a probe; tag names it in logs.
class ProbeEvent : public GameEvent
{
public:
    ProbeEvent(uint32_t typeId, const ProbeScript& script, ProbeLog& log, uint32_t tag = 0)
        : GameEvent(typeId), m_script(script), m_log(log), m_tag(tag)
    {
    }
    GameAction* CreateAction() override { return new ProbeAction(m_tag, m_script, m_log); }

private:
    ProbeScript m_script;
    ProbeLog& m_log;
    uint32_t m_tag;
};

// A type id that names no event of the game.
constexpr uint32_t kProbeType = 100;

inline SharedPtr<GameEvent> Probe(const ProbeScript& script, ProbeLog& log, uint32_t typeId = kProbeType,
                                  uint32_t tag = 0)
{
    return SharedPtr<GameEvent>(new ProbeEvent(typeId, script, log, tag));
}
