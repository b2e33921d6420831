// Rendering on OpenGL 3.3 core through SDL2 and libepoxy.
// Provides: the device's states on sampler objects and fixed-function switches, constant registers
// as the uniform arrays vc[24], pc[16], vi[16], pi[16] of every program, a back buffer that is the
// window itself (clip origin and rectangles turned over while it is bound, read back top row first)
// or, where the window lacks alpha, depth and stencil, after a display mode leaves the window's first
// size and once a target draws against the depth it borrows from the back buffer, a framebuffer of
// the drawable size with its own depth copied to the window at Present, top row first;
// render targets as one framebuffer whose attachments each bind sets, multisampled surfaces as
// renderbuffers resolved by a blit.
// Does not: stencil, loss of the context (it is never lost here).
// Needs: a display (DISPLAY) and GL 3.3 core; depth 0..1 and the top-left origin come from
// glClipControl where present, else shaders apply DeviceClip (y flipped, z' = 2z - w).
#pragma once

#include "Render/GlBackend.h"

// The prologue every shader source receives after its #version line.
const char* OpenGlShaderPrologue(bool clipControl);
