// The scene graph: lazy world and bounds update, clones, lookups, cameras, lights, mesh instances
// and what a scene submits to the renderer.

#include "Core/PropertyDescriptor.h"
#include "Core/ResourceEntry.h"
#include "Core/TypeDescriptor.h"
#include "Render/BatchRenderer.h"
#include "Render/Camera.h"
#include "Render/Geometry.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"
#include "Render/SceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Labels of the nodes whose OnWorldChanged ran, in the order of the calls. It is global, so the
// fixture clears it after its first update.
std::vector<std::string> g_visits;

// Notes every node that recomputes its bounds, and every node asked for them.
class CountingNode : public TransformNode
{
public:
    CountingNode(Scene* scene, const char* name) : TransformNode(scene, HashedName(name)), m_label(name) {}
    void OnWorldChanged() override { g_visits.push_back(m_label); }
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override
    {
        // Noted before the base class goes down into the children, so parents come before children
        // here, while g_visits lists children first.
        g_asked.push_back(m_label);
        return TransformNode::UpdateWorld(parentWorld, force);
    }
    // Shared by all counting nodes, so a test that looks at one update has to clear it beforehand.
    static std::vector<std::string> g_asked;

private:
    std::string m_label;
};
std::vector<std::string> CountingNode::g_asked;

// Compares with a tolerance, because turned and inverted matrices carry rounding errors.
void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Seven counting nodes under the scene's own root. The root is not a counting node, so it is
// missing from both logs.
class SceneGraph : public ::testing::Test
{
protected:
    // root - a - a1 - a1x
    //          - a2 - a2x
    //      - b  - b1
    SceneGraph()
    {
        SceneNode* root = scene.GetRootNode();
        a = Add(root, "a");
        a1 = Add(a, "a1");
        a1x = Add(a1, "a1x");
        a2 = Add(a, "a2");
        Add(a2, "a2x");
        b = Add(root, "b");
        b1 = Add(b, "b1");
        // New nodes start dirty. This update brings them up to date, and the logs are cleared
        // after it, so a test sees only the work its own change causes.
        scene.UpdateTransforms();
        g_visits.clear();
        CountingNode::g_asked.clear();
    }
    SceneNode* Add(SceneNode* parent, const char* name)
    {
        // The node is handed to its parent; the fixture keeps plain pointers and deletes none of
        // them.
        return parent->AddChild(new CountingNode(&scene, name));
    }
    Scene scene{HashedName("world"), GetSceneObjectFactory()};
    SceneNode* a;
    SceneNode* a1;
    SceneNode* a1x;
    SceneNode* a2;
    SceneNode* b;
    SceneNode* b1;
};

TEST_F(SceneGraph, AMovedNodeMovesItsSubtreeAndRecomputesOnlyItsPath)
{
    a1->SetTranslation(Vector3(1.0f, 2.0f, 3.0f));
    // The mark climbs to the root at once, before any update, and leaves the sibling branch alone.
    EXPECT_TRUE(scene.GetRootNode()->IsBoundsDirty());
    EXPECT_FALSE(b->IsBoundsDirty());
    scene.UpdateTransforms();
    // Bounds are put together from the leaves up, hence the child-first order; a2 and b are not
    // recomputed.
    EXPECT_EQ(g_visits, (std::vector<std::string>{"a1x", "a1", "a"}));
    // Clean siblings on the path are not asked: their kept bounds count as they stand.
    EXPECT_EQ(CountingNode::g_asked, (std::vector<std::string>{"a", "a1", "a1x"}));
    // a1x was not moved itself: it takes its place from its parent a1.
    ExpectVector(a1x->GetWorldMatrix().GetTranslation(), 1.0f, 2.0f, 3.0f);
    ExpectVector(b1->GetWorldMatrix().GetTranslation(), 0.0f, 0.0f, 0.0f);

    g_visits.clear();
    scene.UpdateTransforms();
    EXPECT_TRUE(g_visits.empty());

    // Force recomputes everything whatever the flags say.
    scene.GetRootNode()->UpdateWorld(Matrix4x4(), true);
    // The seven named nodes, with no flag set on any of them.
    EXPECT_EQ(g_visits.size(), 7u);
}

