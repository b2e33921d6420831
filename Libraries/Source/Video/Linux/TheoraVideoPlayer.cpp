/*
 * Plays a TheoraStream in step with the performance counter, drawing it through three textures and
 * sending its sound to a stream voice. Everything is timed from m_startTime, the moment at which
 * frame 0 is or would have been due; Play and GotoFrame move it so that the current position fits
 * the present. While playing, Advance has to be called again and again: it decodes what is due,
 * uploads it and keeps the voice supplied. Draw only uses what the textures hold and does not move
 * the video on.
 */
#include "Video/Linux/TheoraVideoPlayer.h"

#include "Audio/Linux/AudioSystem.h"
#include "Audio/SoundSystem.h"
#include "Core/Colour.h"
#include "Core/Linux/PerformanceCounter.h"
#include "Core/Vector3.h"
#include "Render/Geometry.h"
#include "Render/RenderTarget.h"
#include "Render/ScreenQuad.h"
#include "Render/Texture.h"
#include "Video/VideoShaders.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The quad, the shader set and the vertex declaration in Draw all use this mask and have to agree.
constexpr uint32_t kQuadMask = kVertexPositions | kVertexTextureCoordinates0;
} // namespace

VideoPlayer* CreateVideoPlayer(RenderDevice& device)
{
    return new TheoraVideoPlayer(device);
}

TheoraVideoPlayer::TheoraVideoPlayer(RenderDevice& device) : DeviceListener(device)
{
    // The quad spans -1 to 1 on both axes and is built once; Draw fits it to the picture through a
    // shader constant.
    const Vector3 corners[4] = {Vector3(-1, 1, 0), Vector3(1, 1, 0), Vector3(1, -1, 0), Vector3(-1, -1, 0)};
    m_quad = MakeQuadGeometry(*device.GetGeometryGroup(), kQuadMask, corners);
    m_shaders = {device.CreateVertexShader(kVideoVert), device.CreatePixelShader(kVideoFrag), kQuadMask};
}

TheoraVideoPlayer::~TheoraVideoPlayer()
{
    Close();
    RenderDevice& device = GetDevice();
    // The device must not keep shaders as its current set once they are released.
    if (device.GetShaders().vertexShader == m_shaders.vertexShader)
    {
        device.SetShaders(ShaderSet());
    }
    device.ReleaseShader(m_shaders.vertexShader);
    device.ReleaseShader(m_shaders.pixelShader);
    GeometryGroup* group = device.GetGeometryGroup();
    const Geometry* geometry = m_quad.Get<Geometry>();
    if (group != nullptr && geometry != nullptr)
    {
        group->Destroy(geometry->GetName(), m_quad);
    }
    m_quad.Reset();
}

void TheoraVideoPlayer::Open(const char* path)
{
    Close();
    if (!m_stream.OpenFile(path))
    {
        std::fprintf(stderr, "Video \"%s\" not played: %s\n", path, m_stream.GetError().c_str());
        return;
    }
    Opened();
}

void TheoraVideoPlayer::OpenMemory(const uint8_t* bytes, size_t size)
{
    Close();
    if (m_stream.Open(bytes, size))
    {
        Opened();
    }
}

// Shared end of both ways to open. No frame is decoded yet, so the first Advance after Play starts
// with frame 0.
void TheoraVideoPlayer::Opened()
{
    m_droppedFrames = 0;
    CreateTextures();
    const VorbisTrack& sound = m_stream.GetSoundTrack();
    // A closed track with an empty error means the file has no sound, which is not worth a
    // message.
    if (!sound.IsOpen() && !sound.GetError().empty())
    {
        std::fprintf(stderr, "Video played without sound: %s\n", sound.GetError().c_str());
    }
}

void TheoraVideoPlayer::Close()
{
    ReleaseSoundVoice();
    ReleaseTextures();
    m_stream.Close();
    m_playing = false;
}

void TheoraVideoPlayer::Play()
{
    // A second Play while running would shift the start time and restart the sound.
    if (!m_stream.IsOpen() || m_playing)
    {
        return;
    }
    m_playing = true;
    // The next frame is due now.
    const double now = Now();
    // With frame 49 shown at 25 frames per second the start is set 2 seconds back, which makes
    // frame 50 due at once. On a fresh stream the frame number is -1 and the start is simply now.
    m_startTime = now - static_cast<double>(m_stream.GetFrameNumber() + 1) / m_stream.GetFramesPerSecond();
    StartSound(now);
}

