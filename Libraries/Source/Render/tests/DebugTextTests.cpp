// The built-in font, the glyph-table reader, text layout into clip-space quads, the text box, the
// panels and the single draw of a flush, on the recording back end (800 × 600, aspect 4/3).
#include "Core/FatalError.h"
#include "Render/DebugText.h"
#include "Render/ErrorScreen.h"
#include "Render/RecordingGlBackend.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/TextureImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
// Follows debug text from font bytes to the draw call. A glyph table is read from tagged blocks,
// DrawDebugText lays strings out as six vertices a character in one shared list, and a flush draws
// that list and empties it. Text boxes and panels add to the same list, so a test must flush
// before it counts afresh. Layout positions run from 0 to 1 down the screen and from 0 to kAspect
// across it. The recording back end keeps its calls as strings for the tests to search.
constexpr float kAspect = 800.0f / 600.0f;

class DebugTextFixture : public ::testing::Test
{
protected:
    DebugTextFixture()
    {
        RenderDeviceSettings settings;
        settings.width = 800;
        settings.height = 600;
        backend = new RecordingGlBackend();
        device = CreateRenderDevice(settings, backend);
        device->CreateResourceManagers();
        // The last argument 1 installs the error screen for non-fatal errors and leaves the fatal
        // handler alone; 0 would replace that too, as the last test shows.
        CreateDebugText(*device, false, 1);
        // Setting up makes calls of its own; clearing them lets a test expect an empty log.
        backend->Calls().clear();
    }
    ~DebugTextFixture() override
    {
        // The text goes first, while the device it was created on is still whole.
        DestroyDebugText();
        SetErrorHandler(nullptr);
        device->ReleaseResourceManagers();
        delete device;
    }
    const Vector<DebugTextVertex>& Vertices() const { return GetDebugText()->GetVertices(); }
    // Flushing first leaves just this text in the list. The result is a copy because the next
    // flush empties the list, and the fixed position lets two results be compared directly.
    std::vector<DebugTextVertex> Collect(const String& text)
    {
        GetDebugText()->Flush();
        DrawDebugText(text, Colour(1, 1, 1, 1), 1.0f, Vector2(0.1f, 0.2f), 0, 0, Vector2(), 0, 0);
        return std::vector<DebugTextVertex>(Vertices().Begin(), Vertices().End());
    }

    RecordingGlBackend* backend;
    RenderDevice* device;
};

bool SameVertices(const std::vector<DebugTextVertex>& a, const std::vector<DebugTextVertex>& b)
{
    // The sizes are compared first so that memcmp can't read past the shorter vector. Comparing
    // bytes is stricter than comparing floats: 0 and -0 would differ.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DebugTextVertex)) == 0;
}

// The table's bytes, block by block.
struct TableBytes
{
    std::vector<uint8_t> bytes{'B', 'M', 'F', 3};
    // A block is a type byte, a four-byte size with the low byte first, then the data. The 15
    // bytes of Common() as type 2 start with 2, 15, 0, 0, 0.
    void Block(uint8_t type, const std::vector<uint8_t>& data)
    {
        bytes.push_back(type);
        const uint32_t size = uint32_t(data.size());
        for (int i = 0; i < 4; ++i)
        {
            bytes.push_back(uint8_t(size >> (8 * i)));
        }
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
};

// Size 30 ("Mono"), line height 26, base 22, 256 × 256, 1 page; glyphs 'A' and 255.
std::vector<uint8_t> Info()
{
    // Fourteen fixed bytes come before the zero-terminated face name; the font size is the first
    // two, low byte first.
    return {30, 0, 1, 0, 100, 0, 1, 0, 0, 0, 0, 1, 1, 0, 'M', 'o', 'n', 'o', 0};
}
std::vector<uint8_t> Common()
{
    // Numbers take two bytes with the low one first, so the pairs 0, 1 are the page's width and
    // height of 256. The block has 15 bytes.
    return {26, 0, 22, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0};
}
std::vector<uint8_t> Glyphs(uint32_t secondId = 255)
{
    // Two records of 20 bytes. Offsets are signed: 0xFF, 0xFF reads as -1 and 0xF6, 0xFF as -10.
    // An id of 256 is written as 0, 1.
    return {65, 0, 0, 0, 40, 0, 110, 0, 13, 0, 16, 0, 0xFF, 0xFF, 6, 0, 13, 0, 0, 15,
            uint8_t(secondId), uint8_t(secondId >> 8), 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0xF6, 0xFF, 7, 0, 0, 15};
}
std::vector<uint8_t> GoodTable()
{
    TableBytes table;
    table.Block(1, Info());
    table.Block(2, Common());
    table.Block(3, {'p', 0});
    table.Block(4, Glyphs());
    return table.bytes;
}
} // namespace

