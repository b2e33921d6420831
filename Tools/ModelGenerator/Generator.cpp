/*
 * Turns the model parameters into textures, meshes, scenes and clips held in memory, then lists
 * the results as a packer manifest. GenerateContent drives the work: one Builder is handed to
 * every building step, and the meshes' colours gather in its tile and scenery palettes. Those
 * palettes become images after the meshes, since a colour added later would be absent from them.
 * The helpers at the top blend colours and turn scene nodes into JSON text. WriteManifest names
 * just what the content holds when it is called, so it belongs after everything has been added.
 */
#include "ModelGenerator/Generator.h"

#include "ModelGenerator/Clips.h"
#include "ModelGenerator/GeneratorParts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace GeneratorDetail
{
// Fills the top byte of a 0xAARRGGBB colour; the blending helpers below work on the lower three
// bytes alone.
uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

// Blends each 8-bit channel on its own, from a at t = 0 to b at t = 1. White mixed with black at
// 0.15 gives 255 * 0.85 = 216.75, rounded to 217, so 0xD9D9D9. A t outside 0..1 could push a
// channel out of its byte and into its neighbour. The top byte of both inputs is dropped, so a
// caller that needs it must put it back.
uint32_t Mix(uint32_t a, uint32_t b, double t)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const double x = ((a >> shift) & 0xFF) * (1.0 - t) + ((b >> shift) & 0xFF) * t;
        result |= static_cast<uint32_t>(std::lround(x)) << shift;
    }
    return result;
}

Node Transform(const std::string& name, Vec3 at, double yaw)
{
    Node node;
    node.name = name;
    node.translation = at;
    // WriteNode leaves the translation out for an unmoved node, so one non-zero coordinate is
    // enough to have it written.
    node.moved = at.x != 0.0 || at.y != 0.0 || at.z != 0.0;
    node.yaw = yaw;
    return node;
}

// The geometry and material are tied by name alone: both must match what is added to the Builder
// for the same scene.
Node MeshNode(const std::string& name, const std::string& geometry, const std::string& material)
{
    Node node;
    node.kind = "mesh";
    node.name = name;
    node.geometry = geometry;
    node.materials = {material};
    return node;
}

// Appends one node and, by recursion, its subtree. No newline follows the closing brace, because
// the parent adds the comma or line end that suits the child's place in the list. Names go in
// without escaping, so a quote or backslash in one would break the JSON.
void WriteNode(const Node& node, int depth, std::string& out)
{
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + "{\"kind\": \"" + node.kind + "\", \"name\": \"" + node.name + "\"";
    if (node.moved)
    {
        out += ", \"translation\": [" + FormatNumber(node.translation.x) + ", " + FormatNumber(node.translation.y) +
               ", " + FormatNumber(node.translation.z) + "]";
    }
    if (node.yaw != 0.0)
    {
        // The yaw, in radians, becomes a quaternion (x, y, z, w) about the y axis, hence the half
        // angles: a yaw of pi gives a y of 1 and a w of about 0.
        out += ", \"rotation\": [0, " + FormatNumber(std::sin(node.yaw / 2.0)) + ", 0, " +
               FormatNumber(std::cos(node.yaw / 2.0)) + "]";
    }
    if (node.kind == "mesh")
    {
        out += ", \"geometry\": \"" + node.geometry + "\", \"materials\": [";
        for (std::size_t i = 0; i < node.materials.size(); ++i)
            out += (i == 0 ? "\"" : ", \"") + node.materials[i] + "\"";
        out += "]";
    }
    // Extra text is pasted in as it stands between two fields, so it must bring its own leading
    // comma.
    out += node.extra;
    if (!node.children.empty())
    {
        out += ", \"children\": [\n";
        for (std::size_t i = 0; i < node.children.size(); ++i)
        {
            WriteNode(node.children[i], depth + 1, out);
            out += i + 1 < node.children.size() ? ",\n" : "\n";
        }
        out += indent + "]";
    }
    out += "}";
}
} // namespace GeneratorDetail

using namespace GeneratorDetail;

