/*
 * Implements a null-terminated UTF-16 string that owns its heap buffer, with free functions for
 * comparing, searching, replacing and converting it. The end pointer sits one past the terminator,
 * so the terminator is at m_end[-1] and the room left for growth is m_capacityEnd - m_end. Growth
 * builds a larger copy, appends to that, then swaps, so the old buffer is released when the
 * temporary dies. Default-constructed strings share one static terminator, which writes and
 * releases must both avoid.
 */
#include "Core/WideString.h"

#include "Core/Memory.h"

#include <cstring>

namespace
{
// Shared by every default-constructed WideString; never freed and never written.
char16_t g_emptyWideText[1] = {0};
} // namespace

// Allocates nothing. With no spare room recorded, the first AppendChar has to take the growing
// path and so cannot write into the shared array.
WideString::WideString()
    : m_begin(g_emptyWideText), m_end(g_emptyWideText + 1), m_capacityEnd(g_emptyWideText + 1)
{
}

WideString::WideString(const char16_t* text)
{
    std::size_t length = WideTextLength(text);
    AllocateCopy(text, length, length + 1);
}

// Copies exactly count units without looking for a terminator, so text must have that many
// readable. The middle argument is ignored.
WideString::WideString(const char16_t* text, std::size_t /*sourceSize*/, std::size_t count)
{
    AllocateCopy(text, count, count + 1);
}

WideString::WideString(ReserveTag, std::size_t count)
{
    // The string starts empty and count only sets the room, with one extra unit for the
    // terminator. kNoReserve gives room for the terminator alone.
    AllocateCopy(u"", 0, count == kNoReserve ? 1 : count + 1);
}

WideString::WideString(const WideString& other)
{
    // Takes the length and not the capacity, so a copy has no spare room. Copying a shared empty
    // string still allocates a buffer.
    AllocateCopy(other.m_begin, other.Length(), other.Length() + 1);
}

WideString::~WideString()
{
    ReleaseStorage();
}

WideString WideString::ReserveCopy(const WideString& source, std::size_t count)
{
    std::size_t length = source.Length();
    // Takes the larger need so that a small count never cuts the text: length 5 with count 3 gives
    // 6 units. The constructor below adds the terminator's unit back, hence size - 1.
    std::size_t size = count + 1 > length + 1 ? count + 1 : length + 1;
    WideString copy(kReserve, size - 1);
    std::memcpy(copy.m_begin, source.m_begin, length * sizeof(char16_t));
    // The reserving constructor left an empty string, so the terminator and end must be set again
    // after the raw copy.
    copy.m_begin[length] = 0;
    copy.m_end = copy.m_begin + length + 1;
    return copy;
}

// Copies the half-open range [from, to). Both pointers must lie in the same text, with from not
// after to.
WideString WideString::Substring(const char16_t* from, const char16_t* to)
{
    std::size_t count = static_cast<std::size_t>(to - from);
    return WideString(from, count, count);
}

WideString WideString::Substring(const WideString& /*source*/, const char16_t* from, const char16_t* to)
{
    return Substring(from, to);
}

void WideString::Assign(const WideString& other)
{
    // Copy first, then release: assigning a string to itself stays safe.
    std::size_t length = other.Length();
    char16_t* buffer = static_cast<char16_t*>(HeapAllocateArray(length + 1, sizeof(char16_t)));
    std::memcpy(buffer, other.m_begin, length * sizeof(char16_t));
    buffer[length] = 0;
    ReleaseStorage();
    m_begin = buffer;
    m_end = buffer + length + 1;
    // The new buffer fits exactly, so room reserved earlier is given up.
    m_capacityEnd = m_end;
}

void WideString::Append(const char16_t* text)
{
    // A temporary copy lets a string append its own text.
    WideString copy(text);
    std::size_t length = copy.Length();
    if (static_cast<std::size_t>(m_capacityEnd - m_end) < length)
    {
        // The count passed already includes the terminator, which leaves one unit spare: "ab" plus
        // "cde" asks for 3 + 3 = 6 and gets 7 units, of which 6 are used. The nested Append
        // therefore always finds room and does not grow again.
        WideString larger = ReserveCopy(*this, static_cast<std::size_t>(m_end - m_begin) + length);
        larger.Append(copy);
        Swap(larger);
        return;
    }
    // Appending nothing must not write, since even rewriting the terminator would touch the shared
    // empty array.
    if (length != 0)
    {
        // Starts on the old terminator and copies one unit more than the length, which brings the
        // new terminator along.
        std::memcpy(m_end - 1, copy.m_begin, (length + 1) * sizeof(char16_t));
        m_end += length;
    }
}

void WideString::Append(const WideString& other)
{
    // Goes through the pointer form, so only the text before the first null unit is appended.
    Append(other.m_begin);
}

