/*
 * Builds commands from one shared command table, used first to register reflected properties and
 * later to look up the maker for a type id and fill the new command from its blob.
 */
#include "events/GameCommandFactory.h"

#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "events/GameEvent.h"
#include "events/PlayerCommands.h"

SharedPtr<GameEvent> GameCommandFactory::Create(uint32_t typeId, ByteReader& reader)
{
    const PlayerCommandInfo* info = FindPlayerCommand(typeId);
    if (info == nullptr || info->make == nullptr)
    {
        return SharedPtr<GameEvent>();
    }
    // Owned before the blob is read, so the failing return below also releases the half-filled
    // command.
    SharedPtr<GameEvent> command(info->make());
    if (info->readsBlob && !PropertyBlob::Read(reader, command.Get()))
    {
        return SharedPtr<GameEvent>();
    }
    return command;
}

void RegisterCommandTypes()
{
    GameEvent::RegisterProperties();
    for (const PlayerCommandInfo& info : GetPlayerCommands())
    {
        if (info.registerProperties != nullptr)
        {
            info.registerProperties();
        }
    }
}
