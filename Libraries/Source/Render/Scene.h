#pragma once
// A named tree of scene nodes under a root called "root", the lists that let the update and the
// renderer reach lights, meshes and effects without walking the tree, and the per-type table of
// scenes that resource packages fill.

#include "Core/HashedName.h"
#include "Core/ResourceManager.h"
#include "Core/SectionLoader.h"
#include "Core/Vector.h"

#include <cstdint>

class BatchRenderer;
class BoundingBox;
class ByteReader;
class CameraNode;
class LightNode;
class MeshInstanceNode;
class ParticleSystemFactory;
class ResourceScope;
class SceneNode;
class SceneObjectFactory;
class TransformNode;
struct SceneReadContext;

class Scene
{
public:
    // Without a particle factory, effect nodes use the global one.
    Scene(HashedName name, const SceneObjectFactory& objectFactory,
          const ParticleSystemFactory* particleFactory = nullptr);
    virtual ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    HashedName GetName() const { return m_name; }
    TransformNode* GetRootNode() const { return m_root; }
    // A camera of this scene; deleting the node makes the scene have none.
    CameraNode* GetActiveCamera() const { return m_activeCamera; }
    void SetActiveCamera(CameraNode* camera) { m_activeCamera = camera; }
    const SceneObjectFactory& GetObjectFactory() const { return m_objectFactory; }
    const ParticleSystemFactory* GetParticleSystemFactory() const { return m_particleFactory; }

    // The root's children from a record, then the active camera. False when the record is damaged;
    // the tree then holds what was read so far.
    bool ReadNodeTree(ByteReader& reader, SceneReadContext& context);
    // The first perspective camera in post-order that is not "ShadowCamera"; null when none.
    void ChooseActiveCamera();
    void UpdateTransforms();
    void ScheduleRemoval(SceneNode* node) { m_pendingRemoval.PushBack(node); }
    // A node deleted before the next update leaves the pending removals, every entry of it.
    void CancelRemoval(SceneNode* node)
    {
        for (uint32_t i = m_pendingRemoval.Size(); i > 0; --i)
        {
            if (m_pendingRemoval.At(i - 1) == node)
            {
                m_pendingRemoval.Erase(m_pendingRemoval.Begin() + (i - 1));
            }
        }
    }
    ResourceHandle Submit(BatchRenderer& renderer);

    void AddLightNode(LightNode* node) { m_lights.PushBack(node); }
    void RemoveLightNode(LightNode* node) { EraseFrom(m_lights, node); }
    void AddMeshInstanceNode(MeshInstanceNode* node) { m_meshInstances.PushBack(node); }
    void RemoveMeshInstanceNode(MeshInstanceNode* node) { EraseFrom(m_meshInstances, node); }
    void AddEffectNode(SceneNode* node) { m_effects.PushBack(node); }
    // A node going away also leaves the pending removals (an ended effect may hold another).
    void RemoveEffectNode(SceneNode* node)
    {
        EraseFrom(m_effects, node);
        EraseFrom(m_pendingRemoval, node);
    }
    const Vector<LightNode*>& GetLights() const { return m_lights; }
    const Vector<MeshInstanceNode*>& GetMeshInstances() const { return m_meshInstances; }
    const Vector<SceneNode*>& GetEffects() const { return m_effects; }

private:
    template <class T> static void EraseFrom(Vector<T*>& list, T* node)
    {
        for (T** it = list.Begin(); it != list.End(); ++it)
        {
            if (*it == node)
            {
                list.Erase(it);
                return;
            }
        }
    }

    HashedName m_name;
    CameraNode* m_activeCamera = nullptr;
    const SceneObjectFactory& m_objectFactory;
    const ParticleSystemFactory* m_particleFactory;
    Vector<LightNode*> m_lights;
    Vector<MeshInstanceNode*> m_meshInstances;
    Vector<SceneNode*> m_pendingRemoval;
    Vector<SceneNode*> m_effects;
    TransformNode* m_root;
};

class SceneGroup : public ResourceGroup
{
public:
    SceneGroup() : ResourceGroup(25) {}
    ResourceHandle CreateScene(HashedName name, const SceneObjectFactory& objectFactory,
                               const ParticleSystemFactory* particleFactory = nullptr);
};

class SceneManager : public ResourceManager
{
protected:
    ResourceGroup* NewGroup() override { return new SceneGroup(); }
};

// Registers the node properties, then makes the global scene table and its section loader.
void CreateSceneManager();
void DestroySceneManager();
SceneManager* GetSceneManager();
// The scene under the name with the table's fallbacks; null when none is loaded.
Scene* FindScene(const ResourceScope* scope, uint64_t groupId, HashedName name);

// Reads one scene record into a new scene of the group; on a damaged record the scene and the
// references it registered are dropped and the text says what is wrong.
const char* ReadSceneRecord(SceneGroup& group, uint64_t name, const uint8_t* bytes, size_t size,
                            SceneReadContext& context);

class SceneSectionLoader : public SectionLoader
{
public:
    using SectionLoader::SectionLoader;
    void CreateGroup(uint64_t groupId) override;

protected:
    ResourceManager* GetManager() override;
    void OnRecord(ByteReader& reader, const DirectoryEntry& entry) override;

private:
    uint32_t m_recordIndex = 0;
};
