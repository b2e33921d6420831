// Packages built byte by byte, loaded through the file system into the scope "Game".
#include "Core/tests/PumpFileSystem.h"
#include "PackageTestSupport.h"

#include "Core/ByteReader.h"

namespace
{
const char* const kStrings = "Am-En-General, Onscreen Text1";
} // namespace

TEST(StringTable, LoadsTextsUpToTheFirstZeroUnit)
{
    // Label A: units "A", "B", 0 (3 units); label B follows 6 bytes after A's unit count.
    Bytes record;
    PutU32(record, 2);
    PutU64(record, 0xA);
    PutU32(record, 3);
    PutU16(record, 'A');
    PutU16(record, 'B');
    PutU16(record, 0);
    PutU64(record, 0xB);
    // The count of 4 covers x, 0, y and 0. The reader must step by this count and not stop at the
    // first zero, or it would not be at the end after the load.
    PutU32(record, 4);
    PutU16(record, 'x');
    PutU16(record, 0);
    PutU16(record, 'y'); // after the zero: not part of the text
    PutU16(record, 0);
    StringTable table(1);
    ByteReader reader(record.data(), record.size());
    ASSERT_TRUE(table.Load(reader));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(table.Get(0xA).Length(), 2u);
    EXPECT_EQ(*table.Get(0xA).At(1), u'B');
    EXPECT_EQ(table.Get(0xB).Length(), 1u);
    EXPECT_FALSE(table.Contains(0xC));
    EXPECT_TRUE(table.Get(0xC).IsEmpty()); // an absent label reads as empty text
}

// Capacities are compared exactly, not as a lower bound: three entries must give 5 and seven must
// give 17. A change to the growth rule therefore has to change this list as well.
TEST(StringTable, CapacityFollowsTheEntryCountAndLaterLabelsWin)
{
    struct Case
    {
        uint32_t entries, capacity;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 7}, {5, 8}, {6, 10}, {7, 17}, {10, 25}};
    for (const Case& c : cases)
    {
        Bytes record;
        PutU32(record, c.entries);
        for (uint32_t i = 0; i < c.entries; ++i)
        {
            // Distinct labels keep the number of stored texts equal to the entry count. Each text
            // is a lone zero unit, the shortest that still has its terminator.
            PutU64(record, 100 + i);
            PutU32(record, 1);
            PutU16(record, 0);
        }
        StringTable table(1);
        ByteReader reader(record.data(), record.size());
        ASSERT_TRUE(table.Load(reader));
        EXPECT_EQ(table.GetCapacity(), c.capacity) << c.entries;
        EXPECT_TRUE(table.IsLoaded());
    }
    // The two texts differ in length, 5 and 6 units, so the length alone tells which of the equal
    // labels survived.
    Bytes twice = StringTableRecord({{"Label_A", "first"}, {"Label_A", "second"}});
    StringTable table(1);
    ByteReader reader(twice.data(), twice.size());
    ASSERT_TRUE(table.Load(reader));
    EXPECT_EQ(table.Get(HashText("Label_A")).Length(), 6u);
}

TEST(StringTable, RecordsShorterThanTheirCountsAreRejected)
{
    const Bytes whole = StringTableRecord({{"Label_A", "abc"}, {"Label_B", "de"}});
    // Tries each proper prefix, the empty one included. The whole record is 4 + 20 + 18 = 42
    // bytes: a count, then per label 8 bytes of hash, 4 of unit count and two per unit with the
    // zero. So cut runs from 0 to 41.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        StringTable table(1);
        ByteReader reader(whole.data(), cut);
        EXPECT_FALSE(table.Load(reader)) << cut;
        EXPECT_FALSE(table.IsLoaded());
    }
    Bytes huge;
    PutU32(huge, 0xFFFFFFFF); // a count no record can hold is refused before anything is made
    StringTable table(1);
    ByteReader reader(huge.data(), huge.size());
    EXPECT_FALSE(table.Load(reader));
}

using PackageLoaderTest = PackageFixture;

