/*
 * Checks the movie builder from source folder to finished file. Most tests lay out a small movie
 * with MovieSource, overwrite or add the one file they are about, build it, and look at the result
 * or the error text; two others build the project's own content folders. The fixture's script
 * calls movie.levels on a list that leads to kSmallMap, so an unchanged fixture also exercises the
 * level list, the map parser and the minimap drawing.
 */
#include "MovieBuild/MovieBuild.h"

#include "model/LevelMapSource.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// VELLMOOR_SOURCE_DIR has to be defined by the build as a string literal, the root of the source
// tree.
const std::string kMenu = std::string(VELLMOOR_SOURCE_DIR) + "/content/movies/menu";

// One solid colour over the whole 10 by 6 area, so a texel from its middle has an exact expected
// value.
const char* const kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6"><rect width="10" height="6" fill="#f00"/></svg>)";

// Two columns of two rows: three land tiles, one of them slot 2's start, and one sea.
const char* const kSmallMap = R"(name: A
players: 2
columns: 2
rows: 2

layers:
1
  3
2
  .

owners:
.
  .
2
  .

soldiers:
.
  .
1
  .

structures:
.
  .
.
  .
)";

// The assert runs inside the build: if movie.levels answered wrongly, the script would fail and
// BuildMovie with it. The child "txt" has no symbol, which is allowed.
const char* const kGoodScript = R"(local levels = movie.levels("../lists/levels.jsonc")
assert(#levels == 1 and levels[1].name == "A" and levels[1].players == 2 and levels[1].index == 0)
movie.symbol("Box", { shapes = { "square", "minimap_A" } })
movie.root({ width = 64, height = 32, frames = 2, labels = { Start = 2 },
    children = { { name = "box", symbol = "Box" }, { name = "txt", text = "Label_A" } } })
function Hello() end
)";

// A source folder of its own under the test's temporary folder.
class MovieSource
{
public:
    // The process id keeps test processes that run at the same time apart. Objects with the same
    // test name in one process share a path, so they must not be alive together.
    explicit MovieSource(const std::string& test)
        : m_root(fs::temp_directory_path() / ("vellmoor-movie-" + test + "-" + std::to_string(::getpid())))
    {
        // Clears what an interrupted earlier run may have left under the same name.
        fs::remove_all(m_root);
        // The script is box.lua because a movie's script bears its folder's name. lists and maps
        // lie beside box, where "../lists/levels.jsonc" and "maps/a.map" lead.
        fs::create_directories(m_root / "box");
        Write("box/square.svg", kSquare);
        Write("box/box.lua", kGoodScript);
        fs::create_directories(m_root / "lists");
        fs::create_directories(m_root / "maps");
        // The leading comment line is deliberate input: the level list must be accepted with
        // comments in it.
        Write("lists/levels.jsonc", "// levels\n{ \"properties\": { \"levels\": [ \"maps/a.map\" ] } }");
        Write("maps/a.map", kSmallMap);
    }
    // Also takes away what was built, since Data() lies under the same root.
    ~MovieSource() { fs::remove_all(m_root); }

    // Replaces an existing file or adds a new one, creating folders such as box/pictures on the
    // way. The stream is a temporary, so the file is closed before the function returns and a
    // build can read it at once.
    void Write(const std::string& relative, const std::string& text) const
    {
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream(m_root / relative, std::ios::binary) << text;
    }
    std::string Folder() const { return (m_root / "box").string(); }
    // Not created by the fixture; the builder has to make it.
    std::string Data() const { return (m_root / "data").string(); }

private:
    fs::path m_root;
};

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

