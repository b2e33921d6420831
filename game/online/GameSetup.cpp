/*
 * Keeps the seats and players of a set-up alive, answers questions about them and appends the
 * set-up to byte buffers field by field. A set-up holds its slots through shared pointers, a slot
 * owns its player, and a player owns its details and ratings, so freeing one level frees what it
 * holds. The byte writers nest the same way, set-up, slot, player, details, with a mode handed
 * down that decides which fields appear. Their field order must stay in step with the readers in
 * GameSetupStream.cpp, because the bytes carry no field names. The room search values are derived
 * from the same seats.
 */
#include "online/GameSetup.h"
#include "online/OnlineUtilities.h"

#include "Core/ByteReader.h"

#include <utility>

GameSetupPlayer::~GameSetupPlayer()
{
    delete m_details;
    delete m_ratings;
}

void GameSetupPlayer::SetRatings(const SkillRatings& ratings)
{
    // Copied before the delete, so a reference to the ratings already held is still valid while it
    // is read.
    SkillRatings* copy = new SkillRatings(ratings);
    delete m_ratings;
    m_ratings = copy;
}

GameSetupSlot::~GameSetupSlot()
{
    delete m_player;
}

void GameSetupSlot::SetPlayer(GameSetupPlayer* player)
{
    // Without this return, handing back the held player would delete it and then store the
    // dangling pointer.
    if (player == m_player)
    {
        return;
    }
    delete m_player;
    m_player = player;
}

// Each position starts with a real closed slot whose index equals its position. The loops over the
// seats dereference the pointers without a check, so SetSlot must not be given an empty one.
GameSetup::GameSetup()
{
    m_slots.Reserve(kNumSlots);
    for (uint32_t i = 0; i < kNumSlots; ++i)
    {
        m_slots.PushBack(SharedPtr<GameSetupSlot>(new GameSetupSlot(static_cast<int32_t>(i), kSlotClosed)));
    }
}

const SharedPtr<GameSetupSlot>* GameSetup::SlotsBegin() const
{
    return m_slots.Begin();
}

const SharedPtr<GameSetupSlot>* GameSetup::SlotsEnd() const
{
    return m_slots.End();
}

GameSetupSlot& GameSetup::GetSlot(uint32_t index) const
{
    return *m_slots.At(index).Get();
}

void GameSetup::SetSlot(uint32_t index, const SharedPtr<GameSetupSlot>& slot)
{
    m_slots.At(index) = slot;
}

// Only the pointers change places. A seat keeps the index it carries, so after SwapSlots(0, 2) on
// a new set-up, position 0 holds a seat whose GetIndex answers 2 until SetIndex is called.
void GameSetup::SwapSlots(uint32_t i, uint32_t j)
{
    SharedPtr<GameSetupSlot> held = m_slots.At(i);
    m_slots.At(i) = m_slots.At(j);
    m_slots.At(j) = held;
}

// GameSetup::Read fills a local set-up and commits it through this swap, so a field added to the
// class must be exchanged here too, or a read would lose it.
void GameSetup::Swap(GameSetup& other)
{
    std::swap(m_gameType, other.m_gameType);
    std::swap(m_map, other.m_map);
    std::swap(m_queuedMatch, other.m_queuedMatch);
    std::swap(m_timeLimit, other.m_timeLimit);
    m_slots.Swap(other.m_slots);
}

void GameSetupHolder::Replace(GameSetup* setup)
{
    // Wrapping the held pointer in a second OwnedPtr would give one set-up two owners, so it is
    // left alone.
    if (setup != m_setup.Get())
    {
        m_setup = OwnedPtr<GameSetup>(setup);
    }
}