// With no sections the file is just the 12-byte header, which a single device read brings in; no
// string table scope may be created for it.
TEST_F(PackageLoaderTest, EmptyPackageOpensReadsItsHeaderAndCompletes)
{
    Load(Write(BuildPackage({})));
    EXPECT_EQ(FileSystem::GetDeviceReadCount(), 1u);
    EXPECT_EQ(StringTableManager::Get()->GetScopeCount(), 0u);
}

TEST_F(PackageLoaderTest, StringTablesLoadIntoTheirGroupsAndFallBackToTheParent)
{
    const uint64_t id = HashText(kStrings);
    Load(Write(BuildPackage({{kStringTableSection,
                              {{id, id, StringTableRecord({{"Label_Freemen", "Freemen"}})},
                               {HashText("Other"), HashText("Other"), StringTableRecord({})}}}})));
    ResourceHandle handle = FindStringTable(m_scope, id);
    ASSERT_TRUE(handle.IsLoaded());
    EXPECT_EQ(handle.Get<StringTable>()->Get(HashText("Label_Freemen")).Length(), 7u);
    EXPECT_EQ(handle.Get<StringTable>()->GetId(), id);
    ResourceHandle empty = FindStringTable(m_scope, HashText("Other"));
    ASSERT_TRUE(empty.IsLoaded());
    EXPECT_FALSE(empty.Get<StringTable>()->Contains(HashText("Label_Freemen")));

    ResourceScope* child = m_scope->CreateChild(HashText("Menu"));
    // The child scope was given no table of its own, so this lookup can succeed only by going on
    // to the parent.
    EXPECT_TRUE(FindStringTable(child, id).IsLoaded());

    // Dropping the scope unloads the table; the handle taken earlier stays, not loaded.
    delete m_scope;
    // TearDown deletes m_scope again, so it must be null after a delete made inside a test.
    m_scope = nullptr;
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_EQ(StringTableManager::Get()->GetScopeCount(), 0u);
}

TEST_F(PackageLoaderTest, EmptySectionZeroByteRecordSharedGroupAndTrailingBytes)
{
    Bytes package = BuildPackage({
        {kStringTableSection, {}}, // no directory read; the next header follows at once
        {kSerialisableSection,
         {{HashText("Things"), 1, SerialisableRecord({Object("first").Value(1)})},
          {HashText("Things"), 2, Bytes()}, // zero bytes: handled with no objects
          {HashText("Things"), 3, SerialisableRecord({Object("second").Value(2)})}}},
    });
    package.push_back(0x77); // bytes after the last section are never read
    Load(Write(package));
    ASSERT_NE(FindRecord("first", "Things"), nullptr);
    ASSERT_NE(FindRecord("second", "Things"), nullptr);
    EXPECT_EQ(FindRecord("second", "Things")->m_value, 2);
    // Three records name the group "Things", yet they have to end up in one group rather than one
    // each.
    EXPECT_EQ(SerialisableManager::Get()->FindScopeTable(HashText("Game"))->GetGroups().Count(), 1u);
    // A small package is one block: every step after the first read ran within the same Update.
    EXPECT_EQ(FileSystem::GetDeviceReadCount(), 1u);
}

