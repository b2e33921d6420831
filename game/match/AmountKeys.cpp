/*
 * Turns wheel and key input into an amount step or a digit; the first match in a fixed order wins,
 * nothing is added up.
 */
#include "match/AmountKeys.h"

#include "Input/GameInput.h"

float ReadAmountStep(const GameInput& input)
{
    if (input.IsWheelMoving() && input.GetWheel() != 0.0f)
    {
        return input.GetWheel();
    }
    // Tested before the step-up key, so both pressed together give −1.
    if (input.IsActionPressed(kActionAmountDown))
    {
        return -1.0f;
    }
    if (input.IsActionPressed(kActionAmountUp))
    {
        return 1.0f;
    }
    return 0.0f;
}

int32_t ReadLowestDigit(const GameInput& input)
{
    for (int32_t d = 0; d < 10; ++d)
    {
        if (input.IsActionPressed(kActionDigit0 + static_cast<uint32_t>(d)))
        {
            return d;
        }
    }
    return -1;
}