// A clean subtree left out of the walk still gives its bounds, and a look-at camera, whose view moves
// without marking the node, is asked on every update all the same.
TEST_F(SceneGraph, CleanSubtreesKeepTheirBoundsAndLookAtCamerasFollowTheirTargets)
{
    // The light adds its position to the bounds and the plain transform nodes add nothing, so the
    // root's bounds come from this clean branch alone.
    SceneNode* light = b1->CreateChildOfKind(4, HashedName("lamp"));
    light->SetTranslation(Vector3(-7.0f, 0.0f, 0.0f));
    // Beside a1, under the node whose path the move marks.
    auto* look = static_cast<CameraNode*>(a->CreateChildOfKind(6, HashedName("look")));
    look->SetTranslation(Vector3(0.0f, 0.0f, -10.0f));
    scene.UpdateTransforms();

    auto* data = dynamic_cast<PerspectiveLookAtCameraData*>(look->GetCameraData());
    ASSERT_NE(data, nullptr);
    // Changing the target goes to the camera data, not to the node, so no flag tells the update
    // about it.
    data->SetTarget(Vector3(5.0f, 0.0f, 0.0f));
    // Marks a, which makes the walk enter the branch that also holds the camera.
    a1->SetTranslation(Vector3(4.0f, 0.0f, 0.0f));
    CountingNode::g_asked.clear();
    scene.UpdateTransforms();

    // b and b1 are not asked, yet the lamp's -7 must still be found in the root's bounds below.
    EXPECT_EQ(CountingNode::g_asked, (std::vector<std::string>{"a", "a1", "a1x"}));
    ExpectVector(scene.GetRootNode()->GetBounds().GetMin(), -7.0f, 0.0f, 0.0f);
    ExpectVector(scene.GetRootNode()->GetBounds().GetMax(), -7.0f, 0.0f, 0.0f);
    const Matrix4x4 view = Matrix4x4::LookAt(Vector3(0.0f, 0.0f, -10.0f), Vector3(5.0f, 0.0f, 0.0f),
                                             Vector3(0.0f, 1.0f, 0.0f));
    // The camera's world matrix is taken from its view, not from its own rotation, so it is the
    // inverse of the look-at matrix for the new target.
    EXPECT_TRUE(Matrix4x4::Equals(look->GetWorldMatrix(), view.Inverse()));
}

TEST_F(SceneGraph, TheLocalMatrixIsScaleThenRotationThenTranslation)
{
    // cos 45 and sin 45 are both this value; the quaternion takes its scalar part first, then x, y
    // and z.
    const float half = std::sqrt(0.5f);
    a->SetScale(Vector3(2.0f, 1.0f, 1.0f));
    a->SetRotation(Quaternion(half, 0.0f, 0.0f, half)); // a quarter turn about z
    a->SetTranslation(Vector3(10.0f, 0.0f, 0.0f));
    // The child's offset makes the order visible: turning before scaling would leave (0, 1, 0)
    // unstretched and end at (10, 1, 0).
    a1->SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    scene.UpdateTransforms();
    // (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved to (10, 2, 0).
    ExpectVector(a1->GetWorldMatrix().GetTranslation(), 10.0f, 2.0f, 0.0f);
    EXPECT_FALSE(a->IsWorldDirty());
}

TEST(SceneNodeBounds, OnlyLightsCamerasFiveAndSevenAndMeshesAddThemselves)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    struct Case
    {
        uint8_t kind;
        bool addsPosition;
    };
    // Kind 1, the mesh, is left out because it needs a geometry for its bounds; MeshScene covers
    // it.
    const Case cases[] = {{0, false}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}, {7, true}, {8, false}};
    for (const Case& c : cases)
    {
        SceneNode* node = scene.GetRootNode()->CreateChildOfKind(c.kind, HashedName("n"));
        ASSERT_NE(node, nullptr);
        node->SetTranslation(Vector3(3.0f, 4.0f, 5.0f));
        // Updated directly with an identity parent matrix, so the result is the node's own
        // contribution without the rest of the scene.
        const BoundingBox& bounds = node->UpdateWorld(Matrix4x4(), false);
        // The cast is for the message: a uint8_t would be printed as a character.
        EXPECT_EQ(bounds.IsValid(), c.addsPosition) << int(c.kind);
        if (c.addsPosition)
        {
            ExpectVector(bounds.GetMin(), 3.0f, 4.0f, 5.0f);
            ExpectVector(bounds.GetMax(), 3.0f, 4.0f, 5.0f);
        }
        // Removing the node must also take lights out of the scene's list, which is checked after
        // the loop.
        node->Remove();
    }
    // An unknown kind gives null and attaches nothing, as the child count on the next line shows.
    EXPECT_EQ(scene.GetRootNode()->CreateChildOfKind(9, HashedName("n")), nullptr);
    EXPECT_EQ(scene.GetRootNode()->GetNumChildren(), 0u);
    EXPECT_TRUE(scene.GetLights().IsEmpty());
}

