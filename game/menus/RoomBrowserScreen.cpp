/*
 * Lets the player edit a room filter through popups and hands it to the online queue. Init resets
 * the filter and the state, Enter builds the buttons and draws the view, and Leave stops the
 * button callbacks. A released clip is turned into its number in kBrowserButtons, then goes to
 * ReleasedWhileBrowsing or, with a popup open, to ReleasedInPopup. A changed value goes into
 * m_filter first and is then drawn by ChangedChoice, since the captions are read back from the
 * filter. JoinQueue passes the filter on and returns to the main menu.
 */
#include "menus/RoomBrowserScreen.h"

#include "Core/WideString.h"
#include "app/Game.h"
#include "lobby/OnlineQueue.h"
#include "model/FactionNames.h"
#include "model/LevelRecords.h"
#include "model/MatchSetup.h"
#include "model/Scores.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "ui/UiTranslator.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kBrowserAcceptAction = 0;
constexpr uint32_t kBrowserBackAction = 1;
constexpr int32_t kBrowserBackSound = 0;
constexpr int32_t kBrowserSetOptionSound = 2;
constexpr int32_t kBrowserCannotSound = 9;
constexpr int32_t kBrowserSelectSound = 10;
// This and kBrowserAny are positions in kBrowserButtons counted from 1, as are the bare case
// numbers in the release handlers. Inserting or moving a table row shifts them all.
constexpr int32_t kBrowserFirstMap = 17;
constexpr int32_t kBrowserAny = 9;

const char kBrowserPopups[] = "frmRoomBrowserPopups";
const char kBrowserMapGrid[] = "frmRoomBrowserPopups.popupMap.frmMapInfo";

struct BrowserButton
{
    const char* clip;
    // Null where OnButtonRolledOver finds the text itself: map cells from their level, "btnAny"
    // from the open popup.
    const char* info;
};
// Index 1 to 31; "btnAny" (9) takes its description from the open popup.
const BrowserButton kBrowserButtons[] = {
    {"btnPreviousRoom", "Desc_PreviousRoom"},
    {"btnNextRoom", "Desc_NextRoom"},
    {"btnGameType", "Desc_FilterMatchType"},
    {"btnFriendly", "Desc_Friendly"},
    {"btnRanked", "Desc_Ranked"},
    {"btnPlayerAmount", "Desc_FilterAmountPlayers"},
    {"btnMap", "Desc_MapFilter"},
    {"btnCharacter", "Desc_Faction"},
    {"btnAny", nullptr},
    {"btnTwo", "Desc_2PlayerFilter"},
    {"btnThree", "Desc_3PlayerFilter"},
    {"btnFour", "Desc_4PlayerFilter"},
    {"character1", "Desc_PlayEmpire"},
    {"character2", "Desc_PlayFreemen"},
    {"character3", "Desc_PlayCartel"},
    {"character4", "Desc_PlayPirates"},
    {"map01", nullptr},
    {"map02", nullptr},
    {"map03", nullptr},
    {"map11", nullptr},
    {"map12", nullptr},
    {"map13", nullptr},
    {"map21", nullptr},
    {"map22", nullptr},
    {"map23", nullptr},
    {"map31", nullptr},
    {"map32", nullptr},
    {"map33", nullptr},
    {"btnCircle", "Desc_Back"},
    {"btnSquare", "Desc_RefreshJoinBattle"},
    {"btnStart", "Desc_JoinGame"},
};

// Popups 1 to 4: the frame of the popups' container and the popup's own clip.
const char* const kBrowserPopupFrames[] = {"NoDialog", "GametypeDialog", "PlayerAmountDialog", "MapDialog",
                                    "CharacterDialog"};
// Indexed by the popup's value, in step with the frames above. The first entry is null, so it may
// be looked up only while a popup is open; building a string from it would be undefined.
const char* const kBrowserPopupClips[] = {nullptr, "frmRoomBrowserPopups.popupGametype",
                                   "frmRoomBrowserPopups.popupPlayerAmount", "frmRoomBrowserPopups.popupMap",
                                   "frmRoomBrowserPopups.popupCharacter"};

