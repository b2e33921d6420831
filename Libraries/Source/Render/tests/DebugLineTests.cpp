// Debug lines: chunks of 1000 lines made and dropped by Update, lifetimes, palette cells and the line
// counts of the outline primitives.

#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Camera.h"
#include "Render/CollisionShape.h"
#include "Render/CollisionWorld.h"
#include "Render/DebugLineHelper.h"
#include "Render/Geometry.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"
#include "Render/Texture.h"
#include "Render/tests/CollisionTileShapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks how a DebugLineHelper turns queued lines into meshes in a scene. AddLine and the Draw
// methods put lines on a pending list; Update builds chunk meshes from that list, then drops the
// lines whose time is up. The tests therefore read GetPendingLines before an Update and the chunks
// after it. The fixture supplies the package scope, palette texture and scene the helper works
// with, and the last test feeds the helper from a collision world.
constexpr const char* kPalette = "Graphics/Textures/ColourPalette444.jpg";

class DebugLineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The managers come first because the texture group, the scene and the helper are built on
        // top of them.
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        package = ResourceScope::Create(HashText("Game"));
        auto* textures = static_cast<TextureGroup*>(GetTextureManager()->CreateGroup(package->GetId(), 0));
        // 64 × 64 gives 4096 texels, one for each colour of four bits a channel. The texture is
        // registered under the hash of the same path the helper receives as text.
        palette = textures->CreateTexture(HashText(kPalette), 64, 64);
        scene = new Scene(HashedName("Level"), GetSceneObjectFactory());
        helper = new DebugLineHelper(scene, package, nullptr, kPalette);
    }
    void TearDown() override
    {
        // Teardown runs backwards: the helper goes while the scene that holds its chunk nodes
        // still exists, and the palette handle is released before its package is destroyed.
        delete helper;
        delete scene;
        palette.Reset();
        package->Destroy();
        delete package;
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
    }

    // A line is stored as one triangle, so the triangle count of a chunk's first part is also its
    // number of lines.
    std::vector<uint32_t> ChunkTriangles() const
    {
        std::vector<uint32_t> counts;
        for (MeshInstanceNode* chunk : helper->GetChunks())
        {
            counts.push_back((*chunk->PartsBegin())->GetTriangleList()->GetTriangleCount());
        }
        return counts;
    }
    void AddLines(uint32_t count, float duration)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // Lines stand side by side at x = 0, 1, 2 and so on, each one unit tall, so no two
            // coincide.
            const float x = static_cast<float>(i);
            helper->AddLine({x, 0, 0}, {x, 1, 0}, {1, 1, 1}, duration);
        }
    }

    ResourceScope* package = nullptr;
    ResourceHandle palette;
    Scene* scene = nullptr;
    DebugLineHelper* helper = nullptr;
};

TEST_F(DebugLineFixture, LinesFillChunksOfAThousandAndUnneededChunksGo)
{
    AddLines(2500, 0.0f);
    helper->Update();
    EXPECT_EQ(ChunkTriangles(), (std::vector<uint32_t>{1000, 1000, 500}));
    // Lines of duration 0 leave the pending list in the Update that draws them, while their meshes
    // stay until the next one.
    EXPECT_TRUE(helper->GetPendingLines().IsEmpty());
    MeshInstanceNode* first = helper->GetChunks()[0];
    GeometryGroup* group = static_cast<GeometryGroup*>(
        GetGeometryManager()->GetGroup(package->GetId(), HashText("DebugLineHelperScope")));
    EXPECT_EQ(group->GetEntries().Count(), 3u);
    // Each chunk hangs under its own transform node below the root.
    EXPECT_EQ(first->GetParent()->GetName(), HashedName("DebugLineHelperNode"));
    EXPECT_EQ(first->GetParent()->GetParent(), scene->GetRootNode());

    // Ten lines need one chunk. The first is reused, which the pointer comparison shows, and the
    // other two go together with their geometry entries.
    AddLines(10, 0.0f);
    helper->Update();
    EXPECT_EQ(ChunkTriangles(), std::vector<uint32_t>{10});
    EXPECT_EQ(helper->GetChunks()[0], first);
    EXPECT_EQ(group->GetEntries().Count(), 1u);
    EXPECT_EQ(scene->GetMeshInstances().Size(), 1u);

    // With nothing pending, even the last chunk leaves the helper, the geometry group and the
    // scene.
    helper->Update();
    EXPECT_TRUE(helper->GetChunks().IsEmpty());
    EXPECT_EQ(group->GetEntries().Count(), 0u);
    EXPECT_EQ(scene->GetMeshInstances().Size(), 0u);
}

