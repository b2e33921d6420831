#pragma once
// The local player's move: click an own tile whose soldiers may move, hover a target, adjust the
// amount (wheel, keys, digits or the HUD's two buttons) and click the target. Every step is a
// command for the current player; the state waits for each to be played before it reads on.

#include "match/HudStates.h"

#include <cstdint>

enum MoveUnitsPhase : int32_t
{
    kMoveChooseSource = 0,
    kMoveChooseTarget = 1,
    kMoveUnavailable = 2,
    kMoveLeft = 3,
};

class MoveUnitsState final : public HudState
{
public:
    MoveUnitsState(MatchController* controller, InteractionStateMachine& machine);

    MoveUnitsPhase GetPhase() const { return m_phase; }

protected:
    void OnActivated() override;
    int32_t HandleInput(PickResult pick, int32_t row, int32_t column, bool click) override;
    void OnDeactivated() override;
    void OnOtherButton(const String& button) override;

private:
    void ApplyPhaseChange();
    void LeaveTargetChoice(bool deferEntry);
    // True when an amount was posted.
    bool HandleAmountKeys();
    void PostAmount(uint32_t amount, bool singleUnitMove, bool mustPlaySound);

    MoveUnitsPhase m_phase = kMoveChooseSource;
    MoveUnitsPhase m_requestedPhase = kMoveChooseSource;
    int32_t m_digitState = 0;
    int32_t m_firstDigit = 0;
    bool m_firstUpdate = true;
};
