// Vertex strides, the static buffer pool, dynamic buffers, run-time uploads, draws, and the geometry
// records of packages, on the recording back end.

#include "Core/ByteReader.h"
#include "Core/FatalError.h"
#include "Core/ResourceScope.h"
#include "Core/tests/PackageTestSupport.h"
#include "Render/Geometry.h"
#include "Render/GeometrySectionLoader.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

// A geometry record: header, vertex bytes (a running pattern), then each list's indices.
struct GeometrySource
{
    // By default a vertex takes 32 bytes: bits 0x01, 0x02 and 0x04 add 12, 12 and 8.
    uint32_t mask = 0x07;
    uint32_t vertexCount = 0;
    std::vector<std::vector<uint16_t>> lists; // indices, three per triangle
    // 0xFFFFFFFF means no override, so the record states the real number of lists; another value
    // makes the header disagree with the lists that follow it.
    uint32_t listCountOverride = 0xFFFFFFFF;
    size_t cut = 0; // bytes dropped from the end

    // The bytes come from their position alone, so a test can build them again and compare them
    // with what reached a buffer. A mask whose stride is 0 gives an empty result whatever the
    // vertex count.
    Bytes VertexBytes() const
    {
        Bytes b(size_t(GetVertexStride(mask)) * vertexCount);
        for (size_t i = 0; i < b.size(); ++i)
        {
            b[i] = uint8_t(i * 7 + 3);
        }
        return b;
    }
    // The fields must be written in the order the loader reads them: 8 bytes, a box of six floats,
    // then vertex count, list count and mask, 44 bytes in all before the vertices. The cut is made
    // last, so it shortens whichever part ends the record, and it must not exceed the record's
    // size.
    Bytes Build() const
    {
        Bytes b;
        PutU64(b, 0x1122334455667788ull);
        const float box[6] = {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f};
        for (float f : box)
        {
            uint32_t bits;
            // Copying the bits keeps the float's exact representation; a cast to uint32_t would
            // convert the value instead.
            std::memcpy(&bits, &f, 4);
            PutU32(b, bits);
        }
        PutU32(b, vertexCount);
        PutU32(b, listCountOverride != 0xFFFFFFFF ? listCountOverride : uint32_t(lists.size()));
        PutU32(b, mask);
        PutBytes(b, VertexBytes());
        for (const std::vector<uint16_t>& list : lists)
        {
            // The stored count is of triangles, not indices: a list of 150 indices is announced as
            // 50. An empty list still writes its count of 0.
            PutU32(b, uint32_t(list.size() / 3));
            for (uint16_t index : list)
            {
                PutU16(b, index);
            }
        }
        b.resize(b.size() - cut);
        return b;
    }
};

// The indices run upwards and wrap at the vertex count, so each one is in range: 2 triangles over
// 3 vertices give 0, 1, 2, 0, 1, 2. The vertex count must not be 0 unless the triangle count is 0
// too, as it is the divisor.
std::vector<uint16_t> Triangles(uint32_t count, uint32_t vertices)
{
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < count * 3; ++i)
    {
        indices.push_back(uint16_t(i % vertices));
    }
    return indices;
}

// Calls OnRecord directly, so a test sees the loader between records.
class TestGeometryLoader : public GeometrySectionLoader
{
public:
    using GeometrySectionLoader::GeometrySectionLoader;
    void Record(const Bytes& bytes, uint64_t group, uint64_t id)
    {
        // The group is made on the first record that names it in this scope; later records with
        // the same group id join it.
        if (!GetManager()->Contains(GetScopeId(), group))
        {
            CreateGroup(group);
        }
        DirectoryEntry entry;
        entry.groupId = group;
        entry.resourceId = id;
        entry.dataSize = uint32_t(bytes.size());
        // The reader works on the caller's bytes, which have to outlive this call.
        ByteReader reader(bytes.data(), bytes.size());
        OnRecord(reader, entry);
    }
};

