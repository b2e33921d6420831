/*
 * Keeps the back end's fixed-function state in step with packed state words, sending a field's
 * states when it differs from the word last set. Issue and IssueSampler send the values and record
 * each one in a shadow array. ResetStateShadows must bring the back end and the shadows to a
 * common start before such comparisons mean anything. A state block copies both the words and the
 * issued values; applying one sends the differences, then adopts its words.
 */
#include "Render/RenderDevice.h"

#include "Render/RenderTarget.h"
#include "Render/Texture.h"

namespace
{
// The values every state takes after ResetState.
constexpr uint32_t kStartingStates[kRenderStateCount] = {
    kBlendOne,         // SourceBlend
    kBlendZero,        // DestinationBlend
    0,                 // AlphaBlendEnable
    1,                 // ZWriteEnable
    0,                 // SeparateAlphaBlendEnable
    kBlendOne,         // SourceBlendAlpha
    kBlendZero,        // DestinationBlendAlpha
    kCullNone,         // CullMode
    kFillSolid,        // FillMode
    0xF,               // ColourWriteEnable
    1,                 // ZEnable
    kCompareLessEqual, // ZFunction
};
// Indexed by SamplerState, so the order must follow that enum: three addresses, three filters,
// then the border colour. The filters start as point here, and ResetStateShadows raises them to
// linear.
constexpr uint32_t kStartingSamplerStates[kSamplerStateCount] = {
    kAddressWrap, kAddressWrap, kAddressWrap, kFilterPoint, kFilterPoint, kFilterPoint, 0,
};

struct BlendStates
{
    uint32_t source;
    uint32_t destination;
    uint32_t enable;
    uint32_t separateAlpha;
};
// Indexed by blend mode; the modes past 4 have no meaning and draw as opaque.
constexpr BlendStates kBlendModes[8] = {
    {kBlendOne, kBlendZero, 0, 0},
    {kBlendSourceAlpha, kBlendOne, 1, 0},
    {kBlendDestinationColour, kBlendZero, 1, 0},
    {kBlendSourceAlpha, kBlendInverseSourceAlpha, 1, 1},
    {kBlendOne, kBlendInverseSourceAlpha, 1, 0},
    {kBlendOne, kBlendZero, 0, 0},
    {kBlendOne, kBlendZero, 0, 0},
    {kBlendOne, kBlendZero, 0, 0},
};

// Turns the two-bit border field into packed ARGB: 0 is opaque white, 1 opaque black, 2 and 3
// transparent black. The default sampler word 0x8015 has 1 in this field, giving 0xFF000000.
uint32_t BorderColourArgb(uint32_t field)
{
    switch (field)
    {
    case 0:
        return 0xFFFFFFFFu;
    case 1:
        return 0xFF000000u;
    default:
        return 0;
    }
}
} // namespace

void RenderDevice::ResetStateShadows()
{
    // The back end goes first: the loops below write only the shadows, on the footing that the two
    // starting tables describe what it now holds. If its reset values change, the tables must
    // change too.
    m_backend->ResetState();
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
    {
        m_issued[i] = kStartingStates[i];
    }
    m_renderStateWord = 0;
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        m_samplers[sampler] = SamplerShadow();
        for (uint32_t i = 0; i < kSamplerStateCount; ++i)
        {
            m_issuedSampler[sampler][i] = kStartingSamplerStates[i];
        }
    }
    m_vertexDeclarationMask = 0;
    m_shaders = ShaderSet();
    m_program = 0;
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        IssueSampler(sampler, SamplerState::MagFilter, kFilterLinear);
        IssueSampler(sampler, SamplerState::MinFilter, kFilterLinear);
        IssueSampler(sampler, SamplerState::MipFilter, kFilterLinear);
    }
    // Culling field 0 means kCullClockwise, but the table starts at kCullNone. The state has to be
    // issued directly, as SetRenderStateWord compares against a stored word that is already 0 and
    // would send nothing.
    Issue(RenderState::CullMode, kCullClockwise);
    SetRenderStateWord(0);
    m_backBufferTarget->Bind(*this);
}

