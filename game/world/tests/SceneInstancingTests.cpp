// Model scenes cloned under level nodes, node positions in an ancestor, and the box helpers.

#include "Core/ResourceScope.h"
#include "Render/Camera.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "world/CameraMaths.h"
#include "world/SceneInstancing.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test a scene manager, a scope with one scene group, and an empty level node to clone
// under; AddScene fills the group with models.
class ModelScenes : public ::testing::Test
{
protected:
    ModelScenes()
    {
        CreateSceneManager();
        scope = ResourceScope::Create(HashText("Game"));
        // The clone calls below get only the scope and a scene name, so the models' group is made
        // under this scope's id for them to be found.
        group = static_cast<SceneGroup*>(
            GetSceneManager()->CreateGroup(scope->GetId(), HashText("VisualSceneNode")));
        level = new TransformNode(HashedName("TN_LevelMap"));
    }
    ~ModelScenes() override
    {
        // Teardown goes against the constructor's order: the level with the clones under it, then
        // the scope, and the manager last.
        delete level;
        delete scope;
        DestroySceneManager();
    }
    Scene& AddScene(const char* name)
    {
        return *group->CreateScene(HashedName(name), GetSceneObjectFactory()).Get<Scene>();
    }

    ResourceScope* scope = nullptr;
    SceneGroup* group = nullptr;
    SceneNode* level = nullptr;
};

TEST_F(ModelScenes, TheFirstMatchIsClonedADirectChildWinning)
{
    Scene& model = AddScene("pirates_tile");
    TransformNode* root = model.GetRootNode();
    // Deeper first in child order, then a direct child of the same name.
    TransformNode* branch = root->AddTransformNode(HashedName("branch"));
    // The two nodes named tile_TRANSFORM differ in x, 9 here and 1 on the direct child, so a
    // clone's translation tells which one was matched.
    branch->AddTransformNode(HashedName("tile_TRANSFORM"))->SetTranslation(Vector3(9.0f, 0.0f, 0.0f));
    TransformNode* direct = root->AddTransformNode(HashedName("tile_TRANSFORM"));
    direct->SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    direct->AddTransformNode(HashedName("leaf"));

    SceneNode* first = InstantiateVisualSceneNode(scope, level, "pirates_tile", "tile_TRANSFORM");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), level);
    EXPECT_EQ(first->GetTranslation().x, 1.0f);
    ASSERT_EQ(first->GetNumChildren(), 1u);
    EXPECT_EQ(first->GetChild(0)->GetName(), HashedName("leaf"));

    // Two clones are independent of each other and of the model.
    SceneNode* second = InstantiateVisualSceneNode(scope, level, "pirates_tile", "tile_TRANSFORM");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Both the clone's root and its child are changed, so a copy that shared either level with the
    // other clone or with the model would show up below.
    first->SetTranslation(Vector3(50.0f, 0.0f, 0.0f));
    first->GetChild(0)->SetScale(Vector3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(second->GetTranslation().x, 1.0f);
    EXPECT_EQ(second->GetChild(0)->GetScale().x, 1.0f);
    EXPECT_EQ(direct->GetTranslation().x, 1.0f);
    EXPECT_EQ(level->GetNumChildren(), 2u);

    SceneNode* whole = InstantiateVisualScene(scope, level, "pirates_tile");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetNumChildren(), 2u);
}

TEST_F(ModelScenes, MissingScenesAndNodesGiveNoNode)
{
    // This scene exists but no node is added to it, so the third call fails on the node's name and
    // the fourth on the null parent alone.
    AddScene("neutral_tile");
    EXPECT_EQ(InstantiateVisualScene(scope, level, "no_such_scene"), nullptr);
    EXPECT_EQ(InstantiateVisualSceneNode(scope, level, "no_such_scene", "tile_TRANSFORM"), nullptr);
    EXPECT_EQ(InstantiateVisualSceneNode(scope, level, "neutral_tile", "no_such_node"), nullptr);
    EXPECT_EQ(InstantiateVisualScene(scope, nullptr, "neutral_tile"), nullptr);
    // A failed call must also leave nothing behind under the level.
    EXPECT_EQ(level->GetNumChildren(), 0u);
}