// Character buttons by faction (0 Freemen, 1 Empire, 2 Pirates, 3 Cartel), then any.
const char* const kBrowserCharacterClips[] = {"frmCharacter.character2", "frmCharacter.character1",
                                       "frmCharacter.character4", "frmCharacter.character3", "btnAny"};

WideString BrowserText(const char* text)
{
    return Utf8ToWide(String(text));
}

bool BrowserClipIs(const String& clip, const char* name)
{
    return std::strcmp(clip.Text(), name) == 0;
}

// Turns a cell into its row, counted from 0, and its column, counted from 1, three to a row: cell
// 0 gives "01" and cell 7 gives "22", matching the endings of the map clips.
String BrowserMapCellId(int32_t cell)
{
    const char id[] = {static_cast<char>('0' + cell / 3), static_cast<char>('1' + cell % 3), '\0'};
    return String(id);
}

// Joins the prefix, which must end in a dot, to each name and keeps the order given. MarkChoice
// relies on that order, because a button's position is the filter value it stands for.
Vector<MenuButton> BrowserButtonGroup(const char* prefix, std::initializer_list<const char*> names)
{
    Vector<MenuButton> group;
    for (const char* name : names)
    {
        group.PushBack(MenuButton::MenuButtonFrom(String((std::string(prefix) + name).c_str()), false, false, true));
    }
    return group;
}

// The level of a map cell for the filter's player amount; null when the list has none.
const LevelMapProperties* BrowserCellLevel(int32_t cell, int32_t playerAmount)
{
    // The level list is touched only after this check, so the captions also work before any levels
    // are loaded.
    if (g_levelsInfo == nullptr || cell < 0 || cell >= RoomBrowserScreen::kMapCells)
    {
        return nullptr;
    }
    // The list holds the levels in blocks by player count, starting with two players: for a count
    // of 2 the cell is the index itself, and for 3 it moves on by one GetMapsPerPlayerCount().
    const int32_t index = cell + GetMapsPerPlayerCount() * (GetPlayerCountForFilter(playerAmount) - 2);
    const Vector<LevelMapProperties*>& levels = GetLevels();
    // The list may be shorter than the full grid; a cell past its end has no level.
    if (index < 0 || static_cast<uint32_t>(index) >= levels.Size())
    {
        return nullptr;
    }
    return levels[static_cast<uint32_t>(index)];
}

void SetBrowserCaption(MenuView* view, const char* path, const std::string& text)
{
    view->SetVariable(path, GFxValue(text.c_str()));
}
} // namespace

// Draws the four filter captions from the filter alone, so it can be called after any change. A
// negative map or character stands for any.
void ShowRoomFilterTexts(MenuView* view, const GameRoomFilter& filter)
{
    if (view == nullptr)
    {
        return;
    }
    SetBrowserCaption(view, "btnGameType.txt.text", filter.GetGameType() == 1 ? "Button_Ranked" : "Button_Friendly");
    const int32_t amount = filter.GetPlayerAmount();
    // The amount is a choice and not a count of players: 1 to 3 mean two to four players, so 2
    // gives "$3". 0 and anything else shows the any label.
    SetBrowserCaption(view, "btnPlayerAmount.txt.text",
               amount >= 1 && amount <= 3 ? "$" + std::to_string(amount + 1) : std::string("Button_AnyPlayerAmount"));
    // A map without a level in the list is captioned as any map, though the filter still holds its
    // number.
    const LevelMapProperties* level = filter.GetMap() >= 0 ? BrowserCellLevel(filter.GetMap(), amount) : nullptr;
    SetBrowserCaption(view, "btnMap.txt.text",
               level != nullptr ? "Level_" + std::string(level->GetName().Text()) + "_Short"
                                : std::string("Button_AnyMap"));
    SetBrowserCaption(view, "btnCharacter.txt.text",
               filter.GetCharacter() < 0 ? std::string("Button_AnyCharacter")
                                         : std::string(GetFactionLabel(filter.GetCharacter()).Text()));
}

