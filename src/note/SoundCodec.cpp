/*
 * Converts key sounds between PCM and their stored forms, either PCM behind a wave format record
 * or an Ogg Vorbis stream. Ogg decoding feeds the data piecewise to the sync layer, decodes each
 * logical stream in turn and collects all samples in one sink, which fills the caller's buffer or
 * a chunk buffer joined at the end. Read position, sink and format are shared by the chained
 * streams of a sound, so they come out as one run of samples in the first stream's format.
 * Encoding appends to the destination, and a result of 0 bytes means failure.
 */
#include "SoundCodec.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstring>

#include "note/Bytes_local.h"
#include "platform/LogMgr.h"

namespace {

// The size of one piece given to the sync layer. Decode also relies on it: a stream's first page
// has to turn up within the piece just fed and what the sync layer still holds.
constexpr uint32_t OGG_FEED_BYTES    = 4096;
constexpr uint32_t OGG_STREAM_SERIAL = 0x04030201u;
constexpr uint32_t OGG_ENCODE_FRAMES = 1024;
// No key sound comes near this; a stream that decodes to more is refused rather than filling
// memory.
constexpr size_t OGG_DECODE_MAX_BYTES = 64u << 20;

using notebytes::Get16;
using notebytes::Get32;
using notebytes::Put16;
using notebytes::Put32;

// Appends header and body, which libogg keeps in two separate buffers. The page only points into
// the stream's memory, so it must be copied before the next call on that stream.
void AppendPage(const ogg_page& page, std::vector<uint8_t>& out, uint32_t& written) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
    written += static_cast<uint32_t>(page.header_len + page.body_len);
}

// Where decoded samples go: the caller's fixed buffer or a growing chunk buffer.
class CPcmSink {
public:
    // The chunk buffer gets its first block only when it is used; PutSample writes through its
    // pointer without a null check and depends on this Init.
    CPcmSink(std::vector<uint8_t>& callerBuffer, bool useCaller)
        : m_caller(callerBuffer), m_useCaller(useCaller) {
        if (!m_useCaller) {
            m_chunks.Init();
        }
    }

    // Writes interleaved 16-bit frames; false when they do not fit.
    bool Write(float** channels, int frames, int channelCount) {
        for (int f = 0; f < frames; ++f) {
            for (int c = 0; c < channelCount; ++c) {
                // Decoded values can go beyond full scale, and converting an out-of-range float to
                // int16_t is undefined, so the clamp comes first: 1.5 becomes 49150.5 and is
                // stored as 32767. The cast drops the fraction.
                float value       = channels[c][f] * 32767.0f;
                value             = std::clamp(value, -32768.0f, 32767.0f);
                const auto sample = static_cast<int16_t>(value);
                if (!PutSample(sample)) {
                    return false;
                }
            }
        }
        return true;
    }

    size_t Total() const { return m_total; }

    std::vector<uint8_t> Finish() { return m_chunks.Join(); }

private:
    // Stores one sample low byte first, whatever the host's byte order. The limit is checked
    // before writing, so a caller's buffer of 5 bytes takes two samples and refuses the third.
    // Samples already written stay there after a refusal.
    bool PutSample(int16_t sample) {
        if (m_total + 2 > (m_useCaller ? m_caller.size() : OGG_DECODE_MAX_BYTES)) {
            return false;
        }
        const uint8_t bytes[2] = {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)};
        if (m_useCaller) {
            std::memcpy(m_caller.data() + m_total, bytes, 2);
        } else {
            // A block holds an even number of bytes, so a sample never straddles two.
            std::memcpy(m_chunks.WritePointer(), bytes, 2);
            m_chunks.Commit(2);
        }
        m_total += 2;
        return true;
    }

    // Bound to the vector passed to Decode. Its size is the write limit when m_useCaller is set;
    // otherwise the sink leaves it alone.
    std::vector<uint8_t>& m_caller;
    bool                  m_useCaller;
    CChunkBuffer          m_chunks;
    size_t                m_total = 0;
};

