// The least of textures the device needs: a named texture of the graphics library, the texture table
// and its group.
#pragma once

#include "Core/ResourceManager.h"
#include "Render/GlBackend.h"

#include <cstdint>

class ResourceScope;

class Texture
{
public:
    // ownsHandle false: the texture belongs to something else (a render target) and outlives this.
    Texture(uint64_t name, GlBackend* backend, GlHandle handle, uint32_t width, uint32_t height, bool ownsHandle);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    uint64_t GetName() const { return m_name; }
    GlHandle GetHandle() const { return m_handle; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

private:
    uint64_t m_name;
    GlBackend* m_backend;
    GlHandle m_handle;
    uint32_t m_width;
    uint32_t m_height;
    bool m_ownsHandle;
};

class TextureGroup : public ResourceGroup
{
public:
    // Wraps the texture in a new entry filed under its name, replacing an entry held before; the
    // result is the caller's reference.
    ResourceHandle Add(Texture* texture);
};

class TextureManager : public ResourceManager
{
public:
    // The texture in the group, then group 0, then the same in the parent scopes.
    ResourceHandle Find(const ResourceScope* scope, uint64_t name, uint64_t groupId) const;

protected:
    ResourceGroup* NewGroup() override { return new TextureGroup(); }
};

// Null outside CreateGeometryAndTextureManagers ... DestroyGeometryAndTextureManagers.
TextureManager* GetTextureManager();
ResourceHandle FindTexture(const ResourceScope* scope, uint64_t name, uint64_t groupId);
