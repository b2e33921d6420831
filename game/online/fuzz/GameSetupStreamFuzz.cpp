// The set-up as lobby data, room data and match start carry it: the first byte picks the mode.
#include "online/fuzz/SetupFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace setupfuzz;
    if (size < 1)
    {
        return 0;
    }
    const int32_t mode = data[0] % 4;
    GameSetup setup;
    FillSetup(setup);
    const Vector<uint8_t> before = SetupBytes(setup);
    ByteReader reader(data + 1, size - 1);
    if (!setup.Read(reader, mode))
    {
        Check(reader.HasFailed() && SameBytes(SetupBytes(setup), before));
        return 0;
    }
    Vector<uint8_t> written;
    WriteGameSetup(setup, written, mode);
    GameSetup again;
    ByteReader back(written.Begin(), written.Size());
    Check(again.Read(back, mode) && back.AtEnd());
    Vector<uint8_t> rewritten;
    WriteGameSetup(again, rewritten, mode);
    Check(SameBytes(written, rewritten));
    return 0;
}
