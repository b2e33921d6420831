/*
 * Keeps a local picture of one platform lobby: its id, its owner and a list of member records.
 * Create, Join and Search start asynchronous calls through Await, which holds one pending call for
 * each kind; their handlers update the picture first and then emit the signal. Member notices
 * arrive through callbacks registered for the object's lifetime and keep the records in step
 * afterwards. Set-up bytes and search keys travel as lobby data text, written by the owner's side
 * and decoded again from search results.
 */
#include "lobby/GameRoomManager.h"

#include "Platform/LobbyCore.h"

#include <cinttypes>
#include <cstdio>

// Fixed-width groups need no separator and hold no zero byte, so the text survives being passed as
// a C string: the bytes 7 and 255 become "007255".
std::string EncodeRoomDataText(const uint8_t* bytes, std::size_t count)
{
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Three digits and the terminator; the append below takes the digits alone.
        char group[4];
        std::snprintf(group, sizeof(group), "%03u", static_cast<unsigned>(bytes[i]));
        text.append(group, 3);
    }
    return text;
}

bool DecodeRoomDataText(const std::string& text, Vector<uint8_t>& bytes)
{
    bytes.Resize(0);
    if (text.size() % 3 != 0)
    {
        return false;
    }
    // Decoded apart and swapped in at the end, so a bad group late in the text leaves no partial
    // result in bytes. An empty text succeeds with no bytes.
    Vector<uint8_t> decoded;
    decoded.Reserve(text.size() / 3);
    for (std::size_t i = 0; i < text.size(); i += 3)
    {
        unsigned value = 0;
        for (std::size_t k = i; k < i + 3; ++k)
        {
            if (text[k] < '0' || text[k] > '9')
            {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(text[k] - '0');
        }
        // Three digits can reach 999, so "256" passes the digit test and is refused here.
        if (value > 255)
        {
            return false;
        }
        decoded.PushBack(static_cast<uint8_t>(value));
    }
    bytes.Swap(decoded);
    return true;
}

// Publishing and searching both take their texts from here, so a room's key and a filter for it
// are spelled alike. The unsigned cast writes a value of -1 as "4294967295".
Vector<LobbyKeyText> BuildLobbyKeyTexts(const Vector<RoomSearchEntry>& entries)
{
    Vector<LobbyKeyText> texts;
    for (const RoomSearchEntry& entry : entries)
    {
        LobbyKeyText text;
        text.key = "SearchableKey" + std::to_string(static_cast<uint32_t>(entry.key));
        text.value = std::to_string(static_cast<uint32_t>(entry.value));
        text.comparison = entry.comparison == 1   ? kLobbyCompareAtMost
                          : entry.comparison == 2 ? kLobbyCompareAtLeast
                                                  : kLobbyCompareEqual;
        texts.PushBack(text);
    }
    return texts;
}

// Both callbacks capture this, so their registrations are kept for the destructor to undo.
GameRoomManager::GameRoomManager(PlatformServices& services) : m_services(services)
{
    m_membersChangedRegistration = m_services.RegisterCallback(
        PlatformEventId::kLobbyChatUpdate, [this](const PlatformEvent& event) { OnMembersChanged(event); });
    m_kickedRegistration =
        m_services.RegisterCallback(PlatformEventId::kLobbyKicked, [this](const PlatformEvent& event) { OnKicked(event); });
}

GameRoomManager::~GameRoomManager()
{
    // A pending answer would run a handler on the destroyed object and write to its slot, so each
    // one is cancelled first.
    for (PlatformCall call : {m_listCall, m_createCall, m_enterCall})
    {
        if (call != 0)
        {
            m_services.CancelCallResult(call);
        }
    }
    m_services.UnregisterCallback(m_kickedRegistration);
    m_services.UnregisterCallback(m_membersChangedRegistration);
}

// The callback keeps a reference to slot, which must therefore be a member that lives as long as
// the manager, not a local variable.
void GameRoomManager::Await(PlatformCall& slot, PlatformCall call, void (GameRoomManager::*handler)(const PlatformEvent&))
{
    if (slot != 0)
    {
        m_services.CancelCallResult(slot);
    }
    slot = call;
    m_services.SetCallResult(call, [this, &slot, handler](const PlatformEvent& event) {
        // Cleared before the handler runs, so that a listener starting another call of the same
        // kind does not cancel the one just answered.
        slot = 0;
        (this->*handler)(event);
    });
}

void GameRoomManager::Create(const Vector<RoomSearchEntry>& keys)
{
    // Kept until OnRoomCreated, because there is no lobby to write them to yet.
    m_roomKeys = keys;
    m_members.Resize(0);
    Await(m_createCall, m_services.CreateLobby(kLobbyTypePublic, kMaxLobbyMembers), &GameRoomManager::OnRoomCreated);
}

void GameRoomManager::Join(uint64_t lobby, uint64_t secret)
{
    // OnRoomEntered appends to the list, so records of an earlier room must be gone before the
    // answer comes.
    m_members.Resize(0);
    Await(m_enterCall, m_services.JoinLobbyWithSecret(lobby, secret), &GameRoomManager::OnRoomEntered);
}

void GameRoomManager::SetPlaces(int32_t publicPlaces, int32_t privatePlaces)
{
    m_services.SetLobbyPlaces(m_lobby, publicPlaces, privatePlaces);
}

uint64_t GameRoomManager::GetInvitationSecret() const
{
    return m_services.GetLobbyInvitationSecret(m_lobby);
}

bool GameRoomManager::IsInvited(uint64_t id) const
{
    return m_services.IsLobbyMemberInvited(m_lobby, id);
}

void GameRoomManager::RemoveFromRoom(uint64_t id)
{
    m_services.RemoveLobbyMember(m_lobby, id);
}

void GameRoomManager::Search(const Vector<RoomSearchEntry>& entries)
{
    // The filters must be added before the list is requested, as they apply to the request that
    // follows them.
    for (const LobbyKeyText& text : BuildLobbyKeyTexts(entries))
    {
        m_services.AddRequestLobbyListStringFilter(text.key.c_str(), text.value.c_str(), text.comparison);
    }
    Await(m_listCall, m_services.RequestLobbyList(), &GameRoomManager::OnRoomList);
}

void GameRoomManager::Leave()
{
    m_services.LeaveLobby(m_lobby);
    // The lobby id is left in place, so listeners can still read from GetLobby which room was
    // left.
    m_left.Emit();
}

void GameRoomManager::SetRoomDataBytes(const Vector<uint8_t>& bytes)
{
    m_services.SetLobbyData(m_lobby, kRoomDataKey, EncodeRoomDataText(bytes.Begin(), bytes.Size()).c_str());
}

void GameRoomManager::SetRoomKeys(const Vector<RoomSearchEntry>& entries)
{
    // The comparison matters to searches alone and is ignored when publishing.
    for (const LobbyKeyText& text : BuildLobbyKeyTexts(entries))
    {
        m_services.SetLobbyData(m_lobby, text.key.c_str(), text.value.c_str());
    }
}

void GameRoomManager::SetRoomKeys(const Vector<std::pair<std::string, std::string>>& keys)
{
    for (const std::pair<std::string, std::string>& key : keys)
    {
        m_services.SetLobbyData(m_lobby, key.first.c_str(), key.second.c_str());
    }
}

// The pointer refers into m_members and may dangle once the list changes; copy the record before
// emitting a signal.
const LobbyMember* GameRoomManager::FindMember(uint64_t id) const
{
    for (const LobbyMember& member : m_members)
    {
        if (member.id == id)
        {
            return &member;
        }
    }
    return nullptr;
}

LobbyMember GameRoomManager::LocalRecord() const
{
    return LobbyMember{Utf8ToWide(m_services.GetPersonaName()), m_services.GetSteamID(), true};
}

bool GameRoomManager::HasMember(uint64_t id) const
{
    return FindMember(id) != nullptr;
}

// Asks the platform for the owner instead of using m_owner. An owner without a record is returned
// with its id and an empty name.
RosterMember GameRoomManager::GetOwner() const
{
    const uint64_t owner = m_services.GetLobbyOwner(m_lobby);
    if (const LobbyMember* member = FindMember(owner))
    {
        return member->AsRoster();
    }
    return RosterMember{owner, WideString()};
}

RosterMember GameRoomManager::FindLocalMember() const
{
    // Without a record (outside a lobby) the local user is still the platform's user.
    const LobbyMember* member = FindMember(m_services.GetSteamID());
    return member != nullptr ? member->AsRoster() : LocalRecord().AsRoster();
}

bool GameRoomManager::IsLocalMemberPresent() const
{
    return HasMember(m_services.GetSteamID());
}

bool GameRoomManager::IsLocalUserOwner() const
{
    // The local record is required too, so the answer is false until the room's creation or entry
    // has been handled.
    return IsLocalMemberPresent() && m_services.GetSteamID() == m_services.GetLobbyOwner(m_lobby);
}

std::string GameRoomManager::GetMatchDraw() const
{
    return m_lobby != 0 ? std::string(m_services.GetLobbyData(m_lobby, kLobbyMatchDrawKey).Text())
                        : std::string();
}

// Moves a search's results into the kept list by copying them and emptying the caller's vector.
// Repeated calls accumulate, duplicates included, until ClearRoomList.
void GameRoomManager::AppendRoomList(Vector<RoomListEntry>& entries)
{
    for (const RoomListEntry& entry : entries)
    {
        m_roomList.PushBack(entry);
    }
    entries.Resize(0);
}

void GameRoomManager::OnRoomCreated(const PlatformEvent& event)
{
    if (event.result != kPlatformResultOk)
    {
        m_created.Emit(false);
        return;
    }
    m_lobby = event.lobby;
    m_owner = m_services.GetSteamID();
    // Needs m_lobby, set just above, and comes before the signal so that listeners find the keys
    // already written.
    SetRoomKeys(m_roomKeys);
    m_members.PushBack(LocalRecord());
    m_created.Emit(true);
}

void GameRoomManager::OnRoomEntered(const PlatformEvent& event)
{
    if (event.result != kLobbyEnterSuccess)
    {
        m_entered.Emit(false);
        return;
    }
    m_lobby = event.lobby;
    // Added from the local user's own data ahead of the loop, so the record exists even if the
    // platform's member list does not name the user yet.
    m_members.PushBack(LocalRecord());
    m_owner = m_services.GetLobbyOwner(m_lobby);
    const int32_t count = m_services.GetNumLobbyMembers(m_lobby);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint64_t id = m_services.GetLobbyMemberByIndex(m_lobby, i);
        // The local user's record is the first; a second would only shadow it.
        if (id != m_services.GetSteamID())
        {
            m_members.PushBack(LobbyMember{Utf8ToWide(m_services.GetFriendPersonaName(id)), id, false});
        }
    }
    m_entered.Emit(true);
}

