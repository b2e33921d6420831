#pragma once

// Two floats: a texture-coordinate scale or offset, a screen position or size.
class Vector2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float xValue, float yValue) : x(xValue), y(yValue) {}

    static bool Equals(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
};
