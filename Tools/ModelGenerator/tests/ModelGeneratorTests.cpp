// The generator's pieces: colour differences, the parameters' errors, the shapes and images it
// makes, and that it makes the same bytes every time.

#include "ModelGenerator/Colour.h"
#include "ModelGenerator/Effects.h"
#include "ModelGenerator/Generator.h"
#include "ModelGenerator/Look.h"
#include "ModelGenerator/NameTable.h"
#include "ModelGenerator/Parameters.h"
#include "ModelGenerator/Textures.h"
#include "Packer/JsonSource.h"

#include <gtest/gtest.h>

// A system header: its own warnings stay out of ours.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The tests read the parameter file that ships rather than a copy, so an edit to it can fail them:
// its colours must pass the vision checks, and the mistakes test looks for exact pieces of its
// text.
const std::string kParameters = std::string(VELLMOOR_SOURCE_DIR) + "/content/models/models.jsonc";

// Uses EXPECT rather than ASSERT because a fatal assertion returns without a value, which
// googletest allows only in functions returning void. After a failed read the caller therefore
// still runs, with whatever was filled in by then.
ModelParameters ShippedParameters()
{
    SourceNode root;
    SourceError error;
    ModelParameters parameters;
    EXPECT_TRUE(ReadJsonSource(kParameters, root, error)) << error.Describe();
    EXPECT_TRUE(ReadModelParameters(kParameters, root, parameters, error)) << error.Describe();
    return parameters;
}

// The same file as raw text, so that a test can spoil one place in it and parse the result itself,
// with every other line and line number as shipped.
std::string ShippedText()
{
    std::string text;
    EXPECT_TRUE(ReadTextFile(kParameters, text));
    return text;
}

// Changes only the first match and works on its own copy, so the caller's text can be used again
// for the next case. If the text to replace is gone from the file, the check fails and names it,
// and the text comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Counts from 1 by adding the newlines before the first match: in "a\nb" the "b" is at 2 with one
// newline before it, so the line is 2. Text that is not found gives the number of the last line,
// since the loop then runs to the end.
int LineOf(const std::string& text, const std::string& what)
{
    const std::size_t at = text.find(what);
    int line = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        line += text[i] == '\n' ? 1 : 0;
    return line;
}
} // namespace

// Pairs from the published CIEDE2000 test data (Sharma, Wu and Dalal), with their differences.
TEST(Colour, Ciede2000MatchesThePublishedPairs)
{
    struct Case
    {
        Lab a;
        Lab b;
        double expected;
    };
    // Each row holds two colours as L, a, b and the difference expected between them. They cover
    // strong blues, a large difference across lightness and hue, pairs close to neutral, and very
    // light and very dark colours.
    const Case cases[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {50.0, 0.0, -2.5}, 4.3065},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Case& c : cases)
    {
        // The expected values have four decimals, so the tolerance is one unit of the last one.
        // The expected value is printed on failure because it tells which row failed.
        EXPECT_NEAR(Ciede2000(c.a, c.b), c.expected, 0.0001) << c.expected;
        // The difference must not depend on which colour comes first; a formula that took its
        // weights from one of the two colours only would fail here.
        EXPECT_NEAR(Ciede2000(c.b, c.a), c.expected, 0.0001) << c.expected;
    }
}

TEST(Colour, SimulatedVisionKeepsGreysAndMovesTheConfusedHues)
{
    // A grey has three equal channels and no hue to confuse, so each simulated vision must give it
    // back almost unchanged. A simulation that tinted greys would shift every other colour too.
    const Rgb grey = RgbFromHex(0x808080);
    for (Vision vision : {Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia})
    {
        const Rgb seen = SimulateVision(grey, vision);
        EXPECT_NEAR(seen.r, grey.r, 0.01);
        EXPECT_NEAR(seen.g, grey.g, 0.01);
        EXPECT_NEAR(seen.b, grey.b, 0.01);
    }
    // Red and green, far apart in normal vision, come close without the red or the green cones.
    const Lab red = LabFromRgb(RgbFromHex(0xCC3333));
    const Lab green = LabFromRgb(RgbFromHex(0x339933));
    // This check gives the next ones their meaning: if the two colours were already close in
    // normal vision, a small simulated difference would prove nothing.
    EXPECT_GT(Ciede2000(red, green), 40.0);
    for (Vision vision : {Vision::Protanopia, Vision::Deuteranopia})
    {
        // The simulation works on RGB, so it comes first and the conversion to Lab second; the
        // difference is then measured on what the player would see.
        const double seen = Ciede2000(LabFromRgb(SimulateVision(RgbFromHex(0xCC3333), vision)),
                                      LabFromRgb(SimulateVision(RgbFromHex(0x339933), vision)));
        EXPECT_LT(seen, 25.0);
    }
}

