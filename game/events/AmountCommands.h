/*
 * Holds requests as plain data: a player, a signed amount and two flags, with a getter and a
 * setter for each value. The three classes are independent of each other and share only the
 * GameEvent base. A command can be built complete, or built with defaults and filled in through
 * the setters before CreateAction turns it into an action.
 */
#pragma once
// Commands that set how many soldiers or shells the next move or purchase takes.

#include "events/GameEvent.h"

#include <cstdint>

class SetUnitsToMoveCommand : public GameEvent
{
public:
    // All parameters have defaults, so this is also the default constructor: player 0, amount 0
    // and both flags false. Player 0 is an ordinary index to the player look-up, so a command left
    // at its defaults doesn't count as having no player.
    SetUnitsToMoveCommand(int32_t playerId = 0, int32_t numSoldiersToMove = 0, bool singleUnitMove = false,
                          bool mustPlaySound = false);

    // Reaches the static Descriptor through a virtual call, so code holding only a GameEvent
    // reference gets the descriptor of the actual command class.
    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetNumSoldiersToMove() const { return m_numSoldiersToMove; }
    void SetNumSoldiersToMove(int32_t value) { m_numSoldiersToMove = value; }
    bool GetSingleUnitMove() const { return m_singleUnitMove; }
    void SetSingleUnitMove(bool value) { m_singleUnitMove = value; }
    bool GetMustPlaySound() const { return m_mustPlaySound; }
    void SetMustPlaySound(bool value) { m_mustPlaySound = value; }

private:
    // These fields have no in-class initialisers: the constructor's initialiser list gives them
    // their first values, so a new field has to be added there too.
    int32_t m_playerId;
    int32_t m_numSoldiersToMove;
    bool m_singleUnitMove;
    bool m_mustPlaySound;
};

class SetSoldiersToBuildCommand : public GameEvent
{
public:
    SetSoldiersToBuildCommand(int32_t playerId = 0, int32_t numSoldiersToBuild = 0,
                              bool singleUnitBuild = false, bool mustPlaySound = false);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    // Static and not called by the constructor, so it has to be run separately before the
    // properties can be found by name.
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetNumSoldiersToBuild() const { return m_numSoldiersToBuild; }
    void SetNumSoldiersToBuild(int32_t value) { m_numSoldiersToBuild = value; }
    bool GetSingleUnitBuild() const { return m_singleUnitBuild; }
    void SetSingleUnitBuild(bool value) { m_singleUnitBuild = value; }
    bool GetMustPlaySound() const { return m_mustPlaySound; }
    void SetMustPlaySound(bool value) { m_mustPlaySound = value; }

private:
    int32_t m_playerId;
    int32_t m_numSoldiersToBuild;
    bool m_singleUnitBuild;
    bool m_mustPlaySound;
};

class SetShellsToBuildCommand : public GameEvent
{
public:
    SetShellsToBuildCommand(int32_t playerId = 0, int32_t numShellsToBuild = 0, bool singleShellBuild = false,
                            bool mustPlaySound = false);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetNumShellsToBuild() const { return m_numShellsToBuild; }
    void SetNumShellsToBuild(int32_t value) { m_numShellsToBuild = value; }
    bool GetSingleShellBuild() const { return m_singleShellBuild; }
    void SetSingleShellBuild(bool value) { m_singleShellBuild = value; }
    bool GetMustPlaySound() const { return m_mustPlaySound; }
    void SetMustPlaySound(bool value) { m_mustPlaySound = value; }

private:
    int32_t m_playerId;
    int32_t m_numShellsToBuild;
    bool m_singleShellBuild;
    bool m_mustPlaySound;
};
