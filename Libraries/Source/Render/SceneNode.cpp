/*
 * Keeps the node tree: it owns children, reads them from records, copies them and updates world
 * matrices and bounds lazily. Setters raise the world flag on one node and the bounds flag on it
 * and all its ancestors; an update then carries matrices down and boxes back up, skipping clean
 * children where it can. ReadChildren and ReadChild call each other to build a tree from bytes.
 * Changes of structure advance a process-wide counter, by which a remembered search result can be
 * recognised as stale.
 */
#include "Render/SceneNode.h"

#include "Core/ByteReader.h"
#include "Core/PropertyRegistrar.h"
#include "Render/Camera.h"
#include "Render/Light.h"
#include "Render/MeshInstanceNode.h"
#include "Render/Scene.h"

#include <atomic>

void Transform::UpdateMatrix()
{
    if (dirty == 0)
    {
        return;
    }
    matrix = Matrix4x4::FromQuaternion(rotation);
    const float scales[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Points are row vectors, so scaling row 0 by scale.x stretches the x axis before the
            // rotation acts. With no rotation, scale 2 and translation x 5, the point x 1 lands on
            // 1 * 2 + 5 = 7.
            matrix[row * 4 + column] *= scales[row];
        }
        matrix[row * 4 + 3] = 0.0f;
    }
    matrix[12] = translation.x;
    matrix[13] = translation.y;
    matrix[14] = translation.z;
    matrix[15] = 1.0f;
    dirty = 0;
}

bool Transform::Read(ByteReader& reader)
{
    float values[10];
    for (float& value : values)
    {
        reader.ReadFloat(value);
    }
    if (reader.HasFailed())
    {
        return false;
    }
    translation = Vector3(values[0], values[1], values[2]);
    // The constructor takes w first while the record stores it last, hence index 6 before 3, 4 and
    // 5.
    rotation = Quaternion(values[6], values[3], values[4], values[5]);
    scale = Vector3(values[7], values[8], values[9]);
    dirty = 1;
    return true;
}

TypeDescriptor& SceneObjectDescriptor()
{
    static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), "SceneObject");
    return descriptor;
}

TypeDescriptor& SceneNode::Descriptor()
{
    static TypeDescriptor descriptor(&SceneObjectDescriptor(), "SceneNode");
    return descriptor;
}

void RegisterSceneNodeProperties()
{
    static bool registered = false;
    if (registered)
    {
        return;
    }
    registered = true;
    PropertyRegistrar<SceneNode>()
        .Value("Scale", &SceneNode::GetScale, &SceneNode::SetScale)
        .Value("Translation", &SceneNode::GetTranslation, &SceneNode::SetTranslation)
        .Value("Rotation", &SceneNode::GetRotation, &SceneNode::SetRotation);
    PropertyRegistrar<MeshInstanceNode>().Value("visibility", &MeshInstanceNode::GetVisibility,
                                                &MeshInstanceNode::SetVisibility);
    PropertyRegistrar<LightNode>()
        .Value("Intensity", &LightNode::GetIntensity, &LightNode::SetIntensity)
        .Value("Colour", &LightNode::GetColour, &LightNode::SetColour);
    PropertyRegistrar<PerspectiveCameraBase>().Value("VerticalFieldOfView", &PerspectiveCameraBase::GetFieldOfView,
                                                     &PerspectiveCameraBase::SetFieldOfView);
}

