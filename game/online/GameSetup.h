#pragma once
// The set-up of one match or game room: kind of match, map, time limit and four seats.

#include "Core/OwnedPtr.h"
#include "Core/SharedPtr.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "online/SkillRating.h"

#include <cstdint>

class ByteReader;

// Kind of a seat.
enum SlotKind : int32_t
{
    kSlotClosed = 0,
    kSlotLocalHuman = 1,
    kSlotComputerBeginner = 2,
    kSlotComputerSkilled = 3,
    kSlotComputerExpert = 4,
    kSlotPublicOnline = 5,
    kSlotPrivateOnline = 6,
};

class GameSetupPlayerDetails
{
public:
    GameSetupPlayerDetails(int32_t title, int32_t character) : m_title(title), m_character(character) {}

    bool HasTitle() const { return m_title != 26; }
    int32_t GetTitle() const { return m_title; }
    int32_t GetCharacter() const { return m_character; }
    void SetCharacter(int32_t character) { m_character = character; }
    bool IsReady() const { return m_ready != 0; }
    void SetReady(bool ready) { m_ready = ready ? 1 : 0; }

    // Title, character and ready; false and nothing changed when short or out of range.
    bool Read(ByteReader& reader);

private:
    int32_t m_title;
    int32_t m_character;
    uint8_t m_ready = 0;
};

class GameSetupPlayer
{
public:
    // Takes ownership of the details.
    explicit GameSetupPlayer(GameSetupPlayerDetails* details) : m_details(details) {}
    ~GameSetupPlayer();
    GameSetupPlayer(const GameSetupPlayer&) = delete;
    GameSetupPlayer& operator=(const GameSetupPlayer&) = delete;

    uint64_t GetSteamId() const { return m_steamId; }
    void SetSteamId(uint64_t id) { m_steamId = id; }
    const WideString& GetName() const { return m_name; }
    void SetName(const WideString& name) { m_name = name; }
    GameSetupPlayerDetails& GetDetails() const { return *m_details; }
    bool HasRatings() const { return m_ratings != nullptr; }
    SkillRatings GetRatings() const { return *m_ratings; }
    void SetRatings(const SkillRatings& ratings);

private:
    uint64_t m_steamId = 0;
    WideString m_name;
    GameSetupPlayerDetails* m_details;
    SkillRatings* m_ratings = nullptr;
};

class GameSetupSlot
{
public:
    GameSetupSlot(int32_t index, int32_t kind) : m_index(index), m_kind(kind) {}
    ~GameSetupSlot();
    GameSetupSlot(const GameSetupSlot&) = delete;
    GameSetupSlot& operator=(const GameSetupSlot&) = delete;

    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    bool HasPlayer() const { return m_player != nullptr; }
    GameSetupPlayer* GetPlayer() const { return m_player; }
    // Takes ownership of the player, deleting the one held before.
    void SetPlayer(GameSetupPlayer* player);
    void ClearPlayer() { SetPlayer(nullptr); }

private:
    int32_t m_index;
    int32_t m_kind;
    GameSetupPlayer* m_player = nullptr;
};

// Rooms offer maps 0-11 for two players, 12-23 for three, 24-35 for four.
constexpr int32_t kRoomMapCount = 36;

class GameSetup
{
public:
    static constexpr uint32_t kNumSlots = 4;

    GameSetup();

    // The header, and in modes 1 to 3 the four seats, each put at its position in the record
    // whatever index it carries; in mode 0 the seats stay. False and the set-up untouched when anything is short or out of
    // range; the reader is then failed.
    bool Read(ByteReader& reader, int32_t mode);
    // A copy through the bytes of mode 3; null for a set-up whose bytes do not read back (a name
    // longer than a reader takes).
    static GameSetup* Clone(const GameSetup& setup);
    void Swap(GameSetup& other);

