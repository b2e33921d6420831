// The match controller's side of an online match: the hub's and the menus' bindings, the peers'
// event packets and notices, the room's seats and the ranking file.
#include "match/MatchController.h"

#include "Audio/SoundSystem.h"
#include "Core/ByteReader.h"
#include "Core/PausableTimer.h"
#include "events/EventPacket.h"
#include "events/EventQueue.h"
#include "events/GameEvent.h"
#include "lobby/OnlineSystem.h"
#include "lobby/PendingRankingFile.h"
#include "lobby/RoomSeats.h"
#include "match/RematchRequest.h"
#include "match/InteractionStateMachine.h"
#include "match/MatchHost.h"
#include "model/Board.h"
#include "model/CannonProperties.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/TileProperties.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"
#include "ui/ScreenManager.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "world/LevelScene.h"

#include <cstdio>
#include <cstring>

namespace
{
// These three are values carried by the hub's Error event, handled in OnOnlineNotice; they are not
// the hub's own event numbers. Codes 5 and 10 stop the match and later choose the way out, while 6
// only marks the room closed.
constexpr int32_t kNoticeConnectionLost = 5;
constexpr int32_t kNoticeRoomClosed = 6;
constexpr int32_t kNoticeSignedOut = 10;

// Soldiers a move may carry onto an own tile: a literal of the move rule, beside the tile maximum.
constexpr uint32_t kMoveSoldierLimit = 16;

// Built afresh for each received packet, so the limits follow the session as it stands when the
// packet arrives. A queue made with 4 schedulers for a session of 2 players gives 2 slots.
EventPacketRules MakePacketRules(const MatchSession& session, const EventQueue& queue)
{
    EventPacketRules rules;
    rules.numSchedulers = queue.GetNumSchedulers();
    // Only the match's players have a slot, whatever the queue was made with.
    if (rules.numSchedulers > session.GetNumPlayers())
    {
        rules.numSchedulers = session.GetNumPlayers();
    }
    rules.numTiles = session.HasBoard() ? session.GetBoard()->GetNumTiles() : 0;
    rules.maxSoldiers = kMoveSoldierLimit;
    // The larger of the two limits wins: a tile maximum of 20 raises the limit to 20, one of 12
    // leaves it at 16. The comparison is signed, so a negative maximum cannot reach the cast and
    // turn into a huge limit.
    if (g_tileProperties != nullptr && GetTileMaximumSoldiers() > static_cast<int32_t>(rules.maxSoldiers))
    {
        rules.maxSoldiers = static_cast<uint32_t>(GetTileMaximumSoldiers());
    }
    // Without loaded cannon properties, or with a maximum of zero or less, the default of
    // EventPacketRules stays in force.
    if (g_cannonProperties != nullptr && GetCannonMaximumShells() > 0)
    {
        rules.maxShells = static_cast<uint32_t>(GetCannonMaximumShells());
    }
    for (uint32_t i = 0; i < session.GetNumPlayers() && i < EventPacketRules::kMaxSlots; ++i)
    {
        const Player* player = session.GetPlayer(i);
        // Only people on other machines get a sender id here; the slots of the local person and of
        // computers keep the default entry, as do empty ones.
        if (player != nullptr && player->IsRemoteHuman())
        {
            rules.slotSenders[i] = player->GetNetworkId();
        }
    }
    return rules;
}
} // namespace

void MatchController::ConnectBindings()
{
    // The delegates are made even without a game, but then nothing is connected and
    // m_bindingsConnected stays 0, which turns a later DisconnectBindings into a no-op.
    m_noticeBinding = MakeDelegate(this, &MatchController::OnOnlineNotice);
    m_memberLeftBinding = MakeDelegate(this, &MatchController::OnMemberLeft);
    m_sequencedBinding = MakeDelegate(this, &MatchController::OnSequencedEvent);
    m_ownerChangedBinding = MakeDelegate(this, &MatchController::OnOwnerChanged);
    m_memberDataBinding = MakeDelegate(this, &MatchController::OnMemberData);
    m_buttonBinding = MakeDelegate(this, &MatchController::OnMenuButtonReleased);
    if (m_game == nullptr)
    {
        return;
    }
    if (OnlineSystem* online = m_game->GetOnlineSystem())
    {
        OnlineEventHub& hub = online->GetEventHub();
        hub.Event<OnlineEvent::Error>().Connect(m_noticeBinding);
        hub.Event<OnlineEvent::MemberLeft>().Connect(m_memberLeftBinding);
        hub.Event<OnlineEvent::SequencedMessageReceived>().Connect(m_sequencedBinding);
        hub.Event<OnlineEvent::HostChanged>().Connect(m_ownerChangedBinding);
        hub.Event<OnlineEvent::MemberDataReceived>().Connect(m_memberDataBinding);
    }
    if (ScreenManager* screens = m_game->GetScreenManager())
    {
        screens->ConnectReleased(m_buttonBinding);
    }
    m_bindingsConnected = 1;
}

