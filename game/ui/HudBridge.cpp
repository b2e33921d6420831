// The HUD bridge: the caches game code writes, the HUD's creation for a match, the once-a-frame
// push of changed values, and the calls that act on the HUD movie at once.

#include "ui/UiSystem.h"

#include "model/Board.h"
#include "model/BuildMenu.h"
#include "model/MatchView.h"
#include "model/MatchSession.h"
#include "model/MatchTypes.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/StepTable.h"
#include "model/Tile.h"
#include "model/TileProperties.h"
#include "ui/CameraControl.h"
#include "ui/PlayerTitles.h"

#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"

#include <cstdio>
#include <string>

namespace
{
// A number is made from an unsigned 32-bit value: -1 arrives as 4294967295.
GFxValue Number(int64_t value)
{
    return GFxValue(static_cast<double>(static_cast<uint32_t>(value)));
}
GFxValue Signed(int32_t value)
{
    return GFxValue(static_cast<double>(value));
}
GFxValue Flag(bool value)
{
    return GFxValue(value);
}
GFxValue Wide(const WideString& text)
{
    return GFxValue(text.Text());
}

const char* const kReasonLabels[] = {
    "",
    "Label_ErrorActiveArmoryRequired",
    "Label_ErrorActiveHarvesterRequired",
    "Label_ErrorActiveCannonRequired",
    "Label_ErrorActiveAmmoRequired",
    "Label_ErrorActiveWalkerRequired",
    "Label_ErrorFreeTileRequired",
    "Label_ErrorTileCapacityReached",
    "Label_ErrorInsufficientFunds",
    "Label_ErrorArmoryProductionCapacityReached",
    "Label_ErrorCarrierLimitReached",
    "Label_ErrorCannonCapacityReached",
    "Label_ErrorNotAvailableInTutorial",
};

bool IsStanding(const Tile& tile)
{
    return tile.GetState() == kTileStanding;
}
} // namespace

// ---- Plumbing ----

std::unique_ptr<HudView> UiSystem::CreateHudView()
{
    if (!m_hudDefinition)
    {
        LoadHudMovie();
    }
    if (m_translator)
    {
        m_hudDefinition->SetState(GFxState_Translator, m_translator);
    }
    return std::make_unique<MovieHudView>(m_hudDefinition->CreateInstance(true));
}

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

bool UiSystem::Call(const char* path, std::initializer_list<GFxValue> args, GFxValue* result)
{
    if (m_hudView == nullptr)
    {
        return false;
    }
    return m_hudView->Invoke(path, result, args.begin(), static_cast<unsigned>(args.size()));
}

void UiSystem::SetHudVariable(const char* path, const GFxValue& value)
{
    if (m_hudView != nullptr)
    {
        m_hudView->SetVariable(path, value);
    }
}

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

const UiSystem::TileHudCell* UiSystem::FindCell(uint32_t tile) const
{
    return tile < m_tileCells.size() ? &m_tileCells[tile] : nullptr;
}

MatchSession* UiSystem::GetSession() const
{
    return m_match != nullptr ? m_match->GetMatchSession() : nullptr;
}

namespace
{
// The session's players are unchecked by index; an index from elsewhere is looked up only here.
const Player* FindPlayer(const MatchSession* session, uint32_t index)
{
    return session != nullptr && session->IsValidPlayerIndex(index) ? session->GetPlayer(index) : nullptr;
}
} // namespace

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
    if (!m_ready)
    {
        return;
    }
    m_currentPlayer = player;
    m_currentPlayerSent = false;
}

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

// ---- The HUD of a match ----