// Numbers start at 1 so that 0 can mean an unknown clip. The whole name has to match: "btnMap"
// gives 7, while "map01" gives 17.
int32_t RoomBrowserScreen::GetButtonIndex(const String& clip)
{
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kBrowserButtons) / sizeof(kBrowserButtons[0])); ++i)
    {
        if (BrowserClipIs(clip, kBrowserButtons[i].clip))
        {
            return i + 1;
        }
    }
    return 0;
}

// Has to run before Enter: the game type buttons are built here and nowhere else in the screen's
// setup, and Enter draws the captions from the filter reset here.
void RoomBrowserScreen::Init(Game& game)
{
    (void)game; // the same game the screen was made with
    m_filter = GameRoomFilter();
    m_initialised = true;
    m_gameTypeButtons = BrowserButtonGroup("frmRoomBrowserPopups.popupGametype.", {"btnFriendly", "btnRanked"});
    // Friendly is the first button and game type 0, so it starts as the marked choice.
    m_gameTypeButtons[0] = MenuButton::MenuButtonFrom(m_gameTypeButtons[0].GetName(), true, true, true);
    // Preparing: ranking is always available here, so browsing follows at once.
    m_state = kBrowserPreparing;
    m_rankingAvailable = true;
    m_playerName = m_game.GetPlayerName();
    m_state = kBrowserBrowsing;
}

// Rebuilds the buttons and redraws the whole screen from m_filter. The view may be null; the
// buttons are made all the same, so the release handlers can index them safely. Callbacks are
// connected only once the buttons exist.
void RoomBrowserScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("RoomBrowser"));
    m_playerAmountButtons =
        BrowserButtonGroup("frmRoomBrowserPopups.popupPlayerAmount.", {"btnAny", "btnTwo", "btnThree", "btnFour"});
    m_playerAmountButtons[0] = MenuButton::MenuButtonFrom(m_playerAmountButtons[0].GetName(), true, true, true);
    // Emptied first because the screen can be entered again: appended a second time, the buttons
    // would no longer sit at their faction's position and index 4 would not stay the any button.
    m_characterButtons.Resize(0);
    for (const char* clip : kBrowserCharacterClips)
    {
        m_characterButtons.PushBack(MenuButton::MenuButtonFrom(
            String((std::string("frmRoomBrowserPopups.popupCharacter.") + clip).c_str()), false, false, true));
    }
    // Four factions come first, so index 4 is the button for any character; OpenPopup uses the
    // same number.
    m_characterButtons[4] = MenuButton::MenuButtonFrom(m_characterButtons[4].GetName(), true, true, true);
    m_anyMapButton = MenuButton::MenuButtonFrom(String("frmRoomBrowserPopups.popupMap.btnAny"), true, true, true);
    m_mapButtons.Resize(0);
    for (int32_t cell = 0; cell < kMapCells; ++cell)
    {
        // Pushed in cell order, so that a cell's number is its index in m_mapButtons.
        m_mapButtons.PushBack(MapButton(String(kBrowserMapGrid), BrowserMapCellId(cell), false));
    }
    SetInfoBarButton(view, 0, 1);
    for (int32_t button : {1, 2, 3})
    {
        SetInfoBarButton(view, button, 0);
    }
    SetInfoBarButton(view, 4, 1);
    SetInfoBarButtonText(view, 2, String("Label_Refresh"));
    SetInfoBarButtonText(view, 4, String("Button_JoinQueue"));
    if (view != nullptr)
    {
        view->InvokeText("popupDialogs.gotoAndStop", "NoDialog");
    }
    ClearSlotHighlights(view);
    ShowRoomFilterTexts(view, m_filter);
    // The map filter starts out closed; ReleasedInPopup opens it once a player amount is chosen.
    m_mapFilterButton = MenuButton::MenuButtonFrom(String("btnMap"), false, false, false);
    if (view != nullptr)
    {
        m_mapFilterButton.Refresh(*view);
    }
    ShowRoomNumber();
    SetInfoText(view, BrowserText("$"));
    if (view != nullptr)
    {
        view->InvokeText("frmRoomBrowserPopups.gotoAndStop", "NoDialog");
    }
    SetMapNameVisible(view, false);
    if (view != nullptr)
    {
        view->SetVariable("lblMapInfo._visible", GFxValue(false));
        view->SetVariable("lblRoomInfo._visible", GFxValue(false));
    }
    // Paired with StopListening in Leave.
    Listen(this, &RoomBrowserScreen::OnButtonRolledOver, &RoomBrowserScreen::OnButtonRolledOut,
           &RoomBrowserScreen::OnButtonReleased);
    SetInfoBarButton(view, 2, 0);
    SetInfoBarButton(view, 4, 1);
}

