/*
 * Keeps the materials that meshes are drawn with, reads them from package records and sets them on
 * the render device. Read fills in the plain values at once but only queues the textures: each new
 * map's slot goes into the fix-up list, so a map can exist before its texture does.
 * GetMapSamplerBinding covers that gap with the device's default textures, and BindMaterial relies
 * on it for its samplers. One manager, held here, does the lookups and must be created before the
 * section loader is registered.
 */
#include "Render/Material.h"

#include "Core/ByteReader.h"
#include "Core/HashedName.h"
#include "Core/PackageLoader.h"
#include "Render/MaterialSectionLoader.h"
#include "Render/RenderDevice.h"
#include "Render/RenderStates.h"
#include "Render/Texture.h"

#include <atomic>

namespace
{
MaterialManager* s_materialManager = nullptr;

// In the order of MaterialMapIndex, since GetMapName indexes it directly.
const char* const kMapNames[kMaterialMapCount] = {
    "Material::Map_Diffuse", "Material::Map_Specular", "Material::Map_Shininess",
    "Material::Map_Opacity", "Material::Map_SelfIllumination",
};

// The one shininess map that gives no specular highlight.
const uint64_t kDullShininessMap = HashText("Graphics/Textures/Empire/empire_walker_specular.tga");
} // namespace

SamplerBinding MaterialMap::GetSamplerBinding() const
{
    SamplerBinding binding;
    binding.word = m_samplerWord;
    binding.texture = m_texture.IsLoaded() ? m_texture.Get<Texture>() : nullptr;
    return binding;
}

Material::Material(uint64_t name) : m_name(name)
{
    // Counting starts at 1. Relaxed order is enough because only the number's uniqueness matters;
    // no other data is published through it.
    static std::atomic<uint32_t> s_nextSerial{1};
    m_serial = s_nextSerial.fetch_add(1, std::memory_order_relaxed);
}

Material::~Material()
{
    // The maps belong to the material, so a fix-up slot pointing into one must not outlive it.
    for (MaterialMap*& map : m_maps)
    {
        delete map;
        map = nullptr;
    }
}

const char* Material::GetMapName(uint32_t index)
{
    return index < kMaterialMapCount ? kMapNames[index] : nullptr;
}

bool Material::Read(ByteReader& reader, Vector<DeferredReference>& textureFixUps)
{
    // Read whole before anything changes: a short record leaves the material as it was.
    uint32_t flags = 0;
    float values[8] = {};
    uint64_t textures[kMaterialMapCount] = {};
    float shininess = 0.0f;
    // The reads are not checked one by one; HasFailed covers them together. The record is 4 bytes
    // of flags, 8 floats (32), 5 names (40) and the shininess (4), which makes 80.
    reader.ReadU32(flags);
    for (float& value : values)
    {
        reader.ReadFloat(value);
    }
    for (uint64_t& texture : textures)
    {
        reader.ReadUInt64(texture);
    }
    reader.ReadFloat(shininess);
    if (reader.HasFailed())
    {
        return false;
    }
    m_flags = flags;
    m_diffuseSpecularUVScale = Vector2(values[0], values[1]);
    m_diffuseSpecularUVOffset = Vector2(values[2], values[3]);
    m_opacityUVScale = Vector2(values[4], values[5]);
    m_opacityUVOffset = Vector2(values[6], values[7]);
    for (uint32_t index = 0; index < kMaterialMapCount; ++index)
    {
        // Replacing a map ends the life of its texture slot, so requests from an earlier Read must
        // be settled before this runs again.
        delete m_maps[index];
        m_maps[index] = nullptr;
        if (textures[index] == 0)
        {
            continue;
        }
        m_maps[index] = new MaterialMap();
        DeferredReference request;
        // The slot lies inside the map, which stays at this address until it is replaced or the
        // material is destroyed.
        request.slot = m_maps[index]->GetTextureSlot();
        request.resourceId = textures[index];
        request.groupId = 0;
        textureFixUps.PushBack(request);
    }
    m_shininess = shininess;
    return true;
}

bool Material::HasMap(uint32_t index) const
{
    return index < kMaterialMapCount && m_maps[index] != nullptr;
}

MaterialMap* Material::GetMap(uint32_t index) const
{
    return index < kMaterialMapCount ? m_maps[index] : nullptr;
}

MaterialMap* Material::CreateMap(uint32_t index)
{
    if (index >= kMaterialMapCount)
    {
        return nullptr;
    }
    // Pointers that GetMap gave out earlier for this index end here.
    delete m_maps[index];
    m_maps[index] = new MaterialMap();
    return m_maps[index];
}