// Gives each test a fresh device on a recording back end with its own scope, so block offsets
// start from zero and can be stated as exact numbers.
class GeometryFixture : public ::testing::Test
{
protected:
    GeometryFixture()
    {
        CreateGeometryAndTextureManagers();
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        scope = ResourceScope::Create(HashText("Game"));
        context.scope = scope;
        context.device = device;
        context.packageName = &packageName;
        // Setting up the device may itself be recorded; emptying the log here lets the tests
        // expect exact lists of calls, and lets the damaged-record test demand zero buffer calls.
        backend->Calls().clear();
    }
    ~GeometryFixture() override
    {
        // The scope goes first because dropping its geometry hands static space back to the pool,
        // which needs the device and the managers still in place. The rest is undone in the
        // reverse of the order in which it was made.
        delete scope;
        device->ReleaseResourceManagers();
        delete device;
        DestroyGeometryAndTextureManagers();
    }
    // The calls beginning with the prefix, the static blocks' buffers named V0, V1 ... and I0, I1 ...
    Calls Take(const char* prefix)
    {
        // Buffer handles are numbers chosen by the back end, so expectations use block positions
        // instead. The map is built at the time of the call, from the blocks the pool holds then.
        std::map<std::string, std::string> names;
        if (StaticBufferPool* pool = StaticBufferPool::Find())
        {
            for (size_t i = 0; i < pool->GetVertexBlocks().Size(); ++i)
            {
                names[std::to_string(pool->GetVertexBlocks()[i]->buffer)] = "V" + std::to_string(i);
            }
            for (size_t i = 0; i < pool->GetIndexBlocks().Size(); ++i)
            {
                names[std::to_string(pool->GetIndexBlocks()[i]->buffer)] = "I" + std::to_string(i);
            }
        }
        Calls calls;
        for (const std::string& call : backend->Calls())
        {
            if (call.rfind(prefix, 0) != 0)
            {
                continue;
            }
            std::istringstream words(call);
            std::string word;
            std::string previous;
            std::string named;
            while (words >> word)
            {
                // A number is a handle only directly after one of these words. Without this check
                // a count or size that happens to equal a handle would be renamed as well, for
                // example the 3 in "triangles 3" if a block's buffer were number 3. Handle 0 of a
                // draw without vertices is not in the map and stays "0".
                const bool handle = previous == "WriteBuffer" || previous == "CreateBuffer" ||
                                    previous == "DrawIndexed" || previous == "indices";
                named += (named.empty() ? "" : " ") + (handle && names.count(word) != 0 ? names[word] : word);
                previous = word;
            }
            calls.push_back(named);
        }
        // The whole log is emptied, including calls that did not match the prefix, so a second
        // Take sees just what happened since and cannot fetch another kind of call from before.
        backend->Calls().clear();
        return calls;
    }
    // The handle is a temporary, so the returned pointer holds no reference: it is good for as
    // long as the geometry's group keeps it.
    Geometry* Find(ResourceScope* in, const char* name, uint64_t group = 0)
    {
        return GetGeometryManager()->Find(in, HashText(name), group).Get<Geometry>();
    }
    // Usage and allocation stay at their defaults, which give a StaticVertexBinding. No pool space
    // is taken until the vertex buffer is locked.
    ResourceHandle MakeStatic(GeometryGroup* group, const char* name, uint32_t mask, uint32_t vertices)
    {
        GeometryParameters parameters;
        parameters.vertexCapacity = vertices;
        parameters.attributeMask = mask;
        return group->CreateGeometry(HashText(name), parameters);
    }

    RecordingGlBackend* backend;
    RenderDevice* device;
    ResourceScope* scope;
    // The context points at this member rather than at a copy, and the fatal error texts quote it.
    String packageName{"test.pkg"};
    PackageContext context;
};

TEST(VertexStride, SumsTheSizesOfTheSetBits)
{
    // 0x3F and 0x1F agree because bit 0x20, the second colour set, stays on the CPU and adds no
    // bytes; alone it gives 0. The full vertex is 12 + 12 + 4 + 8 + 8 = 44.
    const std::pair<uint32_t, uint32_t> cases[] = {{0x3F, 44}, {0x1F, 44}, {0x07, 32}, {0x20, 0}, {0x00, 0}, {0x19, 24}};
    for (const auto& [mask, stride] : cases)
    {
        EXPECT_EQ(GetVertexStride(mask), stride) << mask;
    }
}