void UiSystem::InitialiseHud(MatchView* match)
{
    if (!m_ready || match == nullptr)
    {
        return;
    }
    m_match = match;
    MatchSession* session = match->GetMatchSession();
    // 1.
    m_hudView.reset();
    m_hudView = CreateHudView();
    ResetShownCaches();
    // 2.
    if (g_tileProperties != nullptr)
    {
        m_soldierInfoOffset = GetTileSoldierInfoOffset();
        m_cannonInfoOffset = GetTileCannonInfoOffset();
        m_moveInfoOffset = GetTileMoveInfoOffset();
    }
    // 3. and 4.
    m_hudHandler = SharedPtr<ButtonEventHandler>(
        new ButtonEventHandler(&m_rolledOver, &m_rolledOut, &m_released, &m_pressed));
    if (GFxMovieView* movie = m_hudView->GetMovie())
    {
        movie->SetViewport(MakeViewport());
        OnMovieLoaded(*movie);
        movie->SetState(GFxState_FSCommandHandler, m_hudHandler);
        movie->Advance(0.0f);
        movie->SetBackgroundAlpha(0.0f);
    }
    // 5.
    const Board* board = session != nullptr && session->HasBoard() ? session->GetBoard() : nullptr;
    const uint32_t tileCount = board != nullptr ? board->GetNumRows() * board->GetNumColumns() : 0;
    ResetHudCaches(tileCount);
    // 6. to 8.
    Call("SetInterfaceVisibility", {Flag(true)});
    Call("_root.InitTiles", {Number(tileCount)});
    m_sourceTile = -1;
    Call("_root.SetSourceTileID", {Signed(-1)});

    const uint32_t playerCount = session != nullptr ? session->GetNumPlayers() : 0;
    const uint32_t current = session != nullptr ? session->GetCurrentPlayer() : 0;
    // 9. A match of computers only has no local human: once round, then the current player.
    m_localPlayer = current;
    for (uint32_t step = 0; step < playerCount; ++step)
    {
        const uint32_t index = (current + step) % playerCount;
        const Player* player = session->GetPlayer(index);
        if (player != nullptr && player->IsLocalHuman())
        {
            m_localPlayer = index;
            break;
        }
    }
    // 10.
    for (uint32_t i = 0; i < tileCount; ++i)
    {
        const Tile& tile = *board->GetTile(i);
        const bool cannon = tile.HasCannon();
        const bool owned = tile.HasOwner();
        Call("_root.SetTileProperties",
             {Number(i), Number(tile.GetNumActiveSoldiers()), Number(tile.GetNumTotalSoldiers()),
              Number(cannon ? tile.GetNumActiveShells() : 0), Number(cannon ? tile.GetNumTotalShells() : 0),
              Flag(cannon), Flag(owned && IsStanding(tile)),
              Flag(owned && tile.GetOwner() == static_cast<int32_t>(m_localPlayer)),
              Flag(owned && tile.GetOwner() == static_cast<int32_t>(current))});
    }
    // 11.
    int width = 0;
    int height = 0;
    GetBackBufferSize(width, height);
    Call("_root.SetViewPort", {Signed(0), Signed(0), Signed(width), Signed(height)});
    // 12. to 14.
    Call("_root.InitTileActionMenu", {});
    for (uint32_t item = 0; item < kActionItems; ++item)
    {
        m_itemActivity[item] = false;
        Call("_root.actionFrame.SetItemActivity", {Number(item), Flag(false)});
    }
    const int32_t highlighted = session != nullptr ? session->GetBuildMenu().GetFocussedAction() : BuildMenu::kNoAction;
    Call("_root.actionFrame.SetHighlight", {Number(highlighted), GFxValue("")});
    m_actionFrameVisible = false;
    Call("_root.actionFrame.SetVisibility", {Flag(false)});
    // 15.
    Call("_root.InitTurnTimer", {});
    m_turnIncome = 0;
    const int32_t income =
        board != nullptr && g_sessionProperties != nullptr ? LookUpStepTable(board->CountStandingTiles()) : 0;
    if (income != m_turnIncome)
    {
        m_turnIncome = income;
        Call("_root.SetTurnIncome", {Number(income)});
    }
    // 16.
    if (match->GetTimeLimit() != kTimeLimitUnlimited)
    {
        m_time = static_cast<int32_t>(GetTurnDuration(match->GetTimeLimit()));
        Call("_root.SetTime", {Number(m_time)});
    }
    // 17.
    Call("_root.InitMoveIndicator", {});
    Call("_root.InitBuildWalkerIndicator", {});
    Call("_root.InitBuildAmmoIndicator", {});
    Call("_root.InitPlayerPanels", {});
    // 18.
    for (uint32_t step = 0; step < playerCount; ++step)
    {
        const uint32_t index = (m_localPlayer + step) % playerCount;
        const Player* player = session->GetPlayer(index);
        if (player == nullptr)
        {
            continue;
        }
        Call("_root.AddPlayerPanel", {Number(index), Signed(player->GetFaction())});
        Call("_root.SetPlayerIsLocal", {Number(index), Flag(player->IsLocalHuman())});
        Call("_root.SetPlayerTitle", {Number(index), Wide(GetPlayerTitleText(this, session, *player))});
        Call("_root.SetPlayerName", {Number(index), Wide(player->GetName())});
        Call("_root.SetPlayerMoney", {Number(index), Number(player->GetCredits())});
        Call("_root.SetNumTaxis", {Number(index), Number(player->GetNumActiveTaxis()), Number(player->GetNumTaxis())});
        if (player->IsRemoteHuman())
        {
            Call("_root.SetChatButtonVisibility", {Number(index), Number(1)});
        }
    }
    // 19.
    Call("_root.UpdateTimerDiscFactions", {});
    Call("_root.InitTileHeightIndicator", {});
    Call("_root.InitPlayerPanelPositions", {Number(m_localPlayer)});
    m_hudView->Advance(0.0f);
    // 20.
    const Player* currentPlayer = session != nullptr ? session->GetPlayer(current) : nullptr;
    Call("_root.SetCurrentPlayer", {Number(current)});
    Call("_root.SetPlayerMoney", {Number(current), Number(currentPlayer != nullptr ? currentPlayer->GetCredits() : 0)});
    // 21.
    Call("_root.InitEndTurnDialog", {});
    Call("_root.InitTutorial", {});
    SetHudVariable("_root.tutorialPanel._visible", Flag(false));
    SetHudVariable("_root.tutorialButtons._visible", Flag(false));
    Call("_root.InitTutorialInfoPopup", {});
    SetHudVariable("_root.tutorialInfoPopup._visible", Flag(false));
    Call("_root.InitTutorialErrorPopup", {});
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(false));
    Call("_root.InitTutorialCompleted", {});
    SetHudVariable("_root.tutorialCompleted._visible", Flag(false));
    // 22. to 24.
    Call("_root.actionFrame.SetCurrentModeHighlight", {Number(7)});
    if (match->GetGameMode() == kGameModeTutorial)
    {
        SetHudVariable("_root.tutorialButtons._visible", Flag(true));
    }
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(false));
    SetHudVariable("_root.tutorialButtons.taskResult._visible", Flag(false));
    m_paused = false;
}

