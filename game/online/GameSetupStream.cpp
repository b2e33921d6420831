// The readers of the set-up's byte forms. The bytes come from other peers and from lobby data, so
// every field is bounded and every value that later indexes something is checked; a record that
// fails is dropped whole and nothing of it reaches a set-up.

#include "Core/ByteReader.h"
#include "Core/OwnedPtr.h"
#include "online/GameSetup.h"

#include <utility>

namespace
{
constexpr int32_t kRankedGameType = 1;
constexpr uint8_t kNoTitle = 26;
// Titles run from 0 to 24, with 26 for no title; 25 lies between the two and is rejected.
constexpr uint8_t kLastTitle = 24;
constexpr uint8_t kLastCharacter = 4;
constexpr uint8_t kLastSeatIndex = 3;
// Tied to the last enumerator: a kind added after kSlotPrivateOnline is refused by
// ReadGameSetupSlot until this is raised.
constexpr uint8_t kLastSlotKind = kSlotPrivateOnline;

// Accepts only 0 and 1, the two values the writers produce. The flag is left as it was on failure.
bool ReadFlag(ByteReader& reader, bool& flag)
{
    uint8_t value = 0;
    if (!reader.ReadByte(value) || value > 1)
    {
        reader.Fail();
        return false;
    }
    flag = value != 0;
    return true;
}

// Fails the reader and answers false: a record is rejected in one place.
bool Reject(ByteReader& reader)
{
    reader.Fail();
    return false;
}

// Must count as BuildRoomSearchFilters does, by kind and not by player, since the result is the
// length the turn order has to have.
uint32_t CountSeatsInMatch(const GameSetup& setup)
{
    uint32_t count = 0;
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        count += (*slot)->GetKind() != kSlotClosed ? 1u : 0u;
    }
    return count;
}

// With the size equal to count, each entry in range and none repeated, every number from 0 to
// count - 1 must occur. For three seats {0, 2, 1} passes and {0, 0, 1} fails. The range test has
// to come before seen is indexed, and count must not exceed kNumSlots, the size of seen.
bool IsPermutation(const Vector<int32_t>& order, uint32_t count)
{
    if (order.Size() != count)
    {
        return false;
    }
    bool seen[GameSetup::kNumSlots] = {};
    for (int32_t entry : order)
    {
        if (entry < 0 || static_cast<uint32_t>(entry) >= count || seen[entry])
        {
            return false;
        }
        seen[entry] = true;
    }
    return true;
}
} // namespace

bool GameSetupPlayerDetails::Read(ByteReader& reader)
{
    uint8_t title = 0;
    uint8_t character = 0;
    bool ready = false;
    // Read into locals first, so a record that fails on its last byte leaves the members
    // unchanged.
    if (!reader.ReadByte(title) || !reader.ReadByte(character) || !ReadFlag(reader, ready))
    {
        return false;
    }
    if ((title > kLastTitle && title != kNoTitle) || character > kLastCharacter)
    {
        return Reject(reader);
    }
    m_title = title;
    m_character = character;
    SetReady(ready);
    return true;
}

bool ReadWideString(ByteReader& reader, WideString& text)
{
    int32_t count = 0;
    if (!reader.ReadI32(count))
    {
        return false;
    }
    // The lower bound comes first because a negative count would turn into a huge size in the
    // cast. The upper bound keeps the loop inside units, and CanRead covers all the units at once,
    // which is why the ReadU16 results below are not tested.
    if (count < 1 || count > kMaxNameUnits || !reader.CanRead(2 * static_cast<size_t>(count)))
    {
        return Reject(reader);
    }
    char16_t units[kMaxNameUnits] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        uint16_t unit = 0;
        reader.ReadU16(unit);
        units[i] = static_cast<char16_t>(unit);
    }
    // A closing zero is required because the scan for the length below has no other limit.
    if (units[count - 1] != 0)
    {
        return Reject(reader);
    }
    // The text ends at the first zero, as every writer's does.
    size_t length = 0;
    // A zero may come before the last unit: for the units A, l, 0, x, 0 the count is 5 but the
    // text is "Al".
    while (units[length] != 0)
    {
        ++length;
    }
    text = WideString(units, length, length);
    return true;
}

// In seat mode 1 the record has no id or name, so the player comes back with id 0 and a default
// name for the caller to fill in.
GameSetupPlayer* ReadGameSetupPlayer(ByteReader& reader, int32_t seatMode)
{
    uint64_t id = 0;
    WideString name;
    if (seatMode == 0 || seatMode == 2)
    {
        if (!reader.ReadUInt64(id) || !ReadWideString(reader, name))
        {
            return nullptr;
        }
    }
    bool hasRatings = false;
    SkillRatings ratings;
    if (!ReadFlag(reader, hasRatings) || (hasRatings && !ratings.Read(reader)))
    {
        return nullptr;
    }
    // The values given here are placeholders that Read overwrites. The OwnedPtr frees the details
    // if it fails; Detach then hands them to the player, which deletes them itself.
    OwnedPtr<GameSetupPlayerDetails> details(new GameSetupPlayerDetails(kNoTitle, 0));
    if (!details->Read(reader))
    {
        return nullptr;
    }
    GameSetupPlayer* player = new GameSetupPlayer(details.Detach());
    player->SetSteamId(id);
    player->SetName(name);
    if (hasRatings)
    {
        player->SetRatings(ratings);
    }
    return player;
}

