#pragma once
// The four leaderboards by board index: the handles found so far, the finder, the download of
// entries with their players' names, and the score upload. Results arrive inside the platform's
// RunCallbacks; deleting a download or an upload cancels whatever it waits for. Main thread only.

#include "Core/OwnedPtr.h"
#include "Core/Timer.h"
#include "Core/Vector.h"
#include "Core/WideString.h"
#include "Platform/PlatformServices.h"
#include "net/DatagramConnection.h"

#include <cstdint>
#include <functional>

constexpr uint32_t kLeaderboardCount = 4;
// Board index 0 "Combined", 1 "2-Player", 2 "3-Player", 3 "4-Player"; null for any other.
const char* GetLeaderboardName(uint32_t board);

// Download kinds, as the platform numbers them.
constexpr int32_t kLeaderboardRequestGlobal = 0;
constexpr int32_t kLeaderboardRequestAroundUser = 1;
constexpr int32_t kLeaderboardRequestFriends = 2;
constexpr int32_t kLeaderboardUploadForceUpdate = 2;

// Status of a download or an upload.
constexpr int32_t kLeaderboardOk = 0;
constexpr int32_t kLeaderboardNotFound = 1;
constexpr int32_t kLeaderboardCallFailed = 2;

// One row of a board; the name may be empty until it is known.
struct ScoreboardEntry
{
    uint64_t user = 0;
    WideString name;
    int32_t globalRank = 0;
    int32_t score = 0;
    int32_t detail = 0; // games played
};

// The handles found so far, 0 for a board not found yet; kept by the online system for its life.
struct LeaderboardHandles
{
    uint64_t handles[kLeaderboardCount] = {};
};

// What the leaderboard objects work on.
struct LeaderboardContext
{
    PlatformServices* services = nullptr;
    LeaderboardHandles* handles = nullptr;
    StopwatchSource* stopwatches = nullptr;
};

class LeaderboardFinder
{
public:
    using Found = std::function<void(uint32_t board, uint64_t handle)>;
    // Reason 0: the platform holds no such board (or the find failed).
    using Failed = std::function<void(uint32_t board, uint8_t reason)>;

    explicit LeaderboardFinder(const LeaderboardContext& context) : m_context(context) {}
    ~LeaderboardFinder();
    LeaderboardFinder(const LeaderboardFinder&) = delete;
    LeaderboardFinder& operator=(const LeaderboardFinder&) = delete;

    // A handle already found answers before Find returns; a new find replaces one pending.
    void Find(uint32_t board, Found onFound, Failed onFailed);
    bool IsBusy() const { return m_call != 0; }

private:
    LeaderboardContext m_context;
    PlatformCall m_call = 0;
};

class LeaderboardDownload
{
public:
    // A name still unknown this long after the download shows as "Player" and the id's low 32 bits.
    static constexpr float kNameGiveUpSeconds = 5.0f;
    static constexpr float kNameRetrySeconds = 1.0f;

    explicit LeaderboardDownload(const LeaderboardContext& context);
    ~LeaderboardDownload();
    LeaderboardDownload(const LeaderboardDownload&) = delete;
    LeaderboardDownload& operator=(const LeaderboardDownload&) = delete;

    // Ranks firstRank … firstRank + count - 1.
    void RequestGlobal(uint32_t board, int32_t firstRank, int32_t count);
    // The local user's own entry only.
    void RequestAroundUser(uint32_t board);
    void RequestFriends(uint32_t board);
    void Update() {}

    // True once the last request ended without error and every entry has a name; entry 0's name is
    // always asked again, a second after the download, and a missing one once a second.
    bool ResolveNames();
    bool HasFailed() const { return m_status != kLeaderboardOk; }
    int32_t GetStatus() const { return m_status; }
    bool IsBusy() const { return m_busy; }
    uint64_t GetDataStamp() const { return 0; }
    int32_t GetBoardEntryCount() const { return m_boardEntryCount; }
    bool HasLocalEntry() const;
    // Callers check HasLocalEntry first; an empty entry when there is none.
    ScoreboardEntry GetFirstEntry() const;
    const Vector<ScoreboardEntry>& GetEntries() const { return m_entries; }

private:
    void Start(uint32_t board, int32_t kind, int32_t firstRank, int32_t count);
    void OnFound(uint64_t handle);
    void OnDownloaded(const PlatformEvent& event);
    void Fail(int32_t status);

    LeaderboardContext m_context;
    LeaderboardFinder m_finder;
    PlatformCall m_call = 0;
    int32_t m_state = 0; // 0 idle, 1 finding the board, 2 downloading
    bool m_busy = false;
    int32_t m_status = kLeaderboardOk;
    int32_t m_firstRank = 0;
    int32_t m_count = 0;
    int32_t m_kind = kLeaderboardRequestGlobal;
    int32_t m_boardEntryCount = 0;
    Vector<ScoreboardEntry> m_entries;
    // Paces the name lookups; the other times how long names have been missing.
    OwnedPtr<Timer> m_retry;
    OwnedPtr<Timer> m_age;
};

class LeaderboardRequest
{
public:
    // Starts the upload at once.
    LeaderboardRequest(const LeaderboardContext& context, uint32_t board, int32_t score, int32_t detail);
    ~LeaderboardRequest();
    LeaderboardRequest(const LeaderboardRequest&) = delete;
    LeaderboardRequest& operator=(const LeaderboardRequest&) = delete;

    void Update() {}
    bool HasSucceeded() const { return !m_busy && m_status == kLeaderboardOk; }
    bool HasFailed() const { return m_status != kLeaderboardOk; }
    int32_t GetStatus() const { return m_status; }
    int32_t GetGlobalRank() const { return m_globalRank; }
    int32_t GetScore() const { return m_score; }
    int32_t GetDetail() const { return m_detail; }

private:
    void OnFound(uint64_t handle);

    LeaderboardContext m_context;
    LeaderboardFinder m_finder;
    PlatformCall m_call = 0;
    bool m_busy = true;
    int32_t m_status = kLeaderboardOk;
    int32_t m_score = 0;
    int32_t m_detail = 0;
    int32_t m_globalRank = 0;
};