// Sends without comparing; callers decide whether the value is needed. The shadow must be written
// with each send, since the state blocks read m_issued as the back end's present state.
void RenderDevice::Issue(RenderState state, uint32_t value)
{
    m_issued[static_cast<uint32_t>(state)] = value;
    m_backend->SetRenderState(state, value);
}

void RenderDevice::IssueSampler(uint32_t sampler, SamplerState state, uint32_t value)
{
    m_issuedSampler[sampler][static_cast<uint32_t>(state)] = value;
    m_backend->SetSamplerState(sampler, state, value);
}

// Compares each bit field of the new word with the stored one. Going from word 0 to 3, for
// example, changes only the blend field: the blend states are issued and depth writing is switched
// off, while culling, fill and colour write are left alone.
void RenderDevice::SetRenderStateWord(uint32_t word)
{
    using namespace RenderStateWord;
    const uint32_t old = m_renderStateWord;
    const bool blendChanged = BlendMode(word) != BlendMode(old);
    if (blendChanged)
    {
        const uint32_t mode = BlendMode(word);
        const BlendStates& blend = kBlendModes[mode];
        Issue(RenderState::SourceBlend, blend.source);
        Issue(RenderState::DestinationBlend, blend.destination);
        Issue(RenderState::AlphaBlendEnable, blend.enable);
        Issue(RenderState::ZWriteEnable, mode == kBlendOpaque ? 1u : 0u);
        Issue(RenderState::SeparateAlphaBlendEnable, blend.separateAlpha);
        if (mode == kBlendAlpha)
        {
            Issue(RenderState::SourceBlendAlpha, kBlendOne);
            Issue(RenderState::DestinationBlendAlpha, kBlendInverseSourceAlpha);
        }
    }
    if (Culling(word) != Culling(old))
    {
        Issue(RenderState::CullMode, Culling(word) == 0 ? kCullClockwise : kCullNone);
    }
    if (Fill(word) != Fill(old))
    {
        Issue(RenderState::FillMode, Fill(word) == 0 ? kFillSolid : kFillWireframe);
    }
    if (ColourWrite(word) != ColourWrite(old))
    {
        Issue(RenderState::ColourWriteEnable, ColourWrite(word) == 0 ? 0xFu : 0u);
    }
    const uint32_t depth = DepthMode(word);
    // Depth mode 0 lets the blend mode decide depth writing, so a blend change alone has to pass
    // through here too.
    if (depth != DepthMode(old) || (depth == 0 && blendChanged))
    {
        uint32_t write = BlendMode(word) == kBlendOpaque ? 1u : 0u;
        uint32_t enable = 1;
        uint32_t function = kCompareLessEqual;
        // Mode 1 turns test and writing off, 2 writes whatever the blend, 3 tests without writing,
        // and 4 writes with a test that always passes. Word 0x103 set after word 0 holds depth
        // mode 2 and blend mode 3, so ZWriteEnable ends at 1 although the blend step has just
        // issued 0.
        switch (depth)
        {
        case 1:
            write = 0;
            enable = 0;
            break;
        case 2:
            write = 1;
            break;
        case 3:
            write = 0;
            break;
        case 4:
            write = 1;
            function = kCompareAlways;
            break;
        default:
            break;
        }
        Issue(RenderState::ZWriteEnable, write);
        Issue(RenderState::ZEnable, enable);
        Issue(RenderState::ZFunction, function);
    }
    m_renderStateWord = word;
}

