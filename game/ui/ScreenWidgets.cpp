/*
 * Turns game values into variable writes and frame jumps on clips of the menu movie, addressed by
 * dotted path strings. Small helpers build a path and hand a typed value to the view, and the
 * public functions choose the path and the label. The movie itself holds what is shown; the one
 * thing kept here between calls is the sound player. Slot panels are drawn from a game set-up,
 * first by who sits in the slot and then by the slot's kind, so the second pass may overwrite
 * titles of the first. Dialogs end in one function that changes the frame before it fills the
 * fields.
 */
#include "ui/ScreenWidgets.h"

#include "Audio/SoundCues.h"
#include "model/LevelRecords.h"
#include "model/MatchSetup.h"
#include "online/GameSetup.h"
#include "online/RoomSetupSender.h"
#include "ui/TextKeys.h"

#include <string>

namespace
{
// Indices handed to the sound player when a slot's ready mark appears or disappears.
constexpr int32_t kSetReadySound = 4;
constexpr int32_t kUnsetReadySound = 5;
// RefreshSlotPanel writes no rank title for a player whose title has this value. It lies past the
// rank table, whose ids run from 0 to 24.
constexpr int32_t kNoTitle = 26;
// SetMapCells takes a level modulo this number to find its cell in the grid.
constexpr int32_t kMapsPerPlayerCount = 12;

// The position is the display value given to SetSlotCharacter, so the order matters:
// RefreshSlotPanel passes 5 for an empty seat and 6 for an empty online one.
const char* const kCharacterLabels[] = {
    "NoCharacterSet", "Empire", "Kangaroo", "Kartel", "Pirates", "NoPlayerTypeSet", "WaitingForOnlinePlayer",
};
// Frame labels by position; RefreshSlotPanel passes these positions as plain numbers 0 to 3.
const char* const kPlayerTypeLabels[] = {"LocalPlayer", "CPUPlayer", "OnlinePlayer", "OnlinePlayerPrivate"};
// HideSlotPopups numbers these from 1, because 0 stands for no popup.
const char* const kPopups[] = {"selectCharacter", "setPlayerType", "setCPUPlayer", "setOnlinePlayer"};

// Slots count from 0 in code and from 1 in the movie: slot 0 with "highlight.gotoAndStop" gives
// "frmPlayerSlots.playerSlot1.highlight.gotoAndStop".
std::string SlotPath(int32_t slot, const char* rest)
{
    return "frmPlayerSlots.playerSlot" + std::to_string(slot + 1) + "." + rest;
}

// The pad button's name is part of the clip's name: index 1 with "btn" and ".txt.text" gives
// "frmInfoBar.btnCross.txt.text".
std::string InfoBarPath(int32_t index, const char* prefix, const char* rest)
{
    return std::string("frmInfoBar.") + prefix + GetPadButtonName(index).Text() + rest;
}

void SetBool(MenuView* view, const std::string& path, bool value)
{
    view->SetVariable(path.c_str(), GFxValue(value));
}

void SetText(MenuView* view, const std::string& path, const char* text)
{
    view->SetVariable(path.c_str(), GFxValue(text));
}

void SetWide(MenuView* view, const std::string& path, const WideString& text)
{
    view->SetVariable(path.c_str(), GFxValue(text.Text()));
}

// An argument outside the table goes as undefined.
void InvokeLabel(MenuView* view, const std::string& path, const char* const* labels, int32_t count, int32_t value)
{
    if (value >= 0 && value < count)
    {
        view->InvokeText(path.c_str(), labels[value]);
        return;
    }
    // The call is still made, with one undefined argument, so a bad value does reach the movie.
    const GFxValue undefined;
    view->Invoke(path.c_str(), &undefined, 1);
}

// Gives an empty string when there is no level list, the index is out of range or the entry is
// null, so callers can build labels without checking.
String LevelName(int32_t level)
{
    if (g_levelsInfo == nullptr)
    {
        return String();
    }
    const Vector<LevelMapProperties*>& levels = GetLevels();
    // The range tests stand before the subscript, which is then evaluated only for an index inside
    // the list.
    if (level < 0 || static_cast<size_t>(level) >= levels.Size() || levels[static_cast<uint32_t>(level)] == nullptr)
    {
        return String();
    }
    return levels[static_cast<uint32_t>(level)]->GetName();
}

WideString Widen(const char* text)
{
    return Utf8ToWide(String(text));
}

// Shared by all views and never null, since SetWidgetSoundPlayer turns null into PlayMenuSound;
// SetSlotReady therefore calls it unchecked.
WidgetSoundPlayer g_soundPlayer = PlayMenuSound;
} // namespace

