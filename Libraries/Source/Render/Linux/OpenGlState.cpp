/*
 * Translates render, sampler and texture states into GL calls and keeps copies of those needed
 * later. Blend factors and filters arrive one at a time while GL takes them combined, so each is
 * stored and ApplyBlend or ApplyFilters rebuilds the whole from what is stored. Sampler settings
 * go to sampler objects, one per unit, so they stay with the unit when its texture changes. The
 * recorded textures, addresses, filters and border units are what PrepareDraw and ReadAt use to
 * decide whether a texture read can become a constant.
 */
#include "Render/Linux/OpenGlBackendInternal.h"

namespace
{
GLenum BlendFactorOf(uint32_t value)
{
    switch (value)
    {
    case kBlendZero:
        return GL_ZERO;
    case kBlendSourceAlpha:
        return GL_SRC_ALPHA;
    case kBlendInverseSourceAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestinationColour:
        return GL_DST_COLOR;
    default:
        // Any value not listed above blends as one.
        return GL_ONE;
    }
}

GLint AddressOf(uint32_t value)
{
    switch (value)
    {
    case kAddressClamp:
        return GL_CLAMP_TO_EDGE;
    case kAddressBorder:
        return GL_CLAMP_TO_BORDER;
    default:
        // Any value but clamp and border repeats; ReadAt wraps on the same assumption.
        return GL_REPEAT;
    }
}
} // namespace

namespace OpenGl
{
void OpenGlBackend::SetRenderState(RenderState state, uint32_t value)
{
    switch (state)
    {
    case RenderState::SourceBlend:
        m_blend.source = BlendFactorOf(value);
        ApplyBlend();
        break;
    case RenderState::DestinationBlend:
        m_blend.destination = BlendFactorOf(value);
        ApplyBlend();
        break;
    case RenderState::SourceBlendAlpha:
        m_blend.sourceAlpha = BlendFactorOf(value);
        ApplyBlend();
        break;
    case RenderState::DestinationBlendAlpha:
        m_blend.destinationAlpha = BlendFactorOf(value);
        ApplyBlend();
        break;
    case RenderState::SeparateAlphaBlendEnable:
        // Factors set while this was off are already stored, so they take effect here.
        m_separateAlpha = value != 0;
        ApplyBlend();
        break;
    case RenderState::AlphaBlendEnable:
        value != 0 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        break;
    case RenderState::ZWriteEnable:
        glDepthMask(value != 0 ? GL_TRUE : GL_FALSE);
        break;
    case RenderState::ZEnable:
        value != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        break;
    case RenderState::ZFunction:
        // Any function other than always becomes less-or-equal.
        glDepthFunc(value == kCompareAlways ? GL_ALWAYS : GL_LEQUAL);
        break;
    case RenderState::CullMode:
        // Any value other than clockwise turns culling off.
        value == kCullClockwise ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        break;
    case RenderState::FillMode:
        glPolygonMode(GL_FRONT_AND_BACK, value == kFillSolid ? GL_FILL : GL_LINE);
        break;
    case RenderState::ColourWriteEnable:
        // Bits 1, 2, 4 and 8 are red, green, blue and alpha: 7 writes colour and leaves alpha
        // alone.
        glColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
        m_colourMask = value & 0xF;
        break;
    default:
        break;
    }
}

// The sampler number indexes the arrays directly, so the caller must keep it in range.
void OpenGlBackend::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value)
{
    const GLuint object = m_samplers[sampler];
    switch (state)
    {
    case SamplerState::AddressU:
    case SamplerState::AddressV:
    {
        const uint32_t axis = state == SamplerState::AddressU ? 0 : 1;
        glSamplerParameteri(object, axis == 0 ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T, AddressOf(value));
        // Past a border the read is the border's colour, not the texture's.
        m_addresses[sampler][axis] = value;
        // Either axis is enough: with V still on border, setting U back to clamp leaves the unit's
        // bit set.
        const bool border = m_addresses[sampler][0] == kAddressBorder || m_addresses[sampler][1] == kAddressBorder;
        m_borderUnits = border ? m_borderUnits | 1u << sampler : m_borderUnits & ~(1u << sampler);
        break;
    }
    case SamplerState::AddressW:
        glSamplerParameteri(object, GL_TEXTURE_WRAP_R, AddressOf(value));
        break;
    case SamplerState::MinFilter:
        m_filters[sampler][0] = value;
        ApplyFilters(sampler);
        break;
    case SamplerState::MagFilter:
        m_filters[sampler][1] = value;
        ApplyFilters(sampler);
        break;
    case SamplerState::MipFilter:
        m_filters[sampler][2] = value;
        ApplyFilters(sampler);
        break;
    case SamplerState::BorderColour:
    {
        // The value is packed as ARGB, while GL wants RGBA floats: 0x80FF0000 gives (1, 0, 0,
        // 0.502).
        const float colour[4] = {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                                 static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                                 static_cast<float>(value & 0xFF) / 255.0f,
                                 static_cast<float>(value >> 24) / 255.0f};
        glSamplerParameterfv(object, GL_TEXTURE_BORDER_COLOR, colour);
        break;
    }
    default:
        break;
    }
}

