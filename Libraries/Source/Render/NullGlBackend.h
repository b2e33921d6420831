// The back end of headless runs: no window, no graphics library. Handles count up from 1 so that
// callers see distinct objects; nothing is drawn and read-backs are black.
#pragma once

#include "Render/GlBackend.h"

// Creation calls return a fresh number, state and draw calls drop their arguments, and queries
// give constants. The only state is the handle counter and the last back-buffer size, so a derived
// back end can override a call to observe it and still take its result from here.
class NullGlBackend : public GlBackend
{
public:
    // Null here means that there is no window, so callers must not use the result unchecked.
    Window* OpenWindow(const String&, uint32_t, uint32_t, uint32_t) override { return nullptr; }
    void GetDisplayModes(Vector<DisplayMode>& modes) override;
    void GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height) override;
    void GetMaxTextureSize(uint32_t& width, uint32_t& height) override;
    bool MeetsRequirements() override { return true; }
    bool SupportsMultisample(uint32_t) override { return false; }
    // Nothing is allocated; the size is kept so that GetBackBufferSize agrees with the last reset.
    // Before the first reset it reports 0 by 0.
    void ResetBackBuffer(uint32_t width, uint32_t height, bool) override
    {
        m_backBufferWidth = width;
        m_backBufferHeight = height;
    }
    void GetBackBufferSize(uint32_t& width, uint32_t& height) override
    {
        width = m_backBufferWidth;
        height = m_backBufferHeight;
    }
    void ResetState() override {}
    CooperativeLevel TestCooperativeLevel() override { return CooperativeLevel::Ok; }
    GlError TakeError() override { return GlError::None; }

    void SetRenderState(RenderState, uint32_t) override {}
    void SetSamplerState(uint32_t, SamplerState, uint32_t) override {}
    void SetTexture(uint32_t, GlHandle) override {}

    GlHandle CreateVertexLayout(uint32_t, const VertexElement*, uint32_t, uint32_t) override { return NewHandle(); }
    void BindVertexLayout(GlHandle) override {}
    void DestroyVertexLayout(GlHandle) override {}

    // The source is not looked at and the log is left as the caller passed it, so any text at all
    // compiles.
    GlHandle CompileShader(ShaderStage, const char*, String&) override { return NewHandle(); }
    void DestroyShader(GlHandle) override {}
    GlHandle LinkProgram(GlHandle, GlHandle, String&) override { return NewHandle(); }
    void UseProgram(GlHandle) override {}
    void SetVertexConstants(uint32_t, const float*, uint32_t) override {}
    void SetPixelConstants(uint32_t, const float*, uint32_t) override {}
    void SetVertexIntConstants(uint32_t, const int32_t*, uint32_t) override {}
    void SetPixelIntConstants(uint32_t, const int32_t*, uint32_t) override {}

    GlHandle CreateTexture(TexelFormat, const TextureLevel*, uint32_t) override { return NewHandle(); }
    void DestroyTexture(GlHandle) override {}
    GlHandle CreateTargetTexture(uint32_t, uint32_t, uint32_t) override { return NewHandle(); }
    // A new number comes back at each call, even for the same texture, so two surface handles that
    // differ may stand for one level.
    GlHandle GetSurfaceLevel(GlHandle) override { return NewHandle(); }
    GlHandle CreateRenderTarget(uint32_t, uint32_t, uint32_t, uint32_t) override { return NewHandle(); }
    GlHandle CreateDepthStencilSurface(uint32_t, uint32_t, uint32_t) override { return NewHandle(); }
    void ReleaseSurface(GlHandle) override {}
    void BindRenderTarget(GlHandle, GlHandle) override {}
    void StretchRect(GlHandle, GlHandle) override {}
    void SetViewport(const Rect&) override {}
    void Clear(uint32_t, uint32_t, float, uint32_t) override {}
    void ReadPixels(const Rect& rect, uint8_t* rgba) override;

    GlHandle CreateBuffer(bool, uint32_t, bool) override { return NewHandle(); }
    void WriteBuffer(GlHandle, uint32_t, const void*, uint32_t) override {}
    void DestroyBuffer(GlHandle) override {}
    void DrawIndexed(GlHandle, uint32_t, uint32_t, GlHandle, uint32_t, uint32_t) override {}
    void DrawFromMemory(const void*, uint32_t, uint32_t) override {}

    void BeginScene() override {}
    void EndScene() override {}
    PresentResult Present() override { return PresentResult::Ok; }

protected:
    // The increment comes first, so the first handle is 1 and 0 stays free to mean no object. One
    // counter serves textures, surfaces, buffers, layouts, shaders and programs, so objects of
    // different kinds do not share a number either.
    GlHandle NewHandle() { return ++m_lastHandle; }

private:
    GlHandle m_lastHandle = 0;
    uint32_t m_backBufferWidth = 0;
    uint32_t m_backBufferHeight = 0;
};
