// Builds matches from level and game-setup data taken from the input (as a damaged package or a
// hostile peer could give them) and runs the rules over the result: nothing may crash.

#include "model/ActionTargets.h"
#include "model/Board.h"
#include "model/CollapseAnimation.h"
#include "model/LevelRecords.h"
#include "model/MatchSession.h"
#include "model/MatchSetup.h"
#include "model/Rules.h"
#include "model/Scores.h"
#include "model/tests/GamePropertiesFixture.h"
#include "online/GameSetup.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Turns the raw input into a stream of small values. It keeps the caller's pointer without
// copying, so the bytes must outlive it.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // Past the end this returns 0 and leaves the offset alone, so callers can draw as many values
    // as they like without checking the length.
    uint8_t Byte()
    {
        if (m_offset >= m_size)
        {
            return 0;
        }
        return m_data[m_offset++];
    }

    // Small values mostly, with the edges of the 32-bit range now and then.
    int32_t Int()
    {
        // Uses up exactly one byte whatever the result. Bytes 0xFC to 0xFF select the edge values;
        // the rest fall in -2 to 17, so byte 45 gives 45 % 20 - 2 = 3. An exhausted input reads as
        // byte 0 and therefore gives -2.
        const uint8_t b = Byte();
        switch (b)
        {
        case 0xFF:
            return -1;
        case 0xFE:
            return INT32_MAX;
        case 0xFD:
            return INT32_MIN;
        case 0xFC:
            return 70000;
        default:
            return static_cast<int32_t>(b % 20) - 2;
        }
    }

    bool Empty() const { return m_offset >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

// Results are dropped on purpose: the calls are made only to see whether they survive the session
// they are given.
void RunRules(MatchSession& session, Input& in)
{
    // The board is dereferenced below, and the player count is used as a divisor when the current
    // player is chosen.
    if (!session.HasBoard() || session.GetNumPlayers() == 0)
    {
        return;
    }
    Board& board = *session.GetBoard();
    CountPlayersInPlay(session);
    IsMatchOver(session);
    for (uint32_t p = 0; p < session.GetNumPlayers(); ++p)
    {
        IsPlayerDefeated(session, static_cast<int32_t>(p));
        board.FindOwnedTileGroups(static_cast<int32_t>(p));
        Vector<SharedPtr<Player>> ranking;
        RankPlayers(session, static_cast<int32_t>(p), ranking);
    }
    // The per-player queries above also run on an empty board; from here on the tile count is a
    // divisor.
    if (board.GetNumTiles() == 0)
    {
        return;
    }
    session.SetCurrentPlayer(in.Byte() % session.GetNumPlayers());
    session.RecordCollapsedTiles();
    // At most four rounds. Input that runs out in the middle of a round is continued with zeros
    // until that round ends.
    for (int round = 0; round < 4 && !in.Empty(); ++round)
    {
        const uint32_t index = in.Byte() % board.GetNumTiles();
        Tile& tile = *board.GetTile(index);
        for (uint32_t kind = 0; kind <= 10; ++kind)
        {
            CanPerformAction(session, tile, kind);
        }
        Player& player = *session.GetPlayer(session.GetCurrentPlayer());
        GetBuyableSoldiers(player, tile);
        GetBuyableShells(player, tile);
        GetMovableSoldiers(player.GetIndex(), tile, *board.GetTile(in.Byte() % board.GetNumTiles()));
        // Gives range types 0 to 8, so types that produce no target set are tried as well. This
        // and the source tile come before the out-of-range computation, which works from the
        // session's current targets and the player's source tile.
        session.ShowRangeInfo(index, in.Byte() % 9);
        player.SetSourceTile(&tile);
        session.ComputeOutOfRangeTilesForTargets(player);
        uint32_t tileAnimation = 0;
        uint32_t assetAnimation = 0;
        ChooseCollapseAnimation(session, tile, in.Byte() % 6, tileAnimation, assetAnimation);
    }
}
} // namespace

