// Framing the board between the HUD's parts: the free areas and the framing maths on small
// outlines. Every shipped level is held to it in the optimised tree (ShippedLevelsFramingTests).

#include "world/BoardFraming.h"
#include "world/LevelScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr float kWide = 16.0f / 9.0f;
constexpr float kSquarer = 4.0f / 3.0f;

// A camera 540 back and up from the rig, looking down at 60 degrees towards -z, as the shipped rig
// does: the rows are its right, up and forward axes and its place.
Matrix4x4 RestingCamera()
{
    const float s = std::sin(60.0f * 3.14159265f / 180.0f);
    const float c = std::cos(60.0f * 3.14159265f / 180.0f);
    return Matrix4x4(-1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, -s, 0.0f, 0.0f, -s, -c, 0.0f, 0.0f, 461.6f, 281.7f, 1.0f);
}

// columns x rows hexagons on the layout's grid, two layers high.
Vector<Vector3> GridOutline(uint32_t columns, uint32_t rows)
{
    Vector<Vector3> outline;
    for (uint32_t c = 0; c < columns; ++c)
    {
        for (uint32_t r = 0; r < rows; ++r)
        {
            const Vector3 centre = LevelScene::GetTileLayoutPosition(c, r);
            AddHexagonCorners(outline, centre, 12.0f);
            AddHexagonCorners(outline, centre, 0.0f);
        }
    }
    return outline;
}

TEST(BoardFraming, ABoardOfAnyShapeSitsLargeInTheMiddleOfTheFreeAreaAndItsPanLimitsKeepItThere)
{
    struct Case
    {
        uint32_t columns, rows;
        float aspect;
    };
    const Case cases[] = {{11, 11, kWide}, {11, 11, kSquarer}, {3, 3, kWide}, {11, 3, kWide}, {11, 3, kSquarer},
                          {4, 11, kSquarer}, {7, 9, 21.0f / 9.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " at " + std::to_string(c.aspect));
        const Vector<Vector3> outline = GridOutline(c.columns, c.rows);
        BoardFramingInput input;
        input.outline = &outline;
        input.cameraFromRig = RestingCamera();
        input.aspect = c.aspect;
        input.players = 2;
        const BoardFraming framing = FrameBoard(input);
        ASSERT_TRUE(framing.framed);
        const ScreenArea free = framing.area;
        // A wide, shallow board goes across the screen below the panels.
        const HudFreeAreas areas = GetHudFreeAreas(c.aspect, 2);
        if (c.rows <= 3 && c.columns > 3)
        {
            EXPECT_FLOAT_EQ(free.top, areas.across.top);
            EXPECT_FLOAT_EQ(free.left, areas.across.left);
        }
        auto boundsAt = [&](const Vector3& rig)
        {
            return ProjectBounds(outline, FramedViewProjection(input.cameraFromRig, rig, framing.fieldOfView,
                                                               c.aspect, input.nearDistance, input.farDistance));
        };
        const ScreenArea framed = boundsAt(framing.position);
        EXPECT_TRUE(free.Contains(framed));
        EXPECT_NEAR((framed.left + framed.right) * 0.5f, (free.left + free.right) * 0.5f, 1e-3f);
        EXPECT_NEAR((framed.top + framed.bottom) * 0.5f, (free.top + free.bottom) * 0.5f, 1e-3f);
        // The limiting side is filled to the framing's share.
        EXPECT_NEAR(std::max(framed.Width() / free.Width(), framed.Height() / free.Height()), kFramingFill, 1e-3f);
        // Wherever a pan or a focus asks the rig to go, even diagonally far off, the board stays inside.
        for (float dx : {-500.0f, 0.0f, 500.0f})
        {
            for (float dz : {-500.0f, 0.0f, 500.0f})
            {
                const Vector3 asked = framing.position + Vector3(dx, 0.0f, dz);
                EXPECT_TRUE(free.Contains(boundsAt(ClampToFraming(asked, framing)))) << dx << ", " << dz;
            }
        }
    }
}

TEST(BoardFraming, TheFreeAreasFollowTheScreensShapeAndThePlayerPanels)
{
    // A narrower screen shows more of the HUD's stage above and below, so the parts take less of it;
    // a wider one more at the sides. Each panel more pushes the area across the screen down.
    const HudFreeAreas wide = GetHudFreeAreas(kWide, 2);
    const HudFreeAreas squarer = GetHudFreeAreas(kSquarer, 2);
    const HudFreeAreas wider = GetHudFreeAreas(21.0f / 9.0f, 2);
    EXPECT_FLOAT_EQ(wide.between.left, squarer.between.left);
    EXPECT_LT(squarer.between.top, wide.between.top);
    EXPECT_GT(squarer.between.bottom, wide.between.bottom);
    EXPECT_LT(wider.between.left, wide.between.left);
    EXPECT_FLOAT_EQ(wider.between.bottom, wide.between.bottom);
    float top = 0.0f;
    for (uint32_t players : {2u, 3u, 4u})
    {
        const HudFreeAreas areas = GetHudFreeAreas(kWide, players);
        EXPECT_GE(areas.across.top, top) << players;
        top = areas.across.top;
        for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
        {
            EXPECT_TRUE((ScreenArea{0.0f, 0.0f, 1.0f, 1.0f}.Contains(area)));
            EXPECT_GT(area.Width() * area.Height(), 0.25f);
        }
    }
    EXPECT_GT(GetHudFreeAreas(kWide, 4).across.top, GetHudFreeAreas(kWide, 2).across.top);

    // No free area reaches under a part of the HUD, at any shape and with any number of panels.
    auto overlaps = [](const ScreenArea& a, const ScreenArea& b)
    { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; };
    for (float aspect : {kWide, kSquarer, 21.0f / 9.0f, 5.0f / 4.0f})
    {
        for (uint32_t players : {2u, 3u, 4u})
        {
            const HudParts parts = GetHudParts(aspect, players);
            const HudFreeAreas areas = GetHudFreeAreas(aspect, players);
            Vector<ScreenArea> taken = parts.panels;
            taken.PushBack(parts.disc);
            taken.PushBack(parts.actionFrame);
            for (const ScreenArea& area : {areas.between, areas.beside, areas.across})
            {
                for (uint32_t i = 0; i < taken.Size(); ++i)
                {
                    EXPECT_FALSE(overlaps(area, taken.At(i))) << aspect << ", " << players << " players, part " << i;
                }
            }
        }
    }
}

} // namespace
