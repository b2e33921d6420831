/*
 * Declares one interface, CameraData, through which lens and view are handled without knowing the
 * kind of projection. Plain data stores the view its node writes with SetView; look-at data
 * ignores SetView and computes the view from position, target and up on each GetView call. Nodes
 * own their data and obtain it from a SceneObjectFactory, so a scene can substitute its own data
 * classes. A node's world must be updated before its view is read, because that update is what
 * brings the view in line with the node's place in the graph.
 */
#pragma once
// Cameras come in two halves: a node places the camera in the scene graph, a data object holds
// the lens and yields the view and projection matrices the renderer and the shadow fit use.

#include "Core/Matrix4x4.h"
#include "Core/Vector3.h"
#include "Render/SceneNode.h"

class ByteReader;
class RenderDevice;

// Lenses made after a change take the new value; 4/3 until set.
void SetGlobalAspectRatio(float aspectRatio);
float GetGlobalAspectRatio();

// These defaults stay in force for a camera whose lens is not read, as with the look-at nodes.
struct PerspectiveLens
{
    float nearPlane = 0.1f;
    float farPlane = 10000.0f;
    // This is pi/4, or 45 degrees, in radians.
    float fieldOfView = 0.78539819f;
    // Evaluated each time a lens is default-constructed. Cloning a camera copies the source's
    // ratio instead of asking for the global one again.
    float aspectRatio = GetGlobalAspectRatio();
};

// Width and height are independent of each other, and the global aspect ratio plays no part here.
struct OrthographicLens
{
    float nearPlane = 0.1f;
    float farPlane = 10000.0f;
    float width = 2.0f;
    float height = 2.0f;
};

class CameraData
{
public:
    // Virtual because nodes delete their data through a CameraData pointer.
    virtual ~CameraData() = default;
    // The lens values of a record payload; the aspect ratio is never stored.
    virtual bool Read(ByteReader& reader) = 0;
    // Has an effect only on cameras that store their view; the look-at classes override it to do
    // nothing.
    virtual void SetView(const Matrix4x4& view) = 0;
    virtual Matrix4x4 GetView() const = 0;
    // The implementations here ignore device, so null is fine for them. An override that uses it
    // sets its own rule.
    virtual Matrix4x4 GetProjection(const RenderDevice* device) const = 0;
    virtual void SetNear(float value) = 0;
    virtual float GetNear() const = 0;
    virtual void SetFar(float value) = 0;
    virtual float GetFar() const = 0;
    // Returns a new object that the caller must delete. Each concrete class has to override this
    // with its own type, or a copied node would end up with the wrong kind of data.
    virtual CameraData* Clone() const = 0;
    // Field of view and aspect ratio; width and height on the orthographic classes.
    virtual void SetFieldOfView(float value) = 0;
    virtual float GetFieldOfView() const = 0;
    virtual void SetAspectRatio(float value) = 0;
    virtual float GetAspectRatio() const = 0;
};

class PerspectiveCameraData : public CameraData
{
public:
    bool Read(ByteReader& reader) override;
    void SetView(const Matrix4x4& view) override { m_view = view; }
    Matrix4x4 GetView() const override { return m_view; }
    Matrix4x4 GetProjection(const RenderDevice* device) const override;
    void SetNear(float value) override { m_lens.nearPlane = value; }
    float GetNear() const override { return m_lens.nearPlane; }
    void SetFar(float value) override { m_lens.farPlane = value; }
    float GetFar() const override { return m_lens.farPlane; }
    CameraData* Clone() const override { return new PerspectiveCameraData(*this); }
    void SetFieldOfView(float value) override { m_lens.fieldOfView = value; }
    float GetFieldOfView() const override { return m_lens.fieldOfView; }
    void SetAspectRatio(float value) override { m_lens.aspectRatio = value; }
    float GetAspectRatio() const override { return m_lens.aspectRatio; }

protected:
    PerspectiveLens m_lens;

private:
    // Written by the node's OnWorldChanged, so it is as recent as the node's last world change.
    Matrix4x4 m_view;
};

