// Byte-level builders of packages and records for the package, string-table and Serialisable tests,
// and a loader fixture with a temporary folder and the managers.
#pragma once

#include "Core/Delegate.h"
#include "Core/Factory.h"
#include "Core/FactoryRegistry.h"
#include "Core/FatalError.h"
#include "Core/FileSystem.h"
#include "Core/HashedName.h"
#include "Core/ObjectRegistry.h"
#include "Core/PackageLoader.h"
#include "Core/PropertyRegistrar.h"
#include "Core/ResourceScope.h"
#include "Core/Serialisable.h"
#include "Core/StringTable.h"
#include "Core/tests/PumpFileSystem.h"
#include "Core/tests/TestRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void PutU8(Bytes& b, uint8_t v)
{
    b.push_back(v);
}
// Numbers go out low byte first by shifting, whatever the byte order of the host: 0x1234 becomes
// 34 12. The wider writers below follow the same order.
inline void PutU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}
inline void PutU64(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
    {
        b.push_back(uint8_t(v >> (8 * i)));
    }
}
// The stored count includes the closing zero, and the loop copies it as well: "n" becomes 2, 0, 0,
// 0, 'n', 0.
inline void PutString(Bytes& b, const char* text)
{
    uint32_t n = uint32_t(std::string(text).size() + 1);
    PutU32(b, n);
    for (uint32_t i = 0; i < n; ++i)
    {
        b.push_back(uint8_t(text[i]));
    }
}
inline void PutBytes(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// The group and id go into the section's directory, the bytes into the data after it. The
// directory takes its size from the bytes, so the two agree until a test alters the finished
// package.
struct RecordSource
{
    uint64_t group;
    uint64_t id;
    Bytes bytes;
};

struct SectionSource
{
    uint8_t type;
    std::vector<RecordSource> records;
};

// Writes a 12-byte header, then for each section a type byte, a 32-bit record count, one 24-byte
// directory entry per record and finally the record bytes. The section count is passed separately
// so that a test can promise more sections than it supplies.
inline Bytes BuildPackage(const std::vector<SectionSource>& sections, uint32_t sectionCount)
{
    Bytes b;
    PutU32(b, 0x12345678); // not interpreted
    PutU32(b, 0xCAFEF00D); // not interpreted
    PutU32(b, sectionCount);
    for (const SectionSource& section : sections)
    {
        PutU8(b, section.type);
        PutU32(b, uint32_t(section.records.size()));
        for (const RecordSource& record : section.records)
        {
            PutU64(b, record.group);
            PutU64(b, record.id);
            PutU32(b, uint32_t(record.bytes.size()));
            PutU32(b, 0xDEADBEEF); // not interpreted
        }
        // A second pass, because the whole directory comes before the first record. Entries hold
        // sizes but no offsets, so the records must follow in directory order.
        for (const RecordSource& record : section.records)
        {
            PutBytes(b, record.bytes);
        }
    }
    return b;
}

inline Bytes BuildPackage(const std::vector<SectionSource>& sections)
{
    return BuildPackage(sections, uint32_t(sections.size()));
}

// A string-table record from (label, ASCII text) pairs.
inline Bytes StringTableRecord(const std::vector<std::pair<const char*, const char*>>& entries)
{
    Bytes b;
    PutU32(b, uint32_t(entries.size()));
    for (const auto& entry : entries)
    {
        PutU64(b, HashText(entry.first));
        std::string text(entry.second);
        PutU32(b, uint32_t(text.size() + 1));
        for (char c : text)
        {
            // Going through uint8_t keeps a negative char from being sign-extended into the upper
            // byte of the unit.
            PutU16(b, uint16_t(uint8_t(c)));
        }
        PutU16(b, 0);
    }
    return b;
}

// One stored object: {class hash; id; values; lists}, each part written by the test.
struct ObjectSource
{
    uint64_t classHash = HashText("test_record");
    uint64_t id = 0;
    // Counts are kept apart from the bytes they describe, so a test can append an entry by hand
    // and raise the count itself.
    uint32_t valueCount = 0;
    Bytes values;
    uint32_t listCount = 0;
    Bytes lists;

    // Like the other builder methods, appends one entry, raises its count and returns the object
    // so that calls chain. Entries are stored in call order, and calling a method twice stores two
    // entries.
    ObjectSource& Value(int32_t v)
    {
        ++valueCount;
        PutU64(values, HashText("value"));
        PutU32(values, uint32_t(v));
        return *this;
    }
    ObjectSource& Name(const char* text)
    {
        ++valueCount;
        PutU64(values, HashText("name"));
        PutString(values, text);
        return *this;
    }
    // Stores the hash of the target's name, the same id that Object gives it. The target may
    // therefore come later in the record.
    ObjectSource& Next(const char* object)
    {
        ++valueCount;
        PutU64(values, HashText("next"));
        PutU64(values, HashText(object));
        return *this;
    }
    ObjectSource& Children(const std::vector<const char*>& objects)
    {
        ++listCount;
        PutU64(lists, HashText("children"));
        PutU32(lists, uint32_t(objects.size()));
        for (const char* object : objects)
        {
            PutU64(lists, HashText(object));
        }
        return *this;
    }
    ObjectSource& Numbers(const std::vector<int32_t>& numbers)
    {
        ++listCount;
        PutU64(lists, HashText("numbers"));
        PutU32(lists, uint32_t(numbers.size()));
        for (int32_t n : numbers)
        {
            PutU32(lists, uint32_t(n));
        }
        return *this;
    }
    // Values always precede lists, whatever order the builder methods were called in.
    // Object("x").Value(1) gives 8 + 8 + 4 + 12 + 4 = 36 bytes, the last four being a list count
    // of zero.
    Bytes Build() const
    {
        Bytes b;
        PutU64(b, classHash);
        PutU64(b, id);
        PutU32(b, valueCount);
        PutBytes(b, values);
        PutU32(b, listCount);
        PutBytes(b, lists);
        return b;
    }
};

inline ObjectSource Object(const char* name)
{
    ObjectSource source;
    source.id = HashText(name);
    return source;
}

// Objects are joined with no count or separator between them, so the record's size in the
// directory is what marks the end. An empty list gives a record of zero bytes.
inline Bytes SerialisableRecord(const std::vector<ObjectSource>& objects)
{
    Bytes b;
    for (const ObjectSource& object : objects)
    {
        PutBytes(b, object.Build());
    }
    return b;
}

// True just while the pump in Load runs FileSystem::Update, which lets OnLoaded check that
// completions arrive from there.
inline bool g_insideFileSystemUpdate = false;

// Gives each test a temporary folder, the file system, both managers and the TestRecord class.
// Tests build bytes, Write them to a file and Load that file into m_scope, which the fixture owns
// and deletes.
class PackageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char name[] = "/tmp/vellmoor-package-XXXXXX";
        const char* made = ::mkdtemp(name);
        ASSERT_NE(made, nullptr);
        m_folder = made;
        FileSystem::Create();
        StringTableManager::Create();
        SerialisableManager::Create();
        TestRecord::Register();
    }
    void TearDown() override
    {
        // The scope goes first, while the managers its resources came from still exist. The rest
        // is destroyed in the reverse order of SetUp. A null scope is fine for a test that loaded
        // nothing or deleted it.
        delete m_scope;
        SerialisableManager::Destroy();
        StringTableManager::Destroy();
        FileSystem::Destroy();
        std::string command = "rm -rf '" + m_folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Opening with "wb" replaces an earlier file of the same name, so tests that need two packages
    // side by side pass different names.
    std::string Write(const Bytes& bytes, const char* name = "KZRGame.OstrinResourcePC_Linux")
    {
        std::string path = m_folder + "/" + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!bytes.empty())
        {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
        }
        std::fclose(out);
        return path;
    }

    void OnLoaded()
    {
        EXPECT_TRUE(g_insideFileSystemUpdate);
        ++m_completions;
    }

    // Loads into m_scope (the scope "Game" unless given) and pumps until the completion ran.
    void Load(const std::string& path, ResourceScope* scope = nullptr)
    {
        if (scope == nullptr)
        {
            if (m_scope == nullptr)
            {
                m_scope = ResourceScope::Create(HashText("Game"));
            }
            scope = m_scope;
        }
        // Completion is seen as a rise from this value, so one test can load several times. The
        // final check also requires that the callback ran exactly once.
        int before = m_completions;
        LoadPackage(scope, path.c_str(), MakeDelegate(this, &PackageFixture::OnLoaded), nullptr);
        EXPECT_EQ(m_completions, before); // nothing runs outside Update
        PumpFileSystemUntil([&] { return m_completions != before; },
                            [&]
                            {
                                g_insideFileSystemUpdate = true;
                                FileSystem::Update();
                                g_insideFileSystemUpdate = false;
                                ++m_updates;
                            });
        ASSERT_EQ(m_completions, before + 1);
    }

    // Searches m_scope, even if Load was given a different scope.
    TestRecord* FindRecord(const char* object, const char* group)
    {
        ResourceHandle handle = FindSerialisableObject(m_scope, HashText(object), HashText(group));
        return ReflectedCast<TestRecord>(GetSerialisableObject(handle));
    }

    std::string m_folder;
    ResourceScope* m_scope = nullptr;
    int m_completions = 0;
    int m_updates = 0;
};

// Leaves through _Exit, which runs no destructors or exit handlers and does not promise to flush
// streams, hence the explicit flush before it.
[[noreturn]] inline void ExitWithFatalCode(int code, const char* text)
{
    std::fprintf(stderr, "fatal %d: %s\n", code, text);
    std::fflush(stderr);
    std::_Exit(code);
}
