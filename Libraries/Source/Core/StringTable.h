// One language's texts of a set of labels, keyed by the label's 64-bit name hash, and the manager
// that keeps the loaded tables by (scope, group, table id).
#pragma once

#include "Core/HashMap.h"
#include "Core/ResourceManager.h"
#include "Core/WideString.h"

#include <cstdint>

class ByteReader;
class ResourceScope;

class StringTable
{
public:
    explicit StringTable(uint64_t id) : m_id(id) {}
    virtual ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    virtual uint64_t GetId() const { return m_id; }

    // Reads a string-table record: u32 n, then n entries {u64 label id; u32 units; units UTF-16LE
    // code units ending with a zero}. A later entry of the same label wins. False when the record
    // does not hold what its counts say; the table then holds no texts.
    bool Load(ByteReader& reader);

    bool IsLoaded() const { return m_texts != nullptr; }
    bool Contains(uint64_t labelId) const;
    // The label's text; empty for a label the table does not hold.
    WideString Get(uint64_t labelId) const;
    // Slots of the text map (0 before loading).
    uint32_t GetCapacity() const { return m_texts != nullptr ? m_texts->Capacity() : 0; }

private:
    uint64_t m_id;
    HashMap<uint64_t, WideString>* m_texts = nullptr;
};

class StringTableGroup : public ResourceGroup
{
public:
    // A new table under its id, replacing one already there; the handle refers to its entry.
    ResourceHandle CreateStringTable(uint64_t tableId);
};

class StringTableManager : public ResourceManager
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static StringTableManager* Get();

protected:
    ResourceGroup* NewGroup() override { return new StringTableGroup; }
};

// Table id T in group G of the scope, then in group 0, then the same up the parent scopes.
ResourceHandle FindStringTable(const ResourceScope* scope, uint64_t tableId, uint64_t groupId);
// Tables are filed each in a group of its own name.
ResourceHandle FindStringTable(const ResourceScope* scope, uint64_t nameId);
