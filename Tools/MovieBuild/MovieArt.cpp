/*
 * Turns SVG bytes into atlas texels in three steps that have to run in order. Measuring fills in
 * each piece's size, packing uses those sizes to give it a page and a position, and drawing uses
 * both to copy the rendered pixels into the page. Sizes and positions are kept in units of scale 1
 * and multiplied only when drawing, so one layout serves both scales.
 */
#include "MovieBuild/MovieArt.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace MovieBuildDetail
{
namespace
{
// Gap around and between pieces at scale 1. DrawArt multiplies positions by the scale, so the gap
// is 4 texels wide at scale 2.
constexpr uint32_t kPagePadding = 2;
// Also the largest side MeasureArt accepts. Pages are opened 4 units wider, so a piece 1024 wide
// placed at x = 2 still fits with its padding: 2 + 1024 + 2 = 1028.
constexpr uint32_t kPageWidth = 1024;
constexpr uint32_t kPageMaxHeight = 4096;
} // namespace

bool MeasureArt(Art& art, std::string& error)
{
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(art.bytes.data()),
                                                   art.bytes.size(), &failure);
    if (handle == nullptr)
    {
        error =
            art.file + ": not an SVG image (" + (failure != nullptr ? failure->message : "unreadable") + ")";
        if (failure != nullptr)
        {
            g_error_free(failure);
        }
        return false;
    }
    gdouble width = 0.0;
    gdouble height = 0.0;
    const bool sized = rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height);
    g_object_unref(handle);
    // The comparisons are negated as a whole so that a NaN size fails too. PackArt relies on the
    // upper limit: any accepted piece fits on a fresh page.
    if (!sized || !(width >= 1.0 && height >= 1.0 && width <= kPageWidth && height <= kPageWidth))
    {
        error = art.file + ": needs a width and height from 1 to 1024 movie units";
        return false;
    }
    art.width = width;
    art.height = height;
    return true;
}

// The page's texels must already be allocated at this scale. Only the piece's own rectangle is
// written, so the padding keeps what the caller filled it with.
bool DrawArt(const Art& art, uint32_t scale, MovieAtlasPage& page, std::string& error)
{
    // Rounding up after scaling stays inside the slot PackArt reserved by rounding up before it: a
    // width of 10.3 takes 21 texels at scale 2, and the slot has 22.
    const int width = static_cast<int>(std::ceil(art.width * scale));
    const int height = static_cast<int>(std::ceil(art.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(art.bytes.data()),
                                                   art.bytes.size(), nullptr);
    // The viewport keeps the fractional size, so the picture ends where the texture coordinates
    // made from the same width and height end.
    const RsvgRectangle viewport = {0.0, 0.0, art.width * scale, art.height * scale};
    GError* failure = nullptr;
    const bool drawn = handle != nullptr && rsvg_handle_render_document(handle, cairo, &viewport, &failure);
    if (handle != nullptr)
    {
        g_object_unref(handle);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    if (drawn)
    {
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                // Cairo stores a pixel as one native-endian 32-bit word with alpha on top. Reading
                // the word and shifting gives red, green, blue, alpha bytes on any byte order.
                uint32_t argb = 0;
                std::memcpy(&argb, pixels + row * stride + column * 4, 4);
                const size_t at =
                    (static_cast<size_t>(art.y * scale + static_cast<uint32_t>(row)) * page.width +
                     art.x * scale + static_cast<uint32_t>(column)) *
                    4;
                page.texels[at + 0] = static_cast<uint8_t>(argb >> 16);
                page.texels[at + 1] = static_cast<uint8_t>(argb >> 8);
                page.texels[at + 2] = static_cast<uint8_t>(argb);
                page.texels[at + 3] = static_cast<uint8_t>(argb >> 24);
            }
        }
    }
    else
    {
        error = art.file + ": cannot be drawn (" + (failure != nullptr ? failure->message : "unknown") + ")";
    }
    if (failure != nullptr)
    {
        g_error_free(failure);
    }
    cairo_surface_destroy(surface);
    return drawn;
}

std::vector<std::pair<uint32_t, uint32_t>> PackArt(std::vector<Art>& art)
{
    std::vector<Art*> order;
    for (Art& piece : art)
    {
        order.push_back(&piece);
    }
    // Sorts pointers, so the caller's vector keeps its own order while the pieces receive their
    // positions.
    std::sort(order.begin(), order.end(),
              [](const Art* a, const Art* b)
              {
                  if (a->oneScale != b->oneScale)
                  {
                      return b->oneScale;
                  }
                  return a->height != b->height ? a->height > b->height : a->name < b->name;
              });
    std::vector<std::pair<uint32_t, uint32_t>> pages; // width, height at scale 1
    std::vector<uint32_t> used;                       // width filled on each page
    uint32_t x = kPagePadding;
    uint32_t y = kPagePadding;
    uint32_t shelf = 0;
    bool oneScale = false;
    for (Art* piece : order)
    {
        const uint32_t width = static_cast<uint32_t>(std::ceil(piece->width));
        const uint32_t height = static_cast<uint32_t>(std::ceil(piece->height));
        // The first piece opens a page whichever kind it is; after that a page is opened here
        // once, where the one-scale pieces begin.
        if (pages.empty() || piece->oneScale != oneScale)
        {
            pages.emplace_back(kPageWidth + 2 * kPagePadding, 0);
            used.push_back(0);
            x = kPagePadding;
            y = kPagePadding;
            shelf = 0;
            oneScale = piece->oneScale;
        }
        if (x + width + kPagePadding > pages.back().first)
        {
            x = kPagePadding;
            y += shelf + kPagePadding;
            shelf = 0;
        }
        // Tested after the shelf break, since moving to a new shelf is what can push y past the
        // limit.
        if (y + height + kPagePadding > kPageMaxHeight)
        {
            pages.emplace_back(kPageWidth + 2 * kPagePadding, 0);
            used.push_back(0);
            x = kPagePadding;
            y = kPagePadding;
            shelf = 0;
        }
        piece->page = static_cast<uint32_t>(pages.size() - 1);
        piece->x = x;
        piece->y = y;
        x += width + kPagePadding;
        shelf = std::max(shelf, height);
        // x already includes the padding on the right. Pieces of 100x50 and 60x40 land at (2,2)
        // and (104,2), leaving x at 166, so the page is cut to 166 by 54.
        used.back() = std::max(used.back(), x);
        pages.back().second = std::max(pages.back().second, y + height + kPagePadding);
    }
    for (size_t page = 0; page < pages.size(); ++page)
    {
        pages[page].first = used[page];
    }
    return pages;
}
} // namespace MovieBuildDetail
