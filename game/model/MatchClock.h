#pragma once
// The match's clock as its timed parts see it: the frame's step and the turn time limit. The match's
// owner implements it; tests and the headless runner script it.

#include "model/MatchTypes.h"

class MatchClock
{
public:
    virtual ~MatchClock() = default;

    // The frame timer's last step: at most 1 s, 0 while stopped.
    virtual float GetFrameSeconds() const = 0;
    virtual TimeLimit GetTimeLimit() const = 0;
};
