/*
 * Drives the scoreboard menu as a small state machine that Update advances once per call. Enter
 * builds the buttons and Start begins the reporting step; when that ends, Update creates the page
 * cache and SelectBoard picks what to load. SelectBoard, GoToOwnPage and RequestPage either draw a
 * cached page through ShowPage or enter a waiting state that Update later resolves. The busy
 * states hold the pending-request block and a dialog, which Update, DownloadFailed or Leave
 * release. Clicks arrive through OnButtonReleased and act on pages only in the showing state, once
 * the cache exists.
 */
#include "menus/ScoreboardsScreen.h"

#include "Core/WideString.h"
#include "app/Game.h"
#include "lobby/Leaderboards.h"
#include "lobby/OnlineSystem.h"
#include "lobby/RankingReport.h"
#include "lobby/ScoreboardCache.h"
#include "match/MatchController.h"
#include "ui/MenuView.h"
#include "ui/ScreenWidgets.h"

#include <string>

namespace
{
constexpr int32_t kBoardSetOptionSound = 2;
constexpr int32_t kBoardSelectSound = 10;
constexpr int32_t kBoardBarButtons = 5;
constexpr int32_t kFirstLineItem = 6;
constexpr int32_t kScrollUp = 6;
constexpr int32_t kScrollDown = 7;

// The order is relied on throughout: 0 to 3 are the boards and equal m_board, 4 and 5 are views 0
// and 1, and 6 and 7 match kScrollUp and kScrollDown. Enter fills m_buttons in this order, and
// kBoardInfo follows it for the first six.
const char* const kBoardButtons[] = {"btnGlobal", "btn2Player", "btn3Player", "btn4Player",
                                     "btnAll",    "btnFriends", "ScrollUp",   "ScrollDown"};
const char* const kBoardInfo[] = {"Desc_Overall", "Desc_2Player", "Desc_3Player",
                                  "Desc_4Player", "Desc_All",     "Desc_Friends"};

WideString BoardText(const char* text)
{
    return Utf8ToWide(String(text));
}

bool IsBoardClip(const String& clip, const char* name)
{
    // Wrapping one side in std::string makes this a comparison of characters; two plain char
    // pointers would compare addresses.
    return std::string(clip.Text()) == name;
}

std::string LineClip(int32_t line)
{
    return "lblScoreLine" + std::to_string(line);
}

// "$" and the number: shown as it stands.
GFxValue NumberField(int32_t value)
{
    const std::string text = "$" + std::to_string(static_cast<uint32_t>(value));
    return GFxValue(text.c_str());
}
} // namespace

ScoreboardsScreen::ScoreboardsScreen(Game& game) : MenuScreen(game) {}
// Defined here because the header only forward-declares the report and the cache, and destroying
// what the owned pointers hold needs the complete types.
ScoreboardsScreen::~ScoreboardsScreen() = default;

int32_t ScoreboardsScreen::ButtonIndex(const String& clip)
{
    // Stops before the two scroll arrows, so they give kNoItem and have to be matched by name in
    // OnButtonReleased.
    for (int32_t i = 0; i < 6; ++i)
    {
        if (IsBoardClip(clip, kBoardButtons[i]))
        {
            return i;
        }
    }
    return kNoItem;
}

