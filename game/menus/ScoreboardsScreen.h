#pragma once
// The four leaderboards for all players or the player's own entry, ten rows a page, opening on
// the player's own page with the own row highlighted. A ranked result still waiting is settled
// first, so the boards include it; no report runs during an online match.

#include "Core/OwnedPtr.h"
#include "Core/Vector.h"
#include "menus/MenuScreens.h"
#include "ui/ButtonEventHandler.h"

#include <cstdint>

class RankingReport;
class ScoreboardCache;

class ScoreboardsScreen final : public MenuScreen
{
public:
    enum State : int32_t
    {
        kStateError = 0,
        kStateConstructed = 1,
        kStateEntering = 2,
        kStateWaitingForOwnEntry = 3,
        kStateWaitingForPage = 4,
        kStateShowing = 6,
        kStateReporting = 7,
    };
    static constexpr int32_t kNoItem = 16;
    static constexpr int32_t kPageSize = 10;
    static constexpr int32_t kWindow = 1000;

    explicit ScoreboardsScreen(Game& game);
    ~ScoreboardsScreen() override;
    void Enter() override;
    void Leave() override;
    void Update() override;

    // 0 to 5 for the board and view buttons; kNoItem for any other clip.
    static int32_t ButtonIndex(const String& clip);
    int32_t GetState() const { return m_state; }
    int32_t GetBoard() const { return m_board; }
    int32_t GetView() const { return m_view; }
    int32_t GetPage() const { return m_page; }
    // 0 to 5 a button, 6 to 15 score lines 1 to 10.
    int32_t GetHighlightedItem() const { return m_item; }
    bool IsLastPage() const { return m_lastPage; }
    bool IsReporting() const { return m_report.Get() != nullptr; }

private:
    void Start();
    void SelectBoard(int32_t board);
    void RequestPage(int32_t board, int32_t view, int32_t page);
    void ShowPage();
    void GoToOwnPage();
    void DownloadFailed();
    void Highlight(int32_t item, bool on);
    void ShowItemInfo(int32_t item);
    void ActivateItem(int32_t item);
    void SetButtonAvailable(int32_t index, bool available);
    void OnButtonRolledOver(const String& clip);
    void OnButtonRolledOut(const String& clip);
    void OnButtonReleased(const String& clip);

    Vector<MenuButton> m_buttons;
    int32_t m_state = kStateConstructed;
    int32_t m_view = 0;
    int32_t m_board = 1;
    int32_t m_item = 0;
    int32_t m_page = 0;
    int32_t m_localPage = 0;
    bool m_lastPage = true;
    OwnedPtr<ScoreboardCache> m_cache;
    OwnedPtr<RankingReport> m_report;
};
