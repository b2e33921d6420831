/*
 * Serves one user's platform calls from a shared hub and from the state kept here. Calls with a
 * later result queue an event through Answer or Raise, and the handlers see it when RunCallbacks
 * runs. Which lobby the user is in is asked of the hub each time, and packets go straight from the
 * sender's object to the receiver's inbox. Creating, switching, leaving and being kicked all pass
 * through ForgetLobby, so nothing of the former lobby lingers in the queue, the peer sessions or
 * the ticket checks.
 */
#include "Platform/Linux/LocalPlatformServices.h"

#include "Platform/Linux/StoredFiles.h"
#include "Platform/StatisticsFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

std::string MakePersonaName(const std::string& text)
{
    size_t end = 0;
    for (uint32_t points = 0; end < text.size(); ++points)
    {
        // A length of 0 is a broken sequence. Stepping by whole sequences counts code points
        // rather than bytes, so the cut below never splits a character. A text of exactly
        // kMaxPersonaCodePoints ends the loop first and comes back whole.
        const size_t length = Utf8SequenceLength(text, end);
        if (length == 0 || (length == 1 && (static_cast<uint8_t>(text[end]) < 0x20 || text[end] == 0x7F)))
        {
            return std::string();
        }
        if (points == kMaxPersonaCodePoints)
        {
            // The rest must be valid too: a damaged name is no name.
            return IsValidLobbyValue(text.substr(end)) ? text.substr(0, end) : std::string();
        }
        end += length;
    }
    return text;
}

LocalPlatformServices::LocalPlatformServices(PlatformHub* hub, uint64_t user, const std::string& name)
    : m_hub(hub), m_user(user), m_name(MakePersonaName(name))
{
}

void LocalPlatformServices::Reset(uint64_t user, const std::string& name)
{
    // A pass under way (Reset from a handler) ends with nothing more to deliver.
    PlatformCallbacks callbacks = std::move(m_callbacks);
    callbacks.Clear();
    *this = LocalPlatformServices(m_hub, user, name);
    // The assignment has put the starting values back, so ticket handles count from 1 again and
    // m_refused is false. The callbacks return only now, or it would have overwritten them.
    m_callbacks = std::move(callbacks);
}

// Returns false so that a caller can write "attempt || Refuse()": the count rises only when the
// attempt failed, and a missing hub, which makes the left side false, counts as well.
bool LocalPlatformServices::Refuse()
{
    ++m_refusedCount;
    return false;
}

// 0 when there is no hub, no user or no lobby. Callers rely on this: once the result is not 0,
// they use m_hub without testing it.
uint64_t LocalPlatformServices::CurrentLobby() const
{
    return m_hub != nullptr && m_user != 0 ? m_hub->Lobbies().LobbyOf(m_user) : 0;
}

// The event is only queued, so the caller gets the call number, and can give it to SetCallResult,
// before RunCallbacks delivers the answer.
PlatformCall LocalPlatformServices::Answer(PlatformEvent event)
{
    event.call = m_callbacks.NextCall();
    m_callbacks.Raise(event);
    return event.call;
}

void LocalPlatformServices::Raise(const PlatformEvent& event)
{
    // Lost from the lobby: it is left as if by LeaveLobby, and the kick is the last word of it.
    if (event.id == PlatformEventId::kLobbyKicked)
    {
        ForgetLobby(event.lobby);
    }
    // Raised after ForgetLobby, which drops the queued events of that lobby and would take the
    // kick along with them.
    m_callbacks.Raise(event);
}

uint32_t LocalPlatformServices::RegisterCallback(int32_t id, Handler handler)
{
    return m_callbacks.Register(id, std::move(handler));
}

void LocalPlatformServices::UnregisterCallback(uint32_t registration)
{
    m_callbacks.Unregister(registration);
}

void LocalPlatformServices::SetCallResult(PlatformCall call, Handler handler)
{
    m_callbacks.SetCallResult(call, std::move(handler));
}

void LocalPlatformServices::CancelCallResult(PlatformCall call)
{
    m_callbacks.CancelCallResult(call);
}

void LocalPlatformServices::RunCallbacks()
{
    ExpireWaitingSessions();
    // What the handlers raise waits for the next pass; a lobby a handler leaves loses the rest of
    // its notices in this pass too (ForgetLobby drops them).
    m_callbacks.Run();
}