namespace
{
std::atomic<uint64_t> g_lastNodeSerial{0};
std::atomic<uint64_t> g_structureGeneration{1};

void ChangeStructure()
{
    g_structureGeneration.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

uint64_t GetSceneStructureGeneration()
{
    return g_structureGeneration.load(std::memory_order_relaxed);
}

SceneNode::SceneNode(Scene* scene, HashedName name)
    : m_name(name), m_serial(g_lastNodeSerial.fetch_add(1, std::memory_order_relaxed) + 1), m_scene(scene)
{
    RegisterSceneNodeProperties();
}

SceneNode::~SceneNode()
{
    ChangeStructure();
    if (m_scene != nullptr)
    {
        // Otherwise UpdateTransforms would call Remove on a dead node. The scene must outlive its
        // nodes for this call.
        m_scene->CancelRemoval(this);
    }
    // The parent is not told that this node goes away, which is why Remove and RemoveNode detach
    // before they delete.
    for (uint32_t i = 0; i < m_children.Size(); ++i)
    {
        delete m_children.At(i);
    }
}

bool SceneNode::Read(ByteReader& reader, SceneReadContext&)
{
    return m_transform.Read(reader);
}

SceneNode* SceneNode::AddChild(SceneNode* child)
{
    ChangeStructure();
    child->m_parent = this;
    // Detach looks in the list this index names, so a node's index must stay the same while it is
    // attached.
    m_typedLists[child->GetTypedListIndex()].PushBack(child);
    m_children.PushBack(child);
    return child;
}

TransformNode* SceneNode::AddTransformNode(HashedName name)
{
    return static_cast<TransformNode*>(AddChild(new TransformNode(m_scene, name)));
}

SceneNode* SceneNode::CreateChildOfKind(uint8_t kind, HashedName name)
{
    SceneNode* node = nullptr;
    switch (static_cast<SceneNodeKind>(kind))
    {
    case SceneNodeKind::Transform: node = new TransformNode(m_scene, name); break;
    case SceneNodeKind::MeshInstance: node = new MeshInstanceNode(m_scene, name); break;
    case SceneNodeKind::AmbientLight: node = new AmbientLightNode(m_scene, name); break;
    case SceneNodeKind::DirectionalLight: node = new DirectionalLightNode(m_scene, name); break;
    case SceneNodeKind::PointLight: node = new PointLightNode(m_scene, name); break;
    case SceneNodeKind::PerspectiveCamera: node = new PerspectiveCameraNode(m_scene, name); break;
    case SceneNodeKind::PerspectiveLookAtCamera: node = new PerspectiveLookAtCameraNode(m_scene, name); break;
    case SceneNodeKind::OrthographicCamera: node = new OrthographicCameraNode(m_scene, name); break;
    case SceneNodeKind::OrthographicLookAtCamera: node = new OrthographicLookAtCameraNode(m_scene, name); break;
    default: return nullptr;
    }
    return AddChild(node);
}

void SceneNode::Detach(SceneNode* child)
{
    ChangeStructure();
    Vector<SceneNode*>& list = m_typedLists[child->GetTypedListIndex()];
    for (SceneNode** it = list.Begin(); it != list.End(); ++it)
    {
        if (*it == child)
        {
            list.Erase(it);
            break;
        }
    }
    for (SceneNode** it = m_children.Begin(); it != m_children.End(); ++it)
    {
        if (*it == child)
        {
            m_children.Erase(it);
            break;
        }
    }
    child->m_parent = nullptr;
}

void SceneNode::RemoveNode(uint32_t list, uint32_t position)
{
    SceneNode* node = m_typedLists[list].At(position);
    Detach(node);
    delete node;
}

void SceneNode::Remove()
{
    if (m_parent != nullptr)
    {
        m_parent->Detach(this);
    }
    delete this;
}

SceneNode* SceneNode::Clone(SceneNode* parent, bool shallow) const
{
    SceneNode* copy = MakeCopy(parent->m_scene);
    copy->m_transform.scale = m_transform.scale;
    copy->m_transform.rotation = m_transform.rotation;
    copy->m_transform.translation = m_transform.translation;
    copy->m_transform.matrix = Matrix4x4();
    copy->m_transform.dirty = 1;
    copy->m_world = m_world;
    parent->AddChild(copy);
    // AddChild raises no flags on the ancestors. This call does, and it has to follow AddChild
    // because it climbs by m_parent; without it an update could stop at a clean parent.
    copy->Invalidate();
    if (!shallow)
    {
        // For a deep copy the new parent must lie outside this subtree: the copy is already
        // attached, so the walk would meet it and go on copying without end.
        for (uint32_t i = 0; i < m_children.Size(); ++i)
        {
            // Effect nodes carry a running system that is not theirs to copy.
            const uint32_t list = m_children.At(i)->GetTypedListIndex();
            if (list != kEffectList && list != kNotifiedEffectList)
            {
                m_children.At(i)->Clone(copy, false);
            }
        }
    }
    return copy;
}

SceneNode* SceneNode::FindChild(HashedName name) const
{
    for (uint32_t i = 0; i < m_children.Size(); ++i)
    {
        if (m_children.At(i)->m_name == name)
        {
            return m_children.At(i);
        }
    }
    return nullptr;
}

const Matrix4x4& SceneNode::GetTransformMatrix()
{
    m_transform.UpdateMatrix();
    return m_transform.matrix;
}

// In all three setters the transform's flag makes UpdateMatrix rebuild the local matrix, and
// Invalidate makes the next update use it. With only one of them the node would keep its old
// place.
void SceneNode::SetScale(const Vector3& scale)
{
    m_transform.scale = scale;
    m_transform.dirty = 1;
    Invalidate();
}

void SceneNode::SetTranslation(const Vector3& translation)
{
    m_transform.translation = translation;
    m_transform.dirty = 1;
    Invalidate();
}

void SceneNode::SetRotation(const Quaternion& rotation)
{
    m_transform.rotation = rotation;
    m_transform.dirty = 1;
    Invalidate();
}

void SceneNode::Invalidate()
{
    // Descendants are not marked: once this world has changed, the update forces its children, and
    // that reaches them.
    m_worldDirty = 1;
    MarkBoundsDirty();
}

SceneNode* SceneNode::MarkBoundsDirty()
{
    SceneNode* node = this;
    node->m_boundsDirty = 1;
    while (node->m_parent != nullptr)
    {
        node = node->m_parent;
        node->m_boundsDirty = 1;
    }
    return node;
}

void SceneNode::UpdateChildren(bool force, bool sameWorld)
{
    m_childrenBounds.Reset();
    for (uint32_t i = 0; i < m_children.Size(); ++i)
    {
        SceneNode* child = m_children.At(i);
        // A clean child under a world it has already seen would give back the bounds it gave last
        // time: most of a scene stands still from one frame to the next, so its walk is skipped.
        if (sameWorld && !force && child->m_worldDirty == 0 && child->m_boundsDirty == 0 &&
            child->m_askedEveryUpdate == 0)
        {
            m_childrenBounds.ExtendBox(child->m_bounds);
            continue;
        }
        m_childrenBounds.ExtendBox(child->UpdateWorld(m_world, force));
    }
    OnWorldChanged();
    m_boundsDirty = 0;
}

bool SceneNode::UpdateWorldAndChildren(const Matrix4x4& parentWorld, bool force)
{
    const bool changed = force || m_worldDirty != 0;
    if (changed)
    {
        m_transform.UpdateMatrix();
        m_world = Matrix4x4::Multiply(m_transform.matrix, parentWorld);
    }
    m_worldDirty = 0;
    // If a leaf two levels down has moved, its ancestors have only the bounds flag: they keep
    // their matrices and walk their children unforced, while clean siblings give their cached
    // boxes. sameWorld can be true here because a changed world is passed on as force, which
    // already rules out skipping.
    if (m_boundsDirty != 0 || changed)
    {
        UpdateChildren(changed, true);
    }
    // Starting again from the children's box keeps what a kind adds with ExtendBounds from piling
    // up over updates.
    m_bounds = m_childrenBounds;
    return changed;
}

const BoundingBox& SceneNode::UpdateWorld(const Matrix4x4& parentWorld, bool force)
{
    UpdateWorldAndChildren(parentWorld, force);
    return m_bounds;
}

const BoundingBox& SceneNode::UpdateWithWorld(const Matrix4x4& world, bool force)
{
    const bool changed = force || m_worldDirty != 0;
    m_world = world;
    m_worldDirty = 0;
    if (m_boundsDirty != 0 || changed)
    {
        // The world given may have moved without the node being dirty: every child is asked.
        UpdateChildren(changed, false);
    }
    m_bounds = m_childrenBounds;
    return m_bounds;
}

Vector3 SceneNode::WorldPosition(const Matrix4x4& parentWorld) const
{
    // A node's own scale and rotation do not move its origin, so this needs neither the local
    // matrix nor a current m_world.
    return TransformPoint(m_transform.translation, parentWorld);
}

bool SceneNode::ReadChildren(ByteReader& reader, SceneReadContext& context)
{
    uint32_t count = 0;
    // Each child record is at least a kind byte, a name, a transform block and a child count.
    if (!reader.ReadCount(count, 0xFFFFFFFFu, 1 + 8 + 40 + 4))
    {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!ReadChild(reader, context))
        {
            return false;
        }
    }
    return true;
}

bool SceneNode::ReadChild(ByteReader& reader, SceneReadContext& context)
{
    uint8_t kind = 0;
    uint64_t name = 0;
    reader.ReadByte(kind);
    reader.ReadUInt64(name);
    // Children of the root are read at depth 0, so depths 0 to 63 give the 64 permitted levels and
    // a child at depth 64 is refused. This also bounds the recursion of ReadChildren and
    // ReadChild.
    if (context.depth >= kMaxSceneRecordDepth)
    {
        context.tooDeep = true;
        return false;
    }
    // A kind that was not read is still 0, which would pass for a Transform.
    if (reader.HasFailed())
    {
        return false;
    }
    // The child joins the tree before its payload is read, so after a failure below its parent
    // still owns it and deletes it with the tree.
    SceneNode* child = CreateChildOfKind(kind, HashedName(name));
    if (child == nullptr || !child->Read(reader, context))
    {
        return false;
    }
    ++context.depth;
    const bool read = child->ReadChildren(reader, context);
    --context.depth;
    return read;
}

SceneNode* const* FindByNameHash(SceneNode* const* begin, SceneNode* const* end, HashedName name)
{
    for (; begin != end; ++begin)
    {
        if ((*begin)->GetName() == name)
        {
            return begin;
        }
    }
    return end;
}

SceneNode* FindInTypedLists(SceneNode* start, uint32_t list, HashedName name)
{
    const Vector<SceneNode*>& nodes = start->GetTypedList(list);
    SceneNode* const* found = FindByNameHash(nodes.Begin(), nodes.End(), name);
    if (found != nodes.End())
    {
        return *found;
    }
    // Matches held directly by the start node win over deeper ones under an earlier child. The
    // descent takes children of every kind, because the wanted node may sit below one of another
    // kind.
    for (uint32_t i = 0; i < start->GetNumChildren(); ++i)
    {
        if (SceneNode* node = FindInTypedLists(start->GetChild(i), list, name))
        {
            return node;
        }
    }
    return nullptr;
}

TransformNode* FindSceneNodeByName(SceneNode* start, HashedName name)
{
    // List 0 takes only nodes of kind 0, which makes the cast valid; a light or mesh of that name
    // is passed over.
    return static_cast<TransformNode*>(FindInTypedLists(start, 0, name));
}