TEST(NodePosition, ThreeTranslatedLevelsBelowTheAncestorGiveThree)
{
    TransformNode root(HashedName("root"));
    TransformNode* ancestor = root.AddTransformNode(HashedName("TN_TileContainer"));
    ancestor->SetTranslation(Vector3(100.0f, 0.0f, 0.0f));
    SceneNode* node = ancestor;
    // Each pass hangs a node under the last one, so the x offsets add up to 1 + 1 + 1 = 3; the
    // ancestor's own 100 stays out of the result.
    for (int i = 0; i < 3; ++i)
    {
        node = node->AddTransformNode(HashedName("level"));
        node->SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    }
    const Vector3 position = GetNodePositionInAncestor(node, HashedName("TN_TileContainer"));
    EXPECT_EQ(position.x, 3.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
    // No ancestor of that name: the root's space, the container's translation included.
    EXPECT_EQ(GetNodePositionInAncestor(node, HashedName("absent")).x, 103.0f);
    // A node without a parent: its own translation.
    TransformNode alone(HashedName("alone"));
    alone.SetTranslation(Vector3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(GetNodePositionInAncestor(&alone, HashedName("x")).y, 5.0f);
}

TEST(BoxHelpers, RoundUpAndOverlapCountTouching)
{
    // Rounding goes towards positive infinity: -1.5 gives -1, not -2, and whole numbers stay as
    // they are.
    for (auto [x, up] : {std::pair{1.0f, 1.0f}, {1.25f, 2.0f}, {-1.5f, -1.0f}, {0.0f, 0.0f}})
    {
        EXPECT_EQ(RoundUp(x), up) << x;
    }
    const BoundingBox a(Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    // These boxes share only the plane x = 1. The next lies wholly inside a, the third misses by
    // 0.01 in x, and the last is apart in z alone.
    EXPECT_TRUE(BoxesOverlap(a, BoundingBox(Vector3(1.0f, 0.5f, 0.5f), Vector3(2.0f, 2.0f, 2.0f))));
    EXPECT_TRUE(BoxesOverlap(a, BoundingBox(Vector3(0.2f, 0.2f, 0.2f), Vector3(0.3f, 0.3f, 0.3f))));
    EXPECT_FALSE(BoxesOverlap(a, BoundingBox(Vector3(1.01f, 0.0f, 0.0f), Vector3(2.0f, 1.0f, 1.0f))));
    EXPECT_FALSE(BoxesOverlap(a, BoundingBox(Vector3(0.0f, 0.0f, -3.0f), Vector3(1.0f, 1.0f, -1.5f))));
}

TEST(BoxHelpers, APointIsInAProjectedBoxOnlyWhenTheBoxIsOnScreen)
{
    // The camera at the origin looking along +z: screen x grows with world x, screen y falls with y.
    Matrix4x4 viewProjection;
    MakePerspectiveProjection(viewProjection, 1.5707964f, 1.0f, 1.0f, 100.0f);
    // The field of view is a right angle, so at depth 10 the view reaches 10 units to each side
    // and 200 pixels cover 20 units. A box centred at 0 spans x from -1 to 1, pixels 90 to 110:
    // 100 is inside and 120 outside.
    auto check = [&](float worldX, float screenX, float screenY) {
        const BoundingBox box(Vector3(worldX - 1.0f, -1.0f, 10.0f), Vector3(worldX + 1.0f, 1.0f, 10.0f));
        return IsPointInProjectedBox(viewProjection, 200, 200, box, 200, 200, screenX, screenY);
    };
    EXPECT_TRUE(check(0.0f, 100.0f, 100.0f));
    EXPECT_FALSE(check(0.0f, 120.0f, 100.0f));
    // The same box pushed past the right edge refuses even a point inside it.
    EXPECT_TRUE(check(8.5f, 190.0f, 100.0f));
    // World x from 8.5 to 10.5 lands on pixels 185 to 205, past the width of 200. Centred at 8.5
    // the box covered 175 to 195 and was accepted.
    EXPECT_FALSE(check(9.5f, 199.0f, 100.0f));
}

TEST(SceneHelpers, MeshesBelowChildTransformsAreHidden)
{
    TransformNode root(HashedName("root"));
    auto* ownMesh = static_cast<MeshInstanceNode*>(root.AddChild(new MeshInstanceNode(nullptr, HashedName("own"))));
    TransformNode* child = root.AddTransformNode(HashedName("child"));
    auto* childMesh =
        static_cast<MeshInstanceNode*>(child->AddChild(new MeshInstanceNode(nullptr, HashedName("mesh"))));
    TransformNode* grandchild = child->AddTransformNode(HashedName("grandchild"));
    auto* deepMesh =
        static_cast<MeshInstanceNode*>(grandchild->AddChild(new MeshInstanceNode(nullptr, HashedName("deep"))));
    HideMeshInstancesBelow(&root);
    // Meshes directly under the given root stay visible; the ones under a child transform are
    // hidden, one level down or two.
    EXPECT_TRUE(ownMesh->GetVisibility());
    EXPECT_FALSE(childMesh->GetVisibility());
    EXPECT_FALSE(deepMesh->GetVisibility());
}
} // namespace