void MatchController::DisconnectBindings()
{
    // The flag makes a repeated call harmless: the first one clears it, and the next returns here.
    if (m_bindingsConnected == 0 || m_game == nullptr)
    {
        return;
    }
    if (ScreenManager* screens = m_game->GetScreenManager())
    {
        screens->DisconnectReleased(m_buttonBinding);
    }
    if (OnlineSystem* online = m_game->GetOnlineSystem())
    {
        OnlineEventHub& hub = online->GetEventHub();
        hub.Event<OnlineEvent::Error>().Disconnect(m_noticeBinding);
        hub.Event<OnlineEvent::MemberLeft>().Disconnect(m_memberLeftBinding);
        hub.Event<OnlineEvent::SequencedMessageReceived>().Disconnect(m_sequencedBinding);
        hub.Event<OnlineEvent::HostChanged>().Disconnect(m_ownerChangedBinding);
        hub.Event<OnlineEvent::MemberDataReceived>().Disconnect(m_memberDataBinding);
    }
    m_bindingsConnected = 0;
}

void MatchController::SendToPeers(const void* bytes, size_t size)
{
    // Clears the commands that arrived before this send; those that arrive after it, until the
    // host has answered, are refused by the unacknowledged check in PostReceivedEvent. Both are
    // needed to cover the whole span.
    RefuseHeldCommands();
    MatchHost* game = GetGame();
    if (OnlineSystem* online = game != nullptr ? game->GetOnlineSystem() : nullptr)
    {
        // Channel 0 is the one OnGameMessage hands to PostReceivedEvent on the receiving side.
        online->SendSequenced(0, bytes, size);
    }
}

void MatchController::OnOnlineNotice(int32_t code)
{
    // Kept for every code, because OnMenuButtonReleased reads it later to choose between the main
    // menu and the pending request.
    m_lastNoticeCode = code;
    if (code == kNoticeConnectionLost || code == kNoticeSignedOut)
    {
        m_roomClosed = 1;
        // Leaving the playing state also makes WaitsOnPerson false, so no held command is posted
        // from here on, and it is the state in which the dialog's button is heard.
        m_state = kMatchStateSignedOut;
        PausableTimer::PauseAll(true);
        SetSoundGroupPaused(kSoundGroupGameWorld, true);
        if (m_interaction != nullptr && m_interaction->IsEnabled())
        {
            m_interaction->SetEnabled(false);
        }
    }
    else if (code == kNoticeRoomClosed)
    {
        m_roomClosed = 1;
    }
}

void MatchController::OnMemberLeft(uint64_t member)
{
    UiSystem* ui = m_game != nullptr ? m_game->GetUiSystem() : nullptr;
    bool notify = false;
    for (uint32_t i = 0; i < m_session->GetNumPlayers(); ++i)
    {
        Player& player = *m_session->GetPlayer(i);
        // Computers are passed over before the ids are compared, so a computer's seat is not
        // marked as left whatever id it carries.
        if (player.IsComputer() || player.GetNetworkId() != member)
        {
            continue;
        }
        ClearSetupSlotOfPlayer(i);
        player.SetLeft();
        if (ui != nullptr)
        {
            ui->SetPlayerNameAndTitle(i);
        }
        // The notice is only for a player still alive in the intro or in play, and not for the one
        // whose turn it is. It is shown after the loop, so once per member even if several players
        // match.
        if (!player.IsKilled() && (m_state == kMatchStatePlaying || m_state == kMatchStateIntro) &&
            m_session->GetCurrentPlayer() != i)
        {
            notify = true;
        }
    }
    if (notify && m_levelScene.Get() != nullptr)
    {
        m_levelScene->ShowPlayerLeftNotice(member);
    }
}

