/*
 * Turns the bytes of an Ogg Vorbis or WAV file into interleaved 16-bit samples. The first four
 * bytes choose the decoder, which takes over the file's bytes and reads from them for its whole
 * life. Both decoders serve the same interface: Read continues where the last call stopped and
 * returns the number of frames, 0 at the end, and SeekFrame moves that position. DecodeWholeSound
 * drives a decoder to its end and collects everything in one buffer. Failures are reported as null
 * or an empty optional.
 */
#include "platform/AudioDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/LogMgr.h"
#include "platform/WavReader.h"

namespace {

// Ogg Vorbis from memory.
class COggDecoder : public IAudioDecoder {
public:
    // Only stores the data. Open must succeed before the other methods are used, and
    // OpenOggDecoder hands out no decoder for which it failed.
    COggDecoder(std::vector<uint8_t> bytes, const char* name)
        : m_bytes(std::move(bytes)), m_name(name) {}
    ~COggDecoder() override {
        if (m_open) {
            ov_clear(&m_file);
        }
    }
    // vorbisfile keeps the address of this object as its data source, so a copy at another address
    // would still read through the original.
    COggDecoder(const COggDecoder&)            = delete;
    COggDecoder& operator=(const COggDecoder&) = delete;

    bool Open() {
        // There is no close callback because the vector member owns the memory.
        const ov_callbacks callbacks = {&COggDecoder::ReadCb, &COggDecoder::SeekCb, nullptr,
                                        &COggDecoder::TellCb};
        const int          result    = ov_open_callbacks(this, &m_file, nullptr, 0, callbacks);
        if (result != 0) {
            MRV_LOG_ERROR("%s: not a playable Ogg Vorbis stream (%d)", m_name.c_str(), result);
            return false;
        }
        // Set before the layout checks, so the destructor also clears a file that opened but is
        // refused below.
        m_open                        = true;
        const vorbis_info* const info = ov_info(&m_file, -1);
        if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 ||
            info->rate > static_cast<long>(AUDIO_MAX_RATE)) {
            MRV_LOG_ERROR("%s: unsupported Ogg Vorbis layout", m_name.c_str());
            return false;
        }
        m_rate                  = static_cast<uint32_t>(info->rate);
        m_channels              = static_cast<uint32_t>(info->channels);
        // The total is negative when vorbisfile cannot tell it; that is reported as 0 frames.
        const ogg_int64_t total = ov_pcm_total(&m_file, -1);
        m_totalFrames           = total > 0 ? static_cast<uint64_t>(total) : 0;
        return true;
    }

    uint32_t GetRate() const override { return m_rate; }
    uint32_t GetChannels() const override { return m_channels; }
    uint64_t GetTotalFrames() const override { return m_totalFrames; }

    size_t Read(int16_t* out, size_t frames) override {
        size_t    done      = 0;
        const int frameSize = static_cast<int>(m_channels * sizeof(int16_t));
        int       holes     = 0;
        // ov_read usually returns less than asked, so it is called until the request is filled or
        // the stream stops. Each request is capped at 1 MiB, which keeps the length within the int
        // it takes.
        while (done < frames) {
            const size_t wantBytes =
                std::min<size_t>((frames - done) * static_cast<size_t>(frameSize), 1 << 20);
            int        section = 0;
            const long got     = ov_read(&m_file, reinterpret_cast<char*>(out + done * m_channels),
                                         static_cast<int>(wantBytes), 0, 2, 1, &section);
            // Up to 15 gaps are passed over in one call of Read; the 16th is handled as a decode
            // error. The count starts again with each call.
            if (got == OV_HOLE && ++holes < 16) {
                continue;  // a damaged page; vorbisfile resynchronises after it
            }
            if (got <= 0) {
                if (got < 0) {
                    MRV_LOG_ERROR("%s: Ogg Vorbis decode error %ld", m_name.c_str(), got);
                }
                break;
            }
            // A chained stream may change its layout; we play only the first.
            const vorbis_info* const info = ov_info(&m_file, section);
            // Leaves before done is advanced, so the frames of the other layout are not counted
            // even though they are already in the buffer.
            if (info == nullptr || static_cast<uint32_t>(info->channels) != m_channels) {
                MRV_LOG_ERROR("%s: channel count changes inside the stream", m_name.c_str());
                break;
            }
            done += static_cast<size_t>(got) / static_cast<size_t>(frameSize);
        }
        return done;
    }

