#pragma once
// The translator of every movie: text beginning with "$" is shown as it stands without the "$";
// any other text is a label looked up in the current language. The builders below make such
// literals from labels with placeholders, for texts other code sends to the movies.

#include "Core/SharedPtr.h"
#include "Core/String.h"
#include "Core/WideString.h"
#include "Movie/GFxState.h"
#include "ui/LocalisedText.h"

#include <cstdint>

class UiTranslator final : public GFxTranslator
{
public:
    enum : uint32_t
    {
        kCaps = 4,
    };

    // Shares the set: movies loaded before a reload keep the translator, and with it the set,
    // they were loaded with.
    explicit UiTranslator(const SharedPtr<LocalisedText>& text);

    uint32_t GetCaps() const override { return kCaps; }
    // Always handled.
    bool Translate(WideString& result, const char16_t* key) override;

    const LocalisedText& GetLocalisedText() const { return *m_text; }

private:
    SharedPtr<LocalisedText> m_text;
};

// "$" followed by the text.
WideString MakeLiteralText(const WideString& text);
WideString GetLiteralLocalisedText(const UiTranslator& translator, const String& label,
                                   const ReplacementList& replacements, int32_t language);

// The title's description with "Replace_pos" and "Replace_match" filled in.
WideString LabelWithPosition(const UiTranslator& translator, int32_t title, uint32_t position,
                             uint32_t matches);
// The fourteen leaderboard titles (0 to 13) carry their position and minimum matches; higher ones
// only their description.
WideString TitleRequirementText(const UiTranslator& translator, int32_t title);
WideString LabelPlayMap(const UiTranslator& translator, const WideString& mapName);
// The notice of an online service not reached, naming its "host:port".
WideString LabelLobbyUnreachable(const UiTranslator& translator, const WideString& address);
WideString LabelWithPrice(const UiTranslator& translator, uint32_t price);
WideString LabelAmountAvailable(const UiTranslator& translator, uint32_t amount);
