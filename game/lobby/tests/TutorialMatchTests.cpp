/*
 * Checks that a tutorial lesson becomes a complete match setup: who sits in which slot, and which
 * creation data reaches the host. The fixture lists two levels and points the global
 * g_tutorialInfo at its own lessons, which AddLesson fills; CreateTutorialMatch then picks one by
 * index and calls the recording host, whose stored setup the tests inspect. Lessons must therefore
 * be added before the call, and host.setup may be read only after a success, as it is null until
 * then.
 */
#include "lobby/TutorialMatch.h"
#include "model/LevelRecords.h"
#include "model/tests/LevelTestSupport.h"
#include "online/GameSetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Answers with fixed texts, owns the last setup handed over and counts the matches, so a test can
// also prove that none was made.
class RecordingHost : public TutorialMatchHost
{
public:
    WideString GetPlayerName() const override { return WideString(u"Ann"); }
    WideString GetLocalisedText(const char* label) const override
    {
        return std::string(label) == "Label_CpuPlayer" ? WideString(u"Computer") : WideString();
    }
    int32_t GetSelectedTitle() const override { return title; }
    void CreateMatch(GameSetup* created, const MatchCreation& with) override
    {
        setup.reset(created);
        creation = with;
        ++matches;
    }

    int32_t title = 26;
    std::unique_ptr<GameSetup> setup;
    MatchCreation creation;
    int32_t matches = 0;
};

// Two levels loaded; the lessons play the second, a three-player level.
class TutorialLessons : public ::testing::Test
{
protected:
    TutorialLessons()
    {
        levels.info.m_levels.PushBack(&twoPlayers.Finish());
        levels.info.m_levels.PushBack(&threePlayers.Finish());
        // The destructor puts the global back, since a later test in the same process would
        // otherwise follow a pointer to a destroyed fixture.
        m_before = g_tutorialInfo;
        g_tutorialInfo = &tutorials;
    }
    ~TutorialLessons() override
    {
        g_tutorialInfo = m_before;
        // AddLesson allocates with new and leaves the lessons to the fixture; deleting the null
        // entry that one test adds does nothing.
        for (TutorialMap* lesson : tutorials.m_tutorialMaps)
        {
            delete lesson;
        }
    }

    TutorialMap& AddLesson(std::initializer_list<int32_t> factions)
    {
        auto* lesson = new TutorialMap();
        lesson->SetLevel(&threePlayers.level);
        lesson->SetVisualTheme(2);
        lesson->SetDayNightCycleOffset(0.25f);
        for (int32_t faction : factions)
        {
            lesson->m_factionAssignments.PushBack(faction);
        }
        tutorials.m_tutorialMaps.PushBack(lesson);
        return *lesson;
    }

    TestLevel twoPlayers{2, 2, 2};
    TestLevel threePlayers{2, 2, 3};
    TestLevels levels;
    TutorialInfo tutorials;
    RecordingHost host;

private:
    TutorialInfo* m_before = nullptr;
};

TEST_F(TutorialLessons, ThePlayerTakesHisSeatAndTheComputerTheOthers)
{
    AddLesson({1, 0, 3});
    // Differs from the 26 expected of the computers, so a mixed-up title would show.
    host.title = 12;
    ASSERT_TRUE(CreateTutorialMatch(host, 0));
    ASSERT_EQ(host.matches, 1);
    const GameSetup& setup = *host.setup;
    EXPECT_EQ(setup.GetMap(), 1);
    EXPECT_EQ(setup.GetGameType(), 0);
    EXPECT_EQ(setup.GetTimeLimit(), kTimeLimitUnlimited);

    struct SeatCase
    {
        int32_t kind;
        const char16_t* name;
        int32_t title;
        int32_t character;
    };
    // The factions are 1, 0 and 3 in seat order: faction 0 puts the player in seat 1, and the
    // characters run 1, 2, 3 with the seats.
    const SeatCase seats[] = {
        {kSlotComputerBeginner, u"Computer", 26, 1},
        {kSlotLocalHuman, u"Ann", 12, 2},
        {kSlotComputerBeginner, u"Computer", 26, 3},
    };
    for (uint32_t i = 0; i < 3; ++i)
    {
        const GameSetupSlot& slot = setup.GetSlot(i);
        EXPECT_EQ(slot.GetIndex(), static_cast<int32_t>(i));
        EXPECT_EQ(slot.GetKind(), seats[i].kind) << i;
        ASSERT_TRUE(slot.HasPlayer());
        EXPECT_TRUE(slot.GetPlayer()->GetName() == seats[i].name) << i;
        EXPECT_EQ(slot.GetPlayer()->GetDetails().GetTitle(), seats[i].title) << i;
        EXPECT_EQ(slot.GetPlayer()->GetDetails().GetCharacter(), seats[i].character) << i;
    }
    EXPECT_EQ(setup.GetSlot(3).GetKind(), kSlotClosed);

    const MatchCreation& creation = host.creation;
    EXPECT_EQ(std::vector<int32_t>(creation.turnOrder.begin(), creation.turnOrder.end()),
              (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(creation.localSlot, 1);
    EXPECT_EQ(creation.hostSlot, 1);
    EXPECT_TRUE(creation.localHost);
    EXPECT_EQ(creation.seed, 0u);
    EXPECT_EQ(creation.gameMode, kGameModeTutorial);
    EXPECT_EQ(creation.visualTheme, 2);
    EXPECT_EQ(creation.dayNightCycleOffset, 0.25f);
    EXPECT_EQ(creation.mapIndex, 0);
    EXPECT_EQ(creation.storyStage, 0);
}

TEST_F(TutorialLessons, TheLastSeatOfFactionZeroIsThePlayers)
{
    // Two factions for three seats: seat 2 has none assigned and still counts as faction 0, so it
    // becomes the player's instead of seat 0.
    AddLesson({0, 2});
    ASSERT_TRUE(CreateTutorialMatch(host, 0));
    const GameSetup& setup = *host.setup;
    // Every seat of faction 0 bears the player's name; only the last is his.
    EXPECT_EQ(setup.GetSlot(0).GetKind(), kSlotComputerBeginner);
    EXPECT_TRUE(setup.GetSlot(0).GetPlayer()->GetName() == u"Ann");
    EXPECT_EQ(setup.GetSlot(0).GetPlayer()->GetDetails().GetTitle(), 26);
    EXPECT_EQ(setup.GetSlot(1).GetKind(), kSlotComputerBeginner);
    EXPECT_EQ(setup.GetSlot(2).GetKind(), kSlotLocalHuman);
    EXPECT_EQ(host.creation.localSlot, 2);
}

TEST_F(TutorialLessons, NoMatchWithoutTheLessonOrItsLevel)
{
    AddLesson({1, 0, 3});
    tutorials.m_tutorialMaps.PushBack(nullptr);
    AddLesson({1, 0, 3}).SetLevel(nullptr);
    TestLevel unlisted(2, 2, 2);
    AddLesson({1, 0}).SetLevel(&unlisted.Finish());
    // Index 1 is the null lesson, 2 has no level, 3 has a level that is not in the list, and −1
    // and 4 lie outside the four entries.
    for (int32_t index : {-1, 1, 2, 3, 4})
    {
        EXPECT_FALSE(CreateTutorialMatch(host, index)) << index;
    }
    EXPECT_EQ(host.matches, 0);
}
} // namespace