    bool SeekFrame(uint64_t frame) override {
        return ov_pcm_seek(&m_file, static_cast<ogg_int64_t>(frame)) == 0;
    }

private:
    // Follows the fread contract: it returns whole items, and 0 at the end of the data. The
    // subtraction cannot wrap because SeekCb keeps m_pos within the buffer.
    static size_t ReadCb(void* ptr, size_t size, size_t count, void* source) {
        auto* const  self  = static_cast<COggDecoder*>(source);
        const size_t want  = size * count;
        const size_t left  = self->m_bytes.size() - self->m_pos;
        const size_t bytes = std::min(want, left);
        if (bytes > 0) {
            std::memcpy(ptr, self->m_bytes.data() + self->m_pos, bytes);
        }
        self->m_pos += bytes;
        return size == 0 ? 0 : bytes / size;
    }
    static int SeekCb(void* source, ogg_int64_t offset, int whence) {
        auto* const self = static_cast<COggDecoder*>(source);
        ogg_int64_t base = 0;
        if (whence == SEEK_CUR) {
            base = static_cast<ogg_int64_t>(self->m_pos);
        } else if (whence == SEEK_END) {
            base = static_cast<ogg_int64_t>(self->m_bytes.size());
        } else if (whence != SEEK_SET) {
            return -1;
        }
        const ogg_int64_t target = base + offset;
        // The end itself is a valid target, as vorbisfile seeks there to learn the size. Anything
        // outside is refused and the position stays as it was.
        if (target < 0 || target > static_cast<ogg_int64_t>(self->m_bytes.size())) {
            return -1;
        }
        self->m_pos = static_cast<size_t>(target);
        return 0;
    }
    static long TellCb(void* source) {
        return static_cast<long>(static_cast<COggDecoder*>(source)->m_pos);
    }

    std::vector<uint8_t> m_bytes;
    size_t               m_pos = 0;
    std::string          m_name;
    OggVorbis_File       m_file{};
    bool                 m_open        = false;
    uint32_t             m_rate        = 0;
    uint32_t             m_channels    = 0;
    uint64_t             m_totalFrames = 0;
};

// PCM WAV from memory, converted to 16 bits.
class CWavDecoder : public IAudioDecoder {
public:
    CWavDecoder(std::vector<uint8_t> bytes, const SWavSound& sound)
        : m_bytes(std::move(bytes)), m_format(sound.format) {
        // The span pointed into the moved vector's buffer, which moving keeps in place.
        m_pcm = sound.pcm;
    }

    uint32_t GetRate() const override { return m_format.samplesPerSec; }
    uint32_t GetChannels() const override { return m_format.channels; }
    // An incomplete frame at the end is left out: 10 bytes with a block alignment of 4 are 2
    // frames.
    uint64_t GetTotalFrames() const override { return m_pcm.size() / m_format.blockAlign; }

    size_t Read(int16_t* out, size_t frames) override {
        // m_frame stays at or below the total, because Read advances by at most what is left and
        // SeekFrame refuses more, so the difference cannot wrap.
        const size_t   n       = std::min<uint64_t>(frames, GetTotalFrames() - m_frame);
        const size_t   samples = n * m_format.channels;
        const uint8_t* src     = m_pcm.data() + m_frame * m_format.blockAlign;
        if (m_format.bitsPerSample == 16) {
            for (size_t i = 0; i < samples; ++i) {
                // Built from single bytes, low byte first, so neither alignment nor the host's
                // byte order matters.
                out[i] = static_cast<int16_t>(src[2 * i] | src[2 * i + 1] << 8);
            }
        } else {
            for (size_t i = 0; i < samples; ++i) {
                // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and
                // 255 becomes 32512.
                out[i] = static_cast<int16_t>((src[i] - 128) << 8);
            }
        }
        m_frame += n;
        return n;
    }

