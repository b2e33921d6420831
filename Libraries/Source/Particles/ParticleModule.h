#pragma once
// The particle module's own globals: the quality setting the level scene pushes every frame, the
// two shader-pair slots of the particle renderer, and the fast sine and cosine of the emitters.

#include "Render/RenderDevice.h"

#include <cstdint>

// A vertex and pixel program of the particle renderer and the vertex attributes it reads.
using ParticleShaderPair = ShaderSet;

// Positions, texture coordinates set 0 and colour set 0.
constexpr uint32_t kParticleAttributeMask = 0x15;

// 0 and 1 thin out child emitters and use the low-resolution path; any other value (2) does neither.
int SetParticleQuality(int quality);
int GetParticleQuality();

const ParticleShaderPair& GetPlainShaderPair();
const ParticleShaderPair& GetSoftShaderPair();
void SetPlainShaderPair(const ParticleShaderPair& pair);
void SetSoftShaderPair(const ParticleShaderPair& pair);

// A parabola fit of the sine over [-π, π) after reducing x into that range; about 0.001 off at worst.
float ParticleSin(float x);
float ParticleCos(float x);

// Registers the particle record types and builds the plain and soft programs; a program that does not
// compile or link is a fatal error with the graphics library's log.
void InitialiseParticles(RenderDevice& device);
// Releases both programs on the device InitialiseParticles had.
void ShutdownParticles();
// Makes the pair's program now, so a link failure is fatal at once rather than at the first draw;
// the device's bound shaders stay as they were.
void LinkShaderPairNow(RenderDevice& device, const ShaderSet& pair);
