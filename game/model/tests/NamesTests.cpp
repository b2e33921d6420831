#include "ModelTestSupport.h"
#include "app/Game.h"
#include "model/LevelRecords.h"
#include "model/Names.h"
#include "online/GameSetup.h"
#include "progress/SaveManager.h"
#include "ui/LocalisedText.h"
#include "ui/UiSystem.h"
#include "ui/tests/StringTableTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct NameCase
{
    String (*function)(int32_t);
    int32_t id;
    const char* expected;
};

TEST(Names, Tables)
{
    const NameCase cases[] = {
        {GetFactionFrameName, 0, "Kangaroo"},
        {GetFactionFrameName, 1, "Empire"},
        {GetFactionFrameName, 2, "Pirates"},
        {GetFactionFrameName, 3, "Kartel"},
        {GetFactionFrameName, 4, "Neutral"},
        {GetFactionFrameName, 7, "Neutral"},
        {GetFactionFrameName, -1, "Neutral"},
        {GetFactionLabel, 0, "Label_Freemen"},
        {GetFactionLabel, 1, "Label_Empire"},
        {GetFactionLabel, 2, "Label_Pirates"},
        {GetFactionLabel, 3, "Label_Cartel"},
        {GetFactionLabel, 4, ""},
        {GetFactionName, 0, "kangaroo"},
        {GetFactionName, 1, "empire"},
        {GetFactionName, 2, "pirates"},
        {GetFactionName, 3, "cartel"},
        {GetFactionName, 4, ""},
        {GetFactionTextureFolder, 0, "Graphics/Textures/Kangaroo/"},
        {GetFactionTextureFolder, 1, "Graphics/Textures/Empire/"},
        {GetFactionTextureFolder, 2, "Graphics/Textures/Pirates/"},
        {GetFactionTextureFolder, 3, "Graphics/Textures/Cartel/"},
        {GetFactionTextureFolder, 5, ""},
        {GetStructureName, 0, ""},
        {GetStructureName, 1, ""},
        {GetStructureName, 2, "cannon"},
        {GetStructureName, 3, "barrack"},
        {GetStructureName, 4, "cannonbarrack"},
        {GetStructureName, 5, "harvester"},
        {GetStructureName, 6, "walker"},
        {GetStructureName, 7, "taxi"},
        {GetStructureName, 8, ""},
        {GetComputerLevelKey, 0, "Button_Beginner"},
        {GetComputerLevelKey, 1, "Button_Skilled"},
        {GetComputerLevelKey, 2, "Button_Expert"},
        {GetComputerLevelKey, 3, ""},
        {GetFriendTitleKey, 0, ""},
        {GetFriendTitleKey, 1, "Title_Friend1"},
        {GetFriendTitleKey, 2, "Title_Friend2"},
        {GetFriendTitleKey, 3, "Title_Friend3"},
        {GetFriendTitleKey, 4, ""},
        {GetPadButtonName, 0, "Circle"},
        {GetPadButtonName, 1, "Cross"},
        {GetPadButtonName, 2, "Square"},
        {GetPadButtonName, 3, "Triangle"},
        {GetPadButtonName, 4, "Start"},
        {GetPadButtonName, 5, ""},
        {GetVisualThemeSuffix, 0, ""},
        {GetVisualThemeSuffix, 1, "_snow"},
        {GetVisualThemeSuffix, 2, "_rock"},
        {GetVisualThemeSuffix, 3, ""},
        {GetRankTitleKey, 0, "Title_General"},
        {GetRankTitleKey, 13, "Title_Dictator"},
        {GetRankTitleKey, 20, "Title_Traveler"},
        {GetRankTitleKey, 24, "Title_Veteran"},
        {GetRankTitleKey, 25, "Title_"},
        {GetRankTitleKey, 26, "Title_"},
        {GetRankTitleDescKey, 8, "Desc_Champion"},
        {GetRankTitleDescKey, -1, "Desc_"},
        {GetTrophyButtonKey, 0, "Button_ManualOverrideTrophy"},
        {GetTrophyButtonKey, 4, "Button_MovingThroughTheRanksTrophy"},
        {GetTrophyButtonKey, 11, "Button_GotItCoveredTrophy"},
        {GetTrophyDescKey, 7, "Desc_IslandOfDoomTrophy"},
        {GetTrophyDescKey, 12, "Desc_"},
    };
    for (const NameCase& c : cases)
    {
        EXPECT_STREQ(c.function(c.id).Text(), c.expected) << "id " << c.id;
    }
}