TEST(SceneNodeProperties, TransformSettersInvalidateThroughTheRegisteredProperties)
{
    TransformNode root(HashedName("root"));
    SceneNode* child = root.AddTransformNode(HashedName("child"));
    // Clears the flags of the new nodes, so the dirty marks checked later can only come from the
    // property.
    root.UpdateWorld(Matrix4x4(), false);
    const ValueProperty* translation = nullptr;
    for (OwnedPtr<PropertyIterator> it = child->GetClassDescriptor().CreatePropertyIterator(); !it->AtEnd();
         it->Advance())
    {
        // Properties are found by the hash of their name, so the loop compares hash values.
        if (it->Current()->GetName() == HashedName("Translation").Value())
        {
            translation = static_cast<const ValueProperty*>(it->Current());
        }
    }
    ASSERT_NE(translation, nullptr);
    const Vector3 moved(0.0f, 7.0f, 0.0f);
    // The property takes an untyped pointer to the value. Setting through it must mark the node
    // and its ancestors just as calling SetTranslation would, or the next update would skip the
    // child.
    ASSERT_TRUE(translation->Set(child, &moved));
    EXPECT_TRUE(child->IsWorldDirty());
    EXPECT_TRUE(root.IsBoundsDirty());
    root.UpdateWorld(Matrix4x4(), false);
    ExpectVector(child->GetWorldMatrix().GetTranslation(), 0.0f, 7.0f, 0.0f);
}

TEST(SceneNodeLookup, AFirstChildsDeepNodeIsFoundBeforeASecondChildsDirectOne)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* root = scene.GetRootNode();
    SceneNode* first = root->AddTransformNode(HashedName("first"));
    SceneNode* second = root->AddTransformNode(HashedName("second"));
    // Three levels below the root, against two for the other "target". The search finishes the
    // first child's whole subtree before it turns to the second child, so depth does not decide.
    SceneNode* deep = first->AddTransformNode(HashedName("x"))->AddTransformNode(HashedName("target"));
    second->AddTransformNode(HashedName("target"));
    EXPECT_EQ(FindSceneNodeByName(root, HashedName("target")), deep);
    // Never the start node; only transform nodes.
    EXPECT_EQ(FindSceneNodeByName(first, HashedName("first")), nullptr);
    second->CreateChildOfKind(5, HashedName("cam"));
    // Cameras have a lookup of their own; the general one passes over them even when the name
    // fits.
    EXPECT_EQ(FindSceneNodeByName(root, HashedName("cam")), nullptr);
    EXPECT_NE(FindPerspectiveCameraByName(root, HashedName("cam")), nullptr);
    EXPECT_EQ(root->FindChild(HashedName("second")), second);
    // FindChild looks at direct children of any kind. The index of the typed list is the kind the
    // node was created with.
    EXPECT_EQ(second->FindChild(HashedName("cam"))->GetTypedListIndex(), 5u);
}