EventPacketVerdict MatchController::PostReceivedEvent(ByteReader& reader, uint64_t sender)
{
    if (m_eventQueue == nullptr || m_session == nullptr)
    {
        // The packet is consumed even when it cannot be decoded, so the reader ends at its end on
        // every path through this method.
        reader.Skip(reader.Remaining());
        return EventPacketVerdict::BadSlot;
    }
    // The decoder drops anything but a player command for a slot of this match that the sender plays.
    const EventPacketRules rules = MakePacketRules(*m_session, *m_eventQueue);
    HeldCommand command{0, SharedPtr<GameEvent>(), sender};
    const EventPacketVerdict verdict = DecodeEventPacket(reader.GetData() + reader.GetCursor(), reader.Remaining(),
                                                         sender, rules, command.slot, command.event);
    reader.Skip(reader.Remaining());
    if (verdict != EventPacketVerdict::Accepted)
    {
        return verdict;
    }
    // The host took it before a command of ours it has not yet answered, so inside our own turn.
    MatchHost* game = GetGame();
    const OnlineSystem* online = game != nullptr ? game->GetOnlineSystem() : nullptr;
    if (online != nullptr && online->HasUnacknowledgedSequenced(0))
    {
        RefuseOutOfTurn(command);
        return EventPacketVerdict::OutOfTurn;
    }
    // ReleaseHeldCommands returns nothing, so a refusal is noticed by the counter having moved.
    // Accepted covers both a command posted at once and one still waiting in the queue; if that
    // one is refused later, only the counter and the log show it.
    const uint32_t refused = m_refusedCommands;
    // Queued behind the earlier ones even when it could be posted at once, so that commands are
    // decided in the order they arrived.
    m_heldCommands.push_back(command);
    ReleaseHeldCommands();
    return m_refusedCommands != refused ? EventPacketVerdict::OutOfTurn : EventPacketVerdict::Accepted;
}

// A computer's turn, a player who has left, a pending end of the match and a queue still working
// for the current player all answer false; held commands then stay where they are.
bool MatchController::WaitsOnPerson() const
{
    if (!IsPlaying() || m_session == nullptr || m_eventQueue == nullptr)
    {
        return false;
    }
    const Player* current = m_session->GetPlayer(m_session->GetCurrentPlayer());
    return current != nullptr && !current->IsComputer() && !current->HasLeft() && !m_session->IsEndPending() &&
           m_eventQueue->IsCurrentPlayerIdle();
}

// With player 2 current and commands held for slots 1, 2 and 2, the first is refused, the second
// is posted, and the third stays until the match waits again, when it is checked against whoever
// is current then.
void MatchController::ReleaseHeldCommands()
{
    // A posted command makes the match busy, so at most one is posted a frame; refusals change
    // nothing and go on.
    while (!m_heldCommands.empty() && WaitsOnPerson())
    {
        // A copy, since pop_front destroys the element while the command is still needed below.
        const HeldCommand command = m_heldCommands.front();
        m_heldCommands.pop_front();
        if (command.slot == m_session->GetCurrentPlayer())
        {
            m_eventQueue->PostEvent(command.slot, command.event, false);
        }
        else
        {
            RefuseOutOfTurn(command);
        }
    }
}

void MatchController::RefuseHeldCommands()
{
    while (!m_heldCommands.empty())
    {
        // Passed by reference to the front element, so the pop has to come after the call.
        RefuseOutOfTurn(m_heldCommands.front());
        m_heldCommands.pop_front();
    }
}

void MatchController::RefuseOutOfTurn(const HeldCommand& command)
{
    ++m_refusedCommands;
    char line[160];
    // The session may be null here, because SendToPeers does not check it; turn and player then
    // print as 0. The cast matches the %llu format whatever type uint64_t is, and snprintf cuts a
    // line that would overrun the buffer.
    std::snprintf(line, sizeof line, "Command refused: member %llu sent it for slot %u in turn %u of player %u",
                  static_cast<unsigned long long>(command.sender), command.slot,
                  m_session != nullptr ? m_session->GetTurnNumber() : 0u,
                  m_session != nullptr ? m_session->GetCurrentPlayer() : 0u);
    WriteEventDiagnostic(line);
}

void MatchController::OnGameMessage(uint32_t value, ByteReader& reader, uint64_t sender)
{
    if (value == 0)
    {
        PostReceivedEvent(reader, sender);
        return;
    }
    if (value != kRematchChannel || m_session == nullptr)
    {
        return;
    }
    const int32_t player = FindRematchRequester(*m_session, sender, reader);
    // A negative result means no player of the session is to be marked, and the message is
    // dropped.
    if (player >= 0)
    {
        m_session->GetPlayer(static_cast<uint32_t>(player))->SetWantsRematch();
    }
}

void MatchController::OnSequencedEvent(uint64_t sender, uint32_t channel, ByteReader& reader)
{
    OnGameMessage(channel, reader, sender);
}