TEST_F(GeometryFixture, FirstBlocksDoubleTheInitialCapacityAndAnExactFitMakesANewBlock)
{
    StaticBufferPool* pool = StaticBufferPool::Find();
    ASSERT_NE(pool, nullptr);
    StaticIndexBlock* indices = pool->AcquireIndexBlock(10);
    StaticVertexBlock* vertices = pool->AcquireVertexBlock(10);
    EXPECT_EQ(indices->capacity, 131072u);
    EXPECT_EQ(vertices->capacity, 131072u);
    // Capacities count elements, buffer sizes count bytes: 131072 indices of 2 bytes are 262144,
    // and 131072 vertex units of 4 bytes are 524288.
    EXPECT_EQ(Take("CreateBuffer"), (Calls{"CreateBuffer I0 indices 262144 static", "CreateBuffer V0 vertices 524288 static"}));

    // The fill is set by hand to leave 100 units free. A request must be smaller than the free
    // space to stay in the block, so 99 fits and 100 does not.
    vertices->used = 131072 - 100;
    EXPECT_EQ(pool->AcquireVertexBlock(99), vertices);
    StaticVertexBlock* second = pool->AcquireVertexBlock(100); // exactly the free space: not enough
    EXPECT_NE(second, vertices);
    EXPECT_EQ(second->capacity, 262144u);
    // Doubling the last capacity would give 524288, less than what is asked for, so the block is
    // made as large as the request.
    StaticVertexBlock* large = pool->AcquireVertexBlock(600000);
    EXPECT_EQ(large->capacity, 600000u);
    EXPECT_EQ(pool->GetVertexBlocks().Size(), 3u);
    // No binding stands behind the fill set by hand, so it is put back before the fixture takes
    // everything down.
    vertices->used = 0;
}

// Each lock reserves space at the block's current end and moves the binding there; the earlier
// range is not used again while the geometry lives. With 100 vertices of 8 units the first lock
// takes 0 to 800 and the second 800 to 1600.
TEST_F(GeometryFixture, LockingOneBindingTwiceTakesSpaceTwice)
{
    ResourceHandle handle = MakeStatic(device->GetGeometryGroup(), "mesh", 0x07, 100);
    Geometry* geometry = handle.Get<Geometry>();
    GeometryGroup* group = device->GetGeometryGroup();
    for (int i = 0; i < 2; ++i)
    {
        group->LockVertexBuffer(geometry->GetVertexData());
        group->UnlockVertexBuffer(geometry->GetVertexData());
    }
    auto* binding = static_cast<StaticVertexBinding*>(geometry->GetVertexData().GetBinding());
    EXPECT_EQ(binding->GetStart(), 800u); // 8 units of 4 bytes a vertex
    EXPECT_EQ(binding->GetBlock()->used, 1600u);
    EXPECT_EQ(Take("WriteBuffer"), (Calls{"WriteBuffer V0 @0 3200", "WriteBuffer V0 @3200 3200"}));
    group->Destroy(HashText("mesh"), handle);
    // Destroying the geometry returns the space of both locks, not just the range the binding
    // ended on.
    EXPECT_EQ(StaticBufferPool::Find()->GetVertexBlocks()[0]->used, 0u);
}

// A scope that is dropped must rewind the blocks to where they stood before it was loaded, so that
// loading levels one after another does not make the pool grow.
TEST_F(GeometryFixture, TheSpaceOfADroppedScopeIsReused)
{
    TestGeometryLoader root(context);
    root.Record(GeometrySource{0x07, 100, {Triangles(50, 100)}}.Build(), 0, HashText("board"));

    // The loader is local to the lambda because it holds a handle to its latest geometry. Once it
    // is gone, deleting the level's scope can release the tile and its space.
    auto loadLevel = [&](ResourceScope* level)
    {
        PackageContext levelContext = context;
        levelContext.scope = level;
        TestGeometryLoader loader(levelContext);
        loader.Record(GeometrySource{0x07, 10, {Triangles(5, 10)}}.Build(), 0, HashText("tile"));
        Geometry* tile = Find(level, "tile");
        auto* vertices = static_cast<StaticVertexBinding*>(tile->GetVertexData().GetBinding());
        // The two numbers have different units: the vertex start counts 4-byte units, the index
        // offset counts bytes. Behind the board they are 100 × 8 = 800 and 150 × 2 = 300.
        return std::make_pair(vertices->GetStart(), tile->GetTriangleLists()[0]->GetIndexData().GetBinding()->GetByteOffset());
    };
    ResourceScope* level = ResourceScope::Create(HashText("Level"));
    const auto first = loadLevel(level);
    EXPECT_EQ(first, std::make_pair(800u, 300u));
    delete level;
    StaticBufferPool* pool = StaticBufferPool::Find();
    EXPECT_EQ(pool->GetVertexBlocks()[0]->used, 800u);
    // The index block's fill counts indices, hence 150 where the byte offset above was 300.
    EXPECT_EQ(pool->GetIndexBlocks()[0]->used, 150u);

    level = ResourceScope::Create(HashText("Level"));
    EXPECT_EQ(loadLevel(level), first);
    delete level;
    ASSERT_NE(Find(scope, "board"), nullptr);
}

