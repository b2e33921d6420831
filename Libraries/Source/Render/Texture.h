// Textures: a named texture of the graphics library with its size, the texture table and its groups.
// Loaded textures come from image files in texture records (see TextureImage.h).
#pragma once

#include "Core/ResourceManager.h"
#include "Render/GlBackend.h"

#include <cstdint>

class RenderDevice;
class ResourceScope;
struct DecodedImage;

class Texture
{
public:
    // ownsHandle false: the texture belongs to something else (a render target) and outlives this.
    Texture(uint64_t name, GlBackend* backend, GlHandle handle, uint32_t width, uint32_t height, bool ownsHandle);
    // A texture still without texels: a record being loaded.
    Texture(uint64_t name, uint32_t width, uint32_t height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    uint64_t GetName() const { return m_name; }
    GlHandle GetHandle() const { return m_handle; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // The engine render-target format; 0 for every other texture.
    uint32_t GetFormat() const { return m_format; }

    void SetSize(uint32_t width, uint32_t height)
    {
        m_width = width;
        m_height = height;
    }
    // Takes the texture of the graphics library (0 for none).
    void SetHandle(GlBackend* backend, GlHandle handle);
    void SetFormat(uint32_t format) { m_format = format; }

private:
    uint64_t m_name;
    GlBackend* m_backend;
    GlHandle m_handle;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_format = 0;
    bool m_ownsHandle;
};

class TextureGroup : public ResourceGroup
{
public:
    // Without a device, loaded textures get their size but no texture of the graphics library
    // (headless runs).
    explicit TextureGroup(RenderDevice* device = nullptr) : m_device(device) {}
    ~TextureGroup() override;

    // Wraps the texture in a new entry filed under its name, replacing an entry held before; the
    // result is the caller's reference.
    ResourceHandle Add(Texture* texture);
    // A new texture of that name and size, without texels.
    ResourceHandle CreateTexture(uint64_t name, uint32_t width, uint32_t height);
    // The entry's texture becomes the one loading; *data receives a buffer of size bytes, owned by
    // the group, for the caller to fill.
    void BeginLoad(const ResourceHandle& entry, uint8_t** data, uint32_t size);
    // Decodes the image in data (the buffer BeginLoad gave) into the entry's texture with a full mip
    // chain, then frees the buffer. False, with nothing made, when the image is refused.
    bool CreateTextureFromMemory(const ResourceHandle& entry, uint8_t* data, uint32_t size);
    Texture* GetLoadingTexture() const { return m_loadingTexture; }
    // A new single-level texture of a RenderTargetFormat under a fresh id, filed in this group, to be
    // drawn into. Needs the group's device; a format that cannot be drawn into is fatal (1220).
    ResourceHandle CreateRenderTargetTexture(uint32_t width, uint32_t height, uint32_t format);

private:
    RenderDevice* m_device;
    Texture* m_loadingTexture = nullptr;
    uint8_t* m_loadingData = nullptr;
};

// The decoded image as a texture of the graphics library, every level uploaded.
GlHandle UploadTextureImage(GlBackend& backend, const DecodedImage& image);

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
