#include "Render/Texture.h"

#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"

namespace
{
GeometryManager* s_geometryManager = nullptr;
TextureManager* s_textureManager = nullptr;
} // namespace

Texture::Texture(uint64_t name, GlBackend* backend, GlHandle handle, uint32_t width, uint32_t height, bool ownsHandle)
    : m_name(name), m_backend(backend), m_handle(handle), m_width(width), m_height(height), m_ownsHandle(ownsHandle)
{
}

Texture::~Texture()
{
    if (m_ownsHandle && m_handle != 0 && m_backend != nullptr)
    {
        m_backend->DestroyTexture(m_handle);
    }
}

ResourceHandle TextureGroup::Add(Texture* texture)
{
    ResourceHandle handle(new ResourceEntryOf<Texture>(texture));
    Store(texture->GetName(), handle);
    return handle;
}

ResourceHandle TextureManager::Find(const ResourceScope* scope, uint64_t name, uint64_t groupId) const
{
    if (scope == nullptr)
    {
        return ResourceHandle();
    }
    ResourceHandle found = ResourceManager::Find(scope, name, groupId);
    return found.IsLoaded() ? found : ResourceHandle();
}

TextureManager* GetTextureManager()
{
    return s_textureManager;
}

ResourceHandle FindTexture(const ResourceScope* scope, uint64_t name, uint64_t groupId)
{
    return s_textureManager != nullptr ? s_textureManager->Find(scope, name, groupId) : ResourceHandle();
}

void CreateGeometryAndTextureManagers()
{
    if (s_geometryManager == nullptr)
    {
        s_geometryManager = new GeometryManager();
    }
    RegisterGeometrySectionLoader();
    if (s_textureManager == nullptr)
    {
        s_textureManager = new TextureManager();
    }
}

void DestroyGeometryAndTextureManagers()
{
    delete s_textureManager;
    s_textureManager = nullptr;
    UnregisterGeometrySectionLoader();
    delete s_geometryManager;
    s_geometryManager = nullptr;
    StaticBufferPool::Destroy();
}

GeometryManager* GetGeometryManager()
{
    return s_geometryManager;
}
