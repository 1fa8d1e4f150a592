// Writes the seed corpora of the fuzz targets: real files of the sample installation folder and
// outputs of our own tools, framed the way each target reads its input, so that a short run
// starts deep inside the readers instead of at their first size check.
//
//   fuzz_seed_corpus GAME_FOLDER OUT_FOLDER
//
// A target's seeds go to OUT_FOLDER/<target>; scripts/test.sh hands that folder to the target
// when it exists. The message targets named after the folders get seeds of boundary values.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BankBuilder.h"
#include "ItemDialogFuzzIds.h"
#include "MatchLobbyFuzzIds.h"
#include "MsgWriter.h"
#include "MusicPack.h"
#include "PackBuilder.h"
#include "PicSetCompiler.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/ReplayFile.h"
#include "net/KnownServers.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/WireSession.h"
#include "net/WireTime.h"
#include "note/NoteContainer.h"
#include "platform/Gbk.h"
#include "platform/SettingsStore.h"
#include "system/ArcFile.h"
#include "system/Descramble.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class CSeedWriter {
public:
    explicit CSeedWriter(fs::path root) : m_root(std::move(root)) {}

    // The first seed of a target empties its folder; other steps of the build fill other
    // targets' folders beside these.
    void Add(const std::string& target, const std::string& name, const Bytes& bytes) {
        if (m_started.insert(target).second) {
            std::error_code ignored;
            fs::remove_all(m_root / target, ignored);
        }
        AddBeside(target, name, bytes);
    }
    // Beside whatever the folder holds, seeds of other build steps included.
    void AddBeside(const std::string& target, const std::string& name, const Bytes& bytes) {
        const fs::path folder = m_root / target;
        fs::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "fuzz_seed_corpus: cannot write %s/%s\n", target.c_str(),
                         name.c_str());
            m_failed = true;
        }
    }
    void Fail(const std::string& why) {
        std::fprintf(stderr, "fuzz_seed_corpus: %s\n", why.c_str());
        m_failed = true;
    }
    bool Failed() const { return m_failed; }

