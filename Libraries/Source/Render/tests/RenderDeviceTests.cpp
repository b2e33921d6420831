// What the device issues for its packed words, layouts, shaders, state blocks and mode changes, on
// the recording back end.

#include "Core/FatalError.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Calls = std::vector<std::string>;

// Each test gets a fresh device on its own recording back end, because GoogleTest builds a new
// fixture object per test. State words, sampler shadows and made layouts therefore start from the
// device's defaults, and a test's first Take() holds only what that test caused.
class DeviceFixture : public ::testing::Test
{
protected:
    DeviceFixture()
    {
        RenderDeviceSettings settings;
        settings.applicationName = "Vellmoor";
        // The mode-change test depends on this size: it asks for 800 x 600 again and expects
        // nothing to happen.
        settings.width = 800;
        settings.height = 600;
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        // Drops the calls made while the device and its managers were created. Without this, the
        // exact list comparisons in the tests would see them in the first Take().
        backend->Calls().clear();
    }
    ~DeviceFixture() override
    {
        // The managers are released through the device, so this has to come before the delete. A
        // target a test left in the pool is given up here. The fixture keeps the back end's
        // pointer only to read calls and set failures, and does not delete it.
        device->ReleaseResourceManagers();
        delete device;
    }
    // The calls since the last look.
    Calls Take()
    {
        // Copied before the clear, so the returned list stays valid whatever is recorded next. A
        // second Take() straight after gives an empty list; tests also call it just to discard the
        // calls of their setup.
        Calls calls = backend->Calls();
        backend->Calls().clear();
        return calls;
    }

    RecordingGlBackend* backend;
    RenderDevice* device;
};

// The steps build on each other: a word is compared with the one set before it, so reordering the
// rows changes what they should issue.
TEST_F(DeviceFixture, RenderStateWordsIssueOnlyTheChangedFieldsInOrder)
{
    struct Step
    {
        uint32_t word;
        Calls calls;
    };
    // 0x400 differs from the starting word only in colour writing. 0x88 is 0x08 (culling) plus 1
    // << 7 (depth mode 1) and drops 0x400, so colour writing returns to 0xF. 0x0B keeps 0x08, adds
    // blend 3 and goes back to depth mode 0. 0x8B changes the depth mode alone, so only the three
    // depth states follow.
    const Step steps[] = {
        {0x400, {"ColourWriteEnable 0x0"}},
        {0x88, {"CullMode None", "ColourWriteEnable 0xF", "ZWriteEnable 0", "ZEnable 0", "ZFunction LessEqual"}},
        {0x0B,
         {"SourceBlend SourceAlpha", "DestinationBlend InverseSourceAlpha", "AlphaBlendEnable 1", "ZWriteEnable 0",
          "SeparateAlphaBlendEnable 1", "SourceBlendAlpha One", "DestinationBlendAlpha InverseSourceAlpha",
          "ZWriteEnable 0", "ZEnable 1", "ZFunction LessEqual"}},
        {0x8B, {"ZWriteEnable 0", "ZEnable 0", "ZFunction LessEqual"}},
        // The same word again issues nothing.
        {0x8B, {}},
    };
    for (const Step& step : steps)
    {
        device->SetRenderStateWord(step.word);
        EXPECT_EQ(Take(), step.calls) << "word 0x" << std::hex << step.word;
    }
}