TEST(Names, EveryRankTitleAndTrophy)
{
    const char* titles[] = {"General",  "Colonel",  "Major",     "Captain",  "Lieutenant", "Sergeant", "Corporal",
                            "Private",  "Champion", "Hero",      "President", "Minister",  "Tyrant",   "Dictator",
                            "Admiral",  "Baron",    "Chief",     "Emperor",  "Explorer",   "Navigator", "Traveler",
                            "Recruit",  "Crusader", "Medalist",  "Veteran"};
    for (int32_t id = 0; id < 25; ++id)
    {
        EXPECT_STREQ(GetRankTitleName(id, String("")).Text(), titles[id]) << id;
    }
    EXPECT_STREQ(GetRankTitleName(30, String("x")).Text(), "x");
    const char* trophies[] = {"ManualOverrideTrophy", "OneAtATimeTrophy",    "FinanciallyIndependentTrophy",
                              "UseItWiselyTrophy",    "MovingThroughTheRanksTrophy", "FearOfFlyingTrophy",
                              "WithCannonTrophy",     "IslandOfDoomTrophy",  "LostInTheWaveTrophy",
                              "GlobalWarfareTrophy",  "DaylightSavingTrophy", "GotItCoveredTrophy"};
    for (int32_t id = 0; id < 12; ++id)
    {
        EXPECT_STREQ(GetTrophyName(id, String("")).Text(), trophies[id]) << id;
    }
}

TEST(Names, FactionNamePatterns)
{
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 1).Text(), "Canon_Trail_Empire");
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 3).Text(), "Canon_Trail_Kartel");
    EXPECT_STREQ(FormatFactionName(String("Canon_Trail_{0}"), 9).Text(), "Canon_Trail_Neutral");
    EXPECT_STREQ(FormatFactionName(String("{0}_{0}"), 0).Text(), "Kangaroo_Kangaroo");
    const FactionEffectName name = MakeFactionName(String("TakeOver_{0}"), 2);
    EXPECT_EQ(name.first.Value(), HashedName("TakeOver_Pirates").Value());
    EXPECT_EQ(name.second.Value(), name.first.Value());
}

TEST(Names, SoundFadeTimes)
{
    const float times[] = {0.3f, 6.0f, 2.0f, 3.5f, 1.0f, 3.0f, 1.0f, 0.3f};
    for (int32_t kind = 0; kind < 8; ++kind)
    {
        EXPECT_EQ(GetSoundFadeTime(kind), times[kind]) << kind;
    }
    EXPECT_EQ(GetSoundFadeTime(-5), 0.3f);
}

TEST(Names, CurrentPlayerFocus)
{
    MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
    TestMatch* match = new TestMatch(2, 2, 2, &controller);
    controller.SetMatchSession(match->Release());
    EXPECT_FALSE(CurrentPlayerHasFocussedTile(controller));
    match->GetPlayer(1).SetFocussedTile(&match->At(3), 1);
    EXPECT_FALSE(CurrentPlayerHasFocussedTile(controller));
    match->Session().SetCurrentPlayer(1);
    EXPECT_TRUE(CurrentPlayerHasFocussedTile(controller));
    EXPECT_EQ(GetCurrentPlayerFocussedTile(controller), &match->At(3));
    delete match;
}

TEST(Names, SeatsOfASetup)
{
    GameSetup setup;
    EXPECT_EQ(FindFreeSlot(setup, 2), 0);
    setup.GetSlot(0).SetKind(kSlotLocalHuman);
    setup.GetSlot(1).SetKind(kSlotPublicOnline);
    setup.GetSlot(2).SetKind(kSlotPrivateOnline);
    setup.GetSlot(3).SetKind(kSlotPublicOnline);
    EXPECT_EQ(FindFreeSlot(setup, 0), 2);
    EXPECT_EQ(FindFreeSlot(setup, 1), 1);
    EXPECT_EQ(FindFreeSlot(setup, 2), 1);
    EXPECT_EQ(FindFreeSlot(setup, 3), 0);

    SharedPtr<GameSetupSlot> taken = CreateOccupiedSlot(1, 2, WideString(u"guest"), 26);
    taken.Get()->SetKind(kSlotPublicOnline);
    taken.Get()->GetPlayer()->SetSteamId(77);
    setup.SetSlot(1, taken);
    EXPECT_EQ(FindFreeSlot(setup, 1), 3);
    EXPECT_EQ(FindFreeSlot(setup, 2), 2);

    EXPECT_TRUE(GameSetupHasNetworkId(setup, 77));
    EXPECT_EQ(FindSlotByNetworkId(setup, 77), 1);
    EXPECT_FALSE(GameSetupHasNetworkId(setup, 78));
    EXPECT_EQ(FindSlotByNetworkId(setup, 78), 0);
}
TEST(Names, SumCampaignPoints)
{
    CampaignInfo* before = g_campaignInfo;
    CampaignInfo campaign;
    g_campaignInfo = &campaign;
    PlayerProgress progress;
    EXPECT_EQ(SumCampaignPoints(progress), 0u); // no maps loaded
    for (int32_t i = 0; i < 24; ++i)
    {
        campaign.m_campaignMaps.PushBack(nullptr); // only the list's length counts
    }
    EXPECT_EQ(SumCampaignPoints(progress), 0u);
    progress.SetEmoPointsRewardedForLevel(0, 6);
    progress.SetEmoPointsRewardedForLevel(11, 4);
    progress.SetEmoPointsRewardedForLevel(23, 2);
    progress.SetEmoPointsRewardedForLevel(24, 100); // beyond the loaded maps: not counted
    EXPECT_EQ(SumCampaignPoints(progress), 12u);
    g_campaignInfo = nullptr;
    EXPECT_EQ(SumCampaignPoints(progress), 0u);
    g_campaignInfo = before;
}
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

