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
    std::vector<std::deque<PlatformEvent>*> passes = std::move(m_passes);
    *this = LocalPlatformServices(m_hub, user, name);
    for (std::deque<PlatformEvent>* pass : passes)
    {
        pass->clear();
    }
    m_passes = std::move(passes);
}

bool LocalPlatformServices::Refuse()
{
    ++m_refusedCount;
    return false;
}

uint64_t LocalPlatformServices::CurrentLobby() const
{
    return m_hub != nullptr && m_user != 0 ? m_hub->Lobbies().LobbyOf(m_user) : 0;
}

PlatformCall LocalPlatformServices::Answer(PlatformEvent event)
{
    event.call = m_nextCall++;
    m_queue.push_back(event);
    return event.call;
}

void LocalPlatformServices::Raise(const PlatformEvent& event)
{
    // Lost from the lobby: it is left as if by LeaveLobby, and the kick is the last word of it.
    if (event.id == PlatformEventId::kLobbyKicked)
    {
        ForgetLobby(event.lobby);
    }
    m_queue.push_back(event);
}

uint32_t LocalPlatformServices::RegisterCallback(int32_t id, Handler handler)
{
    if (!handler)
    {
        return 0;
    }
    m_registrations.push_back({m_nextRegistration, id, std::move(handler)});
    return m_nextRegistration++;
}

void LocalPlatformServices::UnregisterCallback(uint32_t registration)
{
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(),
                                         [&](const Registration& r) { return r.token == registration; }),
                          m_registrations.end());
}

void LocalPlatformServices::SetCallResult(PlatformCall call, Handler handler)
{
    if (call != 0 && handler)
    {
        m_callResults[call] = std::move(handler);
    }
}

void LocalPlatformServices::CancelCallResult(PlatformCall call)
{
    m_callResults.erase(call);
}

void LocalPlatformServices::RunCallbacks()
{
    ExpireWaitingSessions();
    // What the handlers raise waits for the next pass; a lobby a handler leaves loses the rest of
    // its notices in this pass too (ForgetLobby looks here).
    std::deque<PlatformEvent> raised;
    raised.swap(m_queue);
    m_passes.push_back(&raised);
    struct PassEnd
    {
        std::vector<std::deque<PlatformEvent>*>& passes;
        ~PassEnd() { passes.pop_back(); }
    } passEnd{m_passes};
    while (!raised.empty())
    {
        const PlatformEvent event = raised.front();
        raised.pop_front();
        if (event.call != 0)
        {
            const auto found = m_callResults.find(event.call);
            if (found != m_callResults.end())
            {
                Handler handler = std::move(found->second);
                m_callResults.erase(found);
                handler(event);
            }
            continue;
        }
        // A handler may unregister itself or another: each registration is looked up afresh.
        std::vector<uint32_t> tokens;
        for (const Registration& registration : m_registrations)
        {
            if (registration.id == event.id)
            {
                tokens.push_back(registration.token);
            }
        }
        for (uint32_t token : tokens)
        {
            const auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
                                            [&](const Registration& r) { return r.token == token; });
            if (found != m_registrations.end())
            {
                Handler handler = found->handler;
                handler(event);
            }
        }
    }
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
    ticket.expiry = m_hub->NowMilliseconds() + kAuthTicketLifetimeMilliseconds;
    uint8_t bytes[kAuthTicketSize];
    m_hub->SignTicket(ticket, bytes);
    std::memcpy(buffer, bytes, kAuthTicketSize);
    length = kAuthTicketSize;
    return m_nextTicket++;
}