WidgetSoundPlayer SetWidgetSoundPlayer(WidgetSoundPlayer player)
{
    const WidgetSoundPlayer before = g_soundPlayer;
    g_soundPlayer = player != nullptr ? player : PlayMenuSound;
    return before;
}

const char* GetWidescreenSuffix(const MenuView* view)
{
    // The view's user data must be null or point to a live int32_t, because it is read as one. A
    // null view or null data counts as not widescreen.
    const void* data = view != nullptr ? view->GetUserData() : nullptr;
    return data != nullptr && *static_cast<const int32_t*>(data) != 0 ? "169" : "43";
}

void SetScreenFrame(MenuView* view, const String& name)
{
    view->GotoLabeledFrame(name.Text());
    // The title clip is told its frame only when its text field is found. On a widescreen view the
    // label is "ScreenTitle169", otherwise "ScreenTitle43".
    if (view->IsAvailable("screenTitle.txt.text"))
    {
        view->InvokeText("screenTitle.gotoAndStop", (std::string("ScreenTitle") + GetWidescreenSuffix(view)).c_str());
    }
}

void SetInfoBarButtonText(MenuView* view, int32_t index, const String& label)
{
    SetText(view, InfoBarPath(index, "btn", ".txt.text"), label.Text());
}

void SetInfoBarButton(MenuView* view, int32_t index, int32_t state)
{
    if (state == 1)
    {
        view->InvokeText(InfoBarPath(index, "btn", ".gotoAndStop").c_str(), "Available");
        SetInfoBarButtonVisible(view, index, true);
    }
    else if (state == 0 || state == 2)
    {
        // Hiding leaves the button on its current frame; state 1 sets the frame again before
        // showing it.
        SetInfoBarButtonVisible(view, index, false);
    }
}

// A button is two clips that must change together: index 0 covers both btnCircle and txtCircle.
void SetInfoBarButtonVisible(MenuView* view, int32_t index, bool visible)
{
    SetBool(view, InfoBarPath(index, "btn", "._visible"), visible);
    SetBool(view, InfoBarPath(index, "txt", "._visible"), visible);
}

void SetInfoText(MenuView* view, const WideString& text)
{
    SetWide(view, "frmInfoBar.txtInfoText.text", text);
}

// Picks one of four frames, such as "MultiLine43" or "SingleLine169", and does nothing while the
// info text field is not in the movie.
void SetInfoTextLayout(MenuView* view, bool multiLine)
{
    if (view->IsAvailable("frmInfoBar.txtInfoText.text"))
    {
        const std::string label = std::string(multiLine ? "MultiLine" : "SingleLine") + GetWidescreenSuffix(view);
        view->InvokeText("frmInfoBar.gotoAndStop", label.c_str());
    }
}

// Type 0 gives "Button_Friendly" and type 1 "Button_Ranked"; another type leaves the bare
// "Button_".
void SetGameTypeText(MenuView* view, const GameSetup& setup)
{
    const int32_t type = setup.GetGameType();
    const std::string text = std::string("Button_") + (type == 0 ? "Friendly" : type == 1 ? "Ranked" : "");
    SetText(view, "txtGameType.text", text.c_str());
}

// The same name serves twice: behind "Level_" as the text, and passed through ToUpperText as the
// picture's frame label. An unknown level leaves "Level_" and an empty label.
void SetMapName(MenuView* view, int32_t level)
{
    const String name = LevelName(level);
    SetText(view, "txtMapName.text", (std::string("Level_") + name.Text()).c_str());
    view->InvokeText("frmMap.gotoAndStop", ToUpperText(name).Text());
}

void SetMapNameVisible(MenuView* view, bool visible)
{
    SetBool(view, "txtMapName._visible", visible);
    SetBool(view, "frmMap._visible", visible);
}

