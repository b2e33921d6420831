/*
 * Finds or makes a game room for the local player and carries it to a match start. Update drives a
 * state machine: a requested join binds the queue to the event hub, searches in phases, then joins
 * a listed room or creates one, and hub callbacks move the state on as answers arrive. In a full
 * room, ready flags and a countdown decide between starting and leaving. The callbacks other than
 * the error one ignore events that do not fit the current state. The room's set-up is the main
 * shared data, and it must exist before the in-room steps run.
 */
#include "lobby/OnlineQueue.h"

#include "Core/Delegate.h"
#include "Core/IndexList.h"
#include "Core/Linux/PerformanceCounter.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RoomSeats.h"
#include "model/MatchSetup.h"
#include "online/OnlineEventHub.h"
#include "online/RoomSetupSender.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace
{
OnlineQueue* s_instance = nullptr;

// Map numbers run in blocks of twelve by player count: two players start at 0, three at 12, four
// at 24.
constexpr int32_t kMapsPerCount = 12;
constexpr int32_t kRankedGame = 1;
// Rooms a near-skill search must find before the queue stops widening it.
constexpr uint32_t kEnoughRooms = 20;
constexpr float kReadySeconds = 30.0f;
// Bit s set: the countdown logs s seconds left (0 to 5, 10, 20, 30).
constexpr uint32_t kCountdownLogBits = 0x4010043Fu;

// The error code is the index into this table, so the order of the texts must not change.
const char* const kQueueErrorTexts[] = {
    "Sign in failed.",     "Game room create failed.", "Join failed.",          "Join disallowed.",
    "Kicked from game room.", "Signed out.",           "Game room closed.",     "Matching initialise failed.",
    "Search failed.",      "Handshake upload failed.", "Network failure.",      "Sign in disallowed.",
};

uint32_t ClockSeed()
{
    return static_cast<uint32_t>(ReadPerformanceCounter());
}

// A criterion's number, or "Any" for -1.
const char* AnyOr(int32_t value, char* buffer, size_t size)
{
    // The result may point into the caller's buffer, so it holds only until that buffer is written
    // again.
    if (value < 0)
    {
        return "Any";
    }
    std::snprintf(buffer, size, "%d", value);
    return buffer;
}

bool SeatHoldsReadyPlayer(const GameSetupSlot& slot)
{
    return slot.HasPlayer() && slot.GetPlayer()->GetDetails().IsReady();
}
} // namespace

const char* GetQueueErrorText(int32_t code)
{
    // Codes outside 0 to 11 give an empty string, never null, so the result can go straight into a
    // format string's %s.
    return code >= 0 && code < static_cast<int32_t>(sizeof(kQueueErrorTexts) / sizeof(kQueueErrorTexts[0]))
               ? kQueueErrorTexts[code]
               : "";
}

PendingMatchStart::PendingMatchStart(uint64_t matchId, GameSetup* setup, const Vector<uint32_t>& slotOrder,
                                     uint32_t localSlot, bool localHost)
    : m_matchId(matchId), m_setup(setup), m_slotOrder(slotOrder), m_localSlot(localSlot), m_localHost(localHost)
{
}

PendingMatchStart::~PendingMatchStart()
{
    // The start owns the set-up it was given; HandOverMatch passes it the one released from
    // m_roomSetup.
    delete m_setup;
}

void OnlineQueue::CreateInstance(OnlineSystem& onlineSystem, MatchStartListener& listener)
{
    // The old queue goes first, and its destructor takes its bindings out of the hub, so it hears
    // no events alongside its successor.
    DestroyInstance();
    s_instance = new OnlineQueue(onlineSystem, listener);
}

OnlineQueue* OnlineQueue::Instance()
{
    return s_instance;
}

void OnlineQueue::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

OnlineQueue::OnlineQueue(OnlineSystem& onlineSystem, MatchStartListener& listener)
    : m_onlineSystem(onlineSystem), m_listener(listener),
      m_errorBinding(MakeDelegate(this, &OnlineQueue::OnError)),
      m_roomCreatedBinding(MakeDelegate(this, &OnlineQueue::OnRoomCreated)),
      m_roomJoinedBinding(MakeDelegate(this, &OnlineQueue::OnRoomJoined)),
      m_roomListBinding(MakeDelegate(this, &OnlineQueue::OnRoomListUpdated)),
      m_memberJoinedBinding(MakeDelegate(this, &OnlineQueue::OnMemberJoined)),
      m_memberLeftBinding(MakeDelegate(this, &OnlineQueue::OnMemberLeft)),
      m_memberDataBinding(MakeDelegate(this, &OnlineQueue::OnMemberData)),
      m_matchStartedBinding(MakeDelegate(this, &OnlineQueue::OnMatchStarted)), m_factionBag(0, 3, false),
      m_seedSource(&ClockSeed)
{
    // One bag for each of two, three and four players, found at index count - 2.
    for (int i = 0; i < 3; ++i)
    {
        m_mapBags.emplace_back(0, kMapsPerCount - 1, false);
    }
}

