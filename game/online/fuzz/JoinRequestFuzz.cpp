// A join request, as any player who finds the room may send it.
#include "online/fuzz/SetupFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace setupfuzz;
    SharedPtr<GameSetupSlot> slot;
    bool ranked = false;
    ByteReader reader(data, size);
    if (!ReadRoomSlotRequest(reader, slot, ranked))
    {
        // The outputs must still hold their starting values, null and false, after a refusal.
        Check(reader.HasFailed() && slot.Get() == nullptr && !ranked);
        return 0;
    }
    // The seat in a request carries no index, so an accepted one reads as -1.
    Check(slot.Get() != nullptr && slot->GetIndex() == -1);
    Vector<uint8_t> written;
    WriteRoomSlotRequest(*slot.Get(), ranked, written);
    SharedPtr<GameSetupSlot> again;
    bool rankedAgain = false;
    ByteReader back(written.Begin(), written.Size());
    Check(ReadRoomSlotRequest(back, again, rankedAgain) && back.AtEnd() && rankedAgain == ranked);
    Vector<uint8_t> rewritten;
    WriteRoomSlotRequest(*again.Get(), rankedAgain, rewritten);
    // Comparing bytes covers the whole written form without listing the slot's fields.
    Check(SameBytes(written, rewritten));
    return 0;
}
