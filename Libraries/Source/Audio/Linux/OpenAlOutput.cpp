/*
 * Plays sound through OpenAL, either on the default device or on a loopback device that renders
 * into the caller's memory. A provider opens the device and hands it to an output, whose Open
 * makes a context with a fixed set of sources, one for each voice slot. StartVoice loads a wave
 * into a slot without sounding it, SetVoicePaused(false) sets it going, and HasVoiceEnded reports
 * when it has run out. Waves are uploaded once and shared between voices, and Update frees the
 * buffers no longer needed. Stream voices own a separate source and must be destroyed before the
 * output closes its context.
 */
#include "Audio/Linux/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

namespace
{
struct LoopbackFunctions
{
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// Looks the two functions up by name, because they belong to an extension the installed library
// may lack. Both stay null then, and CreateLoopbackOutput returns null.
LoopbackFunctions GetLoopbackFunctions()
{
    LoopbackFunctions f;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE)
    {
        f.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        f.render =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    }
    return f;
}

// The game's space is left-handed (x right, y up, z ahead); the library's is right-handed, with the
// listener looking down -z. Mirroring z keeps left on the left.
struct AlVector
{
    ALfloat x, y, z;
};

// Serves for positions, velocities and directions alike: (1, 2, 3) becomes (1, 2, -3). Listener
// and voices must both go through it, or front and back would swap.
AlVector ToAl(const Vector3& v)
{
    return {v.x, v.y, -v.z};
}

// The current context is shared by the whole process, and al calls act on whichever one is
// current. With two outputs alive each must select its own before any al call. A null context
// leaves the current one in place.
void MakeContextCurrent(ALCcontext* context)
{
    if (context != nullptr && alcGetCurrentContext() != context)
    {
        alcMakeContextCurrent(context);
    }
}

// A source of its own with a queue of buffers: played buffers are taken back and used again.
class OpenAlStreamVoice final : public AudioStreamVoice
{
public:
    // Takes over the source, which the destructor deletes, but only borrows the context. That
    // context must be current here, as CreateStreamVoice sees to.
    OpenAlStreamVoice(ALCcontext* context, ALuint source, uint32_t sampleRate, uint32_t channels)
        : m_context(context), m_source(source), m_sampleRate(sampleRate), m_channels(channels)
    {
        // At the listener, at full gain: no distance, no direction.
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(m_source, AL_GAIN, 1.0f);
        alSourcei(m_source, AL_LOOPING, AL_FALSE);
    }

    ~OpenAlStreamVoice() override
    {
        MakeContextCurrent(m_context);
        // OpenAL refuses to delete a buffer that a source still holds, so the source is emptied
        // and deleted before the buffers.
        Stop();
        alDeleteSources(1, &m_source);
        if (!m_free.empty())
        {
            alDeleteBuffers(static_cast<ALsizei>(m_free.size()), m_free.data());
        }
    }

    // Copies one block into an OpenAL buffer and appends it. The samples are interleaved, and
    // alBufferData copies them, so the caller may reuse its memory on return. A block of 1024
    // stereo frames takes 1024 * 2 * 2 = 4096 bytes.
    void Queue(const int16_t* samples, uint32_t frames) override
    {
        if (frames == 0)
        {
            return;
        }
        MakeContextCurrent(m_context);
        // Taken back before the new block goes in: this refills the free list, and a source
        // started again begins at the first buffer still in its queue, so played blocks left there
        // would be heard twice.
        Reclaim();
        ALuint buffer = 0;
        if (m_free.empty())
        {
            alGenBuffers(1, &buffer);
        }
        else
        {
            buffer = m_free.back();
            m_free.pop_back();
        }
        alBufferData(buffer, m_channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                     static_cast<ALsizei>(size_t(frames) * m_channels * sizeof(int16_t)),
                     static_cast<ALsizei>(m_sampleRate));
        alSourceQueueBuffers(m_source, 1, &buffer);
        m_bufferFrames.push_back(frames);
        m_queued += frames;
        if (m_going)
        {
            // A source that ran dry has stopped; it goes on with the new block.
            ALint state = AL_INITIAL;
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING)
            {
                alSourcePlay(m_source);
            }
        }
    }

    void Play() override
    {
        MakeContextCurrent(m_context);
        // Set even when nothing is queued: the next Queue sees it and starts the source itself.
        m_going = true;
        if (m_queued > m_unqueued)
        {
            ALint state = AL_INITIAL;
            alGetSourcei(m_source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING)
            {
                alSourcePlay(m_source);
            }
        }
    }

