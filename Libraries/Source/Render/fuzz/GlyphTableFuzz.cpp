// Glyph tables are read from bytes: any bytes must give a whole table or be refused, never read
// outside them, and a refused table must leave the one read before untouched.
#include "Render/DebugText.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::size_t builtInSize = 0;
    const uint8_t* builtIn = GetDevelopmentFontGlyphs(builtInSize);
    GlyphTable table;
    if (!table.Read(builtIn, builtInSize))
    {
        std::abort();
    }
    if (!table.Read(data, size))
    {
        if (table.GetRecordCount() != 191 || table.GetBase() != 22 || table.Lookup(255).id != 255)
        {
            std::abort();
        }
        return 0;
    }
    // What was read answers every character with a record of its own id or the fallback's.
    uint32_t count = 0;
    for (uint32_t c = 0; c < 256; ++c)
    {
        const GlyphRecord& glyph = table.Lookup(c);
        if (table.HasRecord(c))
        {
            ++count;
            if (glyph.id != c)
            {
                std::abort();
            }
        }
        else if (table.HasRecord('x') && glyph.id != 'x')
        {
            std::abort();
        }
    }
    if (count != table.GetRecordCount())
    {
        std::abort();
    }
    return 0;
}
