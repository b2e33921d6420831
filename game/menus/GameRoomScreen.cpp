/*
 * Runs the room where a match is put together: four seats, a map, a time limit and, once a seat is
 * online, a lobby kept in step with them. The shared state is the GameSetup in m_setup; clicks and
 * online events change it, then redraw the seats and send the news. A dialog in m_dialogState
 * takes the clicks and keys first; otherwise m_popup decides what a click means. The host decides
 * and publishes, while a member asks and waits. Init must come before Enter, and m_setup is handed
 * away when a match or the queue takes over, so handlers test it first.
 */
#include "menus/GameRoomScreen.h"

#include "Audio/SoundCues.h"
#include "Core/IndexList.h"
#include "Core/Random.h"
#include "Core/ShuffleBag.h"
#include "Core/Delegate.h"
#include "app/Game.h"
#include "lobby/MatchStartLine.h"
#include "lobby/OnlineQueue.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RoomSeats.h"
#include "match/MatchController.h"
#include "model/GeneralProperties.h"
#include "model/LevelRecords.h"
#include "model/MatchSetup.h"
#include "online/GameSetup.h"
#include "online/OnlineEventHub.h"
#include "Platform/InvitationCode.h"
#include "Render/Window.h"
#include "progress/PlayerProgress.h"
#include "progress/SaveManager.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"
#include "ui/UiSystem.h"
#include "ui/UiTranslator.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{
constexpr uint32_t kRoomAcceptAction = 0;
constexpr uint32_t kRoomBackAction = 1;
constexpr uint32_t kRoomReadyAction = 22;
constexpr int32_t kRoomBackSound = 0;
constexpr int32_t kRoomSetOptionSound = 2;
constexpr int32_t kRoomCannotSound = 9;
constexpr int32_t kRoomSelectSound = 10;
constexpr int32_t kRoomNoTitle = 26;
// Maps are numbered in blocks of twelve, one block per player count starting at two. Cell 5 with
// three players is map 5 + 12 * (3 - 2) = 17, and 17 % 12 gives the cell back.
constexpr int32_t kRoomMapsPerAmount = 12;
constexpr int32_t kStartBarButton = 4;
constexpr int32_t kInviteBarButton = 3;

// The position in this table is the cell index used everywhere else. It has to run in the same
// order as the map names in GetButtonNumber: "map21" is button 13 there, and 13 - 7 = 6 is the
// place of "21" here.
const char* const kMapCellIds[GameRoomScreen::kNumMapCells] = {"01", "02", "03", "11", "12", "13",
                                                               "21", "22", "23", "31", "32", "33"};
// The row is the player type that m_chosenPlayerType and m_markedPlayerType hold. The first three
// rows agree with PlayerTypeOfKind; row 3 is the choice that empties the seat and matches no kind.
const char* const kPlayerTypeClips[] = {"btnLocalPlayer", "btnCPUPlayer", "btnOnlinePlayer", "btnClearSlot"};
const char* const kComputerLevelClips[] = {"btnBeginner", "btnSkilled", "btnExpert"};
const char* const kOnlineKindClips[] = {"btnPublic", "btnPrivate"};
const char* const kCharacterClips[] = {"character1", "character2", "character3", "character4"};
const char* const kTimeLimitClips[] = {"btnTime60", "btnTime90", "btnTimeUnlimited"};
// Runs parallel to kTimeLimitClips, so a button's row gives its value. The values themselves are
// not assumed to be consecutive.
const int32_t kTimeLimitValues[] = {kTimeLimit60, kTimeLimit90, kTimeLimitUnlimited};
const char* const kPlayerTypeDescriptions[] = {"Desc_LocalPlayer", "Desc_CpuPlayer", "Desc_OnlinePlayer"};
const char* const kComputerLevelDescriptions[] = {"Desc_Beginner", "Desc_Skilled", "Desc_Expert"};
const char* const kFactionWords[] = {"Empire", "Freemen", "Cartel", "Pirates"};
const char kNoLabel[] = "$NO_LABEL!";

// The clip's text is turned into a std::string so that the comparison is by content; comparing the
// two char pointers would compare addresses.
bool RoomClipIs(const String& clip, const char* name)
{
    return std::string(clip.Text()) == name;
}

// Position of the clip in the table, or count when it is not there.
int32_t RoomClipIndex(const String& clip, const char* const* names, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (RoomClipIs(clip, names[i]))
        {
            return i;
        }
    }
    return count;
}

WideString RoomText(const char* text)
{
    return Utf8ToWide(String(text));
}

// The code a friend joins the local user's online room by; empty outside one.
std::string InvitationCodeOf(OnlineSystem* online)
{
    const uint64_t lobby = online != nullptr ? online->GetGameRoomManager().GetLobby() : 0;
    const uint64_t secret = online != nullptr ? online->GetInvitationSecret() : 0;
    if (lobby == 0)
    {
        return std::string();
    }
    // Without a secret the code is the bare lobby number in decimal.
    return secret != 0 ? FormatInvitationCode(lobby, secret) : std::to_string(lobby);
}

// The label of a table row, "$NO_LABEL!" for a value outside the table.
const char* RoomTableLabel(const char* const* labels, int32_t count, int32_t value)
{
    return value >= 0 && value < count ? labels[value] : kNoLabel;
}

// 0 local player, 1 computer, 2 online seat, 4 none (a closed seat or an unknown kind).
int32_t PlayerTypeOfKind(int32_t kind)
{
    switch (kind)
    {
    case kSlotLocalHuman:
        return 0;
    case kSlotComputerBeginner:
    case kSlotComputerSkilled:
    case kSlotComputerExpert:
        return 1;
    case kSlotPublicOnline:
    case kSlotPrivateOnline:
        return 2;
    default:
        return 4;
    }
}

bool IsOnlineKind(int32_t kind)
{
    return kind == kSlotPublicOnline || kind == kSlotPrivateOnline;
}

// The path ends in a dot so that a clip name can be appended directly: seat 1 with "setCPUPlayer"
// gives "frmPlayerSlots.playerSlot2.setCPUPlayer.". Seats count from 0 in the code and from 1 in
// the movie.
std::string SeatPopupPath(int32_t seat, const char* popup)
{
    return "frmPlayerSlots.playerSlot" + std::to_string(seat + 1) + "." + popup + ".";
}

// Keeps the order of the names, so a button's index in the group equals its row in the clip table.
// The popups count on this when they address a button by type, level or character number.
Vector<MenuButton> BuildButtonGroup(int32_t seat, const char* popup, const char* const* names, int32_t count,
                                    bool markFirst)
{
    Vector<MenuButton> group;
    for (int32_t i = 0; i < count; ++i)
    {
        const std::string clip = SeatPopupPath(seat, popup) + names[i];
        group.PushBack(MenuButton::MenuButtonFrom(String(clip.c_str()), markFirst && i == 0, false, true));
    }
    return group;
}

const PlayerProgress* RoomProgress()
{
    SaveManager* saves = SaveManager::Instance();
    return saves != nullptr ? saves->GetPlayerProgress() : nullptr;
}

// Without a progress record the list is left untouched, so a caller has to pass it in empty and
// take an empty result to mean that nothing can be played.
void ListUnlockedMaps(int32_t amount, Vector<int32_t>& out)
{
    if (const PlayerProgress* progress = RoomProgress())
    {
        ListUnlockedLevelsForPlayerCount(out, GetFilterForPlayerCount(amount), *progress);
    }
}

// Keeps the low 32 bits of the clock's tick count. The count may wrap without harm, since the
// value serves as a seed and not as a time.
uint32_t RoomTimeSeed()
{
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}
} // namespace

// One bag serves the whole process, so the draws carry on from one room to the next instead of
// starting over with each screen.
ShuffleBag& GetCharacterShuffleBag()
{
    // Presentation only: seeded from the clock the first time a room asks.
    static ShuffleBag bag(1, 4, true);
    return bag;
}

GameRoomScreen::GameRoomScreen(Game& game) : MenuScreen(game), m_countdown(CreateTimer(true))
{
    m_friendlyButton = MenuButton::MenuButtonFrom(String("btnFriendly"), false, false, true);
    m_rankedButton = MenuButton::MenuButtonFrom(String("btnRanked"), false, false, true);
    for (int32_t i = 0; i < 3; ++i)
    {
        m_timeButtons[i] = MenuButton::MenuButtonFrom(String(kTimeLimitClips[i]), false, false, true);
    }
}

// The hub holds the listeners weakly: they lapse with the screen, whichever of the two goes first.
GameRoomScreen::~GameRoomScreen() = default;

// The flag decides where closing the notice leads. With true the main menu follows for everybody;
// with false a host that still has its setup falls back to a local room, see
// kRoomDialogOnlineError in OnDialogButton.
RoomErrorNotice GetRoomErrorNotice(int32_t code)
{
    switch (static_cast<OnlineError>(code))
    {
    case OnlineError::SignInFailed:
        return {"Label_SignInFailed", false};
    case OnlineError::RoomCreateFailed:
        return {"Label_GameRoomCreateFailed", false};
    case OnlineError::MatchingInitialiseFailed:
        return {"Label_InitNetworkFailed", false};
    case OnlineError::SignInDisallowed:
        return {"Label_OnlineFeaturesBlocked", false};
    case OnlineError::Kicked:
        return {"Label_KickedFromGameRoom", true};
    case OnlineError::SignedOut:
        return {"Label_YouAreSignedOut", true};
    case OnlineError::RoomClosed:
        return {"Label_GameRoomClosed", true};
    case OnlineError::NetworkFailure:
        return {"Label_ConnectionLost", true};
    default:
        // A join or search that failed, or a code no producer sends: the room is gone for us.
        return {"Label_CouldNotJoin", true};
    }
}

// Takes ownership of the timer and drops the one made in the constructor. It must not be null:
// UpdateCountdownText ticks the timer without a test.
void GameRoomScreen::SetCountdownTimer(Timer* timer)
{
    m_countdown = OwnedPtr<Timer>(timer);
}

// Takes ownership of the setup. Everything Enter lays out is read from the values stored here, so
// this has to run first.
void GameRoomScreen::Init(Game&, GameSetup* setup, bool host, int32_t localSeat, bool firstNotice,
                          bool skipRestrictedNotice)
{
    m_setup = OwnedPtr<GameSetup>(setup);
    m_host = host;
    // The seat is used as an index all over the screen without further checks, so a value outside
    // the four seats is replaced by seat 0 here.
    m_localSeat = localSeat >= 0 && localSeat < kNumSeats ? localSeat : 0;
    m_firstNotice = firstNotice;
    m_skipRestrictedNotice = skipRestrictedNotice;
    m_badSetupReported = false;
}

// Entry, exit and the frame.

void GameRoomScreen::Enter()
{
    if (!m_setup)
    {
        // A room is always installed with its setup; without one only the way back is left.
        m_active = true;
        return;
    }
    if (m_host)
    {
        HostLayout();
    }
    else
    {
        MemberLayout();
    }
    MenuView* view = Movie();
    SetInfoTextLayout(view, false);
    view->SetVariable("txtCountdown.text", GFxValue("$"));
    // This has to follow the layout, because HostLayout is what works out m_online from the seats.
    if (m_host)
    {
        // A room back from a match is online already.
        m_invitationCode = m_online ? InvitationCodeOf(m_game.GetOnlineSystem()) : std::string();
        ShowInvitation(true);
    }
    // A save may still be running when the room opens. The dialog holds back the room's input
    // until FinishSavingWait sees the save end.
    if (SaveManager* saves = SaveManager::Instance(); saves != nullptr && saves->IsSaving())
    {
        m_dialogState = kRoomDialogSavingWait;
        ShowDialog(view, 3, RoomText("Label_Saving"));
    }
    Listen(this, &GameRoomScreen::OnButtonRolledOver, &GameRoomScreen::OnButtonRolledOut,
           &GameRoomScreen::OnButtonReleased);
    m_active = true;
}