// Feeds the sync layer the next piece of the data; the count fed.
uint32_t Feed(ogg_sync_state& sync, std::span<const uint8_t> data, size_t& position) {
    const auto count =
        static_cast<uint32_t>(std::min<size_t>(OGG_FEED_BYTES, data.size() - position));
    // The buffer is requested even at the end of the data, and a count of 0 is still reported.
    // Callers read that 0 as the end of input.
    char* into = ogg_sync_buffer(&sync, OGG_FEED_BYTES);
    if (count > 0) {
        std::memcpy(into, data.data() + position, count);
    }
    ogg_sync_wrote(&sync, count);
    position += count;
    return count;
}

// Owns the libvorbis and libogg state of one logical stream, so that every early return in
// DecodeStream releases it. The stream part is cleared only once streamInit is set, because it
// needs the serial number of the first page before it can be initialised.
struct SVorbisStream {
    ogg_stream_state stream{};
    vorbis_info      info{};
    vorbis_comment   comment{};
    bool             streamInit = false;

    SVorbisStream() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~SVorbisStream() {
        if (streamInit) {
            ogg_stream_clear(&stream);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    SVorbisStream(const SVorbisStream&)            = delete;
    SVorbisStream& operator=(const SVorbisStream&) = delete;
};

// EndOfData marks input that ran out before an end-of-stream page. DecodeStream turns it into Done
// at its end, so a cut-off sound keeps the samples decoded so far.
enum class StreamResult { Done, EndOfData, Failed };

// Decodes one logical stream whose first page the sync layer has just given.
StreamResult DecodeStream(ogg_sync_state& sync, ogg_page& page, std::span<const uint8_t> data,
                          size_t& position, CPcmSink& sink, SWaveFormatEx& format,
                          bool& formatSet) {
    SVorbisStream v;
    ogg_stream_init(&v.stream, ogg_page_serialno(&page));
    v.streamInit = true;
    ogg_packet packet;
    // The first page must deliver the identification header as its first packet; anything else is
    // not a Vorbis stream.
    if (ogg_stream_pagein(&v.stream, &page) < 0 || ogg_stream_packetout(&v.stream, &packet) != 1 ||
        vorbis_synthesis_headerin(&v.info, &v.comment, &packet) < 0) {
        return StreamResult::Failed;
    }
    // Vorbis has three header packets and the first is already taken. The other two may share a
    // page or span several, so pages are pulled in until both have been read.
    int headers = 1;
    while (headers < 3) {
        const int pageResult = ogg_sync_pageout(&sync, &page);
        // 0 means the sync layer needs more bytes, a negative result that it skipped some to find
        // a page again. Only the first case feeds data.
        if (pageResult == 0) {
            if (Feed(sync, data, position) == 0) {
                return StreamResult::Failed;  // the data ended inside the headers
            }
            continue;
        }
        if (pageResult < 0) {
            continue;
        }
        ogg_stream_pagein(&v.stream, &page);
        while (headers < 3) {
            const int packetResult = ogg_stream_packetout(&v.stream, &packet);
            if (packetResult == 0) {
                break;
            }
            if (packetResult < 0 || vorbis_synthesis_headerin(&v.info, &v.comment, &packet) < 0) {
                return StreamResult::Failed;
            }
            ++headers;
        }
    }
    if (v.info.channels < 1 || v.info.channels > 255 || v.info.rate < 1) {
        return StreamResult::Failed;
    }
    // Only the first stream of a chain describes the sound. For 44100 Hz stereo this gives a block
    // alignment of 4 and 176400 bytes per second.
    if (!formatSet) {
        format.formatTag      = KEYSOUND_FORMAT_PCM;
        format.channels       = static_cast<uint16_t>(v.info.channels);
        format.samplesPerSec  = static_cast<uint32_t>(v.info.rate);
        format.bitsPerSample  = 16;
        format.blockAlign     = static_cast<uint16_t>(2 * v.info.channels);
        format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
        format.extraSize      = 0;
        formatSet             = true;
    }

    vorbis_dsp_state dsp;
    vorbis_block     block;
    if (vorbis_synthesis_init(&dsp, &v.info) != 0) {
        return StreamResult::Failed;
    }
    // From here on there is no early return: failures go through result, so that block and dsp are
    // cleared below. That must happen before v is destroyed, since the dsp state refers to v.info.
    vorbis_block_init(&dsp, &block);
    StreamResult result = StreamResult::Done;
    bool         eos    = false;
    while (!eos && result == StreamResult::Done) {
        const int pageResult = ogg_sync_pageout(&sync, &page);
        if (pageResult == 0) {
            if (Feed(sync, data, position) == 0) {
                eos    = true;
                result = StreamResult::EndOfData;
            }
            continue;
        }
        if (pageResult < 0) {
            continue;  // a gap in the data; go on with the next page
        }
        ogg_stream_pagein(&v.stream, &page);
        while (ogg_stream_packetout(&v.stream, &packet) > 0) {
            // A packet that does not decode adds no block, and decoding goes on with the next one.
            if (vorbis_synthesis(&block, &packet) == 0) {
                vorbis_synthesis_blockin(&dsp, &block);
            }
            float** pcm    = nullptr;
            int     frames = 0;
            while ((frames = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
                // Later streams must keep the first stream's layout.
                if (v.info.channels != format.channels ||
                    !sink.Write(pcm, frames, v.info.channels)) {
                    result = StreamResult::Failed;
                    break;
                }
                // Tells the decoder that these frames are used up; without it
                // vorbis_synthesis_pcmout would return the same frames again and the loop would
                // not end.
                vorbis_synthesis_read(&dsp, frames);
            }
            if (result != StreamResult::Done) {
                break;
            }
        }
        // Checked after the packets of the page are drained, because the last page still carries
        // audio.
        if (ogg_page_eos(&page)) {
            eos = true;
        }
    }
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    return result == StreamResult::EndOfData ? StreamResult::Done : result;
}

}  // namespace

// Reads field by field at fixed offsets, so neither struct padding nor the host's byte order
// matters. The caller must provide all 18 bytes; no length is checked here.
SWaveFormatEx WaveFormatFromBytes(const uint8_t* record) {
    SWaveFormatEx format;
    format.formatTag      = Get16(record);
    format.channels       = Get16(record + 2);
    format.samplesPerSec  = Get32(record + 4);
    format.avgBytesPerSec = Get32(record + 8);
    format.blockAlign     = Get16(record + 12);
    format.bitsPerSample  = Get16(record + 14);
    format.extraSize      = Get16(record + 16);
    return format;
}

void WaveFormatToBytes(const SWaveFormatEx& format, uint8_t* record) {
    Put16(record, format.formatTag);
    Put16(record + 2, format.channels);
    Put32(record + 4, format.samplesPerSec);
    Put32(record + 8, format.avgBytesPerSec);
    Put16(record + 12, format.blockAlign);
    Put16(record + 14, format.bitsPerSample);
    Put16(record + 16, format.extraSize);
}

// The block alignment must equal the frame size, for example 4 for 16-bit stereo and 1 for 8-bit
// mono. The average byte rate and the extra size are not looked at.
bool IsPlayablePcmFormat(const SWaveFormatEx& format) {
    return format.formatTag == KEYSOUND_FORMAT_PCM &&
           (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.blockAlign == format.channels * format.bitsPerSample / 8 &&
           format.samplesPerSec > 0 && format.samplesPerSec <= 384000;
}

// Derives the two dependent fields: 2 channels at 22050 Hz and 16 bits give a block alignment of 4
// and 88200 bytes per second. The arguments are taken as they are; IsPlayablePcmFormat does the
// checking.
SWaveFormatEx MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    SWaveFormatEx format;
    format.formatTag      = KEYSOUND_FORMAT_PCM;
    format.channels       = channels;
    format.samplesPerSec  = rate;
    format.bitsPerSample  = bits;
    format.blockAlign     = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    return format;
}

// ---- CPcmCodec ----

uint32_t CPcmCodec::Encode(std::span<const uint8_t> pcm, const SWaveFormatEx& format,
                           std::vector<uint8_t>& destination) {
    // Empty input leaves the destination untouched. Otherwise the result counts the record too, so
    // 100 bytes of PCM return 118. The span must not view the destination itself, since the
    // inserts may move its memory.
    if (pcm.empty()) {
        return 0;
    }
    uint8_t record[WAVE_FORMAT_RECORD_BYTES];
    WaveFormatToBytes(format, record);
    destination.insert(destination.end(), record, record + WAVE_FORMAT_RECORD_BYTES);
    destination.insert(destination.end(), pcm.begin(), pcm.end());
    return static_cast<uint32_t>(pcm.size() + WAVE_FORMAT_RECORD_BYTES);
}

uint32_t CPcmCodec::Decode(std::span<const uint8_t> data, std::vector<uint8_t>& pcm,
                           SWaveFormatEx& format) {
    // A record with no samples behind it counts as a failure, so 18 bytes return 0 and 19 bytes
    // return 1.
    if (data.size() <= WAVE_FORMAT_RECORD_BYTES) {
        return 0;
    }
    const size_t samples = data.size() - WAVE_FORMAT_RECORD_BYTES;
    // A larger caller's buffer keeps its size and its tail: 118 bytes of data in a 200-byte buffer
    // fill the first 100, and only the returned count tells how much is valid.
    if (pcm.empty()) {
        pcm.resize(samples);
    } else if (pcm.size() < samples) {
        return 0;  // the caller's buffer cannot hold it
    }
    format = WaveFormatFromBytes(data.data());
    std::memcpy(pcm.data(), data.data() + WAVE_FORMAT_RECORD_BYTES, samples);
    return static_cast<uint32_t>(samples);
}

// ---- COggCodec ----

uint32_t COggCodec::Encode(std::span<const uint8_t> pcm, const SWaveFormatEx& format,
                           std::vector<uint8_t>& destination) {
    if ((format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
        (format.channels != 1 && format.channels != 2) || format.samplesPerSec == 0) {
        return 0;
    }
    const uint32_t frameBytes = format.channels * format.bitsPerSample / 8u;

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, format.channels, static_cast<long>(format.samplesPerSec),
                               m_quality) != 0) {
        vorbis_info_clear(&info);
        return 0;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "DISTRIBUTOR", "NVM");
    vorbis_dsp_state dsp;
    vorbis_block     block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(OGG_STREAM_SERIAL));