String LocalPlatformServices::GetPersonaName() const
{
    return String(m_name.c_str());
}

String LocalPlatformServices::GetFriendPersonaName(uint64_t user) const
{
    if (user == m_user)
    {
        return GetPersonaName();
    }
    LocalPlatformServices* other = m_hub != nullptr ? m_hub->FindUser(user) : nullptr;
    return other != nullptr ? other->GetPersonaName() : String();
}

uint32_t LocalPlatformServices::GetAuthSessionTicket(void* buffer, uint32_t capacity, uint32_t& length)
{
    length = 0;
    const uint64_t lobby = CurrentLobby();
    if (lobby == 0 || buffer == nullptr || capacity < kAuthTicketSize)
    {
        Refuse();
        return 0;
    }
    AuthTicket ticket;
    ticket.holder = m_user;
    ticket.lobby = lobby;
    // On the hub's clock, the same one BeginAuthSession checks against. The lifetime is 600000 ms,
    // so a ticket made at 5000 expires at 605000.
    ticket.expiry = m_hub->NowMilliseconds() + kAuthTicketLifetimeMilliseconds;
    uint8_t bytes[kAuthTicketSize];
    m_hub->SignTicket(ticket, bytes);
    std::memcpy(buffer, bytes, kAuthTicketSize);
    length = kAuthTicketSize;
    // The bytes are kept under the handle because cancelling goes by bytes: CancelAuthTicket gets
    // only the number. Handles start at 1, which leaves 0 to mean failure.
    m_tickets.Issue(m_nextTicket, bytes);
    return m_nextTicket++;
}

int32_t LocalPlatformServices::BeginAuthSession(const void* ticket, uint32_t length, uint64_t user)
{
    if (m_hub == nullptr)
    {
        Refuse();
        return kAuthSessionInvalidTicket;
    }
    // Tested before the ticket is looked at: a user with an open session gets the duplicate answer
    // even for a good ticket, until EndAuthSession or ForgetLobby removes it.
    if (m_authSessions.count(user) != 0)
    {
        Refuse();
        return kAuthSessionDuplicate;
    }
    int32_t answer = CheckAuthTicket(static_cast<const uint8_t*>(ticket), length, m_hub->GetTicketPublicKey(), user,
                                     CurrentLobby(), m_hub->NowMilliseconds());
    // Cancelling changes nothing in the ticket itself, whose signature and expiry may still hold,
    // so the hub's shared list has to be asked as well.
    if (answer == kAuthSessionOk && m_hub->CancelledTickets().IsCancelled(static_cast<const uint8_t*>(ticket), length))
        answer = kAuthSessionInvalidTicket;
    if (answer != kAuthSessionOk)
    {
        Refuse();
        return answer;
    }
    m_authSessions.insert(user);
    PlatformEvent response;
    response.id = PlatformEventId::kValidateAuthTicketResponse;
    // The lobby ties the response to the room: if the user leaves before the next RunCallbacks,
    // ForgetLobby drops it with the rest.
    response.lobby = CurrentLobby();
    response.user = user;
    response.result = 0;
    Raise(response);
    return kAuthSessionOk;
}

void LocalPlatformServices::EndAuthSession(uint64_t user)
{
    m_authSessions.erase(user);
}

void LocalPlatformServices::CancelAuthTicket(uint32_t ticket)
{
    // No bytes come back while another handle holds the same ticket, so it stays good until the
    // last of them is cancelled.
    const std::vector<uint8_t> bytes = m_tickets.Release(ticket);
    if (m_hub != nullptr && !bytes.empty())
        m_hub->CancelledTickets().Cancel(bytes.data(), static_cast<uint32_t>(bytes.size()), m_hub->NowMilliseconds());
}

bool LocalPlatformServices::SendP2PPacket(uint64_t receiver, const void* data, uint32_t length)
{
    const uint64_t lobby = CurrentLobby();
    LocalPlatformServices* target = m_hub != nullptr ? m_hub->FindUser(receiver) : nullptr;
    // Both ends must be in the same lobby at this moment. Null data is accepted only for an empty
    // packet.
    if (lobby == 0 || target == nullptr || receiver == m_user || target->CurrentLobby() != lobby ||
        length > kMaxPacketSize || (data == nullptr && length != 0))
    {
        return Refuse();
    }
    // The hub sees the packet even when the receiver then refuses it.
    m_hub->ObservePacket(lobby, m_user, static_cast<const uint8_t*>(data), length);
    if (!target->Deliver(m_user, static_cast<const uint8_t*>(data), length))
    {
        return Refuse();
    }
    // Sending to a user accepts the packets coming back from it. This is marked only after
    // delivery, so a refused packet accepts nothing.
    m_peers.MarkAccepted(receiver);
    return true;
}

