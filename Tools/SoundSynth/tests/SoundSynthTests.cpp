/*
 * Checks the path from a JSON sound source through parsing and rendering to samples and their
 * measured loudness, and the check of an audio record against the built banks. The rendering tests
 * go through Parse and Render, which report a failed step themselves and then hand back whatever
 * was produced. The record tests take one fixture, edit its text by a search and replace, and look
 * for the fault this should cause. Messages are mostly matched by a fragment, so their wording can
 * change around the key or name that matters.
 */
#include "SoundSynth/SoundCheck.h"
#include "SoundSynth/SoundRender.h"
#include "SoundSynth/SoundSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failure the test carries on with whatever the parser left in
// the source.
SoundSource Parse(const std::string& text)
{
    SoundSource source;
    std::string error;
    EXPECT_TRUE(ParseSoundSource(text, source, error)) << error;
    return source;
}

// The level in dB is passed straight in, so the sources here can use a made-up category such as
// "c" without a loudness table.
RenderedSound Render(const std::string& text, double level = -20.0)
{
    RenderedSound sound;
    std::string error;
    EXPECT_TRUE(RenderSound(Parse(text), level, sound, error)) << error;
    return sound;
}

// Attack and release are 0, so the noise is at full strength at both ends and the join depends on
// the cross-fade alone. One test searches for the exact text of the seed entry, so its spelling
// and spacing must stay.
const char* kNoiseBed = R"({
    "category": "bed", "seed": 7, "length": 1.0, "loop": "cross_fade", "cross_fade": 0.2,
    // a bed: lowpassed noise for the whole length
    "voices": [{"wave": "noise", "attack": 0, "release": 0, "filter": {"type": "lowpass", "cutoff": 300}}]
})";
} // namespace

TEST(SoundSynth, WaveFileBytes)
{
    RenderedSound sound;
    sound.sampleRate = 8000;
    sound.channels = 1;
    sound.samples = {1, -2};
    // Numbers are little-endian: 0x40, 0x1F is 0x1F40 = 8000, and 0x80, 0x3E is 0x3E80 = 16000 =
    // 8000 frames * 1 channel * 2 bytes. The sample -2 is 0xFFFE, stored as FE FF.
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',           // 36 + 4 data bytes
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,                   // PCM, one channel
        0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0,               // 8000 Hz, 16000 bytes/s, 16-bit
        'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 0xFE, 0xFF};             // 1, -2
    EXPECT_EQ(WriteWave(sound), expected);
}

TEST(SoundSynth, SameSourceSameSamplesAndTheSeedMatters)
{
    const RenderedSound a = Render(kNoiseBed);
    const RenderedSound b = Render(kNoiseBed);
    EXPECT_EQ(a.samples, b.samples);
    std::string other = kNoiseBed;
    // 9 is the length of the seed entry being replaced. If the text were not found, find would
    // give npos and replace would throw.
    other.replace(other.find("\"seed\": 7"), 9, "\"seed\": 8");
    EXPECT_NE(Render(other).samples, a.samples);
}

TEST(SoundSynth, LevelIsTheCategoryLevelUnlessThePeakWouldPassTheCeiling)
{
    // With 0.05 s of attack and of release, at least 0.4 s of the tone is steady, so full 100 ms
    // windows fit inside it and the loudest one shows the sine's true RMS.
    const char* tone = R"({"category": "c", "length": 0.5,
        "voices": [{"wave": "sine", "pitch": 441, "attack": 0.05, "release": 0.05}]})";
    // In the last case -2 dB RMS would need a peak near +1 dB. The ceiling holds the peak at -1,
    // so the loudness comes out 3.01 dB lower, at -4.01.
    struct Case
    {
        double level;
        double loudness;
        double peak;
    };
    // A sine's peak stands 3 dB over its RMS.
    for (const Case& c : {Case{-20.0, -20.0, -16.99}, Case{-10.0, -10.0, -6.99}, Case{-2.0, -4.01, -1.0}})
    {
        const SoundMeasure m = MeasureSound(Render(tone, c.level));
        EXPECT_NEAR(m.loudness, c.loudness, 0.05) << c.level;
        EXPECT_NEAR(m.peak, c.peak, 0.05) << c.level;
        // Holds for the -2 case too: the whole sound is turned down to meet the ceiling instead of
        // having its tops cut off.
        EXPECT_EQ(m.clipped, 0u);
        EXPECT_NEAR(m.seconds, 0.5, 1e-9);
    }
}

