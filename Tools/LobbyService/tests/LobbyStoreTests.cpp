#include "LobbyStoreCases.h"

#include "Platform/tests/TemporaryFolder.h"

#include <sqlite3.h>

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
    TemporaryFolder folder;
};

TEST(SqliteLobbyStore, CaseTable)
{
    for (const LobbyStoreCases::Case& c : LobbyStoreCases::Table())
    {
        SCOPED_TRACE(c.name);
        SqliteRig rig;
        c.run(rig);
    }
}

TEST(SqliteLobbyStore, ANewerSchemaIsRefusedAtStart)
{
    SqliteRig rig;
    ASSERT_TRUE(rig.Open());
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((rig.folder / "lobby.sqlite3").c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "PRAGMA user_version = 3", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    std::string error;
    EXPECT_FALSE(OpenSqliteLobbyStore(rig.folder / "lobby.sqlite3", error));
    EXPECT_NE(std::string::npos, error.find("newer")) << error;
}
} // namespace
