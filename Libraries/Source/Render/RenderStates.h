// The packed words through which all fixed-function state reaches the device, and the individual
// states the device issues from them.
#pragma once

#include <cstdint>

// RenderStateWord: bits 0-2 blend mode, 3-4 culling, 5-6 fill, 7-9 depth mode, 10-11 colour write.
namespace RenderStateWord
{
constexpr uint32_t BlendMode(uint32_t word) { return word & 7u; }
constexpr uint32_t Culling(uint32_t word) { return (word >> 3) & 3u; }
constexpr uint32_t Fill(uint32_t word) { return (word >> 5) & 3u; }
constexpr uint32_t DepthMode(uint32_t word) { return (word >> 7) & 7u; }
constexpr uint32_t ColourWrite(uint32_t word) { return (word >> 10) & 3u; }

constexpr uint32_t kBlendOpaque = 0;
constexpr uint32_t kBlendAdditive = 1;
constexpr uint32_t kBlendMultiply = 2;
constexpr uint32_t kBlendAlpha = 3;
constexpr uint32_t kBlendPremultiplied = 4;
} // namespace RenderStateWord

// SamplerStateWord: bits 0-1 min filter, 2-3 mag filter, 4-5 mip filter, 6-8 / 9-11 / 12-14 address
// U / V / W, 15-16 border colour.
namespace SamplerStateWord
{
constexpr uint32_t MinFilter(uint32_t word) { return word & 3u; }
constexpr uint32_t MagFilter(uint32_t word) { return (word >> 2) & 3u; }
constexpr uint32_t MipFilter(uint32_t word) { return (word >> 4) & 3u; }
constexpr uint32_t AddressU(uint32_t word) { return (word >> 6) & 7u; }
constexpr uint32_t AddressV(uint32_t word) { return (word >> 9) & 7u; }
constexpr uint32_t AddressW(uint32_t word) { return (word >> 12) & 7u; }
constexpr uint32_t BorderColour(uint32_t word) { return (word >> 15) & 3u; }

// All three filters linear, wrap everywhere, black border.
constexpr uint32_t kDefault = 0x8015;
} // namespace SamplerStateWord

// The render states the device issues, each with a small value set.
enum class RenderState : uint8_t
{
    SourceBlend,
    DestinationBlend,
    AlphaBlendEnable,
    ZWriteEnable,
    SeparateAlphaBlendEnable,
    SourceBlendAlpha,
    DestinationBlendAlpha,
    CullMode,
    FillMode,
    ColourWriteEnable,
    ZEnable,
    ZFunction,
    Count
};
constexpr uint32_t kRenderStateCount = static_cast<uint32_t>(RenderState::Count);

enum BlendFactor : uint32_t
{
    kBlendZero,
    kBlendOne,
    kBlendSourceAlpha,
    kBlendInverseSourceAlpha,
    kBlendDestinationColour,
};

enum CullMode : uint32_t
{
    kCullNone,
    // Faces whose corners run clockwise on screen (y pointing down) are dropped.
    kCullClockwise,
};

enum FillMode : uint32_t
{
    kFillSolid,
    kFillWireframe,
};

enum CompareFunction : uint32_t
{
    kCompareLessEqual,
    kCompareAlways,
};

enum class SamplerState : uint8_t
{
    AddressU,
    AddressV,
    AddressW,
    MinFilter,
    MagFilter,
    MipFilter,
    BorderColour,
    Count
};
constexpr uint32_t kSamplerStateCount = static_cast<uint32_t>(SamplerState::Count);

// Address values as the word holds them: 0 wrap, 2 clamp, 3 border. Filters: 0 point, 1 linear,
// 2 anisotropic. Border colours are packed ARGB.
enum TextureAddress : uint32_t
{
    kAddressWrap = 0,
    kAddressClamp = 2,
    kAddressBorder = 3,
};
enum TextureFilter : uint32_t
{
    kFilterPoint,
    kFilterLinear,
    kFilterAnisotropic,
};

// Texts for recordings and messages.
const char* RenderStateName(RenderState state);
const char* SamplerStateName(SamplerState state);