void WideString::AppendChar(char16_t c)
{
    if (m_end != m_capacityEnd)
    {
        // The character replaces the old terminator and a new one goes into the spare unit.
        m_end[-1] = c;
        m_end[0] = 0;
        ++m_end;
        return;
    }
    std::size_t capacity = Capacity();
    // Grows by about half, so repeated appends do not reallocate each time: a capacity of 4 asks
    // for 4 + 2 + 1 = 7 characters, stored in 8 units. The added 1 guarantees growth even from a
    // capacity of 1.
    WideString larger = ReserveCopy(*this, capacity + capacity / 2 + 1);
    larger.AppendChar(c);
    Swap(larger);
}

void WideString::Reserve(std::size_t count)
{
    // Capacity includes the terminator while count does not. Storage never shrinks here.
    if (Capacity() - 1 < count)
    {
        WideString larger = ReserveCopy(*this, count);
        Swap(larger);
    }
}

bool WideString::IsSharedEmpty() const
{
    return m_begin == g_emptyWideText;
}

// Exchanges pointers only, without copying text. The shared empty array may change hands too,
// because release checks the pointer itself.
void WideString::Swap(WideString& other)
{
    char16_t* begin = m_begin;
    char16_t* end = m_end;
    char16_t* capacityEnd = m_capacityEnd;
    m_begin = other.m_begin;
    m_end = other.m_end;
    m_capacityEnd = other.m_capacityEnd;
    other.m_begin = begin;
    other.m_end = end;
    other.m_capacityEnd = capacityEnd;
}

// Size must be at least count + 1. Earlier storage is not released, so this is for constructors,
// where there is none yet. With count 0 the text is not read.
void WideString::AllocateCopy(const char16_t* text, std::size_t count, std::size_t size)
{
    m_begin = static_cast<char16_t*>(HeapAllocateArray(size, sizeof(char16_t)));
    if (count != 0)
    {
        std::memcpy(m_begin, text, count * sizeof(char16_t));
    }
    m_begin[count] = 0;
    m_end = m_begin + count + 1;
    m_capacityEnd = m_begin + size;
}

// Leaves the pointers unchanged, so the caller must replace them or be ending the string's life.
void WideString::ReleaseStorage()
{
    if (m_begin != g_emptyWideText)
    {
        HeapFree(m_begin);
    }
}

bool operator==(const WideString& a, const WideString& b)
{
    return CompareWideText(a.Text(), b.Text()) == 0;
}

bool operator==(const WideString& a, const char16_t* b)
{
    return CompareWideText(a.Text(), b) == 0;
}

// Orders by code unit value, not by code point: surrogates start at 0xD800, so a character above
// U+FFFF sorts before U+E000. A shorter text sorts before any longer one it begins.
int CompareWideText(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        if (*a != *b)
        {
            return *a < *b ? -1 : 1;
        }
        if (*a == 0)
        {
            return 0;
        }
    }
}

// Returns the first match, or last when there is none. An empty pattern matches at first.
const char16_t* FindWideText(const char16_t* first, const char16_t* last, const char16_t* patternFirst,
                             const char16_t* patternLast)
{
    std::size_t patternLength = static_cast<std::size_t>(patternLast - patternFirst);
    for (const char16_t* p = first; p != last; ++p)
    {
        // Too little text is left for a match, and stopping here keeps the inner loop from reading
        // past last.
        if (static_cast<std::size_t>(last - p) < patternLength)
        {
            break;
        }
        std::size_t matched = 0;
        while (matched != patternLength && p[matched] == patternFirst[matched])
        {
            ++matched;
        }
        if (matched == patternLength)
        {
            return p;
        }
    }
    return last;
}

WideString ReplaceAllText(const WideString& text, const WideString& find, const WideString& replacement)
{
    // An empty find text would match forever without advancing.
    if (find.IsEmpty())
    {
        return WideString(text);
    }
    WideString result;
    const char16_t* q = text.Begin();
    const char16_t* end = text.End();
    std::size_t findLength = find.Length();
    for (;;)
    {
        const char16_t* p = FindWideText(q, end, find.Begin(), find.End());
        if (p == end)
        {
            break;
        }
        result.Append(WideString::Substring(q, p));
        result.Append(replacement);
        // Resumes after the match in the source, so replacement text is never searched again and
        // matches do not overlap: replacing "aa" with "b" in "aaa" gives "ba".
        q = p + findLength;
    }
    // Adds the tail after the last match, which is the whole text when nothing matched.
    result.Append(WideString::Substring(q, end));
    return result;
}

WideString PrependWideText(const char16_t* text, const WideString& string)
{
    WideString result(text);
    result.Append(string);
    return result;
}

WideString AppendWideText(const WideString& string, const char16_t* text)
{
    WideString result(string);
    result.Append(text);
    return result;
}

WideString ConcatenateWideStrings(const WideString& first, const WideString& second)
{
    WideString result(first);
    result.Append(second);
    return result;
}

std::size_t WideTextLength(const char16_t* text)
{
    const char16_t* p = text;
    while (*p != 0)
    {
        ++p;
    }
    return static_cast<std::size_t>(p - text);
}

