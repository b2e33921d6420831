// A null back end that writes down the state, layout, texture, program, buffer and draw calls it
// receives as short texts, for tests of what the device issues.
#pragma once

#include "Render/NullGlBackend.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class RecordingGlBackend : public NullGlBackend
{
public:
    // The calls so far, oldest first; the tests clear them between steps.
    std::vector<std::string>& Calls() { return m_calls; }

    // Present answers DeviceLost while set; TestCooperativeLevel answers this.
    PresentResult presentResult = PresentResult::Ok;
    CooperativeLevel cooperativeLevel = CooperativeLevel::Ok;
    // The next CompileShader fails with this log when not empty.
    std::string failCompileWith;
    // What TakeError answers next: an error some earlier call left behind.
    GlError pendingError = GlError::None;
    // CreateVertexLayout raises this error itself.
    GlError layoutError = GlError::None;
    // The creation call of this name ("CreateTargetTexture", "CreateRenderTarget",
    // "CreateDepthStencilSurface") raises this error itself.
    std::string failCreation;
    GlError creationError = GlError::OutOfMemory;
    // The bytes of every WriteBuffer, by buffer, as the GPU would hold them.
    std::map<GlHandle, std::vector<uint8_t>> buffers;
    // The float constant registers as last written, by register; kept apart from the calls.
    std::map<uint32_t, std::array<float, 4>> vertexConstants;
    std::map<uint32_t, std::array<float, 4>> pixelConstants;
    // What GetDesktop answers.
    float desktopAspect = 16.0f / 9.0f;
    uint32_t desktopWidth = 1920;
    uint32_t desktopHeight = 1080;

    void GetDesktop(float& physicalAspect, uint32_t& width, uint32_t& height) override
    {
        physicalAspect = desktopAspect;
        width = desktopWidth;
        height = desktopHeight;
    }
    // The vertex bytes of the last DrawFromMemory.
    std::vector<uint8_t> lastMemoryDraw;

    void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) override;
    void SetRenderState(RenderState state, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    void SetTexture(uint32_t sampler, GlHandle texture) override;
    void SetVertexConstants(uint32_t firstRegister, const float* values, uint32_t count) override;
    void SetPixelConstants(uint32_t firstRegister, const float* values, uint32_t count) override;
    GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) override;
    void DestroyTexture(GlHandle texture) override;
    GlHandle CreateTargetTexture(uint32_t width, uint32_t height, uint32_t format) override;
    void WriteTargetTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override;
    void WriteTexture(GlHandle texture, const Rect& rect, const uint8_t* texels, uint32_t pitch) override;
    GlHandle GetSurfaceLevel(GlHandle texture) override;
    GlHandle CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t samples) override;
    GlHandle CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t samples) override;
    void ReleaseSurface(GlHandle surface) override;
    void BindRenderTarget(GlHandle colour, GlHandle depth) override;
    void StretchRect(GlHandle source, GlHandle destination) override;
    GlHandle CreateVertexLayout(uint32_t mask, const VertexElement* elements, uint32_t count, uint32_t stride) override;
    void BindVertexLayout(GlHandle layout) override;
    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override;
    void UseProgram(GlHandle program) override;
    GlHandle CreateBuffer(bool indices, uint32_t size, bool dynamic) override;
    void WriteBuffer(GlHandle buffer, uint32_t offset, const void* data, uint32_t size) override;
    void DestroyBuffer(GlHandle buffer) override;
    void DrawIndexed(GlHandle vertexBuffer, uint32_t vertexOffset, uint32_t stride, GlHandle indexBuffer,
                     uint32_t startIndex, uint32_t triangleCount) override;
    void DrawFromMemory(const void* vertices, uint32_t stride, uint32_t triangleCount) override;
    PresentResult Present() override { return presentResult; }
    void BeginEvent(const char* name) override { m_calls.push_back(std::string("BeginEvent ") + name); }
    void EndEvent() override { m_calls.push_back("EndEvent"); }
    CooperativeLevel TestCooperativeLevel() override { return cooperativeLevel; }
    GlError TakeError() override;

private:
    void Record(const std::string& name, std::initializer_list<uint32_t> values);

    std::vector<std::string> m_calls;
};

// "SourceBlend SourceAlpha", "ZWriteEnable 0", "CullMode Clockwise" and so on.
std::string DescribeRenderState(RenderState state, uint32_t value);
