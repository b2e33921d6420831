/*
 * Mixes a source's voices in double precision, shapes the ends for looping, then scales once and
 * rounds to 16 bits; the results can be measured or written out as a wave. RenderSound asks
 * Instances for the soundings of each voice, and RenderInstance adds each one to a shared
 * interleaved buffer. The loop is folded or faded before the level is found, so the level is that
 * of the sound as it will be heard. Random draws come from the source's seed and the voice's
 * position, so the same source gives the same draws again, while reordering voices changes them.
 */
#include "SoundSynth/SoundRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
constexpr double kTwoPi = 2.0 * std::numbers::pi;
// Shortest attack and release: anything quicker clicks.
constexpr double kMinimumEdge = 0.002;

// SplitMix64: the same seed gives the same numbers on every machine and library.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    // The state advances by a fixed step and wraps freely; the shifts and multiplications only
    // scramble the copy that is returned.
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // [-1, 1)
    double Signed() { return Unit() * 2.0 - 1.0; }

private:
    uint64_t m_state;
};

// u runs from 0 at the start to 1 at the end. From 200 to 800 the midpoint is 200 * 4^0.5 = 400,
// one octave from either end, where a straight line would give 500.
double GlideAt(const Glide& g, double u)
{
    // Pitches and cut-offs glide evenly in octaves; a glide through zero glides in a line.
    if (g.from > 0.0 && g.to > 0.0)
    {
        return g.from * std::pow(g.to / g.from, u);
    }
    return g.from + (g.to - g.from) * u;
}

