#include "ModelGenerator/Generator.h"

#include "ModelGenerator/Clips.h"
#include "ModelGenerator/Mesh.h"
#include "ModelGenerator/Textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
constexpr double kPi = 3.14159265358979323846;
const char* const kSceneGroup = "VisualSceneNode";

// Cells of the palette layout every building texture shares (8 × 8 cells).
enum Cell : int
{
    kCellFaction = 0,
    kCellFactionDark = 1,
    kCellWall = 2,
    kCellRoof = 3,
    kCellMetal = 4,
    kCellWood = 5,
    kCellWindow = 6,
    kCellStone = 7,
    kCellSkin = 8,
    kCellTrim = 9,
    kCellLamp = 10,
};

constexpr uint32_t kWhite = 0xFFFFFFFF;

uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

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

// ---- scene source text ------------------------------------------------------------------------

struct Node
{
    std::string kind = "transform";
    std::string name;
    Vec3 translation;
    bool moved = false;
    double yaw = 0.0; // about +y, radians
    std::string geometry;
    std::vector<std::string> materials;
    std::string extra; // further members of lights and cameras, as source text
    std::vector<Node> children;

    Node& Add(Node child)
    {
        children.push_back(std::move(child));
        return children.back();
    }
};

Node Transform(const std::string& name, Vec3 at = {}, double yaw = 0.0)
{
    Node node;
    node.name = name;
    node.translation = at;
    node.moved = at.x != 0.0 || at.y != 0.0 || at.z != 0.0;
    node.yaw = yaw;
    return node;
}

Node MeshNode(const std::string& name, const std::string& geometry, const std::string& material)
{
    Node node;
    node.kind = "mesh";
    node.name = name;
    node.geometry = geometry;
    node.materials = {material};
    return node;
}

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

struct Material
{
    std::string name;
    std::string group;
    std::string diffuse;
    std::string specular;
    double shininess = 0.0;
    uint32_t flags = 0; // render-state word: blend mode in bits 0-2, culling in bits 3-4
};

// Alpha blending without back-face culling: overlays seen from any side, see-through where their
// colour says so.
constexpr uint32_t kOverlayFlags = 0x0B;

class Builder
{
public:
    Builder(const ModelParameters& parameters, GeneratedContent& content)
        : m_parameters(parameters), m_content(content)
    {
    }

    void AddGeometry(const std::string& name, const Mesh& mesh)
    {
        const std::string path = "geometry/" + name + ".json";
        m_content.files[path] = WriteGeometrySource(name, kSceneGroup, mesh);
        m_content.geometry.push_back(path);
    }

    void AddScene(const std::string& name, const std::vector<Node>& nodes)
    {
        std::string out = "{\"group\": \"" + std::string(kSceneGroup) + "\", \"name\": \"" + name + "\", \"nodes\": [\n";
        for (std::size_t i = 0; i < nodes.size(); ++i)
        {
            WriteNode(nodes[i], 1, out);
            out += i + 1 < nodes.size() ? ",\n" : "\n";
        }
        out += "]}\n";
        const std::string path = "scenes/" + name + ".json";
        m_content.files[path] = out;
        m_content.scenes.push_back(path);
    }

    void AddMaterials(const std::string& file, const std::vector<Material>& materials)
    {
        std::string out = "{\"materials\": [\n";
        for (std::size_t i = 0; i < materials.size(); ++i)
        {
            const Material& m = materials[i];
            out += "  {\"name\": \"" + m.name + "\", \"group\": \"" + m.group + "\", " +
                   (m.flags != 0 ? "\"flags\": " + std::to_string(m.flags) + ", " : std::string()) + "\"maps\": {\"diffuse\": \"" +
                   m.diffuse + "\", \"specular\": \"" + m.specular + "\"}, \"shininess\": " +
                   FormatNumber(m.shininess) + "}";
            out += i + 1 < materials.size() ? ",\n" : "\n";
        }
        out += "]}\n";
        const std::string path = "materials/" + file + ".json";
        m_content.files[path] = out;
        m_content.materials.push_back(path);
    }

    void AddTexture(const std::string& name, const Image& image)
    {
        std::string file = "textures/" + name;
        // Stored under the name the game computes; the image itself is a PNG.
        file = file.substr(0, file.find_last_of('.')) + ".png";
        m_content.files[file] = EncodePng(image);
        m_content.textures.push_back(GeneratedTexture{name, file});
    }

    const ModelParameters& P() const { return m_parameters; }
    // The tiles' colours (the tile layer textures) and those of the highlights and the scenery.
    ColourPalette& TilePalette() { return m_tilePalette; }
    ColourPalette& SceneryPalette() { return m_sceneryPalette; }

    // A mesh coloured by a palette texture: its texture coordinates point at its colours' cells.
    void AddPalettedGeometry(const std::string& name, Mesh mesh, ColourPalette& palette)
    {
        Palettise(mesh, palette);
        AddGeometry(name, mesh);
    }

private:
    const ModelParameters& m_parameters;
    GeneratedContent& m_content;
    ColourPalette m_tilePalette;
    ColourPalette m_sceneryPalette;
};

// The texture of the highlights and the scenery: a cell for each of their colours.
const char* const kSceneryPalette = "Graphics/Textures/World/scenery_palette.tga";

// ---- tiles ------------------------------------------------------------------------------------

struct TileLook
{
    uint32_t top = 0;
    uint32_t rim = 0;
    uint32_t edge = 0; // the band's top strip
};

// The sides of a hexagonal slab in layer bands, from the top down to the depth.
void AddTileSides(Mesh& mesh, const std::vector<Vec3>& outline, const ModelParameters& p, const TileLook& look,
                  double top)
{
    const int bands = static_cast<int>(std::ceil(p.depth / p.band));
    const double edge = std::min(1.2, p.band / 3.0);
    mesh.AddPrism(outline, top - edge, top, Opaque(look.edge), 0, Opaque(look.rim), 0, 1.0, false, false);
    for (int i = 0; i < bands; ++i)
    {
        const double y1 = i == 0 ? top - edge : top - i * p.band;
        const double y0 = std::max(top - (i + 1) * p.band, top - p.depth);
        // A band a little narrower below each layer line makes the lines read as steps.
        std::vector<Vec3> inset;
        const double scale = 1.0 - 0.012 * (i % 2);
        for (const Vec3& c : outline)
            inset.push_back(Vec3{c.x * scale, 0.0, c.z * scale});
        mesh.AddPrism(inset, y0, y1, Opaque(i % 2 == 0 ? p.earth[0] : p.earth[1]), 0, Opaque(p.rock), 0, 1.0,
                      i == bands - 1, false);
    }
}