    const size_t mark    = destination.size();
    uint32_t     written = 0;
    ogg_packet   header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the headers out on pages of their own, because Vorbis requires the audio to
    // start on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(page, destination, written);
    }

    size_t position = 0;
    bool   eos      = false;
    while (!eos) {
        // Whole frames only: 10 bytes of 16-bit stereo make two frames of 4 bytes, and the last 2
        // bytes are dropped.
        const auto frames = static_cast<uint32_t>(
            std::min<size_t>((pcm.size() - position) / frameBytes, OGG_ENCODE_FRAMES));
        if (frames == 0) {
            // Writing 0 frames tells the encoder that the input has ended. It then marks its last
            // packet, which gives the final page the end-of-stream flag that stops the outer loop.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(frames));
            for (uint32_t f = 0; f < frames; ++f) {
                for (uint32_t c = 0; c < format.channels; ++c) {
                    const uint8_t* at =
                        pcm.data() + position + f * frameBytes + c * (format.bitsPerSample / 8u);
                    // Both depths are scaled to -1.0 up to just below 1.0. 16-bit samples are
                    // signed, so 16384 becomes 0.5; 8-bit samples are unsigned around 128, so 192
                    // becomes 0.5 and 0 becomes -1.0.
                    buffer[c][f] =
                        format.bitsPerSample == 16
                            ? static_cast<float>(static_cast<int16_t>(Get16(at))) / 32768.0f
                            : (static_cast<float>(*at) - 128.0f) / 128.0f;
                }
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(frames));
            position += static_cast<size_t>(frames) * frameBytes;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, because the block goes through the bitrate layer, which
            // hands out the finished packets below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                // Gives out pages as they fill up; the page holding the last packet comes out even
                // when it is not full.
                while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(page, destination, written);
                    eos = ogg_page_eos(&page) != 0;
                }
            }
        }
    }

    // The info is cleared last, since the dsp state and the block depend on it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (written == 0) {
        destination.resize(mark);
    }
    return written;
}

