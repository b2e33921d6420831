/*
 * Checks CheckLessonMapFit, which lists in words what a tutorial board lacks for its lesson's
 * script; an empty list means the map fits. ShippedLesson reads a lesson's map and lays it on a
 * match of the same size, and the tests use such boards as they are, spoil them tile by tile, or
 * build small ones by hand.
 */
#include "progress/tests/TutorialMapLoader.h"

#include "model/Tile.h"
#include "progress/LessonMapFit.h"

#include <gtest/gtest.h>

#include <memory>

using tutorial_test::LayMap;
using tutorial_test::ReadTutorialMap;

namespace
{
constexpr int kLessons = 12;
constexpr int kLearnerPlayer = 0;

// Null when the map cannot be read, with the failure already recorded, so callers must check
// before use. ADD_FAILURE serves here because the ASSERT macros need a function returning void.
std::unique_ptr<TestMatch> ShippedLesson(int lesson)
{
    LevelMapSource map;
    std::string reason;
    if (!ReadTutorialMap(lesson, map, reason))
    {
        ADD_FAILURE() << reason;
        return nullptr;
    }
    auto match = std::make_unique<TestMatch>(static_cast<uint32_t>(map.m_numColumns),
                                             static_cast<uint32_t>(map.m_numRows),
                                             static_cast<uint32_t>(map.m_numPlayers), kGameModeTutorial);
    LayMap(map, *match);
    return match;
}
} // namespace

TEST(LessonMapFit, EveryShippedMapHoldsWhatItsScriptNames)
{
    RulesConfig rules;
    for (int lesson = 0; lesson < kLessons; ++lesson)
    {
        const std::unique_ptr<TestMatch> match = ShippedLesson(lesson);
        // An unreadable map ends the whole test, while a map that does not fit lets the later
        // lessons still be checked.
        ASSERT_NE(match, nullptr);
        EXPECT_EQ(CheckLessonMapFit(lesson, match->Session(), kLearnerPlayer), std::vector<std::string>{})
            << "lesson " << lesson;
    }
}

TEST(LessonMapFit, NamesEachTileThatDoesNotFit)
{
    RulesConfig rules;
    std::unique_ptr<TestMatch> match = ShippedLesson(3);
    ASSERT_NE(match, nullptr);
    match->At(36).SetOwner(kLearnerPlayer);
    match->At(39).SetNumActiveSoldiers(0);
    match->At(40).Collapse();
    // The order is part of the expectation and is not by tile number: 39 comes before 36 and 40.
    EXPECT_EQ(CheckLessonMapFit(3, match->Session(), kLearnerPlayer),
              (std::vector<std::string>{"tile 39 is not the opponent's standing land with soldiers",
                                        "tile 36 is not unowned standing land", "tile 40 is not unowned standing land"}));

    // A board too small for the script's tiles reports them rather than reading past its end.
    TestMatch small(3, 3);
    // Nine tiles, numbered 0 to 8, so 93 and 94 lie outside. With land everywhere no tile is
    // isolated, which lesson 9 needs.
    small.LandAll(1);
    EXPECT_EQ(CheckLessonMapFit(7, small.Session(), kLearnerPlayer),
              (std::vector<std::string>{"tile 93 is not the opponent's standing land",
                                        "tile 94 is not the opponent's standing land"}));
    EXPECT_EQ(CheckLessonMapFit(9, small.Session(), kLearnerPlayer),
              std::vector<std::string>{"no isolated enemy tile with a cannon and shells"});
}

TEST(LessonMapFit, TheCannonLessonsIslandIsTheFirstIsolatedEnemyTile)
{
    // The lesson shoots from the first isolated enemy tile only: a loaded cannon on a later one
    // does not make the map fit.
    RulesConfig rules;
    // Tiles 0 and 24 are opposite corners of the 25, so neither touches the other and 0 is found
    // first.
    TestMatch match(5, 5);
    match.Land(0, 1);
    Tile& later = match.Land(24, 1);
    later.AddCannon();
    later.SetCannonActive(true);
    later.SetNumTotalShells(2);
    later.SetNumActiveShells(2);
    EXPECT_EQ(CheckLessonMapFit(9, match.Session(), kLearnerPlayer),
              std::vector<std::string>{"tile 0, the first isolated enemy tile, has no loaded active cannon"});
    // An inactive cannon cannot shoot either.
    Tile& first = match.At(0);
    first.AddCannon();
    first.SetNumTotalShells(1);
    first.SetNumActiveShells(1);
    EXPECT_EQ(CheckLessonMapFit(9, match.Session(), kLearnerPlayer).size(), 1u);
    // Only this flag changes between the two checks, so it alone was the remaining problem; one
    // active shell is enough.
    first.SetCannonActive(true);
    EXPECT_EQ(CheckLessonMapFit(9, match.Session(), kLearnerPlayer), std::vector<std::string>{});
}