TEST(SoundSynth, LoopsJoinWithoutAStepAndOneShotsEndSilent)
{
    const SoundMeasure bed = MeasureSound(Render(kNoiseBed));
    // The step over the seam is compared with the sound's largest step, not with zero, because
    // noise jumps between neighbouring samples anyway.
    EXPECT_LE(bed.seamStep, bed.largestStep);

    // A note that rings past the end of a wrapped loop sounds again at its start.
    const RenderedSound wrapped = Render(R"({"category": "c", "length": 1.0, "loop": "wrap",
        "voices": [{"wave": "sine", "pitch": 220, "start": 0.8, "length": 0.5, "release": 0.1}]})");
    // Sample 100 is about 2 ms in, while the voice starts at 0.8 s, so only the part that rings
    // past 1.0 s and is added onto the start can sound here.
    EXPECT_NE(wrapped.samples[100], 0);
    const SoundMeasure w = MeasureSound(wrapped);
    EXPECT_LE(w.seamStep, w.largestStep);

    // Cut off mid-note, a sound that plays once still ends on silence.
    const RenderedSound once = Render(R"({"category": "c", "length": 0.2,
        "voices": [{"wave": "square", "pitch": 300, "length": 1.0}]})");
    // The voice is 1.0 s long and the sound ends at 0.2 s, well before the voice's own release, so
    // the final zero must come from the ending of the sound itself.
    EXPECT_EQ(once.samples.back(), 0);
    EXPECT_FALSE(once.loops);
}

TEST(SoundSynth, StereoVoicesPan)
{
    const RenderedSound left = Render(R"({"category": "c", "length": 0.3, "channels": 2,
        "voices": [{"wave": "sine", "pitch": 500, "pan": -1}]})");
    // The loop below reads samples[i + 1], so the test must stop here if the sound is not stereo.
    ASSERT_EQ(left.channels, 2u);
    // Samples alternate left and right. At level -20 the sounding channel has an RMS near -17 dB
    // and a sine peak near -14 dB, about 0.2 * 32767 = 6550. Were the level taken from one
    // channel, the peak would be near 4600 and miss the 6000 below.
    int32_t peakLeft = 0, peakRight = 0;
    for (size_t i = 0; i < left.samples.size(); i += 2)
    {
        peakLeft = std::max<int32_t>(peakLeft, std::abs(left.samples[i]));
        peakRight = std::max<int32_t>(peakRight, std::abs(left.samples[i + 1]));
    }
    // The level counts both channels, so the one sounding stands 3 dB over it.
    EXPECT_GT(peakLeft, 6000);
    EXPECT_LT(peakRight, 10);
}

