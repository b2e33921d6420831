// Text from a pattern with numbered placeholders: Format("Unable to open {0}.").Arg(name).Text().
// "{N}" selects argument N, "{{" and "}}" stand for single braces; a placeholder whose number is not
// an argument's produces nothing.
#pragma once

#include "Core/String.h"
#include "Core/Vector.h"

class Format
{
public:
    explicit Format(const char* text);
    explicit Format(const String& text);
    ~Format();
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;

    // Each converts the value to text at once and appends it to the arguments.
    Format& Arg(bool value);
    Format& Arg(signed char value);
    Format& Arg(unsigned char value);
    Format& Arg(short value);
    Format& Arg(unsigned short value);
    Format& Arg(int value);
    Format& Arg(unsigned value);
    Format& Arg(long value);
    Format& Arg(unsigned long value);
    Format& Arg(long long value);
    Format& Arg(unsigned long long value);
    Format& Arg(float value);
    // Narrowed to float first.
    Format& Arg(double value);
    Format& Arg(const String& value);
    Format& Arg(const char* value);

    // Appends the substitution to the result and answers the result's text, valid until the formatter
    // changes or goes. The result is not cleared, so a second call appends the whole text again.
    const char* Text();

private:
    struct Body
    {
        String format;
        Vector<String> arguments;
        String result;
    };

    Format& AddArgument(const String& text);

    Body* m_body;
};