// References are stored as ids, and "list" comes first in the record, before the objects it names.
// Its pointers can therefore be filled in only once the later objects exist, and the loaded
// callback must come after that. The last check looks for "a" under a group name it was not stored
// with and expects null.
TEST_F(PackageLoaderTest, ReferencesResolveAtTheEndAndOnLoadedSeesThem)
{
    Load(Write(BuildPackage(
        {{kSerialisableSection,
          {{HashText("Levels"), 1,
            SerialisableRecord({
                Object("list").Name("levels").Next("second").Children({"a", "b", "c"}),
                Object("a").Value(1).Numbers({5, 6, 7}), Object("b").Value(2), Object("c").Value(3),
                Object("second").Value(20), // stored after the object naming it
            })}}}})));
    TestRecord* list = FindRecord("list", "Levels");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->m_next, nullptr);
    EXPECT_EQ(list->m_next->m_value, 20);
    ASSERT_EQ(list->m_children.Size(), 3u);
    EXPECT_EQ(list->m_children[0]->m_value, 1);
    EXPECT_EQ(list->m_children[1]->m_value, 2);
    EXPECT_EQ(list->m_children[2]->m_value, 3);
    EXPECT_EQ(list->m_loadedCalls, 1);
    EXPECT_TRUE(list->m_nextSetWhenLoaded);
    EXPECT_EQ(list->m_loadedScope, m_scope);
    EXPECT_EQ(FindRecord("a", "Levels")->m_numbers.Size(), 3u);
    EXPECT_EQ(FindRecord("a", "Levels")->m_numbers[2], 7);
    // Found through group 0 fallback from any group name of the scope.
    EXPECT_EQ(FindRecord("a", "Elsewhere"), nullptr);
}

// The first x also carries a reference to y, which is stored last. That reference is still waiting
// when the second x takes the id, so the test covers a pending reference whose owner has been
// replaced.
TEST_F(PackageLoaderTest, TwoObjectsWithOneIdKeepTheSecond)
{
    Load(Write(BuildPackage({{kSerialisableSection,
                              {{HashText("G"), 1,
                                SerialisableRecord({Object("x").Value(1).Next("y"), Object("x").Value(2),
                                                    Object("y").Value(3)})}}}})));
    EXPECT_EQ(FindRecord("x", "G")->m_value, 2);
}

// Both loads go into the same scope, because Load reuses m_scope once it is set. The group and
// record ids are equal too, so the second package meets the table made by the first. The objects
// of the first load must not get their callback again.
TEST_F(PackageLoaderTest, LoadingIntoAnExistingGroupAddsRecordsWithoutASecondAfterLoad)
{
    Load(
        Write(BuildPackage({{kSerialisableSection, {{HashText("G"), 1, SerialisableRecord({Object("x")})}}}}),
              "first"));
    Load(
        Write(BuildPackage({{kSerialisableSection, {{HashText("G"), 1, SerialisableRecord({Object("y")})}}}}),
              "second"));
    EXPECT_EQ(FindRecord("x", "G")->m_loadedCalls, 1);
    ASSERT_NE(FindRecord("y", "G"), nullptr);
    EXPECT_EQ(FindRecord("y", "G")->m_loadedCalls, 0); // the table existed before this load
}

// Checks the two ways to reach an object, the scope's handle and the registry's lookup by id.
// Neither may still lead to it once the scope is gone.
TEST_F(PackageLoaderTest, DroppingTheScopeDeletesTheObjects)
{
    Load(Write(
        BuildPackage({{kSerialisableSection, {{HashText("G"), 1, SerialisableRecord({Object("x")})}}}})));
    ResourceHandle handle = FindSerialisableObject(m_scope, HashText("x"), HashText("G"));
    ASSERT_TRUE(handle.IsLoaded());
    EXPECT_NE(ObjectRegistry::FindObject(HashText("x")), nullptr);
    delete m_scope;
    m_scope = nullptr;
    EXPECT_FALSE(handle.IsLoaded());
    EXPECT_EQ(ObjectRegistry::FindObject(HashText("x")), nullptr);
}

namespace
{
// Loads the package in a child process; the test expects the fatal error it ends in.
void LoadInChild(const std::string& path)
{
    // Turns a fatal error into a process exit with its code and its text on stderr, the two things
    // EXPECT_EXIT compares.
    SetFatalErrorHandler(&ExitWithFatalCode);
    FileSystem::Create();
    StringTableManager::Create();
    SerialisableManager::Create();
    TestRecord::Register();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    LoadPackage(scope, path.c_str(), PackageCompletion(), nullptr);
    // The predicate never turns true, so the fatal handler is what should end the process here. If
    // control gets past the pump, the exit code 0 matches none of the expected codes and the test
    // fails.
    PumpFileSystemUntil([] { return false; }, 30.0);
    std::fprintf(stderr, "no fatal error\n");
    std::_Exit(0);
}
} // namespace