private:
    fs::path              m_root;
    std::set<std::string> m_started;
    bool                  m_failed = false;
};

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Concat(std::initializer_list<std::string_view> parts) {
    Bytes out;
    for (const std::string_view part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::string_view View(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string Le16(uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

uint32_t Le32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

std::string Gbk(std::string_view utf8) {
    return Utf8ToGbk(utf8).value_or(std::string(utf8));
}

// Texts as the client shows them: ASCII, Chinese, a colour code, a line break.
std::vector<std::string> SampleTexts() {
    return {"Marivo", Gbk("欢迎来到舞蹈世界！"), Gbk("房间 #12 — 等待玩家…\r\n准备"),
            Gbk("#cFF0000红色#n 文字 and words that wrap across a narrow line")};
}

// A pack index with its sections unscrambled: the index target scrambles its input itself so
// that mutations land on the fields.
Bytes UnscrambledIndex(Bytes index) {
    const uint64_t sections[] = {uint64_t{ARC_ENTRY_SIZE} * Le32(index.data() + 4),
                                 Le32(index.data() + 8),
                                 uint64_t{ARC_PATCH_ROW_SIZE} * Le32(index.data() + 20)};
    uint64_t       at         = ARC_HEADER_SIZE;
    for (const uint64_t length : sections) {
        const uint64_t end = std::min<uint64_t>(at + length, index.size());
        DescrambleBytes(ARC_INDEX_KEY, index.data() + at, index.data() + end);
        at = end;
    }
    return index;
}

// The index of a small pack made by the pack builder: a few entries over two volumes, one
// replaced by a patch, one named in GBK, and the name the target looks up. The sample
// installation's index is half a megabyte: as a seed, every input would have been that long.
void AddIndexSeed(CSeedWriter& seeds, const fs::path& scratch) {
    CPackBuilder builder;
    builder.SetVolumeLimit(8);
    std::string error;
    const bool  added =
        builder.AddFile("Datas\\UI\\Login.xml", "<Layout/>", EntryStore::Plain, 0, &error) &&
        builder.AddFile("Datas/Step_Info.dom", std::string(48, '\x11'), EntryStore::Scrambled, 0,
                        &error) &&
        builder.AddFile("Music/" + Gbk("舞曲") + ".ogg", "OggS", EntryStore::Plain, 0, &error) &&
        builder.AddFile("Datas/Step_Info.dom", std::string(40, '\x22'), EntryStore::Scrambled, 3,
                        &error);
    if (!added || !builder.Write(scratch, &error)) {
        seeds.Fail("the small pack: " + error);
        return;
    }
    seeds.Add("fuzz_arc_index", "small.sai", UnscrambledIndex(ReadFile(scratch / "Datas.sai")));
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

void AddPackSeeds(CSeedWriter& seeds, const fs::path& game, const fs::path& scratch) {
    const Bytes plain = ReadFile(game / "Datas.sai");
    if (plain.size() < ARC_HEADER_SIZE) {
        seeds.Fail("no pack index in " + game.string());
        return;
    }
    AddIndexSeed(seeds, scratch);

    // The entry target: its first byte, then real rows of small entries, then their bytes alone
    // (the rows' offsets moved to match): a small seed keeps the inputs small.
    CArcIndex   parsed;
    std::string error;
    if (!parsed.Parse(plain.data(), plain.size(), error)) {
        seeds.Fail("the sample pack index does not parse: " + error);
        return;
    }
    const Bytes volume = ReadFile(game / "Data" / "Datas0.sac");
    constexpr uint32_t SMALL_ENTRY = 512;
    std::string        rows;
    std::string        bytes;
    uint32_t           count = 0;
    for (const ArcEntry& entry : parsed.GetEntries()) {
        if (count == 8 || entry.volume != 0 || entry.size > SMALL_ENTRY ||
            uint64_t{entry.offset} + entry.size > volume.size()) {
            continue;
        }
        const auto offset = static_cast<uint32_t>(bytes.size());
        bytes.append(reinterpret_cast<const char*>(volume.data()) + entry.offset, entry.size);
        for (const uint32_t field :
             {entry.hash, entry.size, offset, entry.nameOffset, entry.volume, entry.patch}) {
            rows += Le16(field & 0xFFFF) + Le16(field >> 16);
        }
        ++count;
    }
    if (count == 0) {
        seeds.Fail("the sample pack has no entry in its first volume");
        return;
    }
    const std::string head(1, static_cast<char>(count - 1));
    seeds.Add("fuzz_arc_entry", "sample_pack", Concat({head, rows, bytes}));
}

void AddPictureSeeds(CSeedWriter& seeds) {
    struct DdsCase {
        const char* name;
        uint32_t    width, height, levels;
        TexFormat   format;
    };
    const DdsCase cases[] = {{"dxt1.dds", 64, 32, 3, TexFormat::Dxt1},
                             {"dxt3.dds", 16, 16, 1, TexFormat::Dxt3},
                             {"dxt5.dds", 32, 64, 2, TexFormat::Dxt5},
                             {"argb.dds", 8, 8, 1, TexFormat::A8R8G8B8}};
    for (const DdsCase& c : cases) {
        const std::string dds =
            MakePlaceholderDds(c.width, c.height, 0xFF2E6BD6, c.format, 0, 0, c.levels);
        seeds.Add("fuzz_dds", c.name, Bytes(dds.begin(), dds.end()));
    }
    const std::string png = MakePlaceholderPng(24, 16, 0x802E6BD6);
    seeds.Add("fuzz_dds", "picture.png", Bytes(png.begin(), png.end()));
    // A second picture-data chunk that claims a gigabyte in a small file must fail without
    // asking for it (the decoder would double its buffer to 2 GB).
    std::string greedy = png;
    if (const size_t end = greedy.find("IEND"); end != std::string::npos && end >= 4) {
        greedy.insert(end - 4, std::string("\x40\x00\x00\x01IDAT", 8) + std::string(16, '\0'));
        seeds.Add("fuzz_dds", "greedy_chunk.png", Bytes(greedy.begin(), greedy.end()));
    }

    // Picture sets: the two lengths, then pid.dat, ani.dat and ann.dat.
    PicSetSource source;
    std::string  error;
    const char*  text =
        "texture a.png 32 32 FF2E6BD6\n"
        "texture b.png 16 16 FFD62E6B\n"
        "anim blink\n"
        "frame a.png 0 0 16 16\n"
        "frame b.png\n"
        "anim still\n"
        "frame 0\n";
    if (ParsePicSetSource(text, &source, &error)) {
        const auto files = BuildPicSetFiles(source);
        const auto file  = [&](const char* name) {
            const auto found = files.find(name);
            return found == files.end() ? std::string() : found->second;
        };
        const std::string pid = file("pid.dat"), ani = file("ani.dat"), ann = file("ann.dat");
        seeds.Add("fuzz_picset", "set",
                  Concat({Le16(pid.size()), Le16(ani.size()), pid, ani, ann}));
    } else {
        seeds.Fail("the picture-set source does not compile: " + error);
    }

    // Cursors: BMP files of 32 and 24 bits, as SDL writes them.
    for (const uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB24}) {
        SDL_Surface* const surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, format);
        if (surface == nullptr) {
            seeds.Fail(std::string("no surface: ") + SDL_GetError());
            continue;
        }
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x2E, 0x6B, 0xD6));
        const SDL_Rect hole{8, 8, 16, 16};
        SDL_FillRect(surface, &hole, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
        Bytes            bmp(64 * 1024);
        SDL_RWops* const rw = SDL_RWFromMem(bmp.data(), static_cast<int>(bmp.size()));
        if (rw != nullptr && SDL_SaveBMP_RW(surface, rw, 0) == 0) {
            bmp.resize(static_cast<size_t>(SDL_RWtell(rw)));
            seeds.Add("fuzz_cursor_bmp", format == SDL_PIXELFORMAT_RGB24 ? "rgb24.bmp" : "argb.bmp",
                      bmp);
        } else {
            seeds.Fail(std::string("cannot write a BMP: ") + SDL_GetError());
        }
        if (rw != nullptr) {
            SDL_RWclose(rw);
        }
        SDL_FreeSurface(surface);
    }
}

void AddSoundSeeds(CSeedWriter& seeds) {
    for (const auto& [channels, bits] : {std::pair<uint16_t, uint16_t>{1, 16}, {2, 16}, {1, 8}}) {
        const SWaveFormatEx format = MakePcmFormat(channels, 22050, bits);
        const Bytes         wav    = WriteWav(format, MakeTonePcm(440.0, 50, format));
        seeds.Add("fuzz_wav_reader",
                  "tone" + std::to_string(channels) + "x" + std::to_string(bits) + ".wav", wav);
    }
    // A short tone rather than a sample song: libFuzzer's input limit follows the largest seed.
    SToneSpec tone;
    tone.seconds       = 0.3;
    tone.rate          = 22050;
    const Bytes    ogg = EncodeToneOgg(tone);
    const MusicKey key = {1, 2, 3, 4, 5, 6, 7, 8};  // the target's key
    if (const std::optional<SMusicPack> pack = PackMusic(ogg, key)) {
        const std::string_view leading(reinterpret_cast<const char*>(pack->leading.data()),
                                       pack->leading.size());
        seeds.Add("fuzz_music_file", "tone.vzm", Concat({leading, View(pack->file)}));
        seeds.Add("fuzz_music_file", "tone.ogg", ogg);
    } else {
        seeds.Fail("the music packer refused the tone");
    }
}

// The movie reader's one kind of file, an AVI of MPEG-4 pictures as the sample movies are, but
// of 32 x 24 pixels and three frames: a few hundred bytes that decode in no time, where the
// sample installation's movie is forty kilobytes of 800 x 600.
Bytes SmallMovie(const fs::path& path) {
    Bytes                out;
    const AVCodec* const codec  = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext*      c      = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFormatContext*     mux    = nullptr;
    AVFrame*             frame  = av_frame_alloc();
    AVPacket*            packet = av_packet_alloc();
    AVStream*            stream = nullptr;
    bool                 ok     = c != nullptr && frame != nullptr && packet != nullptr &&
              avformat_alloc_output_context2(&mux, nullptr, "avi", nullptr) >= 0;
    if (ok) {
        c->width     = 32;
        c->height    = 24;
        c->pix_fmt   = AV_PIX_FMT_YUV420P;
        c->time_base = {1, 10};
        c->framerate = {10, 1};
        c->gop_size  = 2;
        stream       = avformat_new_stream(mux, nullptr);
        ok           = stream != nullptr && avcodec_open2(c, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, c) >= 0 &&
             avio_open(&mux->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    }
    if (ok) {
        stream->time_base = c->time_base;
        frame->format     = c->pix_fmt;
        frame->width      = c->width;
        frame->height     = c->height;
        ok = avformat_write_header(mux, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0;
    }
    for (int64_t n = 0; ok && n <= 3; ++n) {
        if (n < 3) {
            av_frame_make_writable(frame);
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? 24 : 12;
                for (int y = 0; y < rows; ++y) {
                    std::memset(frame->data[plane] + y * frame->linesize[plane],
                                plane == 0 ? 60 + 60 * int(n) : 128,
                                size_t(frame->linesize[plane]));
                }
            }
            frame->pts = n;
        }
        ok = avcodec_send_frame(c, n < 3 ? frame : nullptr) >= 0;
        while (ok && avcodec_receive_packet(c, packet) >= 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = 0;
            ok                   = av_interleaved_write_frame(mux, packet) >= 0;
        }
    }
    ok = ok && av_write_trailer(mux) >= 0;
    if (mux != nullptr) {
        avio_closep(&mux->pb);
        avformat_free_context(mux);
    }
    if (ok) {
        out = ReadFile(path);
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    return out;
}

void AddMovieSeed(CSeedWriter& seeds, const fs::path& scratch) {
    const Bytes movie = SmallMovie(scratch);
    if (movie.empty()) {
        seeds.Fail("libavcodec made no small movie");
        return;
    }
    seeds.Add("fuzz_video_reader", "small.avi", movie);
}

// The sample charts and bank, unwrapped with the server's copies of their headers.
void AddChartSeeds(CSeedWriter& seeds, const fs::path& music) {
    const std::string room("\x00\x00\x00\x00", 4);  // dance mode, no items: the plain path
    for (const char* name : {"dance01.ogn", "nuvo01.ogn", "tutorial01.ogn"}) {
        const Bytes file = ReadFile(music / name);
        if (file.empty()) {
            seeds.Fail("no sample chart " + (music / name).string());
            continue;
        }
        seeds.Add("fuzz_note_chart", std::string(name) + ".file", Concat({room, View(file)}));
        const Bytes header = ReadFile(music / (std::string(name) + ".hdr"));
        Bytes       payload;
        if (header.size() >= NOTE_CONTAINER_HEADER_BYTES &&
            UnwrapServerContainerBytes(file, header.data(), payload) == NoteContainerResult::Ok) {
            seeds.Add("fuzz_note_chart", std::string(name) + ".payload",
                      Concat({room, View(payload)}));
        } else if (UnwrapOwnContainerBytes(file, payload) == NoteContainerResult::Ok) {
            const std::string tutorial("\x80\x00\x00\x00", 4);
            seeds.Add("fuzz_note_chart", std::string(name) + ".payload",
                      Concat({tutorial, View(payload)}));
        }
    }
    const Bytes bank   = ReadFile(music / "nuvo01..gm");
    const Bytes header = ReadFile(music / "nuvo01..gm.hdr");
    Bytes       payload;
    if (header.size() >= NOTE_CONTAINER_HEADER_BYTES &&
        UnwrapServerContainerBytes(bank, header.data(), payload) == NoteContainerResult::Ok) {
        for (const char flags : {'\x00', '\x05'}) {
            seeds.Add("fuzz_note_bank", "nuvo01_" + std::to_string(flags),
                      Concat({std::string_view(&flags, 1), View(payload)}));
        }
    } else {
        seeds.Fail("the sample bank does not unwrap");
    }
}

void AddTextSeeds(CSeedWriter& seeds) {
    int n = 0;
    for (const std::string& text : SampleTexts()) {
        const std::string name = "text" + std::to_string(n++);
        seeds.Add("fuzz_gbk", name, Concat({text}));
        // flags, width and outline for the layout target: left, word-wrapped, centred
        for (const std::string_view head :
             {std::string_view("\x00\x00\x00\x00", 4), std::string_view("\x10\x04\x28\x01", 4),
              std::string_view("\x01\x00\xFF\x02", 4)}) {
            seeds.Add("fuzz_text_layout",
                      name + "_" + std::to_string(head[0]) + std::to_string(head[2]),
                      Concat({head, text}));
        }
    }
}

void AddSettingsSeeds(CSeedWriter& seeds) {
    CSettingsStore store("unused");
    store.Set("server", "127.0.0.1");
    store.Set("port", "9000");
    store.Set("name", Gbk("玩家"));
    const std::string settings = store.Serialize();
    seeds.Add("fuzz_settings_store", "settings", Concat({settings}));

    const CGameConfig config;
    const auto        bytes = config.GetConfigBytes();
    seeds.Add("fuzz_game_config", "config.dat", Bytes(bytes.begin(), bytes.end()));
    const auto block = config.BuildOptionBlock();
    seeds.Add(
        "fuzz_game_config", "options",
        Concat({std::string_view("\0\0\0\0", 4),
                std::string_view(reinterpret_cast<const char*>(block.data()), block.size())}));

    const ServerKey   key{0x5A, 0x01, 0x02};
    const std::string known = "# pinned\n127.0.0.1 9000 " + ServerKeyToHex(key) +
                              "\ngame.example.com 7000 " + ServerKeyToHex(ServerKey{}) + "\n";
    seeds.Add("fuzz_net_known_servers", "known_servers", Concat({known}));
}

// Messages as the server writes them: numbers of each width and texts.
std::vector<CMsg> SampleMessages() {
    std::vector<CMsg> messages;
    messages.push_back(MsgWriter(1002).u32(0).u32(1234567).str(Gbk("玩家")).str("127.0.0.1").Get());
    messages.push_back(MsgWriter(2001).u8(3).u16(12).str(Gbk("一起跳舞")).Get());
    messages.emplace_back(1010);
    return messages;
}

void AddNetSeeds(CSeedWriter& seeds) {
    const std::vector<CMsg> messages = SampleMessages();
    std::string             stream;
    for (const CMsg& msg : messages) {
        stream.append(reinterpret_cast<const char*>(msg.GetBuff()), msg.GetSize());
    }
    // Plain frames read whole and cut into 3-byte reads.
    seeds.Add("fuzz_net_frames", "frames", Concat({std::string_view("\x7E", 1), stream}));
    seeds.Add("fuzz_net_frames", "frames_cut", Concat({std::string_view("\x04", 1), stream}));

    // A client's hello and sealed frames, as a real client sends them.
    const ServerIdentity identity = ServerIdentity::FromSeed({});
    CWireSession         client;
    CWireSession         server(identity);
    Bytes                hello, answer, sealed, ignored;
    std::vector<CMsg>    received;
    client.Start(hello);
    server.Receive(hello.data(), hello.size(), answer, received);
    client.Receive(answer.data(), answer.size(), ignored, received);
    for (const CMsg& msg : messages) {
        client.Seal(msg, sealed);
    }
    seeds.Add("fuzz_net_frames", "client_session",
              Concat({std::string_view("\x7F", 1), View(hello), View(sealed)}));
    seeds.Add("fuzz_net_frames", "server_hello",
              Concat({std::string_view("\x7E", 1), View(answer)}));

    // Time answers 20 ms apart as a server sends them, one moving the clock back, a ping and a
    // short answer among them: records of u16 frame size, u16 ms that pass, the frame.
    Bytes      times;
    const CMsg timeFrames[] = {MakeTimePong(0xFFFF0000u, 5000), MakeTimePong(0xFFFF0010u, 4990),
                               MakeTimePing(7), CMsg(WIRE_TIME_PONG),
                               MakeTimePong(0xFFFF0030u, 5100)};
    for (const CMsg& frame : timeFrames) {
        const std::string_view bytes(reinterpret_cast<const char*>(frame.GetBuff()),
                                     frame.GetSize());
        const Bytes            record =
            Concat({Le16(static_cast<uint32_t>(frame.GetSize())), Le16(20), bytes});
        times.insert(times.end(), record.begin(), record.end());
    }
    seeds.Add("fuzz_net_time", "answers", times);

    // Read plans over real bodies: byte, word, dword, text into a buffer, text.
    const std::string plan("\x00\x02\x02\x04\x04", 5);
    int               n = 0;
    for (const CMsg& msg : messages) {
        const std::string_view body(reinterpret_cast<const char*>(msg.GetBuff()) + MSG_HEADER_SIZE,
                                    msg.GetSize() - MSG_HEADER_SIZE);
        const std::string      name = "msg" + std::to_string(n++);
        seeds.Add("fuzz_net_msg", name, Concat({std::string_view("\x05", 1), plan, body}));
        seeds.Add("fuzz_router", name, Concat({Le16(msg.GetID()), body}));
        seeds.Add("fuzz_testserver_reader", name, Concat({body}));
    }
    // Messages the router itself reads: the partner challenge, its end and the option block.
    for (const uint16_t id : {uint16_t{12024}, uint16_t{12021}, uint16_t{2042}}) {
        seeds.Add("fuzz_router", "id" + std::to_string(id),
                  Concat({Le16(id), std::string_view("\0\0\0\0\x01\0\0\0", 8)}));
    }
    // The family centre's and shop's replies: item states, a decision, an expulsion, the mail.
    const std::pair<uint16_t, std::string_view> familyReplies[] = {
        {7588, std::string_view("\0\0\0\0\x02\0\0\0\x01\0\0\0\x01\x5E\x02\0\0\0", 18)},
        {7515, std::string_view("\x01\0\0\0\x01", 5)},
        {7513, std::string_view("\0\0\0\0name\0", 9)},
        {7521, std::string_view("\0\0\0\0\0\0\0\0\x64\0\0\0", 12)},
    };
    for (const auto& [id, body] : familyReplies) {
        seeds.Add("fuzz_router", "family" + std::to_string(id), Concat({Le16(id), body}));
    }
    // The server notices: system texts for the strip and the bulletin board (with a link), a
    // banner with names past their buffers, a call and a veviv call.
    std::vector<CMsg> notices;
    for (const uint8_t board : {uint8_t{0}, uint8_t{1}}) {
        notices.push_back(MsgWriter(2016).u8(board).str(Gbk("公告  www.example.org  内容")).Get());
    }
    notices.push_back(MsgWriter(2055)
                          .i32(0)
                          .i32(2)
                          .str(std::string(30, 'n'))
                          .str(Gbk("接收者"))
                          .str(std::string(300, 'm'))
                          .Get());
    for (const uint16_t id : {uint16_t{2125}, uint16_t{2134}}) {
        notices.push_back(
            MsgWriter(id).i32(0).str("caller").str("called").u8(1).u8(2).str(Gbk("来跳舞")).Get());
    }
    for (size_t i = 0; i < notices.size(); ++i) {
        const CMsg&            msg = notices[i];
        const std::string_view body(reinterpret_cast<const char*>(msg.GetBody()),
                                    msg.GetBodySize());
        seeds.Add("fuzz_router", "notice" + std::to_string(i) + "_" + std::to_string(msg.GetID()),
                  Concat({Le16(msg.GetID()), body}));
    }
    // The match rooms' starts, whole (0xFE takes the id from the next two bytes); 0xFD turns the
    // room into a stage match room, whose match start carries its round tables.
    const std::string headers = std::string("\0\0\0\0", 4) + std::string(2 * 84, '\x01');
    std::string       rounds(4, '\0');
    for (char v = 1; v <= 15; ++v) {
        rounds += std::string{v, '\0', '\0', '\0'};
    }
    const struct {
        const char*      name;
        uint16_t         id;
        std::string_view body;
    } starts[] = {{"song_start", 4011, headers},
                  {"match_start", 4041, std::string_view("\0\0\0\0", 4)},
                  {"stage_match_start", 4041, rounds}};
    for (const auto& start : starts) {
        seeds.Add("fuzz_match_room", start.name,
                  Concat({std::string_view("\xFE", 1), Le16(start.id), start.body}));
    }
    seeds.Add("fuzz_match_room", "stage_room", Concat({std::string_view("\xFD", 1)}));
    // What players do in a match room: an outfit, a seat's pet, a pet's outing with money, the
    // own item list's end with a worn loudspeaker, and the play seats' pet bytes.
    std::vector<CMsg> acts;
    acts.push_back(MsgWriter(3024).u8s({0, 1, 0}).i32s({0, 0, 0, 0}).i32(1).i32(16569).Get());
    MsgWriter pet(3032);
    pet.u8(0).i32(501).str("Bun").i32(1000121).str("").u8(1).u8(0).i32(0);
    pet.i16(5).i16(5).i16(5).u8(0);
    pet.i32s(std::vector<int32_t>(13, 0x7FFFFFFF));
    acts.push_back(pet.Get());
    acts.push_back(MsgWriter(11013).i32s({0, 1, 1, 42, 150}).Get());  // an outing, 150 gold
    MsgWriter items(7018);  // the list's end, a worn loudspeaker
    items.i32(0).u8(0).i32(1).i16(4).i32(100000).i16(3).u8(0).str("").u8(0).str("item");
    items.i16(1).u8(1);
    acts.push_back(items.Get());
    MsgWriter bytes(4099);
    for (int seat = 0; seat < 6; ++seat) {
        bytes.u8(seat == 1 ? 0xFF : 1).u8(3).u8(4);
    }
    acts.push_back(bytes.Get());
    for (const CMsg& msg : acts) {
        const std::string_view body(reinterpret_cast<const char*>(msg.GetBody()),
                                    msg.GetBodySize());
        seeds.Add("fuzz_match_room", "act_" + std::to_string(msg.GetID()),
                  Concat({std::string_view("\xFE", 1), Le16(msg.GetID()), body}));
    }
}

// A room block: number, listed, name, then the record's bytes and words in wire order.
Bytes Room(uint8_t number, uint8_t listed, const std::string& name, uint8_t team, uint8_t most) {
    MsgWriter room;
    room.u8(number).u8(listed).str(name).u8(0).i32(0);
    room.u8(0).u8(1).u8(0).u8(team).u8(0).u8(1).u8(0).u8(most).i32(4).u8(0);
    return room.Body();
}
// An owned item as 7001, 7018 and 11015 carry it, without the last mark.
Bytes Item(uint16_t position, int32_t code, const std::string& name) {
    return MsgWriter().u16(position).i32(code).u16(1).u8(0).str("").u8(0).str(name).u16(0).Body();
}

// The match lobby's messages as its test-server scripts send them (match_lobby_*.lua), each
// framed as the target reads it: the place of its id in the target's table, then the body.
void AddMatchLobbySeeds(CSeedWriter& seeds) {
    const std::string match = Gbk("比赛一");
    const std::string hat   = Gbk("小帽");
    const std::string round = Gbk("第一轮");
    const struct {
        const char* name;
        uint16_t    id;
        MsgWriter   body;
    } messages[] = {
        {"users_open", MSG_CHANNEL_USERS, MsgWriter().i32(0).u8(0)},
        {"users_closed", MSG_CHANNEL_USERS, MsgWriter().i32(0).u8(1)},
        {"enter_keys", MSG_CHANNEL_USER_ENTER,
         MsgWriter().str("Keys").u16(30).u8(1).u8(1).i32(0).i32(0)},
        {"enter_mat", MSG_CHANNEL_USER_ENTER,
         MsgWriter().str("Mat").u16(196).u8(0).u8(0).i32(0).i32(0)},
        {"leave", MSG_CHANNEL_USER_LEAVE, MsgWriter().str("Pal")},
        {"status", MSG_USER_STATUS, MsgWriter().str("Pal").u8(3)},
        {"friends", MSG_FRIEND_LIST,
         MsgWriter().i32(0).i32(2).str("Pal").u8(0).u8(0).i32(5).str("Away").u8(0).u8(0).i32(0)},
        {"blacklist", MSG_BLACKLIST, MsgWriter().i32(0).i32(1).str("Foe")},
        {"friend_added", MSG_FRIEND_ADDED, MsgWriter().str("Foe").i32(0)},
        {"friend_removed", MSG_FRIEND_REMOVED, MsgWriter().str("Pal").i32(0)},
        {"black_added", MSG_BLACKLIST_ADDED, MsgWriter().i32(0).str("Away")},
        {"black_refused", MSG_BLACKLIST_ADDED, MsgWriter().i32(-1)},
        {"black_removed", MSG_BLACKLIST_REMOVED, MsgWriter().str("Foe").i32(1)},
        {"rooms", MSG_ROOM_LIST,
         MsgWriter()
             .i32(3)
             .u8(0)
             .bytes(Room(2, 1, match, 0, 6))
             .bytes(Room(3, 0, "b", 0, 6))
             .bytes(Room(250, 1, "far", 0, 6))},
        {"room_pair", MSG_ROOM_ADDED, MsgWriter().bytes(Room(5, 1, "pair", 0, 2)).u8(0)},
        {"room_teams", MSG_ROOM_ADDED,
         MsgWriter().bytes(Room(6, 1, "teams", 1, 6)).u8(1).u8(0).u8(0)},
        {"room_gone", MSG_ROOM_GONE, MsgWriter().u8(2)},
        {"room_counts", MSG_ROOM_COUNTS, MsgWriter().u8(5).u8(1).u8(2).u8(6)},
        {"room_replaced", MSG_ROOM_REPLACED, MsgWriter().bytes(Room(5, 0, "pair", 0, 2))},
        {"created", MSG_ROOM_CREATE_REPLY, MsgWriter().i32(0)},
        {"join_full", MSG_ROOM_ENTER_REPLY, MsgWriter().i32(-1).i32(-2)},
        {"grade", MSG_EVENT_VALUE, MsgWriter().i32(0).i32(0).i32(7).str("")},
        {"bonus", MSG_MATCH_BONUS, MsgWriter().i32(1200)},
        {"countdown", MSG_MATCH_COUNTDOWN, MsgWriter().i32(60000)},
        {"leave_lock", MSG_MATCH_LEAVE_LOCK, MsgWriter()},
        {"level_prize", MSG_LEVEL_PRIZE, MsgWriter().i32(20)},
        {"online_prize", MSG_ONLINE_TIME_PRIZE, MsgWriter().i32(60)},
        {"texts", MSG_MATCH_TEXTS,
         MsgWriter().i32(0).str(round).i32(-1).i32(0).str("c").i32(0).str("d").i32(0).str("e")},
        {"mail", MSG_MAIL_LIST,
         MsgWriter().i32(1).u8(0).i32(11).str("Bob").str("hi").str("2026").i32(0).u8(0)},
        {"items", MSG_ITEM_LIST,
         MsgWriter().i32(1).u8(1).bytes(Item(0xFFFF, 100000, "speaker")).u8(0).u8(1)},
        {"item_panel", MSG_ITEM_LIST_APPEND,
         MsgWriter().i32(1).u8(0).i32(1).bytes(Item(48, 100925, "suit")).u8(1)},
        {"pet_items", MSG_PET_ITEM_LIST, MsgWriter().i32(1).bytes(Item(2, 1102, hat))},
        {"outing_event", MSG_PET_ADVENTURE, MsgWriter().i32(0).i32(0).i32(4)},
        {"outing_loot", MSG_PET_ADVENTURE, MsgWriter().i32(0).i32(1).i32(1).i32(1090900).i32(150)},
        {"partner_end", MSG_PARTNER_CHALLENGE_END, MsgWriter().i32(-2)},
        {"partner_left", MSG_PARTNER_LEFT_CHANNEL, MsgWriter()},
        {"moved", MSG_SERVER_MOVED, MsgWriter()},
    };
    for (const auto& m : messages) {
        const auto* const at =
            std::find(std::begin(MATCH_LOBBY_FUZZ_IDS), std::end(MATCH_LOBBY_FUZZ_IDS), m.id);
        if (at == std::end(MATCH_LOBBY_FUZZ_IDS)) {
            seeds.Fail(std::string("the match lobby target takes no id for seed ") + m.name);
            continue;
        }
        const char   place = static_cast<char>(at - std::begin(MATCH_LOBBY_FUZZ_IDS));
        const Bytes& body  = m.body.Body();
        seeds.Add(
            "fuzz_match_lobby", m.name,
            Concat({std::string_view(&place, 1),
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size())}));
    }
}

// The inventory's use results and reward notices as item_results.lua sends them, each behind
// its id's place and a hand byte that does nothing.
void AddItemDialogSeeds(CSeedWriter& seeds) {
    const struct {
        const char* name;
        uint16_t    id;
        MsgWriter   body;
    } messages[] = {
        {"used_wardrobe", MSG_ITEM_USED,
         MsgWriter().i32(0).i32(1).u16(101).i32(100866).u16(0).str("").str("").u16(1).u8(0).u16(
             120)},
        {"used_refused", MSG_ITEM_USED, MsgWriter().i32(-21)},
        {"box_gold", MSG_TREASURE_BOX_OPENED,
         MsgWriter().u8(0).u8(0).i32(2147483647).str("G").u16(0).u16(0).u16(0).u16(500)},
        {"box_attribute", MSG_TREASURE_BOX_OPENED, MsgWriter().u8(0).u8(1).u8(5).i32(30).u16(20)},
        {"attribute_card", MSG_ATTRIBUTE_CARD_USED, MsgWriter().i32(0).u8(4).i32(5)},
        {"attribute_shield", MSG_ATTRIBUTE_CARD_USED, MsgWriter().i32(0).u8(3)},
        {"snowflakes", MSG_SNOWFLAKE_EXCHANGED, MsgWriter().i32(0)},
        {"rice_ball", MSG_RICE_BALL_EATEN, MsgWriter().i32(101148)},
        {"alchemy", MSG_ALCHEMY_MATERIAL_GAINED, MsgWriter().i32(101162)},
        {"spirit_limit", MSG_SPIRIT_LIMIT_CARD_USED, MsgWriter().i32(0)},
        {"spirit_card", MSG_STAR_SPIRIT_GAIN, MsgWriter().i32(0).u8(203).i32(3)},
        {"event_gift", MSG_EVENT_GIFT_GAINED, MsgWriter().i32(0).i32(5130)},
        {"title", MSG_OWN_TITLE, MsgWriter().u8(0).u8(2)},
    };
    const char idle = static_cast<char>(0xF8);
    for (const auto& m : messages) {
        const auto* const at =
            std::find(std::begin(ITEM_DIALOG_FUZZ_IDS), std::end(ITEM_DIALOG_FUZZ_IDS), m.id);
        if (at == std::end(ITEM_DIALOG_FUZZ_IDS)) {
            seeds.Fail(std::string("the inventory target takes no id for seed ") + m.name);
            continue;
        }
        const char   place = static_cast<char>(at - std::begin(ITEM_DIALOG_FUZZ_IDS));
        const Bytes& body  = m.body.Body();
        seeds.Add(
            "fuzz_item_dialog", m.name,
            Concat({std::string_view(&place, 1), std::string_view(&idle, 1),
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size())}));
    }
}

// The mailbox's messages as mail.lua sends them, each behind its place in the target's id list
// and the cached mail id 1.
void AddMailSeeds(CSeedWriter& seeds) {
    const int32_t none = 0x7fffffff;
    const struct {
        const char* name;
        uint8_t     place;
        MsgWriter   body;
    } messages[] = {
        {"list", 0,
         MsgWriter()
             .i32(1)
             .u8(0)
             .i32(1)
             .str("GM")
             .str("hi")
             .str("2026-12-01 09:00")
             .i32(none)
             .u8(0)},
        {"content", 1,
         MsgWriter()
             .i32(1)
             .i32(0)
             .str("text")
             .i32(101033)
             .u16(0)
             .str("")
             .u8(0)
             .str("card")
             .u16(1)
             .u8(0)},
        {"bill", 2, MsgWriter().i32(0).i32(25)},
        {"taken", 3, MsgWriter().i32(1).i32(-2)},
        {"space", 4, MsgWriter().i32(400).i32(0).i32(300).i32(48)},
        {"friend", 5, MsgWriter().str("Pal")},
    };
    for (const auto& m : messages) {
        const char   head[2] = {static_cast<char>(m.place), 1};
        const Bytes& body    = m.body.Body();
        seeds.Add(
            "fuzz_mail_messages", m.name,
            Concat({std::string_view(head, 2),
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size())}));
    }
}

// The shared-house dialogs' messages as cohabit_start.lua sends them, each behind its place in
// the target's id list.
void AddCohabitSeeds(CSeedWriter& seeds) {
    const struct {
        const char* name;
        uint8_t     place;
        MsgWriter   body;
    } messages[] = {
        {"hall_users", 0,
         MsgWriter()
             .i32(1)
             .u8(0)
             .str("Ann")
             .u16(196)
             .u8(0)
             .u8(0)
             .u8(255)
             .i32(0)
             .u8(0)
             .u8(0)
             .i32(0)
             .i32(0)},
        {"friends", 1, MsgWriter().i32(0).i32(1).str("Ann").u8(1).u8(0).i32(0)},
        {"post_text", 2, MsgWriter().i32(0).str("hello")},
        {"post_created", 3, MsgWriter().i32(0).i32(33).str("2026-12-17").str("mine")},
        {"post_edited", 4, MsgWriter().i32(0).i32(33).str("2026-12-17").str("again")},
        {"mail_sent", 5, MsgWriter().i32(4)},
    };
    for (const auto& m : messages) {
        const char   place = static_cast<char>(m.place);
        const Bytes& body  = m.body.Body();
        seeds.Add(
            "fuzz_cohabit_dialogs", m.name,
            Concat({std::string_view(&place, 1),
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size())}));
    }
}