// Copies all or nothing: size counts the terminator, so 4 units hold "abc", but "abcd" leaves an
// empty string. A size of 0 writes nothing.
void CopyWideText(char16_t* destination, std::size_t size, const char16_t* text)
{
    std::size_t length = WideTextLength(text);
    if (length + 1 <= size)
    {
        std::memcpy(destination, text, (length + 1) * sizeof(char16_t));
    }
    else if (size != 0)
    {
        destination[0] = 0;
    }
}

WideString ToWide(const String& text)
{
    std::size_t length = std::strlen(text.Text());
    WideString result(WideString::kReserve, length);
    for (std::size_t i = 0; i != length; ++i)
    {
        // Each byte becomes the unit of the same value. Going through unsigned char stops a signed
        // char from extending, which would turn 0xE9 into 0xFFE9.
        result.AppendChar(static_cast<char16_t>(static_cast<unsigned char>(text.Text()[i])));
    }
    return result;
}

String ToNarrow(const WideString& text)
{
    std::size_t length = WideTextLength(text.Text());
    String result(String::kReserve, length);
    for (std::size_t i = 0; i != length; ++i)
    {
        char16_t unit = text.Text()[i];
        // Units above 0xFF have no single-byte form here, so a surrogate pair becomes two question
        // marks.
        result.AppendChar(unit <= 0xFF ? static_cast<char>(static_cast<unsigned char>(unit)) : '?');
    }
    return result;
}

namespace
{
constexpr char16_t kReplacementCharacter = 0xFFFD;

void AppendCodePoint(WideString& out, char32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        out.AppendChar(static_cast<char16_t>(codePoint));
        return;
    }
    // Splits the 20 bits left after the subtraction into two halves of ten: U+1F600 leaves 0xF600,
    // giving 0xD83D and 0xDE00.
    codePoint -= 0x10000;
    out.AppendChar(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.AppendChar(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}
} // namespace

WideString Utf8ToWide(const char* first, const char* last)
{
    // One unit per byte is enough, because no sequence, valid or broken, produces more units than
    // the bytes it consumes.
    WideString result(WideString::kReserve, static_cast<std::size_t>(last - first));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(first);
    const unsigned char* end = reinterpret_cast<const unsigned char*>(last);
    while (p != end)
    {
        unsigned char lead = *p++;
        if (lead < 0x80)
        {
            result.AppendChar(lead);
            continue;
        }
        // Sequence length and the allowed range of the second byte, which rules out overlong
        // forms, surrogates and values above U+10FFFF.
        int trailing = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t codePoint = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            trailing = 1;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            trailing = 2;
            codePoint = lead & 0x0F;
            // After 0xE0 a second byte below 0xA0 would encode a value under U+0800, which fits
            // two bytes. After 0xED one above 0x9F would reach the surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            trailing = 3;
            codePoint = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        else
        {
            result.AppendChar(kReplacementCharacter);
            continue;
        }
        bool complete = true;
        for (int i = 0; i != trailing; ++i)
        {
            // The offending byte is not consumed, so the outer loop reads it again as a lead: E2
            // 82 41 gives U+FFFD and then "A".
            if (p == end || *p < low || *p > high)
            {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (*p & 0x3F);
            ++p;
            // Only the second byte has a narrowed range; later ones accept any continuation byte.
            low = 0x80;
            high = 0xBF;
        }
        if (complete)
        {
            AppendCodePoint(result, codePoint);
        }
        else
        {
            result.AppendChar(kReplacementCharacter);
        }
    }
    return result;
}

WideString Utf8ToWide(const String& text)
{
    return Utf8ToWide(text.Begin(), text.End());
}

String WideToUtf8(const WideString& text)
{
    // A single unit needs at most three bytes, and a pair needs four for its two units, so this
    // always suffices.
    String result(String::kReserve, text.Length() * 3);
    const char16_t* p = text.Begin();
    const char16_t* end = text.End();
    while (p != end)
    {
        char32_t codePoint = *p++;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF)
        {
            // Joins the pair and consumes its second unit: 0xD83D and 0xDE00 give 0x10000 + 0xF400
            // + 0x200 = U+1F600.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (*p++ - 0xDC00);
        }
        else if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
        {
            // A surrogate without its partner has no valid UTF-8 form, so it is written as EF BF
            // BD.
            codePoint = kReplacementCharacter;
        }
        if (codePoint < 0x80)
        {
            result.AppendChar(static_cast<char>(codePoint));
        }
        else if (codePoint < 0x800)
        {
            result.AppendChar(static_cast<char>(0xC0 | (codePoint >> 6)));
            result.AppendChar(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
        else if (codePoint < 0x10000)
        {
            // The lead byte carries the top four bits and each following byte six: U+20AC becomes
            // E2 82 AC.
            result.AppendChar(static_cast<char>(0xE0 | (codePoint >> 12)));
            result.AppendChar(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            result.AppendChar(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
        else
        {
            result.AppendChar(static_cast<char>(0xF0 | (codePoint >> 18)));
            result.AppendChar(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            result.AppendChar(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            result.AppendChar(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return result;
}