namespace
{
// ---- textures ---------------------------------------------------------------------------------

uint32_t Grey(uint32_t rgb, double amount)
{
    // Weighs the channels by how bright the eye finds them, then darkens by a fifth: white becomes
    // 204 (0xCC) before the blend, so a fully greyed colour is also dimmer than its source.
    const double y = 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
    const auto g = static_cast<uint32_t>(std::lround(y * 0.8));
    return Mix(rgb, g << 16 | g << 8 | g, amount);
}

// Meshes refer to colours by cell index, so factions can share one layout and differ only in the
// cells' contents. A cell not set here stays mid grey.
std::array<uint32_t, 64> FactionPalette(const ModelParameters& p, const FactionStyle& f)
{
    std::array<uint32_t, 64> cells{};
    cells.fill(0x808080);
    cells[kCellFaction] = f.colour;
    cells[kCellFactionDark] = f.dark;
    cells[kCellWall] = f.wall;
    cells[kCellRoof] = f.roof;
    cells[kCellMetal] = p.metal;
    cells[kCellWood] = p.wood;
    cells[kCellWindow] = 0x2A3340;
    cells[kCellStone] = p.rock;
    cells[kCellSkin] = 0xD9A77E;
    cells[kCellTrim] = 0xEDE6D6;
    cells[kCellLamp] = 0x3A3A30;
    return cells;
}

void BuildTextures(Builder& b)
{
    const ModelParameters& p = b.P();
    // The order matters: index 5, the carrier, is singled out in the loop below.
    const char* kinds[6] = {"cannon", "barrack", "cannonbarrack", "harvester", "walker", "taxi"};
    std::array<uint32_t, 64> dark{};
    b.AddTexture("Graphics/Textures/World/emissive_off.tga", PaletteImage(dark));
    std::array<uint32_t, 64> shine{};
    shine.fill(0x303030);
    shine[kCellMetal] = 0xC0C0C0;
    shine[kCellWindow] = 0xFFFFFF;
    b.AddTexture("Graphics/Textures/World/building_specular.tga", PaletteImage(shine));
    for (const FactionStyle& f : p.factions)
    {
        const std::array<uint32_t, 64> cells = FactionPalette(p, f);
        b.AddTexture(f.folder + f.name + "_diffuse.tga", PaletteImage(cells));
        for (int k = 0; k < 6; ++k)
        {
            // Night: windows and lamps lit, the faction colour faintly on the carrier's hull.
            std::array<uint32_t, 64> glow{};
            // The glow starts all black, so only the cells set here give off light.
            glow[kCellWindow] = p.window;
            glow[kCellLamp] = Mix(p.window, 0xFFFFFF, 0.3);
            // A mix of 0.7 towards black keeps 30 percent of the faction colour.
            if (k == 5)
                glow[kCellFaction] = Mix(f.colour, 0x000000, 0.7);
            b.AddTexture(f.folder + f.name + "_" + kinds[k] + "_emissive.tga", PaletteImage(glow));
            // The carrier gets no inactive texture, so the loop makes six emissive images and five
            // inactive ones for each faction.
            if (k == 5)
                continue;
            // Inactive: the same layout, greyed, the faction colour still there but dimmed.
            std::array<uint32_t, 64> grey{};
            for (std::size_t i = 0; i < 64; ++i)
                grey[i] = Grey(cells[i], i == kCellFaction || i == kCellFactionDark ? 0.55 : 0.85);
            b.AddTexture(f.folder + f.name + "_" + kinds[k] + "_inactive.tga", PaletteImage(grey));
        }
    }
    const char* themes[3] = {"", "_snow", "_rock"};
    for (int t = 0; t < 3; ++t)
    {
        // Ground is matte: a brighter map put a white glare on the near tops under the sun.
        const std::string s = themes[t];
        b.AddTexture("Graphics/Textures/World/tile_layer_specular" + s + ".tga", NoiseImage(64, 0x141414, 0.3, 37u + t));
        b.AddTexture("Graphics/Textures/World/tile_layer_cracked_specular" + s + ".tga",
                     NoiseImage(64, 0x0C0C0C, 0.3, 41u + t));
        // The fog's colour comes from the day's curve; the texture only shapes its strength.
        b.AddTexture("Graphics/Textures/World/fog" + s + ".tga", FogRampImage(64));
    }
    b.AddTexture("Graphics/Textures/ColourPalette444.jpg", Palette444Image());
    std::array<uint32_t, 64> white{};
    white.fill(0xFFFFFF);
    b.AddTexture("Graphics/Textures/World/highlight.tga", PaletteImage(white));
    // The move arrow, plain and red (a move the player cannot make), with its glow by night.
    b.AddTexture("Graphics/Textures/World/taxi_arrow.tga", ArrowImage(256, 0xF4F2EA, 0x3C3C3C));
    b.AddTexture("Graphics/Textures/World/taxi_arrow_emissive.tga", ArrowImage(256, 0x8A887E, 0x000000));
    b.AddTexture("Graphics/Textures/World/taxi_arrow_red.tga", ArrowImage(256, 0xE8948A, 0x5A1E18));
    b.AddTexture("Graphics/Textures/World/taxi_arrow_red_emissive.tga", ArrowImage(256, 0x7A3A32, 0x000000));
    b.AddTexture("Graphics/Textures/Effects/Solid_Black.tga", SolidImage(8, 0x000000));
    // The post effect's grain and vignette.
    b.AddTexture("Graphics/Textures/PostEffects/noise.tga", GrainImage(128, 7u));
    b.AddTexture("Graphics/Textures/PostEffects/vignette.tga", VignetteImage(256, 0.55));
}
} // namespace

