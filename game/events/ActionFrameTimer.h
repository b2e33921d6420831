#pragma once
// The stopwatch of a timed action: it advances by the match's frame seconds at each tick, so an
// action's waits follow the same clock on every machine and under every frame rate.

#include "Core/PausableTimer.h"
#include "Core/Timer.h"

class GameAction;

class ActionFrameTimer : public Timer
{
public:
    explicit ActionFrameTimer(const GameAction& action) : m_action(action) {}

protected:
    void RestartBaseline() override {}
    float Advance(float t) override;

private:
    const GameAction& m_action;
};

// A stopped PausableTimer over the action's frame clock, owned by the caller.
PausableTimer* CreateActionTimer(const GameAction& action);
