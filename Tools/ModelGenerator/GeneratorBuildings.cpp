/*
 * Builds six models for one faction: harvester, barracks, cannon, cannon with barracks, walker
 * squad and carrier. The faction's silhouette and banner strings choose the shapes, and an unknown
 * string falls to the last branch. Each model is laid out in unscaled units, then its vertices and
 * node offsets are multiplied by the same scale, so attached parts stay in place without a scale
 * on the nodes. Geometry, node tree and materials are handed to the Builder under names made from
 * the scene, and these must agree. Colour comes from palette cells, so a faction's models share
 * one diffuse texture.
 */
#include "ModelGenerator/GeneratorParts.h"

#include <cmath>

namespace GeneratorDetail
{
// ---- buildings --------------------------------------------------------------------------------
namespace
{
// Returns a scaled copy, so the cannon's meshes can serve two scenes. Normals stay as they are,
// which is right for a uniform positive scale.
Mesh Scaled(const Mesh& mesh, double scale)
{
    Mesh result = mesh;
    for (MeshVertex& v : result.vertices)
        v.position = Vec3{v.position.x * scale, v.position.y * scale, v.position.z * scale};
    return result;
}

// For node offsets, which must be scaled along with the meshes or the parts would drift apart.
Vec3 Times(const Vec3& v, double scale)
{
    return Vec3{v.x * scale, v.y * scale, v.z * scale};
}

// A banner on a pole standing at (x, z) on y0: the faction's own shape, never only its colour.
void AddBanner(Mesh& mesh, const std::string& shape, double x, double y0, double z, double height)
{
    mesh.AddBox(x, y0, z, 0.35, height, 0.35, kWhite, kCellWood);
    // The cloth hangs from 0.2 below the pole's tip: a pole of 6.5 on the ground puts its top edge
    // at 6.3. All shapes extend towards +x from the pole, which the carrier relies on.
    const double top = y0 + height - 0.2;
    std::vector<Vec3> flag;
    if (shape == "disc")
    {
        for (int i = 0; i < 8; ++i)
        {
            const double a = 2.0 * kPi * i / 8.0;
            // Eight points on a circle of radius 1.4 centred 1.6 from the pole, so the disc runs
            // from x + 0.2 to x + 3.0 and touches the top line.
            flag.push_back(Vec3{x + 1.6 + 1.4 * std::cos(a), top - 1.4 + 1.4 * std::sin(a), z});
        }
    }
    else if (shape == "swallowtail")
    {
        // Hanging cloth with a notch: two quads meeting at the notch.
        mesh.AddFace({{x + 0.2, top, z}, {x + 0.2, top - 3.2, z}, {x + 1.2, top - 2.4, z}, {x + 1.2, top, z}}, kWhite,
                     kCellFaction);
        // The notch makes the whole outline concave, so each half is its own convex quad. The two
        // faces after this one are the same halves with their corners in reverse order, for the
        // back of the cloth.
        mesh.AddFace({{x + 1.2, top, z}, {x + 1.2, top - 2.4, z}, {x + 2.2, top - 3.2, z}, {x + 2.2, top, z}}, kWhite,
                     kCellFaction);
        mesh.AddFace({{x + 1.2, top, z}, {x + 1.2, top - 2.4, z}, {x + 0.2, top - 3.2, z}, {x + 0.2, top, z}}, kWhite,
                     kCellFaction);
        mesh.AddFace({{x + 2.2, top, z}, {x + 2.2, top - 3.2, z}, {x + 1.2, top - 2.4, z}, {x + 1.2, top, z}}, kWhite,
                     kCellFaction);
        // Both sides are already added and the flag list is still empty, so the shared code below
        // must not run.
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
    // Reversing the corners flips the winding, which gives the flat cloth a face towards the other
    // side.
    std::vector<Vec3> back(flag.rbegin(), flag.rend());
    mesh.AddFace(back, kWhite, kCellFaction);
}

// The faction's house: its walls and its roof, the silhouette that tells the factions apart.
void AddHouse(Mesh& mesh, const std::string& silhouette, double x, double z, double size, double height)
{
    // The house stands on y = 0, centred on (x, z), with its window on the +x side. Here the
    // roof's radius of 0.75 against the walls' 0.6 makes eaves: size 3.2 and height 3.0 give 2.4
    // over 1.92, with the tip at 4.76.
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
        // The eighth of a turn lines the roof's four corners up with those of the square tower.
        // The walls are half as high again as the given height, so the roof starts there too.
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
        // The roof reuses the hull's outline and starts exactly where the hull ends: a height of
        // 3.6 puts the join at 2.88 and the top at 4.68.
        mesh.AddPrism(ridge, height * 0.8, height * 1.3, kWhite, kCellFaction, kWhite, kCellFactionDark, 0.35);
        mesh.AddBox(x - size * 0.7, height * 0.3, z, 0.3, height * 0.3, size * 0.25, kWhite, kCellWindow);
    }
    else
    {
        // A flat-roofed works with a chimney.
        mesh.AddBox(x, 0.0, z, size * 1.2, height, size, kWhite, kCellWall);
        mesh.AddBox(x, height, z, size * 1.3, 0.5, size * 1.1, kWhite, kCellFaction);
        // The roof slab is 0.5 thick, so the chimney starts that much above the walls.
        mesh.AddBox(x - size * 0.35, height + 0.5, z - size * 0.25, 0.9, height * 0.8, 0.9, kWhite, kCellMetal);
        mesh.AddBox(x + size * 0.6, height * 0.35, z, 0.3, height * 0.3, size * 0.5, kWhite, kCellWindow);
    }
}

// Three meshes rather than one, each modelled about its own pivot, so that the turret and barrel
// can turn on their own nodes.
struct Cannon
{
    Mesh base;
    Mesh turret;
    Mesh barrel;
};

// The base has 8, 4, 5 or 6 sides by silhouette; turret and barrel are the same for all factions.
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
        // A quarter turn about z: the far end at (0, 4.2, 0) goes to (4.2, 0, 0) and the pivot
        // stays at the origin. The normals need the same turn, or the barrel would be lit as if
        // upright.
        v.position = Vec3{p.y, -p.x, p.z};
        v.normal = Vec3{n.y, -n.x, n.z};
    }
    return cannon;
}

