// Fuzzer bytes as one material record. Read into a material that already has maps and values: a
// record it refuses leaves the material exactly as it was; one it takes sets every field from the
// bytes. A record of exactly 80 bytes also goes through the section loader into the table.
#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Material.h"
#include "Render/MaterialSectionLoader.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Feeds the input first to a material prepared with values of its own and then, when the size fits
// exactly, to a section loader working on a real scope and table. The expected fields are decoded
// from the bytes here as well, so the reader is compared with a second decoding and not with
// itself. A failed check ends in abort, and so does a fatal error, whose handler is set before
// anything is read.
class MaterialLoader : public MaterialSectionLoader
{
public:
    using MaterialSectionLoader::MaterialSectionLoader;
    void Record(const uint8_t* data, size_t size)
    {
        CreateGroup(0);
        DirectoryEntry entry;
        entry.resourceId = 1;
        entry.dataSize = uint32_t(size);
        ByteReader reader(data, size);
        OnRecord(reader, entry);
    }
};

[[noreturn]] void AbortMaterial(int, const char*)
{
    std::abort();
}

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

uint64_t U64At(const uint8_t* bytes)
{
    uint64_t value = 0;
    // Walks from the highest byte down, so byte 0 ends up lowest: 01 02 and six zeros give 0x0201.
    // Eight bytes must be readable.
    for (int i = 7; i >= 0; --i)
    {
        value = value << 8 | bytes[i];
    }
    return value;
}

bool SameBits(float a, float b)
{
    // The input may hold the bits of a NaN, which compares unequal even to itself; its bits still
    // match.
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetFatalErrorHandler(&AbortMaterial);
    Material material(HashText("fuzz"));
    material.SetShininess(3.0f);
    material.SetBlendMode(2);
    MaterialMap* kept = material.CreateMap(kMapOpacity);
    Vector<DeferredReference> fixUps;
    ByteReader reader(data, size);
    const bool read = material.Read(reader, fixUps);
    // Passing this with a true result also keeps the direct reads below, up to byte 79, inside the
    // input.
    Check(read == (size >= kMaterialRecordSize));
    if (!read)
    {
        Check(material.GetShininess() == 3.0f && material.GetFlags() == 2 && material.GetMap(kMapOpacity) == kept);
        Check(fixUps.Size() == 0);
        return 0;
    }
    uint32_t flags = 0;
    std::memcpy(&flags, data, 4);
    Check(material.GetFlags() == flags);
    float shininess = 0.0f;
    std::memcpy(&shininess, data + 76, 4);
    Check(SameBits(material.GetShininess(), shininess));
    size_t requests = 0;
    for (uint32_t i = 0; i < kMaterialMapCount; ++i)
    {
        const bool named = U64At(data + 36 + 8 * i) != 0;
        // The opacity map made beforehand must be gone too when the record holds a zero id for it.
        Check(material.HasMap(i) == named);
        requests += named ? 1 : 0;
    }
    Check(fixUps.Size() == requests);

    if (size == kMaterialRecordSize)
    {
        CreateMaterialManager();
        ResourceScope* scope = ResourceScope::Create(HashText("Game"));
        String name("fuzz");
        Vector<DeferredReference> textures;
        PackageContext context;
        context.scope = scope;
        context.packageName = &name;
        context.textureReferences = &textures;
        {
            MaterialLoader loader(context);
            loader.Record(data, size);
        }
        Check(textures.Size() == requests);
        Check(FindMaterial(scope, 1, 0).Get<Material>()->GetFlags() == flags);
        // Scope first, then manager, the reverse of their creation.
        delete scope;
        DestroyMaterialManager();
    }
    return 0;
}
