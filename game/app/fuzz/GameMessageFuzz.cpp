// Hands bytes from a peer to a running online match as game messages and plays a few frames:
// whatever the bytes and whoever sends them, nothing may crash.

#include "Core/ByteReader.h"
#include "app/Game.h"
#include "events/EventPacket.h"
#include "events/GameCommandFactory.h"
#include "lobby/OnlineSystem.h"
#include "model/LevelRecords.h"
#include "match/MatchController.h"
#include "model/tests/GamePropertiesFixture.h"
#include "online/GameSetup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// A 4 x 4 level of one-layer land; seat i starts on tile (i, 0).
struct World
{
    World()
    {
        RegisterCommandTypes();
        // The decoder's diagnostic lines would drown the fuzzer's own output.
        SetEventDiagnosticSink(nullptr);
        level.SetNumColumns(4);
        level.SetNumRows(4);
        level.SetNumPlayers(3);
        for (int32_t c = 0; c < 4; ++c)
        {
            for (int32_t r = 0; r < 4; ++r)
            {
                tiles.push_back(std::make_unique<LevelTileProperties>());
                LevelTileProperties& tile = *tiles.back();
                tile.SetColumn(c);
                tile.SetRow(r);
                tile.SetNumLayers(2);
                if (r == 0 && c < 3)
                {
                    tile.SetFaction(c + 1);
                    tile.SetNumTotalSoldiers(4);
                }
                level.m_tilePropertiesContainer.PushBack(&tile);
            }
        }
        level.FillRunTimeState();
        info.m_levels.PushBack(&level);
        info.AssignIndices();
        g_levelsInfo = &info;
        game.SetOnlineSystem(&online);
    }

    ScopedGameProperties properties;
    LevelMapProperties level;
    LevelsInfo info;
    std::vector<std::unique_ptr<LevelTileProperties>> tiles;
    OnlineSystem online;
    Game game;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
    {
        return 0;
    }
    World& world = GetWorld();
    // Seats: the local player, a remote member (network id 101) and a computer.
    auto* setup = new GameSetup();
    const int32_t kinds[] = {kSlotLocalHuman, kSlotPublicOnline, kSlotComputerSkilled};
    Vector<int32_t> order;
    for (int32_t seat = 0; seat < 3; ++seat)
    {
        SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(seat, seat + 1, WideString(u"seat"), 26);
        slot->SetKind(kinds[seat]);
        slot->GetPlayer()->SetSteamId(100 + static_cast<uint64_t>(seat));
        setup->SetSlot(static_cast<uint32_t>(seat), slot);
        order.PushBack(seat);
    }
    MatchController controller(MatchSetupRecord{kGameModeOnline, 0, 0.0f});
    if (!controller.SetUpFromGameSetup(&world.game, setup, order, 0, true, 1, 0, 0))
    {
        return 0;
    }
    // The first byte chooses the message value and the sender; the rest is the message.
    const uint32_t value = data[0] & 3u;
    const uint64_t sender = (data[0] & 4u) != 0 ? 101 : 100 + (data[0] >> 3);
    ByteReader reader(data + 1, size - 1);
    world.online.GetEventHub().Event<OnlineEvent::SequencedMessageReceived>().Emit(sender, value, reader);
    for (int frame = 0; frame < 3; ++frame)
    {
        controller.Update();
    }
    return 0;
}
