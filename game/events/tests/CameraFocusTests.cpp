// Camera moves keep the rig's height and aim at the ground point of the target's view line.

#include "FlowTestSupport.h"

#include "world/CameraMaths.h"

#include <gtest/gtest.h>

namespace
{
// Checks the end points of camera move events created for a plain position and for a tile. MoveOf
// views an event as a CameraMoveEvent by an unchecked cast, so it may only be given camera moves,
// and its reference lasts only while the event is held.
const CameraMoveEvent& MoveOf(const SharedPtr<GameEvent>& event)
{
    return *static_cast<const CameraMoveEvent*>(event.Get());
}

TEST(CameraFocus, AMoveToAGroundTargetKeepsTheRigHeight)
{
    LevelScene scene(nullptr, nullptr);
    scene.SetCameraPosition(Vector3(2.0f, 35.0f, -4.0f));
    const SharedPtr<GameEvent> event = CreateCameraMoveTo(&scene, Vector3(46.6f, 0.0f, -81.0f));
    const CameraMoveEvent& move = MoveOf(event);
    EXPECT_EQ(move.GetStartPosition().y, 35.0f);
    EXPECT_EQ(move.GetStartPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(move.GetEndPosition().x, 46.6f);
    EXPECT_FLOAT_EQ(move.GetEndPosition().z, -81.0f);
    EXPECT_EQ(move.GetEndPosition().y, 35.0f);
}

TEST(CameraFocus, ARaisedTileIsFocusedWhereItsViewLineMeetsTheGround)
{
    FlowMatch match({kPlayerLocalHuman, kPlayerLocalHuman});
    match.Own(11, 1, 3);
    match.Node(11).SetTileHeight(2, 0.0f);
    const Vector3 node = match.Node(11).GetWorldPosition();
    ASSERT_EQ(node.y, 12.0f);
    const Vector3 d = match.scene->GetCameraDirection();
    const float rigHeight = match.scene->GetCameraPosition().y;

    const SharedPtr<GameEvent> event = CreateCameraFocusOnTile(match.scene.Get(), match.At(11));
    const Vector3& end = MoveOf(event).GetEndPosition();
    // Going back along the view direction d by node.y / d.y brings the height to 12 - d.y * (12 /
    // d.y) = 0, the ground; x and z shift by the same factor.
    EXPECT_FLOAT_EQ(end.x, node.x - d.x * (node.y / d.y));
    EXPECT_FLOAT_EQ(end.z, node.z - d.z * (node.y / d.y));
    // Rules out a view direction without a z part, for which the shift in z would be 0 and the
    // check above would prove little.
    EXPECT_NE(end.z, node.z);
    EXPECT_EQ(end.y, rigHeight);
    // The player's focus tile is the same tile here.
    const Vector3 byPlayer = MoveOf(CreateCameraFocusOnTile(match.scene.Get(), 1)).GetEndPosition();
    EXPECT_EQ(byPlayer.x, end.x);
    EXPECT_EQ(byPlayer.z, end.z);
}
} // namespace
