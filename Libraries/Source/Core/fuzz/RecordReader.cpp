// One record's bytes: the first byte picks the string-table reader or the Serialisable reader
// (objects of a registered class, their properties and references).
#include "Core/ByteReader.h"
#include "Core/ResourceScope.h"
#include "Core/StringTable.h"
#include "Core/tests/TestRecord.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    ByteReader reader(data + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        StringTable table(1);
        if (table.Load(reader) != table.IsLoaded())
        {
            std::abort();
        }
        return 0;
    }

    SerialisableManager::Create();
    TestRecord::Register();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    auto* table = static_cast<SerialisableTable*>(SerialisableManager::Get()->CreateGroup(scope->GetId(), 7));
    PendingReferences references;
    ReferenceFixupContext context(7, references);
    while (!reader.AtEnd())
    {
        uint64_t classHash = 0;
        uint64_t id = 0;
        if (!reader.ReadUInt64(classHash) || !reader.ReadUInt64(id))
        {
            break;
        }
        // Stored objects are of the one registered class; the class hash picks nothing else.
        ResourceHandle handle = table->CreateObject(HashText("test_record"), id);
        context.SetObject(handle);
        if (!ReadSerialisableProperties(GetSerialisableObject(handle), reader, context))
        {
            break;
        }
    }
    references.Resolve(scope);
    table->OnPackageLoaded(scope);
    delete scope;
    SerialisableManager::Destroy();
    return 0;
}