void AddTileTop(Mesh& mesh, const std::vector<Vec3>& outline, const ModelParameters& p, const TileLook& look,
                bool cracked)
{
    const double inner = 1.0 - p.rim / (p.acrossFlats / 2.0);
    std::vector<Vec3> in;
    for (const Vec3& c : outline)
        in.push_back(Vec3{c.x * inner, 0.0, c.z * inner});
    // The rim: a ring of six trapezoids in the owner's colour.
    for (std::size_t i = 0; i < 6; ++i)
    {
        const std::size_t j = (i + 1) % 6;
        mesh.AddFace({Vec3{outline[j].x, 0.0, outline[j].z}, Vec3{in[j].x, 0.0, in[j].z}, Vec3{in[i].x, 0.0, in[i].z},
                      Vec3{outline[i].x, 0.0, outline[i].z}},
                     Opaque(look.rim), 0);
    }
    // The top in six facets: flat when whole; tilted and split by dark cracks when cracked.
    for (std::size_t i = 0; i < 6; ++i)
    {
        const std::size_t j = (i + 1) % 6;
        const double lift = cracked ? (i % 2 == 0 ? 0.35 : -0.2) : 0.0;
        const double shrink = cracked ? 0.93 : 1.0;
        const Vec3 centre{(in[i].x + in[j].x) / 3.0, 0.0, (in[i].z + in[j].z) / 3.0};
        auto at = [&](const Vec3& c, double y)
        { return Vec3{centre.x + (c.x - centre.x) * shrink, y, centre.z + (c.z - centre.z) * shrink}; };
        const uint32_t shade = cracked ? Mix(look.top, 0x000000, i % 2 == 0 ? 0.0 : 0.12) : look.top;
        mesh.AddFace({at(in[j], 0.0), at(Vec3{}, lift), at(in[i], 0.0)}, Opaque(shade), 0);
    }
    if (cracked)
    {
        // The dark ground seen through the cracks.
        std::vector<Vec3> below = in;
        for (Vec3& c : below)
            c.y = -0.6;
        mesh.AddFace(below, Opaque(Mix(look.top, 0x000000, 0.65)), 0);
    }
}

void AddStructureLocators(Node& anim, bool vegetation)
{
    anim.Add(Transform("harvester_TRANSFORM", {-6.0, 0.0, 3.5}));
    anim.Add(Transform("cannonbarrack_TRANSFORM", {3.0, 0.0, -3.0}));
    anim.Add(Transform("walker_TRANSFORM", {5.0, 0.0, 6.5}));
    const Vec3 spawns[4] = {{8.0, 0.0, 0.0}, {-4.0, 0.0, 7.0}, {-4.0, 0.0, -7.0}, {0.0, 0.0, 0.0}};
    for (int i = 0; i < 4; ++i)
        anim.Add(Transform("particle_SPAWN0" + std::to_string(i + 1), spawns[i]));
    if (vegetation)
    {
        // Places for trees and bushes, kept clear of the structure locators.
        const Vec3 spots[6] = {{-9.0, 0.0, -2.0}, {-6.0, 0.0, -8.5}, {0.5, 0.0, -10.0},
                               {9.5, 0.0, 4.0},  {-1.0, 0.0, 10.5}, {-10.5, 0.0, 4.5}};
        for (int i = 0; i < 6; ++i)
            anim.Add(Transform("vegetation_spot0" + std::to_string(i + 1) + "_TRANSFORM", spots[i]));
    }
}

void BuildTiles(Builder& b, const std::string& prefix, const TileLook& look)
{
    const ModelParameters& p = b.P();
    const double radius = p.acrossFlats / 2.0 / std::cos(kPi / 6.0);
    const std::vector<Vec3> outline = RegularOutline(6, radius, 0.0, 0.0);
    const std::string material = "OstrinBasicMaterial5";
    const bool neutral = prefix == "neutral";
    const std::string texture = "Graphics/Textures/World/tile_layer_2.tga";

    for (int variant = 0; variant < 2; ++variant)
    {
        const bool cracked = variant == 1;
        const std::string scene = prefix + (cracked ? "_tile_cracked" : "_tile");
        Mesh mesh;
        AddTileTop(mesh, outline, p, look, cracked);
        AddTileSides(mesh, outline, p, look, 0.0);
        b.AddPalettedGeometry(scene + "_mesh", mesh, b.TilePalette());
        Node root = Transform("tile_TRANSFORM");
        Node& anim = root.Add(Transform("tile_ROTATE")).Add(Transform("tile_ANIM"));
        anim.Add(MeshNode(prefix + "_tile_TRANSFORM", scene + "_mesh", material));
        AddStructureLocators(anim, neutral);
        b.AddScene(scene, {root});
        b.AddMaterials(scene,
                       {Material{material, scene, cracked ? "Graphics/Textures/World/tile_layer_1.tga" : texture,
                                 "Graphics/Textures/World/tile_layer_specular.tga", 8.0}});
    }

    // The broken tile: six wedges that the collapse clips move one by one.
    const std::string scene = prefix + "_tile_broken";
    Node root = Transform("tile_TRANSFORM");
    Node& rotate = root.Add(Transform("tile_ROTATE"));
    Node& anim = rotate.Add(Transform("tile_ANIM"));
    AddStructureLocators(anim, neutral);
    for (int i = 0; i < 6; ++i)
    {
        const Vec3& a = outline[static_cast<std::size_t>(i)];
        const Vec3& c = outline[static_cast<std::size_t>((i + 1) % 6)];
        const Vec3 centre{(a.x + c.x) / 3.0, 0.0, (a.z + c.z) / 3.0};
        std::vector<Vec3> wedge;
        for (const Vec3& corner : {Vec3{}, a, c})
            wedge.push_back(Vec3{(corner.x - centre.x) * 0.95, 0.0, (corner.z - centre.z) * 0.95});
        Mesh mesh;
        mesh.AddPrism(wedge, -p.band * 0.2, 0.0, Opaque(look.edge), 0, Opaque(Mix(look.top, look.rim, 0.25)), 0, 1.0,
                      false);
        std::vector<Vec3> body;
        for (const Vec3& corner : wedge)
            body.push_back(Vec3{corner.x * 0.97, 0.0, corner.z * 0.97});
        for (int layer = 0; layer * p.band < p.depth; ++layer)
        {
            mesh.AddPrism(body, -std::min((layer + 1) * p.band, p.depth), -std::max(layer * p.band, p.band * 0.2),
                          Opaque(layer % 2 == 0 ? p.earth[0] : p.earth[1]), 0, Opaque(p.rock), 0, 1.0,
                          (layer + 1) * p.band >= p.depth, false);
        }
        const std::string piece = "tile_piece0" + std::to_string(i + 1);
        b.AddPalettedGeometry(scene + "_" + piece, mesh, b.TilePalette());
        Node& holder = rotate.Add(Transform(piece, centre));
        holder.Add(MeshNode(prefix + "_" + piece, scene + "_" + piece, material));
    }
    b.AddScene(scene, {root});
    b.AddMaterials(scene, {Material{material, scene, "Graphics/Textures/World/tile_layer_1.tga",
                                    "Graphics/Textures/World/tile_layer_cracked_specular.tga", 8.0}});
}

