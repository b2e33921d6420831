// Member data as another machine could send it: a join request, a slot list to the host and one to a
// member, and a room's member list. Whatever is refused leaves the host's set-up as it was; whatever
// is taken leaves every seat holding its own member and the characters distinct.
#include "lobby/RoomSeats.h"

#include "online/GameSetup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
class SilentLink : public SeatLink
{
public:
    void SendMemberData(const Vector<uint8_t>&, bool) override {}
    void PublishRoomSetup(const Vector<uint8_t>&, const Vector<RoomSearchEntry>&) override {}
    void SendSlotData(uint64_t, const Vector<uint8_t>&) override {}
    SkillRatings GetLocalSkillRatings() const override { return SkillRatings(); }
    WideString GetLocalPlayerName() const override { return WideString(); }
};

Vector<uint8_t> Bytes(const GameSetup& setup)
{
    Vector<uint8_t> bytes;
    WriteGameSetup(setup, bytes, 3);
    return bytes;
}

bool Same(const Vector<uint8_t>& a, const Vector<uint8_t>& b)
{
    if (a.Size() != b.Size())
    {
        return false;
    }
    for (size_t i = 0; i < a.Size(); ++i)
    {
        if (a[i] != b[i])
        {
            return false;
        }
    }
    return true;
}

void CheckDistinctCharacters(const GameSetup& setup)
{
    for (uint32_t i = 0; i < GameSetup::kNumSlots; ++i)
    {
        for (uint32_t j = i + 1; j < GameSetup::kNumSlots; ++j)
        {
            const GameSetupSlot& a = setup.GetSlot(i);
            const GameSetupSlot& b = setup.GetSlot(j);
            if (a.HasPlayer() && b.HasPlayer() && a.GetPlayer()->GetDetails().GetCharacter() != 0 &&
                a.GetPlayer()->GetDetails().GetCharacter() == b.GetPlayer()->GetDetails().GetCharacter())
            {
                std::abort();
            }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilentLink link;
    GameSetup host;
    host.SetGameType(size > 0 ? data[0] & 1 : 0);
    host.SetSlot(0, CreateOccupiedSlot(0, 1, WideString(), 26));
    host.GetSlot(0).GetPlayer()->SetSteamId(1);
    // A ranked room's host has ratings, as the queue and the room screen make it.
    if (host.GetGameType() == 1)
    {
        host.GetSlot(0).GetPlayer()->SetRatings(SkillRatings());
    }
    for (uint32_t s = 1; s < GameSetup::kNumSlots; ++s)
    {
        host.SetSlot(s, SharedPtr<GameSetupSlot>(new GameSetupSlot(static_cast<int32_t>(s), kSlotPublicOnline)));
    }

    // The same bytes as a join request from member 2, then as its seat change.
    ByteReader request(data, size);
    bool accepted = true;
    int32_t seat = -1;
    AssignSlotToJoiningMember(true, link, 2, WideString(), request, accepted, host, seat);
    CheckDistinctCharacters(host);
    const Vector<uint8_t> before = Bytes(host);
    ByteReader change(data, size);
    accepted = true;
    ApplyReceivedSlotData(host, link, true, 0, 2, change, accepted);
    if (!accepted && !Same(before, Bytes(host)))
    {
        std::abort();
    }
    CheckDistinctCharacters(host);
    if (host.GetSlot(0).GetPlayer()->GetSteamId() != 1)
    {
        std::abort();
    }

    // A member copying them, and entering a room whose members sent them.
    GameSetup member;
    ByteReader copy(data, size);
    ApplyRemoteSlots(member, 1, copy);
    Vector<uint8_t> memberData;
    for (size_t i = 0; i < size; ++i)
    {
        memberData.PushBack(data[i]);
    }
    Vector<SharedPtr<RoomMember>> members;
    members.PushBack(SharedPtr<RoomMember>(new RoomMember(1, WideString(), memberData)));
    GameSetupHolder holder;
    int32_t local = -1;
    ByteReader roomData(data, size);
    BuildRoomSetupFromData(2, roomData, members, holder, local);
    if (local < -1 || local >= static_cast<int32_t>(GameSetup::kNumSlots))
    {
        std::abort();
    }
    return 0;
}
