/*
 * Holds named textures and carries an image record from raw bytes to a texture on the graphics
 * backend. A load runs in two steps: BeginLoad hands out a buffer the group owns, the caller fills
 * it, and CreateTextureFromMemory decodes it, frees it and, when the group has a device, uploads
 * every level. The texture and geometry managers live in two file-level pointers that are null
 * outside the create and destroy calls, so lookups by name go through a null check.
 */
#include "Render/Texture.h"

#include "Core/FatalError.h"
#include "Core/Format.h"

#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"
#include "Render/RenderDevice.h"
#include "Render/TextureImage.h"
#include "Render/TextureSectionLoader.h"

#include <cstdlib>

namespace
{
GeometryManager* s_geometryManager = nullptr;
TextureManager* s_textureManager = nullptr;
} // namespace

Texture::Texture(uint64_t name, GlBackend* backend, GlHandle handle, uint32_t width, uint32_t height, bool ownsHandle)
    : m_name(name), m_backend(backend), m_handle(handle), m_width(width), m_height(height), m_ownsHandle(ownsHandle)
{
}

Texture::Texture(uint64_t name, uint32_t width, uint32_t height)
    : m_name(name), m_backend(nullptr), m_handle(0), m_width(width), m_height(height), m_ownsHandle(true)
{
}

Texture::~Texture()
{
    SetHandle(nullptr, 0);
}

void Texture::SetHandle(GlBackend* backend, GlHandle handle)
{
    // The old handle goes before the new one is stored, so passing an owning texture the handle it
    // already holds would leave it with a destroyed one. Ownership itself is fixed at
    // construction.
    if (m_ownsHandle && m_handle != 0 && m_backend != nullptr)
    {
        m_backend->DestroyTexture(m_handle);
    }
    m_backend = backend;
    m_handle = handle;
}

TextureGroup::~TextureGroup()
{
    // A load cut short leaves its buffer here.
    std::free(m_loadingData);
}

ResourceHandle TextureGroup::Add(Texture* texture)
{
    ResourceHandle handle(new ResourceEntryOf<Texture>(texture));
    Store(texture->GetName(), handle);
    return handle;
}

ResourceHandle TextureGroup::CreateTexture(uint64_t name, uint32_t width, uint32_t height)
{
    return Add(new Texture(name, width, height));
}

// Only one load is held at a time: a second call frees the first buffer, and the pointer given out
// for it is dead. The size is widened before the spare byte is added, as 0xFFFFFFFF + 1 would wrap
// to 0 in 32 bits.
void TextureGroup::BeginLoad(const ResourceHandle& entry, uint8_t** data, uint32_t size)
{
    m_loadingTexture = entry.Get<Texture>();
    std::free(m_loadingData);
    // One spare byte so that an empty record still has a buffer.
    m_loadingData = static_cast<uint8_t*>(std::malloc(size_t(size) + 1));
    *data = m_loadingData;
}

bool TextureGroup::CreateTextureFromMemory(const ResourceHandle& entry, uint8_t* data, uint32_t size)
{
    m_loadingTexture = nullptr;
    DecodedImage image;
    const bool decoded = DecodeTextureImage(data, size, image);
    // Forgets the buffer before it is freed, or the destructor and the next BeginLoad would free
    // it again.
    if (data == m_loadingData)
    {
        m_loadingData = nullptr;
    }
    std::free(data);
    if (!decoded)
    {
        return false;
    }
    Texture* texture = entry.Get<Texture>();
    if (m_device != nullptr)
    {
        GlBackend& backend = m_device->GetBackend();
        // Takes any error left by earlier calls, so that the check below reports on this upload.
        backend.TakeError();
        texture->SetHandle(&backend, UploadTextureImage(backend, image));
        CheckDirect3DResult(backend.TakeError(), 1230, "Unable to create texture from file in memory.");
    }
    return true;
}

ResourceHandle TextureGroup::CreateRenderTargetTexture(uint32_t width, uint32_t height, uint32_t format)
{
    const String message =
        Format("Unable to create render target texture. Width: {0}. Height: {1}.").Arg(width).Arg(height).Text();
    // The range test relies on the drawable formats being numbered without gaps between these two.
    if (format < kTargetFormatRgba8 || format > kTargetFormatAlpha8)
    {
        // A compressed (or unknown) format has no surface to draw into.
        FatalError(1220, Format("{0}. GL Error: format {1} cannot be drawn into.").Arg(message).Arg(format).Text());
    }
    Texture* texture = new Texture(NewRandomId(), width, height);
    texture->SetFormat(format);
    ResourceHandle handle = Add(texture);
    GlBackend& backend = m_device->GetBackend();
    backend.TakeError();
    texture->SetHandle(&backend, backend.CreateTargetTexture(width, height, format));
    CheckDirect3DResult(backend.TakeError(), 1220, message.Text());
    return handle;
}

GlHandle UploadTextureImage(GlBackend& backend, const DecodedImage& image)
{
    // The levels only point into the image's texels, so the image must stay alive until
    // CreateTexture returns. A 256 × 4 image gives 256 × 4, 128 × 2, 64 × 1 and so on to 1 × 1.
    std::vector<TextureLevel> levels(image.levels.size());
    for (uint32_t i = 0; i < levels.size(); ++i)
    {
        levels[i] = TextureLevel{image.LevelWidth(i), image.LevelHeight(i), image.levels[i].data()};
    }
    return backend.CreateTexture(image.format, levels.data(), uint32_t(levels.size()));
}

ResourceHandle TextureManager::Find(const ResourceScope* scope, uint64_t name, uint64_t groupId) const
{
    if (scope == nullptr)
    {
        return ResourceHandle();
    }
    ResourceHandle found = ResourceManager::Find(scope, name, groupId);
    // An entry still without its resource counts as not found.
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
    RegisterTextureSectionLoader();
}

void DestroyGeometryAndTextureManagers()
{
    delete s_textureManager;
    // Cleared before the loader is registered again, so GetTextureManager already gives null by
    // then.
    s_textureManager = nullptr;
    RegisterTextureSectionLoader();
    UnregisterGeometrySectionLoader();
    delete s_geometryManager;
    s_geometryManager = nullptr;
    StaticBufferPool::Destroy();
}

GeometryManager* GetGeometryManager()
{
    return s_geometryManager;
}
