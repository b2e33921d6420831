#pragma once
// A sound's source: commented JSON naming voices (oscillators, noise, FM), their envelopes,
// filters and timing. Parsing checks every key and value; rendering is deterministic for a seed.

#include <cstdint>
#include <string>
#include <vector>

enum class WaveShape
{
    Sine,
    Triangle,
    Square,
    Saw,
    Noise,
};

enum class FilterKind
{
    None,
    LowPass,
    HighPass,
    BandPass,
};

enum class LoopKind
{
    // Plays once.
    None,
    // What rings past the end is added onto the start: for patterns that repeat exactly.
    Wrap,
    // The end blends into the start over the cross-fade time: for continuous beds.
    CrossFade,
};

// A value that glides from its first to its second figure over a voice's length.
struct Glide
{
    double from = 0.0;
    double to = 0.0;
};

struct Voice
{
    WaveShape shape = WaveShape::Sine;
    // Hz; ignored by noise unless a filter follows it.
    Glide pitch{440.0, 440.0};
    double start = 0.0;
    // Negative: until the end of the sound.
    double length = -1.0;
    double attack = 0.005;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.01;
    double gain = 1.0;
    double pan = 0.0;
    // Frequency modulation by a sine at ratio x pitch; index glides like pitch.
    double fmRatio = 0.0;
    Glide fmIndex;
    FilterKind filter = FilterKind::None;
    Glide cutoff{1000.0, 1000.0};
    double resonance = 0.707;
    double vibratoRate = 0.0;
    double vibratoDepth = 0.0; // semitones
    double tremoloRate = 0.0;
    double tremoloDepth = 0.0; // 0..1
    // Copies of the voice: count, spacing and random spread of time, pitch (semitones), gain, pan.
    int32_t repeatCount = 1;
    double repeatEvery = 0.0;
    double timeJitter = 0.0;
    double pitchJitter = 0.0;
    double gainJitter = 0.0;
    double panJitter = 0.0;
    // Notes as [beat, beats, MIDI note, velocity]; each plays the voice at that pitch.
    struct Note
    {
        double beat = 0.0;
        double beats = 1.0;
        double key = 69.0;
        double velocity = 1.0;
    };
    std::vector<Note> notes;
};

struct SoundSource
{
    uint32_t seed = 1;
    double length = 1.0;
    uint32_t channels = 1;
    uint32_t sampleRate = 48000;
    std::string category;
    LoopKind loop = LoopKind::None;
    double crossFade = 0.5;
    // Seconds per beat of the notes.
    double beat = 0.5;
    std::vector<Voice> voices;
};

// Loudness of each category, as the peak of the 100 ms RMS in dB below full scale.
struct LoudnessTable
{
    std::vector<std::pair<std::string, double>> levels;
    // The level of a category; false when the table has none.
    bool Find(const std::string& category, double& level) const;
};

// Parses a source; false with "line: reason" or the key at fault. Comments are allowed.
bool ParseSoundSource(const std::string& text, SoundSource& source, std::string& error);
bool ParseLoudnessTable(const std::string& text, LoudnessTable& table, std::string& error);

// Longest sound accepted: long enough for a music loop, short enough that a typo cannot fill a disk.
constexpr double kMaxSoundSeconds = 180.0;
