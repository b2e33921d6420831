#pragma once

// Two floats stored one after the other: a curve's control point (time, value) or a minimum and a
// maximum. The value type of property code 11.
struct FloatPair
{
    float first = 0.0f;
    float second = 0.0f;
};