// The couple replies that carry a person: a certificate of two and the couple page with its
// partner, as couples.lua sends them. The target reads every body as each reply.
void AddCoupleSeeds(CSeedWriter& seeds) {
    const auto person = [](MsgWriter& body, const std::string& name, uint8_t gender, int32_t top,
                           int32_t bottom) {
        body.str(name).u8(gender).u8(1).u8(1).i32(0).i32(0).i32(0).i32(0);
        body.i32(2).i32(top).i32(bottom);
    };
    MsgWriter certificate;
    certificate.i32(0).i32(520).i32(101271).u8(1).str("Ann and Ben").str("vow");
    person(certificate, "Ben", 1, 2201, 2301);
    person(certificate, "Ann", 0, 1201, 1301);
    seeds.Add("fuzz_couple_messages", "certificate", certificate.Body());
    MsgWriter page;
    page.i32(0).i32(1314).u8(0).u8(2).i32(0).u8(3).str("vow").str("");
    page.u8(0).u8(0).u8(0).i32(0).i32(0).i32(0).i32(0).i32(0).i32(1).i32(102005);
    page.str("Ben").u8(1).u8(0).u8(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    page.i32(2).i32(2201).i32(2301);
    seeds.Add("fuzz_couple_messages", "couple_page", page.Body());
}

// The shared house's item and task replies as house_items_tasks.lua sends them, each behind the
// selector of its id in fuzz_house_items (bit 7: in the guide chain).
void AddHouseItemSeeds(CSeedWriter& seeds) {
    const struct {
        const char* name;
        uint8_t     selector;
        MsgWriter   body;
    } messages[] = {
        {"show", 0, MsgWriter().u8(1).u8(1).i32(101314)},
        {"worn_page", 1,
         MsgWriter()
             .i32(2)
             .u8(1)
             .bytes(Item(65535, 16569, ""))
             .u8(1)
             .bytes(Item(65535, 17379, ""))
             .u8(1)
             .u8(1)},
        {"counters", 2,
         MsgWriter()
             .i32(0)
             .u8(0)
             .i32(2)
             .bytes(Item(0, 100931, ""))
             .u8(0)
             .bytes(Item(48, 100930, ""))
             .u8(1)},
        {"outfit", 3,
         MsgWriter().u8(1).u8(3).u8(2).i32(900008).i32(900009).i32(900010).i32(900012).i32(1).i32(
             22434)},
        {"states", 4, MsgWriter().u8(1).i32(501).u8(1)},
        {"tasks", 5, MsgWriter().i32(501).i32(601).i32(701)},
        {"guide_hand_in", 0x87, MsgWriter().i32(0)},
        {"accept", 8, MsgWriter().i32(0)},
    };
    for (const auto& m : messages) {
        const char   selector = static_cast<char>(m.selector);
        const Bytes& body     = m.body.Body();
        seeds.Add(
            "fuzz_house_items", m.name,
            Concat({std::string_view(&selector, 1),
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size())}));
    }
}