// The player count is the table index, so 0 and 1 share "Define2Players" and 2 to 4 have grids of
// their own. A count outside 0 to 4 sends undefined.
void ShowMapGrid(MenuView* view, int32_t players, const String& gridClip)
{
    static const char* const kGrids[] = {"Define2Players", "Define2Players", "2PlayerMaps", "3PlayerMaps",
                                         "4PlayerMaps"};
    InvokeLabel(view, std::string(gridClip.Text()) + ".gotoAndStop", kGrids, 5, players);
}

// Each cell has a selectable and an unavailable clip; one is hidden, and the other is shown and
// moved to the level's frame.
void SetMapCells(MenuView* view, int32_t level, bool selectable, const String& gridClip)
{
    // Levels count from 0 and cell names from 01 with two digits: level 13 gives cell 1 and the
    // name "02", level 11 gives cell 11 and "12".
    const int32_t cell = level % kMapsPerPlayerCount;
    const std::string cellName = (cell + 1 <= 9 ? "0" : "") + std::to_string(cell + 1);
    const std::string hidden = selectable ? ".mapUnavailable" : ".mapSelectable";
    const std::string shown = selectable ? ".mapSelectable" : ".mapUnavailable";
    const std::string clip = gridClip.Text();
    SetBool(view, clip + hidden + cellName + "._visible", false);
    SetBool(view, clip + shown + cellName + "._visible", true);
    view->InvokeText((clip + shown + cellName + ".gotoAndStop").c_str(), ToUpperText(LevelName(level)).Text());
}

// Empties the whole slot, not just its highlight: popups, character, waiting mark, ready mark,
// name, player type and title.
void ClearSlotHighlight(MenuView* view, int32_t slot)
{
    view->InvokeText(SlotPath(slot, "highlight.gotoAndStop").c_str(), "NotHighlighted");
    HideSlotPopups(view, slot, 0);
    SetSlotCharacter(view, slot, 5);
    SetSlotWaiting(view, slot, false);
    // Without sound, so that clearing slots that were ready plays no cue.
    SetSlotReady(view, slot, false, false);
    SetSlotPlayerName(view, slot, WideString());
    SetSlotPlayerTypeVisible(view, slot, false);
    SetSlotTitleVisible(view, slot, false);
}

void ClearSlotHighlights(MenuView* view)
{
    for (int32_t slot = 0; slot < 4; ++slot)
    {
        ClearSlotHighlight(view, slot);
    }
}

void SetSlotCharacter(MenuView* view, int32_t slot, int32_t display)
{
    InvokeLabel(view, SlotPath(slot, "characterDisplay.gotoAndStop"), kCharacterLabels, 7, display);
}

void SetSlotPlayerName(MenuView* view, int32_t slot, const WideString& name)
{
    // The movie receives the name behind a dollar sign, so an empty name is written as the sign
    // alone.
    const std::u16string text = u"$" + std::u16string(name.Text());
    SetWide(view, SlotPath(slot, "playerSlotInfo.txtPlayerID.text"), WideString(text.c_str()));
}

// Compares with the mark the movie shows now rather than with a stored copy, so repeated refreshes
// with the same value stay silent.
void SetSlotReady(MenuView* view, int32_t slot, bool ready, bool withSound)
{
    const std::string path = SlotPath(slot, "playerSlotInfo.frmReady._visible");
    bool was = false;
    if (withSound)
    {
        GFxValue value;
        // This read must come before the write below, or the old and new values would always
        // match. A value that is not a boolean counts as not ready, so a first true plays the cue
        // and a first false does not.
        view->GetVariable(&value, path.c_str());
        was = value.GetType() == GFxValue::VT_Boolean && value.GetBool();
    }
    SetBool(view, path, ready);
    if (withSound && was != ready)
    {
        g_soundPlayer(ready ? kSetReadySound : kUnsetReadySound);
    }
}

// Shows the popup with the given number and hides the other three; 0 hides all four. With 3 only
// setCPUPlayer stays visible, and a number outside 0 to 4 changes nothing.
void HideSlotPopups(MenuView* view, int32_t slot, int32_t popup)
{
    if (popup < 0 || popup > 4)
    {
        return;
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        SetBool(view, SlotPath(slot, (std::string(kPopups[i]) + "._visible").c_str()), popup == i + 1);
    }
}

void SetSlotTitle(MenuView* view, int32_t slot, const String& label)
{
    SetWide(view, SlotPath(slot, "playerSlotInfo.txtPlayerTitle.text"), Utf8ToWide(label));
}

