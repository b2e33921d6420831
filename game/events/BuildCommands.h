/*
 * Carries purchase requests as plain data: small integer ids and, for soldiers and shells, a
 * quantity. A command is filled through its constructor or its setters, then asked for the
 * matching GameAction through CreateAction, so the data stays apart from the code that carries it
 * out. GetClassDescriptor forwards to the static Descriptor, which lets code holding only a
 * GameEvent reference reach the concrete type's descriptor. The setters store what they are given,
 * so code that reads an id can't assume that it names an existing player or tile.
 */
#pragma once
// Commands that build structures and buy soldiers, shells and carriers.

#include "events/GameEvent.h"

#include <cstdint>

class BuildBarrackCommand : public GameEvent
{
public:
    // The default ids of 0 can also be real indices, so a command built without arguments does not
    // read as empty; set both ids before it is used.
    BuildBarrackCommand(int32_t playerId = 0, int32_t tileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }

private:
    int32_t m_playerId;
    int32_t m_tileId;
};

class BuildCannonCommand : public GameEvent
{
public:
    BuildCannonCommand(int32_t playerId = 0, int32_t tileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }

private:
    int32_t m_playerId;
    int32_t m_tileId;
};

class BuildHarvesterCommand : public GameEvent
{
public:
    BuildHarvesterCommand(int32_t playerId = 0, int32_t tileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }

private:
    int32_t m_playerId;
    int32_t m_tileId;
};

class BuildShellsCommand : public GameEvent
{
public:
    // The tile comes first here and there is no player: (3, 5) means tile 3 and number 5, while
    // the same pair given to BuildCannonCommand means player 3 and tile 5. Both are int32_t, so
    // the compiler can't catch a swap.
    BuildShellsCommand(int32_t tileId = 0, int32_t number = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t value) { m_number = value; }

private:
    int32_t m_tileId;
    int32_t m_number;
};

class BuildSoldiersCommand : public GameEvent
{
public:
    BuildSoldiersCommand(int32_t playerId = 0, int32_t tileId = 0, int32_t number = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }
    int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t value) { m_number = value; }

private:
    int32_t m_playerId;
    int32_t m_tileId;
    int32_t m_number;
};

class BuildTaxiCommand : public GameEvent
{
public:
    // The explicit keyword keeps a bare integer from turning silently into a command. No tile is
    // stored, so the action has to get one elsewhere if it needs it.
    explicit BuildTaxiCommand(int32_t playerId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }

private:
    int32_t m_playerId;
};