SamplerBinding GetMapSamplerBinding(const RenderDevice& device, const Material& material, uint32_t index)
{
    if (index >= kMaterialMapCount)
    {
        return SamplerBinding{SamplerStateWord::kDefault, nullptr};
    }
    // Self-illumination takes default texture 1, every other map texture 0.
    Texture* fallback = device.GetDefaultTexture(index == kMapSelfIllumination ? 1 : 0);
    if (material.HasMap(index))
    {
        // A map whose texture never resolved draws as if it had none, not as black.
        SamplerBinding binding = material.GetMap(index)->GetSamplerBinding();
        if (binding.texture == nullptr)
        {
            // Only the texture is replaced; the map's own sampler word stays in force.
            binding.texture = fallback;
        }
        return binding;
    }
    return SamplerBinding{SamplerStateWord::kDefault, fallback};
}

void BindMaterial(RenderDevice& device, const Material& material)
{
    device.SetRenderStateWord(material.GetFlags());
    // Without a shininess map the factor stays 0 and the exponent below is 1, whatever the
    // material's shininess.
    float shininessOn = 0.0f;
    if (material.HasMap(kMapShininess))
    {
        const ResourceHandle& texture = material.GetMap(kMapShininess)->GetTexture();
        // The name is the texture's own; an unresolved reference has none and counts as any other.
        const uint64_t name = texture.IsLoaded() ? texture.Get<Texture>()->GetName() : 0;
        // With a shininess of 20, the dull map gives 20 * 0 + 1 = 1 and any other map 20 * 1 + 1 =
        // 21.
        shininessOn = name == kDullShininessMap ? 0.0f : 1.0f;
    }
    const float exponent = material.GetShininess() * shininessOn + 1.0f;
    device.SetVertexShaderVector(21, exponent, 0.0f, 0.0f, 0.0f);
    device.SetPixelShaderVector(13, exponent, 0.0f, 0.0f, 0.0f);
    const Vector2 scale = material.GetDiffuseSpecularUVScale();
    const Vector2 offset = material.GetDiffuseSpecularUVOffset();
    device.SetVertexShaderVector(12, scale.x, scale.y, offset.x, offset.y);
    // Opacity, sampler 3, is left out here and bound last, next to its own UV transform.
    for (uint32_t sampler : {0u, 1u, 2u, 4u})
    {
        const SamplerBinding binding = GetMapSamplerBinding(device, material, sampler);
        device.SetSamplerState(sampler, binding.word, binding.texture);
    }
    const Vector2 opacityScale = material.GetOpacityUVScale();
    const Vector2 opacityOffset = material.GetOpacityUVOffset();
    device.SetVertexShaderVector(13, opacityScale.x, opacityScale.y, opacityOffset.x, opacityOffset.y);
    const SamplerBinding opacity = GetMapSamplerBinding(device, material, kMapOpacity);
    device.SetSamplerState(kMapOpacity, opacity.word, opacity.texture);
}

ResourceHandle MaterialGroup::CreateMaterial(uint64_t name)
{
    Material* material = new Material(name);
    ResourceHandle handle(new ResourceEntryOf<Material>(material));
    Store(material->GetName(), handle);
    return handle;
}

ResourceHandle MaterialManager::Find(const ResourceScope* scope, uint64_t name, uint64_t groupId) const
{
    if (scope == nullptr)
    {
        return ResourceHandle();
    }
    ResourceHandle found = ResourceManager::Find(scope, name, groupId);
    // An entry that is found but not loaded comes back as an empty handle, so callers have one
    // case to test.
    return found.IsLoaded() ? found : ResourceHandle();
}

void CreateMaterialManager()
{
    // A repeated call keeps the manager and its materials; only the registration runs again.
    if (s_materialManager == nullptr)
    {
        s_materialManager = new MaterialManager();
    }
    RegisterMaterialSectionLoader();
}

void DestroyMaterialManager()
{
    // Goes first, so that neither the loader nor the material references still point at the
    // manager when it is deleted.
    UnregisterMaterialSectionLoader();
    delete s_materialManager;
    s_materialManager = nullptr;
}

MaterialManager* GetMaterialManager()
{
    return s_materialManager;
}

ResourceHandle FindMaterial(const ResourceScope* scope, uint64_t name, uint64_t groupId)
{
    // Before creation and after destruction a lookup gives an empty handle.
    return s_materialManager != nullptr ? s_materialManager->Find(scope, name, groupId) : ResourceHandle();
}
