#pragma once
// The user-interface system as a running match reaches it: the HUD's cached values and its
// button signals. The HUD movie is not loaded yet, so the values are only cached for it.

#include "Core/HashMap.h"
#include "Core/Signal.h"
#include "Core/String.h"
#include "ui/LocalisedText.h"

#include <cstdint>

class UiSystem
{
public:
    using ButtonListener = SignalListener<const String&>;

    UiSystem() = default;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The program's one localised text; without string tables every label reads empty.
    const LocalisedText& GetLocalisedText() const { return m_localisedText; }
    // Replaces it as a whole when the string tables have (re)loaded.
    void SetLocalisedText(const LocalisedText& text) { m_localisedText = text; }

    void SetTurnIncome(int32_t income) { m_turnIncome = income; }
    int32_t GetTurnIncome() const { return m_turnIncome; }
    void SetCurrentPlayer(uint32_t player) { m_currentPlayer = player; }
    uint32_t GetCurrentPlayer() const { return m_currentPlayer; }

    void SetTileActiveSoldiers(uint32_t tile, uint32_t count) { m_activeSoldiers.Insert(tile, count); }
    void SetTileActiveShells(uint32_t tile, uint32_t count) { m_activeShells.Insert(tile, count); }
    // 0 for a tile never reported.
    uint32_t GetTileActiveSoldiers(uint32_t tile) const;
    uint32_t GetTileActiveShells(uint32_t tile) const;

    // Sends the player's name and title to the HUD's player panel.
    void SetPlayerNameAndTitle(uint32_t player);
    uint32_t GetNameRefreshes() const { return m_nameRefreshes; }

    void SetPaused(bool paused, bool buildMenu, bool tutorial);
    bool IsPaused() const { return m_paused; }

    void ClearMoveIndicatorTile()
    {
        m_moveIndicator = false;
        m_moveIndicatorTile = kNoTile;
    }
    void ClearBuildWalkerIndicatorTile() { m_buildWalkerIndicator = false; }
    void ClearBuildAmmoIndicatorTile() { m_buildAmmoIndicator = false; }
    bool HasIndicatorTiles() const
    {
        return m_moveIndicator || m_buildWalkerIndicator || m_buildAmmoIndicator;
    }

    // The HUD's button signals; listeners receive the button's clip name.
    void ConnectRolledOver(const ButtonListener& listener) { m_rolledOver.Connect(listener); }
    void ConnectRolledOut(const ButtonListener& listener) { m_rolledOut.Connect(listener); }
    void DisconnectRolledOver(const ButtonListener& listener) { m_rolledOver.Disconnect(listener); }
    void DisconnectRolledOut(const ButtonListener& listener) { m_rolledOut.Disconnect(listener); }
    // Called by the HUD movie when the pointer enters or leaves a button.
    void OnButtonRolledOver(const String& clip) { m_rolledOver.Emit(clip); }
    void OnButtonRolledOut(const String& clip) { m_rolledOut.Emit(clip); }

    static constexpr uint32_t kNoTile = 0xFFFFFFFFu;

    void SetTileTotalSoldiers(uint32_t tile, uint32_t count) { m_totalSoldiers.Insert(tile, count); }
    void SetTileTotalShells(uint32_t tile, uint32_t count) { m_totalShells.Insert(tile, count); }
    void SetTileInfoVisible(uint32_t tile, bool visible) { m_tileInfoVisible.Insert(tile, visible ? 1u : 0u); }
    // 0 for a tile never reported.
    uint32_t GetTileTotalSoldiers(uint32_t tile) const;
    uint32_t GetTileTotalShells(uint32_t tile) const;
    bool IsTileInfoVisible(uint32_t tile) const;
    void ShowTileAsFriend(uint32_t tile, bool isFriend) { m_friendTiles.Insert(tile, isFriend ? 1u : 0u); }

    // The move indicator: a panel at the target tile with the number of soldiers.
    void SetMoveIndicatorTile(uint32_t tile)
    {
        m_moveIndicator = true;
        m_moveIndicatorTile = tile;
    }
    uint32_t GetMoveIndicatorTile() const { return m_moveIndicatorTile; }
    void SetMoveIndicatorVisible(bool visible) { m_moveIndicatorVisible = visible; }
    bool IsMoveIndicatorVisible() const { return m_moveIndicatorVisible; }
    void SetMoveIndicatorType(int32_t type) { m_moveIndicatorType = type; }
    int32_t GetMoveIndicatorType() const { return m_moveIndicatorType; }
    void SetMoveIndicatorNumUnits(int32_t units) { m_moveIndicatorUnits = units; }
    int32_t GetMoveIndicatorNumUnits() const { return m_moveIndicatorUnits; }
    // The move-amount buttons' states sent to the HUD movie: "NotSet" or "Unavailable".
    void SetMoveAmountButtons(const char* decrease, const char* increase)
    {
        m_decreaseButton = String(decrease);
        m_increaseButton = String(increase);
    }
    const String& GetDecreaseButton() const { return m_decreaseButton; }
    const String& GetIncreaseButton() const { return m_increaseButton; }