// The beat-battle state's answers as kx_results.lua sends them, each behind 0xFE and its id.
void AddKXEchoSeeds(CSeedWriter& seeds) {
    const auto echo = [](uint8_t seat, uint8_t grade, uint8_t flag) {
        MsgWriter b;
        b.u8(seat).u8(0).u8(0).u8(flag).u8(0).u8(0).u8(0).u16(0).u16(3).i32(300);
        b.u8(6).u8(grade).u16(4).u8(2).u8(0).u8(0).i32(0x3D4CCCCD);
        return b;
    };
    MsgWriter result;
    result.i32(1).u8(1);
    for (int32_t c = 1; c <= 7; ++c) {
        result.i32(c);
    }
    result.u8(1).u16(0).u16(0).i32(40).i32(0).u8(1).i32(0).u8(0).u8(0);
    result.i32(0).i32(0).i32(0).u8(0).u8(1);
    const struct {
        const char* name;
        uint16_t    id;
        MsgWriter   body;
    } messages[] = {
        {"echo", MSG_KX_JUDGEMENT_ECHO, echo(1, 0, 0)},
        {"echo_miss_finish", MSG_KX_JUDGEMENT_ECHO, echo(0, 4, 1)},
        {"pet_echo", MSG_KX_PET_JUDGEMENT_ECHO,
         MsgWriter().u8(1).u16(3).u8(0).u8(0).u16(4).u8(1).i32(250).i32(0)},
        {"bonus", MSG_KX_SCORE_BONUS, MsgWriter().u8(1).u8(2).i32(100).u8(2).u8(1)},
        {"result", MSG_KX_GAME_RESULT, result},
        {"left", MSG_ROOM_PLAYER_LEFT, MsgWriter().u8(2)},
        {"leave_granted", MSG_ROOM_LEAVE_REPLY, MsgWriter().i32(0)},
        {"prize_value", MSG_ACTIVITY_PRIZE, MsgWriter().i32(1).i32(7)},
        {"prize_pair", MSG_ACTIVITY_PRIZE, MsgWriter().i32(3).u8(1).u8(2)},
        {"gifts_counted", MSG_GIFT_RECORDS,
         MsgWriter()
             .i32(2)
             .i32(100965)
             .str("other")
             .str("own")
             .u8(1)
             .i32(100966)
             .str("own")
             .str("other")
             .u8(2)},
        {"gifts_none", MSG_GIFT_RECORDS_REPEATED, MsgWriter().i32(0)},
    };
    for (const auto& m : messages) {
        const Bytes& body = m.body.Body();
        seeds.Add(
            "fuzz_kx_echoes", m.name,
            Concat({std::string_view("\xFE", 1), Le16(m.id),
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size())}));
    }
    seeds.Add("fuzz_kx_echoes", "pet_room", Concat({std::string_view("\xFF\x17", 2)}));
    seeds.Add("fuzz_kx_echoes", "song_end", Concat({std::string_view("\xFD", 1)}));
}

}  // namespace

