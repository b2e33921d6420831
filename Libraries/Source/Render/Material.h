// Materials: how one part of a mesh is drawn in the light pass (render-state word, up to five texture
// maps, two UV transforms and a shininess), the material table, and binding a material for drawing.
#pragma once

#include "Core/ResourceEntry.h"
#include "Core/ResourceManager.h"
#include "Core/SectionLoader.h"
#include "Core/Vector.h"
#include "Core/Vector2.h"

#include <cstdint>

class ByteReader;
class RenderDevice;
class ResourceScope;
class Texture;

constexpr uint32_t kMaterialMapCount = 5;
enum MaterialMapIndex : uint32_t
{
    kMapDiffuse = 0,
    kMapSpecular = 1,
    kMapShininess = 2,
    kMapOpacity = 3,
    kMapSelfIllumination = 4,
};

// Every material record is exactly this long.
constexpr uint32_t kMaterialRecordSize = 80;

struct SamplerBinding
{
    uint32_t word = 0;
    Texture* texture = nullptr;
};

class MaterialMap
{
public:
    MaterialMap() = default;
    MaterialMap(const MaterialMap&) = delete;
    MaterialMap& operator=(const MaterialMap&) = delete;

    const ResourceHandle& GetTexture() const { return m_texture; }
    void SetTexture(const ResourceHandle& texture) { m_texture = texture; }
    // Where a package's fix-up writes the texture once the package is in.
    ResourceHandle* GetTextureSlot() { return &m_texture; }
    uint32_t GetSamplerWord() const { return m_samplerWord; }
    void SetSamplerWord(uint32_t word) { m_samplerWord = word; }
    // The texture is none while the reference is unresolved or not loaded.
    SamplerBinding GetSamplerBinding() const;

private:
    ResourceHandle m_texture;
    uint32_t m_samplerWord = 0x8015;
    [[maybe_unused]] uint32_t m_reserved = 0; // always 0
};

class Material
{
public:
    explicit Material(uint64_t name);
    virtual ~Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    // "Material::Map_Diffuse" ... for 0-4; null for any other index.
    static const char* GetMapName(uint32_t index);

    virtual uint64_t GetName() const { return m_name; }
    // Unique to this material for the run: the light pass groups batches by it.
    uint32_t GetSerial() const { return m_serial; }
    // One record of kMaterialRecordSize bytes. Each map is replaced: empty for a name 0, else a new
    // map whose texture request {slot, name, group 0} is appended to the fix-ups. False, with the
    // material untouched, when the reader holds less than a record.
    virtual bool Read(ByteReader& reader, Vector<DeferredReference>& textureFixUps);
    virtual bool HasMap(uint32_t index) const;
    // Null when absent or out of range.
    virtual MaterialMap* GetMap(uint32_t index) const;
    // Replaces the map of that index with a new empty one; null for an index out of range.
    virtual MaterialMap* CreateMap(uint32_t index);
    virtual void SetShininess(float shininess) { m_shininess = shininess; }
    virtual float GetShininess() const { return m_shininess; }
    virtual void SetCullMode(uint32_t mode) { SetBits(3, 3, mode); }
    virtual uint32_t GetCullMode() const { return (m_flags >> 3) & 3u; }
    virtual void SetBlendMode(uint32_t mode) { SetBits(0, 7, mode); }
    virtual uint32_t GetBlendMode() const { return m_flags & 7u; }
    virtual void SetFillMode(uint32_t mode) { SetBits(5, 3, mode); }
    virtual uint32_t GetFillMode() const { return (m_flags >> 5) & 3u; }
    virtual uint32_t GetFlags() const { return m_flags; }
    virtual void SetDiffuseSpecularUVScale(const Vector2& value) { m_diffuseSpecularUVScale = value; }
    virtual Vector2 GetDiffuseSpecularUVScale() const { return m_diffuseSpecularUVScale; }
    virtual void SetDiffuseSpecularUVOffset(const Vector2& value) { m_diffuseSpecularUVOffset = value; }
    virtual Vector2 GetDiffuseSpecularUVOffset() const { return m_diffuseSpecularUVOffset; }
    virtual void SetOpacityUVScale(const Vector2& value) { m_opacityUVScale = value; }
    virtual Vector2 GetOpacityUVScale() const { return m_opacityUVScale; }
    virtual void SetOpacityUVOffset(const Vector2& value) { m_opacityUVOffset = value; }
    virtual Vector2 GetOpacityUVOffset() const { return m_opacityUVOffset; }

private:
    void SetBits(uint32_t shift, uint32_t mask, uint32_t value)
    {
        m_flags = (m_flags & ~(mask << shift)) | ((value & mask) << shift);
    }

    uint64_t m_name;
    uint32_t m_serial;
    MaterialMap* m_maps[kMaterialMapCount] = {};
    float m_shininess = 0.0f;
    uint32_t m_flags = 0;
    Vector2 m_diffuseSpecularUVScale{1.0f, 1.0f};
    Vector2 m_diffuseSpecularUVOffset{0.0f, 0.0f};
    Vector2 m_opacityUVScale{1.0f, 1.0f};
    Vector2 m_opacityUVOffset{0.0f, 0.0f};
};

// Sampler `index` of the light pass for the material: its map's binding, or the device's white
// (maps 0-3) or black (map 4) texture where it has none; {0x8015, none} out of range.
SamplerBinding GetMapSamplerBinding(const RenderDevice& device, const Material& material, uint32_t index);

// Render-state word, specular exponent (vertex c21, pixel c13), UV transforms (vertex c12, c13) and
// samplers 0-4 for the material.
void BindMaterial(RenderDevice& device, const Material& material);

class MaterialGroup : public ResourceGroup
{
public:
    // A new material at its start values filed under the name (replacing one held before); the
    // result is the caller's reference.
    ResourceHandle CreateMaterial(uint64_t name);
};

class MaterialManager : public ResourceManager
{
public:
    // The material in the group, then group 0, then the same in the parent scopes; empty when
    // nothing loaded is found.
    ResourceHandle Find(const ResourceScope* scope, uint64_t name, uint64_t groupId) const;

protected:
    ResourceGroup* NewGroup() override { return new MaterialGroup(); }
};

// The material table and the package's material section loader; made after the render device,
// destroyed before it.
void CreateMaterialManager();
void DestroyMaterialManager();
// Null outside CreateMaterialManager ... DestroyMaterialManager.
MaterialManager* GetMaterialManager();
ResourceHandle FindMaterial(const ResourceScope* scope, uint64_t name, uint64_t groupId);
