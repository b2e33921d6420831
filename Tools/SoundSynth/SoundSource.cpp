/*
 * Turns JSON text into a sound source or a loudness table, rejecting unknown keys and values
 * outside their ranges with a message that names the place. The two public parsers build a local
 * result through small readers, each of which checks one kind of value. A bad value throws from
 * any depth, and the parser that was called catches it, fills in the error and returns false. The
 * caller's object is assigned only after everything has passed, so a failed parse leaves it
 * unchanged. The ranges matter to the renderer, which relies on some of them without checking
 * again.
 */
#include "SoundSynth/SoundSource.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <set>

namespace
{
using Json = nlohmann::json;

// Thrown inside the parser only; ParseSoundSource turns it into its error text.
struct SourceError
{
    // The path of the value followed by the complaint, or the JSON library's own message for a
    // syntax error.
    std::string text;
};

// Never returns, which is why ReadShape can end on a call to it without a return statement.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw SourceError{where + ": " + what};
}

// Guards against misspelt keys, which would otherwise be ignored and leave a default in place. It
// also proves the value is an object, so it has to come before the key lookups on that value.
void OnlyKeys(const Json& object, const std::string& where, std::initializer_list<const char*> keys)
{
    if (!object.is_object())
    {
        Fail(where, "must be an object");
    }
    const std::set<std::string> allowed(keys.begin(), keys.end());
    for (auto it = object.begin(); it != object.end(); ++it)
    {
        if (allowed.count(it.key()) == 0)
        {
            Fail(where, "unknown key \"" + it.key() + "\"");
        }
    }
}

// Both bounds are allowed. A boolean or a number in quotes is refused, not converted.
double Number(const Json& value, const std::string& where, double low, double high)
{
    if (!value.is_number())
    {
        Fail(where, "must be a number");
    }
    const double number = value.get<double>();
    if (!std::isfinite(number) || number < low || number > high)
    {
        Fail(where, "must be from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return number;
}

// An absent key leaves out as it was, so the caller's starting value serves as the default. The
// presence test is also needed because looking up a missing key in a const JSON object is
// undefined.
void Read(const Json& object, const char* key, const std::string& where, double low, double high, double& out)
{
    if (object.contains(key))
    {
        out = Number(object[key], where + "." + key, low, high);
    }
}

// A number, or [from, to].
void ReadGlide(const Json& object, const char* key, const std::string& where, double low, double high, Glide& out)
{
    if (!object.contains(key))
    {
        return;
    }
    const Json& value = object[key];
    const std::string at = where + "." + key;
    if (value.is_array())
    {
        // Checked before indexing, so a list of one or three numbers gets a message about the form
        // and not a stray read.
        if (value.size() != 2)
        {
            Fail(at, "must be a number or [from, to]");
        }
        out.from = Number(value[0], at, low, high);
        out.to = Number(value[1], at, low, high);
    }
    else
    {
        out.from = out.to = Number(value, at, low, high);
    }
}

// Names must match exactly, including case; anything else, or a value that is not a string,
// reaches the failure at the end.
WaveShape ReadShape(const Json& value, const std::string& where)
{
    static const std::pair<const char*, WaveShape> kShapes[] = {{"sine", WaveShape::Sine},
                                                                {"triangle", WaveShape::Triangle},
                                                                {"square", WaveShape::Square},
                                                                {"saw", WaveShape::Saw},
                                                                {"noise", WaveShape::Noise}};
    if (value.is_string())
    {
        for (const auto& [name, shape] : kShapes)
        {
            if (value.get<std::string>() == name)
            {
                return shape;
            }
        }
    }
    Fail(where, "must be \"sine\", \"triangle\", \"square\", \"saw\" or \"noise\"");
}

void ReadFilter(const Json& filter, const std::string& where, Voice& voice)
{
    OnlyKeys(filter, where, {"type", "cutoff", "resonance"});
    static const std::pair<const char*, FilterKind> kKinds[] = {
        {"lowpass", FilterKind::LowPass}, {"highpass", FilterKind::HighPass}, {"bandpass", FilterKind::BandPass}};
    // A missing type becomes a JSON null, which matches no name and so gets the same error as a
    // wrong one.
    const Json& type = filter.contains("type") ? filter["type"] : Json();
    voice.filter = FilterKind::None;
    for (const auto& [name, kind] : kKinds)
    {
        if (type.is_string() && type.get<std::string>() == name)
        {
            voice.filter = kind;
        }
    }
    // None doubles as the mark for no match, so a filter object cannot be used to ask for no
    // filter; leave the object out instead.
    if (voice.filter == FilterKind::None)
    {
        Fail(where + ".type", "must be \"lowpass\", \"highpass\" or \"bandpass\"");
    }
    ReadGlide(filter, "cutoff", where, 20.0, 20000.0, voice.cutoff);
    Read(filter, "resonance", where, 0.1, 20.0, voice.resonance);
}

// Times are in beats and are turned into seconds by the renderer. At a tempo of 120, [4, 0.5, 69]
// starts 2 s in, lasts 0.25 s unless the voice sets its own length, and sounds at 440 Hz. An empty
// list is accepted and acts as if the voice had no notes.
void ReadNotes(const Json& notes, const std::string& where, Voice& voice)
{
    if (!notes.is_array())
    {
        Fail(where, "must be a list of [beat, beats, key] or [beat, beats, key, velocity]");
    }
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const Json& n = notes[i];
        // Carries the note's index, so an error in a long list points to the entry.
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!n.is_array() || n.size() < 3 || n.size() > 4)
        {
            Fail(at, "must be [beat, beats, key] or [beat, beats, key, velocity]");
        }
        Voice::Note note;
        note.beat = Number(n[0], at, 0.0, 4096.0);
        note.beats = Number(n[1], at, 0.001, 4096.0);
        // The key may be fractional: 69.5 lies a quarter tone above 69.
        note.key = Number(n[2], at, 0.0, 127.0);
        // The size check above has left only 3 or 4, so the fourth item is read only when it
        // exists.
        note.velocity = n.size() == 4 ? Number(n[3], at, 0.0, 1.0) : 1.0;
        voice.notes.push_back(note);
    }
}

