#include "ModelGenerator/Clips.h"

#include "ModelGenerator/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <numbers>

namespace
{
// Most clips are keyed once per frame at the game's clip rate; the cannon's at the rate its record's
// frame numbers count in.
constexpr int kFramesPerSecond = 24;
constexpr int kCannonFramesPerSecond = 30;

struct Quat
{
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

Quat AxisAngle(Vec3 axis, double angle)
{
    const double length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const double s = std::sin(angle / 2.0) / length;
    return Quat{std::cos(angle / 2.0), axis.x * s, axis.y * s, axis.z * s};
}

Quat Times(const Quat& a, const Quat& b)
{
    return Quat{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Vec3 Add(Vec3 a, Vec3 b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Scale(Vec3 a, double s)
{
    return Vec3{a.x * s, a.y * s, a.z * s};
}

double Clamp01(double t)
{
    return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
}

// Eased from 0 to 1 between a and b.
double Smooth(double t, double a, double b)
{
    const double u = Clamp01((t - a) / (b - a));
    return u * u * (3.0 - 2.0 * u);
}

double EaseIn(double t, double a, double b)
{
    const double u = Clamp01((t - a) / (b - a));
    return u * u;
}

double EaseOut(double t, double a, double b)
{
    const double u = Clamp01((t - a) / (b - a));
    return 1.0 - (1.0 - u) * (1.0 - u);
}

// A damped spring's swing after a kick: 1 at 0, dying away over the given frames.
double Ring(double frames, double length, double cycles)
{
    if (frames < 0.0 || frames >= length)
        return 0.0;
    const double u = frames / length;
    return std::cos(2.0 * std::numbers::pi * cycles * u) * (1.0 - u) * (1.0 - u);
}

class Clip
{
public:
    Clip(std::string name, int keysPerSecond, int frames) : m_name(std::move(name)), m_rate(keysPerSecond), m_frames(frames) {}

    void Vector(const std::string& node, const std::string& property, const std::function<Vec3(double)>& at)
    {
        std::string keys;
        for (int f = 0; f <= m_frames; ++f)
        {
            const Vec3 v = at(f);
            keys += (f == 0 ? "[" : ", [") + FormatNumber(v.x) + ", " + FormatNumber(v.y) + ", " + FormatNumber(v.z) + "]";
        }
        m_tracks.push_back("{\"node\": \"" + node + "\", \"property\": \"" + property +
                           "\", \"type\": \"vector3\", \"keys\": [" + keys + "]}");
    }

    void Rotation(const std::string& node, const std::function<Quat(double)>& at)
    {
        std::string keys;
        for (int f = 0; f <= m_frames; ++f)
        {
            const Quat q = at(f);
            keys += (f == 0 ? "[" : ", [") + FormatNumber(q.w) + ", " + FormatNumber(q.x) + ", " + FormatNumber(q.y) +
                    ", " + FormatNumber(q.z) + "]";
        }
        m_tracks.push_back("{\"node\": \"" + node + "\", \"property\": \"Rotation\", \"type\": \"quaternion\", \"keys\": [" +
                           keys + "]}");
    }

    void Write(GeneratedContent& content) const
    {
        // The game finds a clip in the group named like the clip itself.
        std::string out = "{\"group\": \"" + m_name + "\", \"name\": \"" + m_name +
                          "\", \"keys_per_second\": " + std::to_string(m_rate) + ", \"tracks\": [\n";
        for (std::size_t i = 0; i < m_tracks.size(); ++i)
            out += "  " + m_tracks[i] + (i + 1 < m_tracks.size() ? ",\n" : "\n");
        out += "]}\n";
        const std::string path = "clips/" + m_name + ".json";
        content.files[path] = out;
        content.animations.push_back(path);
    }

private:
    std::string m_name;
    int m_rate;
    int m_frames;
    std::vector<std::string> m_tracks;
};

const char* const kFactions[4] = {"kangaroo", "empire", "pirates", "cartel"};

// ---- tiles ------------------------------------------------------------------------------------

// Compass bearings of the collapse directions (north away from the default camera, along -z).
struct Direction
{
    const char* name;
    double bearing; // degrees
};
const Direction kDirections[6] = {{"_ne", 30.0}, {"_e", 90.0}, {"_se", 150.0}, {"_sw", 210.0}, {"_w", 270.0}, {"_nw", 330.0}};

Vec3 Bearing(double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return Vec3{std::sin(a), 0.0, -std::cos(a)};
}

// A collapse lasts 1.5 s: long enough to see the pieces part, short enough for a chain of them.
constexpr int kCollapseFrames = 36;
// Far enough below any tile's top that the pieces are gone under the sea by the clip's end.
constexpr double kCollapseDrop = 90.0;

struct Collapse
{
    std::string name;
    std::array<double, 6> delay{}; // frames before each piece lets go
    Vec3 lean;                     // where the whole tile tips to; zero for a straight fall
};

std::vector<Collapse> Collapses()
{
    std::vector<Collapse> list;
    // Four plain stages: all at once, a sweep one way, every other piece first, a slow sweep back.
    list.push_back({"tile_broken_collapse1", {0, 0, 0, 0, 0, 0}, {}});
    list.push_back({"tile_broken_collapse2", {0, 2, 4, 6, 8, 10}, {}});
    list.push_back({"tile_broken_collapse3", {0, 6, 0, 6, 0, 6}, {}});
    list.push_back({"tile_broken_collapse4", {12, 10, 8, 6, 3, 0}, {}});
    for (const Direction& d : kDirections)
    {
        // The pieces on the side the tile tips to go first.
        Collapse c{std::string("tile_broken_collapse") + d.name, {}, Bearing(d.bearing)};
        for (int i = 0; i < 6; ++i)
        {
            const double a = (30.0 + 60.0 * i) * std::numbers::pi / 180.0;
            const Vec3 out{std::cos(a), 0.0, -std::sin(a)};
            const double facing = out.x * c.lean.x + out.z * c.lean.z; // -1 to 1
            c.delay[static_cast<std::size_t>(i)] = std::round((1.0 - facing) * 4.0);
        }
        list.push_back(c);
    }
    return list;
}

void BuildTileClips(const ModelParameters& p, GeneratedContent& content)
{
    const double radius = p.acrossFlats / 2.0 / std::cos(std::numbers::pi / 6.0);
    const std::vector<Vec3> outline = RegularOutline(6, radius, 0.0, 0.0);
    for (const Collapse& c : Collapses())
    {
        // The broken model's six wedges fall, drift outwards and tip over their outer edge.
        Clip tile(c.name + "_anim", kFramesPerSecond, kCollapseFrames);
        for (int i = 0; i < 6; ++i)
        {
            const Vec3& a = outline[static_cast<std::size_t>(i)];
            const Vec3& b = outline[static_cast<std::size_t>((i + 1) % 6)];
            const Vec3 centre{(a.x + b.x) / 3.0, 0.0, (a.z + b.z) / 3.0};
            const double length = std::sqrt(centre.x * centre.x + centre.z * centre.z);
            const Vec3 out{centre.x / length, 0.0, centre.z / length};
            const Vec3 drift = Add(out, c.lean);
            const double delay = c.delay[static_cast<std::size_t>(i)];
            const double span = kCollapseFrames - delay;
            const std::string piece = "tile_piece0" + std::to_string(i + 1);
            // The pieces part and tip over the first third of their time, while a one-layer tile's top
            // (6 above the sea) is still above it; the fall gathers pace after.
            const double parted = delay + span / 3.0;
            tile.Vector(piece, "Translation",
                        [=](double f)
                        {
                            const double fall = EaseIn(f, delay, delay + span);
                            const double part = Smooth(f, delay, parted);
                            return Add(centre, Vec3{drift.x * 5.0 * part, -kCollapseDrop * fall, drift.z * 5.0 * part});
                        });
            // Tipping outwards: about the horizontal axis along the piece's outer edge.
            const Vec3 axis{-out.z, 0.0, out.x};
            tile.Rotation(piece, [=](double f) { return AxisAngle(axis, -0.9 * Smooth(f, delay, parted)); });
        }
        tile.Write(content);

        // What stands on the tile (structures, walkers, plants, dust) goes down with it, a little
        // behind the first piece.
        Clip asset(c.name + "_asset_anim", kFramesPerSecond, kCollapseFrames);
        const double start = *std::min_element(c.delay.begin(), c.delay.end()) + 2.0;
        const Vec3 lean = c.lean;
        asset.Vector("tile_ANIM", "Translation",
                     [=](double f)
                     {
                         const double fall = EaseIn(f, start, kCollapseFrames);
                         return Vec3{lean.x * 5.0 * fall, -kCollapseDrop * fall, lean.z * 5.0 * fall};
                     });
        const Vec3 axis{-lean.z, 0.0, lean.x};
        const bool leans = lean.x != 0.0 || lean.z != 0.0;
        asset.Rotation("tile_ANIM",
                       [=](double f)
                       { return leans ? AxisAngle(axis, -0.7 * EaseIn(f, start, kCollapseFrames)) : Quat{}; });
        asset.Write(content);
    }

    // Drops: the tile jolts down and springs back. A shell's hit is sharp and short; a faction's
    // harvest drop carries its own weight, the neighbours feel half of it, a power harvest more.
    struct Drop
    {
        double depth;  // units of the first dip
        double frames; // how long the tile rings
        double cycles; // swings while it rings
    };
    auto drop = [&](const std::string& name, Drop d, double tilt)
    {
        Clip clip(name, kFramesPerSecond, static_cast<int>(d.frames));
        // The jolt takes two frames to reach its depth, so the clip starts from the tile at rest.
        clip.Vector("tile_ANIM", "Translation",
                    [=](double f) { return Vec3{0.0, -d.depth * Ring(f, d.frames, d.cycles) * Smooth(f, 0.0, 2.0), 0.0}; });
        clip.Rotation("tile_ANIM",
                      [=](double f)
                      { return AxisAngle({1.0, 0.0, 0.3}, tilt * Ring(f, d.frames, d.cycles + 0.5) * Smooth(f, 0.0, 2.0)); });
        clip.Write(content);
    };
    drop("tile_drop_impact", Drop{1.6, 12, 2.0}, 0.03);
    // Kangaroo stamp heavily, the Empire strikes cleanly, the Pirates' drill rattles, the Kartel's
    // press is a long, even push.
    const Drop harvest[4] = {{2.2, 16, 1.5}, {1.8, 14, 2.0}, {1.4, 12, 3.0}, {2.0, 20, 1.0}};
    const char* blocks[4] = {"cartel", "empire", "kangaroo", "pirates"};
    for (const char* faction : blocks)
    {
        const int index = faction == std::string("kangaroo") ? 0 : faction == std::string("empire") ? 1 : faction == std::string("pirates") ? 2 : 3;
        const Drop d = harvest[index];
        drop(std::string(faction) + "_tile_drop", d, 0.02);
        drop(std::string(faction) + "_tile_drop_neighbour", Drop{d.depth * 0.5, d.frames, d.cycles}, 0.04);
        drop(std::string(faction) + "_tile_powerharvest", Drop{d.depth * 1.6, d.frames + 6, d.cycles}, 0.03);
        drop(std::string(faction) + "_tile_powerharvest_neighbour", Drop{d.depth * 0.8, d.frames + 6, d.cycles}, 0.05);
    }
}

// ---- harvesters -------------------------------------------------------------------------------

// The frames (at 24 a second) at which each faction's harvester strikes the ground; the game pays
// the harvest and plays its impact at these moments.
const int kHarvestImpact[4] = {59, 61, 37, 49};
// The power harvest repeats its strikes for as long as the action lasts: the moments within one
// loop, and the loop's length in frames. Kartel's press strikes three times, once at the loop's turn.
struct PowerHarvest
{
    std::vector<int> moments;
    int frames;
};
const PowerHarvest kPowerHarvest[4] = {{{31}, 40}, {{29}, 38}, {{16}, 24}, {{0, 13, 25}, 36}};

constexpr double kHarvesterLift = 1.8;  // how high the head rises before it strikes
constexpr double kHarvesterSink = -0.5; // how far it drives in at the strike

// Height of the harvester's head f frames into a loop whose strikes fall at the given moments.
double StrikeHeight(double f, const std::vector<int>& moments, int frames)
{
    double previous = -1e9, next = 1e9;
    for (int m : moments)
    {
        for (int wrap = -1; wrap <= 1; ++wrap)
        {
            const double at = m + wrap * frames;
            if (at <= f)
                previous = std::max(previous, at);
            else
                next = std::min(next, at);
        }
    }
    const double gap = next - previous;
    const double slam = std::min(5.0, gap / 3.0);
    if (f >= next - slam)
        return kHarvesterLift + (kHarvesterSink - kHarvesterLift) * EaseIn(f, next - slam, next);
    const double rebound = std::min(4.0, gap / 4.0);
    if (f < previous + rebound)
        return kHarvesterSink * (1.0 - Smooth(f, previous, previous + rebound));
    return kHarvesterLift * EaseOut(f, previous + rebound, next - slam);
}

Vec3 Squash(double sinceStrike)
{
    const double s = Ring(sinceStrike, 8.0, 1.0);
    return Vec3{1.0 + 0.12 * s, 1.0 - 0.18 * s, 1.0 + 0.12 * s};
}

void BuildHarvesterClips(GeneratedContent& content)
{
    for (int faction = 0; faction < 4; ++faction)
    {
        const std::string prefix = kFactions[faction];
        // Idle: a slow rise and fall, two seconds a breath.
        {
            Clip clip(prefix + "_harvester_idle_anim", kFramesPerSecond, 48);
            clip.Vector("harvester_ANIM", "Translation",
                        [](double f) { return Vec3{0.0, 0.15 * (1.0 - std::cos(2.0 * std::numbers::pi * f / 48.0)), 0.0}; });
            clip.Write(content);
        }
        // One harvest: the head rises, waits and strikes at the impact frame, then settles.
        {
            const int impact = kHarvestImpact[faction];
            Clip clip(prefix + "_harvester_harvest_anim", kFramesPerSecond, impact + 14);
            clip.Vector("harvester_ANIM", "Translation",
                        [=](double f)
                        {
                            double y = 0.0;
                            if (f <= impact)
                            {
                                const double up = EaseOut(f, 0.0, impact - 16.0);
                                const double tremble = 0.06 * std::sin(f * 1.7) * Smooth(f, impact - 16.0, impact - 8.0);
                                y = f < impact - 5.0 ? kHarvesterLift * up + tremble
                                                     : kHarvesterLift + (kHarvesterSink - kHarvesterLift) *
                                                                            EaseIn(f, impact - 5.0, impact);
                            }
                            else
                            {
                                y = kHarvesterSink * (1.0 - Smooth(f, impact, impact + 10.0));
                            }
                            return Vec3{0.0, y, 0.0};
                        });
            clip.Vector("harvester_ANIM", "Scale", [=](double f) { return Squash(f - impact); });
            clip.Write(content);
        }
        // Power harvest: a loop of strikes at the faction's moments.
        {
            const PowerHarvest power = kPowerHarvest[faction];
            Clip clip(prefix + "_harvester_powerharvest_anim", kFramesPerSecond, power.frames);
            clip.Vector("harvester_ANIM", "Translation",
                        [=](double f) { return Vec3{0.0, StrikeHeight(f, power.moments, power.frames), 0.0}; });
            clip.Vector("harvester_ANIM", "Scale",
                        [=](double f)
                        {
                            double since = 1e9;
                            for (int m : power.moments)
                                for (int wrap = -1; wrap <= 1; ++wrap)
                                    if (m + wrap * power.frames <= f)
                                        since = std::min(since, f - (m + wrap * power.frames));
                            return Squash(since);
                        });
            clip.Write(content);
        }
    }
}

// ---- cannons ----------------------------------------------------------------------------------

// The firing clip's frames, at 30 a second as the cannon record counts them: the shot leaves at
// frame 20 and the barrel is back by frame 40.
constexpr int kFireFrame = 20;
constexpr int kCannonFrames = 45;

// The mean direction of a firing sector, from the angles the clip's name gives, in the game's turret
// convention (0 degrees along -x, 90 along +z).
Vec3 SectorDirection(int from, int to)
{
    const double mean = -(from + to) / 2.0 * std::numbers::pi / 180.0;
    return Vec3{-std::cos(mean), 0.0, std::sin(mean)};
}

void BuildCannonClips(const ModelParameters& p, GeneratedContent& content)
{
    struct Sector
    {
        int from, to;
    };
    const std::vector<Sector> pirates = {{20, -20}, {-20, -160}, {160, 200}, {20, 160}};
    const std::vector<Sector> kangaroo = {{-60, 60}, {-60, -180}, {60, 180}};
    for (int faction = 0; faction < 4; ++faction)
    {
        for (const char* building : {"cannon", "cannonbarrack"})
        {
            const bool withBarrack = std::string(building) == "cannonbarrack";
            // Where the cannon stands in its model (the combined model puts it beside the house).
            const Vec3 rest = withBarrack ? Vec3{2.5 * p.buildingScale, 0.0, -2.0 * p.buildingScale} : Vec3{};
            const std::string base = std::string(kFactions[faction]) + "_" + building + "_fire_anim";
            std::vector<Sector> sectors;
            if (faction == 2)
                sectors = pirates;
            else if (faction == 0 && withBarrack)
                sectors = kangaroo;
            auto write = [&](const std::string& name, Vec3 kick)
            {
                Clip clip(name, kCannonFramesPerSecond, kCannonFrames);
                clip.Vector("cannon_base", "Translation",
                            [=](double f)
                            {
                                // The recoil pushes the whole cannon back and down, then it eases home.
                                const double back = f < kFireFrame ? 0.0
                                                    : f < kFireFrame + 2 ? EaseOut(f, kFireFrame, kFireFrame + 2)
                                                                         : 1.0 - Smooth(f, kFireFrame + 2, kFireFrame + 16);
                                return Add(rest, Vec3{kick.x * back, -0.25 * back, kick.z * back});
                            });
                clip.Vector("cannon_base", "Scale",
                            [=](double f)
                            {
                                const double s = Ring(f - kFireFrame, 10.0, 1.0);
                                return Vec3{1.0 + 0.05 * s, 1.0 - 0.08 * s, 1.0 + 0.05 * s};
                            });
                clip.Write(content);
            };
            if (sectors.empty())
            {
                write(base, Vec3{});
                continue;
            }
            for (const Sector& s : sectors)
                write(base + "_" + std::to_string(s.from) + "_" + std::to_string(s.to),
                      Scale(SectorDirection(s.from, s.to), -0.6));
        }
    }
}

// ---- walkers, carriers, birds -----------------------------------------------------------------

void BuildUnitClips(GeneratedContent& content)
{
    for (int faction = 0; faction < 4; ++faction)
    {
        const std::string prefix = kFactions[faction];
        {
            // Idle: the squad stands and sways, three seconds a breath.
            Clip clip(prefix + "_walker_idle_anim", kFramesPerSecond, 72);
            clip.Vector("walker_ANIM", "Translation",
                        [](double f) { return Vec3{0.0, 0.06 * (1.0 - std::cos(2.0 * std::numbers::pi * f / 72.0)), 0.0}; });
            clip.Rotation("walker_ANIM", [](double f) { return AxisAngle({0.0, 1.0, 0.0}, 0.08 * std::sin(2.0 * std::numbers::pi * f / 72.0)); });
            clip.Write(content);
        }
        {
            // Active: marching on the spot, two steps a loop.
            Clip clip(prefix + "_walker_active_anim", kFramesPerSecond, 16);
            clip.Vector("walker_ANIM", "Translation",
                        [](double f) { return Vec3{0.0, 0.35 * std::fabs(std::sin(2.0 * std::numbers::pi * f / 16.0)), 0.0}; });
            clip.Rotation("walker_ANIM", [](double f) { return AxisAngle({1.0, 0.0, 0.0}, 0.06 * std::sin(2.0 * std::numbers::pi * f / 16.0)); });
            clip.Write(content);
        }
        {
            // Flying: the airship rolls gently about its long axis and dips its nose, a three-second
            // loop. Only the rotation: the stops move the same node.
            Clip clip(prefix + "_taxi_fly_anim", kFramesPerSecond, 72);
            clip.Rotation("taxi_ANIM",
                          [](double f)
                          {
                              const double a = 2.0 * std::numbers::pi * f / 72.0;
                              return Times(AxisAngle({1.0, 0.0, 0.0}, 0.05 * std::sin(a)),
                                           AxisAngle({0.0, 0.0, 1.0}, 0.025 * std::sin(2.0 * a)));
                          });
            clip.Write(content);
        }
        {
            // A stop of a second and a half: the airship brakes from its cruising speed, sinks and
            // hovers by the tile (the soldiers board or leave at half the clip), then climbs and
            // speeds up to cruising speed again. Along its heading (local -x) it travels 26.8 units
            // in all: the game stops it 23 before a tile's centre and carries on from where the clip
            // left it, so a clip that travelled farther than to a neighbour's stop (26.9 units on)
            // would make a move to a neighbour jump back.
            constexpr int frames = 36;
            constexpr double glide = 13.4;
            const double brake = 2.0 * glide / kCarrierSpeed * kFramesPerSecond; // frames to stop from speed
            Clip clip(prefix + "_taxi_pickup_anim", kFramesPerSecond, frames);
            clip.Vector("taxi_ANIM", "Translation",
                        [=](double f)
                        {
                            double along = 0.0;
                            if (f < brake)
                            {
                                const double u = f / brake;
                                along = glide * (2.0 * u - u * u);
                            }
                            else if (f < frames - brake)
                            {
                                along = glide;
                            }
                            else
                            {
                                const double u = (f - (frames - brake)) / brake;
                                along = glide + glide * u * u;
                            }
                            const double sink = 9.0 * (Smooth(f, 0.0, brake + 4.0) - Smooth(f, frames - brake - 4.0, frames));
                            return Vec3{-along, -sink + 0.3 * std::sin(2.0 * std::numbers::pi * f / 18.0) * Smooth(f, brake, brake + 4.0) *
                                                            (1.0 - Smooth(f, frames - brake - 4.0, frames - brake)),
                                        0.0};
                        });
            clip.Write(content);
        }
    }
    // The bird beats its wings twice a second.
    Clip bird("bird_fly_anim", kFramesPerSecond, 12);
    bird.Rotation("bird_wing_left_part", [](double f) { return AxisAngle({1.0, 0.0, 0.0}, 0.6 * std::sin(2.0 * std::numbers::pi * f / 12.0)); });
    bird.Rotation("bird_wing_right_part", [](double f) { return AxisAngle({1.0, 0.0, 0.0}, -0.6 * std::sin(2.0 * std::numbers::pi * f / 12.0)); });
    bird.Write(content);
}

// ---- the camera and the day -------------------------------------------------------------------

// The camera's rest on the rig (the model generator's "Camera"): its offset from the rig's point and
// its orientation, half a turn about y then the pitch down.
const Vec3 kCameraRest{0.0, kCameraOffsetY, kCameraOffsetZ};
const double kCameraPitch = kCameraPitchDegrees * std::numbers::pi / 180.0;

Quat CameraRotation(double pitch)
{
    return Times(AxisAngle({0.0, 1.0, 0.0}, std::numbers::pi), AxisAngle({1.0, 0.0, 0.0}, pitch));
}

// A deterministic tremor: sines whose frequencies are whole numbers of cycles per loop, so a looping
// shake has no seam.
Vec3 Tremor(double f, double frames)
{
    const double u = 2.0 * std::numbers::pi * f / frames;
    return Vec3{0.6 * std::sin(7.0 * u) + 0.4 * std::sin(13.0 * u + 1.0), 0.5 * std::sin(9.0 * u + 0.5) + 0.5 * std::sin(17.0 * u),
                0.6 * std::sin(11.0 * u + 2.0) + 0.4 * std::sin(5.0 * u)};
}

void BuildCameraClips(GeneratedContent& content)
{
    {
        // The opening: a quarter-turn swing down from high over the sea to the default view, four
        // seconds, ending exactly on the rig's pose so the player's camera takes over without a jump.
        // The rig turns about its point; the camera rises and tilts on it. The rig's position is
        // not animated, so it stays where the game put it.
        constexpr int frames = 96;
        Clip clip("camera_startgame", kFramesPerSecond, frames);
        auto turn = [](double f) { return (1.0 - Smooth(f, 0.0, frames)) * 0.5 * std::numbers::pi; };
        auto lift = [](double f) { return 1.0 + 0.6 * (1.0 - Smooth(f, 0.0, frames)); };
        clip.Rotation("camera_TRANSFORM", [=](double f) { return AxisAngle({0.0, 1.0, 0.0}, turn(f)); });
        clip.Vector("Camera", "Translation", [=](double f) { return Scale(kCameraRest, lift(f)); });
        clip.Rotation("Camera",
                      [=](double f) { return CameraRotation(kCameraPitch + 0.2 * (1.0 - Smooth(f, 0.0, frames))); });
        clip.Write(content);
    }
    // The view toggle: "camera_out" pulls the camera back along its line of sight for an overview,
    // "camera_in" brings it home; three quarters of a second each. The camera itself moves, so the
    // player's panning of the rig stays where it was.
    constexpr double pullBack = 140.0;
    const Vec3 back{0.0, std::sin(kCameraPitch), std::cos(kCameraPitch)};
    for (bool out : {true, false})
    {
        Clip clip(out ? "camera_out" : "camera_in", kFramesPerSecond, 18);
        clip.Vector("Camera", "Translation",
                    [=](double f)
                    {
                        const double s = Smooth(f, 0.0, 18.0);
                        return Add(kCameraRest, Scale(back, pullBack * (out ? s : 1.0 - s)));
                    });
        clip.Write(content);
    }
    // Shakes, on the rig; the game scales the shake node's offset by the shake's strength.
    struct Shake
    {
        std::string name;
        double amplitude; // units at the start
        int frames;
        bool loops;
    };
    std::vector<Shake> shakes = {
        {"camshake_canon_fire", 0.8, 10, false},  {"camshake_canon_impact", 1.6, 14, false},
        {"camshake_collapse", 2.2, 24, false},    {"camshake_sequenced_collapse", 1.2, 24, true},
        {"camshake_cracked", 1.0, 12, false},
    };
    const double weight[4] = {1.2, 1.0, 0.9, 1.1}; // the factions' harvests as heavy as their drops
    for (int faction = 0; faction < 4; ++faction)
    {
        const std::string prefix = kFactions[faction];
        shakes.push_back({prefix + "_camshake_harvest", 1.2 * weight[faction], 14, false});
        shakes.push_back({prefix + "_camshake_powerharvest", 2.0 * weight[faction], 20, false});
        shakes.push_back({prefix + "_camshake_takeover", 0.9 * weight[faction], 12, false});
    }
    for (const Shake& s : shakes)
    {
        Clip clip(s.name, kFramesPerSecond, s.frames);
        clip.Vector("camera_SHAKE", "Translation",
                    [=](double f)
                    {
                        // A looping shake holds its strength (the game fades it); the others die away.
                        const double envelope = s.loops ? 1.0 : (1.0 - f / s.frames) * (1.0 - f / s.frames);
                        return Scale(Tremor(f, s.frames), s.amplitude * envelope);
                    });
        clip.Write(content);
    }
}

void BuildDayClips(GeneratedContent& content)
{
    // One day is 2,400 frames at 24 a second; the game stretches it to the day's real length. The sun
    // swings from the east at dawn through the south to the west at dusk (frames -50 to 1,850 of the
    // lights' clock) and back under the horizon through the night; the shadow camera turns with it,
    // about the board's centre, so it keeps looking down the sun's beam at the board. Both start from
    // the lighting scene's pose (its sun travels down and away from the camera's side; a rest of its
    // own here would light the board from below and leave every top to the ambient light).
    const Quat sunRest{0.4994, 0.7729, -0.3915, 0.0};
    const Quat shadowRest = sunRest;
    const Vec3 shadowAt{156.4, 308.8, 200.5};
    const char* themes[3] = {"", "_snow", "_rock"};
    for (const char* theme : themes)
    {
        Clip clip(std::string("lighting") + theme, kFramesPerSecond, 2400);
        auto swing = [](double f)
        {
            const double day = std::fmod(f + 50.0, 2400.0); // 0 at dawn
            return day < 1900.0 ? -0.9 + 1.8 * Smooth(day, 0.0, 1900.0) : 0.9 - 1.8 * Smooth(day, 1900.0, 2400.0);
        };
        auto yaw = [=](double f) { return AxisAngle({0.0, 1.0, 0.0}, swing(f)); };
        clip.Rotation("sun", [=](double f) { return Times(yaw(f), sunRest); });
        clip.Rotation("ShadowCamera", [=](double f) { return Times(yaw(f), shadowRest); });
        clip.Vector("ShadowCamera", "Translation",
                    [=](double f)
                    {
                        const double a = swing(f);
                        return Vec3{shadowAt.x * std::cos(a) + shadowAt.z * std::sin(a), shadowAt.y,
                                    -shadowAt.x * std::sin(a) + shadowAt.z * std::cos(a)};
                    });
        clip.Write(content);
    }
}
} // namespace

void GenerateClips(const ModelParameters& parameters, GeneratedContent& content)
{
    BuildTileClips(parameters, content);
    BuildHarvesterClips(content);
    BuildCannonClips(parameters, content);
    BuildUnitClips(content);
    BuildCameraClips(content);
    BuildDayClips(content);
}
