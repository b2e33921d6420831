/*
 * Decodes a whole Ogg Vorbis stream from memory to interleaved 16-bit samples, and encodes such
 * samples back. Decoding lets libvorbisfile read the caller's bytes through callbacks over a
 * MemoryFile cursor, then gathers ov_read blocks until the end; one bad block discards the whole
 * result. Encoding feeds the samples to libvorbisenc in chunks and passes its packets through an
 * ogg stream, whose pages are appended to the output. Neither direction keeps state between calls.
 */
#include "Audio/Linux/VorbisCodec.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct MemoryFile
{
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

// Follows fread: returns the number of whole items copied, fewer near the end and 0 at the end.
// With 10 bytes left and items of 4, it copies 2 items and leaves 2 bytes.
size_t ReadMemory(void* out, size_t size, size_t count, void* source)
{
    MemoryFile* file = static_cast<MemoryFile*>(source);
    // The division below needs a size above zero.
    if (size == 0)
    {
        return 0;
    }
    const size_t wanted = std::min(count, (file->size - file->position) / size);
    std::memcpy(out, file->bytes + file->position, wanted * size);
    file->position += wanted * size;
    return wanted;
}

// Follows fseek: SEEK_SET leaves base at 0, a target from 0 up to and including size is accepted,
// and any other returns -1 with the position unchanged.
int SeekMemory(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* file = static_cast<MemoryFile*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR)
    {
        base = static_cast<int64_t>(file->position);
    }
    else if (whence == SEEK_END)
    {
        base = static_cast<int64_t>(file->size);
    }
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(file->size))
    {
        return -1;
    }
    file->position = static_cast<size_t>(target);
    return 0;
}

long TellMemory(void* source)
{
    return static_cast<long>(static_cast<MemoryFile*>(source)->position);
}

// The page points into the ogg stream's own storage, which later calls on that stream may reuse,
// so both parts are copied at once.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

std::shared_ptr<AudioPcm> DecodeVorbis(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
    {
        return nullptr;
    }
    MemoryFile file{bytes, size, 0};
    // There is no close callback: the bytes stay the caller's, and ov_clear frees only the
    // decoder's state.
    const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
    OggVorbis_File vorbis;
    if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
    {
        return nullptr;
    }
    std::shared_ptr<AudioPcm> pcm;
    const vorbis_info* info = ov_info(&vorbis, -1);
    if (info != nullptr && info->channels >= 1 && info->channels <= 2 && info->rate >= 8000 &&
        info->rate <= 192000)
    {
        pcm = std::make_shared<AudioPcm>();
        pcm->sampleRate = static_cast<uint32_t>(info->rate);
        pcm->channels = static_cast<uint32_t>(info->channels);
        // Counted in samples, not frames: 43,200,000 for mono and 86,400,000 for stereo.
        const uint64_t limit = kMaxDecodedFrames * pcm->channels;
        // One block of the stream's stated length: a buffer grown as pages arrive leaves a trail of
        // freed blocks in the decoding thread's heap (a music track is tens of megabytes), and
        // holds up to twice the wave. Reserving touches no pages, so a false length costs nothing.
        const ogg_int64_t stated = ov_pcm_total(&vorbis, -1);
        // ov_pcm_total is negative on error, and an oversized claim reserves nothing; the loop
        // below still holds the limit against what is really decoded.
        if (stated > 0 && static_cast<uint64_t>(stated) <= kMaxDecodedFrames)
        {
            pcm->samples.reserve(static_cast<size_t>(stated) * pcm->channels);
        }
        char buffer[8192];
        int section = 0;
        for (;;)
        {
            // Asks for little-endian, 2-byte, signed samples. The result is in bytes over all
            // channels: 4096 bytes of stereo are 2048 samples, or 1024 frames.
            const long got = ov_read(&vorbis, buffer, sizeof(buffer), 0, 2, 1, &section);
            if (got == 0)
            {
                break;
            }
            // A chained stream that changes its channel count would interleave wrongly.
            const vorbis_info* now = ov_info(&vorbis, section);
            // A negative result, which includes a gap in the data, rejects the whole wave rather
            // than returning part of it.
            if (got < 0 || now == nullptr || now->channels != info->channels ||
                pcm->samples.size() + size_t(got) / 2 > limit)
            {
                pcm.reset();
                break;
            }
            const size_t before = pcm->samples.size();
            pcm->samples.resize(before + size_t(got) / 2);
            std::memcpy(pcm->samples.data() + before, buffer, size_t(got) / 2 * 2);
        }
        if (pcm != nullptr && pcm->GetFrames() == 0)
        {
            pcm.reset();
        }
        // Gives back the spare room when the stated length was unusable or larger than what was
        // decoded.
        if (pcm != nullptr && pcm->samples.capacity() != pcm->samples.size())
        {
            pcm->samples.shrink_to_fit();
        }
    }
    ov_clear(&vorbis);
    return pcm;
}

std::vector<uint8_t> EncodeVorbis(const AudioPcm& pcm, float quality, int32_t serial)
{
    std::vector<uint8_t> out;
    if ((pcm.channels != 1 && pcm.channels != 2) || pcm.GetFrames() == 0)
    {
        return out;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    // On failure only info has been set up, so only info is cleared.
    if (vorbis_encode_init_vbr(&info, static_cast<long>(pcm.channels), static_cast<long>(pcm.sampleRate),
                               quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    ogg_packet header, headerComment, headerCode;
    // A Vorbis stream opens with three header packets in this order, and a decoder needs them
    // before the first audio.
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing closes the header pages, so that audio starts on a fresh page as Ogg Vorbis
    // requires.
    while (ogg_stream_flush(&stream, &page) != 0)
    {
        AppendPage(out, page);
    }

    const uint32_t frames = pcm.GetFrames();
    const uint32_t chunk = 4096;
    bool ended = false;
    for (uint32_t start = 0; !ended;)
    {
        // 10000 frames go in as 4096, 4096 and 1808, and the next pass gets n = 0.
        const uint32_t n = std::min(chunk, frames - start);
        if (n == 0)
        {
            // Zero frames tells the encoder that the input is over; the last packet it then
            // releases carries the end-of-stream mark.
            vorbis_analysis_wrote(&dsp, 0);
        }
        else
        {
            float** buffers = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (uint32_t f = 0; f < n; ++f)
            {
                for (uint32_t c = 0; c < pcm.channels; ++c)
                {
                    // Splits the interleaved samples by channel and scales them to the range from
                    // -1.0 to just under 1.0.
                    buffers[c][f] = pcm.samples[size_t(start + f) * pcm.channels + c] / 32768.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            start += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // The null packet leaves the output to the bitrate manager, from which
            // vorbis_bitrate_flushpacket takes it.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    AppendPage(out, page);
                    ended = ogg_page_eos(&page) != 0;
                }
            }
        }
        // Ends the loop even if pageout gave no page with the end mark; start no longer moves, so
        // nothing else would.
        if (n == 0 && !ended)
        {
            // Everything was written and flushed; the last page carried the end-of-stream flag.
            while (ogg_stream_flush(&stream, &page) != 0)
            {
                AppendPage(out, page);
            }
            ended = true;
        }
    }
    // Torn down in reverse order of set-up: block and dsp refer to info, so info goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