// The two numberings run in different orders: faction 0 is character 2 and faction 2 is character
// 4. Any other faction, such as the -1 of a filter without a wanted one, gives 0, no character.
int32_t FactionToCharacter(int32_t faction)
{
    switch (faction)
    {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

// The inverse of FactionToCharacter for characters 1 to 4. Character 0 also lands on faction 1, so
// -1 sent through both functions comes back as 1; a caller that must tell "none" apart checks for
// 0 first.
int32_t CharacterToFaction(int32_t character)
{
    switch (character)
    {
    case 2:
        return 0;
    case 3:
        return 3;
    case 4:
        return 2;
    default:
        return 1;
    }
}

SharedPtr<GameSetupSlot> CreateOccupiedSlot(int32_t index, int32_t character, const WideString& name,
                                            int32_t title)
{
    // Ownership passes inward, details to player and player to slot. The id stays 0 and there are
    // no ratings until the caller sets them.
    GameSetupPlayer* player = new GameSetupPlayer(new GameSetupPlayerDetails(title, character));
    player->SetName(name);
    SharedPtr<GameSetupSlot> slot(new GameSetupSlot(index, kSlotLocalHuman));
    slot.Get()->SetPlayer(player);
    return slot;
}

int32_t GetSlotDisplayState(const GameSetupSlot& slot, int32_t localSlot)
{
    if (slot.GetIndex() == localSlot)
    {
        return 1;
    }
    const int32_t kind = slot.GetKind();
    return kind == 0 || kind == 2 || kind == 3 || kind == 4 ? kind : 5;
}

// Any other value of which finds nothing. FindFreeSlot answers 0 both for seat 0 and for no match,
// so this is the test that tells the two apart.
bool HasFreeSlot(const GameSetup& setup, int32_t which)
{
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        const int32_t kind = (*slot)->GetKind();
        if (!(*slot)->HasPlayer() && ((kind == kSlotPrivateOnline && (which == 0 || which == 2)) ||
                                      (kind == kSlotPublicOnline && (which == 1 || which == 2))))
        {
            return true;
        }
    }
    return false;
}

bool ListContains(const Vector<int32_t>& list, int32_t value)
{
    for (int32_t entry : list)
    {
        if (entry == value)
        {
            return true;
        }
    }
    return false;
}

int32_t FindFreeSlot(const GameSetup& setup, int32_t wanted)
{
    // The lowest matching position wins, counted by place in the set-up and not by the index the
    // slot carries.
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.HasPlayer())
        {
            continue;
        }
        const int32_t kind = slot.GetKind();
        const bool matches = (wanted == 0 && kind == kSlotPrivateOnline) ||
                             (wanted == 1 && kind == kSlotPublicOnline) ||
                             (wanted == 2 && (kind == kSlotPublicOnline || kind == kSlotPrivateOnline));
        if (matches)
        {
            return static_cast<int32_t>(s);
        }
    }
    return 0;
}

// A player whose id was never set has id 0, so asking for 0 finds such a player.
bool GameSetupHasNetworkId(const GameSetup& setup, uint64_t id)
{
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.HasPlayer() && slot.GetPlayer()->GetSteamId() == id)
        {
            return true;
        }
    }
    return false;
}

int32_t FindSlotByNetworkId(const GameSetup& setup, uint64_t id)
{
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const GameSetupSlot& slot = setup.GetSlot(s);
        if (slot.HasPlayer() && slot.GetPlayer()->GetSteamId() == id)
        {
            return static_cast<int32_t>(s);
        }
    }
    return 0;
}

namespace
{
// Keeps the low byte only, which lets PutU16 and PutU32 pass the whole value and shift just for
// the upper parts. The low byte comes first: PutU16 of 0x1234 appends 0x34, then 0x12.
void PutU8(Vector<uint8_t>& bytes, uint32_t value)
{
    bytes.PushBack(static_cast<uint8_t>(value & 0xFFu));
}

void PutU16(Vector<uint8_t>& bytes, uint32_t value)
{
    PutU8(bytes, value);
    PutU8(bytes, value >> 8);
}

void PutU32(Vector<uint8_t>& bytes, uint32_t value)
{
    PutU16(bytes, value);
    PutU16(bytes, value >> 16);
}

bool IsCharacterTaken(const GameSetup& setup, int32_t character)
{
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        if ((*slot)->HasPlayer() && (*slot)->GetPlayer()->GetDetails().GetCharacter() == character)
        {
            return true;
        }
    }
    return false;
}
} // namespace

void WriteWideString(const WideString& text, Vector<uint8_t>& bytes)
{
    // The count includes the closing zero: "Bob" writes 4, three units and a zero, 12 bytes in
    // all. ReadWideString takes at most kMaxNameUnits, so a name of more than 64 units is written
    // but rejected on reading.
    const std::size_t units = text.Length() + 1;
    PutU32(bytes, static_cast<uint32_t>(units));
    for (std::size_t i = 0; i + 1 < units; ++i)
    {
        PutU16(bytes, text.Text()[i]);
    }
    PutU16(bytes, 0);
}

void WriteGameSetupPlayerDetails(const GameSetupPlayerDetails& details, Vector<uint8_t>& bytes)
{
    PutU8(bytes, static_cast<uint32_t>(details.GetTitle()));
    PutU8(bytes, static_cast<uint32_t>(details.GetCharacter()));
    PutU8(bytes, details.IsReady() ? 1 : 0);
}

void WriteGameSetupPlayer(const GameSetupPlayer& player, Vector<uint8_t>& bytes, int32_t seatMode)
{
    if (seatMode == 0 || seatMode == 2)
    {
        WriteU64(bytes, player.GetSteamId());
        WriteWideString(player.GetName(), bytes);
    }
    // The flag byte is written in each seat mode, even when mode 2 holds the ratings back, because
    // ReadGameSetupPlayer expects it in all of them.
    const bool ratings = seatMode != 2 && player.HasRatings();
    PutU8(bytes, ratings ? 1 : 0);
    if (ratings)
    {
        player.GetRatings().Write(bytes);
    }
    WriteGameSetupPlayerDetails(player.GetDetails(), bytes);
}

