// The renderer's text layout and clip styles, on a device without a graphics library.
#include "MovieTestSupport.h"

#include "Movie/FontFaceCheck.h"
#include "Movie/GFxFont.h"
#include "Movie/GlyphRasteriser.h"
#include "Movie/MovieRenderer.h"
#include "Movie/tests/TinyFace.h"

#include "Render/GlBackend.h"
#include "Render/RenderDevice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace MovieTest;

namespace
{
// Gives an empty vector when the font is not installed at this path, because a stream that failed
// to open reads as already at its end. Callers have to assert on the bytes or on the opened face
// before they use it.
std::vector<uint8_t> Lato()
{
    std::ifstream in("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A renderer on a device that draws nothing but still counts batches. Tests declare it before
// their Kit, since the render config is handed the bare address of the renderer and locals are
// destroyed in reverse order.
struct NullDevice
{
    NullDevice()
        : device(CreateRenderDevice(RenderDeviceSettings(), CreateNullGlBackend())), renderer(*device)
    {
    }
    ~NullDevice() = default;
    // Must stay declared ahead of renderer: members are built in this order, and the renderer's
    // constructor takes *device. Destruction runs the other way, so the renderer goes first.
    std::unique_ptr<RenderDevice> device;
    MovieRenderer renderer;
};

// The lines of a layout: each glyph's baseline, in order.
std::vector<float> Baselines(const std::vector<LaidOutGlyph>& glyphs)
{
    std::vector<float> lines;
    for (const LaidOutGlyph& glyph : glyphs)
    {
        // Exact comparison works because glyphs of one line share one baseline value. An empty
        // line has no glyphs and so adds no entry.
        if (lines.empty() || lines.back() != glyph.baseline)
        {
            lines.push_back(glyph.baseline);
        }
    }
    return lines;
}
} // namespace

TEST(MovieRendererLayout, LinesBreakAtNewLinesAndBetweenWordsAndAlign)
{
    const std::vector<uint8_t> bytes = Lato();
    ASSERT_FALSE(bytes.empty());
    NullDevice null;
    std::unique_ptr<GlyphRasteriser> rasteriser = CreateGlyphRasteriser();
    std::unique_ptr<GlyphFace> face = rasteriser->OpenFace(bytes);
    ASSERT_NE(face, nullptr);
    std::vector<LaidOutGlyph> glyphs;

    // A width of 0 means no wrapping. Spaces count as glyphs, so the text gives 3 + 1 + 3 + 1 + 5
    // = 13. Each call replaces what the vector held before.
    null.renderer.LayOut(*face, WideString(u"one two three"), {20, 20}, 0.0f, 0, glyphs);
    EXPECT_EQ(glyphs.size(), 13u);
    EXPECT_EQ(Baselines(glyphs).size(), 1u);
    // This is where the last glyph starts, not where it ends, so a limit one pixel below it is
    // certainly too narrow for the whole line.
    const float width = glyphs.back().x;

    // Wrapped at a width that holds two words but not three; the space at the break is dropped.
    null.renderer.LayOut(*face, WideString(u"one two three"), {20, 20}, width - 1.0f, 0, glyphs);
    EXPECT_EQ(glyphs.size(), 12u);
    ASSERT_EQ(Baselines(glyphs).size(), 2u);
    // Glyphs 0 to 6 are "one two"; with the space at the break gone, glyph 7 opens "three" at the
    // left edge.
    EXPECT_EQ(glyphs[7].character, U't');
    EXPECT_EQ(glyphs[7].x, 0.0f);

    null.renderer.LayOut(*face, WideString(u"a\n\nb"), {20, 20}, 0.0f, 0, glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    // The new lines yield no glyphs, but the empty line between them still takes its height: the
    // baselines are two line heights apart, each more than the 20 pixels of the font size.
    EXPECT_GT(glyphs[1].baseline - glyphs[0].baseline, 2 * 20.0f);

    // A word longer than the width stays whole on its own line.
    null.renderer.LayOut(*face, WideString(u"unbreakable"), {20, 20}, 10.0f, 0, glyphs);
    EXPECT_EQ(Baselines(glyphs).size(), 1u);

    // Centred and right-aligned lines keep their width and move across.
    null.renderer.LayOut(*face, WideString(u"mid"), {20, 20}, 200.0f, 0, glyphs);
    const float left = glyphs[0].x;
    null.renderer.LayOut(*face, WideString(u"mid"), {20, 20}, 200.0f, ClipPlacement::kAlignCentre, glyphs);
    const float centre = glyphs[0].x;
    null.renderer.LayOut(*face, WideString(u"mid"), {20, 20}, 200.0f, ClipPlacement::kAlignRight, glyphs);
    const float right = glyphs[0].x;
    EXPECT_EQ(left, 0.0f);
    EXPECT_NEAR(centre, right / 2.0f, 1.0f);
    EXPECT_GT(right, 150.0f);

    // Narrower pixels across give a narrower line.
    null.renderer.LayOut(*face, WideString(u"Größe"), {20, 20}, 0.0f, 0, glyphs);
    const float square = glyphs.back().x;
    null.renderer.LayOut(*face, WideString(u"Größe"), {14, 20}, 0.0f, 0, glyphs);
    // 14 pixels across instead of 20 should give about 0.7 of the width; the bound of 0.8 allows
    // for advances that are rounded glyph by glyph.
    EXPECT_LT(glyphs.back().x, square * 0.8f);
}

// Faces pass our own reader before the font library sees them: what it refuses never opens.
TEST(MovieRendererLayout, FacesThatDoNotOpenAreRefused)
{
    std::unique_ptr<GlyphRasteriser> rasteriser = CreateGlyphRasteriser();
    const std::vector<uint8_t> tiny = TinyFace();
    // A null result means no problem was found. The undamaged face has to pass and draw first, or
    // the refusals below would prove nothing.
    ASSERT_EQ(FindFaceProblem(tiny.data(), tiny.size()), nullptr);
    std::unique_ptr<GlyphFace> face = rasteriser->OpenFace(tiny);
    ASSERT_NE(face, nullptr);
    GlyphBitmap glyph;
    ASSERT_TRUE(face->Render(U'A', {100, 100}, glyph));
    EXPECT_EQ(glyph.width, 60);
    EXPECT_EQ(glyph.height, 70);
    EXPECT_EQ(face->GetKerning(U'A', U'V', {100, 100}), -8.0f);

    // Writes the highest byte first, as font files store numbers, unlike the movie file's own
    // little-endian fields.
    const auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            b[at + i] = uint8_t(value >> (24 - 8 * i));
        }
    };
    struct Case
    {
        const char* problem;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each damage must get past the checks that come before the one it names. The font header is
    // 12 bytes and a directory record 16, so 11 bytes cut the header and 12 + 16 * 8 leave room
    // for eight records only. The head case works out the table's offset from the low two bytes of
    // its directory entry, enough for a face this small, and clears the first byte of the magic
    // number 12 bytes into the table. Byte 12 starts the first record's tag, so changing it makes
    // that table impossible to find.
    const Case cases[] = {
        {"the face is shorter than its table directory", [](auto& b) { b.resize(11); }},
        {"the face is larger than 16 MiB", [](auto& b) { b.resize(kMaxFaceBytes + 1); }},
        {"the face is not one TrueType or OpenType face", [](auto& b) { b[0] = 't'; }},
        {"the face has no tables or more than 64", [](auto& b) { b[kTinyFaceTableCount + 1] = 65; }},
        {"the table directory runs past the end of the face", [](auto& b) { b.resize(12 + 16 * 8); }},
        {"a table runs past the end of the face",
         [&](auto& b) { put32(b, kTinyFaceGlyfLength, uint32_t(b.size())); }},
        {"the head table is damaged", [](auto& b) { b[size_t(b[kTinyFaceHeadOffset + 2]) * 256 + b[kTinyFaceHeadOffset + 3] + 12] = 0; }},
        {"a table every face needs (head, maxp, hhea, hmtx, cmap) is missing", [](auto& b) { b[12] = 'x'; }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = tiny;
        c.damage(bytes);
        const char* problem = FindFaceProblem(bytes.data(), bytes.size());
        EXPECT_STREQ(problem, c.problem);
        // The rasteriser has to refuse what the check refuses, so damaged bytes do not get as far
        // as the font library.
        EXPECT_EQ(rasteriser->OpenFace(bytes), nullptr) << c.problem;
    }
}

// A glyph's bitmap is measured before it is drawn: one that the glyph atlas could not hold is
// refused before the font library allocates it (a hostile face reaches hundreds of MB this way).
TEST(MovieRendererLayout, GlyphsLargerThanTheAtlasAreRefusedBeforeTheyAreDrawn)
{
    const std::vector<uint8_t> bytes = Lato();
    std::unique_ptr<GlyphRasteriser> rasteriser = CreateGlyphRasteriser();
    std::unique_ptr<GlyphFace> face = rasteriser->OpenFace(bytes);
    ASSERT_NE(face, nullptr);
    GlyphBitmap glyph;
    // The two sizes bracket the limit: at 1000 pixels the W is over 900 wide and still fits, at
    // 1200 it does not.
    ASSERT_TRUE(face->Render(U'W', {1000, 1000}, glyph));
    EXPECT_LE(glyph.width, kMaxGlyphSide);
    EXPECT_GT(glyph.width, 900);
    // Cleared so that the empty coverage checked below belongs to the refused call and is not left
    // from the one that succeeded.
    glyph = GlyphBitmap();
    EXPECT_FALSE(face->Render(U'W', {1200, 1200}, glyph));
    EXPECT_TRUE(glyph.coverage.empty());
    EXPECT_FALSE(face->Render(U'W', {60000, 60000}, glyph));
}

TEST(MovieRendererDraw, EverythingOutsideTheScissorIsDroppedAndOneBatchDrawsTheRest)
{
    NullDevice null;
    Kit kit;
    kit.loader.SetState(GFxState_RenderConfig, SharedPtr<GFxState>(new GFxRenderConfig(&null.renderer, 16)));
    MovieData data = Movie(R"(movie.symbol("Box", { shapes = { "box" } })
movie.root({ children = {
    { name = "a", symbol = "Box", x = 10, y = 10 },
    { name = "b", symbol = "Box", x = 500, y = 10 },
    { name = "hidden", symbol = "Box", x = 20, y = 20, visible = false },
    { name = "clear", symbol = "Box", x = 30, y = 30, alpha = 0 },
} }))",
                           1, {Rectangle("box", 0, 0, 50, 50, 255)});
    // Stage and viewport get the same size, so one stage unit is one pixel and the positions in
    // the script can be compared directly with the scissor.
    data.stageWidth = 640;
    data.stageHeight = 480;
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    // Takes the background out of the picture, so that the batch count speaks for the clips alone.
    view->SetBackgroundAlpha(0.0f);

    // No viewport, nothing drawn.
    view->Display();
    EXPECT_EQ(null.renderer.GetLastBatchCount(), 0u);

    GViewport viewport;
    viewport.bufferWidth = viewport.width = 640;
    viewport.bufferHeight = viewport.height = 480;
    // The scissor is 320 wide: box a at 10 to 60 lies inside it, box b at 500 to 550 outside.
    viewport.scissorWidth = 320;
    viewport.scissorHeight = 480;
    view->SetViewport(viewport);
    view->Display();
    // One batch does not yet show that "hidden" and "clear" were skipped, since they could have
    // shared it with box a. The count of 0 after a is hidden does.
    EXPECT_EQ(null.renderer.GetLastBatchCount(), 1u);

    // Only box b, which lies wholly outside the scissor, is shown: nothing to draw.
    ASSERT_TRUE(view->SetVariable("_root.a._visible", GFxValue(false)));
    view->Display();
    EXPECT_EQ(null.renderer.GetLastBatchCount(), 0u);
}

// Art and solid shapes come from different textures: quads that overlap keep their order, so each
// change of texture under an overlap costs a draw; apart, quads of one texture share a draw.
TEST(MovieRendererDraw, QuadsShareADrawOnlyWhereTheOrderCannotShow)
{
    struct Case
    {
        const char* name;
        float boxX, boxY, secondIconX, secondIconY;
        uint32_t draws;
    };
    // Icons are 32 units wide and the box 50. With the box at 10 and the second icon at 200, that
    // icon touches no part of the box and can join the first icon's draw: 2 draws. With the second
    // icon at 20 it lies over the box, which spans 10 to 60, so it has to be drawn after it: 3.
    // Icons that overlap each other keep their order within one draw.
    const Case cases[] = {
        {"apart", 100, 0, 200, 0, 2},
        {"box over the first icon only", 10, 10, 200, 0, 2},
        {"box between two icons", 10, 10, 20, 20, 3},
        {"icons overlap, the box apart", 300, 0, 20, 20, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NullDevice null;
        Kit kit;
        kit.loader.SetState(GFxState_RenderConfig,
                            SharedPtr<GFxState>(new GFxRenderConfig(&null.renderer, 16)));
        // Page number and scale stay at their defaults, which have to be the page 0 at scale 1
        // that the icon refers to; the reader refuses an image whose page is not there.
        MovieAsset page;
        page.kind = kMovieAssetAtlasPage;
        page.name = "page";
        page.atlas.width = 8;
        page.atlas.height = 8;
        // Four bytes a texel, each 255: opaque white. The page is only 8 texels wide, but the icon
        // stretches it over 32 units.
        page.atlas.texels.assign(8 * 8 * 4, 255);
        MovieAsset icon;
        icon.kind = kMovieAssetImage;
        icon.name = "icon";
        icon.image = {0, 0, 0, 32, 32, 0, 0, 1, 1};
        // std::to_string writes 10 as "10.000000", which Lua reads as the same number.
        const std::string script =
            "movie.symbol('Box', { shapes = { 'box' } })\n"
            "movie.symbol('Icon', { shapes = { 'icon' } })\n"
            "movie.root({ children = {\n"
            "  { name = 'first', symbol = 'Icon', x = 0, y = 0 },\n"
            "  { name = 'box', symbol = 'Box', x = " + std::to_string(c.boxX) + ", y = " + std::to_string(c.boxY) + " },\n"
            "  { name = 'second', symbol = 'Icon', x = " + std::to_string(c.secondIconX) + ", y = " +
            std::to_string(c.secondIconY) + " },\n"
            "} })\n";
        MovieData data = Movie(script, 1, {Rectangle("box", 0, 0, 50, 50, 255), page, icon});
        SharedPtr<GFxMovieView> view = kit.View(data);
        ASSERT_TRUE(view);
        view->SetBackgroundAlpha(0.0f);
        GViewport viewport;
        viewport.bufferWidth = viewport.width = 1280;
        viewport.bufferHeight = viewport.height = 720;
        view->SetViewport(viewport);
        view->Display();
        EXPECT_EQ(null.renderer.GetLastBatchCount(), c.draws);
    }
}

// A text too large for the glyph atlas as a whole is still shown: the atlas draws what it holds
// each time it has to start again.
TEST(MovieRendererDraw, TextLargerThanTheWholeAtlasIsStillShown)
{
    const std::vector<uint8_t> bytes = Lato();
    ASSERT_FALSE(bytes.empty());
    NullDevice null;
    Kit kit;
    kit.loader.SetState(GFxState_RenderConfig, SharedPtr<GFxState>(new GFxRenderConfig(&null.renderer, 16)));
    MovieAsset lato;
    lato.kind = kMovieAssetFont;
    lato.name = "Lato Regular";
    lato.font = bytes;
    // This movie shows nothing and only carries the face. It is loaded first so that the font
    // library can be filled from it and set on the loader before the movie with the text is made.
    kit.Add("fonts.gfx", Movie("movie.root({})", 1, {lato}));
    SharedPtr<GFxMovieDef> faces = kit.loader.CreateMovie("fonts.gfx", 0);
    ASSERT_TRUE(faces);
    SharedPtr<GFxFontLib> fonts(new GFxFontLib());
    fonts->AddFontsFrom(faces.Get());
    kit.loader.SetState(GFxState_FontLib, fonts);
    // Six lines of glyphs 200 pixels tall, each wider than the screen.
    MovieData data = Movie(R"(movie.root({ children = {
    { name = "big", text = "MMMMMMMMMM\nWWWWWWWWWW\nMMMMMMMMMM\nWWWWWWWWWW\nMMMMMMMMMM\nWWWWWWWWWW",
      size = 200, x = 0, y = 0, width = 0 },
} }))");
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    view->SetBackgroundAlpha(0.0f);
    GViewport viewport;
    viewport.bufferWidth = viewport.width = 1280;
    viewport.bufferHeight = viewport.height = 720;
    view->SetViewport(viewport);
    view->Display();
    // Only more than zero is asked for, as the exact count depends on how often the atlas fills up
    // and has to be drawn and restarted.
    EXPECT_GT(null.renderer.GetLastBatchCount(), 0u);
    // Again, from the start of a full atlas.
    view->Display();
    EXPECT_GT(null.renderer.GetLastBatchCount(), 0u);
}

