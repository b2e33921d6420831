#pragma once
// Rebuilds a player command received from a peer from its type id and property blob.

#include "Core/SharedPtr.h"

#include <cstdint>

class ByteReader;
class GameEvent;

class GameCommandFactory
{
public:
    // The command of that type read from the blob at the reader's cursor; empty for a type that is not
    // a command, or a blob that does not read cleanly (cut short, unknown property, wrong value size).
    // The plain commands 24, 32 and 33 are built without reading the blob.
    static SharedPtr<GameEvent> Create(uint32_t typeId, ByteReader& reader);
};

// Registers the reflected properties of the command classes; once, before any match.
void RegisterCommandTypes();
