// The model generator: tile, building, walker and carrier models with their materials, the textures
// they wear and the clips that move them, as packer sources (scene, geometry, material, animation)
// and PNG images, all in memory until every piece has been made.
#pragma once

#include "ModelGenerator/Parameters.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GeneratedTexture
{
    std::string name; // the name the game looks the texture up by
    std::string file; // the image, relative to the output folder
};

struct GeneratedContent
{
    std::map<std::string, std::string> files; // relative path -> bytes
    std::vector<std::string> geometry;         // geometry sources, in order
    std::vector<std::string> scenes;           // scene sources
    std::vector<std::string> materials;        // material sources
    std::vector<std::string> animations;       // animation clip sources
    std::vector<std::string> records;          // record sources (the particle effects)
    std::vector<GeneratedTexture> textures;
};

// The tile tops' night glow comes in this many steps ("tile_layer_glow1" up to it), as the world
// picks them from the look's glow curve.
constexpr int kTopGlowSteps = 4;

// The colours of the tile tops: each faction's owned top, then the neutral top.
std::vector<uint32_t> GetBoardColours(const ModelParameters& parameters);

void GenerateContent(const ModelParameters& parameters, GeneratedContent& content);

// The packer's manifest of the generated sources (textures, geometry, materials, scenes), naming
// each file by the folder followed by its path.
std::string WriteManifest(const GeneratedContent& content, const std::string& folder);

// Text the generated records can carry as it stands: no quote, backslash or control character (the
// records are written as JSON text without escapes).
bool IsPlainRecordText(const std::string& name);
