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
#include <functional>

class Tile;
class TileNode;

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
    // Inside the range view, its key or button: the undo cue, then back to the action it left (or to
    // moving when that is no longer available).
    void LeaveRangeView();
    // 2 when a carrier was bought, 0 when the build menu does not allow one.
    int32_t BuyCarrier();
    // Switches the highlights of every standing tile on or off.
    void SetStandingTileHighlightsEnabled(bool enabled);

private:
    void OnButton(const String& button);
    int32_t HandleActionKeys();
    void EndTurnByHand();
    void ForEachStandingTileNode(const std::function<void(TileNode&)>& apply);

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

