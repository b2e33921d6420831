#pragma once
// A node of the scene graph: a hashed name, a scale-rotation-translation transform relative to
// its parent, a cached world matrix, world-space bounds of its subtree and its children. Nodes
// own their children; the typed lists hold the same pointers again, sorted by class, so lookups
// and the renderer's walks need not inspect every child. World matrices and bounds are
// recomputed lazily along dirty paths.

#include "Core/BoundingBox.h"
#include "Core/HashedName.h"
#include "Core/Matrix4x4.h"
#include "Core/Quaternion.h"
#include "Core/ReflectedObject.h"
#include "Core/Vector.h"
#include "Core/Vector3.h"

#include <cstdint>

class ByteReader;
class Scene;
struct DeferredReference;

// The code stored in scene records, which is also the node's typed list.
enum class SceneNodeKind : uint8_t
{
    Transform = 0,
    MeshInstance = 1,
    AmbientLight = 2,
    DirectionalLight = 3,
    PointLight = 4,
    PerspectiveCamera = 5,
    PerspectiveLookAtCamera = 6,
    OrthographicCamera = 7,
    OrthographicLookAtCamera = 8,
};
constexpr uint8_t kLastRecordedNodeKind = 8;
constexpr uint32_t kNotifiedEffectList = 9;
constexpr uint32_t kEffectList = 10;
constexpr uint32_t kTypedListCount = 11;
// Records nest no deeper than this; deeper ones are damaged.
constexpr uint32_t kMaxSceneRecordDepth = 64;

// What node readers need besides the bytes: where deferred references go.
struct SceneReadContext
{
    uint64_t groupId = 0;
    // The scene's name: a mesh's material not found in the scene's group is looked for in the
    // group of that name, where a model keeps its own materials.
    uint64_t sceneName = 0;
    Vector<DeferredReference>* geometryReferences = nullptr;
    Vector<DeferredReference>* materialReferences = nullptr;
    uint32_t depth = 0;
    bool tooDeep = false;
};

struct Transform
{
    Vector3 scale = Vector3(1.0f, 1.0f, 1.0f);
    Quaternion rotation;
    Vector3 translation;
    Matrix4x4 matrix;
    uint8_t dirty = 1;

    // Scale, then rotation, then translation; only when dirty.
    void UpdateMatrix();
    // Translation x, y, z; rotation x, y, z, w; scale x, y, z.
    bool Read(ByteReader& reader);
};

// Registers the animatable node properties once: the node's transform, "visibility", the light
// values, "VerticalFieldOfView", in that order.
void RegisterSceneNodeProperties();

// The descriptor every scene object's descriptor descends from.
TypeDescriptor& SceneObjectDescriptor();

class TransformNode;

class SceneNode : public ReflectedObject
{
public:
    ~SceneNode() override;
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Holds "Scale", "Translation" and "Rotation".
    static TypeDescriptor& Descriptor();
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }

    virtual uint32_t GetTypedListIndex() const = 0;
    // The kind's payload of a scene record; the base reads the transform block.
    virtual bool Read(ByteReader& reader, SceneReadContext& context);
    // A copy of the same class under the new parent; with its subtree unless shallow.
    SceneNode* Clone(SceneNode* parent, bool shallow) const;
    // Takes the node out of its parent and deletes it with its subtree.
    void Remove();
    // Run after the node's bounds were recomputed.
    virtual void OnWorldChanged() {}
    virtual void Tick() {}
    virtual const BoundingBox& UpdateWorld(const Matrix4x4& parentWorld, bool force);

    // Creates a default node of the record kind; null for a code above 8.
    SceneNode* CreateChildOfKind(uint8_t kind, HashedName name);
    TransformNode* AddTransformNode(HashedName name);
    // Takes ownership of the child and appends it to its typed list and the children.
    SceneNode* AddChild(SceneNode* child);
    // Deletes the node at that position of the typed list.
    void RemoveNode(uint32_t list, uint32_t position);
    void RemoveTransformNode(uint32_t position) { RemoveNode(0, position); }

    // u32 count, then that many child records.
    bool ReadChildren(ByteReader& reader, SceneReadContext& context);

    HashedName GetName() const { return m_name; }
    // Unique to this node for the life of the process, so a held node is not mistaken for a later
    // one made at its address.
    uint64_t GetSerial() const { return m_serial; }
    SceneNode* GetParent() const { return m_parent; }
    Scene* GetScene() const { return m_scene; }
    const Vector<SceneNode*>& GetTypedList(uint32_t index) const { return m_typedLists[index]; }
    const Vector<SceneNode*>& GetTransformNodes() const { return m_typedLists[0]; }
    const Vector<SceneNode*>& GetMeshInstanceNodes() const { return m_typedLists[1]; }
    const Vector<SceneNode*>& GetAmbientLightNodes() const { return m_typedLists[2]; }
    const Vector<SceneNode*>& GetDirectionalLightNodes() const { return m_typedLists[3]; }
    const Vector<SceneNode*>& GetPerspectiveCameraNodes() const { return m_typedLists[5]; }
    const Vector<SceneNode*>& GetOrthographicCameraNodes() const { return m_typedLists[7]; }
    const Vector<SceneNode*>& GetChildren() const { return m_children; }
    uint32_t GetNumChildren() const { return static_cast<uint32_t>(m_children.Size()); }
    SceneNode* GetChild(uint32_t index) const { return m_children.At(index); }
    // The first child of any kind with the name; null when none.
    SceneNode* FindChild(HashedName name) const;

    const Matrix4x4& GetWorldMatrix() const { return m_world; }
    const BoundingBox& GetBounds() const { return m_bounds; }
    const Matrix4x4& GetTransformMatrix();
    const Vector3& GetScale() const { return m_transform.scale; }
    void SetScale(const Vector3& scale);
    const Vector3& GetTranslation() const { return m_transform.translation; }
    void SetTranslation(const Vector3& translation);
    const Quaternion& GetRotation() const { return m_transform.rotation; }
    void SetRotation(const Quaternion& rotation);

    void Invalidate();
    // Marks the node and its ancestors; returns the root.
    SceneNode* MarkBoundsDirty();
    bool IsWorldDirty() const { return m_worldDirty != 0; }
    bool IsBoundsDirty() const { return m_boundsDirty != 0; }

