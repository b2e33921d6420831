#pragma once
// The leaderboard rows the scoreboards screen shows, page by page, so that paging back and forth
// does not download again: four boards (0 combined, 1 … 3 the two- to four-player boards) in two
// views (0 all players, 1 friends), the local player's own entry of each board, and one download at
// a time. The screen starts requests and calls Update every frame.

#include "Core/OwnedPtr.h"
#include "Core/Vector.h"
#include "lobby/Leaderboards.h"

#include <cstdint>
#include <vector>

class ScoreboardCache
{
public:
    enum State : int32_t
    {
        kLocalEntryRequested = 0,
        kPageRequested = 1,
        kReady = 2,
        kFailed = 3
    };
    enum LocalEntryState : int32_t
    {
        kLocalNotRequested = 0,
        kLocalNoEntry = 1,
        kLocalPresent = 2
    };

    // Owns the download.
    ScoreboardCache(int32_t pageSize, int32_t window, LeaderboardDownload* download);

    void RequestLocalEntry(uint32_t board);
    // All players: a window of ranks around the page, from the top while the page is near it; friends:
    // the whole view.
    void RequestPage(uint32_t board, uint32_t view, int32_t page);
    void Update();
    bool IsReady() const { return m_state == kReady; }
    bool HasFailed() const { return m_state == kFailed; }
    int32_t GetState() const { return m_state; }

    bool HasPage(uint32_t board, uint32_t view, int32_t page) const;
    // The first stored page of that number, with the board's total; empty and total unchanged when
    // there is none.
    Vector<ScoreboardEntry> GetPage(uint32_t board, uint32_t view, int32_t page, int32_t& total) const;
    int32_t GetLocalEntryState(uint32_t board) const;
    ScoreboardEntry GetLocalEntry(uint32_t board) const;
    // The page holding the local entry: by its rank for all players, by position among the friends
    // pages (0 when none holds it). Callers check the local entry state first.
    int32_t GetLocalPage(uint32_t board, uint32_t view) const;

private:
    struct Page
    {
        int32_t number = 0;
        Vector<ScoreboardEntry> entries;
    };
    struct BoardCache
    {
        std::vector<Page> pages;
        int32_t total = 0;
        int32_t localState = kLocalNotRequested;
        ScoreboardEntry local;
    };

    static uint32_t CacheIndex(uint32_t board, uint32_t view);
    const Page* FindPage(uint32_t board, uint32_t view, int32_t page) const;
    void StorePages();

    int32_t m_pageSize;
    int32_t m_window;
    OwnedPtr<LeaderboardDownload> m_download;
    int32_t m_state = kReady;
    uint32_t m_board = 0;
    uint32_t m_view = 0;
    BoardCache m_caches[8];
};
