/*
 * Draws a movie view as textured quads with as few draw calls as it can. Display sets up the
 * target, the clip rectangle and the stage mapping, then DrawClip walks the clip tree and hands
 * shapes and text on with their combined transform. Quad cuts each rectangle to the clip rectangle
 * and files it in a batch, using a grid of cells to keep overlapping quads in order. Flush sends
 * the glyph atlas and all batches to the device and empties the queue. Batches and cells belong
 * together: a cell's number means something only until the next Flush.
 */
#include "Movie/MovieRenderer.h"

#include "Movie/GFxFont.h"
#include "Movie/GFxMovieView.h"
#include "Movie/GlyphRasteriser.h"
#include "Movie/MovieClip.h"

#include "Render/GpuBuffers.h"
#include "Render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
// Corners arrive already in target pixels with their final colour, so no uniform changes from clip
// to clip and quads of different clips can share a draw.
const char* const kVertexSource = R"(#version 330 core
uniform vec4 vc[24];
in vec3 position;
in vec4 colour;
in vec2 texCoord0;
out vec2 uv;
// A quad has one colour at all four corners: nothing to interpolate across it.
flat out vec4 tint;
void main()
{
    // vc[0]: pixels to clip space.
    gl_Position = DeviceClip(vec4(position.x * vc[0].x + vc[0].z, position.y * vc[0].y + vc[0].w, 0.0, 1.0));
    uv = texCoord0;
    tint = colour;
}
)";

// One texture a draw: the art page, or the glyph atlas (whose white block gives solid shapes).
const char* const kPixelSource = R"(#version 330 core
uniform sampler2D s0;
in vec2 uv;
flat in vec4 tint;
out vec4 colour;
void main()
{
    colour = texture(s0, uv) * tint;
}
)";

// A nine-slice panel as one quad: across and down it has three pieces, each mapped linearly, whose
// coordinates are all interpolated; slice tells which piece holds here (below 0 the first, above 1
// the last).
const char* const kSlicedVertexSource = R"(#version 330 core
uniform vec4 vc[24];
in vec3 position;
in vec3 normal;
in vec4 colour;
in vec2 texCoord0;
in vec2 texCoord1;
out vec3 us;
out vec3 vs;
out vec2 slice;
flat out vec4 tint;
void main()
{
    gl_Position = DeviceClip(vec4(position.x * vc[0].x + vc[0].z, position.y * vc[0].y + vc[0].w, 0.0, 1.0));
    us = vec3(normal.x, texCoord0.x, normal.y);
    vs = vec3(texCoord1.x, texCoord0.y, texCoord1.y);
    slice = vec2(position.z, normal.z);
    tint = colour;
}
)";

// For each axis the chosen vec3 holds the coordinate and its two screen derivatives. The
// derivatives are taken for all three pieces before choosing, so each comes from a single linear
// ramp.
const char* const kSlicedPixelSource = R"(#version 330 core
uniform sampler2D s0;
in vec3 us;
in vec3 vs;
in vec2 slice;
flat in vec4 tint;
out vec4 colour;
void main()
{
    // The level is chosen from the piece's own slope: where pieces meet, and where an empty middle
    // leaves a jump, the neighbouring pixel's coordinates say nothing of it.
    vec3 usX = dFdx(us), usY = dFdy(us), vsX = dFdx(vs), vsY = dFdy(vs);
    bool firstU = slice.x < 0.0, lastU = slice.x > 1.0, firstV = slice.y < 0.0, lastV = slice.y > 1.0;
    vec3 u = firstU ? vec3(us.x, usX.x, usY.x) : (lastU ? vec3(us.z, usX.z, usY.z) : vec3(us.y, usX.y, usY.y));
    vec3 v = firstV ? vec3(vs.x, vsX.x, vsY.x) : (lastV ? vec3(vs.z, vsX.z, vsY.z) : vec3(vs.y, vsX.y, vsY.y));
    colour = textureGrad(s0, vec2(u.x, v.x), vec2(u.y, v.y), vec2(u.z, v.z)) * tint;
}
)";

// Premultiplied blending, no depth test or write, no culling, every channel written.
constexpr uint32_t kMovieRenderStates =
    RenderStateWord::kBlendPremultiplied | (1u << 3) /* no culling */ | (1u << 7) /* no depth */;
// Linear filtering between texels and levels, clamped at the edges.
constexpr uint32_t kMovieSampler = 1u | (1u << 2) | (1u << 4) | (2u << 6) | (2u << 9) | (2u << 12);