void RoomBrowserScreen::Leave()
{
    StopListening();
}

// While browsing, keeps an open popup's texts localised and handles the back action. Buttons are
// handled apart from this, in OnButtonReleased.
void RoomBrowserScreen::Update()
{
    if (m_state == kBrowserBrowsing)
    {
        if (m_popup != kBrowserNoPopup)
        {
            if (MenuView* view = Movie())
            {
                // Built from the table only inside the check for an open popup, because the entry
                // for no popup is null.
                const std::string function = std::string(kBrowserPopupClips[m_popup]) + ".UpdateLocalization";
                view->Invoke(function.c_str(), nullptr, 0);
            }
            if (IsPressed(kBrowserBackAction))
            {
                ClosePopup();
                PlayMenuScreenSound(kBrowserSelectSound);
            }
        }
        // The back action leaves even when it has just closed a popup.
        if (IsPressed(kBrowserBackAction))
        {
            LeaveToMainMenu();
        }
    }
    else if (m_state == kBrowserRankingUnavailable && IsPressed(kBrowserAcceptAction))
    {
        HideLargeDialog(Movie());
        m_state = kBrowserBrowsing;
    }
}

// The sound is left with the screens as pending and not played here. JoinQueue skips this method
// and leaves through the game directly, so joining does not queue the back sound.
void RoomBrowserScreen::LeaveToMainMenu()
{
    Screens().SetPendingMenuSound(kBrowserBackSound);
    m_game.LeaveToMainMenu();
}

void RoomBrowserScreen::ShowRoomNumber()
{
    if (MenuView* view = Movie())
    {
        // Rooms are stored from 0 and shown from 1: the second of 4 rooms reads "$2 / 4". Without
        // rooms it reads "$0 / 0" and not 1 of 0.
        const uint32_t shown = m_roomCount > 0 ? m_currentRoom + 1 : 0;
        const std::string text = "$" + std::to_string(shown) + " / " + std::to_string(m_roomCount);
        view->SetVariable("txtRoomNumber.text", GFxValue(text.c_str()));
    }
}

// Leaves the filter alone and plays nothing; the caller chooses the sound. Picking the value
// already set closes the popup silently.
void RoomBrowserScreen::ClosePopup()
{
    m_popup = kBrowserNoPopup;
    MenuView* view = Movie();
    if (view != nullptr)
    {
        view->InvokeText("frmRoomBrowserPopups.gotoAndStop", "NoDialog");
    }
    SetInfoText(view, BrowserText("$"));
}

// Marks the button at position choice and unmarks the others. The group's order must therefore
// follow the filter's values, and a choice outside the group leaves none marked.
void RoomBrowserScreen::MarkChoice(Vector<MenuButton>& group, int32_t choice)
{
    MenuView* view = Movie();
    for (uint32_t i = 0; i < group.Size(); ++i)
    {
        group[i].SetSet(static_cast<int32_t>(i) == choice);
        if (view != nullptr)
        {
            group[i].Refresh(*view);
        }
    }
}

