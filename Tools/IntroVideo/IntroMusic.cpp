/*
 * Turns a theme's text source into samples exactly as long as the video. The loudness table is
 * read first, because the renderer needs a level and that level is looked up by the source's
 * category. The rendered samples are then moved into the caller's sound and cut or padded there. A
 * step that fails ends the run with the file's path at the front of the reason.
 */
#include "IntroVideo/IntroMusic.h"

#include "SoundSynth/SoundRender.h"
#include "SoundSynth/SoundSource.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
bool ReadText(const std::string& path, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream out;
    out << file.rdbuf();
    text = out.str();
    return true;
}
} // namespace

void FitIntroSound(IntroSound& sound, double seconds, double fadeSeconds)
{
    if (sound.channels == 0)
    {
        return;
    }
    // A frame here is one sample for each channel, so 40 s at 48000 Hz is 1920000 frames and twice
    // as many stereo samples.
    const auto frames = static_cast<size_t>(std::llround(seconds * sound.sampleRate));
    sound.samples.resize(frames * sound.channels, 0);
    // Held to the sound's own length, or frames - fade below would wrap round for a short video.
    const auto fade = std::min(frames, static_cast<size_t>(std::llround(fadeSeconds * sound.sampleRate)));
    // A fade of 4 frames has the gains 0.75, 0.5, 0.25 and 0. The gain stays under 1, so the
    // product fits 16 bits.
    for (size_t i = 0; i < fade; ++i)
    {
        const size_t frame = frames - fade + i;
        // Down to silence on the last frame.
        const double gain = static_cast<double>(fade - 1 - i) / static_cast<double>(fade);
        for (size_t c = 0; c < sound.channels; ++c)
        {
            int16_t& sample = sound.samples[frame * sound.channels + c];
            sample = static_cast<int16_t>(std::lround(sample * gain));
        }
    }
}

bool RenderIntroTheme(const std::string& themePath, const std::string& loudnessPath, double seconds,
                      IntroSound& sound, std::string& error)
{
    std::string text;
    LoudnessTable table;
    if (!ReadText(loudnessPath, text, error))
    {
        return false;
    }
    if (!ParseLoudnessTable(text, table, error))
    {
        error = loudnessPath + ": " + error;
        return false;
    }
    SoundSource source;
    if (!ReadText(themePath, text, error))
    {
        return false;
    }
    if (!ParseSoundSource(text, source, error))
    {
        error = themePath + ": " + error;
        return false;
    }
    double level = 0.0;
    if (!table.Find(source.category, level))
    {
        error = themePath + ": no loudness for category \"" + source.category + "\"";
        return false;
    }
    RenderedSound rendered;
    if (!RenderSound(source, level, rendered, error))
    {
        error = themePath + ": " + error;
        return false;
    }
    // The rate and channels go in before the fitting, which works out its lengths from them.
    sound.sampleRate = rendered.sampleRate;
    sound.channels = rendered.channels;
    sound.samples = std::move(rendered.samples);
    FitIntroSound(sound, seconds, 1.5);
    return true;
}
