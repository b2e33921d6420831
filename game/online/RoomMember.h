#pragma once
// One member of a game room as the room's member list gives it: id, name and the member data (its
// slot list or join request).

#include "Core/ByteReader.h"
#include "Core/Vector.h"
#include "Core/WideString.h"

#include <cstdint>

class RoomMember
{
public:
    RoomMember(uint64_t id, const WideString& name, const Vector<uint8_t>& data)
        : m_id(id), m_name(name), m_data(data)
    {
    }

    uint64_t GetNetworkId() const { return m_id; }
    const WideString& GetName() const { return m_name; }
    const Vector<uint8_t>& GetData() const { return m_data; }
    // A bounded reader over the data; an empty one when the member has none.
    ByteReader GetDataReader() const { return ByteReader(m_data.Begin(), m_data.Size()); }

private:
    uint64_t m_id;
    WideString m_name;
    Vector<uint8_t> m_data;
};
