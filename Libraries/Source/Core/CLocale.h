// The "C" locale as a handle, so number text never follows the process locale.
#pragma once

#include <locale.h>

// Created once; null only when the C library cannot make it.
locale_t GetCLocale();

// Switches the calling thread to the "C" locale for the scope's lifetime.
class CLocaleScope
{
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};
