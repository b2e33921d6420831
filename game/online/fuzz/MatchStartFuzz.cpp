// The match-start message the host sends: set-up, turn order and seed.
#include "online/fuzz/SetupFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace setupfuzz;
    GameSetup setup;
    FillSetup(setup);
    const Vector<uint8_t> before = SetupBytes(setup);
    Vector<int32_t> order;
    // The one-entry order and the seed of 5 are markers that a refused message must leave in
    // place.
    order.PushBack(3);
    uint64_t seed = 5;
    ByteReader reader(data, size);
    if (!ReadMatchStartData(reader, setup, order, seed))
    {
        Check(reader.HasFailed() && SameBytes(SetupBytes(setup), before) && order.Size() == 1 && seed == 5);
        return 0;
    }
    // The turn order indexes the seats of the match.
    bool seen[GameSetup::kNumSlots] = {};
    for (int32_t entry : order)
    {
        // The range test comes before seen[entry] is read, so a bad entry aborts without indexing
        // the array. In range and without repeats, the entries form a permutation of 0 to size -
        // 1.
        Check(entry >= 0 && entry < static_cast<int32_t>(order.Size()) && !seen[entry]);
        seen[entry] = true;
    }
    Vector<uint8_t> written;
    WriteMatchStartData(setup, order, seed, written);
    GameSetup again;
    Vector<int32_t> orderAgain;
    uint64_t seedAgain = 0;
    ByteReader back(written.Begin(), written.Size());
    Check(ReadMatchStartData(back, again, orderAgain, seedAgain) && back.AtEnd() && seedAgain == seed);
    return 0;
}