TEST_F(DebugLineFixture, ALineOfDurationZeroIsDrawnOnceAndALongOneEveryUpdate)
{
    helper->AddLine({0, 0, 0}, {2, 4, 6}, {1, 0, 0}, 0.0f);
    // A duration of a million outlasts the test, so this line must survive all the Updates below.
    helper->AddLine({0, 0, 0}, {1, 1, 1}, {0, 1, 0}, 1e6f);
    helper->Update();
    EXPECT_EQ(ChunkTriangles(), std::vector<uint32_t>{2});
    EXPECT_EQ(helper->GetPendingLines().Size(), 1u);

    // Line 0 of the chunk: from, to, midpoint, one palette cell, normals along x.
    Geometry* geometry = helper->GetChunks()[0]->GetGeometry().Get<Geometry>();
    // Three vertices a line: the midpoint makes a triangle without area, whose wireframe is the
    // segment itself. Index 3 is therefore the first vertex of the second line.
    VertexData& vertices = geometry->GetVertexData();
    EXPECT_TRUE(Vector3::Equals(vertices.GetPositions()[1], Vector3(2, 4, 6)));
    EXPECT_TRUE(Vector3::Equals(vertices.GetPositions()[2], Vector3(1, 2, 3)));
    EXPECT_TRUE(Vector3::Equals(vertices.GetNormals()[2], Vector3(1, 0, 0)));
    // Red is cell 15 × 256 = 3840, which is row 60, column 0. Green is 15 × 16 = 240 = 3 × 64 +
    // 48, so column 48. The added half aims at the texel's centre.
    EXPECT_EQ(vertices.GetTextureCoordinates(0)[0].v, 60.5f / 64.0f);
    EXPECT_EQ(vertices.GetTextureCoordinates(0)[3].u, 48.5f / 64.0f);

    helper->Update();
    EXPECT_EQ(ChunkTriangles(), std::vector<uint32_t>{1});
    helper->Update();
    EXPECT_EQ(ChunkTriangles(), std::vector<uint32_t>{1});
}

TEST(DebugLinePalette, ColoursMapToTheirCells)
{
    // The cell is red × 256 + green × 16 + blue with channels from 0 to 15; the column is cell %
    // 64 and the row cell / 64. Grey 0.5 gives 7.5, cut to 7 and not rounded to 8, hence 0x777 =
    // 1911: row 29, column 55.
    const struct
    {
        Vector3 colour;
        uint32_t cell;
        float u, v;
    } cases[] = {
        {{1, 1, 1}, 4095, 63.5f / 64, 63.5f / 64},
        {{0, 0, 0}, 0, 0.5f / 64, 0.5f / 64},
        {{1, 0, 0}, 3840, 0.5f / 64, 60.5f / 64},
        {{0, 1, 0}, 240, 48.5f / 64, 3.5f / 64},
        {{0.5f, 0.5f, 0.5f}, 0x777, (0x777 % 64 + 0.5f) / 64, (0x777 / 64 + 0.5f) / 64},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DebugLinePaletteCell(c.colour), c.cell) << c.cell;
        const TextureCoordinate uv = DebugLinePaletteCoordinate(c.colour);
        EXPECT_EQ(uv.u, c.u) << c.cell;
        EXPECT_EQ(uv.v, c.v) << c.cell;
    }
}

