#pragma once
// The interaction states of the local player's own turn share HudState: it keeps the build menu in
// step with the active state, gives the tile under the pointer the player's focus, sets the
// cursor, and handles the build, carrier and end-turn buttons and keys. IdleState watches another
// player's turn and ObserveState a match that is over; neither posts a command.

#include "Core/Signal.h"
#include "Core/String.h"
#include "match/InteractionStateMachine.h"
#include "ui/CameraControl.h"

#include <cstdint>

class Tile;

// The tile a pick's row and column name; null off the board.
Tile* FindPickedTile(const MatchSession& session, int32_t row, int32_t column);

class HudState : public InteractionState
{
public:
    HudState(MatchController* controller, InteractionStateMachine& machine, int32_t actionKind, bool escapePauses);
    ~HudState() override;

    void OnEnter() final;
    int32_t Update() final;
    void OnExit() final;

    int32_t GetActionKind() const { return m_actionKind; }
    bool DoesEscapePause() const { return m_escapePauses; }
    // The action kind of the HUD state that exited last (7, move, before any).
    static int32_t GetLastLeftAction();
    static void ResetLastLeftAction();

protected:
    virtual void OnActivated() {}
    virtual int32_t BeforeFocus(PickResult pick, int32_t row, int32_t column, bool click);
    virtual int32_t HandleInput(PickResult pick, int32_t row, int32_t column, bool click) = 0;
    virtual void OnDeactivated() {}
    virtual void OnOtherButton(const String& button) { (void)button; }

    void SetEscapePauses(bool pauses) { m_escapePauses = pauses; }
    // Requests the state of a build-menu action: 1 when it did, 0 when the action is −1, not
    // enabled (move aside) or already selected.
    int32_t SwitchToActionState(int32_t action);
    // 2 when a carrier was bought, 0 when the build menu does not allow one.
    int32_t BuyCarrier();

private:
    void OnButton(const String& button);
    int32_t HandleActionKeys();
    void EndTurnByHand();
    void ForEachStandingTileNode(int32_t mode);

    SignalListener<const String&> m_buttonDelegate;
    int32_t m_actionKind;
    bool m_escapePauses;
};

// Another player's turn: the camera and the pointer work, nothing is posted.
class IdleState final : public InteractionState
{
public:
    using InteractionState::InteractionState;
    ~IdleState() override;

    void OnEnter() override;
    int32_t Update() override;
    void OnExit() override;

private:
    void OnButton(const String& button);

    SignalListener<const String&> m_buttonDelegate;
};

// The match is over or frozen: the camera works and buttons are only reported.
class ObserveState final : public InteractionState
{
public:
    using InteractionState::InteractionState;
    ~ObserveState() override;

    void OnEnter() override;
    int32_t Update() override;
    void OnExit() override;

private:
    void OnButton(const String& button);

    SignalListener<const String&> m_buttonDelegate;
};

// The build, buy, cannon, self-destruct and range states are not built yet: each hands back to
// moving as soon as it is entered.
class HandBackState : public HudState
{
public:
    HandBackState(MatchController* controller, InteractionStateMachine& machine, int32_t actionKind)
        : HudState(controller, machine, actionKind, false)
    {
    }

protected:
    void OnActivated() override;
    int32_t HandleInput(PickResult, int32_t, int32_t, bool) override { return 0; }
};

#define VELLMOOR_HAND_BACK_STATE(Name, kind)                                                                  \
    class Name final : public HandBackState                                                                   \
    {                                                                                                          \
    public:                                                                                                    \
        Name(MatchController* controller, InteractionStateMachine& machine)                                    \
            : HandBackState(controller, machine, kind)                                                         \
        {                                                                                                      \
        }                                                                                                      \
    };
VELLMOOR_HAND_BACK_STATE(PlaceHarvesterState, 1)
VELLMOOR_HAND_BACK_STATE(PlaceCannonState, 3)
VELLMOOR_HAND_BACK_STATE(PlaceBarracksState, 5)
VELLMOOR_HAND_BACK_STATE(BuySoldiersState, 4)
VELLMOOR_HAND_BACK_STATE(BuyShellsState, 2)
VELLMOOR_HAND_BACK_STATE(CannonModeState, 8)
VELLMOOR_HAND_BACK_STATE(SelfDestructState, 0)
VELLMOOR_HAND_BACK_STATE(RangeViewState, 9)
#undef VELLMOOR_HAND_BACK_STATE