void ScoreboardsScreen::Enter()
{
    MenuView* view = Movie();
    SetScreenFrame(view, String("Scoreboards"));
    SetInfoBarButtonText(view, 2, String("Label_Top"));
    for (int32_t i = 0; i < kBoardBarButtons; ++i)
    {
        SetInfoBarButton(view, i, i == 0 || i == 2 ? 1 : 2);
    }
    // Emptied first so that a second visit does not append another eight buttons behind the old
    // ones and shift nothing into the expected indices.
    m_buttons.Resize(0);
    for (const char* clip : kBoardButtons)
    {
        m_buttons.PushBack(MenuButton::MenuButtonFrom(String(clip), false, false, true));
    }
    // These three flags must agree with the zeros set below: button 0 is both highlighted and the
    // chosen board, button 4 is the chosen view.
    m_buttons[0].SetMarked(true);
    m_buttons[0].SetSet(true);
    m_buttons[4].SetSet(true);
    m_board = 0;
    m_view = 0;
    m_item = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        m_buttons[i].Refresh(*view);
    }
    for (int32_t line = 1; line <= kPageSize; ++line)
    {
        view->InvokeText((LineClip(line) + ".gotoAndStop").c_str(), "NotHighlightedNotSelected");
    }
    // ShowPage touches the lower arrow only when m_lastPage changes, so this disabled state has to
    // match the value true that m_lastPage has at the start and after Leave.
    SetButtonAvailable(kScrollUp, false);
    SetButtonAvailable(kScrollDown, false);
    ShowItemInfo(0);
    Listen(this, &ScoreboardsScreen::OnButtonRolledOver, &ScoreboardsScreen::OnButtonRolledOut,
           &ScoreboardsScreen::OnButtonReleased);
    m_state = kStateEntering;
    Start();
}

void ScoreboardsScreen::Start()
{
    m_game.SetPendingRequestBlocked(true);
    ShowDialog(Movie(), 3, BoardText("Label_RetrievingScoreboardData"));
    m_state = kStateReporting;
    const MatchController* match = Match();
    OnlineSystem* online = m_game.GetOnlineSystem();
    if ((match != nullptr && match->GetGameMode() == kGameModeOnline) || online == nullptr)
    {
        // An empty report counts as finished, so the next Update goes straight on to the boards.
        m_report = OwnedPtr<RankingReport>();
        return;
    }
    m_report = OwnedPtr<RankingReport>(new RankingReport(online->GetLeaderboardContext(), online->GetLocalSkillRatings()));
}

void ScoreboardsScreen::Leave()
{
    StopListening();
    // Left while a download or the report ran: let go of what the busy states held.
    if (m_state == kStateReporting || m_state == kStateWaitingForOwnEntry || m_state == kStateWaitingForPage)
    {
        m_game.SetPendingRequestBlocked(false);
        HideLargeDialog(Movie());
    }
    m_state = kStateConstructed;
    m_page = 0;
    // Must be true again for the next visit, because Enter disables the lower arrow without
    // looking at this flag.
    m_lastPage = true;
    m_cache = OwnedPtr<ScoreboardCache>();
}

void ScoreboardsScreen::Update()
{
    if (OnlineSystem* online = m_game.GetOnlineSystem())
    {
        // Runs in every state, ahead of the switch, so the online side also advances while a
        // report or download is awaited.
        online->Update(0.0f);
    }
    switch (m_state)
    {
    case kStateReporting:
        if (m_report.Get() != nullptr)
        {
            m_report->Update();
            if (!m_report->IsFinished())
            {
                return;
            }
        }
        m_game.SetPendingRequestBlocked(false);
        m_report = OwnedPtr<RankingReport>();
        HideLargeDialog(Movie());
        // Set before SelectBoard, which changes it again only if something must be downloaded;
        // with a cached page the screen simply stays in this state.
        m_state = kStateShowing;
        if (OnlineSystem* online = m_game.GetOnlineSystem(); online != nullptr && !online->IsLobbyServiceReached())
        {
            // The boards live at the lobby service: without one they are empty, and the player is
            // told why rather than shown empty lines.
            m_game.SetPendingRequestBlocked(false);
            ShowDialog(Movie(), 0, BoardText("Label_ScoreboardsNeedOnlineService"));
            m_state = kStateError;
        }
        else if (OnlineSystem* online = m_game.GetOnlineSystem())
        {
            // The only place the cache is made, so both waiting states can use it without a null
            // check.
            m_cache = OwnedPtr<ScoreboardCache>(new ScoreboardCache(kPageSize, kWindow, online->CreateScoreboardRequest()));
            SelectBoard(m_board);
        }
        else
        {
            DownloadFailed();
        }
        break;
    case kStateWaitingForOwnEntry:
    case kStateWaitingForPage:
        m_cache->Update();
        if (m_cache->IsReady())
        {
            m_game.SetPendingRequestBlocked(false);
            HideLargeDialog(Movie());
            // Has to be read before m_state is overwritten on the next line, since it depends on
            // which wait has just ended.
            const bool ownPage = m_state == kStateWaitingForOwnEntry || m_view == 1;
            m_state = kStateShowing;
            if (ownPage)
            {
                GoToOwnPage();
            }
            else
            {
                ShowPage();
            }
        }
        else if (m_cache->HasFailed())
        {
            DownloadFailed();
        }
        break;
    case kStateShowing:
        if (IsPressed(ScreenManager::kBackAction))
        {
            GoBackTo(kScreenMyProgress);
        }
        break;
    default:
        break;
    }
}