void RoomBrowserScreen::RebuildMapCells()
{
    MenuView* view = Movie();
    const int32_t amount = m_filter.GetPlayerAmount();
    const String grid(kBrowserMapGrid);
    ShowMapGrid(view, GetPlayerCountForFilter(amount), grid);
    // Every cell is switched off first, so levels of the amount shown before leave nothing behind;
    // the loop below switches on only those in the new list.
    for (MapButton& cell : m_mapButtons)
    {
        cell.SetAvailable(false);
        cell.SetFinished(false);
        cell.SetSet(false);
        if (view != nullptr)
        {
            cell.Refresh(*view);
        }
    }
    Vector<int32_t> levels;
    ListAllLevelsForPlayerCount(levels, amount);
    for (int32_t level : levels)
    {
        // Levels are numbered across all player counts while the grid shows one count at a time.
        // The remainder finds the cell: with 12 cells, level 14 lands on cell 2.
        MapButton& cell = m_mapButtons[static_cast<uint32_t>(level % kMapCells)];
        cell.SetAvailable(true);
        if (view != nullptr)
        {
            cell.Refresh(*view);
        }
        SetMapCells(view, level, true, grid);
    }
}

// Moves to the popup's frame before refreshing its buttons, then marks the filter's present value.
// It plays no sound itself.
void RoomBrowserScreen::OpenPopup(RoomBrowserPopup popup)
{
    m_popup = popup;
    MenuView* view = Movie();
    if (view != nullptr)
    {
        view->InvokeText("frmRoomBrowserPopups.gotoAndStop", kBrowserPopupFrames[popup]);
    }
    switch (popup)
    {
    case kBrowserGameTypePopup:
        MarkChoice(m_gameTypeButtons, m_filter.GetGameType());
        break;
    case kBrowserPlayerAmountPopup:
        MarkChoice(m_playerAmountButtons, m_filter.GetPlayerAmount());
        break;
    case kBrowserCharacterPopup:
        // Any character is -1 in the filter but sits at position 4 in the group.
        MarkChoice(m_characterButtons, m_filter.GetCharacter() < 0 ? 4 : m_filter.GetCharacter());
        break;
    case kBrowserMapPopup:
    {
        // Comes before the marking below, because it clears the set mark of every cell.
        RebuildMapCells();
        const int32_t map = m_filter.GetMap();
        m_anyMapButton.SetSet(map < 0);
        if (view != nullptr)
        {
            m_anyMapButton.Refresh(*view);
        }
        for (int32_t cell = 0; cell < kMapCells; ++cell)
        {
            MapButton& button = m_mapButtons[static_cast<uint32_t>(cell)];
            // Without the test for a negative map, -1 would be put through the remainder; with it,
            // any map marks no cell and only the button above is set.
            button.SetSet(map >= 0 && cell == map % kMapCells);
            if (view != nullptr)
            {
                button.Refresh(*view);
            }
        }
        break;
    }
    case kBrowserNoPopup:
        break;
    }
}

// The common end of a changed value. The filter must already hold it, since the captions are drawn
// from there.
void RoomBrowserScreen::ChangedChoice()
{
    ShowRoomFilterTexts(Movie(), m_filter);
    PlayMenuScreenSound(kBrowserSetOptionSound);
    ClosePopup();
}

// Hands the filter over if there is a queue and goes to the main menu either way. The dialog is
// hidden first because the player may arrive here by confirming the question about leaving a
// queue.
void RoomBrowserScreen::JoinQueue()
{
    if (OnlineQueue* queue = OnlineQueue::Instance())
    {
        queue->SetSearchCriteria(m_filter);
    }
    HideLargeDialog(Movie());
    m_game.LeaveToMainMenu();
}