// The start time may go stale here, because Play works it out anew; a pause therefore never counts
// as lateness.
void TheoraVideoPlayer::Stop()
{
    m_playing = false;
    StopSound();
}

// Gives the voice only if it is still alive and never creates one, so stopping and releasing go
// through here.
AudioStreamVoice* TheoraVideoPlayer::GetExistingSoundVoice()
{
    // The pointer alone cannot show that the voice is gone, so the generation noted at its
    // creation is compared.
    if (m_soundVoice != nullptr && m_soundGeneration != GetSoundSystemGeneration())
    {
        // Its sound system was destroyed, and the voice with it.
        m_soundVoice = nullptr;
    }
    return m_soundVoice;
}

// Creates the voice on first need, also when the sound system becomes ready only later or was
// replaced. Null means there is no sound to play, and the video runs on without it.
AudioStreamVoice* TheoraVideoPlayer::GetSoundVoice()
{
    GetExistingSoundVoice();
    const VorbisTrack& sound = m_stream.GetSoundTrack();
    if (m_soundVoice == nullptr && sound.IsOpen() && IsSoundSystemReady())
    {
        m_soundVoice = GetAudioSystem()->CreateStreamVoice(sound.GetSampleRate(), sound.GetChannels());
        m_soundGeneration = GetSoundSystemGeneration();
    }
    return m_soundVoice;
}

void TheoraVideoPlayer::ReleaseSoundVoice()
{
    if (GetExistingSoundVoice() != nullptr && GetAudioSystem() != nullptr)
    {
        GetAudioSystem()->ReleaseStreamVoice(m_soundVoice);
    }
    m_soundVoice = nullptr;
    m_soundStart = 0;
}

void TheoraVideoPlayer::StartSound(double now)
{
    AudioStreamVoice* voice = GetSoundVoice();
    if (voice == nullptr)
    {
        return;
    }
    VorbisTrack& sound = m_stream.GetSoundTrack();
    voice->Stop();
    // Kept at 0 or above, as converting a negative value to an unsigned one is undefined.
    const double seconds = std::max(0.0, now - m_startTime);
    sound.Seek(static_cast<uint64_t>(seconds * sound.GetSampleRate()));
    // Read back from the track after the seek. FeedSound adds the voice's own counts to it to get
    // positions in the track.
    m_soundStart = sound.GetPosition();
    // Queued before Play, so that the voice has data when it starts.
    FeedSound(now);
    voice->Play();
}

void TheoraVideoPlayer::StopSound()
{
    if (AudioStreamVoice* voice = GetExistingSoundVoice())
    {
        voice->Stop();
    }
}

// Compares three positions in the track, all in sample frames: where the clock is, what has been
// heard and what is queued. It either restarts the sound at the clock or tops up the queue.
void TheoraVideoPlayer::FeedSound(double now)
{
    AudioStreamVoice* voice = GetSoundVoice();
    if (voice == nullptr)
    {
        return;
    }
    VorbisTrack& sound = m_stream.GetSoundTrack();
    const double rate = sound.GetSampleRate();
    // 2.5 seconds after the start at 48000 Hz is position 120000.
    const double clock = (now - m_startTime) * rate;
    // The sound can only fall behind the clock (a pause in the game longer than what was queued);
    // then it starts again where the picture is.
    const double heard = static_cast<double>(m_soundStart + voice->GetPlayedFrames());
    // The second condition matters once the track has been read to its end: the heard position
    // then stops while the clock runs on, and without it the sound would be restarted again and
    // again.
    if (clock - heard > kSoundSlack * rate && sound.GetPosition() < sound.GetLength())
    {
        StartSound(now);
        return;
    }
    // Refilled in blocks of half the lead, so that few buffers are queued.
    const uint64_t queuedTo = m_soundStart + voice->GetQueuedFrames();
    const double wanted = clock + kSoundLead * rate;
    // If the lead were 9600 frames and the clock stood at 48000, 57600 would be wanted and nothing
    // done from 52800 upwards. With 50000 queued, 7600 are read.
    if (static_cast<double>(queuedTo) >= wanted - 0.5 * kSoundLead * rate)
    {
        return;
    }
    m_soundBlock.clear();
    const uint32_t frames = static_cast<uint32_t>(wanted - static_cast<double>(queuedTo));
    const uint32_t read = sound.Read(m_soundBlock, frames);
    // Queues the count that Read returned, which need not be the count asked for.
    voice->Queue(m_soundBlock.data(), read);
}