// The glyph atlas: one level, drawn texel for pixel on whole pixels, so the nearest texel is
// exact (and much cheaper for a software rasteriser).
constexpr uint32_t kGlyphSampler = (2u << 6) | (2u << 9) | (2u << 12);

// Position, normal, colour and both texture coordinates.
constexpr uint32_t kVertexDeclaration = 0x1F;
// Two vec3 (24 bytes), a packed colour (4) and two vec2 (16). Flush asserts that Vertex has this
// size.
constexpr uint32_t kVertexStride = 44;
// Four vertices each make 65532, so the highest index is 65531.
constexpr uint32_t kQuadsPerBatch = 16383; // 16-bit indices
// Side of a cell of the grid that finds overlapping quads, in pixels.
constexpr int kCellSize = 16;
constexpr size_t kMaxGlyphs = 4096;

// Each level half the one above, by averaging 2 × 2 premultiplied texels (edges repeat). Level 0
// is the page's own texels, not a copy: a page is megabytes.
std::vector<std::vector<uint8_t>> MipChain(const MovieAtlasPage& page, std::vector<TextureLevel>& levels)
{
    // The entries in levels point into these buffers and into the page, so the caller must keep
    // both until the texture is made. Growing the outer vector moves the inner ones without moving
    // their bytes.
    std::vector<std::vector<uint8_t>> texels;
    levels.push_back({page.width, page.height, page.texels.data()});
    // Runs until both sides are 1: an 8 x 2 page gives 4 x 1, 2 x 1 and 1 x 1.
    while (levels.back().width > 1 || levels.back().height > 1)
    {
        // A copy, since the push_back at the end of the loop may move the elements of levels.
        const TextureLevel above = levels.back();
        const uint8_t* source = above.texels;
        const uint32_t width = std::max(1u, above.width / 2);
        const uint32_t height = std::max(1u, above.height / 2);
        std::vector<uint8_t> level(size_t{width} * height * 4);
        for (uint32_t y = 0; y < height; ++y)
        {
            for (uint32_t x = 0; x < width; ++x)
            {
                // The clamp makes a side of one texel read the same texel twice.
                const uint32_t x0 = std::min(2 * x, above.width - 1),
                               x1 = std::min(2 * x + 1, above.width - 1);
                const uint32_t y0 = std::min(2 * y, above.height - 1),
                               y1 = std::min(2 * y + 1, above.height - 1);
                for (uint32_t c = 0; c < 4; ++c)
                {
                    const auto at = [&](uint32_t px, uint32_t py)
                    { return source[(size_t{py} * above.width + px) * 4 + c]; };
                    // Adding 2 rounds to the nearest: 10, 10, 11 and 11 sum to 42, and 44 / 4
                    // gives 11.
                    level[(size_t{y} * width + x) * 4 + c] =
                        static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
            }
        }
        texels.push_back(std::move(level));
        levels.push_back({width, height, texels.back().data()});
    }
    return texels;
}

} // namespace

// Hit tests in GFxMovieView use this mapping as well, so a change here moves drawing and input
// together. A 1024 x 768 stage in a 1280 x 720 viewport with square pixels gets the scale
// min(1.25, 0.9375) = 0.9375; it is then 960 wide, which leaves 160 pixels free on each side.
MovieStageMapping MapStageToViewport(const GViewport& viewport, float stageWidth, float stageHeight)
{
    MovieStageMapping mapping;
    // Guards the divisions below; the mapping goes back as it was constructed.
    if (viewport.width <= 0 || viewport.height <= 0 || stageWidth <= 0.0f || stageHeight <= 0.0f)
    {
        return mapping;
    }
    // A pixel is `aspect` times as wide as it is tall: fit the stage in physical units.
    const float aspect = viewport.aspectRatio > 0.0f ? viewport.aspectRatio : 1.0f;
    const float scale = std::min(static_cast<float>(viewport.width) * aspect / stageWidth,
                                 static_cast<float>(viewport.height) / stageHeight);
    // Back from physical units to pixels: with pixels twice as wide as tall, a 1280 x 720 stage
    // fills a 640 x 720 viewport at scale 1 down and 0.5 across.
    mapping.scaleX = scale / aspect;
    mapping.scaleY = scale;
    mapping.offsetX = static_cast<float>(viewport.left) +
                      (static_cast<float>(viewport.width) - stageWidth * mapping.scaleX) * 0.5f;
    mapping.offsetY = static_cast<float>(viewport.top) +
                      (static_cast<float>(viewport.height) - stageHeight * mapping.scaleY) * 0.5f;
    return mapping;
}