    void SetBuildWalkerIndicator(uint32_t tile, uint32_t amount, bool visible)
    {
        m_buildWalkerIndicator = true;
        m_buildWalkerTile = tile;
        m_buildWalkerAmount = amount;
        m_buildWalkerVisible = visible;
    }
    void SetBuildAmmoIndicator(uint32_t tile, uint32_t amount, bool visible)
    {
        m_buildAmmoIndicator = true;
        m_buildAmmoTile = tile;
        m_buildAmmoAmount = amount;
        m_buildAmmoVisible = visible;
    }
    uint32_t GetBuildWalkerAmount() const { return m_buildWalkerAmount; }
    bool IsBuildWalkerVisible() const { return m_buildWalkerVisible; }
    uint32_t GetBuildAmmoAmount() const { return m_buildAmmoAmount; }
    bool IsBuildAmmoVisible() const { return m_buildAmmoVisible; }

    // reason 0 "Label_Eliminated", 1 "Label_Deserted".
    void ShowEliminationPopup(uint32_t player, int32_t reason)
    {
        m_eliminationPopup = true;
        m_eliminationPopupPlayer = player;
        m_eliminationPopupLabel = String(reason == 1 ? "Label_Deserted" : "Label_Eliminated");
    }
    void HideEliminationPopup() { m_eliminationPopup = false; }
    bool IsEliminationPopupShown() const { return m_eliminationPopup; }
    uint32_t GetEliminationPopupPlayer() const { return m_eliminationPopupPlayer; }
    const String& GetEliminationPopupLabel() const { return m_eliminationPopupLabel; }
    void ShowVictoryPopup(uint32_t player)
    {
        m_victoryPopup = true;
        m_victoryPopupPlayer = player;
    }
    void HideVictoryPopup() { m_victoryPopup = false; }
    bool IsVictoryPopupShown() const { return m_victoryPopup; }
    void SetEliminationBonus(uint32_t tiles, uint32_t credits, uint32_t carriers)
    {
        m_bonus[0] = tiles;
        m_bonus[1] = credits;
        m_bonus[2] = carriers;
        ++m_bonusCalls;
    }
    // 0 tiles, 1 credits, 2 carriers.
    uint32_t GetEliminationBonus(uint32_t which) const { return m_bonus[which]; }
    uint32_t GetEliminationBonusCalls() const { return m_bonusCalls; }
    void RemovePlayerPanel(uint32_t player) { m_removedPanels |= 1u << (player & 31u); }
    bool IsPlayerPanelRemoved(uint32_t player) const { return (m_removedPanels >> (player & 31u)) & 1u; }
    void SetTileHeightIndicatorVisible(bool visible) { m_tileHeightIndicatorVisible = visible; }
    bool IsTileHeightIndicatorVisible() const { return m_tileHeightIndicatorVisible; }

private:
    int32_t m_turnIncome = 0;
    uint32_t m_currentPlayer = 0;
    HashMap<uint32_t, uint32_t> m_activeSoldiers;
    HashMap<uint32_t, uint32_t> m_activeShells;
    uint32_t m_nameRefreshes = 0;
    bool m_paused = false;
    bool m_moveIndicator = true;
    bool m_buildWalkerIndicator = true;
    bool m_buildAmmoIndicator = true;
    HashMap<uint32_t, uint32_t> m_totalSoldiers;
    HashMap<uint32_t, uint32_t> m_totalShells;
    HashMap<uint32_t, uint32_t> m_tileInfoVisible;
    HashMap<uint32_t, uint32_t> m_friendTiles;
    uint32_t m_moveIndicatorTile = kNoTile;
    bool m_moveIndicatorVisible = false;
    int32_t m_moveIndicatorType = 0;
    int32_t m_moveIndicatorUnits = 0;
    String m_decreaseButton;
    String m_increaseButton;
    uint32_t m_buildWalkerTile = kNoTile;
    uint32_t m_buildWalkerAmount = 0;
    bool m_buildWalkerVisible = false;
    uint32_t m_buildAmmoTile = kNoTile;
    uint32_t m_buildAmmoAmount = 0;
    bool m_buildAmmoVisible = false;
    bool m_eliminationPopup = false;
    uint32_t m_eliminationPopupPlayer = 0;
    String m_eliminationPopupLabel;
    bool m_victoryPopup = false;
    uint32_t m_victoryPopupPlayer = 0;
    uint32_t m_bonus[3] = {};
    uint32_t m_bonusCalls = 0;
    uint32_t m_removedPanels = 0;
    bool m_tileHeightIndicatorVisible = true;
    Signal<const String&> m_rolledOver;
    Signal<const String&> m_rolledOut;
    LocalisedText m_localisedText;
};
