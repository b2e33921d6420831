#pragma once
// Labels turned into the text the user sees, per language, with placeholder tokens filled in.

#include "Core/HashedName.h"
#include "Core/ResourceEntry.h"
#include "Core/String.h"
#include "Core/Vector.h"
#include "Core/WideString.h"

#include <cstdint>

// A placeholder label (itself a label of the string tables, whose text is the token) and the
// literal text that replaces the token.
class LocalisedReplacement
{
public:
    LocalisedReplacement() = default;
    LocalisedReplacement(const String& placeholder, const WideString& value)
        : m_placeholder(placeholder), m_value(value)
    {
    }

    const String& GetPlaceholder() const { return m_placeholder; }
    const WideString& GetValue() const { return m_value; }

private:
    String m_placeholder;
    WideString m_value;
};

// Applied in order.
using ReplacementList = Vector<LocalisedReplacement>;

// The one shared empty list for labels without placeholders.
const ReplacementList& NoReplacements();

class LocalisedText
{
public:
    enum : int32_t
    {
        kLanguageCount = 5,
        // Requests, not entries: the current game language, and the label itself as the text.
        kCurrentLanguage = 7,
        kNoLookUp = 8,
    };

    // One language's string tables in look-up order; every table must be loaded while lookups run.
    struct LanguageEntry
    {
        int32_t language = 0;
        Vector<ResourceHandle> tables;
    };

    // Every language without tables: every lookup gives the empty text.
    LocalisedText() = default;
    // Each record fills the entry of its language (0 to 4); a language named twice keeps the last
    // list. Records of other languages are ignored.
    explicit LocalisedText(const Vector<LanguageEntry>& records);

    // The label's text in the language (0 to 4, or 7 or 8) with the replacements applied; the empty
    // text for a label the language's tables do not hold, and for any other language number.
    WideString GetText(const String& label, const ReplacementList& replacements, int32_t language) const;
    WideString ApplyReplacements(const WideString& text, const ReplacementList& replacements,
                                 int32_t language) const;

    static bool HasLabel(const LanguageEntry& entry, HashedName id);
    // The text in the first table, in list order, that holds the id; empty when none does.
    static WideString FindText(const LanguageEntry& entry, HashedName id);

private:
    // Null for a number outside the entries, after resolving the current-language request.
    const LanguageEntry* FindEntry(int32_t language) const;

    LanguageEntry m_entries[kLanguageCount];
};