// Position, target and up; the view is always the look-at of the three.
class LookAt
{
public:
    void SetPosition(const Vector3& value) { m_position = value; }
    const Vector3& GetPosition() const { return m_position; }
    void SetTarget(const Vector3& value) { m_target = value; }
    const Vector3& GetTarget() const { return m_target; }
    void SetUp(const Vector3& value) { m_up = value; }
    const Vector3& GetUp() const { return m_up; }
    // Computed on each call and not cached, so a setter takes effect at the next call with no
    // update step in between.
    Matrix4x4 View() const { return Matrix4x4::LookAt(m_position, m_target, m_up); }

private:
    Vector3 m_position = Vector3(0.0f, 0.0f, -4.0f);
    Vector3 m_target;
    // Up must not be parallel to the line from position to target, and those two must differ;
    // otherwise the three give no unique orientation.
    Vector3 m_up = Vector3(0.0f, 1.0f, 0.0f);
};

// The CameraData side serves the renderer and the LookAt side is for placing the camera. A
// CameraData pointer has to be cast to this class to reach SetPosition or SetTarget.
class PerspectiveLookAtCameraData : public CameraData, public LookAt
{
public:
    bool Read(ByteReader& reader) override;
    // Does nothing, since a stored matrix would compete with position, target and up. Move this
    // camera through the LookAt setters.
    void SetView(const Matrix4x4&) override {}
    Matrix4x4 GetView() const override { return View(); }
    Matrix4x4 GetProjection(const RenderDevice* device) const override;
    void SetNear(float value) override { m_lens.nearPlane = value; }
    float GetNear() const override { return m_lens.nearPlane; }
    void SetFar(float value) override { m_lens.farPlane = value; }
    float GetFar() const override { return m_lens.farPlane; }
    CameraData* Clone() const override { return new PerspectiveLookAtCameraData(*this); }
    void SetFieldOfView(float value) override { m_lens.fieldOfView = value; }
    float GetFieldOfView() const override { return m_lens.fieldOfView; }
    void SetAspectRatio(float value) override { m_lens.aspectRatio = value; }
    float GetAspectRatio() const override { return m_lens.aspectRatio; }

private:
    PerspectiveLens m_lens;
};

class OrthographicCameraData : public CameraData
{
public:
    bool Read(ByteReader& reader) override;
    void SetView(const Matrix4x4& view) override { m_view = view; }
    Matrix4x4 GetView() const override { return m_view; }
    Matrix4x4 GetProjection(const RenderDevice* device) const override;
    void SetNear(float value) override { m_lens.nearPlane = value; }
    float GetNear() const override { return m_lens.nearPlane; }
    void SetFar(float value) override { m_lens.farPlane = value; }
    float GetFar() const override { return m_lens.farPlane; }
    CameraData* Clone() const override;
    // The generic lens setters map onto the extents with no conversion: on a default 2 by 2 lens,
    // SetFieldOfView(8) gives width 8 and height 2, and SetAspectRatio(1.5) then gives height 1.5,
    // not a ratio of 1.5.
    void SetFieldOfView(float value) override { m_lens.width = value; }
    float GetFieldOfView() const override { return m_lens.width; }
    void SetAspectRatio(float value) override { m_lens.height = value; }
    float GetAspectRatio() const override { return m_lens.height; }
    void SetWidth(float value) { m_lens.width = value; }
    float GetWidth() const { return m_lens.width; }
    void SetHeight(float value) { m_lens.height = value; }
    float GetHeight() const { return m_lens.height; }

    // Replaces the lens in GetProjection until cleared (the shadow fit writes it).
    void SetCustomProjection(const Matrix4x4& projection);
    bool HasCustomProjection() const { return m_customProjectionSet != 0; }
    const Matrix4x4& GetCustomProjection() const { return m_customProjection; }

protected:
    OrthographicLens m_lens;
    // Nonzero while m_customProjection replaces the lens. It is protected, like the matrix, so
    // that the look-at subclass can reset both in its own Clone.
    uint8_t m_customProjectionSet = 0;
    Matrix4x4 m_customProjection;

private:
    Matrix4x4 m_view;
};

class OrthographicLookAtCameraData : public OrthographicCameraData, public LookAt
{
public:
    bool Read(ByteReader& reader) override;
    void SetView(const Matrix4x4&) override {}
    // Bypasses the view matrix stored in the base class, which has no effect for this type.
    Matrix4x4 GetView() const override { return View(); }
    CameraData* Clone() const override;
};

class LightData;