TEST_F(DebugLineFixture, NoLinesMakeNoChunk)
{
    helper->Update();
    EXPECT_TRUE(helper->GetChunks().IsEmpty());
}

TEST_F(DebugLineFixture, PrimitivesAddTheirLines)
{
    // A circle takes 17 steps of 2π / 17 but 18 lines. The last starts where the circle has
    // already closed, so its length is zero.
    helper->DrawCircle(Matrix4x4(), {1, 1, 0}, 0.0f);
    const Vector<DebugLine>& lines = helper->GetPendingLines();
    ASSERT_EQ(lines.Size(), 18u);
    EXPECT_TRUE(Vector3::Equals(lines[0].from, Vector3(1, 0, 0)));
    EXPECT_NEAR(lines[0].to.x, std::cos(6.2831855f / 17), 1e-6f);
    EXPECT_NEAR(lines[0].to.y, std::sin(6.2831855f / 17), 1e-6f);
    EXPECT_NEAR((lines[17].to - lines[17].from).Length(), 0.0f, 1e-5f);
    for (const DebugLine& line : {lines[0], lines[8]})
    {
        EXPECT_NEAR(line.from.Length(), 1.0f, 1e-5f);
        EXPECT_EQ(line.from.z, 0.0f);
    }

    const struct
    {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and fit in the
        // table.
        void (*draw)(DebugLineHelper&);
        size_t lines;
    } cases[] = {
        {"box", [](DebugLineHelper& h) { h.DrawBox(Matrix4x4(), {1, 1, 1}, 0.0f); }, 12},
        {"sphere", [](DebugLineHelper& h) { h.DrawSphereAt({1, 2, 3}, 2.0f, {1, 1, 1}, 0.0f); }, 54},
        {"axes", [](DebugLineHelper& h) { h.DrawAxes(Matrix4x4(), 0.0f); }, 3},
        {"circle at", [](DebugLineHelper& h) { h.DrawCircleAt({0, 0, 0}, {0, 1, 0}, 3.0f, {1, 1, 1}, 0.0f); }, 18},
    };
    // Update runs at the start of a pass, not at its end, so the last case's lines are still
    // pending for the checks after the loop.
    for (const auto& c : cases)
    {
        helper->Update(); // drops the lines of duration 0
        c.draw(*helper);
        EXPECT_EQ(helper->GetPendingLines().Size(), c.lines) << c.what;
    }
    // The last case: a circle of radius 3 round the y axis lies in the plane y = 0.
    for (const DebugLine& line : helper->GetPendingLines())
    {
        EXPECT_NEAR(line.from.y, 0.0f, 1e-5f);
        EXPECT_NEAR(line.from.Length(), 3.0f, 1e-4f);
    }
    // Round the negative z axis the circle is still one of radius 3 in the plane z = 0.
    helper->Update();
    // This axis is opposite to the z axis of the untransformed circle. Their cross product is zero
    // and yields no rotation axis, so the half turn is a case of its own.
    helper->DrawCircleAt({0, 0, 0}, {0, 0, -1}, 3.0f, {1, 1, 1}, 0.0f);
    ASSERT_EQ(helper->GetPendingLines().Size(), 18u);
    for (const DebugLine& line : helper->GetPendingLines())
    {
        EXPECT_NEAR(line.from.z, 0.0f, 1e-5f);
        EXPECT_NEAR(line.from.Length(), 3.0f, 1e-4f);
    }

    helper->Update();
    helper->DrawAxes(Matrix4x4::Scaling(2, 2, 2), 0.0f);
    const Vector<DebugLine>& axes = helper->GetPendingLines();
    // An axis line starts half a unit on the negative side, so scaling by 2 moves the start of y,
    // the second line, to -1.
    EXPECT_TRUE(Vector3::Equals(axes[1].from, Vector3(0, -1, 0)));
    EXPECT_TRUE(Vector3::Equals(axes[1].colour, Vector3(0, 1, 0)));
    helper->Update();
    helper->DrawBox(Matrix4x4::Translation(10, 0, 0), {1, 1, 1}, 0.0f);
    for (const DebugLine& line : helper->GetPendingLines())
    {
        // The box is a unit cube about the origin before the matrix applies. Moved to x = 10, its
        // edge midpoints lie between 9.5 and 10.5.
        EXPECT_NEAR((line.to - line.from).Length(), 1.0f, 1e-6f);
        EXPECT_NEAR(line.third.x, 10.0f, 0.51f);
    }
}