TEST(SceneNodeClone, DeepAndShallowCopiesAreIndependentOfTheirSource)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* source = scene.GetRootNode()->AddTransformNode(HashedName("model"));
    source->SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    source->AddTransformNode(HashedName("arm"))->AddTransformNode(HashedName("hand"));
    LightNode* lamp = static_cast<LightNode*>(source->CreateChildOfKind(4, HashedName("lamp")));
    lamp->SetIntensity(0.25f);
    SceneNode* holder = scene.GetRootNode()->AddTransformNode(HashedName("holder"));
    // Clears the flags first, so the dirty marks checked after cloning come from the clone.
    scene.UpdateTransforms();

    // The second argument is the shallow flag: false copies the subtree, true only the node
    // itself.
    SceneNode* deep = source->Clone(holder, false);
    EXPECT_EQ(deep->GetParent(), holder);
    EXPECT_EQ(deep->GetName(), HashedName("model"));
    EXPECT_TRUE(deep->IsWorldDirty());
    EXPECT_TRUE(scene.GetRootNode()->IsBoundsDirty());
    ASSERT_NE(FindSceneNodeByName(deep, HashedName("hand")), nullptr);
    // The copied lamp must be entered in the scene's light list like a created one, or it would
    // not be submitted.
    EXPECT_EQ(scene.GetLights().Size(), 2u);
    auto* lampCopy = static_cast<LightNode*>(deep->GetTypedList(4).At(0));
    // Light data is copied, not shared; sharing it would let the intensity set on the copy below
    // change the source.
    EXPECT_NE(lampCopy->GetLightData(), lamp->GetLightData());
    EXPECT_EQ(lampCopy->GetIntensity(), 0.25f);

    deep->SetTranslation(Vector3(5.0f, 0.0f, 0.0f));
    lampCopy->SetIntensity(1.0f);
    ExpectVector(source->GetTranslation(), 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(lamp->GetIntensity(), 0.25f);

    SceneNode* shallow = source->Clone(holder, true);
    EXPECT_EQ(shallow->GetNumChildren(), 0u);
    EXPECT_EQ(holder->GetNumChildren(), 2u);

    deep->Remove();
    // Removing the deep copy takes its lamp out of the scene's list along with the subtree.
    EXPECT_EQ(scene.GetLights().Size(), 1u);
    // The shallow copy is the one left under the holder.
    EXPECT_EQ(holder->GetTransformNodes().Size(), 1u);
}

// A node scheduled for removal may be deleted first with its subtree, or scheduled twice; the next
// update must not reach it again.
TEST(SceneNodeRemoval, ANodeDeletedOrScheduledTwiceBeforeTheUpdateIsRemovedOnce)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* tile = scene.GetRootNode()->AddTransformNode(HashedName("tile"));
    SceneNode* branch = tile->AddTransformNode(HashedName("branch"));
    SceneNode* twice = scene.GetRootNode()->AddTransformNode(HashedName("twice"));
    SceneNode* kept = scene.GetRootNode()->AddTransformNode(HashedName("kept"));
    // Scheduling only notes the node; the removal waits for the next UpdateTransforms.
    scene.ScheduleRemoval(branch);
    scene.ScheduleRemoval(twice);
    scene.ScheduleRemoval(twice);
    // Deletes branch along with tile at once, so the noted pointer to branch must be dropped here
    // and not followed in the update.
    tile->Remove();
    scene.UpdateTransforms();
    EXPECT_EQ(scene.GetRootNode()->GetNumChildren(), 1u);
    EXPECT_EQ(scene.GetRootNode()->GetChild(0), kept);
    // A second update must find the schedule empty.
    scene.UpdateTransforms();
}

