#pragma once
// The intro's fixed script: where the camera is at any moment of the fly-over, the time of day from
// just before sunrise to noon, and the moments the board itself changes. The shots are timed with the
// subtitle movies' lines (content/movies/kzr_intro_movie_subtitles_*), one line a shot.

#include <cstdint>

constexpr uint32_t kIntroFramesPerSecond = 30;
constexpr double kIntroSeconds = 40.0;
constexpr uint32_t kIntroFrames = static_cast<uint32_t>(kIntroSeconds * kIntroFramesPerSecond);

// The camera rig as the level scene builds it: the point on the sea it looks at, given as fractions
// of the board's half extents from its centre; the rig's turn about the vertical; the camera's
// distance from that point as a multiple of the game's own view distance, and its pitch down.
struct IntroCameraPose
{
    double focusX = 0.0;
    double focusZ = 0.0;
    double yaw = 0.0;
    double distance = 1.0;
    double pitch = 0.0;
};

// A key pose of the path; the path runs through every key with no stop between them.
struct IntroShot
{
    double seconds;
    double focusX;
    double focusZ;
    double yawDegrees;
    double distance;
    double pitchDegrees;
};

constexpr IntroShot kIntroShots[] = {
    // The isles far off over the sea at first light.
    {0.0, 0.0, 0.0, 120.0, 1.4, 36.0},
    // Closing in on the coast as the sun comes up.
    {8.0, 0.0, 0.1, 95.0, 1.0, 40.0},
    // Low along the land and its buildings.
    {17.0, -0.3, 0.2, 65.0, 0.7, 40.0},
    // Close over a tile as it sinks.
    {25.0, 0.15, -0.1, 40.0, 0.55, 44.0},
    // Back over the four players' holdings.
    {33.0, 0.05, 0.0, 18.0, 0.85, 52.0},
    // Noon, the board seen as the game shows it.
    {40.0, 0.0, 0.0, 0.0, 1.0, 60.0},
};

// Clamped to the path's ends.
IntroCameraPose GetIntroCameraPose(double seconds);

// The day clock's fraction (0-1, noon at 0.35, dawn ending at 0.98): from just before sunrise to noon
// across the video, wrapping through 1.
double GetIntroTimeOfDay(double seconds);

// The moment the scripted harvest sinks its tile, in the fourth shot's run-up.
constexpr double kIntroSinkSeconds = 19.0;