    void Stop() override
    {
        MakeContextCurrent(m_context);
        m_going = false;
        alSourceStop(m_source);
        Reclaim();
        alSourcei(m_source, AL_BUFFER, 0);
        // The counts restart together. GetPlayedFrames never reports less than m_played, so a
        // value of 48000 left here would hide the first 48000 frames of the next run.
        m_bufferFrames.clear();
        m_queued = 0;
        m_unqueued = 0;
        m_played = 0;
    }

    // Adds the frames of the buffers taken back to the offset within those still queued. With
    // blocks of 1024 frames, one taken back and the source 200 frames into the next, the result is
    // 1024 + 200 = 1224. A source that ran dry has stopped, so its offset counts as 0 and the
    // buffers taken back make up the total.
    uint64_t GetPlayedFrames() override
    {
        MakeContextCurrent(m_context);
        ALint state = AL_INITIAL;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        Reclaim();
        // The offset counts from the first buffer still queued, played or not.
        ALint offset = 0;
        if (state == AL_PLAYING || state == AL_PAUSED)
        {
            alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
        }
        // The mixer runs on its own thread: a buffer it finished between the two readings is
        // counted at the next one, and the count never goes back.
        const uint64_t played = std::min<uint64_t>(m_unqueued + static_cast<uint64_t>(std::max(offset, 0)), m_queued);
        m_played = std::max(m_played, played);
        return m_played;
    }

    uint64_t GetQueuedFrames() const override { return m_queued; }

private:
    // Unqueues the played buffers from the front, oldest first. m_bufferFrames is in the same
    // order, so its front is the length of the buffer just removed; the two must be pushed and
    // popped together.
    void Reclaim()
    {
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed && !m_bufferFrames.empty(); ++i)
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            m_free.push_back(buffer);
            m_unqueued += m_bufferFrames.front();
            m_bufferFrames.pop_front();
        }
    }

    ALCcontext* m_context;
    ALuint m_source;
    uint32_t m_sampleRate;
    uint32_t m_channels;
    // Buffers in no queue, ready for Queue to fill again.
    std::vector<ALuint> m_free;
    // Frames in each buffer still queued, oldest first.
    std::deque<uint32_t> m_bufferFrames;
    // Frames queued since the last Stop; the upper limit of the played count.
    uint64_t m_queued = 0;
    // Frames in buffers already taken back, so m_queued less this is what the source still holds.
    uint64_t m_unqueued = 0;
    uint64_t m_played = 0;
    // True from Play to Stop, even while the source has run dry; it tells Queue to restart it.
    bool m_going = false;
};

class OpenAlOutput final : public LoopbackOutput
{
public:
    // Takes over the device and closes it at the end. No voice call works until Open has
    // succeeded.
    OpenAlOutput(ALCdevice* device, bool loopback) : m_device(device), m_loopback(loopback) {}

    ~OpenAlOutput() override
    {
        // The context goes first, since a device cannot be closed while it still has one.
        CloseContext();
        alcCloseDevice(m_device);
    }

    bool IsSilent() const override { return false; }

    // May be called again, for instance with another mode after a refusal: the old context with
    // its sources and buffers is dropped first, while the device stays open. On false no context
    // is left.
    bool Open(AudioSpeakerMode mode, uint32_t sampleRate, uint32_t numVoices) override
    {
        CloseContext();
        std::vector<ALCint> attributes = {ALC_FREQUENCY, static_cast<ALCint>(sampleRate)};
        if (m_loopback)
        {
            // A loopback device has no hardware to take a format from, so it must be given one.
            // Render relies on these values for the layout it writes.
            attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
        }
        // The mode decides nothing but whether source counts are requested. With 32 voices at
        // 48000 Hz the list is frequency 48000, mono 32, stereo 32 and the closing 0; in stereo
        // mode it is just the frequency and the 0.
        if (mode != kAudioSpeakerModeStereo)
        {
            // Room for every voice as a mono or a stereo source.
            attributes.insert(attributes.end(), {ALC_MONO_SOURCES, static_cast<ALCint>(numVoices),
                                                 ALC_STEREO_SOURCES, static_cast<ALCint>(numVoices)});
        }
        attributes.push_back(0);
        m_context = alcCreateContext(m_device, attributes.data());
        if (m_context == nullptr)
        {
            return false;
        }
        MakeCurrent();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        m_sources.assign(numVoices, 0);
        m_voices.assign(numVoices, Voice());
        alGenSources(static_cast<ALsizei>(numVoices), m_sources.data());
        if (alGetError() != AL_NO_ERROR)
        {
            CloseContext();
            return false;
        }
        return true;
    }

