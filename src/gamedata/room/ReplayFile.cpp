#include "ReplayFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

constexpr char   kTagStem[]      = "REPLAY0000";
constexpr size_t kOldInfoBytes   = 176;
constexpr size_t kHeaderShift    = REPLAY_HEADER_BYTES - REPLAY_OLD_HEADER_BYTES;
constexpr size_t kPetNameBytes   = 13;
constexpr size_t kBabyNameBytes  = 17;
constexpr size_t kFamilyBytes    = 260;
constexpr size_t kLongTextBytes  = 260;
// A real beat battle takes a snapshot list each time its move list changes: some hundreds. The
// vectors of this many bytes' worth of lists are allowed beyond the file's own size.
constexpr size_t kListSlackBytes = 256 * 1024;

// --- the player block's layout by tag and file date ---------------------------------------

struct BlockLayout {
    bool wideLevel    = false;  // level, profile bytes 11, 12 and 13 as uint32
    bool wideKind     = false;  // player kind byte as uint32
    bool narrowShorts = false;  // profile shorts 1 and 2 as uint8
    bool trail        = true;
    bool value21      = true;
    bool style        = true;
    bool pet          = true;  // current pet index and pet
    bool petByte      = true;
    bool baby         = true;
    bool teamByte     = false;
    int  worn         = 21;
    int  petItems     = 13;
};

BlockLayout LayoutOf(int tag, int32_t date, const ReplayHeader& header) {
    BlockLayout l;
    l.wideLevel    = tag <= 5;
    l.wideKind     = tag <= 3;
    l.narrowShorts = tag <= 4;
    l.trail        = tag >= 5;
    l.value21      = tag >= 5 && tag != 10;
    l.style        = tag >= 7;
    l.pet          = tag >= 3;
    l.petByte      = tag >= 7;
    l.baby         = tag >= 10;
    l.teamByte     = ReplayHasTeamByte(header);
    if (tag <= 10) {
        l.worn = 15;
    } else if (tag == 11) {
        l.worn = 12;
    } else if (tag == 12) {
        l.worn = date < 121220 ? 15 : date < 130130 ? 16 : date < 130425 ? 20 : 21;
    }
    l.petItems = tag >= 7 && date < 81219 ? 12 : 13;
    return l;
}

bool OldHeader(int tag, int32_t date) {
    return tag <= 6 || (tag == 7 && date < 81219) || (tag == 8 && date < 81230);
}

// --- writing ------------------------------------------------------------------------------