// Packs alpha in the top byte, then red, green and blue. 0xFF8000 at alpha 0.5 becomes 0x80804000.
uint32_t MovieRenderer::Premultiplied(uint32_t rgb, float alpha)
{
    // Holding alpha to 0 to 1 keeps each channel within 255, so none spills into its neighbour's
    // bits.
    const float a = std::clamp(alpha, 0.0f, 1.0f);
    const auto channel = [a](uint32_t value)
    { return static_cast<uint32_t>(std::lround(static_cast<float>(value) * a)); };
    return (channel(255) << 24) | (channel((rgb >> 16) & 0xFF) << 16) | (channel((rgb >> 8) & 0xFF) << 8) |
           channel(rgb & 0xFF);
}

MovieRenderer::MovieRenderer(RenderDevice& device)
    : DeviceListener(device), m_rasteriser(CreateGlyphRasteriser())
{
    m_vertexShader = device.CreateVertexShader(kVertexSource);
    m_pixelShader = device.CreatePixelShader(kPixelSource);
    m_slicedVertexShader = device.CreateVertexShader(kSlicedVertexSource);
    m_slicedPixelShader = device.CreatePixelShader(kSlicedPixelSource);
    // Each buffer has room for two of the largest flushes: Quad flushes before the queue passes
    // kQuadsPerBatch, and one more quad is allowed for in each half.
    m_vertexBuffer =
        std::make_unique<DynamicBuffer>(device, false, 2 * (kQuadsPerBatch + 1) * 4 * kVertexStride);
    m_indexBuffer = std::make_unique<DynamicBuffer>(device, true, 2 * (kQuadsPerBatch + 1) * 6 * 2);
    ClearAtlas();
}

MovieRenderer::~MovieRenderer()
{
    m_pages.clear();
    m_glyphTexture.reset();
    GetDevice().ReleaseShader(m_vertexShader);
    GetDevice().ReleaseShader(m_pixelShader);
    GetDevice().ReleaseShader(m_slicedVertexShader);
    GetDevice().ReleaseShader(m_slicedPixelShader);
}

void MovieRenderer::OnDeviceLost(RenderDevice&)
{
    // Textures are made again by the next draw.
    m_pages.clear();
    // The atlas texels stay in memory; the flag has the next Flush send all of them, not just the
    // part changed last.
    m_glyphTexture.reset();
    m_glyphsChanged = true;
}

