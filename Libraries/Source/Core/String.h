// Narrow byte text and the free text functions over it. Allocation is exact: construction and
// assignment take length + 1 bytes, appending text grows to the needed size plus one spare byte,
// appending a character to a full string grows it to capacity + capacity/2 + 2 bytes, and the empty
// string shares one static terminator and allocates nothing.
#pragma once

#include "Core/Vector.h"

#include <cstddef>

class String
{
public:
    struct ReserveTag
    {
    };
    static constexpr ReserveTag kReserve{};
    // Passed as the reserve count, asks for a buffer holding only the terminator.
    static constexpr std::size_t kNoReserve = static_cast<std::size_t>(-1);

    // The shared empty text; allocates nothing.
    String();
    String(const char* text);
    // count bytes from text then a zero; the source is not searched for a zero and sourceSize is not used.
    String(const char* text, std::size_t sourceSize, std::size_t count);
    explicit String(char c);
    // Empty text with room for count characters (kNoReserve: none).
    String(ReserveTag, std::size_t count);
    String(const String& other);
    ~String();

    String& operator=(const String& other)
    {
        Assign(other);
        return *this;
    }

    // A copy of source in a buffer of max(count + 1, source length + 1) bytes.
    static String ReserveCopy(const String& source, std::size_t count);
    // The characters in [from, to).
    static String Substring(const char* from, const char* to);
    static String Substring(const String& source, const char* from, const char* to);

    // Always allocates exactly other's length + 1 bytes, also for empty text and for itself.
    void Assign(const String& other);
    void Append(const char* text);
    void Append(const String& other);
    void AppendChar(char c);
    void Reserve(std::size_t count);

    std::size_t Length() const { return static_cast<std::size_t>(m_end - m_begin) - 1; }
    // Storage in bytes, counting the terminator.
    std::size_t Capacity() const { return static_cast<std::size_t>(m_capacityEnd - m_begin); }
    bool IsEmpty() const { return *m_begin == '\0'; }
    // Zero-terminated text, valid until the string changes.
    const char* Text() const { return m_begin; }
    char* Begin() { return m_begin; }
    const char* Begin() const { return m_begin; }
    // The terminating zero.
    char* End() { return m_end - 1; }
    const char* End() const { return m_end - 1; }
    char* At(std::size_t index) { return m_begin + index; }
    const char* At(std::size_t index) const { return m_begin + index; }
    // True when the text equals the zero-terminated text byte for byte.
    bool EqualsText(const char* text) const;
    // True when the string still points at the shared empty terminator.
    bool IsSharedEmpty() const;

    // FindLastOf over [rangeBegin, rangeEnd) with the characters of set.
    static const char* FindLastOf(const char* rangeBegin, const char* rangeEnd, const String& set);

    void Swap(String& other);

private:
    void AllocateCopy(const char* text, std::size_t count, std::size_t size);
    void ReleaseStorage();

    char* m_begin;
    char* m_end;
    char* m_capacityEnd;
};

bool operator==(const String& a, const String& b);
bool operator==(const String& a, const char* b);

// Range searches over [first, last) with a set of characters [setFirst, setLast); none allocates.
const char* FindFirstOf(const char* first, const char* last, const char* setFirst, const char* setLast);
const char* FindFirstNotOf(const char* first, const char* last, const char* setFirst, const char* setLast);
const char* FindLastOf(const char* begin, const char* pos, const char* setFirst, const char* setLast);
const char* FindLastNotOf(const char* begin, const char* pos, const char* setFirst, const char* setLast);

String TrimText(const String& text, const char* set);
// Appends every piece between separators, empty pieces included, except a trailing empty one.
void SplitText(const String& text, Vector<String>& out, const char* separators);
// ASCII letters only, as the "C" locale maps them.
String ToUpperText(const String& text);
String ToLowerText(const String& text);
// Byte by byte as signed bytes; -1, 0 or 1.
int CompareText(const char* a, const char* b);

// Copies text with its zero when it fits in size bytes; otherwise leaves an empty text.
void CopyText(char* destination, std::size_t size, const char* text);

namespace StringVector
{
// Appends a copy; a full vector doubles (1 from none).
void PushBack(Vector<String>& vector, const String& value);
// Destroys every element in order and frees the storage.
void Destroy(Vector<String>& vector);
} // namespace StringVector
