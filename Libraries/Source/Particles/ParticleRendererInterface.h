#pragma once
// What the particle scene and its emitters ask of the renderer that draws them. The renderer over
// the graphics device implements it; the scene and the emitters know nothing more of it.

#include "Core/Delegate.h"
#include "Core/SharedPtr.h"

#include <cstdint>

class CameraData;
class ParticleRendererInterface;
class RenderTarget;
class ResourceHandle;
class Texture;
struct ParticleRenderView;

// Draws one of the scene's emitter lists with the renderer; empty when it holds no object.
using ParticleDrawCallback = SharedPtr<Delegate<void(ParticleRendererInterface&)>>;

class ParticleRendererInterface
{
public:
    virtual ~ParticleRendererInterface() = default;

    // One frame's particles over the target, which holds the frame's colour image and is not begun;
    // the depth texture is the world pass's. The low-resolution callback draws into the small target
    // composited over the frame; then the additive callback and the main callback draw at full
    // resolution. Each callback runs when present.
    virtual void RenderFrame(RenderTarget& target, const ParticleDrawCallback& additive,
                             const ParticleDrawCallback& lowResolution, const ParticleDrawCallback& main,
                             const ResourceHandle& depthTexture) = 0;
    // One emitter's particles as camera-facing quads; called from inside the callbacks. Emitters
    // never hand over a missing texture.
    virtual void DrawPlain(const ParticleRenderView& view, Texture* texture, int blendMode,
                           const CameraData& camera) = 0;
    // The same, faded where the particles come near the scene behind them.
    virtual void DrawSoft(const ParticleRenderView& view, Texture* texture, int blendMode, const CameraData& camera,
                          float contrastPower, float fallOffDistance) = 0;
};
