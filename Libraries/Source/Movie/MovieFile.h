#pragma once
// The movie container: a fixed header (stage size, frame rate, frame count), the movie's script
// as Lua source text, then the asset table. All values little-endian:
//
//   0  "VMOV"            8  u32 stage width     16  f32 frame rate    24  u32 script size
//   4  u16 version (1)  12  u32 stage height    20  u32 frame count   28  u32 asset count
//   6  u16 flags (0)
//   32 script bytes, then per asset: u16 kind, u16 name length, u32 payload size, name, payload.
//
// Asset kinds:
//   1 rectangle: f32 x, y, width, height, then u8 red, green, blue, alpha.
//   2 image, a piece of art in the atlas pages: u32 page, f32 x, y, width, height (movie units),
//     f32 u0, v0, u1, v1 (0 to 1 across the page).
//   3 atlas page: u32 page, u32 scale (1 or 2: texels per movie unit), u32 width, u32 height, then
//     width x height texels of premultiplied red, green, blue, alpha. Every page number an image
//     names exists at scale 1; its scale-2 twin, when present, is twice its size.
//   4 font face: the face file's bytes as they stand (the asset's name is the face's name); the
//     reader refuses a face that Movie/FontFaceCheck.h's FindFaceProblem refuses.
// The file ends right after the last asset.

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
    kMovieAssetImage = 2,
    kMovieAssetAtlasPage = 3,
    kMovieAssetFont = 4,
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

struct MovieImage
{
    uint32_t page = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};

struct MovieAtlasPage
{
    uint32_t page = 0;
    uint32_t scale = 1;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> texels;
};

struct MovieAsset
{
    MovieAssetKind kind = kMovieAssetRectangle;
    std::string name;
    MovieRectangle rectangle;
    MovieImage image;
    MovieAtlasPage atlas;
    std::vector<uint8_t> font;

    // Rectangles by their colour's alpha, images by their bounds.
    bool IsOpaqueAt(float px, float py) const;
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
    // The atlas page of that number and scale, or null.
    const MovieAtlasPage* FindAtlasPage(uint32_t page, uint32_t scale) const;
};

// Limits of what the reader accepts; everything is checked against them and against the bytes
// left before anything is allocated.
constexpr uint32_t kMovieMaxStageSize = 16384;
constexpr uint32_t kMovieMaxFrameCount = 65535;
constexpr float kMovieMaxFrameRate = 1000.0f;
constexpr uint32_t kMovieMaxScriptSize = 16u << 20;
constexpr uint32_t kMovieMaxAssetCount = 65535;
constexpr size_t kMovieHeaderSize = 32;
constexpr uint32_t kMovieMaxAtlasSize = 8192;
constexpr uint32_t kMovieMaxAtlasPages = 256;

// False with a short reason in error when the bytes are not a well-formed movie; data is then
// left as it was.
bool ReadMovieFile(const uint8_t* bytes, size_t size, MovieData& data, std::string& error);

std::vector<uint8_t> WriteMovieFile(const MovieData& data);