void GameRoomScreen::Leave()
{
    // The listeners go before the lobby is left, so that nothing the leaving raises can reach a
    // screen that is closing.
    DisconnectOnlineEvents();
    // StartLocalMatch and JoinQueue clear m_active before they hand the room on. In those cases
    // the lobby must survive this screen, so it is left only when the room is really given up.
    if (m_online && m_active)
    {
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            online->LeaveRoom();
        }
    }
    StopListening();
}

void GameRoomScreen::Update()
{
    if (!m_setup)
    {
        // After JoinQueue the setup is gone too, but m_active is false then, so the back key does
        // not cut short the notice about the queue.
        if (m_active && IsPressed(kRoomBackAction))
        {
            GoBackTo(kScreenMainMenu);
        }
        return;
    }
    if (m_host)
    {
        HostUpdate();
    }
    else
    {
        MemberUpdate();
    }
}

void GameRoomScreen::HostLayout()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("GameRoom"));
    for (int32_t i = 0; i < 4; ++i)
    {
        // State 1 is a usable bar button and 2 an unusable one, as UpdateStartButton shows. The
        // start and invite buttons get their real state from their own update methods.
        SetInfoBarButton(view, i, i == 0 ? 1 : 2);
    }
    // Counts from 1 like the button numbers, so seat 0 has the focus here.
    m_focusedSeatButton = 1;
    for (int32_t seat = 0; seat < kNumSeats; ++seat)
    {
        m_playerTypeButtons[seat] = BuildButtonGroup(seat, "setPlayerType", kPlayerTypeClips, 4, true);
        m_computerLevelButtons[seat] = BuildButtonGroup(seat, "setCPUPlayer", kComputerLevelClips, 3, true);
        m_onlineKindButtons[seat] = BuildButtonGroup(seat, "setOnlinePlayer", kOnlineKindClips, 2, false);
        m_characterButtons[seat] = BuildButtonGroup(seat, "selectCharacter", kCharacterClips, 4, true);
    }
    m_mapButtons.Resize(0);
    for (const char* id : kMapCellIds)
    {
        m_mapButtons.PushBack(MapButton(String("frmMapInfo"), String(id), false));
    }
    GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
    // A host without a character is given one from the bag, so the room opens without forcing the
    // faction popup on the player. A member has to choose instead, see MemberLayout.
    if (local.HasPlayer() && local.GetPlayer()->GetDetails().GetCharacter() == 0)
    {
        local.GetPlayer()->GetDetails().SetCharacter(GetCharacterShuffleBag().Next());
    }
    ClearSlotHighlights(view);
    RefreshSlotPanels(view, *m_setup, m_host, m_localSeat);
    UpdateInviteButton();
    CheckRoomOptions();
    // BuildMapGrid puts the map back to the first unlocked one, so the room's own map is
    // remembered across the call. Map 17 comes back as cell 5, and SelectMapCell adds the block
    // for the present player count again. If that cell is locked or there are too few players, the
    // call is refused and the grid's choice stands.
    const int32_t kept = m_setup->GetMap();
    BuildMapGrid();
    if (kept >= 0)
    {
        SelectMapCell(kept % kRoomMapsPerAmount);
    }
    SetSlotPlayerName(view, m_localSeat, local.HasPlayer() ? local.GetPlayer()->GetName() : m_game.GetPlayerName());
    SetSlotPlayerType(view, m_localSeat, 0);
    SetSlotPlayerTypeVisible(view, m_localSeat, true);
    m_friendlyButton.SetMarked(false);
    m_friendlyButton.SetSet(true);
    RefreshButton(m_friendlyButton);
    if (m_rankedAvailable)
    {
        m_rankedButton.SetSet(false);
        m_rankedButton.SetMarked(false);
        RefreshButton(m_rankedButton);
    }
    // Online seats at this point mean that the room comes with its lobby, for instance after a
    // match. The events are connected again and the seats sent out, since this screen has no
    // listeners of its own yet.
    m_online = CountOnlineSlots(*m_setup) != 0;
    if (m_online)
    {
        ConnectOnlineEvents();
        SendSeatChange();
    }
}

void GameRoomScreen::MemberLayout()
{
    MenuView* view = Movie();
    m_online = true;
    ConnectOnlineEvents();
    // A member gets character buttons only. The groups for player type, computer level and online
    // kind stay empty, which is why the paths that index them ask for m_host first.
    for (int32_t seat = 0; seat < kNumSeats; ++seat)
    {
        m_characterButtons[seat] = BuildButtonGroup(seat, "selectCharacter", kCharacterClips, 4, true);
    }
    SetScreenFrame(view, String("GameRoomClientView"));
    ClearSlotHighlights(view);
    RefreshSlotPanels(view, *m_setup, m_host, m_localSeat);
    HideSlotPopups(view, m_localSeat, 0);
    SetInfoBarButton(view, 3, 2);
    SetInfoBarButton(view, 2, 2);
    m_focusedSeatButton = m_localSeat + 1;
    ShowRoomOptions();
    // A member without a character cannot get ready, so the popup opens by itself. Player type 0
    // makes DescribeCharacter use the wording for playing a faction, not for playing against it.
    if (LocalCharacter() == 0)
    {
        m_markedPlayerType = 0;
        FillCharacterPopup(m_localSeat);
        OpenMemberCharacterPopup();
    }
    if (OnlineSystem* online = m_game.GetOnlineSystem())
    {
        SendSlotUpdate(m_host, *m_setup, *online, m_localSeat, false);
    }
}

void GameRoomScreen::HostUpdate()
{
    MenuView* view = Movie();
    view->Invoke("UpdateLocalization", nullptr, 0);
    // Done on each frame, so the methods that change ready flags, seats or the time limit do not
    // have to redraw these buttons themselves.
    UpdateStartButton();
    UpdateTimeLimitButtons();
    if (m_dialogState == kRoomDialogNone)
    {
        HostRoomInput();
    }
    else
    {
        HostDialogStep();
    }
}

void GameRoomScreen::HostDialogStep()
{
    switch (m_dialogState)
    {
    // BeginRoomCreation only asks for the room. The creation waits here, frame by frame, until the
    // queue is no longer active. The state moves on before CreateRoom is called, so the room is
    // created once and not again on the next frame.
    case kRoomDialogCreateGameRoom:
        if (!IsQueueActive())
        {
            m_dialogState = kRoomDialogCreatingRoom;
            CreateRoom();
        }
        break;
    case kRoomDialogRankingUnavailable:
        if (IsPressed(kRoomAcceptAction))
        {
            HideLargeDialog(Movie());
            m_dialogState = kRoomDialogNone;
        }
        break;
    case kRoomDialogSavingWait:
        FinishSavingWait();
        break;
    case kRoomDialogRestrictedNotice:
        if (IsPressed(kRoomAcceptAction))
        {
            OnDialogButton(String("btnRight"));
        }
        break;
    // The remaining dialogs have no step of their own: they wait for a click in OnDialogButton or
    // for an online event.
    default:
        break;
    }
}

void GameRoomScreen::FinishSavingWait()
{
    // A missing save manager counts as finished; otherwise the dialog would have no way to close.
    if (SaveManager* saves = SaveManager::Instance(); saves == nullptr || !saves->IsSaving())
    {
        m_game.SetPendingRequestBlocked(false);
        m_dialogState = kRoomDialogNone;
        HideLargeDialog(Movie());
    }
}

void GameRoomScreen::MemberUpdate()
{
    // Only a display for a member: reaching the end starts nothing here, because the start arrives
    // from the host through OnMatchStarted. It runs under a dialog too, while the host ticks its
    // countdown from HostRoomInput.
    UpdateCountdownText();
    UpdateStartButton();
    if (m_dialogState == kRoomDialogNone)
    {
        if (m_popup == kRoomPopupNone)
        {
            MemberRoomInput();
        }
        else if (m_popup == kRoomPopupCharacter)
        {
            MemberCharacterPopupInput();
        }
    }
    else if (m_dialogState == kRoomDialogSavingWait)
    {
        FinishSavingWait();
    }
    else if (m_dialogState == kRoomDialogRestrictedNotice && IsPressed(kRoomAcceptAction))
    {
        OnDialogButton(String("btnRight"));
    }
}

void GameRoomScreen::HostRoomInput()
{
    UpdateCountdownText();
    // Once the start has been sent the keys are ignored until OnMatchStarted brings it back, so a
    // second start cannot go out and the back key cannot open the leave question.
    if (m_awaitingStart)
    {
        return;
    }
    // Tested on each frame rather than when a button is pressed. In a local room ToggleReady makes
    // all the seats ready at once, so the match begins the next time this line is reached.
    if (IsStartConditionMet())
    {
        StartMatchAsHost();
        return;
    }
    if (!IsPressed(kRoomBackAction))
    {
        // Sending an invitation does nothing: a friend joins by the room id the game prints.
        return;
    }
    switch (m_popup)
    {
    case kRoomPopupNone:
        ShowLeaveQuestion();
        break;
    case kRoomPopupCharacter:
        // The host's own seat must not be left without a character, so while it has none, going
        // back can only mean leaving the room.
        if (FocusedSeat() == m_localSeat && LocalCharacter() == 0)
        {
            ShowLeaveQuestion();
        }
        else
        {
            ClosePopup(FocusedSeat());
            PlayMenuScreenSound(kRoomSelectSound);
        }
        break;
    default:
        ClosePopup(FocusedSeat());
        PlayMenuScreenSound(kRoomSelectSound);
        break;
    }
}

void GameRoomScreen::MemberRoomInput()
{
    if (IsPressed(kRoomBackAction))
    {
        ShowLeaveQuestion();
    }
    else if (IsPressed(kRoomAcceptAction))
    {
        m_markedPlayerType = 0;
        FillCharacterPopup(m_localSeat);
        OpenMemberCharacterPopup();
        PlayMenuScreenSound(kRoomSelectSound);
    }
    else if (IsPressed(kRoomReadyAction) && MayAct())
    {
        ToggleReady();
    }
}

void GameRoomScreen::MemberCharacterPopupInput()
{
    // While the host's answer is outstanding the popup must stay, since OnCharacterAccepted or
    // OnCharacterRefused closes it and settles the seat.
    if (m_waitingForCharacter || !IsPressed(kRoomBackAction))
    {
        return;
    }
    if (LocalCharacter() == 0)
    {
        ShowLeaveQuestion();
        return;
    }
    m_popup = kRoomPopupNone;
    HideSlotPopups(Movie(), m_localSeat, 0);
    PlayMenuScreenSound(kRoomSelectSound);
}

// Decides whether the start or ready button may be used. UpdateStartButton shows the result and
// OnRoomButton asks again before acting, so the button's look and its effect agree.
bool GameRoomScreen::MayAct() const
{
    if (m_host)
    {
        // An amount without an unlocked map has nothing to play on.
        return PlayerAmount() > 1 && !m_unlockedMaps.IsEmpty();
    }
    return LocalCharacter() != 0;
}

