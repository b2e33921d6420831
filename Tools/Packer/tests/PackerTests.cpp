// The package writer end to end: text sources in, a package the game's loader reads, and the
// messages bad sources get.
#include "Core/tests/PackageTestSupport.h"

#include "Packer/JsonSource.h"
#include "Packer/PackageBuild.h"
#include "Packer/PackageDump.h"
#include "Packer/PackageImage.h"
#include "Packer/RecordWriter.h"
#include "Packer/StringTableSource.h"

#include <fstream>
#include <sstream>

// libgettextpo keeps some of its error texts for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by its unmangled name, hence the extern "C". A leak whose
    // stack passes through a module or function matching the pattern is dropped from the report;
    // other leaks still fail the run.
    return "leak:libgettextpo\n";
}

namespace
{
// Tests lay out sources with WriteGoodSources or Source, and Build turns them into one package
// file under a fixed name. The tests then load that file, dump it, or check that a refused source
// left no file behind.
class PackerTest : public PackageFixture
{
protected:
    void Source(const std::string& name, const std::string& text)
    {
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        out << text;
    }
    // Builds from the manifest; on failure answers the message.
    bool Build(std::string& message)
    {
        std::vector<uint8_t> image;
        SourceError error;
        // A refused source returns here, before the write below, which is why a failed build
        // leaves no package file.
        if (!BuildPackageFromManifest(m_folder + "/package.json", image, error))
        {
            message = error.Describe();
            return false;
        }
        std::string problem;
        // The ASSERT macros need a function returning void, so a failed write is recorded with
        // EXPECT and the test goes on to its own checks.
        EXPECT_TRUE(WriteFileAtomically(m_folder + "/KZRGame.OstrinResourcePC_Linux", image, problem))
            << problem;
        return true;
    }
    bool PackageExists() { return std::ifstream(m_folder + "/KZRGame.OstrinResourcePC_Linux").good(); }

    // A complete set that packs without error: an empty section, two string tables and a record
    // file. The failing tests write this first and then replace one file, so what Build reports
    // comes from that file.
    void WriteGoodSources()
    {
        Source("package.json", R"(// The root package of the tests.
{
    "sections": [
        {"kind": "string_tables", "tables": []},   // an empty section
        {"kind": "string_tables", "tables": [
            {"table": "Am-En-General, Onscreen Text1", "source": "en.po"},
            {"table": "Am-Fr-General, Onscreen Text1", "source": "fr.po"}
        ]},
        {"kind": "records", "files": ["levels.json"]}
    ]
})");
        Source("en.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                        "msgid \"Label_Freemen\"\nmsgstr \"Freemen\"\n\n"
                        "msgid \"Label_Quit\"\nmsgstr \"Quit\"\n");
        // The text is 14 ASCII characters, then a two-byte and a four-byte UTF-8 sequence, to
        // cover both a single UTF-16 unit and a surrogate pair. Label_Quit is missing here, so the
        // two tables need not hold the same labels.
        Source("fr.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                        "msgid \"Label_Freemen\"\nmsgstr \"Hommes libres \xC3\xA9\xF0\x9F\x8F\xB0\"\n");
        // The first record gives no "record" name and takes its group's; the second names itself
        // and holds no objects, which gives a record of size 0.
        Source("levels.json", R"({
    "records": [
        {
            "group": "Levels",
            "objects": [
                // The list names objects stored after it; the loader resolves them at the end.
                {"class": "test_record", "name": "levels_info", "properties": {
                    "children": ["first", "second"], "next": "second", "name": "all levels"}},
                {"class": "test_record", "name": "first", "properties": {"value": 1, "numbers": [4, 5]}},
                {"class": "test_record", "name": "second", "properties": {"value": -2}}
            ]
        },
        {"group": "Levels", "record": "Nothing", "objects": []}
    ]
})");
    }
};
} // namespace