Mesh Scaled(const Mesh& mesh, double scale)
{
    Mesh result = mesh;
    for (MeshVertex& v : result.vertices)
        v.position = Vec3{v.position.x * scale, v.position.y * scale, v.position.z * scale};
    return result;
}

Vec3 Times(const Vec3& v, double scale)
{
    return Vec3{v.x * scale, v.y * scale, v.z * scale};
}

// ---- buildings --------------------------------------------------------------------------------

// A banner on a pole standing at (x, z) on y0: the faction's own shape, never only its colour.
void AddBanner(Mesh& mesh, const std::string& shape, double x, double y0, double z, double height)
{
    mesh.AddBox(x, y0, z, 0.35, height, 0.35, kWhite, kCellWood);
    const double top = y0 + height - 0.2;
    std::vector<Vec3> flag;
    if (shape == "disc")
    {
        for (int i = 0; i < 8; ++i)
        {
            const double a = 2.0 * kPi * i / 8.0;
            flag.push_back(Vec3{x + 1.6 + 1.4 * std::cos(a), top - 1.4 + 1.4 * std::sin(a), z});
        }
    }
    else if (shape == "swallowtail")
    {
        // Hanging cloth with a notch: two quads meeting at the notch.
        mesh.AddFace({{x + 0.2, top, z}, {x + 0.2, top - 3.2, z}, {x + 1.2, top - 2.4, z}, {x + 1.2, top, z}}, kWhite,
                     kCellFaction);
        mesh.AddFace({{x + 1.2, top, z}, {x + 1.2, top - 2.4, z}, {x + 2.2, top - 3.2, z}, {x + 2.2, top, z}}, kWhite,
                     kCellFaction);
        mesh.AddFace({{x + 1.2, top, z}, {x + 1.2, top - 2.4, z}, {x + 0.2, top - 3.2, z}, {x + 0.2, top, z}}, kWhite,
                     kCellFaction);
        mesh.AddFace({{x + 2.2, top, z}, {x + 2.2, top - 3.2, z}, {x + 1.2, top - 2.4, z}, {x + 1.2, top, z}}, kWhite,
                     kCellFaction);
        return;
    }
    else if (shape == "pennant")
    {
        flag = {{x + 0.2, top, z}, {x + 0.2, top - 1.8, z}, {x + 3.6, top - 0.9, z}};
    }
    else
    {
        flag = {{x + 0.2, top, z}, {x + 0.2, top - 2.2, z}, {x + 2.6, top - 2.2, z}, {x + 2.6, top, z}};
    }
    mesh.AddFace(flag, kWhite, kCellFaction);
    std::vector<Vec3> back(flag.rbegin(), flag.rend());
    mesh.AddFace(back, kWhite, kCellFaction);
}

// The faction's house: its walls and its roof, the silhouette that tells the factions apart.
void AddHouse(Mesh& mesh, const std::string& silhouette, double x, double z, double size, double height)
{
    if (silhouette == "round")
    {
        const auto outline = RegularOutline(8, size * 0.6, x, z);
        mesh.AddPrism(outline, 0.0, height, kWhite, kCellWall, kWhite, kCellWall);
        mesh.AddPyramid(RegularOutline(8, size * 0.75, x, z), height, height + size * 0.55, kWhite, kCellFaction);
        mesh.AddBox(x + size * 0.6, height * 0.35, z, 0.3, height * 0.3, 1.0, kWhite, kCellWindow);
    }
    else if (silhouette == "tower")
    {
        mesh.AddBox(x, 0.0, z, size, height * 1.5, size, kWhite, kCellWall);
        mesh.AddPyramid(RegularOutline(4, size * 0.85, x, z, kPi / 4.0), height * 1.5, height * 1.5 + size * 1.1,
                        kWhite, kCellFaction);
        mesh.AddBox(x + size / 2.0, height * 0.9, z, 0.3, height * 0.3, size * 0.3, kWhite, kCellWindow);
    }
    else if (silhouette == "hull")
    {
        // An upturned boat: a pointed hull with a steep keel roof.
        const std::vector<Vec3> hull = {{x + size * 0.9, 0, z},        {x + size * 0.4, 0, z - size * 0.5},
                                        {x - size * 0.7, 0, z - size * 0.5}, {x - size * 0.7, 0, z + size * 0.5},
                                        {x + size * 0.4, 0, z + size * 0.5}};
        mesh.AddPrism(hull, 0.0, height * 0.8, kWhite, kCellWood, kWhite, kCellWood);
        std::vector<Vec3> ridge;
        for (const Vec3& c : hull)
            ridge.push_back(c);
        mesh.AddPrism(ridge, height * 0.8, height * 1.3, kWhite, kCellFaction, kWhite, kCellFactionDark, 0.35);
        mesh.AddBox(x - size * 0.7, height * 0.3, z, 0.3, height * 0.3, size * 0.25, kWhite, kCellWindow);
    }
    else
    {
        // A flat-roofed works with a chimney.
        mesh.AddBox(x, 0.0, z, size * 1.2, height, size, kWhite, kCellWall);
        mesh.AddBox(x, height, z, size * 1.3, 0.5, size * 1.1, kWhite, kCellFaction);
        mesh.AddBox(x - size * 0.35, height + 0.5, z - size * 0.25, 0.9, height * 0.8, 0.9, kWhite, kCellMetal);
        mesh.AddBox(x + size * 0.6, height * 0.35, z, 0.3, height * 0.3, size * 0.5, kWhite, kCellWindow);
    }
}

struct Cannon
{
    Mesh base;
    Mesh turret;
    Mesh barrel;
};

Cannon MakeCannon(const std::string& silhouette)
{
    Cannon cannon;
    const int sides = silhouette == "round" ? 8 : silhouette == "tower" ? 4 : silhouette == "hull" ? 5 : 6;
    cannon.base.AddPrism(RegularOutline(sides, 3.0, 0.0, 0.0, kPi / sides), 0.0, 1.5, kWhite, kCellStone, kWhite,
                         kCellFaction, 0.85);
    cannon.turret.AddPrism(RegularOutline(8, 1.8, 0.0, 0.0), 0.0, 1.6, kWhite, kCellMetal, kWhite, kCellFactionDark,
                           0.8);
    // The barrel points along +x from its pivot.
    cannon.barrel.AddPrism(RegularOutline(6, 0.55, 0.0, 0.0), 0.0, 4.2, kWhite, kCellMetal, kWhite, kCellMetal, 0.8);
    for (MeshVertex& v : cannon.barrel.vertices)
    {
        // Lay the upright prism down: its y becomes x.
        const Vec3 p = v.position;
        const Vec3 n = v.normal;
        v.position = Vec3{p.y, -p.x, p.z};
        v.normal = Vec3{n.y, -n.x, n.z};
    }
    return cannon;
}