void GameRoomScreen::UpdateStartButton()
{
    MenuView* view = Movie();
    SetInfoBarButton(view, kStartBarButton, MayAct() ? 1 : 2);
    const char* caption = nullptr;
    if (!m_host)
    {
        // One bar button has several meanings. The conditions here must stay the same as those in
        // OnRoomButton, where a free public seat sends the host to the queue and everything else
        // toggles the ready state; otherwise the caption would promise another action than the one
        // that follows.
        caption = IsLocalPlayerReady() ? "Button_Unready" : "Button_Ready";
    }
    else if (IsPublicSeatFree())
    {
        caption = "Button_JoinQueue";
    }
    else
    {
        caption = IsLocalPlayerReady() ? "Button_Abort" : "Label_Start";
    }
    SetInfoBarButtonText(view, kStartBarButton, String(caption));
}

void GameRoomScreen::UpdateInviteButton()
{
    SetInfoBarButton(Movie(), kInviteBarButton, HasFreeSlot(*m_setup, 0) ? 1 : 2);
}

void GameRoomScreen::UpdateCountdownText()
{
    m_countdown->Tick();
    if (!m_countdown->IsRunning())
    {
        Movie()->SetVariable("txtCountdown.text", GFxValue("$"));
        return;
    }
    const float length = g_generalProperties != nullptr ? GetGeneralGameRoomCountdownDuration() : 0.0f;
    // The extra second makes the cut to a whole number come out as a count that ends on 1. With a
    // length of 10, a time of 0.5 leaves 10.5 and shows 10, and a time of 9.5 leaves 1.5 and shows
    // 1.
    const float left = length + 1.0f - m_countdown->GetTime();
    // The host starts slightly after the full length, so the rest can drop below zero. It is
    // caught here because converting a negative float to an unsigned integer is undefined.
    const uint32_t seconds = left > 0.0f ? static_cast<uint32_t>(left) : 0u;
    WideString text;
    if (seconds == 1)
    {
        text = m_game.GetLocalisedText("Label_GameStartingIn1Second");
    }
    else
    {
        const std::u16string pattern = m_game.GetLocalisedText("Label_GameStartingInXSeconds").Text();
        const std::u16string token = m_game.GetLocalisedText("Label_Number").Text();
        const std::string number = std::to_string(seconds);
        std::u16string result = pattern;
        // An empty token would be found at position 0 and put the number in front of the sentence.
        // When the token is empty or absent, the pattern is shown as it is.
        const size_t at = token.empty() ? std::u16string::npos : result.find(token);
        if (at != std::u16string::npos)
        {
            result.replace(at, token.size(), std::u16string(number.begin(), number.end()));
        }
        text = WideString(result.c_str());
    }
    const std::u16string shown = u"$" + std::u16string(text.Text());
    Movie()->SetVariable("txtCountdown.text", GFxValue(shown.c_str()));
}

bool GameRoomScreen::IsLocalPlayerReady() const
{
    const GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
    return local.HasPlayer() && local.GetPlayer()->GetDetails().IsReady();
}

// 0 stands both for a player who has not chosen and for an empty seat; callers treat the two
// alike.
int32_t GameRoomScreen::LocalCharacter() const
{
    const GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
    return local.HasPlayer() ? local.GetPlayer()->GetDetails().GetCharacter() : 0;
}

int32_t GameRoomScreen::PlayerAmount() const
{
    return static_cast<int32_t>(CountOccupiedSlots(*m_setup));
}

bool GameRoomScreen::IsPublicSeatFree() const
{
    return HasFreeSlot(*m_setup, 1);
}

void GameRoomScreen::ShowLeaveQuestion()
{
    // The left button is No and the right one Yes. OnDialogButton relies on this: left closes the
    // question, right leaves for the main menu.
    m_dialogState = kRoomDialogLeaveQuestion;
    ShowLargeDialog(Movie(), RoomText(m_host ? "Label_CloseGameRoom" : "Label_LeaveGameRoom"), true, true, false,
                    RoomText("Label_No"), RoomText("Label_Yes"));
}

void GameRoomScreen::ShowInfo(const char* label)
{
    SetInfoText(Movie(), RoomText(label));
}

void GameRoomScreen::RefreshButton(const MenuButton& button)
{
    button.Refresh(*Movie());
}

// The buttons.

int32_t GameRoomScreen::GetButtonNumber(const String& clip)
{
    // The order is a contract with OnRoomButton and OnButtonRolledOver, which test for ranges: 1
    // to 4 are the seats, 5 and 6 the game types, 7 to 18 the map cells and 19 to 21 the time
    // limits. Every other name gives 0. A new entry means changing those ranges and the count
    // below.
    static const char* const kNames[] = {
        "playerSlot1", "playerSlot2", "playerSlot3", "playerSlot4", "btnFriendly", "btnRanked", "map01",
        "map02",       "map03",       "map11",       "map12",       "map13",       "map21",     "map22",
        "map23",       "map31",       "map32",       "map33",       "btnTime60",   "btnTime90", "btnTimeUnlimited",
    };
    const int32_t index = RoomClipIndex(clip, kNames, 21);
    return index < 21 ? index + 1 : 0;
}

// Characters are numbered from 1, with 0 for a clip that is none of them. The three choice methods
// that follow count from 0 and answer with the table's size instead, so their callers test against
// 4, 3 and 2.
int32_t GameRoomScreen::GetCharacterChoice(const String& clip)
{
    const int32_t index = RoomClipIndex(clip, kCharacterClips, 4);
    return index < 4 ? index + 1 : 0;
}

int32_t GameRoomScreen::GetPlayerTypeChoice(const String& clip)
{
    return RoomClipIndex(clip, kPlayerTypeClips, 4);
}

int32_t GameRoomScreen::GetComputerLevelChoice(const String& clip)
{
    return RoomClipIndex(clip, kComputerLevelClips, 3);
}

int32_t GameRoomScreen::GetOnlineKindChoice(const String& clip)
{
    return RoomClipIndex(clip, kOnlineKindClips, 2);
}

void GameRoomScreen::OnButtonReleased(const String& clip)
{
    if (m_dialogState == kRoomDialogNone)
    {
        if (m_setup)
        {
            OnRoomButton(clip);
        }
        return;
    }
    // Dialog clicks are passed on even without a setup: JoinQueue gives the setup away and then
    // shows a notice whose button must still work.
    OnDialogButton(clip);
}

void GameRoomScreen::OnDialogButton(const String& clip)
{
    MenuView* view = Movie();
    const bool left = RoomClipIs(clip, "btnLeft");
    const bool right = RoomClipIs(clip, "btnRight");
    switch (m_dialogState)
    {
    case kRoomDialogCancelQueueQuestion:
        if (right)
        {
            HideLargeDialog(view);
            // Leaving the queue may not take effect at once. GoOnline can be called right away all
            // the same, because HostDialogStep holds the creation of the room back until the queue
            // is inactive.
            if (OnlineQueue* queue = OnlineQueue::Instance())
            {
                queue->Leave();
            }
            m_dialogState = kRoomDialogGoingOnline;
            GoOnline(true);
        }
        else if (left)
        {
            // The player stays in the queue, so the online seat that raised the question is taken
            // away again and the room remains local.
            RemoveOnlineSeats();
            HideLargeDialog(view);
            m_dialogState = kRoomDialogNone;
        }
        break;
    case kRoomDialogLeaveQuestion:
        if (left)
        {
            HideLargeDialog(view);
            m_dialogState = kRoomDialogNone;
        }
        else if (right)
        {
            HideLargeDialog(view);
            Screens().SetPendingMenuSound(kRoomBackSound);
            m_game.LeaveToMainMenu();
        }
        break;
    case kRoomDialogOnlineError:
        if (right)
        {
            HideLargeDialog(view);
            // A member has no local room to go back to.
            if (GetRoomErrorNotice(m_errorCode).toMainMenu || !m_host || !m_setup)
            {
                m_game.LeaveToMainMenu();
            }
            else
            {
                BackToLocalRoom();
            }
        }
        break;
    case kRoomDialogJoinQueueNotice:
        if (right)
        {
            HideLargeDialog(view);
            m_game.LeaveToMainMenu();
        }
        break;
    // The notices' own Continue closes them as the accept action does.
    case kRoomDialogRankingUnavailable:
        if (right)
        {
            HideLargeDialog(view);
            m_dialogState = kRoomDialogNone;
        }
        break;
    case kRoomDialogRestrictedNotice:
        if (right)
        {
            HideLargeDialog(view);
            // Picks up where OnRoomCreated stopped to show this notice: with ratings the ranked
            // button becomes available, without them the next notice follows.
            if (m_ratingsLoaded)
            {
                m_rankedAvailable = true;
                m_rankedButton.SetAvailable(true);
                RefreshButton(m_rankedButton);
                m_dialogState = kRoomDialogNone;
            }
            else
            {
                ShowRankingUnavailable();
            }
        }
        break;
    default:
        break;
    }
}

void GameRoomScreen::OnRoomButton(const String& clip)
{
    const int32_t n = GetButtonNumber(clip);
    if (n >= 1 && n <= 4)
    {
        if (!m_host && m_waitingForCharacter)
        {
            return;
        }
        // An open popup belongs to the seat focused before, so it is closed first. For the host
        // ClosePopup also gives up the lobby when no online seat is left.
        if (m_popup != kRoomPopupNone)
        {
            if (m_host)
            {
                ClosePopup(FocusedSeat());
            }
            else
            {
                m_popup = kRoomPopupNone;
                HideSlotPopups(Movie(), m_localSeat, 0);
                PlayMenuScreenSound(kRoomSelectSound);
            }
        }
        // Moved only after the close above, which still needs the old focus. The popups opened
        // below work on the new one.
        m_focusedSeatButton = n;
        // On the own seat only the faction can be changed. Another seat offers its player types to
        // the host; for a member such a click merely moves the focus.
        if (n - 1 == m_localSeat)
        {
            m_markedPlayerType = 0;
            FillCharacterPopup(m_localSeat);
            if (m_host)
            {
                OpenHostCharacterPopup();
            }
            else
            {
                OpenMemberCharacterPopup();
            }
            PlayMenuScreenSound(kRoomSelectSound);
        }
        else if (m_host)
        {
            OpenPlayerTypePopup();
            PlayMenuScreenSound(kRoomSelectSound);
        }
        return;
    }
    if (n >= 7 && n <= 18)
    {
        if (!m_host)
        {
            return;
        }
        // The old map is kept to tell three cases apart: a locked cell gives the refusal sound,
        // the map already chosen gives neither sound nor message, and a new map is sent to the
        // members. Button 12, for example, is cell 5.
        const int32_t old = m_setup->GetMap();
        if (!SelectMapCell(n - 7))
        {
            PlayMenuScreenSound(kRoomCannotSound);
        }
        else if (m_setup->GetMap() != old)
        {
            SendRoomData();
            PlayMenuScreenSound(kRoomSetOptionSound);
        }
        return;
    }
    if (n >= 19 && n <= 21)
    {
        // With a free public seat the match goes through the queue, which has its own time limit,
        // so a choice here would have no effect.
        if (m_host && !IsPublicSeatFree())
        {
            m_setup->SetTimeLimit(kTimeLimitValues[n - 19]);
            PlayMenuScreenSound(kRoomSelectSound);
            SendRoomData();
        }
        return;
    }
    if (RoomClipIs(clip, "btnCircle"))
    {
        ShowLeaveQuestion();
        return;
    }
    if (RoomClipIs(clip, "btnCopyInvitation"))
    {
        CopyInvitation();
        return;
    }
    if (RoomClipIs(clip, "btnStart"))
    {
        if (!MayAct() || (!m_host && m_waitingForCharacter))
        {
            return;
        }
        if (m_host && IsPublicSeatFree())
        {
            // The queue finds the missing players, with 60 s a turn.
            m_setup->SetQueuedMatch(true);
            m_setup->SetTimeLimit(kTimeLimit60);
            // Must go out before JoinQueue, which gives the setup away. The members see the queued
            // flag turn on in OnRoomData and follow the host into the queue.
            SendRoomData();
            JoinQueue();
            return;
        }
        ToggleReady();
        // The pointer is still on the button, whose meaning has just changed, so its description
        // is renewed as if it had been entered again.
        OnButtonRolledOver(clip);
        return;
    }
    switch (m_popup)
    {
    case kRoomPopupCharacter:
        if (!m_host && m_waitingForCharacter)
        {
            return;
        }
        if (const int32_t c = GetCharacterChoice(clip); c != 0)
        {
            m_chosenCharacter = c;
            ApplyCharacterChoice();
        }
        break;
    case kRoomPopupPlayerType:
        if (m_host)
        {
            OnPlayerTypeChoice(GetPlayerTypeChoice(clip));
        }
        break;
    case kRoomPopupComputerLevel:
        // The level is only remembered here. The seat keeps its old kind until a character is
        // picked and ApplyCharacterChoice reads m_markedComputerLevel, so backing out changes
        // nothing.
        if (const int32_t level = GetComputerLevelChoice(clip); m_host && level != 3)
        {
            const int32_t seat = FocusedSeat();
            m_chosenComputerLevel = level;
            for (uint32_t i = 0; i < m_computerLevelButtons[seat].Size(); ++i)
            {
                m_computerLevelButtons[seat][i].SetSet(static_cast<int32_t>(i) == level);
                RefreshButton(m_computerLevelButtons[seat][i]);
            }
            m_markedComputerLevel = level;
            PlayMenuScreenSound(kRoomSetOptionSound);
            OpenHostCharacterPopup();
        }
        break;
    case kRoomPopupOnlineKind:
        if (const int32_t kind = GetOnlineKindChoice(clip); m_host && kind != 2)
        {
            PlayMenuScreenSound(kRoomSetOptionSound);
            MakeOnlineSeat(FocusedSeat(), kind);
        }
        break;
    default:
        // Game types change nothing.
        break;
    }
}

