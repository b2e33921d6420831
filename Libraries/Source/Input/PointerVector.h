// Small container helpers that live with the input code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace PointerVector
{
// Erases one element keeping the order of the rest: it is swapped to the end, then dropped.
template <typename T> T* Erase(std::vector<T>& vector, std::size_t position)
{
    for (std::size_t i = position; i + 1 < vector.size(); ++i)
    {
        std::swap(vector[i], vector[i + 1]);
    }
    vector.pop_back();
    return vector.data();
}
} // namespace PointerVector

// Copies [first, last) to destination on; the place of the last value written, or null for none.
inline uint16_t* CopyUInt16Range(const uint16_t* first, const uint16_t* last, uint16_t* destination)
{
    uint16_t* written = nullptr;
    for (; first != last; ++first, ++destination)
    {
        *destination = *first;
        written = destination;
    }
    return written;
}