OnlineQueue::~OnlineQueue()
{
    // The bindings call into this object, so they must be out of the hub before it is gone.
    Disconnect();
}

void OnlineQueue::Connect()
{
    // Both TakeUpJoin and JoinFromGameRoom come through here; the flag keeps the handlers from
    // being bound a second time.
    if (m_connected)
    {
        return;
    }
    OnlineEventHub& hub = m_onlineSystem.GetEventHub();
    hub.Event<OnlineEvent::Error>().Connect(m_errorBinding);
    hub.Event<OnlineEvent::RoomCreated>().Connect(m_roomCreatedBinding);
    hub.Event<OnlineEvent::RoomJoined>().Connect(m_roomJoinedBinding);
    hub.Event<OnlineEvent::RoomListUpdated>().Connect(m_roomListBinding);
    hub.Event<OnlineEvent::MemberJoined>().Connect(m_memberJoinedBinding);
    hub.Event<OnlineEvent::MemberLeft>().Connect(m_memberLeftBinding);
    hub.Event<OnlineEvent::MemberDataReceived>().Connect(m_memberDataBinding);
    hub.Event<OnlineEvent::MatchStarted>().Connect(m_matchStartedBinding);
    m_connected = true;
}

void OnlineQueue::Disconnect()
{
    if (!m_connected)
    {
        return;
    }
    OnlineEventHub& hub = m_onlineSystem.GetEventHub();
    hub.Event<OnlineEvent::MatchStarted>().Disconnect(m_matchStartedBinding);
    hub.Event<OnlineEvent::MemberDataReceived>().Disconnect(m_memberDataBinding);
    hub.Event<OnlineEvent::MemberLeft>().Disconnect(m_memberLeftBinding);
    hub.Event<OnlineEvent::MemberJoined>().Disconnect(m_memberJoinedBinding);
    hub.Event<OnlineEvent::RoomCreated>().Disconnect(m_roomCreatedBinding);
    hub.Event<OnlineEvent::RoomJoined>().Disconnect(m_roomJoinedBinding);
    hub.Event<OnlineEvent::RoomListUpdated>().Disconnect(m_roomListBinding);
    hub.Event<OnlineEvent::Error>().Disconnect(m_errorBinding);
    m_connected = false;
}

void OnlineQueue::Log(float red, float green, float blue, const char* format, ...)
{
    // Without a sink nothing is formatted, so logging costs little when nobody listens.
    if (!m_logSink)
    {
        return;
    }
    // vsnprintf cuts a longer message at 511 characters.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    char stamp[100];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof(stamp), "[%x %X]", &local);
    const std::string line = std::string(stamp) + " " + message;
    m_logSink(line.c_str(), red, green, blue);
}

// These expand to a call of the member Log, so they work only inside the queue's own methods.
#define LOG_WHITE(...) Log(1.0f, 1.0f, 1.0f, __VA_ARGS__)
#define LOG_GREEN(...) Log(0.0f, 1.0f, 0.0f, __VA_ARGS__)
#define LOG_ORANGE(...) Log(1.0f, 0.5f, 0.0f, __VA_ARGS__)
#define LOG_RED(...) Log(1.0f, 0.0f, 0.0f, __VA_ARGS__)

void OnlineQueue::LogCriteria()
{
    // One buffer serves all the lines below, because each is logged before the next number is
    // written.
    char number[16];
    LOG_WHITE(" - AvailableFaction: %s", AnyOr(m_criteria.GetCharacter(), number, sizeof(number)));
    LOG_WHITE(" - GameType: %s", m_criteria.GetGameType() == kRankedGame ? "Ranked" : "Friendly");
    LOG_WHITE(" - Map: %s", AnyOr(m_criteria.GetMap(), number, sizeof(number)));
    // Amount 0 is any.
    LOG_WHITE(" - PlayerAmount: %s",
              m_criteria.GetPlayerAmount() <= 0 ? "Any" : AnyOr(m_criteria.GetPlayerAmount(), number, sizeof(number)));
}

void OnlineQueue::LogSetup()
{
    const GameSetup& setup = *m_roomSetup.Get();
    LOG_WHITE(" - GameType: %s", setup.GetGameType() == kRankedGame ? "Ranked" : "Friendly");
    LOG_WHITE(" - Map: %u", static_cast<uint32_t>(setup.GetMap()));
    LOG_WHITE(" - NumPlayerGame: %u", CountOpenSlots());
    LOG_WHITE(" - IsQueuedMatch: %s", setup.IsQueuedMatch() ? "True" : "False");
}

