// Movies drawn by the renderer on OpenGL (Mesa's software rasteriser under Xvfb), read back and
// compared with goldens.

#include "GoldenImage.h"

#include "../MovieTestSupport.h"

#include "Movie/GFxFont.h"
#include "Movie/GlyphRasteriser.h"
#include "Movie/MovieRenderer.h"

#include "Core/Colour.h"
#include "Core/WideString.h"
#include "Render/GpuBuffers.h"
#include "Render/RenderDevice.h"
#include "Render/RenderTarget.h"
#include "Render/Texture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
using namespace MovieTest;

// Movies come from the build tree, so the target that builds them has to run before these tests.
// Paths passed to ReadBuilt are appended to this directory, which is why it ends in a slash.
const std::string kData = std::string(VELLMOOR_BINARY_DIR) + "/data/Movies/";

// A file that cannot be opened gives an empty vector and no error here, because the two stream
// iterators then compare equal at once. The failure shows later, where a movie made from those
// bytes is checked, as Open does for the fonts.
std::vector<uint8_t> ReadBuilt(const std::string& relative)
{
    // Binary mode keeps the bytes as they are; a text-mode stream may translate line ends on some
    // platforms, which would damage a movie file.
    std::ifstream in(kData + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's rule: "$" text is shown without the "$"; anything else is a label of the table.
class TestTranslator : public GFxTranslator
{
public:
    // The result is filled on both paths and the answer is true on both, even for an unknown
    // label. "$Ada" gives "Ada", a lone "$" gives an empty text (the tests use it to blank a
    // field), and "Menu_Exit" gives whatever the table holds.
    bool Translate(WideString& result, const char16_t* key) override
    {
        // Just the first character is tested and one "$" removed, so a later "$" in the text
        // stays. An empty key has the terminator here and falls through to the table.
        if (key[0] == u'$')
        {
            result = WideString(key + 1);
            return true;
        }
        // The lookup uses find rather than the map's index operator, so asking for an unknown
        // label adds no entry. Such a label comes out blank instead of showing its key.
        auto found = labels.find(std::u16string(key));
        result = WideString(found != labels.end() ? found->second.c_str() : u"");
        return true;
    }
    // Filled directly by the tests through the fixture's translator pointer, while the loader
    // holds the same object. Keys are stored without "$"; a key that began with one could not be
    // reached, since Translate handles that case first.
    std::map<std::u16string, std::u16string> labels;
};

// A small 3-D scene: two depth-tested, culled, vertex-coloured triangles that cross in depth, on a
// ground quad sampled from the device's grey ramp with point filtering.
class TestScene
{
public:
    // The two buffers differ in the flag: false for the vertices, true for the indices. One Draw
    // takes 10 vertices of 24 bytes (240) and 12 indices of 2 bytes (24), so the 64 KiB and 16 KiB
    // given here hold many draws.
    explicit TestScene(RenderDevice& device)
        : m_device(device), m_vertices(device, false, 64 * 1024), m_indices(device, true, 16 * 1024)
    {
        // No camera matrix is applied: the positions in Draw go to DeviceClip as they stand, with
        // w = 1. The three inputs follow the order of the fields in Draw's Vertex, so a change to
        // one needs the same change in the other.
        m_vertexShader = device.CreateVertexShader(R"(#version 330 core
in vec3 position;
in vec4 colour;
in vec2 texCoord0;
out vec4 tint;
out vec2 uv;
void main() { gl_Position = DeviceClip(vec4(position, 1.0)); tint = colour; uv = texCoord0; })");
        // The texture is multiplied by the vertex colour, so the picture depends on the sampler
        // state and texture of stage 0 as well as on the shaders. That makes a sampler setting
        // left behind by the movie visible in the scene.
        m_pixelShader = device.CreatePixelShader(R"(#version 330 core
uniform sampler2D s0;
in vec4 tint;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(s0, uv) * tint; })");
    }
    // The shaders are given back through the device, so a scene has to be destroyed before the
    // device is. As a local of the test body it is, because the device is deleted later, in
    // TearDown.
    ~TestScene()
    {
        m_device.ReleaseShader(m_vertexShader);
        m_device.ReleaseShader(m_pixelShader);
    }

    // The scene's own states, set once: what the movie changes must come back through the block.
    void SetStates()
    {
        // Draw sets none of these states itself. The test calls SetStates before the first picture
        // and not again, so the later pictures come out right only if the state block brings back
        // what the movie changed.
        m_device.SetRenderStateWord(0); // opaque, culling, depth test and write
        m_device.SetShaders({m_vertexShader, m_pixelShader, 0x15});
        m_device.SetVertexDeclaration(0x15);
        m_device.SetSamplerState(0, 0x0 | (0u << 6) | (0u << 9),
                                 m_device.GetDefaultTexture(2)); // point, wrap
    }

    // Needs SetStates to have run and a target to be bound. The geometry is copied into the
    // dynamic buffers again at each call, so nothing from an earlier draw is reused except device
    // state.
    void Draw()
    {
        // Three floats, a packed colour and two floats make 12 + 4 + 8 = 24 bytes without padding.
        // That 24 is written out as the stride in the DrawIndexed call below, so a new field here
        // must change it too.
        struct Vertex
        {
            float x, y, z;
            uint32_t colour;
            float u, v;
        };
        // Counter-clockwise on screen, so culling keeps them.
        const Vertex vertices[] = {
            {-1.0f, -1.0f, 0.9f, 0xFF6A8F5A, 0.0f, 0.0f}, {1.0f, -1.0f, 0.9f, 0xFF6A8F5A, 3.0f, 0.0f},
            {1.0f, -0.2f, 0.9f, 0xFF4A6F8A, 3.0f, 1.0f},  {-1.0f, -0.2f, 0.9f, 0xFF4A6F8A, 0.0f, 1.0f},
            {-0.8f, -0.6f, 0.2f, 0xFFD55E00, 0.9f, 0.5f}, {0.6f, -0.5f, 0.6f, 0xFFD55E00, 0.9f, 0.5f},
            {-0.2f, 0.8f, 0.4f, 0xFFE69F00, 0.9f, 0.5f},  {-0.5f, -0.4f, 0.6f, 0xFF0072B2, 0.9f, 0.5f},
            {0.8f, -0.7f, 0.3f, 0xFF0072B2, 0.9f, 0.5f},  {0.4f, 0.7f, 0.3f, 0xFF56B4E9, 0.9f, 0.5f},
        };
        // Vertices 0 to 3 form the ground from two triangles that share the edge 0-2; 4 to 6 and 7
        // to 9 are the two crossing ones. One of these runs from z 0.2 at its left to 0.6 at its
        // right, the other from 0.6 to 0.3, so drawing order alone cannot give the right picture.
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9};
        // The data must be copied between Lock and Unlock, and the place it landed is known
        // afterwards from GetLastOffset. Another Lock on the same buffer before the draw would
        // move that offset on.
        std::memcpy(m_vertices.Lock(sizeof vertices), vertices, sizeof vertices);
        m_vertices.Unlock();
        std::memcpy(m_indices.Lock(sizeof indices), indices, sizeof indices);
        m_indices.Unlock();
        // The vertex offset is passed in bytes, but the index offset is halved to count 16-bit
        // indices: a byte offset of 24 means starting at index 12. The last argument counts
        // triangles, 4 for the 12 indices.
        m_device.GetBackend().DrawIndexed(m_vertices.GetBuffer(), m_vertices.GetLastOffset(), 24,
                                          m_indices.GetBuffer(), m_indices.GetLastOffset() / 2, 4);
    }

private:
    RenderDevice& m_device;
    DynamicBuffer m_vertices;
    DynamicBuffer m_indices;
    VertexShader* m_vertexShader = nullptr;
    PixelShader* m_pixelShader = nullptr;
};

// Base of the picture tests. A test calls Open once the display check has passed, gets movies from
// Load, and makes a picture with Begin, DisplayIsolated and Frame in that order. m_width and
// m_height tie these together: the viewport, the clear and the read-back take their size from
// them.
class MovieImage : public ::testing::Test
{
protected:
    // Called by the tests rather than from SetUp, since it needs the window size and must come
    // after SKIP_WITHOUT_DISPLAY. The result is void because gtest's ASSERT macros can only return
    // from such a function.
    void Open(int width, int height)
    {
        m_width = width;
        m_height = height;
        device = CreateImageTestDevice(width, height);
        renderer = std::make_unique<MovieRenderer>(*device);
        // The configuration gets a plain pointer to the renderer, which the fixture goes on
        // owning. Movies that draw through it have to be gone before the renderer is, which sets
        // the order in TearDown.
        kit.loader.SetState(GFxState_RenderConfig,
                            SharedPtr<GFxState>(new GFxRenderConfig(renderer.get(), 16)));
        // The files are placed in memory under the very names later passed to CreateMovie and
        // Load, backslashes included. A movie not entered here has to be added by the test, as the
        // quick-match test does for its overlay.
        kit.opener->files["Movies\\fonts_en\\fonts_en.gfx"] = ReadBuilt("fonts_en/fonts_en.gfx");
        kit.opener->files["Movies\\menu\\menu.gfx"] = ReadBuilt("menu/menu.gfx");
        kit.opener->files["Movies\\gameUI\\gameUI.gfx"] = ReadBuilt("gameUI/gameUI.gfx");
        // The library is handed to the loader while still empty and filled afterwards through the
        // same shared object. Its faces come from a movie that this same loader has to create
        // first.
        SharedPtr<GFxFontLib> fonts(new GFxFontLib());
        kit.loader.SetState(GFxState_FontLib, fonts);
        SharedPtr<GFxMovieDef> faces = kit.loader.CreateMovie("Movies\\fonts_en\\fonts_en.gfx", 0);
        ASSERT_TRUE(faces) << "build the movies target first";
        // Has to happen before a test loads a movie with text, because the font map below sends
        // its names to a face that is found through this library.
        fonts->AddFontsFrom(faces.Get());
        SharedPtr<GFxFontMap> map(new GFxFontMap());
        // The three font names used by the movies are mapped to one face at scale 1, so the text
        // in the goldens depends on Lato Regular alone. Another name used by a movie would need an
        // entry here.
        for (const char* name : {"$NormalFont", "$TitleFont", "$TileInfoFont"})
        {
            map->MapFont(name, "Lato Regular", GFxFontMap::MFF_Normal, 1.0f);
        }
        kit.loader.SetState(GFxState_FontMap, map);
        kit.loader.SetState(GFxState_Translator, translator);
    }

