#pragma once
// The furniture many menu screens share on the menu movie: screen title, info bar, map name and
// grid, player-slot panels and the large dialog; sending a game room's set-up to the members; and
// the boot's frame throttle. Every operation takes the menu view first; slots are 0 to 3.

#include "Core/String.h"
#include "Core/WideString.h"
#include "online/RoomSetupSender.h"
#include "ui/LimitTo30Fps.h"
#include "ui/MenuView.h"

#include <cstdint>

class GameSetup;
class GameSetupSlot;
class MatchSession;

// Plays the widgets' menu sounds; the cue player by default (null restores it). Returns the one
// set before.
using WidgetSoundPlayer = void (*)(int32_t index);
WidgetSoundPlayer SetWidgetSoundPlayer(WidgetSoundPlayer player);

// "169" when the view's widescreen flag is set, else "43".
const char* GetWidescreenSuffix(const MenuView* view);

void SetScreenFrame(MenuView* view, const String& name);
void SetInfoBarButtonText(MenuView* view, int32_t index, const String& label);
// 1 shows the button "Available"; 0 and 2 hide it; other states change nothing.
void SetInfoBarButton(MenuView* view, int32_t index, int32_t state);
void SetInfoBarButtonVisible(MenuView* view, int32_t index, bool visible);
void SetInfoText(MenuView* view, const WideString& text);
void SetInfoTextLayout(MenuView* view, bool multiLine);

void SetGameTypeText(MenuView* view, const GameSetup& setup);
void SetMapName(MenuView* view, int32_t level);
void SetMapNameVisible(MenuView* view, bool visible);
void ShowMapGrid(MenuView* view, int32_t players, const String& gridClip);
void SetMapCells(MenuView* view, int32_t level, bool selectable, const String& gridClip);

void ClearSlotHighlight(MenuView* view, int32_t slot);
void ClearSlotHighlights(MenuView* view);
void SetSlotCharacter(MenuView* view, int32_t slot, int32_t display);
void SetSlotPlayerName(MenuView* view, int32_t slot, const WideString& name);
// With sound: plays the ready or unready cue when the mark's visibility changes.
void SetSlotReady(MenuView* view, int32_t slot, bool ready, bool withSound);
void HideSlotPopups(MenuView* view, int32_t slot, int32_t popup);
void SetSlotTitle(MenuView* view, int32_t slot, const String& label);
void SetSlotRankTitle(MenuView* view, int32_t slot, int32_t title);
void SetSlotTitleVisible(MenuView* view, int32_t slot, bool visible);
void SetSlotPlayerTypeVisible(MenuView* view, int32_t slot, bool visible);
void SetSlotWaiting(MenuView* view, int32_t slot, bool waiting);
void SetSlotPlayerType(MenuView* view, int32_t slot, int32_t type);
// ownSlot -1: the viewer has no seat.
void RefreshSlotPanel(MenuView* view, const GameSetupSlot& slot, bool hostView, int32_t ownSlot,
                      const GameSetup& setup);
void RefreshSlotPanels(MenuView* view, const GameSetup& setup, bool hostView, int32_t ownSlot);
void ResetSlotPanels(MenuView* view, const GameSetup& setup);

void HideLargeDialog(MenuView* view);
void ShowLargeDialog(MenuView* view, const WideString& text, bool left, bool right, bool busy,
                     const WideString& leftText, const WideString& rightText);
// Kinds 0 and 1: the Continue button; 2: both buttons; 3: the busy indicator alone; others: text.
void ShowDialog(MenuView* view, int32_t kind, const WideString& text);
void ShowStorageErrorDialog(MenuView* view, int32_t kind);

// The match's player panels open a chat with that player; there is no friends chat here, so
// nothing happens.
void OpenPlayerChat(const String& button, const MatchSession& session);
