// The shipped string tables against the labels the game looks up, and the check's own faults.

#include <gtest/gtest.h>

#include "Packer/LabelInventory.h"

#include <string>
#include <vector>

namespace
{
// Builds on the source directory given at compile time, so the test finds the tables whatever
// directory it is run from.
std::string StringsPath(const std::string& relative)
{
    return std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/" + relative;
}

// Gives an empty string when there are no faults. Comparing that with "" makes a failing test
// print the full list of faults instead of a count.
std::string Joined(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += fault + "\n";
    return text;
}

// Runs the check over the real tables, one language at a time, so a missing translation fails the
// test under the name of its language.
TEST(LabelInventory, EveryLanguageHasATextForEveryLabelItLooksUp)
{
    std::vector<InventoryLabel> labels;
    SourceError error;
    ASSERT_TRUE(ReadLabelInventory(StringsPath("labels.txt"), labels, error)) << error.Describe();
    // An inventory that parsed to almost nothing would let the check pass with little to look for;
    // this bound catches that.
    ASSERT_GT(labels.size(), 500u);

    for (const char* language : {"en", "fr", "de", "es"})
    {
        std::vector<AreaTable> tables;
        for (const char* area : {"match", "menus", "story"})
        {
            AreaTable table{area, StringsPath(std::string(language) + "/" + area + ".po"), {}};
            ASSERT_TRUE(ReadPoFile(table.file, table.entries, error)) << error.Describe();
            tables.push_back(std::move(table));
        }
        // The three tables go in together, because a text in the wrong table can be recognised
        // only with the other areas at hand.
        EXPECT_EQ(Joined(CheckLabelTexts(labels, tables)), "") << language;
    }
}

// Starts from tables without faults and changes one thing per case, so the fault found comes from
// that change.
TEST(LabelInventory, FindsMissingMisplacedAndUnusedTextsAndStrayTokens)
{
    // A label belongs to the last area named above it, and words after it on its line are the
    // placeholders its callers replace. The comment and area lines give no label, which leaves
    // four: index 1 is Label_Left and index 3 is Label_Menu.
    const std::string inventory = "# labels\n"
                                  "[match]\n"
                                  "Replace_PlayerName\n"
                                  "Label_Left Replace_PlayerName\n"
                                  "Label_Plain\n"
                                  "[menus]\n"
                                  "Label_Menu\n";
    std::vector<InventoryLabel> labels;
    SourceError error;
    ASSERT_TRUE(ParseLabelInventory("labels.txt", inventory, labels, error)) << error.Describe();
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[1].placeholders, std::vector<std::string>{"Replace_PlayerName"});
    EXPECT_EQ(labels[3].area, "menus");

    // The text of Replace_PlayerName is the token itself, {player}. Label_Left may use that token
    // because its inventory line lists the placeholder; Label_Plain lists none and so may use
    // none.
    const std::vector<StringTableEntry> match = {
        {"Replace_PlayerName", u"{player}", 1},
        {"Label_Left", u"{player} has left.", 2},
        {"Label_Plain", u"Plain", 3},
    };
    const std::vector<StringTableEntry> menus = {{"Label_Menu", u"Menu", 1}};
    const auto check = [&](std::vector<StringTableEntry> first, std::vector<StringTableEntry> second) {
        return Joined(CheckLabelTexts(labels, {{"match", "match.po", first}, {"menus", "menus.po", second}}));
    };
    // The unchanged tables must give no fault, or the cases below would prove nothing.
    EXPECT_EQ(check(match, menus), "");

    struct Case
    {
        const char* what;
        std::vector<StringTableEntry> match;
        std::vector<StringTableEntry> menus;
        const char* fault;
    };
    // The line in a fault comes from the entry and not from its place in the list: with the
    // placeholder's entry left out, Label_Left is first in its table but is still reported at
    // match.po:2.
    const Case cases[] = {
        {"label removed", {match[0], match[1]}, menus, "no text for Label_Plain"},
        {"token misspelt",
         {match[0], {"Label_Left", u"{playr} has left.", 2}, match[2]},
         menus,
         "match.po:2: Label_Left: the token {playr} is not among its callers' replacements"},
        {"token of a caller that passes none",
         {match[0], match[1], {"Label_Plain", u"Plain {player}", 3}},
         menus,
         "match.po:3: Label_Plain: the token {player} is not among its callers' replacements"},
        {"placeholder without its token",
         {match[1], match[2]},
         menus,
         "match.po:2: Label_Left: its placeholder Replace_PlayerName has no token"},
        {"empty text",
         {match[0], match[1], {"Label_Plain", u"", 3}},
         menus,
         "match.po:3: Label_Plain has an empty text"},
        {"wrong table",
         {match[0], match[1], match[2], menus[0]},
         {},
         "Label_Menu belongs in the menus table"},
        {"label nobody looks up",
         match,
         {menus[0], {"Label_Menus", u"Menus", 2}},
         "menus.po:2: Label_Menus is looked up by nothing"},
    };
    // Searches for the expected fault among all that are reported, since one change may cause
    // several; the full list is printed if it is absent.
    for (const Case& c : cases)
        EXPECT_NE(check(c.match, c.menus).find(c.fault), std::string::npos) << c.what << "\n"
                                                                            << check(c.match, c.menus);
}

TEST(LabelInventory, RejectsMalformedInventories)
{
    const struct
    {
        const char* text;
        const char* fault;
    } cases[] = {
        {"Label_A\n", "labels.txt:1: a label before the first \"[area]\""},
        {"[match]\nLabel_A\nLabel_A\n", "labels.txt:3: Label_A is listed twice"},
        {"[match]\nLabel_A Replace/B\n", "labels.txt:2: \"Replace/B\" is not a label name"},
        {"[match]\n-Label_A\n", "labels.txt:2: \"-Label_A\" is not a label name"},
        {"[match] extra\n", "labels.txt:1: an area is written"},
    };
    // Labels and error are new for each case, so nothing from an earlier text can count as a
    // repeat or supply the message.
    for (const auto& c : cases)
    {
        std::vector<InventoryLabel> labels;
        SourceError error;
        EXPECT_FALSE(ParseLabelInventory("labels.txt", c.text, labels, error)) << c.text;
        EXPECT_NE(error.Describe().find(c.fault), std::string::npos) << error.Describe();
    }
}
} // namespace
