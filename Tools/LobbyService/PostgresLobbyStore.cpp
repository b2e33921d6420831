/*
 * Keeps the lobby's users, achievements, score boards and player ratings in PostgreSQL behind the
 * LobbyStore interface. OpenPostgresLobbyStore connects, migrates the schema and prepares the
 * statements, in that order because preparing needs the tables, then hands the connection to the
 * store. From there a call turns its arguments into binary parameters, goes through Run, which
 * first makes sure of a connection, and decodes the PgResult that comes back. Changes of several
 * statements go through Transact, which retries conflicts between nodes. The connection and its
 * back-off state have no lock, so calls on one store must not overlap.
 */
#include "LobbyService/LobbyStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
// Each migration brings the schema from the version before it to its own; a node runs those past
// the stored version and refuses a stored version newer than the last.
const char* const kMigrations[] = {
    "CREATE TABLE users(id BIGINT PRIMARY KEY, key BYTEA NOT NULL, name TEXT NOT NULL);"
    "CREATE TABLE achievements(\"user\" BIGINT NOT NULL, name TEXT NOT NULL, PRIMARY KEY(\"user\", name));"
    "CREATE TABLE boards(id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    // Ties rank by the order of their updates across every node.
    "CREATE SEQUENCE entry_stamps;"
    "CREATE TABLE entries(board BIGINT NOT NULL, \"user\" BIGINT NOT NULL, score INTEGER NOT NULL,"
    " details BYTEA NOT NULL, stamp BIGINT NOT NULL, PRIMARY KEY(board, \"user\"));"
    "CREATE INDEX entries_rank ON entries(board, score DESC, stamp);",
    // The service's own ratings of its players, one row a board size they were rated on.
    "CREATE TABLE ratings(\"user\" BIGINT NOT NULL, size INTEGER NOT NULL, points INTEGER NOT NULL,"
    " certainty INTEGER NOT NULL, games INTEGER NOT NULL, PRIMARY KEY(\"user\", size));",
    // When each user last logged in (seconds since 1970), so that identities never used again can be
    // removed; users from before it count as seen at the migration.
    "ALTER TABLE users ADD COLUMN seen BIGINT NOT NULL DEFAULT 0;"
    "UPDATE users SET seen = CAST(EXTRACT(EPOCH FROM now()) AS BIGINT);",
};
// Version n is reached by kMigrations[n - 1], so three entries make this 3. A new entry goes at
// the end: editing one that a database has already run changes nothing there, as PgMigrate starts
// after the stored version.
constexpr int kPgSchemaVersion = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
// Taken by every node for its migrations, so that nodes starting together migrate once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7306101481203220833)";

// Object ids of PostgreSQL's built-in types, which need no lookup. They must agree with the widths
// PgParameter writes: 8 bytes for kInt8, 4 for kInt4.
constexpr Oid kInt8 = 20;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kBytea = 17;
// Counted after the first run, so a transaction body runs at most four times.
constexpr int kMaxRetries = 3;

// The types stand in the order of $1, $2 and so on, and their number is the parameter count given
// to PQprepare. Run finds a statement by its name, so a name changes together with its callers.
struct PgPrepared
{
    const char* name;
    const char* sql;
    std::vector<Oid> types;
};

