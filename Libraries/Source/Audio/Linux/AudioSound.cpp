/*
 * Opens wave banks on a loader thread and hands their decoded waves to the main thread. A bank's
 * constructor posts OpenBank, which reads and indexes the file and, unless the bank is streamed,
 * decodes each wave at once. For a streamed bank GetSubSound posts a SeekStream job that decodes
 * the one wave asked for. A bank, its sub-sounds and its queued jobs share one AudioBankState,
 * where results are stored first and the open state last, so a poll that sees ready finds the data
 * in place.
 */
#include "Audio/Linux/AudioSound.h"

#include <exception>
#include <fstream>
#include <iterator>

// What the loader thread fills in and the main thread reads; the lock guards everything but the
// open state, which the main thread polls.
struct AudioBankState
{
    // This and the two flags below are set before the opening job is posted and do not change
    // afterwards, so they are read without the lock.
    std::string fileName;
    bool stream = false;
    bool mono = false;
    std::atomic<int32_t> openState{kAudioOpenStateLoading};

    std::mutex lock;
    std::string error;
    // The encoded file. A streamed bank keeps it for good, as each seek decodes from it; other
    // banks drop it once their waves are decoded.
    std::vector<uint8_t> bytes;
    WaveBankIndex index;
    // One wave per sub-sound in index order, or for a stream at most one, whichever was sought
    // last.
    std::vector<std::shared_ptr<const AudioPcm>> waves;
    // A stream's latest seek: the sub-sound asked for, and whether its wave is in waves.
    uint32_t seekGeneration = 0;
    int32_t requested = -1;
    // The sub-sound whose result is in waves[0]; -1 from the moment a new seek is asked for until
    // its result is stored.
    int32_t current = -1;
};

namespace
{
// The reason is stored before the state changes, so whoever sees the error state can already read
// it.
void FailBank(AudioBankState& state, const std::string& reason)
{
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.error = reason;
        state.waves.clear();
        state.bytes.clear();
    }
    state.openState.store(kAudioOpenStateError);
}

// Takes no lock, so the caller has to be sure that bytes and index do not change meanwhile. Null
// when the entry cannot be decoded.
std::shared_ptr<const AudioPcm> DecodeEntry(const AudioBankState& state, uint32_t index)
{
    const WaveBankEntry& entry = state.index.GetEntry(index);
    return DecodeVorbis(state.bytes.data() + entry.offset, entry.size);
}

// Runs as a loader job. One bad wave fails the whole bank, so a ready bank that is not streamed
// has a wave for each index.
void OpenBank(AudioBankState& state)
{
    std::ifstream file(state.fileName, std::ios::binary);
    if (!file)
    {
        FailBank(state, "cannot be read");
        return;
    }
    // Read into a local buffer so that the lock is not held during disk access, which would stall
    // a main-thread call such as GetError.
    std::vector<uint8_t> bytes;
    try
    {
        // A read error (a folder by that name, say) throws from the buffer, past the stream's flags.
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    catch (const std::exception&)
    {
        FailBank(state, "cannot be read");
        return;
    }
    if (file.bad())
    {
        FailBank(state, "cannot be read");
        return;
    }
    WaveBankIndex index;
    if (!index.Read(bytes.data(), bytes.size()))
    {
        FailBank(state, index.GetError());
        return;
    }
    {
        std::lock_guard<std::mutex> hold(state.lock);
        state.bytes = std::move(bytes);
        // Copied, not moved, because the decoding loop below still asks the local index for its
        // count.
        state.index = index;
    }
    if (!state.stream)
    {
        // The bytes are not touched by the main thread before the state turns ready.
        std::vector<std::shared_ptr<const AudioPcm>> waves;
        for (uint32_t i = 0; i < index.GetCount(); ++i)
        {
            std::shared_ptr<const AudioPcm> wave = DecodeEntry(state, i);
            if (wave == nullptr)
            {
                FailBank(state, "holds a wave that is not Ogg Vorbis");
                return;
            }
            if (state.mono && wave->channels != 1)
            {
                FailBank(state, "holds a stereo wave in a 3-D bank");
                return;
            }
            waves.push_back(std::move(wave));
        }
        std::lock_guard<std::mutex> hold(state.lock);
        state.waves = std::move(waves);
        state.bytes.clear();
        // Clearing alone would keep the capacity; this asks for the encoded file's memory back now
        // that the waves are PCM.
        state.bytes.shrink_to_fit();
    }
    state.openState.store(kAudioOpenStateReady);
}

// Checks the generation before decoding, to skip work nobody wants any more, and again after,
// because a newer seek may have come meanwhile. If sub-sound 4 is sought as generation 1 and 7 as
// generation 2 before the loader gets to them, the first job returns at once and only 7 is
// decoded.
void SeekStream(AudioBankState& state, uint32_t generation, int32_t index)
{
    {
        std::lock_guard<std::mutex> hold(state.lock);
        if (generation != state.seekGeneration)
        {
            return;
        }
    }
    // Decoding runs unlocked on bytes that stay as they are once the bank is open.
    std::shared_ptr<const AudioPcm> wave = DecodeEntry(state, static_cast<uint32_t>(index));
    std::lock_guard<std::mutex> hold(state.lock);
    if (generation != state.seekGeneration)
    {
        return;
    }
    // A failed decode is stored as a null wave and the bank still turns ready: the sub-sound
    // reports the error, and the bank stays open to other seeks.
    state.waves.assign(1, wave);
    state.current = index;
    // Stored under the lock, so it cannot overwrite the seeking state that a newer GetSubSound
    // sets under the same lock.
    state.openState.store(kAudioOpenStateReady);
}
} // namespace

