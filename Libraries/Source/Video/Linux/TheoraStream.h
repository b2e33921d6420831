// The video track of an Ogg Theora file, held in memory and decoded frame by frame, and beside it
// the file's first Vorbis track as its sound.
// Provides: the picture size and frame rate, the frame count, decoding in order, going to any
//   frame by decoding on from the nearest earlier key frame, and the sound track (VorbisTrack).
// Does not: pixel formats other than 4:2:0; other tracks are passed over.
// Needs: libogg and libtheoradec. A file is refused whole, with a reason, when it is larger than
//   512 MiB (it is read a chunk at a time and only its packets are kept), has no Theora track, its
//   headers are damaged, the picture is larger than 4096 x 4096, the frame rate is not above 0, or
//   it holds no frame; a damaged frame later on leaves the picture as it was. A sound track that
//   cannot be played leaves the video without sound, not refused.
#pragma once

#include "Video/Linux/VorbisTrack.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct th_dec_ctx;

// One plane of the decoded picture, row 0 at the top.
struct VideoPlane
{
    const uint8_t* data = nullptr;
    uint32_t pitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

class TheoraStream
{
public:
    static constexpr uint32_t kMaxSize = 4096;
    // A longer file is refused before it is read.
    static constexpr uint64_t kMaxFileSize = uint64_t(512) << 20;

    TheoraStream() = default;
    ~TheoraStream();
    TheoraStream(const TheoraStream&) = delete;
    TheoraStream& operator=(const TheoraStream&) = delete;

    // False, with the stream closed and the reason in GetError, when the bytes are no playable video.
    bool Open(const uint8_t* bytes, size_t size);
    bool OpenFile(const std::string& path);
    void Close();
    bool IsOpen() const { return m_decoder != nullptr; }
    const std::string& GetError() const { return m_error; }

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    double GetFramesPerSecond() const { return m_framesPerSecond; }
    uint32_t GetFrameCount() const { return static_cast<uint32_t>(m_frames.size()); }
    // The frame the planes show; -1 before the first decode.
    int64_t GetFrameNumber() const { return m_frameNumber; }

    // Decodes the frame after the current one; false at the end.
    bool DecodeNextFrame();
    // Decodes up to the frame, from the nearest key frame at or before it, or on from the current
    // frame when no key frame lies between them; false when out of range.
    bool DecodeFrame(uint32_t frame);
    // Packets handed to the decoder since the file was opened.
    uint64_t GetPacketsDecoded() const { return m_packetsDecoded; }
    // Y, Cr, Cb: the picture region of the current frame (chroma at half size, rounded up).
    void GetPlanes(VideoPlane (&planes)[3]) const;

    // Open when the file has a playable Vorbis track; otherwise closed, with the reason in its
    // GetError when there was a track it refused.
    VorbisTrack& GetSoundTrack() { return m_sound; }
    const VorbisTrack& GetSoundTrack() const { return m_sound; }

private:
    struct Packet
    {
        size_t offset = 0;
        size_t size = 0;
        bool keyFrame = false;
    };

    bool Fail(const char* reason);
    // Reads the file's pages through read (bytes into a buffer of that capacity, 0 at the end);
    // size is the file's length, for reserving the packets.
    bool Demultiplex(size_t size, const std::function<size_t(uint8_t*, size_t)>& read);
    bool Decode(uint32_t frame);

    th_dec_ctx* m_decoder = nullptr;
    std::vector<uint8_t> m_packetBytes;
    std::vector<Packet> m_frames;
    std::string m_error;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_pictureX = 0;
    uint32_t m_pictureY = 0;
    double m_framesPerSecond = 0.0;
    int64_t m_frameNumber = -1;
    uint64_t m_packetsDecoded = 0;
    // The decoder's planes of the last frame it gave out.
    VideoPlane m_decoded[3];
    VorbisTrack m_sound;
};