// The match play's song data (an item battle's table too), its start, an echo, the stage's
// knock-outs and the rounds' note settings, each for the match (selector 0x7E) and the stage
// (0xFE); a room of item battle first.
void AddMatchPlaySeeds(CSeedWriter& seeds) {
    const auto songData = [](bool items) {
        MsgWriter body;
        body.i32(0).i32(0x01000005).u8(1);
        for (int i = 0; i < 168; ++i) {
            body.u8(uint8_t(i));
        }
        if (items) {
            body.u8(2).u8(3);
            for (int i = 0; i < 6; ++i) {
                body.u8(uint8_t(i + 1));
            }
        }
        return body;
    };
    MsgWriter ready;
    for (int i = 0; i < 6; ++i) {
        ready.u8(i == 0 ? 0 : 255).i32(1000 * i).u8(uint8_t(i));
    }
    MsgWriter echo;
    echo.u8(1).i32(0);
    const float duration = 1.0f;
    uint32_t    bits     = 0;
    std::memcpy(&bits, &duration, 4);
    echo.i32(int32_t(bits)).i32(300).i32(700).u16(3).u16(1).u16(0).u16(0);
    MsgWriter notes;
    for (int i = 0; i < 600; ++i) {
        notes.u8(uint8_t(i));
    }
    // The match's results: two records, with the ShowTime or item-battle fields.
    const auto results = [](bool showTime, bool items) {
        MsgWriter body;
        body.i32(2);
        for (uint8_t seat = 0; seat < 2; ++seat) {
            body.u8(seat).i32(10).i32(5).i32(1).i32(2).i32(30).i32(9000 - seat).u8(seat + 1);
            body.u16(0).u16(0).i32(5000).i32(70).u8(1).i32(0).u8(0);
            if (showTime) {
                body.u8(1).u8(2).u8(3).u8(4).u8(5).i32(900);
            }
            if (items) {
                body.u16(44);
            }
            body.u8(0).i32(300).i32(7).i32(0).u8(0).u8(0);
        }
        return body;
    };
    MsgWriter stageRanks;
    stageRanks.u8(3);
    for (uint8_t seat = 0; seat < 3; ++seat) {
        stageRanks.u8(seat).u8(5 - seat).u8(seat == 2 ? 255 : 1).u8(0).u8(seat).i32(100 * seat);
    }
    MsgWriter stageResult;
    stageResult.i32(2);
    for (uint8_t seat = 0; seat < 2; ++seat) {
        stageResult.u8(seat).i32(1).i32(2).i32(3).i32(4).i32(5).i32(600).u8(0).i32(130).u8(0).u8(
            seat);
    }
    const struct {
        const char* name;
        uint16_t    id;
        MsgWriter   body;
    } messages[] = {
        {"song_data", MSG_MATCH_SONG_DATA, songData(false)},
        {"song_data_items", MSG_MATCH_SONG_DATA, songData(true)},
        {"ready", MSG_MATCH_READY, ready},
        {"echo", MSG_PLAY_ECHO, echo},
        {"stage_out", MSG_MATCH_STAGE_OUT, MsgWriter().u8(2).u8(0).u8(0).u8(1).u8(1)},
        {"special_notes", MSG_MATCH_SPECIAL_NOTES_ACK, notes},
        {"other_show", MSG_PLAY_SEAT_POWER, MsgWriter().i32(0).u8(1).u8(1).u8(2).u8(2)},
        {"item_cast", MSG_PLAY_ITEM_USED, MsgWriter().u8(1).u8(0).u8(4).u8(0)},
        {"item_seen", MSG_PLAY_ITEM_STRUCK, MsgWriter().u8(0).u8(1).u8(5).u8(0)},
        {"item_over", MSG_PLAY_ITEM_ENDED, MsgWriter().u8(1).u8(5)},
        {"results", MSG_PLAY_RESULTS, results(false, false)},
        {"results_show_time", MSG_PLAY_RESULTS, results(true, false)},
        {"results_item_battle", MSG_PLAY_RESULTS, results(false, true)},
        {"stage_ranks", MSG_MATCH_STAGE_RANKS, stageRanks},
        {"stage_result", MSG_MATCH_STAGE_RESULT, stageResult},
        {"item_result", MSG_MATCH_ITEM_RESULT, MsgWriter().i32(0).u8(3).u8(7).u8(11).i32(5)},
        {"player_left", MSG_ROOM_PLAYER_LEFT, MsgWriter().u8(1).u8(0).u8(0)},
        {"leave_reply", MSG_ROOM_LEAVE_REPLY, MsgWriter().i32(0)},
    };
    for (const auto& m : messages) {
        const Bytes& body = m.body.Body();
        const struct {
            char        selector;
            const char* suffix;
        } states[] = {{'\x7E', ""}, {'\xFE', "_stage"}};
        for (const auto& state : states) {
            seeds.Add("fuzz_match_play", std::string(m.name) + state.suffix,
                      Concat({std::string_view(&state.selector, 1), Le16(m.id),
                              std::string_view(reinterpret_cast<const char*>(body.data()),
                                               body.size())}));
        }
    }
    seeds.Add("fuzz_match_play", "item_battle", Concat({std::string_view("\x7F\x05", 2)}));
    seeds.Add("fuzz_match_play", "frames", Concat({std::string_view("\x7D", 1)}));
}