    // Runs after each test, and also from the Close of the derived fixtures. It takes things down
    // against the order of Open: movies, renderer, the device's resources, the device, then SDL.
    void TearDown() override
    {
        // The device is still null when a test was skipped before Open, or when Close has already
        // done the work and reset the pointer. Without this check the second call would delete the
        // device twice.
        if (device == nullptr)
        {
            return;
        }
        // The movies draw through the renderer by plain pointer and the renderer works on the
        // device, so the references kept here go first, then the renderer, and the device last.
        views.clear();
        renderer.reset();
        device->ReleaseResourceManagers();
        delete device;
        SDL_Quit();
    }

    // Gives a null pointer when the definition cannot be created, so callers test the result
    // before using it. The view is fitted to the window and advanced by zero seconds before it is
    // returned, which lets a test set variables and call functions straight away.
    SharedPtr<GFxMovieView> Load(const char* path)
    {
        SharedPtr<GFxMovieDef> definition = kit.loader.CreateMovie(path, 32);
        if (!definition)
        {
            return SharedPtr<GFxMovieView>();
        }
        SharedPtr<GFxMovieView> view = definition->CreateInstance(true);
        Fit(*view, 1.0f);
        view->Advance(0.0f);
        // With a background alpha of 0 the movie leaves what is already in the back buffer visible
        // around its shapes, such as the test scene or the clear colour. A filled stage would hide
        // the scene in the menu test.
        view->SetBackgroundAlpha(0.0f);
        // This second reference keeps the movie alive until TearDown, even when the caller's
        // pointer goes out of scope earlier.
        views.push_back(view);
        return view;
    }

    // The viewport record the interface uses: the whole back buffer, with the pixel aspect.
    void Fit(GFxMovieView& view, float aspect)
    {
        // The size is read from m_width and m_height, so a test that changes the window updates
        // those first and then calls this again. An aspect of 1 means square pixels.
        GViewport viewport;
        viewport.bufferWidth = viewport.width = viewport.scissorWidth = m_width;
        viewport.bufferHeight = viewport.height = viewport.scissorHeight = m_height;
        viewport.aspectRatio = aspect;
        viewport.flags = 4;
        view.SetViewport(viewport);
    }

    // Starts a picture. Clear is given no target, so the back buffer has to be bound before it,
    // with the viewport rectangle covering the whole window.
    void Begin(const Colour& clear)
    {
        BackBufferTarget& back = device->GetBackBufferTarget();
        back.SetViewportRect({0, 0, m_width, m_height});
        back.Bind(*device);
        device->Clear(clear, 3);
    }

    // The movie inside a captured state block, as every caller draws one.
    void DisplayIsolated(GFxMovieView& view)
    {
        // The capture must come before Display and the restore after it, or the block would hold
        // the movie's own states. The block is released once applied; it is made anew for each
        // call.
        StateBlock* block = device->CaptureStateBlock();
        view.Display();
        device->ApplyStateBlock(block);
        device->ReleaseStateBlock(block);
    }

    // Four bytes per pixel, as the comparisons below index it, so a 1280 x 720 window gives
    // 3,686,400 bytes. It reads what has been drawn so far, without a Present in between.
    std::vector<uint8_t> Frame() { return ReadBackFrame(*device, m_width, m_height); }

    // The menu's main screen with its captions in English.
    void ShowMainMenu(GFxMovieView& menu)
    {
        // Captions with a label are entered in the table first. Further down, "$Ada" is shown as
        // it stands, while "Title_Captain" passes through the table and comes out as "Captain".
        for (const auto& [label, text] :
             std::initializer_list<std::pair<const char16_t*, const char16_t*>>{
                 {u"Menu_GameName", u"Vellmoor"}, {u"Menu_Campaign", u"Campaign"},
                 {u"Menu_CreateGame", u"Create game"}, {u"Menu_JoinGame", u"Quick match"},
                 {u"Menu_Tutorial", u"Tutorial"}, {u"Menu_MyProgress", u"My progress"},
                 {u"Menu_HowToPlay", u"How to play"}, {u"Menu_Settings", u"Settings"},
                 {u"Menu_Credits", u"Credits"}, {u"Menu_Exit", u"Exit"}, {u"Menu_Back", u"Back"},
                 {u"Menu_KeyEscape", u"Esc"}, {u"Title_Captain", u"Captain"}})
        {
            translator->labels[label] = text;
        }
        // The frame is entered before its texts are set, since objects of a Flash-style movie
        // exist on the frames that place them. A wrong path makes SetVariable return false, and
        // the ASSERT names it.
        ASSERT_TRUE(menu.GotoLabeledFrame("MainMenu"));
        ASSERT_TRUE(menu.SetVariable("_root.txtPlayerID.text", GFxValue(u"$Ada")));
        ASSERT_TRUE(menu.SetVariable("_root.txtTitle.text", GFxValue("Title_Captain")));
        ASSERT_TRUE(menu.SetVariable("_root.frmInfoBar.txtInfoText.text", GFxValue(u"$Create a game room for friends and computer players.")));
        for (const char* hidden : {"Circle", "Cross", "Square", "Triangle", "Start"})
        {
            ASSERT_TRUE(menu.SetVariable((std::string("_root.frmInfoBar.btn") + hidden + "._visible").c_str(),
                                         GFxValue(false)));
        }
        // Zero seconds: the changes are taken in without moving a running animation on, so the
        // picture does not depend on time.
        menu.Advance(0.0f);
    }

    // Owned by the fixture through a plain pointer and deleted in TearDown. Null means that there
    // is nothing to take down.
    RenderDevice* device = nullptr;
    std::unique_ptr<MovieRenderer> renderer;
    Kit kit;
    // Made once with the fixture, so labels survive a Close and the next Open within one test.
    // They can also be filled between Open and the creation of a movie.
    SharedPtr<TestTranslator> translator{new TestTranslator()};
    std::vector<SharedPtr<GFxMovieView>> views;
    int m_width = 0;
    int m_height = 0;
};

// Three pictures share one device: the scene alone, the scene under the menu, and the scene again.
// The first and last must agree byte for byte, which shows that drawing the movie had no lasting
// effect on the device's states.
TEST_F(MovieImage, MenuOverTheSceneMatchesItsGoldenAndLeavesTheSceneAlone)
{
    SKIP_WITHOUT_DISPLAY();
    Open(1280, 720);
    SharedPtr<GFxMovieView> menu = Load("Movies\\menu\\menu.gfx");
    ASSERT_TRUE(menu);
    ShowMainMenu(*menu);
    // Two buttons are put into other states than the rest, so the golden covers the highlighted
    // and the unavailable look as well as the plain one.
    ASSERT_TRUE(menu->Invoke("_root.btnCreateGame.gotoAndStop", nullptr, "%s", "SetHighlighted"));
    ASSERT_TRUE(menu->Invoke("_root.btnExitGame.gotoAndStop", nullptr, "%s", "Unavailable"));
    menu->Advance(0.0f);

    TestScene scene(*device);
    const Colour sky(0.35f, 0.45f, 0.55f, 1.0f);
    Begin(sky);
    scene.SetStates();
    scene.Draw();
    // The reference is taken before the menu has been displayed at all, so nothing the renderer
    // does while drawing can have reached it.
    const std::vector<uint8_t> alone = Frame();

    Begin(sky);
    scene.Draw();
    DisplayIsolated(*menu);
    EXPECT_TRUE(MatchesGolden("menu_over_scene", Frame(), 1280, 720));
    // Guards against a golden that matches without text having gone through the glyph atlas; the
    // captions together need more than 20 different glyphs.
    EXPECT_GT(renderer->GetGlyphCount(), 20u);

    // The scene again, after the movie: every pixel as without it.
    Begin(sky);
    scene.Draw();
    EXPECT_TRUE(Frame() == alone) << "the movie left state behind";
    EXPECT_EQ(device->Present(), PresentResult::Ok);
}

TEST_F(MovieImage, GlyphsOfTheFourLanguagesAtThreeSizes)
{
    SKIP_WITHOUT_DISPLAY();
    Open(640, 360);
    translator->labels[u"Label_Accents"] = u"Déjà vu – ça, l’œuvre, Ÿ Œ Ç É È Ê À Ù\n"
                                           u"Größe, Äpfel, Öl, Übermaß ß\n"
                                           u"¿Año? ¡Sí! ñ Ñ á é í ó ú Á Í Ó Ú ü";
    // One label is drawn at 12, 20 and 30, so the same accents are checked at three sizes. The
    // fourth text begins with "$" followed by the label's own name: it has to appear as
    // "Label_Accents is shown as it stands", which proves that the "$" rule comes before the
    // table.
    MovieData glyphs = Movie(R"(
movie.root({ children = {
    { name = "small", text = "Label_Accents", size = 12, x = 8, y = 8, width = 624 },
    { name = "medium", text = "Label_Accents", size = 20, x = 8, y = 68, width = 624 },
    { name = "large", text = "Label_Accents", size = 30, x = 8, y = 160, width = 624, colour = 0xE69F00 },
    { name = "literal", text = "$Label_Accents is shown as it stands", size = 16, x = 8, y = 320,
      width = 624, align = "right", colour = 0x56B4E9 },
} })
)");
    // Stage and window are both 640 x 360, so one stage unit is one pixel and the text sizes in
    // the script are the sizes rasterised.
    glyphs.stageWidth = 640;
    glyphs.stageHeight = 360;
    kit.opener->files["glyphs.gfx"] = WriteMovieFile(glyphs);
    SharedPtr<GFxMovieView> view = Load("glyphs.gfx");
    ASSERT_TRUE(view);
    Begin(Colour(0.06f, 0.09f, 0.11f, 1.0f));
    DisplayIsolated(*view);
    EXPECT_TRUE(MatchesGolden("glyphs_four_languages", Frame(), 640, 360));
}