TEST_F(DebugLineFixture, TheMaterialIsAWireframeOfThePaletteAndASecondHelperReplacesIt)
{
    Material* material = helper->GetMaterial().Get<Material>();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), HashText("DebugLineHelperMaterial"));
    EXPECT_EQ(material->GetFillMode(), 1u);
    EXPECT_EQ(material->GetCullMode(), 1u);
    ASSERT_TRUE(material->HasMap(4));
    EXPECT_EQ(material->GetMap(4)->GetTexture().GetEntry(), palette.GetEntry());

    // Both helpers use the same package and so the same scope name. The second is a local and is
    // gone before TearDown deletes the first.
    DebugLineHelper second(scene, package, nullptr, kPalette);
    EXPECT_NE(second.GetMaterial().GetEntry(), helper->GetMaterial().GetEntry());
    EXPECT_FALSE(helper->GetMaterial().IsLoaded()) << "the first helper's material went with its scope";
    EXPECT_TRUE(second.GetMaterial().IsLoaded());
}

// The collision world draws its objects' triangles and its contact points into the helper.
TEST_F(DebugLineFixture, TheCollisionWorldDrawsWireframesAndFiftyUnitContactNormals)
{
    CreateCollisionShapeManager();
    collision_test::CreateTileShapes(*package);
    Vector<uint64_t> boxes;
    boxes.PushBack(HashText("Boxes"));
    {
        // The inner block ends the world's life before the shape manager is destroyed below.
        CollisionWorld world;
        CollisionObject* topping = CreateCollisionObject(package, HashText("TileToppingCollisionShape"),
                                                         HashText("ToppingCollisionGroup"), Vector<uint64_t>(), true);
        world.AddObject(topping);
        world.DrawDebug(*helper);
        // The topping has four triangles, drawn with three lines each; edges shared by two
        // triangles are drawn twice.
        EXPECT_EQ(helper->GetPendingLines().Size(), 12u);
        for (const DebugLine& line : helper->GetPendingLines())
        {
            EXPECT_NEAR(line.from.y, 0.0f, 1e-5f);
        }
        helper->Update();
        EXPECT_TRUE(helper->GetPendingLines().IsEmpty());
        delete topping;

        CollisionObject* a = CreateCollisionObject(package, HashText("WalkerCollisionShape"), HashText("Boxes"), boxes, false);
        CollisionObject* b = CreateCollisionObject(package, HashText("WalkerCollisionShape"), HashText("Boxes"), boxes, false);
        // The boxes are 7.5 wide, so this offset leaves them overlapping by 3.5 × 6.5 × 5.5. The
        // contacts come from world.Update, which must run before DrawDebug.
        b->SetPosition(4.0f, 1.0f, 2.0f);
        world.AddObject(a);
        world.AddObject(b);
        world.Update();
        world.DrawDebug(*helper);
        int normals = 0;
        for (const DebugLine& line : helper->GetPendingLines())
        {
            // The longest edge of a box triangle is a face diagonal of about 10.6, so a line of
            // length 50 can't belong to a wireframe.
            normals += std::fabs((line.to - line.from).Length() - 50.0f) < 1e-3f ? 1 : 0;
        }
        EXPECT_GT(normals, 0);
        // A lower bound, not the exact count: two boxes of 12 triangles at three lines each would
        // make 72.
        EXPECT_GE(helper->GetPendingLines().Size(), 24u + static_cast<size_t>(normals));
        delete a;
        delete b;
    }
    DestroyCollisionShapeManager();
}
} // namespace
