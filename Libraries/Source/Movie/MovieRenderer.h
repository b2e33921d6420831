#pragma once
// Draws movie views through the render device: atlas art (plain or nine-slice), solid shapes and
// text, with each clip's position, scale and alpha, premultiplied, clipped to the viewport's
// scissor rectangle. Glyphs are rendered at their on-screen pixel size; each line of a text is
// drawn from them into an atlas once and shown as one quad while it stays the same.
// Textures are made on first use and dropped when the device is lost; the next draw makes them
// again.

#include "Render/RenderDevice.h"

#include "Core/SharedPtr.h"
#include "Core/WideString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class DynamicBuffer;
class GFxFontLib;
class GFxFontMap;
class GFxMovieView;
class GlyphFace;
struct GlyphSize;
class GlyphRasteriser;
class MovieClip;
class Texture;
struct GViewport;
struct MovieAsset;
struct MovieAtlasPage;
struct MovieData;
struct ClipPlacement;

// How a viewport shows a stage: pixel = offset + movie position × scale. The stage is scaled
// evenly (in physical units, given the pixel aspect) to show it whole, and centred.
struct MovieStageMapping
{
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};
MovieStageMapping MapStageToViewport(const GViewport& viewport, float stageWidth, float stageHeight);

// One positioned glyph of a laid-out text, in pixels from the field's top-left corner.
struct LaidOutGlyph
{
    char32_t character = 0;
    float x = 0.0f;
    float baseline = 0.0f;
};

class MovieRenderer : public DeviceListener
{
public:
    explicit MovieRenderer(RenderDevice& device);
    ~MovieRenderer() override;

    // Draws the view into the bound target. The caller keeps its own state in a captured block.
    void Display(GFxMovieView& view);

    // Lays out text of a face at a pixel size (across and down): lines break at "\n" and, with a wrap width
    // above 0, between words; each line is aligned (0 left, 1 centre, 2 right) within the width.
    void LayOut(GlyphFace& face, const WideString& text, GlyphSize size, float wrapWidth, int align,
                std::vector<LaidOutGlyph>& glyphs);

    void OnDeviceLost(RenderDevice& device) override;

    // For tests and figures.
    size_t GetTextureCount() const { return m_pages.size() + (m_glyphTexture != nullptr ? 1u : 0u); }
    uint32_t GetLastBatchCount() const { return m_batches; }
    size_t GetGlyphCount() const { return m_glyphs.size(); }

private:
    // The glyph atlas's side; a white block at its corner gives solid shapes, so they join the
    // text's batch.
    static constexpr int kGlyphAtlasSize = 1024;
    static constexpr int kWhiteBlock = 4;

    // An RGB colour at an opacity, premultiplied, as the vertices carry it.
    static uint32_t Premultiplied(uint32_t rgb, float alpha);

    // Texture coordinates along one axis of a quad, at its two edges: the three pieces' (all the
    // same unless it is sliced) and where the middle piece starts (0) and ends (1).
    struct Ramp
    {
        float start[4];
        float end[4];
    };
    // A plain quad reads the middle piece's (u, v) alone; a sliced one all of it.
    struct Vertex
    {
        float x, y, sliceX;
        float firstU, lastU, sliceY;
        uint32_t colour;
        float u, v;
        float firstV, lastV;
    };
    struct CachedGlyph
    {
        int width = 0, height = 0, left = 0, top = 0;
        float advance = 0.0f;
        std::vector<uint8_t> coverage;
    };
    // A run of a text's glyphs drawn into the atlas as one image, placed from the field's origin in
    // whole pixels: one quad draws it.
    struct TextPiece
    {
        float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
        float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    };
    using TextKey = std::tuple<const GlyphFace*, int, int, float, int, std::u16string>;
    struct PageTexture
    {
        SharedPtr<const MovieData> movie;
        std::unique_ptr<Texture> texture;
    };
    struct Transform
    {
        float x = 0.0f, y = 0.0f, scaleX = 1.0f, scaleY = 1.0f, alpha = 1.0f;
    };