TEST_F(PackageLoaderTest, DamagedPackagesEndInTheirFatalErrors)
{
    // In this style the child starts the test program anew and runs the test up to its own death
    // check. It thus gets its own temporary folder, which is why the expected messages match the
    // path with a wildcard and name just the file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Bytes good = BuildPackage(
        {{kSerialisableSection, {{HashText("G"), 1, SerialisableRecord({Object("x").Value(1).Name("n")})}}}});
    Bytes unknownClass = BuildPackage({{kSerialisableSection, {{1, 1, SerialisableRecord({Object("x")})}}}});
    // Skips the 12-byte header, the section's type and count (5 bytes) and one directory entry (24
    // bytes) to reach byte 41, where the record starts with its class hash. Flipping all bits of a
    // byte is sure to change it.
    unknownClass[12 + 5 + 24 + 0] ^= 0xFF; // the class hash's low byte
    // Filled in by hand because the builder methods write just the properties they know. The entry
    // is well formed, a hash and four bytes, so the unknown name is its one defect.
    ObjectSource unknownProperty = Object("x");
    unknownProperty.valueCount = 1;
    PutU64(unknownProperty.values, 0x0123456789ABCDEFull);
    PutU32(unknownProperty.values, 0);
    Bytes badProperty =
        BuildPackage({{kSerialisableSection, {{1, 1, SerialisableRecord({unknownProperty})}}}});
    // The directory still states the full record size, so the last record now reaches three bytes
    // past the end of the file.
    Bytes truncated(good.begin(), good.end() - 3);
    // The header promises two sections but one follows. Reading the second section's 5-byte header
    // then starts at the end of the file and gets 0 bytes, as the expected message says.
    Bytes moreSections = BuildPackage({{kStringTableSection, {}}}, 2);
    Bytes hugeDirectory = BuildPackage({{kStringTableSection, {}}});
    // Byte 12 is the section type and bytes 13 to 16 its record count. Setting the lower two gives
    // 65535 records, a directory of 65535 * 24 = 1572840 bytes in a file of 17.
    hugeDirectory[13] = 0xFF;
    hugeDirectory[14] = 0xFF;
    Bytes unknownSection = BuildPackage({{4, {}}});
    // The record claims five entries and ends right after that count.
    Bytes badTable = BuildPackage({{kStringTableSection, {{1, 1, Bytes{5, 0, 0, 0}}}}});

    struct Case
    {
        // Also the file name of the package, so the message pattern can look for it at the end of
        // the path.
        const char* name;
        Bytes* bytes;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"class", &unknownClass, 1,
         "Damaged resource file: .*class. .*class 0x[0-9A-F]{16}, which no factory"},
        {"property", &badProperty, 1, "Damaged resource file: .*property.*0x0123456789ABCDEF.*test_record"},
        {"truncated", &truncated, 1, "Damaged resource file: .*truncated. The records of a section run past"},
        {"sections", &moreSections, 5, "File read error. BytesRead: 0, BytesToRead: 5. File: .*sections"},
        {"directory", &hugeDirectory, 1, "Damaged resource file: .*directory. A section directory runs past"},
        {"kind", &unknownSection, 1, "Unable to load resource file: .*kind. It holds a section of a kind"},
        {"table", &badTable, 1, "Damaged resource file: .*table. A string table record is shorter"},
    };
    for (const Case& c : cases)
    {
        std::string path = Write(*c.bytes, c.name);
        EXPECT_EXIT(LoadInChild(path), ::testing::ExitedWithCode(c.code), c.message) << c.name;
    }
    // Nothing was written under this name, so the failure comes from opening the file and not from
    // its content.
    EXPECT_EXIT(LoadInChild(m_folder + "/absent"), ::testing::ExitedWithCode(1),
                "Unable to open resource file: .*absent\\.");
}