protected:
    SceneNode(Scene* scene, HashedName name);
    // A default node of the same class in that scene, with the kind's own contents copied.
    virtual SceneNode* MakeCopy(Scene* scene) const = 0;
    // Base update steps: world matrix when changed, children, hook; returns whether the world
    // matrix was recomputed.
    bool UpdateWorldAndChildren(const Matrix4x4& parentWorld, bool force);
    // The children of the node with the given world matrix, as the base update does.
    // sameWorld: this node's world is the one its children were last given.
    void UpdateChildren(bool force, bool sameWorld);
    // The translation of the transform as a point in the parent's space.
    Vector3 WorldPosition(const Matrix4x4& parentWorld) const;
    void ExtendBounds(const Vector3& point) { m_bounds.ExtendPoint(point); }
    void ExtendBounds(const BoundingBox& box) { m_bounds.ExtendBox(box); }
    Transform& GetTransform() { return m_transform; }
    // The look-at cameras' update: the world matrix is given, the children follow when the node
    // or the force says so.
    const BoundingBox& UpdateWithWorld(const Matrix4x4& world, bool force);
    // For a kind whose update does its work whatever the flags say: its parent asks it every time.
    void AskOnEveryUpdate() { m_askedEveryUpdate = 1; }

private:
    void Detach(SceneNode* child);
    bool ReadChild(ByteReader& reader, SceneReadContext& context);

    HashedName m_name;
    uint64_t m_serial;
    Scene* m_scene = nullptr;
    SceneNode* m_parent = nullptr;
    BoundingBox m_bounds;
    BoundingBox m_childrenBounds;
    Vector<SceneNode*> m_typedLists[kTypedListCount];
    Vector<SceneNode*> m_children;
    uint8_t m_boundsDirty = 1;
    Transform m_transform;
    Matrix4x4 m_world;
    uint8_t m_worldDirty = 1;
    uint8_t m_askedEveryUpdate = 0;
};

// A node held by something that does not own it: its address and serial. It is compared with nodes
// known to be alive, never read itself.
struct SceneNodeRef
{
    SceneNodeRef() = default;
    explicit SceneNodeRef(SceneNode* held) : node(held), serial(held != nullptr ? held->GetSerial() : 0) {}

    SceneNode* node = nullptr;
    uint64_t serial = 0;
};

// Kind 0: a node that only places its children.
class TransformNode : public SceneNode
{
public:
    explicit TransformNode(HashedName name) : SceneNode(nullptr, name) {}
    TransformNode(Scene* scene, HashedName name) : SceneNode(scene, name) {}
    uint32_t GetTypedListIndex() const override { return 0; }

protected:
    SceneNode* MakeCopy(Scene* scene) const override { return new TransformNode(scene, GetName()); }
};

// The first node of the range with the name, or the end.
SceneNode* const* FindByNameHash(SceneNode* const* begin, SceneNode* const* end, HashedName name);
// Searches the start node's typed list, then each child's subtree in children order; the start
// node itself is never tested. Null when none matches.
SceneNode* FindInTypedLists(SceneNode* start, uint32_t list, HashedName name);
TransformNode* FindSceneNodeByName(SceneNode* start, HashedName name);
// Changes whenever a node gains or loses a child, or any node is destroyed: a name search below a
// node finds the same node for as long as this stays the same.
uint64_t GetSceneStructureGeneration();
