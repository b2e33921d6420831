#include "Audio/Linux/AudioOutput.h"

#include <chrono>
#include <vector>

namespace
{
class SilentOutput final : public AudioOutput
{
public:
    bool IsSilent() const override { return true; }

    bool Open(AudioSpeakerMode mode, uint32_t sampleRate, uint32_t numVoices) override
    {
        (void)mode, (void)sampleRate;
        m_voices.assign(numVoices, Voice());
        m_last = std::chrono::steady_clock::now();
        return true;
    }
    void StartVoice(uint32_t voice, const std::shared_ptr<const AudioPcm>& pcm, bool loop) override
    {
        Voice& v = m_voices.at(voice);
        v = Voice();
        v.seconds = pcm != nullptr && pcm->sampleRate != 0 ? double(pcm->GetFrames()) / pcm->sampleRate : 0.0;
        v.loop = loop;
    }
    void SetVoiceGain(uint32_t voice, float gain) override { (void)voice, (void)gain; }
    void SetVoicePaused(uint32_t voice, bool paused) override
    {
        Voice& v = m_voices.at(voice);
        v.playing = !paused && !v.ended;
        v.started = v.started || !paused;
    }
    void SetVoiceSpatial(uint32_t voice, const AudioVoiceSpatial& spatial) override
    {
        (void)voice, (void)spatial;
    }
    void StopVoice(uint32_t voice) override { m_voices.at(voice) = Voice(); }
    bool HasVoiceEnded(uint32_t voice) override { return m_voices.at(voice).ended; }
    void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override
    {
        (void)position, (void)forward, (void)up;
    }
    void Update() override
    {
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        for (Voice& v : m_voices)
        {
            if (v.playing && !v.loop)
            {
                v.played += elapsed;
                if (v.played >= v.seconds)
                {
                    v.ended = true;
                    v.playing = false;
                }
            }
        }
    }

private:
    struct Voice
    {
        double seconds = 0.0;
        double played = 0.0;
        bool loop = false;
        bool playing = false;
        bool started = false;
        bool ended = false;
    };
    std::vector<Voice> m_voices;
    std::chrono::steady_clock::time_point m_last;
};
} // namespace

std::unique_ptr<AudioOutput> CreateSilentOutput()
{
    return std::make_unique<SilentOutput>();
}
