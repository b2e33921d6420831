// Arbitrary room traffic through the recorder, as the service sees it relayed: the start of a
// ranked match, members' messages, the host's copies and departures. The recording stays within its
// limit, and a record made from it reads back whole.
// Input: packets, each a sender byte (0 the host, 1 and 2 members), a 16-bit little-endian length
// and that many bytes of the plain datagram (the last one cut short); the harness frames, checks
// and scrambles each as a peer's stack does. A sender byte with its top bit set sends the bytes as
// they are, unframed.
#include "LobbyService/MatchRecorder.h"

#include "net/SteamDatagramConnection.h"

#include "Core/ByteScrambler.h"
#include "Core/Crc32Trailer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kFuzzKey = 0x0123456789ABCDEFull;
constexpr size_t kFuzzRoomBytes = 4096;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MatchRecorder recorder(kFuzzKey, kFuzzRoomBytes);
    size_t at = 0;
    while (at + 3 <= size)
    {
        const uint8_t sender = data[at];
        size_t length = static_cast<size_t>(data[at + 1]) | static_cast<size_t>(data[at + 2]) << 8;
        at += 3;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> packet;
        if ((sender & 0x80) != 0)
        {
            packet.assign(data + at, data + at + length);
        }
        else
        {
            for (uint32_t i = 0; i < SteamDatagramConnection::kTypeSize; ++i)
                packet.push_back(static_cast<uint8_t>(SteamDatagramConnection::kDataPacket >> (8 * i)));
            const DataBlock scrambled =
                ByteScrambler::FromKey(kFuzzKey).Scramble(AppendCrc32(data + at, static_cast<uint32_t>(length)));
            packet.insert(packet.end(), scrambled.GetData(), scrambled.GetData() + scrambled.GetSize());
        }
        at += length;
        recorder.Observe(1, 1, 1 + (sender & 0x7F) % 3, packet.data(), packet.size());
        const MatchRecording* recording = recorder.Find(1);
        if (recording != nullptr && recording->bytes > kFuzzRoomBytes)
            __builtin_trap();
    }
    // A record made from whatever was kept reads back as it was written.
    if (const MatchRecording* recording = recorder.Find(1))
    {
        ReplayRecord record;
        std::string error;
        if (MakeReplayRecord(*recording, 1, record, error))
        {
            std::vector<uint8_t> bytes;
            ReplayRecord read;
            if (!WriteReplayRecord(record, bytes, error) || !ReadReplayRecord(bytes.data(), bytes.size(), read, error) ||
                !(read == record))
                __builtin_trap();
        }
    }
    return 0;
}