// Runs on the receiver's object, called by the sender. The bytes are copied, so the sender may
// reuse its buffer on return. A hub is required here, as its clock stamps the arrival.
bool LocalPlatformServices::Deliver(uint64_t sender, const uint8_t* data, uint32_t length)
{
    return m_peers.Deliver(sender, std::vector<uint8_t>(data, data + length), m_hub->NowMilliseconds(), m_callbacks);
}

void LocalPlatformServices::ExpireWaitingSessions()
{
    if (m_hub != nullptr)
    {
        m_peers.Expire(m_hub->NowMilliseconds());
    }
}

uint32_t LocalPlatformServices::GetWaitingPacketCount(uint64_t sender) const
{
    return m_peers.WaitingCount(sender);
}

bool LocalPlatformServices::IsP2PPacketAvailable(uint32_t& size)
{
    return m_peers.IsAvailable(size);
}

bool LocalPlatformServices::ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender)
{
    return m_peers.Read(buffer, capacity, length, sender);
}

bool LocalPlatformServices::AcceptP2PSessionWithUser(uint64_t user)
{
    // Expired first, so that accepting does not let through packets whose wait is already over.
    ExpireWaitingSessions();
    if (user == 0 || user == m_user)
    {
        return Refuse();
    }
    m_peers.Accept(user, m_hub != nullptr ? m_hub->NowMilliseconds() : 0);
    return true;
}

bool LocalPlatformServices::CloseP2PSessionWithUser(uint64_t user)
{
    return m_peers.Close(user);
}

bool LocalPlatformServices::IsRoomMember(uint64_t user) const
{
    const uint64_t lobby = CurrentLobby();
    return lobby != 0 && user != m_user && m_hub->Lobbies().LobbyOf(user) == lobby;
}

void LocalPlatformServices::ForgetLobby(uint64_t lobby)
{
    // A caller coming from no lobby passes 0. Going on would drop events that carry lobby 0, such
    // as the answer to a refused CreateLobby.
    if (lobby == 0)
    {
        return;
    }
    // Answers to calls go as well as notices: a kLobbyEnter for this lobby that is still queued is
    // never delivered.
    m_callbacks.Drop([&](const PlatformEvent& e) { return e.lobby == lobby; });
    // Sessions and ticket checks are not kept by lobby, so all of them end; the hub gives a user
    // one lobby at a time.
    m_peers.EndSessions();
    m_authSessions.clear();
}

PlatformCall LocalPlatformServices::CreateLobby(int32_t type, int32_t maxMembers)
{
    PlatformEvent answer;
    answer.id = PlatformEventId::kLobbyCreated;
    if (m_hub == nullptr || !BLoggedOn())
    {
        answer.result = kPlatformResultNoConnection;
        return Answer(answer);
    }
    // Read before Create, since afterwards CurrentLobby would already give the new lobby. The
    // former one is forgotten only on success.
    const uint64_t former = CurrentLobby();
    answer.lobby = m_hub->Lobbies().Create(m_user, type, maxMembers);
    if (answer.lobby == 0)
    {
        // Refused: the user stays where it was.
        Refuse();
        answer.result = kPlatformResultFail;
        return Answer(answer);
    }
    ForgetLobby(former);
    answer.result = kPlatformResultOk;
    return Answer(answer);
}

PlatformCall LocalPlatformServices::JoinLobbyWithSecret(uint64_t lobby, uint64_t secret)
{
    PlatformEvent answer;
    answer.id = PlatformEventId::kLobbyEnter;
    answer.lobby = lobby;
    if (m_hub == nullptr || !BLoggedOn())
    {
        answer.result = kLobbyEnterError;
        return Answer(answer);
    }
    const uint64_t former = CurrentLobby();
    answer.result = m_hub->Lobbies().Join(m_user, lobby, secret);
    // Success for the lobby the user is already in forgets nothing, so its sessions and ticket
    // checks go on. Coming from no lobby, former is 0 and ForgetLobby returns at once.
    if (answer.result == kLobbyEnterSuccess && former != lobby)
    {
        ForgetLobby(former);
    }
    else if (answer.result != kLobbyEnterSuccess)
    {
        Refuse();
    }
    return Answer(answer);
}

