#pragma once
// What a GLSL source reads, found from its text, for the back end's constant-texture and
// one-coordinate shortcuts.

#include "Render/Linux/OpenGlBackendInternal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OpenGl
{
inline const char* const kSamplerNames[8] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};

// The source with its comments blanked out (line breaks kept), so names in them count for nothing.
std::string WithoutComments(const std::string& source);
// Units declared sampler2D and read only through texture(sN, coordinate); for each, the input it
// is read at when every read of it is at one and the same plain vec2 input.
uint32_t ConstantUnits(const std::string& body, std::string* coordinates);
// The vertex shader's vec2 outputs written once, at the top level of a function, as
// texCoordN * vc[r].xy + vc[r].zw or as texCoordN.
std::vector<AffineOutput> AffineOutputs(const std::string& body);
// The body with every texture(sN, c) of the given units turned into ConstantSampleN(c).
std::string WithConstantReads(const std::string& body, uint32_t units);
} // namespace OpenGl
