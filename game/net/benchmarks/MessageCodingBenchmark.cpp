// Encoding and decoding of the 20-byte sequenced game message (number 1, a one-byte payload) with
// the fourteen room types registered, as every peer's registry does per message.
#include "net/MessageRouter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// Gives the registry the connection it needs while doing no work of its own, so the timings hold
// only the coding.
class IdleConnection final : public DatagramConnection
{
public:
    uint32_t GetHeaderOverhead() const override { return 0; }
    bool IsReliable() const override { return true; }
    bool IsConnected() override { return true; }
    void Send(const DatagramBuffer&) override {}
    OwnedPtr<DatagramBuffer> Receive() override { return OwnedPtr<DatagramBuffer>(); }
    void RegisterStatistics(NetworkStatisticList&) override {}
};

Vector<uint8_t> OneBytePayload()
{
    Vector<uint8_t> payload;
    payload.PushBack(0xAB);
    return payload;
}

void EncodeSequencedMessage(benchmark::State& state)
{
    const SharedPtr<DatagramConnection> connection(new IdleConnection());
    const MessageRouter router(OwnedPtr<MessageRegistry>(new MessageRegistry(connection)));
    const SequencedGameMessage message(1, 0x0000000300000005ull, 0, OneBytePayload());
    for (auto _ : state)
    {
        // A new writer for each pass, so every message is encoded from the start of an empty
        // buffer; its set-up is part of the time.
        BitWriter writer;
        router.GetRegistry().Encode(message, writer);
        // Index 19 is the last byte of the 20-byte message; using it keeps the optimizer from
        // dropping the encoding.
        benchmark::DoNotOptimize(writer.GetData()[19]);
    }
}
BENCHMARK(EncodeSequencedMessage);

void DecodeSequencedMessage(benchmark::State& state)
{
    const SharedPtr<DatagramConnection> connection(new IdleConnection());
    const MessageRouter router(OwnedPtr<MessageRegistry>(new MessageRegistry(connection)));
    // Fixed bytes rather than the output of Encode, so this benchmark does not depend on the
    // encoder.
    const uint8_t datagram[] = {0x1A, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x30, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0xB0, 0x0A};
    for (auto _ : state)
    {
        // The reader takes its length in bits: 20 bytes are 160. A new one each pass starts again
        // at the first bit.
        BitReader reader(datagram, sizeof datagram * 8);
        // The message is released at the end of each pass, so the time includes creating and
        // freeing it.
        const OwnedPtr<NetMessage> message = router.GetRegistry().Decode(reader);
        benchmark::DoNotOptimize(message.Get());
    }
}
BENCHMARK(DecodeSequencedMessage);
} // namespace

BENCHMARK_MAIN();