void GameRoomManager::OnRoomList(const PlatformEvent& event)
{
    Vector<RoomListEntry> found;
    for (uint32_t i = 0; i < event.count; ++i)
    {
        const uint64_t lobby = m_services.GetLobbyByIndex(static_cast<int32_t>(i));
        const String text = m_services.GetLobbyData(lobby, kRoomDataKey);
        RoomListEntry entry;
        entry.lobby = lobby;
        if (text.IsEmpty())
        {
            // A lobby without set-up text is passed over silently; text that fails to decode is
            // reported below.
            continue;
        }
        if (!DecodeRoomDataText(std::string(text.Text(), text.Length()), entry.bytes))
        {
            std::fprintf(stderr, "lobby: room %" PRIu64 " skipped: its set-up text is not ours\n", lobby);
            continue;
        }
        found.PushBack(entry);
    }
    // Passed by mutable reference so a listener can hand it straight to AppendRoomList; nothing is
    // stored in m_roomList here.
    m_listReceived.Emit(found);
}

void GameRoomManager::OnMembersChanged(const PlatformEvent& event)
{
    if (event.lobby != m_lobby)
    {
        std::fprintf(stderr, "lobby: a member notice of lobby %" PRIu64 " ignored (in %" PRIu64 ")\n", event.lobby,
                     m_lobby);
        return;
    }
    if ((event.stateChange & kLobbyMemberEntered) != 0)
    {
        const LobbyMember member{Utf8ToWide(m_services.GetFriendPersonaName(event.user)), event.user, false};
        // Both signals go out before the record is added, so during them HasMember is still false
        // for the newcomer.
        m_memberJoined.Emit(member);
        m_rosterJoined.Emit(member.AsRoster());
        m_members.PushBack(member);
        return;
    }
    if ((event.stateChange & (kLobbyMemberLeft | kLobbyMemberDisconnected)) == 0)
    {
        return;
    }
    // An owner's departure is handled in two steps: the successor is announced first, while the
    // leaver's record still exists, and the departure itself follows.
    if (event.user == m_owner)
    {
        m_owner = m_services.GetLobbyOwner(m_lobby);
        if (const LobbyMember* owner = FindMember(m_owner))
        {
            const LobbyMember copy = *owner;
            m_ownerChanged.Emit(copy);
        }
        else
        {
            std::fprintf(stderr, "lobby: the new owner %" PRIu64 " has no record\n", m_owner);
        }
    }
    // Looked up only now, since listeners to the owner change may have altered the list.
    const LobbyMember* leaving = FindMember(event.user);
    if (leaving == nullptr)
    {
        std::fprintf(stderr, "lobby: a departure of %" PRIu64 " without a record ignored\n", event.user);
        return;
    }
    const LobbyMember copy = *leaving;
    m_memberLeft.Emit(copy);
    m_rosterLeft.Emit(copy.AsRoster());
    // Listeners may have changed the list: find the record again.
    for (LobbyMember& member : m_members)
    {
        if (member.id == copy.id)
        {
            m_members.Erase(&member);
            // Erasing invalidates the loop's position, so the loop must end here.
            break;
        }
    }
}

void GameRoomManager::OnKicked(const PlatformEvent& event)
{
    if (event.lobby != m_lobby)
    {
        return;
    }
    // One notice covers both cases: a lost connection and a removal by the owner raise different
    // signals.
    if (event.kickedDueToDisconnect)
    {
        m_connectionLost.Emit();
    }
    else
    {
        m_removed.Emit();
    }
}
