/*
 * Fills numbered placeholders in a pattern. The Arg overloads turn each value into text and
 * collect it through AddArgument, in call order; Text then walks the pattern and appends literal
 * pieces and the chosen arguments to the result. Arguments must be added before Text, which looks
 * them up while it walks.
 */
#include "Core/Format.h"

#include "Core/Memory.h"
#include "Core/ValueText.h"

#include <new>

namespace
{
// The next brace b at or after from that is not one of a doubled pair (pairs form from the left);
// end when there is none.
const char* FindUnescaped(const char* from, const char* end, char b)
{
    for (const char* p = from; p < end;)
    {
        if (*p != b)
        {
            ++p;
            continue;
        }
        // In "{{{0}" the first two braces form a pair and the third is the one returned.
        if (p + 1 == end || p[1] != b)
        {
            return p;
        }
        p += 2;
    }
    return end;
}

String CollapseDoubled(const String& piece, char c)
{
    String result(String::kReserve, piece.Length());
    for (const char* p = piece.Begin(); p != piece.End(); ++p)
    {
        if (*p == c && p + 1 != piece.End() && p[1] == c)
        {
            // Steps onto the second of the pair, so one is appended: four braces become two.
            ++p;
        }
        result.AppendChar(*p);
    }
    return result;
}

template <typename Value> String ValueToText(Value value)
{
    String text;
    ToText(value, text);
    return text;
}
} // namespace

Format::Format(const char* text) : m_body(new (HeapAllocate(sizeof(Body))) Body{String(text), {}, String()})
{
}

Format::Format(const String& text) : m_body(new (HeapAllocate(sizeof(Body))) Body{String(text), {}, String()})
{
}

Format::~Format()
{
    // The body was built in memory from HeapAllocate, so it is ended by hand and the memory given
    // to HeapFree; a plain delete would not match.
    m_body->~Body();
    HeapFree(m_body);
}

Format& Format::AddArgument(const String& text)
{
    StringVector::PushBack(m_body->arguments, text);
    return *this;
}

Format& Format::Arg(bool value)
{
    return AddArgument(String(value ? "1" : "0"));
}
Format& Format::Arg(signed char value)
{
    // Widened to int so that the value is written as a number: 65 gives "65", not a letter.
    return AddArgument(ValueToText(static_cast<int>(value)));
}
Format& Format::Arg(unsigned char value)
{
    return AddArgument(ValueToText(static_cast<int>(value)));
}
Format& Format::Arg(short value)
{
    return AddArgument(ValueToText(static_cast<int>(value)));
}
Format& Format::Arg(unsigned short value)
{
    return AddArgument(ValueToText(static_cast<int>(value)));
}
Format& Format::Arg(int value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(unsigned value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(long value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(unsigned long value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(long long value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(unsigned long long value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(float value)
{
    return AddArgument(ValueToText(value));
}
Format& Format::Arg(double value)
{
    // A float keeps 24 bits of precision, so 16777217.0 becomes 16777216 before it is written.
    return AddArgument(ValueToText(static_cast<float>(value)));
}
Format& Format::Arg(const String& value)
{
    return AddArgument(value);
}
Format& Format::Arg(const char* value)
{
    return AddArgument(String(value));
}

const char* Format::Text()
{
    const String& format = m_body->format;
    const Vector<String>& arguments = m_body->arguments;
    String& result = m_body->result;
    const char* end = format.End();
    const char* pos = format.Begin();
    while (pos < end)
    {
        const char* open = FindUnescaped(pos, end, '{');
        if (open > pos)
        {
            // For "a{{b{0}" the literal is "a{{b", appended as "a{b", and argument 0 follows.
            String literal = String::Substring(pos, open);
            result.Append(CollapseDoubled(CollapseDoubled(literal, '{'), '}'));
        }
        // With no open brace left, both searches give end and the loop stops. An open brace that
        // is never closed drops the rest of the pattern from there on.
        const char* close = FindUnescaped(open, end, '}');
        if (close != end)
        {
            int index = ReadIntFromRange(open + 1, close);
            // A number that names no argument produces nothing rather than reading past the list.
            if (index >= 0 && static_cast<std::size_t>(index) < arguments.Size())
            {
                result.Append(arguments[static_cast<std::size_t>(index)]);
            }
        }
        pos = close == end ? end : close + 1;
    }
    return result.Text();
}
