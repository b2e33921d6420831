// A null back end that writes down the state, layout, texture, program and present calls it
// receives as short texts, for tests of what the device issues.
#pragma once

#include "Render/NullGlBackend.h"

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

    void ResetBackBuffer(uint32_t width, uint32_t height, bool vsync) override;
    void SetRenderState(RenderState state, uint32_t value) override;
    void SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
    void SetTexture(uint32_t sampler, GlHandle texture) override;
    GlHandle CreateTexture(TexelFormat format, const TextureLevel* levels, uint32_t levelCount) override;
    GlHandle CreateVertexLayout(uint32_t mask, const VertexElement* elements, uint32_t count, uint32_t stride) override;
    void BindVertexLayout(GlHandle layout) override;
    GlHandle CompileShader(ShaderStage stage, const char* source, String& log) override;
    void UseProgram(GlHandle program) override;
    PresentResult Present() override { return presentResult; }
    CooperativeLevel TestCooperativeLevel() override { return cooperativeLevel; }
    GlError TakeError() override;

private:
    std::vector<std::string> m_calls;
};

// "SourceBlend SourceAlpha", "ZWriteEnable 0", "CullMode Clockwise" and so on.
std::string DescribeRenderState(RenderState state, uint32_t value);
