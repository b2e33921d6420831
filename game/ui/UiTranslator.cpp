/*
 * Resolves the text keys that movies ask for, and builds finished texts that pass back through the
 * same translator. Translate strips a leading "$" or looks the key up in the shared LocalisedText.
 * The builders fill a label's placeholders from that same set first and then put "$" in front, so
 * Translate shows their result as it is and does not take it for another label.
 */
#include "ui/UiTranslator.h"

#include "Core/Format.h"
#include "model/ScoreBoardTitleProperties.h"
#include "ui/TextKeys.h"

namespace
{
WideString NumberText(uint32_t value)
{
    return ToWide(String(Format("{0}").Arg(value).Text()));
}

WideString Literal(const UiTranslator& translator, const char* label, const ReplacementList& replacements)
{
    return GetLiteralLocalisedText(translator, String(label), replacements, LocalisedText::kCurrentLanguage);
}

// The label's text has to use the placeholder "Replace_amount", for prices as well as for counts.
WideString WithAmount(const UiTranslator& translator, const char* label, uint32_t amount)
{
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_amount"), NumberText(amount)));
    return Literal(translator, label, replacements);
}
} // namespace

UiTranslator::UiTranslator(const SharedPtr<LocalisedText>& text) : m_text(text) {}

bool UiTranslator::Translate(WideString& result, const char16_t* key)
{
    // Has to come before key[0] is read. A null key counts as handled and gives empty text.
    if (key == nullptr)
    {
        result = WideString();
        return true;
    }
    // Only the first "$" is dropped: "$$5" shows "$5", and "$" alone shows nothing. An empty key
    // fails this test and goes on to the lookup.
    if (key[0] == u'$')
    {
        result = WideString(key + 1);
        return true;
    }
    // No replacements are passed here, so a label with placeholders has to go through one of the
    // builders instead.
    result = m_text->GetText(ToNarrow(WideString(key)), NoReplacements(), LocalisedText::kCurrentLanguage);
    return true;
}

WideString MakeLiteralText(const WideString& text)
{
    return PrependWideText(u"$", text);
}

WideString GetLiteralLocalisedText(const UiTranslator& translator, const String& label,
                                   const ReplacementList& replacements, int32_t language)
{
    return MakeLiteralText(translator.GetLocalisedText().GetText(label, replacements, language));
}

WideString LabelWithPosition(const UiTranslator& translator, int32_t title, uint32_t position,
                             uint32_t matches)
{
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_pos"), NumberText(position)));
    replacements.PushBack(LocalisedReplacement(String("Replace_match"), NumberText(matches)));
    return GetLiteralLocalisedText(translator, GetRankTitleDescKey(title), replacements,
                                   LocalisedText::kCurrentLanguage);
}

WideString TitleRequirementText(const UiTranslator& translator, int32_t title)
{
    // Keeps the position and minimum-match lookups within the table's range: 13 passes, while 14
    // and -1 get the description with no numbers filled in.
    if (title >= 0 && title < ScoreBoardTitleProperties::kNumTitles)
    {
        return LabelWithPosition(translator, title, static_cast<uint32_t>(GetScoreBoardTitlePosition(title)),
                                 static_cast<uint32_t>(GetScoreBoardTitleMinimumMatches(title)));
    }
    return GetLiteralLocalisedText(translator, GetRankTitleDescKey(title), NoReplacements(),
                                   LocalisedText::kCurrentLanguage);
}

WideString LabelPlayMap(const UiTranslator& translator, const WideString& mapName)
{
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_MapName"), mapName));
    return Literal(translator, "Desc_PlayMap", replacements);
}

WideString LabelLobbyUnreachable(const UiTranslator& translator, const WideString& address)
{
    ReplacementList replacements;
    replacements.PushBack(LocalisedReplacement(String("Replace_Address"), address));
    return Literal(translator, "Label_LobbyUnreachable", replacements);
}

WideString LabelWithPrice(const UiTranslator& translator, uint32_t price)
{
    return WithAmount(translator, "Label_Price", price);
}

WideString LabelAmountAvailable(const UiTranslator& translator, uint32_t amount)
{
    return WithAmount(translator, "Label_amount_available", amount);
}