void UiSystem::UpdateHud(MatchView* match)
{
    if (!m_ready || match == nullptr || m_hudView == nullptr)
    {
        return;
    }
    m_match = match;
    MatchSession* session = match->GetMatchSession();
    if (session == nullptr)
    {
        return;
    }
    // 1.
    const Player* current = session->GetPlayer(session->GetCurrentPlayer());
    const int32_t source = current != nullptr && current->HasSourceTile()
                               ? static_cast<int32_t>(current->GetSourceTile()->GetIndex())
                               : -1;
    if (source != m_sourceTile)
    {
        m_sourceTile = source;
        Call("_root.SetSourceTileID", {Signed(source)});
    }
    // 2. to 5.
    PushIndicators();
    PushTileCells();
    // 6.
    if (!m_currentPlayerSent)
    {
        PushTurnState(*match, *session);
    }
    // 7.
    if (match->GetGameMode() == kGameModeTutorial)
    {
        PushArrowPosition(*session);
    }
    // 8. to 10.
    PushPositions(*session);
    PushPlayers(*session);
    PushActionFrame(*session);
}

void UiSystem::PushIndicators()
{
    if (!m_moveCell.visibleSent)
    {
        Call("_root.SetMoveIndicatorVisibility", {Flag(m_moveCell.visible)});
        m_moveCell.visibleSent = true;
    }
    if (!m_moveCell.typeSent)
    {
        Call("_root.SetMoveIndicatorType", {Number(m_moveCell.type)});
        m_moveCell.typeSent = true;
    }
    if (!m_moveCell.amountSent)
    {
        Call("_root.SetMoveIndicatorNumUnits", {Number(m_moveCell.amount)});
        m_moveCell.amountSent = true;
    }
    if (!m_walkerCell.visibleSent)
    {
        Call("_root.SetBuildWalkerIndicatorVisibility", {Flag(m_walkerCell.visible)});
        m_walkerCell.visibleSent = true;
    }
    if (!m_walkerCell.amountSent)
    {
        Call("_root.SetBuildWalkerIndicatorAmount", {Number(m_walkerCell.amount)});
        m_walkerCell.amountSent = true;
    }
    if (!m_ammoCell.visibleSent)
    {
        Call("_root.SetBuildAmmoIndicatorVisibility", {Flag(m_ammoCell.visible)});
        m_ammoCell.visibleSent = true;
    }
    if (!m_ammoCell.amountSent)
    {
        Call("_root.SetBuildAmmoIndicatorAmount", {Number(m_ammoCell.amount)});
        m_ammoCell.amountSent = true;
    }
}

