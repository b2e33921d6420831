#pragma once
// A value passed to or read from a movie: undefined, boolean, number, narrow or wide string.
// Narrow strings cross into scripts byte for byte (scripts hold UTF-8); wide strings as UTF-8.

#include "Core/String.h"
#include "Core/WideString.h"

class GFxValue
{
public:
    enum ValueType
    {
        VT_Undefined,
        VT_Boolean,
        VT_Number,
        VT_String,
        VT_StringW,
    };

    GFxValue() = default;
    explicit GFxValue(bool value) : m_type(VT_Boolean), m_bool(value) {}
    explicit GFxValue(double value) : m_type(VT_Number), m_number(value) {}
    explicit GFxValue(int value) : m_type(VT_Number), m_number(value) {}
    explicit GFxValue(unsigned value) : m_type(VT_Number), m_number(value) {}
    explicit GFxValue(const char* text) { SetString(text); }
    explicit GFxValue(const char16_t* text) { SetStringW(text); }

    ValueType GetType() const { return m_type; }
    bool IsUndefined() const { return m_type == VT_Undefined; }
    bool GetBool() const { return m_bool; }
    double GetNumber() const { return m_number; }
    const char* GetString() const { return m_string.Text(); }
    const char16_t* GetStringW() const { return m_wide.Text(); }
    // Narrow strings may hold zero bytes; this is their full length.
    size_t GetStringSize() const { return m_stringSize; }

    void SetUndefined() { *this = GFxValue(); }
    void SetBoolean(bool value)
    {
        *this = GFxValue();
        m_type = VT_Boolean;
        m_bool = value;
    }
    void SetNumber(double value)
    {
        *this = GFxValue();
        m_type = VT_Number;
        m_number = value;
    }
    void SetString(const char* text) { SetString(text, CountBytes(text)); }
    void SetString(const char* text, size_t size);
    void SetStringW(const char16_t* text)
    {
        *this = GFxValue();
        m_type = VT_StringW;
        m_wide = WideString(text != nullptr ? text : u"");
    }

private:
    static size_t CountBytes(const char* text);

    ValueType m_type = VT_Undefined;
    bool m_bool = false;
    double m_number = 0.0;
    String m_string;
    size_t m_stringSize = 0;
    WideString m_wide;
};