TEST_F(DeviceFixture, ABlendChangeReissuesDepthOnlyInDepthModeZero)
{
    // The z-write state belongs to the blend group as well as to the depth group, which is why it
    // appears twice when both groups are issued.
    const Calls blendToAdditive = {"SourceBlend SourceAlpha", "DestinationBlend One", "AlphaBlendEnable 1",
                                   "ZWriteEnable 0", "SeparateAlphaBlendEnable 0"};
    // Depth mode 0: the blend states, then all three depth states with z-writing off for blending.
    device->SetRenderStateWord(0);
    // Whatever reaching word 0 issued is discarded, so the next list shows the step from blend 0
    // to blend 1 alone.
    Take();
    device->SetRenderStateWord(1);
    Calls expected = blendToAdditive;
    expected.insert(expected.end(), {"ZWriteEnable 0", "ZEnable 1", "ZFunction LessEqual"});
    EXPECT_EQ(Take(), expected);
    device->SetRenderStateWord(0);
    EXPECT_EQ(Take(), (Calls{"SourceBlend One", "DestinationBlend Zero", "AlphaBlendEnable 0", "ZWriteEnable 1",
                             "SeparateAlphaBlendEnable 0", "ZWriteEnable 1", "ZEnable 1", "ZFunction LessEqual"}));

    // Depth modes 2, 3 and 4: the blend states alone, so z-writing follows the blend until the depth
    // mode changes.
    for (uint32_t depth : {2u, 3u, 4u})
    {
        // The depth mode sits at bit 7: modes 2, 3 and 4 give the words 0x100, 0x180 and 0x200.
        // Adding 1 below changes the blend field and leaves the depth field as it was.
        device->SetRenderStateWord(depth << 7);
        Take();
        device->SetRenderStateWord((depth << 7) | 1);
        EXPECT_EQ(Take(), blendToAdditive) << "depth mode " << depth;
        // Reads the device's own record rather than the call list: the z-write value left by the
        // blend group must be kept there too, since nothing in the depth field tells it.
        EXPECT_EQ(device->GetIssuedRenderState(RenderState::ZWriteEnable), 0u);
        // Back to word 0, so that the next depth mode is entered from the same state as this one.
        device->SetRenderStateWord(0);
        Take();
    }
}

TEST_F(DeviceFixture, AResetLeavesWordZeroAndCullingClockwise)
{
    // Sets bits 0 to 9, so the fields below the colour-write bit at 0x400 are away from zero
    // before the reset.
    device->SetRenderStateWord(0x3FF);
    device->Reset();
    EXPECT_EQ(device->GetIssuedRenderState(RenderState::CullMode), static_cast<uint32_t>(kCullClockwise));
    Take();
    device->SetRenderStateWord(0);
    // An empty list shows that the device already counts word 0 as in force after the reset; a
    // stale 0x3FF would have made this call issue states.
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(DeviceFixture, SamplerWordsIssueOnlyTheChangedFields)
{
    // 77 is the back-end handle, the number expected in the "Texture3 77" call; the leading 1 is
    // the texture's name.
    Texture texture(1, backend, 77, 4, 4, false);
    // From the starting 0x8015, only the border colour 1 -> 0: white.
    device->SetSamplerState(3, 0x0015, nullptr);
    EXPECT_EQ(Take(), Calls{"Sampler3 BorderColour 0xFFFFFFFF"});
    device->SetSamplerState(3, 0x0015, nullptr);
    EXPECT_EQ(Take(), Calls{});
    // Every field in its order, then the texture.
    device->SetSamplerState(3, (3u << 15) | (2u << 12) | (3u << 9) | (2u << 6) | (2u << 4) | (0u << 2) | 2u, &texture);
    // The word is 0x1A6A2. Against 0x0015, whose three filter fields are 1 and whose addresses and
    // border are 0, each of the seven fields differs, so none is skipped. The distinct values show
    // the places: 3 at bit 9 is AddressV, 0 at bit 2 is MagFilter, and 3 at bit 15 gives border
    // colour 0x0.
    EXPECT_EQ(Take(), (Calls{"Sampler3 AddressU 2", "Sampler3 AddressV 3", "Sampler3 AddressW 2", "Sampler3 MinFilter 2",
                             "Sampler3 MagFilter 0", "Sampler3 MipFilter 2", "Sampler3 BorderColour 0x0",
                             "Texture3 77"}));
    // Feeding the shadow word back must be a no-op, which also shows that the shadow kept bit 16
    // of the word.
    device->SetSamplerState(3, device->GetSamplerShadow(3).word, &texture);
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(DeviceFixture, VertexLayoutsAreMadeOncePerMaskAndBoundOnChange)
{
    // 0x1F asks for five attributes. The offsets add up from their sizes: position 12 bytes,
    // normal 12, colour 4 and two coordinate pairs of 8 each, so 0, 12, 24, 28, 36 and a stride of
    // 44.
    device->SetVertexDeclaration(0x1F);
    Calls first = Take();
    // One call creates the layout and the second binds it; the second is kept to recognise the
    // binding later.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "CreateVertexLayout 31 stride 44 Position@0 Normal@12 Colour@24 TextureCoordinates0@28 "
                        "TextureCoordinates1@36");
    // Bit 5 adds no attribute to the layout, yet the mask still gets a layout of its own, with
    // stride 0.
    device->SetVertexDeclaration(0x20);
    Calls second = Take();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], "CreateVertexLayout 32 stride 0");
    device->SetVertexDeclaration(0x1F);
    // Coming back to a known mask repeats the bind call alone, so the layout was found by its mask
    // and not made again.
    EXPECT_EQ(Take(), Calls{first[1]});
    device->SetVertexDeclaration(0x1F);
    EXPECT_EQ(Take(), Calls{});
}