// Expects an unscaled mesh and position and applies the scale itself. The geometry names carry the
// scene, so the cannon in two scenes makes two separate sets. The tree nests barrel in turret in
// base, so turning the turret carries the barrel along.
Node CannonNodes(Builder& b, const std::string& scene, const Cannon& cannon, const std::string& material, Vec3 at,
                 double scale)
{
    b.AddGeometry(scene + "_base", Scaled(cannon.base, scale));
    b.AddGeometry(scene + "_turret", Scaled(cannon.turret, scale));
    b.AddGeometry(scene + "_barrel", Scaled(cannon.barrel, scale));
    Node holder = Transform("cannon_base", Times(at, scale));
    holder.Add(MeshNode(scene + "_base_mesh", scene + "_base", material));
    // The turret sits at 1.5, the height of the base. The references to the turret and barrel are
    // taken once their parents need no further child, so no later Add can move the nodes they
    // refer to.
    Node& turret = holder.Add(Transform("turret_code_anim_MESH_ROTATE", Times({0.0, 1.5, 0.0}, scale)));
    turret.Add(MeshNode(scene + "_turret_mesh", scene + "_turret", material));
    Node& barrel = turret.Add(Transform("barrel_code_anim_MESH_ROTATE", Times({0.6, 1.0, 0.0}, scale)));
    barrel.Add(MeshNode(scene + "_barrel_mesh", scene + "_barrel", material));
    barrel.Add(Transform("shell_SPAWN_begin", Times({0.5, 0.0, 0.0}, scale)));
    // The barrel is 4.2 long, so this point lies 0.2 beyond the muzzle. Both shell points hang
    // from the barrel node and follow its aim.
    barrel.Add(Transform("shell_SPAWN_end", Times({4.4, 0.0, 0.0}, scale)));
    return holder;
}

// Mesh nodes and material records must use the same name, and both can get it here. The names
// follow the faction's position, so reordering the factions changes which one each gets.
std::string BaseMaterialName(int faction, const std::string& kind)
{
    if (kind == "cannon" || kind == "barrack" || kind == "cannonbarrack")
        return "cannonbarrack_shader";
    if (kind == "harvester")
        return faction == 3 ? "cartel_harvester_harvester_shader"
               : faction == 2 ? "pirates_harvester_idle_harvester_shader"
                              : "harvester_shader";
    // Any kind not handled above lands here, so the faction must be 0 to 3. The carrier does not
    // use this function, as it would get a walker's name.
    const char* walkers[4] = {"OstrinBasicMaterial2", "walker_OstrinBasicMaterial1", "OstrinBasicMaterial4",
                              "OstrinBasicMaterial3"};
    return walkers[faction];
}
} // namespace

