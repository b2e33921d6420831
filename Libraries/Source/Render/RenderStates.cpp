/*
 * Turns state enumerators into printable names through tables held in enumerator order.
 */
#include "Render/RenderStates.h"

const char* RenderStateName(RenderState state)
{
    // Must follow the order of RenderState, because the enumerator's value is the index.
    static const char* const kNames[kRenderStateCount] = {
        "SourceBlend", "DestinationBlend", "AlphaBlendEnable", "ZWriteEnable", "SeparateAlphaBlendEnable",
        "SourceBlendAlpha", "DestinationBlendAlpha", "CullMode", "FillMode", "ColourWriteEnable", "ZEnable",
        "ZFunction",
    };
    const uint32_t index = static_cast<uint32_t>(state);
    return index < kRenderStateCount ? kNames[index] : "?";
}

const char* SamplerStateName(SamplerState state)
{
    static const char* const kNames[kSamplerStateCount] = {
        "AddressU", "AddressV", "AddressW", "MinFilter", "MagFilter", "MipFilter", "BorderColour",
    };
    const uint32_t index = static_cast<uint32_t>(state);
    // Count itself, or any larger value, yields the question mark instead of a read past the
    // table.
    return index < kSamplerStateCount ? kNames[index] : "?";
}
