/*
 * Holds text in a buffer marked by three pointers: its start, one past the terminator, and the end
 * of the storage. The text "ab" in 5 bytes has them at 0, 3 and 5, which leaves room for 2 more
 * characters. An append that does not fit builds a larger string and swaps buffers with it, so the
 * old storage goes with the temporary. Default-constructed strings share one static byte, which
 * must be neither freed nor written. The free functions search character ranges, and trimming and
 * splitting build on them.
 */
#include "Core/String.h"

#include "Core/Memory.h"

#include <cstring>

namespace
{
// Shared by every default-constructed String; never freed and never written.
char g_emptyText[1] = {'\0'};

bool InSet(char c, const char* setFirst, const char* setLast)
{
    for (const char* s = setFirst; s != setLast; ++s)
    {
        if (*s == c)
        {
            return true;
        }
    }
    return false;
}
} // namespace

String::String() : m_begin(g_emptyText), m_end(g_emptyText + 1), m_capacityEnd(g_emptyText + 1) {}

String::String(const char* text)
{
    std::size_t length = std::strlen(text);
    AllocateCopy(text, length, length + 1);
}

String::String(const char* text, std::size_t /*sourceSize*/, std::size_t count)
{
    // The source size is ignored, so the caller must make sure that count characters can be read.
    AllocateCopy(text, count, count + 1);
}

String::String(char c)
{
    AllocateCopy(&c, 1, 2);
}

String::String(ReserveTag, std::size_t count)
{
    // Even with nothing to reserve, one byte is allocated for the terminator, so the result is not
    // the shared empty text.
    AllocateCopy("", 0, count == kNoReserve ? 1 : count + 1);
}

String::String(const String& other)
{
    AllocateCopy(other.m_begin, other.Length(), other.Length() + 1);
}

String::~String()
{
    ReleaseStorage();
}

String String::ReserveCopy(const String& source, std::size_t count)
{
    std::size_t length = source.Length();
    // The copy is at least as large as the source needs: a count of 2 for text of length 5 still
    // gives 6 bytes. The reserving constructor adds 1 itself, hence size - 1 below.
    std::size_t size = count + 1 > length + 1 ? count + 1 : length + 1;
    String copy(kReserve, size - 1);
    std::memcpy(copy.m_begin, source.m_begin, length);
    copy.m_begin[length] = '\0';
    copy.m_end = copy.m_begin + length + 1;
    return copy;
}

String String::Substring(const char* from, const char* to)
{
    std::size_t count = static_cast<std::size_t>(to - from);
    return String(from, count, count);
}

String String::Substring(const String& /*source*/, const char* from, const char* to)
{
    return Substring(from, to);
}

void String::Assign(const String& other)
{
    // Copy first, then release: assigning a string to itself stays safe.
    std::size_t length = other.Length();
    char* buffer = static_cast<char*>(HeapAllocate(length + 1));
    std::memcpy(buffer, other.m_begin, length);
    buffer[length] = '\0';
    ReleaseStorage();
    m_begin = buffer;
    m_end = buffer + length + 1;
    // The new buffer fits exactly, so room reserved earlier is lost.
    m_capacityEnd = m_end;
}

void String::Append(const char* text)
{
    // A temporary copy lets a string append its own text.
    String copy(text);
    std::size_t length = copy.Length();
    if (static_cast<std::size_t>(m_capacityEnd - m_end) < length)
    {
        // Adding "cde" to a full "ab" asks for 3 + 3 = 6 and gets 7 bytes. That leaves 4 free
        // after the terminator, so the nested Append does not grow again.
        String larger = ReserveCopy(*this, static_cast<std::size_t>(m_end - m_begin) + length);
        larger.Append(copy);
        Swap(larger);
        return;
    }
    if (length != 0)
    {
        // Starts on the old terminator and brings the new one along.
        std::memcpy(m_end - 1, copy.m_begin, length + 1);
        m_end += length;
    }
}

void String::Append(const String& other)
{
    // Passes plain C text, so the other string is appended only up to its first zero character.
    Append(other.m_begin);
}

void String::AppendChar(char c)
{
    if (m_end != m_capacityEnd)
    {
        m_end[-1] = c;
        m_end[0] = '\0';
        ++m_end;
        return;
    }
    std::size_t capacity = Capacity();
    // Growing by about half spares repeated appends a reallocation each time: a capacity of 10
    // asks for 16. The shared empty text has no room, so it comes here and is not written.
    String larger = ReserveCopy(*this, capacity + capacity / 2 + 1);
    larger.AppendChar(c);
    Swap(larger);
}

void String::Reserve(std::size_t count)
{
    if (Capacity() - 1 < count)
    {
        String larger = ReserveCopy(*this, count);
        Swap(larger);
    }
}

bool String::EqualsText(const char* text) const
{
    return std::strcmp(m_begin, text) == 0;
}

bool String::IsSharedEmpty() const
{
    return m_begin == g_emptyText;
}

const char* String::FindLastOf(const char* rangeBegin, const char* rangeEnd, const String& set)
{
    return ::FindLastOf(rangeBegin, rangeEnd, set.Begin(), set.End());
}

