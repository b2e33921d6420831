// Writing and reading the blob of a command-sized object (three 32-bit properties, as a build
// command travels) and of a record with a list of 64 integers.

#include <benchmark/benchmark.h>

#include "Core/ByteBuffer.h"
#include "Core/ByteReader.h"
#include "Core/PropertyBlob.h"
#include "Core/PropertyRegistrar.h"

namespace
{
// Times PropertyBlob::Write and PropertyBlob::Read over a small reflected object with three
// integers and one list. Both benchmarks call Register before they touch a blob, then fill the
// list with as many numbers as their argument says. ReadBlob writes its blob once, ahead of the
// timed loop, and decodes it again in each iteration.
class Command : public ReflectedObject
{
public:
    static TypeDescriptor& Descriptor()
    {
        static TypeDescriptor descriptor(&ReflectedObject::Descriptor(), nullptr);
        return descriptor;
    }
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    int32_t GetType() const { return type; }
    void SetType(int32_t v) { type = v; }
    int32_t GetPlayer() const { return player; }
    void SetPlayer(int32_t v) { player = v; }
    int32_t GetTile() const { return tile; }
    void SetTile(int32_t v) { tile = v; }
    int32_t type = 6, player = 1, tile = 17;
    Vector<int32_t> values;
};

void Register()
{
    // The static runs the registration once, though both benchmarks call this and the library may
    // enter each of them several times.
    static const bool done = [] {
        PropertyRegistrar<Command>()
            .Value("event_type", &Command::GetType, &Command::SetType)
            .Value("player_id", &Command::GetPlayer, &Command::SetPlayer)
            .Value("tile_id", &Command::GetTile, &Command::SetTile)
            .List("values", &Command::values);
        return true;
    }();
    (void)done;
}

void WriteBlob(benchmark::State& state)
{
    Register();
    Command command;
    for (int64_t i = 0; i < state.range(0); ++i)
        command.values.PushBack(static_cast<int32_t>(i));
    for (auto _ : state)
    {
        // A new buffer each time, so its allocation and growth are part of the measured cost.
        ByteBuffer buffer;
        PropertyBlob::Write(&command, buffer);
        benchmark::DoNotOptimize(buffer.GetData());
    }
}
BENCHMARK(WriteBlob)->Arg(0)->Arg(64);

void ReadBlob(benchmark::State& state)
{
    Register();
    Command source;
    for (int64_t i = 0; i < state.range(0); ++i)
        source.values.PushBack(static_cast<int32_t>(i));
    ByteBuffer buffer;
    PropertyBlob::Write(&source, buffer);
    for (auto _ : state)
    {
        // A fresh target starts with an empty list, so no iteration reuses storage from the one
        // before.
        Command target;
        ByteReader reader(buffer.GetData(), buffer.GetSize());
        benchmark::DoNotOptimize(PropertyBlob::Read(reader, &target));
    }
}
BENCHMARK(ReadBlob)->Arg(0)->Arg(64);
} // namespace

BENCHMARK_MAIN();