void ScoreboardsScreen::DownloadFailed()
{
    m_game.SetPendingRequestBlocked(false);
    ShowDialog(Movie(), 0, BoardText("Label_UnableRetrieveScoreboard"));
    m_state = kStateError;
}

void ScoreboardsScreen::GoToOwnPage()
{
    // Without an own entry the page falls back to 0, so this is usable whatever the entry lookup
    // returned.
    const uint32_t board = static_cast<uint32_t>(m_board);
    m_localPage = m_cache->GetLocalEntryState(board) == ScoreboardCache::kLocalPresent
                      ? m_cache->GetLocalPage(board, static_cast<uint32_t>(m_view))
                      : 0;
    RequestPage(m_board, m_view, m_localPage);
}

void ScoreboardsScreen::SelectBoard(int32_t board)
{
    // Needs an existing cache and the wanted view already in m_view. The own entry is looked up
    // first because it decides which page to open; Update continues with GoToOwnPage once it has
    // arrived. A board known to have no own entry opens at page 0.
    m_board = board;
    m_localPage = 0;
    switch (m_cache->GetLocalEntryState(static_cast<uint32_t>(board)))
    {
    case ScoreboardCache::kLocalNotRequested:
        m_game.SetPendingRequestBlocked(true);
        m_cache->RequestLocalEntry(static_cast<uint32_t>(board));
        ShowDialog(Movie(), 3, BoardText("Label_RetrievingScoreboardData"));
        m_state = kStateWaitingForOwnEntry;
        break;
    case ScoreboardCache::kLocalNoEntry:
        RequestPage(board, m_view, 0);
        break;
    default:
        GoToOwnPage();
        break;
    }
}

void ScoreboardsScreen::RequestPage(int32_t board, int32_t view, int32_t page)
{
    // Stored before the cache is asked, because ShowPage takes board, view and page from these
    // members, whether it runs right here or later from Update.
    m_board = board;
    m_view = view;
    m_page = page;
    if (m_cache->HasPage(static_cast<uint32_t>(board), static_cast<uint32_t>(view), page))
    {
        ShowPage();
    }
    else
    {
        m_game.SetPendingRequestBlocked(true);
        m_state = kStateWaitingForPage;
        m_cache->RequestPage(static_cast<uint32_t>(board), static_cast<uint32_t>(view), page);
        ShowDialog(Movie(), 3, BoardText("Label_RetrievingScoreboardData"));
    }
    SetInfoBarButton(Movie(), 2, 1);
    // The upper arrow depends on the page number alone and can be set now; the lower one needs the
    // page's contents and is left to ShowPage.
    SetButtonAvailable(kScrollUp, page > 0);
    Movie()->Invoke("UpdateLocalization", nullptr, 0);
}