void UiSystem::PushTileCells()
{
    for (TileHudCell& cell : m_tileCells)
    {
        const GFxValue index = Number(cell.index);
        if (!cell.activeSoldiersSent)
        {
            Call("_root.SetNumActiveSoldiers", {index, Number(cell.activeSoldiers)});
            cell.activeSoldiersSent = true;
        }
        if (!cell.totalSoldiersSent)
        {
            Call("_root.SetNumTotalSoldiers", {index, Number(cell.totalSoldiers)});
            cell.totalSoldiersSent = true;
        }
        if (!cell.activeShellsSent)
        {
            Call("_root.SetNumActiveShells", {index, Number(cell.activeShells)});
            cell.activeShellsSent = true;
        }
        if (!cell.totalShellsSent)
        {
            Call("_root.SetNumTotalShells", {index, Number(cell.totalShells)});
            cell.totalShellsSent = true;
        }
        if (!cell.infoVisibleSent)
        {
            Call("_root.SetTileInfoVisibility", {index, Flag(cell.infoVisible)});
            cell.infoVisibleSent = true;
        }
        if (!cell.cannonInfoVisibleSent)
        {
            Call("_root.SetCannonInfoVisibility", {index, Flag(cell.cannonInfoVisible)});
            cell.cannonInfoVisibleSent = true;
        }
    }
}

void UiSystem::PushTurnState(MatchView& match, MatchSession& session)
{
    const bool tutorial = match.GetGameMode() == kGameModeTutorial;
    const Player* turn = FindPlayer(&session, m_currentPlayer);
    const bool localTurn = turn != nullptr && turn->IsLocalHuman();
    if (localTurn)
    {
        m_localPlayer = m_currentPlayer;
    }
    if (tutorial)
    {
        SetHudVariable("_root.tutorialPanel._visible", Flag(localTurn));
    }
    Call("_root.SetCurrentPlayer", {Number(m_currentPlayer)});
    if (session.HasBoard())
    {
        const Board& board = *session.GetBoard();
        for (uint32_t i = 0; i < board.GetNumTiles(); ++i)
        {
            const Tile& tile = *board.GetTile(i);
            if (!tile.HasOwner())
            {
                continue;
            }
            Call("_root.ShowTileAsFriend", {Number(i), Flag(tile.GetOwner() == static_cast<int32_t>(m_localPlayer))});
            Call("_root.ShowTileActiveNumbers",
                 {Number(i), Flag(tile.GetOwner() == static_cast<int32_t>(m_currentPlayer))});
        }
    }
    if (localTurn)
    {
        m_scene->RestartDelayedHudValue();
    }
    if (turn != nullptr)
    {
        const GFxValue index = Number(m_currentPlayer);
        if (m_currentPlayer < kMaxHudPlayers)
        {
            m_players[m_currentPlayer].activeCarriers = turn->GetNumActiveTaxis();
            m_players[m_currentPlayer].carriers = turn->GetNumTaxis();
        }
        Call("_root.SetNumTaxis", {index, Number(turn->GetNumActiveTaxis()), Number(turn->GetNumTaxis())});
        Call("_root.SetPlayerMoney", {index, Number(turn->GetCredits())});
    }
    m_currentPlayerSent = true;
}

void UiSystem::ToHudPosition(const GRectF& frame, const Vector3& point, float& x, float& y) const
{
    float nx = 0.0f;
    float ny = 0.0f;
    m_scene->ProjectToNormalisedScreen(point, nx, ny);
    x = nx * (frame.right - frame.left) + frame.left;
    y = ny * (frame.bottom - frame.top) + frame.top;
}

void UiSystem::PushArrowPosition(MatchSession& session)
{
    if (!m_arrowAtTile || !session.HasBoard() || m_arrowTile >= session.GetBoard()->GetNumTiles())
    {
        return;
    }
    const GRectF frame = m_hudView->GetVisibleFrameRect();
    float x = 0.0f;
    float y = 0.0f;
    ToHudPosition(frame, m_scene->GetTileWorldPosition(*session.GetBoard()->GetTile(m_arrowTile)), x, y);
    Call("_root.SetArrowPosition", {GFxValue(static_cast<double>(x)), GFxValue(static_cast<double>(y))});
}