void RoomBrowserScreen::OnButtonReleased(const String& clip)
{
    // A release on the popups' container itself, not on one of its buttons, closes the popup. It
    // is tested first because the container has no number in the table and would otherwise be
    // ignored.
    if (BrowserClipIs(clip, kBrowserPopups))
    {
        ClosePopup();
        PlayMenuScreenSound(kBrowserSelectSound);
        return;
    }
    const int32_t index = GetButtonIndex(clip);
    switch (m_state)
    {
    case kBrowserBrowsing:
        if (m_popup == kBrowserNoPopup)
        {
            ReleasedWhileBrowsing(index);
        }
        else
        {
            ReleasedInPopup(index);
        }
        break;
    case kBrowserRankingUnavailable:
        if (BrowserClipIs(clip, "btnRight"))
        {
            HideLargeDialog(Movie());
            m_state = kBrowserBrowsing;
        }
        break;
    // The right button confirms and joins with the current filter; the left one returns to
    // browsing with the queue untouched.
    case kBrowserAskingToLeaveQueue:
        if (BrowserClipIs(clip, "btnRight"))
        {
            JoinQueue();
        }
        else if (BrowserClipIs(clip, "btnLeft"))
        {
            HideLargeDialog(Movie());
            m_state = kBrowserBrowsing;
        }
        break;
    default:
        break;
    }
}

void RoomBrowserScreen::ReleasedWhileBrowsing(int32_t index)
{
    switch (index)
    {
    case 1:
    case 2:
    {
        // No room list is ever filled: with no rooms neither button moves.
        const bool back = index == 1;
        // Stops at both ends of the list. Adding 1 to the current room, and not taking 1 from the
        // count, keeps the test right for a count of 0.
        if (back ? m_currentRoom == 0 : m_currentRoom + 1 >= m_roomCount)
        {
            return;
        }
        m_currentRoom = back ? m_currentRoom - 1 : m_currentRoom + 1;
        ShowRoomNumber();
        ShowRoomFilterTexts(Movie(), m_filter);
        PlayMenuScreenSound(kBrowserSelectSound);
        return;
    }
    case 3:
        OpenPopup(kBrowserGameTypePopup);
        return;
    case 6:
        OpenPopup(kBrowserPlayerAmountPopup);
        return;
    case 8:
        OpenPopup(kBrowserCharacterPopup);
        return;
    case 7:
        // Cells stand for levels only once a player amount is set, so without one the map popup
        // stays shut.
        if (m_mapFilterButton.IsAvailable())
        {
            OpenPopup(kBrowserMapPopup);
            ShowRoomFilterTexts(Movie(), m_filter);
            PlayMenuScreenSound(kBrowserSelectSound);
        }
        return;
    case 29:
        LeaveToMainMenu();
        return;
    case 31:
    {
        const OnlineQueue* queue = OnlineQueue::Instance();
        // An active queue is not touched until the player agrees: the filter is passed on by
        // JoinQueue, which then runs from the dialog's right button.
        if (queue != nullptr && queue->IsActive())
        {
            ShowDialog(Movie(), 2, BrowserText("Label_CancelQueueConfirmationQuestion"));
            m_state = kBrowserAskingToLeaveQueue;
            PlayMenuScreenSound(kBrowserSelectSound);
        }
        else
        {
            JoinQueue();
        }
        return;
    }
    default:
        return;
    }
}

