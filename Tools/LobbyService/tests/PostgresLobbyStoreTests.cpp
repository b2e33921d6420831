// The store's table of cases and its migrations on the PostgreSQL server scripts/test starts.
#include "LobbyStoreCases.h"
#include "PostgresSchema.h"

#include <thread>

namespace
{
class PostgresRig : public LobbyStoreRig
{
public:
    std::unique_ptr<LobbyStore> Open() override
    {
        std::string error;
        std::unique_ptr<LobbyStore> store = OpenPostgresLobbyStore(schema.Settings(), error);
        // Checked with EXPECT because a failing ASSERT returns void, which this function cannot; a
        // failed open is reported and the null store goes to the caller.
        EXPECT_TRUE(store) << error;
        return store;
    }
    PostgresSchema schema;
};

TEST(PostgresLobbyStore, CaseTable)
{
    for (const LobbyStoreCases::Case& c : LobbyStoreCases::Table())
    {
        SCOPED_TRACE(c.name);
        // Each case gets a rig and a schema object of its own, so that the rows of one case do not
        // reach the next.
        PostgresRig rig;
        REQUIRE_POSTGRES(rig.schema);
        c.run(rig);
    }
}

TEST(PostgresLobbyStore, NodesStartingTogetherMigrateOnceAndANewerSchemaIsRefused)
{
    PostgresRig rig;
    REQUIRE_POSTGRES(rig.schema);
    constexpr int kNodes = 4;
    // Each thread writes only its own slot in stores and errors, and the slots are read after all
    // threads have joined, so no lock is needed.
    std::unique_ptr<LobbyStore> stores[kNodes];
    std::string errors[kNodes];
    std::vector<std::thread> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.emplace_back([&, i] { stores[i] = OpenPostgresLobbyStore(rig.schema.Settings(), errors[i]); });
    for (std::thread& node : nodes)
        node.join();
    for (int i = 0; i < kNodes; ++i)
        EXPECT_TRUE(stores[i]) << errors[i];
    // Three migrations leave three rows with 3 as the highest version; a step recorded twice would
    // raise the count.
    EXPECT_EQ("3", rig.schema.Value("SELECT COUNT(*) FROM " + rig.schema.name + ".schema_versions"));
    EXPECT_EQ("3", rig.schema.Value("SELECT MAX(version) FROM " + rig.schema.name + ".schema_versions"));

    // Version 4 is one past the highest the store itself wrote, which is how a newer schema looks
    // to it.
    ASSERT_TRUE(rig.schema.Execute("INSERT INTO " + rig.schema.name + ".schema_versions(version) VALUES(4)"));
    std::string error;
    EXPECT_FALSE(OpenPostgresLobbyStore(rig.schema.Settings(), error));
    EXPECT_NE(std::string::npos, error.find("newer")) << error;
}

TEST(PostgresLobbyStore, AStoreWithoutItsDatabaseFailsItsCallsAndReconnects)
{
    PostgresRig rig;
    REQUIRE_POSTGRES(rig.schema);
    std::unique_ptr<LobbyStore> store = rig.Open();
    ASSERT_TRUE(store);
    uint8_t key[32];
    LobbyStoreCases::Key(9, key);
    ASSERT_EQ(LobbyStore::Binding::Bound, store->BindKey(1, key, "one"));
    // The server ends the store's session, as a restart would: the call that finds it gone fails,
    // and the next one opens a new session.
    ASSERT_EQ("t", rig.schema.Value("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity"
                                    " WHERE application_name = '" +
                                    rig.schema.name + "'"));
    // The termination above waits up to 5 seconds for the session to be gone, so this call meets a
    // dead session rather than one still closing.
    EXPECT_EQ(LobbyStore::Binding::Failed, store->BindKey(1, key, "one"));
    // Matches rather than Bound: the key bound before the session ended is still in the database.
    EXPECT_EQ(LobbyStore::Binding::Matches, store->BindKey(1, key, "one"));
    std::set<std::string> names;
    EXPECT_TRUE(store->LoadAchievements(1, names)) << "its statements are prepared again";
}
} // namespace