TEST(SoundSynth, BadSourcesSayWhatIsWrong)
{
    struct Case
    {
        const char* text;
        const char* says;
    };
    // Each text has one fault, and the fragment is the key path or phrase that leads an author to
    // it. For example, length 500 is over kMaxSoundSeconds (180), and the note [0, 1] lacks its
    // key and velocity.
    const Case cases[] = {
        {"{", "parse error"},
        {R"({"category": "c", "voices": [{"wave": "sine"}]})", "needs \"length\""},
        {R"({"category": "c", "length": 1, "voices": [{"wave": "sine", "pitch": 0}]})", "voices[0].pitch"},
        {R"({"category": "c", "length": 1, "voices": [{"wave": "sine", "volume": 1}]})", "unknown key \"volume\""},
        {R"({"category": "c", "length": 1, "voices": [{"wave": "organ"}]})", "voices[0].wave"},
        {R"({"category": "c", "length": 1, "voices": []})", "at least one voice"},
        {R"({"length": 1, "voices": [{"wave": "sine"}]})", "category"},
        {R"({"category": "c", "length": 500, "voices": [{"wave": "sine"}]})", "sound.length"},
        {R"({"category": "c", "length": 1, "loop": "cross_fade", "cross_fade": 2, "voices": [{"wave": "sine"}]})",
         "shorter than the sound"},
        {R"({"category": "c", "length": 1, "voices": [{"wave": "sine", "notes": [[0, 1]]}]})", "notes[0]"},
        {R"({"category": "c", "length": 1, "voices": [{"wave": "sine", "repeat": {"count": 1.5}}]})", "whole number"},
        {R"({"category": "c", "length": 1, "voices": [{"wave": "noise", "filter": {"type": "comb"}}]})",
         "filter.type"},
    };
    for (const Case& c : cases)
    {
        SoundSource source;
        std::string error;
        EXPECT_FALSE(ParseSoundSource(c.text, source, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave " << error;
    }
    RenderedSound sound;
    std::string error;
    // A gain of 0 passes the parser, so Parse raises no failure and the refusal comes from
    // RenderSound: no amplification brings silence up to a level.
    EXPECT_FALSE(RenderSound(Parse(R"({"category": "c", "length": 1, "voices": [{"wave": "sine", "gain": 0}]})"),
                             -20.0, sound, error));
    EXPECT_EQ(error, "renders silence");
}

TEST(SoundSynth, LoudnessTable)
{
    LoudnessTable table;
    std::string error;
    ASSERT_TRUE(ParseLoudnessTable(R"({"categories": {"cue": -20, /* quiet */ "bed": -30}})", table, error));
    double level = 0.0;
    EXPECT_TRUE(table.Find("bed", level));
    EXPECT_EQ(level, -30.0);
    EXPECT_FALSE(table.Find("music", level));
    // Levels are dB below full scale, so +3 is refused.
    EXPECT_FALSE(ParseLoudnessTable(R"({"categories": {"cue": 3}})", table, error));
}

namespace
{
// A record of one 1-D sound, one 3-D sound and one track, and the banks built for it.
std::string Record(const std::string& change = "")
{
    // The container lists hold object names. A sound object points on to wave objects, which carry
    // the bank name and index, while music objects carry both themselves. Short object names such
    // as gd differ from the name property, so a check that mixed up the two would show.
    std::string text = R"({"records": [{"group": "AudioProperties", "record": "audio", "objects": [
        {"class": "audio", "name": "audio", "properties": {
            "sound_1d_container": ["menu_back"], "sound_3d_container": ["boom"], "music_container": ["tune",
            "gd", "gn", "sd", "sn", "rd", "rn", "front"]}},
        {"class": "sound_1d", "name": "menu_back", "properties": {"name": "menu_back", "waves": ["menu_back.wave"]}},
        {"class": "sound_3d", "name": "boom", "properties": {"name": "boom", "waves": ["boom.wave"]}},
        {"class": "wave", "name": "menu_back.wave", "properties": {"name": "menu_back", "bank_index": 1}},
        {"class": "wave", "name": "boom.wave", "properties": {"name": "boom", "bank_index": 0}},
        {"class": "music", "name": "tune", "properties": {"name": "tune", "bank_index": 0}},
        {"class": "music", "name": "gd", "properties": {"name": "ambience_grass_day", "bank_index": 1}},
        {"class": "music", "name": "gn", "properties": {"name": "ambience_grass_night", "bank_index": 2}},
        {"class": "music", "name": "sd", "properties": {"name": "ambience_snow_day", "bank_index": 3}},
        {"class": "music", "name": "sn", "properties": {"name": "ambience_snow_night", "bank_index": 4}},
        {"class": "music", "name": "rd", "properties": {"name": "ambience_rock_day", "bank_index": 5}},
        {"class": "music", "name": "rn", "properties": {"name": "ambience_rock_night", "bank_index": 6}},
        {"class": "music", "name": "front", "properties": {"name": "menu_theme", "bank_index": 7}}
    ]}]})";
    if (!change.empty())
    {
        // A change is "old|new", and only the first occurrence is replaced: "bank_index": 1 hits
        // menu_back.wave, not gd further down. The old text must occur in the record, or replace
        // throws.
        const size_t at = change.find('|');
        text.replace(text.find(change.substr(0, at)), at, change.substr(at + 1));
    }
    return text;
}

// A sound's position in its list is its bank index: a_click takes 0, which puts menu_back at 1 as
// the record says. No record entry plays a_click, so the unchanged fixture has exactly one fault.
const BankContents kBanks{{"a_click", "menu_back"},
                          {"boom"},
                          {"tune", "ambience_grass_day", "ambience_grass_night", "ambience_snow_day",
                           "ambience_snow_night", "ambience_rock_day", "ambience_rock_night", "menu_theme"}};
const std::vector<LookedUpName> kNames{
    {"menu_back", SoundListKind::Sound1D}, {"boom", SoundListKind::Sound3D}, {"tune", SoundListKind::Music}};
} // namespace