TEST_F(DeviceFixture, AStateBlockRestoresTheIssuedStatesAndShadows)
{
    // Blend 1 in depth mode 2 leaves z-writing off, which the word alone does not say.
    device->SetRenderStateWord(2u << 7);
    // Two steps are needed: entering depth mode 2 first and changing the blend afterwards is what
    // leaves z-writing at 0 without the depth group being issued.
    device->SetRenderStateWord((2u << 7) | 1);
    device->SetSamplerState(0, 0x0015, nullptr);
    StateBlock* block = device->CaptureStateBlock();
    device->SetRenderStateWord(0);
    device->SetSamplerState(0, 0x8015, nullptr);
    // Moving away from the captured states issued calls too; they are dropped so that only the
    // restore is compared.
    Take();
    device->ApplyStateBlock(block);
    EXPECT_EQ(device->GetRenderStateWord(), (2u << 7) | 1);
    EXPECT_EQ(device->GetSamplerShadow(0).word, 0x0015u);
    EXPECT_EQ(device->GetIssuedRenderState(RenderState::ZWriteEnable), 0u);
    // The restore compares single states, not whole fields. SetRenderStateWord would have sent
    // SeparateAlphaBlendEnable 0 along with the blend group; here it is missing because its value
    // did not change. The sampler likewise gets its border colour alone, the one difference
    // between 0x8015 and 0x0015.
    EXPECT_EQ(Take(), (Calls{"SourceBlend SourceAlpha", "DestinationBlend One", "AlphaBlendEnable 1", "ZWriteEnable 0",
                             "Sampler0 BorderColour 0xFFFFFFFF"}));

    StateBlock stranger;
    // A block the device did not hand out is refused, and so is one already released, so the
    // return value tells a caller whether this call did the release.
    EXPECT_FALSE(device->ReleaseStateBlock(&stranger));
    EXPECT_TRUE(device->ReleaseStateBlock(block));
    EXPECT_FALSE(device->ReleaseStateBlock(block));
}

// Writes the event and its own name into a log shared by several listeners, so one list shows both
// the order of the events and the order of the listeners. Passing the device to the base class is
// all a test does to get notified.
class OrderListener : public DeviceListener
{
public:
    OrderListener(RenderDevice& device, const char* name, std::vector<std::string>& log)
        : DeviceListener(device), m_name(name), m_log(log)
    {
    }
    void OnDeviceLost(RenderDevice&) override { m_log.push_back(std::string("lost ") + m_name); }
    void OnDeviceReset(RenderDevice&) override { m_log.push_back(std::string("reset ") + m_name); }
    void OnDeviceRestored(RenderDevice&) override { m_log.push_back(std::string("restored ") + m_name); }

private:
    // Kept as a pointer without a copy, so the name must outlive the listener; the tests pass
    // string literals.
    const char* m_name;
    // Refers to the test's own vector, which is declared before the listeners and therefore
    // destroyed after them.
    std::vector<std::string>& m_log;
};

