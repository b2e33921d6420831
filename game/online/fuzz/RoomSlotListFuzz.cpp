// A member's slot list, as another member of the room sends it.
#include "online/fuzz/SetupFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace setupfuzz;
    Vector<SharedPtr<GameSetupSlot>> slots;
    // This seat shows whether a refused list replaced the caller's slots.
    slots.PushBack(CreateOccupiedSlot(1, 2, WideString(u"keep"), 26));
    ByteReader reader(data, size);
    if (!ReadRoomSlots(reader, slots))
    {
        Check(reader.HasFailed() && slots.Size() == 1 && slots[0]->GetIndex() == 1);
        return 0;
    }
    Check(slots.Size() <= GameSetup::kNumSlots);
    Vector<uint8_t> written;
    // WriteRoomSlots takes a whole GameSetup, while an accepted list may hold fewer seats, so the
    // record is put together here: one count byte, then each seat in mode 0.
    written.PushBack(static_cast<uint8_t>(slots.Size()));
    for (const SharedPtr<GameSetupSlot>& slot : slots)
    {
        Check(slot->GetIndex() >= 0 && slot->GetIndex() < 4 && slot->GetKind() >= 0 && slot->GetKind() <= 6);
        WriteGameSetupSlot(*slot.Get(), written, 0);
    }
    Vector<SharedPtr<GameSetupSlot>> again;
    ByteReader back(written.Begin(), written.Size());
    Check(ReadRoomSlots(back, again) && back.AtEnd() && again.Size() == slots.Size());
    return 0;
}
