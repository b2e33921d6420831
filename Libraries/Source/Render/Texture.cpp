#include "Render/Texture.h"

namespace
{
TextureManager* s_textureManager = nullptr;
} // namespace

ResourceHandle TextureGroup::CreateTexture(uint64_t name, uint32_t width, uint32_t height)
{
    ResourceHandle handle(new ResourceEntryOf<Texture>(new Texture(name, width, height)));
    Store(name, handle);
    return handle;
}

void TextureManager::Create()
{
    if (s_textureManager == nullptr)
    {
        s_textureManager = new TextureManager();
    }
}

void TextureManager::Destroy()
{
    delete s_textureManager;
    s_textureManager = nullptr;
}

TextureManager* TextureManager::Get()
{
    return s_textureManager;
}

ResourceHandle TextureManager::FindTexture(const ResourceScope* scope, uint64_t name, uint64_t groupId) const
{
    if (scope == nullptr)
    {
        return ResourceHandle();
    }
    ResourceHandle found = Find(scope, name, groupId);
    return found.IsLoaded() ? found : ResourceHandle();
}

ResourceHandle FindTexture(const ResourceScope* scope, uint64_t name, uint64_t groupId)
{
    return s_textureManager != nullptr ? s_textureManager->FindTexture(scope, name, groupId) : ResourceHandle();
}