TEST_F(GeometryFixture, DynamicBuffersAppendUntilFullThenRestart)
{
    struct Case
    {
        uint32_t bytes;
        LockMode mode;
        uint32_t offset;
    };
    // After 900 of 1000 bytes, 100 more fit exactly and are appended at 900; 101 do not, so the
    // buffer is discarded and writing restarts at 0. Unlike the static pool, an exact fit is
    // accepted here.
    const Case cases[] = {{100, LockMode::NoOverwrite, 900}, {101, LockMode::Discard, 0}};
    for (const Case& c : cases)
    {
        // A new buffer for each case, so both start from the same 900 bytes.
        DynamicBuffer buffer(*device, false, 1000);
        buffer.Lock(900);
        buffer.Unlock();
        buffer.Lock(c.bytes);
        buffer.Unlock();
        EXPECT_EQ(buffer.GetLastLockMode(), c.mode) << c.bytes;
        EXPECT_EQ(buffer.GetLastOffset(), c.offset) << c.bytes;
        EXPECT_EQ(buffer.GetEndOffset(), c.offset + c.bytes) << c.bytes;
    }
}

// Losing the device gives up the buffer and leaves handle 0; the reset makes a new one. The end
// offset returns to 0 because the 40 bytes written before are gone with the old buffer.
TEST_F(GeometryFixture, DynamicBuffersAreMadeAgainAfterAReset)
{
    DynamicBuffer buffer(*device, true, 64);
    buffer.Lock(40);
    buffer.Unlock();
    buffer.OnDeviceLost(*device);
    EXPECT_EQ(buffer.GetBuffer(), 0u);
    buffer.OnDeviceReset(*device);
    EXPECT_NE(buffer.GetBuffer(), 0u);
    EXPECT_EQ(buffer.GetEndOffset(), 0u);
}

TEST_F(GeometryFixture, UploadsInterleaveTheAttributesInLayoutOrder)
{
    GeometryParameters parameters;
    parameters.vertexCapacity = 2;
    parameters.attributeMask = 0x3F;
    parameters.usage = kUsageDynamic;
    // Allocation gives the vertex data CPU arrays of the full capacity, which the test fills
    // before the upload; the size check below guards the writes to element 1.
    parameters.allocate = 1;
    GeometryGroup* group = device->GetGeometryGroup();
    ResourceHandle handle = group->CreateGeometry(HashText("quad"), parameters);
    VertexData& data = handle.Get<Geometry>()->GetVertexData();
    ASSERT_EQ(data.GetPositions().Size(), 2u);
    // The second vertex is filled rather than the first, so the checks also prove the stride: its
    // bytes begin at 44.
    data.GetPositions()[1] = Vector3(1, 2, 3);
    data.GetNormals()[1] = Vector3(4, 5, 6);
    data.GetColours(0)[1] = 0xAABBCCDD;
    data.GetColours(1)[1] = 0x11111111; // CPU only
    data.GetTextureCoordinates(0)[1] = {7, 8};
    data.GetTextureCoordinates(1)[1] = {9, 10};
    group->UploadVertexData(data);

    auto* binding = static_cast<DynamicVertexBinding*>(data.GetBinding());
    const std::vector<uint8_t>& bytes = backend->buffers[binding->GetVertexBuffer()];
    // Two vertices of 44 bytes. Within each, position is at 0, normal at 12, the first colour at
    // 24 and the texture coordinates at 28 and 36; the second colour leaves no gap between them.
    ASSERT_EQ(bytes.size(), 88u);
    float floats[3];
    std::memcpy(floats, bytes.data() + 44, 12);
    EXPECT_EQ(floats[2], 3.0f);
    std::memcpy(floats, bytes.data() + 44 + 12, 12);
    EXPECT_EQ(floats[0], 4.0f);
    uint32_t colour;
    std::memcpy(&colour, bytes.data() + 44 + 24, 4);
    EXPECT_EQ(colour, 0xAABBCCDDu);
    std::memcpy(floats, bytes.data() + 44 + 28, 8);
    EXPECT_EQ(floats[0], 7.0f);
    std::memcpy(floats, bytes.data() + 44 + 36, 8);
    EXPECT_EQ(floats[1], 10.0f);
}