void MovieRenderer::Display(GFxMovieView& view)
{
    const GViewport& viewport = view.GetViewport();
    // Flush adds one for each draw call, so after Display this is the frame's count. It is cleared
    // ahead of the early return so that an empty viewport reports none.
    m_batches = 0;
    if (viewport.width <= 0 || viewport.height <= 0)
    {
        return;
    }
    // Done before this frame has queued a quad.
    if (m_glyphs.size() > kMaxGlyphs)
    {
        m_glyphs.clear();
    }
    // Pages of movies nobody else holds any longer go.
    for (auto page = m_pages.begin(); page != m_pages.end();)
    {
        // A count of one means that only the cache still holds the movie. That reference also
        // keeps the page used as the map's key alive, so its address cannot come to mean another
        // page while the entry exists.
        page =
            page->second.movie.GetSharedCount()->GetUseCount() <= 1 ? m_pages.erase(page) : std::next(page);
    }

    RenderDevice& device = GetDevice();
    // Without a buffer size the target is taken to end where the viewport does.
    m_targetWidth =
        static_cast<float>(viewport.bufferWidth > 0 ? viewport.bufferWidth : viewport.left + viewport.width);
    m_targetHeight = static_cast<float>(viewport.bufferHeight > 0 ? viewport.bufferHeight
                                                                  : viewport.top + viewport.height);
    m_clipLeft = static_cast<float>(viewport.left);
    m_clipTop = static_cast<float>(viewport.top);
    m_clipRight = static_cast<float>(viewport.left + viewport.width);
    m_clipBottom = static_cast<float>(viewport.top + viewport.height);
    // The overlap may be empty; every quad then fails the cut test in Quad.
    if (viewport.scissorWidth > 0 && viewport.scissorHeight > 0)
    {
        m_clipLeft = std::max(m_clipLeft, static_cast<float>(viewport.scissorLeft));
        m_clipTop = std::max(m_clipTop, static_cast<float>(viewport.scissorTop));
        m_clipRight = std::min(m_clipRight, static_cast<float>(viewport.scissorLeft + viewport.scissorWidth));
        m_clipBottom =
            std::min(m_clipBottom, static_cast<float>(viewport.scissorTop + viewport.scissorHeight));
    }

    device.SetRenderStateWord(kMovieRenderStates);
    device.SetVertexDeclaration(kVertexDeclaration);
    // Scale and offset for x and y, with y turned over since pixels count downwards. On a 1280 x
    // 720 target, pixel (320, 180) lands at (-0.5, 0.5).
    device.SetVertexShaderVector(0, 2.0f / m_targetWidth, -2.0f / m_targetHeight, -1.0f, 1.0f);
    // Rounded up so that a partly covered cell counts: 1000 pixels need 63 cells of 16.
    m_cellColumns = std::max(1, static_cast<int>(std::ceil(m_targetWidth / kCellSize)));
    m_cellRows = std::max(1, static_cast<int>(std::ceil(m_targetHeight / kCellSize)));
    // Zero says that no batch has drawn in the cell yet.
    m_cells.assign(static_cast<size_t>(m_cellColumns) * static_cast<size_t>(m_cellRows), 0);

    const MovieData& data = view.GetMovieData();
    const MovieStageMapping mapping = MapStageToViewport(viewport, static_cast<float>(data.stageWidth),
                                                         static_cast<float>(data.stageHeight));
    // Queued first so that it lies beneath everything. It fills the whole clip rectangle,
    // including the bars beside the stage.
    if (view.GetBackgroundAlpha() > 0.0f)
    {
        Solid(m_clipLeft, m_clipTop, m_clipRight, m_clipBottom,
              Premultiplied(0x000000, view.GetBackgroundAlpha()));
    }
    Transform root;
    root.x = mapping.offsetX;
    root.y = mapping.offsetY;
    root.scaleX = mapping.scaleX;
    root.scaleY = mapping.scaleY;
    DrawClip(view.GetRootClip(), root, view);
    // Quad flushes only when the queue is full, so the rest of the frame is still waiting here.
    Flush();
}

void MovieRenderer::DrawClip(const MovieClip& clip, const Transform& parent, const GFxMovieView& view)
{
    // Alpha multiplies down the tree, so a clip at zero hides all its children and the whole
    // branch can be skipped.
    if (!clip.m_visible || clip.m_alpha <= 0.0f)
    {
        return;
    }
    Transform transform;
    const bool root = clip.GetParent() == nullptr;
    // The root sits at the stage's offset, whatever its own position says. A child at 40 under a
    // parent at 160 with scale 0.5 starts at 160 + 20 = 180.
    transform.x = root ? parent.x : parent.x + clip.m_x * parent.scaleX;
    transform.y = root ? parent.y : parent.y + clip.m_y * parent.scaleY;
    transform.scaleX = parent.scaleX * clip.m_scaleX;
    transform.scaleY = parent.scaleY * clip.m_scaleY;
    transform.alpha = parent.alpha * clip.m_alpha;
    if (clip.m_symbol != nullptr)
    {
        // Own shapes, then text, then children: what is queued later covers what came earlier.
        // ContentAt searches shapes and children in the same order.
        for (const ClipShape& shape : clip.m_symbol->shapes)
        {
            DrawShape(*shape.asset, shape.x, shape.y, shape.width, shape.height, shape.slice, transform,
                      view);
        }
    }
    if (clip.m_textField)
    {
        if (const ClipPlacement* placement = clip.GetPlacement())
        {
            DrawText(clip, *placement, transform, view);
        }
    }
    for (const std::unique_ptr<MovieClip>& child : clip.m_children)
    {
        DrawClip(*child, transform, view);
    }
}