    // Leaves the voice loaded but not sounding, so gain and position can be set before
    // SetVoicePaused(false) starts it. A null wave just empties the slot.
    void StartVoice(uint32_t voice, const std::shared_ptr<const AudioPcm>& pcm, bool loop) override
    {
        MakeCurrent();
        const ALuint source = m_sources.at(voice);
        // OpenAL rejects a change of buffer on a playing or paused source, so the source is
        // stopped first. The old buffer is detached before the slot lets go of its wave, as
        // BufferOf may delete that buffer.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        m_voices[voice] = Voice();
        if (pcm == nullptr)
        {
            return;
        }
        m_voices[voice].pcm = pcm;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(BufferOf(pcm)));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourceRewind(source);
    }

    void SetVoiceGain(uint32_t voice, float gain) override
    {
        MakeCurrent();
        alSourcef(m_sources.at(voice), AL_GAIN, gain);
    }

    void SetVoicePaused(uint32_t voice, bool paused) override
    {
        MakeCurrent();
        Voice& v = m_voices.at(voice);
        // An empty slot has nothing to play, and a voice already seen to end stays ended; playing
        // its source would start the wave over.
        if (v.pcm == nullptr || v.ended)
        {
            return;
        }
        if (paused)
        {
            if (v.started)
            {
                alSourcePause(m_sources[voice]);
            }
        }
        else
        {
            alSourcePlay(m_sources[voice]);
            v.started = true;
        }
    }

    // Both branches write the rolloff and the relative flag, because slots are reused and a source
    // keeps the settings of its previous sound.
    void SetVoiceSpatial(uint32_t voice, const AudioVoiceSpatial& spatial) override
    {
        MakeCurrent();
        const ALuint source = m_sources.at(voice);
        if (!spatial.is3D)
        {
            // At the listener: no distance, no direction.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            return;
        }
        alSourcei(source, AL_SOURCE_RELATIVE, spatial.headRelative ? AL_TRUE : AL_FALSE);
        const AlVector position = ToAl(spatial.position);
        const AlVector velocity = ToAl(spatial.velocity);
        alSource3f(source, AL_POSITION, position.x, position.y, position.z);
        alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
        // With the clamped inverse model set in Open, the gain at distance d is min / (min + (d -
        // min)). For min 2 and max 50 it is 1 up to distance 2, 2 / 10 = 0.2 at 10, and stays at 2
        // / 50 = 0.04 beyond 50.
        alSourcef(source, AL_REFERENCE_DISTANCE, spatial.minDistance);
        alSourcef(source, AL_MAX_DISTANCE, spatial.maxDistance);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    }

    void StopVoice(uint32_t voice) override
    {
        MakeCurrent();
        alSourceStop(m_sources.at(voice));
        alSourcei(m_sources[voice], AL_BUFFER, 0);
        m_voices[voice] = Voice();
    }

    bool HasVoiceEnded(uint32_t voice) override
    {
        Voice& v = m_voices.at(voice);
        // A voice not yet started has not ended, and a paused or looping one does not reach
        // AL_STOPPED by itself. The answer is kept, so the source is no longer queried once it has
        // ended.
        if (v.started && !v.ended)
        {
            MakeCurrent();
            ALint state = AL_INITIAL;
            alGetSourcei(m_sources[voice], AL_SOURCE_STATE, &state);
            v.ended = state == AL_STOPPED;
        }
        return v.ended;
    }

    void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override
    {
        MakeCurrent();
        const AlVector at = ToAl(forward);
        const AlVector top = ToAl(up);
        const AlVector where = ToAl(position);
        const ALfloat orientation[6] = {at.x, at.y, at.z, top.x, top.y, top.z};
        alListener3f(AL_POSITION, where.x, where.y, where.z);
        // The listener counts as standing still, so any Doppler shift comes from the voices'
        // velocities alone.
        alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void Update() override
    {
        // Buffers of waves nobody holds any more (a released bank, a stream moved on) and no
        // voice plays go.
        MakeCurrent();
        for (auto it = m_buffers.begin(); it != m_buffers.end();)
        {
            const bool playing = std::any_of(m_voices.begin(), m_voices.end(),
                                             [&](const Voice& v) { return v.pcm.get() == it->first; });
            // A slot shares ownership of its wave, even after the sound has ended, so the buffer
            // stays until StartVoice or StopVoice clears that slot.
            if (it->second.wave.expired() && !playing)
            {
                alDeleteBuffers(1, &it->second.buffer);
                it = m_buffers.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }

    std::unique_ptr<AudioStreamVoice> CreateStreamVoice(uint32_t sampleRate, uint32_t channels) override
    {
        if (m_context == nullptr || (channels != 1 && channels != 2))
        {
            return nullptr;
        }
        MakeCurrent();
        // Clears an error left by an earlier call, so that the check below speaks for alGenSources
        // alone.
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR)
        {
            return nullptr;
        }
        return std::make_unique<OpenAlStreamVoice>(m_context, source, sampleRate, channels);
    }

    // Writes interleaved stereo floats, so frames needs room for 2 * count values: 1024 for 512
    // frames. Without a context the memory is left untouched. CreateLoopbackOutput has already
    // checked that the render function exists.
    void Render(float* frames, uint32_t count) override
    {
        if (m_context != nullptr)
        {
            MakeCurrent();
            GetLoopbackFunctions().render(m_device, frames, static_cast<ALCsizei>(count));
        }
    }

private:
    // State of one slot, at the same index as its source in m_sources. The shared pointer keeps
    // the wave alive while it is loaded.
    struct Voice
    {
        std::shared_ptr<const AudioPcm> pcm;
        bool started = false;
        bool ended = false;
    };
    struct Buffer
    {
        ALuint buffer = 0;
        // Weak, so that the cache does not keep a released wave alive, and an expired one shows
        // that the address key is out of date.
        std::weak_ptr<const AudioPcm> wave;
    };

    // Returns the buffer for a wave, uploading it on first use; later voices with the same wave
    // share it. One second of stereo at 48000 Hz is 96000 samples, or 192000 bytes.
    ALuint BufferOf(const std::shared_ptr<const AudioPcm>& pcm)
    {
        auto found = m_buffers.find(pcm.get());
        if (found != m_buffers.end() && !found->second.wave.expired())
        {
            return found->second.buffer;
        }
        if (found != m_buffers.end())
        {
            // A new wave at the address of a freed one.
            alDeleteBuffers(1, &found->second.buffer);
            // The old entry must go, since emplace does not replace an existing key.
            m_buffers.erase(found);
        }
        Buffer b;
        b.wave = pcm;
        alGenBuffers(1, &b.buffer);
        alBufferData(b.buffer, pcm->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                     pcm->samples.data(), static_cast<ALsizei>(pcm->samples.size() * sizeof(int16_t)),
                     static_cast<ALsizei>(pcm->sampleRate));
        m_buffers.emplace(pcm.get(), b);
        return b.buffer;
    }

    void MakeCurrent() { MakeContextCurrent(m_context); }

    // Sources are emptied and deleted before the buffers they may hold, and the context is made
    // not current before it is destroyed. Does nothing without a context, so it can be called
    // repeatedly.
    void CloseContext()
    {
        if (m_context == nullptr)
        {
            return;
        }
        MakeCurrent();
        for (ALuint source : m_sources)
        {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
        if (!m_sources.empty())
        {
            alDeleteSources(static_cast<ALsizei>(m_sources.size()), m_sources.data());
        }
        for (auto& entry : m_buffers)
        {
            alDeleteBuffers(1, &entry.second.buffer);
        }
        m_buffers.clear();
        m_sources.clear();
        m_voices.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }

    ALCdevice* m_device;
    ALCcontext* m_context = nullptr;
    bool m_loopback;
    std::vector<ALuint> m_sources;
    std::vector<Voice> m_voices;
    // Keyed by the wave's address, which can be reused after the wave is freed; check the weak
    // pointer before trusting an entry.
    std::unordered_map<const AudioPcm*, Buffer> m_buffers;
};

class DeviceOutputProvider final : public AudioOutputProvider
{
public:
    uint32_t CountDevices() override
    {
        // Listed devices may still fail to open (no sound card behind the default one); only an
        // open one counts, and it is kept for OpenDevice.
        if (m_device == nullptr)
        {
            m_device = alcOpenDevice(nullptr);
        }
        return m_device != nullptr ? 1 : 0;
    }

    std::unique_ptr<AudioOutput> OpenDevice() override
    {
        ALCdevice* device = m_device != nullptr ? m_device : alcOpenDevice(nullptr);
        // Ownership passes to the output, so a later call opens a device afresh instead of sharing
        // this one.
        m_device = nullptr;
        if (device == nullptr)
        {
            return nullptr;
        }
        return std::make_unique<OpenAlOutput>(device, false);
    }

private:
    ALCdevice* m_device = nullptr;
};
} // namespace

AudioOutputProvider& GetDeviceOutputProvider()
{
    // Built at the first call and shared by all callers, so a device opened by CountDevices is
    // still there for OpenDevice.
    static DeviceOutputProvider provider;
    return provider;
}

// Null when the library lacks the extension or the device does not open. The caller still has to
// call Open before Render produces sound.
std::unique_ptr<LoopbackOutput> CreateLoopbackOutput()
{
    const LoopbackFunctions functions = GetLoopbackFunctions();
    if (functions.open == nullptr || functions.render == nullptr)
    {
        return nullptr;
    }
    ALCdevice* device = functions.open(nullptr);
    if (device == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<OpenAlOutput>(device, true);
}