    int32_t GetGameType() const { return m_gameType; }
    void SetGameType(int32_t type) { m_gameType = type; }
    int32_t GetMap() const { return m_map; }
    void SetMap(int32_t map) { m_map = map; }
    bool IsQueuedMatch() const { return m_queuedMatch != 0; }
    void SetQueuedMatch(bool queued) { m_queuedMatch = queued ? 1 : 0; }
    int32_t GetTimeLimit() const { return m_timeLimit; }
    void SetTimeLimit(int32_t limit) { m_timeLimit = limit; }

    const SharedPtr<GameSetupSlot>* SlotsBegin() const;
    const SharedPtr<GameSetupSlot>* SlotsEnd() const;
    GameSetupSlot& GetSlot(uint32_t index) const;
    void SetSlot(uint32_t index, const SharedPtr<GameSetupSlot>& slot);
    void SwapSlots(uint32_t i, uint32_t j);

private:
    int32_t m_gameType = 0;
    int32_t m_map = 0;
    uint8_t m_queuedMatch = 0;
    int32_t m_timeLimit = 0;
    Vector<SharedPtr<GameSetupSlot>> m_slots;
};

// The one owner of a set-up (a game room, the queue, a pending match start).
class GameSetupHolder
{
public:
    GameSetupHolder() = default;
    explicit GameSetupHolder(GameSetup* setup) : m_setup(setup) {}

    GameSetup* Get() const { return m_setup.Get(); }
    // Deletes the set-up held and takes the given one; handing back the one held keeps it.
    void Replace(GameSetup* setup);
    // Hands the set-up to the caller and holds none.
    GameSetup* Release() { return m_setup.Detach(); }

private:
    OwnedPtr<GameSetup> m_setup;
};

// What a player searches rooms with: game type 0 friendly or 1 ranked, player amount 0 any or 1..3
// for two to four players, map number 0..11 within the amount or -1 any, wanted faction 0..3 or -1.
class GameRoomFilter
{
public:
    int32_t GetGameType() const { return m_gameType; }
    void SetGameType(int32_t type) { m_gameType = type; }
    int32_t GetPlayerAmount() const { return m_playerAmount; }
    void SetPlayerAmount(int32_t amount) { m_playerAmount = amount; }
    int32_t GetMap() const { return m_map; }
    void SetMap(int32_t map) { m_map = map; }
    int32_t GetCharacter() const { return m_character; }
    void SetCharacter(int32_t faction) { m_character = faction; }

private:
    int32_t m_gameType = 0;
    int32_t m_playerAmount = 0;
    int32_t m_map = -1;
    int32_t m_character = -1;
};

enum RoomSearchComparison : int32_t
{
    kSearchEqual = 0,
    kSearchAtMost = 1,
    kSearchAtLeast = 2,
};

// One searchable value of a room, or one condition of a search: key, value and comparison.
struct RoomSearchEntry
{
    int32_t key = 0;
    int32_t value = 0;
    int32_t comparison = 0;
};

// Byte forms of the set-up, appended to the buffer. Seat mode 0 writes the index, the player's id
// and name and the ratings the player has; 1 leaves out the index, id and name; 2 never writes
// ratings. Setup mode 0 is the header only, 1 the seats in seat mode 2, 2 and 3 in seat mode 0.
void WriteWideString(const WideString& text, Vector<uint8_t>& bytes);
void WriteGameSetupPlayerDetails(const GameSetupPlayerDetails& details, Vector<uint8_t>& bytes);
void WriteGameSetupPlayer(const GameSetupPlayer& player, Vector<uint8_t>& bytes, int32_t seatMode);
void WriteGameSetupSlot(const GameSetupSlot& slot, Vector<uint8_t>& bytes, int32_t seatMode);
void WriteRoomSlots(const GameSetup& setup, Vector<uint8_t>& bytes);
void WriteGameSetup(const GameSetup& setup, Vector<uint8_t>& bytes, int32_t mode);
// A join request: count 1, the seat in seat mode 1, whether the joiner queued for a ranked match.
void WriteRoomSlotRequest(const GameSetupSlot& slot, bool ranked, Vector<uint8_t>& bytes);
void WriteIntList(const Vector<int32_t>& list, Vector<uint8_t>& bytes);
// The match start: the set-up in mode 2, the turn order and the 64-bit seed (low word first).
void WriteMatchStartData(const GameSetup& setup, const Vector<int32_t>& turnOrder, uint64_t seed,
                         Vector<uint8_t>& bytes);