// Every statement, prepared on each connection; requests reach SQL only as bound parameters.
const std::vector<PgPrepared>& PgStatements()
{
    // Some statements lean on each other. The rank query counts entries with a higher score, or
    // the same score and a lower stamp, which is the order download sorts by: 500 with stamp 3,
    // 500 with stamp 7 and 400 rank 1, 2 and 3. An upload that replaces a row takes a new stamp,
    // so whoever reaches a score later stands behind those who have it. The LEFT JOIN in download
    // still lists an entry without a user row, under an empty name.
    static const std::vector<PgPrepared> statements = {
        {"bind",
         "INSERT INTO users(id, key, name, seen) VALUES($1, $2, $3, $4) ON CONFLICT(id) DO NOTHING",
         {kInt8, kBytea, kText, kInt8}},
        {"key", "SELECT key FROM users WHERE id = $1", {kInt8}},
        {"rename", "UPDATE users SET name = $2, seen = $3 WHERE id = $1", {kInt8, kText, kInt8}},
        {"purge",
         "DELETE FROM users WHERE seen < $1"
         " AND NOT EXISTS(SELECT 1 FROM achievements a WHERE a.\"user\" = users.id)"
         " AND NOT EXISTS(SELECT 1 FROM entries e WHERE e.\"user\" = users.id)"
         " AND NOT EXISTS(SELECT 1 FROM ratings r WHERE r.\"user\" = users.id)",
         {kInt8}},
        {"achievements", "SELECT name FROM achievements WHERE \"user\" = $1", {kInt8}},
        {"clear", "DELETE FROM achievements WHERE \"user\" = $1", {kInt8}},
        {"achieve",
         "INSERT INTO achievements(\"user\", name) VALUES($1, $2) ON CONFLICT DO NOTHING",
         {kInt8, kText}},
        {"board", "SELECT id FROM boards WHERE name = $1", {kText}},
        {"add board", "INSERT INTO boards(name) VALUES($1) ON CONFLICT(name) DO NOTHING", {kText}},
        {"count", "SELECT COUNT(*) FROM entries WHERE board = $1", {kInt8}},
        // $3: 1 keeps the best, 2 forces the update.
        {"upload",
         "INSERT INTO entries(board, \"user\", score, details, stamp) VALUES($1, $2, $4, $5, "
         "nextval('entry_stamps'))"
         " ON CONFLICT(board, \"user\") DO UPDATE SET score = excluded.score, details = excluded.details,"
         " stamp = excluded.stamp WHERE $3 = 2 OR excluded.score > entries.score",
         {kInt8, kInt8, kInt4, kInt4, kBytea}},
        {"rank",
         "SELECT 1 + (SELECT COUNT(*) FROM entries o WHERE o.board = e.board AND"
         " (o.score > e.score OR (o.score = e.score AND o.stamp < e.stamp)))"
         " FROM entries e WHERE e.board = $1 AND e.\"user\" = $2",
         {kInt8, kInt8}},
        {"rating row",
         "INSERT INTO ratings(\"user\", size, points, certainty, games) VALUES($1, $2, $3, $4, $5)"
         " ON CONFLICT(\"user\", size) DO NOTHING",
         {kInt8, kInt4, kInt4, kInt4, kInt4}},
        {"ratings", "SELECT size, points, certainty, games FROM ratings WHERE \"user\" = $1", {kInt8}},
        // Held until the match's update commits: another match of the player waits and reads its result.
        {"lock ratings",
         "SELECT size, points, certainty, games FROM ratings WHERE \"user\" = $1 ORDER BY size FOR UPDATE",
         {kInt8}},
        {"put rating",
         "UPDATE ratings SET points = $3, certainty = $4, games = $5 WHERE \"user\" = $1 AND size = $2",
         {kInt8, kInt4, kInt4, kInt4, kInt4}},
        {"download",
         "SELECT e.\"user\", e.score, e.details, COALESCE(u.name, '') FROM entries e"
         " LEFT JOIN users u ON u.id = e.\"user\" WHERE e.board = $1"
         " ORDER BY e.score DESC, e.stamp ASC LIMIT $2 OFFSET $3",
         {kInt8, kInt8, kInt8}},
    };
    return statements;
}

