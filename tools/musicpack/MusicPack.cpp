#include "MusicPack.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeToneOgg(const SToneSpec& tone) {
    std::vector<uint8_t> out;
    vorbis_info          info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, static_cast<long>(tone.channels),
                               static_cast<long>(tone.rate), 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block     block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4d52564f);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) {
        AppendPage(out, page);
    }

    const uint64_t total = static_cast<uint64_t>(tone.seconds * tone.rate);
    constexpr int  CHUNK = 4096;
    uint64_t       frame = 0;
    bool           eos   = false;
    while (!eos) {
        const int n = static_cast<int>(std::min<uint64_t>(CHUNK, total - frame));
        if (n > 0) {
            float** const buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i) {
                const double t = static_cast<double>(frame + static_cast<uint64_t>(i)) / tone.rate;
                const float  v =
                    tone.amplitude *
                    static_cast<float>(std::sin(2 * std::numbers::pi * tone.frequency * t));
                for (uint32_t c = 0; c < tone.channels; ++c) {
                    buffer[c][i] = v;
                }
            }
            frame += static_cast<uint64_t>(n);
        }
        vorbis_analysis_wrote(&dsp, n);  // 0 marks the end
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(out, page);
                    eos = ogg_page_eos(&page) != 0;
                }
            }
        }
        if (n == 0) {
            // Flush whatever is left once the encoder has seen the end.
            while (!eos && ogg_stream_flush(&stream, &page) != 0) {
                AppendPage(out, page);
                eos = ogg_page_eos(&page) != 0;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::optional<SMusicPack> PackMusic(std::span<const uint8_t> ogg, const MusicKey& key) {
    if (ogg.size() < MUSIC_LEADING_SIZE + 1) {
        return std::nullopt;
    }
    std::vector<uint8_t> image(ogg.begin(), ogg.end());
    if (image.size() <= MUSIC_CIPHER_SPAN) {
        image.resize((image.size() + MUSIC_BLOCK_SIZE - 1) / MUSIC_BLOCK_SIZE * MUSIC_BLOCK_SIZE);
        MusicCipherApply(MUSIC_OWN_KEY, image);
    } else {
        MusicCipherApply(key, std::span(image).first(MUSIC_CIPHER_SPAN));
        for (size_t i = MUSIC_CIPHER_SPAN; i < image.size(); ++i) {
            image[i] = MusicScrambleByte(image[i]);
        }
    }
    SMusicPack pack;
    std::copy_n(image.begin(), MUSIC_LEADING_SIZE, pack.leading.begin());
    pack.file.assign(MUSIC_SKIPPED_SIZE, 0);
    pack.file[0] = 1;
    std::memcpy(pack.file.data() + 1, "VZM", 3);
    pack.file.insert(pack.file.end(), image.begin() + MUSIC_LEADING_SIZE, image.end());
    return pack;
}