void UiSystem::PushPositions(MatchSession& session)
{
    if (!session.HasBoard())
    {
        return;
    }
    const Board& board = *session.GetBoard();
    const GRectF frame = m_hudView->GetVisibleFrameRect();
    int32_t indices[kMaxSoldierLabels];
    float xs[kMaxSoldierLabels];
    float ys[kMaxSoldierLabels];
    unsigned count = 0;
    // 1.
    const uint32_t cells = std::min<uint32_t>(static_cast<uint32_t>(m_tileCells.size()), board.GetNumTiles());
    for (uint32_t i = 0; i < cells; ++i)
    {
        TileHudCell& cell = m_tileCells[i];
        const Tile& tile = *board.GetTile(i);
        const bool soldiers = tile.GetNumTotalSoldiers() > 0;
        const bool cannon = tile.HasCannon();
        if (!soldiers && !cannon && !cell.harvestPending)
        {
            continue;
        }
        const Vector3 position = m_scene->GetTileWorldPosition(tile);
        float x = 0.0f;
        float y = 0.0f;
        if (cell.harvestPending)
        {
            ToHudPosition(frame, position, x, y);
            GFxValue placed(true);
            Call("_root.SetHarvestInfoPosition",
                 {Number(i), GFxValue(static_cast<double>(x)), GFxValue(static_cast<double>(y))}, &placed);
            if (placed.GetType() == GFxValue::VT_Boolean && placed.GetBool())
            {
                cell.harvestPending = false;
            }
        }
        if (soldiers && count < kMaxSoldierLabels)
        {
            ToHudPosition(frame, position + m_soldierInfoOffset, x, y);
            indices[count] = static_cast<int32_t>(i);
            xs[count] = x;
            ys[count] = y;
            ++count;
        }
        if (cannon)
        {
            ToHudPosition(frame, position + m_cannonInfoOffset, x, y);
            Call("_root.SetCannonInfoPosition",
                 {Number(i), GFxValue(static_cast<double>(x)), GFxValue(static_cast<double>(y))});
        }
    }
    // 2.
    m_hudView->SetVariableArray(GFxMovieView::SA_Int, "tilesIndices", indices, count);
    m_hudView->SetVariableArray(GFxMovieView::SA_Float, "tilePosX", xs, count);
    m_hudView->SetVariableArray(GFxMovieView::SA_Float, "tilePosY", ys, count);
    Call("SetSoldierInfoPositions", {Number(count)});
    // 3. to 5.
    PushIndicatorPosition(m_moveCell, board, m_moveInfoOffset, "_root.SetMoveIndicatorPosition");
    PushIndicatorPosition(m_walkerCell, board, m_moveInfoOffset, "_root.SetBuildWalkerIndicatorPosition");
    PushIndicatorPosition(m_ammoCell, board, m_cannonInfoOffset, "_root.SetBuildAmmoIndicatorPosition");
}

void UiSystem::PushIndicatorPosition(const IndicatorCell& cell, const Board& board, const Vector3& offset,
                                     const char* function)
{
    if (cell.tile >= board.GetNumTiles())
    {
        return;
    }
    const Tile& tile = *board.GetTile(cell.tile);
    if (!IsStanding(tile))
    {
        return;
    }
    float x = 0.0f;
    float y = 0.0f;
    ToHudPosition(m_hudView->GetVisibleFrameRect(), m_scene->GetTileWorldPosition(tile) + offset, x, y);
    Call(function, {GFxValue(static_cast<double>(x)), GFxValue(static_cast<double>(y))});
}

void UiSystem::PushPlayers(MatchSession& session)
{
    const uint32_t count = std::min(session.GetNumPlayers(), kMaxHudPlayers);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Player* player = session.GetPlayer(i);
        if (player == nullptr)
        {
            continue;
        }
        PlayerCache& cache = m_players[i];
        if (player->GetCredits() != cache.credits)
        {
            cache.credits = player->GetCredits();
            Call("_root.SetPlayerMoney", {Number(i), Number(cache.credits)});
        }
        if (player->GetNumActiveTaxis() != cache.activeCarriers || player->GetNumTaxis() != cache.carriers)
        {
            cache.activeCarriers = player->GetNumActiveTaxis();
            cache.carriers = player->GetNumTaxis();
            Call("_root.SetNumTaxis", {Number(i), Number(cache.activeCarriers), Number(cache.carriers)});
        }
    }
}