// The same menu at three window shapes: the stage is shown whole and centred each time.
TEST_F(MovieImage, TheMenuLaysOutAgainAtEachWindowShape)
{
    SKIP_WITHOUT_DISPLAY();
    // Last, a 16:9 monitor run at 1280 x 1024: its pixels are 1.4222 times as wide as tall, so the
    // stage fills the window and everything, text included, is drawn narrower across.
    const struct
    {
        int width;
        int height;
        // Width of a pixel divided by its height. In the last row 1280 columns of 1.4222 are as
        // wide as about 1820 square pixels, and 1820 to 1024 is 16:9, the shape of the stage.
        float aspect;
        // Null means that the picture is drawn and its counts are checked, but not compared. The
        // first row serves to create textures that the next mode change then has to drop.
        const char* golden;
    } sizes[] = {{1280, 720, 1.0f, nullptr},
                 {1280, 1024, 1.0f, "menu_1280x1024"},
                 {1920, 1200, 1.0f, "menu_1920x1200"},
                 {1280, 1024, 1.7778f * 1024.0f / 1280.0f, "menu_1280x1024_wide_pixels"}};
    Open(1280, 720);
    SharedPtr<GFxMovieView> menu = Load("Movies\\menu\\menu.gfx");
    ASSERT_TRUE(menu);
    ShowMainMenu(*menu);
    for (const auto& size : sizes)
    {
        // A display-mode change resets the device: the movie's textures go, and the next draw
        // makes them again.
        const bool drawnBefore = renderer->GetTextureCount() > 0;
        device->SetDisplayMode(static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), 0, 0);
        // Compares with the size of the previous round, which is why m_width and m_height are
        // updated below and not before. A round that keeps the size, such as the first at 1280 x
        // 720, is left out of the expectation.
        if (drawnBefore && (size.width != m_width || size.height != m_height))
        {
            EXPECT_EQ(renderer->GetTextureCount(), 0u);
        }
        // Fit, Begin and Frame read these two, so they must change before the movie is fitted
        // again. A stale value would read back a picture of the wrong size.
        m_width = size.width;
        m_height = size.height;
        Fit(*menu, size.aspect);
        Begin(Colour(0.2f, 0.25f, 0.3f, 1.0f));
        DisplayIsolated(*menu);
        EXPECT_GT(renderer->GetLastBatchCount(), 0u);
        // After a reset had brought the count to 0, a count above 0 shows that the draw made the
        // textures again without the movie being loaded a second time.
        EXPECT_GT(renderer->GetTextureCount(), 0u);
        if (size.golden != nullptr)
        {
            EXPECT_TRUE(MatchesGolden(size.golden, Frame(), size.width, size.height)) << size.golden;
        }
    }
}
// A text larger than the whole glyph atlas is drawn in turns, the atlas starting again between
// them: it looks as its lines do drawn as texts of their own.
TEST_F(MovieImage, TextLargerThanTheAtlasLooksAsItsLinesDrawnApart)
{
    SKIP_WITHOUT_DISPLAY();
    Open(1280, 720);
    // Looks up the face that Open mapped the movie's font names to, so the line height measured
    // below belongs to the font the texts are drawn with.
    const auto* fonts = static_cast<const GFxFontLib*>(kit.loader.GetState(GFxState_FontLib));
    const MovieAsset* lato = fonts->FindFace("Lato Regular");
    ASSERT_NE(lato, nullptr);
    // A rasteriser of the test's own, used for measuring alone; the pictures go through the
    // renderer's.
    std::unique_ptr<GlyphRasteriser> rasteriser = CreateGlyphRasteriser();
    std::unique_ptr<GlyphFace> face = rasteriser->OpenFace(lato->font);
    ASSERT_NE(face, nullptr);
    FaceMetrics metrics;
    ASSERT_TRUE(face->GetMetrics({200, 200}, metrics));
    // The separate lines are placed at whole multiples of this, so it has to equal the advance the
    // layout uses between lines of one text. Were the measured height 240.4, step would be 240 and
    // the third line would stand at y = 480.
    const int step = static_cast<int>(std::lround(metrics.lineHeight));

    const char* const lines[] = {"MWMWMWMWMW", "WMWMWMWMWM", "MMMMMMMMMM", "WWWWWWWWWW",
                                 "MWWMMWWMMW", "WMMWWMMWWM", "MMWWMMWWMM", "WWMMWWMMWW"};
    std::string whole, apart;
    for (size_t line = 0; line < std::size(lines); ++line)
    {
        // Each string is doubled to 20 letters. At size 200, eight such lines make a picture that
        // needs more than one batch, which is checked below.
        const std::string text = std::string(lines[line]) + lines[line];
        // In the joined text just the first line carries the "$", because the rule looks at the
        // start of the whole text. "\\n" reaches the movie script as a backslash and an n, which
        // the script's quoted string turns into the line break.
        whole += (line == 0 ? "$" : "\\n") + text;
        apart += "{ name = 'line" + std::to_string(line) + "', text = '$" + text +
                 "', size = 200, x = 0, y = " + std::to_string(static_cast<int>(line) * step) + " },\n";
    }
    // Builds a movie from the given children, loads it under the given name and returns its
    // picture. As it returns a value it cannot use ASSERT, so a movie that fails to load is
    // reported by EXPECT and yields the cleared frame.
    const auto show = [&](const std::string& children, const char* path)
    {
        MovieData data = Movie("movie.root({ children = {\n" + children + "} })");
        kit.opener->files[path] = WriteMovieFile(data);
        SharedPtr<GFxMovieView> view = Load(path);
        EXPECT_TRUE(view);
        Begin(Colour(0.06f, 0.09f, 0.11f, 1.0f));
        if (view)
        {
            DisplayIsolated(*view);
        }
        return Frame();
    };
    const std::vector<uint8_t> separate = show(apart, "apart.gfx");
    // Drawn second on purpose: the batch count checked next is that of the last movie displayed,
    // and the question is whether this single text was split.
    const std::vector<uint8_t> together =
        show("{ name = 'all', text = '" + whole + "', size = 200 },\n", "whole.gfx");
    EXPECT_GT(renderer->GetLastBatchCount(), 1u);
    EXPECT_GT(renderer->GetGlyphCount(), 1u);
    // Exact equality, with no tolerance. A glyph lost or shifted when the atlas starts again would
    // change at least one byte.
    EXPECT_TRUE(together == separate);
}