// Two builds in one process are compared as written files, so any order or leftover value that
// varies between runs of the builder would show up as a difference.
TEST(MovieBuild, MenuBuildsTheSameBytesTwiceAndListsItsNames)
{
    MovieBuildResult first;
    MovieBuildResult second;
    std::string error;
    ASSERT_TRUE(BuildMovie(kMenu, first, error)) << error;
    ASSERT_TRUE(BuildMovie(kMenu, second, error)) << error;
    EXPECT_EQ(WriteMovieFile(first.data), WriteMovieFile(second.data));
    EXPECT_EQ(first.data.stageWidth, 1280u);
    EXPECT_EQ(first.data.stageHeight, 720u);

    // Matches whole lines of the listing, not parts of them.
    const auto has = [&](const std::string& line)
    { return std::find(first.listing.begin(), first.listing.end(), line) != first.listing.end(); };
    EXPECT_TRUE(has("function UpdateLocalization"));
    EXPECT_TRUE(has("clip _root.btnSinglePlayer.txt"));
    EXPECT_TRUE(has("label _root MainMenu 4"));
    // Each level's minimap is drawn from its map, as art of its own.
    EXPECT_TRUE(has("label Minimap STRAIT 1"));
    // The art keeps the map's own spelling, "Strait", while the label checked above is in
    // capitals.
    EXPECT_NE(first.data.FindAsset("minimap_Strait"), nullptr);
    EXPECT_TRUE(std::is_sorted(first.listing.begin(), first.listing.end()));

    // Every piece of art has its place on a page at both scales, the larger twice the smaller.
    const MovieAsset* panel = first.data.FindAsset("panel");
    // Fatal checks stand before each pointer is followed, so a missing asset or page fails the
    // test and does not crash it.
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->kind, kMovieAssetImage);
    const MovieAtlasPage* one = first.data.FindAtlasPage(panel->image.page, 1);
    const MovieAtlasPage* two = first.data.FindAtlasPage(panel->image.page, 2);
    ASSERT_TRUE(one != nullptr && two != nullptr);
    EXPECT_EQ(two->width, 2 * one->width);
    // The image's width is in movie units and does not double with the scale, unlike the page's
    // width in texels.
    EXPECT_EQ(panel->image.width, 64.0f);
}

// Samples the square's page at one and two texels per unit: opaque red in the middle, and padding
// whose colour bytes are zero as well as its alpha, as premultiplied texels need.
TEST(MovieBuild, ArtIsPremultipliedAtBothScales)
{
    MovieSource source("art");
    // The square alone on its page.
    source.Write("box/box.lua", "movie.symbol(\"Box\", { shapes = { \"square\" } })\n"
                                "movie.root({ width = 64, height = 32 })\n");
    MovieBuildResult result;
    std::string error;
    ASSERT_TRUE(BuildMovie(source.Folder(), result, error)) << error;
    const MovieImage& image = result.data.FindAsset("square")->image;
    for (uint32_t scale : {1u, 2u})
    {
        // The page is looked up again for each scale, while u0 to v1 serve both: they are
        // fractions of the page, not texel positions.
        const MovieAtlasPage& page = *result.data.FindAtlasPage(image.page, scale);
        // The middle of the square, then a texel of the padding around it.
        const auto texel = [&](float u, float v)
        {
            // Turns a position from 0 to 1 into a byte offset, at four bytes a texel in the order
            // red, green, blue, alpha. On the page 14 texels wide, u = 0.5 gives column 7. A u or
            // v of 1 would fall outside the row or page.
            const size_t at =
                (static_cast<size_t>(v * page.height) * page.width + static_cast<size_t>(u * page.width)) * 4;
            return std::vector<uint8_t>(page.texels.begin() + static_cast<long>(at),
                                        page.texels.begin() + static_cast<long>(at) + 4);
        };
        EXPECT_EQ(texel((image.u0 + image.u1) / 2, (image.v0 + image.v1) / 2),
                  (std::vector<uint8_t>{255, 0, 0, 255}))
            << scale;
        EXPECT_EQ(texel(0.0f, 0.0f), (std::vector<uint8_t>{0, 0, 0, 0})) << scale;
        // Ten units of art and four of padding: 14 texels at scale 1 and 28 at scale 2.
        EXPECT_EQ(page.width, (10 + 4) * scale);
    }
}

