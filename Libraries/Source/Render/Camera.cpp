/*
 * Builds the camera data objects, the scene nodes that own them and the factory that makes camera
 * and light data. A camera node's constructor gets its data from the scene's factory, Read can
 * fill the lens, and the world update ties the data to the graph. That tie runs in opposite
 * directions for the two families: a plain camera takes its view from the inverse of the node's
 * world matrix, while a look-at camera takes only a position from the graph and hands the inverse
 * of its view back as the node's world. Copying a node clones its data, so original and copy each
 * own one.
 */
#include "Render/Camera.h"

#include "Core/ByteReader.h"
#include "Render/Light.h"
#include "Render/RenderDevice.h"
#include "Render/Scene.h"

namespace
{
float g_aspectRatio = 1.3333334f;
}

void SetGlobalAspectRatio(float aspectRatio)
{
    g_aspectRatio = aspectRatio;
}

float GetGlobalAspectRatio()
{
    return g_aspectRatio;
}

namespace
{
// Failure is checked once, after the loop, so values may be meaningless when this returns false.
// Callers therefore read into a local array and touch the lens only on success.
bool ReadFloats(ByteReader& reader, float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        reader.ReadFloat(values[i]);
    }
    return !reader.HasFailed();
}
} // namespace

bool PerspectiveCameraData::Read(ByteReader& reader)
{
    float values[3];
    if (!ReadFloats(reader, values, 3))
    {
        return false;
    }
    // The payload order is near, far, field of view. Nothing has been assigned before this point,
    // so a failed read leaves the old lens whole.
    m_lens.nearPlane = values[0];
    m_lens.farPlane = values[1];
    m_lens.fieldOfView = values[2];
    return true;
}

Matrix4x4 PerspectiveCameraData::GetProjection(const RenderDevice*) const
{
    Matrix4x4 projection;
    RenderDevice::MakePerspective(projection, m_lens.fieldOfView, m_lens.aspectRatio, m_lens.nearPlane,
                                  m_lens.farPlane);
    return projection;
}

bool PerspectiveLookAtCameraData::Read(ByteReader& reader)
{
    float values[3];
    if (!ReadFloats(reader, values, 3))
    {
        return false;
    }
    m_lens.nearPlane = values[0];
    m_lens.farPlane = values[1];
    m_lens.fieldOfView = values[2];
    return true;
}

Matrix4x4 PerspectiveLookAtCameraData::GetProjection(const RenderDevice*) const
{
    Matrix4x4 projection;
    RenderDevice::MakePerspective(projection, m_lens.fieldOfView, m_lens.aspectRatio, m_lens.nearPlane,
                                  m_lens.farPlane);
    return projection;
}

bool OrthographicCameraData::Read(ByteReader& reader)
{
    float values[4];
    if (!ReadFloats(reader, values, 4))
    {
        return false;
    }
    // Near and far come first, as in the perspective record, then width and height: four floats in
    // all.
    m_lens.nearPlane = values[0];
    m_lens.farPlane = values[1];
    m_lens.width = values[2];
    m_lens.height = values[3];
    return true;
}

Matrix4x4 OrthographicCameraData::GetProjection(const RenderDevice*) const
{
    // A custom projection wins outright: near, far, width and height set while it is in force do
    // not change the result.
    if (m_customProjectionSet != 0)
    {
        return m_customProjection;
    }
    Matrix4x4 projection;
    RenderDevice::MakeOrthographic(projection, m_lens.width, m_lens.height, m_lens.nearPlane, m_lens.farPlane);
    return projection;
}

// The clone keeps the lens and the view but falls back to the lens projection, so a matrix fitted
// to the source camera is not carried over.
CameraData* OrthographicCameraData::Clone() const
{
    OrthographicCameraData* copy = new OrthographicCameraData(*this);
    copy->m_customProjectionSet = 0;
    copy->m_customProjection = Matrix4x4();
    return copy;
}

void OrthographicCameraData::SetCustomProjection(const Matrix4x4& projection)
{
    m_customProjection = projection;
    m_customProjectionSet = 1;
}