TEST_F(DeviceFixture, AModeChangeTellsEveryListenerLostThenResetThenRestored)
{
    std::vector<std::string> log;
    OrderListener a(*device, "a", log);
    OrderListener b(*device, "b", log);
    // The mode already in force: no listener hears of it and the back end gets no call.
    device->SetDisplayMode(800, 600, 0, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Take(), Calls{});

    device->SetDisplayMode(1280, 720, 0, 1);
    // An event reaches both listeners before the next event starts, so at "reset a" listener b has
    // already dealt with the loss.
    EXPECT_EQ(log, (std::vector<std::string>{"lost a", "lost b", "reset a", "reset b", "restored a", "restored b"}));
    // Only the first call is checked: the back buffer is resized before anything else is issued.
    // The last argument, now 1, is what adds "vsync".
    EXPECT_EQ(Take().front(), "ResetBackBuffer 1280x720 vsync");
    EXPECT_TRUE(device->IsVsync());
    EXPECT_FALSE(device->IsFullscreen());
}

TEST_F(DeviceFixture, AModeChangeGivesTheBackBufferTargetTheNewSizeAsItsViewport)
{
    BackBufferTarget& back = device->GetBackBufferTarget();
    // A small rectangle away from the origin, so a viewport that survived the mode change could
    // not pass for the new full-size one.
    back.SetViewportRect({8, 8, 96, 16});
    device->SetDisplayMode(1280, 720, 0, 0);
    const Rect& viewport = back.GetViewportRect();
    EXPECT_EQ((std::vector<int32_t>{viewport.x, viewport.y, viewport.width, viewport.height}),
              (std::vector<int32_t>{0, 0, 1280, 720}));
    EXPECT_EQ(back.GetWidth(), 1280u);
    EXPECT_EQ(back.GetHeight(), 720u);
    EXPECT_EQ(device->GetBoundRenderTarget(), &back);
}

TEST_F(DeviceFixture, ALostPresentNotifiesOnceAndTheResetDoesNotRepeatIt)
{
    std::vector<std::string> log;
    OrderListener a(*device, "a", log);
    // Both values stay set in the back end, so the second Present below fails in the same way as
    // the first.
    backend->presentResult = PresentResult::DeviceLost;
    backend->cooperativeLevel = CooperativeLevel::NotReset;
    EXPECT_EQ(device->Present(), PresentResult::DeviceLost);
    EXPECT_EQ(device->Present(), PresentResult::DeviceLost);
    // Two failed presents, one notification: the device remembers that it is lost.
    EXPECT_EQ(log, std::vector<std::string>{"lost a"});
    EXPECT_TRUE(device->IsDeviceLost());
    EXPECT_TRUE(device->CanReset());
    device->Reset();
    // SetDisplayMode on a working device sends "lost" itself; a reset of a device already reported
    // lost goes straight on to "reset" and "restored".
    EXPECT_EQ(log, (std::vector<std::string>{"lost a", "reset a", "restored a"}));
}

TEST_F(DeviceFixture, DisplayModesKeepEachSizeOnceAndAMissingFullScreenSizeFallsBackToAWindow)
{
    EXPECT_TRUE(device->HasDisplayMode(1280, 720));
    EXPECT_FALSE(device->HasDisplayMode(1280, 721));
    EXPECT_TRUE(device->IsMultisampleSupported(0));

    RenderDeviceSettings settings;
    settings.width = 1000;
    settings.height = 700;
    settings.windowed = false;
    // A second device with a back end of its own, since the fixture's belongs to the fixture's
    // device. 1000 x 700 is not among the full-screen sizes, so both the size and the full-screen
    // wish are given up, leaving a 640 x 480 window.
    RenderDevice fallback(settings, new RecordingGlBackend());
    EXPECT_EQ(fallback.GetSettings().width, 640u);
    EXPECT_EQ(fallback.GetSettings().height, 480u);
    EXPECT_FALSE(fallback.IsFullscreen());
}

