// The look sheet: the start of a two-, a three- and a four-player match at noon, dusk and midnight as
// the window shows it, the HUD over the board, in one contact sheet per screen shape. The test draws
// a small board of each player count at a small size; with VELLMOOR_LOOK_SHEET=<folder> it draws the
// largest at 1280 × 720 and 960 × 720 and writes the sheets there instead (scripts/look-sheet).
#include "DrawnMatch.h"

#include "match/MatchController.h"
#include "world/LevelScene.h"
#include "world/WorldRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Noon, dusk (halfway through the lights coming on) and midnight on the day's clock.
constexpr float kLookHours[3] = {0.35f, 0.77f, 0.86f};
// Updates until the first player's turn stands on the screen (the opening flight over, the camera at
// the player's focus), then a few more at each later hour for the lights to settle.
constexpr uint32_t kLookStartUpdates = 150;
constexpr uint32_t kLookHourUpdates = 3;
constexpr int kLookGutter = 4;

struct LookShape
{
    const char* name;
    int width, height;         // a frame of the test
    int fullWidth, fullHeight; // a frame of the tool run
};

// The boards: per player count the level with the least land (the test) or the most (the tool).
constexpr int32_t kSmallLevels[3] = {2, 15, 34};
constexpr int32_t kLargeLevels[3] = {11, 23, 35};

class LookSheet : public testing::TestWithParam<LookShape>
{
};

TEST_P(LookSheet, TwoThreeAndFourPlayersAtNoonDuskAndMidnight)
{
    SKIP_WITHOUT_DISPLAY();
    const char* folder = std::getenv("VELLMOOR_LOOK_SHEET");
    const bool full = folder != nullptr;
    const LookShape& shape = GetParam();
    const int width = full ? shape.fullWidth : shape.width;
    const int height = full ? shape.fullHeight : shape.height;
    // Rows: two, three and four players; columns: noon, dusk, midnight.
    const int sheetWidth = 3 * width + 4 * kLookGutter;
    const int sheetHeight = 3 * height + 4 * kLookGutter;
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight * 4, 0);
    for (size_t i = 3; i < sheet.size(); i += 4)
    {
        sheet[i] = 255;
    }
    for (int row = 0; row < 3; ++row)
    {
        const int32_t level = full ? kLargeLevels[row] : kSmallLevels[row];
        SCOPED_TRACE("level " + std::to_string(level));
        DrawnMatch run;
        run.options.requested = true;
        run.options.level = level;
        // The first seat is a person's, so the HUD shows a turn that waits for a player.
        run.options.seats.assign(static_cast<size_t>(row + 2), 1);
        run.options.seats[0] = kHumanSeat;
        run.options.fixedSteps = true;
        run.width = width;
        run.height = height;
        run.hud = true;
        run.updates = kLookStartUpdates + 2 * kLookHourUpdates;
        auto hourAt = [](uint32_t done)
        { return done < kLookStartUpdates ? 0 : std::min<uint32_t>(2, 1 + (done - kLookStartUpdates) / kLookHourUpdates); };
        run.beforeUpdate = [&](Game& game, uint32_t done)
        {
            MatchController* controller = game.GetMatchController();
            LevelScene* scene = controller != nullptr ? controller->GetLevelScene() : nullptr;
            PostProcessSettings* settings = scene != nullptr ? scene->GetPostProcessSettings() : nullptr;
            if (settings != nullptr)
            {
                settings->SetTimeLocked(true);
                settings->SetLockedTime(kLookHours[hourAt(done)]);
            }
        };
        int drawn = 0;
        run.onFrame = [&](uint32_t done, const std::vector<uint8_t>& frame)
        {
            // The last frame drawn at each hour.
            const bool last = done >= kLookStartUpdates && (done - kLookStartUpdates) % kLookHourUpdates == 0;
            if (!last || drawn >= 3)
            {
                return;
            }
            const int x0 = kLookGutter + drawn * (width + kLookGutter);
            const int y0 = kLookGutter + row * (height + kLookGutter);
            for (int y = 0; y < height; ++y)
            {
                std::copy_n(&frame[static_cast<size_t>(y) * width * 4], static_cast<size_t>(width) * 4,
                            &sheet[(static_cast<size_t>(y0 + y) * sheetWidth + x0) * 4]);
            }
            ++drawn;
        };
        DrawMatch(run);
        EXPECT_EQ(drawn, 3);
    }
    const std::string name = std::string("look_sheet_") + shape.name;
    if (full)
    {
        const std::vector<uint8_t> png = EncodePng(sheetWidth, sheetHeight, 4, sheet);
        const std::string path = std::string(folder) + "/" + name + ".png";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        EXPECT_TRUE(out.good()) << path;
        std::printf("wrote %s\n", path.c_str());
        return;
    }
    EXPECT_TRUE(MatchesGolden(name.c_str(), sheet, sheetWidth, sheetHeight));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LookSheet,
                         testing::Values(LookShape{"16x9", 320, 180, 1280, 720}, LookShape{"4x3", 240, 180, 960, 720}),
                         [](const testing::TestParamInfo<LookShape>& info)
                         { return std::string(info.param.name) == "16x9" ? "Wide" : "Squarer"; });
} // namespace
