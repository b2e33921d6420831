/*
 * Writes player commands as packets and rebuilds them on the receiving side, refusing those that
 * do not fit the match. Decode reads the header, checks type, slot and sender, and only then
 * builds the command from its blob; CheckCommand compares the command's fields with the match's
 * limits. The first failed check decides the verdict. DecodeEventPacket wraps this, hands out an
 * event only on acceptance and reports refusals through a replaceable sink shared by the whole
 * program.
 */
#include "events/EventPacket.h"

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "events/EventTypes.h"
#include "events/GameCommandFactory.h"
#include "events/GameEvent.h"
#include "events/PlayerCommands.h"

#include <cstdio>

namespace
{
void WriteToStandardError(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

// May be null after SetEventDiagnosticSink, so lines go out through WriteEventDiagnostic, which
// tests for that.
EventDiagnosticSink s_diagnosticSink = WriteToStandardError;

// Highest focus type a player can hold; 5 means no focus.
constexpr int32_t kMaxTileFocusType = 5;

// Remembers the first failure: each method acts only while the verdict is still Accepted, so later
// fields cannot overwrite the reason. It refers to the caller's rules and must not outlive them.
struct Checker
{
    const EventPacketRules& rules;
    uint32_t slot;
    EventPacketVerdict verdict = EventPacketVerdict::Accepted;

    void Player(int32_t playerId)
    {
        // The sign is tested before the cast, since a negative id would turn into a large unsigned
        // number.
        if (verdict == EventPacketVerdict::Accepted &&
            (playerId < 0 || static_cast<uint32_t>(playerId) != slot))
        {
            verdict = EventPacketVerdict::WrongPlayer;
        }
    }
    void Tile(int32_t tileId)
    {
        // The limit itself is out: with 100 tiles, 99 passes and 100 is refused.
        if (verdict == EventPacketVerdict::Accepted &&
            (tileId < 0 || static_cast<uint32_t>(tileId) >= rules.numTiles))
        {
            verdict = EventPacketVerdict::TileOffBoard;
        }
    }
    void Count(int32_t count, uint32_t most)
    {
        // Here the limit is included: with a most of 5, both 0 and 5 pass while 6 and -1 fail.
        if (verdict == EventPacketVerdict::Accepted && (count < 0 || static_cast<uint32_t>(count) > most))
        {
            verdict = EventPacketVerdict::CountOutOfBounds;
        }
    }
};

// Player, tile and count fields of a rebuilt command against the match, in the row's order.
EventPacketVerdict CheckCommand(const GameEvent& event, const PlayerCommandInfo& info, uint32_t slot,
                                const EventPacketRules& rules)
{
    Checker check{rules, slot};
    // The loop runs through all rows even after a failure, so every rule's read function must cope
    // with a command that has already been refused.
    for (const CommandFieldRule& rule : info.checks)
    {
        switch (rule.check)
        {
        case CommandFieldCheck::None:
            break;
        case CommandFieldCheck::Player:
            check.Player(rule.read(event));
            break;
        case CommandFieldCheck::Tile:
            check.Tile(rule.read(event));
            break;
        case CommandFieldCheck::SoldierCount:
            check.Count(rule.read(event), rules.maxSoldiers);
            break;
        case CommandFieldCheck::ShellCount:
            check.Count(rule.read(event), rules.maxShells);
            break;
        case CommandFieldCheck::FocusType:
            check.Count(rule.read(event), kMaxTileFocusType);
            break;
        }
    }
    return check.verdict;
}

// The order matters: the type must be known before its table row is used, and the slot must be in
// range before it indexes slotSenders. typeId and slot are filled in early so that the caller can
// name them when a later check fails.
EventPacketVerdict Decode(const uint8_t* data, size_t size, uint64_t sender, const EventPacketRules& rules,
                          uint32_t& typeId, uint32_t& slot, SharedPtr<GameEvent>& event)
{
    ByteReader reader(data, size);
    if (!reader.ReadU32(typeId) || !reader.ReadU32(slot))
    {
        return EventPacketVerdict::TooShort;
    }
    if (IsDebugEventType(typeId))
    {
        return EventPacketVerdict::DebugEvent;
    }
    const PlayerCommandInfo* info = FindPlayerCommand(typeId);
    if (info == nullptr || !info->sentToPeers)
    {
        return EventPacketVerdict::NotACommand;
    }
    // Two limits apply. With 2 schedulers slot 2 is refused, and kMaxSlots protects the fixed
    // array of 4 senders should numSchedulers ever be larger.
    if (slot >= rules.numSchedulers || slot >= EventPacketRules::kMaxSlots)
    {
        return EventPacketVerdict::BadSlot;
    }
    // Zero marks slots that no remote member plays, so a sender of 0 would match them; it is
    // refused first.
    if (sender == 0 || rules.slotSenders[slot] != sender)
    {
        return EventPacketVerdict::ForeignSlot;
    }
    SharedPtr<GameEvent> made = GameCommandFactory::Create(typeId, reader);
    if (!made)
    {
        return EventPacketVerdict::BadBlob;
    }
    // The blob carries "event_type" too: a command whose two ids differ would be played as the wrong class.
    if (made->GetEventType() != typeId)
    {
        return EventPacketVerdict::TypeMismatch;
    }
    // Leftover bytes are judged only for commands whose creation reads the blob; for the others
    // the reader would still stand before it.
    if (info->readsBlob && !reader.AtEnd())
    {
        return EventPacketVerdict::TrailingBytes;
    }
    const EventPacketVerdict verdict = CheckCommand(*made, *info, slot, rules);
    if (verdict == EventPacketVerdict::Accepted)
    {
        event = made;
    }
    return verdict;
}
} // namespace

// The header order, type then slot, must match the reads in Decode. The blob begins after these 8
// bytes.
void WriteEventPacket(uint32_t slot, const GameEvent& event, ByteBuffer& buffer)
{
    buffer.AppendU32(event.GetEventType());
    buffer.AppendU32(slot);
    PropertyBlob::Write(&event, buffer);
}

EventPacketVerdict DecodeEventPacket(const uint8_t* data, size_t size, uint64_t sender,
                                     const EventPacketRules& rules, uint32_t& slot,
                                     SharedPtr<GameEvent>& event)
{
    // Cleared first, so a pointer reused by the caller cannot keep an earlier command after a
    // refusal. The slot, by contrast, keeps the header's value once it has been read, even on
    // refusal.
    event = SharedPtr<GameEvent>();
    uint32_t typeId = 0;
    slot = 0;
    const EventPacketVerdict verdict = Decode(data, size, sender, rules, typeId, slot, event);
    if (verdict != EventPacketVerdict::Accepted)
    {
        char line[160];
        // snprintf cuts the text to fit the buffer and always ends it with a zero.
        std::snprintf(line, sizeof line, "Event packet dropped: %s (type %u, slot %u, %zu bytes)",
                      GetVerdictText(verdict), typeId, slot, size);
        WriteEventDiagnostic(line);
    }
    return verdict;
}

const char* GetVerdictText(EventPacketVerdict verdict)
{
    // Without a default case, a value outside the enum falls through to "unknown". The texts are
    // literals, so callers may keep the pointers and must not free them.
    switch (verdict)
    {
    case EventPacketVerdict::Accepted:
        return "accepted";
    case EventPacketVerdict::TooShort:
        return "shorter than its header";
    case EventPacketVerdict::NotACommand:
        return "type id names no command";
    case EventPacketVerdict::DebugEvent:
        return "debug events are not taken from peers";
    case EventPacketVerdict::BadSlot:
        return "slot names no player";
    case EventPacketVerdict::ForeignSlot:
        return "sender does not play that slot";
    case EventPacketVerdict::BadBlob:
        return "property blob does not read";
    case EventPacketVerdict::TypeMismatch:
        return "blob type id differs from the header";
    case EventPacketVerdict::TrailingBytes:
        return "bytes after the property blob";
    case EventPacketVerdict::WrongPlayer:
        return "player_id differs from the slot";
    case EventPacketVerdict::TileOffBoard:
        return "tile index off the board";
    case EventPacketVerdict::CountOutOfBounds:
        return "count outside its rule's bounds";
    case EventPacketVerdict::OutOfTurn:
        return "not its sender's turn";
    }
    return "unknown";
}

// Passing the returned sink back in restores the earlier state, which suits a temporary
// replacement.
EventDiagnosticSink SetEventDiagnosticSink(EventDiagnosticSink sink)
{
    const EventDiagnosticSink previous = s_diagnosticSink;
    s_diagnosticSink = sink;
    return previous;
}

void WriteEventDiagnostic(const char* line)
{
    if (s_diagnosticSink != nullptr)
    {
        s_diagnosticSink(line);
    }
}
