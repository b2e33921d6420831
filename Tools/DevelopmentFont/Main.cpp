// vellmoor-font <font file> <output .cpp> [<output .dds> <output .fnt>]
//
// Draws the development font: the Latin-1 characters 32-126 and 160-255 of a monospaced face, white
// on black, packed into a 256 × 256 page, stored as a DXT1 DDS with its full mip chain; and the glyph
// table in the binary block format (version 3) the debug text reads. Both go into the .cpp as the
// arrays kDevelopmentFontDds and kDevelopmentFontGlyphs. The same face and library give the same
// bytes on every run.
#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kPage = 256;
constexpr uint32_t kLevels = 9;
// The face is drawn at this many pixels to the em; the table's own size, line height and base are
// the values the debug text lays text out with.
constexpr uint32_t kPixelSize = 22;
constexpr int16_t kInfoSize = 30;
constexpr uint16_t kLineHeight = 26;
constexpr uint16_t kBase = 22;
constexpr uint32_t kPadding = 2;
// The table's face name is the one the glyph data has always carried, whatever face is drawn: with
// it the table is 3904 bytes.
const char* const kFaceName = "Courier";
const char* const kPageName = "DevelopmentFont_00.tga";

struct Glyph
{
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage;
    uint32_t x = 0;
    uint32_t y = 0;
};

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value & 0xFFFFu);
    PutU16(out, value >> 16);
}

void PutU32At(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        at[i] = uint8_t(value >> (8 * i));
    }
}