class CWriter {
public:
    void U8(uint8_t v) { m_out.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            U8(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bytes(const uint8_t* p, size_t n) { m_out.append(reinterpret_cast<const char*>(p), n); }
    // A text in a field of `width` bytes, cut on a whole character so its end stays inside.
    void Text(std::string_view text, size_t width) {
        const size_t n = GbkFieldCut(text, width);
        m_out.append(text.data(), n);
        m_out.append(width - n, '\0');
    }
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

void WritePlayer(CWriter& w, uint32_t seat, const CPlayerInfo& p, const BlockLayout& l) {
    const auto wideOr8 = [&w, &l](uint8_t v) { l.wideLevel ? w.U32(v) : w.U8(v); };
    w.U32(seat);
    w.Text(TextOf(p.nickname), PLAYER_NICKNAME_BYTES);
    w.U8(p.gender);
    w.U8(p.ringKind);
    w.U8(p.bangleKind);
    for (const uint8_t b : {p.statusByteA, p.statusByteB, p.statusByteC, p.statusByteD,
                            p.statusByteE, p.statusByteF, p.skinTone, p.statusByteG}) {
        w.U8(b);
    }
    l.wideLevel ? w.I32(p.level) : w.U16(static_cast<uint16_t>(p.level));
    w.I32(p.experience);
    for (const int32_t v : {p.info1, p.info3, p.info4, p.info5}) {
        w.I32(v);
    }
    wideOr8(p.info7);
    for (const int32_t v : {p.info6, p.info8, p.info9, p.info10, p.info11, p.info12, p.info16}) {
        w.I32(v);
    }
    w.I32(p.gMoney);
    w.I32(p.mMoney);
    for (const int32_t v : {p.familyId, p.familyValue, p.info17, p.info18, p.info21}) {
        w.I32(v);
    }
    w.Text(TextOf(p.familyName), kFamilyBytes);
    w.Text(TextOf(p.longText), kLongTextBytes);
    for (int i = 0; i < l.worn; ++i) {
        w.I32(p.worn[i]);
    }
    if (l.pet) {
        int32_t current = -1;
        for (size_t i = 0; i < PLAYER_MAX_PETS; ++i) {
            if (p.GetPet(i) != nullptr && p.GetPet(i) == p.GetCarriedPet()) {
                current = static_cast<int32_t>(i);
            }
        }
        w.I32(current);
        if (const CAvatarInfo* pet = p.GetCarriedPet()) {
            w.I32(pet->kind);
            w.Text(TextOf(pet->name), kPetNameBytes);
            if (l.petByte) {
                w.U8(pet->stage);
            }
            for (int i = 0; i < l.petItems; ++i) {
                w.I32(pet->items[i]);
            }
        }
    }
    if (l.teamByte) {
        w.U8(p.teamByte);
    }
    if (l.baby) {
        const CAvatarLook* baby = p.GetBaby();
        w.I32(baby != nullptr ? baby->babyId : -1);
        if (baby != nullptr) {
            w.I32(baby->kind);
            w.Text(TextOf(baby->name), kBabyNameBytes);
            for (const int32_t code : baby->items) {
                w.I32(code);
            }
        }
    }
    w.I32(p.info22);
    w.I32(p.info23);
    l.wideKind ? w.U32(p.playerKind) : w.U8(p.playerKind);
    w.I32(p.info25);
    w.I32(p.info28);
    wideOr8(p.info15);
    w.I32(p.smallSpeakerCount);
    wideOr8(p.info29);
    w.Text(TextOf(p.idText), 13);
    w.Text(TextOf(p.shortText), 13);
    w.Text(TextOf(p.familyText), 401);
    w.Text("", 7);
    w.U8(p.markA);
    w.U8(p.markB);
    if (l.narrowShorts) {
        w.U8(static_cast<uint8_t>(p.info19));
        w.U8(static_cast<uint8_t>(p.info20));
    } else {
        w.U16(static_cast<uint16_t>(p.info19));
        w.U16(static_cast<uint16_t>(p.info20));
    }
    if (l.trail) {
        w.I32(p.trailItemCode);
    }
    if (l.value21) {
        w.I32(p.info30);
    }
    w.U16(static_cast<uint16_t>(p.info13));
    w.I32(p.info31);
    w.I32(p.info33);
    if (l.style) {
        w.U8(p.state4);
        w.U8(p.state5);
    }
}

// --- reading ------------------------------------------------------------------------------

// Reads forward through the file; the first failure is kept and every later read yields 0.
class CReader {
public:
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}

    bool        Ok() const { return m_error.empty(); }
    size_t      Left() const { return m_bytes.size() - m_at; }
    size_t      At() const { return m_at; }
    const std::string& Error() const { return m_error; }

    void Fail(std::string why) {
        if (m_error.empty()) {
            m_error = std::move(why);
        }
    }
    bool Take(size_t n, const char* what) {
        if (!Ok()) {
            return false;
        }
        if (n > Left()) {
            Fail(std::string(what) + ": needs " + std::to_string(n) + " bytes at " +
                 std::to_string(m_at) + ", the file has " + std::to_string(Left()) + " left");
            return false;
        }
        return true;
    }
    void Bytes(uint8_t* out, size_t n, const char* what) {
        if (Take(n, what)) {
            std::memcpy(out, m_bytes.data() + m_at, n);
            m_at += n;
        } else {
            std::memset(out, 0, n);
        }
    }
    uint32_t U32(const char* what) {
        uint8_t b[4];
        Bytes(b, 4, what);
        return ReplayGetU32(b, 0);
    }
    int32_t  I32(const char* what) { return static_cast<int32_t>(U32(what)); }
    uint16_t U16(const char* what) {
        uint8_t b[2];
        Bytes(b, 2, what);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint8_t U8(const char* what) {
        uint8_t b = 0;
        Bytes(&b, 1, what);
        return b;
    }
    // A count of records of `size` bytes: it must fit in what is left, and in `limit`.
    uint32_t Count(size_t size, size_t limit, const char* what) {
        const uint32_t n = U32(what);
        if (!Ok()) {
            return 0;
        }
        if (n > limit || (size != 0 && n > Left() / size)) {
            Fail(std::string(what) + ": " + std::to_string(n) + " records of " +
                 std::to_string(size) + " bytes, " + std::to_string(Left()) +
                 " bytes left (at most " + std::to_string(limit) + ")");
            return 0;
        }
        return n;
    }
    // A text field of `width` bytes that must end inside it.
    template <size_t N>
    void Text(char (&field)[N], size_t width, const char* what) {
        std::string raw(width, '\0');
        Bytes(reinterpret_cast<uint8_t*>(raw.data()), width, what);
        const size_t end = raw.find('\0');
        if (Ok() && end == std::string::npos) {
            Fail(std::string(what) + ": the text does not end inside its " +
                 std::to_string(width) + " bytes");
        }
        SetText(field, std::string_view(raw.data(), end == std::string::npos ? 0 : end));
    }
    void Skip(size_t n, const char* what) {
        if (Take(n, what)) {
            m_at += n;
        }
    }

private:
    std::string_view m_bytes;
    size_t           m_at = 0;
    std::string      m_error;
};

std::unique_ptr<CPlayerInfo> ReadPlayer(CReader& r, const BlockLayout& l, int tag,
                                        uint32_t* seat) {
    auto  player = std::make_unique<CPlayerInfo>();
    auto& p      = *player;
    *seat        = r.U32("player seat");
    if (r.Ok() && *seat >= REPLAY_SEATS) {
        r.Fail("player seat " + std::to_string(*seat) + " is not 0..5");
    }
    r.Text(p.nickname, PLAYER_NICKNAME_BYTES, "nickname");
    p.gender     = r.U8("gender");
    p.ringKind   = r.U8("profile");
    p.bangleKind = r.U8("profile");
    for (uint8_t* b : {&p.statusByteA, &p.statusByteB, &p.statusByteC, &p.statusByteD,
                       &p.statusByteE, &p.statusByteF, &p.skinTone, &p.statusByteG}) {
        *b = r.U8("profile");
    }
    p.level      = static_cast<int16_t>(l.wideLevel ? r.U32("level") : r.U16("level"));
    p.experience = r.I32("experience");
    for (int32_t* v : {&p.info1, &p.info3, &p.info4, &p.info5}) {
        *v = r.I32("profile");
    }
    p.info7 = static_cast<uint8_t>(l.wideLevel ? r.U32("profile") : r.U8("profile"));
    for (int32_t* v : {&p.info6, &p.info8, &p.info9, &p.info10, &p.info11, &p.info12, &p.info16}) {
        *v = r.I32("profile");
    }
    p.gMoney = r.I32("money");
    p.mMoney = r.I32("money");
    for (int32_t* v : {&p.familyId, &p.familyValue, &p.info17, &p.info18, &p.info21}) {
        *v = r.I32("profile");
    }
    r.Text(p.familyName, kFamilyBytes, "family name");
    r.Text(p.longText, kLongTextBytes, "profile text");
    for (int i = 0; i < l.worn; ++i) {
        p.worn[i] = r.I32("worn codes");
    }
    if (l.pet) {
        const int32_t current = r.I32("pet index");
        if (current != -1) {
            if (r.Ok() && (current < 0 || current >= static_cast<int32_t>(PLAYER_MAX_PETS))) {
                r.Fail("pet index " + std::to_string(current) + " is not -1 or 0..15");
            }
            auto pet  = std::make_unique<CAvatarInfo>();
            pet->kind = r.I32("pet");
            r.Text(pet->name, kPetNameBytes, "pet name");
            if (l.petByte) {
                pet->stage = r.U8("pet");
            }
            for (int i = 0; i < l.petItems; ++i) {
                pet->items[i] = r.I32("pet items");
            }
            if (tag >= 5) {
                pet->state = 1;
            }
            if (r.Ok()) {
                const auto index = static_cast<size_t>(current);
                p.SetPet(index, std::move(pet));
                p.SetCarriedPet(index);
            }
        }
    }
    if (l.teamByte) {
        p.teamByte = r.U8("team-mode byte");
    }
    if (l.baby) {
        p.babyId = r.I32("baby id");
        if (p.babyId != -1) {
            auto baby    = std::make_unique<CAvatarLook>();
            baby->babyId = p.babyId;
            baby->kind   = r.I32("baby");
            r.Text(baby->name, kBabyNameBytes, "baby name");
            for (int32_t& code : baby->items) {
                code = r.I32("baby items");
            }
            p.SetBaby(std::move(baby));
        }
    }
    p.info22     = r.I32("profile");
    p.info23     = r.I32("profile");
    p.playerKind = static_cast<uint8_t>(l.wideKind ? r.U32("player kind") : r.U8("player kind"));
    if (tag == 13 && p.playerKind > 4) {
        p.playerKind = 0;
    }
    p.info25 = r.I32("profile");
    p.info28 = r.I32("profile");
    p.info15 = static_cast<uint8_t>(l.wideLevel ? r.U32("profile") : r.U8("profile"));
    p.smallSpeakerCount = r.I32("loudspeakers");
    p.info29 = static_cast<uint8_t>(l.wideLevel ? r.U32("profile") : r.U8("profile"));
    r.Text(p.idText, 13, "profile text");
    r.Text(p.shortText, 13, "profile text");
    r.Text(p.familyText, 401, "profile text");
    char spare[7];
    r.Text(spare, 7, "profile text");
    p.markA = r.U8("profile");
    p.markB = r.U8("profile");
    if (l.narrowShorts) {
        p.info19 = r.U8("profile");
        p.info20 = r.U8("profile");
    } else {
        p.info19 = static_cast<int16_t>(r.U16("profile"));
        p.info20 = static_cast<int16_t>(r.U16("profile"));
    }
    if (l.trail) {
        p.trailItemCode = r.I32("trail");
    }
    if (l.value21) {
        p.info30 = r.I32("profile");
    }
    p.info13 = static_cast<int16_t>(r.U16("profile"));
    p.info31 = r.I32("profile");
    p.info33 = r.I32("profile");
    if (l.style) {
        p.state4 = r.U8("style flags");
        p.state5 = r.U8("style flags");
    }
    return player;
}

// The header in 376-byte form from where the reader stands.
void ReadHeader(CReader& r, bool old, ReplayHeader& header) {
    header.fill(0);
    if (!old) {
        r.Bytes(header.data(), REPLAY_HEADER_BYTES, "header");
        return;
    }
    r.Bytes(header.data(), REPLAY_OLD_HEADER_BYTES, "header");
    // Everything after the 176-byte game-info block moves 12 bytes up; the block's own tail
    // (bytes 176..187) did not exist in these files and stays 0.
    std::memmove(header.data() + REPLAY_GAME_INFO_BYTES, header.data() + kOldInfoBytes,
                 REPLAY_OLD_HEADER_BYTES - kOldInfoBytes);
    std::memset(header.data() + kOldInfoBytes, 0, kHeaderShift);
}

bool IsUntagged(std::string_view bytes) {
    return bytes.size() >= 9 && std::memcmp(bytes.data() + 4, "ZUDI", 5) == 0;
}

// What a file longer than the bytes asked for gives: its first bytes, or nothing.
enum class LongerFile { Cut, Refused };

// At most `limit` bytes from the start of a regular file. The open never waits (a FIFO would
// hold the main thread until someone writes to it), and anything but a regular file is refused
// before a byte is read. The buffer is sized once from the file, never grown by doubling.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t limit,
                                           LongerFile longer) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        MRV_LOG_WARNING("replay %s: cannot be opened (%s)", path.string().c_str(),
                        std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        MRV_LOG_WARNING("replay %s is not a regular file (a folder, FIFO or device); refused",
                        path.string().c_str());
        close(fd);
        return std::nullopt;
    }
    if (longer == LongerFile::Refused && static_cast<uint64_t>(info.st_size) > limit) {
        MRV_LOG_WARNING("replay %s has %llu bytes, more than any replay (at most %zu); refused",
                        path.string().c_str(), static_cast<unsigned long long>(info.st_size),
                        limit);
        close(fd);
        return std::nullopt;
    }
    std::string bytes(std::min(static_cast<size_t>(info.st_size), limit), '\0');
    size_t      have = 0;
    while (have < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // the file shrank meanwhile: what was read is all there is
        }
        have += static_cast<size_t>(got);
    }
    close(fd);
    bytes.resize(have);
    return bytes;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    return ReadRegularFile(path, REPLAY_FILE_MAX_BYTES, LongerFile::Refused);
}