// One parameter in binary form.
class PgParameter
{
public:
    // Most significant byte first, as PostgreSQL's binary format wants: 258 becomes six zero
    // bytes, then 1 and 2. An id above the signed range keeps its bits, is negative in the
    // database and comes back unchanged through the cast after Integer.
    static PgParameter Int8(uint64_t value)
    {
        PgParameter p;
        for (int i = 7; i >= 0; --i)
            p.m_bytes.push_back(static_cast<char>(value >> (8 * i)));
        return p;
    }
    // Shifted as unsigned, so a negative value gives its two's complement bytes: -2 is sent as FF
    // FF FF FE.
    static PgParameter Int4(int32_t value)
    {
        PgParameter p;
        for (int i = 3; i >= 0; --i)
            p.m_bytes.push_back(static_cast<char>(static_cast<uint32_t>(value) >> (8 * i)));
        return p;
    }
    // Serves text as well as bytea, since text in binary form is its bytes without a terminator.
    // The size travels along, so zero bytes in a key survive.
    static PgParameter Bytes(const void* data, size_t size)
    {
        PgParameter p;
        p.m_bytes.assign(static_cast<const char*>(data), size);
        return p;
    }
    const std::string& Get() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A result, cleared at the end.
class PgResult
{
public:
    explicit PgResult(PGresult* result = nullptr) : m_result(result) {}
    ~PgResult() { PQclear(m_result); }
    PgResult(PgResult&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    // Swaps, so the result held before is freed by the other object's destructor; in last =
    // Run(...) that is at the end of the statement.
    PgResult& operator=(PgResult&& other) noexcept
    {
        std::swap(m_result, other.m_result);
        return *this;
    }
    PGresult* Get() const { return m_result; }
    // A null result, which Run returns without a connection, counts as a failure. A query that
    // matched no row is still Ok.
    bool Ok() const
    {
        const ExecStatusType status = PQresultStatus(m_result);
        return m_result != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
    }
    // Empty when there is no result or no state in it, which Transact does not retry.
    std::string State() const
    {
        const char* state = m_result != nullptr ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        return state != nullptr ? state : "";
    }
    // 0 for a failure as well as for no match, so callers that must tell them apart also ask Ok.
    int Rows() const { return Ok() ? PQntuples(m_result) : 0; }
    // PQcmdTuples gives the count as text, empty for commands that have none. After an INSERT with
    // ON CONFLICT DO NOTHING, 0 means that the row was already there.
    int Changed() const
    {
        const char* text = m_result != nullptr ? PQcmdTuples(m_result) : nullptr;
        return text != nullptr && *text != '\0' ? std::atoi(text) : 0;
    }
    std::string Bytes(int row, int column) const
    {
        return std::string(PQgetvalue(m_result, row, column),
                           static_cast<size_t>(PQgetlength(m_result, row, column)));
    }
    // A big-endian integer of 2, 4 or 8 bytes.
    int64_t Integer(int row, int column) const
    {
        const std::string bytes = Bytes(row, column);
        uint64_t value = 0;
        for (char byte : bytes)
            value = (value << 8) | static_cast<uint8_t>(byte);
        const unsigned bits = static_cast<unsigned>(bytes.size()) * 8;
        // Extends the sign of shorter integers: FF FF FF FE is 4294967294 so far, its top bit is
        // set, and filling the upper 32 bits makes it -2. Eight bytes are complete, and a shift by
        // 64 would be undefined; an empty value stays 0.
        if (bits > 0 && bits < 64 && (value >> (bits - 1)) != 0)
            value |= ~uint64_t(0) << bits;
        return static_cast<int64_t>(value);
    }

private:
    PGresult* m_result;
};

// Steady time, so that setting the system clock neither stretches nor cuts the back-off.
uint64_t PgSteadyMilliseconds()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Opens a connection from libpq's environment and the settings given; a blocked network gives up
// rather than holding the store's worker for ever.
PGconn* PgConnect(const std::string& settings)
{
    const char* keys[] = {"dbname",
                          "connect_timeout",
                          "tcp_user_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          nullptr};
    // Matched to the keys by position, both lists ending in null. The settings come first and
    // libpq lets a later keyword win, so these timeouts hold even if the connection string names
    // its own. The connect timeout is in seconds, tcp_user_timeout in milliseconds.
    const char* values[] = {settings.c_str(), "5", "10000", "5", "2", "3", nullptr};
    // expand_dbname: the settings may be a connection string; the environment fills what they lack.
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    // The server's notices (a table that exists already) are not the service's to log.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return connection;
}

// libpq returns a null connection when it cannot allocate one. Its messages end in a line break,
// which is trimmed so that the text can stand inside another message.
std::string PgErrorOf(PGconn* connection)
{
    std::string text = connection != nullptr ? PQerrorMessage(connection) : "out of memory";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Owns its connection, which must arrive migrated and prepared. The pointer is null after a failed
// reconnect; a later connection is prepared again but not migrated.
class PostgresLobbyStore : public LobbyStore
{
public:
    PostgresLobbyStore(std::string settings, PGconn* connection)
        : m_settings(std::move(settings)), m_connection(connection)
    {
    }
    ~PostgresLobbyStore() override { PQfinish(m_connection); }

    using LobbyStore::BindKey;
    // Lets the database settle a race: the insert does nothing when the id exists, so of several
    // log-ins arriving together one sees a changed row and gets Bound. The others compare their
    // key with the stored one. A match rewrites the name and the time last seen, which puts off
    // PurgeUnusedUsers; a refused key changes nothing.
    Binding BindKey(uint64_t user, const uint8_t (&key)[32], const std::string& given, bool mayBind) override
    {
        const std::string name = StorableName(given);
        const PgParameter id = PgParameter::Int8(user);
        const PgParameter now = PgParameter::Int8(static_cast<uint64_t>(std::time(nullptr)));
        if (mayBind)
        {
            PgResult bound =
                Run("bind", {id, PgParameter::Bytes(key, 32), PgParameter::Bytes(name.data(), name.size()), now});
            if (!bound.Ok())
                return Binding::Failed;
            if (bound.Changed() == 1)
                return Binding::Bound;
        }
        // Another log-in bound it first, here or on another node: its key is the one.
        PgResult held = Run("key", {id});
        if (held.Ok() && held.Rows() == 0 && !mayBind)
            return Binding::Unbound;
        // Rows is 0 after a failed query too. With mayBind this also covers a row that was removed
        // between the insert and this read.
        if (held.Rows() != 1)
            return Binding::Failed;
        const std::string bytes = held.Bytes(0, 0);
        // The length is compared first because memcmp reads 32 bytes of whatever was stored.
        if (bytes.size() != 32 || std::memcmp(bytes.data(), key, 32) != 0)
            return Binding::Refused;
        return Run("rename", {id, PgParameter::Bytes(name.data(), name.size()), now}).Ok() ? Binding::Matches
                                                                                           : Binding::Failed;
    }

    // One DELETE tests both the time last seen and that the user has no achievements, entries or
    // ratings. Gives the number removed, which may be 0, or -1 on failure.
    int64_t PurgeUnusedUsers(int64_t seenBefore) override
    {
        PgResult purged = Run("purge", {PgParameter::Int8(static_cast<uint64_t>(seenBefore))});
        return purged.Ok() ? purged.Changed() : -1;
    }

    // The set is emptied first, so after a failure it looks like that of a user without
    // achievements; the return value tells them apart.
    bool LoadAchievements(uint64_t user, std::set<std::string>& names) override
    {
        names.clear();
        PgResult result = Run("achievements", {PgParameter::Int8(user)});
        for (int row = 0; row < result.Rows(); ++row)
            names.insert(result.Bytes(row, 0));
        return result.Ok();
    }

    // Replaces the whole set: stored names missing from it are removed, and an empty set just
    // clears. Names are checked before the transaction starts, so one that cannot be stored leaves
    // the old set untouched.
    bool StoreAchievements(uint64_t user, const std::set<std::string>& names) override
    {
        if (!std::all_of(names.begin(), names.end(), IsStorableText))
            return false;
        const PgParameter id = PgParameter::Int8(user);
        return Transact(
            [&]
            {
                PgResult cleared = Run("clear", {id});
                if (!cleared.Ok())
                    return cleared;
                PgResult last = std::move(cleared);
                for (const std::string& name : names)
                {
                    last = Run("achieve", {id, PgParameter::Bytes(name.data(), name.size())});
                    // The server refuses further statements in a failed transaction, so the loop
                    // ends here and this result, which carries the state, goes to Transact.
                    if (!last.Ok())
                        break;
                }
                return last;
            });
    }

    // 0 means no such board, a name that cannot be stored or a failed query. BIGSERIAL ids start
    // at 1, so it is no board's id.
    uint64_t FindBoard(const std::string& name) override
    {
        if (!IsStorableText(name))
            return 0;
        PgResult result = Run("board", {PgParameter::Bytes(name.data(), name.size())});
        return result.Rows() == 1 ? static_cast<uint64_t>(result.Integer(0, 0)) : 0;
    }

    // A name that exists already is a success, so two nodes may add the same board. FindBoard
    // gives the id.
    bool AddBoard(const std::string& name) override
    {
        if (!IsStorableText(name))
            return false;
        return Run("add board", {PgParameter::Bytes(name.data(), name.size())}).Ok();
    }

    int32_t CountEntries(uint64_t board) override
    {
        PgResult result = Run("count", {PgParameter::Int8(board)});
        return result.Rows() == 1 ? static_cast<int32_t>(result.Integer(0, 0)) : 0;
    }

    // With kUploadKeepBest a score that is not higher leaves the row and its stamp alone, and the
    // call still succeeds with the rank of the score that stands. The rank comes from a second
    // statement, so uploads landing in between are counted.
    bool UploadScore(uint64_t board, uint64_t user, int32_t method, int32_t score,
                     const std::vector<int32_t>& details, int32_t& rank) override
    {
        if (method != kUploadKeepBest && method != kUploadForceUpdate)
            return false;
        const std::string packed = PackScoreDetails(details);
        // One statement: two nodes uploading for one user at once leave the better (or the later).
        PgResult put =
            Run("upload", {PgParameter::Int8(board), PgParameter::Int8(user), PgParameter::Int4(method),
                           PgParameter::Int4(score), PgParameter::Bytes(packed.data(), packed.size())});
        return put.Ok() && RankOf(board, user, rank);
    }

    bool Download(uint64_t board, int32_t request, int32_t start, int32_t end, uint64_t user,
                  std::vector<StoredEntry>& entries) override
    {
        entries.clear();
        int32_t rank = 0;
        // These requests are placed relative to the user, so the rank is needed before rows can be
        // chosen. A user without an entry has rank 0, which is no failure here and goes on to
        // DownloadRows.
        if ((request == kLeaderboardAroundUser || request == kLeaderboardFriends) && !RankOf(board, user, rank))
            return false;
        int64_t offset = 0;
        int64_t count = 0;
        if (!DownloadRows(request, start, end, rank, offset, count))
            return false;
        if (count == 0)
            return true;
        PgResult result =
            Run("download", {PgParameter::Int8(board), PgParameter::Int8(static_cast<uint64_t>(count)),
                             PgParameter::Int8(static_cast<uint64_t>(offset))});
        // Ranks follow from position, as the rows arrive in rank order: an offset of 10 makes the
        // first row 11 and the next 12.
        rank = static_cast<int32_t>(offset + 1);
        for (int row = 0; row < result.Rows(); ++row)
        {
            StoredEntry entry;
            entry.user = static_cast<uint64_t>(result.Integer(row, 0));
            entry.globalRank = rank++;
            entry.score = static_cast<int32_t>(result.Integer(row, 1));
            const std::string details = result.Bytes(row, 2);
            entry.details = UnpackScoreDetails(details.data(), details.size());
            entry.name = result.Bytes(row, 3);
            entries.push_back(std::move(entry));
        }
        return result.Ok();
    }

    // Reads, changes and writes back the players' ratings in one transaction, together with the
    // board scores that follow from them, so they are stored together or not at all. The change
    // runs inside it, and again with freshly read ratings on a retry, so it should have no effects
    // beyond its two arguments.
    bool ApplyMatchRatings(const std::vector<uint64_t>& users, const RatingChange& change) override
    {
        // Locked in one order, so two matches sharing players wait rather than deadlock.
        std::vector<uint64_t> order = users;
        std::sort(order.begin(), order.end());
        // Leaves each player once: 7, 3, 7 becomes 3, 7.
        order.erase(std::unique(order.begin(), order.end()), order.end());
        return Transact(
            [&]
            {
                std::map<uint64_t, StoredRatings> ratings;
                for (uint64_t user : order)
                {
                    const PgParameter id = PgParameter::Int8(user);
                    for (size_t size = 0; size < kRatedBoardSizes; ++size)
                    {
                        // A user never rated gets the default rows, so that its first two matches
                        // lock one row too.
                        PgResult made = Run("rating row", RatingParameters(user, size, StoredRating()));
                        if (!made.Ok())
                            return made;
                    }
                    PgResult held = Run("lock ratings", {id});
                    if (!held.Ok())
                        return held;
                    ReadRatingRows(held, ratings[user]);
                }
                std::vector<RatedScore> scores;
                // The empty result is not Ok and has no state, so Transact rolls back, new default
                // rows included, and returns false without a retry.
                if (!change(ratings, scores))
                    return PgResult();
                // Gives the loops a successful result to start from, so that a match without
                // scores still commits.
                PgResult last(PQexec(m_connection, "SELECT 1"));
                for (const auto& [user, held] : ratings)
                {
                    for (size_t size = 0; size < kRatedBoardSizes && last.Ok(); ++size)
                        last = Run("put rating", RatingParameters(user, size, held.sizes[size]));
                }
                for (const RatedScore& score : scores)
                {
                    if (!last.Ok())
                        break;
                    const std::string packed = PackScoreDetails(score.details);
                    // Forced, so that a lower score replaces a higher one as well.
                    last = Run("upload", {PgParameter::Int8(score.board), PgParameter::Int8(score.user),
                                          PgParameter::Int4(kUploadForceUpdate), PgParameter::Int4(score.score),
                                          PgParameter::Bytes(packed.data(), packed.size())});
                }
                return last;
            });
    }

    // After a failure the ratings are the defaults, as for a user never rated; the return value
    // tells them apart.
    bool LoadRatings(uint64_t user, StoredRatings& ratings) override
    {
        PgResult result = Run("ratings", {PgParameter::Int8(user)});
        ReadRatingRows(result, ratings);
        return result.Ok();
    }

    uint64_t GetRetryCount() const override { return m_retries.load(); }

private:
    // A usable connection: the one held, or a new one once the back-off since the last failure has
    // passed. While the database is away requests fail at once instead of waiting on it.
    bool Connected()
    {
        // PQstatus says what libpq has noticed so far and does not ask the server, so a lost link
        // shows after a call has failed on it.
        if (m_connection != nullptr && PQstatus(m_connection) == CONNECTION_OK)
            return true;
        const uint64_t now = PgSteadyMilliseconds();
        if (now < m_retryAt)
            return false;
        PQfinish(m_connection);
        m_connection = PgConnect(m_settings);
        // Prepared statements belong to one session, so a new connection has none. One that cannot
        // prepare them is of no use to Run and counts as a failed attempt.
        if (PQstatus(m_connection) == CONNECTION_OK && PrepareAll(m_connection))
        {
            m_backOff = 0;
            return true;
        }
        PQfinish(m_connection);
        m_connection = nullptr;
        // The back-off is 100 ms after the first failure, then 200, 400, 800, 1600 and 2000 from
        // there on; a success resets it.
        m_backOff = std::min<uint64_t>(m_backOff == 0 ? 100 : m_backOff * 2, 2000);
        m_retryAt = now + m_backOff;
        return false;
    }

    // Takes one parameter for each placeholder, in order. The arrays point into the parameters,
    // which outlive the call. Format 1 means binary, for what is sent and, as the last argument,
    // for the results that Integer decodes.
    PgResult Run(const char* statement, const std::vector<PgParameter>& parameters)
    {
        if (!Connected())
            return PgResult();
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats(parameters.size(), 1);
        for (const PgParameter& parameter : parameters)
        {
            values.push_back(parameter.Get().data());
            lengths.push_back(static_cast<int>(parameter.Get().size()));
        }
        return PgResult(PQexecPrepared(m_connection, statement, static_cast<int>(parameters.size()),
                                       values.data(), lengths.data(), formats.data(), 1));
    }

    bool Command(const char* sql) { return Connected() && PgResult(PQexec(m_connection, sql)).Ok(); }

    // The body in one transaction; a serialisation failure or deadlock runs it again, at most
    // kMaxRetries times.
    template <typename Body> bool Transact(Body body)
    {
        // The body reports a failed statement through the result it returns, as an Ok one leads to
        // a commit. It starts over on each attempt, so it must rebuild its local state.
        for (int attempt = 0;; ++attempt)
        {
            if (!Command("BEGIN"))
                return false;
            PgResult last = body();
            if (last.Ok())
            {
                // The COMMIT can itself be refused for a conflict, so its result takes the same
                // path to the retry test.
                PgResult committed(PQexec(m_connection, "COMMIT"));
                if (committed.Ok())
                    return true;
                last = std::move(committed);
            }
            else
            {
                Command("ROLLBACK");
            }
            // A result keeps its own error fields, so the state can still be read after the
            // ROLLBACK.
            const std::string state = last.State();
            if ((state != "40001" && state != "40P01") || attempt == kMaxRetries)
                return false;
            ++m_retries;
        }
    }

    // The order suits both "rating row" and "put rating", which number their parameters alike.
    static std::vector<PgParameter> RatingParameters(uint64_t user, size_t size, const StoredRating& rating)
    {
        return {PgParameter::Int8(user), PgParameter::Int4(static_cast<int32_t>(size)),
                PgParameter::Int4(rating.points), PgParameter::Int4(rating.certainty),
                PgParameter::Int4(rating.games)};
    }

    // The defaults for a size without a row.
    static void ReadRatingRows(const PgResult& result, StoredRatings& ratings)
    {
        ratings = StoredRatings();
        for (int row = 0; row < result.Rows(); ++row)
        {
            const int64_t size = result.Integer(row, 0);
            // The size is used as an index, so a row outside the array is passed over.
            if (size >= 0 && size < static_cast<int64_t>(kRatedBoardSizes))
                ratings.sizes[size] = StoredRating{static_cast<uint16_t>(result.Integer(row, 1)),
                                                   static_cast<uint8_t>(result.Integer(row, 2)),
                                                   static_cast<int32_t>(result.Integer(row, 3))};
        }
    }

    // 0 when the user has no entry.
    bool RankOf(uint64_t board, uint64_t user, int32_t& rank)
    {
        rank = 0;
        PgResult result = Run("rank", {PgParameter::Int8(board), PgParameter::Int8(user)});
        if (result.Rows() == 1)
            rank = static_cast<int32_t>(result.Integer(0, 0));
        return result.Ok();
    }

public:
    // Public and static because OpenPostgresLobbyStore needs it before a store exists. The server
    // checks tables and columns while preparing, so the schema must be up to date.
    static bool PrepareAll(PGconn* connection)
    {
        for (const PgPrepared& statement : PgStatements())
        {
            PgResult prepared(PQprepare(connection, statement.name, statement.sql,
                                        static_cast<int>(statement.types.size()), statement.types.data()));
            if (!prepared.Ok())
                return false;
        }
        return true;
    }

private:
    std::string m_settings;
    PGconn* m_connection;
    uint64_t m_backOff = 0;
    // On the steady clock; 0 lets the first reconnect go ahead at once.
    uint64_t m_retryAt = 0;
    std::atomic<uint64_t> m_retries{0};
};

// Brings the schema to this program's version in one transaction under the migration lock.
bool PgMigrate(PGconn* connection, std::string& error)
{
    // True on failure, so that calls chain with || and stop at the first one. The message is
    // copied before the ROLLBACK, which replaces it.
    const auto fail = [&](PGresult* result)
    {
        PgResult held(result);
        if (held.Ok())
            return false;
        error = PgErrorOf(connection);
        PgResult(PQexec(connection, "ROLLBACK"));
        return true;
    };
    // The lock comes before the version table is made or read: a second node waits here, then
    // finds the versions the first one recorded. It belongs to the transaction, so a commit or
    // rollback releases it.
    if (fail(PQexec(connection, "BEGIN")) || fail(PQexec(connection, kMigrationLock)) ||
        fail(PQexec(connection, "CREATE TABLE IF NOT EXISTS schema_versions(version INTEGER PRIMARY KEY,"
                                " applied TIMESTAMPTZ NOT NULL DEFAULT now())")))
        return false;
    PgResult current(PQexec(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_versions"));
    if (current.Rows() != 1)
    {
        error = PgErrorOf(connection);
        PgResult(PQexec(connection, "ROLLBACK"));
        return false;
    }
    // PQexec returns text, hence atoi and not Integer, which expects binary. A new database gives
    // 0.
    const int version = std::atoi(PQgetvalue(current.Get(), 0, 0));
    if (version > kPgSchemaVersion)
    {
        error = "schema version " + std::to_string(version) + " is newer than this service's " +
                std::to_string(kPgSchemaVersion);
        PgResult(PQexec(connection, "ROLLBACK"));
        return false;
    }
    // A stored version of 1 runs kMigrations[1] and kMigrations[2] and records 2 and 3. The steps
    // and their records share the transaction, so a failure in the last undoes the others too.
    for (int next = version + 1; next <= kPgSchemaVersion; ++next)
    {
        const std::string record =
            "INSERT INTO schema_versions(version) VALUES(" + std::to_string(next) + ")";
        if (fail(PQexec(connection, kMigrations[next - 1])) || fail(PQexec(connection, record.c_str())))
            return false;
    }
    return !fail(PQexec(connection, "COMMIT"));
}
} // namespace

std::unique_ptr<LobbyStore> OpenPostgresLobbyStore(const std::string& settings, std::string& error)
{
    PGconn* connection = PgConnect(settings);
    if (PQstatus(connection) != CONNECTION_OK)
    {
        error = "the database: " + PgErrorOf(connection);
        // A failed connection still has to be finished to free it.
        PQfinish(connection);
        return nullptr;
    }
    std::string reason;
    if (!PgMigrate(connection, reason) || !PostgresLobbyStore::PrepareAll(connection))
    {
        // PgMigrate fills the reason itself; after a failed PrepareAll it is empty and the
        // connection still holds the message.
        error = "the database: " + (reason.empty() ? PgErrorOf(connection) : reason);
        PQfinish(connection);
        return nullptr;
    }
    return std::make_unique<PostgresLobbyStore>(settings, connection);
}