TEST(DevelopmentFont, BuiltInImageAndGlyphTableHaveTheStatedForms)
{
    std::size_t size = 0;
    const uint8_t* image = GetDevelopmentFontImage(size);
    // A 128-byte header plus nine DXT1 levels at 8 bytes per 4 × 4 block: 32768 for 256 × 256,
    // then 8192, 2048, 512, 128 and 32, and 8 for each of the last three, which still fill a whole
    // block.
    ASSERT_EQ(size, 43832u);
    EXPECT_EQ(std::memcmp(image + 84, "DXT1", 4), 0);
    // Byte 28 of the header holds the number of mip levels: 256 halves down to 1 in nine levels.
    EXPECT_EQ(image[28], 9);
    DecodedImage decoded;
    ASSERT_TRUE(DecodeTextureImage(image, uint32_t(size), decoded));
    EXPECT_EQ(decoded.width, 256u);
    EXPECT_EQ(decoded.height, 256u);
    EXPECT_EQ(decoded.levels.size(), 9u);

    const uint8_t* glyphs = GetDevelopmentFontGlyphs(size);
    EXPECT_EQ(size, 3904u);
    GlyphTable table;
    ASSERT_TRUE(table.Read(glyphs, size));
    EXPECT_STREQ(table.GetFaceName().Text(), "Courier");
    // 95 characters from 32 to 126 and 96 from 160 to 255.
    EXPECT_EQ(table.GetRecordCount(), 191u);
    for (uint32_t id = 0; id < 256; ++id)
    {
        EXPECT_EQ(table.HasRecord(id), (id >= 32 && id <= 126) || id >= 160) << id;
    }
    EXPECT_EQ(table.GetFontSize(), 30);
    EXPECT_EQ(table.GetLineHeight(), 26);
    EXPECT_EQ(table.GetBase(), 22);
    EXPECT_EQ(table.GetPageWidth(), 256);
    EXPECT_EQ(table.GetPageHeight(), 256);
    EXPECT_EQ(table.GetPageCount(), 1);
    // Monospaced, every glyph inside the page.
    for (uint32_t id = 32; id < 256; ++id)
    {
        if (table.HasRecord(id))
        {
            const GlyphRecord& glyph = table.Lookup(id);
            EXPECT_EQ(glyph.xAdvance, 13) << id;
            // The right and bottom edges are exclusive, so a glyph may end exactly at 256.
            EXPECT_LE(glyph.x + glyph.width, 256) << id;
            EXPECT_LE(glyph.y + glyph.height, 256) << id;
        }
    }
    // Ink where 'A' is: its texels are not all black.
    const GlyphRecord& a = table.Lookup('A');
    uint32_t ink = 0;
    for (uint32_t y = a.y; y < uint32_t(a.y + a.height); ++y)
    {
        for (uint32_t x = a.x; x < uint32_t(a.x + a.width); ++x)
        {
            // Texels have four bytes in rows of 256, and the first byte of each is summed. The
            // bound below asks for more than 20 texels' worth of full brightness.
            ink += decoded.levels[0][(y * 256 + x) * 4];
        }
    }
    EXPECT_GT(ink, 255u * 20);
}