bool RenderGlyphs(const char* fontPath, std::vector<Glyph>& glyphs)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        std::fprintf(stderr, "vellmoor-font: FreeType did not start\n");
        return false;
    }
    bool ok = FT_New_Face(library, fontPath, 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, kPixelSize) == 0;
    if (!ok)
    {
        std::fprintf(stderr, "vellmoor-font: cannot open %s\n", fontPath);
    }
    for (uint32_t id = 32; ok && id < 256; ++id)
    {
        if (id >= 127 && id < 160)
        {
            continue;
        }
        if (FT_Load_Char(face, id, FT_LOAD_RENDER) != 0)
        {
            std::fprintf(stderr, "vellmoor-font: no glyph for %u\n", id);
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        Glyph glyph;
        glyph.id = id;
        glyph.width = slot->bitmap.width;
        glyph.height = slot->bitmap.rows;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = int32_t((slot->advance.x + 32) >> 6);
        glyph.coverage.resize(size_t(glyph.width) * glyph.height);
        for (uint32_t row = 0; row < glyph.height; ++row)
        {
            const uint8_t* source = slot->bitmap.buffer + ptrdiff_t(row) * slot->bitmap.pitch;
            std::memcpy(glyph.coverage.data() + size_t(row) * glyph.width, source, glyph.width);
        }
        glyphs.push_back(std::move(glyph));
    }
    if (face != nullptr)
    {
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

// Shelves, tallest glyphs first (ties by id), left to right.
bool Pack(std::vector<Glyph>& glyphs, std::vector<uint8_t>& page)
{
    std::vector<Glyph*> order;
    for (Glyph& glyph : glyphs)
    {
        order.push_back(&glyph);
    }
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    uint32_t x = kPadding;
    uint32_t y = kPadding;
    uint32_t shelf = 0;
    for (Glyph* glyph : order)
    {
        if (glyph->width == 0 || glyph->height == 0)
        {
            glyph->width = 0;
            glyph->height = 0;
            continue;
        }
        if (x + glyph->width + kPadding > kPage)
        {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (y + glyph->height + kPadding > kPage)
        {
            std::fprintf(stderr, "vellmoor-font: the glyphs do not fit the page\n");
            return false;
        }
        glyph->x = x;
        glyph->y = y;
        for (uint32_t row = 0; row < glyph->height; ++row)
        {
            std::memcpy(page.data() + size_t(y + row) * kPage + x, glyph->coverage.data() + size_t(row) * glyph->width,
                        glyph->width);
        }
        x += glyph->width + kPadding;
        shelf = std::max(shelf, glyph->height);
    }
    return true;
}

// Grey coverage as white text on black: DXT1 levels from 256 × 256 down to 1 × 1, each level the
// 2 × 2 average of the one above.
std::vector<uint8_t> BuildDds(const std::vector<uint8_t>& page)
{
    std::vector<uint8_t> dds(128, 0);
    std::memcpy(dds.data(), "DDS ", 4);
    PutU32At(dds.data() + 4, 124);
    PutU32At(dds.data() + 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    PutU32At(dds.data() + 12, kPage);
    PutU32At(dds.data() + 16, kPage);
    PutU32At(dds.data() + 20, (kPage / 4) * (kPage / 4) * 8);
    PutU32At(dds.data() + 28, kLevels);
    PutU32At(dds.data() + 76, 32);
    PutU32At(dds.data() + 80, 0x4);
    std::memcpy(dds.data() + 84, "DXT1", 4);
    PutU32At(dds.data() + 108, 0x1000 | 0x400000 | 0x8);

    std::vector<uint8_t> level = page;
    uint32_t side = kPage;
    for (uint32_t index = 0; index < kLevels; ++index)
    {
        for (uint32_t by = 0; by < (side + 3) / 4; ++by)
        {
            for (uint32_t bx = 0; bx < (side + 3) / 4; ++bx)
            {
                // Levels below 4 × 4 repeat their edge texels to fill the block.
                uint8_t rgba[64];
                for (uint32_t i = 0; i < 16; ++i)
                {
                    const uint32_t tx = std::min(bx * 4 + i % 4, side - 1);
                    const uint32_t ty = std::min(by * 4 + i / 4, side - 1);
                    const uint8_t grey = level[size_t(ty) * side + tx];
                    rgba[i * 4 + 0] = grey;
                    rgba[i * 4 + 1] = grey;
                    rgba[i * 4 + 2] = grey;
                    rgba[i * 4 + 3] = 255;
                }
                uint8_t block[8];
                stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
                dds.insert(dds.end(), block, block + 8);
            }
        }
        if (side > 1)
        {
            const uint32_t half = side / 2;
            std::vector<uint8_t> next(size_t(half) * half);
            for (uint32_t y = 0; y < half; ++y)
            {
                for (uint32_t x = 0; x < half; ++x)
                {
                    const uint32_t sum = level[size_t(2 * y) * side + 2 * x] + level[size_t(2 * y) * side + 2 * x + 1] +
                                         level[size_t(2 * y + 1) * side + 2 * x] +
                                         level[size_t(2 * y + 1) * side + 2 * x + 1];
                    next[size_t(y) * half + x] = uint8_t((sum + 2) / 4);
                }
            }
            level = std::move(next);
            side = half;
        }
    }
    return dds;
}

void PutBlock(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& data)
{
    out.push_back(type);
    PutU32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> BuildGlyphTable(const std::vector<Glyph>& glyphs)
{
    std::vector<uint8_t> out = {'B', 'M', 'F', 3};
    std::vector<uint8_t> info;
    PutU16(info, uint16_t(kInfoSize));
    info.push_back(0x01);      // smooth
    info.push_back(0);         // character set
    PutU16(info, 100);         // vertical stretch, per cent
    info.push_back(1);         // supersampling
    for (int i = 0; i < 4; ++i) // padding up, right, down, left
    {
        info.push_back(0);
    }
    info.push_back(uint8_t(kPadding)); // spacing horizontal, vertical
    info.push_back(uint8_t(kPadding));
    info.push_back(0); // outline
    info.insert(info.end(), kFaceName, kFaceName + std::strlen(kFaceName) + 1);
    PutBlock(out, 1, info);

    std::vector<uint8_t> common;
    PutU16(common, kLineHeight);
    PutU16(common, kBase);
    PutU16(common, kPage);
    PutU16(common, kPage);
    PutU16(common, 1); // pages
    common.push_back(0); // not packed
    common.push_back(0); // alpha, red, green, blue channels: the glyph
    common.push_back(0);
    common.push_back(0);
    common.push_back(0);
    PutBlock(out, 2, common);

    PutBlock(out, 3, std::vector<uint8_t>(kPageName, kPageName + std::strlen(kPageName) + 1));

    std::vector<uint8_t> chars;
    for (const Glyph& glyph : glyphs)
    {
        PutU32(chars, glyph.id);
        PutU16(chars, glyph.x);
        PutU16(chars, glyph.y);
        PutU16(chars, glyph.width);
        PutU16(chars, glyph.height);
        PutU16(chars, uint16_t(int16_t(glyph.left)));
        // From the top of the line to the top of the glyph.
        PutU16(chars, uint16_t(int16_t(glyph.width == 0 ? 0 : int32_t(kBase) - glyph.top)));
        PutU16(chars, uint16_t(int16_t(glyph.advance)));
        chars.push_back(0);  // page
        chars.push_back(15); // every channel
    }
    PutBlock(out, 4, chars);
    return out;
}

void WriteArray(FILE* file, const char* name, const std::vector<uint8_t>& bytes)
{
    std::fprintf(file, "extern const unsigned char %s[];\nextern const std::size_t %sSize;\n", name, name);
    std::fprintf(file, "const std::size_t %sSize = %zu;\nconst unsigned char %s[] = {", name, bytes.size(), name);
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::fprintf(file, "%s%u,", i % 32 == 0 ? "\n" : "", bytes[i]);
    }
    std::fprintf(file, "\n};\n");
}

bool WriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
    {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
    {
        std::fprintf(stderr, "usage: vellmoor-font <font file> <output .cpp> [<output .dds> <output .fnt>]\n");
        return 2;
    }
    std::vector<Glyph> glyphs;
    std::vector<uint8_t> page(size_t(kPage) * kPage, 0);
    if (!RenderGlyphs(argv[1], glyphs) || !Pack(glyphs, page))
    {
        return 1;
    }
    const std::vector<uint8_t> dds = BuildDds(page);
    const std::vector<uint8_t> table = BuildGlyphTable(glyphs);

    FILE* file = std::fopen(argv[2], "w");
    if (file == nullptr)
    {
        std::fprintf(stderr, "vellmoor-font: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(file, "// Made by vellmoor-font: the development font's page and glyph table.\n#include <cstddef>\n");
    WriteArray(file, "kDevelopmentFontDds", dds);
    WriteArray(file, "kDevelopmentFontGlyphs", table);
    if (std::fclose(file) != 0)
    {
        std::fprintf(stderr, "vellmoor-font: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 5 && (!WriteFile(argv[3], dds) || !WriteFile(argv[4], table)))
    {
        std::fprintf(stderr, "vellmoor-font: cannot write the raw files\n");
        return 1;
    }
    return 0;
}