Node CannonNodes(Builder& b, const std::string& scene, const Cannon& cannon, const std::string& material, Vec3 at,
                 double scale)
{
    b.AddGeometry(scene + "_base", Scaled(cannon.base, scale));
    b.AddGeometry(scene + "_turret", Scaled(cannon.turret, scale));
    b.AddGeometry(scene + "_barrel", Scaled(cannon.barrel, scale));
    Node holder = Transform("cannon_base", Times(at, scale));
    holder.Add(MeshNode(scene + "_base_mesh", scene + "_base", material));
    Node& turret = holder.Add(Transform("turret_code_anim_MESH_ROTATE", Times({0.0, 1.5, 0.0}, scale)));
    turret.Add(MeshNode(scene + "_turret_mesh", scene + "_turret", material));
    Node& barrel = turret.Add(Transform("barrel_code_anim_MESH_ROTATE", Times({0.6, 1.0, 0.0}, scale)));
    barrel.Add(MeshNode(scene + "_barrel_mesh", scene + "_barrel", material));
    barrel.Add(Transform("shell_SPAWN_begin", Times({0.5, 0.0, 0.0}, scale)));
    barrel.Add(Transform("shell_SPAWN_end", Times({4.4, 0.0, 0.0}, scale)));
    return holder;
}

std::string BaseMaterialName(int faction, const std::string& kind)
{
    if (kind == "cannon" || kind == "barrack" || kind == "cannonbarrack")
        return "cannonbarrack_shader";
    if (kind == "harvester")
        return faction == 3 ? "cartel_harvester_harvester_shader"
               : faction == 2 ? "pirates_harvester_idle_harvester_shader"
                              : "harvester_shader";
    const char* walkers[4] = {"OstrinBasicMaterial2", "walker_OstrinBasicMaterial1", "OstrinBasicMaterial4",
                              "OstrinBasicMaterial3"};
    return walkers[faction];
}

void BuildFactionModels(Builder& b, int faction)
{
    const FactionStyle& f = b.P().factions[static_cast<std::size_t>(faction)];
    const std::string diffuse = f.folder + f.name + "_diffuse.tga";
    const std::string specular = "Graphics/Textures/World/building_specular.tga";
    auto material = [&](const std::string& scene, const std::string& kind)
    { b.AddMaterials(scene, {Material{BaseMaterialName(faction, kind), scene, diffuse, specular, 16.0}}); };

    // Harvester: the faction's house beside a derrick that reaches into the tile.
    {
        const std::string scene = f.name + "_harvester";
        Mesh mesh;
        AddHouse(mesh, f.silhouette, 0.0, 0.0, 3.2, 3.0);
        mesh.AddPrism(RegularOutline(4, 1.6, 3.2, 1.5, kPi / 4.0), 0.0, 7.0, kWhite, kCellMetal, kWhite, kCellMetal,
                      0.35);
        mesh.AddBox(3.2, 6.8, 1.5, 0.9, 0.9, 0.9, kWhite, kCellLamp);
        AddBanner(mesh, f.banner, -2.0, 0.0, -2.0, 6.5);
        b.AddGeometry(scene, Scaled(mesh, b.P().buildingScale));
        Node root = Transform("harvester_TRANSFORM");
        root.Add(Transform("harvester_ANIM")).Add(MeshNode(scene + "_mesh", scene, BaseMaterialName(faction, "harvester")));
        b.AddScene(scene, {root});
        material(scene, "harvester");
    }
    const Cannon cannon = MakeCannon(f.silhouette);
    // Barracks alone: a bigger house with the banner.
    {
        const std::string scene = f.name + "_barrack";
        Mesh mesh;
        AddHouse(mesh, f.silhouette, 0.0, 0.0, 4.5, 3.6);
        AddBanner(mesh, f.banner, 3.0, 0.0, 3.0, 8.0);
        b.AddGeometry(scene, Scaled(mesh, b.P().buildingScale));
        Node root = Transform("barrack_TRANSFORM");
        root.Add(MeshNode(scene + "_mesh", scene, "cannonbarrack_shader"));
        b.AddScene(scene, {root});
        material(scene, "barrack");
    }
    {
        const std::string scene = f.name + "_cannon";
        Node root = Transform("cannon_TRANSFORM");
        root.Add(CannonNodes(b, scene, cannon, "cannonbarrack_shader", {}, b.P().buildingScale));
        b.AddScene(scene, {root});
        material(scene, "cannon");
    }
    {
        const std::string scene = f.name + "_cannonbarrack";
        Mesh house;
        AddHouse(house, f.silhouette, -2.5, 1.5, 4.0, 3.2);
        AddBanner(house, f.banner, -5.0, 0.0, -1.5, 8.0);
        b.AddGeometry(scene + "_house", Scaled(house, b.P().buildingScale));
        Node root = Transform("cannonbarrack_TRANSFORM");
        root.Add(MeshNode(scene + "_house_mesh", scene + "_house", "cannonbarrack_shader"));
        root.Add(CannonNodes(b, scene, cannon, "cannonbarrack_shader", {2.5, 0.0, -2.0}, b.P().buildingScale));
        b.AddScene(scene, {root});
        material(scene, "cannonbarrack");
    }
    // Walker: a small figure with the faction's hat and a banner; one model stands for a squad.
    {
        const std::string scene = f.name + "_walker";
        Mesh mesh;
        for (int i = 0; i < 3; ++i)
        {
            const double x = i == 0 ? 0.0 : -1.6;
            const double z = i == 0 ? 0.0 : (i == 1 ? -1.4 : 1.4);
            mesh.AddPrism(RegularOutline(6, 0.7, x, z), 0.0, 2.2, kWhite, kCellFaction, kWhite, kCellFactionDark, 0.7);
            mesh.AddBox(x, 2.2, z, 0.8, 0.8, 0.8, kWhite, kCellSkin);
            if (f.silhouette == "round")
                mesh.AddPyramid(RegularOutline(8, 0.8, x, z), 3.0, 3.4, kWhite, kCellWood);
            else if (f.silhouette == "tower")
                mesh.AddPyramid(RegularOutline(4, 0.6, x, z, kPi / 4.0), 3.0, 4.2, kWhite, kCellMetal);
            else if (f.silhouette == "hull")
                mesh.AddPrism(RegularOutline(3, 0.9, x, z), 3.0, 3.5, kWhite, kCellFactionDark, kWhite, kCellFactionDark);
            else
                mesh.AddBox(x, 3.0, z, 1.0, 0.3, 1.0, kWhite, kCellMetal);
        }
        mesh.AddBox(0.6, 1.2, 0.6, 0.3, 0.3, 0.3, kWhite, kCellLamp);
        AddBanner(mesh, f.banner, 0.4, 0.0, -0.4, 5.0);
        b.AddGeometry(scene, Scaled(mesh, b.P().walkerScale));
        Node root = Transform("walker_TRANSFORM");
        root.Add(Transform("walker_ANIM")).Add(MeshNode(scene + "_mesh", scene, BaseMaterialName(faction, "walker")));
        b.AddScene(scene, {root});
        material(scene, "walker");
    }
    // Carrier: an airship with the faction's fins; its trail points sit at the stern.
    {
        const std::string scene = f.name + "_taxi";
        Mesh mesh;
        Mesh hull;
        hull.AddPrism(RegularOutline(8, 2.2, 0.0, 0.0, kPi / 8.0), -5.0, 5.0, kWhite, kCellFaction, kWhite,
                      kCellFactionDark, 0.55);
        for (MeshVertex& v : hull.vertices)
        {
            const Vec3 p = v.position;
            const Vec3 n = v.normal;
            // Laid along x by a turn about z (a turn keeps the winding, a mirror would not).
            v.position = Vec3{p.y, -p.x + 6.0, p.z};
            v.normal = Vec3{n.y, -n.x, n.z};
        }
        mesh.Append(hull, {});
        mesh.AddBox(0.0, 2.6, 0.0, 3.5, 1.2, 1.6, kWhite, kCellWood);
        mesh.AddBox(1.0, 3.0, 0.0, 0.8, 0.5, 1.7, kWhite, kCellLamp);
        const int fins = f.silhouette == "round" ? 2 : f.silhouette == "tower" ? 4 : f.silhouette == "hull" ? 1 : 3;
        for (int i = 0; i < fins; ++i)
        {
            const double a = 2.0 * kPi * i / fins + kPi / 2.0;
            const Vec3 root{-4.5, 6.0 + 1.2 * std::sin(a), 1.2 * std::cos(a)};
            const Vec3 tip{-6.5, 6.0 + 3.0 * std::sin(a), 3.0 * std::cos(a)};
            std::vector<Vec3> fin = {root, Vec3{root.x - 2.0, root.y, root.z}, tip};
            mesh.AddFace(fin, kWhite, kCellFactionDark);
            mesh.AddFace({tip, Vec3{root.x - 2.0, root.y, root.z}, root}, kWhite, kCellFactionDark);
        }
        // The game flies the carrier along its local -x: half a turn about y puts the nose there and
        // the fins behind (a turn keeps the winding).
        for (MeshVertex& v : mesh.vertices)
        {
            v.position = Vec3{-v.position.x, v.position.y, -v.position.z};
            v.normal = Vec3{-v.normal.x, v.normal.y, -v.normal.z};
        }
        // The banner is added after the turn so that it streams aft.
        AddBanner(mesh, f.banner, 0.0, 7.5, 0.0, 3.0);
        b.AddGeometry(scene, Scaled(mesh, b.P().carrierScale));
        Node root = Transform("taxi_TRANSFORM");
        Node& anim = root.Add(Transform("taxi_ANIM"));
        anim.Add(MeshNode(scene + "_mesh", scene, "taxi_shader"));
        for (int i = 0; i < f.trails; ++i)
        {
            const double offset = f.trails == 1 ? 0.0 : (i / (f.trails - 1.0) - 0.5) * 3.0;
            anim.Add(Transform("particle_SPAWN" + std::to_string(i + 1),
                               Times({5.5, 6.0 + (i % 2) * 0.8, -offset}, b.P().carrierScale)));
        }
        b.AddScene(scene, {root});
        b.AddMaterials(scene, {Material{"taxi_shader", scene, diffuse, specular, 16.0}});
    }
}

