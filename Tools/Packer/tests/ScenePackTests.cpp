// Scene sources: the record bytes worked out by hand, a packed scene read back by the game's
// reader, the dump, and the mistakes the packer refuses.
#include "Core/ByteReader.h"
#include "Core/tests/PackageTestSupport.h"
#include "Render/Camera.h"
#include "Render/Light.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"

#include "Packer/PackageBuild.h"
#include "Packer/PackageDump.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
// Build packs a manifest with one section holding the single file scene.json, which a test writes
// first. With one scene the headers have a fixed length, so the record starts at byte 41 and runs
// to the end of the image; the tests compare it, read it or damage it from there.
class ScenePackTest : public PackageFixture
{
protected:
    void Source(const std::string& name, const std::string& text)
    {
        std::ofstream out(m_folder + "/" + name, std::ios::binary);
        out << text;
    }
    bool Build(std::vector<uint8_t>& image, std::string& message)
    {
        Source("package.json", R"({"sections": [{"kind": "scenes", "files": ["scene.json"]}]})");
        SourceError error;
        if (!BuildPackageFromManifest(m_folder + "/package.json", image, error))
        {
            message = error.Describe();
            return false;
        }
        return true;
    }
    // Header 12, section header 5, one directory entry of 24.
    static constexpr size_t kRecord = 12 + 5 + 24;
};

TEST_F(ScenePackTest, ATransformWithALightBecomesItsRecordByteForByte)
{
    Source("scene.json", R"({"group": "Models", "name": "lamp", "nodes": [
        {"kind": "transform", "name": "post", "translation": [1, 2, 3], "scale": [2, 2, 2],
         "children": [{"kind": "ambient_light", "name": "glow", "intensity": 0.5, "colour": [1, 0.5, 0.25]}]}]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;
    EXPECT_EQ(image[12], 1u); // the scene section
    Bytes expected;
    // The record opens with the number of top-level nodes. A node is then a kind byte, a name
    // hash, ten floats of transform, the fields of its kind, a child count and the children
    // themselves, so the tree is stored depth first.
    PutU32(expected, 1);
    PutU8(expected, 0);
    PutU64(expected, HashText("post"));
    for (uint32_t bits : {0x3F800000u, 0x40000000u, 0x40400000u,              // translation 1, 2, 3
                          0u, 0u, 0u, 0x3F800000u,                             // rotation x, y, z, w
                          0x40000000u, 0x40000000u, 0x40000000u})              // scale 2, 2, 2
    {
        PutU32(expected, bits);
    }
    PutU32(expected, 1);
    PutU8(expected, 2);
    PutU64(expected, HashText("glow"));
    // The light gives no transform, so its first ten floats are the defaults: no translation, the
    // rotation 0, 0, 0, 1 and a scale of 1. The run of four 0x3F800000 is the rotation's w
    // followed by the three scales.
    for (uint32_t bits : {0u, 0u, 0u, 0u, 0u, 0u, 0x3F800000u, 0x3F800000u, 0x3F800000u, 0x3F800000u,
                          0x3F000000u,                                         // intensity 0.5
                          0x3F800000u, 0x3F000000u, 0x3E800000u})              // colour 1, 0.5, 0.25
    {
        PutU32(expected, bits);
    }
    PutU32(expected, 0);
    // 4 bytes of count, 53 for the transform and 69 for the light make 126, so the image is 167
    // bytes. The size is asserted first so that the range below is known to be in bounds.
    ASSERT_EQ(image.size(), kRecord + expected.size());
    EXPECT_EQ(Bytes(image.begin() + kRecord, image.end()), expected);
    uint64_t group = 0;
    std::memcpy(&group, image.data() + 12 + 5, 8);
    EXPECT_EQ(group, HashText("Models"));
}