// The payload is the same four floats. Position, target and up are not part of it and keep their
// values.
bool OrthographicLookAtCameraData::Read(ByteReader& reader)
{
    return OrthographicCameraData::Read(reader);
}

// The inherited Clone would build a plain OrthographicCameraData and lose position, target and up,
// so this class needs its own.
CameraData* OrthographicLookAtCameraData::Clone() const
{
    OrthographicLookAtCameraData* copy = new OrthographicLookAtCameraData(*this);
    copy->m_customProjectionSet = 0;
    copy->m_customProjection = Matrix4x4();
    return copy;
}

CameraData* SceneObjectFactory::CreatePerspectiveCamera() const
{
    return new PerspectiveCameraData();
}

CameraData* SceneObjectFactory::CreatePerspectiveLookAtCamera() const
{
    return new PerspectiveLookAtCameraData();
}

CameraData* SceneObjectFactory::CreateOrthographicCamera() const
{
    return new OrthographicCameraData();
}

CameraData* SceneObjectFactory::CreateOrthographicLookAtCamera() const
{
    return new OrthographicLookAtCameraData();
}

LightData* SceneObjectFactory::CreateAmbientLight() const
{
    return new AmbientLightData();
}

LightData* SceneObjectFactory::CreateDirectionalLight() const
{
    return new DirectionalLightData();
}

LightData* SceneObjectFactory::CreatePointLight() const
{
    return new PointLightData();
}

// Built on the first call, so it is ready even for a node constructed during another file's static
// initialisation.
SceneObjectFactory& GetSceneObjectFactory()
{
    static SceneObjectFactory factory;
    return factory;
}

const SceneObjectFactory& ObjectFactoryOf(const Scene* scene)
{
    return scene != nullptr ? scene->GetObjectFactory() : GetSceneObjectFactory();
}

CameraNode::~CameraNode()
{
    // A deleted camera is no longer the one the scene submits.
    if (GetScene() != nullptr && GetScene()->GetActiveCamera() == this)
    {
        GetScene()->SetActiveCamera(nullptr);
    }
    // The node owns its data, so a pointer taken from GetCameraData ends with the node.
    delete m_data;
}

// The transform precedes the lens in the stream. If the transform fails, the lens is not read.
bool CameraNode::Read(ByteReader& reader, SceneReadContext& context)
{
    return TransformNode::Read(reader, context) && m_data->Read(reader);
}

// Both perspective node classes share this descriptor. Asking for the SceneNode descriptor as an
// argument makes sure the parent exists first.
TypeDescriptor& PerspectiveCameraBase::Descriptor()
{
    static TypeDescriptor descriptor(&SceneNode::Descriptor(), "PerspectiveCamera");
    return descriptor;
}

PerspectiveCameraNode::PerspectiveCameraNode(Scene* scene, HashedName name)
    : PerspectiveCameraBase(scene, name, ObjectFactoryOf(scene).CreatePerspectiveCamera())
{
}

// A view maps world space to camera space, hence the inverse: an unrotated, unscaled camera at z =
// -4 gets a view that shifts the world by +4 along z.
void PerspectiveCameraNode::OnWorldChanged()
{
    m_data->SetView(GetWorldMatrix().Inverse());
}

const BoundingBox& PerspectiveCameraNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    SceneNode::UpdateWorld(parentWorld, force);
    // Added after the base update and before the box is returned, so the caller gets bounds that
    // take in the camera's own point.
    ExtendBounds(WorldPosition(parentWorld));
    return GetBounds();
}

// The constructor has already made a data object through the scene's factory. It is deleted before
// the clone, with this camera's lens and view, takes its place; otherwise it would leak.
SceneNode* PerspectiveCameraNode::MakeCopy(Scene* scene) const
{
    PerspectiveCameraNode* copy = new PerspectiveCameraNode(scene, GetName());
    delete copy->m_data;
    copy->m_data = m_data->Clone();
    return copy;
}

PerspectiveLookAtCameraNode::PerspectiveLookAtCameraNode(Scene* scene, HashedName name)
    : PerspectiveCameraBase(scene, name, ObjectFactoryOf(scene).CreatePerspectiveLookAtCamera())
{
    // Its world follows the look-at view, which moves without the node being marked.
    AskOnEveryUpdate();
}