// The readers take bytes from other peers and from lobby data. Each reads one whole record or
// rejects it: on false nothing was stored and the reader is failed, so the caller drops the message.
// A name is 1 to 65 units (32 characters outside the basic plane and the zero) ending in a zero.
constexpr int32_t kMaxNameUnits = 65;
bool ReadWideString(ByteReader& reader, WideString& text);
// Owned by the caller; null on a rejected record.
GameSetupPlayer* ReadGameSetupPlayer(ByteReader& reader, int32_t seatMode);
// Null on a rejected record. Seat mode 1 carries no index: the seat has -1 until the caller sets one.
SharedPtr<GameSetupSlot> ReadGameSetupSlot(ByteReader& reader, int32_t seatMode);
// A slot list of at most four seats, replacing the list's contents.
bool ReadRoomSlots(ByteReader& reader, Vector<SharedPtr<GameSetupSlot>>& slots);
bool ReadRoomSlotRequest(ByteReader& reader, SharedPtr<GameSetupSlot>& slot, bool& ranked);
bool ReadIntList(ByteReader& reader, Vector<int32_t>& list, uint32_t maxCount);
// Also rejects a turn order that is not a permutation of 0..n-1 for the set-up's player amount.
bool ReadMatchStartData(ByteReader& reader, GameSetup& setup, Vector<int32_t>& turnOrder, uint64_t& seed);

// A ranked match's seed and turn order are the lobby's match draw's, not the host's: the seed is the
// draw's low 32 bits (the second word 0, as a host writes it), the turn order 0..n-1 shuffled by its
// high 32 bits. The draw is 16 hex digits; false for any other text.
bool ReadMatchDraw(const char* text, uint64_t& draw);
void DrawMatchStart(uint64_t draw, uint32_t playerCount, Vector<int32_t>& turnOrder, uint64_t& seed);
// Puts the draw's seed and turn order into match-start data of a ranked set-up, in place and in
// the same layout. False, changing nothing, for a friendly set-up or data that does not read.
bool StampMatchStartData(Vector<uint8_t>& bytes, uint64_t draw);

// The values a room browser searches on. A ranked set-up needs ratings on the seat-0 player.
void BuildRoomSearchFilters(const GameSetup& setup, Vector<RoomSearchEntry>& entries);

// Character of a seat (0 none, 1 Empire, 2 Kangaroo, 3 Kartel, 4 Pirates) and `Faction` numbering.
int32_t FactionToCharacter(int32_t faction);
int32_t CharacterToFaction(int32_t character);

// A seat of kind 1 at the index holding a new player with that name and details.
SharedPtr<GameSetupSlot> CreateOccupiedSlot(int32_t index, int32_t character, const WideString& name,
                                            int32_t title);

// 1 for the local slot, else the slot's kind when it is 0, 2, 3 or 4, else 5.
int32_t GetSlotDisplayState(const GameSetupSlot& slot, int32_t localSlot);

// which 0: a private seat without a player, 1: a public one, 2: either.
bool HasFreeSlot(const GameSetup& setup, int32_t which);
bool ListContains(const Vector<int32_t>& list, int32_t value);

// wanted 0: a private open seat, 1: a public one, 2: either. 0 when none matches.
int32_t FindFreeSlot(const GameSetup& setup, int32_t wanted);
bool GameSetupHasNetworkId(const GameSetup& setup, uint64_t id);
// 0 when no seat has the id, which cannot be told from seat 0.
int32_t FindSlotByNetworkId(const GameSetup& setup, uint64_t id);