double TheoraVideoPlayer::Now() const
{
    return static_cast<double>(ReadPerformanceCounter()) / static_cast<double>(GetPerformanceFrequency());
}

// With a start at 10.0 seconds and 25 frames per second, frame 50 is due at 12.0.
double TheoraVideoPlayer::DueTime(int64_t frame) const
{
    return m_startTime + static_cast<double>(frame) / m_stream.GetFramesPerSecond();
}

void TheoraVideoPlayer::Advance()
{
    if (!m_playing)
    {
        return;
    }
    const int64_t last = static_cast<int64_t>(m_stream.GetFrameCount()) - 1;
    const int64_t next = m_stream.GetFrameNumber() + 1;
    // Also met when Play is called after the last frame; GotoFrame has to go back first.
    if (next > last)
    {
        m_playing = false;
        StopSound();
        return;
    }
    const double now = Now();
    // The picture stays as it is, but the sound still needs its supply between two frames.
    if (now < DueTime(next))
    {
        FeedSound(now);
        return;
    }
    // Late frames are decoded (the later ones are predicted from them) but not shown.
    int64_t target = next;
    // At 25 frames per second, 0.13 seconds after frame 10 was due, frames 11, 12 and 13 are due
    // as well: the target is 13 and three frames count as dropped. The last frame is never passed.
    while (target < last && now >= DueTime(target + 1))
    {
        ++target;
    }
    m_droppedFrames += static_cast<uint64_t>(target - next);
    m_stream.DecodeFrame(static_cast<uint32_t>(target));
    UploadFrame();
    // Playing ends as soon as the last frame is uploaded. It stays in the textures, so Draw goes
    // on showing it.
    if (target == last)
    {
        m_playing = false;
        StopSound();
        return;
    }
    FeedSound(now);
}

// Origin 1 counts from the current frame, 2 from the last and any other value from the first.
// Direction 0 adds the offset and 1 subtracts it; any other direction goes to frame 0. In a video
// of 100 frames, origin 2, direction 1 and offset 10 lead to frame 89.
void TheoraVideoPlayer::GotoFrame(int32_t offset, int32_t direction, int32_t origin)
{
    if (!m_stream.IsOpen())
    {
        return;
    }
    const int64_t last = static_cast<int64_t>(m_stream.GetFrameCount()) - 1;
    int64_t base = 0;
    if (origin == 1)
    {
        base = std::max<int64_t>(m_stream.GetFrameNumber(), 0);
    }
    else if (origin == 2)
    {
        base = last;
    }
    int64_t target = 0;
    if (direction == 0)
    {
        target = base + offset;
    }
    else if (direction == 1)
    {
        target = base - offset;
    }
    // A target outside the video lands on its first or last frame. The range is valid because an
    // open stream has at least one frame.
    target = std::clamp<int64_t>(target, 0, last);
    m_stream.DecodeFrame(static_cast<uint32_t>(target));
    UploadFrame();
    // The frame after it is due one frame from now.
    const double now = Now();
    m_startTime = now - static_cast<double>(target) / m_stream.GetFramesPerSecond();
    if (m_playing)
    {
        StartSound(now);
    }
    else
    {
        StopSound();
    }
}