TEST_F(DeviceFixture, ShadersAreSetOnlyWhenThePairChanges)
{
    VertexShader* vertex = device->CreateVertexShader("void main() {}");
    PixelShader* pixel = device->CreatePixelShader("void main() {}");
    device->SetShaders({vertex, pixel, 1});
    Calls first = Take();
    // Two shaders were also created since the last look, so a single entry means that creating
    // them is not recorded and the pair is set with one call.
    ASSERT_EQ(first.size(), 1u);
    device->SetShaders({vertex, pixel, 15});
    EXPECT_EQ(Take(), Calls{});
    // The attribute mask went from 1 to 15 with the same pair: nothing is issued, but the new mask
    // must still be stored.
    EXPECT_EQ(device->GetShaders().attributeMask, 15u);
    device->ReleaseShader(vertex);
    device->ReleaseShader(pixel);
}

// A fatal-error handler for child processes. The text goes to stderr, where EXPECT_EXIT looks for
// its pattern.
[[noreturn]] void ExitWithCodeAndText(int code, const char* text)
{
    std::fprintf(stderr, "%d %s\n", code, text);
    // An exit status holds only 8 bits on POSIX systems, so 1000 is taken off: 1126 becomes 126.
    // The full code is still in the printed text.
    std::exit(code - 1000);
}

TEST_F(DeviceFixture, AShaderThatFailsToCompileIsFatalWithTheLog)
{
    backend->failCompileWith = "0:3(1): error: syntax error";
    // The statement runs in a child process, so the handler and the exit do not touch this one.
    // The pattern is a regular expression, hence the escaped parentheses of the compiler log.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitWithCodeAndText);
            device->CreatePixelShader("void main() { nonsense }");
        },
        ::testing::ExitedWithCode(126),
        "1126 Cannot create pixel shader from pixel shader code.. GL Error: 0:3\\(1\\): error: syntax error.");
}

TEST(CheckDirect3DResult, GlErrorsMapToTheFatalKinds)
{
    struct Case
    {
        GlError error;
        int kind;
        const char* name;
    };
    const Case cases[] = {
        {GlError::InvalidEnum, 0, "GL_INVALID_ENUM"},
        {GlError::InvalidValue, 0, "GL_INVALID_VALUE"},
        {GlError::InvalidOperation, 0, "GL_INVALID_OPERATION"},
        {GlError::OutOfMemory, 2, "GL_OUT_OF_MEMORY"},
        {GlError::InvalidFramebufferOperation, 6, "GL_INVALID_FRAMEBUFFER_OPERATION"},
        {GlError::Other, 6, "GL_UNKNOWN_ERROR"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GlErrorKind(c.error), c.kind);
        EXPECT_STREQ(GlErrorName(c.error), c.name);
    }
    // No error must simply return. No handler is installed here, so a fatal path would end the
    // test program itself.
    CheckDirect3DResult(GlError::None, 1060, "not fatal");
    // The kind is added to the code passed in: 1180 plus 2 for GL_OUT_OF_MEMORY gives 1182, which
    // leaves the child as exit status 182.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitWithCodeAndText);
            CheckDirect3DResult(GlError::OutOfMemory, 1180, "Unable to reset the OpenGL device.");
        },
        ::testing::ExitedWithCode(182), "1182 Unable to reset the OpenGL device.. GL Error: GL_OUT_OF_MEMORY.");
}

