/*
 * Keeps the state shared by the whole particle module: a quality setting, the plain and soft
 * shader pairs, and the device that made them. InitialiseParticles fills the pairs and
 * ShutdownParticles releases them through the remembered device, which must therefore still exist
 * then. The sine and cosine are polynomial approximations that need no library trigonometry.
 */
#include "Particles/ParticleModule.h"

#include "Core/MathsFunctions.h"
#include "Particles/ParticleShaders.h"
#include "Particles/ParticleSystemConfiguration.h"

#include <cmath>

namespace
{
int g_particleQuality = 0;
ParticleShaderPair g_plainPair;
ParticleShaderPair g_softPair;
RenderDevice* g_shaderDevice = nullptr;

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
    // Stored without a range check; the return value is the new setting, not the previous one.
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

void LinkShaderPairNow(RenderDevice& device, const ShaderSet& pair)
{
    const ShaderSet previous = device.GetShaders();
    // Makes the pair current only for a moment, then restores the caller's shaders.
    device.SetShaders(pair);
    device.SetShaders(previous);
}

void InitialiseParticles(RenderDevice& device)
{
    RegisterParticleTypes();
    g_shaderDevice = &device;
    SetPlainShaderPair({device.CreateVertexShader(kParticleVert), device.CreatePixelShader(kParticleFrag),
                        kParticleAttributeMask});
    LinkShaderPairNow(device, g_plainPair);
    SetSoftShaderPair({device.CreateVertexShader(kSoftParticleVert), device.CreatePixelShader(kSoftParticleFrag),
                       kParticleAttributeMask});
    LinkShaderPairNow(device, g_softPair);
}

void ShutdownParticles()
{
    // Makes a call before initialisation, or a second shutdown, do nothing.
    if (g_shaderDevice == nullptr)
    {
        return;
    }
    for (ParticleShaderPair* pair : {&g_plainPair, &g_softPair})
    {
        // The device must not keep drawing with programs that are gone.
        if (g_shaderDevice->GetShaders().vertexShader == pair->vertexShader)
        {
            g_shaderDevice->SetShaders(ShaderSet());
        }
        g_shaderDevice->ReleaseShader(pair->vertexShader);
        g_shaderDevice->ReleaseShader(pair->pixelShader);
        pair->vertexShader = nullptr;
        pair->pixelShader = nullptr;
    }
    g_shaderDevice = nullptr;
}

float ParticleSin(float x)
{
    // Wraps x into -pi to pi, then fits a parabola through 0 at both ends and 1 or -1 at the
    // quarter turns; the last step bends it closer to a sine. For x = pi/6, s is 0.5556 and the
    // result 0.5.
    const float k = Floor((x + kPi) * kInverseTwoPi);
    const float y = x - k * kTwoPiValue;
    const float s = kFourOverPi * y - kFourOverPiSquared * y * std::fabs(y);
    return s + kRefinement * (s * std::fabs(s) - s);
}

float ParticleCos(float x)
{
    // The sum may pass pi, since ParticleSin wraps it: x = pi becomes -pi/2 and gives -1.
    return ParticleSin(x + kHalfPiValue);
}