void MovieRenderer::DrawShape(const MovieAsset& asset, float x, float y, float width, float height,
                              float slice, const Transform& transform, const GFxMovieView& view)
{
    if (asset.kind == kMovieAssetRectangle)
    {
        const MovieRectangle& r = asset.rectangle;
        // A width or height of zero or less means the asset's own.
        const float w = width > 0.0f ? width : r.width;
        const float h = height > 0.0f ? height : r.height;
        // Edges are rounded, not sizes, so two shapes that share an edge at 20.6 both put it at
        // 21, with neither gap nor overlap.
        const float left = std::round(transform.x + (x + r.x) * transform.scaleX);
        const float top = std::round(transform.y + (y + r.y) * transform.scaleY);
        const float right = std::round(transform.x + (x + r.x + w) * transform.scaleX);
        const float bottom = std::round(transform.y + (y + r.y + h) * transform.scaleY);
        const uint32_t rgb = (uint32_t{r.red} << 16) | (uint32_t{r.green} << 8) | r.blue;
        // The clip's alpha and the colour's own multiply: 0.5 and 128 give about 0.25.
        Solid(left, top, right, bottom,
              Premultiplied(rgb, transform.alpha * static_cast<float>(r.alpha) / 255.0f));
        return;
    }
    if (asset.kind != kMovieAssetImage)
    {
        return;
    }
    const MovieImage& image = asset.image;
    const float w = width > 0.0f ? width : image.width;
    const float h = height > 0.0f ? height : image.height;
    float texelScale = 1.0f;
    Texture* texture = PageTextureFor(view, image.page, transform.scaleY, texelScale);
    // The image's size is a divisor below.
    if (texture == nullptr || image.width <= 0.0f || image.height <= 0.0f)
    {
        return;
    }
    // White times alpha puts the same value in all four channels, which is how premultiplied
    // texels fade.
    const uint32_t colour = Premultiplied(0xFFFFFF, transform.alpha);
    // Nine slices: corners keep their size on screen, edges and the centre stretch.
    const float inset = std::min({slice, w / 2.0f, h / 2.0f, image.width / 2.0f, image.height / 2.0f});
    // The inset is held to half of each size, so the middle piece never turns negative. A 40 wide
    // image drawn 100 wide with slice 10 is cut at 0, 10, 90 and 100, while its coordinates, if
    // they run from 0 to 1, are cut at 0, 0.25, 0.75 and 1.
    const float xs[4] = {x, x + inset, x + w - inset, x + w};
    const float ys[4] = {y, y + inset, y + h - inset, y + h};
    const float insetU = inset / image.width * (image.u1 - image.u0);
    const float insetV = inset / image.height * (image.v1 - image.v0);
    const float us[4] = {image.u0, image.u0 + insetU, image.u1 - insetU, image.u1};
    const float vs[4] = {image.v0, image.v0 + insetV, image.v1 - insetV, image.v1};
    float px[4], py[4];
    for (int index = 0; index < 4; ++index)
    {
        // The inner cuts are rounded like the outer edges; SliceRamp counts on whole pixels.
        px[index] = std::round(transform.x + (image.x + xs[index]) * transform.scaleX);
        py[index] = std::round(transform.y + (image.y + ys[index]) * transform.scaleY);
    }
    // With no inset only the outer edges matter, and the plain shader does.
    if (inset > 0.0f)
    {
        Quad(texture, px[0], py[0], px[3], py[3], SliceRamp(px, us), SliceRamp(py, vs), colour, true);
    }
    else
    {
        Quad(texture, px[0], py[0], px[3], py[3], us[0], vs[0], us[3], vs[3], colour);
    }
}

Texture* MovieRenderer::PageTextureFor(const GFxMovieView& view, uint32_t page, float pixelScale,
                                       float& texelScale)
{
    const MovieData& data = view.GetMovieData();
    // The larger page once the art is shown larger than its own size.
    const MovieAtlasPage* atlas = pixelScale > 1.0f ? data.FindAtlasPage(page, 2) : nullptr;
    // The scale-2 twin is optional, so enlarged art falls back to the base page.
    if (atlas == nullptr)
    {
        atlas = data.FindAtlasPage(page, 1);
    }
    if (atlas == nullptr)
    {
        return nullptr;
    }
    texelScale = static_cast<float>(atlas->scale);
    auto found = m_pages.find(atlas);
    // Built on first use and kept under the page's address, so each scale of a page has its own
    // texture.
    if (found == m_pages.end())
    {
        std::vector<TextureLevel> levels;
        // Not read again by name, but levels points into it: it must live until CreateTexture
        // returns.
        const std::vector<std::vector<uint8_t>> texels = MipChain(*atlas, levels);
        GlBackend& backend = GetDevice().GetBackend();
        const GlHandle handle =
            backend.CreateTexture(TexelFormat::Rgba8, levels.data(), static_cast<uint32_t>(levels.size()));
        PageTexture entry;
        // Shares ownership of the movie, which holds the page that serves as this entry's key.
        entry.movie = view.GetSharedMovieData();
        entry.texture = std::make_unique<Texture>(0, &backend, handle, atlas->width, atlas->height, true);
        found = m_pages.emplace(atlas, std::move(entry)).first;
    }
    return found->second.texture.get();
}