void TheoraVideoPlayer::Draw()
{
    if (!m_stream.IsOpen())
    {
        return;
    }
    RenderDevice& device = GetDevice();
    device.SetRenderStateWord(kRenderStateWord);
    device.SetShaders(m_shaders);
    BackBufferTarget& target = device.GetBackBufferTarget();
    // Worked out at each draw, so a changed back buffer size is followed.
    const VideoFit fit =
        ComputeVideoFit(target.GetWidth(), target.GetHeight(), m_stream.GetWidth(), m_stream.GetHeight());
    device.SetVertexShaderVector(0, 0.0f, 0.0f, fit.scaleX, fit.scaleY);
    device.SetPixelShaderVector(0, 1.0f, 1.0f, 1.0f, 1.0f);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Samplers 0 to 2 take the planes in the order of GetPlanes: Y, Cr, Cb.
        device.SetSamplerState(i, kSamplerWord, m_textures[i].Get<Texture>());
    }
    // Also fills the area the fitted picture leaves free, and is all that is drawn before the
    // first frame.
    device.Clear(Colour(0.0f, 0.0f, 0.0f, 1.0f), 3);
    device.SetVertexDeclaration(kQuadMask);
    // Until the decoder gives a picture the planes hold whatever the textures were made with.
    VideoPlane planes[3];
    m_stream.GetPlanes(planes);
    Geometry* geometry = m_quad.Get<Geometry>();
    if (geometry != nullptr && planes[0].data != nullptr)
    {
        for (TriangleList* list : geometry->GetTriangleLists())
        {
            device.DrawTriangleList(*list);
        }
    }
}

void TheoraVideoPlayer::CreateTextures()
{
    ReleaseTextures();
    TextureGroup* table = GetDevice().GetRenderTargetTextureTable();
    const uint32_t width = m_stream.GetWidth();
    const uint32_t height = m_stream.GetHeight();
    // Rounded up like the chroma planes of the stream: a width of 321 needs 161.
    const uint32_t chromaWidth = (width + 1) / 2;
    const uint32_t chromaHeight = (height + 1) / 2;
    m_textures[0] = table->CreateRenderTargetTexture(width, height, kTargetFormatAlpha8);
    m_textures[1] = table->CreateRenderTargetTexture(chromaWidth, chromaHeight, kTargetFormatAlpha8);
    m_textures[2] = table->CreateRenderTargetTexture(chromaWidth, chromaHeight, kTargetFormatAlpha8);
    m_texturesCreated = true;
}

void TheoraVideoPlayer::ReleaseTextures()
{
    RenderDevice& device = GetDevice();
    TextureGroup* table = device.GetRenderTargetTextureTable();
    for (uint32_t i = 0; i < 3; ++i)
    {
        Texture* texture = m_textures[i].Get<Texture>();
        // The handle may no longer lead to a texture; then there is nothing to destroy and only
        // the handle is emptied.
        if (texture == nullptr)
        {
            m_textures[i].Reset();
            continue;
        }
        // No sampler may keep a texture that is gone.
        if (device.GetSamplerShadow(i).texture == texture)
        {
            device.SetSamplerState(i, device.GetSamplerShadow(i).word, nullptr);
        }
        if (table != nullptr)
        {
            table->Destroy(texture->GetName(), m_textures[i]);
        }
        m_textures[i].Reset();
    }
    m_texturesCreated = false;
}

void TheoraVideoPlayer::UploadFrame()
{
    VideoPlane planes[3];
    m_stream.GetPlanes(planes);
    GlBackend& backend = GetDevice().GetBackend();
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Texture* texture = m_textures[i].Get<Texture>();
        if (texture == nullptr || planes[i].data == nullptr)
        {
            continue;
        }
        Rect rect;
        // The sizes can differ: a picture 4 wide at offset 3 has a chroma plane of 3 columns but a
        // texture of 2. The smaller one keeps the copy inside both.
        rect.width = static_cast<int32_t>(std::min(planes[i].width, texture->GetWidth()));
        rect.height = static_cast<int32_t>(std::min(planes[i].height, texture->GetHeight()));
        backend.WriteTargetTexture(texture->GetHandle(), rect, planes[i].data, planes[i].pitch);
    }
}

void TheoraVideoPlayer::OnDeviceLost(RenderDevice&)
{
    if (m_texturesCreated)
    {
        ReleaseTextures();
        // ReleaseTextures has just cleared this; it is set again so that OnDeviceReset knows to
        // rebuild them.
        m_texturesCreated = true;
    }
}

void TheoraVideoPlayer::OnDeviceReset(RenderDevice&)
{
    if (m_texturesCreated && m_stream.IsOpen())
    {
        CreateTextures();
        // The decoder still holds the current frame: it stays drawable across the reset.
        UploadFrame();
    }
}
