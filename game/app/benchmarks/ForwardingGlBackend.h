/*
 * Wraps one rendering back end in another with the same interface, so measuring code can sit
 * between the renderer and the real device. Each method makes the matching call on the inner
 * object with the same arguments and passes back its result, so an unmodified wrapper changes
 * nothing that is drawn. A derived class overrides the calls it measures and reaches the inner
 * object through this class's versions. Calls the inner object makes on itself do not come through
 * here.
 */
#pragma once
// A back end that hands every call on to another, which it owns: benchmarks derive from it to count
// or time what they need and leave the rest as it was.
#include "Render/GlBackend.h"

// An override in a derived class has to name this class when it forwards, as in
// ForwardingGlBackend::DrawIndexed(...). An unqualified call would dispatch to the override again
// and recurse without end.
class ForwardingGlBackend : public GlBackend
{
public:
    // Takes ownership of inner, which must come from new and must not be null, since the methods
    // call through it without a check.
    explicit ForwardingGlBackend(GlBackend* inner) : m_inner(inner) {}
    // Runs after a derived class's own destructor, so the inner object is still there while that
    // one executes.
    ~ForwardingGlBackend() override { delete m_inner; }
    // A copy would hold the same pointer, and both destructors would delete it.
    ForwardingGlBackend(const ForwardingGlBackend&) = delete;
    ForwardingGlBackend& operator=(const ForwardingGlBackend&) = delete;

    Window* OpenWindow(const String& title, uint32_t width, uint32_t height, uint32_t iconResourceId) override { return m_inner->OpenWindow(title, width, height, iconResourceId); }
    void GetDisplayModes(Vector<DisplayMode>& modes) override { m_inner->GetDisplayModes(modes); }
    void GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height) override { m_inner->GetDesktop(physicalAspect, width, height); }
    void GetMaxTextureSize(uint32_t& width, uint32_t& height) override { m_inner->GetMaxTextureSize(width, height); }
    bool MeetsRequirements() override { return m_inner->MeetsRequirements(); }
    bool SupportsMultisample(uint32_t samples) override { return m_inner->SupportsMultisample(samples); }
    void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) override { m_inner->ResetBackBuffer(width, height, vsync); }
    void GetBackBufferSize(uint32_t& width, uint32_t& height) override { m_inner->GetBackBufferSize(width, height); }
    void ResetState() override { m_inner->ResetState(); }
    CooperativeLevel TestCooperativeLevel() override { return m_inner->TestCooperativeLevel(); }
    GlError TakeError() override { return m_inner->TakeError(); }
    void SetRenderState(RenderState state, uint32_t value) override { m_inner->SetRenderState(state, value); }
    void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override { m_inner->SetSamplerState(sampler, state, value); }
    void SetTexture(uint32_t sampler, GlHandle texture) override { m_inner->SetTexture(sampler, texture); }
    // Handles are the inner object's own values, neither translated nor recorded here. A derived
    // class that swaps one for another keeps its own map, as StageTimingGlBackend does for its
    // floor programs.
    GlHandle CreateVertexLayout(uint32_t mask, const VertexElement* elements, uint32_t count, uint32_t stride) override { return m_inner->CreateVertexLayout(mask, elements, count, stride); }
    void BindVertexLayout(GlHandle layout) override { m_inner->BindVertexLayout(layout); }
    void DestroyVertexLayout(GlHandle layout) override { m_inner->DestroyVertexLayout(layout); }
    // The log goes straight to the inner call. A derived class compiling an extra shader should
    // pass a String of its own, so the caller's log still describes the caller's shader.
    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override { return m_inner->CompileShader(stage, source, log); }
    void DestroyShader(GlHandle shader) override { m_inner->DestroyShader(shader); }
    GlHandle LinkProgram(GlHandle vertexShader, GlHandle pixelShader, String& log) override { return m_inner->LinkProgram(vertexShader, pixelShader, log); }
    void UseProgram(GlHandle program) override { m_inner->UseProgram(program); }
    void SetVertexConstants(uint32_t firstRegister, const float* values, uint32_t count) override { m_inner->SetVertexConstants(firstRegister, values, count); }
    void SetPixelConstants(uint32_t firstRegister, const float* values, uint32_t count) override { m_inner->SetPixelConstants(firstRegister, values, count); }
    void SetVertexIntConstants(uint32_t firstRegister, const int32_t* values, uint32_t count) override { m_inner->SetVertexIntConstants(firstRegister, values, count); }
    void SetPixelIntConstants(uint32_t firstRegister, const int32_t* values, uint32_t count) override { m_inner->SetPixelIntConstants(firstRegister, values, count); }
    GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) override { return m_inner->CreateTexture(format, levels, levelCount); }
    void WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override { m_inner->WriteTexture(texture, rect, texels, pitch); }
    void DestroyTexture(GlHandle texture) override { m_inner->DestroyTexture(texture); }
    GlHandle CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format) override { return m_inner->CreateTargetTexture(width, height, format); }
    void WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override { m_inner->WriteTargetTexture(texture, rect, texels, pitch); }
    GlHandle GetSurfaceLevel(GlHandle texture) override { return m_inner->GetSurfaceLevel(texture); }
    GlHandle CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples) override { return m_inner->CreateRenderTarget(width, height, format, samples); }
    GlHandle CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples) override { return m_inner->CreateDepthStencilSurface(width, height, samples); }
    void ReleaseSurface(GlHandle surface) override { m_inner->ReleaseSurface(surface); }
    void BindRenderTarget(GlHandle colour, GlHandle depth) override { m_inner->BindRenderTarget(colour, depth); }
    void StretchRect(GlHandle source, GlHandle destination) override { m_inner->StretchRect(source, destination); }
    // Nothing is remembered here; a derived class that needs the current viewport later has to
    // store rect as it passes.
    void SetViewport(const Rect& rect) override { m_inner->SetViewport(rect); }
    void Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override { m_inner->Clear(flags, argb, depth, stencil); }
    void ReadPixels(const Rect& rect, uint8_t* rgba) override { m_inner->ReadPixels(rect, rgba); }
    GlHandle CreateBuffer(bool indices, uint32_t size, bool dynamic) override { return m_inner->CreateBuffer(indices, size, dynamic); }
    void WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size) override { m_inner->WriteBuffer(buffer, offset, data, size); }
    void DestroyBuffer(GlHandle buffer) override { m_inner->DestroyBuffer(buffer); }
    // startIndex counts indices while triangleCount counts triangles, three indices each.
    // Splitting 7 triangles in two therefore draws 3 from startIndex and 4 from startIndex + 9.
    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer, uint32_t startIndex, uint32_t triangleCount) override { m_inner->DrawIndexed(vertexBuffer, vertexOffset, stride, indexBuffer, startIndex, triangleCount); }
    // A separate path from DrawIndexed, so a wrapper that counts draws has to override both.
    void DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount) override { m_inner->DrawFromMemory(vertices, stride, triangleCount); }
    void BeginScene() override { m_inner->BeginScene(); }
    void EndScene() override { m_inner->EndScene(); }
    void BeginEvent(const char* name) override { m_inner->BeginEvent(name); }
    void EndEvent() override { m_inner->EndEvent(); }
    // Looked up by the name given to BeginEvent. The match benchmark scales the result by 1.0e-6
    // to get milliseconds, so 2500000 reads as 2.5 ms.
    uint64_t TakeEventTime(const char* name) override { return m_inner->TakeEventTime(name); }
    PresentResult Present() override { return m_inner->Present(); }

private:
    // Set once by the constructor and private, so derived classes go through the forwarding
    // methods.
    GlBackend* m_inner;
};