// The replay state's playback: the team mode, the room byte, then 44-byte events. One seed per
// kind of game, each with the events that game plays.
void AddReplayPlaybackSeeds(CSeedWriter& seeds) {
    struct Seed {
        const char*          name;
        uint8_t              teamMode, room;
        std::vector<uint8_t> kinds;  // (seat, kind, b2) triples
    };
    const Seed list[] = {
        {"pets", 6, 0x06, {0, 13, 5, 1, 13, 5, 0, 5, 2, 2, 6, 0}},
        {"pet_show", 0, 0x07, {255, 37, 0, 0, 13, 4, 255, 38, 0, 1, 13, 85, 255, 39, 0, 0, 13, 4}},
        {"couples", 2, 0x00, {0, 12, 0, 240, 12, 0, 224, 12, 0, 240, 2, 0, 241, 2, 0, 0, 1, 0}},
        {"couples_tag01", 2, 0x10, {0, 12, 0, 1, 12, 0, 255, 14, 0, 1, 15, 0, 0, 13, 39}},
        {"pair_rounds", 1, 0x00, {255, 4, 0, 0, 18, 0, 255, 10, 0, 255, 4, 0, 1, 1, 0, 0, 13, 7}},
        {"five_rounds", 3, 0x00, {255, 4, 0, 255, 10, 0, 255, 4, 0, 0, 13, 10, 255, 7, 0}},
    };
    for (const Seed& seed : list) {
        Bytes bytes = {seed.teamMode, seed.room};
        for (size_t i = 0; i + 2 < seed.kinds.size(); i += 3) {
            ReplayEvent e;
            e.seat = seed.kinds[i];
            e.kind = seed.kinds[i + 1];
            e.b2   = seed.kinds[i + 2];
            e.time = uint32_t(600 + 300 * i);
            e.p1   = int32_t(i % 5);
            std::array<uint8_t, REPLAY_EVENT_BYTES> record{};
            EncodeReplayEvent(e, record.data());
            bytes.insert(bytes.end(), record.begin(), record.end());
        }
        seeds.Add("fuzz_replay_playback", seed.name, bytes);
    }
}