// Pictures are drawn at one texel per unit only, on a page the folder's other art does not share,
// and the movie reads back.
TEST(MovieBuild, PicturesAreDrawnOnceOnAPageOfTheirOwn)
{
    // The fixture's square stays in the folder beside the new picture, so both kinds of art are in
    // one build.
    MovieSource source("pictures");
    source.Write("box/pictures/photo.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20">)"
                                           R"(<rect width="30" height="20" fill="#00f"/></svg>)");
    source.Write("box/box.lua", "movie.symbol(\"Box\", { shapes = { \"square\", \"photo\" } })\n"
                                "movie.root({ width = 64, height = 32 })\n");
    MovieBuildResult result;
    std::string error;
    ASSERT_TRUE(BuildMovie(source.Folder(), result, error)) << error;
    const MovieImage& square = result.data.FindAsset("square")->image;
    const MovieImage& photo = result.data.FindAsset("photo")->image;
    EXPECT_NE(square.page, photo.page);
    EXPECT_NE(result.data.FindAtlasPage(square.page, 2), nullptr);
    // No second scale for a picture, while the square above has one.
    EXPECT_EQ(result.data.FindAtlasPage(photo.page, 2), nullptr);
    const MovieAtlasPage* page = result.data.FindAtlasPage(photo.page, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->width, 30u + 4u);
    EXPECT_EQ(page->height, 20u + 4u);
    // Row 12, column 17 is the centre of the 34 by 24 page: (12 * 34 + 17) * 4 = 1700 is its first
    // byte.
    const size_t middle = (size_t{12} * page->width + 17) * 4;
    EXPECT_EQ(std::vector<uint8_t>(page->texels.begin() + static_cast<long>(middle),
                                   page->texels.begin() + static_cast<long>(middle) + 4),
              (std::vector<uint8_t>{0, 0, 255, 255}));

    // The reader must accept an atlas page that exists at one scale only, which is what this round
    // trip shows.
    const std::vector<uint8_t> bytes = WriteMovieFile(result.data);
    MovieData read;
    EXPECT_TRUE(ReadMovieFile(bytes.data(), bytes.size(), read, error)) << error;
}