void OnlineQueue::LogOccupancy()
{
    uint32_t waiting = 0;
    if (const GameSetup* setup = m_roomSetup.Get())
    {
        for (const SharedPtr<GameSetupSlot>* slot = setup->SlotsBegin(); slot != setup->SlotsEnd(); ++slot)
        {
            const int32_t kind = (*slot)->GetKind();
            // Only online seats without a player count as waiting; seats of other kinds, such as a
            // computer's, do not hold the room up.
            waiting += (kind == kSlotPublicOnline || kind == kSlotPrivateOnline) && !(*slot)->HasPlayer() ? 1 : 0;
        }
    }
    if (waiting == 0)
    {
        LOG_WHITE("Game room is full!");
    }
    else
    {
        LOG_WHITE("Waiting for %u more player(s).", waiting);
    }
}

// Only records the criteria; the join begins in the next Update that finds the queue idle. If a
// search or a join is under way, Leave merely sets a flag, and the request made here outlives that
// leave because LeaveNow does not clear m_joinRequested.
void OnlineQueue::SetSearchCriteria(const GameRoomFilter& criteria)
{
    if (IsActive())
    {
        Leave();
    }
    m_criteria = criteria;
    m_joinRequested = true;
}

void OnlineQueue::SetSearchCriteriaFromSetup(const GameSetup& setup, uint32_t seatIndex)
{
    SetSearchCriteria(BuildFilterFromSetupSlot(setup, seatIndex));
}

// Enters the in-room state directly, without a search. The room takes over the set-up, which must
// not be null, and localSeatIndex must name a seat in it. The criteria are derived from that seat
// so that, if an error later ends the room, the queue can go on searching for the same kind of
// match.
void OnlineQueue::JoinFromGameRoom(GameSetup* setup, bool isHost, int32_t localSeatIndex)
{
    m_roomSetup.Replace(setup);
    m_criteria = BuildFilterFromSetupSlot(*setup, static_cast<uint32_t>(localSeatIndex));
    m_isHost = isHost;
    m_localSeatIndex = localSeatIndex;
    m_leaveRequested = false;
    Connect();
    m_queueJoined.Emit();
    m_roomEntered.Emit();
    LOG_GREEN("Joined Queue from game room in progress.");
    LogSetup();
    m_state = QueueState::InRoom;
    if (IsRoomFull())
    {
        m_readyTime = 0.0f;
    }
}

// In a room the queue can leave at once. In the other states an answer may still be on its way, so
// only a flag is set, and the callback that receives the answer finishes the leave. Disconnecting
// earlier would miss, for example, the creation of a room, and that room would never be left.
void OnlineQueue::Leave()
{
    if (m_leaveRequested)
    {
        return;
    }
    if (m_state == QueueState::InRoom)
    {
        LeaveNow();
        return;
    }
    LOG_WHITE("Leaving Queue...");
    m_leaveRequested = true;
}

void OnlineQueue::LeaveNow()
{
    // HandOverMatch has already moved the state to StartingMatch when it calls this, so after a
    // match start the queue ends without leaving the platform's room and without the room-left
    // event.
    if (m_state == QueueState::InRoom)
    {
        LOG_ORANGE("Leaving game room...");
        m_onlineSystem.LeaveRoom();
        m_roomLeft.Emit();
    }
    Disconnect();
    m_state = QueueState::Idle;
    m_leaveRequested = false;
    m_awaitingStart = false;
    // Sent after the state and flags are reset, so a listener sees an idle queue and may ask for a
    // new search.
    m_queueLeft.Emit();
    LOG_GREEN("Left Queue.");
}

void OnlineQueue::TakeUpJoin()
{
    m_joinRequested = false;
    // Leave was called while the queue was idle: the join is dropped before any search, and
    // listeners still get the queue-left event.
    if (m_leaveRequested)
    {
        LeaveNow();
        return;
    }
    LOG_WHITE("Joining Queue...");
    Connect();
    ResetRetry();
    m_leaveRequested = false;
    m_state = QueueState::StartSearch;
    m_queueJoined.Emit();
}

// Sends one search to the platform. The first call of a round sets the starting phase and player
// count and empties the list; later calls come from OnRoomListUpdated with the state already
// Searching, and send only the next phase or count.
void OnlineQueue::StartSearch()
{
    if (m_state != QueueState::Searching)
    {
        LogCriteria();
        m_searchPhase = m_criteria.GetGameType() == kRankedGame ? SearchPhase::Near : SearchPhase::AnySkill;
        const int32_t amount = m_criteria.GetPlayerAmount();
        // Amounts 1, 2 and 3 stand for two, three and four players. Amount 0, any, starts at two,
        // and a ranked search then steps up from there.
        m_searchedPlayerCount = amount >= 1 && amount <= 3 ? amount + 1 : 2;
        // The rooms of every search of this round stay listed, so that two players of one rating,
        // whose rooms the near search finds, still meet when the search widens.
        m_onlineSystem.ClearRoomList();
        m_searchEnds.clear();
        m_state = QueueState::Searching;
    }
    LOG_WHITE("Searching for game rooms...");
    Vector<RoomSearchEntry> entries;
    BuildRoomFilterEntries(m_onlineSystem.GetLocalSkillRatings(), m_searchedPlayerCount,
                           static_cast<int32_t>(m_searchPhase), m_criteria, entries);
    for (const RoomSearchEntry& entry : entries)
    {
        LOG_WHITE(" - Key %u, Value: %u", static_cast<uint32_t>(entry.key), static_cast<uint32_t>(entry.value));
    }
    m_onlineSystem.SearchRooms(entries);
}