void MovieRenderer::Quad(Texture* texture, float left, float top, float right, float bottom, float u0,
                         float v0, float u1, float v1, uint32_t colour)
{
    // All three pieces get the same coordinates and the slice value stays at 0.5, inside the
    // middle piece. The plain shader reads only the middle coordinates.
    const Ramp across = {{u0, u0, u0, 0.5f}, {u1, u1, u1, 0.5f}};
    const Ramp down = {{v0, v0, v0, 0.5f}, {v1, v1, v1, 0.5f}};
    Quad(texture, left, top, right, bottom, across, down, colour, false);
}

// Cuts the quad, then puts it in an existing batch of the same texture and shader when no later
// batch overlaps it, or else in a new one. Quads that do not touch may so be drawn out of order,
// which cannot be seen.
void MovieRenderer::Quad(Texture* texture, float left, float top, float right, float bottom,
                         const Ramp& across, const Ramp& down, uint32_t colour, bool sliced)
{
    // Alpha is the top byte; at zero the premultiplied colour is zero as well and the quad would
    // change nothing.
    if (right <= left || bottom <= top || (colour >> 24) == 0)
    {
        return;
    }
    // Cut to the scissor rectangle, the texture coordinates in proportion.
    const float cutLeft = std::max(left, m_clipLeft), cutRight = std::min(right, m_clipRight);
    const float cutTop = std::max(top, m_clipTop), cutBottom = std::min(bottom, m_clipBottom);
    // Written so a corner that is not a number (clips moved and scaled past float range) drops the
    // quad: its cells could not be found.
    if (!(cutRight > cutLeft) || !(cutBottom > cutTop))
    {
        return;
    }
    // The ramps' values at the cut edges; an edge not cut keeps its own exactly.
    const auto at = [](const Ramp& ramp, float from, float to, float cut, float* out)
    {
        // Linear between the ends: a ramp from 0 to 1 over pixels 0 to 100, cut at 25, gives 0.25.
        // All four values, the slice position included, are cut alike.
        for (int index = 0; index < 4; ++index)
        {
            out[index] = cut == from ? ramp.start[index]
                         : cut == to
                             ? ramp.end[index]
                             : ramp.start[index] +
                                   (cut - from) * ((ramp.end[index] - ramp.start[index]) / (to - from));
        }
    };
    float a0[4], a1[4], b0[4], b1[4];
    at(across, left, right, cutLeft, a0);
    at(across, left, right, cutRight, a1);
    at(down, top, bottom, cutTop, b0);
    at(down, top, bottom, cutBottom, b1);
    // The batch limit keeps target + 1 within the 16 bits of a cell. Flushing in the middle of a
    // frame keeps the order, as everything queued so far is drawn before this quad.
    if (m_pendingQuads >= kQuadsPerBatch || m_batchesUsed >= 0xFFFF)
    {
        Flush();
    }
    // The cells under the quad, widened to whole cells.
    const auto cell = [](float at, int count)
    { return std::clamp(static_cast<int>(std::floor(at / static_cast<float>(kCellSize))), 0, count - 1); };
    // The right edge is exclusive: a quad ending at 32 has 31 as its last pixel and stays in cell
    // 1. The clamp keeps the column inside the grid.
    const int column0 = cell(cutLeft, m_cellColumns), column1 = cell(std::ceil(cutRight) - 1.0f, m_cellColumns);
    const int row0 = cell(cutTop, m_cellRows), row1 = cell(std::ceil(cutBottom) - 1.0f, m_cellRows);
    uint16_t below = 0; // one past the last batch under the quad
    for (int row = row0; row <= row1; ++row)
    {
        const uint16_t* cells = &m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_cellColumns)];
        for (int column = column0; column <= column1; ++column)
        {
            below = std::max(below, cells[column]);
        }
    }
    // Searches from the newest batch back to the last one under the quad, and no further, or the
    // quad would slip beneath it. That batch itself will do, since later quads in a batch cover
    // earlier ones. With batches A and B, a quad of A's texture over B needs a third batch; over A
    // alone it joins the first.
    size_t target = m_batchesUsed;
    for (size_t index = m_batchesUsed; index > 0 && index >= below; --index)
    {
        if (m_batchList[index - 1].texture == texture && m_batchList[index - 1].sliced == sliced)
        {
            target = index - 1;
            break;
        }
    }
    if (target == m_batchesUsed)
    {
        // Batches from earlier flushes are used again, along with the memory of their vertex
        // vectors.
        if (m_batchList.size() <= m_batchesUsed)
        {
            m_batchList.emplace_back();
        }
        Batch& batch = m_batchList[m_batchesUsed++];
        batch.texture = texture;
        batch.sliced = sliced;
        batch.vertices.clear();
    }
    std::vector<Vertex>& vertices = m_batchList[target].vertices;
    const auto corner = [&](float x, float y, const float* u, const float* v) {
        // The order must match the sliced vertex shader: position.z and normal.z carry the slice
        // values, normal.xy the outer u, texCoord0 the middle pair and texCoord1 the outer v.
        vertices.push_back({x, y, u[3], u[0], u[2], v[3], colour, u[1], v[1], v[0], v[2]});
    };
    // Clockwise from the top left; the index pattern in Flush depends on this order.
    corner(cutLeft, cutTop, a0, b0);
    corner(cutRight, cutTop, a1, b0);
    corner(cutRight, cutBottom, a1, b1);
    corner(cutLeft, cutBottom, a0, b1);
    ++m_pendingQuads;
    // Stored plus one because zero means an untouched cell.
    const auto reach = static_cast<uint16_t>(target + 1);
    for (int row = row0; row <= row1; ++row)
    {
        uint16_t* cells = &m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_cellColumns)];
        for (int column = column0; column <= column1; ++column)
        {
            // The larger number stays: a quad that joined an early batch must not hide a later one
            // in the same cell. Whole cells are marked, so near misses count as overlaps, which
            // costs a batch but never the order.
            cells[column] = std::max(cells[column], reach);
        }
    }
}

