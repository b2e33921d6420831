#pragma once
// "Quick match": the player chooses the quick match he wants (type, player amount, map, faction) in
// four popups, and Start hands that filter to the queue and goes back to the main menu, where the
// queue's overlay shows the search. The room list's remains (room number, previous and next) stay
// empty. The main menu makes a new browser for every visit, so every visit starts from the defaults.

#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "menus/MenuScreens.h"
#include "online/GameSetup.h"
#include "ui/ButtonEventHandler.h"

#include <cstdint>

class MenuView;

enum RoomBrowserState : int32_t
{
    kBrowserCreated = 0,
    kBrowserPreparing = 1,
    kBrowserSearching = 2,
    kBrowserBrowsing = 3,
    kBrowserOnlineError = 6,
    kBrowserRankingUnavailable = 7,
    kBrowserAskingToLeaveQueue = 8,
};

enum RoomBrowserPopup : int32_t
{
    kBrowserNoPopup = 0,
    kBrowserGameTypePopup = 1,
    kBrowserPlayerAmountPopup = 2,
    kBrowserMapPopup = 3,
    kBrowserCharacterPopup = 4,
};

// The captions of the four filter buttons ("btnGameType", "btnPlayerAmount", "btnMap",
// "btnCharacter").
void ShowRoomFilterTexts(MenuView* view, const GameRoomFilter& filter);

class RoomBrowserScreen final : public MenuScreen
{
public:
    static constexpr int32_t kMapCells = 12;

    using MenuScreen::MenuScreen;
    void Init(Game& game);
    void Enter() override;
    void Leave() override;
    void Update() override;

    // 1 to 31 by the table of clips, 17 to 28 the map cells; 0 for any other clip.
    static int32_t GetButtonIndex(const String& clip);

    const GameRoomFilter& GetFilter() const { return m_filter; }
    Game& GetGame() const { return m_game; }
    RoomBrowserState GetState() const { return m_state; }
    int32_t GetErrorCode() const { return m_errorCode; }
    RoomBrowserPopup GetOpenPopup() const { return m_popup; }
    const MenuButton& GetMapFilterButton() const { return m_mapFilterButton; }
    const MapButton& GetMapButton(int32_t cell) const { return m_mapButtons[static_cast<uint32_t>(cell)]; }

private:
    void OpenPopup(RoomBrowserPopup popup);
    void ClosePopup();
    void RebuildMapCells();
    void MarkChoice(Vector<MenuButton>& group, int32_t choice);
    void ShowRoomNumber();
    void ChangedChoice();
    void JoinQueue();
    void LeaveToMainMenu();
    void OnButtonReleased(const String& clip);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void ReleasedWhileBrowsing(int32_t index);
    void ReleasedInPopup(int32_t index);

    GameRoomFilter m_filter;
    bool m_initialised = false;
    RoomBrowserState m_state = kBrowserCreated;
    WideString m_playerName;
    int32_t m_errorCode = 0;
    uint32_t m_roomCount = 0;
    uint32_t m_currentRoom = 0;
    bool m_rankingAvailable = false;
    RoomBrowserPopup m_popup = kBrowserNoPopup;
    Vector<MenuButton> m_gameTypeButtons;
    Vector<MenuButton> m_playerAmountButtons;
    Vector<MenuButton> m_characterButtons;
    MenuButton m_anyMapButton;
    Vector<MapButton> m_mapButtons;
    MenuButton m_mapFilterButton;
};