SharedPtr<GameSetupSlot> ReadGameSetupSlot(ByteReader& reader, int32_t seatMode)
{
    // Stays 0 in seat mode 1, so it passes the range check below before being replaced by -1.
    uint8_t index = 0;
    if ((seatMode == 0 || seatMode == 2) && !reader.ReadByte(index))
    {
        return SharedPtr<GameSetupSlot>();
    }
    uint8_t kind = 0;
    bool hasPlayer = false;
    if (!reader.ReadByte(kind) || !ReadFlag(reader, hasPlayer))
    {
        return SharedPtr<GameSetupSlot>();
    }
    if (index > kLastSeatIndex || kind > kLastSlotKind)
    {
        Reject(reader);
        return SharedPtr<GameSetupSlot>();
    }
    OwnedPtr<GameSetupPlayer> player;
    if (hasPlayer)
    {
        player = OwnedPtr<GameSetupPlayer>(ReadGameSetupPlayer(reader, seatMode));
        // A rejected player has already failed the reader, so only the empty slot is returned
        // here.
        if (player.Get() == nullptr)
        {
            return SharedPtr<GameSetupSlot>();
        }
    }
    const int32_t seatIndex = seatMode == 1 ? -1 : static_cast<int32_t>(index);
    SharedPtr<GameSetupSlot> slot(new GameSetupSlot(seatIndex, kind));
    // Without a player this passes null, which leaves the new slot empty.
    slot->SetPlayer(player.Detach());
    return slot;
}

bool GameSetup::Read(ByteReader& reader, int32_t mode)
{
    uint8_t header[4] = {};
    if (!reader.ReadBytes(header, sizeof(header)))
    {
        return false;
    }
    // Friendly or ranked, a map a room offers, a flag, a time limit of MatchTypes.
    if (header[0] > 1 || header[1] >= kRoomMapCount || header[2] > 1 || header[3] > 3)
    {
        reader.Fail();
        return false;
    }
    // Everything is gathered in this local set-up, so a seat rejected halfway leaves the object as
    // it was. The Swap at the end is the only step that changes it.
    GameSetup read;
    read.m_gameType = header[0];
    read.m_map = header[1];
    read.m_queuedMatch = header[2];
    read.m_timeLimit = header[3];
    // For a header alone the present seats move into the local set-up and come back with the final
    // Swap. Nothing between the two swaps may fail, or the seats would be lost.
    if (mode < 1 || mode > 3)
    {
        // Header only: the seats travel apart from it and stay.
        read.m_slots.Swap(m_slots);
    }
    else
    {
        // The same pairing of modes as in WriteGameSetup; if one side changes, the bytes no longer
        // line up.
        const int32_t seatMode = mode == 1 ? 2 : 0;
        for (uint32_t position = 0; position < kNumSlots; ++position)
        {
            SharedPtr<GameSetupSlot> slot = ReadGameSetupSlot(reader, seatMode);
            if (slot.Get() == nullptr)
            {
                return false;
            }
            read.m_slots.At(position) = slot;
        }
    }
    Swap(read);
    return true;
}

// Copying the slot pointers would leave both set-ups sharing seats, so the bytes are used to build
// new slots and players. The values must pass the reader's checks: a seat with index -1 is written
// as 255 and makes the result null. The caller owns the copy.
GameSetup* GameSetup::Clone(const GameSetup& setup)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, 3);
    ByteReader reader(bytes.Begin(), bytes.Size());
    OwnedPtr<GameSetup> copy(new GameSetup());
    return copy->Read(reader, 3) ? copy.Detach() : nullptr;
}

bool ReadRoomSlots(ByteReader& reader, Vector<SharedPtr<GameSetupSlot>>& slots)
{
    uint8_t count = 0;
    if (!reader.ReadByte(count))
    {
        return false;
    }
    // Fewer than four seats are accepted, and a count of 0 empties the caller's list.
    if (count > GameSetup::kNumSlots)
    {
        return Reject(reader);
    }
    Vector<SharedPtr<GameSetupSlot>> read;
    for (uint8_t i = 0; i < count; ++i)
    {
        SharedPtr<GameSetupSlot> slot = ReadGameSetupSlot(reader, 0);
        if (slot.Get() == nullptr)
        {
            return false;
        }
        read.PushBack(slot);
    }
    slots.Swap(read);
    return true;
}

