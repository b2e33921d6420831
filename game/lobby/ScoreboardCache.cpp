/*
 * Turns one leaderboard download at a time into numbered pages kept per board and view. A request
 * records its target in m_board and m_view and sets the state; Update polls the download and files
 * the result under that target. The lookups read the cache alone and never start a download, so a
 * page has to be requested and Update run to kReady before its rows can be found.
 */
#include "lobby/ScoreboardCache.h"

#include <algorithm>

// The page size is a divisor below, so it is kept at 1 or more.
ScoreboardCache::ScoreboardCache(int32_t pageSize, int32_t window, LeaderboardDownload* download)
    : m_pageSize(std::max(pageSize, 1)), m_window(window), m_download(download)
{
}

uint32_t ScoreboardCache::CacheIndex(uint32_t board, uint32_t view)
{
    if (view > 1)
    {
        return 0;
    }
    // The views lie in blocks of four: board 2 of the friends view is 1 * 4 + 2 = 6. A board above
    // 3 falls back to board 0 of its view.
    return view * 4 + (board < 4 ? board : 0);
}

void ScoreboardCache::RequestLocalEntry(uint32_t board)
{
    m_download->RequestAroundUser(board);
    m_board = board;
    m_view = 0;
    m_state = kLocalEntryRequested;
}

void ScoreboardCache::RequestPage(uint32_t board, uint32_t view, int32_t page)
{
    int32_t first = 0;
    if (view == 1)
    {
        m_download->RequestFriends(board);
    }
    else
    {
        // Puts the page in the middle of the window, clamped at the top. With pages of 10 and a
        // window of 100, half is 5: page 7 starts the download at page 2, rank 21, while pages up
        // to 5 start it at rank 1.
        const int32_t half = m_window / m_pageSize / 2;
        first = half < page + 1 ? page - half : 0;
        m_download->RequestGlobal(board, m_pageSize * first + 1, m_window);
    }
    m_board = board;
    m_view = view;
    m_state = kPageRequested;
    if (first != 0)
    {
        return;
    }
    // A placeholder page 0 until the download arrives.
    BoardCache& cache = m_caches[CacheIndex(board, view)];
    if (FindPage(board, view, 0) == nullptr)
    {
        cache.pages.push_back(Page());
    }
}

void ScoreboardCache::StorePages()
{
    BoardCache& cache = m_caches[CacheIndex(m_board, m_view)];
    const Vector<ScoreboardEntry>& entries = m_download->GetEntries();
    cache.total = entries.IsEmpty() ? 0 : m_download->GetBoardEntryCount();
    if (entries.IsEmpty())
    {
        return;
    }
    // Global pages are numbered by rank: a first rank of 21 with pages of 10 gives 2. Friends'
    // global ranks can have gaps, so their pages count from 0.
    const int32_t first = m_view == 1 ? 0 : entries[0].globalRank / m_pageSize;
    if (m_view == 1 || first == 0)
    {
        // FindPage returns the first page of a number, so a placeholder left here would hide the
        // downloaded page 0.
        const auto placeholder =
            std::find_if(cache.pages.begin(), cache.pages.end(), [](const Page& page) { return page.number == 0; });
        if (placeholder != cache.pages.end())
        {
            cache.pages.erase(placeholder);
        }
    }
    for (size_t at = 0; at < entries.Size(); at += static_cast<size_t>(m_pageSize))
    {
        Page page;
        page.number = first + static_cast<int32_t>(at / static_cast<size_t>(m_pageSize));
        for (size_t i = at; i < entries.Size() && i < at + static_cast<size_t>(m_pageSize); ++i)
        {
            page.entries.PushBack(entries[i]);
        }
        cache.pages.push_back(page);
    }
}

void ScoreboardCache::Update()
{
    if (m_state != kLocalEntryRequested && m_state != kPageRequested)
    {
        return;
    }
    if (!m_download->ResolveNames())
    {
        // Without a failure the download counts as still running: the state stays and the next
        // Update asks again.
        if (m_download->HasFailed())
        {
            m_state = kFailed;
        }
        return;
    }
    if (m_state == kLocalEntryRequested)
    {
        BoardCache& cache = m_caches[CacheIndex(m_board, 0)];
        if (m_download->HasLocalEntry())
        {
            cache.local = m_download->GetFirstEntry();
            cache.localState = kLocalPresent;
        }
        else
        {
            cache.localState = kLocalNoEntry;
        }
    }
    else
    {
        StorePages();
    }
    m_state = kReady;
}

// The pointer leads into the page vector and holds only until pages are next added or erased.
const ScoreboardCache::Page* ScoreboardCache::FindPage(uint32_t board, uint32_t view, int32_t page) const
{
    for (const Page& stored : m_caches[CacheIndex(board, view)].pages)
    {
        if (stored.number == page)
        {
            return &stored;
        }
    }
    return nullptr;
}

bool ScoreboardCache::HasPage(uint32_t board, uint32_t view, int32_t page) const
{
    return FindPage(board, view, page) != nullptr;
}

Vector<ScoreboardEntry> ScoreboardCache::GetPage(uint32_t board, uint32_t view, int32_t page, int32_t& total) const
{
    const Page* found = FindPage(board, view, page);
    if (found == nullptr)
    {
        return Vector<ScoreboardEntry>();
    }
    total = m_caches[CacheIndex(board, view)].total;
    return found->entries;
}

int32_t ScoreboardCache::GetLocalEntryState(uint32_t board) const
{
    return m_caches[CacheIndex(board, 0)].localState;
}

ScoreboardEntry ScoreboardCache::GetLocalEntry(uint32_t board) const
{
    return m_caches[CacheIndex(board, 0)].local;
}

int32_t ScoreboardCache::GetLocalPage(uint32_t board, uint32_t view) const
{
    const int32_t rank = GetLocalEntry(board).globalRank;
    if (view != 1)
    {
        // The rank is the service's word: one below 1 is on no page but the first.
        return rank < 1 ? 0 : (rank - 1) / m_pageSize;
    }
    const std::vector<Page>& pages = m_caches[CacheIndex(board, 1)].pages;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const Vector<ScoreboardEntry>& entries = pages[i].entries;
        // Relies on entries in ascending rank: a page running from rank 5 to rank 90 is taken to
        // hold local rank 40.
        if (!entries.IsEmpty() && entries[0].globalRank <= rank && entries[entries.Size() - 1].globalRank >= rank)
        {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}
