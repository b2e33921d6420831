// The published set-up text of a lobby found by a search, as any program could have written it.
// A text that decodes must encode back to itself.
#include "lobby/GameRoomManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Vector<uint8_t> bytes;
    if (DecodeRoomDataText(text, bytes) && EncodeRoomDataText(bytes.Begin(), bytes.Size()) != text)
    {
        std::abort();
    }
    return 0;
}