    void DrawClip(const MovieClip& clip, const Transform& parent, const GFxMovieView& view);
    void DrawShape(const MovieAsset& asset, float x, float y, float width, float height, float slice,
                   const Transform& transform, const GFxMovieView& view);
    void DrawText(const MovieClip& clip, const ClipPlacement& placement, const Transform& transform,
                  const GFxMovieView& view);
    // The pieces of a text as drawn before, or drawn now. Null when they do not fit the atlas
    // together: each piece that fits is then given to show as soon as it is drawn.
    const std::vector<TextPiece>* TextPieces(GlyphFace& face, const WideString& text, GlyphSize size,
                                             float wrapWidth, int align,
                                             const std::function<void(const TextPiece&)>& show);
    // Room in the atlas for an image; false when the atlas started again to make it.
    bool Allocate(int width, int height, int& x, int& y);
    GlyphFace* FindFace(const GFxMovieView& view, const std::string& font);
    const CachedGlyph* Glyph(GlyphFace& face, char32_t character, GlyphSize size);
    Texture* PageTextureFor(const GFxMovieView& view, uint32_t page, float pixelScale, float& texelScale);
    // Adds a quad in pixels, cut to the scissor rectangle (texture coordinates cut with it).
    void Quad(Texture* texture, float left, float top, float right, float bottom, float u0, float v0,
              float u1, float v1, uint32_t colour);
    void Quad(Texture* texture, float left, float top, float right, float bottom, const Ramp& across,
              const Ramp& down, uint32_t colour, bool sliced);
    // A nine-slice axis from its four edges in whole pixels and the texture coordinates there.
    static Ramp SliceRamp(const float* edges, const float* coordinates);
    // A quad of one colour, from the glyph atlas's white block.
    void Solid(float left, float top, float right, float bottom, uint32_t colour);
    void Flush();
    void ClearAtlas();

    std::unique_ptr<GlyphRasteriser> m_rasteriser;
    VertexShader* m_vertexShader = nullptr;
    PixelShader* m_pixelShader = nullptr;
    VertexShader* m_slicedVertexShader = nullptr;
    PixelShader* m_slicedPixelShader = nullptr;
    std::unique_ptr<DynamicBuffer> m_vertexBuffer;
    std::unique_ptr<DynamicBuffer> m_indexBuffer;
    std::map<const MovieAtlasPage*, PageTexture> m_pages;

    // Glyph coverage, kept in memory; texts are drawn from it into the atlas.
    std::map<std::tuple<const void*, char32_t, int, int>, CachedGlyph> m_glyphs;
    // The text atlas: coverage as premultiplied white, packed in shelves; remade in full when it
    // fills, with the texts it held.
    std::map<TextKey, std::vector<TextPiece>> m_texts;
    uint32_t m_atlasGeneration = 0;
    std::vector<uint8_t> m_glyphTexels;
    std::unique_ptr<Texture> m_glyphTexture;
    bool m_glyphsChanged = false;
    // The part of the atlas drawn into since it was last sent (empty when right <= left).
    int m_dirtyLeft = 0, m_dirtyTop = 0, m_dirtyRight = 0, m_dirtyBottom = 0;
    int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
    // Face movies stay alive while their glyphs and faces are cached.
    std::vector<SharedPtr<const MovieData>> m_faceMovies;
    std::map<const std::vector<uint8_t>*, std::unique_ptr<GlyphFace>> m_faces;

    // Quads wait in batches, one texture and one kind (plain or nine-slice) each, until the movie is
    // drawn. A quad joins the last batch of its texture and kind when no later batch holds anything
    // under it; the grid keeps, for each
    // cell of the target, one past the last batch that reaches into it. Draws may so come in
    // another order than the clips, but never where they overlap, so the picture is the same.
    struct Batch
    {
        Texture* texture = nullptr; // null: the glyph atlas
        bool sliced = false;
        std::vector<Vertex> vertices;
    };
    std::vector<Batch> m_batchList;
    size_t m_batchesUsed = 0;
    size_t m_pendingQuads = 0;
    std::vector<uint16_t> m_cells;
    int m_cellColumns = 0, m_cellRows = 0;
    float m_clipLeft = 0.0f, m_clipTop = 0.0f, m_clipRight = 0.0f, m_clipBottom = 0.0f;
    float m_targetWidth = 1.0f, m_targetHeight = 1.0f;
    uint32_t m_batches = 0;
};