// The first child enters three checked operations with pendingError already set, and reaches its
// exit(0) only if none of them takes the old error for its own.
TEST_F(DeviceFixture, AnErrorLeftByAnUncheckedCallIsNotBlamedOnTheNextCheckedOne)
{
    // Errors of draws and state calls are not checked, so their flags may still be set when a
    // checked call comes; only what the checked call itself raises is fatal.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitWithCodeAndText);
            backend->pendingError = GlError::InvalidOperation;
            device->SetVertexDeclaration(0x07);
            backend->pendingError = GlError::InvalidOperation;
            device->SetDisplayMode(1280, 720, 0, 0);
            backend->pendingError = GlError::InvalidValue;
            ResourceHandle target = device->GetRenderTargetPool()->Acquire(3, 16, 16, 1, 0, 0);
            device->GetRenderTargetPool()->Release(target);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The counterpart: layoutError is raised by making the layout itself, so it is fatal. 1060
    // plus kind 2 gives 1062, and the 31 in the text is the mask 0x1F.
    EXPECT_EXIT(
        {
            SetFatalErrorHandler(ExitWithCodeAndText);
            backend->layoutError = GlError::OutOfMemory;
            device->SetVertexDeclaration(0x1F);
        },
        ::testing::ExitedWithCode(62),
        "1062 Unable to create vertex declaration for vertex attributes 31.. GL Error: GL_OUT_OF_MEMORY.");
}

// Counts entries that still hold an object. An entry can stay in a table after its texture is
// gone, so the size of the table would not tell how many textures are alive.
uint32_t LoadedTextures(TextureGroup& table)
{
    uint32_t count = 0;
    for (auto it = table.GetEntries().begin(); it != table.GetEntries().end(); ++it)
    {
        count += it.Value().IsLoaded() ? 1 : 0;
    }
    return count;
}