TEST(Cameras, LensesViewsAndProjections)
{
    SetGlobalAspectRatio(1.3333334f);
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* root = scene.GetRootNode();
    auto* early = static_cast<PerspectiveCameraNode*>(root->CreateChildOfKind(5, HashedName("early")));
    // A camera takes the global ratio when it is created, so the earlier camera keeps 1.3333334
    // and only the later one gets 2.
    SetGlobalAspectRatio(2.0f);
    auto* late = static_cast<PerspectiveCameraNode*>(root->CreateChildOfKind(5, HashedName("late")));
    EXPECT_EQ(early->GetCameraData()->GetAspectRatio(), 1.3333334f);
    EXPECT_EQ(late->GetCameraData()->GetAspectRatio(), 2.0f);
    // The ratio is global, so it is put back for the code that follows.
    SetGlobalAspectRatio(1.3333334f);

    // A kind-6 camera looks from its world position at its target whatever its own rotation.
    auto* lookAt = static_cast<CameraNode*>(root->CreateChildOfKind(6, HashedName("look")));
    lookAt->SetTranslation(Vector3(0.0f, 0.0f, -10.0f));
    // A half turn about x. It would flip the view if the node's rotation counted.
    lookAt->SetRotation(Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    scene.UpdateTransforms();
    const Matrix4x4 expected = Matrix4x4::LookAt(Vector3(0.0f, 0.0f, -10.0f), Vector3(), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(Matrix4x4::Equals(lookAt->GetCameraData()->GetView(), expected));
    lookAt->GetCameraData()->SetView(Matrix4x4::Translation(1.0f, 2.0f, 3.0f));
    // The view is worked out from position and target, so one set from outside has no effect on
    // it.
    EXPECT_TRUE(Matrix4x4::Equals(lookAt->GetCameraData()->GetView(), expected));

    // Kind 5 keeps its view the inverse of its world matrix.
    early->SetTranslation(Vector3(0.0f, 5.0f, 0.0f));
    scene.UpdateTransforms();
    // The camera stands at y = 5, so its view moves the world by -5.
    ExpectVector(early->GetCameraData()->GetView().GetTranslation(), 0.0f, -5.0f, 0.0f);

    // "VerticalFieldOfView" changes the next projection and dirties nothing.
    const Matrix4x4 before = early->GetCameraData()->GetProjection(nullptr);
    static_cast<PerspectiveCameraBase*>(early)->SetFieldOfView(1.2f);
    EXPECT_FALSE(early->IsWorldDirty());
    EXPECT_FALSE(root->IsBoundsDirty());
    // The projection is computed when asked for, so a new field of view needs no update and no
    // dirty flag.
    EXPECT_FALSE(Matrix4x4::Equals(before, early->GetCameraData()->GetProjection(nullptr)));
    // The node reports the descriptor of its base class, which is where its registered properties
    // are found.
    EXPECT_EQ(&early->GetClassDescriptor(), &PerspectiveCameraBase::Descriptor());

    // A custom projection replaces the lens; a clone starts without it.
    OrthographicCameraData orthographic;
    const Matrix4x4 custom = Matrix4x4::Scaling(3.0f, 3.0f, 3.0f);
    orthographic.SetCustomProjection(custom);
    orthographic.SetWidth(50.0f);
    orthographic.SetNear(7.0f);
    // The width and near plane set after the custom matrix do not displace it.
    EXPECT_TRUE(Matrix4x4::Equals(orthographic.GetProjection(nullptr), custom));
    CameraData* copy = orthographic.Clone();
    EXPECT_FALSE(static_cast<OrthographicCameraData*>(copy)->HasCustomProjection());
    // For an orthographic lens this value is the width: it reads back the 50 given to SetWidth, so
    // the clone keeps the lens while losing the custom matrix.
    EXPECT_EQ(copy->GetFieldOfView(), 50.0f);
    // Clone() hands the copy to the caller.
    delete copy;
}

TEST(Lights, DirectionsPositionsAndClones)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* root = scene.GetRootNode();
    auto* sun = static_cast<DirectionalLightNode*>(root->CreateChildOfKind(3, HashedName("sun")));
    auto* data = static_cast<DirectionalLightData*>(sun->GetLightData());
    // The data starts pointing straight down. The first update replaces that with the node's own z
    // axis, so an unturned light points along +z.
    ExpectVector(data->GetDirection(), 0.0f, -1.0f, 0.0f);
    scene.UpdateTransforms();
    ExpectVector(data->GetDirection(), 0.0f, 0.0f, 1.0f);
    // A quarter turn about x takes the z axis to (0, -1, 0): straight down.
    const float half = std::sqrt(0.5f);
    sun->SetRotation(Quaternion(half, half, 0.0f, 0.0f));
    scene.UpdateTransforms();
    ExpectVector(data->GetDirection(), 0.0f, -1.0f, 0.0f);

    SceneNode* holder = root->AddTransformNode(HashedName("holder"));
    holder->SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    auto* bulb = static_cast<PointLightNode*>(holder->CreateChildOfKind(4, HashedName("bulb")));
    bulb->SetTranslation(Vector3(0.0f, 2.0f, 0.0f));
    scene.UpdateTransforms();
    // The data gets the world position: the holder's x = 1 and the light's own y = 2.
    ExpectVector(static_cast<PointLightData*>(bulb->GetLightData())->GetPosition(), 1.0f, 2.0f, 0.0f);
    ExpectVector(root->GetBounds().GetMax(), 1.0f, 2.0f, 0.0f);
    EXPECT_EQ(&bulb->GetClassDescriptor(), &PointLightNode::Descriptor());
    EXPECT_EQ(FindDirectionalLightByName(root, HashedName("sun")), sun);
}

// Notes what the scene submits; the frame itself draws nothing.
class RecordingRenderer : public BatchRenderer
{
public:
    explicit RecordingRenderer(RenderDevice& device) : BatchRenderer(device) {}
    void SetCamera(CameraData* camera) override { Note("camera", camera); }
    void SetWorldMatrix(const Matrix4x4& world) override
    {
        // Only the whole part of x is noted, enough to tell meshes apart when a test places them
        // at different x.
        calls.push_back("world " + std::to_string(int(world.GetTranslation().x)));
    }
    void AddAmbientLight(AmbientLightData* light) override { Note("ambient", light); }
    void AddDirectionalLight(DirectionalLightData* light) override { Note("directional", light); }
    void AddPointLight(PointLightData* light) override { Note("point", light); }
    void SetMaterial(Material* material) override { Note("material", material); }
    // Reads the list as drawing it would.
    void AddBatch(TriangleList* triangles) override
    {
        Note("batch", triangles);
        // Reads through the pointer, so submitting a deleted list would touch freed memory here
        // rather than pass as a mere address.
        triangleCount += triangles->GetTriangleCount();
    }
    void RenderFrame(ResourceHandle&, const BoundingBox& bounds) override
    {
        frameBounds = bounds;
        calls.push_back("frame");
    }
    void ClearBatches() override { calls.push_back("clear"); }
    // There is no quad to return a reference to, so a scene that asked for one during submission
    // would stop the test.
    ScreenQuad& GetScreenQuad() override { std::abort(); }
    void ClearShadowMap() override {}
    void BeginShadowPass(CameraData&, const Vector3&, float, float) override {}
    void EndShadowPass() override {}
    void BeginDepthPass() override {}
    void EndDepthPass() override {}
    void BeginLightPass(CameraData&, const Vector3&, Texture*, float, float, float, const FogSettings&) override {}
    void SetLights(const Vector<AmbientLightData*>&, const Vector<DirectionalLightData*>&,
                   const Vector<PointLightData*>&, const BoundingBox&) override
    {
    }
    void EndLightPass() override {}
    void DrawShadowBatches(const Vector<Batch*>&) override {}
    void DrawDepthBatches(const Vector<Batch*>&) override {}
    void DrawLightBatches(const Vector<Batch*>&) override {}
    void DrawDrawable(TriangleList&) override {}
    ResourceHandle GetShadowMapTarget() override { return ResourceHandle(); }

    // Objects are recognised by address. One that was not given a name leaves only the word, so an
    // unexpected object still shows up in the list.
    void Note(const char* what, const void* object)
    {
        auto found = names.find(object);
        calls.push_back(std::string(what) + (found != names.end() ? " " + found->second : ""));
    }
    // Filled by the tests before they submit; the keys are addresses and are never followed.
    std::map<const void*, std::string> names;
    std::vector<std::string> calls;
    BoundingBox frameBounds;
    uint32_t triangleCount = 0;
};

class MeshScene : public ::testing::Test
{
protected:
    MeshScene()
    {
        GeometryParameters parameters;
        parameters.vertexCapacity = 3;
        parameters.attributeMask = 0x01;
        parameters.boundingBox = BoundingBox(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
        geometry = geometries.CreateGeometry(HashedName("rock").Value(), parameters);
        lists[0] = geometry.Get<Geometry>()->AddTriangleList(1, kUsageStatic, 0);
        lists[1] = geometry.Get<Geometry>()->AddTriangleList(1, kUsageStatic, 0);
        lists[2] = geometry.Get<Geometry>()->AddTriangleList(1, kUsageStatic, 0);
        stone = materials.CreateMaterial(HashedName("stone").Value());
        moss = materials.CreateMaterial(HashedName("moss").Value());
        // Triangle lists and materials are named once here; tests add their own cameras and
        // lights.
        renderer.names = {{lists[0], "L0"}, {lists[1], "L1"}, {lists[2], "L2"},
                          {stone.GetObject(), "stone"}, {moss.GetObject(), "moss"}};
    }
    MeshInstanceNode* MakeMesh(SceneNode* parent, const char* name, uint32_t parts)
    {
        auto* mesh = static_cast<MeshInstanceNode*>(parent->CreateChildOfKind(1, HashedName(name)));
        mesh->SetGeometry(geometry);
        for (uint32_t i = 0; i < parts; ++i)
        {
            // Even parts are stone and odd ones moss, so neighbouring parts differ and a material
            // call is expected for each part drawn.
            mesh->AddPart(i)->SetMaterial(i % 2 == 0 ? stone : moss);
        }
        // Has to follow SetGeometry and the AddPart calls, since it pairs the parts with the
        // geometry's lists by index. A part beyond the last list stays without one.
        mesh->AssignTriangleLists();
        return mesh;
    }
    // Declared first because the renderer is built on it; members are destroyed in reverse order,
    // so the device outlives the renderer.
    std::unique_ptr<RenderDevice> device{CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend())};
    GeometryGroup geometries{nullptr};
    MaterialGroup materials;
    ResourceHandle geometry;
    TriangleList* lists[3];
    ResourceHandle stone;
    ResourceHandle moss;
    RecordingRenderer renderer{*device};
};

TEST_F(MeshScene, SubmissionOrderAndHiddenMeshesInTheBounds)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* root = scene.GetRootNode();
    auto* camera = static_cast<CameraNode*>(root->CreateChildOfKind(5, HashedName("Camera")));
    scene.SetActiveCamera(camera);
    // The renderer is handed the camera's data, not its node, so the data's address gets the name.
    renderer.names[camera->GetCameraData()] = "Camera";
    MeshInstanceNode* near = MakeMesh(root, "near", 2);
    near->SetTranslation(Vector3(1.0f, 0.0f, 0.0f));
    MeshInstanceNode* far = MakeMesh(root, "far", 4); // a part beyond the three lists
    far->SetTranslation(Vector3(20.0f, 0.0f, 0.0f));
    // Hidden after it was placed at x = 20, so it should be missing from the calls but not from
    // the frame's bounds.
    far->SetVisibility(false);
    auto* sun = static_cast<LightNode*>(root->CreateChildOfKind(3, HashedName("sun")));
    renderer.names[sun->GetLightData()] = "sun";
    auto* sky = static_cast<LightNode*>(root->CreateChildOfKind(2, HashedName("sky")));
    renderer.names[sky->GetLightData()] = "sky";
    scene.UpdateTransforms();
    EXPECT_FALSE(root->IsBoundsDirty());

    scene.Submit(renderer);
    // The world matrix is reset before the lights and set again for each visible mesh. Within a
    // mesh, a part's material comes before its list.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"camera Camera", "world 0", "directional sun", "ambient sky",
                                                        "world 1", "material stone", "batch L0", "material moss",
                                                        "batch L1", "frame", "clear"}));
    // The hidden mesh still counts.
    ExpectVector(renderer.frameBounds.GetMax(), 21.0f, 1.0f, 1.0f);

    // Shown, it draws its three paired parts; the fourth has no list.
    renderer.calls.clear();
    // Visibility is switched without another UpdateTransforms: it is read when submitting.
    far->SetVisibility(true);
    near->SetVisibility(false);
    scene.Submit(renderer);
    // The fourth part would be moss, but without a list not even its material is submitted.
    EXPECT_EQ(renderer.calls,
              (std::vector<std::string>{"camera Camera", "world 0", "directional sun", "ambient sky", "world 20",
                                        "material stone", "batch L0", "material moss", "batch L1", "material stone",
                                        "batch L2", "frame", "clear"}));
}

