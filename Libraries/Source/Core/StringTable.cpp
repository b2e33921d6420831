#include "Core/StringTable.h"

#include "Core/ByteReader.h"
#include "Core/Vector.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace
{
StringTableManager* g_stringTableManager = nullptr;

// Index of the first zero unit of the UTF-16 text, or count. Four units are tested at a time: the
// texts are long, and this scan is most of the work of reading a table.
uint32_t FindZeroUnit(const uint8_t* bytes, uint32_t count)
{
    uint32_t index = 0;
    for (; index + 4 <= count; index += 4)
    {
        uint64_t word;
        std::memcpy(&word, bytes + 2 * size_t(index), sizeof(word));
        if (((word - 0x0001000100010001ull) & ~word & 0x8000800080008000ull) != 0)
        {
            break;
        }
    }
    while (index < count && (bytes[2 * size_t(index)] | bytes[2 * size_t(index) + 1]) != 0)
    {
        ++index;
    }
    return index;
}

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
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t label = 0;
        uint32_t unitCount = 0;
        if (!reader.ReadUInt64(label) || !reader.ReadCount(unitCount, 0xFFFFFFFFu, 2))
        {
            break;
        }
        const uint8_t* bytes = reader.GetData() + reader.GetCursor();
        reader.Skip(size_t(unitCount) * 2);
        const uint32_t length = FindZeroUnit(bytes, unitCount);
        // One copy of the text, straight from the record into the map's slot. The stored units are
        // UTF-16LE; on a little-endian host at an even address they are the units themselves.
        WideString text;
        if (std::endian::native == std::endian::little &&
            reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0)
        {
            WideString direct(reinterpret_cast<const char16_t*>(bytes), unitCount, length);
            text.Swap(direct);
        }
        else
        {
            Vector<char16_t> units;
            units.Resize(length);
            for (uint32_t u = 0; u < length; ++u)
            {
                units[u] = char16_t(bytes[2 * u] | (bytes[2 * u + 1] << 8));
            }
            WideString assembled(units.Begin(), length, length);
            text.Swap(assembled);
        }
        m_texts->Insert(label, WideString());
        m_texts->Get(label).Swap(text);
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
