/*
 * Declares three events that carry a request as a few ids or a flag and can each produce a
 * GameAction for it. Code holding only a GameEvent reaches the right action and type descriptor
 * through the virtual overrides, while the static members serve callers that have no instance.
 */
#pragma once
// Commands that fire, harvest and move.

#include "events/GameEvent.h"

#include <cstdint>

class FireShellCommand : public GameEvent
{
public:
    // With no arguments all three ids are 0, a plain starting value that the setters can replace;
    // nothing here treats 0 as "none".
    FireShellCommand(int32_t playerId = 0, int32_t sourceTileId = 0, int32_t targetTileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetSourceTileId() const { return m_sourceTileId; }
    void SetSourceTileId(int32_t value) { m_sourceTileId = value; }
    int32_t GetTargetTileId() const { return m_targetTileId; }
    void SetTargetTileId(int32_t value) { m_targetTileId = value; }

private:
    int32_t m_playerId;
    int32_t m_sourceTileId;
    int32_t m_targetTileId;
};

class ManualHarvestCommand : public GameEvent
{
public:
    // Being explicit, this keeps a bare tile number from converting silently into a command.
    explicit ManualHarvestCommand(int32_t tileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }

private:
    int32_t m_tileId;
};

class MoveUnitsCommand : public GameEvent
{
public:
    // Carries no unit or tile ids, only the player and the taxi choice, which is off unless asked
    // for.
    MoveUnitsCommand(int32_t playerId = 0, bool useTaxi = false);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    bool GetUseTaxi() const { return m_useTaxi; }
    void SetUseTaxi(bool value) { m_useTaxi = value; }

private:
    int32_t m_playerId;
    bool m_useTaxi;
};