// The thread is the class's last member, so the lock, the condition and the queue exist before Run
// uses them.
AudioLoader::AudioLoader() : m_thread([this] { Run(); }) {}

AudioLoader::~AudioLoader()
{
    {
        // The flag changes under the lock; otherwise Run could test it, miss the notification and
        // then sleep for ever, and the join would hang.
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void AudioLoader::Post(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void AudioLoader::Run()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_wake.wait(hold, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
            {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs outside the lock, so Post does not wait for a long decode. An exception that
        // escaped a job would end the program.
        job();
    }
}

AudioSound::AudioSound(AudioLoader& loader, const std::string& fileName, uint32_t mode)
    : m_loader(&loader), m_mode(mode), m_state(std::make_shared<AudioBankState>())
{
    m_state->fileName = fileName;
    m_state->stream = (mode & kAudioModeStream) != 0;
    m_state->mono = (mode & kAudioMode3D) != 0;
    // The job holds the shared state and not this object, so a bank may be destroyed while its job
    // is queued or running.
    std::shared_ptr<AudioBankState> state = m_state;
    loader.Post([state] { OpenBank(*state); });
}

// Mode and distances are copied here, so later changes to the bank do not reach a sub-sound that
// already exists.
AudioSound::AudioSound(AudioSound* parent, int32_t index)
    : m_loader(parent->m_loader), m_parent(parent), m_index(index), m_mode(parent->m_mode),
      m_state(parent->m_state), m_minDistance(parent->m_minDistance), m_maxDistance(parent->m_maxDistance)
{
}

AudioSound::~AudioSound() = default;

AudioOpenState AudioSound::GetOpenState() const
{
    const AudioOpenState bank = static_cast<AudioOpenState>(m_state->openState.load());
    if (m_parent == nullptr || bank != kAudioOpenStateReady)
    {
        return bank;
    }
    if (!m_state->stream)
    {
        return kAudioOpenStateReady;
    }
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (m_state->current != m_index)
    {
        // Another sub-sound was asked for since.
        return kAudioOpenStateError;
    }
    return m_state->waves.empty() || m_state->waves[0] == nullptr ? kAudioOpenStateError
                                                                  : kAudioOpenStateReady;
}

// Seeking counts as open, so a stream can be sent to another sub-sound before the last seek is
// done.
int32_t AudioSound::GetNumSubSounds() const
{
    if (m_parent != nullptr || m_state->openState.load() == kAudioOpenStateLoading ||
        m_state->openState.load() == kAudioOpenStateError)
    {
        return 0;
    }
    std::lock_guard<std::mutex> hold(m_state->lock);
    return static_cast<int32_t>(m_state->index.GetCount());
}

AudioSound* AudioSound::GetSubSound(int32_t index)
{
    if (index < 0 || index >= GetNumSubSounds())
    {
        return nullptr;
    }
    // Sized once, then filled as sub-sounds are asked for. Each is held by pointer, so the address
    // handed out stays valid as long as the bank.
    if (m_subSounds.empty())
    {
        m_subSounds.resize(static_cast<size_t>(GetNumSubSounds()));
    }
    std::unique_ptr<AudioSound>& sub = m_subSounds[static_cast<size_t>(index)];
    if (sub == nullptr)
    {
        sub.reset(new AudioSound(this, index));
    }
    if (m_state->stream)
    {
        std::lock_guard<std::mutex> hold(m_state->lock);
        // Asking for the same sub-sound again posts nothing, so callers may fetch it repeatedly
        // while they wait.
        if (m_state->requested != index)
        {
            const uint32_t generation = ++m_state->seekGeneration;
            m_state->requested = index;
            m_state->current = -1;
            // Drops only the bank's share; a caller that already took the wave from GetWave keeps
            // it alive.
            m_state->waves.clear();
            m_state->openState.store(kAudioOpenStateSeeking);
            std::shared_ptr<AudioBankState> state = m_state;
            m_loader->Post([state, generation, index] { SeekStream(*state, generation, index); });
        }
    }
    return sub.get();
}

const std::string& AudioSound::GetFileName() const
{
    return m_state->fileName;
}

std::string AudioSound::GetError() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->error;
}

void AudioSound::Set3DMinMaxDistance(float minDistance, float maxDistance)
{
    m_minDistance = minDistance;
    m_maxDistance = maxDistance;
}

// A bank itself has no wave, only its sub-sounds do. For a stream the index is compared again
// here, as GetOpenState has let go of the lock since.
std::shared_ptr<const AudioPcm> AudioSound::GetWave() const
{
    if (m_parent == nullptr || GetOpenState() != kAudioOpenStateReady)
    {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (m_state->stream)
    {
        return m_state->current == m_index && !m_state->waves.empty() ? m_state->waves[0] : nullptr;
    }
    return m_state->waves[static_cast<size_t>(m_index)];
}
