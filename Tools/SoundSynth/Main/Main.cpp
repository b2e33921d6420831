// vellmoor-synth: makes the game's sounds from their sources.
//   render <loudness.jsonc> <source.jsonc> <out.wav>   one sound
//   reel <loudness.jsonc> <folder> <source.jsonc>...   every sound in turn in <folder>/reel.wav,
//                                                      for listening, each one also as
//                                                      <folder>/<source's folder>/<name>.wav,
//                                                      with each one's measures printed
//   check <audio.jsonc> <names.h> <1d dir> <3d dir> <music dir>   the content check
#include "SoundSynth/SoundCheck.h"
#include "SoundSynth/SoundRender.h"
#include "SoundSynth/SoundSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "vellmoor-synth: %s cannot be read\n", path.c_str());
        return false;
    }
    std::ostringstream out;
    // Copying an empty file sets a failure flag on out, which is not looked at: the text is then
    // empty and the call succeeds, leaving it to the parser to object.
    out << file.rdbuf();
    text = out.str();
    return true;
}

// Written beside the target and renamed into place, so a failed run leaves no half file.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    {
        // The block closes the stream before the rename below.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
        {
            std::fprintf(stderr, "vellmoor-synth: %s cannot be written\n", temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::fprintf(stderr, "vellmoor-synth: %s cannot be written\n", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Takes one source from file to samples: read, parse, find its category's loudness, render at that
// level. It prints the reason for a failure itself, so callers just return 1.
bool Render(const LoudnessTable& table, const std::string& path, RenderedSound& sound)
{
    std::string text;
    std::string error;
    SoundSource source;
    if (!ReadText(path, text))
    {
        return false;
    }
    if (!ParseSoundSource(text, source, error))
    {
        std::fprintf(stderr, "vellmoor-synth: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    double level = 0.0;
    // A category missing from the table is an error and gets no default level.
    if (!table.Find(source.category, level))
    {
        std::fprintf(stderr, "vellmoor-synth: %s: no loudness for category \"%s\"\n", path.c_str(),
                     source.category.c_str());
        return false;
    }
    if (!RenderSound(source, level, sound, error))
    {
        std::fprintf(stderr, "vellmoor-synth: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool ReadTable(const std::string& path, LoudnessTable& table)
{
    std::string text;
    std::string error;
    if (!ReadText(path, text))
    {
        return false;
    }
    if (!ParseLoudnessTable(text, table, error))
    {
        std::fprintf(stderr, "vellmoor-synth: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The built name of a source: its file name less ".jsonc".
std::string SoundName(const std::filesystem::path& path)
{
    // Cuts six characters without looking at them, so a caller must pass a name with that ending:
    // "hit.jsonc" gives "hit".
    std::string name = path.filename().string();
    return name.substr(0, name.size() - std::strlen(".jsonc"));
}

// A bank's sounds in bank order: its folder's sources sorted by file name, as the build packs them.
std::vector<std::string> BankList(const std::string& folder)
{
    std::vector<std::string> files;
    // With the error code, a folder that cannot be opened gives an empty list and no exception.
    // The check then reports the sounds it misses.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        const std::string file = entry.path().filename().string();
        // More than 6 characters, so a file called just ".jsonc" does not become a sound without a
        // name.
        if (file.size() > 6 && file.ends_with(".jsonc"))
        {
            files.push_back(file);
        }
    }
    // Sorted before the ending is cut, which can change the order: "a-b.jsonc" comes before
    // "a.jsonc", as '-' sorts before '.', while the bare name "a" would come before "a-b". The
    // position in this list is what the record's bank_index is compared with.
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const std::string& file : files)
    {
        names.push_back(SoundName(file));
    }
    return names;
}

// Takes the table from argv[2], the folder from argv[3] and sources from argv[4] on. A sound that
// cannot be rendered or written ends the run at once; one that measures badly is just counted, so
// the reel is still written, and the exit code is then 1.
int Reel(int argc, char** argv)
{
    LoudnessTable table;
    if (!ReadTable(argv[2], table))
    {
        return 1;
    }
    RenderedSound reel;
    reel.channels = 2;
    // 0 stands for not known yet; the first sound sets the rate and the others must match it, as
    // samples are joined without resampling.
    reel.sampleRate = 0;
    int faults = 0;
    std::printf("%-40s %7s %7s %7s %5s %6s %6s\n", "sound", "seconds", "peak", "loud", "clip", "seam", "step");
    for (int i = 4; i < argc; ++i)
    {
        RenderedSound sound;
        if (!Render(table, argv[i], sound))
        {
            return 1;
        }
        if (reel.sampleRate == 0)
        {
            reel.sampleRate = sound.sampleRate;
        }
        if (sound.sampleRate != reel.sampleRate)
        {
            std::fprintf(stderr, "vellmoor-synth: %s: the reel needs one sample rate\n", argv[i]);
            return 1;
        }
        const std::filesystem::path source(argv[i]);
        // The source's own folder is kept, so sounds of one name from two folders do not overwrite
        // each other: 1d/hit.jsonc becomes <folder>/1d/hit.wav.
        const std::filesystem::path folder = std::filesystem::path(argv[3]) / source.parent_path().filename();
        std::error_code ec;
        // The error code is not looked at, as a folder that could not be made shows up when the
        // file in it is written.
        std::filesystem::create_directories(folder, ec);
        if (!WriteFile((folder / (SoundName(source) + ".wav")).string(), WriteWave(sound)))
        {
            return 1;
        }
        const SoundMeasure m = MeasureSound(sound);
        // A loop passes when its seam step is no larger than its largest step; a sound that does
        // not loop has no seam to check.
        const bool seamOk = !sound.loops || m.seamStep <= m.largestStep;
        // A sound adds one fault at most, even if it both clips and has a bad seam.
        faults += (m.clipped > 0 || !seamOk) ? 1 : 0;
        std::printf("%-40s %7.2f %7.1f %7.1f %5u %6d %6d%s%s\n", SoundName(argv[i]).c_str(), m.seconds, m.peak,
                    m.loudness, m.clipped, sound.loops ? m.seamStep : 0, m.largestStep, sound.loops ? " loop" : "",
                    seamOk ? "" : " SEAM CLICKS");
        // A loop goes on for two seconds past its end, so its seam is heard; then a second of silence.
        const uint32_t frames = sound.GetFrames() + (sound.loops ? std::min(sound.GetFrames(), 2 * sound.sampleRate) : 0);
        // The remainder starts a loop over from its first frame. At 48000 Hz a one-second loop is
        // heard twice, as the extra is held to its own length, and a five-second loop gets 96000
        // frames more. For a sound without frames the count is 0, so the division by zero is never
        // reached.
        for (uint32_t f = 0; f < frames; ++f)
        {
            const size_t at = size_t(f % sound.GetFrames()) * sound.channels;
            reel.samples.push_back(sound.samples[at]);
            // The frame's last sample: the right channel of a stereo sound, and for mono the same
            // sample again, so mono is heard on both sides.
            reel.samples.push_back(sound.samples[at + sound.channels - 1]);
        }
        reel.samples.resize(reel.samples.size() + reel.sampleRate, 0);
    }
    if (!WriteFile((std::filesystem::path(argv[3]) / "reel.wav").string(), WriteWave(reel)))
    {
        return 1;
    }
    std::printf("%d sounds, %d with a fault\n", argc - 4, faults);
    return faults == 0 ? 0 : 1;
}

int Check(char** argv)
{
    std::string record;
    std::string header;
    // Both texts are needed before anything can be compared; ReadText has already printed which
    // one failed.
    if (!ReadText(argv[2], record) || !ReadText(argv[3], header))
    {
        return 1;
    }
    std::vector<LookedUpName> names;
    std::string error;
    if (!ParseLookedUpNames(header, names, error))
    {
        std::fprintf(stderr, "vellmoor-synth: %s: %s\n", argv[3], error.c_str());
        return 1;
    }
    // The folders come in the order 1-D, 3-D, music, the order of the fields. Swapped folders
    // would be reported as missing and unused sounds.
    const BankContents banks{BankList(argv[4]), BankList(argv[5]), BankList(argv[6])};
    const std::vector<std::string> faults = CheckAudioRecord(record, banks, names);
    for (const std::string& fault : faults)
    {
        // Faults go to stderr behind the record's path, while the summary below goes to stdout.
        std::fprintf(stderr, "%s: %s\n", argv[2], fault.c_str());
    }
    std::printf("audio record: %zu names looked up, %zu + %zu + %zu sounds, %zu faults\n", names.size(),
                banks.waves1D.size(), banks.waves3D.size(), banks.music.size(), faults.size());
    return faults.empty() ? 0 : 1;
}

void Usage()
{
    std::fprintf(stderr, "usage: vellmoor-synth render <loudness.jsonc> <source.jsonc> <out.wav>\n"
                         "       vellmoor-synth reel <loudness.jsonc> <folder> <source.jsonc>...\n"
                         "       vellmoor-synth check <audio.jsonc> <names.h> <1d dir> <3d dir> <music dir>\n");
}
} // namespace

// Picks the mode by its name and its argument count, which includes the program and the mode. The
// reel takes 5 or more, so at least one source. A wrong count gets the usage text and exit code 2;
// a failure within a mode gives 1.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "render" && argc == 5)
    {
        LoudnessTable table;
        RenderedSound sound;
        // The order matters: Render looks up its level in the table that ReadTable has just
        // filled.
        if (!ReadTable(argv[2], table) || !Render(table, argv[3], sound))
        {
            return 1;
        }
        return WriteFile(argv[4], WriteWave(sound)) ? 0 : 1;
    }
    if (mode == "reel" && argc >= 5)
    {
        return Reel(argc, argv);
    }
    if (mode == "check" && argc == 7)
    {
        return Check(argv);
    }
    Usage();
    return 2;
}
