#pragma once
// Textures by name in the resource tables: scope id -> group id -> TextureGroup. For now a texture
// is its name and size; the image data arrives with the texture records.

#include "Core/ResourceEntry.h"
#include "Core/ResourceManager.h"

#include <cstdint>

class ResourceScope;

class Texture
{
public:
    Texture(uint64_t name, uint32_t width, uint32_t height) : m_name(name), m_width(width), m_height(height) {}

    uint64_t GetName() const { return m_name; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // The engine render-target format of a render-target texture; 0 for every other texture.
    uint32_t GetFormat() const { return m_format; }

private:
    uint64_t m_name;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_format = 0;
};

class TextureGroup : public ResourceGroup
{
public:
    // A new texture of that name and size filed in the group (one filed before is replaced).
    ResourceHandle CreateTexture(uint64_t name, uint32_t width, uint32_t height);
};

class TextureManager : public ResourceManager
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static TextureManager* Get();

    // The texture in the group of the scope, then the scope's group 0, then up the parent scopes;
    // an empty handle when nothing loaded is found.
    ResourceHandle FindTexture(const ResourceScope* scope, uint64_t name, uint64_t groupId) const;

protected:
    ResourceGroup* NewGroup() override { return new TextureGroup(); }
};

// The same on the global TextureManager; empty without one.
ResourceHandle FindTexture(const ResourceScope* scope, uint64_t name, uint64_t groupId);
