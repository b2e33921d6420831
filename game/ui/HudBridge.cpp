// The HUD bridge: the caches game code writes and the plumbing to the HUD movie. The HUD's
// creation and once-a-frame push, the calls that act on it at once and the tutorial's panels
// have files of their own.

#include "ui/UiSystem.h"

#include "model/MatchSession.h"
#include "model/MatchView.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "ui/HudBridgeValues.h"

#include "Render/RenderTarget.h"

#include <cstdio>
#include <string>

using namespace HudBridge;

// ---- Plumbing ----

std::unique_ptr<HudView> UiSystem::CreateHudView()
{
    // The movie is loaded the first time a view is wanted. Its definition is then kept, and each
    // later view is a new instance of it.
    if (!m_hudDefinition)
    {
        LoadHudMovie();
    }
    // The translator goes onto the definition before the instance is made, so the instance has it
    // from its first frame.
    if (m_translator)
    {
        m_hudDefinition->SetState(GFxState_Translator, m_translator);
    }
    return std::make_unique<MovieHudView>(m_hudDefinition->CreateInstance(true));
}

// Both sizes are zeroed first, so without a device the caller reads 0 by 0 instead of whatever it
// passed in.
void UiSystem::GetBackBufferSize(int& width, int& height) const
{
    width = 0;
    height = 0;
    if (m_device != nullptr)
    {
        const BackBufferTarget& backBuffer = m_device->GetBackBufferTarget();
        width = static_cast<int>(backBuffer.GetWidth());
        height = static_cast<int>(backBuffer.GetHeight());
    }
}

// Without a view it returns false and leaves the result as the caller set it.
bool UiSystem::Call(const char* path, std::initializer_list<GFxValue> args, GFxValue* result)
{
    if (m_hudView == nullptr)
    {
        return false;
    }
    return m_hudView->Invoke(path, result, args.begin(), static_cast<unsigned>(args.size()));
}

// Without a view the value is dropped; it is not kept for a view made later.
void UiSystem::SetHudVariable(const char* path, const GFxValue& value)
{
    if (m_hudView != nullptr)
    {
        m_hudView->SetVariable(path, value);
    }
}

// Gives the cell to write to, or null for a tile beyond the board: with 80 cells, tile 79 is the
// last valid one. A bad tile is reported once; while the flag stays set, further ones are passed
// over silently.
UiSystem::TileHudCell* UiSystem::FindCell(uint32_t tile)
{
    if (tile < m_tileCells.size())
    {
        return &m_tileCells[tile];
    }
    // Only a built HUD has cells; a system without one has nothing to report.
    if (m_ready && !m_badTileReported)
    {
        m_badTileReported = true;
        std::fprintf(stderr, "HUD: tile %u is not on the board of %u tiles; its values are not shown\n", tile,
                     static_cast<unsigned>(m_tileCells.size()));
    }
    return nullptr;
}

// The const lookup cannot set the reported flag, so it stays silent, and the getters turn its null
// into 0 or false.
const UiSystem::TileHudCell* UiSystem::FindCell(uint32_t tile) const
{
    return tile < m_tileCells.size() ? &m_tileCells[tile] : nullptr;
}

MatchSession* UiSystem::GetSession() const
{
    return m_match != nullptr ? m_match->GetMatchSession() : nullptr;
}

// Replaces the cells, so a pointer from an earlier FindCell must not be kept across this call.
// Each cell stores its own position because PushTileCells names the tile to the movie by that
// index.
void UiSystem::ResetHudCaches(uint32_t tileCount)
{
    for (PlayerCache& player : m_players)
    {
        player = PlayerCache();
    }
    m_tileCells.assign(tileCount, TileHudCell());
    for (uint32_t i = 0; i < tileCount; ++i)
    {
        m_tileCells[i].index = i;
    }
}