TEST(GlyphTable, ReadsTheBlocksOfAHandMadeTable)
{
    const std::vector<uint8_t> bytes = GoodTable();
    GlyphTable table;
    ASSERT_TRUE(table.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(table.GetFontSize(), 30);
    EXPECT_STREQ(table.GetFaceName().Text(), "Mono");
    EXPECT_EQ(table.GetLineHeight(), 26);
    EXPECT_EQ(table.GetBase(), 22);
    EXPECT_EQ(table.GetPageWidth(), 256);
    EXPECT_EQ(table.GetRecordCount(), 2u);
    const GlyphRecord& a = table.Lookup('A');
    EXPECT_EQ(a.id, 65u);
    EXPECT_EQ(a.x, 40);
    EXPECT_EQ(a.y, 110);
    EXPECT_EQ(a.width, 13);
    EXPECT_EQ(a.height, 16);
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 6);
    EXPECT_EQ(a.xAdvance, 13);
    EXPECT_EQ(a.channel, 15);
    // 0x1FF & 0xFF is 255, so an id beyond the table's range still lands on a record within it.
    const GlyphRecord& last = table.Lookup(0x1FF); // the low byte
    EXPECT_EQ(last.id, 255u);
    EXPECT_EQ(last.yOffset, -10);
    // No 'x' in this table: a missing character gets an empty record.
    EXPECT_EQ(table.Lookup('q').width, 0);
}

TEST(GlyphTable, RefusesDamagedTablesAndKeepsWhatItHad)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto table = [](std::vector<uint8_t> info, std::vector<uint8_t> common, std::vector<uint8_t> glyphs) {
        TableBytes t;
        t.Block(1, info);
        t.Block(2, common);
        t.Block(4, glyphs);
        return t.bytes;
    };
    std::vector<uint8_t> bytes = GoodTable();
    // Byte 3 of the header is the version, and 3 is the one the good table carries.
    bytes[3] = 2;
    cases.push_back({"version 2", bytes});
    bytes = GoodTable();
    bytes[0] = 'X';
    cases.push_back({"signature", bytes});
    bytes = GoodTable();
    // The last block still states its full size, now one byte more than is left.
    bytes.pop_back();
    cases.push_back({"block past the end", bytes});
    bytes = GoodTable();
    // A block header needs five bytes, the type and the size, and three are there.
    bytes.insert(bytes.end(), {3, 0, 0});
    cases.push_back({"a partial block header", bytes});
    // One byte less than the fixed part before the face name. The common block in the next case is
    // likewise one byte short of its 15.
    cases.push_back({"short info", table(std::vector<uint8_t>(13, 0), Common(), Glyphs())});
    cases.push_back({"short common", table(Info(), std::vector<uint8_t>(14, 0), Glyphs())});
    std::vector<uint8_t> glyphs = Glyphs();
    glyphs.pop_back();
    // Block() writes the true size of 39, so the framing is sound and the fault lies in the length
    // not being a multiple of 20. The next case does the same with 41.
    cases.push_back({"19-byte record", table(Info(), Common(), glyphs)});
    glyphs = Glyphs();
    glyphs.push_back(0);
    cases.push_back({"21-byte record", table(Info(), Common(), glyphs)});
    // The first id past the 256 a table can hold, since valid ids end at 255.
    cases.push_back({"id 256", table(Info(), Common(), Glyphs(256))});
    TableBytes noGlyphs;
    noGlyphs.Block(1, Info());
    noGlyphs.Block(2, Common());
    cases.push_back({"no glyph block", noGlyphs.bytes});
    cases.push_back({"header only", {'B', 'M', 'F', 3}});

    std::size_t size = 0;
    const uint8_t* builtIn = GetDevelopmentFontGlyphs(size);
    for (const Case& c : cases)
    {
        GlyphTable kept;
        // The table is filled with the built-in font first, so a refused Read has something to
        // spoil. Several cases fail in the glyph block, after good info and common blocks, so Read
        // must not change the table before all blocks have passed.
        ASSERT_TRUE(kept.Read(builtIn, size));
        EXPECT_FALSE(kept.Read(c.bytes.data(), c.bytes.size())) << c.name;
        EXPECT_EQ(kept.GetRecordCount(), 191u) << c.name;
        EXPECT_EQ(kept.GetBase(), 22) << c.name;
        EXPECT_EQ(kept.Lookup(255).id, 255u) << c.name;
    }
}