    bool SeekFrame(uint64_t frame) override {
        if (frame > GetTotalFrames()) {
            return false;
        }
        m_frame = frame;
        return true;
    }

private:
    std::vector<uint8_t>     m_bytes;
    SPcmFormat               m_format;
    // A view into m_bytes, valid only as long as that vector is neither resized nor replaced.
    std::span<const uint8_t> m_pcm;
    uint64_t                 m_frame = 0;
};

}  // namespace

std::unique_ptr<IAudioDecoder> OpenOggDecoder(std::vector<uint8_t> bytes, const char* name) {
    auto decoder = std::make_unique<COggDecoder>(std::move(bytes), name);
    if (!decoder->Open()) {
        return nullptr;
    }
    return decoder;
}

std::unique_ptr<IAudioDecoder> OpenWavDecoder(std::vector<uint8_t> bytes, const char* name) {
    // Must run before the bytes are moved away, since it parses them and the span in its result
    // points into them.
    const std::optional<SWavSound> sound = ReadWav(bytes, name);
    if (!sound) {
        return nullptr;
    }
    return std::make_unique<CWavDecoder>(std::move(bytes), *sound);
}

std::unique_ptr<IAudioDecoder> OpenAudioDecoder(std::vector<uint8_t> bytes, const char* name) {
    // The content decides, not the name, which is used for messages. The size check keeps memcmp
    // within the data.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        return OpenOggDecoder(std::move(bytes), name);
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        return OpenWavDecoder(std::move(bytes), name);
    }
    MRV_LOG_ERROR("%s: neither an Ogg nor a WAV file", name);
    return nullptr;
}

std::optional<SDecodedSound> DecodeWholeSound(std::vector<uint8_t> bytes, const char* name) {
    const std::unique_ptr<IAudioDecoder> decoder = OpenAudioDecoder(std::move(bytes), name);
    if (!decoder) {
        return std::nullopt;
    }
    SDecodedSound sound;
    sound.rate     = decoder->GetRate();
    sound.channels = decoder->GetChannels();
    // The stated length is a hint only: a damaged stream may end early or run on, so the
    // first allocation is capped and the decode stops at a length no game sound reaches.
    constexpr size_t   CHUNK_FRAMES = 16384;
    constexpr uint64_t HINT_MAX     = uint64_t{1} << 22;
    const uint64_t     maxFrames    = uint64_t{sound.rate} * 60 * 30;
    size_t             frames       = 0;
    // Starts with 16384 to 4194304 frames, so a stated length of 0 still gets a buffer to read
    // into.
    sound.samples.resize(std::clamp<uint64_t>(decoder->GetTotalFrames(), CHUNK_FRAMES, HINT_MAX) *
                         sound.channels);
    while (frames < maxFrames) {
        // One doubling is enough, since the buffer holds at least 16384 frames from the start.
        // With 100000 frames read into a buffer of 100000, it grows to 200000, the next Read
        // returns 0, and the final resize trims it back.
        if (sound.samples.size() - frames * sound.channels < CHUNK_FRAMES * sound.channels) {
            sound.samples.resize(sound.samples.size() * 2);
        }
        const size_t room = sound.samples.size() / sound.channels - frames;
        const size_t got  = decoder->Read(sound.samples.data() + frames * sound.channels, room);
        if (got == 0) {
            break;
        }
        frames += got;
    }
    // The last Read may go past the limit, because it is offered all the free room. The limit is
    // 30 minutes, 79380000 frames at 44100 Hz.
    if (frames >= maxFrames) {
        MRV_LOG_ERROR("%s: longer than a sound effect can be; cut", name);
        frames = static_cast<size_t>(maxFrames);
    }
    sound.samples.resize(frames * sound.channels);
    if (frames == 0) {
        MRV_LOG_ERROR("%s: no samples", name);
        return std::nullopt;
    }
    return sound;
}
