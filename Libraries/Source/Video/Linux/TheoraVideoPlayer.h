// The video player on Ogg Theora and the render device: whole decoded planes go into three
// one-channel textures, drawn as one screen quad whose pixel shader converts YCbCr to RGB.
// The clock is the performance counter, so a test that replaces its reading paces the video.
#pragma once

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
    void Stop() override { m_playing = false; }
    void GotoFrame(int32_t offset, int32_t direction, int32_t origin) override;
    void Draw() override;
    void Advance() override;

    const TheoraStream& GetStream() const { return m_stream; }
    // Frames decoded but never shown because they were late.
    uint64_t GetDroppedFrames() const { return m_droppedFrames; }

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

    TheoraStream m_stream;
    bool m_playing = false;
    ResourceHandle m_quad;
    ShaderSet m_shaders;
    // Y, Cr, Cb.
    ResourceHandle m_textures[3];
    bool m_texturesCreated = false;
    double m_startTime = 0.0;
    uint64_t m_droppedFrames = 0;
};