void LocalPlatformServices::LeaveLobby(uint64_t lobby)
{
    if (lobby == 0 || lobby != CurrentLobby())
    {
        Refuse();
        return;
    }
    // Forgotten before Leave, so the drop reaches only events queued up to now.
    ForgetLobby(lobby);
    m_hub->Lobbies().Leave(m_user, lobby);
}

bool LocalPlatformServices::SetLobbyPlaces(uint64_t lobby, int32_t publicPlaces, int32_t privatePlaces)
{
    return (m_hub != nullptr && m_hub->Lobbies().SetPlaces(m_user, lobby, publicPlaces, privatePlaces)) || Refuse();
}

bool LocalPlatformServices::RemoveLobbyMember(uint64_t lobby, uint64_t member)
{
    return (m_hub != nullptr && m_hub->Lobbies().RemoveMember(m_user, lobby, member)) || Refuse();
}

uint64_t LocalPlatformServices::GetLobbyInvitationSecret(uint64_t lobby) const
{
    // Only the owner is told the secret. The test of m_user keeps user 0, who is nobody, from
    // matching an owner of 0.
    return m_hub != nullptr && m_user != 0 && m_hub->Lobbies().GetOwner(lobby) == m_user
               ? m_hub->Lobbies().GetSecret(lobby)
               : 0;
}

bool LocalPlatformServices::IsLobbyMemberInvited(uint64_t lobby, uint64_t member) const
{
    return lobby != 0 && lobby == CurrentLobby() && m_hub->Lobbies().GetPlace(lobby, member) == LobbyPlace::Private;
}

void LocalPlatformServices::AddRequestLobbyListStringFilter(const char* key, const char* value, int32_t comparison)
{
    LobbyFilter filter;
    filter.key = key != nullptr ? key : "";
    filter.value = value != nullptr ? value : "";
    filter.comparison = comparison;
    // Filters gather here until the next RequestLobbyList. One that is refused is counted and left
    // out, and those already added stay.
    if (!IsValidLobbyFilter(filter) || m_filters.size() >= kMaxLobbyFilters)
    {
        Refuse();
        return;
    }
    m_filters.push_back(std::move(filter));
}

PlatformCall LocalPlatformServices::RequestLobbyList()
{
    PlatformEvent answer;
    answer.id = PlatformEventId::kLobbyMatchList;
    std::vector<LobbyFilter> filters;
    // Taking the filters empties the list, so each search starts with none, even when this one
    // cannot reach a hub.
    filters.swap(m_filters);
    m_lobbyList.clear();
    if (m_hub != nullptr && BLoggedOn())
    {
        m_hub->Lobbies().Search(filters, m_lobbyList);
    }
    // The results can be read by index at once; the event only brings their count. Without a hub
    // or a login that is 0, and it is not counted as a refusal.
    answer.count = static_cast<uint32_t>(m_lobbyList.size());
    return Answer(answer);
}

uint64_t LocalPlatformServices::GetLobbyByIndex(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_lobbyList.size() ? m_lobbyList[static_cast<size_t>(index)]
                                                                          : 0;
}

String LocalPlatformServices::GetLobbyData(uint64_t lobby, const char* key) const
{
    // The key is tested first because a std::string cannot be made from null.
    const std::string* value =
        m_hub != nullptr && key != nullptr ? m_hub->Lobbies().GetData(lobby, std::string(key)) : nullptr;
    return value != nullptr ? String(value->c_str()) : String();
}

bool LocalPlatformServices::SetLobbyData(uint64_t lobby, const char* key, const char* value)
{
    if (m_hub == nullptr || key == nullptr || value == nullptr)
    {
        return Refuse();
    }
    return m_hub->Lobbies().SetData(m_user, lobby, key, value) || Refuse();
}

uint64_t LocalPlatformServices::GetLobbyOwner(uint64_t lobby) const
{
    return m_hub != nullptr ? m_hub->Lobbies().GetOwner(lobby) : 0;
}

int32_t LocalPlatformServices::GetNumLobbyMembers(uint64_t lobby) const
{
    return lobby != 0 && lobby == CurrentLobby() ? static_cast<int32_t>(m_hub->Lobbies().GetMembers(lobby).size())
                                                 : 0;
}

