// The HUD of a match: its creation and the once-a-frame push of changed values.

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
#include "ui/HudBridgeValues.h"
#include "ui/PlayerTitles.h"

#include <cstdio>
#include <string>

using namespace HudBridge;

namespace
{
// Indexed by the build menu's focussed reason: 0 is no text, 8 is "Label_ErrorInsufficientFunds".
// PushActionFrame checks the reason against 0 to 12, the 13 entries here, so a new label needs
// that bound raised with it.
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

// ---- The HUD of a match ----

void UiSystem::InitialiseHud(MatchView* match)
{
    if (!m_ready || match == nullptr)
    {
        return;
    }
    m_match = match;
    // The session may be null. The HUD is then still built, with no tiles and no players, and the
    // steps below fall back to 0 or to no action.
    MatchSession* session = match->GetMatchSession();
    // 1.
    m_hudView.reset();
    m_hudView = CreateHudView();
    // Belongs right after the new view is made: the pushes send only differences, so caches
    // describing the old view would hold back values the new one has never received.
    ResetShownCaches();
    // 2.
    if (g_tileProperties != nullptr)
    {
        // Added to a tile's world position before projection, in PushPositions and
        // PushIndicatorPosition. Without tile properties the offsets keep their earlier values.
        m_soldierInfoOffset = GetTileSoldierInfoOffset();
        m_cannonInfoOffset = GetTileCannonInfoOffset();
        m_moveInfoOffset = GetTileMoveInfoOffset();
    }
    // 3. and 4.
    m_hudHandler = SharedPtr<ButtonEventHandler>(
        new ButtonEventHandler(&m_rolledOver, &m_rolledOut, &m_released, &m_pressed));
    // The handler is attached before the first Advance, so commands the movie raises in its
    // opening frame already reach it. Zero seconds runs that frame without moving time on.
    if (GFxMovieView* movie = m_hudView->GetMovie())
    {
        movie->SetViewport(MakeViewport());
        OnMovieLoaded(*movie);
        movie->SetState(GFxState_FSCommandHandler, m_hudHandler);
        movie->Advance(0.0f);
        // With the background fully transparent, the scene drawn before the HUD stays visible
        // behind it.
        movie->SetBackgroundAlpha(0.0f);
    }
    // 5.
    const Board* board = session != nullptr && session->HasBoard() ? session->GetBoard() : nullptr;
    // A board of 8 rows and 10 columns gives 80 tiles, numbered 0 to 79.
    const uint32_t tileCount = board != nullptr ? board->GetNumRows() * board->GetNumColumns() : 0;
    // The cells and InitTiles below get the same count, so a tile index means the same in the
    // cache and in the movie.
    ResetHudCaches(tileCount);
    // 6. to 8.
    Call("SetInterfaceVisibility", {Flag(true)});
    Call("_root.InitTiles", {Number(tileCount)});
    // The value -1 stands for no source tile. UpdateHud compares with it, so the movie hears of a
    // source again only once there is one.
    m_sourceTile = -1;
    Call("_root.SetSourceTileID", {Signed(-1)});

    const uint32_t playerCount = session != nullptr ? session->GetNumPlayers() : 0;
    const uint32_t current = session != nullptr ? session->GetCurrentPlayer() : 0;
    // 9. A match of computers only has no local human: once round, then the current player.
    m_localPlayer = current;
    // Searches from the current player and wraps: with four players and current player 2 the order
    // is 2, 3, 0, 1, and the first local human wins. With no players the loop does not run, so
    // neither the null session nor the remainder by zero is reached.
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
        // A null board gives a tile count of 0, so the board is not dereferenced without one.
        const Tile& tile = *board->GetTile(i);
        const bool cannon = tile.HasCannon();
        const bool owned = tile.HasOwner();
        // Shell counts are 0 without a cannon. The last three flags are standing, owned by the
        // local player and owned by the current player, each false for a tile without an owner.
        // With local player 1 and current player 2, a standing tile of player 1 gets true, true,
        // false. The values go straight to the movie and are not stored in the tile's cell.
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
    // Without a device both sizes are 0, and the movie is given an empty viewport.
    GetBackBufferSize(width, height);
    Call("_root.SetViewPort", {Signed(0), Signed(0), Signed(width), Signed(height)});
    // 12. to 14.
    Call("_root.InitTileActionMenu", {});
    for (uint32_t item = 0; item < kActionItems; ++item)
    {
        // Cache and movie both start with the item inactive, so PushActionFrame later has to send
        // only the items that are enabled.
        m_itemActivity[item] = false;
        Call("_root.actionFrame.SetItemActivity", {Number(item), Flag(false)});
    }
    // The highlight goes out without touching m_highlightedItem, which still has its reset value.
    // The first push from an active menu therefore compares with that value and can send the
    // highlight again, this time with the reason text.
    const int32_t highlighted = session != nullptr ? session->GetBuildMenu().GetFocussedAction() : BuildMenu::kNoAction;
    Call("_root.actionFrame.SetHighlight", {Number(highlighted), GFxValue("")});
    m_actionFrameVisible = false;
    Call("_root.actionFrame.SetVisibility", {Flag(false)});
    // 15.
    Call("_root.InitTurnTimer", {});
    // Starts the comparison at 0, so an income of 0 makes no call and any other amount is sent
    // once.
    m_turnIncome = 0;
    // The income is looked up in the step table by the number of standing tiles; without a board
    // or session properties it is 0.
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
        // Stored as well as sent, so SetTime skips the same number of seconds. An unlimited match
        // sends no time and keeps the 0 set by ResetShownCaches.
        m_time = static_cast<int32_t>(GetTurnDuration(match->GetTimeLimit()));
        Call("_root.SetTime", {Number(m_time)});
    }
    // 17.
    Call("_root.InitMoveIndicator", {});
    Call("_root.InitBuildWalkerIndicator", {});
    Call("_root.InitBuildAmmoIndicator", {});
    // Comes before step 18, which adds the panels one by one.
    Call("_root.InitPlayerPanels", {});
    // 18.
    for (uint32_t step = 0; step < playerCount; ++step)
    {
        // Begins at the local player, whose panel is thus added first: local player 2 of four
        // gives the order 2, 3, 0, 1.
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
        // Money and taxis are sent without filling m_players, which ResetHudCaches has just
        // cleared. PushPlayers may therefore send them once more in the first frame.
        Call("_root.SetPlayerMoney", {Number(index), Number(player->GetCredits())});
        Call("_root.SetNumTaxis", {Number(index), Number(player->GetNumActiveTaxis()), Number(player->GetNumTaxis())});
        // Only a human on another machine gets a chat button; local players and computers do not.
        if (player->IsRemoteHuman())
        {
            Call("_root.SetChatButtonVisibility", {Number(index), Number(1)});
        }
    }
    // 19.
    Call("_root.UpdateTimerDiscFactions", {});
    Call("_root.InitTileHeightIndicator", {});
    // The positions are worked out after the loop has added the panels, and are given the local
    // player as reference.
    Call("_root.InitPlayerPanelPositions", {Number(m_localPlayer)});
    m_hudView->Advance(0.0f);
    // 20.
    const Player* currentPlayer = session != nullptr ? session->GetPlayer(current) : nullptr;
    // The player's number is sent even when the session has no such player; the money is then 0.
    Call("_root.SetCurrentPlayer", {Number(current)});
    Call("_root.SetPlayerMoney", {Number(current), Number(currentPlayer != nullptr ? currentPlayer->GetCredits() : 0)});
    // 21.
    Call("_root.InitEndTurnDialog", {});
    // Each tutorial part is initialised in every match and hidden straight after, so the clips
    // exist whatever the mode; the tutorial mode then shows its buttons again.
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
    // The mode highlight sent just above is not cached either: m_selectedAction keeps its reset
    // value, so the first active menu sends its own selection if that differs.
    if (match->GetGameMode() == kGameModeTutorial)
    {
        SetHudVariable("_root.tutorialButtons._visible", Flag(true));
    }
    SetHudVariable("_root.tutorialErrorPopup._visible", Flag(false));
    SetHudVariable("_root.tutorialButtons.taskResult._visible", Flag(false));
    // A new view starts unpaused. If the flag stayed set from a match left while paused, the next
    // SetPaused(true) would return early and the movie would not pause.
    m_paused = false;
}

