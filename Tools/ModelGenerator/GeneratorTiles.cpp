/*
 * Builds three scenes for one kind of tile: whole, cracked and broken, each with its geometry and
 * material. Whole and cracked tiles are a single mesh, a top at height 0 joined to banded sides,
 * hung below the animated node together with the structure locators. The broken tile is cut into
 * six separate wedge meshes, placed beside the animated node rather than below it. Colours go
 * through the builder's tile palette, which all these meshes share, and a scene is handed over
 * only once its node tree is complete, because the root is copied at that point.
 */
#include "ModelGenerator/GeneratorParts.h"

#include <algorithm>
#include <cmath>

namespace GeneratorDetail
{
// ---- tiles ------------------------------------------------------------------------------------
namespace
{
// The sides of a hexagonal slab in layer bands, from the top down to the depth.
void AddTileSides(Mesh& mesh, const std::vector<Vec3>& outline, const ModelParameters& p, const TileLook& look,
                  double top)
{
    // Rounded up, so a remainder gets a thinner last band: depth 10 with band 4 gives 3 bands,
    // ending at 4, 8 and 10 below the top. The band height must be above zero.
    const int bands = static_cast<int>(std::ceil(p.depth / p.band));
    // Capped at a third of a band so that thin bands still show earth below the strip: band 4
    // gives 1.2, band 3 gives 1.0.
    const double edge = std::min(1.2, p.band / 3.0);
    mesh.AddPrism(outline, top - edge, top, Opaque(look.edge), 0, Opaque(look.rim), 0, 1.0, false, false);
    for (int i = 0; i < bands; ++i)
    {
        // The first band starts below the edge strip, which already covers the topmost part of the
        // side.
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
    // The rim is measured at right angles to a side, so it is taken against half the width across
    // flats, not the corner radius. With 20 across flats and a rim of 1 the scale is 0.9, moving
    // each side from 10 to 9 from the centre.
    const double inner = 1.0 - p.rim / (p.acrossFlats / 2.0);
    std::vector<Vec3> in;
    for (const Vec3& c : outline)
        in.push_back(Vec3{c.x * inner, 0.0, c.z * inner});
    // The rim: a ring of six trapezoids in the owner's colour.
    for (std::size_t i = 0; i < 6; ++i)
    {
        const std::size_t j = (i + 1) % 6;
        // The corners follow the outline's own direction, as the facets and the ground below do,
        // so they all face the same way.
        mesh.AddFace({Vec3{outline[j].x, 0.0, outline[j].z}, Vec3{in[j].x, 0.0, in[j].z}, Vec3{in[i].x, 0.0, in[i].z},
                      Vec3{outline[i].x, 0.0, outline[i].z}},
                     Opaque(look.rim), 0);
    }
    // The top in six facets: flat when whole; tilted and split by dark cracks when cracked.
    for (std::size_t i = 0; i < 6; ++i)
    {
        const std::size_t j = (i + 1) % 6;
        // Only the corner at the tile's centre is raised or lowered; the outer corners stay at 0,
        // level with the rim.
        const double lift = cracked ? (i % 2 == 0 ? 0.35 : -0.2) : 0.0;
        const double shrink = cracked ? 0.93 : 1.0;
        // Centroid of the facet; its third corner is the origin, hence two terms over three.
        // Shrinking towards it opens gaps on all three sides.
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
        // Lower than the deepest facet corner at -0.2, so the ground never cuts through the
        // facets.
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
} // namespace

// The prefix must differ between calls, since it names the files and a repeat would overwrite the
// earlier tile's.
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
    // Filled before the pieces are added: each further child of the rotate node may reallocate its
    // list and leave this reference dangling.
    AddStructureLocators(anim, neutral);
    for (int i = 0; i < 6; ++i)
    {
        const Vec3& a = outline[static_cast<std::size_t>(i)];
        const Vec3& c = outline[static_cast<std::size_t>((i + 1) % 6)];
        // The wedge is built round its own centroid and its holder node carries the offset, so a
        // piece turns about its middle.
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
        // Layers start under the coloured cap, a fifth of a band thick. With band 4 and depth 10
        // they span 0.8 to 4, 4 to 8 and 8 to 10 below the top.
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
} // namespace GeneratorDetail
