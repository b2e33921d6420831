// vellmoor-intro: draws the intro's fly-over with the game's renderer and writes it, with the
// theme, as an Ogg Theora file with a Vorbis sound track.
//   vellmoor-intro --package <root package> --theme <theme.jsonc> --loudness <loudness.jsonc>
//                  --out <file.ogv> [--width 1280] [--height 720] [--frames 1200] [--quality 48]
//                  [--stills <folder> --still-frames 90,600,1140]
// Needs a display (an X server; Xvfb will do). The output is written beside its place and renamed
// into it, so a failed run leaves no half file.
#include "IntroVideo/IntroEncoder.h"
#include "IntroVideo/IntroFlight.h"
#include "IntroVideo/IntroMusic.h"
#include "IntroVideo/IntroScene.h"

#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
// What the command line sets. The first four paths have no default and must be given; the rest may
// be left out.
struct Options
{
    std::string package;
    std::string theme;
    std::string loudness;
    std::string out;
    std::string stills;
    std::set<uint32_t> stillFrames;
    uint32_t width = 1280;
    uint32_t height = 720;
    uint32_t frames = kIntroFrames;
    int32_t quality = 48;
};

void Usage()
{
    std::fprintf(stderr, "usage: vellmoor-intro --package <root package> --theme <theme.jsonc> --loudness "
                         "<loudness.jsonc> --out <file.ogv> [--width W] [--height H] [--frames N] [--quality 0-63] "
                         "[--stills <folder> --still-frames a,b,...]\n");
}

// Takes the text only if the whole of it is a decimal number from low to high, and leaves value
// alone otherwise. An empty text stops at its first character, \"12x\" leaves an x over, and -1
// wraps to the largest unsigned long, which is above high.
bool ReadNumber(const char* text, uint32_t low, uint32_t high, uint32_t& value)
{
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high)
    {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// Options come in pairs of a name and a value, so a name at the end of the line with nothing after
// it is refused.
bool ReadOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        if (i + 1 >= argc)
        {
            return false;
        }
        const char* value = argv[++i];
        uint32_t number = 0;
        if (name == "--package")
            options.package = value;
        else if (name == "--theme")
            options.theme = value;
        else if (name == "--loudness")
            options.loudness = value;
        else if (name == "--out")
            options.out = value;
        else if (name == "--stills")
            options.stills = value;
        else if (name == "--width" && ReadNumber(value, 16, 4096, number))
            options.width = number;
        else if (name == "--height" && ReadNumber(value, 16, 4096, number))
            options.height = number;
        else if (name == "--frames" && ReadNumber(value, 1, 100000, number))
            options.frames = number;
        else if (name == "--quality" && ReadNumber(value, 0, 63, number))
            options.quality = static_cast<int32_t>(number);
        else if (name == "--still-frames")
        {
            // The set drops repeated frames and the order given does not matter. An empty item, as
            // in \"90,,600\", is refused.
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ','))
            {
                if (!ReadNumber(item.c_str(), 0, 100000, number))
                {
                    return false;
                }
                options.stillFrames.insert(number);
            }
        }
        else
        {
            return false;
        }
    }
    return !options.package.empty() && !options.theme.empty() && !options.loudness.empty() && !options.out.empty();
}

// The bytes go to a file beside the target, which then takes the target's name, so a failed write
// leaves an earlier video as it was.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        // The block ends the stream's life, so the file is closed before it is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
} // namespace

// Returns 2 for a wrong command line, 1 when a step fails and 0 once the file is in place.
int main(int argc, char** argv)
{
    Options options;
    if (!ReadOptions(argc, argv, options))
    {
        Usage();
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    IntroSound sound;
    // The music's length follows from the number of frames: 1200 give 40 s, 300 give 10 s. The
    // camera keeps its pace either way, so a smaller number shows the start of the flight and a
    // larger one holds its last pose.
    const double seconds = static_cast<double>(options.frames) / kIntroFramesPerSecond;
    // Done before the scene opens, so a mistake in the theme or the loudness table shows before a
    // window and a package are waited for.
    if (!RenderIntroTheme(options.theme, options.loudness, seconds, sound, error))
    {
        std::fprintf(stderr, "vellmoor-intro: %s\n", error.c_str());
        return 1;
    }
    IntroScene scene;
    IntroSceneSettings sceneSettings;
    sceneSettings.package = options.package;
    sceneSettings.width = options.width;
    sceneSettings.height = options.height;
    sceneSettings.framesPerSecond = kIntroFramesPerSecond;
    if (!scene.Open(sceneSettings, error))
    {
        std::fprintf(stderr, "vellmoor-intro: %s\n", error.c_str());
        return 1;
    }
    IntroEncoderSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.framesPerSecond = kIntroFramesPerSecond;
    settings.quality = options.quality;
    std::vector<uint8_t> bytes;
    // The painter draws whatever frame the scene has next and uses the number just to pick stills,
    // so the two agree as long as the encoder asks for each frame once and in order from 0. A
    // false from it ends the encoding.
    const bool encoded = EncodeIntro(
        settings, options.frames,
        [&](uint32_t frame, std::vector<uint8_t>& rgba) {
            if (!scene.DrawNextFrame(rgba))
            {
                return false;
            }
            if (!options.stills.empty() && options.stillFrames.count(frame) != 0)
            {
                // Frame 90 becomes /intro_0090.png. Even a ten-digit number needs 22 characters
                // with the closing zero, so the name fits.
                char name[32];
                std::snprintf(name, sizeof(name), "/intro_%04u.png", frame);
                const std::string path = options.stills + name;
                // The rows follow each other without padding, so a row is width * 4 bytes. A still
                // that cannot be written is reported and the video goes on.
                if (stbi_write_png(path.c_str(), static_cast<int>(options.width), static_cast<int>(options.height), 4,
                                   rgba.data(), static_cast<int>(options.width * 4)) == 0)
                {
                    std::fprintf(stderr, "vellmoor-intro: %s cannot be written\n", path.c_str());
                }
            }
            return true;
        },
        sound, bytes, error);
    if (!encoded)
    {
        std::fprintf(stderr, "vellmoor-intro: %s\n", error.c_str());
        return 1;
    }
    if (!WriteFile(options.out, bytes))
    {
        std::fprintf(stderr, "vellmoor-intro: %s cannot be written\n", options.out.c_str());
        return 1;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("vellmoor-intro: %s, %u frames (%.1f s) at %ux%u, %zu bytes, in %.1f s\n", options.out.c_str(),
                options.frames, seconds, options.width, options.height, bytes.size(), took);
    return 0;
}