// The id becomes a text key first: 0 writes "Title_General".
void SetSlotRankTitle(MenuView* view, int32_t slot, int32_t title)
{
    SetSlotTitle(view, slot, GetRankTitleKey(title));
}

void SetSlotTitleVisible(MenuView* view, int32_t slot, bool visible)
{
    SetBool(view, SlotPath(slot, "playerSlotInfo.txtPlayerTitle._visible"), visible);
}

void SetSlotPlayerTypeVisible(MenuView* view, int32_t slot, bool visible)
{
    SetBool(view, SlotPath(slot, "playerSlotInfo.frmPlayerType._visible"), visible);
}

void SetSlotWaiting(MenuView* view, int32_t slot, bool waiting)
{
    SetBool(view, SlotPath(slot, "waitingIndicator._visible"), waiting);
}

void SetSlotPlayerType(MenuView* view, int32_t slot, int32_t type)
{
    InvokeLabel(view, SlotPath(slot, "playerSlotInfo.frmPlayerType.gotoAndStop"), kPlayerTypeLabels, 4, type);
}

// Draws the occupant first and the slot's kind second, because friend and computer titles must
// replace what the first part wrote or hid. The waiting indicator is not touched here.
void RefreshSlotPanel(MenuView* view, const GameSetupSlot& slot, bool hostView, int32_t ownSlot,
                      const GameSetup& setup)
{
    const int32_t i = slot.GetIndex();
    const int32_t kind = slot.GetKind();
    HideSlotPopups(view, i, 0);
    if (slot.HasPlayer())
    {
        const GameSetupPlayer& player = *slot.GetPlayer();
        SetSlotReady(view, i, player.GetDetails().IsReady(), true);
        SetSlotCharacter(view, i, player.GetDetails().GetCharacter());
        SetSlotPlayerName(view, i, player.GetName());
        if (player.GetDetails().GetTitle() != kNoTitle)
        {
            SetSlotTitleVisible(view, i, true);
            SetSlotRankTitle(view, i, player.GetDetails().GetTitle());
        }
    }
    else
    {
        // An empty online seat shows the waiting picture, 6; another empty seat shows 5.
        SetSlotCharacter(view, i, kind == kSlotPublicOnline || kind == kSlotPrivateOnline ? 6 : 5);
        SetSlotPlayerName(view, i, WideString());
        SetSlotReady(view, i, false, true);
        SetSlotTitleVisible(view, i, false);
    }
    // Shown before the switch, so that only the closed slot has to hide it again.
    SetSlotPlayerTypeVisible(view, i, true);
    if (kind < 0 || kind > 6)
    {
        return;
    }
    switch (kind)
    {
    case kSlotClosed:
        SetSlotPlayerTypeVisible(view, i, false);
        break;
    case kSlotLocalHuman:
        if (hostView)
        {
            SetSlotPlayerType(view, i, 0);
            // On the host's view the other local seats are titled by seat number: slot 2 gets
            // "Title_Friend2".
            if (i != ownSlot)
            {
                SetSlotTitleVisible(view, i, true);
                SetSlotTitle(view, i, GetFriendTitleKey(i));
            }
        }
        else
        {
            SetSlotPlayerType(view, i, 2);
            const GameSetupSlot& first = setup.GetSlot(0);
            // For a guest, a seat with the same Steam id as slot 0 shares that player's account
            // and gets a friend title. Slot 0 is left out because it would match itself, and both
            // seats must be filled before their players are read.
            if (i != 0 && slot.HasPlayer() && first.HasPlayer() &&
                slot.GetPlayer()->GetSteamId() == first.GetPlayer()->GetSteamId())
            {
                SetSlotTitleVisible(view, i, true);
                SetSlotTitle(view, i, GetFriendTitleKey(i));
            }
        }
        break;
    case kSlotComputerBeginner:
    case kSlotComputerSkilled:
    case kSlotComputerExpert:
        SetSlotPlayerType(view, i, 1);
        SetSlotTitleVisible(view, i, true);
        SetSlotTitle(view, i, GetComputerLevelKey(static_cast<int32_t>(GetComputerLevelForSlotKind(kind))));
        break;
    case kSlotPublicOnline:
        // A guest's own seat reads as the local player; other public seats read as online. With
        // ownSlot -1 no seat matches.
        SetSlotPlayerType(view, i, !hostView && i == ownSlot ? 0 : 2);
        break;
    case kSlotPrivateOnline:
        SetSlotPlayerType(view, i, 3);
        break;
    default:
        break;
    }
}