TEST_F(PackerTest, WrittenPackageLoadsIntoTheScopeGame)
{
    WriteGoodSources();
    std::string message;
    ASSERT_TRUE(Build(message)) << message;
    Load(m_folder + "/KZRGame.OstrinResourcePC_Linux"); // completions checked inside Update
    EXPECT_EQ(m_scope->GetId(), HashText("Game"));

    ResourceHandle english = FindStringTable(m_scope, HashText("Am-En-General, Onscreen Text1"));
    ResourceHandle french = FindStringTable(m_scope, HashText("Am-Fr-General, Onscreen Text1"));
    ASSERT_TRUE(english.IsLoaded());
    ASSERT_TRUE(french.IsLoaded());
    EXPECT_EQ(english.Get<StringTable>()->Get(HashText("Label_Quit")).Length(), 4u);
    WideString text = french.Get<StringTable>()->Get(HashText("Label_Freemen"));
    ASSERT_EQ(text.Length(), 17u); // 14 + é + a surrogate pair
    EXPECT_EQ(*text.At(14), u'\u00E9');
    EXPECT_EQ(*text.At(15), char16_t(0xD83C));
    EXPECT_EQ(*text.At(16), char16_t(0xDFF0));

    TestRecord* info = FindRecord("levels_info", "Levels");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->m_name.Text()), "all levels");
    ASSERT_EQ(info->m_children.Size(), 2u);
    EXPECT_EQ(info->m_children[0]->m_value, 1);
    EXPECT_EQ(info->m_children[1]->m_value, -2);
    // Compares pointers: both references to "second" have to resolve to the same object, not to
    // two equal ones.
    EXPECT_EQ(info->m_next, info->m_children[1]);
    EXPECT_TRUE(info->m_nextSetWhenLoaded);
    EXPECT_EQ(FindRecord("first", "Levels")->m_numbers[1], 5);

    // Dropping the scope unloads everything it holds.
    delete m_scope;
    m_scope = nullptr;
    // The handle outlives the scope and can still be asked; it now answers that nothing is loaded.
    EXPECT_FALSE(english.IsLoaded());
    EXPECT_EQ(StringTableManager::Get()->GetScopeCount(), 0u);
    EXPECT_EQ(SerialisableManager::Get()->GetScopeCount(), 0u);
}

TEST_F(PackerTest, DumpShowsTheDirectoryAndRecords)
{
    WriteGoodSources();
    std::string message;
    ASSERT_TRUE(Build(message)) << message;
    std::ifstream in(m_folder + "/KZRGame.OstrinResourcePC_Linux", std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    NameBook names;
    // The names the package stores as hashes. "all levels" and "Freemen" are not added because
    // they are stored as text, and the dump shows them without the book.
    for (const char* name : {"Levels", "Nothing", "levels_info", "first", "second", "test_record", "value",
                             "name", "next", "children", "numbers", "Label_Freemen"})
    {
        names.Add(name);
    }
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(DumpPackage(bytes, names, out, error)) << error;
    const std::string text = out.str();
    for (const char* expected :
         {"package: 3 sections", "section 0: type 3 (string table), 0 entries",
          "section 1: type 3 (string table), 2 entries", "\"Label_Freemen\" \"Freemen\"",
          "section 2: type 7 (Serialisable), 2 entries",
          "entry 1: group \"Levels\" resource \"Nothing\" size 0",
          "object \"levels_info\" class \"test_record\"", "\"name\": \"all levels\"",
          "\"next\": -> \"second\"", "\"children\": [-> \"first\", -> \"second\"]", "\"numbers\": [4, 5]",
          "\"value\": -2"})
    {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // A cut package is reported, not read past its end.
    bytes.resize(bytes.size() - 5);
    std::ostringstream ignored;
    EXPECT_FALSE(DumpPackage(bytes, names, ignored, error));
    // The last record, "Nothing", is empty, so the five missing bytes belong to the object record
    // before it.
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

TEST_F(PackerTest, ObjectBytesFollowTheRegistrationOrder)
{
    // Keys given out of order are written in registration order: value, name, next; then lists.
    SourceNode root;
    SourceError error;
    ASSERT_TRUE(ParseJsonSource("t.json", R"({"records": [{"group": "G", "objects": [
        {"class": "test_record", "name": "a", "properties": {"numbers": [7], "next": null, "name": "x", "value": 3}}
    ]}]})",
                                root, error))
        << error.Describe();
    // Goes round the manifest and the package image: the parsed text is handed straight to the
    // writer, so the bytes compared are one record's, with no headers. No t.json exists on disk.
    RecordWriter writer;
    ASSERT_TRUE(writer.AddSource("t.json", root, error)) << error.Describe();
    PackageSection section;
    ASSERT_TRUE(writer.Build(section, error)) << error.Describe();
    ASSERT_EQ(section.records.size(), 1u);
    Bytes expected;
    PutU64(expected, HashText("test_record"));
    PutU64(expected, HashText("a"));
    // This 3 is the number of plain properties; the 3 two lines down is the value of "value". A
    // string is stored with its length, terminator included, so "x" has length 2, and a null
    // reference is a zero hash. A second count follows for the lists, 1 here because "children" is
    // not given, and then the list's hash, its element count and its elements.
    PutU32(expected, 3);
    PutU64(expected, HashText("value"));
    PutU32(expected, 3);
    PutU64(expected, HashText("name"));
    PutU32(expected, 2);
    PutU8(expected, 'x');
    PutU8(expected, 0);
    PutU64(expected, HashText("next"));
    PutU64(expected, 0);
    PutU32(expected, 1);
    PutU64(expected, HashText("numbers"));
    PutU32(expected, 1);
    PutU32(expected, 7);
    EXPECT_EQ(section.records[0].bytes, expected);
    EXPECT_EQ(section.records[0].groupId, HashText("G"));
    EXPECT_EQ(section.records[0].resourceId, HashText("G")); // the record is named after its group
}