TEST(SoundCheck, FindsEveryKindOfFault)
{
    BankContents banks = kBanks;
    banks.waves1D = {"a_click", "menu_back"};
    // a_click is built but unused in every case, so each case has that fault and its own.
    struct Case
    {
        const char* change;
        const char* fault;
    };
    // Some old texts run on into the next key to hit the right place: "name": "tune", "bank
    // matches the music property, not the object's own name, which is followed by "properties".
    const Case cases[] = {
        {"", nullptr},
        {"\"bank_index\": 1|\"bank_index\": 0", "\"menu_back\" is at bank index 1"},
        {"\"sound_3d_container\": [\"boom\"]|\"sound_3d_container\": []", "\"boom\" is looked up by the game"},
        {"{\"class\": \"sound_3d\"|{\"class\": \"sound_1d\"", "sound_3d_container \"boom\": is not of class"},
        {"\"waves\": [\"boom.wave\"]|\"waves\": [\"bang.wave\"]", "no wave object \"bang.wave\""},
        {"\"name\": \"tune\", \"bank|\"name\": \"song\", \"bank", "no built sound \"song\""},
        {"\"waves\": [\"menu_back.wave\"]|\"waves\": []", "has no waves"},
        {"\"name\": \"audio\", \"prop|\"name\": \"sound\", \"prop", "no object \"audio\""},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> faults = CheckAudioRecord(Record(c.change), banks, kNames);
        bool unused = false;
        bool found = c.fault == nullptr;
        for (const std::string& f : faults)
        {
            unused = unused || f == "1-D sound \"a_click\" is built but no record entry plays it";
            found = found || f.find(c.fault) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.change;
        // Without the audio object there are no container lists to compare the banks with, so that
        // case is not required to report a_click.
        if (c.fault == nullptr || std::string(c.fault) != "no object \"audio\"")
        {
            EXPECT_TRUE(unused) << c.change;
        }
        if (c.fault == nullptr)
        {
            // An exact count, so that a false alarm on the unchanged record fails the test.
            EXPECT_EQ(faults.size(), 1u);
        }
    }
    banks.waves1D = {"menu_back"};
    // The edit that was a fault above is right here: with a_click gone, menu_back moves to index 0
    // and nothing is left unused.
    EXPECT_EQ(CheckAudioRecord(Record("\"bank_index\": 1|\"bank_index\": 0"), banks, kNames).size(), 0u);
}

TEST(SoundCheck, ReadsTheGamesNameTable)
{
    std::vector<LookedUpName> names;
    std::string error;
    ASSERT_TRUE(ParseLookedUpNames(R"(inline constexpr SoundName kSoundNames[] = {
        // a comment
        {"menu_back", SoundNameKind::Sound1D},
        {"boom", SoundNameKind::Sound3D},
        {"music_x.wav", SoundNameKind::Music},
    };)",
                                   names, error));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].name, "menu_back");
    EXPECT_EQ(names[1].kind, SoundListKind::Sound3D);
    EXPECT_EQ(names[2].name, "music_x.wav");
    EXPECT_EQ(names[2].kind, SoundListKind::Music);
    // Text without a table is an error, not an empty list, so a moved or renamed table cannot pass
    // as having no names.
    EXPECT_FALSE(ParseLookedUpNames("nothing here", names, error));
}

// The music player takes ambience and the front-end track by what their names make them, so a
// misspelt one is never looked up and would be missed by the name table.
TEST(SoundCheck, MusicListHasEveryAmbienceAndTheFrontEndTrack)
{
    struct Case
    {
        const char* renamed;
        const char* fault;
    };
    // The last two cases show that the start of a name decides its role: theme_menu no longer
    // counts as the front-end track, and menu_tune no longer counts as match music.
    const Case cases[] = {
        // one letter short of the grass prefix: played as match music
        {"ambience_grass_day|ambience_gras_day", "no day ambience for grass"},
        // the time word is read at a fixed place, so a wrong separator makes the day a night
        {"ambience_snow_day|ambience_snow__day", "no day ambience for snow"},
        {"ambience_rock_night|ambience_stone_night", "no night ambience for rock"},
        {"ambience_grass_night|ambience_meadow_night", "no night ambience for grass"},
        {"menu_theme|theme_menu", "no front-end track"},
        {"\"tune\"|\"menu_tune\"", "no match music"},
    };
    for (const Case& c : cases)
    {
        const std::string change = c.renamed;
        const size_t bar = change.find('|');
        std::string record = Record();
        BankContents banks = kBanks;
        // Replaces every occurrence, because container entry, object name and name property may
        // all hold the text. It ends only if the new text does not contain the old: "tune" keeps
        // its quotes so that "menu_tune" does not match again.
        for (size_t at; (at = record.find(change.substr(0, bar))) != std::string::npos;)
        {
            record.replace(at, bar, change.substr(bar + 1));
        }
        std::string from = change.substr(0, bar), to = change.substr(bar + 1);
        // The bank list holds bare names, so the quotes must go before the same renaming can match
        // there.
        if (from.front() == '"')
        {
            from = from.substr(1, from.size() - 2);
            to = to.substr(1, to.size() - 2);
        }
        // Renaming the built sound as well keeps record and bank in agreement, which leaves the
        // role of the name as the only new fault. The empty name table below serves the same end.
        std::replace(banks.music.begin(), banks.music.end(), from, to);
        // Besides the unused a_click of the fixture, the one fault.
        const std::vector<std::string> faults = CheckAudioRecord(record, banks, {});
        ASSERT_EQ(faults.size(), 2u) << c.renamed << ": " << faults.front();
        // Picks the fault that is not about a_click, whichever order they come in.
        const std::string& fault = faults[0].find("a_click") == std::string::npos ? faults[0] : faults[1];
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
}