void String::Swap(String& other)
{
    char* begin = m_begin;
    char* end = m_end;
    char* capacityEnd = m_capacityEnd;
    m_begin = other.m_begin;
    m_end = other.m_end;
    m_capacityEnd = other.m_capacityEnd;
    other.m_begin = begin;
    other.m_end = end;
    other.m_capacityEnd = capacityEnd;
}

void String::AllocateCopy(const char* text, std::size_t count, std::size_t size)
{
    m_begin = static_cast<char*>(HeapAllocate(size));
    if (count != 0)
    {
        std::memcpy(m_begin, text, count);
    }
    m_begin[count] = '\0';
    m_end = m_begin + count + 1;
    m_capacityEnd = m_begin + size;
}

void String::ReleaseStorage()
{
    if (m_begin != g_emptyText)
    {
        HeapFree(m_begin);
    }
}

bool operator==(const String& a, const String& b)
{
    return CompareText(a.Text(), b.Text()) == 0;
}

bool operator==(const String& a, const char* b)
{
    return CompareText(a.Text(), b) == 0;
}

const char* FindFirstOf(const char* first, const char* last, const char* setFirst, const char* setLast)
{
    for (; first != last; ++first)
    {
        if (InSet(*first, setFirst, setLast))
        {
            return first;
        }
    }
    return last;
}

const char* FindFirstNotOf(const char* first, const char* last, const char* setFirst, const char* setLast)
{
    if (setFirst == setLast)
    {
        return first;
    }
    for (; first != last; ++first)
    {
        if (!InSet(*first, setFirst, setLast))
        {
            return first;
        }
    }
    return last;
}

const char* FindLastOf(const char* begin, const char* pos, const char* setFirst, const char* setLast)
{
    if (setFirst == setLast)
    {
        return pos;
    }
    for (const char* p = pos; p != begin;)
    {
        --p;
        if (InSet(*p, setFirst, setLast))
        {
            return p;
        }
    }
    return pos;
}

const char* FindLastNotOf(const char* begin, const char* pos, const char* setFirst, const char* setLast)
{
    if (setFirst == setLast)
    {
        // With an empty set the last character qualifies. The range must then hold at least one
        // character, or the result would lie before begin; TrimText returns early for empty text.
        return pos - 1;
    }
    for (const char* p = pos; p != begin;)
    {
        --p;
        if (!InSet(*p, setFirst, setLast))
        {
            return p;
        }
    }
    return pos;
}

String TrimText(const String& text, const char* set)
{
    if (text.IsEmpty())
    {
        return String(text);
    }
    const char* setLast = set + std::strlen(set);
    const char* first = FindFirstNotOf(text.Begin(), text.End(), set, setLast);
    const char* last = FindLastNotOf(text.Begin(), text.End(), set, setLast);
    if (first == text.End() || last == text.End())
    {
        return String("");
    }
    // last is the final character kept, so the range ends one further: "  ab " trimmed of spaces
    // has first at 2 and last at 3, giving 2 up to 4.
    return String::Substring(first, last + 1);
}

// Adds to out without clearing it. "a,,b," split at commas gives "a", "" and "b": an empty piece
// between separators is kept, one at the end is dropped.
void SplitText(const String& text, Vector<String>& out, const char* separators)
{
    const char* setLast = separators + std::strlen(separators);
    const char* end = text.End();
    const char* start = text.Begin();
    const char* p = FindFirstOf(start, end, separators, setLast);
    while (p != end)
    {
        StringVector::PushBack(out, String::Substring(start, p));
        start = p + 1;
        p = FindFirstOf(start, end, separators, setLast);
    }
    if (start < end)
    {
        StringVector::PushBack(out, String::Substring(start, end));
    }
}

String ToUpperText(const String& text)
{
    // The full length is reserved up front, so AppendChar does not reallocate in the loop.
    // Characters outside a to z are copied unchanged.
    String result(String::kReserve, text.Length());
    for (const char* p = text.Begin(); p != text.End(); ++p)
    {
        char c = *p;
        result.AppendChar(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return result;
}

String ToLowerText(const String& text)
{
    String result(String::kReserve, text.Length());
    for (const char* p = text.Begin(); p != text.End(); ++p)
    {
        char c = *p;
        result.AppendChar(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return result;
}

int CompareText(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // The casts fix the order whether or not plain char is signed: byte 0xE9 counts as -23 and
        // sorts before 'a'.
        signed char x = static_cast<signed char>(*a);
        signed char y = static_cast<signed char>(*b);
        if (x != y)
        {
            return x < y ? -1 : 1;
        }
        if (x == 0)
        {
            return 0;
        }
    }
}

// Text that does not fit is not cut short: with size 4, "abc" is copied whole, while "abcd" leaves
// an empty string. With size 0 nothing is written.
void CopyText(char* destination, std::size_t size, const char* text)
{
    std::size_t length = std::strlen(text);
    if (length + 1 <= size)
    {
        std::memcpy(destination, text, length + 1);
    }
    else if (size != 0)
    {
        destination[0] = '\0';
    }
}

namespace StringVector
{
void PushBack(Vector<String>& vector, const String& value)
{
    vector.PushBack(value);
}

void Destroy(Vector<String>& vector)
{
    vector.FreeStorage();
}
} // namespace StringVector