// A nine-slice panel is drawn as one quad: each pixel must show the piece it would show were the
// nine pieces drawn apart, with uneven rounding, an empty middle and a corner cut by the viewport.
TEST_F(MovieImage, ANineSlicePanelLooksAsItsNinePiecesDrawnApart)
{
    SKIP_WITHOUT_DISPLAY();
    Open(320, 180);
    // 16 x 16 texels, 4-texel corners: each piece its own colour, shaded across so a piece shown
    // from the wrong texels shows.
    MovieAsset page;
    page.kind = kMovieAssetAtlasPage;
    page.name = "page";
    page.atlas.width = page.atlas.height = 16;
    // Four bytes for each of the 256 texels, 1024 in all. The loops below write every one of them.
    page.atlas.texels.resize(16 * 16 * 4);
    // Columns or rows 0 to 3 give 0, 4 to 11 give 1 and 12 to 15 give 2, matching the 4-texel
    // corners named by slice = 4 further down.
    const auto band = [](int at) { return at < 4 ? 0 : at < 12 ? 1 : 2; };
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* texel = &page.atlas.texels[static_cast<size_t>(y * 16 + x) * 4];
            // The largest value is 40 + 2 * 90 + 15 * 2 = 250, so the byte does not overflow;
            // green follows the same sum by rows. The smallest is 40, which keeps the art apart
            // from the black the frame is cleared to.
            texel[0] = static_cast<uint8_t>(40 + band(x) * 90 + x * 2);
            texel[1] = static_cast<uint8_t>(40 + band(y) * 90 + y * 2);
            // band(x) + 3 * band(y) numbers the nine pieces 0 to 8, so blue runs from 30 to 230 in
            // steps of 25 and tells the pieces apart even where red and green are close.
            texel[2] = static_cast<uint8_t>(30 + (band(x) + 3 * band(y)) * 25);
            texel[3] = 255;
        }
    }
    std::vector<MovieAsset> assets = {page};
    // Makes an image asset that shows part of the page. Its own size is the part's size in texels:
    // 0.25 to 0.75 gives 0.5 * 16 = 8, and a corner of 0 to 0.25 gives 4.
    const auto image = [](const std::string& name, float u0, float v0, float u1, float v1)
    {
        MovieAsset asset;
        asset.kind = kMovieAssetImage;
        asset.name = name;
        asset.image = {0, 0, 0, (u1 - u0) * 16, (v1 - v0) * 16, u0, v0, u1, v1};
        return asset;
    };
    assets.push_back(image("whole", 0, 0, 1, 1));
    // The cuts as fractions of the page: 0.25 * 16 = 4 and 0.75 * 16 = 12 texels. They have to
    // agree with band and with the slice width, or the two ways of drawing would show different
    // texels.
    const float edges[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Pieces are named row by row, piece0 at the top left and piece8 at the bottom right,
            // with piece4 as the middle. The script built below forms the same names from row * 3
            // + column.
            assets.push_back(image("piece" + std::to_string(row * 3 + column), edges[column], edges[row],
                                   edges[column + 1], edges[row + 1]));
        }
    }
    const struct
    {
        const char* name;
        // Width and height are stage units before scaling. In the first case the panel starts at x
        // = 10.4, and its cuts fall at 10.4 + 4 * 1.3 = 15.6 and 10.4 + 56 * 1.3 = 83.2, with the
        // right edge at 88.4: none on a whole pixel.
        float width, height, x, y, scale;
    } cases[] = {
        {"uneven rounding", 60, 30, 10.4f, 20.7f, 1.3f},
        {"empty middle", 8, 8, 100.3f, 20.2f, 1.7f},
        {"magnified", 40, 21, 150.0f, 60.0f, 3.45f},
        {"cut by the viewport", 30, 20, -3.6f, -2.2f, 1.55f},
        {"minified", 70, 50, 30.2f, 100.6f, 0.55f},
        {"corners rounded away", 90, 60, 200.3f, 110.4f, 0.11f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string size =
            "width = " + std::to_string(c.width) + ", height = " + std::to_string(c.height);
        // The corners keep 4 units and the middle takes the rest: a width of 60 gives 4, 52, 4,
        // and the 8 x 8 case gives 4, 0, 4.
        const float ws[3] = {4, c.width - 8, 4}, hs[3] = {4, c.height - 8, 4};
        std::string pieces;
        float top = 0.0f;
        for (int row = 0; row < 3; ++row)
        {
            float left = 0.0f;
            for (int column = 0; column < 3; ++column)
            {
                // A width of 0 would mean the image's own: an empty piece is left out.
                if (ws[column] <= 0.0f || hs[row] <= 0.0f)
                {
                    // Skipping the step of left loses nothing, since the skipped extent is 0 or
                    // the whole row is empty. In the 8 x 8 case the right-hand pieces still land
                    // at x = 4 and the bottom ones at y = 4.
                    continue;
                }
                pieces += "{ asset = 'piece" + std::to_string(row * 3 + column) +
                          "', x = " + std::to_string(left) + ", y = " + std::to_string(top) +
                          ", width = " + std::to_string(ws[column]) +
                          ", height = " + std::to_string(hs[row]) + " },\n";
                left += ws[column];
            }
            top += hs[row];
        }
        // Position and scale are given to the panel as a whole, not to its pieces, so both
        // versions pass through the same transform and any difference comes from how the slices
        // are drawn.
        const std::string place = "x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y) +
                                  ", scale = " + std::to_string(c.scale);
        // Puts the shapes into a symbol, places one instance of it and returns the picture. A
        // movie that fails to load is reported and gives a black frame, which the drawn count
        // below would catch.
        const auto show = [&](const std::string& shapes, const char* path)
        {
            MovieData data =
                Movie("movie.symbol('Panel', { shapes = {\n" + shapes +
                          "} })\nmovie.root({ children = { { name = 'panel', symbol = 'Panel', " + place +
                          " } } })",
                      1, assets);
            // Stage pixel for window pixel, and the art never shown smaller than its texels: one
            // level is sampled, so pieces drawn apart are the exact reference.
            data.stageWidth = 320;
            data.stageHeight = 180;
            kit.opener->files[path] = WriteMovieFile(data);
            SharedPtr<GFxMovieView> view = Load(path);
            EXPECT_TRUE(view);
            Begin(Colour(0.0f, 0.0f, 0.0f, 1.0f));
            if (view)
            {
                DisplayIsolated(*view);
            }
            return Frame();
        };
        const std::vector<uint8_t> apart = show(pieces, "apart.gfx");
        const std::vector<uint8_t> sliced =
            show("{ asset = 'whole', " + size + ", slice = 4 },\n", "sliced.gfx");
        // The loop indexes both pictures with one counter, so the sizes have to agree before it
        // starts.
        ASSERT_EQ(apart.size(), sliced.size());
        int drawn = 0, differing = 0;
        for (size_t index = 0; index < apart.size(); ++index)
        {
            // Counts pixels whose first byte is not 0. The art has no channel below 30, so a
            // plainly covered pixel counts, and a total of 0 would mean that two empty pictures
            // were being compared.
            drawn += index % 4 == 0 && apart[index] != 0 ? 1 : 0;
            // Works on single bytes and allows a difference of 2 for rounding in the filtering:
            // 130 against 132 passes, 130 against 133 is counted. One such byte fails the case.
            differing += std::abs(int{apart[index]} - int{sliced[index]}) > 2 ? 1 : 0;
        }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(differing, 0);
    }
}

// The match HUD, driven through its functions in the order the game's HUD bridge calls them,
// over a plain board colour. Each picture is looked at by eye as well as compared.
TEST_F(MovieImage, ATextChangedBetweenFramesLooksAsWhenTheWholeAtlasIsSentAgain)
{
    SKIP_WITHOUT_DISPLAY();
    Open(640, 360);
    MovieData data = Movie("movie.root({ children = {\n"
                           "{ name = 'title', text = '$Turn time', size = 24, x = 10, y = 10 },\n"
                           "{ name = 'clock', text = '$0:00.00', size = 40, x = 10, y = 60 },\n"
                           "} })");
    kit.opener->files["clock.gfx"] = WriteMovieFile(data);
    SharedPtr<GFxMovieView> view = Load("clock.gfx");
    ASSERT_TRUE(view);
    // Draws without advancing the movie, so the text set just before has to be seen by the next
    // Display on its own.
    const auto frame = [&]()
    {
        Begin(Colour(0.06f, 0.09f, 0.11f, 1.0f));
        DisplayIsolated(*view);
        return Frame();
    };
    const std::vector<uint8_t> first = frame();
    // Each new text is drawn into the atlas beside the others and only that part is sent.
    std::vector<uint8_t> changed;
    for (const char* clock : {"$1:23.45", "$9:59.99"})
    {
        // The new text has digits the first lacks, so glyphs must be added to an atlas already in
        // use. The title stays unchanged and would show if its glyphs were disturbed.
        ASSERT_TRUE(view->SetVariable("clock.text", GFxValue(clock)));
        changed = frame();
        // Makes sure that the change reached the picture. Without it, a clock stuck on its first
        // text would still pass the last comparison.
        EXPECT_NE(changed, first) << clock;
    }
    // The same atlas sent whole, as after a lost device.
    renderer->OnDeviceLost(*device);
    // changed holds the picture of the last clock text, which is still set, so just the way the
    // atlas reaches the device differs between the two.
    EXPECT_TRUE(frame() == changed);
}

// Drives the HUD movie through its functions. A test calls Open, then Initialise, which loads the
// movie and sends the creation calls, then adds the state it is about and compares through Draw.
// Tests that loop over window shapes end each round with Close.
class HudImage : public MovieImage
{
protected:
    // Start values of one player's panel, passed on by Initialise. The position in the vector is
    // the player's index in the calls, and PlaceLabels compares its owners with that index.
    struct Player
    {
        int faction;
        const char16_t* title;
        const char16_t* name;
        unsigned credits;
        unsigned activeCarriers;
        unsigned carriers;
        bool localHuman;
    };

    // An empty argument list passes a count of 0. EXPECT lets the remaining calls go on after a
    // failure, so one run reports each path that the movie refuses.
    void Call(const char* path, std::initializer_list<GFxValue> args)
    {
        const std::vector<GFxValue> values(args);
        EXPECT_TRUE(hud->Invoke(path, nullptr, values.data(), static_cast<unsigned>(values.size()))) << path;
    }
    void Set(const char* path, const GFxValue& value) { EXPECT_TRUE(hud->SetVariable(path, value)) << path; }
    // Turns ints, unsigned values and floats into the number type of a movie value, so callers
    // need not care which constructor would be chosen.
    static GFxValue N(double value) { return GFxValue(value); }
    static GFxValue B(bool value) { return GFxValue(value); }

    // The creation sequence of a match's HUD, as the bridge sends it.
    void Initialise(const std::vector<Player>& players, int localPlayer, int currentPlayer, bool timed)
    {
        // The texts must be in the table before the picture is drawn, as an unknown label comes
        // out blank. Tests with more labels add theirs after Open and before calling this.
        translator->labels[u"Label_Winner"] = u"Winner";
        translator->labels[u"Label_Eliminated"] = u"Eliminated";
        translator->labels[u"Label_ErrorInsufficientFunds"] = u"Not enough credits";
        translator->labels[u"Label_EndTurn"] = u"End turn";
        translator->labels[u"Label_EndingTurn"] = u"Ending the turn...";
        translator->labels[u"Label_Paused"] = u"Paused";
        translator->labels[u"Label_LessonComplete"] = u"Lesson complete";
        hud = Load("Movies\\gameUI\\gameUI.gfx");
        ASSERT_TRUE(hud);
        Call("SetInterfaceVisibility", {B(true)});
        Call("_root.InitTiles", {N(121)});
        // The tiles are numbered 0 to 120, so -1 names none of them. The move test later puts tile
        // 36 here.
        Call("_root.SetSourceTileID", {N(-1)});
        for (int tile = 0; tile < 121; ++tile)
        {
            Call("_root.SetTileProperties", {N(tile), N(0), N(0), N(0), N(0), B(false), B(false), B(false), B(false)});
        }
        Call("_root.SetViewPort", {N(0), N(0), N(m_width), N(m_height)});
        Call("_root.InitTileActionMenu", {});
        // Items 0 to 9 start inactive, and ActivateActionFrame later turns some of them on. The
        // highlight of 10 set after the loop lies past the last item.
        for (int item = 0; item < 10; ++item)
        {
            Call("_root.actionFrame.SetItemActivity", {N(item), B(false)});
        }
        Call("_root.actionFrame.SetHighlight", {N(10), GFxValue("")});
        Call("_root.actionFrame.SetVisibility", {B(false)});
        Call("_root.InitTurnTimer", {});
        Call("_root.SetTurnIncome", {N(22)});
        // An untimed match skips this call, so the timer keeps the state InitTurnTimer gave it.
        // The victory and tutorial pictures are made that way.
        if (timed)
        {
            Call("_root.SetTime", {N(75)});
        }
        for (const char* init : {"_root.InitMoveIndicator", "_root.InitBuildWalkerIndicator",
                                 "_root.InitBuildAmmoIndicator", "_root.InitPlayerPanels"})
        {
            Call(init, {});
        }
        const int count = static_cast<int>(players.size());
        for (int step = 0; step < count; ++step)
        {
            // The panels start with the given player and wrap round: with localPlayer 2 of 4 the
            // order is 2, 3, 0, 1. localPlayer must be a valid index, also in a match without a
            // human, where the current player is passed instead.
            const int index = (localPlayer + step) % count;
            const Player& player = players[static_cast<size_t>(index)];
            Call("_root.AddPlayerPanel", {N(index), N(player.faction)});
            Call("_root.SetPlayerIsLocal", {N(index), B(player.localHuman)});
            Call("_root.SetPlayerTitle", {N(index), GFxValue(player.title)});
            Call("_root.SetPlayerName", {N(index), GFxValue(player.name)});
            Call("_root.SetPlayerMoney", {N(index), N(player.credits)});
            Call("_root.SetNumTaxis", {N(index), N(player.activeCarriers), N(player.carriers)});
        }
        Call("_root.UpdateTimerDiscFactions", {});
        Call("_root.InitTileHeightIndicator", {});
        Call("_root.InitPlayerPanelPositions", {N(localPlayer)});
        // The movie is advanced by zero seconds once the panels are placed and before the current
        // player is set.
        hud->Advance(0.0f);
        Call("_root.SetCurrentPlayer", {N(currentPlayer)});
        for (const char* init : {"_root.InitEndTurnDialog", "_root.InitTutorial"})
        {
            Call(init, {});
        }
        // Each tutorial part is set up first and then hidden, so an ordinary match shows none of
        // them. The tutorial test switches on the ones it wants.
        Set("_root.tutorialPanel._visible", B(false));
        Set("_root.tutorialButtons._visible", B(false));
        Call("_root.InitTutorialInfoPopup", {});
        Set("_root.tutorialInfoPopup._visible", B(false));
        Call("_root.InitTutorialErrorPopup", {});
        Set("_root.tutorialErrorPopup._visible", B(false));
        Call("_root.InitTutorialCompleted", {});
        Set("_root.tutorialCompleted._visible", B(false));
        Call("_root.actionFrame.SetCurrentModeHighlight", {N(7)});
        Set("_root.tutorialErrorPopup._visible", B(false));
        Set("_root.tutorialButtons.taskResult._visible", B(false));
    }

