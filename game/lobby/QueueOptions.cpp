/*
 * Reads queue requests from key and value words and carries them out. ReadQueueRequest checks the
 * words and fills a QueueRequest; QueueRequestRunner then either hands search criteria to the
 * queue or builds a set-up, asks the online system for a room and waits. The hub answers with
 * RoomCreated, which passes the set-up to the queue, or Error, which records the code. Either
 * answer ends the listening, so one start makes at most one hand-over.
 */
#include "lobby/QueueOptions.h"

#include "Core/String.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RoomSeats.h"
#include "online/OnlineEventHub.h"

namespace
{
constexpr int32_t kAny = -1;
constexpr int32_t kLastLevel = 35;

bool ReadWord(const char* text, int32_t low, int32_t high, bool anyAllowed, int32_t& value)
{
    if (text == nullptr || *text == '\0')
    {
        return false;
    }
    if (anyAllowed && std::string(text) == "any")
    {
        value = kAny;
        return true;
    }
    int64_t number = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        // The test against high runs before each further digit, so a long string stops early and
        // cannot overflow the number. With high 35, "360" grows to 36 and is refused at the 0. A
        // minus sign is no digit, so "-1" cannot stand for any.
        if (*c < '0' || *c > '9' || number > high)
        {
            return false;
        }
        number = number * 10 + (*c - '0');
    }
    if (number < low || number > high)
    {
        return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

bool ReadSeats(const std::string& list, std::vector<int32_t>& seats)
{
    seats.clear();
    size_t start = 0;
    int locals = 0;
    while (true)
    {
        const size_t comma = list.find(',', start);
        // A doubled or trailing comma yields an empty word, which matches no seat and fails the
        // whole list.
        const std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (word == "local")
        {
            seats.push_back(kSlotLocalHuman);
            ++locals;
        }
        else if (word == "online")
        {
            seats.push_back(kSlotPublicOnline);
        }
        else if (word.size() == 3 && word[0] == 'a' && word[1] == 'i' && word[2] >= '0' && word[2] <= '2')
        {
            // The digit is added to the beginner kind, so "local,online,ai2" becomes 1, 5, 4.
            seats.push_back(kSlotComputerBeginner + (word[2] - '0'));
        }
        else
        {
            return false;
        }
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    // Exactly one local seat is required because the runner keeps a single local seat number.
    return locals == 1 && seats.size() >= 2 && seats.size() <= GameSetup::kNumSlots;
}
} // namespace

bool ReadQueueRequest(QueueRequest::Kind kind, const OptionLookup& lookup, QueueRequest& request, std::string& error)
{
    // Starting from a blank request keeps nothing from an earlier read; after a false return it
    // may be partly filled.
    request = QueueRequest();
    request.kind = kind;
    int32_t type = 0;
    if (kind == QueueRequest::Kind::None)
    {
        return true;
    }
    const char* name = kind == QueueRequest::Kind::QuickMatch ? "--quickmatch" : "--room";
    if (!ReadWord(lookup("type"), 0, 1, false, type))
    {
        error = std::string(name) + " needs type=0 (friendly) or type=1 (ranked)";
        return false;
    }
    if (kind == QueueRequest::Kind::QuickMatch)
    {
        int32_t players = 0;
        int32_t map = 0;
        int32_t faction = 0;
        if (!ReadWord(lookup("players"), 2, 4, true, players))
        {
            error = "--quickmatch needs players=2, 3, 4 or any";
            return false;
        }
        if (!ReadWord(lookup("map"), 0, 11, true, map))
        {
            error = "--quickmatch needs map=0 to 11 or any";
            return false;
        }
        if (!ReadWord(lookup("faction"), 0, 3, true, faction))
        {
            error = "--quickmatch needs faction=0 to 3 or any";
            return false;
        }
        request.criteria.SetGameType(type);
        // The amount is stored one lower than the word: 2 to 4 become 1 to 3, which leaves 0 for
        // any. Map and faction pass any on as -1.
        request.criteria.SetPlayerAmount(players == kAny ? 0 : players - 1);
        request.criteria.SetMap(map);
        request.criteria.SetCharacter(faction);
        return true;
    }
    request.type = type;
    if (!ReadWord(lookup("level"), 0, kLastLevel, false, request.level))
    {
        error = "--room needs level=0 to 35";
        return false;
    }
    const char* seats = lookup("seats");
    // The null test must come first, since the call builds a std::string from the pointer.
    if (seats == nullptr || !ReadSeats(seats, request.seats))
    {
        error = "--room needs seats=S,S,... with 2 to 4 seats: local once, online, ai0, ai1 or ai2";
        return false;
    }
    return true;
}

GameSetup* BuildRequestedRoom(const QueueRequest& request, const WideString& localName, int32_t title,
                              const SkillRatings& ratings)
{
    // The caller owns this set-up; the runner holds it until the queue takes it.
    GameSetup* setup = new GameSetup();
    setup->SetGameType(request.type);
    setup->SetMap(request.level);
    setup->SetQueuedMatch(true);
    for (size_t i = 0; i < request.seats.size(); ++i)
    {
        const int32_t index = static_cast<int32_t>(i);
        const int32_t kind = request.seats[i];
        if (kind == kSlotPublicOnline)
        {
            setup->SetSlot(static_cast<uint32_t>(i), SharedPtr<GameSetupSlot>(new GameSetupSlot(index, kind)));
            continue;
        }
        const bool local = kind == kSlotLocalHuman;
        SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(index, 0, local ? localName : WideString(), local ? title : 26);
        slot->SetKind(kind);
        if (local && request.type == 1)
        {
            slot->GetPlayer()->SetRatings(ratings);
        }
        setup->SetSlot(static_cast<uint32_t>(i), slot);
    }
    return setup;
}

QueueRequestRunner::QueueRequestRunner(const QueueRequest& request, OnlineSystem& online, OnlineQueue& queue,
                                       int32_t title)
    : m_request(request), m_online(online), m_queue(queue), m_title(title),
      m_createdBinding(MakeDelegate(this, &QueueRequestRunner::OnRoomCreated)),
      m_errorBinding(MakeDelegate(this, &QueueRequestRunner::OnError))
{
}

QueueRequestRunner::~QueueRequestRunner()
{
    Disconnect();
}

void QueueRequestRunner::Start()
{
    if (m_request.kind == QueueRequest::Kind::QuickMatch)
    {
        m_queue.SetSearchCriteria(m_request.criteria);
        return;
    }
    if (m_request.kind != QueueRequest::Kind::Room)
    {
        return;
    }
    m_setup = OwnedPtr<GameSetup>(
        BuildRequestedRoom(m_request, m_online.GetLocalPlayerName(), m_title, m_online.GetLocalSkillRatings()));
    for (size_t i = 0; i < m_request.seats.size(); ++i)
    {
        m_localSeat = m_request.seats[i] == kSlotLocalHuman ? static_cast<int32_t>(i) : m_localSeat;
    }
    OnlineEventHub& hub = m_online.GetEventHub();
    // Both listeners are connected before CreateRoom is called, so that no outcome can slip past
    // them.
    hub.Event<OnlineEvent::RoomCreated>().Connect(m_createdBinding);
    hub.Event<OnlineEvent::Error>().Connect(m_errorBinding);
    m_connected = true;
    Vector<uint8_t> roomData;
    WriteGameSetup(*m_setup.Get(), roomData, 0);
    Vector<uint8_t> published;
    WriteGameSetup(*m_setup.Get(), published, 1);
    Vector<RoomSearchEntry> keys;
    BuildRoomSearchFilters(*m_setup.Get(), keys);
    m_online.CreateRoom(roomData, published, keys);
}

void QueueRequestRunner::Disconnect()
{
    // Both handlers and the destructor come here, so a repeated call must do nothing. While
    // connected, the online system must still be alive, because its hub is used below.
    if (!m_connected)
    {
        return;
    }
    OnlineEventHub& hub = m_online.GetEventHub();
    hub.Event<OnlineEvent::RoomCreated>().Disconnect(m_createdBinding);
    hub.Event<OnlineEvent::Error>().Disconnect(m_errorBinding);
    m_connected = false;
}

void QueueRequestRunner::OnRoomCreated(uint64_t localId)
{
    // Disconnecting first makes this a single hand-over: Detach empties m_setup, so a second
    // RoomCreated would find nothing to pass on. The local id goes into the set-up before the
    // queue gets it, as the runner no longer owns it afterwards.
    Disconnect();
    GameSetup* setup = m_setup.Detach();
    UpdateLocalSlotPlayerId(*setup, localId, m_online);
    m_queue.JoinFromGameRoom(setup, true, m_localSeat);
}

void QueueRequestRunner::OnError(int32_t code)
{
    // An online error raised while connected counts as the room's failure, whatever caused it. The
    // set-up stays in m_setup and is freed with the runner.
    Disconnect();
    m_failure = code;
}