int32_t LocalPlatformServices::BeginAuthSession(const void* ticket, uint32_t length, uint64_t user)
{
    if (m_hub == nullptr)
    {
        Refuse();
        return kAuthSessionInvalidTicket;
    }
    if (m_authSessions.count(user) != 0)
    {
        Refuse();
        return kAuthSessionDuplicate;
    }
    const int32_t answer = CheckAuthTicket(static_cast<const uint8_t*>(ticket), length, m_hub->GetTicketPublicKey(),
                                           user, CurrentLobby(), m_hub->NowMilliseconds());
    if (answer != kAuthSessionOk)
    {
        Refuse();
        return answer;
    }
    m_authSessions.insert(user);
    PlatformEvent response;
    response.id = PlatformEventId::kValidateAuthTicketResponse;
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

void LocalPlatformServices::CancelAuthTicket(uint32_t)
{
    // A ticket proves only what it says until it expires; nothing is held for it here.
}

bool LocalPlatformServices::SendP2PPacket(uint64_t receiver, const void* data, uint32_t length)
{
    const uint64_t lobby = CurrentLobby();
    LocalPlatformServices* target = m_hub != nullptr ? m_hub->FindUser(receiver) : nullptr;
    if (lobby == 0 || target == nullptr || receiver == m_user || target->CurrentLobby() != lobby ||
        length > kMaxPacketSize || (data == nullptr && length != 0))
    {
        return Refuse();
    }
    if (!target->Deliver(m_user, static_cast<const uint8_t*>(data), length))
    {
        return Refuse();
    }
    m_accepted.insert(receiver);
    return true;
}

bool LocalPlatformServices::Deliver(uint64_t sender, const uint8_t* data, uint32_t length)
{
    std::vector<uint8_t> bytes(data, data + length);
    if (m_accepted.count(sender) != 0)
    {
        m_inbox.push_back({sender, std::move(bytes)});
        return true;
    }
    ExpireWaitingSessions();
    WaitingSession& waiting = m_waiting[sender];
    if (waiting.packets.size() >= kMaxWaitingPackets)
    {
        return false;
    }
    if (waiting.packets.empty())
    {
        waiting.since = m_hub->NowMilliseconds();
        PlatformEvent request;
        request.id = PlatformEventId::kP2PSessionRequest;
        request.user = sender;
        Raise(request);
    }
    waiting.packets.push_back(std::move(bytes));
    return true;
}

void LocalPlatformServices::ExpireWaitingSessions()
{
    if (m_hub == nullptr)
    {
        return;
    }
    const uint64_t now = m_hub->NowMilliseconds();
    for (auto it = m_waiting.begin(); it != m_waiting.end();)
    {
        if (it->second.packets.empty() || now - it->second.since >= kSessionWaitMilliseconds)
        {
            it = m_waiting.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

uint32_t LocalPlatformServices::GetWaitingPacketCount(uint64_t sender) const
{
    const auto found = m_waiting.find(sender);
    return found != m_waiting.end() ? static_cast<uint32_t>(found->second.packets.size()) : 0;
}

bool LocalPlatformServices::IsP2PPacketAvailable(uint32_t& size)
{
    if (m_inbox.empty())
    {
        return false;
    }
    size = static_cast<uint32_t>(m_inbox.front().bytes.size());
    return true;
}

bool LocalPlatformServices::ReadP2PPacket(void* buffer, uint32_t capacity, uint32_t& length, uint64_t& sender)
{
    if (m_inbox.empty() || m_inbox.front().bytes.size() > capacity)
    {
        return false;
    }
    const Packet& packet = m_inbox.front();
    if (!packet.bytes.empty())
    {
        std::memcpy(buffer, packet.bytes.data(), packet.bytes.size());
    }
    length = static_cast<uint32_t>(packet.bytes.size());
    sender = packet.sender;
    m_inbox.pop_front();
    return true;
}

bool LocalPlatformServices::AcceptP2PSessionWithUser(uint64_t user)
{
    ExpireWaitingSessions();
    if (user == 0 || user == m_user)
    {
        return Refuse();
    }
    m_accepted.insert(user);
    const auto found = m_waiting.find(user);
    if (found != m_waiting.end())
    {
        for (std::vector<uint8_t>& bytes : found->second.packets)
        {
            m_inbox.push_back({user, std::move(bytes)});
        }
        m_waiting.erase(found);
    }
    return true;
}

bool LocalPlatformServices::CloseP2PSessionWithUser(uint64_t user)
{
    const bool open = m_accepted.erase(user) != 0 || m_waiting.erase(user) != 0;
    m_inbox.erase(std::remove_if(m_inbox.begin(), m_inbox.end(), [&](const Packet& p) { return p.sender == user; }),
                  m_inbox.end());
    return open;
}

bool LocalPlatformServices::IsRoomMember(uint64_t user) const
{
    const uint64_t lobby = CurrentLobby();
    return lobby != 0 && user != m_user && m_hub->Lobbies().LobbyOf(user) == lobby;
}

void LocalPlatformServices::ForgetLobby(uint64_t lobby)
{
    if (lobby == 0)
    {
        return;
    }
    const auto ofLobby = [&](const PlatformEvent& e) { return e.lobby == lobby; };
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), ofLobby), m_queue.end());
    for (std::deque<PlatformEvent>* pass : m_passes)
    {
        pass->erase(std::remove_if(pass->begin(), pass->end(), ofLobby), pass->end());
    }
    m_accepted.clear();
    m_waiting.clear();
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

PlatformCall LocalPlatformServices::JoinLobby(uint64_t lobby)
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
    answer.result = m_hub->Lobbies().Join(m_user, lobby);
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
    ForgetLobby(lobby);
    m_hub->Lobbies().Leave(m_user, lobby);
}

void LocalPlatformServices::AddRequestLobbyListStringFilter(const char* key, const char* value, int32_t comparison)
{
    LobbyFilter filter;
    filter.key = key != nullptr ? key : "";
    filter.value = value != nullptr ? value : "";
    filter.comparison = comparison;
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
    filters.swap(m_filters);
    m_lobbyList.clear();
    if (m_hub != nullptr && BLoggedOn())
    {
        m_hub->Lobbies().Search(filters, m_lobbyList);
    }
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
    if (read == StoredFileRead::Missing ||
        (read == StoredFileRead::Read && ParseStatisticsFile(bytes.GetData(), bytes.GetSize(), m_achieved)))
    {
        return;
    }
    // Kept for whoever wants to look; the next store writes a new one.
    String aside;
    SetDamagedFileAside(path.c_str(), aside);
    std::fprintf(stderr, "vellmoor: the achievements %s cannot be read%s%s\n", path.c_str(),
                 aside.IsEmpty() ? "" : "; they are kept as ", aside.Text());
}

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
    if (id == PlatformEventId::kUserStatsStored && !m_statisticsPath.empty())
    {
        const std::string text = FormatStatisticsFile(m_achieved);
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
    if (name == nullptr || !IsValidAchievementName(name))
    {
        return false;
    }
    achieved = m_achieved.count(name) != 0;
    return true;
}

bool LocalPlatformServices::SetAchievement(const char* name)
{
    // Held to what the file reads back.
    if (name == nullptr || !IsValidAchievementName(name) ||
        (m_achieved.size() >= kMaxAchievementNames && m_achieved.count(name) == 0))
    {
        return Refuse();
    }
    m_achieved.insert(name);
    return true;
}

bool LocalPlatformServices::ClearAchievement(const char* name)
{
    if (name == nullptr || !IsValidAchievementName(name))
    {
        return Refuse();
    }
    m_achieved.erase(name);
    return true;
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