TEST_F(DeviceFixture, PoolTargetsMakeTheirSurfacesByFormatSamplesAndDepth)
{
    struct Case
    {
        uint32_t format;
        uint32_t level;
        uint32_t depthStencil;
        uint32_t samples;      // of the render surface, 0 when it is the texture's own
        uint32_t textures;     // in the render-target texture table
    };
    // Level 1 gives 2 samples and level 2 gives 4; level 3 falls back to none. Formats 5 and 6
    // need a second texture for colour, while 7 makes do with one.
    const Case cases[] = {
        {1, 0, 1, 0, 1}, {2, 0, 0, 0, 1}, {1, 1, 1, 2, 1}, {1, 2, 0, 4, 1},
        // Any other level is none; a depth format draws its colour into a texture of its own.
        {1, 3, 0, 0, 1}, {6, 0, 0, 0, 2}, {5, 0, 1, 0, 2}, {7, 0, 0, 0, 1},
    };
    RenderTargetPool* pool = device->GetRenderTargetPool();
    TextureGroup* table = device->GetRenderTargetTextureTable();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " level " << c.level << " depth " << c.depthStencil);
        Take();
        // The same key, 40, is used in every round, so a release that left the old target behind
        // would show in the next one.
        ResourceHandle handle = pool->Acquire(40, 64, 32, c.format, c.level, c.depthStencil);
        auto* target = handle.Get<RenderTargetTexture>();
        ASSERT_NE(target, nullptr);
        const RenderTargetSurfaces& surfaces = *target->GetSurfaces();
        const Texture* texture = target->GetTexture().Get<Texture>();
        EXPECT_EQ(texture->GetFormat(), c.format);
        EXPECT_EQ(target->GetWidth(), 64u);
        EXPECT_EQ(target->GetHeight(), 32u);
        EXPECT_EQ(target->GetMultisampleLevel(), c.level);
        EXPECT_EQ(target->HasDepthStencil(), c.depthStencil == 1);
        EXPECT_EQ(target->GetViewportRect().width, 64);
        EXPECT_EQ(target->GetViewportRect().height, 32);
        EXPECT_EQ(LoadedTextures(*table), c.textures);
        EXPECT_EQ(pool->Find(40).GetEntry(), handle.GetEntry());

        // The trailing space ends the texture's number, so the surface number can be appended and
        // the two cannot run together.
        const std::string level0 =
            "GetSurfaceLevel " + std::to_string(texture->GetHandle()) + " ";
        const Calls calls = Take();
        // Tells whether some recorded call starts with the prefix, so the checks need not know the
        // rest of the arguments or the order of creation.
        auto made = [&](const std::string& prefix) {
            for (const std::string& call : calls)
            {
                if (call.rfind(prefix, 0) == 0)
                {
                    return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(made("CreateTargetTexture 64 32 " + std::to_string(c.format)));
        EXPECT_EQ(made("CreateRenderTarget 64 32 " + std::to_string(c.format) + " " + std::to_string(c.samples)),
                  c.samples != 0);
        EXPECT_EQ(made("CreateDepthStencilSurface 64 32 " + std::to_string(c.samples)), c.depthStencil == 1);
        // Format 4 is the extra colour texture of a depth format. A target of format 4 itself
        // would match the same prefix, hence the second condition.
        EXPECT_EQ(made("CreateTargetTexture 64 32 4"), c.textures == 2 || c.format == 4);
        // The texture's top level is drawn into directly when there are no samples; with samples
        // it is only where the resolve ends up.
        EXPECT_EQ(made(level0 + std::to_string(c.samples == 0 ? surfaces.renderSurface : surfaces.resolveSurface)), true);
        EXPECT_EQ(surfaces.resolveSurface != 0, c.samples != 0);
        EXPECT_EQ(surfaces.depthSurface != 0, c.depthStencil == 1);
        EXPECT_EQ(surfaces.auxSurface != 0, c.textures == 2);

        // Binding: a depth format's colour goes to its auxiliary surface, its depth to the texture;
        // unbinding resolves a multisampled surface into the texture.
        target->Bind(*device);
        EXPECT_EQ(device->GetBoundRenderTarget(), target);
        // With format 5 and a depth surface both auxSurface and depthSurface exist; the auxiliary
        // one decides, so renderSurface is bound as depth.
        const GlHandle colour = surfaces.auxSurface != 0 ? surfaces.auxSurface : surfaces.renderSurface;
        const GlHandle depth = surfaces.auxSurface != 0 ? surfaces.renderSurface : surfaces.depthSurface;
        EXPECT_EQ(Take(), (Calls{"BindRenderTarget " + std::to_string(colour) + " " + std::to_string(depth)}));
        target->Unbind(*device);
        EXPECT_FALSE(device->HasBoundRenderTarget());
        const Calls resolve = {"StretchRect " + std::to_string(surfaces.renderSurface) + " " +
                               std::to_string(surfaces.resolveSurface)};
        EXPECT_EQ(Take(), c.samples != 0 ? resolve : Calls{});

        // Release leaves no texture of the target in the table and no surface made.
        pool->Release(handle);
        EXPECT_TRUE(handle.IsEmpty());
        EXPECT_TRUE(pool->Find(40).IsEmpty());
        EXPECT_EQ(LoadedTextures(*table), 0u);
        uint32_t released = 0;
        uint32_t destroyed = 0;
        for (const std::string& call : Take())
        {
            released += call.rfind("ReleaseSurface", 0) == 0 ? 1 : 0;
            destroyed += call.rfind("DestroyTexture", 0) == 0 ? 1 : 0;
        }
        // One render surface, plus one each for resolve, depth and auxiliary colour. Format 1 at
        // level 1 with depth gives 1 + 1 + 1 + 0 = 3; format 5 with depth gives 1 + 0 + 1 + 1 = 3.
        EXPECT_EQ(released, 1u + (c.samples != 0 ? 1 : 0) + c.depthStencil + (c.textures == 2 ? 1 : 0));
        EXPECT_EQ(destroyed, c.textures);
    }
}

TEST_F(DeviceFixture, TheBackBufferBindsWithItsOwnDepthAndTargetsLeftInThePoolGoWithIt)
{
    // Deliberately not released. Format 6 also makes the auxiliary surface and second texture, so
    // the pool has more than one object to give up when the fixture ends.
    ResourceHandle kept = device->GetRenderTargetPool()->Acquire(41, 16, 16, 6, 0, 0);
    kept.Get<RenderTargetTexture>()->Bind(*device);
    Take();
    device->GetBackBufferTarget().Bind(*device);
    EXPECT_EQ(Take(), (Calls{"BindRenderTarget 0 0"}));
    // Leak checks catch surfaces the pool would leave behind.
}

TEST_F(DeviceFixture, TargetCreationFailuresAreFatalWithTheirOwnCodes)
{
    struct Case
    {
        const char* failing;
        uint32_t format;
        uint32_t level;
        int exitCode;
        const char* text;
    };
    // The first two rows are refused for their format, before the failure switch matters. The 1202
    // row needs level 2, because only a multisampled target makes a render surface of its own.
    const Case cases[] = {
        {"", 0, 0, 220,
         "1220 Unable to create render target texture. Width: 48. Height: 16.. GL Error: format 0 cannot be drawn "
         "into."},
        {"", 8, 0, 220, "1220 Unable to create render target texture. Width: 48. Height: 16.. GL Error: format 8"},
        {"CreateTargetTexture", 1, 0, 222,
         "1222 Unable to create render target texture. Width: 48. Height: 16.. GL Error: GL_OUT_OF_MEMORY."},
        {"CreateRenderTarget", 1, 2, 202, "1202 Unable to create render target.. GL Error: GL_OUT_OF_MEMORY."},
        {"CreateDepthStencilSurface", 1, 0, 212,
         "1212 Unable to create depth stencil surface. Width: 48. Height: 16.. GL Error: GL_OUT_OF_MEMORY."},
    };
    for (const Case& c : cases)
    {
        // Depth is always asked for, so the depth-stencil row reaches its failing step. If nothing
        // fails, the child exits with 0 and the expected code does not match.
        EXPECT_EXIT(
            {
                SetFatalErrorHandler(ExitWithCodeAndText);
                backend->failCreation = c.failing;
                ResourceHandle target = device->GetRenderTargetPool()->Acquire(7, 48, 16, c.format, c.level, 1);
                std::exit(0);
            },
            ::testing::ExitedWithCode(c.exitCode), c.text)
            << c.failing << " format " << c.format;
    }
}
} // namespace

