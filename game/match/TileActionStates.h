#pragma once
// The states that carry out one action on a tile chosen with the pointer and then hand back to
// moving: firing a shell, placing a structure, buying soldiers or shells, a power harvest; and the
// range view, which only shows what the hovered tile reaches. Escape and a right-click cancel each.

#include "match/HudStates.h"

#include <cstdint>

class Player;

// Shared by the states here: the hovered tile's range and the cancel keys.
class TileActionState : public HudState
{
public:
    using HudState::HudState;

protected:
    // Shows the range of that type for the hovered tile, once per tile (the focussed tile's is shown).
    void ShowHoverRange(PickResult pick, int32_t row, int32_t column, int32_t rangeInfoType);
    // True when the right button was released or Escape pressed this frame.
    bool IsCancelPressed() const;
    // The undo cue, then back to moving.
    void CancelToMove();
    void ResetSelectionIfTargetsShown();
    Player& CurrentPlayer() const;
    int32_t CurrentPlayerId() const;
    Tile* PickedTile(PickResult pick, int32_t row, int32_t column) const;
};

enum CannonPhase : int32_t
{
    kCannonChooseSource = 0,
    kCannonChooseTarget = 1,
    kCannonUnavailable = 2,
    kCannonLeft = 3,
};

enum AimMode : int32_t
{
    // The target is not yet confirmed in range.
    kAimAiming = 0,
    // The target is in range and its range is shown.
    kAimTargetShown = 1,
};

class CannonModeState final : public TileActionState
{
public:
    CannonModeState(MatchController* controller, InteractionStateMachine& machine);

    CannonPhase GetPhase() const { return m_phase; }
    AimMode GetAimMode() const { return m_aimMode; }

protected:
    void OnActivated() override;
    int32_t HandleInput(PickResult pick, int32_t row, int32_t column, bool click) override;
    void OnDeactivated() override;

private:
    // True when the phase changed.
    bool ApplyPhaseChange(bool onExit);
    void AimAt(int32_t targetTile, bool selectTarget);

    CannonPhase m_phase = kCannonChooseSource;
    CannonPhase m_requestedPhase = kCannonChooseSource;
    bool m_firstUpdate = true;
    AimMode m_aimMode = kAimAiming;
};

// The engine's input library has an ActionState of its own (an action's bindings), hence the namespace.
namespace Interaction
{

// Placing a structure (a click builds at once) or buying soldiers or shells at a tile (the amount
// follows the hovered tile and the amount keys change it first).
class ActionState : public TileActionState
{
public:
    enum PlaceMode : int32_t
    {
        kBuy = 0,
        kPlace = 1,
    };

    ActionState(MatchController* controller, InteractionStateMachine& machine, int32_t actionKind,
                int32_t rangeInfoType, PlaceMode mode);

protected:
    // Posts the action's command.
    virtual void Execute(int32_t player, uint32_t tileIndex) = 0;
    // The amount the command will take.
    virtual uint32_t GetAmount(const Player& player) const;
    // Posts the command that changes the amount.
    virtual void SetAmount(int32_t player, uint32_t amount, bool singleStep, bool playSound);
    // The largest amount allowed at the tile.
    virtual uint32_t GetMaximum(const Player& player, const Tile& tile) const;

    void OnActivated() override;
    int32_t BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click) override;
    int32_t HandleInput(PickResult pick, int32_t row, int32_t column, bool click) override;
    void OnDeactivated() override;

private:
    int32_t RunAction(PickResult pick, int32_t row, int32_t column, bool click);
    int32_t HandleAmountKeys(const Tile& focussed);
    int32_t PostAmount(uint32_t amount, bool singleStep);
    void HideIndicators();

    bool m_firstUpdate = true;
    bool m_actionUnavailable = false;
    int32_t m_rangeInfoType;
    PlaceMode m_placeMode;
    int32_t m_digitState = 0;
    int32_t m_firstDigit = 0;
};

} // namespace Interaction

class PlaceHarvesterState final : public Interaction::ActionState
{
public:
    PlaceHarvesterState(MatchController* controller, InteractionStateMachine& machine);

protected:
    void Execute(int32_t player, uint32_t tileIndex) override;
};

class PlaceCannonState final : public Interaction::ActionState
{
public:
    PlaceCannonState(MatchController* controller, InteractionStateMachine& machine);

protected:
    void Execute(int32_t player, uint32_t tileIndex) override;
};

class PlaceBarracksState final : public Interaction::ActionState
{
public:
    PlaceBarracksState(MatchController* controller, InteractionStateMachine& machine);

protected:
    void Execute(int32_t player, uint32_t tileIndex) override;
};

class BuySoldiersState final : public Interaction::ActionState
{
public:
    BuySoldiersState(MatchController* controller, InteractionStateMachine& machine);

protected:
    void Execute(int32_t player, uint32_t tileIndex) override;
    uint32_t GetAmount(const Player& player) const override;
    void SetAmount(int32_t player, uint32_t amount, bool singleStep, bool playSound) override;
    uint32_t GetMaximum(const Player& player, const Tile& tile) const override;
};

class BuyShellsState final : public Interaction::ActionState
{
public:
    BuyShellsState(MatchController* controller, InteractionStateMachine& machine);

protected:
    void Execute(int32_t player, uint32_t tileIndex) override;
    uint32_t GetAmount(const Player& player) const override;
    void SetAmount(int32_t player, uint32_t amount, bool singleStep, bool playSound) override;
    uint32_t GetMaximum(const Player& player, const Tile& tile) const override;
};

// A power harvest on an own tile with an active harvester.
class SelfDestructState final : public TileActionState
{
public:
    SelfDestructState(MatchController* controller, InteractionStateMachine& machine);

protected:
    void OnActivated() override;
    int32_t BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click) override;
    int32_t HandleInput(PickResult pick, int32_t row, int32_t column, bool click) override;
    void OnDeactivated() override;

private:
    bool m_firstUpdate = true;
    bool m_actionUnavailable = false;
};

// Shows the hovered tile's range until cancelled; C goes back to the state left for it.
class RangeViewState final : public TileActionState
{
public:
    RangeViewState(MatchController* controller, InteractionStateMachine& machine);

protected:
    int32_t BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click) override;
    int32_t HandleInput(PickResult pick, int32_t row, int32_t column, bool click) override;
    void OnDeactivated() override;
};