// All values are drawn from one Input, so adding or removing a read shifts the meaning of the
// bytes after it and changes what a stored input exercises.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    ScopedGameProperties properties;
    properties.soldier.m_freeRoamingRange = in.Int();
    properties.soldier.m_price = in.Int();
    properties.cannon.m_minimumRange = in.Int();
    properties.cannon.m_maximumRange = in.Int();
    properties.cannon.m_shellPrice = in.Int();
    properties.cannon.m_maximumShells = in.Int();
    properties.tile.m_maximumSoldiers = in.Int();
    properties.session.m_maximumTaxies = in.Int();

    LevelMapProperties level;
    level.SetNumColumns(in.Int());
    level.SetNumRows(in.Int());
    level.SetNumPlayers(in.Int());
    // Owns the tile records, while the level's container is handed raw pointers. Growing this
    // vector moves the unique_ptrs but not the records, so the pointers already handed out stay
    // valid.
    std::vector<std::unique_ptr<LevelTileProperties>> tiles;
    const uint32_t numTiles = in.Byte() % 40;
    for (uint32_t i = 0; i < numTiles; ++i)
    {
        tiles.push_back(std::make_unique<LevelTileProperties>());
        LevelTileProperties& tile = *tiles.back();
        tile.SetColumn(in.Int());
        tile.SetRow(in.Int());
        tile.SetNumLayers(in.Int());
        tile.SetFaction(in.Int());
        tile.SetNumTotalSoldiers(in.Int());
        tile.SetNumActiveSoldiers(in.Int());
        tile.SetHasHarvester(in.Int());
        tile.SetHasBarrack(in.Int());
        tile.SetBarrackActive(in.Int());
        tile.SetHasCannon(in.Int());
        tile.SetCannonActive(in.Int());
        tile.SetNumTotalShells(in.Int());
        tile.SetNumActiveShells(in.Int());
        // A byte of 1 puts a null entry in the container, so code that walks it has to cope with
        // gaps. The record itself stays in the vector.
        level.m_tilePropertiesContainer.PushBack(in.Byte() == 1 ? nullptr : &tile);
    }
    // Keep the player starts few: the level's count is data, but so is their loop.
    if (level.GetNumPlayers() > 8)
    {
        // Only the upper end is cut; zero and negative counts still reach the builder.
        level.SetNumPlayers(8);
    }
    // Comes after the last setter, so it works on the full tile list and the capped player count.
    level.FillRunTimeState();

    LevelsInfo info;
    info.m_levels.PushBack(&level);
    // Saved because the global is about to point at a local object.
    LevelsInfo* before = g_levelsInfo;
    g_levelsInfo = &info;

    {
        const GameMode mode = static_cast<GameMode>(in.Byte() % 4);
        std::unique_ptr<MatchSession> session(BuildMatchFromLevel(mode, level));
        RunRules(*session, in);
    }

    GameSetup setup;
    setup.SetMap(in.Int());
    setup.SetGameType(in.Int());
    for (uint32_t s = 0; s < GameSetup::kNumSlots; ++s)
    {
        const int32_t kind = in.Int();
        if (in.Byte() % 2 == 0)
        {
            SharedPtr<GameSetupSlot> slot = CreateOccupiedSlot(static_cast<int32_t>(s), in.Int(), WideString(u"x"),
                                                               in.Int());
            setup.SetSlot(s, slot);
        }
        // Applied after the slot may have been filled, so an occupied slot can carry a kind that
        // does not fit its contents, and an untouched one can claim to be occupied.
        setup.GetSlot(s).SetKind(kind);
    }
    Vector<int32_t> order;
    // Zero to five entries with arbitrary values, so the order may be too short, repeat a player
    // or name one that does not exist.
    const uint32_t orderSize = in.Byte() % 6;
    for (uint32_t i = 0; i < orderSize; ++i)
    {
        order.PushBack(in.Int());
    }
    {
        const GameMode mode = static_cast<GameMode>(in.Byte() % 4);
        std::unique_ptr<MatchSession> session(
            BuildMatchFromGameSetup(mode, setup, order, in.Int(), in.Byte() % 2 == 0, 0, in.Int(), in.Int()));
        // Having no session is an accepted outcome for a game setup; the rules run only when one
        // was built.
        if (session)
        {
            RunRules(*session, in);
        }
    }

    // The local LevelsInfo dies on return, and the fuzzer calls this function again in the same
    // process, so the global must not keep pointing at it.
    g_levelsInfo = before;
    return 0;
}
