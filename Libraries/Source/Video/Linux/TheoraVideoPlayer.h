// The video player on Ogg Theora and the render device: whole decoded planes go into three
// one-channel textures, drawn as one screen quad whose pixel shader converts YCbCr to RGB.
// The clock is the performance counter, so a test that replaces its reading paces the video.
// The file's sound track plays on a stream voice of the audio system, outside the game's volume
// groups, fed ahead of the clock as the video advances and started again in step whenever the
// picture jumps, resumes or the sound has fallen behind.
#pragma once

#include "Audio/Linux/AudioOutput.h"
#include "Core/ResourceManager.h"
#include "Render/RenderDevice.h"
#include "Video/Linux/TheoraStream.h"
#include "Video/VideoPlayer.h"

class TheoraVideoPlayer : public VideoPlayer, public DeviceListener
{
public:
    static constexpr uint32_t kRenderStateWord = 136;
    static constexpr uint32_t kSamplerWord = 0xA495;

    explicit TheoraVideoPlayer(RenderDevice& device);
    ~TheoraVideoPlayer() override;

    void Open(const char* path) override;
    // The same from bytes in memory (tests).
    void OpenMemory(const uint8_t* bytes, size_t size);
    void Close() override;
    void Play() override;
    bool IsPlaying() const override { return m_playing; }
    void Stop() override;
    void GotoFrame(int32_t offset, int32_t direction, int32_t origin) override;
    void Draw() override;
    void Advance() override;

    const TheoraStream& GetStream() const { return m_stream; }
    // Frames decoded but never shown because they were late.
    uint64_t GetDroppedFrames() const { return m_droppedFrames; }
    // The voice the sound track plays on; null without sound (none in the file, no sound system).
    AudioStreamVoice* GetSoundVoice();
    // The sound track's frame the voice's first queued frame is.
    uint64_t GetSoundStart() const { return m_soundStart; }

    // How far ahead of the clock the sound is queued, and how far behind it may fall before it is
    // started again at the clock.
    static constexpr double kSoundLead = 0.5;
    static constexpr double kSoundSlack = 0.2;

    void OnDeviceReset(RenderDevice& device) override;
    void OnDeviceLost(RenderDevice& device) override;

private:
    void Opened();
    void CreateTextures();
    void ReleaseTextures();
    void UploadFrame();
    double Now() const;
    // The counter time at which the frame is due.
    double DueTime(int64_t frame) const;
    // Restarts the sound at the clock's place in the video, or stops it.
    void StartSound(double now);
    void StopSound();
    void FeedSound(double now);
    // The voice made before, unless its sound system has gone since.
    AudioStreamVoice* GetExistingSoundVoice();
    void ReleaseSoundVoice();

    TheoraStream m_stream;
    bool m_playing = false;
    ResourceHandle m_quad;
    ShaderSet m_shaders;
    // Y, Cr, Cb.
    ResourceHandle m_textures[3];
    bool m_texturesCreated = false;
    double m_startTime = 0.0;
    uint64_t m_droppedFrames = 0;
    AudioStreamVoice* m_soundVoice = nullptr;
    // The sound system the voice belongs to; when it is gone, so is the voice.
    uint64_t m_soundGeneration = 0;
    uint64_t m_soundStart = 0;
    std::vector<int16_t> m_soundBlock;
};