// A local or computer player needs further choices, so those types only open the next popup and
// leave the seat as it is. An online seat and a cleared one are complete with this click and take
// effect at once.
void GameRoomScreen::OnPlayerTypeChoice(int32_t type)
{
    if (type == 4)
    {
        return;
    }
    const int32_t seat = FocusedSeat();
    Vector<MenuButton>& group = m_playerTypeButtons[seat];
    if (!group[static_cast<uint32_t>(type)].IsAvailable())
    {
        return;
    }
    m_chosenPlayerType = type;
    for (uint32_t i = 0; i < group.Size(); ++i)
    {
        group[i].SetSet(static_cast<int32_t>(i) == type);
        RefreshButton(group[i]);
    }
    m_markedPlayerType = type;
    switch (type)
    {
    case 0:
        OpenHostCharacterPopup();
        break;
    case 1:
        OpenComputerLevelPopup();
        break;
    case 2:
        MakeOnlineSeat(seat, 0);
        break;
    default:
        // The seat is emptied first, so that ClosePopup counts the online seats without it and can
        // leave the lobby if this was the last one.
        ClearSeat(seat);
        ClosePopup(seat);
        SendSeatChange();
        break;
    }
    PlayMenuScreenSound(kRoomSetOptionSound);
}

// The seats.

void GameRoomScreen::OpenPlayerTypePopup()
{
    const int32_t seat = FocusedSeat();
    MenuView* view = Movie();
    m_popup = kRoomPopupPlayerType;
    HideSlotPopups(view, seat, kRoomPopupPlayerType);
    Vector<MenuButton>& group = m_playerTypeButtons[seat];
    const int32_t kind = m_setup->GetSlot(static_cast<uint32_t>(seat)).GetKind();
    // A taken seat opens with its present type marked and may be cleared. A closed one suggests
    // the local player, has nothing set and offers no clearing, as there is nobody to remove.
    if (kind != kSlotClosed)
    {
        group[3].SetAvailable(true);
        const int32_t type = PlayerTypeOfKind(kind);
        for (uint32_t i = 0; i < group.Size(); ++i)
        {
            group[i].SetMarked(static_cast<int32_t>(i) == type);
            group[i].SetSet(static_cast<int32_t>(i) == type);
        }
        m_chosenPlayerType = type;
        ShowInfo(RoomTableLabel(kPlayerTypeDescriptions, 3, type));
        m_markedPlayerType = type;
    }
    else
    {
        for (uint32_t i = 0; i < group.Size(); ++i)
        {
            group[i].SetMarked(i == 0);
            group[i].SetSet(false);
        }
        m_chosenPlayerType = 0;
        ShowInfo("Desc_LocalPlayer");
        group[2].SetAvailable(true);
        group[3].SetAvailable(false);
    }
    // A ranked room holds only online players besides the host.
    const bool friendly = m_setup->GetGameType() != 1;
    group[0].SetAvailable(friendly);
    group[1].SetAvailable(friendly);
    SetSlotPlayerTypeVisible(view, seat, false);
    for (const MenuButton& button : group)
    {
        RefreshButton(button);
    }
}

void GameRoomScreen::OpenComputerLevelPopup()
{
    const int32_t seat = FocusedSeat();
    m_popup = kRoomPopupComputerLevel;
    HideSlotPopups(Movie(), seat, kRoomPopupComputerLevel);
    const GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
    const bool computer = slot.HasPlayer() && PlayerTypeOfKind(slot.GetKind()) == 1;
    // Relies on the three computer kinds following each other from beginner to expert: skilled
    // minus beginner is 1, the row of "btnSkilled". ApplyCharacterChoice does the sum the other
    // way round. A seat without a computer player starts at level 0.
    const int32_t level = computer ? static_cast<int32_t>(slot.GetKind()) - kSlotComputerBeginner : 0;
    Vector<MenuButton>& group = m_computerLevelButtons[seat];
    for (uint32_t i = 0; i < group.Size(); ++i)
    {
        group[i].SetMarked(static_cast<int32_t>(i) == level);
        if (computer)
        {
            group[i].SetSet(static_cast<int32_t>(i) == level);
        }
    }
    m_chosenComputerLevel = level;
    ShowInfo(RoomTableLabel(kComputerLevelDescriptions, 3, level));
    if (computer)
    {
        m_markedComputerLevel = level;
    }
    for (const MenuButton& button : group)
    {
        RefreshButton(button);
    }
}

void GameRoomScreen::OpenHostCharacterPopup()
{
    const int32_t seat = FocusedSeat();
    MenuView* view = Movie();
    m_popup = kRoomPopupCharacter;
    HideSlotPopups(view, seat, kRoomPopupCharacter);
    SetSlotPlayerTypeVisible(view, seat, false);
    for (const MenuButton& button : m_characterButtons[seat])
    {
        RefreshButton(button);
    }
    const GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
    GameSetupPlayer* player = slot.GetPlayer();
    const int32_t character = player != nullptr ? player->GetDetails().GetCharacter() : 0;
    // The character is cleared for the length of one call, so that FillCharacterPopup treats the
    // seat as undecided and sets no button. A character other than 0 implies that the player
    // pointer is valid.
    if (PlayerTypeOfKind(slot.GetKind()) != m_markedPlayerType && character != 0)
    {
        // A seat changing its type chooses afresh.
        player->GetDetails().SetCharacter(0);
        FillCharacterPopup(seat);
        // Put back at once, because the popup may still be closed without a choice and the seat
        // must then be as it was.
        player->GetDetails().SetCharacter(character);
    }
    else
    {
        FillCharacterPopup(seat);
    }
}

void GameRoomScreen::OpenMemberCharacterPopup()
{
    MenuView* view = Movie();
    m_popup = kRoomPopupCharacter;
    HideSlotPopups(view, m_localSeat, kRoomPopupCharacter);
    SetSlotPlayerTypeVisible(view, m_localSeat, false);
    for (const MenuButton& button : m_characterButtons[m_localSeat])
    {
        RefreshButton(button);
    }
    FillCharacterPopup(m_localSeat);
}

void GameRoomScreen::FillCharacterPopup(int32_t seat)
{
    Vector<MenuButton>& group = m_characterButtons[seat];
    for (MenuButton& button : group)
    {
        button.SetAvailable(false);
    }
    Vector<int32_t> free;
    ListFreeCharacters(*m_setup, free);
    // Entry 0 is passed over, and the fallback below likewise takes free[1] as the first real
    // choice. Character 3 belongs to button 2.
    for (uint32_t i = 1; i < free.Size(); ++i)
    {
        if (free[i] >= 1 && free[i] <= 4)
        {
            group[static_cast<uint32_t>(free[i] - 1)].SetAvailable(true);
        }
    }
    const GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
    const int32_t own = slot.HasPlayer() ? slot.GetPlayer()->GetDetails().GetCharacter() : 0;
    // The seat's own character is enabled explicitly, since it is in use by this very seat and
    // must remain choosable.
    if (own >= 1 && own <= 4)
    {
        group[static_cast<uint32_t>(own - 1)].SetAvailable(true);
        for (uint32_t i = 0; i < group.Size(); ++i)
        {
            group[i].SetSet(static_cast<int32_t>(i) == own - 1);
        }
        DescribeCharacterChoice(seat, own);
    }
    else
    {
        for (MenuButton& button : group)
        {
            button.SetSet(false);
        }
        // Marks the first free character as a suggestion without setting it. With no free one the
        // value is 0, which marks no button and which ApplyCharacterChoice refuses.
        DescribeCharacterChoice(seat, free.Size() > 1 ? free[1] : 0);
    }
}

void GameRoomScreen::DescribeCharacterChoice(int32_t seat, int32_t character)
{
    // The marked character is also the current choice, so the two stay together here. The loop
    // below redraws the whole group, which is why FillCharacterPopup changes the buttons without
    // refreshing them.
    m_chosenCharacter = character;
    Vector<MenuButton>& group = m_characterButtons[seat];
    for (uint32_t i = 0; i < group.Size(); ++i)
    {
        group[i].SetMarked(static_cast<int32_t>(i) == character - 1);
        RefreshButton(group[i]);
    }
    SetInfoText(Movie(), DescribeCharacter(character));
}

WideString GameRoomScreen::DescribeCharacter(int32_t character) const
{
    if (character < 0 || character > 4)
    {
        return RoomText(kNoLabel);
    }
    // The label is put together from parts. A computer player with character 2 gives
    // "Desc_PlayAgainstFreemen", a local player with character 1 gives "Desc_PlayEmpire", and
    // character 0 leaves the general text without a faction.
    std::string label = "Desc_Play";
    if (m_markedPlayerType == 1)
    {
        label += "Against";
    }
    if (character != 0)
    {
        label += kFactionWords[character - 1];
    }
    return RoomText(label.c_str());
}