void RenderDevice::SetSamplerState(uint32_t sampler, uint32_t word, Texture* texture)
{
    using namespace SamplerStateWord;
    // A sampler past the last is ignored silently, which keeps the shadow arrays from being
    // indexed out of range.
    if (sampler >= kSamplerCount)
    {
        return;
    }
    SamplerShadow& shadow = m_samplers[sampler];
    const uint32_t old = shadow.word;
    if (AddressU(word) != AddressU(old))
    {
        IssueSampler(sampler, SamplerState::AddressU, AddressU(word));
    }
    if (AddressV(word) != AddressV(old))
    {
        IssueSampler(sampler, SamplerState::AddressV, AddressV(word));
    }
    if (AddressW(word) != AddressW(old))
    {
        IssueSampler(sampler, SamplerState::AddressW, AddressW(word));
    }
    if (MinFilter(word) != MinFilter(old))
    {
        IssueSampler(sampler, SamplerState::MinFilter, MinFilter(word));
    }
    if (MagFilter(word) != MagFilter(old))
    {
        IssueSampler(sampler, SamplerState::MagFilter, MagFilter(word));
    }
    if (MipFilter(word) != MipFilter(old))
    {
        IssueSampler(sampler, SamplerState::MipFilter, MipFilter(word));
    }
    if (BorderColour(word) != BorderColour(old))
    {
        IssueSampler(sampler, SamplerState::BorderColour, BorderColourArgb(BorderColour(word)));
    }
    if (texture != shadow.texture)
    {
        m_backend->SetTexture(sampler, texture != nullptr ? texture->GetHandle() : 0);
    }
    shadow.word = word;
    shadow.texture = texture;
}

// The block is kept in m_stateBlocks until ReleaseStateBlock deletes it, so callers must not
// delete it themselves. The bound render target is not part of the capture.
StateBlock* RenderDevice::CaptureStateBlock()
{
    StateBlock* block = new StateBlock;
    block->renderStateWord = m_renderStateWord;
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        block->samplers[sampler] = m_samplers[sampler];
        for (uint32_t i = 0; i < kSamplerStateCount; ++i)
        {
            block->issuedSampler[sampler][i] = m_issuedSampler[sampler][i];
        }
    }
    block->vertexDeclarationMask = m_vertexDeclarationMask;
    block->shaders = m_shaders;
    block->program = m_program;
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
    {
        block->issued[i] = m_issued[i];
    }
    m_stateBlocks.PushBack(block);
    return block;
}

void RenderDevice::ApplyStateBlock(StateBlock* block)
{
    // The pointer is looked up by address before it is read, so one that is not in the list is
    // never dereferenced and leaves the state as it is.
    bool found = false;
    for (StateBlock* known : m_stateBlocks)
    {
        found = found || known == block;
    }
    if (!found)
    {
        return;
    }
    // Only what differs from the captured state is issued; the shadows then hold the capture.
    for (uint32_t i = 0; i < kRenderStateCount; ++i)
    {
        if (m_issued[i] != block->issued[i])
        {
            Issue(static_cast<RenderState>(i), block->issued[i]);
        }
    }
    // Assigned rather than passed to SetRenderStateWord, since the loop above has already sent the
    // values. Later words are compared against this one.
    m_renderStateWord = block->renderStateWord;
    for (uint32_t sampler = 0; sampler < kSamplerCount; ++sampler)
    {
        for (uint32_t i = 0; i < kSamplerStateCount; ++i)
        {
            if (m_issuedSampler[sampler][i] != block->issuedSampler[sampler][i])
            {
                IssueSampler(sampler, static_cast<SamplerState>(i), block->issuedSampler[sampler][i]);
            }
        }
        Texture* texture = block->samplers[sampler].texture;
        // This test must come before the shadow is overwritten below, or the difference would be
        // lost.
        if (texture != m_samplers[sampler].texture)
        {
            m_backend->SetTexture(sampler, texture != nullptr ? texture->GetHandle() : 0);
        }
        m_samplers[sampler] = block->samplers[sampler];
    }
    if (block->vertexDeclarationMask != m_vertexDeclarationMask)
    {
        m_backend->BindVertexLayout(m_vertexDeclarations[block->vertexDeclarationMask]);
        m_vertexDeclarationMask = block->vertexDeclarationMask;
    }
    if (block->program != m_program)
    {
        m_backend->UseProgram(block->program);
        m_program = block->program;
    }
    m_shaders = block->shaders;
}

bool RenderDevice::ReleaseStateBlock(StateBlock* block)
{
    for (StateBlock** it = m_stateBlocks.begin(); it != m_stateBlocks.end(); ++it)
    {
        if (*it == block)
        {
            delete block;
            m_stateBlocks.Erase(it);
            return true;
        }
    }
    return false;
}
