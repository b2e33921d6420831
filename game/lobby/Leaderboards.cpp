/*
 * Finds, downloads and uploads leaderboards through asynchronous platform calls. Downloads and
 * uploads each own a LeaderboardFinder, which turns a board number into a platform handle and
 * caches it in the shared context, then continue in their OnFound. Progress is read by polling the
 * busy flag, state and status rather than through signals. After a download the owner keeps
 * calling ResolveNames until it returns true, because player names can arrive later than the
 * entries.
 */
#include "lobby/Leaderboards.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace
{
constexpr const char* kBoardNames[kLeaderboardCount] = {"Combined", "2-Player", "3-Player", "4-Player"};

// No answer reaches a call cancelled here.
void CancelCall(PlatformServices& services, PlatformCall& call)
{
    // Zero means no call is pending; resetting it makes a second cancel harmless.
    if (call != 0)
    {
        services.CancelCallResult(call);
        call = 0;
    }
}

WideString FallbackName(uint64_t user)
{
    char text[32];
    // Uses the low 32 bits of the id: 4294967301 gives "Player 5".
    std::snprintf(text, sizeof(text), "Player %" PRIu32, static_cast<uint32_t>(user & 0xFFFFFFFFu));
    return Utf8ToWide(String(text));
}
} // namespace

const char* GetLeaderboardName(uint32_t board)
{
    return board < kLeaderboardCount ? kBoardNames[board] : nullptr;
}

LeaderboardFinder::~LeaderboardFinder()
{
    CancelCall(*m_context.services, m_call);
}

// Either callback may run before Find returns: on a bad board, a cached handle or a call that
// could not start. Callers must have their own state ready beforehand. A new Find drops the
// pending one, whose callbacks are then not called.
void LeaderboardFinder::Find(uint32_t board, Found onFound, Failed onFailed)
{
    CancelCall(*m_context.services, m_call);
    if (board >= kLeaderboardCount)
    {
        onFailed(board, 0);
        return;
    }
    if (const uint64_t handle = m_context.handles->handles[board]; handle != 0)
    {
        onFound(board, handle);
        return;
    }
    const PlatformCall call = m_context.services->FindLeaderboard(kBoardNames[board]);
    if (call == 0)
    {
        onFailed(board, 0);
        return;
    }
    m_call = call;
    m_context.services->SetCallResult(call,
                                      [this, board, onFound = std::move(onFound),
                                       onFailed = std::move(onFailed)](const PlatformEvent& event)
                                      {
                                          // Cleared first, so a callback that starts another Find
                                          // does not cancel a call already answered.
                                          m_call = 0;
                                          if (event.result == 0 || event.board == 0)
                                          {
                                              onFailed(board, 0);
                                              return;
                                          }
                                          // Cached for whoever shares this context, so later finds
                                          // of the board skip the platform call. Failures are not
                                          // cached and are tried again.
                                          m_context.handles->handles[board] = event.board;
                                          onFound(board, event.board);
                                      });
}

LeaderboardDownload::LeaderboardDownload(const LeaderboardContext& context)
    : m_context(context), m_finder(context), m_retry(context.stopwatches->CreateStopwatch()),
      m_age(context.stopwatches->CreateStopwatch())
{
    // Both stopwatches stay stopped until a download leaves names missing.
    m_retry->SetRunning(false);
    m_age->SetRunning(false);
}

LeaderboardDownload::~LeaderboardDownload()
{
    CancelCall(*m_context.services, m_call);
}

void LeaderboardDownload::RequestGlobal(uint32_t board, int32_t firstRank, int32_t count)
{
    Start(board, kLeaderboardRequestGlobal, firstRank, count);
}

void LeaderboardDownload::RequestAroundUser(uint32_t board)
{
    Start(board, kLeaderboardRequestAroundUser, 0, 0);
}

void LeaderboardDownload::RequestFriends(uint32_t board)
{
    Start(board, kLeaderboardRequestFriends, 0, 0);
}

void LeaderboardDownload::Start(uint32_t board, int32_t kind, int32_t firstRank, int32_t count)
{
    // Drops a download under way; a pending find is dropped inside Find.
    CancelCall(*m_context.services, m_call);
    // The fields are set before Find, which may fail or go on to OnFound at once; setting them
    // afterwards would overwrite that outcome.
    m_busy = true;
    m_state = 1;
    m_status = kLeaderboardOk;
    m_kind = kind;
    m_firstRank = firstRank;
    m_count = count;
    m_finder.Find(
        board, [this](uint32_t, uint64_t handle) { OnFound(handle); },
        [this](uint32_t, uint8_t) { Fail(kLeaderboardNotFound); });
}

// Ends the request with the reason in m_status. The entries of an earlier download are not
// touched.
void LeaderboardDownload::Fail(int32_t status)
{
    m_busy = false;
    m_status = status;
    m_state = 0;
}

void LeaderboardDownload::OnFound(uint64_t handle)
{
    m_boardEntryCount = m_context.services->GetLeaderboardEntryCount(handle);
    // The last rank is inclusive: 10 entries from rank 11 end at 20. The other kinds pass 0 for
    // both bounds.
    const int32_t end = m_kind == kLeaderboardRequestGlobal ? m_firstRank + m_count - 1 : 0;
    const PlatformCall call = m_context.services->DownloadLeaderboardEntries(handle, m_kind, m_firstRank, end);
    if (call == 0)
    {
        Fail(kLeaderboardCallFailed);
        return;
    }
    m_call = call;
    m_state = 2;
    m_context.services->SetCallResult(call,
                                      [this, handle](const PlatformEvent& event)
                                      {
                                          m_call = 0;
                                          // The count the download came with is the newer.
                                          m_boardEntryCount = m_context.services->GetLeaderboardEntryCount(handle);
                                          OnDownloaded(event);
                                      });
}