// The four faction colours and the neutral tile colour stay apart for every player.
TEST(Colour, BoardColoursDifferByAtLeastTwentyInEveryVision)
{
    const std::vector<uint32_t> colours = GetBoardColours(ShippedParameters());
    // Fatal, because with an empty list the loops below would compare nothing and the test would
    // pass.
    ASSERT_EQ(colours.size(), 5u);
    // Indexed by the numeric value of the Vision, so the order here has to follow the enum's;
    // otherwise a failure would be reported under the wrong vision.
    const char* names[] = {"normal", "protanopia", "deuteranopia", "tritanopia"};
    for (Vision vision : {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia, Vision::Tritanopia})
    {
        for (std::size_t i = 0; i < colours.size(); ++i)
        {
            // Starting after i compares each pair once and never a colour with itself, whose
            // difference of 0 would fail. Five colours give 10 pairs, so 40 checks over the four
            // visions.
            for (std::size_t j = i + 1; j < colours.size(); ++j)
            {
                const Lab a = LabFromRgb(SimulateVision(RgbFromHex(colours[i]), vision));
                const Lab b = LabFromRgb(SimulateVision(RgbFromHex(colours[j]), vision));
                EXPECT_GE(Ciede2000(a, b), 20.0)
                    << names[static_cast<int>(vision)] << ": colours " << i << " and " << j;
            }
        }
    }
}

// Each case spoils one place in the shipped text, which stays valid JSON, so the parser must
// accept it and the parameter reader must refuse it. The whole message is compared, so a change of
// wording in the reader needs the same change here.
TEST(Parameters, AMistakeNamesItsFileLineAndWhat)
{
    const std::string shipped = ShippedText();
    struct Case
    {
        const char* from;
        const char* to;
        // Usually the same as the replacement, but only the added key in the "bevel" case. LineOf
        // takes the first match, so this text must not also stand on an earlier line.
        const char* where; // text on the line the error names
        const char* what;
    };
    // In turn: a colour without its "#", a word outside the allowed set, a number below its range,
    // an unknown key, a faction out of order, a fraction where a whole number is due, and a folder
    // without its closing slash. The faction case works only while the empire stands before the
    // cartel in the file, as the first "cartel" found must be the changed one.
    const Case cases[] = {
        {"\"colour\": \"#E54902\"", "\"colour\": \"E54902\"", "\"colour\": \"E54902\"",
         "\"colour\" is a colour \"#RRGGBB\""},
        {"\"silhouette\": \"tower\"", "\"silhouette\": \"dome\"", "\"silhouette\": \"dome\"",
         "\"silhouette\" is one of round, tower, hull, block"},
        {"\"band\": 6", "\"band\": 0", "\"band\": 0", "\"band\" is a number from 0.5 to 20"},
        {"\"rim\": 1.6", "\"rim\": 1.6, \"bevel\": 2", "\"bevel\"", "unknown key \"bevel\""},
        {"\"name\": \"empire\"", "\"name\": \"cartel\"", "\"name\": \"cartel\"", "\"name\" is \"empire\" here (the factions in faction order)"},
        {"\"trails\": 2", "\"trails\": 2.5", "\"trails\": 2.5", "\"trails\" is a whole number"},
        {"\"folder\": \"Graphics/Textures/Cartel/\"", "\"folder\": \"Graphics/Textures/Cartel\"",
         "\"folder\": \"Graphics/Textures/Cartel\"", "\"folder\" ends with \"/\""},
    };
    for (const Case& c : cases)
    {
        const std::string text = Replace(shipped, c.from, c.to);
        SourceNode root;
        SourceError error;
        // Fatal, so a replacement that breaks the JSON itself is not mistaken for the reader's
        // refusal.
        ASSERT_TRUE(ParseJsonSource("models.jsonc", text, root, error)) << error.Describe();
        ModelParameters parameters;
        EXPECT_FALSE(ReadModelParameters("models.jsonc", root, parameters, error)) << c.to;
        // The expected text is built as file, line and message. The line is counted in the changed
        // text, so the shipped file can gain or lose lines without an edit here.
        EXPECT_EQ(error.Describe(), "models.jsonc:" + std::to_string(LineOf(text, c.where)) + ": " + c.what);
    }
    // Only three factions.
    SourceNode root;
    SourceError error;
    ModelParameters parameters;
    ASSERT_TRUE(ParseJsonSource("m.jsonc", "{\"factions\": [{}, {}, {}],\n \"neutral\": {}, \"tile\": {}, \"scale\": {}}", root, error));
    EXPECT_FALSE(ReadModelParameters("m.jsonc", root, parameters, error));
    EXPECT_EQ(error.Describe(), "m.jsonc:1: \"factions\" lists the four factions in faction order");
}

