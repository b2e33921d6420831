#include "ai/AiMath.h"

#include <cmath>

namespace
{
// ln 2 split so that n * kLn2High is exact for the n that occur.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
} // namespace

float AiExp(float value)
{
    const double x = value;
    if (x != x)
    {
        return value;
    }
    if (x > 88.8)
    {
        return HUGE_VALF;
    }
    if (x < -104.0)
    {
        return 0.0f;
    }
    // e^x = 2^n * e^r with |r| <= ln2 / 2; r's series to degree 13 is exact to double precision,
    // far beyond the float result.
    const double k = x * kInvLn2;
    const double n = k < 0.0 ? std::ceil(k - 0.5) : std::floor(k + 0.5);
    const double r = (x - n * kLn2High) - n * kLn2Low;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 13; ++i)
    {
        term = term * r / i;
        sum = sum + term;
    }
    return static_cast<float>(std::ldexp(sum, static_cast<int>(n)));
}

float AiSigmoid(float x)
{
    return 1.0f / (1.0f + AiExp(-x));
}