    // A board seen from the default camera: labels on a spread of tiles around the centre.
    void PlaceLabels(int local)
    {
        struct Label
        {
            int tile;
            float x, y;
            unsigned active, total;
            int owner;
        };
        // Tile, position in window pixels, active and total units, and the owner's index. The
        // positions are the same for each window shape, and the largest x, 850, still lies inside
        // the 1024-wide window.
        const Label labels[] = {{24, 470, 250, 6, 6, 0},  {25, 560, 232, 3, 4, 0},   {36, 520, 300, 12, 12, 0},
                                {60, 760, 420, 8, 8, 1},  {61, 850, 400, 16, 16, 1}, {71, 800, 470, 2, 2, 2},
                                {84, 420, 460, 5, 5, 3},  {48, 640, 350, 1, 1, 0}};
        std::vector<int32_t> indices;
        std::vector<float> xs, ys;
        for (const Label& label : labels)
        {
            Call("_root.SetNumActiveSoldiers", {N(label.tile), N(label.active)});
            Call("_root.SetNumTotalSoldiers", {N(label.tile), N(label.total)});
            // A label counts as a friend's when its owner is the local player. Passing -1 for
            // local matches no owner, so a match of computers shows no friendly labels and no
            // active numbers.
            Call("_root.ShowTileAsFriend", {N(label.tile), B(label.owner == local)});
            Call("_root.ShowTileActiveNumbers", {N(label.tile), B(label.owner == local)});
            indices.push_back(label.tile);
            xs.push_back(label.x);
            ys.push_back(label.y);
        }
        Call("_root.SetNumActiveShells", {N(36), N(2)});
        Call("_root.SetNumTotalShells", {N(36), N(3)});
        Call("_root.SetCannonInfoPosition", {N(36), N(520), N(338)});
        // Tile 61 gets a total and no active number, unlike tile 36 above, so both forms of the
        // cannon label are in the picture.
        Call("_root.SetNumTotalShells", {N(61), N(5)});
        Call("_root.SetCannonInfoPosition", {N(61), N(850), N(438)});
        // The three arrays run in parallel: entry 0 is tile 24 at x = 470, y = 250. They have to
        // be sent before SetSoldierInfoPositions, which is told just their length, 8. The element
        // types follow the tags, int32_t for SA_Int and float for SA_Float.
        ASSERT_TRUE(hud->SetVariableArray(GFxMovieView::SA_Int, "tilesIndices", 0, indices.data(),
                                          static_cast<unsigned>(indices.size())));
        ASSERT_TRUE(hud->SetVariableArray(GFxMovieView::SA_Float, "tilePosX", 0, xs.data(),
                                          static_cast<unsigned>(xs.size())));
        ASSERT_TRUE(hud->SetVariableArray(GFxMovieView::SA_Float, "tilePosY", 0, ys.data(),
                                          static_cast<unsigned>(ys.size())));
        Call("SetSoldierInfoPositions", {N(static_cast<double>(indices.size()))});
    }

    // The action frame of a local turn: the build menu active, harvester highlighted but too dear.
    void ActivateActionFrame()
    {
        Call("_root.actionFrame.SetVisibility", {B(true)});
        Call("_root.actionFrame.Activate", {});
        // Items 1, 2, 4 and 6 keep the inactive state set in Initialise. The local-turn test
        // highlights item 1, one of those, with the text for insufficient funds.
        for (int item : {0, 3, 5, 7, 8, 9})
        {
            Call("_root.actionFrame.SetItemActivity", {N(item), B(true)});
        }
    }

    // Advancing by zero seconds takes in the calls made so far without moving animations on. The
    // result is returned rather than checked here, so a failure is reported at the line of the
    // test that names the golden.
    bool Draw(const char* golden)
    {
        hud->Advance(0.0f);
        Begin(Colour(0.855f, 0.91f, 0.58f, 1.0f));
        DisplayIsolated(*hud);
        return MatchesGolden(golden, Frame(), m_width, m_height);
    }

    std::vector<Player> FourPlayers() const
    {
        // The first player is the only human and is the local one, index 0. A new vector is
        // returned, so a test can change its copy, as the computer-only match does.
        return {{0, u"Harbour Master", u"Ada", 48, 1, 2, true},
                {1, u"Captain", u"Computer 1", 35, 0, 1, false},
                {2, u"Deckhand", u"Computer 2", 12, 0, 0, false},
                {3, u"Captain", u"Computer 3", 60, 1, 1, false}};
    }

    // Each window shape gets a device of its own.
    void Close()
    {
        // The fixture's own reference is dropped first; otherwise the movie would outlive the
        // renderer that TearDown destroys.
        hud = SharedPtr<GFxMovieView>();
        TearDown();
        // TearDown deletes the device but leaves the pointer. Setting it to null makes gtest's own
        // TearDown call at the end of the test return at once.
        device = nullptr;
    }

    SharedPtr<GFxMovieView> hud;
};

struct HudShape
{
    int width;
    int height;
    // Ends the golden's name, so each shape is compared with a picture of its own, such as
    // hud_move_4x3.
    const char* suffix;
};
const HudShape kHudShapes[] = {{1280, 720, "16x9"}, {1024, 768, "4x3"}};
const HudShape kLargeShape = {1920, 1080, "1920x1080"};

TEST_F(HudImage, StartOfALocalTurn)
{
    SKIP_WITHOUT_DISPLAY();
    // The large shape is drawn in this test alone; the others keep to the two in kHudShapes.
    for (const HudShape& shape : {kHudShapes[0], kHudShapes[1], kLargeShape})
    {
        Open(shape.width, shape.height);
        Initialise(FourPlayers(), 0, 0, true);
        PlaceLabels(0);
        ActivateActionFrame();
        Call("_root.actionFrame.SetHighlight", {N(1), GFxValue("Label_ErrorInsufficientFunds")});
        EXPECT_TRUE(Draw((std::string("hud_local_turn_") + shape.suffix).c_str()));
        Close();
    }
}

TEST_F(HudImage, AMoveWithItsIndicatorAndAmountButtons)
{
    SKIP_WITHOUT_DISPLAY();
    for (const HudShape& shape : kHudShapes)
    {
        Open(shape.width, shape.height);
        Initialise(FourPlayers(), 0, 0, true);
        PlaceLabels(0);
        ActivateActionFrame();
        // Tile 36 is the one PlaceLabels gave 12 active units to player 0, so the 7 units moved
        // below come from a tile of the local player that has enough.
        Call("_root.SetSourceTileID", {N(36)});
        Call("_root.SetMoveIndicatorVisibility", {B(true)});
        Call("_root.SetMoveIndicatorType", {N(0)});
        Call("_root.SetMoveIndicatorNumUnits", {N(7)});
        Call("_root.SetMoveIndicatorPosition", {N(700), N(300)});
        Set("_root.moveIndicator.btnMoveAmountDecrease._visible", B(true));
        Set("_root.moveIndicator.btnMoveAmountIncrease._visible", B(true));
        Call("_root.moveIndicator.btnMoveAmountDecrease.gotoAndStop", {GFxValue("NotSet")});
        // The two amount buttons get different states, so the picture covers a usable and an
        // unavailable one.
        Call("_root.moveIndicator.btnMoveAmountIncrease.gotoAndStop", {GFxValue("Unavailable")});
        // Replaces the 75 that Initialise set for a timed match.
        Call("_root.SetTime", {N(42)});
        EXPECT_TRUE(Draw((std::string("hud_move_") + shape.suffix).c_str()));
        Close();
    }
}

TEST_F(HudImage, AnEliminationPopup)
{
    SKIP_WITHOUT_DISPLAY();
    for (const HudShape& shape : kHudShapes)
    {
        Open(shape.width, shape.height);
        // Player 1 has the turn while player 0 is local, so the picture shows a HUD outside the
        // local turn; the action frame stays hidden as Initialise left it.
        Initialise(FourPlayers(), 0, 1, true);
        PlaceLabels(0);
        Call("_root.ShowEliminationPopup", {N(2), GFxValue(u"Deckhand"), GFxValue(u"Computer 2")});
        Set("eliminationPopup.txtElimination.text", GFxValue(u"Label_Eliminated"));
        Call("_root.SetEliminationBonus", {N(3), N(12), N(0)});
        // Panel 2 belongs to the player the popup names. The timer's faction discs are refreshed
        // afterwards, as Initialise does once the set of panels has changed.
        Call("_root.RemovePlayerPanel", {N(2)});
        Call("_root.UpdateTimerDiscFactions", {});
        EXPECT_TRUE(Draw((std::string("hud_elimination_") + shape.suffix).c_str()));
        Close();
    }
}