TEST_F(PackerTest, BadSourcesAreReportedWithFileAndLineAndWriteNothing)
{
    struct Case
    {
        const char* file;
        // An owned string, since the .po cases are joined to the shared header at run time.
        std::string text;
        const char* message;
    };
    const std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    // The messages are fragments, and some stop at the file or line because the rest is not pinned
    // down. 4294967296 is 2^32, which would become 0 if it were narrowed to 32 bits before the
    // range check. The "// comment" case shows that a comment line still counts as a line.
    const Case cases[] = {
        {"levels.json",
         "{\n \"records\": [\n  {\"objects\": [\n   {\"class\": \"nothing\", \"name\": \"a\"}]}]}",
         "levels.json:4: unknown class \"nothing\""},
        {"levels.json",
         "{\"records\": [{\"objects\": [{\"class\": \"test_record\", \"name\": \"a\",\n"
         "  \"properties\": {\n   \"colour\": 1}}]}]}",
         "levels.json:3: class \"test_record\" has no property \"colour\""},
        {"levels.json",
         "{\"records\": [{\"objects\": [{\"class\": \"test_record\", \"name\": \"a\",\n"
         "  \"properties\": {\"value\": \"many\"}}]}]}",
         "levels.json:2: \"value\" takes an integer from -2147483648 to 2147483647"},
        {"levels.json",
         "{\"records\": [{\"objects\": [{\"class\": \"test_record\", \"name\": \"a\",\n"
         "  \"properties\": {\"value\": 4294967296}}]}]}",
         "levels.json:2: \"value\" takes an integer"},
        {"levels.json",
         "{\"records\": [{\"group\": \"G\", \"objects\": [\n"
         "  {\"class\": \"test_record\", \"name\": \"a\", \"properties\": {\"next\": \"b\"}}]}]}",
         "levels.json:2: \"next\": no object named \"b\" in this group or in group 0"},
        {"levels.json",
         "{\"records\": [{\"objects\": [\n {\"class\": \"test_record\", \"name\": \"a\"},\n"
         " {\"class\": \"test_record\", \"name\": \"a\"}]}]}",
         "levels.json:3: object \"a\" is already defined in this group at"},
        {"levels.json", "{\"records\": [\n  {\"objects\": [] \n  \"group\": 1}]}", "levels.json:3: "},
        {"levels.json", "// comment\n{\"records\": [{\"objects\": [], \"colour\": 1}]}",
         "levels.json:2: unknown key \"colour\" in a record"},
        {"en.po", po + "msgid \"Label_A\"\nmsgstr \"\"\n", "en.po:4: label \"Label_A\" has no finished text"},
        {"en.po", po + "msgid \"Label_A\"\nmsgstr \"\xC3\"\n", "en.po:5: invalid multibyte sequence"},
        {"en.po", po + "msgid \"Label_A\"\nmsgstr \"a\"\n\nmsgid \"Label_A\"\nmsgstr \"b\"\n", "en.po:"},
        {"en.po", po + "msgid \"Label_A\"\nmsgstr \"a\n", "end-of-line within string"},
    };
    for (const Case& c : cases)
    {
        // The order matters. The good set undoes the file the previous case spoiled, the old
        // package is removed so that one found afterwards can only come from this build, and the
        // bad file goes in last so that it is not overwritten.
        WriteGoodSources();
        std::remove((m_folder + "/KZRGame.OstrinResourcePC_Linux").c_str());
        Source(c.file, c.text);
        std::string message;
        EXPECT_FALSE(Build(message)) << c.message;
        EXPECT_NE(message.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\ngot: " << message;
        EXPECT_FALSE(PackageExists()) << c.message;
    }
}

TEST(PackerUtf8, StrictDecodingToUtf16)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::u16string expected;
    };
    // The refused sequences sit on the edges of the encoding. C0 AF would decode to 0x2F, which
    // fits in one byte; ED A0 80 to 0xD800, the first surrogate; F4 90 80 80 to 0x110000, one past
    // the last code point. E2 82 AC is accepted and gives 0x2000 + 0x80 + 0x2C = 0x20AC.
    const Case cases[] = {
        {"abc", true, u"abc"},
        {"\xC3\xA9", true, u"\u00E9"},
        {"\xE2\x82\xAC", true, u"\u20AC"},
        {"\xF0\x9F\x8F\xB0", true, u"\U0001F3F0"},
        {"\xC3", false, u""},             // cut short
        {"\xC0\xAF", false, u""},         // overlong
        {"\xED\xA0\x80", false, u""},     // a surrogate
        {"\xF4\x90\x80\x80", false, u""}, // above U+10FFFF
        {"\x80", false, u""},             // a lone continuation byte
    };
    for (const Case& c : cases)
    {
        std::u16string out;
        EXPECT_EQ(Utf8ToUtf16(c.text, out), c.ok) << c.text;
        // After a refusal the contents of out are not checked, so the empty strings in the table
        // are placeholders.
        if (c.ok)
        {
            EXPECT_EQ(out, c.expected) << c.text;
        }
    }
}
