#pragma once

// Scalar helpers of the maths library and the particle system's sine and cosine tables.

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.78539819f;

// Largest whole number not above x, through a 32-bit integer (values beyond its range are
// already whole and come back unchanged).
float Floor(float x);
// min(high, max(value, low)): high wins when low > high.
float Clamp(float value, float low, float high);
// a + (b - a)·f, f rising as pow(2t, k)/2 up to t = 0.5 and falling back symmetrically after it.
float EaseInOut(float a, float b, float t, float k);

// Fills the 1024-entry tables spanning 0 to 2π in 1023 steps; called once before FastSinCos.
void InitSinCosTables();
// Table lookup: the index wraps every 1024 steps; a negative angle negates the sine.
void FastSinCos(float angle, float& sine, float& cosine);