// A draw takes its offsets from where the bindings lie in the shared blocks, so the expected
// numbers depend on everything loaded before it in this test.
TEST_F(GeometryFixture, DrawsReadTheBindingsAndCpuOnlyVerticesSetNoStream)
{
    TestGeometryLoader loader(context);
    loader.Record(GeometrySource{0x07, 10, {Triangles(2, 10)}}.Build(), 0, HashText("first"));
    loader.Record(GeometrySource{0x05, 4, {Triangles(1, 4), Triangles(3, 4)}}.Build(), 0, HashText("second"));
    // The uploads of both records are dropped from the log, leaving the draw alone.
    backend->Calls().clear();
    Geometry* second = Find(scope, "second");
    device->DrawTriangleList(*second->GetTriangleLists()[1]);
    // After 10 vertices of 8 units and 6 + 3 indices.
    EXPECT_EQ(Take("DrawIndexed"), (Calls{"DrawIndexed V0 @320 stride 20 indices I0 from 9 triangles 3"}));

    GeometryParameters parameters;
    parameters.vertexCapacity = 3;
    parameters.attributeMask = 0x01;
    parameters.usage = kUsageCpuOnly;
    parameters.allocate = 1;
    ResourceHandle handle = device->GetGeometryGroup()->CreateGeometry(HashText("cpu"), parameters);
    Geometry* cpu = handle.Get<Geometry>();
    // Without a binding the draw has no vertex buffer to name, so it passes buffer 0, offset 0 and
    // stride 0, though the mask alone would give 12.
    EXPECT_EQ(cpu->GetVertexData().GetBinding(), nullptr);
    TriangleList* list = cpu->AddTriangleList(1, kUsageStatic, 1);
    // The indices still go to the static block even though the vertices do not. They land behind
    // the 6 + 3 + 9 already there, which is why the draw starts from 18.
    device->GetGeometryGroup()->UploadIndexData(list->GetIndexData());
    backend->Calls().clear();
    device->DrawTriangleList(*list);
    EXPECT_EQ(Take("DrawIndexed"), (Calls{"DrawIndexed 0 @0 stride 0 indices I0 from 18 triangles 1"}));
}

TEST_F(GeometryFixture, RecordsStreamTheirBytesIntoTheBuffers)
{
    struct Case
    {
        const char* name;
        GeometrySource source;
        Calls writes;
        std::vector<uint32_t> triangleCounts;
    };
    // Each case starts where the one before left the blocks.
    const Case cases[] = {
        {"mask 7, 100 vertices, 50 triangles",
         {0x07, 100, {Triangles(50, 100)}},
         {"WriteBuffer V0 @0 3200", "WriteBuffer I0 @0 300"},
         {50}},
        {"no lists", {0x1F, 2, {}}, {"WriteBuffer V0 @3200 88"}, {}},
        {"t = 0", {0x01, 3, {{}}}, {"WriteBuffer V0 @3288 36"}, {0}},
        {"mask 0", {0x00, 5, {{0, 1, 4}}}, {"WriteBuffer I0 @300 6"}, {1}},
    };
    TestGeometryLoader loader(context);
    uint64_t id = 1;
    for (const Case& c : cases)
    {
        // Leaves the log with this record's writes alone, so each case can list its own.
        backend->Calls().clear();
        const Bytes record = c.source.Build();
        loader.Record(record, 0, id);
        EXPECT_EQ(Take("WriteBuffer"), c.writes) << c.name;
        Geometry* geometry = GetGeometryManager()->Find(scope, id, 0).Get<Geometry>();
        ASSERT_NE(geometry, nullptr) << c.name;
        EXPECT_EQ(geometry->GetVertexData().GetAttributeMask(), c.source.mask) << c.name;
        EXPECT_EQ(geometry->GetVertexData().GetVertexCount(), c.source.vertexCount) << c.name;
        // The z of the maximum is the last float of the box, so a box read out of step would show
        // here.
        EXPECT_EQ(geometry->GetBoundingBox().GetMax().z, 3.0f) << c.name;
        std::vector<uint32_t> counts;
        for (TriangleList* list : geometry->GetTriangleLists())
        {
            counts.push_back(list->GetTriangleCount());
        }
        EXPECT_EQ(counts, c.triangleCounts) << c.name;
        ++id;
    }
    // The first record's bytes as the GPU holds them.
    const Bytes vertexBytes = cases[0].source.VertexBytes();
    StaticBufferPool* pool = StaticBufferPool::Find();
    const std::vector<uint8_t>& gpu = backend->buffers[pool->GetVertexBlocks()[0]->buffer];
    // The block is far larger than the record; the comparison covers the record's 3200 bytes,
    // which lie at its start.
    EXPECT_TRUE(std::equal(vertexBytes.begin(), vertexBytes.end(), gpu.begin()));
    const std::vector<uint8_t>& gpuIndices = backend->buffers[pool->GetIndexBlocks()[0]->buffer];
    // Byte 298 is the low byte of index 149, whose value is 149 % 100 = 49.
    EXPECT_EQ(gpuIndices[2 * 149], 49u); // the last index of 50 triangles over 100 vertices
}

