// Hostile tile names build (or are refused as) a connectivity map; an accepted map then carries
// arbitrary world states through the tile-set analysis and every planned action.
#include "ai/AiAction.h"
#include "ai/AiTileSetAnalysis.h"
#include "ai/AiWorldState.h"
#include "ai/TileConnectivityMap.h"
#include "model/Board.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Hands out the input byte by byte and answers 0 once it is used up, so a short input still gives
// a complete board: empty input makes one tile named "t001".
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    bool AtEnd() const { return m_at >= m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    // Up to 12 x 12 = 144 tiles, more than the 121 a map can hold, so the refusal of large boards
    // is reached too.
    const uint32_t columns = in.Next() % 12 + 1;
    const uint32_t rows = in.Next() % 12 + 1;
    Board board(columns, rows, nullptr);
    for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
    {
        // Mostly well-formed names, some of them hostile.
        char name[5] = {'t', '0', '0', '0', 0};
        const uint8_t mode = in.Next();
        if (mode < 200)
        {
            // Modes 1 to 3 shift the number: mode 1 on the first tile gives "t002", which clashes
            // with a regular second tile.
            const uint32_t number = i + 1 + (mode < 4 ? mode : 0);
            name[1] = static_cast<char>('0' + number / 100 % 10);
            name[2] = static_cast<char>('0' + number / 10 % 10);
            name[3] = static_cast<char>('0' + number % 10);
        }
        else
        {
            name[1] = static_cast<char>(in.Next());
            // The low bit keeps the last two characters from being zero; only the first can end
            // the text early.
            name[2] = static_cast<char>(in.Next() | 1);
            name[3] = static_cast<char>(in.Next() | 1);
        }
        board.GetTile(i)->SetName(String(name));
    }
    SharedPtr<TileConnectivityMap> map(new TileConnectivityMap());
    if (!BuildConnectivityFromBoard(*map, board))
    {
        // A refused board is a valid outcome, not a failure.
        return 0;
    }

    AiWorldState state(map);
    const uint32_t players = in.Next() % 5 + 1;
    for (uint32_t slot = 0; slot < players; ++slot)
    {
        // Braced values are read left to right, so the same input fills the same fields on each
        // run.
        state.SetPlayer(slot, AiPlayer{in.Next(), in.Next() % 4, in.Next() % 4, in.Next() % 3});
    }
    // Gives 0 to 5, where 5 is one past the last slot a PlayerList can hold.
    state.SetCurrentPlayer(in.Next() % 6);
    for (uint32_t t = 0; t < kAiMaxTiles && !in.AtEnd(); ++t)
    {
        for (const auto field : kAiTileFields)
        {
            // Fields are filled independently, so they need not agree with one another.
            state.GetTile(t).*field = in.Next() % 18;
        }
    }
    state.ResetAnalysis();
    AiTileSetAnalysis& analysis = state.GetAnalysis();
    for (uint32_t k = 0; k < kNumBoardSets; ++k)
    {
        analysis.GetBoardSet(k);
    }
    for (uint32_t p = 0; p < kAiMaxPlayerSlots; ++p)
    {
        analysis.GetPlayerSet(kTilesReachingNonDyingBy, p);
        analysis.GetPlayerSet(kTilesUnderDestructionThreatFor, p);
        analysis.GetPlayerSet(kTilesOnRegionBorderOf, p);
        analysis.GetHarvestYield(p);
    }
    for (int step = 0; step < 16 && !in.AtEnd(); ++step)
    {
        // Type 11 is no known action, and tile bytes may lie beyond the 121 tiles; Apply has to
        // cope with both.
        const AiAction action{static_cast<uint8_t>(in.Next() % 12), in.Next(), in.Next(), in.Next()};
        AiAction::Apply(action, state);
        state.Hash();
    }
    return 0;
}