namespace
{
// An owned top is the owner's colour itself, so the colour check covers what the board shows; the
// darker trim outlines it against neighbours of any colour.
TileLook FactionTileLook(const FactionStyle& faction)
{
    // The rim takes the dark shade; BuildPaletteTextures relies on this same look to find which
    // palette colours glow.
    return TileLook{faction.colour, faction.dark, faction.dark};
}
} // namespace

// Takes the tops from FactionTileLook, as the tile meshes do, so a change to the look reaches
// both. The neutral colour comes last, at the index equal to the number of factions.
std::vector<uint32_t> GetBoardColours(const ModelParameters& parameters)
{
    std::vector<uint32_t> colours;
    for (const FactionStyle& f : parameters.factions)
        colours.push_back(FactionTileLook(f).top);
    colours.push_back(parameters.neutralColour);
    return colours;
}

// Tile layer colours by theme: snow lightens, rock greys; the cracked layer is a little darker.
uint32_t Plain(uint32_t rgb) { return rgb; }
uint32_t Snowy(uint32_t rgb) { return Mix(rgb, 0xFFFFFF, 0.15); }
uint32_t Rocky(uint32_t rgb) { return Mix(rgb, 0x8A847A, 0.15); }
uint32_t Cracked(uint32_t rgb) { return Mix(rgb, 0x000000, 0.15); }
// The theme tint comes first and the darkening second, so the crack also darkens the snow: black
// becomes 38 in each channel under snow, then 32 when cracked.
uint32_t CrackedSnowy(uint32_t rgb) { return Cracked(Snowy(rgb)); }
uint32_t CrackedRocky(uint32_t rgb) { return Cracked(Rocky(rgb)); }

// Once every paletted mesh is made: the textures of their palettes.
void BuildPaletteTextures(Builder& b)
{
    const char* themes[3] = {"", "_snow", "_rock"};
    // Both tables run in the order of the theme suffixes, since one index picks the suffix and the
    // two recolouring functions.
    uint32_t (*normal[3])(uint32_t) = {Plain, Snowy, Rocky};
    uint32_t (*cracked[3])(uint32_t) = {Cracked, CrackedSnowy, CrackedRocky};
    for (int t = 0; t < 3; ++t)
    {
        const std::string s = themes[t];
        b.AddTexture("Graphics/Textures/World/tile_layer_1" + s + ".tga",
                     ColourPaletteImage(b.TilePalette().colours, cracked[t]));
        b.AddTexture("Graphics/Textures/World/tile_layer_2" + s + ".tga",
                     ColourPaletteImage(b.TilePalette().colours, normal[t]));
    }
    // Night: the tops' self-illumination in steps of the look's glow curve. Every top (an owned one's
    // rim too) gives off a share of its own colour, all else nothing: owners and layers read while the
    // land's sides, the plants and the sea go dark. A neutral top that glowed less came too near the
    // pirates' green under protanopia.
    const ModelParameters& p = b.P();
    std::vector<uint32_t> tops;
    for (const FactionStyle& f : p.factions)
    {
        const TileLook look = FactionTileLook(f);
        // Palette colours are matched to this list exactly, so a shade even one unit away from
        // these mixes would stay dark at night. The mixes here must therefore keep the same
        // factors as the tile meshes' own shades.
        tops.insert(tops.end(), {look.top, look.rim, Mix(look.top, 0x000000, 0.12), Mix(look.top, look.rim, 0.25)});
    }
    tops.insert(tops.end(), {p.neutralColour, Mix(p.neutralColour, 0x000000, 0.12)});
    auto among = [](const std::vector<uint32_t>& list, uint32_t rgb)
    { return std::find(list.begin(), list.end(), rgb) != list.end(); };
    for (int t = 0; t < 3; ++t)
    {
        for (int step = 1; step <= kTopGlowSteps; ++step)
        {
            // The share grows evenly and reaches the full p.glow at the last step; with four
            // steps, step 2 gives half of it.
            const double share = p.glow * step / kTopGlowSteps;
            for (int layer = 0; layer < 2; ++layer)
            {
                std::vector<uint32_t> glow;
                for (uint32_t colour : b.TilePalette().colours)
                {
                    // The top byte is masked off for the lookup, because the listed colours are
                    // plain RGB.
                    const uint32_t rgb = colour & 0xFFFFFFu;
                    // The glow is a share of the colour as the layer shows it, theme and cracking
                    // included, while the lookup uses the untinted colour.
                    const uint32_t shown = layer == 0 ? cracked[t](rgb) : normal[t](rgb);
                    const double amount = among(tops, rgb) ? share : 0.0;
                    // One entry is pushed for every palette colour, black ones too, so the glow
                    // image keeps the same cell order as the layer images. Mix clears the top
                    // byte, so it is copied back from the palette entry.
                    glow.push_back((colour & 0xFF000000u) | Mix(0x000000, shown, amount));
                }
                // Plain is passed because the theme is already in the glow colours; a themed
                // function here would tint them twice and lift the black cells under snow or rock.
                b.AddTexture("Graphics/Textures/World/tile_layer" + std::string(layer == 0 ? "_cracked" : "") + "_glow" +
                                 std::to_string(step) + themes[t] + ".tga",
                             ColourPaletteImage(glow, Plain));
            }
        }
    }
    b.AddTexture(kSceneryPalette, ColourPaletteImage(b.SceneryPalette().colours, Plain));
}

