/*
 * Fills scenes from package records, brings them up to date and hands their content to the batch
 * renderer. SceneSectionLoader passes a record to ReadSceneRecord, which makes the scene in its
 * group, reads the node tree and then either ties the deferred references to the scene or undoes
 * both. UpdateTransforms has to run before Submit, because Submit only reads the world matrices
 * and bounds that the update left behind. The loader's methods use the global manager unchecked,
 * so CreateSceneManager comes first; FindScene copes without it.
 */
#include "Render/Scene.h"

#include "Core/ByteReader.h"
#include "Core/Format.h"
#include "Core/PackageLoader.h"
#include "Core/ResourceScope.h"
#include "Render/BatchRenderer.h"
#include "Render/Camera.h"
#include "Render/Light.h"
#include "Render/Material.h"
#include "Render/MeshInstanceNode.h"
#include "Render/SceneNode.h"

Scene::Scene(HashedName name, const SceneObjectFactory& objectFactory, const ParticleSystemFactory* particleFactory)
    : m_name(name), m_objectFactory(objectFactory), m_particleFactory(particleFactory), m_root(new TransformNode(this, HashedName("root")))
{
}

Scene::~Scene()
{
    // Deleting the root deletes the whole tree. It is done in the destructor body because dying
    // nodes call CancelRemoval, and the member lists must still exist then.
    delete m_root;
}

bool Scene::ReadNodeTree(ByteReader& reader, SceneReadContext& context)
{
    if (!m_root->ReadChildren(reader, context))
    {
        return false;
    }
    ChooseActiveCamera();
    return true;
}

namespace
{
// Post-order: a node's own perspective cameras after every camera of its children's subtrees.
CameraNode* FirstPerspectiveCamera(const SceneNode* node, HashedName skipped)
{
    // With camera A directly under the root and camera B under a transform beside it, the
    // recursion reaches B first and returns it.
    for (uint32_t i = 0; i < node->GetNumChildren(); ++i)
    {
        if (CameraNode* camera = FirstPerspectiveCamera(node->GetChild(i), skipped))
        {
            return camera;
        }
    }
    const Vector<SceneNode*>& cameras = node->GetPerspectiveCameraNodes();
    for (uint32_t i = 0; i < cameras.Size(); ++i)
    {
        if (cameras.At(i)->GetName() != skipped)
        {
            return static_cast<CameraNode*>(cameras.At(i));
        }
    }
    return nullptr;
}
} // namespace

void Scene::ChooseActiveCamera()
{
    m_activeCamera = FirstPerspectiveCamera(m_root, HashedName("ShadowCamera"));
}

void Scene::UpdateTransforms()
{
    m_root->UpdateWorld(Matrix4x4(), false);
    // Effects tick after the walk so that they find this update's world matrices. Nodes scheduled
    // for removal wait until the loop is over, since RemoveEffectNode shifts the list being
    // indexed.
    for (uint32_t i = 0; i < m_effects.Size(); ++i)
    {
        m_effects.At(i)->Tick();
    }
    // Each removed effect takes itself, and any effect below it, off the list.
    while (!m_pendingRemoval.IsEmpty())
    {
        SceneNode* node = m_pendingRemoval.At(0);
        // EraseFrom drops one entry, which makes the loop advance; further entries of the same
        // node leave through CancelRemoval in its destructor. Nothing may use the pointer after
        // Remove.
        EraseFrom(m_pendingRemoval, node);
        node->Remove();
    }
}

ResourceHandle Scene::Submit(BatchRenderer& renderer)
{
    if (m_activeCamera != nullptr)
    {
        renderer.SetCamera(m_activeCamera->GetCameraData());
    }
    renderer.SetWorldMatrix(m_root->GetWorldMatrix());
    for (uint32_t i = 0; i < m_lights.Size(); ++i)
    {
        m_lights.At(i)->Submit(renderer);
    }
    for (uint32_t i = 0; i < m_meshInstances.Size(); ++i)
    {
        MeshInstanceNode* mesh = m_meshInstances.At(i);
        if (!mesh->GetVisibility())
        {
            continue;
        }
        renderer.SetWorldMatrix(mesh->GetWorldMatrix());
        for (MeshPart* const* part = mesh->PartsBegin(); part != mesh->PartsEnd(); ++part)
        {
            // A part is drawable only once both its references are resolved.
            TriangleList* list = mesh->GetDrawableList(**part);
            if (list == nullptr || !(*part)->GetMaterialHandle().IsLoaded())
            {
                continue;
            }
            renderer.SetMaterial((*part)->GetMaterialHandle().Get<Material>());
            renderer.AddBatch(list);
        }
    }
    return RenderBatchesAndClear(renderer, m_root->GetBounds());
}