// Decides after each search whether to send another or to choose. A ranked round goes from Near to
// Above to Below, skipping the last two when Near finds enough. If any amount of players will do,
// it repeats this for three and four players, so a round takes at most nine searches. A friendly
// round has the single AnySkill search.
void OnlineQueue::OnRoomListUpdated()
{
    if (m_state != QueueState::Searching)
    {
        return;
    }
    if (m_leaveRequested)
    {
        LeaveNow();
        return;
    }
    const uint32_t listed = m_onlineSystem.GetRoomCount();
    // The list grows over the whole round, so the rooms of this search are those past the previous
    // end: with 7 listed before and 12 now, it found 5.
    const uint32_t found = listed - (m_searchEnds.empty() ? 0 : m_searchEnds.back().second);
    m_searchEnds.emplace_back(m_searchPhase, listed);
    switch (m_searchPhase)
    {
    case SearchPhase::Near:
        if (found < kEnoughRooms)
        {
            m_searchPhase = SearchPhase::Above;
            StartSearch();
            return;
        }
        break;
    case SearchPhase::Above:
        m_searchPhase = SearchPhase::Below;
        StartSearch();
        return;
    default:
        break;
    }
    if (m_criteria.GetGameType() == kRankedGame && m_criteria.GetPlayerAmount() == 0 && m_searchedPlayerCount < 4)
    {
        ++m_searchedPlayerCount;
        m_searchPhase = SearchPhase::Near;
        StartSearch();
        return;
    }
    ChooseRoom();
}

// Picks the first acceptable room by band and creates a room when there is none. m_searchEnds cuts
// the list into one slice per search. With ends Near 3, Above 5, Below 5, Near 9, the Near band
// tries rooms 0 to 2 and 5 to 8 before Above tries 3 and 4.
void OnlineQueue::ChooseRoom()
{
    const uint32_t found = m_onlineSystem.GetRoomCount();
    int32_t chosen = -1;
    // Nearest rating first: the rooms within 100 points, then those above, then those below; within
    // a band, in the order of the searches (two, three, four players) and of their lists.
    for (const SearchPhase band :
         {SearchPhase::AnySkill, SearchPhase::Near, SearchPhase::Above, SearchPhase::Below})
    {
        uint32_t begin = 0;
        for (const auto& [phase, end] : m_searchEnds)
        {
            // A slice of another phase starts at its own end, so the loop passes over it.
            for (uint32_t i = phase == band ? begin : end; i < end && chosen < 0; ++i)
            {
                // After a failed join the same room would probably be first again, so it is
                // skipped for this one choice; the flag is cleared below and a later round may try
                // it.
                if (!m_avoidLastRoom ||
                    m_onlineSystem.GetRoomListEntry(static_cast<int32_t>(i)).lobby != m_lastRoomId)
                {
                    chosen = static_cast<int32_t>(i);
                }
            }
            begin = end;
        }
    }
    m_avoidLastRoom = false;
    if (chosen < 0)
    {
        CreateRoom();
        return;
    }
    // Kept so that OnError can have this room avoided if the join fails.
    m_lastRoomId = m_onlineSystem.GetRoomListEntry(chosen).lobby;
    LOG_GREEN("Search finished. Found %u game room(s).", found);
    m_isHost = false;
    Vector<uint8_t> request;
    CreateLocalSlotPlayer(m_onlineSystem, m_criteria.GetGameType() == kRankedGame, m_criteria.GetCharacter(),
                          m_listener.GetSelectedTitle(), request, false);
    LOG_WHITE("Joining game room...");
    // Emptied before the join is sent, because the host's seat message can arrive ahead of
    // OnRoomJoined and must not be mixed up with one from an earlier room.
    m_givenSeat.Resize(0);
    m_onlineSystem.JoinRoomByIndex(request, chosen);
    m_state = QueueState::Joining;
}

// Draws a level for count players, which must be 2 to 4 because count - 2 picks the bag. The bag
// always covers 0 to 11 while fewer levels may be loaded, so draws past the end are thrown away:
// with 5 levels a draw of 8 is repeated, and a draw of 3 returns levels[3].
int32_t OnlineQueue::RandomMapForCount(int32_t count)
{
    Vector<int32_t> levels;
    ListAllLevelsForPlayerCount(levels, count - 1);
    if (levels.IsEmpty())
    {
        // No levels loaded: the first map of that count rather than a draw that never ends.
        return kMapsPerCount * (count - 2);
    }
    ShuffleBag& bag = m_mapBags[static_cast<size_t>(count - 2)];
    for (;;)
    {
        const int32_t drawn = bag.Next();
        if (static_cast<size_t>(drawn) < levels.Size())
        {
            return levels[static_cast<size_t>(drawn)];
        }
    }
}

