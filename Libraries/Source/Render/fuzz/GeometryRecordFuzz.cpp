// Fuzzer bytes as one geometry record: the check decides, and a record it passes is loaded into a
// group over a back end that keeps nothing. A fatal error after a passed check is a fault.
#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/HashedName.h"
#include "Core/ResourceScope.h"
#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"
#include "Render/RenderDevice.h"
#include "Render/Texture.h"

#include <cstdlib>

namespace
{
class Loader : public GeometrySectionLoader
{
public:
    using GeometrySectionLoader::GeometrySectionLoader;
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

[[noreturn]] void Abort(int, const char*)
{
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GeometryRecordHeader header;
    if (CheckGeometryRecord(data, size, header) != nullptr)
    {
        return 0;
    }
    SetFatalErrorHandler(&Abort);
    CreateGeometryAndTextureManagers();
    ResourceScope* scope = ResourceScope::Create(HashText("Game"));
    String name("fuzz");
    PackageContext context;
    context.scope = scope;
    context.packageName = &name;
    {
        Loader loader(context);
        loader.Record(data, size);
        Geometry* geometry = GetGeometryManager()->Find(scope, 1, 0).Get<Geometry>();
        if (geometry == nullptr || geometry->GetTriangleLists().Size() != header.triangleListCount)
        {
            std::abort();
        }
    }
    delete scope;
    DestroyGeometryAndTextureManagers();
    return 0;
}