// The beat-battle replay's playback: a state of each of four sub-modes, and the events each
// plays: the music start, judgements, a bonus, local grades, rule events, seat moves and the end.
void AddReplayKXSeeds(CSeedWriter& seeds) {
    const auto event = [](uint8_t seat, int32_t kind, uint8_t b1, uint8_t b2, uint8_t b3,
                          int32_t p1, int32_t p4, int32_t p5, int32_t p6) {
        ReplayEvent e;
        e.seat = seat;
        e.kind = kind;
        e.b1 = b1, e.b2 = b2, e.b3 = b3;
        e.p1 = p1, e.p4 = p4, e.p5 = p5, e.p6 = p6;
        std::array<uint8_t, REPLAY_EVENT_BYTES> record{};
        EncodeReplayEvent(e, record.data());
        return Bytes(record.begin(), record.end());
    };
    const int32_t bonus = ReplayFloatBits(255.0f);
    for (const uint8_t mode : {uint8_t{0}, uint8_t{5}, uint8_t{7}, uint8_t{9}}) {
        const std::vector<Bytes> events = {
            event(0, 26, 0, 0, 0, 0, 0, 0, 0),   event(0, 29, 0, 3, 0, 0, 12, 100, 1),
            event(1, 29, 4, 0, 0, 0, 12, 0, 1),  event(0, 29, 2, 255, 255, bonus, 300, 2, 255),
            event(0, 30, 1, 4, 2, 0, 0, 0, 0),   event(0, 28, 5, 0, 0, 0, 0, 0, 0),
            event(0, 28, 6, 1, 0, 0, 0, 0, 0),   event(0, 31, 9, 1, 1, 0, 0, 0, 0),
            event(0, 33, 0, 1, 0, 0, 5, 50, 2),  event(2, 2, 0, 0, 0, bonus, 0, 0, 0),
            event(3, 13, 0, 4, 255, 0, 0, 0, 0), event(4, 1, 0, 0, 0, 0, 0, 0, 0),
            event(255, 7, 0, 0, 0, 0, 0, 0, 0),
        };
        Bytes bytes = {mode, static_cast<uint8_t>(events.size())};
        for (const Bytes& e : events) {
            bytes.insert(bytes.end(), e.begin(), e.end());
        }
        Bytes move(136, 0);
        move[4] = 4;
        for (uint8_t k = 0; k < 4; ++k) {
            move[5 + k] = static_cast<uint8_t>(2 + 2 * k);
        }
        bytes.insert(bytes.end(), move.begin(), move.end());
        seeds.Add("fuzz_replay_kx_playback", "mode" + std::to_string(mode), bytes);
        seeds.Add("fuzz_replay_kx_playback", "build" + std::to_string(mode), Bytes{0xFF, mode});
    }
}

// Every message target also starts from the values where a server's numbers overflow or wrap:
// each one repeated over a body at each of the four byte alignments, so that every 32-bit
// field of any message meets it, behind selector bytes 0 to 23 that spread the seeds over the
// target's ids. libFuzzer's mutations carry them on from there.
void AddBoundarySeeds(CSeedWriter& seeds, const std::vector<std::string>& targets) {
    constexpr uint32_t kValues[]  = {0x80000000u, 0xFFFFFFFFu, 0u, 0x7FFFFFFFu, 65535u, 65536u};
    constexpr size_t   kBodyBytes = 96;
    for (const std::string& target : targets) {
        uint8_t selector = 0;
        for (const uint32_t value : kValues) {
            for (uint32_t shift = 0; shift < 4; ++shift) {
                Bytes bytes{selector};
                for (size_t i = 0; i < kBodyBytes; ++i) {
                    bytes.push_back(static_cast<uint8_t>(value >> (8 * ((i + shift) % 4))));
                }
                seeds.AddBeside(target, "boundary_" + std::to_string(selector), bytes);
                ++selector;
            }
        }
    }
}

// Lists as long as one frame holds, for the readers a hostile server fed list after list: a
// channel's users (2011) and a mailbox (6001).
void AddLongListSeeds(CSeedWriter& seeds) {
    MsgWriter users;
    users.i32(2000).u8(0);
    for (int32_t i = 0; i < 2000; ++i) {
        users.str("user" + std::to_string(i)).u16(12).u8(static_cast<uint8_t>(i % 2));
        users.u8(static_cast<uint8_t>(i % 2)).u8(1).i32(0).u8(0).u8(0).i32(0).i32(i);
    }
    seeds.Add("fuzz_player_messages", "long_channel_users",
              Concat({std::string_view("\x01", 1), View(users.Body())}));
    MsgWriter mails;
    mails.i32(1000).u8(0);
    for (int32_t i = 0; i < 1000; ++i) {
        mails.i32(i).str("sender").str("title").str("2026-12-18").i32(0x7FFFFFFF).u8(0);
    }
    seeds.Add("fuzz_mail_messages", "long_list",
              Concat({std::string_view("\x00\x00", 2), View(mails.Body())}));
    // A catalogue page (5015) of 2,000 records that announces more, under the long length.
    MsgWriter page;
    page.i32(2000).u8(1);
    for (int32_t i = 0; i < 2000; ++i) {
        page.i32(i + 1).u8(1).i32(2201).u8(0).i32(100).str("item").u16(1).u16(30);
        page.u16(1).u8(90);
    }
    const size_t  length  = page.Body().size();
    const uint8_t head[4] = {2, 0xFF, static_cast<uint8_t>(length),
                             static_cast<uint8_t>(length >> 8)};
    seeds.Add(
        "fuzz_catalogue_messages", "long_page",
        Concat({std::string_view(reinterpret_cast<const char*>(head), 4), View(page.Body())}));
}

// --- the lobby and room dialogs and the sealed router, over the sample installation ---