void UiSystem::ResetShownCaches()
{
    // A new view has been told nothing: what the caches say it shows starts again as for the first
    // match, or a second tutorial would skip its arrow and a frame left active would never activate.
    m_actionFrameActive = false;
    // PushActionFrame sends the highlight and the mode only when the menu's values differ from
    // these two.
    m_highlightedItem = 10;
    m_selectedAction = 10;
    m_time = 0;
    m_arrowVisible = false;
    m_arrowAtTile = false;
    m_arrowState = 0;
    m_arrowTile = 0;
    m_menuArrowVisible = false;
    m_arrowItem = 10;
}

// ---- Cached setters ----

void UiSystem::SetCurrentPlayer(uint32_t player)
{
    // Only stores the player; PushTurnState tells the movie during the next UpdateHud. Setting the
    // same player again clears the flag too, so the whole turn state is sent again.
    if (!m_ready)
    {
        return;
    }
    m_currentPlayer = player;
    m_currentPlayerSent = false;
}

// Like the setters below, stores the value and clears its sent flag for PushTileCells. Several
// writes between two frames cost one call, with the last value.
void UiSystem::SetTileInfoVisible(uint32_t tile, bool visible)
{
    if (TileHudCell* cell = FindCell(tile))
    {
        cell->infoVisible = visible;
        cell->infoVisibleSent = false;
    }
}

void UiSystem::SetCannonInfoVisible(uint32_t tile, bool visible)
{
    if (TileHudCell* cell = FindCell(tile))
    {
        cell->cannonInfoVisible = visible;
        cell->cannonInfoVisibleSent = false;
    }
}

void UiSystem::SetTileActiveSoldiers(uint32_t tile, uint32_t count)
{
    if (TileHudCell* cell = FindCell(tile))
    {
        cell->activeSoldiers = count;
        cell->activeSoldiersSent = false;
    }
}

void UiSystem::SetTileTotalSoldiers(uint32_t tile, uint32_t count)
{
    if (TileHudCell* cell = FindCell(tile))
    {
        cell->totalSoldiers = count;
        cell->totalSoldiersSent = false;
    }
}

void UiSystem::SetTileActiveShells(uint32_t tile, uint32_t count)
{
    if (TileHudCell* cell = FindCell(tile))
    {
        cell->activeShells = count;
        cell->activeShellsSent = false;
    }
}

void UiSystem::SetTileTotalShells(uint32_t tile, uint32_t count)
{
    if (TileHudCell* cell = FindCell(tile))
    {
        cell->totalShells = count;
        cell->totalShellsSent = false;
    }
}

// The movie starts the harvest at once, but its place on screen comes later: the pending mark
// makes PushPositions send the position each frame until the movie accepts it.
void UiSystem::StartHarvest(uint32_t tile)
{
    if (!m_ready)
    {
        return;
    }
    if (TileHudCell* cell = FindCell(tile))
    {
        Call("_root.StartHarvest", {Number(tile)});
        cell->harvestPending = true;
    }
}

// Reads the cache, so a value just set is returned even before the movie has received it.
uint32_t UiSystem::GetTileActiveSoldiers(uint32_t tile) const
{
    const TileHudCell* cell = FindCell(tile);
    return cell != nullptr ? cell->activeSoldiers : 0;
}

uint32_t UiSystem::GetTileTotalSoldiers(uint32_t tile) const
{
    const TileHudCell* cell = FindCell(tile);
    return cell != nullptr ? cell->totalSoldiers : 0;
}

uint32_t UiSystem::GetTileActiveShells(uint32_t tile) const
{
    const TileHudCell* cell = FindCell(tile);
    return cell != nullptr ? cell->activeShells : 0;
}

uint32_t UiSystem::GetTileTotalShells(uint32_t tile) const
{
    const TileHudCell* cell = FindCell(tile);
    return cell != nullptr ? cell->totalShells : 0;
}

bool UiSystem::IsTileInfoVisible(uint32_t tile) const
{
    const TileHudCell* cell = FindCell(tile);
    return cell != nullptr && cell->infoVisible;
}
