// Rank and trophy titles and the text under a player's name, in the current language only.

#include "StringTableTestSupport.h"
#include "model/MatchSession.h"
#include "model/Player.h"
#include "ui/LocalisedText.h"
#include "ui/PlayerTitles.h"
#include "ui/UiSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// English texts of the keys the title look-ups use, and French ones that must never show.
LocalisedText TitleTexts()
{
    Vector<LocalisedText::LanguageEntry> records;
    LocalisedText::LanguageEntry english;
    english.language = 1;
    english.tables.PushBack(MakeStringTable({
        {"Title_General", u"General"},
        {"Title_Veteran", u"Veteran"},
        {"Title_Captain", u"Captain"},
        {"Button_Beginner", u"Beginner"},
        {"Button_Skilled", u"Skilled"},
        {"Button_Expert", u"Expert"},
        {"Title_Friend1", u"Friend 1"},
        {"Title_Friend2", u"Friend 2"},
        {"Button_ManualOverrideTrophy", u"Manual override"},
        {"Button_GotItCoveredTrophy", u"Got it covered \u00e9\u4e00"},
    }));
    records.PushBack(english);
    LocalisedText::LanguageEntry french;
    french.language = 2;
    french.tables.PushBack(MakeStringTable({{"Title_General", u"G\u00e9n\u00e9ral"}}));
    records.PushBack(french);
    return LocalisedText(records);
}

std::u16string TitleUnits(const WideString& text)
{
    return std::u16string(text.Begin(), text.End());
}

TEST(PlayerTitles, RankAndTrophyTitleTexts)
{
    const LocalisedText localised = TitleTexts();
    EXPECT_EQ(TitleUnits(GetRankTitleText(localised, 0)), u"General"); // the current language, not French
    EXPECT_EQ(TitleUnits(GetRankTitleText(localised, 24)), u"Veteran");
    EXPECT_EQ(TitleUnits(GetRankTitleText(localised, 1)), u"");  // key not in the tables
    EXPECT_EQ(TitleUnits(GetRankTitleText(localised, 26)), u""); // "Title_" alone
    EXPECT_EQ(GetTrophyTitleText(localised, 0), "Manual override");
    // Narrowed: a unit above 255 cannot be held by a byte.
    EXPECT_EQ(GetTrophyTitleText(localised, 11), "Got it covered \xe9?");
    EXPECT_EQ(GetTrophyTitleText(localised, 12), "");
}

TEST(PlayerTitles, PlayerTitleText)
{
    struct Case
    {
        const char* what;
        PlayerType type;
        bool host;
        int32_t rankTitle;
        ComputerLevel level;
        uint64_t networkId;
        int32_t friendNumber;
        std::u16string expected;
    };
    // The host (player 0) has network id 500.
    const Case cases[] = {
        {"rank title first", kPlayerRemoteHuman, false, 3, kComputerNone, 7, 0, u"Captain"},
        {"computer with a rank title", kPlayerComputer, false, 3, kComputerExpert, 0, 0, u"Captain"},
        {"host without title", kPlayerLocalHuman, true, Player::kNoRankTitle, kComputerNone, 900, 1, u""},
        {"computer", kPlayerComputer, false, Player::kNoRankTitle, kComputerSkilled, 0, 0, u"Skilled"},
        {"guest on the host's account", kPlayerLocalHuman, false, Player::kNoRankTitle, kComputerNone, 500, 2,
         u"Friend 2"},
        {"guest of another account", kPlayerRemoteHuman, false, Player::kNoRankTitle, kComputerNone, 501, 2,
         u""},
        {"guest with friend number 0", kPlayerLocalHuman, false, Player::kNoRankTitle, kComputerNone, 500, 0,
         u""},
    };
    UiSystem ui;
    ui.SetLocalisedText(TitleTexts());
    for (const Case& c : cases)
    {
        MatchSession session(kGameModeLocal, 2);
        session.AddPlayer(0, WideString(u"host"), kFactionEmpire, kPlayerLocalHuman, true, true, 0);
        session.AddPlayer(1, WideString(u"other"), kFactionPirates, c.type, false, c.host, c.friendNumber);
        session.GetPlayer(0)->SetNetworkId(500);
        Player& player = *session.GetPlayer(1);
        player.SetRankTitle(c.rankTitle);
        player.SetComputerLevel(c.level);
        player.SetNetworkId(c.networkId);
        EXPECT_EQ(TitleUnits(GetPlayerTitleText(&ui, &session, player)), c.expected) << c.what;
    }
}

TEST(PlayerTitles, PlayerTitleTextWithoutHostOrInterface)
{
    UiSystem ui;
    ui.SetLocalisedText(TitleTexts());
    MatchSession session(kGameModeLocal, 2);
    session.AddPlayer(0, WideString(u"a"), kFactionEmpire, kPlayerLocalHuman, true, false, 0);
    session.AddPlayer(1, WideString(u"b"), kFactionPirates, kPlayerLocalHuman, false, false, 1);
    // No interface: no text, no crash.
    EXPECT_EQ(TitleUnits(GetPlayerTitleText(nullptr, &session, *session.GetPlayer(1))), u"");
    // Without a host the host id is 0, so a guest with network id 0 counts as on the host's account.
    EXPECT_EQ(TitleUnits(GetPlayerTitleText(&ui, &session, *session.GetPlayer(1))), u"Friend 1");
    session.GetPlayer(1)->SetNetworkId(4);
    EXPECT_EQ(TitleUnits(GetPlayerTitleText(&ui, &session, *session.GetPlayer(1))), u"");
}
} // namespace
