/*
 * Checks the bytes of a font face before use and returns the first problem found as a fixed text,
 * or null when there is none. The table directory is walked first, and the place of each wanted
 * table is kept in a local record. The later checks read through those records, so they depend on
 * the walk having shown that the tables lie inside the face. Glyph shapes and character maps are
 * not examined beyond that.
 */
#include "Movie/FontFaceCheck.h"

namespace
{
uint32_t Big16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 8 | bytes[1];
}

uint32_t Big32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Takes four characters and the terminator, so a short name needs its padding space, as in "CFF ".
// The first character lands in the highest byte, matching Big32: "true" gives 0x74727565.
constexpr uint32_t Tag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint8_t(text[3]);
}

struct Table
{
    uint32_t offset = 0;
    uint32_t length = 0;
    bool present = false;
};
} // namespace

const char* FindFaceProblem(const uint8_t* bytes, size_t size)
{
    constexpr size_t kDirectoryHeader = 12;
    constexpr size_t kRecordSize = 16;
    if (size > kMaxFaceBytes)
    {
        return "the face is larger than 16 MiB";
    }
    if (size < kDirectoryHeader)
    {
        return "the face is shorter than its table directory";
    }
    const uint32_t version = Big32(bytes);
    const bool outlines = version == 0x00010000 || version == Tag("true");
    const bool compact = version == Tag("OTTO");
    if (!outlines && !compact)
    {
        return "the face is not one TrueType or OpenType face";
    }
    const uint32_t count = Big16(bytes + 4);
    if (count == 0 || count > kMaxFaceTables)
    {
        return "the face has no tables or more than 64";
    }
    // Ten tables, for example, need 12 + 10 * 16 = 172 bytes; past this check the loop can read
    // each record.
    if (kDirectoryHeader + size_t(count) * kRecordSize > size)
    {
        return "the table directory runs past the end of the face";
    }
    Table head, maxp, hhea, hmtx, cmap, glyf, loca, cff;
    struct Wanted
    {
        uint32_t tag;
        Table* table;
    };
    const Wanted wanted[] = {{Tag("head"), &head}, {Tag("maxp"), &maxp}, {Tag("hhea"), &hhea},
                             {Tag("hmtx"), &hmtx}, {Tag("cmap"), &cmap}, {Tag("glyf"), &glyf},
                             {Tag("loca"), &loca}, {Tag("CFF "), &cff}};
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* record = bytes + kDirectoryHeader + size_t(i) * kRecordSize;
        const uint32_t tag = Big32(record);
        const uint32_t offset = Big32(record + 8);
        const uint32_t length = Big32(record + 12);
        // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t(offset) + length > size)
        {
            return "a table runs past the end of the face";
        }
        for (const Wanted& w : wanted)
        {
            if (w.tag == tag)
            {
                // Only wanted tables are checked for repeats; others need only lie inside the
                // face.
                if (w.table->present)
                {
                    return "a table appears twice";
                }
                *w.table = {offset, length, true};
            }
        }
    }
    if (!head.present || !maxp.present || !hhea.present || !hmtx.present || !cmap.present)
    {
        return "a table every face needs (head, maxp, hhea, hmtx, cmap) is missing";
    }
    if (outlines ? !glyf.present || !loca.present : !cff.present)
    {
        return "the face's outline tables are missing";
    }
    // head: magic number at 12, units per em at 18, the glyph offsets' format at 50.
    if (head.length < 54 || Big32(bytes + head.offset + 12) != 0x5F0F3CF5)
    {
        return "the head table is damaged";
    }
    const uint32_t unitsPerEm = Big16(bytes + head.offset + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384)
    {
        return "the units per em are outside 16 to 16384";
    }
    const uint32_t locaFormat = Big16(bytes + head.offset + 50);
    // These lengths cover the reads below, up to byte 5 of maxp and byte 35 of hhea.
    if (maxp.length < 6 || hhea.length < 36)
    {
        return "the maxp or hhea table is too short";
    }
    const uint32_t glyphs = Big16(bytes + maxp.offset + 4);
    if (glyphs == 0)
    {
        return "the face has no glyphs";
    }
    // hhea's count of advance widths (at 34) must fit hmtx, 4 bytes each.
    const uint32_t metrics = Big16(bytes + hhea.offset + 34);
    if (metrics == 0 || metrics > glyphs || uint64_t(metrics) * 4 > hmtx.length)
    {
        return "the horizontal metrics do not fit their table";
    }
    // Each glyph has a start offset and one more marks the end, so 100 glyphs need 202 bytes in
    // format 0 and 404 in format 1. Compact faces have no such table to check.
    if (outlines && (locaFormat > 1 || uint64_t(glyphs + 1) * (locaFormat == 0 ? 2 : 4) > loca.length))
    {
        return "the glyph offsets do not fit their table";
    }
    return nullptr;
}
