/*
 * Measures and stores narrow strings, clearing the earlier value first and keeping the byte count
 * beside the text.
 */
#include "Movie/GFxValue.h"

#include <cstring>

size_t GFxValue::CountBytes(const char* text)
{
    return text != nullptr ? std::strlen(text) : 0;
}

void GFxValue::SetString(const char* text, size_t size)
{
    *this = GFxValue();
    m_type = VT_String;
    m_string = String(text != nullptr ? text : "", size, size);
    m_stringSize = size;
}
