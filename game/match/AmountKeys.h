#pragma once
// The keys that change an amount (soldiers to move, soldiers or shells to buy) and cancel a choice,
// as the states read them.

#include <cstdint>

class GameInput;

enum AmountKeyAction : uint32_t
{
    kActionAmountDown = 11,
    kActionAmountUp = 12,
    kActionEscape = 30,
    kActionMiddleButton = 38,
    kActionRightButton = 39,
    kActionDigit0 = 47,
    kActionHome = 57,
    kActionEnd = 58,
};

// The wheel's value while it moves, else −1 for the step-down key or +1 for the step-up key; 0 for none.
float ReadAmountStep(const GameInput& input);
// The lowest digit key pressed this frame; −1 for none.
int32_t ReadLowestDigit(const GameInput& input);