TEST_F(MeshScene, ACloneSharesGeometryAndMaterialEntries)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    MeshInstanceNode* source = MakeMesh(scene.GetRootNode(), "rock", 2);
    // Taken after the source was made, so the source's own references are already in the numbers
    // and only the copy's are counted.
    const uint32_t geometryRefs = geometry.GetEntry()->GetRefCount();
    const uint32_t stoneRefs = stone.GetEntry()->GetRefCount();
    auto* copy = static_cast<MeshInstanceNode*>(source->Clone(scene.GetRootNode(), false));
    EXPECT_EQ(scene.GetMeshInstances().Size(), 2u);
    EXPECT_EQ(copy->GetGeometry().GetEntry(), geometry.GetEntry());
    EXPECT_EQ(geometry.GetEntry()->GetRefCount(), geometryRefs + 1);
    // One more reference, because only the first of the two copied parts uses stone.
    EXPECT_EQ(stone.GetEntry()->GetRefCount(), stoneRefs + 1);
    // The copied part points at the same list as the source; nothing is duplicated in the
    // geometry.
    EXPECT_EQ((*copy->PartsBegin())->GetTriangleList(), lists[0]);
    EXPECT_FALSE(copy->GetMeshBox().IsValid());

    (*copy->PartsBegin())->SetMaterial(moss);
    // Parts belong to their node, so changing the copy's material leaves the source's part as it
    // was.
    EXPECT_EQ((*source->PartsBegin())->GetMaterialHandle().GetEntry(), stone.GetEntry());
    copy->Remove();
    EXPECT_EQ(geometry.GetEntry()->GetRefCount(), geometryRefs);
    EXPECT_EQ(stone.GetEntry()->GetRefCount(), stoneRefs);
    EXPECT_EQ(scene.GetMeshInstances().Size(), 1u);
}