// Turns a button number into a filter value for the open popup. A new value is stored and falls
// through to ChangedChoice; the present value just closes the popup. For a button that does not
// belong to the popup, the game type and map popups do nothing, while the player amount and
// character popups keep the present value and so close.
void RoomBrowserScreen::ReleasedInPopup(int32_t index)
{
    switch (m_popup)
    {
    case kBrowserGameTypePopup:
    {
        int32_t choice = -1;
        if (index == 4)
        {
            choice = 0;
        }
        else if (index == 5 && m_rankingAvailable)
        {
            choice = 1;
        }
        if (choice < 0)
        {
            return;
        }
        if (choice == m_filter.GetGameType())
        {
            ClosePopup();
            return;
        }
        m_filter.SetGameType(choice);
        break;
    }
    case kBrowserPlayerAmountPopup:
    {
        int32_t choice = m_filter.GetPlayerAmount();
        if (index == kBrowserAny || (index >= 10 && index <= 12))
        {
            // The table numbers 10 to 12 become amounts 1 to 3: "btnFour" is 12, giving 3, which
            // the caption shows as "$4".
            choice = index == kBrowserAny ? 0 : index - 9;
        }
        if (choice == m_filter.GetPlayerAmount())
        {
            ClosePopup();
            return;
        }
        // Amount 0 means any, and then no single set of levels could fill the grid.
        m_mapFilterButton.SetAvailable(choice != 0);
        if (MenuView* view = Movie())
        {
            m_mapFilterButton.Refresh(*view);
        }
        m_filter.SetPlayerAmount(choice);
        // The same cell is another level for another player amount, so a map chosen earlier cannot
        // be kept.
        m_filter.SetMap(-1);
        break;
    }
    case kBrowserMapPopup:
    {
        int32_t choice = 0;
        if (index == kBrowserAny)
        {
            choice = -1;
        }
        else if (index >= kBrowserFirstMap && index < kBrowserFirstMap + kMapCells)
        {
            choice = index - kBrowserFirstMap;
            // A cell without a level for this player amount plays the refusal sound and keeps the
            // popup open for another choice.
            if (!m_mapButtons[static_cast<uint32_t>(choice)].IsAvailable())
            {
                PlayMenuScreenSound(kBrowserCannotSound);
                return;
            }
        }
        else
        {
            return;
        }
        if (choice == m_filter.GetMap())
        {
            ClosePopup();
            return;
        }
        m_filter.SetMap(choice);
        break;
    }
    case kBrowserCharacterPopup:
    {
        // The character clips are not in faction order: "character1" is number 13 and gives
        // faction 1, the Empire, while "character4" is 16 and gives 2, the Pirates. It must stay
        // the inverse of kBrowserCharacterClips.
        static const int32_t kFactionOfClip[] = {1, 0, 3, 2};
        int32_t choice = m_filter.GetCharacter();
        if (index == kBrowserAny)
        {
            choice = -1;
        }
        else if (index >= 13 && index <= 16)
        {
            choice = kFactionOfClip[index - 13];
        }
        if (choice == m_filter.GetCharacter())
        {
            ClosePopup();
            return;
        }
        m_filter.SetCharacter(choice);
        break;
    }
    case kBrowserNoPopup:
        return;
    }
    ChangedChoice();
}

// Shows the description of the button under the pointer: a map cell's from its level, the any
// button's from the open popup, the others' from the table.
void RoomBrowserScreen::OnButtonRolledOver(const String& clip)
{
    const int32_t index = GetButtonIndex(clip);
    if (index == 0)
    {
        return;
    }
    MenuView* view = Movie();
    if (index >= kBrowserFirstMap && index < kBrowserFirstMap + kMapCells)
    {
        const LevelMapProperties* level = BrowserCellLevel(index - kBrowserFirstMap, m_filter.GetPlayerAmount());
        // A cell without a level keeps whatever text is already shown.
        if (level == nullptr)
        {
            return;
        }
        const std::string label = "Level_" + std::string(level->GetName().Text());
        const UiSystem* ui = m_game.GetUi();
        const UiTranslator* translator = ui != nullptr ? ui->GetTranslatorAgain() : nullptr;
        // The level's name can only be worked into the text with a translator; without one a
        // general label stands in.
        SetInfoText(view, translator != nullptr ? LabelPlayMap(*translator, m_game.GetLocalisedText(label.c_str()))
                                                : BrowserText("Desc_PlayMap"));
        return;
    }
    // Button numbers start at 1 and the table at 0; the check for 0 above keeps this index from
    // going negative.
    const char* info = kBrowserButtons[index - 1].info;
    if (index == kBrowserAny)
    {
        // The game type popup has no any button, so it falls to null and the text is left alone.
        info = m_popup == kBrowserPlayerAmountPopup ? "Desc_AnyPlayerAmount"
               : m_popup == kBrowserMapPopup        ? "Desc_AnyMap"
               : m_popup == kBrowserCharacterPopup  ? "Desc_AnyCharacter"
                                                    : nullptr;
    }
    if (info != nullptr)
    {
        SetInfoText(view, BrowserText(info));
    }
}

// Puts back the neutral text that Enter and ClosePopup also set, whichever button was left.
void RoomBrowserScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), BrowserText("$"));
}