// Clips moved and scaled beyond float range give corners that are not numbers: nothing is drawn.
TEST(MovieRendererDraw, QuadsWhoseCornersAreNotNumbersAreDropped)
{
    NullDevice null;
    Kit kit;
    kit.loader.SetState(GFxState_RenderConfig, SharedPtr<GFxState>(new GFxRenderConfig(&null.renderer, 16)));
    MovieData data = Movie(R"(movie.symbol("Box", { shapes = { "box" } })
movie.symbol("Inner", { children = { { name = "c", symbol = "Box" } } })
movie.symbol("Outer", { children = { { name = "b", symbol = "Inner" } } })
movie.root({ children = { { name = "a", symbol = "Outer" } } }))",
                           1, {Rectangle("box", 0, 0, 50, 50, 255)});
    SharedPtr<GFxMovieView> view = kit.View(data);
    ASSERT_TRUE(view);
    view->SetBackgroundAlpha(0.0f);
    GViewport viewport;
    viewport.bufferWidth = viewport.width = 1280;
    viewport.bufferHeight = viewport.height = 720;
    view->SetViewport(viewport);
    view->Display();
    // Shows that the three nested clips do draw at ordinary values, so the later 0 can only come
    // from the new ones.
    ASSERT_EQ(null.renderer.GetLastBatchCount(), 1u);

    // a at 10^4 times, b far right at 10^8 times, c far left: c's corners are infinity less infinity.
    ASSERT_TRUE(view->SetVariable("_root.a._xscale", GFxValue(1.0e6)));
    // Just under the largest float, about 3.4e38, so the value itself is finite. Times a's 10^4 it
    // overflows to infinity, and c's -3.0e38 times 10^8 gives minus infinity; their sum is not a
    // number. Ordered comparisons with such a value are false, so a plain bounds test may not
    // catch it.
    ASSERT_TRUE(view->SetVariable("_root.a.b._x", GFxValue(3.0e38)));
    ASSERT_TRUE(view->SetVariable("_root.a.b._xscale", GFxValue(1.0e6)));
    ASSERT_TRUE(view->SetVariable("_root.a.b.c._x", GFxValue(-3.0e38)));
    view->Display();
    EXPECT_EQ(null.renderer.GetLastBatchCount(), 0u);
}