void MatchController::OnMemberData(uint64_t member, ByteReader& reader, bool& accepted)
{
    MatchHost* game = GetGame();
    OnlineSystem* online = game != nullptr ? game->GetOnlineSystem() : nullptr;
    // Seat data is applied only in a queued match that still owns its game setup; otherwise the
    // reader and the accepted flag are left untouched.
    if (m_queuedMatch != 0 && m_gameSetup != nullptr && online != nullptr)
    {
        ApplyReceivedSlotData(*m_gameSetup, *online, m_localHost != 0, m_localSlot, member, reader, accepted);
    }
}

void MatchController::OnSequencedMessage(uint32_t channel, ByteReader& reader, uint64_t sender)
{
    if (channel != 0)
    {
        return;
    }
    PostReceivedEvent(reader, sender);
}

void MatchController::OnOwnerChanged(uint64_t owner)
{
    // All flags are cleared first, so no former host keeps one; if the new owner matches no
    // player, the session is left without a host.
    for (uint32_t i = 0; i < m_session->GetNumPlayers(); ++i)
    {
        m_session->GetPlayer(i)->SetHost(false);
    }
    for (uint32_t i = 0; i < m_session->GetNumPlayers(); ++i)
    {
        Player& player = *m_session->GetPlayer(i);
        if (player.GetNetworkId() == owner)
        {
            player.SetHost(true);
            if (player.IsLocalHuman())
            {
                // Only raised here; a change to another owner does not lower it.
                m_localHost = 1;
            }
        }
    }
}

void MatchController::OnMenuButtonReleased(const String& clip)
{
    // Other menus report their buttons through the same signal, so both the state and the clip
    // name must match; strcmp gives 0 for equal texts.
    if (m_state != kMatchStateSignedOut || std::strcmp(clip.Text(), "btnRight") != 0)
    {
        return;
    }
    if (ScreenManager* screens = m_game != nullptr ? m_game->GetScreenManager() : nullptr)
    {
        HideLargeDialog(screens->GetMovie());
    }
    if (m_lastNoticeCode == kNoticeConnectionLost)
    {
        Exit(kExitToMainMenu);
    }
    else if (m_lastNoticeCode == kNoticeSignedOut)
    {
        QuitForPendingRequest();
    }
}

void MatchController::ClearSetupSlotOfPlayer(uint32_t playerIndex)
{
    if (m_gameSetup == nullptr)
    {
        return;
    }
    const uint64_t id = m_session->GetPlayer(playerIndex)->GetNetworkId();
    for (const SharedPtr<GameSetupSlot>* slot = m_gameSetup->SlotsBegin(); slot != m_gameSetup->SlotsEnd();
         ++slot)
    {
        if (slot->Get() == nullptr)
        {
            continue;
        }
        const int32_t display = GetSlotDisplayState(**slot, m_localSlot);
        // HasPlayer is tested before GetPlayer is used. The search ends at the first slot holding
        // this id, so one call empties at most one slot.
        if ((display == 5 || display == 6) && (*slot)->HasPlayer() &&
            (*slot)->GetPlayer()->GetSteamId() == id)
        {
            (*slot)->ClearPlayer();
            return;
        }
    }
}

void MatchController::WriteRankingFile()
{
    const Player* local = nullptr;
    for (uint32_t i = 0; i < m_session->GetNumPlayers(); ++i)
    {
        if (m_session->GetPlayer(i)->IsLocalHuman())
        {
            local = m_session->GetPlayer(i);
        }
    }
    // A file is written only for game type 1 and while the local person is still alive; a session
    // without a local person writes none.
    if (m_gameType != 1 || local == nullptr || local->IsKilled() || m_game == nullptr)
    {
        return;
    }
    OnlineSystem* online = m_game->GetOnlineSystem();
    if (online == nullptr)
    {
        return;
    }
    Vector<Player*> players;
    for (uint32_t i = 0; i < m_session->GetNumPlayers(); ++i)
    {
        players.PushBack(m_session->GetPlayer(i));
    }
    // The controller owns a single file object, so the earlier one is deleted before its pointer
    // is replaced; on the first call it is null, which delete ignores.
    delete m_pendingRankingFile;
    m_pendingRankingFile = online->CreatePendingRankingFile();
    m_pendingRankingFile->Write(*local, players);
}

void MatchController::RewriteRankingFile()
{
    // Once the match is finished or signed out this does nothing, so the file keeps what was last
    // written.
    if (m_constructed != 0 && (m_state == kMatchStatePlaying || m_state == kMatchStateIntro))
    {
        WriteRankingFile();
    }
}
