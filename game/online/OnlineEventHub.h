#pragma once
// What the online services tell a running match, one signal per hub event:
//   0 notice code (5 and 10 the connection to the room is lost, 6 the room is closed),
//   5 a member (by network id) left the room,
//   8 slot data received from a member,
//   9 a game message from a member: message value, the bytes after it, the sender's network id,
//  13 the room has a new owner (network id).

#include "Core/ByteReader.h"
#include "Core/Signal.h"

#include <cstdint>

class GameSetupSlot;

class OnlineEventHub
{
public:
    using NoticeListener = SignalListener<int32_t>;
    using MemberListener = SignalListener<uint64_t>;
    using GameMessageListener = SignalListener<uint32_t, ByteReader&, uint64_t>;
    using SlotDataListener = SignalListener<const GameSetupSlot&>;

    void ConnectNotice(const NoticeListener& listener) { m_notice.Connect(listener); }
    void DisconnectNotice(const NoticeListener& listener) { m_notice.Disconnect(listener); }
    void ConnectMemberLeft(const MemberListener& listener) { m_memberLeft.Connect(listener); }
    void DisconnectMemberLeft(const MemberListener& listener) { m_memberLeft.Disconnect(listener); }
    void ConnectGameMessage(const GameMessageListener& listener) { m_gameMessage.Connect(listener); }
    void DisconnectGameMessage(const GameMessageListener& listener) { m_gameMessage.Disconnect(listener); }
    void ConnectOwnerChanged(const MemberListener& listener) { m_ownerChanged.Connect(listener); }
    void DisconnectOwnerChanged(const MemberListener& listener) { m_ownerChanged.Disconnect(listener); }
    void ConnectSlotData(const SlotDataListener& listener) { m_slotData.Connect(listener); }
    void DisconnectSlotData(const SlotDataListener& listener) { m_slotData.Disconnect(listener); }

    void PostNotice(int32_t code) { m_notice.Emit(code); }
    void PostMemberLeft(uint64_t member) { m_memberLeft.Emit(member); }
    void PostGameMessage(uint32_t value, ByteReader& reader, uint64_t sender)
    {
        m_gameMessage.Emit(value, reader, sender);
    }
    void PostOwnerChanged(uint64_t owner) { m_ownerChanged.Emit(owner); }
    void PostSlotData(const GameSetupSlot& slot) { m_slotData.Emit(slot); }

    uint32_t GetNumListeners() const
    {
        return static_cast<uint32_t>(m_notice.GetListeners().Size() + m_memberLeft.GetListeners().Size() +
                                     m_gameMessage.GetListeners().Size() +
                                     m_ownerChanged.GetListeners().Size() + m_slotData.GetListeners().Size());
    }

private:
    Signal<int32_t> m_notice;
    Signal<uint64_t> m_memberLeft;
    Signal<uint32_t, ByteReader&, uint64_t> m_gameMessage;
    Signal<uint64_t> m_ownerChanged;
    Signal<const GameSetupSlot&> m_slotData;
};