TEST_F(HudImage, Victory)
{
    SKIP_WITHOUT_DISPLAY();
    for (const HudShape& shape : kHudShapes)
    {
        Open(shape.width, shape.height);
        // Two players and no time limit. The loser's panel, index 1, is removed before the popup
        // for player 0 appears.
        Initialise({{0, u"Harbour Master", u"Ada", 48, 1, 2, true}, {1, u"Captain", u"Computer 1", 35, 0, 1, false}},
                   0, 0, false);
        Call("_root.RemovePlayerPanel", {N(1)});
        Call("_root.UpdateTimerDiscFactions", {});
        Call("_root.ShowVictoryPopup", {N(0), GFxValue(u"Harbour Master"), GFxValue(u"Ada")});
        EXPECT_TRUE(Draw((std::string("hud_victory_") + shape.suffix).c_str()));
        Close();
    }
}

// Without a local human the HUD starts from the current player's panel, and no turn is local.
TEST_F(HudImage, AComputerOnlyMatch)
{
    SKIP_WITHOUT_DISPLAY();
    for (const HudShape& shape : kHudShapes)
    {
        Open(shape.width, shape.height);
        std::vector<Player> players = FourPlayers();
        players[0].localHuman = false;
        players[0].name = u"Computer 4";
        // Both indices are 2: the panels then run 2, 3, 0, 1, starting with the player whose turn
        // it is.
        Initialise(players, 2, 2, true);
        PlaceLabels(-1);
        EXPECT_TRUE(Draw((std::string("hud_computers_only_") + shape.suffix).c_str()));
        Close();
    }
}

// A tutorial lesson's HUD: task panel, task result, pointer at a build-menu item, and the end-turn
// banner; then the same match paused over a player-left message.
TEST_F(HudImage, TutorialPartsDialogsAndPause)
{
    SKIP_WITHOUT_DISPLAY();
    Open(1280, 720);
    translator->labels[u"Label_TaskText"] = u"Build a harvester on one of your tiles.";
    translator->labels[u"Label_HowToTitle"] = u"How to build";
    translator->labels[u"Label_HowToSteps"] = u"1. Choose the harvester below.\n2. Click one of your tiles.";
    Initialise(FourPlayers(), 0, 0, false);
    PlaceLabels(0);
    ActivateActionFrame();
    Set("_root.tutorialButtons._visible", B(true));
    Set("_root.tutorialPanel._visible", B(true));
    Set("_root.tutorialPanel.contents.txtTask.text", GFxValue("Label_TaskText"));
    Set("_root.tutorialPanel.contents.txtHowToTitle.text", GFxValue("Label_HowToTitle"));
    Set("_root.tutorialPanel.contents.txtHowToSteps.text", GFxValue("Label_HowToSteps"));
    Set("_root.tutorialPanel.contents.howToPanel._visible", B(true));
    // Starts the panel's animation from its "Start" frame; the task result is started the same
    // way. The frames advanced below carry both forward.
    Call("_root.tutorialPanel.gotoAndPlay", {GFxValue("Start")});
    Set("_root.tutorialButtons.taskResult._visible", B(true));
    Set("_root.tutorialButtons.taskResult.contents.txt.text", GFxValue("$Harvesters built: 1 of 2"));
    Call("_root.tutorialButtons.taskResult.gotoAndPlay", {GFxValue("Start")});
    Call("_root.SetArrowVisibility", {B(true)});
    Call("_root.PointArrowToBuildMenuItem", {N(1)});
    Call("_root.ShowEndTurnDialog", {});
    // Ten steps of 1/30 make a third of a second. The step is fixed rather than taken from a
    // clock, so the animations stand at the same point in each run.
    for (int frame = 0; frame < 10; ++frame)
    {
        hud->Advance(1.0f / 30.0f);
    }
    EXPECT_TRUE(Draw("hud_tutorial_16x9"));

    // Goes on with the same movie, so the tutorial parts switched on above are still set under the
    // pause and the message.
    Call("_root.Pause", {});
    Set("_root.errorDialog._visible", B(true));
    Set("errorDialog.txtErrorMessage.text", GFxValue(u"$Computer 2 has left the match."));
    EXPECT_TRUE(Draw("hud_paused_16x9"));
}


// The menu movie's screens and the quick-match overlay, driven by the names the screens and the
// shared widgets use, with the English string tables. Each picture is looked at by eye as well.
class MenuImage : public MovieImage
{
protected:
    // The English tables' texts: msgid and msgstr pairs, one line each.
    void LoadEnglish()
    {
        for (const char* table : {"menus", "story"})
        {
            // Read from the source tree, not from the build. A table that cannot be opened adds no
            // labels, and its keys would then come out blank in the pictures.
            std::ifstream in(std::string(VELLMOOR_SOURCE_DIR) + "/content/strings/en/" + table + ".po");
            std::string line;
            std::string id;
            // Takes the text between the first quote and the line's last character, which it
            // expects to be the closing quote. Backslash-n becomes a line break; after any other
            // backslash the next character is taken as it stands, so an escaped quote gives a
            // quote.
            const auto quoted = [](const std::string& text)
            {
                std::string value;
                const size_t first = text.find('"');
                for (size_t i = first + 1; i + 1 < text.size(); ++i)
                {
                    // The bound of i + 2 makes sure that the escaped character lies before the
                    // closing quote, so the quote itself is not taken as part of an escape.
                    if (text[i] == '\\' && i + 2 < text.size())
                    {
                        ++i;
                        value += text[i] == 'n' ? '\n' : text[i];
                    }
                    else
                    {
                        value += text[i];
                    }
                }
                return value;
            };
            while (std::getline(in, line))
            {
                // rfind with position 0 can match at the start of the line only, so this is a
                // prefix test. Comments and other lines match neither prefix and are passed over,
                // leaving id as it is.
                if (line.rfind("msgid ", 0) == 0)
                {
                    id = quoted(line);
                }
                else if (line.rfind("msgstr ", 0) == 0 && !id.empty())
                {
                    // The check on id leaves out the header entry of a .po file, whose msgid is
                    // empty. A label found in both tables gets its text from "story", which is
                    // read second.
                    const std::string text = quoted(line);
                    const WideString key = Utf8ToWide(id.data(), id.data() + id.size());
                    const WideString value = Utf8ToWide(text.data(), text.data() + text.size());
                    translator->labels[std::u16string(key.Text(), key.Length())] =
                        std::u16string(value.Text(), value.Length());
                }
            }
        }
    }

    void OpenMenu(int width, int height)
    {
        Open(width, height);
        LoadEnglish();
        menu = Load("Movies\\menu\\menu.gfx");
        ASSERT_TRUE(menu);
        // 1280 / 720 is 1.78 and gives "169"; 1024 / 768 is 1.33 and gives "43". Screen adds this
        // to frame names, so it differs in form from the "16x9" and "4x3" of the goldens.
        suffix = static_cast<float>(width) / static_cast<float>(height) > 1.4f ? "169" : "43";
    }

    // Calls a function that takes one text. Like Text and Show, it puts "_root." before the path
    // itself, so paths are given without it.
    void Call(const std::string& path, const char* argument)
    {
        EXPECT_TRUE(menu->Invoke(("_root." + path).c_str(), nullptr, "%s", argument)) << path << " " << argument;
    }
    void Text(const std::string& path, const char16_t* text)
    {
        EXPECT_TRUE(menu->SetVariable(("_root." + path + ".text").c_str(), GFxValue(text))) << path;
    }
    void Show(const std::string& path, bool shown)
    {
        EXPECT_TRUE(menu->SetVariable(("_root." + path + "._visible").c_str(), GFxValue(shown))) << path;
    }

    // A screen's entry: its frame, the title and info bar in this window's form, the info-bar
    // buttons shown (by pad name), and the description line.
    void Screen(const char* frame, std::initializer_list<const char*> pads, const char16_t* info)
    {
        ASSERT_TRUE(menu->GotoLabeledFrame(frame));
        // Some screens may have no title, so its presence is asked for once the frame has been
        // entered. The info bar is taken to be on each screen.
        if (menu->IsAvailable("screenTitle.txt.text"))
        {
            Call("screenTitle.gotoAndStop", ("ScreenTitle" + suffix).c_str());
        }
        Call("frmInfoBar.gotoAndStop", ("SingleLine" + suffix).c_str());
        for (const char* pad : {"Circle", "Cross", "Square", "Triangle", "Start"})
        {
            // The names are compared as strings, because comparing the pointers would depend on
            // whether equal literals share storage. The five pads are each set one way or the
            // other, so nothing is left over from the frame's own state.
            const bool shown = std::find_if(pads.begin(), pads.end(), [&](const char* p)
                                            { return std::string(p) == pad; }) != pads.end();
            if (shown)
            {
                Call(std::string("frmInfoBar.btn") + pad + ".gotoAndStop", "Available");
            }
            Show(std::string("frmInfoBar.btn") + pad, shown);
            Show(std::string("frmInfoBar.txt") + pad, shown);
        }
        Text("frmInfoBar.txtInfoText", info);
    }

    // A null left or right text hides that button, and the dialog's frame is chosen by whether
    // either is given. The dialog stays hidden while its frame changes.
    void Dialog(const char16_t* text, const char16_t* left, const char16_t* right, bool busy)
    {
        Show("frmLargeCustomDialog", false);
        Call("frmLargeCustomDialog.gotoAndStop", left != nullptr || right != nullptr ? "withButtons" : "withoutButtons");
        // Lets the chosen frame take effect before the text and buttons on it are addressed by
        // path.
        menu->Advance(0.0f);
        Show("frmLargeCustomDialog", true);
        Text("frmLargeCustomDialog.txt", text);
        Show("frmLargeCustomDialog.btnLeft", left != nullptr);
        if (left != nullptr)
        {
            Text("frmLargeCustomDialog.btnLeft.txt", left);
        }
        Show("frmLargeCustomDialog.btnRight", right != nullptr);
        if (right != nullptr)
        {
            Text("frmLargeCustomDialog.btnRight.txt", right);
        }
        Show("frmLargeCustomDialog.busyIndicator", busy);
    }