TEST(MovieClipStyle, ScriptsReadAndWriteAlphaAndScaleInPercent)
{
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(R"(movie.symbol("Box", {})
movie.root({ children = { { name = "box", symbol = "Box", alpha = 0.25, scale = 2 } } })
function Set(a, x) box._alpha = a box._xscale = x end
function Get() return box._alpha .. "," .. box._xscale .. "," .. box._yscale end)"));
    ASSERT_TRUE(view);
    GFxValue result;
    ASSERT_TRUE(view->Invoke("Get", &result, nullptr, 0));
    // The movie's own fields are fractions and factors while scripts see percent: alpha 0.25 reads
    // as 25.0 and scale 2 as 200.0 on both axes.
    EXPECT_STREQ(result.GetString(), "25.0,200.0,200.0");
    const struct
    {
        double alpha;
        double xscale;
        // Alpha is held between 0 and 100, so 150 reads back as 100.0 and -5 as 0.0. Scale is not:
        // -100 stays, as a mirrored clip needs it. The y scale remains 200.0 because Set writes
        // the x scale alone.
        const char* expected;
    } cases[] = {{50, 50, "50.0,50.0,200.0"}, {150, -100, "100.0,-100.0,200.0"}, {-5, 0, "0.0,0.0,200.0"}};
    for (const auto& test : cases)
    {
        // %f takes a double through the variable arguments, which is why the cases hold doubles.
        ASSERT_TRUE(view->Invoke("Set", nullptr, "%f%f", test.alpha, test.xscale));
        ASSERT_TRUE(view->Invoke("Get", &result, nullptr, 0));
        EXPECT_STREQ(result.GetString(), test.expected) << test.alpha;
    }
}

