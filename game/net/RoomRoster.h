#pragma once
// What the room endpoints need of the lobby: its members, owner and local member, its published
// data, and word of members arriving and leaving. The online services implement it over the lobby.

#include "Core/Signal.h"
#include "Core/Vector.h"
#include "Core/WideString.h"

#include <cstdint>
#include <string>
#include <utility>

struct RosterMember
{
    uint64_t id = 0;
    WideString name;
};

class RoomRoster
{
public:
    using MemberListener = SignalListener<const RosterMember&>;

    virtual ~RoomRoster() = default;
    virtual bool HasMember(uint64_t id) const = 0;
    virtual RosterMember GetOwner() const = 0;
    virtual RosterMember FindLocalMember() const = 0;
    // The room data text of the lobby, and its searchable keys.
    virtual void SetRoomDataBytes(const Vector<uint8_t>& bytes) = 0;
    virtual void SetRoomKeys(const Vector<std::pair<std::string, std::string>>& keys) = 0;
    // The owner puts a member out of the lobby itself, so that it holds no place and hears nothing more.
    virtual void RemoveFromRoom(uint64_t id) = 0;
    // The lobby's match draw (Platform/LobbyCore.h) as its text; empty where the lobbies draw none.
    virtual std::string GetMatchDraw() const { return std::string(); }
    virtual void ConnectMemberJoined(const MemberListener& listener) = 0;
    virtual void DisconnectMemberJoined(const MemberListener& listener) = 0;
    virtual void ConnectMemberLeft(const MemberListener& listener) = 0;
    virtual void DisconnectMemberLeft(const MemberListener& listener) = 0;
};