void UiSystem::PushActionFrame(MatchSession& session)
{
    const BuildMenu& menu = session.GetBuildMenu();
    // 1.
    if (menu.IsInteractive() != m_actionFrameVisible)
    {
        m_actionFrameVisible = menu.IsInteractive();
        Call("_root.actionFrame.SetVisibility", {Flag(m_actionFrameVisible)});
    }
    if (menu.IsActive())
    {
        // 2.
        if (!m_actionFrameActive)
        {
            Call("_root.actionFrame.Activate", {});
            m_actionFrameActive = true;
        }
        const int32_t highlighted = menu.GetFocussedAction();
        if (highlighted != m_highlightedItem)
        {
            const int32_t reason = menu.GetFocussedReason();
            if (reason >= 0 && reason <= 12)
            {
                Call("_root.actionFrame.SetHighlight", {Number(highlighted), GFxValue(kReasonLabels[reason])});
            }
            else
            {
                Call("_root.actionFrame.SetHighlight", {Number(highlighted), GFxValue()});
            }
            m_highlightedItem = highlighted;
        }
        for (uint32_t item = 0; item < kActionItems; ++item)
        {
            const bool enabled = menu.IsActionEnabled(item);
            if (enabled != m_itemActivity[item])
            {
                Call("_root.actionFrame.SetItemActivity", {Number(item), Flag(enabled)});
                m_itemActivity[item] = enabled;
            }
        }
        if (menu.GetSelectedAction() != m_selectedAction)
        {
            m_selectedAction = menu.GetSelectedAction();
            Call("_root.actionFrame.SetCurrentModeHighlight", {Number(m_selectedAction)});
        }
    }
    else if (m_actionFrameActive)
    {
        // 3.
        Call("_root.actionFrame.Deactivate", {});
        m_actionFrameActive = false;
    }
}

void UiSystem::UpdateHudMovie(GameInput* input, float seconds)
{
    if (m_hudView == nullptr)
    {
        return;
    }
    if (GFxMovieView* movie = m_hudView->GetMovie(); movie != nullptr && input != nullptr)
    {
        ForwardMouseToMovie(*movie, *input);
    }
    m_hudView->Advance(seconds);
    m_hudView->Display();
}

// ---- One-shot calls ----

bool UiSystem::ShowPlayerPopup(const char* function, uint32_t player)
{
    MatchSession* session = GetSession();
    const Player* target = FindPlayer(session, player);
    if (target == nullptr)
    {
        return false;
    }
    Call(function, {Signed(target->GetFaction()), Wide(GetPlayerTitleText(this, session, *target)),
                    Wide(target->GetName())});
    return true;
}

void UiSystem::ShowVictoryPopup(uint32_t player)
{
    m_victoryPopup = true;
    if (m_ready)
    {
        ShowPlayerPopup("_root.ShowVictoryPopup", player);
    }
}

void UiSystem::HideVictoryPopup()
{
    m_victoryPopup = false;
    if (m_ready)
    {
        Call("_root.HideVictoryPopup", {});
    }
}

void UiSystem::ShowEliminationPopup(uint32_t player, int32_t reason)
{
    m_eliminationPopup = true;
    m_eliminationPopupPlayer = player;
    m_eliminationPopupLabel = String(reason == 0 ? "Label_Eliminated" : reason == 1 ? "Label_Deserted" : "");
    if (!m_ready)
    {
        return;
    }
    if (!ShowPlayerPopup("_root.ShowEliminationPopup", player))
    {
        return;
    }
    const WideString line = m_eliminationPopupLabel.IsEmpty() ? WideString() : ToWide(m_eliminationPopupLabel);
    SetHudVariable("eliminationPopup.txtElimination.text", Wide(line));
}

void UiSystem::HideEliminationPopup()
{
    m_eliminationPopup = false;
    if (m_ready)
    {
        Call("_root.HideEliminationPopup", {});
    }
}

void UiSystem::SetEliminationBonus(uint32_t tiles, uint32_t credits, uint32_t carriers)
{
    m_bonus[0] = tiles;
    m_bonus[1] = credits;
    m_bonus[2] = carriers;
    ++m_bonusCalls;
    if (m_ready)
    {
        Call("_root.SetEliminationBonus", {Number(tiles), Number(credits), Number(carriers)});
    }
}

void UiSystem::RemovePlayerPanel(uint32_t player)
{
    m_removedPanels |= 1u << (player & 31u);
    if (m_ready)
    {
        Call("_root.RemovePlayerPanel", {Number(player)});
        Call("_root.UpdateTimerDiscFactions", {});
    }
}

void UiSystem::ClearPlayerPanel(uint32_t player)
{
    Call("_root.SetPlayerTitle", {Number(player), Wide(WideString())});
    Call("_root.SetPlayerName", {Number(player), Wide(WideString())});
}

void UiSystem::SetPlayerName(uint32_t player)
{
    const Player* target = FindPlayer(GetSession(), player);
    if (m_ready && target != nullptr)
    {
        Call("_root.SetPlayerName", {Number(player), Wide(target->GetName())});
    }
}

void UiSystem::SetTurnIncome(int32_t income)
{
    if (!m_ready || income == m_turnIncome)
    {
        return;
    }
    m_turnIncome = income;
    Call("_root.SetTurnIncome", {Number(income)});
}

void UiSystem::SetTime(int32_t seconds)
{
    if (!m_ready || seconds == m_time)
    {
        return;
    }
    m_time = seconds;
    Call("_root.SetTime", {Number(seconds)});
}

