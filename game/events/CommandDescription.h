#pragma once
// A command named in fixed English words for the external observer tool.

#include "Core/String.h"

#include <cstdint>

class GameEvent;
class MatchSession;

struct CommandDescription
{
    String title;
    String verb;
    String object;
    String firstTile;
    String secondTile;
    int32_t count = 0;
};

// Tile names come from the session's board; an index that names no tile gives an empty name.
CommandDescription DescribeCommand(const GameEvent& command, const MatchSession& session);