TEST_F(GeometryFixture, TheFirstHandleIsReleasedWhenTheSecondRecordStarts)
{
    TestGeometryLoader loader(context);
    loader.Record(GeometrySource{0x01, 3, {Triangles(1, 3)}}.Build(), 0, HashText("a"));
    ResourceHandle a = GetGeometryManager()->Find(scope, HashText("a"), 0);
    EXPECT_EQ(a.GetEntry()->GetRefCount(), 3u); // the group, the loader, this test
    loader.Record(GeometrySource{0x01, 3, {Triangles(1, 3)}}.Build(), 0, HashText("b"));
    ResourceHandle b = GetGeometryManager()->Find(scope, HashText("b"), 0);
    // The loader holds one handle at a time. Starting b lets a go, which drops from three
    // references to two, while b now has the three that a had.
    EXPECT_EQ(a.GetEntry()->GetRefCount(), 2u);
    EXPECT_EQ(b.GetEntry()->GetRefCount(), 3u);
}

// Loads real package files through LoadPackage, where the other fixture hands records to the
// loader directly. It also covers finding the loader for the section and the loader's release at
// the end.
class GeometryPackage : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        CreateGeometryAndTextureManagers();
        RenderDeviceSettings settings;
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
    }
    void TearDown() override
    {
        // The scope and its geometry go before the device that holds their buffers, and the
        // pointer is cleared so that the base class does not meet a deleted scope.
        delete m_scope;
        m_scope = nullptr;
        device->ReleaseResourceManagers();
        delete device;
        DestroyGeometryAndTextureManagers();
        PackageFixture::TearDown();
    }
    void LoadWithDevice(const std::string& path)
    {
        m_scope = ResourceScope::Create(HashText("Game"));
        // The pump runs until the count differs from this value. The check after it then shows
        // that the callback came exactly once.
        int before = m_completions;
        LoadPackage(m_scope, path.c_str(), MakeDelegate(this, &GeometryPackage::OnLoaded), device);
        PumpFileSystemUntil([&] { return m_completions != before; },
                            [&]
                            {
                                // The flag is up just while the update runs, so code called from
                                // it can tell that it is inside one.
                                g_insideFileSystemUpdate = true;
                                FileSystem::Update();
                                g_insideFileSystemUpdate = false;
                            });
        ASSERT_EQ(m_completions, before + 1);
    }
    void OnLoaded() { ++m_completions; }
    RecordingGlBackend* backend = nullptr;
    RenderDevice* device = nullptr;
};