// Runs the whole generator twice into separate results and compares every path with its bytes,
// then the manifests written for the same folder. Anything that differs from one run to the next,
// such as an unseeded random number or an order taken from addresses, would show up as a
// difference.
TEST(Generator, TheSameParametersGiveTheSameBytes)
{
    const ModelParameters parameters = ShippedParameters();
    GeneratedContent first;
    GeneratedContent second;
    GenerateContent(parameters, first);
    GenerateContent(parameters, second);
    EXPECT_EQ(first.files, second.files);
    EXPECT_EQ(WriteManifest(first, "/a/"), WriteManifest(second, "/a/"));
    // Every written source is one the packer can read.
    for (const auto& [path, bytes] : first.files)
    {
        // The last ".json" is the path's ending only if it starts five characters before the end:
        // in "a.json", six characters long, it is found at 1. Files with another ending are not
        // JSON sources and are passed over.
        if (path.rfind(".json") != path.size() - 5)
            continue;
        SourceNode root;
        SourceError error;
        EXPECT_TRUE(ParseJsonSource(path, bytes, root, error)) << error.Describe();
    }
    SourceNode manifest;
    SourceError error;
    // The manifest is text returned by WriteManifest, so it is parsed here on its own, after the
    // generated files.
    EXPECT_TRUE(ParseJsonSource("manifest.json", WriteManifest(first, "/a/"), manifest, error)) << error.Describe();
}

// The tile: a hexagonal prism 27 across the flats along z, corners along x, its top at the root
// and its sides reaching the depth below it.
TEST(Generator, TileMeshIsTheBoardsHexagon)
{
    GeneratedContent content;
    GenerateContent(ShippedParameters(), content);
    // One plain tile and one cracked tile go through the same checks, so cracks may not change the
    // outer size or turn the sides and the rim.
    for (const char* name : {"geometry/neutral_tile_mesh.json", "geometry/cartel_tile_cracked_mesh.json"})
    {
        // Checked before the lookup below, because operator[] on a map adds an empty entry for a
        // missing key, and the failure would then look like a parse error.
        ASSERT_EQ(content.files.count(name), 1u) << name;
        SourceNode root;
        SourceError error;
        ASSERT_TRUE(ParseJsonSource(name, content.files[name], root, error));
        // The bounds start far outside any tile and the wrong way round, so the first vertex
        // replaces both.
        double low[3] = {1e9, 1e9, 1e9};
        double high[3] = {-1e9, -1e9, -1e9};
        for (const SourceNode& vertex : root.Find("vertices")->elements)
        {
            for (int i = 0; i < 3; ++i)
            {
                float v = 0.0f;
                // The first three numbers of a vertex are its position x, y and z.
                ASSERT_TRUE(ReadFloat(vertex.elements[static_cast<std::size_t>(i)], v));
                low[i] = std::min(low[i], static_cast<double>(v));
                high[i] = std::max(high[i], static_cast<double>(v));
            }
        }
        // 13.5 is half of the 27 across the flats. A corner lies further out by 1 / cos 30°, so
        // 13.5 / 0.8660 = 15.588 along x, while the flats reach exactly 13.5 along z.
        EXPECT_NEAR(high[0], 13.5 / std::cos(3.14159265358979 / 6.0), 0.001) << name;
        EXPECT_NEAR(low[0], -13.5 / std::cos(3.14159265358979 / 6.0), 0.001) << name;
        EXPECT_NEAR(high[2], 13.5, 0.001) << name;
        EXPECT_NEAR(low[2], -13.5, 0.001) << name;
        // The top is only bounded from above: the surface may rise up to 0.5 over the root, while
        // the bottom below must reach the full depth of 36.
        EXPECT_LE(high[1], 0.5) << name;
        EXPECT_NEAR(low[1], -36.0, 0.001) << name;
        // The sides face outwards and the rim faces up.
        for (const SourceNode& vertex : root.Find("vertices")->elements)
        {
            // The first six numbers of a vertex: position in 0 to 2, normal in 3 to 5.
            float v[6] = {};
            for (int i = 0; i < 6; ++i)
                ReadFloat(vertex.elements[static_cast<std::size_t>(i)], v[i]);
            // A normal whose upward or downward part is under 0.5 leans more sideways than up, so
            // the vertex counts as part of a side.
            if (std::fabs(v[4]) < 0.5f)
            {
                // The tile's axis runs through x = z = 0, so a position's x and z also point
                // outwards from the centre, and an outward normal has a positive product with
                // them. At x 0, z 13.5 a normal of (0, 0, 1) gives 13.5; turned inwards it gives
                // -13.5.
                EXPECT_GT(v[0] * v[3] + v[2] * v[5], 0.0f) << name << " side at " << v[0] << "," << v[1] << "," << v[2];
            }
            else if (v[1] > -0.01f && std::hypot(v[0], v[2]) > 14.5f)
            {
                // The rim is taken as vertices at the top height more than 14.5 from the axis.
                // That is beyond the middle of a flat, at 13.5, and short of a corner, at 15.588,
                // so the check meets the areas around the corners. Vertices further in are left
                // out, as are those just judged as sides.
                EXPECT_GT(v[4], 0.0f) << name << " rim at " << v[0] << "," << v[2];
            }
        }
    }
}