void GameRoomScreen::ApplyCharacterChoice()
{
    const int32_t seat = m_host ? FocusedSeat() : m_localSeat;
    // The range is tested first because the second test uses the character as an index.
    // Availability is asked again here, as another player may have taken the character while the
    // popup was open.
    if (m_chosenCharacter < 1 || m_chosenCharacter > 4 ||
        !m_characterButtons[seat][static_cast<uint32_t>(m_chosenCharacter - 1)].IsAvailable())
    {
        PlayMenuScreenSound(kRoomCannotSound);
        return;
    }
    GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
    if (!m_host && !slot.HasPlayer())
    {
        // Only the host puts a member's player in its seat; without one there is nothing to change.
        PlayMenuScreenSound(kRoomCannotSound);
        return;
    }
    if (!m_host)
    {
        GameSetupPlayerDetails& details = slot.GetPlayer()->GetDetails();
        // Choosing the character already held needs no answer from the host, so the popup closes
        // at once.
        if (m_chosenCharacter == details.GetCharacter())
        {
            RefreshSeat(m_localSeat);
            m_popup = kRoomPopupNone;
            HideSlotPopups(Movie(), m_localSeat, 0);
        }
        else
        {
            // The host answers (the online room's events); until then the seat waits.
            m_previousCharacter = details.GetCharacter();
            m_waitingForCharacter = true;
            // Written into the setup before the message is sent from it. The last argument of the
            // message is true here, unlike in the updates for ready flags and seats. If the host
            // refuses, OnCharacterRefused restores m_previousCharacter.
            details.SetCharacter(m_chosenCharacter);
            if (OnlineSystem* online = m_game.GetOnlineSystem())
            {
                SendSlotUpdate(false, *m_setup, *online, m_localSeat, true);
            }
            SetSlotWaiting(Movie(), m_localSeat, true);
        }
        PlayFactionReadySound(m_chosenCharacter);
        return;
    }
    const GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
    if (seat != m_localSeat && slot.HasPlayer() && IsOnlineKind(slot.GetKind()))
    {
        // The member who sat there is sent away; the seat takes a new player of this machine.
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            online->RemoveMember(slot.GetPlayer()->GetSteamId());
        }
        slot.ClearPlayer();
    }
    bool filled = false;
    if (!slot.HasPlayer())
    {
        auto* player = new GameSetupPlayer(new GameSetupPlayerDetails(kRoomNoTitle, m_chosenCharacter));
        // Another player on this machine carries the host's own Steam id. Without a local player
        // to take it from, the id is 0.
        player->SetSteamId(local.HasPlayer() ? local.GetPlayer()->GetSteamId() : 0);
        slot.SetPlayer(player);
        filled = true;
    }
    if (seat != m_localSeat)
    {
        // The kind is noted before it is replaced, so that the test below can see a change of type
        // or level on a seat that already had a player.
        const int32_t before = slot.GetKind();
        if (m_markedPlayerType == 0)
        {
            slot.GetPlayer()->SetName(local.HasPlayer() ? local.GetPlayer()->GetName() : m_game.GetPlayerName());
            slot.SetKind(kSlotLocalHuman);
        }
        else if (m_markedPlayerType == 1)
        {
            slot.GetPlayer()->SetName(m_game.GetLocalisedText("Label_CpuPlayer"));
            const int32_t level = m_markedComputerLevel >= 0 && m_markedComputerLevel <= 2 ? m_markedComputerLevel : 0;
            slot.SetKind(kSlotComputerBeginner + level);
        }
        else
        {
            slot.SetKind(kSlotClosed);
        }
        // The map grid depends on the number of players and rebuilding it resets the chosen map,
        // so it is left alone when an existing player merely changes type or faction.
        if (filled)
        {
            UpdateInviteButton();
            BuildMapGrid();
        }
        // Any change of the seats unreadies the host's side, a new kind as much as a new player.
        if ((filled || slot.GetKind() != before) && IsLocalPlayerReady())
        {
            SetReadyState(false);
        }
    }
    // From here on the order matters: the character is stored before the seats are sent and
    // redrawn from the setup, and the popup closes last because closing may leave the lobby.
    slot.GetPlayer()->GetDetails().SetCharacter(m_chosenCharacter);
    SendSeatChange();
    RefreshSeat(seat);
    PlayFactionReadySound(m_chosenCharacter);
    ClosePopup(seat);
}

void GameRoomScreen::RefreshSeat(int32_t seat)
{
    RefreshSlotPanel(Movie(), m_setup->GetSlot(static_cast<uint32_t>(seat)), m_host, m_localSeat, *m_setup);
}

void GameRoomScreen::ClosePopup(int32_t seat)
{
    RefreshSeat(seat);
    m_popup = kRoomPopupNone;
    if (m_online && CountOnlineSlots(*m_setup) == 0)
    {
        // The last online seat went: the room is a local one again.
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            online->LeaveRoom();
        }
        DisconnectOnlineEvents();
        // Ranked play exists only online, so the local room goes back to a friendly game and the
        // ranked button is withdrawn. It becomes available again after the next room is created
        // with ratings loaded.
        m_setup->SetGameType(0);
        m_friendlyButton.SetSet(true);
        m_rankedButton.SetSet(false);
        m_rankedButton.SetAvailable(false);
        RefreshButton(m_friendlyButton);
        RefreshButton(m_rankedButton);
        m_rankedAvailable = false;
        m_online = false;
        m_awaitingStart = false;
    }
}

void GameRoomScreen::ClearSeat(int32_t seat)
{
    GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
    if (slot.HasPlayer() && IsOnlineKind(slot.GetKind()) && seat != m_localSeat)
    {
        // Removing the member needs the id stored in the player, so it comes before ClearPlayer.
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            online->RemoveMember(slot.GetPlayer()->GetSteamId());
        }
    }
    slot.ClearPlayer();
    slot.SetKind(kSlotClosed);
    RefreshSeat(seat);
    UpdateInviteButton();
    BuildMapGrid();
    // A ready flag was given for the old set of seats. It is withdrawn, or the smaller room could
    // start by itself on the next frame.
    if (IsLocalPlayerReady())
    {
        SetReadyState(false);
    }
}

void GameRoomScreen::ToggleReady()
{
    SetReadyState(!IsLocalPlayerReady());
    if (OnlineSystem* online = m_game.GetOnlineSystem())
    {
        SendSlotUpdate(m_host, *m_setup, *online, m_localSeat, false);
        if (m_host)
        {
            SendRoomSetup(*m_setup, *online);
        }
    }
}

// Changes flags, display and countdown but sends nothing; telling the others is up to the caller,
// as ToggleReady does.
void GameRoomScreen::SetReadyState(bool ready)
{
    MenuView* view = Movie();
    if (!m_host)
    {
        GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
        if (local.HasPlayer())
        {
            local.GetPlayer()->GetDetails().SetReady(ready);
        }
        SetSlotReady(view, m_localSeat, ready, true);
        return;
    }
    for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
    {
        GameSetupSlot& slot = m_setup->GetSlot(seat);
        // The host answers for every player on its machine, people and computers alike. The range
        // test relies on the kinds from local human to expert lying next to each other; online
        // seats set their own flags.
        if (slot.GetKind() >= kSlotLocalHuman && slot.GetKind() <= kSlotComputerExpert && slot.HasPlayer())
        {
            slot.GetPlayer()->GetDetails().SetReady(ready);
            SetSlotReady(view, static_cast<int32_t>(seat), ready, true);
        }
    }
    // The countdown is there for members who are not ready yet, so it runs only with online seats.
    // Getting ready starts it from zero and withdrawing stops it.
    if (CountOnlineSlots(*m_setup) != 0)
    {
        m_countdown->SetTime(0.0f);
        m_countdown->SetRunning(ready);
    }
}

void GameRoomScreen::SendSeatChange()
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (online == nullptr)
    {
        return;
    }
    SendSlotUpdate(m_host, *m_setup, *online, m_localSeat, false);
    SendRoomData();
}

void GameRoomScreen::SendRoomData()
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    // Nothing goes out without an online seat, so the callers can send after any change without
    // asking what kind of room it is.
    if (online == nullptr || CountOnlineSlots(*m_setup) == 0)
    {
        return;
    }
    Vector<uint8_t> bytes;
    WriteGameSetup(*m_setup, bytes, 0);
    online->SendRoomData(bytes);
    SendRoomSetup(*m_setup, *online);
}

// The map grid, the time limit and the texts.

void GameRoomScreen::CheckRoomOptions()
{
    const int32_t amount = PlayerAmount();
    Vector<int32_t> levels;
    ListAllLevelsForPlayerCount(levels, GetFilterForPlayerCount(amount));
    const int32_t map = m_setup->GetMap();
    // With fewer than two players there is no list a map could belong to, so any map passes until
    // the room fills.
    const bool mapFits = amount < 2 || ListContains(levels, map);
    const int32_t limit = m_setup->GetTimeLimit();
    // The bound matters beyond tidiness: ShowRoomOptions uses the limit as an index into its texts
    // right after this check.
    const bool limitFits = limit >= kTimeLimit60 && limit <= kTimeLimitUnlimited;
    if (mapFits && limitFits)
    {
        return;
    }
    // A member's room is checked with each piece of news from the host, so the message is printed
    // once per room and not each time.
    if (!m_badSetupReported)
    {
        std::fprintf(stderr, "vellmoor: game room: the room's map %d or time limit %d does not fit %d players; "
                             "shown with the first map and 60 s\n", map, limit, amount);
        m_badSetupReported = true;
    }
    if (!mapFits)
    {
        Vector<int32_t> unlocked;
        ListUnlockedMaps(amount, unlocked);
        // Prefers a map the player has unlocked, then any map for this player count, and map 0
        // when neither list has one.
        m_setup->SetMap(!unlocked.IsEmpty() ? unlocked[0] : (!levels.IsEmpty() ? levels[0] : 0));
    }
    if (!limitFits)
    {
        m_setup->SetTimeLimit(kTimeLimit60);
    }
}

// Runs whenever the number of players may have changed. From two players on, with an unlocked map,
// it also moves the setup's map to the first unlocked one, so a caller that wants to keep the map
// has to save it first.
void GameRoomScreen::BuildMapGrid()
{
    MenuView* view = Movie();
    const int32_t amount = PlayerAmount();
    const String grid("frmMapInfo");
    ShowMapGrid(view, amount > 1 ? amount : 1, grid);
    for (MapButton& cell : m_mapButtons)
    {
        const std::string visible = std::string(cell.GetButton().GetName().Text()) + "._visible";
        view->SetVariable(visible.c_str(), GFxValue(amount > 1));
        cell.SetAvailable(false);
        cell.SetFinished(false);
        cell.SetSet(false);
        cell.Refresh(*view);
    }
    m_unlockedMaps.Resize(0);
    // The host's preview shows the chosen map, and nothing while none can be chosen.
    SetMapNameVisible(view, false);
    if (amount < 2)
    {
        // The minimaps are the grid's own clips beside the cells: a grid shown before leaves them.
        for (int32_t cell = 1; cell <= kNumMapCells; ++cell)
        {
            // The minimaps are numbered straight through with two digits, cell 7 as "07" and cell
            // 12 as "12", unlike the row and column names of the buttons.
            const std::string number = (cell < 10 ? "0" : "") + std::to_string(cell);
            view->SetVariable(("frmMapInfo.mapSelectable" + number + "._visible").c_str(), GFxValue(false));
            view->SetVariable(("frmMapInfo.mapUnavailable" + number + "._visible").c_str(), GFxValue(false));
        }
        return;
    }
    Vector<int32_t> levels;
    ListAllLevelsForPlayerCount(levels, GetFilterForPlayerCount(amount));
    // Two passes: every map for this player count is drawn as locked, then the unlocked ones are
    // drawn over that.
    for (int32_t level : levels)
    {
        SetMapCells(view, level, false, grid);
    }
    ListUnlockedMaps(amount, m_unlockedMaps);
    if (m_unlockedMaps.IsEmpty())
    {
        return;
    }
    // Set before the cell is selected, because SelectMapCell refuses a locked cell 0 and the room
    // must then still have a map that can be played.
    m_setup->SetMap(m_unlockedMaps[0]);
    for (int32_t level : m_unlockedMaps)
    {
        MapButton& cell = m_mapButtons[static_cast<uint32_t>(level % kRoomMapsPerAmount)];
        cell.SetAvailable(true);
        cell.Refresh(*view);
        SetMapCells(view, level, true, grid);
    }
    SelectMapCell(0);
}