// Returns a new set-up that the caller owns: the local player in seat 0 and open online seats for
// the rest.
GameSetup* OnlineQueue::BuildRoomSetupFromFilter()
{
    GameSetup* setup = new GameSetup();
    const bool ranked = m_criteria.GetGameType() == kRankedGame;
    setup->SetGameType(m_criteria.GetGameType());
    const int32_t amount = m_criteria.GetPlayerAmount();
    // A player who takes any amount makes a room of two: a larger one waits for players nobody may be
    // searching for, and another player who takes any amount fills this one at once.
    const int32_t count = amount >= 1 && amount <= 3 ? amount + 1 : 2;
    // The criteria number maps within a player count, the set-up across all of them: map 5 for
    // three players becomes 5 + 12 = 17. The random map is already a full number.
    setup->SetMap(m_criteria.GetMap() >= 0 ? m_criteria.GetMap() + kMapsPerCount * (count - 2)
                                           : RandomMapForCount(count));
    const int32_t faction = m_criteria.GetCharacter() >= 0 ? m_criteria.GetCharacter() : m_factionBag.Next();
    SharedPtr<GameSetupSlot> host =
        CreateOccupiedSlot(0, FactionToCharacter(faction), m_onlineSystem.GetLocalPlayerName(), m_listener.GetSelectedTitle());
    if (ranked)
    {
        host->GetPlayer()->SetRatings(m_onlineSystem.GetLocalSkillRatings());
    }
    setup->SetSlot(0, host);
    for (int32_t i = 1; i < count; ++i)
    {
        setup->SetSlot(static_cast<uint32_t>(i), SharedPtr<GameSetupSlot>(new GameSetupSlot(i, kSlotPublicOnline)));
    }
    setup->SetQueuedMatch(true);
    return setup;
}

void OnlineQueue::CreateRoom()
{
    LOG_GREEN("No game rooms found.");
    m_roomSetup.Replace(BuildRoomSetupFromFilter());
    m_isHost = true;
    Vector<RoomSearchEntry> entries;
    // These entries go out with the room and are what other players' searches are matched against.
    BuildRoomSearchFilters(*m_roomSetup.Get(), entries);
    LOG_WHITE("Creating game room...");
    LogSetup();
    Vector<uint8_t> roomData;
    // The same set-up is written in two forms, 0 for the room data and 1 for the published data;
    // both must be taken from the finished set-up.
    WriteGameSetup(*m_roomSetup.Get(), roomData, 0);
    Vector<uint8_t> published;
    WriteGameSetup(*m_roomSetup.Get(), published, 1);
    m_onlineSystem.CreateRoom(roomData, published, entries);
    m_state = QueueState::Creating;
}

void OnlineQueue::OnRoomCreated(uint64_t localId)
{
    if (m_state != QueueState::Creating || m_roomSetup.Get() == nullptr)
    {
        return;
    }
    // Set before the leave check below, because LeaveNow leaves the platform's room only in this
    // state.
    m_state = QueueState::InRoom;
    ResetRetry();
    LOG_GREEN("Game room created.");
    LogOccupancy();
    if (m_leaveRequested)
    {
        LeaveNow();
        return;
    }
    // The host's slot was filled before the room existed, so its player id can be entered only
    // now.
    UpdateLocalSlotPlayerId(*m_roomSetup.Get(), localId, m_onlineSystem);
    m_localSeatIndex = 0;
    m_roomEntered.Emit();
}

// Rebuilds the set-up from the room's data and the members, then settles which seat is ours. The
// seat comes from the rebuild or, failing that, from the message OnMemberData put aside while
// joining. If neither holds it, m_localSeatIndex stays -1 and no slot update is sent.
void OnlineQueue::OnRoomJoined(ByteReader& roomData, uint64_t localId, const Vector<SharedPtr<RoomMember>>& members)
{
    if (m_state != QueueState::Joining)
    {
        return;
    }
    // As in OnRoomCreated, the state comes first so that a leave from here also leaves the
    // platform's room.
    m_state = QueueState::InRoom;
    ResetRetry();
    LOG_GREEN("Game room joined.");
    if (m_leaveRequested)
    {
        LeaveNow();
        return;
    }
    m_localSeatIndex = -1;
    if (!BuildRoomSetupFromData(localId, roomData, members, m_roomSetup, m_localSeatIndex))
    {
        LOG_RED("Error: %s", "the room's data does not read.");
        LeaveNow();
        return;
    }
    // The host tells a joiner its seat before the member list; the rebuild from the members' data
    // does not hold it yet.
    if (m_localSeatIndex < 0 && !m_givenSeat.IsEmpty())
    {
        ByteReader given = ReaderOf(m_givenSeat);
        Vector<SharedPtr<GameSetupSlot>> slots;
        // Exactly one slot is expected; with none or several it would not be clear which is ours.
        if (ReadRoomSlots(given, slots) && slots.Size() == 1)
        {
            m_localSeatIndex = slots[0]->GetIndex();
            m_roomSetup.Get()->SetSlot(static_cast<uint32_t>(m_localSeatIndex), slots[0]);
        }
    }
    m_givenSeat.Resize(0);
    // The transport announces a joiner to the others with its join request, which names no seat:
    // the seat the host gave reaches them only as this member's own data, relayed by the host.
    if (m_localSeatIndex >= 0)
    {
        SendSlotUpdate(false, *m_roomSetup.Get(), m_onlineSystem, m_localSeatIndex, false);
    }
    if (IsRoomFull())
    {
        m_readyTime = 0.0f;
    }
    m_roomEntered.Emit();
}

