#pragma once
// Building a match (session, players, board) from a game setup or from a level alone, and the
// small set-up queries of the menus.

#include "Core/Vector.h"
#include "model/MatchTypes.h"
#include "model/Player.h"

#include <cstdint>

class Board;
class GameRoomFilter;
class GameSetup;
class SkillRatings;
struct RoomSearchEntry;
class LevelMapDescription;
class MatchSession;

// The session of a match of the mode, owned by the caller; null when the setup names a level that
// does not exist or the slot order does not fit the occupied slots.
MatchSession* BuildMatchFromGameSetup(GameMode mode, const GameSetup& setup,
                                      const Vector<int32_t>& slotOrder, int32_t localSlot,
                                      bool takeKindsAsStored, uint64_t matchIdentifier, int32_t hostSlot,
                                      int32_t campaignMapIndex);
// At most four players (there are four default names).
MatchSession* BuildMatchFromLevel(GameMode mode, const LevelMapDescription& level);
Board* BuildBoardFromLevel(MatchSession& session, const LevelMapDescription& level);

Faction ClampFactionIndex(int32_t n);
int32_t FindLocalUserPlayer(const MatchSession& session);
void ListFreeCharacters(const GameSetup& setup, Vector<int32_t>& out);
// Indices among the first 36 loaded levels made for the filter's player count.
void ListAllLevelsForPlayerCount(Vector<int32_t>& out, int32_t filter);
int32_t GetPlayerCountForFilter(int32_t filter);
int32_t GetFilterForPlayerCount(int32_t count);
// As GetFilterForPlayerCount, but other counts come back unchanged.
int32_t PlayerCountToFilterAmount(int32_t count);
uint32_t CountOccupiedSlots(const GameSetup& setup);
uint32_t CountOnlineSlots(const GameSetup& setup);
ComputerLevel GetComputerLevelForSlotKind(int32_t kind);

// Gives every seat of the match that holds a player without a character the next free character.
void AssignFreeCharacters(GameSetup& setup);
// The search a player in the seat would make for a room like this one; character -1 (any) for a seat
// without a player or character.
GameRoomFilter BuildFilterFromSetupSlot(const GameSetup& setup, uint32_t slotIndex);
// The conditions of a room search for playerCount (2..4) players; skillBand 0 any, 1 within 100
// points, 2 weaker, 3 stronger, measured on the local player's ratings.
void BuildRoomFilterEntries(const SkillRatings& localRatings, int32_t playerCount, int32_t skillBand,
                            const GameRoomFilter& filter, Vector<RoomSearchEntry>& entries);
void AddSkillBandFilter(const SkillRatings& ratings, int32_t playerCount, Vector<RoomSearchEntry>& entries,
                        int32_t skillBand);