// A refusal changes nothing: the old cell stays set and the setup keeps its map. OnRoomButton
// turns the false into the refusal sound.
bool GameRoomScreen::SelectMapCell(int32_t cell)
{
    if (cell < 0 || cell >= static_cast<int32_t>(m_mapButtons.Size()) ||
        !m_mapButtons[static_cast<uint32_t>(cell)].IsAvailable())
    {
        return false;
    }
    MenuView* view = Movie();
    for (MapButton& button : m_mapButtons)
    {
        button.SetSet(false);
        button.Refresh(*view);
    }
    m_mapButtons[static_cast<uint32_t>(cell)].SetSet(true);
    m_mapButtons[static_cast<uint32_t>(cell)].Refresh(*view);
    // Cell 5 with four players is 5 + 12 * (4 - 2) = 29. BuildMapGrid makes cells available only
    // from two players on, so the block does not come out negative.
    m_setup->SetMap(cell + kRoomMapsPerAmount * (PlayerAmount() - 2));
    SetMapNameVisible(view, true);
    SetMapName(view, m_setup->GetMap());
    return true;
}

void GameRoomScreen::ShowRoomOptions()
{
    // Runs first, since the map and the limit it may correct are shown below and the limit serves
    // as an index.
    CheckRoomOptions();
    MenuView* view = Movie();
    SetMapNameVisible(view, true);
    SetMapName(view, m_setup->GetMap());
    SetGameTypeText(view, *m_setup);
    static const char* const kLimitTexts[] = {"Label_60seconds", "", "Label_90seconds", "Label_Unlimited"};
    // The queue plays with 60 s whatever the room says.
    const int32_t limit = IsPublicSeatFree() ? kTimeLimit60 : m_setup->GetTimeLimit();
    view->SetVariable("txtTimeLimit.text", GFxValue(kLimitTexts[limit]));
}

void GameRoomScreen::UpdateTimeLimitButtons()
{
    const bool available = !IsPublicSeatFree();
    for (int32_t i = 0; i < 3; ++i)
    {
        m_timeButtons[i].SetAvailable(available);
        m_timeButtons[i].SetSet(kTimeLimitValues[i] == m_setup->GetTimeLimit());
        RefreshButton(m_timeButtons[i]);
    }
}

void GameRoomScreen::OnButtonRolledOver(const String& clip)
{
    if (!m_setup)
    {
        return;
    }
    const int32_t n = GetButtonNumber(clip);
    if (n >= 7 && n <= 18)
    {
        // The same sum as in SelectMapCell, but cells can be rolled over with any player count.
        // With one player cell 5 gives 5 - 12 = -7, which the range test below turns away.
        const int32_t map = n - 7 + kRoomMapsPerAmount * (PlayerAmount() - 2);
        const Vector<LevelMapProperties*>* levels = g_levelsInfo != nullptr ? &GetLevels() : nullptr;
        if (levels == nullptr || map < 0 || static_cast<uint32_t>(map) >= levels->Size() ||
            (*levels)[static_cast<uint32_t>(map)] == nullptr)
        {
            return;
        }
        const std::string label = std::string("Level_") + (*levels)[static_cast<uint32_t>(map)]->GetName().Text();
        const UiSystem* ui = m_game.GetUi();
        const UiTranslator* translator = ui != nullptr ? ui->GetTranslatorAgain() : nullptr;
        SetInfoText(Movie(), translator != nullptr
                                 ? LabelPlayMap(*translator, m_game.GetLocalisedText(label.c_str()))
                                 : RoomText("Desc_PlayMap"));
        return;
    }
    if (n >= 19 && n <= 21)
    {
        static const char* const kTimeTexts[] = {"Desc_Time60", "Desc_Time90", "Desc_TimeUnlimited"};
        if (!IsPublicSeatFree())
        {
            ShowInfo(kTimeTexts[n - 19]);
        }
        return;
    }
    if (RoomClipIs(clip, "btnCircle"))
    {
        ShowInfo("Desc_Back");
        return;
    }
    switch (m_popup)
    {
    case kRoomPopupNone:
        if (RoomClipIs(clip, "btnStart"))
        {
            if (!m_host)
            {
                ShowInfo(IsLocalPlayerReady() ? "Desc_Unready" : "Desc_Ready");
            }
            else if (IsPublicSeatFree())
            {
                ShowInfo("Desc_JoinQueue");
            }
            else
            {
                ShowInfo(IsLocalPlayerReady() ? "Desc_Abort" : "Desc_Start");
            }
        }
        else if (n == 1)
        {
            // The first seat is the host's, as OnMemberData assumes too, so the host can change
            // nothing but the faction there. A member gets no text for it.
            if (m_host)
            {
                ShowInfo("Desc_ChooseFaction");
            }
        }
        else if (n >= 2 && n <= 4)
        {
            if (!m_host)
            {
                if (n - 1 == m_localSeat)
                {
                    ShowInfo("Desc_ChooseFaction");
                }
            }
            else
            {
                const bool taken = m_setup->GetSlot(static_cast<uint32_t>(n - 1)).GetKind() != kSlotClosed;
                ShowInfo(taken ? "Desc_ChangePlayer" : "Desc_PlayerSlot");
            }
        }
        else if (n == 5)
        {
            ShowInfo("Desc_Friendly");
        }
        else if (n == 6)
        {
            ShowInfo("Desc_Ranked");
        }
        break;
    case kRoomPopupCharacter:
        if (const int32_t c = GetCharacterChoice(clip); c != 0)
        {
            SetInfoText(Movie(), DescribeCharacter(c));
        }
        break;
    case kRoomPopupPlayerType:
    {
        static const char* const kTexts[] = {"Desc_LocalPlayer", "Desc_CpuPlayer", "Desc_OnlinePlayer",
                                             "Desc_ClearSlot"};
        if (const int32_t t = GetPlayerTypeChoice(clip); t < 4)
        {
            ShowInfo(kTexts[t]);
        }
        break;
    }
    case kRoomPopupComputerLevel:
        if (const int32_t l = GetComputerLevelChoice(clip); l < 3)
        {
            ShowInfo(kComputerLevelDescriptions[l]);
        }
        break;
    case kRoomPopupOnlineKind:
    {
        static const char* const kTexts[] = {"Desc_Public", "Desc_PrivateSlot"};
        if (const int32_t o = GetOnlineKindChoice(clip); o < 2)
        {
            ShowInfo(kTexts[o]);
        }
        break;
    }
    default:
        break;
    }
}

void GameRoomScreen::OnButtonRolledOut(const String&)
{
    ShowInfo("$");
}

// The start.

bool GameRoomScreen::IsStartConditionMet() const
{
    // There are two ways to start: everybody is ready, or the countdown has run out. Both need at
    // least two players, and a seat that is open but unfilled blocks both.
    uint32_t players = 0;
    bool allReady = true;
    bool allSeated = true;
    for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
    {
        const GameSetupSlot& slot = m_setup->GetSlot(seat);
        if (slot.HasPlayer())
        {
            ++players;
        }
        if (slot.GetKind() != kSlotClosed && (!slot.HasPlayer() || !slot.GetPlayer()->GetDetails().IsReady()))
        {
            allReady = false;
        }
        allSeated = allSeated && (slot.GetKind() == kSlotClosed || slot.HasPlayer());
    }
    if (allReady && players >= 2 && !m_unlockedMaps.IsEmpty())
    {
        return true;
    }
    // The countdown starts a member who is not ready, never a seat nobody holds.
    const float length = g_generalProperties != nullptr ? GetGeneralGameRoomCountdownDuration() : 0.0f;
    // The quarter second lets the shown countdown reach its end first. With a length of 10 the
    // match starts once the timer has passed 10.25.
    return allSeated && players >= 2 && m_countdown->IsRunning() && m_countdown->GetTime() > length + 0.25f;
}

void GameRoomScreen::StartMatchAsHost()
{
    IndexList order(CountOccupiedSlots(*m_setup), true);
    const uint32_t seed = RoomTimeSeed();
    // The upper half of the 64-bit match identifier. It is 0 for a start made here; a start that
    // comes back through OnMatchStarted brings its own.
    const uint32_t second = 0;
    AssignFreeCharacters(*m_setup);
    Vector<int32_t> turnOrder;
    for (int32_t seat : order)
    {
        turnOrder.PushBack(seat);
    }
    if (m_online)
    {
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            Vector<uint8_t> bytes;
            WriteMatchStartData(*m_setup, turnOrder, seed | (static_cast<uint64_t>(second) << 32), bytes);
            // True means the start will come back as an event, so the room waits. False means the
            // match can begin here directly with the seed and order just sent.
            if (online->StartMatch(bytes))
            {
                // Ranked: the start comes back with the lobby's draw for its seed and turn order.
                m_awaitingStart = true;
                return;
            }
        }
    }
    // A room with online seats that is not online yet starts nothing.
    if (CountOnlineSlots(*m_setup) == 0 || m_online)
    {
        StartLocalMatch(turnOrder, seed, second);
    }
}

void GameRoomScreen::StartLocalMatch(const Vector<int32_t>& turnOrder, uint32_t seed, uint32_t second)
{
    // Cleared before the screen is switched, so that Leave does not take the lobby away from the
    // match that is about to use it.
    m_active = false;
    Screens().SwitchScreen(kScreenEmpty);
    HideLargeDialog(Movie());
    const bool online = CountOnlineSlots(*m_setup) != 0;
    // Seeding comes right before the two draws, and their order is fixed: every machine given the
    // same seed then gets the same theme and, with the same cycle length, the same offset. Another
    // draw placed between them would change the result.
    Core::srand(seed);
    const int32_t theme = RandomInt(0, 2);
    const float cycle = g_generalProperties != nullptr ? GetGeneralDayNightCycleDuration() : 0.0f;
    const float offset = RandomFloat(0.0f, cycle);
    const MatchSetupRecord record{online ? kGameModeOnline : kGameModeLocal, theme, offset};
    // OnMatchStarted takes the received number apart in the same way, so the machines end up with
    // the same identifier.
    const uint64_t identifier = static_cast<uint64_t>(seed) | (static_cast<uint64_t>(second) << 32);
    if (online)
    {
        // The machines of a room match compare their starts by this line, as those of a queued one.
        std::printf("%s\n", DescribeMatchStart(identifier, *m_setup, turnOrder, static_cast<uint32_t>(m_localSeat),
                                                m_host)
                                 .c_str());
        std::fflush(stdout);
    }
    // Detach gives the setup to the match, so everything that reads m_setup, including the line
    // printed above, has to come before this call.
    m_game.MakeMatchController(m_match, m_setup.Detach(), turnOrder, static_cast<uint32_t>(m_localSeat), record,
                               m_host, identifier, 0, 0, 0);
    m_game.StartMatch(m_match);
}

// The dialogs and going online.

bool GameRoomScreen::IsQueueActive() const
{
    const OnlineQueue* queue = OnlineQueue::Instance();
    return queue != nullptr && queue->IsActive();
}