ResourceHandle SceneGroup::CreateScene(HashedName name, const SceneObjectFactory& objectFactory,
                                       const ParticleSystemFactory* particleFactory)
{
    ResourceHandle handle(new ResourceEntryOf<Scene>(new Scene(name, objectFactory, particleFactory)));
    Store(name.Value(), handle);
    return handle;
}

namespace
{
SceneManager* g_sceneManager = nullptr;

SectionLoader* CreateSceneSectionLoader(const PackageContext& context)
{
    return new SceneSectionLoader(context);
}
} // namespace

void CreateSceneManager()
{
    RegisterSceneNodeProperties();
    if (g_sceneManager == nullptr)
    {
        // The manager exists before the loader is registered, and DestroySceneManager withdraws
        // the loader before deleting the manager, because a loader dereferences the global without
        // a test.
        g_sceneManager = new SceneManager();
        RegisterSectionLoader(kSceneSection, &CreateSceneSectionLoader);
    }
}

void DestroySceneManager()
{
    RegisterSectionLoader(kSceneSection, nullptr);
    delete g_sceneManager;
    g_sceneManager = nullptr;
}

SceneManager* GetSceneManager()
{
    return g_sceneManager;
}

Scene* FindScene(const ResourceScope* scope, uint64_t groupId, HashedName name)
{
    if (g_sceneManager == nullptr)
    {
        return nullptr;
    }
    ResourceHandle handle = g_sceneManager->Find(scope, name.Value(), groupId);
    // The local handle ends here, and the bare pointer does not keep the scene loaded for the
    // caller.
    return handle.IsLoaded() ? handle.Get<Scene>() : nullptr;
}

const char* ReadSceneRecord(SceneGroup& group, uint64_t name, const uint8_t* bytes, size_t size,
                            SceneReadContext& context)
{
    // The lists are shared by several records, so the marks separate this scene's entries. If
    // geometry holds 12 references and this record adds 3, entries 12 to 14 get the scene as owner
    // on success, and a failure cuts the list back to 12.
    const size_t geometryMark = context.geometryReferences != nullptr ? context.geometryReferences->Size() : 0;
    const size_t materialMark = context.materialReferences != nullptr ? context.materialReferences->Size() : 0;
    ResourceHandle handle = group.CreateScene(HashedName(name), GetSceneObjectFactory());
    ByteReader reader(bytes, size);
    context.depth = 0;
    // A context may be used again; a tooDeep left from an earlier record would give a later
    // failure the wrong text.
    context.tooDeep = false;
    if (handle.Get<Scene>()->ReadNodeTree(reader, context))
    {
        // The scene's nodes hold the slots: it lives until they are filled in.
        const auto own = [&handle](Vector<DeferredReference>* list, size_t from)
        {
            for (size_t i = from; list != nullptr && i < list->Size(); ++i)
            {
                (*list)[i].owner = handle;
            }
        };
        own(context.geometryReferences, geometryMark);
        own(context.materialReferences, materialMark);
        return nullptr;
    }
    // Nothing of a damaged scene stays: neither its references nor the scene.
    if (context.geometryReferences != nullptr)
    {
        context.geometryReferences->Resize(geometryMark);
    }
    if (context.materialReferences != nullptr)
    {
        context.materialReferences->Resize(materialMark);
    }
    group.Destroy(name, handle);
    // Depth is asked first because ReadChild tests it before the reader's state, so both can be
    // true at once.
    if (context.tooDeep)
    {
        return "Its nodes nest deeper than 64 levels.";
    }
    return reader.HasFailed() ? "Its nodes run past its directory entry." : "It holds a node kind above 8.";
}

void SceneSectionLoader::CreateGroup(uint64_t groupId)
{
    g_sceneManager->GetOrCreateScopeTable(GetScopeId())->AddGroup(groupId, new SceneGroup());
}

ResourceManager* SceneSectionLoader::GetManager()
{
    return g_sceneManager;
}

void SceneSectionLoader::OnRecord(ByteReader& reader, const DirectoryEntry& entry)
{
    // Taken before the read, so the number in the message is the record's zero-based position
    // among those this loader was given.
    const uint32_t recordIndex = m_recordIndex++;
    auto* group = static_cast<SceneGroup*>(g_sceneManager->GetGroup(GetScopeId(), entry.groupId));
    SceneReadContext context;
    context.groupId = entry.groupId;
    context.sceneName = entry.resourceId;
    context.geometryReferences = GetContext().geometryReferences;
    context.materialReferences = GetContext().materialReferences;
    const char* problem = ReadSceneRecord(*group, entry.resourceId, reader.GetData(), reader.GetSize(), context);
    if (problem != nullptr)
    {
        Format text("Scene record {0} (id {1}, group {2}): {3}");
        text.Arg(recordIndex).Arg(static_cast<unsigned long long>(entry.resourceId))
            .Arg(static_cast<unsigned long long>(entry.groupId)).Arg(problem);
        FailDamaged(text.Text());
    }
}