// Reads one voice; apart from the wave, every setting is optional and keeps the value a new Voice
// starts with.
Voice ReadVoice(const Json& v, const std::string& where)
{
    OnlyKeys(v, where,
             {"wave", "pitch", "start", "length", "attack", "decay", "sustain", "release", "gain", "pan", "fm",
              "filter", "vibrato", "tremolo", "repeat", "notes"});
    Voice voice;
    if (!v.contains("wave"))
    {
        Fail(where, "needs \"wave\"");
    }
    voice.shape = ReadShape(v["wave"], where + ".wave");
    // The lower bound of 1 matters: the renderer divides by the starting pitch to tune notes.
    ReadGlide(v, "pitch", where, 1.0, 20000.0, voice.pitch);
    Read(v, "start", where, 0.0, kMaxSoundSeconds, voice.start);
    // Zero cannot be written here. The renderer takes a length of 0 as not given, and then uses
    // the note's own length or fills the time that is left.
    Read(v, "length", where, 0.001, kMaxSoundSeconds, voice.length);
    Read(v, "attack", where, 0.0, 60.0, voice.attack);
    Read(v, "decay", where, 0.0, 60.0, voice.decay);
    Read(v, "sustain", where, 0.0, 1.0, voice.sustain);
    Read(v, "release", where, 0.0, 60.0, voice.release);
    Read(v, "gain", where, 0.0, 16.0, voice.gain);
    Read(v, "pan", where, -1.0, 1.0, voice.pan);
    if (v.contains("fm"))
    {
        const Json& fm = v["fm"];
        OnlyKeys(fm, where + ".fm", {"ratio", "index"});
        // The renderer skips modulation at a ratio of 0, so an fm object that gives only an index
        // still needs a ratio that switches it on.
        voice.fmRatio = 1.0;
        Read(fm, "ratio", where + ".fm", 0.01, 32.0, voice.fmRatio);
        ReadGlide(fm, "index", where + ".fm", 0.0, 64.0, voice.fmIndex);
    }
    if (v.contains("filter"))
    {
        ReadFilter(v["filter"], where + ".filter", voice);
    }
    if (v.contains("vibrato"))
    {
        OnlyKeys(v["vibrato"], where + ".vibrato", {"rate", "depth"});
        Read(v["vibrato"], "rate", where + ".vibrato", 0.0, 100.0, voice.vibratoRate);
        Read(v["vibrato"], "depth", where + ".vibrato", 0.0, 24.0, voice.vibratoDepth);
    }
    if (v.contains("tremolo"))
    {
        OnlyKeys(v["tremolo"], where + ".tremolo", {"rate", "depth"});
        Read(v["tremolo"], "rate", where + ".tremolo", 0.0, 100.0, voice.tremoloRate);
        Read(v["tremolo"], "depth", where + ".tremolo", 0.0, 1.0, voice.tremoloDepth);
    }
    if (v.contains("repeat"))
    {
        const Json& r = v["repeat"];
        const std::string at = where + ".repeat";
        OnlyKeys(r, at, {"count", "every", "time_jitter", "pitch_jitter", "gain_jitter", "pan_jitter"});
        // Read as a double so that the shared range check applies; a count of 2.5 is then refused
        // instead of being cut to 2.
        double count = 1.0;
        Read(r, "count", at, 1.0, 1000.0, count);
        if (count != std::floor(count))
        {
            Fail(at + ".count", "must be a whole number");
        }
        voice.repeatCount = static_cast<int32_t>(count);
        Read(r, "every", at, 0.0, kMaxSoundSeconds, voice.repeatEvery);
        Read(r, "time_jitter", at, 0.0, kMaxSoundSeconds, voice.timeJitter);
        Read(r, "pitch_jitter", at, 0.0, 24.0, voice.pitchJitter);
        Read(r, "gain_jitter", at, 0.0, 1.0, voice.gainJitter);
        // A jitter of 2 can carry a voice from one side to the other; the renderer clamps the sum
        // of pan and jitter to -1 to 1.
        Read(r, "pan_jitter", at, 0.0, 2.0, voice.panJitter);
    }
    if (v.contains("notes"))
    {
        ReadNotes(v["notes"], where + ".notes", voice);
    }
    return voice;
}

