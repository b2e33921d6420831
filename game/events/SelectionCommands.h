/*
 * Declares the commands as small value records over GameEvent. They hold ids, numbers and flags
 * but no pointers to players or tiles, so one can be built with defaults and filled in through its
 * setters afterwards. The setters store what they are given; judging it is left to the code that
 * uses the command. GetClassDescriptor returns the same object as the static Descriptor, which
 * lets code holding only a GameEvent reach the description of the real class, and CreateAction
 * then turns the finished command into running work.
 */
#pragma once
// Commands that select, focus and set targets.

#include "events/GameEvent.h"

#include <cstdint>

// Asks to enter cannon mode. The action goes ahead only if the source tile is standing and owned
// by this very player; otherwise it finishes without changing the selection.
class SelectCannonCommand : public GameEvent
{
public:
    // The defaults double as the constructor without arguments, which a factory needs to make an
    // empty command before its fields are known.
    SelectCannonCommand(int32_t playerId = 0, int32_t sourceTileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetSourceTileId() const { return m_sourceTileId; }
    void SetSourceTileId(int32_t value) { m_sourceTileId = value; }

private:
    int32_t m_playerId;
    // Becomes both the source and the first target of the player when the mode starts.
    int32_t m_sourceTileId;
};

// Asks to enter unit mode, under the same conditions on the tile as SelectCannonCommand.
class SelectUnitsCommand : public GameEvent
{
public:
    SelectUnitsCommand(int32_t playerId = 0, int32_t sourceTileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetSourceTileId() const { return m_sourceTileId; }
    void SetSourceTileId(int32_t value) { m_sourceTileId = value; }

private:
    int32_t m_playerId;
    int32_t m_sourceTileId;
};

// Leaves cannon mode: the player's focus, source and target are all cleared, whatever they were.
class DeselectCannonCommand : public GameEvent
{
public:
    // Explicit, so that a bare player number does not turn into a command by accident.
    explicit DeselectCannonCommand(int32_t playerId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }

private:
    int32_t m_playerId;
};

// Leaves unit mode and resets the soldier counts on the player's record along with the tiles.
class DeselectUnitsCommand : public GameEvent
{
public:
    DeselectUnitsCommand(int32_t playerId = 0, bool isMoveAttackCancelled = false);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    bool GetIsMoveAttackCancelled() const { return m_isMoveAttackCancelled; }
    void SetIsMoveAttackCancelled(bool value) { m_isMoveAttackCancelled = value; }

private:
    int32_t m_playerId;
    // Affects only the sound played on leaving the mode, not what is cleared.
    bool m_isMoveAttackCancelled;
};

// Has no fields, so the constructor needs no defaults and there are no properties to register.
class ResetSelectionCommand : public GameEvent
{
public:
    ResetSelectionCommand();

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
};

// Names a player, a tile and a kind of focus on that tile.
class FocusTileCommand : public GameEvent
{
public:
    FocusTileCommand(int32_t playerId = 0, int32_t tileId = 0, int32_t tileFocusType = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }
    int32_t GetTileFocusType() const { return m_tileFocusType; }
    void SetTileFocusType(int32_t value) { m_tileFocusType = value; }

private:
    int32_t m_playerId;
    int32_t m_tileId;
    // The default 0 is not the neutral value: no focus is 5 in the numbering used by the command
    // table.
    int32_t m_tileFocusType;
};

// Sets or clears the target of a cannon shot, depending on the flag. When setting, the focus moves
// to the tile too; when clearing, the focus goes as well.
class SelectCannonTargetCommand : public GameEvent
{
public:
    SelectCannonTargetCommand(int32_t playerId = 0, bool selectTarget = false, int32_t targetTileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTargetTileId() const { return m_targetTileId; }
    void SetTargetTileId(int32_t value) { m_targetTileId = value; }
    bool GetSelectTarget() const { return m_selectTarget; }
    void SetSelectTarget(bool value) { m_selectTarget = value; }

private:
    int32_t m_playerId;
    // Looked at only while m_selectTarget is true; then it must name an existing tile, or the
    // action changes nothing.
    int32_t m_targetTileId;
    bool m_selectTarget;
};

// Same fields as SelectCannonTargetCommand but a separate type id and action, so the two cannot
// stand in for each other.
class SelectMoveTargetCommand : public GameEvent
{
public:
    SelectMoveTargetCommand(int32_t playerId = 0, bool selectTarget = false, int32_t targetTileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTargetTileId() const { return m_targetTileId; }
    void SetTargetTileId(int32_t value) { m_targetTileId = value; }
    bool GetSelectTarget() const { return m_selectTarget; }
    void SetSelectTarget(bool value) { m_selectTarget = value; }

private:
    int32_t m_playerId;
    int32_t m_targetTileId;
    bool m_selectTarget;
};

// Asks for the range display of one tile. It is also posted by the mode actions as their child,
// with the range type of the mode entered.
class ShowRangeInfoCommand : public GameEvent
{
public:
    ShowRangeInfoCommand(int32_t playerId = 0, int32_t tileId = 0, int32_t rangeInfoType = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTileId() const { return m_tileId; }
    void SetTileId(int32_t value) { m_tileId = value; }
    int32_t GetRangeInfoType() const { return m_rangeInfoType; }
    void SetRangeInfoType(int32_t value) { m_rangeInfoType = value; }

private:
    int32_t m_playerId;
    int32_t m_tileId;
    // 1 is the soldier movement range of unit mode and 2 the cannon range. The default 0 is no
    // valid type, so it must be set before anything is shown.
    int32_t m_rangeInfoType;
};

// Sets or clears one tile of the player's selection; the action made for it writes the source
// tile.
class SelectTargetTileCommand : public GameEvent
{
public:
    SelectTargetTileCommand(int32_t playerId = 0, bool selectTarget = false, int32_t targetTileId = 0);

    TypeDescriptor& GetClassDescriptor() const override { return Descriptor(); }
    GameAction* CreateAction() override;
    static TypeDescriptor& Descriptor();
    static void RegisterProperties();

    int32_t GetPlayerId() const { return m_playerId; }
    void SetPlayerId(int32_t value) { m_playerId = value; }
    int32_t GetTargetTileId() const { return m_targetTileId; }
    void SetTargetTileId(int32_t value) { m_targetTileId = value; }
    bool GetSelectTarget() const { return m_selectTarget; }
    void SetSelectTarget(bool value) { m_selectTarget = value; }

private:
    int32_t m_playerId;
    int32_t m_targetTileId;
    // False means clear, so a command built with defaults removes the player's source tile and
    // does not select tile 0.
    bool m_selectTarget;
};
