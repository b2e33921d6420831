#include "Core/StringTable.h"

#include "Core/ByteReader.h"
#include "Core/Vector.h"

namespace
{
StringTableManager* g_stringTableManager = nullptr;

// Smallest stored entry: the label id and the unit count.
constexpr size_t kMinimumEntrySize = 12;
} // namespace

StringTable::~StringTable()
{
    delete m_texts;
}

bool StringTable::Load(ByteReader& reader)
{
    uint32_t count = 0;
    if (!reader.ReadCount(count, 0xFFFFFFFFu, kMinimumEntrySize))
    {
        return false;
    }
    delete m_texts;
    m_texts = new HashMap<uint64_t, WideString>(count);
    Vector<char16_t> units;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t label = 0;
        uint32_t unitCount = 0;
        if (!reader.ReadUInt64(label) || !reader.ReadCount(unitCount, 0xFFFFFFFFu, 2))
        {
            break;
        }
        units.Resize(unitCount);
        uint32_t length = unitCount;
        for (uint32_t u = 0; u < unitCount; ++u)
        {
            uint16_t unit = 0;
            reader.ReadU16(unit);
            units[u] = static_cast<char16_t>(unit);
            if (unit == 0 && length == unitCount)
            {
                length = u;
            }
        }
        m_texts->Insert(label, WideString(units.Begin(), unitCount, length));
    }
    if (reader.HasFailed())
    {
        delete m_texts;
        m_texts = nullptr;
        return false;
    }
    return true;
}

bool StringTable::Contains(uint64_t labelId) const
{
    return m_texts != nullptr && m_texts->Contains(labelId);
}

WideString StringTable::Get(uint64_t labelId) const
{
    if (!Contains(labelId))
    {
        return WideString();
    }
    return m_texts->Get(labelId);
}

ResourceHandle StringTableGroup::CreateStringTable(uint64_t tableId)
{
    StringTable* table = new StringTable(tableId);
    ResourceHandle handle(new ResourceEntryOf<StringTable>(table));
    Store(table->GetId(), handle);
    return handle;
}

void StringTableManager::Create()
{
    if (g_stringTableManager == nullptr)
    {
        g_stringTableManager = new StringTableManager;
    }
}

void StringTableManager::Destroy()
{
    delete g_stringTableManager;
    g_stringTableManager = nullptr;
}

StringTableManager* StringTableManager::Get()
{
    return g_stringTableManager;
}

ResourceHandle FindStringTable(const ResourceScope* scope, uint64_t tableId, uint64_t groupId)
{
    if (g_stringTableManager == nullptr)
    {
        return ResourceHandle();
    }
    return g_stringTableManager->Find(scope, tableId, groupId);
}

ResourceHandle FindStringTable(const ResourceScope* scope, uint64_t nameId)
{
    return FindStringTable(scope, nameId, nameId);
}
