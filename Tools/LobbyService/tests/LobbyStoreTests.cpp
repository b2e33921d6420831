/*
 * Runs the shared cases on SQLite and adds two checks of schema versions that need the database
 * file itself. SqliteRig keeps that file in its own temporary folder. The version tests let a
 * store create it, alter it through plain sqlite3 calls, close that connection and open a store
 * again.
 */
#include "LobbyStoreCases.h"

#include "Platform/tests/TemporaryFolder.h"

#include <sqlite3.h>

#include <ctime>

namespace
{
class SqliteRig : public LobbyStoreRig
{
public:
    std::unique_ptr<LobbyStore> Open() override
    {
        std::string error;
        std::unique_ptr<LobbyStore> store = OpenSqliteLobbyStore(folder / "lobby.sqlite3", error);
        EXPECT_TRUE(store) << error;
        return store;
    }
    // Public so that the version tests can reach the file by its path.
    TemporaryFolder folder;
};

TEST(SqliteLobbyStore, CaseTable)
{
    for (const LobbyStoreCases::Case& c : LobbyStoreCases::Table())
    {
        SCOPED_TRACE(c.name);
        // Made inside the loop, so no case sees another's users or boards.
        SqliteRig rig;
        c.run(rig);
    }
}

TEST(SqliteLobbyStore, ANewerSchemaIsRefusedAtStart)
{
    SqliteRig rig;
    // The store is a temporary that is gone after this statement; it only has to create the file.
    ASSERT_TRUE(rig.Open());
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((rig.folder / "lobby.sqlite3").c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    std::string error;
    EXPECT_FALSE(OpenSqliteLobbyStore(rig.folder / "lobby.sqlite3", error));
    EXPECT_NE(std::string::npos, error.find("newer")) << error;
}

// A store from before users' last log-ins were kept counts its users as seen at the upgrade, so
// that no purge removes them at once.
TEST(SqliteLobbyStore, UsersFromBeforeTheLastLogInWasKeptCountAsSeenAtTheUpgrade)
{
    SqliteRig rig;
    uint8_t key[32] = {7};
    ASSERT_EQ(LobbyStore::Binding::Bound, rig.Open()->BindKey(1, key, "old"));
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((rig.folder / "lobby.sqlite3").c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "ALTER TABLE users DROP COLUMN seen; PRAGMA user_version = 2", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
    std::unique_ptr<LobbyStore> store = rig.Open();
    ASSERT_TRUE(store);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_EQ(0, store->PurgeUnusedUsers(now - 60));
    EXPECT_EQ(LobbyStore::Binding::Matches, store->BindKey(1, key, "old", false));
    // User 1 holds nothing, so a cutoff past its last log-in removes it.
    EXPECT_EQ(1, store->PurgeUnusedUsers(now + 60));
}
} // namespace
