#pragma once
// The wire form of a player command sent to the other peers of an online match:
// u32 type id, u32 player slot, then the command's property blob, all little-endian.

#include "Core/SharedPtr.h"

#include <cstddef>
#include <cstdint>

class ByteBuffer;
class GameEvent;

// What a received packet is checked against; the match controller fills it from the session.
struct EventPacketRules
{
    static constexpr uint32_t kMaxSlots = 4;

    uint32_t numSchedulers = 0;
    uint32_t numTiles = 0;
    // Most soldiers, and most shells, that a count in a command may name.
    uint32_t maxSoldiers = 0;
    uint32_t maxShells = 0;
    // Network id of the member who plays each slot; 0 for slots no remote member plays.
    uint64_t slotSenders[kMaxSlots] = {};
};

enum class EventPacketVerdict
{
    Accepted,
    TooShort,
    NotACommand,
    DebugEvent,
    BadSlot,
    ForeignSlot,
    BadBlob,
    TypeMismatch,
    TrailingBytes,
    WrongPlayer,
    TileOffBoard,
    CountOutOfBounds,
    // Not the decoder's: the match refused a command that came outside its sender's turn.
    OutOfTurn,
};

void WriteEventPacket(uint32_t slot, const GameEvent& event, ByteBuffer& buffer);

// Rebuilds the command of a packet from the member sender. Anything but Accepted leaves event empty
// and writes one diagnostic line saying why the packet was dropped.
EventPacketVerdict DecodeEventPacket(const uint8_t* data, size_t size, uint64_t sender,
                                     const EventPacketRules& rules, uint32_t& slot,
                                     SharedPtr<GameEvent>& event);

const char* GetVerdictText(EventPacketVerdict verdict);

// Where the diagnostic lines of the event code go: standard error unless replaced; null silences them.
// Answers the sink it replaced.
using EventDiagnosticSink = void (*)(const char* line);
EventDiagnosticSink SetEventDiagnosticSink(EventDiagnosticSink sink);
void WriteEventDiagnostic(const char* line);
