// Loading of a resource package: a 12-byte header {u32, u32, u32 section count}, then sections of
// {u8 type; u32 entry count; 24-byte directory entries; records}, read front to back through the
// file system. References between resources are resolved once the whole package is in; then the
// completion runs, inside FileSystem::Update.
#pragma once

#include "Core/Delegate.h"
#include "Core/SectionLoader.h"

#include <cstdint>

class PendingReferences;
class RenderDevice;
class ResourceManager;
class ResourceScope;

using PackageCompletion = SharedPtr<Delegate<void()>>;

// Section types of a package.
enum SectionType : uint8_t
{
    kTextureSection = 0,
    kSceneSection = 1,
    kMaterialSection = 2,
    kStringTableSection = 3,
    kGeometrySection = 5,
    kAnimationSection = 6,
    kSerialisableSection = 7,
};

// Section kinds that live above the engine core (textures, scenes, materials, geometry,
// animations) register their loaders and the managers their references resolve in.
using SectionLoaderCreator = SectionLoader* (*)(const PackageContext& context);
void RegisterSectionLoader(uint8_t type, SectionLoaderCreator creator);
enum class ReferenceKind
{
    Texture,
    Geometry,
    Material,
};
void SetReferenceManager(ReferenceKind kind, ResourceManager* manager);

// Starts loading the package file into the scope and returns at once. The scope and the device
// stay alive until the completion has run.
void LoadPackage(ResourceScope* scope, const char* name, const PackageCompletion& completion,
                 RenderDevice* device);

class PackageLoader
{
public:
    PackageLoader(ResourceScope* scope, const char* name, const PackageCompletion& completion,
                  RenderDevice* device);
    ~PackageLoader();
    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    void Start();

private:
    void OnFileOpened(FileOperation* operation);
    void OnFileHeader(FileOperation* operation);
    void ReadSectionHeader(File* file);
    void OnSectionHeader(FileOperation* operation);
    void OnSectionDone(File* file);
    void Finish(FileOperation* operation);
    SectionLoader* CreateSectionLoader(uint8_t type);
    void FixUpReferences();

    String m_name;
    PackageContext m_context;
    uint32_t m_sectionsRemaining = 0;
    PackageCompletion m_completion;
    uint8_t m_fileHeader[12] = {};
    uint8_t m_sectionHeader[5] = {};
    SectionLoader* m_sectionLoader = nullptr;
    Vector<DeferredReference> m_textureReferences;
    Vector<DeferredReference> m_geometryReferences;
    Vector<DeferredReference> m_materialReferences;
    PendingReferences* m_pendingReferences;
    Vector<SerialisableTable*> m_tables;
};