// Brings the movie up to date once a frame. Flags and counts go out only when their cache says
// they are unsent or changed, while screen positions go out every frame because the camera may
// have moved. InitialiseHud has to run first, as it creates the view.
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
    // The index of the current player's source tile, or -1 when there is no current player or no
    // source.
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
        // Runs before PushPlayers on purpose: it stores the carrier counts it sends, so
        // PushPlayers finds them unchanged in the same frame.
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
    // Each value has its own flag, so a new amount does not send the visibility or type again. The
    // flag is set whatever the call returns, so a value is sent once and not retried.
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
        // Converted once and shared by up to six calls for the tile. Every cell is looked at each
        // frame, but a tile whose flags are all set costs no call into the movie.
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

// Sends what depends on whose turn it is: the current player, how each owned tile is shown, and
// that player's money and carriers. SetCurrentPlayer requests it by clearing the flag that is set
// at the end.
void UiSystem::PushTurnState(MatchView& match, MatchSession& session)
{
    const bool tutorial = match.GetGameMode() == kGameModeTutorial;
    const Player* turn = FindPlayer(&session, m_currentPlayer);
    const bool localTurn = turn != nullptr && turn->IsLocalHuman();
    // The local player moves only to another local human, so during a computer's or remote
    // player's turn the board keeps the view of the last local one. It must be updated before the
    // loop below, which compares tile owners with it.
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
            // Tiles without an owner are skipped and keep what the movie last showed for them.
            if (!tile.HasOwner())
            {
                continue;
            }
            // Friend is measured against the local player, active numbers against the current one.
            // With local player 0 and remote player 2 on turn, a tile of player 0 gets true and
            // false, a tile of player 2 false and true.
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
        // The player number indexes m_players, so one beyond the array skips the cache; the calls
        // to the movie are made all the same. Credits are not cached here, so PushPlayers sends
        // them again if they changed.
        if (m_currentPlayer < kMaxHudPlayers)
        {
            m_players[m_currentPlayer].activeCarriers = turn->GetNumActiveTaxis();
            m_players[m_currentPlayer].carriers = turn->GetNumTaxis();
        }
        Call("_root.SetNumTaxis", {index, Number(turn->GetNumActiveTaxis()), Number(turn->GetNumTaxis())});
        Call("_root.SetPlayerMoney", {index, Number(turn->GetCredits())});
    }
    // Set last, once all parts of the turn state have gone out, so UpdateHud does not come back
    // here until SetCurrentPlayer asks for it.
    m_currentPlayerSent = true;
}

