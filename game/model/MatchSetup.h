#pragma once
// Building a match (session, players, board) from a game setup or from a level alone, and the
// small set-up queries of the menus.

#include "Core/Vector.h"
#include "model/MatchTypes.h"
#include "model/Player.h"

#include <cstdint>

class Board;
class GameSetup;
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
