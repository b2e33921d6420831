#include "StringTableTestSupport.h"
#include "Platform/PlatformHelpers.h"
#include "ui/LocalisedText.h"
#include "ui/UiSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Units(const WideString& text)
{
    return std::u16string(text.Begin(), text.End());
}

LocalisedText::LanguageEntry Entry(int32_t language, std::initializer_list<ResourceHandle> tables)
{
    LocalisedText::LanguageEntry entry;
    entry.language = language;
    for (const ResourceHandle& table : tables)
    {
        entry.tables.PushBack(table);
    }
    return entry;
}

ReplacementList Replacements(std::initializer_list<LocalisedReplacement> pairs)
{
    ReplacementList list;
    for (const LocalisedReplacement& pair : pairs)
    {
        list.PushBack(pair);
    }
    return list;
}

// English with three tables, French with one; the tokens are the translators' own spellings.
class LocalisedTextFixture : public ::testing::Test
{
protected:
    LocalisedTextFixture()
    {
        Vector<LocalisedText::LanguageEntry> records;
        records.PushBack(Entry(1, {first, second, third}));
        records.PushBack(Entry(2, {french}));
        text = LocalisedText(records);
    }

    ResourceHandle first = MakeStringTable({
        {"Label_Hello", u"Hello"},
        {"Label_Twice", u"#N# and #N#"},
        {"Label_Aaa", u"aaa"},
        {"Label_Chain", u"<#A#>"},
        {"Label_Unknown", u"keep #Z#"},
        {"Replace_Name", u"#N#"},
        {"Replace_Aa", u"aa"},
        {"Replace_A", u"#A#"},
        {"Replace_B", u"#B#"},
        {"Replace_Empty", u""},
    });
    ResourceHandle second = MakeStringTable({{"Label_Second", u"from the second"}});
    ResourceHandle third = MakeStringTable({{"Label_Hello", u"third hello"}, {"Label_Third", u"only third"}});
    ResourceHandle french = MakeStringTable({{"Label_Hello", u"Bonjour"}, {"Label_OnlyFrench", u"seul"}});
    LocalisedText text;
};

TEST_F(LocalisedTextFixture, Lookups)
{
    ASSERT_EQ(GetGameLanguage(), 1);
    struct Case
    {
        const char* label;
        int32_t language;
        std::u16string expected;
    };
    const Case cases[] = {
        {"Label_Hello", 7, u"Hello"}, // the current language is English
        {"Label_Hello", 1, u"Hello"},
        {"Label_Hello", 2, u"Bonjour"},
        {"Label_OnlyFrench", 7, u""}, // no fallback to another language
        {"Label_OnlyFrench", 2, u"seul"},
        {"Label_Second", 1, u"from the second"},
        {"Label_Third", 1, u"only third"},
        {"Label_Missing", 1, u""},
        {"Label_Hello", 0, u""}, // language 0 never has tables
        {"Label_Hello", 3, u""},
        {"Label_Hello", 8, u"Label_Hello"}, // no lookup: the label is the text
        {"Label_Missing", 8, u"Label_Missing"},
        {"Label_Hello", 5, u""},
        {"Label_Hello", 6, u""},
        {"Label_Hello", 9, u""},
        {"Label_Hello", -1, u""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Units(text.GetText(String(c.label), NoReplacements(), c.language)), c.expected)
            << c.label << " in " << c.language;
    }
}

TEST_F(LocalisedTextFixture, Replacements)
{
    struct Case
    {
        const char* label;
        ReplacementList replacements;
        int32_t language;
        std::u16string expected;
    };
    const Case cases[] = {
        {"Label_Twice", Replacements({{String("Replace_Name"), WideString(u"Ann")}}), 1, u"Ann and Ann"},
        {"Label_Aaa", Replacements({{String("Replace_Aa"), WideString(u"b")}}), 1, u"ba"},
        // The token inserted by the first replacement is replaced by the second.
        {"Label_Chain",
         Replacements({{String("Replace_A"), WideString(u"x#B#y")}, {String("Replace_B"), WideString(u"2")}}),
         1, u"<x2y>"},
        // In the other order the second value's token is never looked at again.
        {"Label_Chain",
         Replacements({{String("Replace_B"), WideString(u"2")}, {String("Replace_A"), WideString(u"x#B#y")}}),
         1, u"<x#B#y>"},
        // A value is never replaced by its own replacement.
        {"Label_Twice", Replacements({{String("Replace_Name"), WideString(u"#N#!")}}), 1, u"#N#! and #N#!"},
        {"Label_Unknown", Replacements({{String("Replace_Nowhere"), WideString(u"v")}}), 1, u"keep #Z#"},
        {"Label_Hello", Replacements({{String("Replace_Empty"), WideString(u"v")}}), 1, u"Hello"},
        // The placeholder's token is looked up in the same language: French has none.
        {"Label_Hello", Replacements({{String("Replace_Name"), WideString(u"v")}}), 2, u"Bonjour"},
        {"Label_Twice", Replacements({{String("Replace_Name"), WideString(u"v")}}), 8, u"Label_Twice"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Units(text.GetText(String(c.label), c.replacements, c.language)), c.expected) << c.label;
    }
    EXPECT_EQ(Units(text.ApplyReplacements(WideString(u"#N#"),
                                           Replacements({{String("Replace_Name"), WideString(u"z")}}), 7)),
              u"z");
}

TEST_F(LocalisedTextFixture, EntriesHoldTheirTables)
{
    // This fixture's handle, the records' copies gone, and the text's own copy.
    EXPECT_EQ(first.GetEntry()->GetRefCount(), 2u);
    {
        LocalisedText copy = text;
        EXPECT_EQ(first.GetEntry()->GetRefCount(), 3u);
    }
    EXPECT_EQ(first.GetEntry()->GetRefCount(), 2u);
    text = LocalisedText();
    EXPECT_EQ(first.GetEntry()->GetRefCount(), 1u);
}

TEST(LocalisedText, RecordsFillTheirLanguages)
{
    ResourceHandle a = MakeStringTable({{"Label_X", u"a"}});
    ResourceHandle b = MakeStringTable({{"Label_X", u"b"}});
    Vector<LocalisedText::LanguageEntry> records;
    records.PushBack(Entry(3, {a}));
    records.PushBack(Entry(3, {b})); // a language named twice keeps the last list
    records.PushBack(Entry(9, {a})); // no such entry: ignored
    LocalisedText text(records);
    EXPECT_EQ(Units(text.GetText(String("Label_X"), NoReplacements(), 3)), u"b");
    EXPECT_EQ(Units(text.GetText(String("Label_X"), NoReplacements(), 7)), u"");
    // The test's handle and the two records: the text let go of its copy of a.
    EXPECT_EQ(a.GetEntry()->GetRefCount(), 3u);
    EXPECT_EQ(b.GetEntry()->GetRefCount(), 3u);
}

TEST(LocalisedText, UiSystemWithoutTablesReadsEmpty)
{
    UiSystem ui;
    EXPECT_TRUE(ui.GetLocalisedText().GetText(String("Label_Hello"), NoReplacements(), 7).IsEmpty());
    Vector<LocalisedText::LanguageEntry> records;
    records.PushBack(Entry(1, {MakeStringTable({{"Label_Hello", u"Hi"}})}));
    ui.SetLocalisedText(LocalisedText(records));
    EXPECT_EQ(Units(ui.GetLocalisedText().GetText(String("Label_Hello"), NoReplacements(), 7)), u"Hi");
}
} // namespace