// The last two arguments make the library throw on bad syntax and skip comments, so source files
// may contain them. The library's parse error is rethrown as a SourceError, so the parsers need
// just one handler.
Json ParseText(const std::string& text)
{
    try
    {
        return Json::parse(text, nullptr, true, true);
    }
    catch (const Json::parse_error& e)
    {
        throw SourceError{e.what()};
    }
}
} // namespace

// Compares names exactly and in list order. When the category is missing, level is not touched, so
// the caller must look at the result.
bool LoudnessTable::Find(const std::string& category, double& level) const
{
    for (const auto& [name, value] : levels)
    {
        if (name == category)
        {
            level = value;
            return true;
        }
    }
    return false;
}

bool ParseSoundSource(const std::string& text, SoundSource& source, std::string& error)
{
    try
    {
        const Json root = ParseText(text);
        OnlyKeys(root, "sound",
                 {"seed", "length", "channels", "sample_rate", "category", "loop", "cross_fade", "tempo", "voices"});
        SoundSource s;
        // Whole-number fields pass through a double, which holds every 32-bit value exactly. The
        // field's own default goes in first, so it survives when the key is absent.
        double value = s.seed;
        Read(root, "seed", "sound", 0.0, 4294967295.0, value);
        // A fraction is dropped: a seed of 2.7 becomes 2.
        s.seed = static_cast<uint32_t>(value);
        if (!root.contains("length"))
        {
            Fail("sound", "needs \"length\"");
        }
        // The explicit test above is needed because Read accepts an absent key silently.
        Read(root, "length", "sound", 0.01, kMaxSoundSeconds, s.length);
        value = s.channels;
        Read(root, "channels", "sound", 1.0, 2.0, value);
        // Rounds to one or two channels, with 1.5 counting as two.
        s.channels = value < 1.5 ? 1u : 2u;
        value = s.sampleRate;
        Read(root, "sample_rate", "sound", 8000.0, 96000.0, value);
        s.sampleRate = static_cast<uint32_t>(value);
        if (!root.contains("category") || !root["category"].is_string())
        {
            Fail("sound.category", "must name a loudness category");
        }
        // Any string passes here; whether the category exists is not looked up at this point.
        s.category = root["category"].get<std::string>();
        if (root.contains("loop"))
        {
            // The comparison respects JSON types, so 0 or null does not count as false and ends in
            // the error.
            const Json& loop = root["loop"];
            if (loop == "wrap")
                s.loop = LoopKind::Wrap;
            else if (loop == "cross_fade")
                s.loop = LoopKind::CrossFade;
            else if (loop == false)
                s.loop = LoopKind::None;
            else
                Fail("sound.loop", "must be false, \"wrap\" or \"cross_fade\"");
        }
        Read(root, "cross_fade", "sound", 0.001, 10.0, s.crossFade);
        // Tested once both lengths are known, and against the default fade too when none is given.
        // The renderer blends the overhang into the start of the sound, so the fade has to fit
        // inside it.
        if (s.loop == LoopKind::CrossFade && s.crossFade >= s.length)
        {
            Fail("sound.cross_fade", "must be shorter than the sound");
        }
        double tempo = 120.0;
        Read(root, "tempo", "sound", 1.0, 1000.0, tempo);
        // Seconds per beat: 120 beats a minute gives 0.5.
        s.beat = 60.0 / tempo;
        if (!root.contains("voices") || !root["voices"].is_array() || root["voices"].empty())
        {
            Fail("sound.voices", "must be a list of at least one voice");
        }
        for (size_t i = 0; i < root["voices"].size(); ++i)
        {
            // The index goes into the path, so an error reads like sound.voices[2].pitch.
            s.voices.push_back(ReadVoice(root["voices"][i], "sound.voices[" + std::to_string(i) + "]"));
        }
        source = std::move(s);
        return true;
    }
    catch (const SourceError& e)
    {
        error = e.text;
        return false;
    }
}

// Reads the level in dB for each category. Unlike a sound source, unknown keys beside the
// categories are ignored here.
bool ParseLoudnessTable(const std::string& text, LoudnessTable& table, std::string& error)
{
    try
    {
        const Json root = ParseText(text);
        if (!root.is_object() || !root.contains("categories") || !root["categories"].is_object())
        {
            Fail("loudness", "needs an object \"categories\" of category: dB");
        }
        LoudnessTable t;
        for (auto it = root["categories"].begin(); it != root["categories"].end(); ++it)
        {
            // Levels lie between -60 and 0 dB, where 0 is full scale. A bad entry fails the whole
            // table, and the message names its category.
            t.levels.emplace_back(it.key(), Number(it.value(), "categories." + it.key(), -60.0, 0.0));
        }
        table = std::move(t);
        return true;
    }
    catch (const SourceError& e)
    {
        error = e.text;
        return false;
    }
}
