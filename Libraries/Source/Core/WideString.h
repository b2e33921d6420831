// UTF-16 text (code units, no surrogate handling) with the same exact allocation rules as String,
// and the conversions between narrow and wide text.
#pragma once

#include "Core/String.h"

#include <cstddef>

class WideString
{
public:
    struct ReserveTag
    {
    };
    static constexpr ReserveTag kReserve{};
    static constexpr std::size_t kNoReserve = static_cast<std::size_t>(-1);

    // The shared empty text; allocates nothing.
    WideString();
    WideString(const char16_t* text);
    // count units from text then a zero; sourceSize is not used.
    WideString(const char16_t* text, std::size_t sourceSize, std::size_t count);
    // Empty text with room for count units (kNoReserve: none).
    WideString(ReserveTag, std::size_t count);
    WideString(const WideString& other);
    ~WideString();

    WideString& operator=(const WideString& other)
    {
        Assign(other);
        return *this;
    }

    static WideString ReserveCopy(const WideString& source, std::size_t count);
    static WideString Substring(const char16_t* from, const char16_t* to);
    static WideString Substring(const WideString& source, const char16_t* from, const char16_t* to);

    void Assign(const WideString& other);
    void Append(const char16_t* text);
    void Append(const WideString& other);
    void AppendChar(char16_t c);
    void Reserve(std::size_t count);

    std::size_t Length() const { return static_cast<std::size_t>(m_end - m_begin) - 1; }
    // Storage in units, counting the terminator.
    std::size_t Capacity() const { return static_cast<std::size_t>(m_capacityEnd - m_begin); }
    bool IsEmpty() const { return *m_begin == 0; }
    const char16_t* Text() const { return m_begin; }
    char16_t* Begin() { return m_begin; }
    const char16_t* Begin() const { return m_begin; }
    // The terminating zero.
    char16_t* End() { return m_end - 1; }
    const char16_t* End() const { return m_end - 1; }
    char16_t* At(std::size_t index) { return m_begin + index; }
    const char16_t* At(std::size_t index) const { return m_begin + index; }
    bool IsSharedEmpty() const;

    void Swap(WideString& other);

private:
    void AllocateCopy(const char16_t* text, std::size_t count, std::size_t size);
    void ReleaseStorage();

    char16_t* m_begin;
    char16_t* m_end;
    char16_t* m_capacityEnd;
};

bool operator==(const WideString& a, const WideString& b);
bool operator==(const WideString& a, const char16_t* b);

// Unit by unit as unsigned 16-bit values; -1, 0 or 1.
int CompareWideText(const char16_t* a, const char16_t* b);
// First position in [first, last) where the whole pattern matches; last when none.
const char16_t* FindWideText(const char16_t* first, const char16_t* last, const char16_t* patternFirst,
                             const char16_t* patternLast);
// Every occurrence of find replaced, left to right without overlap. An empty find text changes nothing.
WideString ReplaceAllText(const WideString& text, const WideString& find, const WideString& replacement);
WideString PrependWideText(const char16_t* text, const WideString& string);
WideString AppendWideText(const WideString& string, const char16_t* text);
WideString ConcatenateWideStrings(const WideString& first, const WideString& second);

void CopyWideText(char16_t* destination, std::size_t size, const char16_t* text);
std::size_t WideTextLength(const char16_t* text);

// The program's own texts: each byte becomes the unit of the same value and back (Latin-1).
// ToNarrow writes '?' for a unit above 255, which no byte can hold. Both stop at a zero.
WideString ToWide(const String& text);
String ToNarrow(const WideString& text);

// Names from outside (network, profile) are UTF-8. Malformed input becomes U+FFFD, one per
// maximal ill-formed subsequence; unpaired surrogates become U+FFFD on the way out.
WideString Utf8ToWide(const char* first, const char* last);
WideString Utf8ToWide(const String& text);
String WideToUtf8(const WideString& text);