uint64_t LocalPlatformServices::GetLobbyMemberByIndex(uint64_t lobby, int32_t index) const
{
    // The count is 0 for a lobby the user is not in, so this one test also covers a foreign lobby
    // and a missing hub. With 3 members, indices 0 to 2 pass.
    if (index < 0 || index >= GetNumLobbyMembers(lobby))
    {
        return 0;
    }
    return m_hub->Lobbies().GetMembers(lobby)[static_cast<size_t>(index)];
}

void LocalPlatformServices::KeepStatisticsIn(const std::string& path)
{
    m_statisticsPath = path;
    ByteBuffer bytes;
    const StoredFileRead read = ReadStoredFile(path.c_str(), kMaxStatisticsFileSize, bytes);
    // A missing file is no damage: the path is kept, and the first StoreStats writes it. A file
    // that cannot be read or parsed falls through to be set aside.
    if (read == StoredFileRead::Missing ||
        (read == StoredFileRead::Read && ParseStatisticsFile(bytes.GetData(), bytes.GetSize(), m_achieved.Names())))
    {
        return;
    }
    // Kept for whoever wants to look; the next store writes a new one.
    String aside;
    SetDamagedFileAside(path.c_str(), aside);
    std::fprintf(stderr, "vellmoor: the achievements %s cannot be read%s%s\n", path.c_str(),
                 aside.IsEmpty() ? "" : "; they are kept as ", aside.Text());
}

// Shared by RequestCurrentStats and StoreStats, which differ only in the event id. The answer goes
// through Raise, without a call number, so it is for handlers registered by id.
bool LocalPlatformServices::AnswerStatistics(int32_t id)
{
    if (m_user == 0)
    {
        return Refuse();
    }
    PlatformEvent answer;
    answer.id = id;
    answer.user = m_user;
    answer.gameId = kAppId;
    answer.result = kPlatformResultOk;
    // The file is written now and only the answer waits. A failed write shows in the event's
    // result, while the return value stays true. Without a path nothing is written and the result
    // is still kPlatformResultOk.
    if (id == PlatformEventId::kUserStatsStored && !m_statisticsPath.empty())
    {
        const std::string text = FormatStatisticsFile(m_achieved.Names());
        if (!WriteStoredFile(m_statisticsPath.c_str(), text.data(), static_cast<uint32_t>(text.size())))
        {
            answer.result = kPlatformResultFail;
        }
    }
    Raise(answer);
    return true;
}

bool LocalPlatformServices::RequestCurrentStats()
{
    return AnswerStatistics(PlatformEventId::kUserStatsReceived);
}

bool LocalPlatformServices::GetAchievement(const char* name, bool& achieved) const
{
    return m_achieved.Get(name, achieved);
}

bool LocalPlatformServices::SetAchievement(const char* name)
{
    // Changes only the flags in memory; the file follows at the next StoreStats.
    return m_achieved.Set(name) || Refuse();
}

bool LocalPlatformServices::ClearAchievement(const char* name)
{
    return m_achieved.Clear(name) || Refuse();
}

bool LocalPlatformServices::StoreStats()
{
    return AnswerStatistics(PlatformEventId::kUserStatsStored);
}

PlatformCall LocalPlatformServices::FindLeaderboard(const char* name)
{
    PlatformEvent answer;
    answer.id = PlatformEventId::kLeaderboardFindResult;
    answer.result = 0;
    // The result is 0 for every name. Only a null or malformed name counts as a refusal.
    if (name == nullptr || !IsValidAchievementName(name))
    {
        Refuse();
    }
    return Answer(answer);
}

int32_t LocalPlatformServices::GetLeaderboardEntryCount(uint64_t) const
{
    return 0;
}

PlatformCall LocalPlatformServices::DownloadLeaderboardEntries(uint64_t, int32_t, int32_t, int32_t)
{
    // Returns 0 in place of a call number and queues no event, so there is no answer to wait for.
    Refuse();
    return 0;
}

bool LocalPlatformServices::GetDownloadedLeaderboardEntry(uint64_t, int32_t, LeaderboardEntry&, int32_t*, int32_t)
{
    return Refuse();
}

PlatformCall LocalPlatformServices::UploadLeaderboardScore(uint64_t, int32_t, int32_t, const int32_t*, int32_t)
{
    Refuse();
    return 0;
}