// ---- highlights, indicators and the rest of the match world ----------------------------------

const char* const kLayers[] = {
    "out_of_range", "cannon_shot_source", "cannon_shot_source_check_mode", "unit_move_source",
    "cannon_shot_source_waiting_mode", "unit_move_source_waiting_mode", "build_target", "build_target_waiting_mode",
    "action_move_walker_usable", "action_move_walker_highlight_available", "action_move_walker_highlight_unavailable",
    "action_move_walker_source", "action_move_walker_goal", "action_fire_cannon_usable",
    "action_fire_cannon_highlight_available", "action_fire_cannon_highlight_unavailable", "action_fire_cannon_source",
    "action_fire_cannon_goal", "action_build_harvester_highlight_available",
    "action_build_harvester_highlight_unavailable", "action_build_harvester_range_available",
    "action_build_harvester_range_unavailable", "action_self_destruct_usable",
    "action_self_destruct_highlight_available", "action_self_destruct_highlight_unavailable",
    "action_self_destruct_damage", "action_build_walker_usable", "action_build_walker_highlight_available",
    "action_build_walker_highlight_unavailable", "action_build_ammo_usable", "action_build_ammo_highlight_available",
    "action_build_ammo_highlight_unavailable", "action_build_cannon_highlight_available",
    "action_build_cannon_highlight_unavailable", "action_build_cannon_range_available",
    "action_build_cannon_range_unavailable", "action_build_armory_highlight_available",
    "action_build_armory_highlight_unavailable", "enemy_highlight", "enemy_move_walker_source",
    "enemy_move_walker_goal", "enemy_fire_cannon_source", "enemy_fire_cannon_goal",
};

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A flat band round the inside of a tile top, from the inner to the outer radius (corner radii),
// lying just above the top; gaps leave a dashed ring.
void AddRing(Mesh& mesh, double inner, double outer, double y, uint32_t colour, bool dashed)
{
    const std::vector<Vec3> in = RegularOutline(6, inner, 0.0, 0.0);
    const std::vector<Vec3> out = RegularOutline(6, outer, 0.0, 0.0);
    for (std::size_t i = 0; i < 6; ++i)
    {
        const std::size_t j = (i + 1) % 6;
        if (!dashed)
        {
            mesh.AddFlatFace({Vec3{out[j].x, y, out[j].z}, Vec3{in[j].x, y, in[j].z}, Vec3{in[i].x, y, in[i].z},
                          Vec3{out[i].x, y, out[i].z}},
                         colour, 0);
            continue;
        }
        // The middle half of each side.
        auto lerp = [](const Vec3& a, const Vec3& b, double t, double height)
        { return Vec3{a.x + (b.x - a.x) * t, height, a.z + (b.z - a.z) * t}; };
        mesh.AddFlatFace({lerp(out[i], out[j], 0.75, y), lerp(in[i], in[j], 0.75, y), lerp(in[i], in[j], 0.25, y),
                      lerp(out[i], out[j], 0.25, y)},
                     colour, 0);
    }
}