// Every triangle is wound clockwise seen from the side its normal points to (its right-handed cross
// product points against the normal), as the left-handed renderer keeps the faces players see.
TEST(Generator, TrianglesAreWoundAsTheirNormalsPoint)
{
    GeneratedContent content;
    GenerateContent(ShippedParameters(), content);
    // Counts the meshes looked at, so that an empty geometry list fails at the end instead of
    // passing without a single triangle checked.
    int meshes = 0;
    for (const std::string& path : content.geometry)
    {
        SourceNode root;
        SourceError error;
        ASSERT_TRUE(ParseJsonSource(path, content.files[path], root, error));
        const std::vector<SourceNode>& vertices = root.Find("vertices")->elements;
        // Reads one number of one vertex: members 0 to 2 are the position, 3 to 5 the normal. It
        // returns a double so that the products below lose less precision.
        auto at = [&vertices](uint64_t index, int member)
        {
            float f = 0.0f;
            ReadFloat(vertices[static_cast<std::size_t>(index)].elements[static_cast<std::size_t>(member)], f);
            return static_cast<double>(f);
        };
        // Only the first index list of each mesh is walked; three indices in a row make a
        // triangle.
        const std::vector<SourceNode>& list = root.Find("lists")->elements[0].elements;
        int wrong = 0;
        // Testing t + 2 against the size, rather than t against the size less 2, also holds for a
        // list shorter than two, where the unsigned subtraction would wrap round to a huge number.
        for (std::size_t t = 0; t + 2 < list.size(); t += 3)
        {
            // A parsed number has an unsigned and a signed field. Adding them gives the index
            // whichever one holds it, as long as the other is 0.
            const uint64_t a = list[t].unsignedValue + static_cast<uint64_t>(list[t].integerValue);
            const uint64_t b = list[t + 1].unsignedValue + static_cast<uint64_t>(list[t + 1].integerValue);
            const uint64_t c = list[t + 2].unsignedValue + static_cast<uint64_t>(list[t + 2].integerValue);
            double u[3];
            double w[3];
            for (int i = 0; i < 3; ++i)
            {
                u[i] = at(b, i) - at(a, i);
                w[i] = at(c, i) - at(a, i);
            }
            // The cross product of the edges from a to b and from a to c. With a at the origin, b
            // at (1, 0, 0) and c at (0, 0, 1) it is (0, -1, 0); for a normal of (0, 1, 0) the
            // product below is -1, which is right. Swapping b and c gives +1, which is wrong.
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double dot = n[0] * at(a, 3) + n[1] * at(a, 4) + n[2] * at(a, 5);
            // Only a clearly positive product counts as wrong, so a triangle without area, whose
            // cross product is zero, passes. The normal is taken from the first corner alone.
            wrong += dot > 0.0 ? 1 : 0;
        }
        // One check per mesh, giving the number of wrong triangles, keeps the output readable when
        // a whole mesh is turned.
        EXPECT_EQ(wrong, 0) << path;
        ++meshes;
    }
    EXPECT_GT(meshes, 0);
}

TEST(Textures, Palette444CellHoldsItsTwelveBitColour)
{
    const std::string png = EncodePng(Palette444Image());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for four channels whatever the PNG holds, so the offsets below can
    // count on 4 bytes a pixel. stb_image owns the way this memory is allocated, so it is released
    // with stbi_image_free.
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                  static_cast<int>(png.size()), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 64);
    struct Case
    {
        int x;
        int y;
        unsigned char r, g, b;
    };
    // (5, 3): 3 × 64 + 5 = 197 = 0x0C5; (63, 63): 0xFFF; (0, 16): 1024 = 0x400; (17, 40): 2577 = 0xA11.
    const Case cases[] = {{5, 3, 0, 204, 85}, {63, 63, 255, 255, 255}, {0, 16, 68, 0, 0}, {17, 40, 170, 17, 17}};
    for (const Case& c : cases)
    {
        // Pixels lie row by row from the top, 4 bytes each: cell (5, 3) is pixel 197 and starts at
        // byte 788.
        const unsigned char* p = pixels + (c.y * 64 + c.x) * 4;
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
        EXPECT_EQ(p[3], 255);
    }
    stbi_image_free(pixels);
}

