#pragma once
// The 128 particle update functions, one for each combination of which over-life curves are
// constant, and the scratch arrays they share.

#include "Core/Vector.h"

#include <cstdint>

class ParticleEmitter;

using EmitterUpdateFunction = void (*)(ParticleEmitter& emitter, float dt);

// Bits of a table index: set = that curve varies and is sampled per particle.
enum EmitterUpdateBits : uint32_t
{
    kSampleSpeed = 1,
    kSampleRotation = 2,
    kSampleSize = 4,
    kSampleRed = 8,
    kSampleGreen = 16,
    kSampleBlue = 32,
    kSampleAlpha = 64,
};

void BuildEmitterUpdateTable();
bool IsEmitterUpdateTableBuilt();
EmitterUpdateFunction GetEmitterUpdateFunction(uint32_t index);

// Speed, Rotation, Size, Red, Green, Blue, Alpha: one value per particle during an update.
constexpr uint32_t kCurveScratchCount = 7;
Vector<float>& GetCurveScratch(uint32_t curve);

// Gravity acts when its own squared length exceeds this, whatever the frame time.
constexpr float kGravityThreshold = 1.1920929e-05f;
