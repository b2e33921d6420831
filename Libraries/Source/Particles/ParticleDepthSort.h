#pragma once
// Orders an emitter's particles from the farthest to the nearest as the camera sees them, so that
// blended particles cover each other correctly.

#include "Core/Matrix4x4.h"
#include "Core/Vector.h"

#include <cstdint>

struct ParticleRenderView;

// The index is 32 bits wide so that every particle of a large emitter keeps its own entry.
struct ParticleSortEntry
{
    uint32_t key = 0;
    uint32_t index = 0;
};

// The sortable key of a view depth: unsigned order of keys is the order of the floats, -0.0 just
// before +0.0.
uint32_t ParticleDepthKey(float depth);

// Fills entries with one (key, index) per particle of the view and sorts them by ascending key
// (farthest first; a particle behind the camera comes after every one in front of it); equal keys
// keep storage order. The entries keep their capacity. Returns the digit width the sort used: 0
// for fewer than two particles, else 6, 8 or 11 bits by count.
uint32_t DepthSortParticles(const ParticleRenderView& view, const Matrix4x4& viewMatrix,
                            Vector<ParticleSortEntry>& entries);
