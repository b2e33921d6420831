#include "Particles/ParticleModule.h"

#include "Core/MathsFunctions.h"

#include <cmath>

namespace
{
int g_particleQuality = 0;
ParticleShaderPair g_plainPair;
ParticleShaderPair g_softPair;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPiValue = 6.2831855f;
constexpr float kInverseTwoPi = 1.0f / 6.2831855f;
constexpr float kFourOverPi = 1.2732395f;
constexpr float kFourOverPiSquared = 0.40528473f;
constexpr float kRefinement = 0.225f;
constexpr float kHalfPiValue = 1.5707964f;
} // namespace

int SetParticleQuality(int quality)
{
    g_particleQuality = quality;
    return quality;
}

int GetParticleQuality()
{
    return g_particleQuality;
}

const ParticleShaderPair& GetPlainShaderPair()
{
    return g_plainPair;
}

const ParticleShaderPair& GetSoftShaderPair()
{
    return g_softPair;
}

void SetPlainShaderPair(const ParticleShaderPair& pair)
{
    g_plainPair = pair;
}

void SetSoftShaderPair(const ParticleShaderPair& pair)
{
    g_softPair = pair;
}

float ParticleSin(float x)
{
    const float k = Floor((x + kPi) * kInverseTwoPi);
    const float y = x - k * kTwoPiValue;
    const float s = kFourOverPi * y - kFourOverPiSquared * y * std::fabs(y);
    return s + kRefinement * (s * std::fabs(s) - s);
}

float ParticleCos(float x)
{
    return ParticleSin(x + kHalfPiValue);
}