// The handles are dereferenced without a test, so the set-up must hold no null slot.
void RefreshSlotPanels(MenuView* view, const GameSetup& setup, bool hostView, int32_t ownSlot)
{
    for (const SharedPtr<GameSetupSlot>* slot = setup.SlotsBegin(); slot != setup.SlotsEnd(); ++slot)
    {
        RefreshSlotPanel(view, **slot, hostView, ownSlot, setup);
    }
}

// Redraws the set-up's slots as a guest without a seat sees them; it does not empty the panels.
void ResetSlotPanels(MenuView* view, const GameSetup& setup)
{
    RefreshSlotPanels(view, setup, false, -1);
}

void HideLargeDialog(MenuView* view)
{
    SetBool(view, "frmLargeCustomDialog._visible", false);
}

void ShowLargeDialog(MenuView* view, const WideString& text, bool left, bool right, bool busy,
                     const WideString& leftText, const WideString& rightText)
{
    // Hidden until the new frame is built, then shown again and filled.
    SetBool(view, "frmLargeCustomDialog._visible", false);
    view->InvokeText("frmLargeCustomDialog.gotoAndStop", left || right ? "withButtons" : "withoutButtons");
    // The new frame's children exist only once the movie has built it.
    view->Advance(0.0f);
    SetBool(view, "frmLargeCustomDialog._visible", true);
    SetWide(view, "frmLargeCustomDialog.txt.text", text);
    SetBool(view, "frmLargeCustomDialog.btnLeft._visible", left);
    // A caption is written only for a button that is shown; otherwise its text is ignored.
    if (left)
    {
        SetWide(view, "frmLargeCustomDialog.btnLeft.txt.text", leftText);
    }
    SetBool(view, "frmLargeCustomDialog.btnRight._visible", right);
    if (right)
    {
        SetWide(view, "frmLargeCustomDialog.btnRight.txt.text", rightText);
    }
    SetBool(view, "frmLargeCustomDialog.busyIndicator._visible", busy);
}

// Maps the kind to buttons and indicator. Kind 3 has no button and so takes the "withoutButtons"
// frame, with the busy indicator on.
void ShowDialog(MenuView* view, int32_t kind, const WideString& text)
{
    HideLargeDialog(view);
    const bool left = kind == 2;
    const bool right = kind == 0 || kind == 1 || kind == 2;
    const bool busy = kind == 3;
    ShowLargeDialog(view, text, left, right, busy, Widen("Label_Cancel"), Widen("Button_Continue"));
}

void ShowStorageErrorDialog(MenuView* view, int32_t kind)
{
    // A null left means the dialog has no left button; right must be set in each row, as that
    // button is always shown.
    struct Row
    {
        const char* text;
        const char* left;
        const char* right;
    };
    // The kind is the row number, so the order is fixed by the callers. Kind 3, for example,
    // offers "Label_DisableSaving" on the left and "Label_RemoveCorruptData" on the right.
    static const Row kRows[] = {
        {"Label_HddErrorReading", "Label_DisableSaving", "Label_TryAgain"},
        {"Label_UnknownErrorReading", "Label_DisableSaving", "Label_TryAgain"},
        {"Label_SteamCouldUnavailable", nullptr, "Button_Continue"},
        {"Label_SavedGameCorruptTryAgain", "Label_DisableSaving", "Label_RemoveCorruptData"},
        {"Label_NotEnoughDiskSpaceSavingDisabled", nullptr, "Button_Continue"},
        {"Label_HddErrorWriting", "Label_DisableSaving", "Label_TryAgain"},
        {"Label_UnknownErrorWriting", "Label_DisableSaving", "Label_TryAgain"},
        {"Label_SteamCouldUnavailable", nullptr, "Button_Continue"},
    };
    if (kind < 0 || kind > 7)
    {
        return;
    }
    const Row& row = kRows[kind];
    // An empty text replaces a null left, so Widen never receives null.
    ShowLargeDialog(view, Widen(row.text), row.left != nullptr, true, false,
                    Widen(row.left != nullptr ? row.left : ""), Widen(row.right));
}

void OpenPlayerChat(const String&, const MatchSession&)
{
}