// A band-limited step correction for the saw and square (polyBLEP).
double Blep(double t, double dt)
{
    if (t < dt)
    {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt)
    {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Robert Bristow-Johnson's biquads, in direct form I.
class Biquad
{
public:
    // Changes the coefficients but keeps the sample history, so a gliding cut-off can be updated
    // mid-sound without restarting the filter.
    void Set(FilterKind kind, double cutoff, double q, double rate)
    {
        // The cut-off is held below half the sample rate, where the formulas stop making sense: at
        // 8000 Hz a cut-off of 20000 becomes 3600.
        const double w = kTwoPi * std::min(cutoff, rate * 0.45) / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        double b0 = 0, b1 = 0, b2 = 0;
        switch (kind)
        {
        case FilterKind::LowPass:
            b0 = b2 = (1.0 - c) / 2.0;
            b1 = 1.0 - c;
            break;
        case FilterKind::HighPass:
            b0 = b2 = (1.0 + c) / 2.0;
            b1 = -(1.0 + c);
            break;
        case FilterKind::BandPass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
        case FilterKind::None:
            b0 = 1.0 + alpha;
            break;
        }
        // Everything is divided by a0 here so that Run needs no division per sample.
        const double a0 = 1.0 + alpha;
        m_b0 = b0 / a0;
        m_b1 = b1 / a0;
        m_b2 = b2 / a0;
        m_a1 = -2.0 * c / a0;
        m_a2 = (1.0 - alpha) / a0;
    }
    // The history must shift after y is computed, and the older slot first, or x2 and y2 would
    // receive the new values.
    double Run(double x)
    {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    // Until Set is called these pass the input through unchanged.
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

// One sounding of a voice: a note or a repeat, with its own timing and spread.
struct Instance
{
    double start = 0.0;
    double length = 0.0;
    // Multiplies the whole pitch glide, and also the cut-off of voices that are not noise.
    double pitchScale = 1.0;
    double gain = 1.0;
    double pan = 0.0;
    // Each sounding has its own seed, so repeated noise bursts are not copies of one another.
    uint64_t noiseSeed = 0;
};

// Gives the level at t seconds into a sounding. With an attack of 0.01, a decay of 0.1 and a
// sustain of 0.25, t = 0.06 gives 1 - 0.75 * 0.05 / 0.1 = 0.625. Without a decay the sustain is
// ignored and the level holds at 1.
double Envelope(const Voice& v, double t, double length)
{
    const double attack = std::max(v.attack, kMinimumEdge);
    // The release takes at most half the sounding: one of 0.5 s in a length of 0.1 s is cut to
    // 0.05 s.
    const double release = std::min(std::max(v.release, kMinimumEdge), length * 0.5);
    double level;
    if (t < attack)
    {
        level = t / attack;
    }
    else if (v.decay > 0.0 && t < attack + v.decay)
    {
        level = 1.0 - (1.0 - v.sustain) * (t - attack) / v.decay;
    }
    else
    {
        level = v.decay > 0.0 ? v.sustain : 1.0;
    }
    // The release multiplies whatever level was reached, so it stays smooth even when it begins
    // during the attack or decay.
    const double left = length - t;
    if (left < release)
    {
        level *= std::max(left, 0.0) / release;
    }
    return level;
}

// Adds to the mix and never overwrites it, so soundings may overlap. The buffer includes any loop
// overhang, and whatever runs past its end is cut.
void RenderInstance(const Voice& v, const Instance& in, uint32_t rate, uint32_t channels, std::vector<double>& mix)
{
    const size_t frames = mix.size() / channels;
    const size_t first = static_cast<size_t>(std::llround(in.start * rate));
    const size_t count = static_cast<size_t>(std::llround(in.length * rate));
    if (first >= frames || count == 0)
    {
        return;
    }
    Random noise(in.noiseSeed);
    Biquad filter;
    Biquad filter2;
    double phase = 0.0;
    double modPhase = 0.0;
    // Equal-power panning: -1 gives gains 1 and 0, the centre gives about 0.707 on both sides, so
    // the power stays the same across the field. Mono output ignores the pan.
    const double angle = (in.pan + 1.0) * std::numbers::pi / 4.0;
    const double gains[2] = {std::cos(angle), std::sin(angle)};
    for (size_t i = 0; i < count && first + i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // Glides run over the full length of the sounding, even if the buffer ends sooner.
        const double u = static_cast<double>(i) / static_cast<double>(count);
        double frequency = GlideAt(v.pitch, u) * in.pitchScale;
        if (v.vibratoDepth > 0.0)
        {
            // The depth is in semitones: 12 swings the pitch between half and double.
            frequency *= std::pow(2.0, v.vibratoDepth / 12.0 * std::sin(kTwoPi * v.vibratoRate * t));
        }
        // Capped at half a cycle so the two correction zones in Blep cannot overlap.
        const double dt = std::min(frequency / rate, 0.5);
        double fm = 0.0;
        if (v.fmRatio > 0.0)
        {
            fm = GlideAt(v.fmIndex, u) * std::sin(kTwoPi * modPhase);
            modPhase += frequency * v.fmRatio / rate;
            modPhase -= std::floor(modPhase);
        }
        // The modulation is in radians and the phase in cycles, hence the division. It shifts only
        // the phase that is read, not the running phase, so the pitch does not drift; the floor
        // brings negative values back into [0, 1) too.
        double p = phase + fm / kTwoPi;
        p -= std::floor(p);
        double x = 0.0;
        switch (v.shape)
        {
        case WaveShape::Sine:
            x = std::sin(kTwoPi * p);
            break;
        case WaveShape::Triangle:
            x = 4.0 * std::abs(p - 0.5) - 1.0;
            break;
        case WaveShape::Square:
            // The rise is at phase 0 and the fall at 0.5, so the second correction is shifted by
            // half a cycle and subtracted.
            x = (p < 0.5 ? 1.0 : -1.0) + Blep(p, dt) - Blep(std::fmod(p + 0.5, 1.0), dt);
            x *= 0.7;
            break;
        case WaveShape::Saw:
            x = (2.0 * p - 1.0 - Blep(p, dt)) * 0.7;
            break;
        case WaveShape::Noise:
            x = noise.Signed();
            break;
        }
        phase += frequency / rate;
        phase -= std::floor(phase);
        if (v.filter != FilterKind::None)
        {
            // Coefficients are costly, so they are renewed every 16 samples. The first sample is
            // included, so both filters are set before they run.
            if ((i & 15) == 0)
            {
                // The cut-off follows the note so that high and low notes keep the same timbre;
                // noise has no pitch to follow and keeps the cut-off as given.
                const double cutoff = GlideAt(v.cutoff, u) * (v.shape == WaveShape::Noise ? 1.0 : in.pitchScale);
                filter.Set(v.filter, cutoff, v.resonance, rate);
                filter2.Set(v.filter, cutoff, 0.707, rate);
            }
            // Two stages: a steeper slope, so noise takes the colour it is given.
            x = filter2.Run(filter.Run(x));
        }
        double level = Envelope(v, t, in.length) * in.gain * v.gain;
        if (v.tremoloDepth > 0.0)
        {
            // The factor swings between 1 and 1 - depth, starting at 1, so tremolo only ever
            // lowers the level.
            level *= 1.0 - v.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * v.tremoloRate * t));
        }
        const size_t at = (first + i) * channels;
        if (channels == 1)
        {
            mix[at] += x * level;
        }
        else
        {
            mix[at] += x * level * gains[0];
            mix[at + 1] += x * level * gains[1];
        }
    }
}

// Lists the soundings of one voice: each note times each repeat, or just the repeats when there
// are no notes. total is the time that a voice without notes or a length of its own has to fill.
std::vector<Instance> Instances(const SoundSource& s, const Voice& v, size_t index, double total)
{
    // The voice's index is mixed into the seed so that voices in one source do not share their
    // jitter.
    Random random(static_cast<uint64_t>(s.seed) * 0x100000001B3ull + index * 0x9E3779B97F4A7C15ull + 1);
    std::vector<Voice::Note> notes = v.notes;
    const bool noted = !notes.empty();
    if (!noted)
    {
        // A placeholder lets the loop below run once; its values are not read, because noted stays
        // false.
        notes.push_back(Voice::Note{});
    }
    std::vector<Instance> out;
    for (const Voice::Note& note : notes)
    {
        for (int32_t r = 0; r < v.repeatCount; ++r)
        {
            Instance in;
            // The draws below are made even when a jitter is 0, so turning one jitter on or off
            // leaves the others' random values as they were. Their order matters: moving a draw
            // changes how existing sources sound.
            in.start = v.start + r * v.repeatEvery + random.Signed() * v.timeJitter;
            if (noted)
            {
                in.start += note.beat * s.beat;
                in.length = v.length > 0.0 ? v.length : note.beats * s.beat;
                // Key 69 is 440 Hz. The scale is relative to the glide's start, so the glide keeps
                // its shape: key 81 with a pitch starting at 220 gives 2 * 440 / 220 = 4, and the
                // note starts at 880 Hz.
                in.pitchScale = std::pow(2.0, (note.key - 69.0) / 12.0) * 440.0 / v.pitch.from;
                in.gain = note.velocity;
            }
            // Jitter may push the start before zero; it is clamped before the length below is
            // derived from it.
            in.start = std::max(in.start, 0.0);
            if (!noted)
            {
                in.length = v.length > 0.0 ? v.length : total - in.start;
            }
            in.pitchScale *= std::pow(2.0, random.Signed() * v.pitchJitter / 12.0);
            in.gain *= 1.0 - random.Unit() * v.gainJitter;
            in.pan = std::clamp(v.pan + random.Signed() * v.panJitter, -1.0, 1.0);
            in.noiseSeed = random.Next();
            out.push_back(in);
        }
    }
    return out;
}
} // namespace

bool RenderSound(const SoundSource& s, double level, RenderedSound& sound, std::string& error)
{
    const uint32_t rate = s.sampleRate;
    const uint32_t channels = s.channels;
    const size_t frames = static_cast<size_t>(std::llround(s.length * rate));
    // A loop is made longer than it plays: the overhang becomes its start.
    size_t tail = 0;
    if (s.loop == LoopKind::CrossFade)
    {
        tail = static_cast<size_t>(std::llround(s.crossFade * rate));
    }
    else if (s.loop == LoopKind::Wrap)
    {
        // One full extra pass of room for notes and releases that ring past the end.
        tail = frames;
    }
    const double total = static_cast<double>(frames + tail) / rate;
    std::vector<double> mix((frames + tail) * channels, 0.0);
    for (size_t i = 0; i < s.voices.size(); ++i)
    {
        // For a wrapped loop an open-ended voice fills a single pass; given the whole buffer it
        // would be folded back on top of itself.
        for (const Instance& in : Instances(s, s.voices[i], i, s.loop == LoopKind::Wrap ? s.length : total))
        {
            RenderInstance(s.voices[i], in, rate, channels, mix);
        }
    }
    // In a 4 s loop, a note from 3.5 s to 4.5 s has its last half second added to the start, just
    // as it would ring on when the loop comes round.
    if (s.loop == LoopKind::Wrap)
    {
        for (size_t i = frames * channels; i < mix.size(); ++i)
        {
            mix[i - frames * channels] += mix[i];
        }
    }
    else if (s.loop == LoopKind::CrossFade)
    {
        for (size_t f = 0; f < tail; ++f)
        {
            // Sine and cosine keep the summed power constant across the fade. The first frame is
            // almost wholly the one that follows the last kept frame, so the seam runs on without
            // a jump.
            const double w = (static_cast<double>(f) + 0.5) / static_cast<double>(tail) * std::numbers::pi / 2.0;
            for (uint32_t c = 0; c < channels; ++c)
            {
                double& start = mix[f * channels + c];
                start = start * std::sin(w) + mix[(frames + f) * channels + c] * std::cos(w);
            }
        }
    }
    // The overhang is dropped before measuring, so it affects neither the level nor the peak.
    mix.resize(frames * channels);

    // The loudest 100 ms sets the level; the peak may only lower it.
    const size_t window = std::min<size_t>(frames, rate / 10);
    const size_t hop = std::max<size_t>(window / 4, 1);
    double loudest = 0.0;
    double peak = 0.0;
    for (double x : mix)
    {
        peak = std::max(peak, std::abs(x));
    }
    for (size_t begin = 0; begin + window <= frames; begin += hop)
    {
        double sum = 0.0;
        for (size_t i = begin * channels; i < (begin + window) * channels; ++i)
        {
            sum += mix[i] * mix[i];
        }
        loudest = std::max(loudest, std::sqrt(sum / static_cast<double>(window * channels)));
    }
    // Checked before dividing by either value; on failure the output sound is left as it was.
    if (loudest < 1e-9 || peak < 1e-9)
    {
        error = "renders silence";
        return false;
    }
    // With a level of -20 dB and a loudest RMS of 0.05 the first gain is 0.1 / 0.05 = 2. A peak of
    // 0.5 allows only 0.891 / 0.5 = 1.78, so that one is used and the sound ends up quieter than
    // asked.
    const double gain = std::min(std::pow(10.0, level / 20.0) / loudest, std::pow(10.0, kPeakCeiling / 20.0) / peak);
    sound.sampleRate = rate;
    sound.channels = channels;
    sound.loops = s.loop != LoopKind::None;
    sound.samples.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
    {
        double x = mix[i] * gain;
        // A sound that plays once ends on silence.
        if (s.loop == LoopKind::None)
        {
            // A ramp over the last 3 ms that reaches exactly 0 on the final frame. Dividing by
            // channels gives the frame, so both sides fade alike. Loops skip it, since it would
            // leave a dip at the seam.
            const double left = static_cast<double>(frames - 1 - i / channels) / (rate * 0.003);
            x *= std::min(left, 1.0);
        }
        // The range is symmetric: -32768 is never produced.
        sound.samples[i] = static_cast<int16_t>(std::clamp(std::lround(x * 32767.0), -32767l, 32767l));
    }
    return true;
}

// Works on the finished 16-bit samples, so it includes the effects of rounding and the end fade.
// It uses the same 100 ms window and quarter-window hop as RenderSound, which keeps the loudness
// comparable with the level asked for.
SoundMeasure MeasureSound(const RenderedSound& sound)
{
    SoundMeasure m;
    const uint32_t frames = sound.GetFrames();
    const uint32_t channels = sound.channels;
    // Also covers zero channels, for which GetFrames returns 0; the defaults are returned.
    if (frames == 0)
    {
        return m;
    }
    m.seconds = static_cast<double>(frames) / sound.sampleRate;
    int32_t peak = 0;
    for (int16_t x : sound.samples)
    {
        peak = std::max(peak, std::abs(static_cast<int32_t>(x)));
        m.clipped += (x <= -32767 || x >= 32767) ? 1 : 0;
    }
    // Silence has no logarithm, so it is reported as -200 dB.
    m.peak = peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -200.0;
    const uint32_t window = std::min<uint32_t>(frames, sound.sampleRate / 10);
    const uint32_t hop = std::max<uint32_t>(window / 4, 1);
    double loudest = 0.0;
    for (uint32_t begin = 0; begin + window <= frames; begin += hop)
    {
        double sum = 0.0;
        for (size_t i = size_t(begin) * channels; i < size_t(begin + window) * channels; ++i)
        {
            const double x = sound.samples[i] / 32767.0;
            sum += x * x;
        }
        loudest = std::max(loudest, std::sqrt(sum / (double(window) * channels)));
    }
    m.loudness = loudest > 0.0 ? 20.0 * std::log10(loudest) : -200.0;
    // Steps are taken within one channel, because neighbours in the interleaved data belong to
    // different sides.
    for (uint32_t c = 0; c < channels; ++c)
    {
        const int32_t last = sound.samples[size_t(frames - 1) * channels + c];
        m.seamStep = std::max(m.seamStep, std::abs(sound.samples[c] - last));
        for (uint32_t f = 1; f < frames; ++f)
        {
            const int32_t step = sound.samples[size_t(f) * channels + c] - sound.samples[size_t(f - 1) * channels + c];
            m.largestStep = std::max(m.largestStep, std::abs(step));
        }
    }
    return m;
}

// Builds a 44-byte header followed by the samples. Numbers are written low byte first by shifting,
// so the result does not depend on the machine's byte order.
std::vector<uint8_t> WriteWave(const RenderedSound& sound)
{
    const uint32_t data = static_cast<uint32_t>(sound.samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data);
    auto text = [&](const char* four) { out.insert(out.end(), four, four + 4); };
    auto u32 = [&](uint32_t v)
    {
        for (int s = 0; s < 32; s += 8)
            out.push_back(static_cast<uint8_t>(v >> s));
    };
    auto u16 = [&](uint32_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    // The size of all that follows this field: 4 for the WAVE tag, 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);
    u16(sound.channels);
    u32(sound.sampleRate);
    // Bytes per second, then bytes per frame below; both assume 2 bytes per sample.
    u32(sound.sampleRate * sound.channels * 2);
    u16(sound.channels * 2);
    u16(16);
    text("data");
    u32(data);
    // Sized once and written through a pointer: a byte at a time through push_back was most of the
    // time a long sound took in the unoptimised build.
    const std::size_t header = out.size();
    out.resize(header + data);
    uint8_t* at = out.data() + header;
    for (int16_t x : sound.samples)
    {
        // The unsigned copy keeps the bit pattern: -2 becomes 0xFFFE and is stored as FE FF.
        const auto v = static_cast<uint16_t>(x);
        *at++ = static_cast<uint8_t>(v);
        *at++ = static_cast<uint8_t>(v >> 8);
    }
    return out;
}