// Covers the expansion of placeholders, values that contain braces themselves, and the reader's
// messages, each on a small table written here.
TEST(NameTable, EntriesExpandOverTheirSetsAndMistakesNameTheLine)
{
    SourceNode root;
    SourceError error;
    ASSERT_TRUE(ParseJsonSource("names.jsonc",
                                "{\"sets\": {\"f\": [\"a\", \"b\"], \"t\": [\"\", \"_snow\"]},\n"
                                " \"names\": [{\"kind\": \"texture\", \"name\": \"x/{f}{t}.tga\"},\n"
                                "  {\"kind\": \"node\", \"scene\": \"{f}_tile\", \"name\": \"n\", \"node\": \"any\", "
                                "\"later\": true}]}",
                                root, error));
    std::vector<NameEntry> entries;
    ASSERT_TRUE(ReadNameTable("names.jsonc", root, entries, error)) << error.Describe();
    // The texture name uses two sets of two values and makes four entries; the node uses one set
    // and makes two. Fatal, because the entries are read by index below.
    ASSERT_EQ(entries.size(), 6u);
    // The last placeholder in the name changes fastest: both values of "t" come for "a" before "b"
    // begins.
    EXPECT_EQ(entries[0].name, "x/a.tga");
    EXPECT_EQ(entries[1].name, "x/a_snow.tga");
    EXPECT_EQ(entries[2].name, "x/b.tga");
    EXPECT_EQ(entries[3].name, "x/b_snow.tga");
    EXPECT_EQ(entries[5].scene, "b_tile");
    EXPECT_TRUE(entries[5].later);
    EXPECT_EQ(entries[5].line, 3);

    // A value is filled in as text: braces in it are not expanded again (a table whose values name
    // other sets must not multiply a name's length set by set).
    SourceNode nested;
    ASSERT_TRUE(ParseJsonSource("names.jsonc",
                                "{\"sets\": {\"a\": [\"{b}{b}\"], \"b\": [\"xy\"]},\n"
                                " \"names\": [{\"kind\": \"texture\", \"name\": \"{a}-{b}\"}]}",
                                nested, error));
    std::vector<NameEntry> filled;
    ASSERT_TRUE(ReadNameTable("names.jsonc", nested, filled, error)) << error.Describe();
    ASSERT_EQ(filled.size(), 1u);
    // Expanding the filled-in text a second time would give "xyxy-xy".
    EXPECT_EQ(filled[0].name, "{b}{b}-xy");

    const char* mistakes[][2] = {
        {"{\"sets\": {}, \"names\": [\n{\"kind\": \"texture\", \"name\": \"{g}\"}]}",
         "names.jsonc:2: \"{g}\" names no set \"g\""},
        {"{\"sets\": {}, \"names\": [\n{\"kind\": \"node\", \"name\": \"a\"}]}",
         "names.jsonc:2: an entry needs a known \"kind\", a \"name\" and the place its kind is found in"},
        {"{\"sets\": {}, \"names\": [\n{\"kind\": \"sound\", \"name\": \"a\"}]}",
         "names.jsonc:2: an entry needs a known \"kind\", a \"name\" and the place its kind is found in"},
        {"{\"sets\": {\"f\": []}, \"names\": []}", "names.jsonc:1: a set is a non-empty list of strings"},
        {"{\"sets\": {}, \"names\": [{\"kind\": \"material\", \"group\": \"g\", \"name\": \"m\",\n\"maps\": [\"diffuse\", 1]}]}",
         "names.jsonc:2: a map is \"diffuse\", \"specular\" or \"self_illumination\""},
    };
    for (const auto& mistake : mistakes)
    {
        SourceNode table;
        ASSERT_TRUE(ParseJsonSource("names.jsonc", mistake[0], table, error));
        std::vector<NameEntry> read;
        EXPECT_FALSE(ReadNameTable("names.jsonc", table, read, error));
        EXPECT_EQ(error.Describe(), mistake[1]);
    }
}

