// What the generator's parts share: the palette cells, the scene nodes and the builder that turns
// meshes, scenes, materials and textures into the generated files.
#pragma once

#include "ModelGenerator/Generator.h"
#include "ModelGenerator/Mesh.h"
#include "ModelGenerator/Textures.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GeneratorDetail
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

uint32_t Opaque(uint32_t rgb);

uint32_t Mix(uint32_t a, uint32_t b, double t);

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

Node Transform(const std::string& name, Vec3 at = {}, double yaw = 0.0);

Node MeshNode(const std::string& name, const std::string& geometry, const std::string& material);

void WriteNode(const Node& node, int depth, std::string& out);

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

struct TileLook
{
    uint32_t top = 0;
    uint32_t rim = 0;
    uint32_t edge = 0; // the band's top strip
};

// Each part of the match world, added to the builder in the order the generator calls them.
void BuildTiles(Builder& b, const std::string& prefix, const TileLook& look);
void BuildFactionModels(Builder& b, int faction);
void BuildHighlights(Builder& b);
void BuildScenery(Builder& b);
} // namespace GeneratorDetail