TEST_F(DebugTextFixture, CharactersOutsideTheFontDrawAsX)
{
    const std::vector<DebugTextVertex> x = Collect("x");
    ASSERT_EQ(x.size(), 6u);
    // A newline breaks no line here; it has no record and draws as 'x' like other missing
    // characters. 31 and 127 lie just outside the range 32 to 126.
    EXPECT_TRUE(SameVertices(Collect("\n"), x));
    EXPECT_TRUE(SameVertices(Collect(String(char(31))), x));
    EXPECT_TRUE(SameVertices(Collect(String(char(127))), x));
    // A character the font has must differ, or the comparisons above would prove nothing.
    EXPECT_FALSE(SameVertices(Collect("y"), x));
}

TEST_F(DebugTextFixture, EmptyTextAddsNoVertex)
{
    DrawDebugText("", Colour(1, 1, 1, 1), 1.0f, Vector2(0.5f, 0.5f), 1, 1, Vector2(1, 1), 1, 1);
    EXPECT_TRUE(Vertices().IsEmpty());
    GetDebugText()->Flush();
    EXPECT_TRUE(backend->Calls().empty());
}

TEST_F(DebugTextFixture, QuadsAreTwoTrianglesInClipSpace)
{
    // The quad covers the whole screen, so its corners must land on ±1: x becomes 2x / kAspect - 1
    // and y becomes 1 - 2y, which turns the downward axis up.
    GlyphQuad quad;
    quad.topLeft = Vector2(0, 0);
    quad.topRight = Vector2(kAspect, 0);
    quad.bottomLeft = Vector2(0, 1);
    quad.bottomRight = Vector2(kAspect, 1);
    quad.uvTopLeft = Vector2(0.25f, 0.5f);
    quad.uvBottomRight = Vector2(0.75f, 1.0f);
    GetDebugText()->AddGlyphQuad(quad, Colour(1, 0, 0, 0));
    // Columns are x, y, u, v. The order is top left, top right, bottom right, then top left,
    // bottom right, bottom left, so a glyph's vertices 0 and 2 are opposite corners; later tests
    // rely on this.
    const float expected[6][4] = {{-1, 1, 0.25f, 0.5f}, {1, 1, 0.75f, 0.5f},  {1, -1, 0.75f, 1},
                                  {-1, 1, 0.25f, 0.5f}, {1, -1, 0.75f, 1}, {-1, -1, 0.25f, 1}};
    ASSERT_EQ(Vertices().Size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        const DebugTextVertex& v = Vertices()[i];
        EXPECT_FLOAT_EQ(v.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ(v.u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v.v, expected[i][3]) << i;
        // Opaque whatever the colour's alpha.
        EXPECT_EQ(v.colour, 0xFFFF0000u);
    }
}

TEST_F(DebugTextFixture, GlyphsArePlacedByAdvanceAndTopOffsetOnly)
{
    // 'A': 13 × 16 at (40, 110) in the hand-made table's terms; here from the built-in table.
    const GlyphTable& glyphs = GetDebugText()->GetFont().GetGlyphs();
    const GlyphRecord& g = glyphs.Lookup('g');
    const std::vector<DebugTextVertex> v = Collect("Ag");
    ASSERT_EQ(v.size(), 12u);
    // At scale 1 a font pixel is 1/480 of the screen's height. The second pen position is the
    // start plus the 13 pixels 'A' advances.
    const float scale = 1.0f / 480.0f;
    const float penX = 0.1f + 13 * scale;
    // The second glyph's top-left: x offset not applied.
    EXPECT_FLOAT_EQ(v[6].x, 2 * penX / kAspect - 1);
    EXPECT_FLOAT_EQ(v[6].y, 1 - 2 * (0.2f + g.yOffset * scale));
    EXPECT_FLOAT_EQ(v[8].x, 2 * (penX + g.width * scale) / kAspect - 1);
    EXPECT_FLOAT_EQ(v[8].y, 1 - 2 * (0.2f + (g.yOffset + g.height) * scale));
    EXPECT_FLOAT_EQ(v[6].u, g.x / 256.0f);
    EXPECT_FLOAT_EQ(v[8].v, (g.y + g.height) / 256.0f);
    // The width is the sum of the advances, 13 + 13, not the ink. The line height on the next line
    // comes from the base of 22, not from the table's line height of 26.
    EXPECT_FLOAT_EQ(GetDebugTextWidth("Ag", 1.0f), 26 * scale);
    EXPECT_FLOAT_EQ(GetDebugTextLineHeight(0.75f), 22 * 0.75f / 480);
}

TEST_F(DebugTextFixture, AnchorsAndAlignmentsPlaceThePen)
{
    const float w = GetDebugTextWidth("Hello", 1.0f);
    const float lh = GetDebugTextLineHeight(1.0f);
    // Vertices start at the glyph's top, which lies below the pen by this offset, so the expected
    // y must include it.
    const float yOffset = GetDebugText()->GetFont().GetGlyphs().Lookup('H').yOffset / 480.0f;
    struct Case
    {
        uint32_t anchorX, anchorY, alignX, alignY;
        Vector2 position, box;
        float penX, penY;
    };
    // Anchor 0 measures from the left or top, 1 centres the box, and 2 measures inwards from the
    // right or bottom. Alignment does the same inside the box. In the third case x is 1.333 - 0.1
    // - 0.5 = 0.733; in the fourth, w = 65 / 480 = 0.135 gives 0.6 - 0.135 = 0.465.
    const Case cases[] = {
        // Centred on the screen: the line's advance and height straddle the middle.
        {1, 1, 1, 1, {0, 0}, {1, 1}, kAspect / 2 - w / 2, 0.5f - lh / 2},
        {0, 0, 0, 0, {0.1f, 0.2f}, {0, 0}, 0.1f, 0.2f},
        {2, 2, 0, 0, {0.1f, 0.2f}, {0.5f, 0.25f}, kAspect - 0.1f - 0.5f, 1 - 0.2f - 0.25f},
        {0, 0, 2, 2, {0.1f, 0.2f}, {0.5f, 0.25f}, 0.1f + 0.5f - w, 0.2f + 0.25f - lh},
    };
    for (const Case& c : cases)
    {
        GetDebugText()->Flush();
        DrawDebugText("Hello", Colour(1, 1, 1, 1), 1.0f, c.position, c.anchorX, c.anchorY, c.box, c.alignX, c.alignY);
        ASSERT_EQ(Vertices().Size(), 30u);
        EXPECT_NEAR(Vertices()[0].x, 2 * c.penX / kAspect - 1, 1e-5f) << c.anchorX << c.alignX;
        EXPECT_NEAR(Vertices()[0].y, 1 - 2 * (c.penY + yOffset), 1e-5f) << c.anchorY << c.alignY;
    }
    // Centred: the first glyph's left edge and the pen's end mirror each other about x = 0.
    GetDebugText()->Flush();
    DrawDebugText("Hello", Colour(1, 1, 1, 1), 1.0f, Vector2(0, 0), 1, 1, Vector2(1, 1), 1, 1);
    // The pen starts at kAspect / 2 - w / 2, and 2x / kAspect - 1 reduces that to -w / kAspect.
    EXPECT_NEAR(Vertices()[0].x, -w / kAspect, 1e-5f);
}

TEST_F(DebugTextFixture, BoxShowsWhatFitsAndWrapsInsideWords)
{
    // ⌊0.5 / (22 × 0.75 / 480 + 0.025)⌋ = 8.
    DebugTextBox box(0.05f, 0.05f, 1.0f, 0.5f, 0.025f, 0.75f);
    EXPECT_EQ(box.GetVisibleLineCount(), 8u);
    // Two lines more than fit, so Draw has to leave some out.
    for (int i = 0; i < 10; ++i)
    {
        box.AddLine("i");
    }
    box.Draw();
    ASSERT_EQ(Vertices().Size(), 8u * 6);
    // Equal letters share one top offset, so eight different values of y mean eight lines that
    // don't lie on one another.
    std::set<float> tops;
    for (std::size_t i = 0; i < Vertices().Size(); i += 6)
    {
        tops.insert(Vertices()[i].y);
    }
    EXPECT_EQ(tops.size(), 8u);
    GetDebugText()->Flush();

    // 13 × 0.75 / 480 = 0.0203 a character: nine fit in 0.2.
    DebugTextBox narrow(0, 0, 0.2f, 0.5f, 0.025f, 0.75f);
    // Twenty letters without a space are cut after nine and again after eighteen, leaving two.
    narrow.AddLine("abcdefghijklmnopqrst");
    // Empty text still takes up a line of its own.
    narrow.AddLine("");
    ASSERT_EQ(narrow.GetLines().Size(), 4u);
    EXPECT_STREQ(narrow.GetLines()[0].Text(), "abcdefghi");
    EXPECT_STREQ(narrow.GetLines()[1].Text(), "jklmnopqr");
    EXPECT_STREQ(narrow.GetLines()[2].Text(), "st");
    EXPECT_STREQ(narrow.GetLines()[3].Text(), "");
}

TEST_F(DebugTextFixture, AutoScrollKeepsTheLastLinesInView)
{
    DebugTextBox box(0, 0, 1.0f, 0.5f, 0.025f, 0.75f);
    box.SetAutoScroll(true);
    for (int i = 0; i < 11; ++i)
    {
        box.AddLine("line");
    }
    // Eleven lines with eight visible put the first visible one at 11 - 8 = 3.
    EXPECT_EQ(box.GetFirstVisibleLine(), 3u);
    box.ScrollUp();
    EXPECT_EQ(box.GetFirstVisibleLine(), 2u);
    box.Clear();
    EXPECT_EQ(box.GetFirstVisibleLine(), 0u);
    // Scrolling up at the top stays at 0; the index must not go below it.
    box.ScrollUp();
    EXPECT_EQ(box.GetFirstVisibleLine(), 0u);
}

TEST_F(DebugTextFixture, FlushDrawsEverythingInOneCallAndRestoresTheState)
{
    // A known state word to start from, so that the check after the flush can tell whether it was
    // put back.
    device->SetRenderStateWord(0);
    DrawDebugText("abc", Colour(1, 1, 1, 1), 1.0f, Vector2(0, 0), 0, 0, Vector2(), 0, 0);
    DrawDebugText("de", Colour(0, 1, 0, 1), 1.0f, Vector2(0, 0.5f), 0, 0, Vector2(), 0, 0);
    // Copied now because the flush empties the list.
    const std::vector<DebugTextVertex> collected(Vertices().Begin(), Vertices().End());
    backend->Calls().clear();
    FlushDebugText();
    const std::vector<std::string>& calls = backend->Calls();
    // Three and two glyphs make five quads, or ten triangles. The two colours don't split the
    // draw, since colour is stored in the vertices.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawFromMemory stride 24 triangles 10"), 1);
    ASSERT_EQ(backend->lastMemoryDraw.size(), collected.size() * 24);
    EXPECT_EQ(std::memcmp(backend->lastMemoryDraw.data(), collected.data(), backend->lastMemoryDraw.size()), 0);
    EXPECT_TRUE(Vertices().IsEmpty());
    // Emptying the list keeps its reserved memory for the next text.
    EXPECT_GE(Vertices().Capacity(), kDebugTextReservedVertices);
    EXPECT_EQ(device->GetRenderStateWord(), 0u);
    EXPECT_EQ(device->GetSamplerShadow(0).texture, nullptr);
    EXPECT_EQ(device->GetShaders().vertexShader, nullptr);
    // Nothing collected, nothing drawn.
    backend->Calls().clear();
    FlushDebugText();
    EXPECT_TRUE(backend->Calls().empty());
}

namespace
{
// A value source with constant text, so the lines a panel builds from it can be predicted.
class FixedValue : public DebugValueSource
{
public:
    explicit FixedValue(const char* text) : m_text(text) {}
    String GetValueText() const override { return m_text; }

private:
    String m_text;
};
} // namespace

TEST_F(DebugTextFixture, PanelsListLabelsAndValues)
{
    DebugPanel* panel = new DebugPanel("Frame", 0.05f, 0.05f, 1.0f, 0.5f);
    // The test keeps its own pointer to this source so that FindEntry can be checked for returning
    // the very same object.
    SharedPtr<DebugValueSource> fps(new FixedValue("60"));
    panel->AddEntry("fps", fps);
    panel->AddEntry("tiles", SharedPtr<DebugValueSource>(new FixedValue("121")));
    panel->SetShowTitle(true);
    AddDebugPanel(panel);
    EXPECT_TRUE(HasDebugPanel(HashedName("Frame")));
    EXPECT_EQ(GetDebugPanel(HashedName("Frame"))->FindEntry("fps").Get(), fps.Get());
    EXPECT_EQ(panel->FindEntry("none").Get(), nullptr);
    DrawDebugPanels();
    const Vector<String>& lines = panel->GetBox().GetLines();
    // The title brings an empty line with it, then comes one line per entry in the order they were
    // added.
    ASSERT_EQ(lines.Size(), 4u);
    EXPECT_STREQ(lines[0].Text(), "Frame");
    EXPECT_STREQ(lines[1].Text(), "");
    EXPECT_STREQ(lines[2].Text(), "fps: 60");
    EXPECT_STREQ(lines[3].Text(), "tiles: 121");
    // "Frame", "fps: 60", "tiles: 121": 22 glyphs.
    EXPECT_EQ(Vertices().Size(), 22u * 6);

    // Drawn again, the box holds the same lines, not twice as many.
    DrawDebugPanels();
    EXPECT_EQ(panel->GetBox().GetLines().Size(), 4u);

    // The panel the table holds, added again, stays as it is.
    AddDebugPanel(panel);
    ASSERT_EQ(GetDebugPanel(HashedName("Frame")), panel);
    DrawDebugPanels();
    EXPECT_EQ(panel->GetBox().GetLines().Size(), 4u);

    // A panel of the same name takes the old one's place. The new one is allocated before the
    // call, so the addresses differ, and from here on the old pointer is just compared, not read.
    AddDebugPanel(new DebugPanel("Frame", 0, 0, 1, 1));
    EXPECT_NE(GetDebugPanel(HashedName("Frame")), panel);
    RemoveDebugPanel(HashedName("Frame"));
    EXPECT_FALSE(HasDebugPanel(HashedName("Frame")));
    // Stays registered on purpose, so the fixture's teardown runs with a panel still in the table.
    AddDebugPanel(new DebugPanel("Left behind", 0, 0, 1, 1));
}

TEST_F(DebugTextFixture, ErrorScreenHandlesNonFatalErrorsOnlyWhenAsked)
{
    EXPECT_EQ(GetErrorHandler(), &ShowErrorScreen);
    EXPECT_NE(GetFatalErrorHandler(), &ShowFatalErrorScreen);
    // The fatal handler is global to the process, so it is saved here and put back before the test
    // ends.
    const FatalErrorHandler before = GetFatalErrorHandler();
    CreateDebugText(*device, false, 0);
    EXPECT_EQ(GetFatalErrorHandler(), &ShowFatalErrorScreen);
    // Without its text the screen handles nothing.
    DestroyDebugText();
    // Destroying the text resets both handlers to the defaults, not to those in place before.
    EXPECT_EQ(GetErrorHandler(), &DefaultErrorHandler);
    EXPECT_EQ(GetFatalErrorHandler(), &DefaultFatalErrorHandler);
    SetFatalErrorHandler(before);
    // Creates the text again so that the fixture's destructor finds the state it has after the
    // other tests.
    CreateDebugText(*device, false, 1);
}
