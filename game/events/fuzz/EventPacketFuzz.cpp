// Feeds arbitrary bytes to the event packet decoder: it must never crash, and whatever it accepts must
// write back to a packet that decodes to the same bytes again.

#include "Core/ByteBuffer.h"
#include "events/EventPacket.h"
#include "events/GameCommandFactory.h"
#include "events/GameEvent.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint64_t kSender = 7;

EventPacketRules MakeRules()
{
    EventPacketRules rules;
    rules.numSchedulers = 4;
    rules.numTiles = 121;
    rules.maxSoldiers = 16;
    rules.maxShells = 5;
    for (uint64_t& sender : rules.slotSenders)
    {
        sender = kSender;
    }
    return rules;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterCommandTypes();
    // The decoder's diagnostic lines would drown the fuzzer's own output.
    SetEventDiagnosticSink(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const EventPacketRules rules = MakeRules();
    uint32_t slot = 0;
    SharedPtr<GameEvent> event;
    if (DecodeEventPacket(data, size, kSender, rules, slot, event) != EventPacketVerdict::Accepted)
    {
        return 0;
    }
    ByteBuffer first;
    WriteEventPacket(slot, *event, first);
    uint32_t slotAgain = 0;
    SharedPtr<GameEvent> again;
    if (DecodeEventPacket(first.GetData(), first.GetSize(), kSender, rules, slotAgain, again) !=
        EventPacketVerdict::Accepted)
    {
        std::abort();
    }
    ByteBuffer second;
    WriteEventPacket(slotAgain, *again, second);
    if (first.GetSize() != second.GetSize() ||
        std::memcmp(first.GetData(), second.GetData(), first.GetSize()) != 0)
    {
        std::abort();
    }
    return 0;
}