// Effect designs: a name with {faction} is made once per faction, in the table's order; a mistake
// names its file and line.
TEST(EffectDesigns, FactionEffectsExpandAndMistakesNameTheLine)
{
    const std::string head = "{\"factions\": {\"Red\": \"#FF0000\", \"Blue\": \"#0000FF\"}, \"tint\": \"#FFFFFF\",\n"
                             " \"sample_interval\": 0.02,\n";
    const std::string spark = "\"spark\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\"}";
    SourceNode root;
    SourceError error;
    ASSERT_TRUE(ParseJsonSource("effects.jsonc",
                                head + " \"designs\": {" + spark + "},\n \"effects\": [{\"name\": \"Hit_{faction}\", "
                                       "\"emitters\": [\"spark\"]}, {\"name\": \"Rain\", \"group\": \"Sky\", "
                                       "\"emitters\": [{\"design\": \"spark\", \"scale\": 2}]}]}",
                                root, error));
    EffectDesigns designs;
    ASSERT_TRUE(ReadEffectDesigns("effects.jsonc", root, designs, error)) << error.Describe();
    // Pairs of effect name and group. An effect without a group gets its own name as the group,
    // expanded as well, while "Rain" keeps the group it gives. Red before Blue shows that the
    // factions are not sorted by name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Hit_Red", "Hit_Red"}, {"Hit_Blue", "Hit_Blue"}, {"Rain", "Sky"}};
    EXPECT_EQ(ListEffects(designs), expected);

    const std::string loops = "\"spark\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\", "
                              "\"children\": [\"tail\"]},\n\"tail\": {\"texture\": "
                              "\"Graphics/Textures/Effects/particle_soft.tga\", \"loop\": true}";
    const std::string effect = "\"effects\": [{\"name\": \"A\", \"emitters\": [\"spark\"]}]}";
    std::string fan;
    // Builds designs "a", "b" and "c", each with eight children of the next letter, ending at a
    // plain "d". Written out, "a" makes 1 + 8 + 64 + 512 = 585 emitters from only four designs, so
    // the limit must count the expanded tree and not the designs.
    for (char level = 'a'; level <= 'c'; ++level)
    {
        fan += std::string("\"") + level + "\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\", \"children\": [";
        for (int i = 0; i < 8; ++i)
            fan += std::string(i == 0 ? "\"" : ", \"") + static_cast<char>(level + 1) + "\"";
        fan += "]}, ";
    }
    fan += "\"d\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\"}";
    const std::pair<std::string, std::string> mistakes[] = {
        {head + " \"designs\": {" + loops + "},\n" + effect,
         "effects.jsonc:4: design \"tail\" is a child of \"spark\" and may not loop"},
        {head + " \"designs\": {\"spark\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\",\n"
                "\"blend\": 0, \"low_resolution\": true}},\n" + effect,
         "effects.jsonc:3: design \"spark\" is drawn at low resolution, which takes blend 1 or 3 only"},
        {head + " \"designs\": {\"spark\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\",\n"
                "\"alpha_over_life\": [[0, 1], [0, 0]]}},\n" + effect,
         "effects.jsonc:4: \"alpha_over_life\": times start at 0 and rise, up to 1"},
        {head + " \"designs\": {" + spark + "},\n\"effects\": [{\"name\": \"A\", \"emitters\": [\"smoke\"]}]}",
         "effects.jsonc:4: no design \"smoke\""},
        {head + " \"designs\": {" + spark + "},\n\"effects\": [{\"name\": \"A\", \"emitters\": [\"spark\"]},\n"
                "{\"name\": \"A\", \"emitters\": [\"spark\"]}]}",
         "effects.jsonc:4: effect \"A\" of group \"A\" is made twice"},
        {head + " \"designs\": {\"spark\": {\"texture\": \"spark.png\"}},\n" + effect,
         "effects.jsonc:3: \"texture\" is one of the generated sprites (particle_soft, particle_chip, particle_leaf)"},
        // Children are written out under every parent: eight of eight of eight would make 585 emitters.
        {head + " \"designs\": {" + fan + "},\n" + effect,
         "effects.jsonc:3: design \"a\" makes more than 64 emitters with its children"},
        {head + " \"designs\": {" + spark + "},\n\"effects\": [{\"name\": \"Rain\", \"group\": \"Sky_{faction}\", "
                "\"emitters\": [\"spark\"]}]}",
         "effects.jsonc:4: \"group\" holds {faction} only where the effect's name does"},
        // The records are written as JSON text: a quote in a name would break them past the source.
        {head + " \"designs\": {" + spark + "},\n\"effects\": [{\"name\": \"A\\\"B\", \"emitters\": [\"spark\"]}]}",
         "effects.jsonc:4: a name is not empty and holds no quote, backslash or control character"},
    };
    for (const auto& [text, message] : mistakes)
    {
        SourceNode bad;
        // The text must be valid JSON, the name with an escaped quote included, so that the
        // refusal comes from the effects reader and not from the parser.
        ASSERT_TRUE(ParseJsonSource("effects.jsonc", text, bad, error)) << text;
        EXPECT_FALSE(ReadEffectDesigns("effects.jsonc", bad, designs, error)) << text;
        EXPECT_EQ(error.Describe(), message);
    }
}