// Edges 0, 10, 90, 100 with coordinates 0, 0.25, 0.75, 1 give a first piece running from 0 to 2.5,
// a middle from 0.1875 to 0.8125 and a last from -1.5 to 1.
MovieRenderer::Ramp MovieRenderer::SliceRamp(const float* edges, const float* coordinates)
{
    Ramp ramp{};
    for (int piece = 0; piece < 3; ++piece)
    {
        // Each piece carried on linearly over the whole quad; an empty one holds no pixel's centre
        // and is never shown.
        const float from = edges[piece], to = edges[piece + 1];
        const float slope = to > from ? (coordinates[piece + 1] - coordinates[piece]) / (to - from) : 0.0f;
        ramp.start[piece] = coordinates[piece] + (edges[0] - from) * slope;
        ramp.end[piece] = coordinates[piece] + (edges[3] - from) * slope;
    }
    // Pixel centres lie half a pixel off the whole-pixel edges, so none falls on 0 or 1 exactly; an
    // empty middle piece gets a ramp so steep that no centre falls between.
    const float middle = edges[2] - edges[1];
    const float scale = middle > 0.0f ? 1.0f / middle : 1.0e6f;
    // Zero at the middle piece's start and one at its end: with cuts at 10 and 90 in a quad of
    // 100, it runs from -0.125 to 1.125.
    ramp.start[3] = (edges[0] - edges[1]) * scale;
    ramp.end[3] = (edges[3] - edges[1]) * scale;
    return ramp;
}

void MovieRenderer::Solid(float left, float top, float right, float bottom, uint32_t colour)
{
    // All four corners take the centre of the atlas's white block, so the tint comes through
    // unchanged. The null texture stands for the glyph atlas, which Flush binds.
    const float middle = static_cast<float>(kWhiteBlock) / 2.0f / static_cast<float>(kGlyphAtlasSize);
    Quad(nullptr, left, top, right, bottom, middle, middle, middle, middle, colour);
}