TEST(MovieClipStyle, TextFieldStylesAreCheckedWhenTheMovieStarts)
{
    const struct
    {
        const char* field;
        bool accepted;
    } cases[] = {
        {R"(size = 24, colour = 0xE69F00, align = "right", width = 300, font = "$TitleFont")", true},
        {R"(align = "centre")", true},
        {R"(align = "middle")", false},
        {R"(size = 0)", false},
        {R"(size = 1000)", false},
        {R"(colour = 0x1000000)", false},
        {R"(colour = -1)", false},
    };
    for (const auto& test : cases)
    {
        // A new Kit for each case starts with an empty log, so a line from one refused style
        // cannot count against the next.
        Kit kit;
        SharedPtr<GFxMovieView> view =
            kit.View(Movie(std::string("movie.root({ children = { { name = \"t\", text = \"x\", ") +
                           test.field + " } } })"));
        // The view exists even when its script was refused, so the log is what tells the two
        // outcomes apart.
        ASSERT_TRUE(view);
        // A refused style ends the movie script with one log line.
        EXPECT_EQ(kit.log->lines.empty(), test.accepted) << test.field;
    }
    Kit kit;
    SharedPtr<GFxMovieView> view = kit.View(Movie(
        R"(movie.root({ children = { { name = "t", text = "x", size = 24, align = "right", width = 300 } } }))"));
    const ClipPlacement* placement = view->FindClip("t")->GetPlacement();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->size, 24.0f);
    EXPECT_EQ(placement->align, ClipPlacement::kAlignRight);
    // Font and colour were not given in the script, so these two are the defaults: the
    // "$NormalFont" name and white.
    EXPECT_EQ(placement->font, "$NormalFont");
    EXPECT_EQ(placement->colour, 0xFFFFFFu);
}
