/*
 * Keeps the lobby's users, achievements, score boards and ratings in one SQLite database and
 * serves them through the LobbyStore interface. OpenSqliteLobbyStore opens the file, brings its
 * tables up to the newest schema inside one locked transaction, and hands the connection to a
 * SqliteLobbyStore, which closes it at the end. A call fetches a cached statement through Prepare
 * and wraps it in a Query, which binds, steps and reads it and resets it when it goes out of
 * scope. Writes of several steps run between Begin and End, so they take effect whole or not at
 * all.
 */
#include "LobbyService/LobbyStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

namespace
{
constexpr int kSchemaVersion = 3;

// Run only while user_version is still 0, and leaves it at 1 so that the later steps follow. A
// file at version 1 or above does not run this text again, so a changed table needs a further
// step, not an edit here. The entries_rank index has the order Download and RankOf use: highest
// score first, then lowest stamp.
const char* const kSchema = "CREATE TABLE users(id INTEGER PRIMARY KEY, key BLOB NOT NULL, name TEXT NOT NULL);"
                            "CREATE TABLE achievements(user INTEGER NOT NULL, name TEXT NOT NULL,"
                            " PRIMARY KEY(user, name));"
                            "CREATE TABLE boards(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE);"
                            "CREATE TABLE entries(board INTEGER NOT NULL, user INTEGER NOT NULL,"
                            " score INTEGER NOT NULL, details BLOB NOT NULL, stamp INTEGER NOT NULL,"
                            " PRIMARY KEY(board, user));"
                            "CREATE INDEX entries_rank ON entries(board, score DESC, stamp);"
                            "PRAGMA user_version = 1;";
// The service's own ratings of its players, one row a board size they were rated on.
const char* const kRatingsSchema = "CREATE TABLE ratings(user INTEGER NOT NULL, size INTEGER NOT NULL,"
                                   " points INTEGER NOT NULL, certainty INTEGER NOT NULL, games INTEGER NOT NULL,"
                                   " PRIMARY KEY(user, size));"
                                   "PRAGMA user_version = 2;";
// When each user last logged in (seconds since 1970), so that identities never used again can be
// removed; users from before it count as seen at the migration.
const char* const kSeenSchema = "ALTER TABLE users ADD COLUMN seen INTEGER NOT NULL DEFAULT 0;"
                                "UPDATE users SET seen = CAST(strftime('%s', 'now') AS INTEGER);"
                                "PRAGMA user_version = 3;";

// SQLite integers are signed 64-bit, so an id keeps its bits and may turn negative:
// 0xFFFFFFFFFFFFFFFF is stored as -1 and cast back on reading. The SQL here compares ids only for
// equality, so the sign does no harm.
int64_t Signed(uint64_t value)
{
    return static_cast<int64_t>(value);
}

// Owns one prepared statement and finalizes it. Copying is barred because two owners would
// finalize the same handle twice.
class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        // The persistent flag tells SQLite that the statement will be kept and reused. When
        // preparing fails, Get gives null, which Query turns into SQLITE_MISUSE at Step.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK)
        {
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// One use of a prepared statement: bound, stepped, reset at the end.
class Query
{
public:
    // Borrows the statement. Two live queries must not share one, since binding or resetting
    // either would disturb the other.
    explicit Query(sqlite3_stmt* statement) : m_statement(statement) {}
    // The reset lets the next Query step the cached statement afresh, and ends a read left
    // standing on a row, as in FindBoard. It does not drop bound values, so these are cleared
    // separately.
    ~Query()
    {
        if (m_statement != nullptr)
        {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    Query& Int(int index, int64_t value)
    {
        // The first failure sticks: later binds are skipped and Step gives SQLITE_MISUSE without
        // running the SQL, so a chain of binds needs only one check at its end.
        m_ok = m_ok && m_statement != nullptr && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
        return *this;
    }
    Query& Blob(int index, const void* data, int size)
    {
        // A null pointer would bind SQL NULL, which a NOT NULL column refuses, so a size of 0
        // passes a non-null pointer and binds a zero-length blob. SQLITE_TRANSIENT makes SQLite
        // copy the bytes, so the caller's buffer need not last until Step.
        m_ok = m_ok && m_statement != nullptr &&
               sqlite3_bind_blob(m_statement, index, size > 0 ? data : "", size, SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Query& Text(int index, const std::string& text)
    {
        m_ok = m_ok && m_statement != nullptr &&
               sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
                   SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step() { return m_ok ? sqlite3_step(m_statement) : SQLITE_MISUSE; }
    // Columns count from 0, whereas bind indexes count from 1. The column readers hold good only
    // after Step has given SQLITE_ROW.
    int64_t Column(int index) const { return sqlite3_column_int64(m_statement, index); }
    std::string TextColumn(int index) const
    {
        // The text is fetched before its size, because fetching may convert the value and so
        // change its byte count.
        const unsigned char* text = sqlite3_column_text(m_statement, index);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                             static_cast<size_t>(sqlite3_column_bytes(m_statement, index)))
                               : std::string();
    }
    std::vector<uint8_t> BlobColumn(int index) const
    {
        // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come
        // back as an empty vector.
        const uint8_t* data = static_cast<const uint8_t*>(sqlite3_column_blob(m_statement, index));
        const int size = sqlite3_column_bytes(m_statement, index);
        return data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* m_statement;
    bool m_ok = true;
};



// Methods that call Begin must not call one another, as SQLite refuses a BEGIN inside a
// transaction. RankOf and ReadRatings open none, so they can run inside a caller's transaction or
// without one.
class SqliteLobbyStore : public LobbyStore
{
public:
    explicit SqliteLobbyStore(sqlite3* db) : m_db(db) {}
    ~SqliteLobbyStore() override
    {
        // sqlite3_close refuses to close a connection that still has unfinalized statements, and
        // members are destroyed only after this body, so the cache is emptied by hand first.
        m_statements.clear();
        sqlite3_close(m_db);
    }

    using LobbyStore::BindKey;
    // Ties a user id to the first key that claims it. The insert, the key check and the update
    // share one transaction, so of two processes claiming a new id one gets Bound and the other is
    // then checked against the key just stored.
    Binding BindKey(uint64_t user, const uint8_t (&key)[32], const std::string& given, bool mayBind) override
    {
        const std::string name = StorableName(given);
        if (!Begin())
        {
            return Binding::Failed;
        }
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        Binding binding = Binding::Failed;
        if (mayBind)
        {
            Query insert(Prepare("INSERT INTO users(id, key, name, seen) VALUES(?1, ?2, ?3, ?4)"
                                 " ON CONFLICT(id) DO NOTHING"));
            // An id already held makes the insert succeed with no row changed, so sqlite3_changes
            // tells a new binding (1) from an existing one (0), which goes on to the key check.
            if (insert.Int(1, Signed(user)).Blob(2, key, 32).Text(3, name).Int(4, now).Step() == SQLITE_DONE)
            {
                binding = sqlite3_changes(m_db) == 1 ? Binding::Bound : Binding::Failed;
            }
        }
        if (binding == Binding::Failed)
        {
            Query find(Prepare("SELECT key FROM users WHERE id = ?1"));
            const int step = find.Int(1, Signed(user)).Step();
            if (step == SQLITE_ROW)
            {
                const std::vector<uint8_t> held = find.BlobColumn(0);
                // The size is checked first, so that memcmp does not read past a stored key of
                // another length.
                binding = held.size() == 32 && std::memcmp(held.data(), key, 32) == 0 ? Binding::Matches
                                                                                       : Binding::Refused;
            }
            else if (step == SQLITE_DONE && !mayBind)
            {
                // Unbound is told only to a caller who may not bind. With mayBind set, a missing
                // row means that the insert failed, and the answer stays Failed.
                binding = Binding::Unbound;
            }
        }
        if (binding == Binding::Matches)
        {
            // Only the holder of the key gets here, so a refused login changes neither the name
            // nor the time that PurgeUnusedUsers goes by.
            Query rename(Prepare("UPDATE users SET name = ?2, seen = ?3 WHERE id = ?1"));
            if (rename.Int(1, Signed(user)).Text(2, name).Int(3, now).Step() != SQLITE_DONE)
            {
                binding = Binding::Failed;
            }
        }
        // Refused and Unbound commit as well, having changed nothing. A commit that fails turns
        // even Bound into Failed, since the row is not kept.
        return End(binding != Binding::Failed) ? binding : Binding::Failed;
    }

    // Gives the number of users removed, or -1 on failure; one seen exactly at seenBefore stays.
    // Users with achievements, entries or ratings are kept however old: a removed id can be bound
    // to a new key, which would then take over whatever is still stored under that id.
    int64_t PurgeUnusedUsers(int64_t seenBefore) override
    {
        Query purge(Prepare("DELETE FROM users WHERE seen < ?1"
                            " AND NOT EXISTS(SELECT 1 FROM achievements a WHERE a.user = users.id)"
                            " AND NOT EXISTS(SELECT 1 FROM entries e WHERE e.user = users.id)"
                            " AND NOT EXISTS(SELECT 1 FROM ratings r WHERE r.user = users.id)"));
        return purge.Int(1, seenBefore).Step() == SQLITE_DONE ? sqlite3_changes64(m_db) : -1;
    }

    // False means that reading broke off, and names may then hold only part of the set. A user
    // with no achievements gives true and an empty set.
    bool LoadAchievements(uint64_t user, std::set<std::string>& names) override
    {
        names.clear();
        Query query(Prepare("SELECT name FROM achievements WHERE user = ?1"));
        query.Int(1, Signed(user));
        int step = SQLITE_ROW;
        while ((step = query.Step()) == SQLITE_ROW)
        {
            names.insert(query.TextColumn(0));
        }
        return step == SQLITE_DONE;
    }

    bool StoreAchievements(uint64_t user, const std::set<std::string>& names) override
    {
        // Checked before Begin, so one name that cannot be stored refuses the whole set and leaves
        // the stored one as it was.
        if (!std::all_of(names.begin(), names.end(), IsStorableText))
            return false;
        if (!Begin())
        {
            return false;
        }
        bool ok = false;
        {
            // The given set replaces the old one, so a name missing from it is dropped and an
            // empty set clears the user. The shared transaction brings the old rows back if a
            // later insert fails.
            Query clear(Prepare("DELETE FROM achievements WHERE user = ?1"));
            ok = clear.Int(1, Signed(user)).Step() == SQLITE_DONE;
        }
        for (const std::string& name : names)
        {
            Query add(Prepare("INSERT INTO achievements(user, name) VALUES(?1, ?2)"));
            ok = ok && add.Int(1, Signed(user)).Text(2, name).Step() == SQLITE_DONE;
        }
        return End(ok);
    }

    // 0 stands for no such board, a name that cannot be stored and a failed query alike. It cannot
    // be mistaken for a board, as SQLite numbers these rows from 1.
    uint64_t FindBoard(const std::string& name) override
    {
        if (!IsStorableText(name))
            return 0;
        Query query(Prepare("SELECT id FROM boards WHERE name = ?1"));
        return query.Text(1, name).Step() == SQLITE_ROW ? static_cast<uint64_t>(query.Column(0)) : 0;
    }

    // Also true when the board already exists, which keeps its id and entries, so it can be called
    // again at each start.
    bool AddBoard(const std::string& name) override
    {
        if (!IsStorableText(name))
            return false;
        Query query(Prepare("INSERT INTO boards(name) VALUES(?1) ON CONFLICT(name) DO NOTHING"));
        return query.Text(1, name).Step() == SQLITE_DONE;
    }

    int32_t CountEntries(uint64_t board) override
    {
        Query query(Prepare("SELECT COUNT(*) FROM entries WHERE board = ?1"));
        return query.Int(1, Signed(board)).Step() == SQLITE_ROW ? static_cast<int32_t>(query.Column(0)) : 0;
    }

    bool UploadScore(uint64_t board, uint64_t user, int32_t method, int32_t score, const std::vector<int32_t>& details,
                     int32_t& rank) override
    {
        // The method is checked before Begin is called, so an unknown one returns with no
        // transaction left open.
        if ((method != kUploadKeepBest && method != kUploadForceUpdate) || !Begin())
        {
            return false;
        }
        // One upsert by (board, user), as the shared back end does; keep-best writes only a higher score.
        const std::string packed = PackScoreDetails(details);
        bool ok = false;
        {
            // The stamp counts writes within a board, starting at 1, and the earlier of two equal
            // scores ranks higher. With 1500 held, a keep-best upload of 1500 or 1200 writes
            // nothing and keeps the old stamp and details; a forced one replaces all three. The 2
            // in the WHERE has to stay equal to kUploadForceUpdate.
            Query put(Prepare("INSERT INTO entries(board, user, score, details, stamp) VALUES(?1, ?2, ?4, ?5,"
                              " (SELECT COALESCE(MAX(stamp), 0) + 1 FROM entries WHERE board = ?1))"
                              " ON CONFLICT(board, user) DO UPDATE SET score = excluded.score,"
                              " details = excluded.details, stamp = excluded.stamp"
                              " WHERE ?3 = 2 OR excluded.score > entries.score"));
            ok = put.Int(1, Signed(board))
                     .Int(2, Signed(user))
                     .Int(3, method)
                     .Int(4, score)
                     .Blob(5, packed.data(), static_cast<int>(packed.size()))
                     .Step() == SQLITE_DONE;
        }
        // Read inside the transaction, so the rank counts the row just written. When keep-best
        // wrote nothing, it is the rank of the entry still held.
        ok = ok && RankOf(board, user, rank);
        return End(ok);
    }

    bool ApplyMatchRatings(const std::vector<uint64_t>& users, const RatingChange& change) override
    {
        // The write lock taken at the start keeps every other match's update, in this process or
        // another, out until this one is written.
        if (!Begin())
        {
            return false;
        }
        std::map<uint64_t, StoredRatings> ratings;
        bool ok = true;
        for (uint64_t user : users)
        {
            // A user named twice fills the same map slot, so the ratings are still written once.
            ok = ok && ReadRatings(user, ratings[user]);
        }
        std::vector<RatedScore> scores;
        // Called with the write lock held, so it must not call a method of this store that begins
        // a transaction, and a slow one holds up other writers. When it gives false, nothing is
        // written.
        ok = ok && change(ratings, scores);
        for (const auto& [user, held] : ratings)
        {
            // Every size is written, those never rated with their defaults, so from then on the
            // user has a row for each size and PurgeUnusedUsers keeps them.
            for (size_t size = 0; size < kRatedBoardSizes && ok; ++size)
            {
                const StoredRating& rating = held.sizes[size];
                Query put(Prepare("INSERT INTO ratings(user, size, points, certainty, games) VALUES(?1, ?2, ?3, ?4, ?5)"
                                  " ON CONFLICT(user, size) DO UPDATE SET points = excluded.points,"
                                  " certainty = excluded.certainty, games = excluded.games"));
                ok = put.Int(1, Signed(user))
                         .Int(2, static_cast<int64_t>(size))
                         .Int(3, rating.points)
                         .Int(4, rating.certainty)
                         .Int(5, rating.games)
                         .Step() == SQLITE_DONE;
            }
        }
        for (const RatedScore& score : scores)
        {
            const std::string packed = PackScoreDetails(score.details);
            // Unlike the upsert in UploadScore this has no WHERE, so a lower score replaces a
            // higher one: a rating can fall.
            Query put(Prepare("INSERT INTO entries(board, user, score, details, stamp) VALUES(?1, ?2, ?3, ?4,"
                              " (SELECT COALESCE(MAX(stamp), 0) + 1 FROM entries WHERE board = ?1))"
                              " ON CONFLICT(board, user) DO UPDATE SET score = excluded.score,"
                              " details = excluded.details, stamp = excluded.stamp"));
            ok = ok && put.Int(1, Signed(score.board))
                           .Int(2, Signed(score.user))
                           .Int(3, score.score)
                           .Blob(4, packed.data(), static_cast<int>(packed.size()))
                           .Step() == SQLITE_DONE;
        }
        return End(ok);
    }

    bool LoadRatings(uint64_t user, StoredRatings& ratings) override { return ReadRatings(user, ratings); }

    bool Download(uint64_t board, int32_t request, int32_t start, int32_t end, uint64_t user,
                  std::vector<StoredEntry>& entries) override
    {
        entries.clear();
        int32_t rank = 0;
        // These two requests are placed by the user's own rank, which is 0 for a user with no
        // entry; DownloadRows gets that 0 and settles which rows to read.
        if ((request == kLeaderboardAroundUser || request == kLeaderboardFriends) && !RankOf(board, user, rank))
            return false;
        int64_t offset = 0;
        int64_t count = 0;
        if (!DownloadRows(request, start, end, rank, offset, count))
            return false;
        if (count == 0)
            return true;
        // The LEFT JOIN keeps entries whose user has no row in users; COALESCE gives those an
        // empty name.
        Query query(Prepare("SELECT e.user, e.score, e.details, COALESCE(u.name, '') FROM entries e"
                            " LEFT JOIN users u ON u.id = e.user WHERE e.board = ?1"
                            " ORDER BY e.score DESC, e.stamp ASC LIMIT ?2 OFFSET ?3"));
        query.Int(1, Signed(board)).Int(2, count).Int(3, offset);
        int step = SQLITE_ROW;
        // From here rank numbers the rows read: an offset of 10 gives 11, 12 and so on. This
        // agrees with RankOf only while both order by score and then stamp.
        rank = static_cast<int32_t>(offset + 1);
        while ((step = query.Step()) == SQLITE_ROW)
        {
            StoredEntry entry;
            entry.user = static_cast<uint64_t>(query.Column(0));
            entry.globalRank = rank++;
            entry.score = static_cast<int32_t>(query.Column(1));
            const std::vector<uint8_t> details = query.BlobColumn(2);
            entry.details = UnpackScoreDetails(details.data(), details.size());
            entry.name = query.TextColumn(3);
            entries.push_back(std::move(entry));
        }
        return step == SQLITE_DONE;
    }

private:
    sqlite3_stmt* Prepare(const char* sql)
    {
        // The key is the address of the text, not its content, so sql has to be a string literal
        // or something else that lives as long as the store. Another string later placed at the
        // same address would get the wrong statement.
        std::unique_ptr<Statement>& slot = m_statements[sql];
        if (!slot)
        {
            slot = std::make_unique<Statement>(m_db, sql);
        }
        return slot->Get();
    }

    // Writes take the database's write lock at once, so two processes binding one id wait in turn.
    bool Begin() { return sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    // True only when the commit went through. Otherwise the rollback also closes a transaction
    // whose COMMIT failed, as one left open would make the next Begin fail.
    bool End(bool commit)
    {
        if (commit && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        {
            return true;
        }
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    // The defaults for a size never rated.
    bool ReadRatings(uint64_t user, StoredRatings& ratings)
    {
        ratings = StoredRatings();
        Query query(Prepare("SELECT size, points, certainty, games FROM ratings WHERE user = ?1"));
        query.Int(1, Signed(user));
        int step = SQLITE_ROW;
        while ((step = query.Step()) == SQLITE_ROW)
        {
            const int64_t size = query.Column(0);
            // Keeps a stored size that this program does not rate from indexing past the array;
            // such a row is passed over.
            if (size >= 0 && size < static_cast<int64_t>(kRatedBoardSizes))
            {
                ratings.sizes[size] = StoredRating{static_cast<uint16_t>(query.Column(1)),
                                                   static_cast<uint8_t>(query.Column(2)),
                                                   static_cast<int32_t>(query.Column(3))};
            }
        }
        return step == SQLITE_DONE;
    }

    // 0 when the user has no entry.
    bool RankOf(uint64_t board, uint64_t user, int32_t& rank)
    {
        rank = 0;
        // One more than the number of entries ahead: with scores 1500 (stamp 1), 1200 (stamp 2)
        // and 1200 (stamp 5), the last has two ahead and ranks 3.
        Query query(Prepare("SELECT 1 + (SELECT COUNT(*) FROM entries o WHERE o.board = e.board AND"
                            " (o.score > e.score OR (o.score = e.score AND o.stamp < e.stamp)))"
                            " FROM entries e WHERE e.board = ?1 AND e.user = ?2"));
        const int step = query.Int(1, Signed(board)).Int(2, Signed(user)).Step();
        if (step == SQLITE_ROW)
        {
            rank = static_cast<int32_t>(query.Column(0));
        }
        // Having no entry counts as success with rank 0; only a failed query gives false.
        return step == SQLITE_ROW || step == SQLITE_DONE;
    }

    sqlite3* m_db;
    std::map<const char*, std::unique_ptr<Statement>> m_statements;
};

// A new database reads as 0. A failure gives -1, which the caller's range check turns away.
int ReadSchemaVersion(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
    {
        version = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return version;
}
} // namespace

std::unique_ptr<LobbyStore> OpenSqliteLobbyStore(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    // With NOMUTEX SQLite does not guard the connection itself, so two threads must not use the
    // store at the same time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
    {
        // A failed open usually still gives a handle, which carries the message and has to be
        // closed.
        error = path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to ten seconds for another process's lock before giving up. Set first, so that it
    // covers the statements below as well as every later Begin.
    sqlite3_busy_timeout(db, 10000);
    if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;", nullptr, nullptr, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        error = path + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    const int version = ReadSchemaVersion(db);
    bool ok = version >= 0 && version <= kSchemaVersion;
    // The steps go by the version read at the start: 0 runs all three, 1 the last two, 2 only the
    // last, 3 none. The version number is rolled back with the tables, so a failed step leaves the
    // file as it was.
    if (ok && version == 0)
    {
        ok = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (ok && version < 2)
    {
        ok = sqlite3_exec(db, kRatingsSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (ok && version < 3)
    {
        ok = sqlite3_exec(db, kSeenSchema, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (!ok)
    {
        // The message is taken before the ROLLBACK, which would replace it with its own result.
        error = version > kSchemaVersion
                    ? path + ": schema version " + std::to_string(version) + " is newer than this service's " +
                          std::to_string(kSchemaVersion)
                    : path + ": " + sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return nullptr;
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        error = path + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteLobbyStore>(db);
}
