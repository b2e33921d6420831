#include "ModelGenerator/GeneratorParts.h"

#include "ModelGenerator/Clips.h"

#include <algorithm>
#include <cmath>

namespace GeneratorDetail
{
// ---- highlights, indicators and the rest of the match world ----------------------------------
namespace
{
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
} // namespace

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

    // The cannon shell: a dark iron ball, a few pixels across from the default camera.
    {
        Mesh mesh;
        mesh.AddPyramid(RegularOutline(8, 2.2, 0.0, 0.0), 0.0, 2.2, Opaque(p.metal), 0);
        Mesh lower;
        lower.AddPyramid(RegularOutline(8, 2.2, 0.0, 0.0), 0.0, 2.2, Opaque(Mix(p.metal, 0x000000, 0.4)), 0);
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
} // namespace GeneratorDetail