void OnlineQueue::OnMemberJoined(uint64_t id, const WideString& name, ByteReader& data, bool& accept)
{
    if (m_state != QueueState::InRoom || m_roomSetup.Get() == nullptr)
    {
        return;
    }
    int32_t seat = -1;
    AssignSlotToJoiningMember(m_isHost, m_onlineSystem, id, name, data, accept, *m_roomSetup.Get(), seat);
    // On the host a refused member has no seat, so nothing is logged or announced. Other machines
    // do not decide on acceptance and carry on.
    if (m_isHost && !accept)
    {
        return;
    }
    LOG_GREEN("Player has joined:");
    LOG_GREEN(" - ID: %u, Name: %s", static_cast<uint32_t>(id), WideToUtf8(name).Text());
    LogOccupancy();
    if (IsRoomFull())
    {
        // Each time the room fills, the countdown starts afresh, so the last to join gets the full
        // time to become ready.
        m_readyTime = 0.0f;
    }
    m_membersChanged.Emit();
}

void OnlineQueue::OnMemberLeft(uint64_t id)
{
    if (m_state != QueueState::InRoom || m_roomSetup.Get() == nullptr)
    {
        return;
    }
    GameSetup& setup = *m_roomSetup.Get();
    const int32_t held = FindSeatOfMember(setup, id);
    // The name has to be read before the removal below takes the player out of the seat.
    const WideString name = held >= 0 ? setup.GetSlot(static_cast<uint32_t>(held)).GetPlayer()->GetName() : WideString();
    int32_t seat = -1;
    RemoveMemberFromSetup(m_isHost, setup, m_onlineSystem, id, seat);
    LOG_ORANGE("Player has left:");
    LOG_ORANGE(" - ID: %u, Name: %s", static_cast<uint32_t>(id), WideToUtf8(name).Text());
    // A ready mark was given for the former group, so it is withdrawn and sent to the others. An
    // unknown seat of -1 becomes a huge index here, which IsSlotReady answers with false.
    if (IsSlotReady(static_cast<uint32_t>(m_localSeatIndex)))
    {
        SetReady(false);
    }
    LogOccupancy();
    if (IsRoomFull())
    {
        m_readyTime = 0.0f;
    }
    m_membersChanged.Emit();
}

void OnlineQueue::OnMemberData(uint64_t id, ByteReader& data, bool& accept)
{
    if (m_state == QueueState::Joining && id == m_onlineSystem.GetLocalId())
    {
        // Our seat, placed by the host before we hear the member list.
        m_givenSeat = Vector<uint8_t>();
        // The bytes are copied because they are read only later, in OnRoomJoined.
        for (size_t i = 0; i < data.GetSize(); ++i)
        {
            m_givenSeat.PushBack(data.GetData()[i]);
        }
        return;
    }
    if (m_state != QueueState::InRoom || m_roomSetup.Get() == nullptr)
    {
        return;
    }
    // Taken before the data is applied, so that only the change from not full to full restarts the
    // countdown, not each later update.
    const bool wasFull = IsRoomFull();
    ApplyReceivedSlotData(*m_roomSetup.Get(), m_onlineSystem, m_isHost, m_localSeatIndex, id, data, accept);
    // A member may learn the last joiner's seat only now; its countdown starts here.
    if (!wasFull && IsRoomFull())
    {
        LogOccupancy();
        m_readyTime = 0.0f;
    }
    // The host announces a change only if it accepted the data; the other machines always announce
    // it.
    if (!m_isHost || accept)
    {
        m_slotChanged.Emit(FindSeatOfMember(*m_roomSetup.Get(), id));
    }
}