void MovieRenderer::Flush()
{
    // The vertices are copied as they lie in memory, under the device's layout for the declaration.
    static_assert(sizeof(Vertex) == kVertexStride);
    // Leaves any changed part of the atlas marked for the next Flush that has quads.
    if (m_pendingQuads == 0)
    {
        return;
    }
    RenderDevice& device = GetDevice();
    GlBackend& backend = device.GetBackend();
    // The glyph atlas: made again in full when it started again (a texture of its own, so draws
    // before need not finish first), else only the part drawn into since the last draw is sent.
    if (m_glyphsChanged || m_glyphTexture == nullptr)
    {
        const TextureLevel level = {kGlyphAtlasSize, kGlyphAtlasSize, m_glyphTexels.data()};
        const GlHandle handle = backend.CreateTexture(TexelFormat::Rgba8, &level, 1);
        m_glyphTexture =
            std::make_unique<Texture>(0, &backend, handle, kGlyphAtlasSize, kGlyphAtlasSize, true);
        m_glyphsChanged = false;
    }
    else if (m_dirtyRight > m_dirtyLeft && m_dirtyBottom > m_dirtyTop)
    {
        const Rect rect = {m_dirtyLeft, m_dirtyTop, m_dirtyRight - m_dirtyLeft, m_dirtyBottom - m_dirtyTop};
        // The source starts at the first changed texel, while the row length stays that of the
        // full atlas, so each row steps over the unchanged texels.
        backend.WriteTexture(m_glyphTexture->GetHandle(), rect,
                             &m_glyphTexels[(static_cast<size_t>(m_dirtyTop) * kGlyphAtlasSize +
                                             static_cast<size_t>(m_dirtyLeft)) *
                                            4],
                             kGlyphAtlasSize * 4);
    }
    // An empty rectangle, its left beyond its right, so the test above fails until something
    // widens it.
    m_dirtyLeft = m_dirtyTop = kGlyphAtlasSize;
    m_dirtyRight = m_dirtyBottom = 0;

    // Every batch's vertices in one write, and one run of indices they all share: a buffer written
    // again between draws would make the driver wait for the draws before.
    size_t largest = 0;
    uint8_t* out = m_vertexBuffer->Lock(static_cast<uint32_t>(m_pendingQuads * 4 * kVertexStride));
    for (size_t index = 0; index < m_batchesUsed; ++index)
    {
        const std::vector<Vertex>& vertices = m_batchList[index].vertices;
        // Batches lie one after another in queue order; the draw loop below steps through them by
        // the same sizes.
        std::memcpy(out, vertices.data(), vertices.size() * kVertexStride);
        out += vertices.size() * kVertexStride;
        // The indices count from each batch's own first vertex, so a run long enough for the
        // largest batch serves them all.
        largest = std::max(largest, vertices.size() / 4);
    }
    m_vertexBuffer->Unlock();
    const uint32_t vertexStart = m_vertexBuffer->GetLastOffset();
    auto* indices = reinterpret_cast<uint16_t*>(m_indexBuffer->Lock(static_cast<uint32_t>(largest * 6 * 2)));
    for (uint32_t quad = 0; quad < largest; ++quad)
    {
        // Two triangles over four corners: quad 2 becomes 8, 9, 10 and 8, 10, 11.
        const auto first = static_cast<uint16_t>(quad * 4);
        const uint16_t corners[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                     first, uint16_t(first + 2), uint16_t(first + 3)};
        std::memcpy(indices + quad * 6, corners, sizeof corners);
    }
    m_indexBuffer->Unlock();
    // From bytes to a count of 16-bit indices.
    const uint32_t indexStart = m_indexBuffer->GetLastOffset() / 2;

    uint32_t offset = vertexStart;
    for (size_t index = 0; index < m_batchesUsed; ++index)
    {
        Batch& batch = m_batchList[index];
        const auto quads = static_cast<uint32_t>(batch.vertices.size() / 4);
        // Shaders change only where the kind of batch does. The first batch sets them always,
        // since the device may hold another pair.
        if (index == 0 || batch.sliced != m_batchList[index - 1].sliced)
        {
            device.SetShaders(batch.sliced
                                  ? ShaderSet{m_slicedVertexShader, m_slicedPixelShader, kVertexDeclaration}
                                  : ShaderSet{m_vertexShader, m_pixelShader, kVertexDeclaration});
        }
        // The atlas texture is looked up now, not when the quad was queued, because it may have
        // been replaced above.
        if (batch.texture == nullptr)
        {
            device.SetSamplerState(0, kGlyphSampler, m_glyphTexture.get());
        }
        else
        {
            device.SetSamplerState(0, kMovieSampler, batch.texture);
        }
        // The offset moves the vertex start to this batch; the last argument counts triangles, two
        // for each quad.
        backend.DrawIndexed(m_vertexBuffer->GetBuffer(), offset, kVertexStride, m_indexBuffer->GetBuffer(),
                            indexStart, quads * 2);
        offset += quads * 4 * kVertexStride;
        ++m_batches;
        batch.vertices.clear();
    }
    m_batchesUsed = 0;
    m_pendingQuads = 0;
    // The numbers in the cells name batches that are gone. Left in place, they would keep new
    // quads from joining batches they could share.
    std::fill(m_cells.begin(), m_cells.end(), uint16_t{0});
}