// Makes the data objects of camera and light nodes.
class SceneObjectFactory
{
public:
    virtual ~SceneObjectFactory() = default;
    // Each creator returns a new object that passes to the caller; the camera nodes delete theirs
    // in their destructor.
    virtual CameraData* CreatePerspectiveCamera() const;
    // An override must return a PerspectiveLookAtCameraData or a class derived from it, because
    // the node downcasts without a check. CreateOrthographicLookAtCamera is bound in the same way
    // to OrthographicLookAtCameraData.
    virtual CameraData* CreatePerspectiveLookAtCamera() const;
    virtual CameraData* CreateOrthographicCamera() const;
    virtual CameraData* CreateOrthographicLookAtCamera() const;
    virtual LightData* CreateAmbientLight() const;
    virtual LightData* CreateDirectionalLight() const;
    virtual LightData* CreatePointLight() const;
};

SceneObjectFactory& GetSceneObjectFactory();
// The scene's factory, or the global one for a node outside any scene.
const SceneObjectFactory& ObjectFactoryOf(const Scene* scene);

// Base of the camera nodes and sole owner of the data object. Its Read expects a transform
// followed by lens values; subclasses without stored lens values override it.
class CameraNode : public TransformNode
{
public:
    ~CameraNode() override;
    bool Read(ByteReader& reader, SceneReadContext& context) override;
    CameraData* GetCameraData() const { return m_data; }
    // On an orthographic camera this sets the height, because the data class maps the call that
    // way.
    void SetAspectRatio(float value) { m_data->SetAspectRatio(value); }

protected:
    // Takes ownership of data, which must not be null: Read and the accessors use it unchecked.
    CameraNode(Scene* scene, HashedName name, CameraData* data) : TransformNode(scene, name), m_data(data) {}
    CameraData* m_data;
};

// Kinds 5 and 7: the view follows the node's world matrix.
class PerspectiveCameraBase : public CameraNode
{
public:
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    float GetFieldOfView() const { return m_data->GetFieldOfView(); }
    void SetFieldOfView(float value) { m_data->SetFieldOfView(value); }

protected:
    using CameraNode::CameraNode;
};

class PerspectiveCameraNode : public PerspectiveCameraBase
{
public:
    PerspectiveCameraNode(Scene* scene, HashedName name);
    uint32_t GetTypedListIndex() const override { return 5; }
    // Pushes the inverse of the new world matrix into the data as its view.
    void OnWorldChanged() override;
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override;

protected:
    SceneNode* MakeCopy(Scene* scene) const override;
};

// Has no OnWorldChanged override, because here the world is derived from the view; feeding it back
// would be circular.
class PerspectiveLookAtCameraNode : public PerspectiveCameraBase
{
public:
    PerspectiveLookAtCameraNode(Scene* scene, HashedName name);
    uint32_t GetTypedListIndex() const override { return 6; }
    bool Read(ByteReader& reader, SceneReadContext& context) override;
    // Moves the eye to the node's place under its parent, then uses the inverted view as the
    // node's world. The data's position is overwritten on each call, so move the node, not the
    // data.
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override;

protected:
    SceneNode* MakeCopy(Scene* scene) const override;
};

// Follows its node as PerspectiveCameraNode does, but derives straight from CameraNode and so
// lacks the field-of-view accessors.
class OrthographicCameraNode : public CameraNode
{
public:
    OrthographicCameraNode(Scene* scene, HashedName name);
    uint32_t GetTypedListIndex() const override { return 7; }
    void OnWorldChanged() override;
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override;

protected:
    SceneNode* MakeCopy(Scene* scene) const override;
};

class OrthographicLookAtCameraNode : public CameraNode
{
public:
    OrthographicLookAtCameraNode(Scene* scene, HashedName name);
    uint32_t GetTypedListIndex() const override { return 8; }
    bool Read(ByteReader& reader, SceneReadContext& context) override;
    // Same scheme as the perspective look-at node: the position comes from the graph and the
    // orientation from target and up.
    const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force) override;

protected:
    SceneNode* MakeCopy(Scene* scene) const override;
};

// The result is typed as a plain SceneNode, so the caller must cast it to reach the camera's data.
SceneNode* FindPerspectiveCameraByName(SceneNode* start, HashedName name);
SceneNode* FindOrthographicCameraByName(SceneNode* start, HashedName name);