uint32_t COggCodec::Decode(std::span<const uint8_t> data, std::vector<uint8_t>& pcm,
                           SWaveFormatEx& format) {
    // Decided before anything is decoded, since an empty vector is the request to let the codec
    // choose the size.
    const bool     useCaller = !pcm.empty();
    CPcmSink       sink(pcm, useCaller);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    size_t position  = 0;
    bool   formatSet = false;
    bool   failed    = false;
    // Each pass handles one logical stream. After the last one nothing is left to feed, no page
    // comes out, and fed is 0, so the loop ends without a failure.
    for (;;) {
        const uint32_t fed = Feed(sync, data, position);
        ogg_page       page;
        if (ogg_sync_pageout(&sync, &page) != 1) {
            failed = fed == OGG_FEED_BYTES;  // no page in a full piece: not Ogg
            break;
        }
        const StreamResult result =
            DecodeStream(sync, page, data, position, sink, format, formatSet);
        if (result == StreamResult::Failed) {
            failed = true;
            break;
        }
    }
    ogg_sync_clear(&sync);
    // Headers without any samples also count as a failure. A caller's buffer is not cleared and
    // may hold samples written before the failure.
    if (failed || !formatSet || sink.Total() == 0) {
        if (!useCaller) {
            pcm.clear();
        }
        return 0;
    }
    if (!useCaller) {
        pcm = sink.Finish();
    }
    return static_cast<uint32_t>(sink.Total());
}