TEST_F(MeshScene, NeitherADeletedCameraNorTheListsOfAGoneGeometryAreSubmitted)
{
    Scene scene(HashedName("s"), GetSceneObjectFactory());
    SceneNode* root = scene.GetRootNode();
    SceneNode* rig = root->AddTransformNode(HashedName("rig"));
    auto* camera = static_cast<CameraNode*>(rig->CreateChildOfKind(5, HashedName("Camera")));
    scene.ChooseActiveCamera();
    ASSERT_EQ(scene.GetActiveCamera(), camera);
    MeshInstanceNode* rock = MakeMesh(root, "rock", 3);
    MeshInstanceNode* moved = MakeMesh(root, "moved", 1);

    // The camera goes with its parent's subtree: the scene has none until another is set.
    rig->Remove();
    // The scene must forget a camera deleted as part of a larger subtree, not only one removed by
    // itself.
    EXPECT_EQ(scene.GetActiveCamera(), nullptr);
    // One list taken from the geometry; another node given a geometry of its own that its part's
    // list is not one of.
    geometry.Get<Geometry>()->RemoveTriangleList(lists[2]);
    GeometryParameters parameters;
    parameters.vertexCapacity = 3;
    parameters.attributeMask = 0x01;
    ResourceHandle other = geometries.CreateGeometry(HashedName("other").Value(), parameters);
    // AssignTriangleLists is not called again, so the part still points at L0, which belongs to
    // the first geometry.
    moved->SetGeometry(other);
    scene.Submit(renderer);
    // There is no camera line. The first "world 0" is the opening reset. The rock then draws L0
    // and L1 and skips its third part with its material; the other mesh sets its world matrix and
    // draws nothing.
    EXPECT_EQ(renderer.calls,
              (std::vector<std::string>{"world 0", "world 0", "material stone", "batch L0", "material moss",
                                        "batch L1", "world 0", "frame", "clear"}));

    // The geometry's package dropped while the node still holds its entry.
    renderer.calls.clear();
    // A separate holder, needed because Destroy is given the fixture's own handle.
    ResourceHandle held = rock->GetGeometry();
    geometries.Destroy(HashedName("rock").Value(), geometry);
    EXPECT_FALSE(held.IsLoaded());
    scene.Submit(renderer);
    // The opening reset and one matrix for each of the two meshes. The rock's parts still hold
    // pointers to the destroyed lists, so none of them may be submitted.
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"world 0", "world 0", "world 0", "frame", "clear"}));
}
} // namespace
