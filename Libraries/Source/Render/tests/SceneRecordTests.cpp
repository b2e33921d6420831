// Scene records: byte layouts worked out by hand, the active camera, damaged records, and a scene
// whose geometry reference resolves through a whole package load.

#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Core/tests/PackageTestSupport.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Copies the float's bit pattern through memcpy, which avoids aliasing trouble, and leaves the
// byte order to PutU32. 1.0f has the bits 0x3F800000, which the hand-written record below shows as
// 00 00 80 3F.
void PutFloat(Bytes& b, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(b, bits);
}

// A node record: kind, name, the transform block (translation, identity rotation x y z w, unit
// scale), the kind's values after it, then the child count.
Bytes Node(uint8_t kind, const char* name, const Bytes& after, uint32_t children, Vector3 at = Vector3())
{
    // The result is 53 bytes plus the size of after: 1 for the kind, 8 for the name, 40 for the
    // transform and 4 for the child count. Only the number of children is written; the caller must
    // append the child records itself, directly behind their parent.
    Bytes b;
    PutU8(b, kind);
    PutU64(b, HashedName(name).Value());
    // Ten floats make the 40-byte transform block. The rotation's w comes last, so the identity is
    // 0, 0, 0, 1, followed by the three scale values.
    for (float f : {at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
    {
        PutFloat(b, f);
    }
    PutBytes(b, after);
    PutU32(b, children);
    return b;
}

Bytes Floats(std::initializer_list<float> values)
{
    Bytes b;
    for (float f : values)
    {
        PutFloat(b, f);
    }
    return b;
}

// rootCount is the number of nodes at the top, not the length of the list. Nested nodes stand in
// the same flat list, each behind its parent, so a record with one root may list five nodes.
// Nothing checks that the counts agree, which lets tests build damaged records.
Bytes Record(uint32_t rootCount, std::initializer_list<Bytes> nodes)
{
    Bytes b;
    PutU32(b, rootCount);
    // Byte by byte: GCC 12 at -O3 misreads a range insert here as an overread.
    for (const Bytes& node : nodes)
    {
        for (uint8_t byte : node)
        {
            b.push_back(byte);
        }
    }
    return b;
}

// Each Read replaces the scene, so node pointers taken through Root() are dangling after the next
// Read. Root() itself needs at least one Read before it, since scene starts as null.
class SceneRecords : public ::testing::Test
{
protected:
    // Reads the record into a fresh scene; false when it is damaged.
    bool Read(const Bytes& bytes, size_t* consumed = nullptr)
    {
        // The old scene goes, but the two reference vectors are not cleared here. A test that
        // checks their sizes should therefore read only once.
        delete scene;
        scene = new Scene(HashedName("model"), GetSceneObjectFactory());
        SceneReadContext context;
        // An arbitrary group number, which the mesh test expects to find again in its geometry
        // reference.
        context.groupId = 77;
        context.geometryReferences = &geometryReferences;
        context.materialReferences = &materialReferences;
        ByteReader reader(bytes.data(), bytes.size());
        const bool read = scene->ReadNodeTree(reader, context);
        // The cursor is reported for a failed read too, so a caller must look at the return value
        // before it trusts the position.
        if (consumed != nullptr)
        {
            *consumed = reader.GetCursor();
        }
        return read;
    }
    ~SceneRecords() override { delete scene; }
    SceneNode* Root() const { return scene->GetRootNode(); }

    Scene* scene = nullptr;
    Vector<DeferredReference> geometryReferences;
    Vector<DeferredReference> materialReferences;
};

TEST_F(SceneRecords, ATransformRecordByteByByte)
{
    // The numbers are little-endian: the name 0x1122334455667788 starts with the byte 88. The
    // record has 4 + 1 + 8 + 40 + 4 = 57 bytes, and the reader must use up all of them.
    const Bytes record = {
        0x01, 0x00, 0x00, 0x00,                         // one node at the top
        0x00,                                           // kind 0
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, // name
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // translation 1, 2, 3
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, // rotation x 0, y 0, z 1
        0x00, 0x00, 0x00, 0x00,                                                 // w 0: half a turn about z
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3F, // scale 2, 1, 0.5
        0x00, 0x00, 0x00, 0x00,                         // no children
    };
    size_t consumed = 0;
    ASSERT_TRUE(Read(record, &consumed));
    EXPECT_EQ(consumed, record.size());
    ASSERT_EQ(Root()->GetTransformNodes().Size(), 1u);
    SceneNode* node = Root()->GetChild(0);
    EXPECT_EQ(node->GetName().Value(), 0x1122334455667788ull);
    EXPECT_EQ(node->GetTranslation().x, 1.0f);
    EXPECT_EQ(node->GetTranslation().z, 3.0f);
    // The record stores w last while the constructor takes it first. The record's 0, 0, 1, 0 and
    // the arguments 0, 0, 0, 1 are thus the same half turn about z, not the identity.
    EXPECT_TRUE(Quaternion::Equals(node->GetRotation(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f)));
    EXPECT_EQ(node->GetScale().z, 0.5f);
}

TEST_F(SceneRecords, EachKindReadsExactlyItsPayload)
{
    struct Case
    {
        uint8_t kind;
        Bytes after; // the values after the 40-byte transform block
        // Transform block and kind values together, written out by hand rather than computed from
        // after. Kind 4 has eight floats behind the transform, so 40 + 32 = 72.
        size_t payload;
    };
    // 8 bytes of geometry name, 4 of part count and 8 for each of the two materials. With the
    // 40-byte transform this gives the 52 + 8 * 2 in the table.
    Bytes mesh;
    PutU64(mesh, HashedName("rock").Value());
    PutU32(mesh, 2);
    PutU64(mesh, HashedName("stone").Value());
    PutU64(mesh, HashedName("moss").Value());
    const Case cases[] = {
        {0, {}, 40},
        {1, mesh, 52 + 8 * 2},
        {2, Floats({0.5f, 1.0f, 0.5f, 0.25f}), 56},
        {3, Floats({0.5f, 1.0f, 0.5f, 0.25f}), 56},
        {4, Floats({0.5f, 1.0f, 0.5f, 0.25f, 30.0f, 2.0f, 3.0f, 4.0f}), 72},
        {5, Floats({1.0f, 500.0f, 0.5f}), 52},
        {6, {}, 40},
        {7, Floats({1.0f, 500.0f, 64.0f, 48.0f}), 56},
        {8, {}, 40},
    };
    for (const Case& c : cases)
    {
        const Bytes node = Node(c.kind, "n", c.after, 0);
        // Checks the table against the builder before the reader is tried: kind, name, payload and
        // child count. For kind 4 that is 1 + 8 + 72 + 4 = 85 bytes.
        ASSERT_EQ(node.size(), 1 + 8 + c.payload + 4) << int(c.kind);
        size_t consumed = 0;
        ASSERT_TRUE(Read(Record(1, {node}), &consumed)) << int(c.kind);
        // The extra 4 bytes are the root count in front of the node. A kind that read too little
        // or too much would leave the cursor elsewhere, even where the read itself succeeds.
        EXPECT_EQ(consumed, 4 + node.size()) << int(c.kind);
        EXPECT_EQ(Root()->GetTypedList(c.kind).Size(), 1u) << int(c.kind);
        // One byte short of the payload is damaged.
        Bytes cut = Record(1, {node});
        // The 5 bytes are the 4-byte child count and the last byte of the payload. For kind 0 the
        // record shrinks from 57 to 52 bytes.
        cut.resize(cut.size() - 5);
        EXPECT_FALSE(Read(cut)) << int(c.kind);
    }
}

TEST_F(SceneRecords, LightCameraAndMeshValuesLandInTheirFields)
{
    Bytes mesh;
    PutU64(mesh, HashedName("rock").Value());
    PutU32(mesh, 2);
    PutU64(mesh, HashedName("stone").Value());
    PutU64(mesh, HashedName("moss").Value());
    // Four nodes side by side, so their order here is the index for GetChild below. The static
    // casts rely on that order and on the kinds; reordering the list means changing the casts as
    // well.
    ASSERT_TRUE(Read(Record(4, {Node(2, "ambient", Floats({0.5f, 1.0f, 0.5f, 0.25f}), 0),
                                Node(4, "bulb", Floats({0.5f, 1.0f, 0.5f, 0.25f, 30.0f, 2.0f, 3.0f, 4.0f}), 0),
                                Node(7, "ortho", Floats({1.0f, 500.0f, 64.0f, 48.0f}), 0),
                                Node(1, "rock", mesh, 0)})));
    auto* ambient = static_cast<LightNode*>(Root()->GetChild(0));
    EXPECT_EQ(ambient->GetIntensity(), 0.5f);
    // The first float is the intensity and the next three are the colour. The three colour values
    // differ, so swapped channels would show.
    EXPECT_EQ(ambient->GetColour().x, 1.0f);
    EXPECT_EQ(ambient->GetColour().y, 0.5f);
    EXPECT_EQ(ambient->GetColour().z, 0.25f);
    auto* bulb = static_cast<PointLightData*>(static_cast<LightNode*>(Root()->GetChild(1))->GetLightData());
    EXPECT_EQ(bulb->GetRange(), 30.0f);
    EXPECT_EQ(bulb->GetConstantAttenuation(), 2.0f);
    EXPECT_EQ(bulb->GetLinearAttenuation(), 3.0f);
    EXPECT_EQ(bulb->GetQuadraticAttenuation(), 4.0f);
    auto* ortho = static_cast<OrthographicCameraData*>(static_cast<CameraNode*>(Root()->GetChild(2))->GetCameraData());
    EXPECT_EQ(ortho->GetNear(), 1.0f);
    EXPECT_EQ(ortho->GetFar(), 500.0f);
    EXPECT_EQ(ortho->GetWidth(), 64.0f);
    EXPECT_EQ(ortho->GetHeight(), 48.0f);
    // The ambient light and the bulb count; the camera and the mesh do not.
    EXPECT_EQ(scene->GetLights().Size(), 2u);

    auto* rock = static_cast<MeshInstanceNode*>(Root()->GetChild(3));
    // The part count comes from the record's material list, so it is known before any geometry has
    // been loaded.
    EXPECT_EQ(rock->GetNumParts(), 2u);
    ASSERT_EQ(geometryReferences.Size(), 1u);
    EXPECT_EQ(geometryReferences[0].resourceId, HashedName("rock").Value());
    EXPECT_EQ(geometryReferences[0].groupId, 77u);
    // The geometry reference carries a notification because the node has work left once the
    // geometry arrives: its parts must be paired with the triangle lists. The material references
    // carry none.
    EXPECT_NE(geometryReferences[0].notification.Get(), nullptr);
    ASSERT_EQ(materialReferences.Size(), 2u);
    EXPECT_EQ(materialReferences[1].resourceId, HashedName("moss").Value());
    EXPECT_EQ(materialReferences[1].notification.Get(), nullptr);
}

TEST_F(SceneRecords, TheActiveCameraIsTheFirstPerspectiveOneInPostOrder)
{
    // Nothing at the top: only "root", no camera.
    ASSERT_TRUE(Read(Record(0, {})));
    EXPECT_EQ(Root()->GetNumChildren(), 0u);
    EXPECT_EQ(Root()->GetName(), HashedName("root"));
    EXPECT_EQ(scene->GetActiveCamera(), nullptr);

    // rig { own camera "rigCam"; child "ShadowCamera"; child holder { "deep" } }: the children's
    // cameras come first, the shadow camera is passed over.
    const Bytes lens = Floats({0.1f, 100.0f, 0.7f});
    // The rig has three children: ShadowCamera, rigCam and holder, which in turn holds deep.
    // Although rigCam stands before holder in the record, deep wins: the search goes down into
    // holder before it considers the cameras directly under rig.
    ASSERT_TRUE(Read(Record(1, {Node(0, "rig", {}, 3), Node(5, "ShadowCamera", lens, 0), Node(5, "rigCam", lens, 0),
                                Node(0, "holder", {}, 1), Node(5, "deep", lens, 0)})));
    ASSERT_NE(scene->GetActiveCamera(), nullptr);
    EXPECT_EQ(scene->GetActiveCamera()->GetName(), HashedName("deep"));
    // The kind-5 record keeps the global aspect ratio.
    EXPECT_EQ(scene->GetActiveCamera()->GetCameraData()->GetAspectRatio(), GetGlobalAspectRatio());

    // Side by side, the shadow camera comes first and is passed over.
    ASSERT_TRUE(Read(Record(2, {Node(5, "ShadowCamera", lens, 0), Node(5, "main", lens, 0)})));
    ASSERT_NE(scene->GetActiveCamera(), nullptr);
    EXPECT_EQ(scene->GetActiveCamera()->GetName(), HashedName("main"));

    // Kinds 6, 7 and 8 are cameras too, but none of them becomes the active one, not even the
    // perspective look-at camera of kind 6. The scene is left without an active camera.
    ASSERT_TRUE(Read(Record(3, {Node(6, "look", {}, 0), Node(7, "ortho", Floats({1, 2, 3, 4}), 0),
                                Node(8, "orthoLook", {}, 0)})));
    EXPECT_EQ(scene->GetActiveCamera(), nullptr);
    // A look-at camera from a record keeps the default lens and target.
    auto* look = static_cast<PerspectiveLookAtCameraData*>(static_cast<CameraNode*>(Root()->GetChild(0))->GetCameraData());
    // A quarter of pi, or 45 degrees in radians.
    EXPECT_EQ(look->GetFieldOfView(), 0.78539819f);
    EXPECT_EQ(look->GetTarget().x, 0.0f);
    EXPECT_EQ(look->GetUp().y, 1.0f);
}

Bytes Nested(uint32_t levels)
{
    Bytes b;
    PutU32(b, 1);
    for (uint32_t i = 0; i < levels; ++i)
    {
        // Every node but the last announces one child, which makes a single chain. Nested(3)
        // writes the child counts 1, 1, 0.
        PutBytes(b, Node(0, "n", {}, i + 1 < levels ? 1 : 0));
    }
    return b;
}

TEST_F(SceneRecords, DamagedRecordsLeaveNoSceneAndNoReferences)
{
    Bytes mesh;
    PutU64(mesh, HashedName("rock").Value());
    PutU32(mesh, 0);
    const Bytes sound = Record(1, {Node(1, "rock", mesh, 0)});
    Bytes countPast = Record(1, {Node(0, "a", {}, 0)});
    // Overwrites the low byte of the root count, turning 1 into 2. The reader finishes the only
    // node and then runs out of bytes looking for the second.
    countPast[0] = 2;
    Bytes partsPast = Record(1, {Node(1, "rock", mesh, 0)});
    // Offset 61 is the low byte of the part count: 4 for the root count, 1 for the kind, 8 for the
    // name, 40 for the transform and 8 for the geometry name. Nine materials would need 72 bytes,
    // but only the 4-byte child count follows.
    partsPast[4 + 1 + 8 + 40 + 8] = 9;
    struct Case
    {
        const char* name;
        Bytes record;
        const char* problem; // null: sound
    };
    // The pair of 65 and 64 levels pins the limit from both sides: 64 is still accepted. The empty
    // entry fails at once, as even the root count is missing.
    const Case cases[] = {
        {"kind 9", Record(1, {Node(9, "e", {}, 0)}), "node kind above 8"},
        {"a root count past the entry", countPast, "run past"},
        {"a part count past the entry", partsPast, "run past"},
        {"65 levels", Nested(65), "deeper than 64"},
        {"64 levels", Nested(64), nullptr},
        {"an empty entry", {}, "run past"},
    };
    for (const Case& c : cases)
    {
        SceneGroup group;
        Vector<DeferredReference> geometry;
        Vector<DeferredReference> materials;
        SceneReadContext context;
        context.geometryReferences = &geometry;
        context.materialReferences = &materials;
        // A sound scene read before keeps its references.
        ASSERT_EQ(ReadSceneRecord(group, 1, sound.data(), sound.size(), context), nullptr);
        const char* problem = ReadSceneRecord(group, 2, c.record.data(), c.record.size(), context);
        if (c.problem == nullptr)
        {
            EXPECT_EQ(problem, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(problem, nullptr) << c.name;
        EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << c.name << ": " << problem;
        EXPECT_TRUE(group.Find(2).IsEmpty()) << c.name;
        EXPECT_TRUE(group.Find(1).IsLoaded()) << c.name;
        // The one reference belongs to the sound scene. The check matters most for the part count
        // case, whose geometry name is readable before the bad count is met: nothing of the failed
        // record may stay in the list.
        EXPECT_EQ(geometry.Size(), 1u) << c.name;
    }
}

class TestSceneLoader : public SceneSectionLoader
{
public:
    using SceneSectionLoader::SceneSectionLoader;
    // Hands one record to the loader as if it came from a package directory. The group is created
    // on first use only, so several records can go into the same group.
    void Record(const Bytes& bytes, uint64_t group, uint64_t id)
    {
        if (!GetManager()->Contains(GetScopeId(), group))
        {
            CreateGroup(group);
        }
        DirectoryEntry entry;
        entry.groupId = group;
        entry.resourceId = id;
        entry.dataSize = uint32_t(bytes.size());
        ByteReader reader(bytes.data(), bytes.size());
        OnRecord(reader, entry);
    }
};

TEST(SceneSection, ADamagedRecordEndsInTheFatalErrorNamingPackageAndRecord)
{
    CreateSceneManager();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    String packageName("models.pkg");
    PackageContext context;
    context.scope = scope;
    context.packageName = &packageName;
    {
        TestSceneLoader loader(context);
        loader.Record(Record(1, {Node(0, "a", {}, 0)}), 5, HashText("good"));
        const Bytes bad = Record(1, {Node(9, "e", {}, 0)});
        // The statement runs in a child process, so the bad record changes nothing in this one and
        // the good scene can still be looked up afterwards. If no fatal error came, _Exit(0) would
        // end the child with the wrong code and fail the test. The expected text is a regular
        // expression, hence the escaped brackets. The bad record is number 1 because counting
        // starts at 0 with the good one.
        EXPECT_EXIT(
            {
                SetFatalErrorHandler(&ExitWithFatalCode);
                loader.Record(bad, 5, HashText("bad"));
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1),
            "fatal 1: Damaged resource file: models.pkg. Scene record 1 \\(id " + std::to_string(HashText("bad")) +
                ", group 5\\): It holds a node kind above 8.");
    }
    EXPECT_NE(FindScene(scope, 5, HashedName("good")), nullptr);
    EXPECT_EQ(FindScene(scope, 5, HashedName("other")), nullptr);
    // The id is saved first because scope cannot be asked once it is deleted. Its scene table must
    // disappear with it.
    const uint64_t scopeId = scope->GetId();
    delete scope;
    EXPECT_EQ(GetSceneManager()->FindScopeTable(scopeId), nullptr);
    DestroySceneManager();
}

class ScenePackage : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        CreateGeometryAndTextureManagers();
        CreateMaterialManager();
        CreateSceneManager();
        RenderDeviceSettings settings;
        device = CreateRenderDevice(settings, new RecordingGlBackend());
        device->CreateResourceManagers();
    }
    void TearDown() override
    {
        // The scope goes first, while the managers and the device its resources belong to still
        // exist. The pointer is cleared so that the base TearDown does not meet a deleted scope.
        delete m_scope;
        m_scope = nullptr;
        device->ReleaseResourceManagers();
        delete device;
        DestroySceneManager();
        DestroyMaterialManager();
        DestroyGeometryAndTextureManagers();
        PackageFixture::TearDown();
    }
    RenderDevice* device = nullptr;
};

// Geometry: position-only vertices, two lists of one triangle each.
Bytes TwoListGeometry()
{
    Bytes b(8, 0);
    // The box's minimum and then its maximum. The clone test below relies on the -1 in x and the 3
    // in z.
    for (float f : {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f})
    {
        PutFloat(b, f);
    }
    PutU32(b, 3);
    PutU32(b, 2);
    PutU32(b, 0x01);
    // All three vertices are zero, so a box computed from them would be a single point; the
    // expected bounds can only come from the box values above.
    b.resize(b.size() + 3 * GetVertexStride(0x01), 0);
    for (int list = 0; list < 2; ++list)
    {
        // One triangle, followed by its three 16-bit indices: 10 bytes per list.
        PutU32(b, 1);
        for (uint16_t index : {0, 1, 2})
        {
            PutU16(b, index);
        }
    }
    return b;
}

TEST_F(ScenePackage, TheGeometryResolvesAfterThePackageAndThenPairsTheLists)
{
    Bytes mesh;
    PutU64(mesh, HashedName("rock").Value());
    // Three parts against the two triangle lists of the geometry, so that one part is left over.
    // Parts and lists are paired by index, and the third part keeps a null list.
    PutU32(mesh, 3);
    for (const char* material : {"stone", "moss", "sand"})
    {
        PutU64(mesh, HashedName(material).Value());
    }
    // The scene section comes first: its reference waits for the geometry section.
    const Bytes package =
        BuildPackage({{1, {{HashText("Models"), HashText("boulder"), Record(1, {Node(1, "rock", mesh, 0)})}}},
                      {5, {{HashText("Models"), HashText("rock"), TwoListGeometry()}}}});
    Load(Write(package));
    Scene* boulder = FindScene(m_scope, HashText("Models"), HashedName("boulder"));
    ASSERT_NE(boulder, nullptr);
    auto* rock = static_cast<MeshInstanceNode*>(boulder->GetRootNode()->GetChild(0));
    ASSERT_TRUE(rock->GetGeometry().IsLoaded());
    const Geometry* geometry = rock->GetGeometry().Get<Geometry>();
    MeshPart* const* parts = rock->PartsBegin();
    EXPECT_EQ(parts[0]->GetTriangleList(), geometry->GetTriangleLists()[0]);
    EXPECT_EQ(parts[1]->GetTriangleList(), geometry->GetTriangleLists()[1]);
    EXPECT_EQ(parts[2]->GetTriangleList(), nullptr);
    EXPECT_EQ(boulder->GetMeshInstances().Size(), 1u);

    // A clone in the match scene is complete at once and gets its box at the next update.
    Scene match(HashedName("match"), GetSceneObjectFactory());
    SceneNode* holder = match.GetRootNode()->AddTransformNode(HashedName("tile"));
    // Moves the clone's box by 10 in x only: -1 to 1 becomes 9 to 11, while z still ends at 3.
    holder->SetTranslation(Vector3(10.0f, 0.0f, 0.0f));
    boulder->GetRootNode()->GetChild(0)->Clone(holder, false);
    // The bounds are read only after this call, since the clone gets its box during the update.
    match.UpdateTransforms();
    EXPECT_EQ(match.GetRootNode()->GetBounds().GetMin().x, 9.0f);
    EXPECT_EQ(match.GetRootNode()->GetBounds().GetMax().z, 3.0f);
}

// A material record without maps; its shininess tells the copies apart.
Bytes MaterialRecord(float shininess)
{
    Bytes b;
    PutU32(b, 0);
    PutBytes(b, Floats({1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}));
    for (int i = 0; i < 5; ++i)
    {
        PutU64(b, 0);
    }
    PutFloat(b, shininess);
    return b;
}

Bytes MeshOfMaterials(std::initializer_list<const char*> materials)
{
    Bytes mesh;
    PutU64(mesh, HashedName("rock").Value());
    // The part count follows from the list, so the two cannot disagree.
    PutU32(mesh, static_cast<uint32_t>(materials.size()));
    for (const char* material : materials)
    {
        PutU64(mesh, HashedName(material).Value());
    }
    return mesh;
}

// A model keeps its materials in the group named after its scene: a part's material is looked for
// in the scene's group (then group 0), and only where that finds nothing in the scene's own group.
TEST_F(ScenePackage, AMaterialNotInTheScenesGroupIsFoundInTheGroupNamedAfterTheScene)
{
    const uint64_t models = HashText("Models");
    const uint64_t boulder = HashText("boulder");
    // Stone exists in both groups and the scene's group wins with 1. Moss exists only in the
    // boulder group and gives 3. Sand shows that group 0 is still ahead of the boulder group: 4,
    // not 5. Clay lies in an unrelated group and is not found.
    const Bytes package = BuildPackage(
        {{1,
          {{models, boulder, Record(1, {Node(1, "rock", MeshOfMaterials({"stone", "moss", "sand", "clay"}), 0)})},
           {models, HashText("hut"), Record(1, {Node(1, "wall", MeshOfMaterials({"moss"}), 0)})}}},
         {kMaterialSection,
          {{models, HashText("stone"), MaterialRecord(1.0f)},
           {boulder, HashText("stone"), MaterialRecord(2.0f)},
           {boulder, HashText("moss"), MaterialRecord(3.0f)},
           {0, HashText("sand"), MaterialRecord(4.0f)},
           {boulder, HashText("sand"), MaterialRecord(5.0f)},
           {HashText("other"), HashText("clay"), MaterialRecord(6.0f)}}}});
    Load(Write(package));
    Scene* scene = FindScene(m_scope, models, HashedName("boulder"));
    ASSERT_NE(scene, nullptr);
    MeshPart* const* parts = static_cast<MeshInstanceNode*>(scene->GetRootNode()->GetChild(0))->PartsBegin();
    const struct
    {
        const char* material;
        float shininess; // 0: none found
    } expected[] = {{"stone", 1.0f}, {"moss", 3.0f}, {"sand", 4.0f}, {"clay", 0.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        const ResourceHandle material = parts[i]->GetMaterial();
        // Zero stands for no material, which works because no record above has shininess 0.
        EXPECT_EQ(material.IsLoaded() ? material.Get<Material>()->GetShininess() : 0.0f, expected[i].shininess)
            << expected[i].material;
    }
    // Another model does not see the boulder's own materials.
    Scene* hut = FindScene(m_scope, models, HashedName("hut"));
    ASSERT_NE(hut, nullptr);
    // The hut asks for moss too, but its own fallback group would be the one named hut, which
    // holds nothing here.
    EXPECT_FALSE(static_cast<MeshInstanceNode*>(hut->GetRootNode()->GetChild(0))->PartsBegin()[0]->GetMaterial().IsLoaded());
}
} // namespace