// A bar across the top from (x0, z0) to (x1, z1), lying at height y.
void AddBar(Mesh& mesh, double x0, double z0, double x1, double z1, double width, double y, uint32_t colour)
{
    const double length = std::hypot(x1 - x0, z1 - z0);
    const double nx = -(z1 - z0) / length * width / 2.0;
    const double nz = (x1 - x0) / length * width / 2.0;
    mesh.AddFlatFace({Vec3{x0 - nx, y, z0 - nz}, Vec3{x1 - nx, y, z1 - nz}, Vec3{x1 + nx, y, z1 + nz},
                  Vec3{x0 + nx, y, z0 + nz}},
                 colour, 0);
}

// The layer's look: bright, unsaturated outlines inside the owner's rim; what a layer means shows
// in its shape too (a cross where an action cannot go, a dot for a source, an arrow head for a
// goal, dashes for a range).
Mesh HighlightMesh(const std::string& name, double radius)
{
    Mesh mesh;
    const double y = 0.15;
    const double inner = radius * 0.78;
    const double outer = radius * 0.9;
    const bool enemy = name.rfind("enemy_", 0) == 0;
    const uint32_t light = enemy ? 0xFF3C3C3Cu : 0xFFF4F2EAu;
    if (name == "out_of_range")
    {
        // A dark veil over the top inside the rim.
        std::vector<Vec3> veil = RegularOutline(6, outer, 0.0, 0.0);
        for (Vec3& c : veil)
            c.y = y;
        mesh.AddFlatFace(veil, 0x99202428u, 0);
        return mesh;
    }
    if (EndsWith(name, "_unavailable"))
    {
        AddRing(mesh, inner, outer, y, 0xFF6A6A6Au, Contains(name, "_range_"));
        AddBar(mesh, -radius * 0.45, -radius * 0.45, radius * 0.45, radius * 0.45, 1.4, y, 0xFF6A6A6Au);
        AddBar(mesh, -radius * 0.45, radius * 0.45, radius * 0.45, -radius * 0.45, 1.4, y, 0xFF6A6A6Au);
        return mesh;
    }
    if (Contains(name, "_range_"))
    {
        AddRing(mesh, inner, outer, y, light, true);
        return mesh;
    }
    if (EndsWith(name, "_usable"))
    {
        AddRing(mesh, radius * 0.84, outer, y, light, false);
        return mesh;
    }
    AddRing(mesh, inner, outer, y, Contains(name, "waiting_mode") ? 0xFFB8B8B0u : light, false);
    if (Contains(name, "source"))
    {
        std::vector<Vec3> dot = RegularOutline(6, radius * 0.18, 0.0, 0.0);
        for (Vec3& c : dot)
            c.y = y;
        mesh.AddFlatFace(dot, light, 0);
    }
    else if (Contains(name, "goal") || Contains(name, "build_target"))
    {
        mesh.AddFlatFace({Vec3{radius * 0.3, y, 0.0}, Vec3{-radius * 0.2, y, -radius * 0.25},
                      Vec3{-radius * 0.2, y, radius * 0.25}},
                     light, 0);
    }
    else if (Contains(name, "damage"))
    {
        for (int i = 0; i < 6; ++i)
        {
            const double a = kPi / 3.0 * i + kPi / 6.0;
            AddBar(mesh, std::cos(a) * radius * 0.3, -std::sin(a) * radius * 0.3, std::cos(a) * radius * 0.65,
                   -std::sin(a) * radius * 0.65, 1.2, y, light);
        }
    }
    return mesh;
}

// A scene whose root node, and the mesh below it, bear the scene's name.
void AddNamedModel(Builder& b, const std::string& name, const Mesh& mesh, const std::string& texture)
{
    b.AddPalettedGeometry(name + "_mesh", mesh, b.SceneryPalette());
    Node root = Transform(name);
    root.Add(MeshNode(name, name + "_mesh", "highlight_shader"));
    b.AddScene(name, {root});
    b.AddMaterials(name, {Material{"highlight_shader", name, texture, "Graphics/Textures/World/emissive_off.tga", 0.0,
                                   kOverlayFlags}});
}

void BuildHighlights(Builder& b)
{
    const double radius = b.P().acrossFlats / 2.0 / std::cos(kPi / 6.0);
    const std::string white = kSceneryPalette;
    for (const char* layer : kLayers)
        AddNamedModel(b, layer, HighlightMesh(layer, radius), white);

    // The focussed-tile indicators stand above the tile, so they read over buildings.
    const char* indicators[] = {"cannon_shot_goal", "tile_selection", "tile_selection_with_walker",
                                "tile_selection_with_cannon_barrack", "unit_move_lose", "unit_move_win",
                                "tile_selection_cannon_range"};
    for (const char* indicator : indicators)
    {
        for (const std::string suffix : {"", "_waiting_mode"})
        {
            const std::string name = std::string(indicator) + suffix;
            const uint32_t colour = suffix.empty() ? 0xFFFFFFFFu : 0xFF9A9A9Au;
            Mesh mesh;
            const std::string kind = indicator;
            if (kind == "cannon_shot_goal")
            {
                AddRing(mesh, radius * 0.5, radius * 0.6, 0.3, colour, false);
                AddBar(mesh, -radius * 0.8, 0.0, radius * 0.8, 0.0, 0.8, 0.32, colour);
                AddBar(mesh, 0.0, -radius * 0.8, 0.0, radius * 0.8, 0.8, 0.32, colour);
            }
            else if (kind == "unit_move_win" || kind == "unit_move_lose")
            {
                // An arrow head standing over the tile: up for a win, down for a loss.
                const double tip = kind == "unit_move_win" ? 16.0 : 10.0;
                const double base = kind == "unit_move_win" ? 10.0 : 16.0;
                mesh.AddPyramid(RegularOutline(4, 2.5, 0.0, 0.0, kPi / 4.0), base, tip, colour, 0);
                std::vector<Vec3> cap = RegularOutline(4, 2.5, 0.0, 0.0, kPi / 4.0);
                for (Vec3& c : cap)
                    c.y = base;
                if (kind == "unit_move_win")
                    std::reverse(cap.begin(), cap.end());
                mesh.AddFace(cap, colour, 0);
            }
            else
            {
                // Corner brackets round the tile; a walker or a building adds a marker above it.
                const std::vector<Vec3> corners = RegularOutline(6, radius * 0.98, 0.0, 0.0);
                for (std::size_t i = 0; i < 6; ++i)
                {
                    const Vec3& c = corners[i];
                    const Vec3& l = corners[(i + 5) % 6];
                    const Vec3& r = corners[(i + 1) % 6];
                    AddBar(mesh, c.x, c.z, c.x + (l.x - c.x) * 0.25, c.z + (l.z - c.z) * 0.25, 1.0, 0.3, colour);
                    AddBar(mesh, c.x, c.z, c.x + (r.x - c.x) * 0.25, c.z + (r.z - c.z) * 0.25, 1.0, 0.3, colour);
                }
                if (kind == "tile_selection_cannon_range")
                    AddRing(mesh, radius * 0.7, radius * 0.78, 0.3, colour, true);
                if (kind == "tile_selection_with_walker")
                    mesh.AddPyramid(RegularOutline(3, 1.6, 5.5, 6.5), 9.0, 6.5, colour, 0);
                if (kind == "tile_selection_with_cannon_barrack")
                    mesh.AddPyramid(RegularOutline(3, 2.0, 4.0, -3.5), 14.0, 11.0, colour, 0);
            }
            AddNamedModel(b, name, mesh, "Graphics/Textures/World/highlight.tga");
        }
    }
}

