#pragma once
// Base of every player command and board event: a small reflected object with a numeric type id.

#include "Core/ReflectedObject.h"

#include <cstdint>

class GameAction;

class GameEvent : public ReflectedObject
{
public:
    explicit GameEvent(uint32_t typeId) : m_eventType(typeId) {}
    ~GameEvent() override;
    GameEvent(const GameEvent&) = delete;
    GameEvent& operator=(const GameEvent&) = delete;

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    // A new action that plays this event, owned by the caller; the event must outlive it.
    virtual GameAction* CreateAction() = 0;

    // Nameless, below the root descriptor; holds "event_type".
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    uint32_t GetEventType() const { return m_eventType; }
    // The reflected "event_type" is a signed 32-bit property.
    int32_t GetEventTypeValue() const { return static_cast<int32_t>(m_eventType); }
    void SetEventTypeValue(int32_t value) { m_eventType = static_cast<uint32_t>(value); }

private:
    uint32_t m_eventType;
};