// ---- CChunkBuffer ----

void CChunkBuffer::Init() {
    Free();
    m_blocks.push_back(std::make_unique<uint8_t[]>(CHUNK_BLOCK_BYTES));
}

// Commit opens a new block as soon as one is full, so after Init there is always room here. Null
// is returned before Init and after Free.
uint8_t* CChunkBuffer::WritePointer() {
    if (m_blocks.empty() || m_lastFill >= CHUNK_BLOCK_BYTES) {
        return nullptr;
    }
    return m_blocks.back().get() + m_lastFill;
}

int32_t CChunkBuffer::SpaceLeft() const {
    return m_blocks.empty() ? 0 : CHUNK_BLOCK_BYTES - m_lastFill;
}

bool CChunkBuffer::Commit(int32_t count) {
    if (m_blocks.empty() || count < 0 || count > SpaceLeft()) {
        return false;
    }
    m_lastFill += count;
    // Filling a block exactly leaves an empty one behind it: after 32768 bytes there are two
    // blocks and a last fill of 0.
    if (m_lastFill == CHUNK_BLOCK_BYTES) {
        m_blocks.push_back(std::make_unique<uint8_t[]>(CHUNK_BLOCK_BYTES));
        m_lastFill = 0;
    }
    return true;
}

std::vector<uint8_t> CChunkBuffer::Join() const {
    std::vector<uint8_t> joined;
    if (m_blocks.empty()) {
        return joined;
    }
    // Every block but the last is full. 40000 bytes are held as two blocks with a last fill of
    // 7232, and 1 * 32768 + 7232 gives the total.
    const size_t total = (m_blocks.size() - 1) * static_cast<size_t>(CHUNK_BLOCK_BYTES) +
                         static_cast<size_t>(m_lastFill);
    joined.reserve(total);
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        const size_t count =
            i + 1 < m_blocks.size() ? CHUNK_BLOCK_BYTES : static_cast<size_t>(m_lastFill);
        joined.insert(joined.end(), m_blocks[i].get(), m_blocks[i].get() + count);
    }
    return joined;
}

void CChunkBuffer::Free() {
    m_blocks.clear();
    m_lastFill = 0;
}