// Puts the queue back to searching after an error, whatever it was doing, unless a leave was
// waiting for this answer. The queue stays joined and bound to the hub.
void OnlineQueue::OnError(int32_t code)
{
    LOG_RED("Error: %s", GetQueueErrorText(code));
    if (m_leaveRequested)
    {
        LeaveNow();
        return;
    }
    if (m_state == QueueState::Joining)
    {
        m_avoidLastRoom = true;
    }
    else if (m_state == QueueState::InRoom)
    {
        m_roomLeft.Emit();
    }
    m_awaitingStart = false;
    // Searched again after a pause that doubles with each error in a row: a service that cannot be
    // reached fails every attempt at once, and the queue must not spin on it.
    m_state = QueueState::StartSearch;
    // This wait uses the current pause, and only the next one is doubled: a first pause p gives
    // waits of p, 2p, 4p and so on, up to the longest.
    m_retryWait = m_retryPause;
    m_retryFailed = true;
    LOG_WHITE("Searching again in %d s.", static_cast<int>(m_retryPause));
    m_retryPause = std::min(m_retryPause * 2.0f, kLongestRetrySeconds);
}

// Called when a join is taken up and when a room is created or joined, so a success ends the row
// of errors and the next failure waits only the first pause.
void OnlineQueue::ResetRetry()
{
    m_retryWait = 0.0f;
    m_retryPause = kFirstRetrySeconds;
    m_retryFailed = false;
}

// An error alone is not enough: a join that fails while the user is signed in does not count as an
// unreachable service.
bool OnlineQueue::IsServiceUnreachable() const
{
    return m_retryFailed && m_state != QueueState::Idle && m_state != QueueState::InRoom &&
           !m_onlineSystem.IsSignedIn();
}

// Advances only the states that depend on time or on flags; searching, joining and creating wait
// for their callbacks.
void OnlineQueue::Update(float dt)
{
    switch (m_state)
    {
    case QueueState::Idle:
        if (m_joinRequested)
        {
            TakeUpJoin();
        }
        break;
    case QueueState::StartSearch:
        m_retryWait -= dt;
        // After ResetRetry the wait is 0, so the search starts in the first Update; after an error
        // it starts once the pause has run down.
        if (m_retryWait <= 0.0f)
        {
            m_retryWait = 0.0f;
            StartSearch();
        }
        break;
    case QueueState::InRoom:
        if (m_leaveRequested)
        {
            LeaveNow();
            break;
        }
        // While the start is awaited the countdown stands still, so a slow answer cannot throw the
        // host out of its room.
        if (m_awaitingStart || !IsRoomFull())
        {
            break;
        }
        // Must come before the check of our own seat: a ready host would otherwise stop there each
        // time and never start the match.
        if (m_isHost && AreAllPlayersReady())
        {
            StartMatch();
            break;
        }
        // Whoever is ready waits without a limit; only a player who is not ready runs out of time.
        if (m_localSeatIndex >= 0 && IsSlotReady(static_cast<uint32_t>(m_localSeatIndex)))
        {
            break;
        }
        UpdateCountdown(dt);
        break;
    default:
        break;
    }
}

void OnlineQueue::UpdateCountdown(float dt)
{
    const int32_t before = static_cast<int32_t>(std::trunc(kReadySeconds - m_readyTime));
    m_readyTime += dt;
    const int32_t after = static_cast<int32_t>(std::trunc(kReadySeconds - m_readyTime));
    if (before != after)
    {
        const int32_t seconds = before > 0 ? before : 0;
        // The range check also keeps the shift below the width of the 32-bit mask.
        if (seconds <= 30 && (kCountdownLogBits >> seconds & 1u) != 0)
        {
            LOG_WHITE("Time left for ready: %ds.", seconds);
        }
    }
    if (after <= -1)
    {
        LeaveNow();
    }
}

int32_t OnlineQueue::GetReadySecondsLeft() const
{
    // The extra second matches the point at which UpdateCountdown leaves: 0.5 s in still shows 30,
    // 1.5 s shows 29, and 30.5 s shows 0.
    float left = kReadySeconds + 1.0f - m_readyTime;
    left = left < 0.0f ? 0.0f : (left > kReadySeconds ? kReadySeconds : left);
    return static_cast<int32_t>(std::trunc(left));
}

// Sets the ready mark in our copy of the set-up, then sends it on. Without a set-up nothing
// happens.
void OnlineQueue::SetReady(bool ready)
{
    GameSetup* setup = m_roomSetup.Get();
    if (setup == nullptr)
    {
        return;
    }
    if (m_isHost)
    {
        for (uint32_t i = 0; i < GameSetup::kNumSlots; ++i)
        {
            GameSetupSlot& slot = setup->GetSlot(i);
            // The host also answers for the local and computer seats, since AreAllPlayersReady
            // asks every seated player. The test relies on these kinds being consecutive in their
            // enumeration.
            if (slot.GetKind() >= kSlotLocalHuman && slot.GetKind() <= kSlotComputerExpert && slot.HasPlayer())
            {
                slot.GetPlayer()->GetDetails().SetReady(ready);
            }
        }
    }
    else if (m_localSeatIndex >= 0 && setup->GetSlot(static_cast<uint32_t>(m_localSeatIndex)).HasPlayer())
    {
        setup->GetSlot(static_cast<uint32_t>(m_localSeatIndex)).GetPlayer()->GetDetails().SetReady(ready);
    }
    SendSlotUpdate(m_isHost, *setup, m_onlineSystem, m_localSeatIndex, false);
}