// Skips CameraNode::Read, so no lens floats are consumed and the data keeps the lens it already
// has.
bool PerspectiveLookAtCameraNode::Read(ByteReader& reader, SceneReadContext& context)
{
    return TransformNode::Read(reader, context);
}

const BoundingBox& PerspectiveLookAtCameraNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    // The local matrix is refreshed first because the multiply below reads it directly.
    GetTransform().UpdateMatrix();
    const Matrix4x4 placed = Matrix4x4::Multiply(GetTransform().matrix, parentWorld);
    // The cast is unchecked: it relies on the factory, and on Clone in MakeCopy, having supplied
    // this look-at type.
    auto* data = static_cast<PerspectiveLookAtCameraData*>(m_data);
    data->SetPosition(placed.GetTranslation());
    // Only the translation of the placed matrix is used; orientation comes from target and up.
    // With a local position of (0, 0, -4) under a parent that just moves by (10, 0, 0), the eye is
    // (10, 0, -4), and the node's world becomes the inverse of the view from there.
    return UpdateWithWorld(data->GetView().Inverse(), force);
}

SceneNode* PerspectiveLookAtCameraNode::MakeCopy(Scene* scene) const
{
    PerspectiveLookAtCameraNode* copy = new PerspectiveLookAtCameraNode(scene, GetName());
    delete copy->m_data;
    copy->m_data = m_data->Clone();
    return copy;
}

OrthographicCameraNode::OrthographicCameraNode(Scene* scene, HashedName name)
    : CameraNode(scene, name, ObjectFactoryOf(scene).CreateOrthographicCamera())
{
}

void OrthographicCameraNode::OnWorldChanged()
{
    m_data->SetView(GetWorldMatrix().Inverse());
}

const BoundingBox& OrthographicCameraNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    SceneNode::UpdateWorld(parentWorld, force);
    ExtendBounds(WorldPosition(parentWorld));
    return GetBounds();
}

// Since Clone drops a custom projection, the copied node projects through its lens even while this
// camera has a custom matrix in force.
SceneNode* OrthographicCameraNode::MakeCopy(Scene* scene) const
{
    OrthographicCameraNode* copy = new OrthographicCameraNode(scene, GetName());
    delete copy->m_data;
    copy->m_data = m_data->Clone();
    return copy;
}

OrthographicLookAtCameraNode::OrthographicLookAtCameraNode(Scene* scene, HashedName name)
    : CameraNode(scene, name, ObjectFactoryOf(scene).CreateOrthographicLookAtCamera())
{
    // Its world follows the look-at view, which moves without the node being marked.
    AskOnEveryUpdate();
}

// Reads the transform alone, as the perspective look-at node does; near, far, width and height
// stay as they are in the data object.
bool OrthographicLookAtCameraNode::Read(ByteReader& reader, SceneReadContext& context)
{
    return TransformNode::Read(reader, context);
}

const BoundingBox& OrthographicLookAtCameraNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    GetTransform().UpdateMatrix();
    const Matrix4x4 placed = Matrix4x4::Multiply(GetTransform().matrix, parentWorld);
    auto* data = static_cast<OrthographicLookAtCameraData*>(m_data);
    // The eye must be set before GetView below, which computes the view from the current position.
    data->SetPosition(placed.GetTranslation());
    return UpdateWithWorld(data->GetView().Inverse(), force);
}

SceneNode* OrthographicLookAtCameraNode::MakeCopy(Scene* scene) const
{
    OrthographicLookAtCameraNode* copy = new OrthographicLookAtCameraNode(scene, GetName());
    delete copy->m_data;
    copy->m_data = m_data->Clone();
    return copy;
}

// 5 is the index that PerspectiveCameraNode reports from GetTypedListIndex; the two must change
// together.
SceneNode* FindPerspectiveCameraByName(SceneNode* start, HashedName name)
{
    return FindInTypedLists(start, 5, name);
}

// 7 is the index of OrthographicCameraNode, under the same rule.
SceneNode* FindOrthographicCameraByName(SceneNode* start, HashedName name)
{
    return FindInTypedLists(start, 7, name);
}