void UiSystem::ShowTileAsFriend(uint32_t tile, bool isFriend)
{
    if (m_ready)
    {
        Call("_root.ShowTileAsFriend", {Number(tile), Flag(isFriend)});
    }
}

void UiSystem::ShowEndTurnDialog()
{
    if (m_ready)
    {
        Call("_root.ShowEndTurnDialog", {});
    }
}

void UiSystem::HideEndTurnDialog()
{
    if (m_ready)
    {
        Call("_root.HideEndTurnDialog", {});
    }
}

void UiSystem::SetTileHeightIndicatorVisible(bool visible)
{
    m_tileHeightIndicatorVisible = visible;
    if (m_ready)
    {
        SetHudVariable("_root.tileHeightIndicator._visible", Flag(visible));
    }
}

void UiSystem::HideErrorDialog()
{
    if (m_ready)
    {
        SetHudVariable("_root.errorDialog._visible", Flag(false));
    }
}

void UiSystem::ShowPlayerLeftDialog(const WideString& name)
{
    if (!m_ready)
    {
        return;
    }
    SetHudVariable("_root.errorDialog._visible", Flag(true));
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_PlayerName"), name));
    WideString text(u"$");
    text.Append(m_localisedText->GetText(String("Label_PlayerLeftTheGame"), replacements,
                                         LocalisedText::kCurrentLanguage)
                    .Text());
    SetHudVariable("errorDialog.txtErrorMessage.text", Wide(text));
}

void UiSystem::SetInterfaceVisibility(bool visible)
{
    if (m_ready)
    {
        Call("SetInterfaceVisibility", {Flag(visible)});
    }
}

void UiSystem::SetPaused(bool paused, bool keepActionFrame, bool tutorial)
{
    // 1.
    if (paused == m_paused)
    {
        return;
    }
    // 2. The action frame's cache is left as it was.
    m_paused = paused;
    if (paused)
    {
        Call("_root.Pause", {});
    }
    else
    {
        Call("_root.Resume", {});
        if (!keepActionFrame)
        {
            Call("_root.actionFrame.SetVisibility", {Flag(false)});
        }
    }
    // 3.
    if (tutorial)
    {
        SetHudVariable("_root.tutorialButtons._visible", Flag(!paused));
        SetHudVariable("_root.tutorialPanel._visible", Flag(!paused));
    }
}

void UiSystem::SetMoveAmountButtons(const char* decrease, const char* increase)
{
    m_decreaseButton = String(decrease);
    m_increaseButton = String(increase);
    SetHudVariable("_root.moveIndicator.btnMoveAmountDecrease._visible", Flag(true));
    SetHudVariable("_root.moveIndicator.btnMoveAmountIncrease._visible", Flag(true));
    Call("_root.moveIndicator.btnMoveAmountDecrease.gotoAndStop", {GFxValue(decrease)});
    Call("_root.moveIndicator.btnMoveAmountIncrease.gotoAndStop", {GFxValue(increase)});
}

void UiSystem::InvokeActionFrameUpdate()
{
    Call("_root.actionFrame.Update", {});
}

void UiSystem::RefreshEndTurnButton(bool available)
{
    MenuButton button = MenuButton::MenuButtonFrom(String("_root.generalMenu.btnEndTurn"), false, false, available);
    const std::string method = std::string(button.GetName().Text()) + ".gotoAndStop";
    Call(method.c_str(), {GFxValue(button.GetFrameLabel())});
}

void UiSystem::SetFrameRateVisible(bool visible)
{
    SetHudVariable("_root.framerate._visible", GFxValue(visible ? 1.0 : 0.0));
}

void UiSystem::SetFrameRateText(const String& text)
{
    SetHudVariable("_root.framerate.txt.text", GFxValue(text.Text()));
}

bool UiSystem::IsHudButtonHeld(const char* clip) const
{
    return m_hudHandler && m_hudHandler->IsButtonHeld(clip);
}

// ---- Tutorial ----

void UiSystem::InitTutorial()
{
    if (m_ready)
    {
        Call("_root.InitTutorial", {});
    }
}

void UiSystem::SetTutorialPanelVisible(bool visible)
{
    SetHudVariable("_root.tutorialPanel._visible", Flag(visible));
}