void BuildScenery(Builder& b)
{
    const ModelParameters& p = b.P();
    const std::string specular = "Graphics/Textures/World/emissive_off.tga";
    const std::string white = kSceneryPalette;

    // The cannon shell: a dark iron ball.
    {
        Mesh mesh;
        mesh.AddPyramid(RegularOutline(8, 0.9, 0.0, 0.0), 0.0, 0.9, Opaque(p.metal), 0);
        Mesh lower;
        lower.AddPyramid(RegularOutline(8, 0.9, 0.0, 0.0), 0.0, 0.9, Opaque(Mix(p.metal, 0x000000, 0.4)), 0);
        for (MeshVertex& v : lower.vertices)
        {
            // Turned over about x: a turn, so the winding stays right.
            v.position = Vec3{v.position.x, -v.position.y, -v.position.z};
            v.normal = Vec3{v.normal.x, -v.normal.y, -v.normal.z};
        }
        mesh.Append(lower, {});
        b.AddPalettedGeometry("neutral_shell_mesh", mesh, b.SceneryPalette());
        Node root = Transform("shell_TRANSFORM");
        root.Add(MeshNode("neutral_shell_ball", "neutral_shell_mesh", "shell_shader"));
        b.AddScene("neutral_shell", {root});
        b.AddMaterials("neutral_shell", {Material{"shell_shader", "neutral_shell", white, specular, 24.0}});
    }

    // Vegetation: trees and bushes from cones and boxes, rooted at "vegetation_TRANSFORM".
    struct Plant
    {
        const char* name;
        int kind; // 0 conifer, 1 round tree, 2 bush, 3 rock
    };
    for (const Plant& plant : {Plant{"tree01", 0}, Plant{"tree02", 1}, Plant{"bush01", 2}, Plant{"rock01", 3}})
    {
        Mesh mesh;
        if (plant.kind == 0)
        {
            mesh.AddBox(0.0, 0.0, 0.0, 0.6, 1.6, 0.6, Opaque(p.wood), 0);
            mesh.AddPyramid(RegularOutline(6, 2.2, 0.0, 0.0), 1.2, 5.0, Opaque(p.foliage[0]), 0);
            mesh.AddPyramid(RegularOutline(6, 1.6, 0.0, 0.0, 0.5), 3.4, 6.6, Opaque(p.foliage[1]), 0);
        }
        else if (plant.kind == 1)
        {
            mesh.AddBox(0.0, 0.0, 0.0, 0.6, 2.2, 0.6, Opaque(p.wood), 0);
            mesh.AddPrism(RegularOutline(6, 1.8, 0.0, 0.0), 2.0, 3.6, Opaque(p.foliage[0]), 0, Opaque(p.foliage[1]), 0,
                          0.6);
            mesh.AddPyramid(RegularOutline(6, 1.8, 0.0, 0.0), 2.0, 0.8, Opaque(p.foliage[1]), 0);
        }
        else if (plant.kind == 2)
        {
            mesh.AddPrism(RegularOutline(5, 1.3, 0.0, 0.0), 0.0, 1.0, Opaque(p.foliage[1]), 0, Opaque(p.foliage[0]), 0,
                          0.5);
        }
        else
        {
            mesh.AddPrism(RegularOutline(5, 1.2, 0.0, 0.0, 0.3), 0.0, 0.9, Opaque(p.rock), 0,
                          Opaque(Mix(p.rock, 0xFFFFFF, 0.2)), 0, 0.55);
        }
        b.AddPalettedGeometry(std::string(plant.name) + "_mesh", mesh, b.SceneryPalette());
        Node root = Transform("vegetation_TRANSFORM");
        root.Add(MeshNode(std::string(plant.name) + "_plant", std::string(plant.name) + "_mesh", "vegetation_shader"));
        b.AddScene(plant.name, {root});
        b.AddMaterials(plant.name, {Material{"vegetation_shader", plant.name, white, specular, 0.0}});
    }

    // The bird: a body and two wings, each a part of its own below "bird_TRANSFORM".
    {
        Mesh body;
        body.AddBox(0.0, -0.3, 0.0, 1.6, 0.6, 0.5, 0xFFEDEDE6u, 0);
        body.AddPyramid(RegularOutline(4, 0.3, 0.9, 0.0, kPi / 4.0), -0.1, 0.2, 0xFFE6A33Au, 0);
        Mesh wing;
        wing.AddFace({Vec3{0.4, 0.0, 0.0}, Vec3{-0.4, 0.0, 0.0}, Vec3{-0.2, 0.0, -1.8}}, 0xFFDADAD2u, 0);
        wing.AddFace({Vec3{-0.2, 0.0, -1.8}, Vec3{-0.4, 0.0, 0.0}, Vec3{0.4, 0.0, 0.0}}, 0xFFDADAD2u, 0);
        Mesh other;
        other.Append(wing, {});
        for (MeshVertex& v : other.vertices)
        {
            v.position.z = -v.position.z;
            v.normal.z = -v.normal.z;
        }
        for (std::size_t t = 0; t + 2 < other.indices.size(); t += 3)
            std::swap(other.indices[t + 1], other.indices[t + 2]);
        b.AddPalettedGeometry("bird_body", body, b.SceneryPalette());
        b.AddPalettedGeometry("bird_wing_left", wing, b.SceneryPalette());
        b.AddPalettedGeometry("bird_wing_right", other, b.SceneryPalette());
        Node root = Transform("bird_TRANSFORM");
        root.Add(Transform("bird_body_part")).Add(MeshNode("bird_body_mesh", "bird_body", "bird_shader"));
        root.Add(Transform("bird_wing_left_part", {0.0, 0.1, -0.2})).Add(MeshNode("bird_wing_left_mesh", "bird_wing_left", "bird_shader"));
        root.Add(Transform("bird_wing_right_part", {0.0, 0.1, 0.2})).Add(MeshNode("bird_wing_right_mesh", "bird_wing_right", "bird_shader"));
        b.AddScene("bird_model", {root});
        b.AddMaterials("bird_model", {Material{"bird_shader", "bird_model", white, specular, 0.0}});
        // Routes across the board, well above the highest tile.
        std::vector<Node> routes;
        const double far = 260.0;
        for (int i = 0; i < 4; ++i)
        {
            const double a = kPi / 2.0 * i + 0.35;
            routes.push_back(Transform("bird_begin_" + std::to_string(i), {far * std::cos(a), 55.0 + 6.0 * i, far * std::sin(a)}));
            routes.push_back(Transform("bird_end_" + std::to_string(i), {-far * std::cos(a + 0.5), 60.0 + 4.0 * i, -far * std::sin(a + 0.5)}));
        }
        b.AddScene("bird_locators", routes);
    }

    // Lighting, one scene per theme: ambient, warm sun, cool fill, the shadow camera and the sea.
    const char* themes[3] = {"", "_snow", "_rock"};
    for (int t = 0; t < 3; ++t)
    {
        const std::string scene = std::string("lighting") + themes[t];
        Mesh sea;
        const std::vector<Vec3> outline = RegularOutline(6, 900.0, 0.0, 0.0);
        std::vector<Vec3> plane;
        for (const Vec3& c : outline)
            plane.push_back(Vec3{c.x, 2.0, c.z});
        sea.AddFlatFace(plane, Opaque(t == 1 ? Mix(p.sea, 0xFFFFFF, 0.15) : p.sea), 0);
        b.AddPalettedGeometry(scene + "_sea", sea, b.SceneryPalette());
        std::vector<Node> nodes;
        Node ambient;
        ambient.kind = "ambient_light";
        ambient.name = "neutral_tile_ambientLight1";
        // Noon of the day's look; the renderer applies an ambient light's colour without its intensity.
        ambient.extra = ", \"intensity\": 1.0, \"colour\": [0.302, 0.31, 0.341]";
        nodes.push_back(ambient);
        Node sun;
        sun.kind = "directional_light";
        sun.name = "sun";
        // A light shines along its node's z axis: the sun travels (-0.39, -0.77, -0.5), down and away
        // from the camera's side, so the faces the default camera sees are lit.
        sun.extra = ", \"rotation\": [0.7729, -0.3915, 0, 0.4994], \"intensity\": 0.72, \"colour\": [1.0, 0.965, 0.918]";
        nodes.push_back(sun);
        Node fill;
        fill.kind = "directional_light";
        fill.name = "directionalLight2";
        // The fill travels (0.63, -0.76, 0.15): down, from the other side.
        fill.extra = ", \"rotation\": [0.5018, 0.416, 0, 0.7584], \"intensity\": 0.2, \"colour\": [0.659, 0.737, 0.91]";
        nodes.push_back(fill);
        Node shadow;
        shadow.kind = "orthographic_camera";
        shadow.name = "ShadowCamera";
        // Looking along the sun from 400 units up its beam.
        shadow.extra = ", \"rotation\": [0.7729, -0.3915, 0, 0.4994], \"translation\": [156.4, 308.8, 200.5], \"near\": 1, "
                       "\"far\": 800, \"width\": 420, \"height\": 420";
        nodes.push_back(shadow);
        nodes.push_back(Transform("sea_TRANSFORM"));
        nodes.back().Add(MeshNode("sea", scene + "_sea", "sea_shader"));
        b.AddScene(scene, nodes);
        // A dull sea: a white specular map made it a glare that drowned the board.
        b.AddMaterials(scene, {Material{"sea_shader", scene, white, specular, 48.0}});
    }

    // The camera rig: the default view of the largest board (11 × 11) at 1280 × 720, looking down
    // at 60 degrees (steep enough that a tile two layers taller in front leaves the centre of the
    // top behind it in view) at a point a little nearer than the centre, so the near row stays in
    // view. "camera_TRANSFORM" is the point on the sea the player pans, which the game holds within
    // the board, so it carries no offset; the shake node sits between it and the camera, and the
    // camera holds the whole view offset and the pitch.
    {
        Node rig = Transform("camera_TRANSFORM");
        Node& shake = rig.Add(Transform("camera_SHAKE"));
        Node camera = Transform("Camera", Vec3{0.0, kCameraOffsetY, kCameraOffsetZ});
        camera.kind = "perspective_camera";
        // A camera looks along its node's z axis: half a turn about y faces it towards -z, where the
        // board lies, then the pitch down.
        const double pitch = kCameraPitchDegrees * kPi / 180.0;
        camera.extra = ", \"rotation\": [0, " + FormatNumber(std::cos(pitch / 2.0)) + ", " +
                       FormatNumber(-std::sin(pitch / 2.0)) + ", 0], \"near\": 5, \"far\": 2000, \"field_of_view\": 0.7";
        shake.Add(camera);
        b.AddScene("camera_out", {rig});
    }
}