TEST_F(ScenePackTest, EveryKindReadsBackAndDumps)
{
    Source("scene.json", R"({"name": "all", "nodes": [
        {"kind": "mesh", "name": "rock", "geometry": "boulder", "materials": ["stone", "moss"]},
        {"kind": "point_light", "name": "bulb", "range": 30, "attenuation": [2, 3, 4]},
        {"kind": "directional_light", "name": "sun", "rotation": [0.70710677, 0, 0, 0.70710677]},
        {"kind": "perspective_camera", "name": "Camera", "near": 1, "far": 500, "field_of_view": 0.5},
        {"kind": "perspective_look_at_camera", "name": "look"},
        {"kind": "orthographic_camera", "name": "ShadowCamera", "width": 64, "height": 48},
        {"kind": "orthographic_look_at_camera", "name": "orthoLook"}]})");
    std::vector<uint8_t> image;
    std::string message;
    ASSERT_TRUE(Build(image, message)) << message;

    Scene scene(HashedName("all"), GetSceneObjectFactory());
    Vector<DeferredReference> geometry;
    Vector<DeferredReference> materials;
    SceneReadContext context;
    // The reader gets lists for the geometry and materials the scene names; neither exists in this
    // test, and the names are collected as references.
    context.geometryReferences = &geometry;
    context.materialReferences = &materials;
    ByteReader reader(image.data() + kRecord, image.size() - kRecord);
    ASSERT_TRUE(scene.ReadNodeTree(reader, context));
    // Nothing left over means the reader took exactly as many bytes as the packer wrote for these
    // kinds.
    EXPECT_TRUE(reader.AtEnd());
    SceneNode* root = scene.GetRootNode();
    ASSERT_EQ(root->GetNumChildren(), 7u);
    // Seven nodes cover kinds 1 to 8 except 2, the ambient light, which the byte test above
    // covers. Kind 0 is the plain transform.
    for (uint32_t kind = 1; kind <= 8; ++kind)
    {
        EXPECT_EQ(root->GetTypedList(kind).Size(), kind == 2 ? 0u : 1u) << kind;
    }
    EXPECT_EQ(materials.Size(), 2u);
    // The casts are unchecked and rely on the order of the nodes in the source: child 1 is the
    // point light and child 5, below, an orthographic camera.
    auto* bulb = static_cast<PointLightData*>(static_cast<LightNode*>(root->GetChild(1))->GetLightData());
    EXPECT_EQ(bulb->GetIntensity(), 1.0f);
    EXPECT_EQ(bulb->GetQuadraticAttenuation(), 4.0f);
    // Four cameras are in the scene; a field of view of 0.5 identifies the active one as "Camera".
    ASSERT_NE(scene.GetActiveCamera(), nullptr);
    EXPECT_EQ(scene.GetActiveCamera()->GetCameraData()->GetFieldOfView(), 0.5f);
    // For an orthographic camera this getter answers the height from the source, 48, and not a
    // ratio of 64 to 48.
    EXPECT_EQ(static_cast<CameraNode*>(root->GetChild(5))->GetCameraData()->GetAspectRatio(), 48.0f);

    NameBook names;
    for (const char* name : {"rock", "boulder", "stone", "moss", "bulb"})
    {
        names.Add(name);
    }
    std::ostringstream dump;
    std::string error;
    ASSERT_TRUE(DumpPackage(image, names, dump, error)) << error;
    EXPECT_NE(dump.str().find("mesh \"rock\": translation [0, 0, 0], rotation [0, 0, 0, 1], scale [1, 1, 1], "
                              "geometry \"boulder\", materials [\"stone\", \"moss\"]"),
              std::string::npos)
        << dump.str();
    EXPECT_NE(dump.str().find("point_light \"bulb\": translation [0, 0, 0], rotation [0, 0, 0, 1], scale [1, 1, 1], "
                              "intensity [1], colour [1, 1, 1], range [30], attenuation [2, 3, 4]"),
              std::string::npos)
        << dump.str();

    // A damaged kind is named, not shown.
    image[kRecord + 4] = 9;
    std::ostringstream damaged;
    // The record starts with a four-byte node count, so the byte changed above, at 45, is the kind
    // of the first node, "rock".
    EXPECT_FALSE(DumpPackage(image, names, damaged, error));
    EXPECT_NE(error.find("a node has kind 9, above 8"), std::string::npos) << error;
}

// Builds a scene of transforms, one inside the other. Nested(1) gives {"name": "deep", "nodes":
// [{"kind": "transform", "name": "n", "children": []}]}. The first loop leaves a bracket and a
// brace open per level, and the second closes them in reverse.
std::string Nested(int levels)
{
    std::string text = "{\"name\": \"deep\", \"nodes\": ";
    for (int i = 0; i < levels; ++i)
    {
        text += "[{\"kind\": \"transform\", \"name\": \"n\", \"children\": ";
    }
    text += "[]";
    for (int i = 0; i < levels; ++i)
    {
        text += "}]";
    }
    return text + "}";
}

TEST_F(ScenePackTest, MistakesAreRefusedWithFileAndLine)
{
    // The first member is a std::string because Nested returns one; a const char* into that
    // temporary would dangle once the table was built.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"name": "s", "nodes": [{"kind": "effect", "name": "e"}]})", "\"kind\" is one of transform"},
        {"{\"name\": \"s\", \"nodes\": [\n{\"kind\": \"transform\", \"name\": \"t\", \"range\": 3}]}",
         "scene.json:2: a transform node has no \"range\""},
        {R"({"name": "s", "nodes": [{"kind": "mesh", "name": "m", "materials": []}]})", "\"geometry\" is a non-empty"},
        {R"({"name": "s", "nodes": [{"kind": "transform", "name": "t", "rotation": [0, 0, 1]}]})",
         "\"rotation\" is an array of 4 numbers"},
        {R"({"name": "s", "nodes": [{"kind": "transform"}]})", "\"name\" is a non-empty string"},
        {R"({"nodes": []})", "a scene is {"},
        {Nested(65), "nodes nest at most 64 levels deep"},
    };
    for (const auto& [text, wanted] : cases)
    {
        Source("scene.json", text);
        std::vector<uint8_t> image;
        std::string message;
        EXPECT_FALSE(Build(image, message)) << wanted;
        EXPECT_NE(message.find(wanted), std::string::npos) << "wanted: " << wanted << "\ngot: " << message;
    }
    // 65 levels are refused above and 64 are accepted here, which fixes the limit from both sides.
    Source("scene.json", Nested(64));
    std::vector<uint8_t> image;
    std::string message;
    EXPECT_TRUE(Build(image, message)) << message;
}
} // namespace
