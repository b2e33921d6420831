#pragma once
// Checked look-ups for the actions: an index from an event names a tile or player only when it lies
// on the board or in the player list.

#include <cstdint>

class MatchController;
class MatchSession;
class Player;
class Tile;

// Null when the index is off the board or the session has none.
Tile* FindBoardTile(const MatchSession& session, int32_t index);
// Null when the index names no player of the session.
Player* FindSessionPlayer(const MatchSession& session, int32_t index);
// The player whose turn it is.
Player& GetCurrentPlayerOf(const MatchSession& session);