void ScoreboardsScreen::ShowPage()
{
    MenuView* view = Movie();
    const uint32_t board = static_cast<uint32_t>(m_board);
    const uint32_t shownView = static_cast<uint32_t>(m_view);
    int32_t total = 0;
    const Vector<ScoreboardEntry> entries = m_cache->GetPage(board, shownView, m_page, total);
    // In view 1 the end is reached when the cache does not hold the following page. In view 0 it
    // is when the last row's rank equals the total: with a total of 25, the page ending at rank 25
    // is the last. An empty page also counts as last, which keeps the index below from running off
    // an empty vector.
    const bool last = m_view == 1 ? !m_cache->HasPage(board, shownView, m_page + 1)
                                  : entries.IsEmpty() || entries[entries.Size() - 1].globalRank == total;
    if (last != m_lastPage)
    {
        m_lastPage = last;
        SetButtonAvailable(kScrollDown, !last);
    }
    // Clears the old highlight before the rows are filled. If the own row is not on this page,
    // nothing is highlighted afterwards, though m_item keeps its value.
    Highlight(m_item, false);
    const bool own = m_cache->GetLocalEntryState(board) == ScoreboardCache::kLocalPresent;
    const int32_t ownRank = own ? m_cache->GetLocalEntry(board).globalRank : 0;
    const uint32_t shown = static_cast<uint32_t>(entries.Size() < kPageSize ? entries.Size() : kPageSize);
    for (uint32_t k = 0; k < shown; ++k)
    {
        const ScoreboardEntry& entry = entries[k];
        const std::string clip = LineClip(static_cast<int32_t>(k) + 1);
        view->SetVariable((clip + ".txtRank.text").c_str(), NumberField(entry.globalRank));
        // Names from the service are never looked up as labels.
        const WideString name = PrependWideText(u"$", entry.name);
        view->SetVariable((clip + ".txtOnlineID.text").c_str(), GFxValue(name.Text()));
        view->SetVariable((clip + ".txtSkillpoints.text").c_str(), NumberField(entry.score));
        view->SetVariable((clip + ".txtPlayed.text").c_str(), NumberField(entry.detail));
        if (own && entry.globalRank == ownRank)
        {
            m_item = static_cast<int32_t>(k) + kFirstLineItem;
            Highlight(m_item, true);
            ShowItemInfo(m_item);
            view->Invoke("UpdateLocalization", nullptr, 0);
        }
    }
    for (uint32_t k = shown; k < static_cast<uint32_t>(kPageSize); ++k)
    {
        const std::string clip = LineClip(static_cast<int32_t>(k) + 1);
        for (const char* field : {".txtRank.text", ".txtOnlineID.text", ".txtSkillpoints.text", ".txtPlayed.text"})
        {
            view->SetVariable((clip + field).c_str(), GFxValue(u""));
        }
    }
}

void ScoreboardsScreen::Highlight(int32_t item, bool on)
{
    if (item >= 0 && item < kFirstLineItem)
    {
        MenuButton& button = m_buttons[static_cast<uint32_t>(item)];
        button.SetMarked(on);
        button.Refresh(*Movie());
    }
    else if (item >= kFirstLineItem && item < kNoItem)
    {
        Movie()->InvokeText((LineClip(item - 5) + ".gotoAndStop").c_str(),
                            on ? "HighlightedNotSelected" : "NotHighlightedNotSelected");
    }
}

void ScoreboardsScreen::ShowItemInfo(int32_t item)
{
    SetInfoText(Movie(), BoardText(item >= 0 && item < kFirstLineItem ? kBoardInfo[item] : "$"));
}

void ScoreboardsScreen::SetButtonAvailable(int32_t index, bool available)
{
    MenuButton& button = m_buttons[static_cast<uint32_t>(index)];
    button.SetAvailable(available);
    button.Refresh(*Movie());
}