void LeaderboardDownload::OnDownloaded(const PlatformEvent& event)
{
    m_busy = false;
    if (event.result == 0)
    {
        Fail(kLeaderboardCallFailed);
        return;
    }
    // Replaced only after a successful answer, so a failed download keeps the former entries.
    m_entries = Vector<ScoreboardEntry>();
    bool allNamed = true;
    for (uint32_t i = 0; i < event.count; ++i)
    {
        LeaderboardEntry read;
        int32_t detail = 0;
        if (!m_context.services->GetDownloadedLeaderboardEntry(event.entries, static_cast<int32_t>(i), read, &detail,
                                                               1))
        {
            // An entry that cannot be read is left out, so m_entries may be shorter than the
            // event's count.
            continue;
        }
        ScoreboardEntry entry;
        entry.user = read.user;
        // The first name is always asked again, a second later.
        if (i != 0)
        {
            entry.name = Utf8ToWide(m_context.services->GetFriendPersonaName(read.user));
        }
        allNamed = allNamed && !entry.name.IsEmpty();
        entry.globalRank = read.globalRank;
        entry.score = read.score;
        // The platform may return an entry without a detail; it then counts as 0.
        entry.detail = read.detailCount > 0 ? detail : 0;
        m_entries.PushBack(entry);
    }
    if (m_entries.IsEmpty() || allNamed)
    {
        m_retry->SetRunning(false);
        m_age->SetRunning(false);
    }
    else
    {
        // Two clocks start together: m_retry is reset after each failed attempt and spaces them
        // out, while m_age runs on and bounds the whole wait.
        m_retry->SetTime(0.0f);
        m_retry->SetRunning(true);
        m_age->SetTime(0.0f);
        m_age->SetRunning(true);
    }
    m_status = kLeaderboardOk;
    m_state = 0;
}

// Meant to be called repeatedly, as each call also ticks the stopwatches. True means that the
// download succeeded and its entries have names, which holds at once for an empty list; false
// means still waiting or failed.
bool LeaderboardDownload::ResolveNames()
{
    if (m_busy)
    {
        return false;
    }
    m_retry->Tick();
    m_age->Tick();
    if (m_status != kLeaderboardOk)
    {
        return false;
    }
    if (m_retry->IsRunning() && m_retry->GetTime() < kNameRetrySeconds)
    {
        return false;
    }
    // Past the last retry, a name the platform still lacks is given up, so the screen stops waiting.
    const bool giveUp = m_age->IsRunning() && m_age->GetTime() >= kNameGiveUpSeconds;
    for (ScoreboardEntry& entry : m_entries)
    {
        if (!entry.name.IsEmpty())
        {
            continue;
        }
        entry.name = Utf8ToWide(m_context.services->GetFriendPersonaName(entry.user));
        if (entry.name.IsEmpty() && giveUp)
        {
            entry.name = FallbackName(entry.user);
        }
        if (entry.name.IsEmpty())
        {
            // Stops at the first name still missing and waits another interval. Names found so far
            // are kept, so the next attempt resumes at this entry.
            m_retry->SetTime(0.0f);
            return false;
        }
    }
    m_retry->SetRunning(false);
    m_age->SetRunning(false);
    return true;
}

bool LeaderboardDownload::HasLocalEntry() const
{
    return m_kind == kLeaderboardRequestAroundUser && !m_entries.IsEmpty();
}

// An empty list gives a default entry, so callers need not check first.
ScoreboardEntry LeaderboardDownload::GetFirstEntry() const
{
    return m_entries.IsEmpty() ? ScoreboardEntry() : m_entries[0];
}

LeaderboardRequest::LeaderboardRequest(const LeaderboardContext& context, uint32_t board, int32_t score,
                                       int32_t detail)
    : m_context(context), m_finder(context), m_score(score), m_detail(detail)
{
    // The upload starts on construction. Find comes in the body, after the members are
    // initialised, because a cached handle calls OnFound immediately and that reads the score and
    // detail.
    m_finder.Find(
        board, [this](uint32_t, uint64_t handle) { OnFound(handle); },
        [this](uint32_t, uint8_t)
        {
            m_busy = false;
            m_status = kLeaderboardNotFound;
        });
}

LeaderboardRequest::~LeaderboardRequest()
{
    // Covers the upload; a find still pending is cancelled by m_finder's own destructor.
    CancelCall(*m_context.services, m_call);
}

void LeaderboardRequest::OnFound(uint64_t handle)
{
    // Force update stores this score even when the player's earlier one was better. The detail
    // goes along as an array of one.
    const PlatformCall call =
        m_context.services->UploadLeaderboardScore(handle, kLeaderboardUploadForceUpdate, m_score, &m_detail, 1);
    if (call == 0)
    {
        m_busy = false;
        m_status = kLeaderboardCallFailed;
        return;
    }
    m_call = call;
    m_context.services->SetCallResult(call,
                                      [this](const PlatformEvent& event)
                                      {
                                          m_call = 0;
                                          m_busy = false;
                                          if (event.result == 0)
                                          {
                                              m_status = kLeaderboardCallFailed;
                                              return;
                                          }
                                          // The rank is valid only once the status is OK; a failed
                                          // upload leaves it unchanged.
                                          m_globalRank = event.globalRank;
                                          m_status = kLeaderboardOk;
                                      });
}