uint32_t OnlineQueue::CountOpenSlots() const
{
    // The rules' count of seats not closed.
    return m_roomSetup.Get() != nullptr ? ::CountOccupiedSlots(*m_roomSetup.Get()) : 0;
}

// Counts seats that hold a player, unlike the global function of the same name, which
// CountOpenSlots calls for the seats not closed.
uint32_t OnlineQueue::CountOccupiedSlots() const
{
    uint32_t count = 0;
    if (const GameSetup* setup = m_roomSetup.Get())
    {
        for (const SharedPtr<GameSetupSlot>* slot = setup->SlotsBegin(); slot != setup->SlotsEnd(); ++slot)
        {
            count += (*slot)->HasPlayer() ? 1 : 0;
        }
    }
    return count;
}

int32_t OnlineQueue::GetMap() const
{
    return m_roomSetup.Get() != nullptr ? m_roomSetup.Get()->GetMap() : 0;
}

bool OnlineQueue::IsSlotReady(uint32_t index) const
{
    const GameSetup* setup = m_roomSetup.Get();
    return setup != nullptr && index < GameSetup::kNumSlots && SeatHoldsReadyPlayer(setup->GetSlot(index));
}

// Empty seats are passed over, so a set-up with no players also gives true; Update asks only once
// the room is full.
bool OnlineQueue::AreAllPlayersReady() const
{
    const GameSetup* setup = m_roomSetup.Get();
    if (setup == nullptr)
    {
        return false;
    }
    for (const SharedPtr<GameSetupSlot>* slot = setup->SlotsBegin(); slot != setup->SlotsEnd(); ++slot)
    {
        if ((*slot)->HasPlayer() && !SeatHoldsReadyPlayer(**slot))
        {
            return false;
        }
    }
    return true;
}

void OnlineQueue::StartMatch()
{
    GameSetup& setup = *m_roomSetup.Get();
    IndexList order(CountOpenSlots(), true);
    Vector<int32_t> turnOrder;
    for (int32_t index : order)
    {
        turnOrder.PushBack(index);
    }
    const uint64_t seed = m_seedSource();
    // Has to precede the writing below, so that the start data carries the characters assigned
    // here.
    AssignFreeCharacters(setup);
    Vector<uint8_t> bytes;
    WriteMatchStartData(setup, turnOrder, seed, bytes);
    // False means that no start will come back, so the host goes on with its own turn order and
    // seed.
    if (m_onlineSystem.StartMatch(bytes))
    {
        // Ranked: the lobby's draw decides the seed and turn order; the start comes back with them.
        m_awaitingStart = true;
        return;
    }
    HandOverMatch(turnOrder, seed);
}

void OnlineQueue::OnMatchStarted(ByteReader& data)
{
    // Lets through a member that is not the host, or a host waiting for its start. A host that is
    // not waiting has sent no start that comes back, so it ignores the event.
    if (m_state != QueueState::InRoom || m_isHost != m_awaitingStart)
    {
        return;
    }
    GameSetup* setup = new GameSetup();
    Vector<int32_t> turnOrder;
    uint64_t seed = 0;
    if (!ReadMatchStartData(data, *setup, turnOrder, seed))
    {
        // Until Replace below takes it over, the new set-up belongs to this method, and each early
        // return has to free it.
        delete setup;
        LOG_RED("Error: %s", "the match start does not read.");
        return;
    }
    // The start names every seat: ours comes from it. A start without us would have this machine
    // play another's seat.
    const int32_t seat = FindSeatOfMember(*setup, m_onlineSystem.GetLocalId());
    if (seat < 0)
    {
        delete setup;
        LOG_RED("Error: %s", "the match start holds no seat of ours.");
        LeaveNow();
        return;
    }
    // From here the set-up in the start data replaces the one gathered in the room, so that this
    // machine plays exactly what was sent.
    m_roomSetup.Replace(setup);
    m_localSeatIndex = seat;
    HandOverMatch(turnOrder, seed);
}

// Passes the match to the listener and ends the queue. Release empties m_roomSetup, so the set-up
// belongs to the start, and LeaveNow must come last because it resets the state.
void OnlineQueue::HandOverMatch(const Vector<int32_t>& turnOrder, uint64_t seed)
{
    m_state = QueueState::StartingMatch;
    m_awaitingStart = false;
    Vector<uint32_t> order;
    for (int32_t index : turnOrder)
    {
        order.PushBack(static_cast<uint32_t>(index));
    }
    PendingMatchStart* start = new PendingMatchStart(seed, m_roomSetup.Release(), order,
                                                     static_cast<uint32_t>(m_localSeatIndex < 0 ? 0 : m_localSeatIndex),
                                                     m_isHost);
    // The start lives only for this call; a listener that needs anything from it must take it
    // before returning.
    m_listener.OnMatchStartReceived(start);
    delete start;
    LeaveNow();
}
