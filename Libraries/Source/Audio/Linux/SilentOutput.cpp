/*
 * Keeps time for audio without producing any: no sample is read, and voices advance by a clock
 * function that returns seconds. A one-shot voice adds up its playing time until it reaches the
 * length of its wave, which Update turns into the ended flag. A stream voice converts elapsed time
 * into played frames, never more than were queued. Both use the clock given to the factory, so a
 * caller that supplies its own decides how fast sound passes.
 */
#include "Audio/Linux/AudioOutput.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace
{
class SilentStreamVoice final : public AudioStreamVoice
{
public:
    SilentStreamVoice(std::function<double()> clock, uint32_t sampleRate)
        : m_clock(std::move(clock)), m_sampleRate(sampleRate)
    {
    }

    void Queue(const int16_t* samples, uint32_t frames) override
    {
        (void)samples;
        // A voice that ran dry starts again from the moment the block comes.
        Consume();
        m_queued += frames;
    }
    void Play() override
    {
        // A second Play while going must not move m_since, or the time since the last Consume
        // would be lost.
        if (!m_going)
        {
            m_going = true;
            m_since = m_clock();
        }
    }
    // Queue and played count are cleared together, so the next block counts from frame 0 again.
    void Stop() override
    {
        m_going = false;
        m_queued = 0;
        m_played = 0.0;
    }
    uint64_t GetPlayedFrames() override
    {
        Consume();
        return static_cast<uint64_t>(m_played);
    }
    uint64_t GetQueuedFrames() const override { return m_queued; }

private:
    // Turns the time since the last call into frames, capped at what was queued: at 48000 Hz, 0.5
    // s is 24000 frames, but with 10000 queued the count stops at 10000.
    void Consume()
    {
        const double now = m_clock();
        if (m_going)
        {
            m_played = std::min(static_cast<double>(m_queued), m_played + (now - m_since) * m_sampleRate);
        }
        // Moved even while stopped or dry, so idle time is not credited to blocks queued later.
        m_since = now;
    }

    std::function<double()> m_clock;
    uint32_t m_sampleRate;
    uint64_t m_queued = 0;
    // A double, so that fractions of a frame survive many short steps.
    double m_played = 0.0;
    double m_since = 0.0;
    bool m_going = false;
};

class SilentOutput final : public AudioOutput
{
public:
    explicit SilentOutput(std::function<double()> clock) : m_clock(std::move(clock)) {}

    bool IsSilent() const override { return true; }

    bool Open(AudioSpeakerMode mode, uint32_t sampleRate, uint32_t numVoices) override
    {
        (void)mode, (void)sampleRate;
        m_voices.assign(numVoices, Voice());
        return true;
    }
    void StartVoice(uint32_t voice, const std::shared_ptr<const AudioPcm>& pcm, bool loop) override
    {
        Voice& v = m_voices.at(voice);
        // The voice starts out paused; its time runs once SetVoicePaused(voice, false) is called.
        // A null wave or a zero rate gives length 0, so without looping it ends at the first
        // Update after that.
        v = Voice();
        v.seconds = pcm != nullptr && pcm->sampleRate != 0 ? double(pcm->GetFrames()) / pcm->sampleRate : 0.0;
        v.loop = loop;
    }
    void SetVoiceGain(uint32_t voice, float gain) override { (void)voice, (void)gain; }
    void SetVoicePaused(uint32_t voice, bool paused) override
    {
        // A voice's time runs only while it plays, from the moment it was set going.
        Voice& v = m_voices.at(voice);
        const double now = m_clock();
        if (v.playing)
        {
            v.played += now - v.since;
        }
        v.since = now;
        // An ended voice cannot be set going again until StartVoice or StopVoice has cleared the
        // flag.
        v.playing = !paused && !v.ended;
    }
    void SetVoiceSpatial(uint32_t voice, const AudioVoiceSpatial& spatial) override
    {
        (void)voice, (void)spatial;
    }
    void StopVoice(uint32_t voice) override { m_voices.at(voice) = Voice(); }
    // The flag is raised only in Update, so a voice past its length reads as not ended until that
    // runs.
    bool HasVoiceEnded(uint32_t voice) override { return m_voices.at(voice).ended; }
    void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override
    {
        (void)position, (void)forward, (void)up;
    }
    void Update() override
    {
        const double now = m_clock();
        for (Voice& v : m_voices)
        {
            // Looping voices never end, so their time need not be checked.
            if (v.playing && !v.loop)
            {
                v.played += now - v.since;
                v.since = now;
                if (v.played >= v.seconds)
                {
                    v.ended = true;
                    v.playing = false;
                }
            }
        }
    }

    std::unique_ptr<AudioStreamVoice> CreateStreamVoice(uint32_t sampleRate, uint32_t channels) override
    {
        (void)channels;
        return std::make_unique<SilentStreamVoice>(m_clock, sampleRate);
    }

private:
    struct Voice
    {
        double seconds = 0.0;
        double played = 0.0;
        double since = 0.0;
        bool loop = false;
        bool playing = false;
        bool ended = false;
    };
    std::function<double()> m_clock;
    std::vector<Voice> m_voices;
};
} // namespace

std::unique_ptr<AudioOutput> CreateSilentOutput(std::function<double()> clock)
{
    if (clock == nullptr)
    {
        clock = []
        {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    return std::make_unique<SilentOutput>(std::move(clock));
}