namespace
{
TEST_F(DeviceFixture, AspectRatiosOfATextureTargetAndOfABackBufferStretchedOverTheScreen)
{
    ResourceHandle handle = device->GetRenderTargetPool()->Acquire(5, 1280, 720, 1, 0, 0);
    EXPECT_FLOAT_EQ(handle.Get<RenderTargetTexture>()->GetAspectRatio(*device), 1280.0f / 720.0f);
    device->GetRenderTargetPool()->Release(handle);

    // A 1280 x 1024 desktop on a screen of 4:3 shape: its pixels are not square.
    backend->desktopAspect = 4.0f / 3.0f;
    backend->desktopWidth = 1280;
    backend->desktopHeight = 1024;
    device->SetDisplayMode(1280, 1024, 0, 0);
    BackBufferTarget& back = device->GetBackBufferTarget();
    // The pixel counts alone would give 1280 / 1024 = 1.25; the desktop's shape has to win.
    EXPECT_FLOAT_EQ(back.GetAspectRatio(*device), 4.0f / 3.0f);
    // Half the width of the screen shows half its shape.
    back.SetViewportRect({0, 0, 640, 1024});
    // 640 of 1280 columns at full height: 4/3 x 1/2 = 2/3, where the bare pixel ratio would be
    // 0.625.
    EXPECT_FLOAT_EQ(back.GetAspectRatio(*device), 2.0f / 3.0f);
}
} // namespace
