/*
 * Turns a label into display text by hashing it, finding the hash in one language's string tables
 * and then swapping placeholder tokens for their values. GetText hands its language number on to
 * ApplyReplacements, and both resolve it through FindEntry, so tokens are looked up under the same
 * number as the text. A missing label gives empty text and a missing token skips its replacement,
 * with no error reported.
 */
#include "ui/LocalisedText.h"

#include "Core/StringTable.h"
#include "Platform/PlatformHelpers.h"

const ReplacementList& NoReplacements()
{
    static const ReplacementList none;
    return none;
}

LocalisedText::LocalisedText(const Vector<LanguageEntry>& records)
{
    for (const LanguageEntry& record : records)
    {
        if (record.language >= 0 && record.language < kLanguageCount)
        {
            m_entries[record.language] = record;
        }
    }
}

const LocalisedText::LanguageEntry* LocalisedText::FindEntry(int32_t language) const
{
    if (language == kCurrentLanguage)
    {
        language = GetGameLanguage();
    }
    // Tested after the current-language request is resolved, so the number GetGameLanguage returns
    // is checked before it indexes m_entries.
    if (language < 0 || language >= kLanguageCount)
    {
        return nullptr;
    }
    return &m_entries[language];
}

WideString LocalisedText::GetText(const String& label, const ReplacementList& replacements,
                                  int32_t language) const
{
    // Must come before FindEntry, which has no entry for this number. The label comes back as it
    // is, without replacements.
    if (language == kNoLookUp)
    {
        return ToWide(label);
    }
    const LanguageEntry* entry = FindEntry(language);
    const HashedName id(HashText(label.Text()));
    if (entry == nullptr || !HasLabel(*entry, id))
    {
        return WideString();
    }
    return ApplyReplacements(FindText(*entry, id), replacements, language);
}

WideString LocalisedText::ApplyReplacements(const WideString& text, const ReplacementList& replacements,
                                            int32_t language) const
{
    const LanguageEntry* entry = FindEntry(language);
    if (entry == nullptr)
    {
        return text;
    }
    WideString result = text;
    for (const LocalisedReplacement& replacement : replacements)
    {
        const HashedName placeholder(HashText(replacement.GetPlaceholder().Text()));
        if (!HasLabel(*entry, placeholder))
        {
            continue;
        }
        const WideString token = FindText(*entry, placeholder);
        // An empty token would match everywhere without advancing: such a replacement is skipped.
        if (token.Length() == 0)
        {
            continue;
        }
        // Each pass works on the previous result: with tokens N and M, "N/M" becomes "2/M" and
        // then "2/5". A value that contains a later token is therefore itself changed.
        result = ReplaceAllText(result, token, replacement.GetValue());
    }
    return result;
}

bool LocalisedText::HasLabel(const LanguageEntry& entry, HashedName id)
{
    for (const ResourceHandle& handle : entry.tables)
    {
        const StringTable* table = handle.Get<StringTable>();
        if (table != nullptr && table->Contains(id.Value()))
        {
            return true;
        }
    }
    return false;
}

WideString LocalisedText::FindText(const LanguageEntry& entry, HashedName id)
{
    for (const ResourceHandle& handle : entry.tables)
    {
        const StringTable* table = handle.Get<StringTable>();
        if (table != nullptr && table->Contains(id.Value()))
        {
            return table->Get(id.Value());
        }
    }
    return WideString();
}