// Runs one table of broken sources through BuildMovieFiles. For each, the build must fail with the
// expected text and leave no movie, no listing and no temporary file behind. To cover a new
// mistake, add a row.
TEST(MovieBuild, SourceMistakesNameFileAndLineAndWriteNothing)
{
    // file is relative to the source's root and is overwritten or added with text; expected is a
    // piece of the error message, and what only labels a failed check.
    struct Case
    {
        const char* what;
        const char* file;
        const char* text;
        const char* expected;
    };
    // A file that can be read but holds no font. It is a named string because a row of the table
    // keeps only its c_str() pointer, which must stay valid through the loop.
    const std::string notAFace = std::string("Text: ") + VELLMOOR_SOURCE_DIR + "/README.md\n";
    const Case cases[] = {
        {"syntax error", "box/box.lua", "movie.root({ width = 64, height = 32 })\nfunction (", "box.lua:2:"},
        {"runtime error", "box/box.lua", "\n\nlocal x = nil + 1", "box.lua:3:"},
        {"no root", "box/box.lua", "function Hello() end", "box.lua: the script defines no root"},
        {"no stage size", "box/box.lua", "\nmovie.root({ frames = 2 })",
         "box.lua:2: the root needs a stage width"},
        {"label past the timeline", "box/box.lua",
         "movie.root({ width = 8, height = 8, labels = { A = 3 } })", "box.lua:1: labels map names"},
        {"unknown symbol", "box/box.lua",
         "\nmovie.root({ width = 8, height = 8, children = { { name = \"a\", symbol = \"Nope\" } } })",
         "box.lua:2: child \"a\" uses the unknown symbol \"Nope\""},
        {"unknown art", "box/box.lua",
         "movie.symbol(\"S\", { shapes = { \"nope\" } })\nmovie.root({ width = 8, height = 8 })",
         "box.lua:1: symbol \"S\" draws the unknown art \"nope\""},
        {"symbol twice", "box/box.lua", "movie.symbol(\"S\", {})\nmovie.symbol(\"S\", {})",
         "box.lua:2: symbol \"S\" is defined twice"},
        {"symbol in itself", "box/box.lua",
         "movie.symbol(\"S\", { children = { { name = \"s\", symbol = \"S\" } } })\n"
         "movie.root({ width = 8, height = 8, children = { { name = \"s\", symbol = \"S\" } } })",
         "box.lua:1: symbol \"S\" contains itself"},
        {"endless script", "box/box.lua", "while true do end", "box.lua:1: the script ran too long"},
        // The game's sandbox rules: no files or compiled chunks, a budget no pcall catches.
        {"endless script caught", "box/box.lua", "\nwhile true do pcall(function() while true do end end) end",
         "box.lua:2: the script ran too long"},
        {"file read", "box/box.lua", "loadfile('/etc/passwd')", "global 'loadfile'"},
        {"compiled chunk", "box/box.lua", "load(string.char(27) .. 'LuaT')", "global 'load'"},
        {"compiled source", "box/box.lua", "\x1bLuaT", "binary chunk"},
        {"memory bomb", "box/box.lua", "local t = {} while true do t[#t + 1] = { 1, 2, 3 } end",
         "the script ran too long"},
        {"string past the cap", "box/box.lua", "local s = string.rep('x', 1 << 30)", "the script ran too long"},
        {"broken art", "box/square.svg", "<svg", "square.svg: not an SVG image"},
        {"art without a size", "box/square.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
         "square.svg: needs a width"},
        {"art taller than a page is wide", "box/square.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"2000\"/>", "square.svg: needs a width"},
        {"art as tall as a page", "box/square.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"4096\"/>", "square.svg: needs a width"},
        {"malformed face line", "box/faces.txt", "# faces\nLato Regular /x.ttf\n", "faces.txt:2: expected"},
        {"missing face file", "box/faces.txt", "Lato: /no/such/face.ttf\n",
         "faces.txt: the face \"Lato\" cannot be read"},
        {"a face file that is no face", "box/faces.txt", notAFace.c_str(),
         "README.md): the face is not one TrueType or OpenType face"},
        {"missing level list", "box/box.lua", "\nmovie.levels(\"../lists/none.jsonc\")", "box.lua:2: "},
        {"level list of no levels", "lists/levels.jsonc", "{ \"properties\": { \"maps\": [] } }",
         "is no level list"},
        {"level list of numbers", "lists/levels.jsonc", "{ \"properties\": { \"levels\": [ 3 ] } }",
         "every level is a map path"},
        {"broken map", "maps/a.map", "name: A\nplayers: 9\n", "a.map: "},
        {"level drawn twice", "lists/levels.jsonc",
         "{ \"properties\": { \"levels\": [ \"maps/a.map\", \"maps/a.map\" ] } }",
         "the art \"minimap_A\" is drawn twice"},
        {"art named like a minimap", "box/minimap_A.svg", kSquare, "is also drawn from a level"},
        {"picture named like art", "box/pictures/square.svg", kSquare,
         "another piece of art has the name \"square\""},
    };
    for (const Case& test : cases)
    {
        // A fresh folder for every row, so one mistake cannot leak into the next. The previous
        // row's object is already destroyed, so the shared name does no harm.
        MovieSource source("mistake");
        std::string error;
        // A good build first, so the failed one must also take the earlier output away.
        ASSERT_TRUE(BuildMovieFiles(source.Folder(), source.Data(), source.Data() + "/box.txt", error))
            << error;
        const std::string output = MovieOutputPath(source.Data(), "box");
        // Without this, the later check that the output is gone would also pass if it had never
        // been written.
        ASSERT_TRUE(fs::exists(output));
        source.Write(test.file, test.text);
        // Makes sure the text searched below comes from the failing build.
        error.clear();
        // Not fatal, so one bad row is reported by its name and the remaining rows still run.
        EXPECT_FALSE(BuildMovieFiles(source.Folder(), source.Data(), source.Data() + "/box.txt", error))
            << test.what;
        EXPECT_NE(error.find(test.expected), std::string::npos) << test.what << ": " << error;
        EXPECT_FALSE(fs::exists(output)) << test.what;
        EXPECT_FALSE(fs::exists(source.Data() + "/box.txt")) << test.what;
        // The movie's path with .tmp added must not exist either, so a failed build leaves no
        // partial file.
        EXPECT_FALSE(fs::exists(output + ".tmp")) << test.what;
    }
}