    // A map cell as the shared widget shows it: the minimap of its level under the cell button.
    void Cell(const std::string& grid, int level, const char* name, bool selectable, const char* state)
    {
        // Levels are numbered across the map sets, twelve to a grid: level 12 is cell 0 and has
        // number "01", level 21 is cell 9 and has "10".
        const int cell = level % 12;
        const std::string number = (cell + 1 < 10 ? "0" : "") + std::to_string(cell + 1);
        Show(grid + (selectable ? ".mapUnavailable" : ".mapSelectable") + number, false);
        const std::string shown = grid + (selectable ? ".mapSelectable" : ".mapUnavailable") + number;
        Show(shown, true);
        Call(shown + ".gotoAndStop", name);
        // The cell buttons are named by a row from 0 to 3 and a column from 1 to 3: cell 4 is "12"
        // and cell 11 is "33". The minimaps use the plain two-digit number instead.
        const char* ids[] = {"01", "02", "03", "11", "12", "13", "21", "22", "23", "31", "32", "33"};
        Call(grid + ".map" + ids[cell] + ".gotoAndStop", state);
    }

    // The menu is advanced and drawn first, then the overlay if there is one, so the overlay lies
    // on top. The overlay is not advanced here; a test that uses it does that itself.
    bool Draw(const std::string& golden, const Colour& behind = Colour(0.22f, 0.36f, 0.40f, 1.0f))
    {
        menu->Advance(0.0f);
        Begin(behind);
        DisplayIsolated(*menu);
        if (overlay)
        {
            DisplayIsolated(*overlay);
        }
        return MatchesGolden(golden.c_str(), Frame(), m_width, m_height);
    }

    void Close()
    {
        // Both references go before TearDown. The overlay must be null again for the next round
        // too, as Draw decides by it whether to draw a second movie.
        menu = SharedPtr<GFxMovieView>();
        overlay = SharedPtr<GFxMovieView>();
        TearDown();
        device = nullptr;
    }

    SharedPtr<GFxMovieView> menu;
    SharedPtr<GFxMovieView> overlay;
    std::string suffix;
};

struct MenuShape
{
    int width;
    int height;
    const char* name;
};
const MenuShape kMenuShapes[] = {{1280, 720, "16x9"}, {1024, 768, "4x3"}};

// The host's game room: four slot panels (a ready local player, a computer, a seat waiting for an
// online player and an open seat with its player-type popup), the map grid and the room's options.
TEST_F(MenuImage, GameRoomWithItsSlotPanels)
{
    SKIP_WITHOUT_DISPLAY();
    for (const MenuShape& shape : kMenuShapes)
    {
        OpenMenu(shape.width, shape.height);
        Screen("GameRoom", {"Circle", "Start"}, u"Desc_ChooseFaction");
        Text("frmInfoBar.btnStart.txt", u"Label_Start");
        const std::string slot = "frmPlayerSlots.playerSlot";
        struct Seat
        {
            // A null title or type hides that part of the panel, and its text or frame is then not
            // set. The four seats go to playerSlot1 to playerSlot4.
            const char* character;
            const char16_t* name;
            const char16_t* title;
            const char* type;
            bool ready;
            bool waiting;
        };
        const Seat seats[] = {{"Empire", u"$Ada", u"Title_Captain", "LocalPlayer", true, false},
                              {"Pirates", u"$Computer", u"Button_Skilled", "CPUPlayer", true, false},
                              {"WaitingForOnlinePlayer", u"$", nullptr, "OnlinePlayer", false, true},
                              {"NoPlayerTypeSet", u"$", nullptr, nullptr, false, false}};
        for (int i = 0; i < 4; ++i)
        {
            const std::string at = slot + std::to_string(i + 1);
            // The last seat is the highlighted one and gets the player-type popup below.
            Call(at + ".highlight.gotoAndStop", i == 3 ? "Highlighted" : "NotHighlighted");
            Call(at + ".characterDisplay.gotoAndStop", seats[i].character);
            Text(at + ".playerSlotInfo.txtPlayerID", seats[i].name);
            Show(at + ".playerSlotInfo.frmReady", seats[i].ready);
            Show(at + ".playerSlotInfo.txtPlayerTitle", seats[i].title != nullptr);
            if (seats[i].title != nullptr)
            {
                Text(at + ".playerSlotInfo.txtPlayerTitle", seats[i].title);
            }
            Show(at + ".playerSlotInfo.frmPlayerType", seats[i].type != nullptr);
            if (seats[i].type != nullptr)
            {
                Call(at + ".playerSlotInfo.frmPlayerType.gotoAndStop", seats[i].type);
            }
            Show(at + ".waitingIndicator", seats[i].waiting);
        }
        Show(slot + "4.setPlayerType", true);
        Call(slot + "4.setPlayerType.btnLocalPlayer.gotoAndStop", "NotSet");
        Call(slot + "4.setPlayerType.btnClearSlot.gotoAndStop", "Unavailable");

        Call("frmMapInfo.gotoAndStop", "3PlayerMaps");
        const char* levels[] = {"TREFOIL", "DELTA", "THREERIVERS", "TRIPOD", "CROWN", "SHARDS",
                                "PINWHEEL", "CAULDRON", "TRIAD", "SUMMIT", "MESA", "WINDMILL"};
        for (int cell = 0; cell < 12; ++cell)
        {
            // The three-player levels start at 12, which Cell turns back into cells 0 to 11. Cells
            // 0 to 7 are selectable with the first one chosen; 8 to 11 show the unavailable look.
            Cell("frmMapInfo", 12 + cell, levels[cell], cell < 8, cell == 0 ? "Set" : cell < 8 ? "NotSet" : "Unavailable");
        }
        Call("frmMap.gotoAndStop", "TREFOIL");
        Text("txtMapName", u"Level_Trefoil");
        Call("btnTime60.gotoAndStop", "Set");
        Call("btnTime90.gotoAndStop", "NotSet");
        Call("btnTimeUnlimited.gotoAndStop", "NotSet");
        Call("btnFriendly.gotoAndStop", "Set");
        Call("btnRanked.gotoAndStop", "Unavailable");
        Text("txtCountdown", u"$");
        EXPECT_TRUE(Draw(std::string("menu_game_room_") + shape.name));
        Close();
    }
}

// The pause screen over the board, asking whether to leave the match.
TEST_F(MenuImage, PauseWithTheQuitQuestion)
{
    SKIP_WITHOUT_DISPLAY();
    for (const MenuShape& shape : kMenuShapes)
    {
        OpenMenu(shape.width, shape.height);
        Screen("Pause", {}, u"$");
        for (const char* option : {"btnReturn", "btnMyProgress", "btnHowToPlay", "btnSettings", "btnLeave", "btnCircle"})
        {
            Call(std::string(option) + ".gotoAndStop", "NotSetNotHighlighted");
        }
        // Comes after the loop that resets the options, so btnLeave ends up highlighted.
        Call("btnLeave.gotoAndStop", "NotSetHighlighted");
        Dialog(u"Label_QuitGameAndReturn", u"Label_No", u"Label_Yes", false);
        EXPECT_TRUE(Draw(std::string("menu_pause_dialog_") + shape.name, Colour(0.86f, 0.91f, 0.58f, 1.0f)));
        // The points below are pixel positions in the 1280-wide window and would mean other places
        // in the 4:3 one.
        if (shape.width == 1280)
        {
            // The dialog hides the options under it: a point of it over the pause panel's edge
            // looks as one beside the panel (both rows work whichever way the frame is read back).
            const std::vector<uint8_t> frame = Frame();
            // A pixel starts at (y * width + x) * 4: for (460, 348) that is (445440 + 460) * 4 =
            // 1783600. The result points into frame, which has to stay alive while it is used.
            const auto at = [&](int x, int y) { return frame.begin() + (static_cast<std::ptrdiff_t>(y) * 1280 + x) * 4; };
            for (int channel = 0; channel < 3; ++channel)
            {
                // Compares the three colour channels and leaves out alpha; a difference of 2 is
                // allowed for rounding.
                EXPECT_NEAR(at(460, 348)[channel], at(360, 348)[channel], 2) << "channel " << channel;
            }
        }
        Close();
    }
}

// The pause screen over the HUD of a paused match, as the game draws them: nothing of the HUD's own
// pause sign, which lies under the options, shows through their panel.
TEST_F(MenuImage, PauseScreenHidesTheHudsPauseSign)
{
    SKIP_WITHOUT_DISPLAY();
    OpenMenu(1280, 720);
    // The HUD's own label, entered by hand here because this test does not go through HudImage's
    // Initialise.
    translator->labels[u"Label_Paused"] = u"Paused";
    SharedPtr<GFxMovieView> hud = Load("Movies\\gameUI\\gameUI.gfx");
    ASSERT_TRUE(hud);
    const GFxValue port[] = {GFxValue(0.0), GFxValue(0.0), GFxValue(1280.0), GFxValue(720.0)};
    ASSERT_TRUE(hud->Invoke("_root.SetViewPort", nullptr, port, 4));
    Screen("Pause", {}, u"$");
    for (const char* option : {"btnReturn", "btnMyProgress", "btnHowToPlay", "btnSettings", "btnLeave", "btnCircle"})
    {
        Call(std::string(option) + ".gotoAndStop", "NotSetNotHighlighted");
    }
    const Colour board(0.30f, 0.42f, 0.30f, 1.0f);
    // Each call pauses or resumes the HUD itself, so a picture does not depend on the one before.
    // That matters below, where two calls are arguments of one function and C++ leaves their order
    // open.
    const auto draw = [&](bool paused, bool withMenu)
    {
        // The cast picks the Invoke that takes an array of values; a bare nullptr could also stand
        // for the format string of the other form.
        EXPECT_TRUE(hud->Invoke(paused ? "_root.Pause" : "_root.Resume", nullptr, static_cast<const GFxValue*>(nullptr), 0));
        hud->Advance(0.0f);
        menu->Advance(0.0f);
        Begin(board);
        DisplayIsolated(*hud);
        if (withMenu)
        {
            DisplayIsolated(*menu);
        }
        return Frame();
    };
    // Inside the options' panel, clear of its border and rounded corners.
    const auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        int count = 0;
        for (int y = 148; y < 524; ++y)
        {
            for (int x = 452; x < 828; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4;
                // A pixel counts once however many of its channels differ, and alpha is left out.
                // The square is 376 x 376, or 141,376 pixels.
                count += std::memcmp(&a[at], &b[at], 3) != 0 ? 1 : 0;
            }
        }
        return count;
    };
    // The sign is there to be hidden: alone, the paused HUD differs from the running one there.
    EXPECT_GT(differing(draw(true, false), draw(false, false)), 1000);
    // No tolerance here: the panel must cover the sign completely, so a single pixel that differs
    // between the paused and the running HUD fails.
    EXPECT_EQ(differing(draw(true, true), draw(false, true)), 0);
}

