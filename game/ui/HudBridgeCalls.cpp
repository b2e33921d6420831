// The HUD bridge's calls that act on the HUD movie at once: pop-ups, panels, dialogs and buttons.

#include "ui/UiSystem.h"

#include "model/MatchSession.h"
#include "model/Player.h"
#include "model/Rules.h"
#include "model/SessionProperties.h"
#include "model/Tile.h"
#include "ui/HudBridgeValues.h"
#include "ui/PlayerTitles.h"

#include <cstdio>
#include <string>

using namespace HudBridge;

// ---- One-shot calls ----

bool UiSystem::ShowPlayerPopup(const char* function, uint32_t player)
{
    // The false result for an unknown player lets ShowEliminationPopup leave out its reason line
    // when no pop-up was shown.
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
    // The flag is set even when the HUD is not ready or the player is not found, so it records the
    // request, not what is on screen.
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
    // Player and label are stored before the ready check, so they are known without a HUD. Reason
    // 0 gives "Label_Eliminated", 1 gives "Label_Deserted" and any other value an empty label.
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
    // An empty label still sends an empty line, which replaces the text an earlier elimination
    // left in the field.
    const WideString line = m_eliminationPopupLabel.IsEmpty() ? WideString() : ToWide(m_eliminationPopupLabel);
    SetHudVariable("eliminationPopup.txtElimination.text", Wide(line));
}

void UiSystem::HideEliminationPopup()
{
    // Clears only the flag; the stored player and label keep their last values.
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
    // Counts each call, also those made while the HUD is not ready and those that repeat the same
    // numbers.
    ++m_bonusCalls;
    if (m_ready)
    {
        Call("_root.SetEliminationBonus", {Number(tiles), Number(credits), Number(carriers)});
    }
}

void UiSystem::RemovePlayerPanel(uint32_t player)
{
    // The mask keeps the shift below the 32 bits of the value, where a larger shift would be
    // undefined. Player 3 sets bit 3; player 33 would share bit 1 with player 1.
    m_removedPanels |= 1u << (player & 31u);
    if (m_ready)
    {
        Call("_root.RemovePlayerPanel", {Number(player)});
        Call("_root.UpdateTimerDiscFactions", {});
    }
}

void UiSystem::ClearPlayerPanel(uint32_t player)
{
    // Blanks the two texts and leaves the panel in place, unlike RemovePlayerPanel, which also
    // records the removal.
    Call("_root.SetPlayerTitle", {Number(player), Wide(WideString())});
    Call("_root.SetPlayerName", {Number(player), Wide(WideString())});
}

void UiSystem::SetPlayerName(uint32_t player)
{
    // The name is read from the session at the time of the call, so this is called again after a
    // player's name changes.
    const Player* target = FindPlayer(GetSession(), player);
    if (m_ready && target != nullptr)
    {
        Call("_root.SetPlayerName", {Number(player), Wide(target->GetName())});
    }
}

void UiSystem::SetTurnIncome(int32_t income)
{
    // Before the HUD is ready the value is not stored either, so the same income passed later
    // still counts as a change and is sent.
    if (!m_ready || income == m_turnIncome)
    {
        return;
    }
    m_turnIncome = income;
    Call("_root.SetTurnIncome", {Number(income)});
}

void UiSystem::SetTime(int32_t seconds)
{
    // Compares with the time InitialiseHud stored, so repeating the full turn duration right after
    // the start sends nothing.
    if (!m_ready || seconds == m_time)
    {
        return;
    }
    m_time = seconds;
    Call("_root.SetTime", {Number(seconds)});
}

void UiSystem::ShowTileAsFriend(uint32_t tile, bool isFriend)
{
    // Nothing is cached here; the next PushTurnState sends the flag again for each owned tile,
    // from its owner and the local player.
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
    // Remembered even when the HUD is not ready, though the movie is told only when it is.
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
    // The player's name takes the place of the Replace_PlayerName key inside the localised
    // sentence, so each language decides where the name stands.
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
    // On resume the frame is hidden in the movie alone. PushActionFrame compares with its own
    // cached visibility, so it sends nothing about it until the menu's interactive state changes.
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
        // Reached only when the pause state really changed, so a repeated call cannot show or hide
        // the tutorial's clips.
        SetHudVariable("_root.tutorialButtons._visible", Flag(!paused));
        SetHudVariable("_root.tutorialPanel._visible", Flag(!paused));
    }
}

void UiSystem::SetMoveAmountButtons(const char* decrease, const char* increase)
{
    // The names are kept in members and also sent as the frame labels at which the two button
    // clips stop.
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
    // The button is a temporary used to turn the availability into a frame label; the movie's clip
    // is then sent to that frame.
    MenuButton button = MenuButton::MenuButtonFrom(String("_root.generalMenu.btnEndTurn"), false, false, available);
    // The path is held in a local so that the pointer from c_str() stays valid during the call.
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
    // False until InitialiseHud has created the handler that tracks the buttons.
    return m_hudHandler && m_hudHandler->IsButtonHeld(clip);
}