void GameRoomScreen::ShowRankingUnavailable()
{
    m_dialogState = kRoomDialogRankingUnavailable;
    ShowDialog(Movie(), 0, RoomText("Label_UnableRetrieveRanking"));
}

void GameRoomScreen::ShowRestrictedNotice()
{
    // Noted in the game and not in the screen, so OnRoomCreated does not show the notice again for
    // a later room.
    m_game.SetRestrictedNoticeShown();
    m_dialogState = kRoomDialogRestrictedNotice;
    ShowDialog(Movie(), 0, RoomText("Label_RestrictedAccountVoiceDisabled"));
}

void GameRoomScreen::GoOnline(bool ratingsLoaded)
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (!m_setup || online == nullptr)
    {
        return;
    }
    m_dialogState = kRoomDialogInitNetwork;
    m_ratingsLoaded = ratingsLoaded;
    ShowDialog(Movie(), 3, RoomText("Label_InitNetwork"));
    BeginRoomCreation(online->GetLocalPlayerName(), true);
}

void GameRoomScreen::BeginRoomCreation(const WideString& name, bool skipRestrictedNotice)
{
    // This only requests the room. HostDialogStep sees the state on a later frame and calls
    // CreateRoom once the queue is inactive.
    m_dialogState = kRoomDialogCreateGameRoom;
    // Connected before the room is created, so that neither its success nor an error can be
    // missed. A screen already connected is left as it is.
    ConnectOnlineEvents();
    NameLocalSeats(name);
    if (m_ratingsLoaded)
    {
        GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
        if (const OnlineSystem* online = m_game.GetOnlineSystem(); online != nullptr && local.HasPlayer())
        {
            local.GetPlayer()->SetRatings(online->GetLocalSkillRatings());
        }
    }
    m_skipRestrictedNotice = skipRestrictedNotice;
    ShowDialog(Movie(), 3, RoomText("Label_CreateGameRoom"));
}

void GameRoomScreen::NameLocalSeats(const WideString& name)
{
    MenuView* view = Movie();
    for (uint32_t seat = 0; seat < GameSetup::kNumSlots; ++seat)
    {
        GameSetupSlot& slot = m_setup->GetSlot(seat);
        const bool local = static_cast<int32_t>(seat) == m_localSeat;
        // Covers the own seat and other people on this machine. Computers and online members keep
        // their names. Going online passes in the online name, and BackToLocalRoom brings the
        // game's own name back.
        if (slot.HasPlayer() && (local || slot.GetKind() == kSlotLocalHuman))
        {
            slot.GetPlayer()->SetName(name);
            SetSlotPlayerName(view, static_cast<int32_t>(seat), name);
        }
    }
}

void GameRoomScreen::CreateRoom()
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (online == nullptr)
    {
        return;
    }
    Vector<uint8_t> roomData;
    Vector<uint8_t> published;
    Vector<RoomSearchEntry> entries;
    // The setup is written twice in different modes, once as the room's own data and once for
    // publishing. OnRoomData reads with mode 0, so the first call has to stay on that mode.
    WriteGameSetup(*m_setup, roomData, 0);
    WriteGameSetup(*m_setup, published, 1);
    BuildRoomSearchFilters(*m_setup, entries);
    // No invitation or match start may come between.
    m_game.SetPendingRequestBlocked(true);
    // The block is set before this call in case the answer comes quickly; OnRoomCreated or
    // OnOnlineError lifts it again.
    online->CreateRoom(roomData, published, entries);
}

void GameRoomScreen::JoinQueue()
{
    OnlineQueue* queue = OnlineQueue::Instance();
    if (queue == nullptr)
    {
        std::fprintf(stderr, "vellmoor: game room: no quick-match queue to join\n");
        return;
    }
    // Tells Leave that the lobby goes on with the queue and must not be left. Without a queue this
    // point is not reached and the room stays as it was.
    m_active = false;
    // A member takes back its ready flag and says so while it still has the setup to send from.
    if (!m_host && IsLocalPlayerReady())
    {
        m_setup->GetSlot(static_cast<uint32_t>(m_localSeat)).GetPlayer()->GetDetails().SetReady(false);
        if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            SendSlotUpdate(false, *m_setup, *online, m_localSeat, false);
        }
    }
    // The events are cut off before the setup goes to the queue, as from then on this screen has
    // no seats to apply them to.
    DisconnectOnlineEvents();
    queue->JoinFromGameRoom(m_setup.Detach(), m_host, m_localSeat);
    ShowDialog(Movie(), 1, RoomText("Label_JoinQueueConfirmation"));
    m_dialogState = kRoomDialogJoinQueueNotice;
}

// Follows a failed attempt to go online. OnOnlineError has already cleared m_online and dropped
// the listeners, so only the seats, the names and the invitation remain to be undone.
void GameRoomScreen::BackToLocalRoom()
{
    m_invitationCode.clear();
    ShowInvitation(false);
    RemoveOnlineSeats();
    NameLocalSeats(m_game.GetPlayerName());
    m_dialogState = kRoomDialogNone;
    PlayMenuScreenSound(kRoomSelectSound);
}

void GameRoomScreen::MakeOnlineSeat(int32_t seat, int32_t onlineKind)
{
    MenuView* view = Movie();
    const int32_t kind = onlineKind == 1 ? kSlotPrivateOnline : kSlotPublicOnline;
    GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
    // A seat that changes its kind loses its player, and an online member is sent away from the
    // lobby as well. Choosing the kind the seat already has keeps whoever sits there.
    if (slot.HasPlayer() && slot.GetKind() != kind)
    {
        if (IsOnlineKind(slot.GetKind()) && seat != m_localSeat)
        {
            if (OnlineSystem* online = m_game.GetOnlineSystem())
            {
                online->RemoveMember(slot.GetPlayer()->GetSteamId());
            }
        }
        slot.ClearPlayer();
        SetSlotPlayerName(view, seat, WideString(u""));
    }
    const int32_t before = slot.GetKind();
    slot.SetKind(kind);
    UpdateInviteButton();
    // Only a closed seat that opens changes the number of players. In other cases the grid is left
    // alone, which also keeps the chosen map.
    if (before == kSlotClosed)
    {
        BuildMapGrid();
    }
    if (IsLocalPlayerReady())
    {
        SetReadyState(false);
    }
    SetSlotCharacter(view, seat, 6);
    SetSlotPlayerTypeVisible(view, seat, true);
    SetSlotPlayerType(view, seat, kind == kSlotPublicOnline ? 2 : 3);
    ClosePopup(seat);
    // An online room just announces the new seat. A local one has to be created first, and if the
    // player is waiting in the queue, that place is given up only after a question.
    if (m_online)
    {
        SendSeatChange();
    }
    else if (IsQueueActive())
    {
        m_dialogState = kRoomDialogCancelQueueQuestion;
        ShowDialog(view, 2, RoomText("Label_CancelQueueConfirmationQuestion"));
    }
    else
    {
        m_dialogState = kRoomDialogGoingOnline;
        GoOnline(true);
    }
}

void GameRoomScreen::RemoveOnlineSeats()
{
    for (int32_t seat = 0; seat < kNumSeats; ++seat)
    {
        GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
        // No member is removed from the lobby here, unlike in ClearSeat: this runs when the room
        // was not created or has already been lost.
        if (IsOnlineKind(slot.GetKind()))
        {
            slot.SetKind(kSlotClosed);
            slot.ClearPlayer();
            RefreshSeat(seat);
        }
    }
    UpdateInviteButton();
    BuildMapGrid();
    if (IsLocalPlayerReady())
    {
        SetReadyState(false);
    }
}

void GameRoomScreen::LeaveWithNotice(int32_t code)
{
    if (OnlineSystem* online = m_game.GetOnlineSystem())
    {
        // The lobby is left first, then the loss is treated like any other online error, which
        // resets the flags and shows the notice.
        online->LeaveRoom();
    }
    OnOnlineError(code);
}

// The online room's events.

void GameRoomScreen::ConnectOnlineEvents()
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    // A set m_hub means that the screen is connected. This makes repeated calls harmless, as a
    // listener is not connected twice.
    if (online == nullptr || m_hub != nullptr)
    {
        return;
    }
    m_hub = &online->GetEventHub();
    // The listeners live in members because the hub holds them weakly; as local variables they
    // would be gone at the end of this method.
    m_errorListener = MakeDelegate(this, &GameRoomScreen::OnOnlineError);
    m_networkListener = MakeDelegate(this, &GameRoomScreen::OnNetworkInitialised);
    m_roomCreatedListener = MakeDelegate(this, &GameRoomScreen::OnRoomCreated);
    m_memberJoinedListener = MakeDelegate(this, &GameRoomScreen::OnMemberJoined);
    m_memberDataListener = MakeDelegate(this, &GameRoomScreen::OnMemberData);
    m_roomDataListener = MakeDelegate(this, &GameRoomScreen::OnRoomData);
    m_matchStartedListener = MakeDelegate(this, &GameRoomScreen::OnMatchStarted);
    m_memberLeftListener = MakeDelegate(this, &GameRoomScreen::OnMemberLeft);
    m_characterAcceptedListener = MakeDelegate(this, &GameRoomScreen::OnCharacterAccepted);
    m_hub->Event<OnlineEvent::Error>().Connect(m_errorListener);
    m_hub->Event<OnlineEvent::NetworkInitialised>().Connect(m_networkListener);
    m_hub->Event<OnlineEvent::RoomCreated>().Connect(m_roomCreatedListener);
    m_hub->Event<OnlineEvent::MemberJoined>().Connect(m_memberJoinedListener);
    m_hub->Event<OnlineEvent::MemberDataReceived>().Connect(m_memberDataListener);
    m_hub->Event<OnlineEvent::RoomDataReceived>().Connect(m_roomDataListener);
    m_hub->Event<OnlineEvent::MatchStarted>().Connect(m_matchStartedListener);
    m_hub->Event<OnlineEvent::MemberLeft>().Connect(m_memberLeftListener);
    m_hub->Event<OnlineEvent::HandshakeAccepted>().Connect(m_characterAcceptedListener);
}

void GameRoomScreen::DisconnectOnlineEvents()
{
    if (m_hub == nullptr)
    {
        return;
    }
    m_hub->Event<OnlineEvent::Error>().Disconnect(m_errorListener);
    m_hub->Event<OnlineEvent::NetworkInitialised>().Disconnect(m_networkListener);
    m_hub->Event<OnlineEvent::RoomCreated>().Disconnect(m_roomCreatedListener);
    m_hub->Event<OnlineEvent::MemberJoined>().Disconnect(m_memberJoinedListener);
    m_hub->Event<OnlineEvent::MemberDataReceived>().Disconnect(m_memberDataListener);
    m_hub->Event<OnlineEvent::RoomDataReceived>().Disconnect(m_roomDataListener);
    m_hub->Event<OnlineEvent::MatchStarted>().Disconnect(m_matchStartedListener);
    m_hub->Event<OnlineEvent::MemberLeft>().Disconnect(m_memberLeftListener);
    m_hub->Event<OnlineEvent::HandshakeAccepted>().Disconnect(m_characterAcceptedListener);
    // Emptied only after the hub has been told, since Disconnect needs them to find what to
    // remove. Clearing m_hub last allows the events to be connected again.
    m_errorListener = SignalListener<int32_t>();
    m_networkListener = SignalListener<bool>();
    m_roomCreatedListener = SignalListener<uint64_t>();
    m_memberJoinedListener = SignalListener<uint64_t, const WideString&, ByteReader&, bool&>();
    m_memberDataListener = SignalListener<uint64_t, ByteReader&, bool&>();
    m_roomDataListener = SignalListener<ByteReader&>();
    m_matchStartedListener = SignalListener<ByteReader&>();
    m_memberLeftListener = SignalListener<uint64_t>();
    m_characterAcceptedListener = SignalListener<>();
    m_hub = nullptr;
}

