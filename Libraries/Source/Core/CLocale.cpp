/*
 * Keeps number text independent of the process locale: the scope saves the thread's previous
 * locale on entry and restores it on exit, or does nothing when no handle exists.
 */
#include "Core/CLocale.h"

locale_t GetCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

CLocaleScope::CLocaleScope() : m_previous(static_cast<locale_t>(0))
{
    locale_t locale = GetCLocale();
    if (locale != static_cast<locale_t>(0))
    {
        m_previous = uselocale(locale);
    }
}

CLocaleScope::~CLocaleScope()
{
    if (m_previous != static_cast<locale_t>(0))
    {
        uselocale(m_previous);
    }
}