// ---- textures ---------------------------------------------------------------------------------

uint32_t Grey(uint32_t rgb, double amount)
{
    const double y = 0.299 * ((rgb >> 16) & 0xFF) + 0.587 * ((rgb >> 8) & 0xFF) + 0.114 * (rgb & 0xFF);
    const auto g = static_cast<uint32_t>(std::lround(y * 0.8));
    return Mix(rgb, g << 16 | g << 8 | g, amount);
}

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
            glow[kCellWindow] = p.window;
            glow[kCellLamp] = Mix(p.window, 0xFFFFFF, 0.3);
            if (k == 5)
                glow[kCellFaction] = Mix(f.colour, 0x000000, 0.7);
            b.AddTexture(f.folder + f.name + "_" + kinds[k] + "_emissive.tga", PaletteImage(glow));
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
    return TileLook{faction.colour, faction.dark, faction.dark};
}
} // namespace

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
uint32_t CrackedSnowy(uint32_t rgb) { return Cracked(Snowy(rgb)); }
uint32_t CrackedRocky(uint32_t rgb) { return Cracked(Rocky(rgb)); }

// Once every paletted mesh is made: the textures of their palettes.
void BuildPaletteTextures(Builder& b)
{
    const char* themes[3] = {"", "_snow", "_rock"};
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
    b.AddTexture(kSceneryPalette, ColourPaletteImage(b.SceneryPalette().colours, Plain));
}

void GenerateContent(const ModelParameters& parameters, GeneratedContent& content)
{
    Builder b(parameters, content);
    BuildTextures(b);
    BuildTiles(b, "neutral", TileLook{parameters.neutralColour, Mix(parameters.neutralColour, parameters.earth[0], 0.5),
                                      parameters.earth[0]});
    for (std::size_t i = 0; i < parameters.factions.size(); ++i)
    {
        const FactionStyle& f = parameters.factions[i];
        BuildTiles(b, f.name, FactionTileLook(f));
    }
    for (int faction = 0; faction < static_cast<int>(parameters.factions.size()); ++faction)
        BuildFactionModels(b, faction);
    BuildHighlights(b);
    BuildScenery(b);
    BuildPaletteTextures(b);
    GenerateClips(parameters, content);
}

bool IsPlainRecordText(const std::string& name)
{
    for (const char c : name)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

std::string WriteManifest(const GeneratedContent& content, const std::string& folder)
{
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
