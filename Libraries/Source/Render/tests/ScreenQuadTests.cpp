// What screen quads set on the device, on the recording back end.

#include "Core/Vector2.h"
#include "Render/GpuBuffers.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Drives a real RenderDevice over a recording back end, so each test can check both the calls
// issued and the device's own shadow state. The quad takes the device by reference and is built
// after the resource managers. Teardown therefore runs backwards: quad, managers, device, then the
// shared static buffer pool.
class ScreenQuadFixture : public ::testing::Test
{
protected:
    ScreenQuadFixture()
    {
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        quad = new ScreenQuad(*device);
    }
    ~ScreenQuadFixture() override
    {
        delete quad;
        device->ReleaseResourceManagers();
        delete device;
        StaticBufferPool::Destroy();
    }
    // Looks for the whole string anywhere in the recording; neither order nor count is checked.
    bool Issued(const std::string& call) const
    {
        const std::vector<std::string>& calls = backend->Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    RecordingGlBackend* backend;
    RenderDevice* device;
    ScreenQuad* quad;
};

TEST_F(ScreenQuadFixture, DepthTexturesArePointSampledAndColourTexturesFilteredBothClampedThenTheSamplerIsReset)
{
    struct Case
    {
        uint32_t format;
        bool filtered;
    };
    for (const Case& c : {Case{kTargetFormatR32F, false}, Case{kTargetFormatRgba8, true}, Case{kTargetFormatR16F, true}})
    {
        ResourceHandle handle = device->GetRenderTargetPool()->Acquire(1, 8, 8, c.format, 0, 0);
        Texture* texture = handle.Get<RenderTargetTexture>()->GetTexture().Get<Texture>();
        // Without the clear, calls from acquiring the target or from an earlier case could satisfy
        // Issued.
        backend->Calls().clear();
        device->SetRenderStateWord(0x03);
        quad->DrawTexture(Vector2(-1, 1), Vector2(2, 2), texture, 0x03);
        EXPECT_EQ(device->GetRenderStateWord(), 0x8Bu) << c.format;
        EXPECT_TRUE(Issued("Sampler0 AddressU 2")) << c.format;
        // Comparing with !filtered tests both ways: R32F needs this call, the other two formats
        // must not have it.
        EXPECT_EQ(Issued("Sampler0 MinFilter 0"), !c.filtered) << c.format;
        EXPECT_TRUE(Issued("Texture0 " + std::to_string(texture->GetHandle()))) << c.format;
        EXPECT_EQ(device->GetSamplerShadow(0).word, 0x8015u);
        // The bind stays in the recording, but the shadow must hold no texture once the draw
        // returns.
        EXPECT_EQ(device->GetSamplerShadow(0).texture, nullptr);
        EXPECT_EQ(device->GetVertexDeclarationMask(), 0x05u);
        device->GetRenderTargetPool()->Release(handle);
    }
}

TEST_F(ScreenQuadFixture, FillDrawsOpaqueWithoutDepthOrCullingOnPositionsOnly)
{
    // Of 0x1B, only bit 0x08 survives the fill; 0x10, 0x02 and 0x01 are cleared and 0x80 is set,
    // giving 0x88.
    device->SetRenderStateWord(0x1B);
    quad->Fill(Colour(1, 0, 0, 0));
    EXPECT_EQ(device->GetRenderStateWord(), 0x88u);
    EXPECT_EQ(device->GetVertexDeclarationMask(), 0x01u);
    EXPECT_EQ(quad->GetTextureSampler(), 0u);
    EXPECT_EQ(&quad->GetDevice(), device);
}
} // namespace