void UiSystem::SetTutorialPanelTexts(const String& task, const String& howToTitle, const String& howToSteps)
{
    SetHudVariable("_root.tutorialPanel.contents.txtTask.text", GFxValue(task.Text()));
    SetHudVariable("_root.tutorialPanel.contents.txtHowToTitle.text", GFxValue(howToTitle.Text()));
    SetHudVariable("_root.tutorialPanel.contents.txtHowToSteps.text", GFxValue(howToSteps.Text()));
    SetHudVariable("_root.tutorialPanel.contents.howToPanel._visible", Flag(!howToTitle.IsEmpty()));
}

void UiSystem::PlayTutorialPanel()
{
    Call("_root.tutorialPanel.gotoAndPlay", {GFxValue("Start")});
}

void UiSystem::SetTutorialCompletedVisible(bool visible)
{
    SetHudVariable("_root.tutorialCompleted._visible", Flag(visible));
}

void UiSystem::PlayTutorialCompleted()
{
    Call("_root.tutorialCompleted.gotoAndPlay", {GFxValue("Start")});
}

void UiSystem::SetTutorialInfoPopupVisible(bool visible)
{
    SetHudVariable("_root.tutorialInfoPopup._visible", Flag(visible));
}

void UiSystem::ShowTutorialInfoPopupFrame(const String& label)
{
    Call("_root.tutorialInfoPopup.gotoAndStop", {GFxValue(label.Text())});
}

void UiSystem::ShowTutorialErrorPopup(bool fail)
{
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(true));
    Call("_root.tutorialErrorPopup.gotoAndStop", {GFxValue(fail ? "Fail" : "Warning")});
}

void UiSystem::HideTutorialErrorPopup()
{
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(false));
}

void UiSystem::SetTutorialErrorTexts(const String& text, const char* button)
{
    SetHudVariable("_root.tutorialErrorPopup.txt.text", GFxValue(text.Text()));
    SetHudVariable("_root.tutorialErrorPopup.btnCenter.txt.text", GFxValue(button));
}

void UiSystem::SetTutorialFailText(const String& text)
{
    SetTutorialErrorTexts(text, "Label_FailPopupButtonText");
}

void UiSystem::SetTutorialWarningText(const String& text)
{
    SetTutorialErrorTexts(text, "Label_WarningPopupButtonText");
}

void UiSystem::SetTutorialButtonsVisible(bool visible)
{
    SetHudVariable("_root.tutorialButtons._visible", Flag(visible));
}

void UiSystem::SetTaskResultVisible(bool visible)
{
    SetHudVariable("_root.tutorialButtons.taskResult._visible", Flag(visible));
}

void UiSystem::PlayTaskResult()
{
    Call("_root.tutorialButtons.taskResult.gotoAndPlay", {GFxValue("Start")});
}

void UiSystem::RepeatTaskResult()
{
    Call("_root.tutorialButtons.taskResult.gotoAndPlay", {GFxValue("Repeat")});
}

void UiSystem::SetTaskResultText(const String& label, int32_t count, int32_t maximum)
{
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_Count"), ToWide(String(std::to_string(count).c_str()))));
    replacements.PushBack(LocalisedReplacement(String("Replace_Max"), ToWide(String(std::to_string(maximum).c_str()))));
    WideString text(u"$");
    text.Append(m_localisedText->GetText(label, replacements, LocalisedText::kCurrentLanguage).Text());
    SetHudVariable("_root.tutorialButtons.taskResult.contents.txt.text", Wide(text));
}

void UiSystem::SetArrowVisibility(bool visible)
{
    if (!m_ready || visible == m_arrowVisible)
    {
        return;
    }
    m_arrowVisible = visible;
    Call("_root.SetArrowVisibility", {Flag(visible)});
}

void UiSystem::SetMenuArrowVisibility(bool visible)
{
    if (!m_ready || visible == m_menuArrowVisible)
    {
        return;
    }
    m_menuArrowVisible = visible;
    Call("_root.SetMenuArrowVisibility", {Flag(visible)});
}

void UiSystem::PointArrowToTile(uint32_t tile)
{
    if (!m_ready || (m_arrowAtTile && m_arrowTile == tile))
    {
        return;
    }
    m_arrowAtTile = true;
    m_arrowTile = tile;
    Call("_root.PointArrowToTile", {Number(tile)});
}

void UiSystem::PointArrowToBuildMenuItem(int32_t item)
{
    if (!m_ready || (!m_arrowAtTile && m_arrowItem == item))
    {
        return;
    }
    m_arrowAtTile = false;
    m_arrowItem = item;
    Call("_root.PointArrowToBuildMenuItem", {Number(item)});
}

void UiSystem::SetArrowState(int32_t state)
{
    if (!m_ready || state == m_arrowState)
    {
        return;
    }
    m_arrowState = state;
    Call("_root.SetArrowState", {Number(state)});
}
