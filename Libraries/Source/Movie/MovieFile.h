#pragma once
// The movie container: a fixed header (stage size, frame rate, frame count), the movie's script
// as Lua source text, then the asset table. All values little-endian:
//
//   0  "VMOV"            8  u32 stage width     16  f32 frame rate    24  u32 script size
//   4  u16 version (1)  12  u32 stage height    20  u32 frame count   28  u32 asset count
//   6  u16 flags (0)
//   32 script bytes, then per asset: u16 kind, u16 name length, u32 payload size, name, payload.
//
// Asset kind 1 is a rectangle: f32 x, y, width, height, then u8 red, green, blue, alpha. The file
// ends right after the last asset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Names from movie files are looked up by hash: a file may hold many of them.
struct MovieNameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <typename T> using MovieNameMap = std::unordered_map<std::string, T, MovieNameHash, std::equal_to<>>;

enum MovieAssetKind : uint16_t
{
    kMovieAssetRectangle = 1,
};

struct MovieRectangle
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;

    bool IsOpaqueAt(float px, float py) const
    {
        return alpha != 0 && px >= x && py >= y && px < x + width && py < y + height;
    }
};

struct MovieAsset
{
    MovieAssetKind kind = kMovieAssetRectangle;
    std::string name;
    MovieRectangle rectangle;
};

struct MovieData
{
    uint32_t stageWidth = 0;
    uint32_t stageHeight = 0;
    float frameRate = 0.0f;
    uint32_t frameCount = 0;
    std::string script;
    std::vector<MovieAsset> assets;
    // Asset name to its place in assets; ReadMovieFile fills it.
    MovieNameMap<size_t> assetIndex;

    const MovieAsset* FindAsset(std::string_view name) const;
};

// Limits of what the reader accepts; everything is checked against them and against the bytes
// left before anything is allocated.
constexpr uint32_t kMovieMaxStageSize = 16384;
constexpr uint32_t kMovieMaxFrameCount = 65535;
constexpr float kMovieMaxFrameRate = 1000.0f;
constexpr uint32_t kMovieMaxScriptSize = 16u << 20;
constexpr uint32_t kMovieMaxAssetCount = 65535;
constexpr size_t kMovieHeaderSize = 32;

// False with a short reason in error when the bytes are not a well-formed movie; data is then
// left as it was.
bool ReadMovieFile(const uint8_t* bytes, size_t size, MovieData& data, std::string& error);

std::vector<uint8_t> WriteMovieFile(const MovieData& data);
