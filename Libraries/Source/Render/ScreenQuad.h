// Screen-aligned rectangles: a texture drawn over part of the bound target, or the whole target
// filled with one colour.
#pragma once

#include "Core/Colour.h"
#include "Core/Matrix4x4.h"
#include "Core/ResourceManager.h"
#include "Core/Vector2.h"
#include "Core/Vector3.h"
#include "Render/RenderDevice.h"

#include <cstdint>

class GeometryGroup;
class Texture;
struct TextureCoordinate;

// A static quad of four corners (clockwise from the top left) with indices 0 1 2 0 2 3; set 0 runs
// from (0, 0) to (1, 1) when the mask has it, set 1 takes the given corners when the mask has it.
ResourceHandle MakeQuadGeometry(GeometryGroup& group, uint32_t mask, const Vector3 (&positions)[4],
                                const TextureCoordinate* set1 = nullptr);

class ScreenQuad
{
public:
    explicit ScreenQuad(RenderDevice& device);
    // The shaders, then both quads.
    virtual ~ScreenQuad();
    ScreenQuad(const ScreenQuad&) = delete;
    ScreenQuad& operator=(const ScreenQuad&) = delete;

    RenderDevice& GetDevice() const { return m_device; }
    // position is the top-left corner and size the width and height, in device units (x right, y up,
    // the target spanning -1 to 1). stateBits add blending to the quad's own states (no culling, no
    // depth). R32F textures are sampled without filtering, every other one bilinearly.
    virtual void DrawTexture(const Vector2& position, const Vector2& size, Texture* texture, uint32_t stateBits);
    // Every pixel of the bound target's viewport becomes the colour, alpha included.
    virtual void Fill(const Colour& colour);
    virtual uint32_t GetTextureSampler() const { return 0; }
    virtual void BindTextured(const Matrix4x4& transform);
    virtual void BindFill(const Colour& colour);

private:
    ResourceHandle m_texturedQuad;
    ResourceHandle m_fillQuad;
    RenderDevice& m_device;
    ShaderSet m_textured;
    ShaderSet m_fill;
};