// The look's mistakes name their line: a key time that turns back, a light without its intensity, a
// theme missing a curve, plants naming no configuration.
TEST(WorldLook, MistakesNameTheLine)
{
    const std::string curves = "\"bloom\": [[0, 1]], \"bright_pass\": [[0, 1]], \"noise\": [[0, 0]],\n"
                               "\"soft_light_1\": [[0, \"#FFFFFF\"]], \"soft_light_2\": [[0, \"#FFFFFF\"]],\n"
                               "\"sun\": [[0, \"#FFFFFF\", 1]], \"fill\": [[0, \"#FFFFFF\", 1]], "
                               "\"ambient\": [[0, \"#FFFFFF\", 1]],\n\"fog\": [[0, \"#FFFFFF\"]], "
                               "\"cloud\": [[0, \"#FFFFFF\", 1]], \"glow\": [[0, 0]]";
    auto look = [](const std::string& theme, const std::string& plants)
    {
        return "{\"sample_interval\": 0.01, \"camera\": {\"curve_width\": 1, \"curve_depth\": 1},\n"
               "\"themes\": {\"\": {" + theme + "}},\n\"vegetation\": {\"grove\": [[\"tree01\", 1, 1, 1]]},\n"
               "\"plants\": {\"\": {" + plants + "}}}";
    };
    SourceNode root;
    SourceError error;
    WorldLook parsed;
    ASSERT_TRUE(ParseJsonSource("look.jsonc", look(curves, "\"spot\": \"grove\""), root, error));
    // The unspoiled document must be accepted first; otherwise the cases below could be refused
    // for something other than their own mistake.
    ASSERT_TRUE(ReadWorldLook("look.jsonc", root, parsed, error)) << error.Describe();
    EXPECT_EQ(parsed.plants[""]["spot"], "grove");

    std::string turnsBack = curves;
    // 8 is the length of the replaced text, and the first match is the "bloom" curve. Its new
    // times go 0, 0.5, 0.4, so the last one turns back.
    turnsBack.replace(turnsBack.find("[[0, 1]]"), 8, "[[0, 1], [0.5, 2], [0.4, 1]]");
    std::string noIntensity = curves;
    // 19 is the length of the replaced text. The first curve with a colour and a number is "sun",
    // as the soft lights before it have no number, so that is the curve the message names.
    noIntensity.replace(noIntensity.find("[[0, \"#FFFFFF\", 1]]"), 19, "[[0, \"#FFFFFF\"]]");
    // The theme with "bloom" alone is reported for "bright_pass", the next curve it lacks. In the
    // last case the four backslashes become two in the JSON and a single one in the parsed name,
    // which is what the reader refuses.
    const std::pair<std::string, std::string> mistakes[] = {
        {look(turnsBack, "\"spot\": \"grove\""), "look.jsonc:2: \"bloom\": times start at 0 and rise"},
        {look(noIntensity, "\"spot\": \"grove\""), "look.jsonc:4: \"sun\" keys are [time, \"#RRGGBB\", number]"},
        {look("\"bloom\": [[0, 1]]", "\"spot\": \"grove\""), "look.jsonc:2: theme \"\" has no \"bright_pass\""},
        {look(curves, "\"spot\": \"forest\""), "look.jsonc:7: \"spot\" names no configuration"},
        {look(curves, "\"sp\\\\ot\": \"grove\""), "look.jsonc:7: a name holds no quote, backslash or control character"},
    };
    for (const auto& [text, message] : mistakes)
    {
        SourceNode bad;
        ASSERT_TRUE(ParseJsonSource("look.jsonc", text, bad, error)) << text;
        EXPECT_FALSE(ReadWorldLook("look.jsonc", bad, parsed, error)) << text;
        EXPECT_EQ(error.Describe(), message);
    }
}