// Builds the English font movie and compares the carried face with the installed file by size, as
// a sign that it was taken whole. The machine needs the Lato font at the path below.
TEST(MovieBuild, FontMovieCarriesTheShippedFaces)
{
    MovieBuildResult result;
    std::string error;
    ASSERT_TRUE(BuildMovie(std::string(VELLMOOR_SOURCE_DIR) + "/content/movies/fonts_en", result, error))
        << error;
    const MovieAsset* face = result.data.FindAsset("Lato Regular");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->kind, kMovieAssetFont);
    EXPECT_EQ(ReadAll("/usr/share/fonts/truetype/lato/Lato-Regular.ttf").size(), face->font.size());
    EXPECT_NE(result.data.FindAsset("Lato Bold"), nullptr);
}

// Counts elements and colours in the SVG text itself, then builds a movie from the same map to
// show that the builder can rasterise the drawing.
TEST(MovieBuild, MinimapShowsLandByHeightAndStartsBySlotColourAndMark)
{
    LevelMapSource map;
    String fault;
    ASSERT_TRUE(map.Parse(kSmallMap, std::strlen(kSmallMap), fault)) << fault.Text();
    const std::string svg = DrawMinimap(map);
    // Draws a second time to show that the same map gives the same text.
    EXPECT_EQ(svg, DrawMinimap(map));
    // Counts every place where the text occurs, searching on from one character past the last hit.
    const auto count = [&](const std::string& what)
    {
        size_t found = 0;
        for (size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1))
        {
            ++found;
        }
        return found;
    };
    // Three land hexes, none for the sea: one layer, three layers, and slot 2's start in its blue
    // with its square mark.
    EXPECT_EQ(count("<polygon"), 3u);
    // One layer takes the first land colour and three layers the third. The start tile has two
    // layers, but its slot colour replaces the land colour.
    EXPECT_EQ(count("fill=\"#5b6a3e\""), 1u);
    EXPECT_EQ(count("fill=\"#728343\""), 1u);
    EXPECT_EQ(count("fill=\"#0072b2\""), 1u);
    // Slot 2's mark is a rect, so it adds to this count and not to the polygons; a start of slot 3
    // or 4 would have raised that count instead.
    EXPECT_EQ(count("<rect"), 2u) << "the sea and the slot's square";
    // The drawing is a picture the tool can draw.
    MovieSource source("minimap");
    // The unchanged fixture reaches kSmallMap through its level list, which is where the art
    // minimap_A comes from.
    MovieBuildResult result;
    std::string error;
    ASSERT_TRUE(BuildMovie(source.Folder(), result, error)) << error;
    const MovieAsset* minimap = result.data.FindAsset("minimap_A");
    ASSERT_NE(minimap, nullptr);
    EXPECT_EQ(minimap->image.width, static_cast<float>(kMinimapWidth));
}