void OpenGlBackend::SetTexture(uint32_t sampler, GlHandle texture)
{
    // Just the first eight units are tracked for folding; a higher one is still bound below.
    if (sampler < 8)
    {
        m_units[sampler] = texture;
    }
    glActiveTexture(GL_TEXTURE0 + sampler);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Texture creation binds on the active unit and then restores m_units[0], so unit 0 has to be
    // left active.
    glActiveTexture(GL_TEXTURE0);
}

void OpenGlBackend::ApplyComparison(uint32_t units)
{
    // The exclusive or leaves just the units that differ: from 0001 to 0101 only unit 2 is
    // touched.
    const uint32_t changed = units ^ m_comparingUnits;
    for (uint32_t unit = 0; unit < 8; ++unit)
    {
        if ((changed >> unit & 1u) != 0)
        {
            const bool compare = (units >> unit & 1u) != 0;
            glSamplerParameteri(m_samplers[unit], GL_TEXTURE_COMPARE_MODE,
                                compare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE);
            // Has no effect while the compare mode is GL_NONE, so it is set either way.
            glSamplerParameteri(m_samplers[unit], GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    m_comparingUnits = units;
}

void OpenGlBackend::ApplyBlend()
{
    if (m_separateAlpha)
    {
        glBlendFuncSeparate(m_blend.source, m_blend.destination, m_blend.sourceAlpha, m_blend.destinationAlpha);
    }
    else
    {
        glBlendFunc(m_blend.source, m_blend.destination);
    }
}

// GL joins the minification and mip filters in one value, so a change to either needs both: point
// with a linear mip gives GL_NEAREST_MIPMAP_LINEAR. Anisotropic is not point, so it counts as
// linear here.
void OpenGlBackend::ApplyFilters(uint32_t unit)
{
    const uint32_t minification = m_filters[unit][0];
    const uint32_t magnification = m_filters[unit][1];
    const uint32_t mip = m_filters[unit][2];
    const bool linearMin = minification != kFilterPoint;
    GLint min = GL_NEAREST_MIPMAP_NEAREST;
    if (linearMin)
    {
        min = mip == kFilterPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    }
    else
    {
        min = mip == kFilterPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
    }
    const GLuint sampler = m_samplers[unit];
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magnification == kFilterPoint ? GL_NEAREST : GL_LINEAR);
    const bool anisotropic = minification == kFilterAnisotropic || magnification == kFilterAnisotropic;
    // The parameter belongs to an extension, and GL reports an error for it where that is absent.
    if (m_anisotropy)
    {
        // The sampler object keeps its last value, so leaving anisotropic filtering must set 1
        // again.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropic ? 8.0f : 1.0f);
    }
}

} // namespace OpenGl