bool ReadRoomSlotRequest(ByteReader& reader, SharedPtr<GameSetupSlot>& slot, bool& ranked)
{
    uint8_t count = 0;
    if (!reader.ReadByte(count))
    {
        return false;
    }
    // A request carries exactly one seat.
    if (count != 1)
    {
        return Reject(reader);
    }
    SharedPtr<GameSetupSlot> read = ReadGameSetupSlot(reader, 1);
    uint8_t rankedFlag = 0;
    if (read.Get() == nullptr || !reader.ReadByte(rankedFlag))
    {
        return false;
    }
    slot = read;
    // Any byte other than 0 counts as true here, unlike the flags that go through ReadFlag.
    ranked = rankedFlag != 0;
    return true;
}

bool ReadIntList(ByteReader& reader, Vector<int32_t>& list, uint32_t maxCount)
{
    uint32_t count = 0;
    // The loop below does not test ReadI32, so it relies on this call to bound the count and to
    // see that four bytes per entry are there.
    if (!reader.ReadCount(count, maxCount, sizeof(int32_t)))
    {
        return false;
    }
    Vector<int32_t> read;
    read.Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t value = 0;
        reader.ReadI32(value);
        read.PushBack(value);
    }
    list.Swap(read);
    return true;
}

// Takes lower-case hex only; an "A" is rejected. A 17th character fails inside the loop, before it
// could shift the first digit out, and null counts as length 0. "0000000100000005" gives a high
// word of 1 and a low word of 5.
bool ReadMatchDraw(const char* text, uint64_t& draw)
{
    uint64_t value = 0;
    size_t length = 0;
    for (; text != nullptr && text[length] != '\0'; ++length)
    {
        const char c = text[length];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0 || length >= 16)
        {
            return false;
        }
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    if (length != 16)
    {
        return false;
    }
    draw = value;
    return true;
}

// The same draw and player count give the same result everywhere, as the 32-bit state wraps in a
// defined way. For a high word of 1, a low word of 5 and three players, the drawn positions are 1,
// 2 and 1, so {0, 1, 2} becomes {1, 0, 2}, {2, 0, 1} and finally {0, 2, 1}, with seed 5. With no
// players the loop is skipped, so there is no division by 0.
void DrawMatchStart(uint64_t draw, uint32_t playerCount, Vector<int32_t>& turnOrder, uint64_t& seed)
{
    seed = draw & 0xFFFFFFFFull;
    turnOrder.Resize(0);
    for (uint32_t i = 0; i < playerCount; ++i)
    {
        turnOrder.PushBack(static_cast<int32_t>(i));
    }
    // As the shuffled index list: n times the first element changes place with a drawn one.
    uint32_t state = static_cast<uint32_t>(draw >> 32);
    for (uint32_t i = 0; i < playerCount; ++i)
    {
        state = state * 1664525u + 1013904223u;
        std::swap(turnOrder[0], turnOrder[(state >> 16) % playerCount]);
    }
}

bool StampMatchStartData(Vector<uint8_t>& bytes, uint64_t draw)
{
    ByteReader reader(bytes.Begin(), bytes.Size());
    GameSetup setup;
    Vector<int32_t> order;
    uint64_t seed = 0;
    // The full read proves the layout before any byte is changed, and leaves the cursor at the end
    // of the record, from where the offsets below are counted.
    if (!ReadMatchStartData(reader, setup, order, seed) || setup.GetGameType() != kRankedGameType)
    {
        return false;
    }
    Vector<int32_t> drawnOrder;
    DrawMatchStart(draw, order.Size(), drawnOrder, seed);
    // The list and the seed end the record: count, entries, then the seed's two words.
    size_t at = reader.GetCursor() - sizeof(uint64_t) - drawnOrder.Size() * sizeof(int32_t);
    // Writes low byte first, as PutU32 does. With two players the start lies 8 + 2 * 4 = 16 bytes
    // before the cursor, on the first entry. The count ahead of it stays, because the drawn order
    // has the same length as the one read.
    const auto put = [&bytes, &at](uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    for (int32_t seat : drawnOrder)
    {
        put(static_cast<uint32_t>(seat));
    }
    put(static_cast<uint32_t>(seed));
    put(static_cast<uint32_t>(seed >> 32));
    return true;
}

bool ReadMatchStartData(ByteReader& reader, GameSetup& setup, Vector<int32_t>& turnOrder, uint64_t& seed)
{
    GameSetup readSetup;
    Vector<int32_t> readOrder;
    uint64_t readSeed = 0;
    if (!readSetup.Read(reader, 2) || !ReadIntList(reader, readOrder, GameSetup::kNumSlots) ||
        !reader.ReadUInt64(readSeed))
    {
        return false;
    }
    // Entries number the seats that are not closed, not the four positions. With only seats 0 and
    // 2 in use the count is 2, so {1, 0} is accepted and {0, 2} is not.
    if (!IsPermutation(readOrder, CountSeatsInMatch(readSetup)))
    {
        return Reject(reader);
    }
    // Reached only after each check has passed, so the caller's three values change together or
    // not at all.
    setup.Swap(readSetup);
    turnOrder.Swap(readOrder);
    seed = readSeed;
    return true;
}
