#pragma once
// Lookup in a table of texts indexed by an enumeration's value, shared by the name tables of the
// game's folders.

#include <cstddef>
#include <cstdint>

// The table's entry for the id, or the fallback for an id outside the table.
template <std::size_t N> const char* LookupName(const char* const (&table)[N], int32_t id, const char* fallback)
{
    return id >= 0 && static_cast<std::size_t>(id) < N ? table[id] : fallback;
}