// Adds to whatever the content already holds. The particle records are not made here, so they have
// to be added separately before the manifest is written.
void GenerateContent(const ModelParameters& parameters, GeneratedContent& content)
{
    Builder b(parameters, content);
    BuildTextures(b);
    // The neutral rim is halfway to the earth colour, and it is left out of the glowing shades,
    // unlike an owned tile's rim.
    BuildTiles(b, "neutral", TileLook{parameters.neutralColour, Mix(parameters.neutralColour, parameters.earth[0], 0.5),
                                      parameters.earth[0]});
    for (std::size_t i = 0; i < parameters.factions.size(); ++i)
    {
        const FactionStyle& f = parameters.factions[i];
        BuildTiles(b, f.name, FactionTileLook(f));
    }
    // The index is passed, not the style, because some material names depend on the faction's
    // position; that lookup has room for four factions.
    for (int faction = 0; faction < static_cast<int>(parameters.factions.size()); ++faction)
        BuildFactionModels(b, faction);
    BuildHighlights(b);
    BuildScenery(b);
    BuildPaletteTextures(b);
    GenerateClips(parameters, content);
}

// An empty name passes. The cast keeps UTF-8 bytes above 0x7F from turning negative where char is
// signed and being refused as control characters.
bool IsPlainRecordText(const std::string& name)
{
    for (const char c : name)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

// The folder is put straight before each path, so it must end in its own separator. Neither is
// escaped.
std::string WriteManifest(const GeneratedContent& content, const std::string& folder)
{
    // Writes a list as quoted names with commas only between them. An empty list gives empty text,
    // which leaves a valid empty array in the manifest.
    auto files = [&folder](const std::vector<std::string>& paths)
    {
        std::string text;
        for (std::size_t i = 0; i < paths.size(); ++i)
            text += (i == 0 ? "\"" : ",\n            \"") + folder + paths[i] + "\"";
        return text;
    };
    std::string manifest = "{\n    \"sections\": [\n        {\"kind\": \"textures\", \"textures\": [\n";
    for (std::size_t i = 0; i < content.textures.size(); ++i)
    {
        manifest += "            {\"texture\": \"" + content.textures[i].name + "\", \"source\": \"" + folder +
                    content.textures[i].file + "\"}";
        // JSON allows no comma after the last entry.
        manifest += i + 1 < content.textures.size() ? ",\n" : "\n";
    }
    manifest += "        ]},\n        {\"kind\": \"geometry\", \"files\": [\n            " + files(content.geometry) +
                "\n        ]},\n        {\"kind\": \"materials\", \"files\": [\n            " +
                files(content.materials) + "\n        ]},\n        {\"kind\": \"scenes\", \"files\": [\n            " +
                files(content.scenes) + "\n        ]},\n        {\"kind\": \"animations\", \"files\": [\n            " +
                files(content.animations) + "\n        ]},\n        {\"kind\": \"records\", \"files\": [\n            " +
                files(content.records) + "\n        ]}\n    ]\n}\n";
    return manifest;
}