void GameRoomScreen::OnOnlineError(int32_t code)
{
    // The one error that does not cost the room: only the character a member asked for was not
    // accepted, so the seat is put back and the lobby stays.
    if (code == static_cast<int32_t>(OnlineError::HandshakeUploadFailed))
    {
        OnCharacterRefused();
        return;
    }
    m_game.SetPendingRequestBlocked(false);
    m_dialogState = kRoomDialogOnlineError;
    m_errorCode = code;
    m_online = false;
    m_awaitingStart = false;
    DisconnectOnlineEvents();
    ShowDialog(Movie(), 0, RoomText(GetRoomErrorNotice(code).label));
}

void GameRoomScreen::OnNetworkInitialised(bool ratingsLoaded)
{
    GoOnline(ratingsLoaded);
}

void GameRoomScreen::OnRoomCreated(uint64_t localId)
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (!m_setup || online == nullptr)
    {
        return;
    }
    // The id is known only now. The local seat needs it before anything is sent, because members
    // are matched to their seats by their id.
    UpdateLocalSlotPlayerId(*m_setup, localId, *online);
    m_dialogState = kRoomDialogNone;
    m_online = true;
    HideLargeDialog(Movie());
    // One of three endings: the restricted notice, which postpones the other two until it is
    // closed, the ranked button made available, or the notice that no ratings were loaded.
    if (!m_skipRestrictedNotice && !m_game.IsRestrictedNoticeShown())
    {
        ShowRestrictedNotice();
    }
    else if (m_ratingsLoaded)
    {
        m_rankedAvailable = true;
        m_rankedButton.SetAvailable(true);
        RefreshButton(m_rankedButton);
    }
    else
    {
        ShowRankingUnavailable();
    }
    m_game.SetPendingRequestBlocked(false);
    // What a friend pastes in the main menu, or starts the game with, to join this room.
    m_invitationCode = InvitationCodeOf(online);
    std::fprintf(stderr, "+connect_lobby %s\n", m_invitationCode.c_str());
    std::fflush(stderr);
    ShowInvitation(true);
}

void GameRoomScreen::ShowInvitation(bool shown)
{
    MenuView* view = Movie();
    // An empty code hides the whole group, so callers can ask to show it without knowing whether
    // there is one.
    shown = shown && !m_invitationCode.empty();
    if (shown)
    {
        view->SetVariable("txtInvitation.text", GFxValue(("$" + m_invitationCode).c_str()));
        // Written each time because CopyInvitation replaces this label with its confirmation.
        view->SetVariable("lblInvitation.text", GFxValue("Menu_InvitationCode"));
    }
    for (const char* clip : {"lblInvitation._visible", "txtInvitation._visible", "btnCopyInvitation._visible"})
    {
        view->SetVariable(clip, GFxValue(shown));
    }
}

void GameRoomScreen::CopyInvitation()
{
    if (m_invitationCode.empty() || !SetClipboardText(String(m_invitationCode.c_str())))
    {
        PlayMenuScreenSound(kRoomCannotSound);
        return;
    }
    std::fprintf(stderr, "vellmoor: the invitation code is on the clipboard\n");
    Movie()->SetVariable("lblInvitation.text", GFxValue("Menu_InvitationCopied"));
    PlayMenuScreenSound(kRoomSelectSound);
}

// Keeps an open character popup right while others join, leave or choose. All four are enabled and
// then the ones held by other seats are taken out, so the focused seat's own character stays
// available. A seat holding character 3 disables button 2.
void GameRoomScreen::RefreshCharacterAvailability()
{
    if (m_popup != kRoomPopupCharacter)
    {
        return;
    }
    const int32_t focused = FocusedSeat();
    Vector<MenuButton>& group = m_characterButtons[focused];
    for (MenuButton& button : group)
    {
        button.SetAvailable(true);
    }
    for (int32_t seat = 0; seat < kNumSeats; ++seat)
    {
        const GameSetupSlot& slot = m_setup->GetSlot(static_cast<uint32_t>(seat));
        const int32_t character = slot.HasPlayer() ? slot.GetPlayer()->GetDetails().GetCharacter() : 0;
        if (seat != focused && character >= 1 && character <= 4)
        {
            group[static_cast<uint32_t>(character - 1)].SetAvailable(false);
        }
    }
    for (const MenuButton& button : group)
    {
        RefreshButton(button);
    }
}

void GameRoomScreen::RefreshOtherSeats()
{
    for (int32_t seat = 0; seat < kNumSeats; ++seat)
    {
        // The host leaves a seat alone while its popup is open.
        if (seat != m_localSeat && !(m_host && m_popup != kRoomPopupNone && seat == FocusedSeat()))
        {
            RefreshSeat(seat);
        }
    }
}

void GameRoomScreen::OnMemberJoined(uint64_t id, const WideString& name, ByteReader& data, bool& accept)
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (!m_setup || online == nullptr)
    {
        return;
    }
    int32_t seat = -1;
    AssignSlotToJoiningMember(m_host, *online, id, name, data, accept, *m_setup, seat);
    // A negative seat means that the member was not placed, so there is nothing to draw.
    if (seat < 0)
    {
        return;
    }
    if (!m_host)
    {
        RefreshSeat(seat);
        ShowRoomOptions();
        return;
    }
    if (!accept)
    {
        return;
    }
    UpdateInviteButton();
    // A seat whose popup is open is not redrawn, as that would disturb the choice being made.
    // ClosePopup redraws it afterwards.
    if (!(m_popup != kRoomPopupNone && seat == FocusedSeat()))
    {
        RefreshSeat(seat);
    }
    RefreshCharacterAvailability();
}

void GameRoomScreen::OnMemberData(uint64_t id, ByteReader& data, bool& accept)
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (!m_setup || online == nullptr)
    {
        return;
    }
    ApplyReceivedSlotData(*m_setup, *online, m_host, m_localSeat, id, data, accept);
    RefreshOtherSeats();
    RefreshCharacterAvailability();
    if (m_host)
    {
        return;
    }
    ShowRoomOptions();
    // The countdown follows the host's ready flag, afresh with each news of the seats.
    const GameSetupSlot& host = m_setup->GetSlot(0);
    // Setting the time to zero comes first, so that a running countdown starts again from its full
    // length.
    m_countdown->SetTime(0.0f);
    m_countdown->SetRunning(host.HasPlayer() && host.GetPlayer()->GetDetails().IsReady());
}

void GameRoomScreen::OnRoomData(ByteReader& data)
{
    // The host is the source of this data and has nothing to learn from it.
    if (!m_setup || m_host)
    {
        return;
    }
    // Read before the new data overwrites it. Only the change from not queued to queued sends the
    // member into the queue.
    const bool wasQueued = m_setup->IsQueuedMatch();
    if (!m_setup->Read(data, 0))
    {
        std::fprintf(stderr, "vellmoor: game room: the host's room data does not read; kept as it was\n");
        return;
    }
    ShowRoomOptions();
    if (m_setup->IsQueuedMatch() && !wasQueued)
    {
        JoinQueue();
    }
}

void GameRoomScreen::OnMatchStarted(ByteReader& data)
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    // Comparing the two flags covers both roles. A member has m_awaitingStart false and accepts
    // any start; a host accepts one only after sending its own, so an unexpected start is ignored.
    if (!m_setup || m_host != m_awaitingStart || online == nullptr)
    {
        return;
    }
    m_awaitingStart = false;
    // The start is read into a setup of its own, so data that cannot be read leaves the present
    // room as it was.
    OwnedPtr<GameSetup> setup(new GameSetup());
    Vector<int32_t> turnOrder;
    uint64_t seed = 0;
    if (!ReadMatchStartData(data, *setup, turnOrder, seed))
    {
        std::fprintf(stderr, "vellmoor: game room: the match start does not read; not started\n");
        return;
    }
    // Our seat comes from the start itself: a start without us would have this machine play
    // another member's seat.
    const int32_t seat = FindSeatOfMember(*setup, online->GetLocalId());
    if (seat < 0)
    {
        std::fprintf(stderr, "vellmoor: game room: the match start holds no seat of ours; leaving\n");
        LeaveWithNotice(static_cast<int32_t>(OnlineError::RoomClosed));
        return;
    }
    // From here on the start's setup replaces the room's, with the seat found in it, so all
    // machines play from the same data.
    m_setup = OwnedPtr<GameSetup>(setup.Detach());
    m_localSeat = seat;
    if (m_popup != kRoomPopupNone)
    {
        m_popup = kRoomPopupNone;
        HideSlotPopups(Movie(), m_localSeat, 0);
        SetSlotWaiting(Movie(), m_localSeat, false);
    }
    // The low half is the seed and the high half the second number: 0x0000000200000005 gives 5 and
    // 2.
    StartLocalMatch(turnOrder, static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32));
}

void GameRoomScreen::OnMemberLeft(uint64_t id)
{
    OnlineSystem* online = m_game.GetOnlineSystem();
    if (!m_setup || online == nullptr)
    {
        return;
    }
    // Asked before RemoveMemberFromSetup, after which the id could no longer be found. A host
    // whose setup does not hold the id keeps its ready state and countdown.
    const bool found = GameSetupHasNetworkId(*m_setup, id);
    if (found && m_host)
    {
        if (IsLocalPlayerReady())
        {
            // The others agreed to play with the member who left, so the host has to confirm again
            // before the room can start.
            SetReadyState(false);
        }
        m_countdown->SetTime(0.0f);
        m_countdown->SetRunning(false);
        UpdateInviteButton();
    }
    int32_t seat = -1;
    RemoveMemberFromSetup(m_host, *m_setup, *online, id, seat);
    RefreshCharacterAvailability();
    if (!m_host)
    {
        ShowRoomOptions();
    }
    if (seat >= 0 && !(m_host && m_popup != kRoomPopupNone && seat == FocusedSeat()))
    {
        RefreshSeat(seat);
    }
}

void GameRoomScreen::OnCharacterAccepted()
{
    if (!m_setup || m_host)
    {
        return;
    }
    // The setup has held the new character since ApplyCharacterChoice, so an acceptance only ends
    // the waiting and closes the popup.
    m_waitingForCharacter = false;
    SetSlotWaiting(Movie(), m_localSeat, false);
    RefreshSeat(m_localSeat);
    m_popup = kRoomPopupNone;
    HideSlotPopups(Movie(), m_localSeat, 0);
}

void GameRoomScreen::OnCharacterRefused()
{
    // Without a request under way m_previousCharacter is out of date, and restoring it would
    // overwrite a valid character.
    if (!m_setup || m_host || !m_waitingForCharacter)
    {
        return;
    }
    m_waitingForCharacter = false;
    GameSetupSlot& local = m_setup->GetSlot(static_cast<uint32_t>(m_localSeat));
    if (local.HasPlayer())
    {
        local.GetPlayer()->GetDetails().SetCharacter(m_previousCharacter);
    }
    SetSlotWaiting(Movie(), m_localSeat, false);
    RefreshSeat(m_localSeat);
    m_popup = kRoomPopupNone;
    HideSlotPopups(Movie(), m_localSeat, 0);
}