void BuildFactionModels(Builder& b, int faction)
{
    const FactionStyle& f = b.P().factions[static_cast<std::size_t>(faction)];
    const std::string diffuse = f.folder + f.name + "_diffuse.tga";
    const std::string specular = "Graphics/Textures/World/building_specular.tga";
    // The mesh nodes of the scene must name the material this returns for the kind, including
    // where they write "cannonbarrack_shader" directly.
    auto material = [&](const std::string& scene, const std::string& kind)
    { b.AddMaterials(scene, {Material{BaseMaterialName(faction, kind), scene, diffuse, specular, 16.0}}); };

    // Harvester: the faction's house beside a derrick that reaches into the tile.
    {
        const std::string scene = f.name + "_harvester";
        Mesh mesh;
        AddHouse(mesh, f.silhouette, 0.0, 0.0, 3.2, 3.0);
        mesh.AddPrism(RegularOutline(4, 1.6, 3.2, 1.5, kPi / 4.0), 0.0, 7.0, kWhite, kCellMetal, kWhite, kCellMetal,
                      0.35);
        // The lamp starts 0.2 below the derrick's top of 7.0, so it is set into it rather than
        // floating. Its cell is dull by day and lit in the emissive texture.
        mesh.AddBox(3.2, 6.8, 1.5, 0.9, 0.9, 0.9, kWhite, kCellLamp);
        AddBanner(mesh, f.banner, -2.0, 0.0, -2.0, 6.5);
        b.AddGeometry(scene, Scaled(mesh, b.P().buildingScale));
        Node root = Transform("harvester_TRANSFORM");
        // The mesh hangs under the inner node, which leaves the outer one free to place the model
        // while the inner one is animated.
        root.Add(Transform("harvester_ANIM")).Add(MeshNode(scene + "_mesh", scene, BaseMaterialName(faction, "harvester")));
        b.AddScene(scene, {root});
        material(scene, "harvester");
    }
    // Made once and used by both the cannon and the cannon with barracks; CannonNodes scales
    // copies and leaves these meshes unchanged.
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
        // The cannon stands about 6.1 from the house's centre. With a round house of size 4.0 the
        // eaves reach 3.0 and the cannon's base another 3.0, so there is barely 0.1 between them;
        // check this gap when changing either size.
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
            // A wedge with the leader at the origin and two followers 1.6 behind, 1.4 to each
            // side. All three share one mesh and so move together.
            const double x = i == 0 ? 0.0 : -1.6;
            const double z = i == 0 ? 0.0 : (i == 1 ? -1.4 : 1.4);
            mesh.AddPrism(RegularOutline(6, 0.7, x, z), 0.0, 2.2, kWhite, kCellFaction, kWhite, kCellFactionDark, 0.7);
            // The parts stack by height: the body ends at 2.2, the head at 3.0, and each hat
            // starts there.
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
        // The hull is built upright in a mesh of its own, because the turn below must not touch
        // the cabin and lamp that are added later.
        hull.AddPrism(RegularOutline(8, 2.2, 0.0, 0.0, kPi / 8.0), -5.0, 5.0, kWhite, kCellFaction, kWhite,
                      kCellFactionDark, 0.55);
        for (MeshVertex& v : hull.vertices)
        {
            const Vec3 p = v.position;
            const Vec3 n = v.normal;
            // Laid along x by a turn about z (a turn keeps the winding, a mirror would not).
            v.position = Vec3{p.y, -p.x + 6.0, p.z};
            // The lift of 6.0 applies to positions only; a normal is a direction and just turns.
            v.normal = Vec3{n.y, -n.x, n.z};
        }
        mesh.Append(hull, {});
        mesh.AddBox(0.0, 2.6, 0.0, 3.5, 1.2, 1.6, kWhite, kCellWood);
        mesh.AddBox(1.0, 3.0, 0.0, 0.8, 0.5, 1.7, kWhite, kCellLamp);
        const int fins = f.silhouette == "round" ? 2 : f.silhouette == "tower" ? 4 : f.silhouette == "hull" ? 1 : 3;
        for (int i = 0; i < fins; ++i)
        {
            // Fins are spaced evenly round the hull, the first pointing straight up: its root is
            // at height 7.2 and its tip at 9.0. With four fins the others follow at 90 degree
            // steps.
            const double a = 2.0 * kPi * i / fins + kPi / 2.0;
            const Vec3 root{-4.5, 6.0 + 1.2 * std::sin(a), 1.2 * std::cos(a)};
            const Vec3 tip{-6.5, 6.0 + 3.0 * std::sin(a), 3.0 * std::cos(a)};
            std::vector<Vec3> fin = {root, Vec3{root.x - 2.0, root.y, root.z}, tip};
            mesh.AddFace(fin, kWhite, kCellFactionDark);
            // The same triangle in reverse order, so the flat fin shows from both sides.
            mesh.AddFace({tip, Vec3{root.x - 2.0, root.y, root.z}, root}, kWhite, kCellFactionDark);
        }
        // The game flies the carrier along its local -x: half a turn about y puts the nose there and
        // the fins behind (a turn keeps the winding).
        for (MeshVertex& v : mesh.vertices)
        {
            // The hull, cabin and fins are all in the mesh by now, so they turn together: a fin
            // tip at x = -6.5 ends at +6.5.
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
            // Spreads the trails evenly over a width of 3.0: three of them give -1.5, 0 and 1.5. A
            // single trail is handled apart, since the formula would divide zero by zero. With no
            // trails the loop adds nothing.
            const double offset = f.trails == 1 ? 0.0 : (i / (f.trails - 1.0) - 0.5) * 3.0;
            // The nodes are not part of the turned mesh, so these points are given in its final
            // direction, with the stern at +x. Every second one sits 0.8 higher, and the names
            // count from 1.
            anim.Add(Transform("particle_SPAWN" + std::to_string(i + 1),
                               Times({5.5, 6.0 + (i % 2) * 0.8, -offset}, b.P().carrierScale)));
        }
        b.AddScene(scene, {root});
        // Written out rather than through the shared helper, which has no name for the carrier; it
        // must match the mesh node above.
        b.AddMaterials(scene, {Material{"taxi_shader", scene, diffuse, specular, 16.0}});
    }
}
} // namespace GeneratorDetail