// The first bytes only: lists read a thousand headers, not a thousand whole files.
std::optional<std::string> ReadPrefix(const std::filesystem::path& path, size_t bytes) {
    return ReadRegularFile(path, bytes, LongerFile::Cut);
}

}  // namespace

int32_t ReplayFloatBits(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
float ReplayBitsFloat(int32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint32_t ReplayGetU32(const uint8_t* bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
void ReplayPutU32(uint8_t* bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}
float ReplayGetFloat(const uint8_t* bytes, size_t at) {
    const uint32_t bits = ReplayGetU32(bytes, at);
    float          value;
    std::memcpy(&value, &bits, 4);
    return value;
}
void ReplayPutFloat(uint8_t* bytes, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    ReplayPutU32(bytes, at, bits);
}

void EncodeReplayEvent(const ReplayEvent& e, uint8_t* out) {
    std::memset(out, 0, REPLAY_EVENT_BYTES);
    out[0] = e.seat;
    ReplayPutU32(out, 4, static_cast<uint32_t>(e.kind));
    ReplayPutU32(out, 8, e.time);
    out[12] = e.state;
    ReplayPutU32(out, 16, static_cast<uint32_t>(e.p1));
    ReplayPutU32(out, 20, static_cast<uint32_t>(e.p2));
    ReplayPutU32(out, 24, static_cast<uint32_t>(e.p3));
    ReplayPutU32(out, 28, static_cast<uint32_t>(e.p4));
    out[32] = e.b1;
    out[33] = e.b2;
    out[34] = e.b3;
    ReplayPutU32(out, 36, static_cast<uint32_t>(e.p5));
    ReplayPutU32(out, 40, static_cast<uint32_t>(e.p6));
}

ReplayEvent DecodeReplayEvent(const uint8_t* in) {
    ReplayEvent e;
    e.seat  = in[0];
    e.kind  = static_cast<int32_t>(ReplayGetU32(in, 4));
    e.time  = ReplayGetU32(in, 8);
    e.state = in[12];
    e.p1    = static_cast<int32_t>(ReplayGetU32(in, 16));
    e.p2    = static_cast<int32_t>(ReplayGetU32(in, 20));
    e.p3    = static_cast<int32_t>(ReplayGetU32(in, 24));
    e.p4    = static_cast<int32_t>(ReplayGetU32(in, 28));
    e.b1    = in[32];
    e.b2    = in[33];
    e.b3    = in[34];
    e.p5    = static_cast<int32_t>(ReplayGetU32(in, 36));
    e.p6    = static_cast<int32_t>(ReplayGetU32(in, 40));
    return e;
}

void EncodeReplayStep(const ReplayStep& s, uint8_t* out) {
    std::memset(out, 0, REPLAY_STEP_BYTES);
    out[0] = s.seat;
    ReplayPutU32(out, 4, s.group);
    ReplayPutU32(out, 8, s.tick);
    ReplayPutFloat(out, 12, s.duration);
    ReplayPutU32(out, 16, static_cast<uint32_t>(s.param1));
    ReplayPutU32(out, 20, static_cast<uint32_t>(s.param2));
    ReplayPutU32(out, 24, s.round);
}

ReplayStep DecodeReplayStep(const uint8_t* in) {
    ReplayStep s;
    s.seat     = in[0];
    s.group    = ReplayGetU32(in, 4);
    s.tick     = ReplayGetU32(in, 8);
    s.duration = ReplayGetFloat(in, 12);
    s.param1   = static_cast<int32_t>(ReplayGetU32(in, 16));
    s.param2   = static_cast<int32_t>(ReplayGetU32(in, 20));
    s.round    = ReplayGetU32(in, 24);
    return s;
}

ReplayContents::ReplayContents()                                     = default;
ReplayContents::~ReplayContents()                                    = default;
ReplayContents::ReplayContents(ReplayContents&&) noexcept            = default;
ReplayContents& ReplayContents::operator=(ReplayContents&&) noexcept = default;

uint8_t ReplayPlayKind(const ReplayHeader& header) { return header[REPLAY_INFO_PLAY_KIND]; }
uint8_t ReplayTeamMode(const ReplayHeader& header) { return header[REPLAY_INFO_TEAM_MODE]; }
bool    ReplayHasTeamByte(const ReplayHeader& header) {
    // Byte 42 is the sub-mode in beat-battle files, never a team mode.
    return ReplayPlayKind(header) != REPLAY_PLAY_KIND_BEAT_BATTLE &&
           ReplayTeamMode(header) == REPLAY_TEAM_MODE_PETS;
}

ReplayFileView ViewOfReplay(const ReplayContents& c) {
    ReplayFileView v;
    v.header     = &c.header;
    v.roundCount = c.roundCount;
    v.steps      = &c.steps;
    v.snapshots  = &c.snapshots;
    v.records    = &c.moveRecords;
    v.events     = &c.events;
    v.petKind    = c.petKind;
    v.petByte    = c.petByte;
    for (size_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        v.players[seat] = c.players[seat].get();
    }
    return v;
}

std::string EncodeReplayFile(const ReplayFileView& v, int tagNumber, int32_t fileDate) {
    CWriter w;
    char    tag[REPLAY_TAG_BYTES + 1];
    std::snprintf(tag, sizeof(tag), "%s%02d", kTagStem, std::clamp(tagNumber, 1, REPLAY_WRITE_TAG));
    w.Bytes(reinterpret_cast<const uint8_t*>(tag), REPLAY_TAG_BYTES);
    if (OldHeader(tagNumber, fileDate)) {
        w.Bytes(v.header->data(), kOldInfoBytes);
        w.Bytes(v.header->data() + REPLAY_GAME_INFO_BYTES, REPLAY_HEADER_BYTES - REPLAY_GAME_INFO_BYTES);
    } else {
        w.Bytes(v.header->data(), v.header->size());
    }
    w.U32(v.roundCount);
    if (ReplayPlayKind(*v.header) == REPLAY_PLAY_KIND_BEAT_BATTLE) {
        w.U32(v.snapshots != nullptr ? static_cast<uint32_t>(v.snapshots->size()) : 0);
        for (size_t i = 0; v.snapshots != nullptr && i < v.snapshots->size(); ++i) {
            const auto& list = (*v.snapshots)[i];
            w.U32(static_cast<uint32_t>(list.size()));
            for (const ReplayKXMoveBytes& record : list) {
                w.Bytes(record.data(), record.size());
            }
        }
        w.U32(v.records != nullptr ? static_cast<uint32_t>(v.records->size()) : 0);
        for (size_t i = 0; v.records != nullptr && i < v.records->size(); ++i) {
            w.Bytes((*v.records)[i].data(), REPLAY_KX_RECORD_BYTES);
        }
    } else {
        const uint32_t rounds = std::min<uint32_t>(v.roundCount, REPLAY_ROUNDS);
        for (uint32_t round = 0; round < rounds; ++round) {
            for (uint32_t seat = 0; seat < REPLAY_SEATS; ++seat) {
                if (v.players[seat] == nullptr) {
                    continue;
                }
                static const std::vector<ReplayStep> none;
                const auto& list = v.steps != nullptr ? (*v.steps)[round * REPLAY_SEATS + seat] : none;
                w.U32(seat);
                w.U32(static_cast<uint32_t>(list.size()));
                for (const ReplayStep& step : list) {
                    uint8_t bytes[REPLAY_STEP_BYTES];
                    EncodeReplayStep(step, bytes);
                    w.Bytes(bytes, sizeof(bytes));
                }
            }
        }
    }
    const size_t events = v.events != nullptr ? v.events->size() : 0;
    w.U32(static_cast<uint32_t>(events));
    for (size_t i = 0; i < events; ++i) {
        uint8_t bytes[REPLAY_EVENT_BYTES];
        EncodeReplayEvent((*v.events)[i], bytes);
        w.Bytes(bytes, sizeof(bytes));
    }
    if (tagNumber >= 9) {
        w.U32(v.petKind);
        w.U8(v.petByte);
    }
    const BlockLayout layout = LayoutOf(tagNumber, fileDate, *v.header);
    for (uint32_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        if (v.players[seat] != nullptr) {
            WritePlayer(w, seat, *v.players[seat], layout);
        }
    }
    return w.Take();
}

std::string ReplayFileName(const ReplayHeader& header) {
    std::string name;
    for (size_t i = 0; i < 6; ++i) {
        const uint32_t v = ReplayGetU32(header.data(), REPLAY_INFO_DATE + 4 * i) % 100;
        name += static_cast<char>('0' + v / 10);
        name += static_cast<char>('0' + v % 10);
    }
    return name + ".rec";
}

int32_t ReplayFileDate(std::string_view fileName) {
    int32_t date = 0;
    for (size_t i = 0; i < fileName.size() && i < 6; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9') {
            break;
        }
        date = date * 10 + (fileName[i] - '0');
    }
    return date;
}

int ReplayTagNumber(std::string_view tag) {
    if (tag.size() < REPLAY_TAG_BYTES || tag.substr(0, 10) != kTagStem) {
        return 0;
    }
    const char tens = tag[10], ones = tag[11];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') {
        return 0;
    }
    const int number = (tens - '0') * 10 + (ones - '0');
    return number >= 1 && number <= REPLAY_WRITE_TAG ? number : 0;
}

namespace {

// Tag and header from the start of the bytes; the reader is left after the header.
ReplayReadStatus ReadTagAndHeader(CReader& r, std::string_view bytes, int32_t date,
                                  ReplayTagSet accepted, int* tag, ReplayHeader& header) {
    *tag = ReplayTagNumber(bytes.substr(0, std::min(bytes.size(), REPLAY_TAG_BYTES)));
    bool old = false;
    if (*tag != 0) {
        r.Skip(REPLAY_TAG_BYTES, "tag");
        old = OldHeader(*tag, date);
    } else if (IsUntagged(bytes)) {
        old = ReplayGetU32(reinterpret_cast<const uint8_t*>(bytes.data()), 0) == kOldInfoBytes;
    } else {
        return ReplayReadStatus::UnknownTag;
    }
    if ((accepted & (1u << *tag)) == 0) {
        return ReplayReadStatus::UnknownTag;
    }
    ReadHeader(r, old, header);
    return ReplayReadStatus::Read;
}

}  // namespace

ReplayHeaderResult ReadReplayHeaderBytes(std::string_view bytes, int32_t fileDate,
                                         ReplayTagSet accepted) {
    ReplayHeaderResult result;
    result.fileDate = fileDate;
    CReader r(bytes);
    result.status = ReadTagAndHeader(r, bytes, fileDate, accepted, &result.tag, result.header);
    if (result.status == ReplayReadStatus::UnknownTag) {
        MRV_LOG_WARNING("replay: a tag this reader does not take");
        result.header.fill(0);
    } else if (!r.Ok()) {
        MRV_LOG_WARNING("replay: %s", r.Error().c_str());
        result.status = ReplayReadStatus::Unreadable;
        result.header.fill(0);
    }
    return result;
}

ReplayHeaderResult ReadReplayHeader(const std::filesystem::path& path, ReplayTagSet accepted) {
    const auto bytes = ReadPrefix(path, REPLAY_TAG_BYTES + REPLAY_HEADER_BYTES);
    if (!bytes) {
        return {};  // logged by the reader
    }
    return ReadReplayHeaderBytes(*bytes, ReplayFileDate(path.filename().string()), accepted);
}

ReplayReadResult ReadReplayBytes(std::string_view bytes, int32_t fileDate, ReplayTagSet accepted) {
    ReplayReadResult result;
    result.fileDate = fileDate;
    ReplayContents c;
    CReader        r(bytes);
    const auto     status = ReadTagAndHeader(r, bytes, fileDate, accepted, &result.tag, c.header);
    if (status != ReplayReadStatus::Read || result.tag == 0) {
        result.status = ReplayReadStatus::UnknownTag;
        MRV_LOG_WARNING("replay: a tag this reader does not take");
        return result;
    }
    const int tag = result.tag;

    c.roundCount = r.Count(0, REPLAY_ROUNDS, "round count");
    const uint32_t players = ReplayGetU32(c.header.data(), REPLAY_INFO_PLAYERS);
    if (r.Ok() && players > REPLAY_SEATS) {
        r.Fail("the header names " + std::to_string(players) + " players, at most 6");
    }
    if (ReplayPlayKind(c.header) == REPLAY_PLAY_KIND_BEAT_BATTLE) {
        const uint32_t lists = r.Count(4, SIZE_MAX, "snapshot lists");
        // A list takes 4 bytes in the file but a whole vector in memory; every other record
        // takes no more in memory than in the file. Bounding what the lists add keeps the
        // contents within the file's size, so reading takes at most about twice the file.
        using SnapshotList        = std::vector<ReplayKXMoveBytes>;
        const uint64_t listsExtra = uint64_t{lists} * (sizeof(SnapshotList) - 4);
        if (r.Ok() && listsExtra > kListSlackBytes) {
            r.Fail(std::to_string(lists) + " snapshot lists would take " +
                   std::to_string(listsExtra) + " bytes of memory beyond the file's " +
                   std::to_string(bytes.size()) + " (at most " + std::to_string(kListSlackBytes) +
                   ")");
        }
        if (r.Ok()) {
            c.snapshots.reserve(lists);
        }
        for (uint32_t i = 0; i < lists && r.Ok(); ++i) {
            const uint32_t n = r.Count(REPLAY_KX_RECORD_BYTES, SIZE_MAX, "snapshots");
            auto&          list = c.snapshots.emplace_back(n);
            for (ReplayKXMoveBytes& record : list) {
                r.Bytes(record.data(), record.size(), "snapshot");
            }
        }
        c.moveRecords.resize(r.Count(REPLAY_KX_RECORD_BYTES, SIZE_MAX, "move records"));
        for (ReplayKXMoveBytes& record : c.moveRecords) {
            r.Bytes(record.data(), record.size(), "move record");
        }
    } else {
        for (uint32_t round = 0; round < c.roundCount && r.Ok(); ++round) {
            for (uint32_t block = 0; block < players && r.Ok(); ++block) {
                const uint32_t seat = r.U32("step seat");
                if (r.Ok() && seat >= REPLAY_SEATS) {
                    r.Fail("step seat " + std::to_string(seat) + " is not 0..5");
                }
                const uint32_t n    = r.Count(REPLAY_STEP_BYTES, SIZE_MAX, "steps");
                auto&          list = c.steps[round * REPLAY_SEATS + (r.Ok() ? seat : 0)];
                for (uint32_t i = 0; i < n && r.Ok(); ++i) {
                    uint8_t bytes56[REPLAY_STEP_BYTES];
                    r.Bytes(bytes56, sizeof(bytes56), "step");
                    ReplayStep step = DecodeReplayStep(bytes56);
                    if (step.seat >= REPLAY_SEATS || step.round >= REPLAY_ROUNDS) {
                        r.Fail("a step of seat " + std::to_string(step.seat) + ", round " +
                               std::to_string(step.round) + " names no list");
                    }
                    list.push_back(step);
                }
            }
        }
    }
    const uint32_t events = r.Count(REPLAY_EVENT_BYTES, SIZE_MAX, "events");
    c.events.reserve(events);
    for (uint32_t i = 0; i < events && r.Ok(); ++i) {
        uint8_t bytes44[REPLAY_EVENT_BYTES];
        r.Bytes(bytes44, sizeof(bytes44), "event");
        ReplayEvent event = DecodeReplayEvent(bytes44);
        event.state       = 1;
        if (tag <= 4) {
            event.b3 = 255;
        }
        c.events.push_back(event);
    }
    // The header's count is what playback walks: it follows the list read.
    ReplayPutU32(c.header.data(), REPLAY_AT_EVENT_COUNT, static_cast<uint32_t>(c.events.size()));
    if (tag >= 9) {
        c.petKind = r.U32("pet section");
        c.petByte = r.U8("pet section");
    }
    const BlockLayout layout = LayoutOf(tag, fileDate, c.header);
    for (uint32_t i = 0; i < players && r.Ok(); ++i) {
        uint32_t seat   = 0;
        auto     player = ReadPlayer(r, layout, tag, &seat);
        // A seat's second block takes the place of the first.
        if (r.Ok() && c.players[seat]) {
            MRV_LOG_WARNING("replay: two player blocks for seat %u; the later one is kept",
                            static_cast<unsigned>(seat));
        }
        if (r.Ok()) {
            c.players[seat] = std::move(player);
        }
    }
    // The header's count follows the blocks kept, as the events' does, so that the file writes
    // and reads again whole.
    const auto kept = std::count_if(c.players.begin(), c.players.end(),
                                    [](const auto& player) { return player != nullptr; });
    ReplayPutU32(c.header.data(), REPLAY_INFO_PLAYERS, static_cast<uint32_t>(kept));
    if (!r.Ok()) {
        MRV_LOG_WARNING("replay (tag %02d, date %d) refused: %s", tag, fileDate, r.Error().c_str());
        result.status = ReplayReadStatus::Unreadable;
        return result;
    }
    if (tag == 1) {
        ReplayPutU32(c.header.data(), REPLAY_AT_TIME_BASE, 0);
        std::fill_n(c.header.begin() + REPLAY_AT_HEARTS, 3, uint8_t{255});
    }
    result.status   = ReplayReadStatus::Read;
    result.contents = std::move(c);
    return result;
}

ReplayReadResult ReadReplayFile(const std::filesystem::path& path, ReplayTagSet accepted) {
    const auto bytes = ReadWhole(path);
    if (!bytes) {
        return {};  // logged by the reader
    }
    return ReadReplayBytes(*bytes, ReplayFileDate(path.filename().string()), accepted);
}

std::filesystem::path ReplayFolder() { return UserDirPath(UserDir::Data) / REPLAY_FOLDER; }

std::optional<std::filesystem::path> ReplayPathOfName(std::string_view name) {
    if (!IsPlainFileName(name)) {
        MRV_LOG_WARNING("replay name \"%.*s\" is not a plain file name; ignored",
                        static_cast<int>(std::min<size_t>(name.size(), 64)), name.data());
        return std::nullopt;
    }
    return ReplayFolder() / std::string(name);
}

bool IsBeatBattleReplay(std::string_view name, ReplayTagSet accepted) {
    const auto path = ReplayPathOfName(name);
    if (!path) {
        return false;
    }
    const ReplayHeaderResult read = ReadReplayHeader(*path, accepted);
    return read.status == ReplayReadStatus::Read &&
           ReplayPlayKind(read.header) == REPLAY_PLAY_KIND_BEAT_BATTLE;
}
