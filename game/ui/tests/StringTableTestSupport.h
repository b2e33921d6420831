#pragma once
// Loaded string tables built in memory from {label, text} pairs, as a package would hold them.

#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/ResourceEntry.h"
#include "Core/StringTable.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

inline const char* StringTableLabel(const char* label)
{
    return label;
}
inline const char* StringTableLabel(const std::string& label)
{
    return label.c_str();
}

// The serialised form of a table of {label, text} pairs.
template <typename Texts> std::vector<uint8_t> StringTableBytesOf(const Texts& texts)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    put(texts.size(), 4);
    for (const auto& [label, text] : texts)
    {
        put(HashText(StringTableLabel(label)), 8);
        put(text.size() + 1, 4);
        for (char16_t unit : text)
        {
            put(unit, 2);
        }
        put(0, 2);
    }
    return bytes;
}

inline std::vector<uint8_t>
StringTableBytes(std::initializer_list<std::pair<const char*, std::u16string>> texts)
{
    return StringTableBytesOf(texts);
}

inline ResourceHandle StringTableFromBytes(const std::vector<uint8_t>& bytes)
{
    static uint64_t nextId = 1;
    ResourceHandle handle(new ResourceEntryOf<StringTable>(new StringTable(nextId++)));
    ByteReader reader(bytes.data(), bytes.size());
    handle.Get<StringTable>()->Load(reader);
    return handle;
}

inline ResourceHandle MakeStringTable(std::initializer_list<std::pair<const char*, std::u16string>> texts)
{
    return StringTableFromBytes(StringTableBytes(texts));
}

inline ResourceHandle MakeStringTable(const std::vector<std::pair<std::string, std::u16string>>& texts)
{
    return StringTableFromBytes(StringTableBytesOf(texts));
}
