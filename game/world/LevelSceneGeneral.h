#pragma once
// What the level scene's source files share: the board's layout spacing, the day-night clip's frame
// rate and length, and the general records' values the scene reads.

#include "world/LevelScene.h"

#include <cstdint>

constexpr float kRowSpacing = 23.3f;
constexpr float kColumnSpacing = 27.0f;
constexpr float kOddRowShift = 13.5f;
constexpr float kFramesPerSecond = 24.0f;
constexpr int32_t kFramesPerCycle = 2400;

struct GeneralValues
{
    float cycle = 0.0f;
    LightPhaseFrames frames{0.0f, 0.0f, 0.0f, 0.0f};
    float fogTop = 0.0f;
    float fogBottom = 0.0f;
    float acceleration = 0.0f;
};

// Without loaded records (tests of other folders) every value reads 0.
GeneralValues ReadGeneralValues();
