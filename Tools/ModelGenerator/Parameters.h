// The parameters of the model generator, read from commented JSON (content/models/*.jsonc). A
// mistake is reported as file:line: what.
#pragma once

#include "Packer/JsonSource.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FactionStyle
{
    std::string name;          // asset prefix: "kangaroo", ...
    std::string folder;        // texture folder: "Graphics/Textures/Kangaroo/"
    uint32_t colour = 0;       // the faction's colour, 0xRRGGBB
    uint32_t dark = 0;         // its shade for trims
    uint32_t wall = 0;         // walls of its buildings
    uint32_t roof = 0;         // roofs (beside the faction colour)
    std::string silhouette;    // "round", "tower", "hull" or "block"
    std::string banner;        // "disc", "swallowtail", "pennant" or "square"
    int trails = 0;            // carrier trail points
};

struct ModelParameters
{
    std::vector<FactionStyle> factions; // in faction order 0 to 3
    uint32_t neutralColour = 0;         // the neutral tile's top
    uint32_t earth[2] = {0, 0};         // alternating layer bands
    uint32_t rock = 0;
    uint32_t sea = 0;
    uint32_t window = 0;                // lit windows at night
    uint32_t metal = 0;
    uint32_t wood = 0;
    uint32_t foliage[2] = {0, 0};
    double acrossFlats = 27.0;          // tile width between opposite sides, along z
    double band = 6.0;                  // height of one layer
    double depth = 36.0;                // how far a tile reaches below its top
    double rim = 1.6;                   // width of the coloured rim of a tile top
    double glow = 0.0;                  // share of its colour a tile top gives off at full night
    double buildingScale = 1.0;         // harvesters, barracks and cannons
    double walkerScale = 1.0;
    double carrierScale = 1.0;
};

// Reads content/models/models.jsonc.
bool ReadModelParameters(const std::string& file, const SourceNode& root, ModelParameters& parameters,
                         SourceError& error);