namespace {

// Records of a selector byte, a u16 body size and the body, after a byte that picks the dialog.
Bytes DialogRecords(uint8_t dialog, const std::vector<std::pair<uint8_t, Bytes>>& records) {
    Bytes out{dialog};
    for (const auto& [selector, body] : records) {
        out.push_back(selector);
        out.push_back(static_cast<uint8_t>(body.size()));
        out.push_back(static_cast<uint8_t>(body.size() >> 8));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// The room information (2085) of a room playing `song` (the wire's number, marked) in the
// note mode given, with two players.
Bytes RoomInfoBody(int32_t song, uint8_t noteMode, uint8_t random) {
    MsgWriter w;
    w.i32(0).str("room").u8(1).u8(0).u8(1).u8(7).str(Gbk("一起跳舞")).u8(0).u8(noteMode);
    w.u8(2).u8(6).u8(1).u8(10).i32(song).u8(1).u8(random);
    w.u8(1).str("user1").u16(12).u8(0).str("user2").u16(0xFFFF);
    return w.Body();
}

// One user of the invite dialog's list (2011): in the hall (255) or in a room.
void InviteUser(MsgWriter& w, const std::string& name, uint8_t location, int32_t intimacy) {
    w.str(name).u16(12).u8(1).u8(0).u8(location).i32(0).u8(0).u8(0).i32(0).i32(intimacy);
}

void AddLobbyRoomAndSealedSeeds(CSeedWriter& seeds) {
    constexpr int32_t MARK = 0xFFFFFF;  // the wire's song numbers start past it
    // The room information, its song in the sample's normal list, then in its move-up list, then
    // random: each reply in place of the last.
    seeds.Add("fuzz_lobby_dialogs", "room_info",
              DialogRecords(0, {{0, RoomInfoBody(1 + MARK, 0, 0xFF)},
                                {0, RoomInfoBody(5 + MARK, 3, 0xFF)},
                                {0, RoomInfoBody(9999 + MARK, 0, 2)}}));
    // The invite dialog: the users in two parts (one of them in a room), the friends, a refusal.
    MsgWriter first, last, friends;
    first.i32(2).u8(1);
    InviteUser(first, "user1", 255, 5);
    InviteUser(first, "roomed", 3, 9);
    last.i32(1).u8(0);
    InviteUser(last, "user2", 255, 7);
    friends.i32(0).i32(1).str("user2").u8(0).u8(0).i32(0);
    seeds.Add("fuzz_lobby_dialogs", "invite",
              DialogRecords(1, {{1, first.Body()},
                                {1, last.Body()},
                                {2, friends.Body()},
                                {3, MsgWriter().i32(-1).Body()}}));
    // The cheer band: two players enter, one leaves.
    seeds.Add("fuzz_lobby_dialogs", "cheerband",
              DialogRecords(2, {{4, MsgWriter().u8(0).u8(1).Body()},
                                {4, MsgWriter().u8(0).u8(3).Body()},
                                {5, MsgWriter().u8(1).Body()}}));

    // The favourites: the sample's normal, move-up and Nuvo songs and one it lacks, in a keyboard
    // room (selector 2) and a dance-mat room (0x14); the add and remove replies.
    MsgWriter favourites;
    favourites.i32(4).i32s({1 + MARK, 5 + MARK, 2 + MARK, 77 + MARK});
    const Bytes body = favourites.Body();
    for (const uint8_t selector : {uint8_t{2}, uint8_t{0x14}}) {
        Bytes seed{selector};
        seed.insert(seed.end(), body.begin(), body.end());
        seeds.Add("fuzz_room_dialogs", "favourites_" + std::to_string(selector), seed);
    }
    seeds.Add("fuzz_room_dialogs", "added", {0, 0, 0, 0, 0});
    seeds.Add("fuzz_room_dialogs", "removed", {1, 0, 0, 0, 0});

    // The sealed router: what a server sends a client in the hall, one message each record.
    MsgWriter users;
    users.i32(2).u8(0);
    for (const char* name : {"user1", "user2"}) {
        users.str(name).u16(12).u8(1).u8(0).u8(255).i32(0).u8(0).u8(0).i32(0).i32(3);
    }
    MsgWriter families;
    families.i32(1).i32(101).str(Gbk("家族")).u32(5).u32(7).str("slogan").u8(1).u8(0);
    MsgWriter items;
    items.i32(0).u8(0).i32(1).i16(4).i32(100000).i16(3).u8(0).str("").u8(0).str("item");
    items.i16(1).u8(1);
    const std::vector<CMsg> hall = {
        MsgWriter(MSG_CHANNEL_USERS).bytes(users.Body()).Get(),
        MsgWriter(MSG_FRIEND_LIST).i32(0).i32(1).str("user1").u8(0).u8(0).i32(0).Get(),
        MsgWriter(MSG_CHAT_LINE).str("user1").str(Gbk("你好")).Get(),
        MsgWriter(MSG_SYSTEM_TEXT).u8(0).str(Gbk("公告")).Get(),
        MsgWriter(MSG_FAMILY_SEARCH_RESULT).bytes(families.Body()).Get(),
        MsgWriter(MSG_ITEM_LIST_APPEND).bytes(items.Body()).Get(),
        CMsg(MSG_KEEP_ALIVE),
    };
    Bytes sealed{0};  // every frame read whole
    for (const CMsg& msg : hall) {
        const std::string head = Le16(static_cast<uint32_t>(msg.GetBodySize())) + Le16(msg.GetID());
        sealed.insert(sealed.end(), head.begin(), head.end());
        sealed.insert(sealed.end(), msg.GetBody(), msg.GetBody() + msg.GetBodySize());
    }
    seeds.Add("fuzz_net_sealed", "hall", sealed);
    sealed[0] = 1;  // cut into reads of 65 bytes
    seeds.Add("fuzz_net_sealed", "hall_cut", sealed);
    // One message for each manager behind the router, eight zero bytes long: a start at each.
    constexpr uint16_t MANAGER_IDS[] = {
        MSG_PLAYER_INFO,              MSG_BADGE_LIST,               MSG_WORN_BADGES,
        MSG_BLACKLIST,                MSG_STAR_LIST,                MSG_FRIEND_ADDED,
        MSG_FRIEND_ADDED_BY,          MSG_BANNER,                   MSG_CALL,
        MSG_SECURITY_PASSWORD_RESULT, MSG_SERVER_CONFIG_CHUNK,      MSG_CATALOGUE_PAGE,
        MSG_CATALOGUE_SETS,           MSG_ITEM_LIST,                MSG_FAMILY_APPLICANTS,
        MSG_FAMILY_ROOM_PLAYERS,      MSG_BABY_LIST,                MSG_GARDEN,
        MSG_WHISPER_LINE,             MSG_LOUDSPEAKER_INFO,         MSG_PARTNER_TEAM_INFO,
        MSG_RANK_REWARD_LIST,         MSG_ACT_PROGRESS,             MSG_HUNT_UPDATE,
        MSG_MONSTER_BOOK,
    };
    for (const uint16_t id : MANAGER_IDS) {
        const std::string head = Le16(8) + Le16(id);
        Bytes             seed{0};
        seed.insert(seed.end(), head.begin(), head.end());
        seed.resize(seed.size() + 8);
        seeds.Add("fuzz_net_sealed", "id" + std::to_string(id), seed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: fuzz_seed_corpus GAME_FOLDER OUT_FOLDER [MESSAGE_TARGET...]\n");
        return 2;
    }
    const fs::path game = argv[1];
    const fs::path out  = argv[2];
    CSeedWriter    seeds(out);
    AddPackSeeds(seeds, game, out / ".small_pack");
    AddPictureSeeds(seeds);
    AddSoundSeeds(seeds);
    AddMovieSeed(seeds, out / ".small_movie.avi");
    AddChartSeeds(seeds, game / "music");
    AddTextSeeds(seeds);
    AddSettingsSeeds(seeds);
    AddNetSeeds(seeds);
    AddMatchLobbySeeds(seeds);
    AddItemDialogSeeds(seeds);
    AddMailSeeds(seeds);
    AddCohabitSeeds(seeds);
    AddCoupleSeeds(seeds);
    AddHouseItemSeeds(seeds);
    AddKXEchoSeeds(seeds);
    AddMatchPlaySeeds(seeds);
    AddReplayPlaybackSeeds(seeds);
    AddReplayKXSeeds(seeds);
    AddLongListSeeds(seeds);
    AddLobbyRoomAndSealedSeeds(seeds);
    AddBoundarySeeds(seeds, std::vector<std::string>(argv + 3, argv + argc));
    return seeds.Failed() ? 1 : 0;
}