// Projects a world point and scales it into the movie's visible frame, where 0 is the left or top
// edge and 1 the right or bottom. With a frame from -100 to 1180, a normalised x of 0.5 becomes
// 0.5 * 1280 - 100 = 540. The frame need not start at 0, which is why its edge is added.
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
    // The arrow's tile is checked against the board before it is used as an index; an arrow that
    // does not point at a tile needs no position.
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

// Places the labels that belong to tiles. Soldier labels are collected and handed over as arrays
// with a single call, while harvest, cannon and indicator positions take one call each.
void UiSystem::PushPositions(MatchSession& session)
{
    if (!session.HasBoard())
    {
        return;
    }
    const Board& board = *session.GetBoard();
    const GRectF frame = m_hudView->GetVisibleFrameRect();
    // Three parallel arrays of fixed size: the same entry in each belongs to the same tile. Once
    // they are full, further tiles with soldiers get no new label position this frame.
    int32_t indices[kMaxSoldierLabels];
    float xs[kMaxSoldierLabels];
    float ys[kMaxSoldierLabels];
    unsigned count = 0;
    // 1.
    const uint32_t cells = std::min<uint32_t>(static_cast<uint32_t>(m_tileCells.size()), board.GetNumTiles());
    // Runs to the smaller of the two counts, so both indexings stay in range when cells and board
    // differ: 80 cells and 100 tiles give 80 steps.
    for (uint32_t i = 0; i < cells; ++i)
    {
        TileHudCell& cell = m_tileCells[i];
        const Tile& tile = *board.GetTile(i);
        const bool soldiers = tile.GetNumTotalSoldiers() > 0;
        const bool cannon = tile.HasCannon();
        // Tiles with nothing to label are left out before the projection work.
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
            // The answer starts as true, so a call that leaves it untouched ends the wait. If the
            // movie answers false, or with something other than a boolean, the harvest stays
            // pending and its position is sent again next frame.
            GFxValue placed(true);
            Call("_root.SetHarvestInfoPosition",
                 {Number(i), GFxValue(static_cast<double>(x)), GFxValue(static_cast<double>(y))}, &placed);
            if (placed.GetType() == GFxValue::VT_Boolean && placed.GetBool())
            {
                cell.harvestPending = false;
            }
        }
        // The count is checked before writing, which keeps the arrays within bounds.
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
    // The call follows the arrays because it tells the movie how many entries to use. With
    // soldiers on tiles 3 and 7 only, the indices are 3 and 7 and the count is 2.
    Call("SetSoldierInfoPositions", {Number(count)});
    // 3. to 5.
    PushIndicatorPosition(m_moveCell, board, m_moveInfoOffset, "_root.SetMoveIndicatorPosition");
    // The walker indicator shares the move indicator's offset, while the ammo indicator below sits
    // at the cannon's.
    PushIndicatorPosition(m_walkerCell, board, m_moveInfoOffset, "_root.SetBuildWalkerIndicatorPosition");
    PushIndicatorPosition(m_ammoCell, board, m_cannonInfoOffset, "_root.SetBuildAmmoIndicatorPosition");
}

