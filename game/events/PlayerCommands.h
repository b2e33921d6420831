#pragma once
// The one table of the player commands. The factory, the packet checks, the observer's descriptions
// and the type-id questions of EventTypes.h all read it: a new command is a class, a type id and a row.

#include <cstdint>
#include <span>

class GameEvent;
class MatchSession;

// What a field of a command received from a peer must satisfy.
enum class CommandFieldCheck : uint8_t
{
    None,
    // The slot that sent the packet.
    Player,
    // A tile of the board.
    Tile,
    // 0 to the most soldiers, or shells, a count may name.
    SoldierCount,
    ShellCount,
    // 0 to 5 (5: no focus).
    FocusType,
};

using CommandFieldReader = int32_t (*)(const GameEvent& command);

struct CommandFieldRule
{
    CommandFieldCheck check = CommandFieldCheck::None;
    CommandFieldReader read = nullptr;
};

struct PlayerCommandInfo
{
    static constexpr uint32_t kMaxChecks = 3;

    uint32_t typeId = 0;
    // A new, default command of the row's class; null for a command never rebuilt from bytes.
    GameEvent* (*make)() = nullptr;
    // Registers the class's own reflected properties; null when it has none.
    void (*registerProperties)() = nullptr;
    // Rebuilt by reading its property blob; plain commands take none and ignore what follows.
    bool readsBlob = true;
    // Sent to the other peers of an online match and taken from them.
    bool sentToPeers = false;
    // After it the computer opponent's view is refreshed and the observer is told.
    bool playerAction = false;
    // In the order a received packet is checked: the first that fails names the verdict.
    CommandFieldRule checks[kMaxChecks] = {};

    // The observer's words; a row without a title is not described.
    const char* title = nullptr;
    const char* verb = nullptr;
    const char* object = nullptr;
    CommandFieldReader firstTile = nullptr;
    CommandFieldReader secondTile = nullptr;
    // The tiles and count are those of the move this player has prepared, not fields of the command.
    CommandFieldReader preparedMoveOf = nullptr;
};

std::span<const PlayerCommandInfo> GetPlayerCommands();
// The row of a type id; null for an id that names no player command.
const PlayerCommandInfo* FindPlayerCommand(uint32_t typeId);
