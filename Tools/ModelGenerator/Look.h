// The day's look of each theme (post effects, the three lights, fog and clouds over the time of day),
// the camera's scroll response and the plants of the tiles, from content/models/look.jsonc, written as
// records for the packer. A mistake is reported as file:line: what.
#pragma once

#include "ModelGenerator/Generator.h"
#include "Packer/JsonSource.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// A value over the time of day (0 to 1): keys joined by straight lines. Colours keep four channels.
struct LookKey
{
    double time = 0.0;
    std::array<double, 4> value{}; // a number in [0]; or red, green, blue, alpha
};
using LookCurve = std::vector<LookKey>;

struct ThemeLook
{
    // bloom, bright_pass, noise, glow (numbers); soft_light_1, soft_light_2, fog, cloud (colours); sun,
    // fill, ambient (colours whose fourth value is the intensity).
    std::map<std::string, LookCurve> curves;
};

struct VegetationChoice
{
    std::string model;
    double chance = 0.0;
    double scaleMin = 1.0;
    double scaleMax = 1.0;
};

struct WorldLook
{
    double sampleInterval = 0.005;
    double curveWidth = 1.0;
    double curveDepth = 1.0;
    std::map<std::string, ThemeLook> themes;                          // by theme suffix
    std::map<std::string, std::vector<VegetationChoice>> configurations;
    std::map<std::string, std::map<std::string, std::string>> plants; // theme: locator -> configuration
};

bool ReadWorldLook(const std::string& file, const SourceNode& root, WorldLook& look, SourceError& error);

void GenerateWorldLook(const WorldLook& look, GeneratedContent& content);
