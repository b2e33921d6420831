#pragma once
// What the lobby service keeps across runs, behind one interface so that every back end runs the
// same table of cases: users and their keys, their achievements, and the leaderboards.
// Called from one thread at a time (the service's store worker); a back end may be shared with other
// processes through its own locking.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

constexpr int32_t kLeaderboardGlobal = 0;
constexpr int32_t kLeaderboardAroundUser = 1;
constexpr int32_t kLeaderboardFriends = 2;
constexpr int32_t kUploadKeepBest = 1;
constexpr int32_t kUploadForceUpdate = 2;

struct StoredEntry
{
    uint64_t user = 0;
    int32_t globalRank = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
    std::string name;
};

// A player's rating on one board size (two, three, four players), as the service keeps it; a user
// never rated holds the defaults.
struct StoredRating
{
    uint16_t points = 1000;
    uint8_t certainty = 80;
    int32_t games = 0;
    bool operator==(const StoredRating&) const = default;
};
constexpr size_t kRatedBoardSizes = 3;
struct StoredRatings
{
    StoredRating sizes[kRatedBoardSizes];
    bool operator==(const StoredRatings&) const = default;
};
// A score a rated match sets (forced) on one board.
struct RatedScore
{
    uint64_t board = 0;
    uint64_t user = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
};
// Given the players' ratings as stored, changes them and names the scores to set; false writes
// nothing. May run more than once when the store runs its transaction again.
using RatingChange = std::function<bool(std::map<uint64_t, StoredRatings>& ratings, std::vector<RatedScore>& scores)>;

class LobbyStore
{
public:
    enum class Binding
    {
        Bound,    // the id's first log-in: the key is now its own
        Matches,  // the key the id was bound to
        Refused,  // another key holds the id
        Failed,   // the store could not answer
        Unbound   // no key holds the id, and none was to be bound: nothing written
    };

    virtual ~LobbyStore() = default;

    // Binds the key to the id at its first log-in (unless mayBind is false) and keeps the user's name
    // for the boards and when it was last seen.
    virtual Binding BindKey(uint64_t user, const uint8_t (&key)[32], const std::string& name, bool mayBind) = 0;
    Binding BindKey(uint64_t user, const uint8_t (&key)[32], const std::string& name)
    {
        return BindKey(user, key, name, true);
    }
    // Removes the users last seen before seenBefore (seconds since 1970) who hold nothing: no
    // achievement, score or rating. The number removed; -1 when the store failed.
    virtual int64_t PurgeUnusedUsers(int64_t seenBefore) = 0;
    virtual bool LoadAchievements(uint64_t user, std::set<std::string>& names) = 0;
    virtual bool StoreAchievements(uint64_t user, const std::set<std::string>& names) = 0;

    // 0 for a board the store does not hold.
    virtual uint64_t FindBoard(const std::string& name) = 0;
    virtual bool AddBoard(const std::string& name) = 0;
    virtual int32_t CountEntries(uint64_t board) = 0;
    // Keep best changes nothing unless the score is higher; the rank after the upload goes to rank.
    virtual bool UploadScore(uint64_t board, uint64_t user, int32_t method, int32_t score,
                             const std::vector<int32_t>& details, int32_t& rank) = 0;
    // Global: ranks start to end (1 the best); around the user: ranks relative to the user's own
    // (0 to 0 is the user's entry); friends: the user's own entry. Ties rank the earlier update first.
    virtual bool Download(uint64_t board, int32_t request, int32_t start, int32_t end, uint64_t user,
                          std::vector<StoredEntry>& entries) = 0;

    // In one transaction: reads the users' ratings, locked against every other match's update, runs
    // change over them and writes the ratings and scores it leaves.
    virtual bool ApplyMatchRatings(const std::vector<uint64_t>& users, const RatingChange& change) = 0;
    virtual bool LoadRatings(uint64_t user, StoredRatings& ratings) = 0;

    // Transactions run again after a serialisation failure or deadlock; read from any thread.
    virtual uint64_t GetRetryCount() const { return 0; }
};

// What every back end shares. The rows of a download (a request, its range and, around the user,
// the user's rank, 0 for none) as an offset into the ranking and a count, at most kMaxDownloadRows;
// false for an unknown request.
// A scoreboard window: the service sends it kMaxLeaderboardEntries to a message.
constexpr int64_t kMaxDownloadRows = 1000;
bool DownloadRows(int32_t request, int32_t start, int32_t end, int32_t userRank, int64_t& offset, int64_t& count);
// An entry's details as stored: each 32-bit value in 4 bytes, the least significant first.
std::string PackScoreDetails(const std::vector<int32_t>& details);
std::vector<int32_t> UnpackScoreDetails(const void* data, size_t size);

// The one rule for the text every back end keeps or looks up: valid UTF-8 without control characters
// (NUL among them), at most kMaxLobbyValueSize bytes. A user's name that breaks it is kept as no name, as the service's door makes it;
// a board or achievement name that breaks it is refused (not found, not stored) without asking the
// database, so that no back end stores what another refuses.
bool IsStorableText(const std::string& text);
std::string StorableName(const std::string& name);

// The SQLite back end: path is the database file. Null, with error said, when the file cannot be
// opened or holds a newer schema than this program knows.
std::unique_ptr<LobbyStore> OpenSqliteLobbyStore(const std::string& path, std::string& error);

// The PostgreSQL back end, shared by several service nodes: the connection comes from libpq's
// environment (PGHOST, PGPASSFILE, ...) completed by settings, a connection string ("" for none).
// The schema is migrated at the open. Null, with error said, when the database cannot be reached or
// holds a newer schema. A connection lost later is opened again, with back-off, at a later call.
std::unique_ptr<LobbyStore> OpenPostgresLobbyStore(const std::string& settings, std::string& error);