TEST_F(GeometryPackage, TwoRecordsOfOneSectionLoadThroughTheRegisteredLoader)
{
    // Both records share one group, which the test does not create itself. The empty second list
    // of b must still count as a list.
    const Bytes package = BuildPackage({{5,
                                         {{HashText("Tiles"), HashText("a"), GeometrySource{0x07, 100, {Triangles(50, 100)}}.Build()},
                                          {HashText("Tiles"), HashText("b"), GeometrySource{0x01, 3, {Triangles(1, 3), {}}}.Build()}}}});
    LoadWithDevice(Write(package));
    ResourceHandle a = GetGeometryManager()->Find(m_scope, HashText("a"), HashText("Tiles"));
    ResourceHandle b = GetGeometryManager()->Find(m_scope, HashText("b"), HashText("Tiles"));
    ASSERT_TRUE(a.IsLoaded());
    EXPECT_EQ(a.Get<Geometry>()->GetTriangleLists().Size(), 1u);
    ASSERT_TRUE(b.IsLoaded());
    EXPECT_EQ(b.Get<Geometry>()->GetTriangleLists().Size(), 2u);
    EXPECT_EQ(a.GetEntry()->GetRefCount(), 2u); // the group and this test: the loader let go
}

// The fatal error ends the child; what it prints says whether anything reached the GPU.
RecordingGlBackend* g_childBackend = nullptr;
// A plain function pointer cannot carry the fixture, so the back end comes through the global. The
// handler must not return, as loading would otherwise go on with a damaged record.
[[noreturn]] void ExitCountingWrites(int code, const char* text)
{
    size_t buffers = 0;
    for (const std::string& call : g_childBackend->Calls())
    {
        // The condition covers both comparisons, since || binds tighter than ?:, so a call adds
        // one at most.
        buffers += call.rfind("WriteBuffer", 0) == 0 || call.rfind("CreateBuffer", 0) == 0 ? 1 : 0;
    }
    std::fprintf(stderr, "fatal %d: %s [buffer calls %zu]\n", code, text, buffers);
    // _Exit skips destructors, exit handlers and the flushing of streams, so the text is flushed
    // before it.
    std::fflush(stderr);
    std::_Exit(code);
}

TEST_F(GeometryFixture, DamagedRecordsEndInTheNamedFatalErrorBeforeTheGpuSeesThem)
{
    struct Case
    {
        const char* name;
        GeometrySource source;
        const char* message;
    };
    // 0x47 is the valid mask 0x07 with 0x40 added, the lowest bit not allowed.
    GeometrySource bigMask{0x47, 3, {Triangles(1, 3)}};
    GeometrySource shortVertices{0x07, 100, {}};
    shortVertices.cut = 1;
    GeometrySource shortIndices{0x07, 3, {Triangles(2, 3)}};
    // Half of the last index is missing, while the vertices are whole.
    shortIndices.cut = 1;
    GeometrySource listCount{0x07, 3, {Triangles(2, 3)}};
    // Two lists are announced and one is present, so the data ends where the second list's count
    // should be.
    listCount.listCountOverride = 2;
    // With no vertices and no lists the record is the 44-byte header alone, so cutting one byte
    // damages the header itself.
    GeometrySource header{0x07, 0, {}};
    header.cut = 1;
    const Case cases[] = {
        {"mask from 0x40", bigMask, "attribute mask has bits"},
        {"vertices short", shortVertices, "vertices run past"},
        {"indices short", shortIndices, "triangle lists run past"},
        {"more lists than bytes", listCount, "triangle lists run past"},
        {"header short", header, "header runs past"},
        {"index at the vertex count", {0x07, 3, {{0, 1, 3}}}, "index beyond its vertices"},
    };
    for (const Case& c : cases)
    {
        const Bytes record = c.source.Build();
        // The text is a regular expression, hence the escaped brackets. Its last part demands that
        // no buffer was created or written before the error.
        const std::string expected = std::string("fatal 1: Damaged resource file: test.pkg. Geometry record 0 \\(id ") +
                                     std::to_string(HashText("bad")) + ", group 0\\): .*" + c.message +
                                     ".*\\[buffer calls 0\\]";
        // The statement runs in a child process, so the handler and the global set there do not
        // reach later cases. A record that loads without an error ends the child with status 0,
        // which fails the expected status 1.
        EXPECT_EXIT(
            {
                g_childBackend = backend;
                SetFatalErrorHandler(&ExitCountingWrites);
                TestGeometryLoader loader(context);
                loader.Record(record, 0, HashText("bad"));
                std::fprintf(stderr, "no fatal error\n");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(1), expected)
            << c.name;
    }
}
} // namespace
