#pragma once
// The user-interface system as a running match reaches it: the HUD's cached values and its
// button signals. The HUD movie is not loaded yet, so the values are only cached for it.

#include "Core/HashMap.h"
#include "Core/Signal.h"
#include "Core/String.h"

#include <cstdint>

class UiSystem
{
public:
    using ButtonListener = SignalListener<const String&>;

    UiSystem() = default;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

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

    void ClearMoveIndicatorTile() { m_moveIndicator = false; }
    void ClearBuildWalkerIndicatorTile() { m_buildWalkerIndicator = false; }
    void ClearBuildAmmoIndicatorTile() { m_buildAmmoIndicator = false; }
    bool HasIndicatorTiles() const { return m_moveIndicator || m_buildWalkerIndicator || m_buildAmmoIndicator; }

    // The HUD's button signals; listeners receive the button's clip name.
    void ConnectRolledOver(const ButtonListener& listener) { m_rolledOver.Connect(listener); }
    void ConnectRolledOut(const ButtonListener& listener) { m_rolledOut.Connect(listener); }
    void DisconnectRolledOver(const ButtonListener& listener) { m_rolledOver.Disconnect(listener); }
    void DisconnectRolledOut(const ButtonListener& listener) { m_rolledOut.Disconnect(listener); }
    // Called by the HUD movie when the pointer enters or leaves a button.
    void OnButtonRolledOver(const String& clip) { m_rolledOver.Emit(clip); }
    void OnButtonRolledOut(const String& clip) { m_rolledOut.Emit(clip); }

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
    Signal<const String&> m_rolledOver;
    Signal<const String&> m_rolledOut;
};