void UiSystem::PushIndicatorPosition(const IndicatorCell& cell, const Board& board, const Vector3& offset,
                                     const char* function)
{
    // An indicator whose tile is not on the board sends nothing and keeps its last position; the
    // same goes for a tile that is not standing. The cell's visibility is not consulted, so a
    // hidden indicator is already in place when it is shown.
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
    // Limited to the size of m_players, so players beyond it get no updates from this loop.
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
        // The movie takes both carrier numbers in one call, so a change in either sends the pair.
        if (player->GetNumActiveTaxis() != cache.activeCarriers || player->GetNumTaxis() != cache.carriers)
        {
            cache.activeCarriers = player->GetNumActiveTaxis();
            cache.carriers = player->GetNumTaxis();
            Call("_root.SetNumTaxis", {Number(i), Number(cache.activeCarriers), Number(cache.carriers)});
        }
    }
}

// Follows two separate states of the build menu: interactive decides whether the frame is visible,
// active whether it is activated and its items are kept current.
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
        // The reason is read only when the focussed action changes, and travels to the movie
        // together with the new highlight.
        if (highlighted != m_highlightedItem)
        {
            const int32_t reason = menu.GetFocussedReason();
            // Keeps the reason inside kReasonLabels. Reason 8 sends "Label_ErrorInsufficientFunds"
            // and 0 an empty string, while a value outside 0 to 12, such as -1 or 13, sends an
            // undefined value instead of reading past the table.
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
            // Compared item by item with what was last sent, so enabling one action makes one
            // call.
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
        // Highlight, item activity and mode stay cached while the frame is inactive, so the next
        // activation sends only what has changed since.
        m_actionFrameActive = false;
    }
}

void UiSystem::UpdateHudMovie(GameInput* input, float seconds)
{
    if (m_hudView == nullptr)
    {
        return;
    }
    // The mouse is forwarded before Advance so that the movie reacts to it in this frame, and
    // Display then draws the result. Without input the movie still advances and is drawn.
    if (GFxMovieView* movie = m_hudView->GetMovie(); movie != nullptr && input != nullptr)
    {
        ForwardMouseToMovie(*movie, *input);
    }
    m_hudView->Advance(seconds);
    m_hudView->Display();
}