// The settings: four volumes, the resolution and the graphics options.
TEST_F(MenuImage, Settings)
{
    SKIP_WITHOUT_DISPLAY();
    for (const MenuShape& shape : kMenuShapes)
    {
        OpenMenu(shape.width, shape.height);
        Screen("Settings", {"Circle", "Square"}, u"Desc_Resolution");
        // Values begin with "$" and appear as they stand, while the options further down use
        // labels from the English tables. The resolution text is fixed too, and does not follow
        // the window's shape.
        Text("txtSoundVolume", u"$80 %");
        Text("txtMusicVolume", u"$65 %");
        Text("txtVoiceVolume", u"$100 %");
        Text("txtAmbientVolume", u"$50 %");
        Text("txtResolution", u"$1280 x 720");
        Text("antiAliasingOption.txtAntiAliasing", u"Label_On");
        Text("txtVerticalSync", u"Label_On");
        Text("txtShadows", u"Label_High");
        Text("txtParticles", u"Label_Medium");
        Text("txtLighting", u"Label_High");
        Text("txtPostEffects", u"Label_Off");
        EXPECT_TRUE(Draw(std::string("menu_settings_") + shape.name));
        Close();
    }
}

// The results of a three-player match, the local player's row highlighted.
TEST_F(MenuImage, Results)
{
    SKIP_WITHOUT_DISPLAY();
    for (const MenuShape& shape : kMenuShapes)
    {
        OpenMenu(shape.width, shape.height);
        Screen("PostGameFinished", {"Cross"}, u"$");
        Text("frmInfoBar.btnCross.txt", u"Label_Select");
        const char* factions[] = {"Empire", "Kartel", "Kangaroo"};
        const char16_t* names[] = {u"$Ada", u"$Computer", u"$Computer"};
        const char16_t* titles[] = {u"$Captain", u"$Expert", u"$Beginner"};
        const char16_t* positions[] = {u"Label_Winner", u"$2", u"$3"};
        for (int row = 0; row < 3; ++row)
        {
            const std::string at = "frmPlayerResults.frmCharacter" + std::to_string(row + 1);
            Call(at + ".frmCharacterDisplay.gotoAndStop", factions[row]);
            Call(at + ".gotoAndStop", row == 0 ? "Highlighted" : "NotHighlighted");
            Text(at + ".txtPlayerTitle", titles[row]);
            Text(at + ".txtPlayerID", names[row]);
            // Row 0 uses a label for its position and the others plain numbers, so both ways of
            // filling the field are in the picture.
            Text(at + ".txtPosition", positions[row]);
        }
        Text("frmPlayerResults.frmCharacter1.txtSkillpoints", u"$1520  (+18)");
        // The match has three players, so the fourth row is switched off instead of being left
        // with the movie's own contents.
        Show("frmPlayerResults.frmCharacter4", false);
        Text("btnPlayAgain.txt", u"Button_PlayAgain");
        Call("btnPlayAgain.gotoAndStop", "NotSetHighlighted");
        Call("btnReturn.gotoAndStop", "NotSetNotHighlighted");
        Text("txtCountdown", u"$");
        EXPECT_TRUE(Draw(std::string("menu_results_") + shape.name, Colour(0.86f, 0.91f, 0.58f, 1.0f)));
        Close();
    }
}

// A campaign page with three of its six maps opened.
TEST_F(MenuImage, CampaignPage)
{
    SKIP_WITHOUT_DISPLAY();
    for (const MenuShape& shape : kMenuShapes)
    {
        OpenMenu(shape.width, shape.height);
        Screen("Campaign", {"Circle"}, u"$");
        Text("maps.currentEmoPoints", u"$34");
        Call("btnPrevious.gotoAndStop", "NotSet");
        Call("btnNext.gotoAndStop", "NotSet");
        Call("maps.gotoAndStop", "pirates3");
        const char16_t* tips[] = {u"$4/6", u"$2/6", u"$0/6", u"$40", u"$44", u"$48"};
        for (int map = 7; map <= 12; ++map)
        {
            const std::string at = "maps.map" + std::to_string(map) + ".tooltip";
            Call(at + ".gotoAndStop", map <= 9 ? "Unlocked" : "Locked");
            // The page shows maps 7 to 12, so the tips are indexed from map - 7. Maps 7 to 9 are
            // unlocked with a count out of 6; 10 to 12 are locked and show a single number.
            Text(at + ".txt", tips[map - 7]);
        }
        // The highlights run one further at both ends than the maps, from 6 to 13, and each has to
        // be hidden.
        for (int highlight = 6; highlight <= 13; ++highlight)
        {
            Show("maps.hlt" + std::to_string(highlight), false);
        }
        EXPECT_TRUE(Draw(std::string("menu_campaign_") + shape.name));
        Close();
    }
}

// The quick match's filter with its map popup open, and the overlay's drawer open above the menu
// while a room for two fills.
TEST_F(MenuImage, QuickMatchFilterAndTheOverlay)
{
    SKIP_WITHOUT_DISPLAY();
    for (const MenuShape& shape : kMenuShapes)
    {
        OpenMenu(shape.width, shape.height);
        Screen("RoomBrowser", {"Circle", "Start"}, u"Desc_MapFilter");
        Text("frmInfoBar.btnStart.txt", u"Button_JoinQueue");
        Show("lblMapInfo", false);
        Show("lblRoomInfo", false);
        Show("txtMapName", false);
        Show("frmMap", false);
        Text("btnGameType.txt", u"Button_Friendly");
        Text("btnPlayerAmount.txt", u"$2");
        Text("btnMap.txt", u"Button_AnyMap");
        Text("btnCharacter.txt", u"Label_Pirates");
        Call("frmRoomBrowserPopups.gotoAndStop", "MapDialog");
        // The popup's frame was changed by the call above; this lets it take effect before paths
        // inside the popup are used.
        menu->Advance(0.0f);
        const std::string grid = "frmRoomBrowserPopups.popupMap.frmMapInfo";
        Call(grid + ".gotoAndStop", "2PlayerMaps");
        const char* levels[] = {"STRAIT", "TWINPEAKS", "CAUSEWAY", "ARCHIPELAGO", "CRATER", "HOURGLASS",
                                "RIDGE", "LAGOON", "BASTIONS", "FJORD", "TERRACES", "MAELSTROM"};
        for (int cell = 0; cell < 12; ++cell)
        {
            // The two-player levels are 0 to 11, so level and cell are the same number. Each is
            // selectable and none is chosen, which fits "any map" being set below.
            Cell(grid, cell, levels[cell], true, "NotSet");
        }
        Call("frmRoomBrowserPopups.popupMap.btnAny.gotoAndStop", "Set");

        // Added here because Open provides the font, menu and HUD movies alone. It has to be in
        // place before Load asks for the same name.
        kit.opener->files["Movies\\queueHUD\\queueHUD.gfx"] = ReadBuilt("queueHUD/queueHUD.gfx");
        overlay = Load("Movies\\queueHUD\\queueHUD.gfx");
        ASSERT_TRUE(overlay);
        const std::string panel = "_root.indicator.indicatorPanel.";
        const auto call = [&](const std::string& path, const char* argument)
        { EXPECT_TRUE(overlay->Invoke(path.c_str(), nullptr, "%s", argument)) << path; };
        // The overlay gets its window size before its panels are positioned and the indicator is
        // set up.
        EXPECT_TRUE(overlay->Invoke("_root.SetViewPort", nullptr, "%d%d%d%d", 0, 0, shape.width, shape.height));
        EXPECT_TRUE(overlay->Invoke("_root.UpdatePanelPositions", nullptr, nullptr, 0));
        EXPECT_TRUE(overlay->Invoke("_root.InitIndicator", nullptr, nullptr, 0));
        call(panel + "playerStatus.gotoAndStop", "InGameRoom");
        call(panel + "playerStatus.player1.gotoAndStop", "Ready");
        call(panel + "playerStatus.player2.gotoAndStop", "Filled");
        call(panel + "playerStatus.player3.gotoAndStop", "Inactive");
        call(panel + "playerStatus.player4.gotoAndStop", "Inactive");
        call(panel + "minimap.gotoAndStop", "STRAIT");
        call(panel + "btnReady.gotoAndStop", "NotSet");
        call(panel + "btnLeave.gotoAndStop", "NotSet");
        call(panel + "btnClose.gotoAndStop", "NotSet");
        EXPECT_TRUE(overlay->SetVariable((panel + "txtTime.text").c_str(), GFxValue(u"$12")));
        EXPECT_TRUE(overlay->SetVariable((panel + "txtMessage.text").c_str(), GFxValue(u"Label_ReadyToJoin2P")));
        call("_root.indicator.gotoAndPlay", "Opening");
        // Twelve steps of 1/30 make 0.4 seconds, in which the drawer opens from its "Opening"
        // frame. The overlay has to be moved on here, since Draw advances the menu alone.
        for (int frame = 0; frame < 12; ++frame)
        {
            overlay->Advance(1.0f / 30.0f);
        }
        EXPECT_TRUE(Draw(std::string("menu_quick_match_overlay_") + shape.name));
        Close();
    }
}
} // namespace