void WriteGameSetupSlot(const GameSetupSlot& slot, Vector<uint8_t>& bytes, int32_t seatMode)
{
    if (seatMode == 0 || seatMode == 2)
    {
        // A seat still at index -1, as one read in seat mode 1 is, would be written as 255, which
        // ReadGameSetupSlot rejects. Its index must be set first.
        PutU8(bytes, static_cast<uint32_t>(slot.GetIndex()));
    }
    PutU8(bytes, static_cast<uint32_t>(slot.GetKind()));
    PutU8(bytes, slot.HasPlayer() ? 1 : 0);
    if (slot.HasPlayer())
    {
        WriteGameSetupPlayer(*slot.GetPlayer(), bytes, seatMode);
    }
}

void WriteRoomSlots(const GameSetup& setup, Vector<uint8_t>& bytes)
{
    PutU8(bytes, GameSetup::kNumSlots);
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        WriteGameSetupSlot(**slot, bytes, 0);
    }
}

// The header is four single bytes, so larger values are cut to 8 bits. No seat count follows it:
// the reader expects exactly kNumSlots seats in position order.
void WriteGameSetup(const GameSetup& setup, Vector<uint8_t>& bytes, int32_t mode)
{
    PutU8(bytes, static_cast<uint32_t>(setup.GetGameType()));
    PutU8(bytes, static_cast<uint32_t>(setup.GetMap()));
    PutU8(bytes, setup.IsQueuedMatch() ? 1 : 0);
    PutU8(bytes, static_cast<uint32_t>(setup.GetTimeLimit()));
    if (mode < 1 || mode > 3)
    {
        return;
    }
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        WriteGameSetupSlot(**slot, bytes, mode == 1 ? 2 : 0);
    }
}

void WriteRoomSlotRequest(const GameSetupSlot& slot, bool ranked, Vector<uint8_t>& bytes)
{
    PutU8(bytes, 1);
    WriteGameSetupSlot(slot, bytes, 1);
    PutU8(bytes, ranked ? 1 : 0);
}

void WriteIntList(const Vector<int32_t>& list, Vector<uint8_t>& bytes)
{
    PutU32(bytes, static_cast<uint32_t>(list.Size()));
    for (int32_t value : list)
    {
        PutU32(bytes, static_cast<uint32_t>(value));
    }
}

void WriteMatchStartData(const GameSetup& setup, const Vector<int32_t>& turnOrder, uint64_t seed,
                         Vector<uint8_t>& bytes)
{
    // StampMatchStartData finds the turn order by counting back from the end of the record, so the
    // list must come directly before the seed and nothing may follow the seed.
    WriteGameSetup(setup, bytes, 2);
    WriteIntList(turnOrder, bytes);
    WriteU64(bytes, seed);
}

void BuildRoomSearchFilters(const GameSetup& setup, Vector<RoomSearchEntry>& entries)
{
    // Counts the seats that are not closed, whether or not a player sits in them, so this is the
    // size of the match and not the number present.
    int32_t players = 0;
    bool freePublicSeat = false;
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        players += (*slot)->GetKind() != kSlotClosed ? 1 : 0;
        freePublicSeat = freePublicSeat || ((*slot)->GetKind() == kSlotPublicOnline && !(*slot)->HasPlayer());
    }
    if (setup.GetGameType() == 0)
    {
        entries.PushBack(RoomSearchEntry{0, players, 0});
    }
    else if (setup.GetGameType() == 1)
    {
        // Adding 10 keeps ranked and friendly rooms apart under the one key 0: three seats give 3
        // in a friendly room and 13 in a ranked one.
        entries.PushBack(RoomSearchEntry{0, players + 10, 0});
        // A set-up read from a peer may have nobody in seat 0: then a new player's points.
        const GameSetupPlayer* host = setup.GetSlot(0).GetPlayer();
        // Board 0 belongs to two players, so three seats use board 1. The test keeps a count below
        // two from wrapping round to a huge unsigned index.
        const uint32_t board = players >= 2 ? static_cast<uint32_t>(players - 2) : 0;
        const SkillRatings ratings = host != nullptr ? host->GetRatings() : SkillRatings();
        entries.PushBack(RoomSearchEntry{7, ratings.Get(board).GetPoints(), 0});
    }
    entries.PushBack(RoomSearchEntry{2, freePublicSeat ? 1 : 0, 0});
    entries.PushBack(RoomSearchEntry{1, setup.GetMap(), 0});
    // Each pair is a search key and the character it answers for, so key 6 tells of character 3.
    // The value is 1 while that character is free and 0 once a player has it.
    const int32_t keys[4][2] = {{6, 3}, {3, 1}, {4, 2}, {5, 4}};
    for (const auto& key : keys)
    {
        entries.PushBack(RoomSearchEntry{key[0], IsCharacterTaken(setup, key[1]) ? 0 : 1, 0});
    }
    entries.PushBack(RoomSearchEntry{8, setup.IsQueuedMatch() ? 1 : 0, 0});
}