void ScoreboardsScreen::ActivateItem(int32_t item)
{
    // An item changes either the board or the view and keeps the other: on board 2 in view 0, item
    // 5 gives board 2 in view 1. Choosing what is already set plays no sound and loads nothing.
    const int32_t board = item >= 0 && item <= 3 ? item : m_board;
    const int32_t view = item == 4 ? 0 : item == 5 ? 1 : m_view;
    MenuView* movie = Movie();
    if (board != m_board)
    {
        PlayMenuScreenSound(kBoardSetOptionSound);
        // m_board still names the old board here, which is how its button is found; SelectBoard
        // replaces it only at the end.
        m_buttons[static_cast<uint32_t>(m_board)].SetSet(false);
        m_buttons[static_cast<uint32_t>(m_board)].Refresh(*movie);
        m_buttons[static_cast<uint32_t>(board)].SetSet(true);
        m_buttons[static_cast<uint32_t>(board)].Refresh(*movie);
    }
    if (view != m_view)
    {
        PlayMenuScreenSound(kBoardSetOptionSound);
        m_buttons[4].SetSet(view == 0);
        m_buttons[5].SetSet(view == 1);
        m_buttons[4].Refresh(*movie);
        m_buttons[5].Refresh(*movie);
    }
    if (board != m_board || view != m_view)
    {
        m_page = 0;
        // Stored before the call because SelectBoard takes only the board and reads the view from
        // the member.
        m_view = view;
        SelectBoard(board);
    }
}

void ScoreboardsScreen::OnButtonRolledOver(const String& clip)
{
    if (IsBoardClip(clip, "btnCircle"))
    {
        SetInfoText(Movie(), BoardText("Desc_Back"));
    }
    else if (IsBoardClip(clip, "btnSquare"))
    {
        SetInfoText(Movie(), BoardText("Desc_Top"));
    }
    else if (ButtonIndex(clip) != kNoItem)
    {
        ShowItemInfo(ButtonIndex(clip));
    }
}

void ScoreboardsScreen::OnButtonRolledOut(const String&)
{
    SetInfoText(Movie(), BoardText("$"));
}

void ScoreboardsScreen::OnButtonReleased(const String& clip)
{
    // In the error state every click except the dialog's btnRight is swallowed, including
    // btnCircle.
    if (m_state == kStateError)
    {
        if (IsBoardClip(clip, "btnRight"))
        {
            HideLargeDialog(Movie());
            GoBackTo(kScreenMyProgress);
        }
        return;
    }
    // Tested ahead of the busy check, so the player can back out during a download; Leave then
    // releases the block and the dialog.
    if (IsBoardClip(clip, "btnCircle"))
    {
        GoBackTo(kScreenMyProgress);
        return;
    }
    // While the busy dialog shows (and before the cache exists) the boards and pages stay.
    if (m_state != kStateShowing || m_cache.Get() == nullptr)
    {
        return;
    }
    if (IsBoardClip(clip, "ScrollUp"))
    {
        if (m_page > 0)
        {
            RequestPage(m_board, m_view, m_page - 1);
            PlayMenuScreenSound(kBoardSelectSound);
        }
    }
    else if (IsBoardClip(clip, "ScrollDown"))
    {
        // Uses the flag ShowPage last computed, so paging cannot run past the end it found.
        if (!m_lastPage)
        {
            RequestPage(m_board, m_view, m_page + 1);
            PlayMenuScreenSound(kBoardSelectSound);
        }
    }
    else if (IsBoardClip(clip, "btnSquare"))
    {
        if (m_page > 0)
        {
            RequestPage(m_board, m_view, 0);
            PlayMenuScreenSound(kBoardSelectSound);
        }
    }
    else if (ButtonIndex(clip) != kNoItem)
    {
        // The old highlight must go before m_item is overwritten, as the member is the only record
        // of which item is lit.
        Highlight(m_item, false);
        m_item = ButtonIndex(clip);
        ActivateItem(m_item);
    }
}
