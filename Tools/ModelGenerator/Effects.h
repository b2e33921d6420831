// Particle effects from a few emitter designs (content/effects/effects.jsonc): each effect names the
// designs its emitters are made from, and a name holding "{faction}" is made once per faction frame
// name, tinted in that faction's colour. Written as particle records for the packer, with the sprites
// the emitters draw. A mistake in the designs is reported as file:line: what.
#pragma once

#include "ModelGenerator/Generator.h"
#include "Packer/JsonSource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A curve as control points (time, value); a polyline of any length, made into straight cubic
// segments when written.
using CurvePoints = std::vector<std::pair<double, double>>;

struct EmitterDesign
{
    std::string texture;
    int blend = 0;
    int render = 0;
    bool loop = false;
    double life = 1.0;            // the emitter's own life, seconds
    double gravity[3] = {0.0, 0.0, 0.0};
    int priority = 0;
    bool lowResolution = false;
    double fallOff = 0.0;
    double contrast = 1.0;
    CurvePoints rate;             // particles a second over the emitter's life
    double particleLife[2] = {1.0, 0.0}; // value and variation
    double position[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    double direction[4] = {0.0, -90.0, 0.0, 0.0}; // yaw, pitch, their variations, degrees
    double spread = 0.0;          // degrees
    double speed[2] = {0.0, 0.0};
    double size[2] = {1.0, 0.0};
    double rotation[2] = {0.0, 0.0}; // degrees
    double spin[2] = {0.0, 0.0};     // degrees a second
    bool tinted = true;           // the effect's tint, else its own colour
    uint32_t colour = 0xFFFFFF;
    double alpha = 1.0;
    double colourVariation = 0.0;
    CurvePoints sizeOverLife;
    CurvePoints alphaOverLife;
    CurvePoints speedOverLife;
    CurvePoints spinOverLife;
    std::vector<std::string> children;
    int line = 0;
};

struct EffectEmitter
{
    std::string design;
    double scale = 1.0;       // sizes, speeds and offsets
    bool coloured = false;    // a colour of its own in place of the tint
    uint32_t colour = 0;
};

struct EffectEntry
{
    std::string name;         // may hold "{faction}"
    std::string group;        // empty: the group named like the effect
    std::vector<EffectEmitter> emitters;
    int line = 0;
};

struct EffectDesigns
{
    std::vector<std::pair<std::string, uint32_t>> factions; // frame name and tint, in order
    uint32_t neutralTint = 0xFFFFFF;                         // effects without "{faction}"
    double sampleInterval = 1.0 / 60.0;
    std::map<std::string, EmitterDesign> designs;
    std::vector<EffectEntry> effects;
};

bool ReadEffectDesigns(const std::string& file, const SourceNode& root, EffectDesigns& designs, SourceError& error);

// The names of the effects the designs make, with their groups, in order.
std::vector<std::pair<std::string, std::string>> ListEffects(const EffectDesigns& designs);

// Adds the sprites and the effect records to the content.
void GenerateEffects(const EffectDesigns& designs, GeneratedContent& content);