// Each curve record is written before the record that names it, in the order of the fields that name
// them, whichever compiler built the generator: GCC once wrote a colour's channels alpha first, so
// its content differed from clang's.
TEST(CurveRecords, FollowTheirFieldsOrder)
{
    SourceNode root;
    SourceError error;
    ASSERT_TRUE(ParseJsonSource("effects.jsonc",
                                "{\"factions\": {\"Red\": \"#FF0000\"}, \"tint\": \"#FFFFFF\", \"sample_interval\": 0.02,\n"
                                "\"designs\": {\"spark\": {\"texture\": \"Graphics/Textures/Effects/particle_soft.tga\"}},\n"
                                "\"effects\": [{\"name\": \"Hit\", \"emitters\": [\"spark\"]}]}",
                                root, error));
    EffectDesigns designs;
    ASSERT_TRUE(ReadEffectDesigns("effects.jsonc", root, designs, error)) << error.Describe();
    GeneratedContent content;
    GenerateEffects(designs, content);
    // Fatal, because the next line takes the first record file by index.
    ASSERT_EQ(content.records.size(), 1u);
    // A copy of the text, taken before the look is generated into the same content; the cases
    // below refer to this string and not to the content's own.
    const std::string effects = content.files[content.records[0]];

    ASSERT_TRUE(ParseJsonSource("look.jsonc",
                                "{\"sample_interval\": 0.01, \"camera\": {\"curve_width\": 1, \"curve_depth\": 1},\n"
                                "\"themes\": {\"\": {\"bloom\": [[0, 1]], \"bright_pass\": [[0, 1]], \"noise\": [[0, 0]],\n"
                                "\"soft_light_1\": [[0, \"#FFFFFF\"]], \"soft_light_2\": [[0, \"#FFFFFF\"]],\n"
                                "\"sun\": [[0, \"#FFFFFF\", 1]], \"fill\": [[0, \"#FFFFFF\", 1]], \"ambient\": [[0, \"#FFFFFF\", 1]],\n"
                                "\"fog\": [[0, \"#FFFFFF\"]], \"cloud\": [[0, \"#FFFFFF\", 1]], \"glow\": [[0, 0]]}},\n"
                                "\"vegetation\": {\"grove\": [[\"tree01\", 1, 1, 1]]}, \"plants\": {\"\": {\"spot\": \"grove\"}}}",
                                root, error));
    WorldLook look;
    ASSERT_TRUE(ReadWorldLook("look.jsonc", root, look, error)) << error.Describe();
    GenerateWorldLook(look, content);
    const std::string looks = content.files["records/look.json"];

    // The start shared by the records of the effect's only emitter. The emitter's own record has
    // the same name without the last dot, and must come after its curves.
    const std::string hit = "Hit.1.spark.";
    const std::string sky = "PostProcessSettings.";
    // Each row lists names that must follow one another in the text, parts before the whole: red,
    // green, blue and alpha, then the colour that uses them. Other records may stand between them,
    // and the order of one row against another is not checked. The text is held by reference, so
    // both strings have to outlive the array.
    const struct
    {
        const std::string& text;
        std::vector<std::string> names;
    } cases[] = {
        {effects, {hit + "colour_over_life.red", hit + "colour_over_life.green", hit + "colour_over_life.blue",
                   hit + "colour_over_life.alpha", hit + "colour_over_life"}},
        {effects, {hit + "position.x.value", hit + "position.x.variation", hit + "position.x", hit + "position.y",
                   hit + "position.z", hit + "position", hit + "direction.yaw", hit + "direction.pitch"}},
        {effects, {hit + "colour.red", hit + "colour.green", hit + "colour.blue", hit + "colour.alpha", hit + "colour",
                   hit + "rate.value", hit + "rate.variation", hit + "rate"}},
        {effects, {hit + "spread", hit + "size", hit + "rotation", hit + "spin", hit + "speed", hit + "life",
                   hit + "spin_over_life", hit + "size_over_life", hit + "speed_over_life", "Hit.1.spark"}},
        {looks, {sky + "bloom", sky + "bright_pass", sky + "noise", sky + "soft_light_1.red", sky + "soft_light_1.green",
                 sky + "soft_light_1.blue", sky + "soft_light_1.alpha", sky + "soft_light_1", sky + "soft_light_2"}},
        {looks, {sky + "sun.intensity", sky + "sun.colour.red", sky + "sun.colour.alpha", sky + "sun.colour", sky + "sun",
                 sky + "fill", sky + "ambient", sky + "fog", sky + "cloud", sky + "glow", "PostProcessSettings"}},
    };
    for (const auto& c : cases)
    {
        std::size_t last = 0;
        for (const std::string& name : c.names)
        {
            // The closing quote is part of the search, so "colour" does not match
            // "colour_over_life", and the "name" key keeps out places where another record merely
            // refers to this one. The single space after the colon has to match how the generator
            // writes its JSON.
            const std::size_t at = c.text.find("\"name\": \"" + name + "\"");
            // Must come before the comparison: npos is the largest value there is, so a missing
            // record would otherwise count as written in order.
            ASSERT_NE(at, std::string::npos) << name;
            EXPECT_GT(at, last) << name << " is written out of its order";
            last = at;
        }
    }
}