std::u16string Units(const WideString& text)
{
    return std::u16string(text.Begin(), text.End());
}

TEST(Names, RankAndTrophyTitleTexts)
{
    const LocalisedText localised = TitleTexts();
    EXPECT_EQ(Units(GetRankTitleText(localised, 0)), u"General"); // the current language, not French
    EXPECT_EQ(Units(GetRankTitleText(localised, 24)), u"Veteran");
    EXPECT_EQ(Units(GetRankTitleText(localised, 1)), u""); // key not in the tables
    EXPECT_EQ(Units(GetRankTitleText(localised, 26)), u""); // "Title_" alone
    EXPECT_EQ(GetTrophyTitleText(localised, 0), "Manual override");
    // Narrowed: a unit above 255 cannot be held by a byte.
    EXPECT_EQ(GetTrophyTitleText(localised, 11), "Got it covered \xe9?");
    EXPECT_EQ(GetTrophyTitleText(localised, 12), "");
}

TEST(Names, PlayerTitleText)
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
        {"guest of another account", kPlayerRemoteHuman, false, Player::kNoRankTitle, kComputerNone, 501, 2, u""},
        {"guest with friend number 0", kPlayerLocalHuman, false, Player::kNoRankTitle, kComputerNone, 500, 0, u""},
    };
    UiSystem ui;
    ui.SetLocalisedText(TitleTexts());
    Game game;
    game.SetUiSystem(&ui);
    for (const Case& c : cases)
    {
        MatchController controller(MatchSetupRecord{kGameModeOnline, 0, 0.0f});
        controller.SetGame(&game);
        MatchSession* session = new MatchSession(&controller, 2);
        session->AddPlayer(0, WideString(u"host"), kFactionEmpire, kPlayerLocalHuman, true, true, 0);
        session->AddPlayer(1, WideString(u"other"), kFactionPirates, c.type, false, c.host, c.friendNumber);
        session->GetPlayer(0)->SetNetworkId(500);
        Player& player = *session->GetPlayer(1);
        player.SetRankTitle(c.rankTitle);
        player.SetComputerLevel(c.level);
        player.SetNetworkId(c.networkId);
        controller.SetMatchSession(session);
        EXPECT_EQ(Units(GetPlayerTitleText(controller, player)), c.expected) << c.what;
    }
    game.SetUiSystem(nullptr);
}

TEST(Names, PlayerTitleTextWithoutHostOrInterface)
{
    UiSystem ui;
    ui.SetLocalisedText(TitleTexts());
    Game game;
    game.SetUiSystem(&ui);
    MatchController controller(MatchSetupRecord{kGameModeLocal, 0, 0.0f});
    MatchSession* session = new MatchSession(&controller, 2);
    session->AddPlayer(0, WideString(u"a"), kFactionEmpire, kPlayerLocalHuman, true, false, 0);
    session->AddPlayer(1, WideString(u"b"), kFactionPirates, kPlayerLocalHuman, false, false, 1);
    controller.SetMatchSession(session);
    // No game yet: no text, no crash.
    EXPECT_EQ(Units(GetPlayerTitleText(controller, *session->GetPlayer(1))), u"");
    controller.SetGame(&game);
    // Without a host the host id is 0, so a guest with network id 0 counts as on the host's account.
    EXPECT_EQ(Units(GetPlayerTitleText(controller, *session->GetPlayer(1))), u"Friend 1");
    session->GetPlayer(1)->SetNetworkId(4);
    EXPECT_EQ(Units(GetPlayerTitleText(controller, *session->GetPlayer(1))), u"");
    game.SetUiSystem(nullptr);
}
} // namespace
