/*
 * Builds the lists of playable songs from two sources: the song files on disk and a server
 * configuration that says which songs are on offer. A download is assembled from chunks,
 * deciphered, checked, stored and then read back from disk through the same path as at start-up.
 * Parsing fills plain locals first, then loads the songs, applies the records and builds the
 * marked lists, each step using the one before. The key and the music table must be set before a
 * load. The derived lists hold bare pointers to songs owned per mode, so they are valid only until
 * the next Clear.
 */
#include "SongListMgr.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"
#include "platform/GamePath.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

// Songs are matched by the last four decimal digits of their number: 10345 in a list file answers
// to id 345.
constexpr uint32_t kSongIdModulus   = 10000;
constexpr size_t   kConfigHeader    = 4;
// This count, the flag count and the record list count follow the body's layout. The first two
// must also equal the sizes of m_intLists and m_flags, which are assigned whole from arrays of
// these sizes.
constexpr size_t   kIntLists        = 8;
constexpr size_t   kFlagCount       = 20;
constexpr size_t   kModeRecordLists = 7;

// A missing file leaves its mode without new songs either way; `optional` only keeps the warning
// out of the log.
struct SongListFile {
    SongMode    mode;
    const char* path;
    bool        optional;
};
// Kx has no entry because CopyKxRows fills it from the music table.
constexpr SongListFile kSongListFiles[] = {
    {SongMode::Normal, "music\\Songlist.dat", false},
    {SongMode::MoveUp, "music\\MoveUp\\Songlist.dat", false},
    {SongMode::Drum, "music\\Drum\\Songlist.dat", false},
    {SongMode::SixKey, "music\\Sixkey\\Songlist.dat", false},
    {SongMode::Nuvo, "music\\Nuvo\\Songlist.dat", true},
    {SongMode::NewLean, "music\\NewLean\\Songlist.dat", false},
};

// Reads little-endian fields from a span, refusing to pass its end.
class BodyCursor {
public:
    // Keeps a view, not a copy, so the bytes must outlive the cursor.
    explicit BodyCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool Read(void* out, size_t count) {
        // Compared by subtraction because m_pos never passes the size, whereas m_pos + count could
        // wrap for a huge count.
        if (count > m_bytes.size() - m_pos) {
            return false;
        }
        if (count == 0) {
            return true;  // an empty list's storage may be null
        }
        std::memcpy(out, m_bytes.data() + m_pos, count);
        m_pos += count;
        return true;
    }
    // A count that the remaining bytes can hold at `entryBytes` each.
    bool ReadCount(int32_t& count, size_t entryBytes) {
        // Checked before the caller resizes its list, so a bad count cannot ask for a huge
        // allocation. With 40 bytes left and 12 per entry, 3 is the largest count taken.
        return Read(&count, 4) && count >= 0 &&
               static_cast<size_t>(count) <= (m_bytes.size() - m_pos) / entryBytes;
    }
    size_t Position() const { return m_pos; }

private:
    std::span<const uint8_t> m_bytes;
    size_t                   m_pos = 0;
};

// Empty optional only when the file cannot be opened; an empty file gives an empty vector, which
// the callers' size checks turn away.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Puts the same pointer into the full list and into exactly one of the two halves; none of them
// owns the song.
void AddBySplit(SongRecord* song, SongList& all, SongList& keyboard, SongList& mat) {
    all.push_back(song);
    (song->IsKeyboard() ? keyboard : mat).push_back(song);
}

}  // namespace

// strnlen stops at the field's size, so a text that fills its field without a terminator does not
// run into the next one. The caller must keep offset and size inside the record.
std::string SongRecord::Text(size_t offset, size_t size) const {
    const auto* begin = reinterpret_cast<const char*>(bytes + offset);
    return std::string(begin, strnlen(begin, size));
}

// "abc.mp3" becomes "abc.ogg". The cut is by length alone, whatever the last four characters are.
std::string SongRecord::GetPreviewName() const {
    const std::string music = GetMusicName();
    return music.size() > 4 ? music.substr(0, music.size() - 4) + ".ogg" : std::string();
}

// --- chunks -------------------------------------------------------------------------------------

CChunkAssembler::Result CChunkAssembler::OnChunk(CMsg& msg, bool ignoreFlagZero, const char* what) {
    // A flag of 1 marks the last chunk; other values mean that more follow, except a 0 the caller
    // asked to ignore.
    int32_t flag = 0;
    msg.ReadData(&flag, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s: a chunk without its flag; dropped", what);
        Reset();
        return Result::Dropped;
    }
    // Returns before anything else is read or changed, so a download in progress goes on with the
    // next chunk.
    if (flag == 0 && ignoreFlagZero) {
        return Result::Ignored;
    }
    // Only the first chunk carries the total, so m_active decides how the message is laid out.
    // Losing track of it would read a size as a total.
    if (!m_active) {
        int32_t total = 0;
        msg.ReadData(&total, 4);
        // The cap is tested before the reserve below, which bounds the memory a message can claim.
        if (msg.IsBad() || total < 0 || static_cast<size_t>(total) > m_cap) {
            MRV_LOG_WARNING("%s: announces %d bytes, at most %zu are taken; dropped", what, total,
                            m_cap);
            Reset();
            return Result::Dropped;
        }
        m_active = true;
        m_total  = static_cast<size_t>(total);
        m_bytes.clear();
        m_bytes.reserve(m_total);
    }
    int32_t size = 0;
    msg.ReadData(&size, 4);
    // The subtraction cannot wrap, since earlier chunks were held to the same limit. With 600 of
    // 1000 bytes held, a chunk of 401 drops the whole download.
    if (msg.IsBad() || size < 0 || static_cast<size_t>(size) > msg.GetRemaining() ||
        static_cast<size_t>(size) > m_total - m_bytes.size()) {
        MRV_LOG_WARNING("%s: a chunk of %d bytes at %zu of %zu (message holds %zu); dropped", what,
                        size, m_bytes.size(), m_total, msg.GetRemaining());
        Reset();
        return Result::Dropped;
    }
    const size_t at = m_bytes.size();
    // An empty chunk is valid and may still be the last one.
    if (size > 0) {
        m_bytes.resize(at + static_cast<size_t>(size));
        msg.ReadData(m_bytes.data() + at, static_cast<size_t>(size));
    }
    if (flag != 1) {
        return Result::Partial;
    }
    if (m_bytes.size() != m_total) {
        MRV_LOG_WARNING("%s: the last chunk leaves %zu of %zu bytes; dropped", what, m_bytes.size(),
                        m_total);
        Reset();
        return Result::Dropped;
    }
    // The bytes stay for Take, but the next chunk already counts as the first of a new download.
    m_active = false;
    return Result::Whole;
}

// Hands the bytes over without copying; the Reset then puts the moved-from vector into a known
// empty state.
std::vector<uint8_t> CChunkAssembler::Take() {
    std::vector<uint8_t> bytes = std::move(m_bytes);
    Reset();
    return bytes;
}

// Forgets the download but keeps the cap, so the assembler can be used again at once.
void CChunkAssembler::Reset() {
    m_active = false;
    m_total  = 0;
    m_bytes.clear();
}

// --- the manager --------------------------------------------------------------------------------

CSongListMgr::CSongListMgr() {
    g_pSongListMgr = this;
}

CSongListMgr::~CSongListMgr() {
    WipeBytes(m_key.data(), m_key.size());
    // A manager created later may have taken over the global pointer; only its current holder
    // clears it.
    if (g_pSongListMgr == this) {
        g_pSongListMgr = nullptr;
    }
}

void CSongListMgr::SetConfigKey(std::span<const uint8_t> key) {
    // Done before assign, which may move to new storage and leave the old key in freed memory. For
    // the same reason `key` must not be a view of m_key itself.
    WipeBytes(m_key.data(), m_key.size());
    m_key.assign(key.begin(), key.end());
}

bool CSongListMgr::SetConfigKeyHex(std::string_view hex) {
    const auto digit = [](char c) -> int {
        return c >= '0' && c <= '9' ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::vector<uint8_t> key;
    // Takes digits in pairs; an odd last digit is passed over here and caught by the length test
    // below.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low  = digit(hex[i + 1]);
        // Stopping leaves the key short, which the length test notices: a bad fifth digit of 16
        // leaves 2 bytes, and 4 is not 16.
        if (high < 0 || low < 0) {
            break;
        }
        key.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    if ((hex.size() != 16 && hex.size() != 32) || key.size() * 2 != hex.size()) {
        MRV_LOG_WARNING("the setting %s is not 16 or 32 hexadecimal digits; the key is kept",
                        KEY_SETTING);
        // The partly read key is wiped on failure as well, and the log names the setting without
        // its value.
        WipeBytes(key.data(), key.size());
        return false;
    }
    SetConfigKey(key);
    WipeBytes(key.data(), key.size());
    return true;
}

std::filesystem::path CSongListMgr::ConfigPath() const {
    return (m_cacheDir.empty() ? UserDirPath(UserDir::Cache) : m_cacheDir) / CONFIG_FILE;
}

bool CSongListMgr::LoadServerConfig() {
    // Either list holding something means a configuration is already in place. Loading on top of
    // it would append to the derived lists, so a reload has to go through Clear, which empties
    // both.
    if (!m_intLists[0].empty() || !m_intLists[7].empty()) {
        return true;
    }
    const std::optional<std::vector<uint8_t>> file = ReadWholeFile(ConfigPath());
    if (!file) {
        MRV_LOG_INFO("no server configuration yet; the song lists stay empty");
        return false;
    }
    const std::optional<std::vector<uint8_t>> body = DecipherConfig(*file);
    return body && LoadConfigBody(*body);
}

std::optional<std::vector<uint8_t>> CSongListMgr::DecipherConfig(
    std::span<const uint8_t> file) const {
    // The size is tested first so that the subtraction cannot wrap. 28 bytes pass as a header and
    // three blocks, 30 do not. A bare header passes too and gives an empty body, which then fails
    // the tag test.
    if (file.size() < kConfigHeader || (file.size() - kConfigHeader) % 8 != 0 || m_key.empty()) {
        MRV_LOG_WARNING("server configuration: %zu bytes is not a header and whole 8-byte blocks "
                        "(or no key is set); nothing loaded",
                        file.size());
        return std::nullopt;
    }
    // The header is dropped without being looked at.
    std::vector<uint8_t> body(file.begin() + kConfigHeader, file.end());
    if (!body.empty()) {
        // Deciphers in place, with the same buffer as source and target.
        DesCrypt(body.data(), body.data(), static_cast<int>(body.size()), m_key.data(),
                 static_cast<int>(m_key.size()), 1);
    }
    return body;
}

bool CSongListMgr::LoadConfigBody(std::span<const uint8_t> body) {
    return ParseConfigBody(body, ConfigUse::Keep);
}

// Reads the whole body into locals and changes the members only once everything has fitted, so a
// failure midway leaves the loaded configuration alone. The one exception is the tag, cleared when
// a body meant to be kept does not match. Check stops just before the members are touched.
bool CSongListMgr::ParseConfigBody(std::span<const uint8_t> body, ConfigUse use) {
    BodyCursor cursor(body);
    // One byte more than is read, so the tag ends in a zero for strcmp.
    char       tag[CONFIG_TAG_BYTES + 1] = {};
    if (!cursor.Read(tag, CONFIG_TAG_BYTES) || std::strcmp(tag, CONFIG_TAG) != 0) {
        MRV_LOG_WARNING("server configuration: the body does not begin with \"%s\"; nothing loaded",
                        CONFIG_TAG);
        // SendConfigRequest sends m_tag, so it must not go on naming a configuration that was not
        // accepted. A mere check leaves it as it is.
        if (use == ConfigUse::Keep) {
            std::memset(m_tag, 0, sizeof m_tag);
        }
        return false;
    }
    int32_t                                     version = 0;
    std::array<std::vector<int32_t>, kIntLists> intLists;
    std::array<bool, kFlagCount>                flags{};
    std::array<std::vector<SongConfigRecord>, kModeRecordLists> records;
    std::vector<std::pair<int32_t, int32_t>>    scenePairs;
    // From here `ok` carries the first failure through: each later loop and read is skipped once
    // it is false.
    bool ok = cursor.Read(&version, 4);
    for (size_t i = 0; ok && i < kIntLists; ++i) {
        int32_t count = 0;
        ok            = cursor.ReadCount(count, 4);
        if (ok) {
            intLists[i].resize(static_cast<size_t>(count));
            ok = cursor.Read(intLists[i].data(), intLists[i].size() * 4);
        }
    }
    for (size_t i = 0; ok && i < kFlagCount; ++i) {
        int16_t value = 0;
        ok            = cursor.Read(&value, 2);
        // Only exactly 1 sets a flag; 2 or -1 count as off.
        flags[i]      = value == 1;
    }
    for (size_t i = 0; ok && i < kModeRecordLists; ++i) {
        int32_t count = 0;
        ok            = cursor.ReadCount(count, sizeof(SongConfigRecord));
        if (ok) {
            records[i].resize(static_cast<size_t>(count));
            // Read straight into the structs, which works because SongConfigRecord is plain data
            // of exactly 12 bytes, as its header asserts.
            ok = cursor.Read(records[i].data(), records[i].size() * sizeof(SongConfigRecord));
        }
    }
    int32_t sceneCount = 0;
    // Each scene entry is two 32-bit values, the scene and its random mark, hence 8 bytes.
    ok = ok && cursor.ReadCount(sceneCount, 8);
    if (ok) {
        scenePairs.resize(static_cast<size_t>(sceneCount));
        ok = cursor.Read(scenePairs.data(), scenePairs.size() * 8);
    }
    if (!ok) {
        MRV_LOG_WARNING("server configuration: a count passes the body's %zu bytes (at %zu); "
                        "nothing loaded",
                        body.size(), cursor.Position());
        return false;
    }
    // Only the padding of the last 8-byte block may follow.
    if (body.size() - cursor.Position() >= 8) {
        MRV_LOG_WARNING("server configuration: %zu bytes follow its end at %zu; nothing loaded",
                        body.size() - cursor.Position(), cursor.Position());
        return false;
    }
    if (use == ConfigUse::Check) {
        return true;
    }
    std::memcpy(m_tag, tag, sizeof m_tag);
    m_version    = version;
    m_intLists   = std::move(intLists);
    m_flags      = flags;
    m_scenePairs = std::move(scenePairs);
    // The order in which the record lists stand in the body: the fourth list, for example, belongs
    // to Drum.
    const SongMode order[kModeRecordLists] = {SongMode::Normal, SongMode::Kx,     SongMode::MoveUp,
                                              SongMode::Drum,   SongMode::SixKey, SongMode::Nuvo,
                                              SongMode::NewLean};
    for (size_t i = 0; i < kModeRecordLists; ++i) {
        // Kx keeps its lists in m_kx, so its slot in m_modes stays empty and the loops over
        // m_modes find nothing to do there.
        if (order[i] == SongMode::Kx) {
            m_kx.config = std::move(records[i]);
        } else {
            m_modes[static_cast<size_t>(order[i])].config = std::move(records[i]);
        }
    }
    // The order matters: the records are matched against songs and rows that must already be
    // loaded, and the marked lists are drawn from the available ones.
    LoadSongLists();
    CopyKxRows();
    ApplyModeRecords();
    BuildMarkLists();
    return true;
}

// Drops the owned songs and every list pointing at them together, so no list here is left
// dangling; pointers held by callers end too. The key, tag, version, flags, music table and judge
// script stay.
void CSongListMgr::Clear() {
    for (SongModeLists& mode : m_modes) {
        mode = SongModeLists{};
    }
    m_kx = KxLists{};
    // Emptying these also lets LoadServerConfig read the file again.
    for (std::vector<int32_t>& list : m_intLists) {
        list.clear();
    }
    m_scenePairs.clear();
    m_scenes.clear();
    m_randomScenes.clear();
}

// Each mode stands alone: a missing or damaged file skips that mode and the others still load.
void CSongListMgr::LoadSongLists() {
    for (const SongListFile& file : kSongListFiles) {
        // Loose files of the installation folder.
        const std::optional<std::filesystem::path> path =
            FindGamePath(GetGameRoot().string() + "\\" + file.path);
        const std::optional<std::vector<uint8_t>>  bytes =
            path ? ReadWholeFile(*path) : std::nullopt;
        if (!bytes) {
            if (!file.optional) {
                MRV_LOG_WARNING("song list %s is missing", file.path);
            }
            continue;
        }
        auto songs = ReadSongList(*bytes);
        if (!songs) {
            MRV_LOG_WARNING("song list %s is damaged; its mode has no songs", file.path);
            continue;
        }
        m_modes[static_cast<size_t>(file.mode)].songs = std::move(*songs);
    }
}

void CSongListMgr::CopyKxRows() {
    // Copies, because ApplyModeRecords writes marks into the rows while m_musicTable must stay
    // unmarked for the next load. Each row has its own allocation, so pointers to it survive the
    // vector's growth.
    for (const KxRow& row : m_musicTable) {
        m_kx.rows.push_back(std::make_unique<KxRow>(row));
    }
}

// The outer loop runs over the records, so the available lists follow the server's order, not the
// file's. A song without a record ends up in no derived list.
void CSongListMgr::ApplyModeRecords() {
    for (size_t m = 0; m < m_modes.size(); ++m) {
        const SongMode mode  = static_cast<SongMode>(m);
        SongModeLists& lists = m_modes[m];
        for (const SongConfigRecord& record : lists.config) {
            for (const std::unique_ptr<SongRecord>& owned : lists.songs) {
                SongRecord* const song = owned.get();
                // No break follows a match, so all songs sharing the id are handled. A negative id
                // or one of 10000 and above matches nothing, since the remainder is at most 9999.
                if (song->GetNumber() % kSongIdModulus != static_cast<uint32_t>(record.id)) {
                    continue;
                }
                if (record.withdrawn != 0) {
                    // Normal and MoveUp list their withdrawn songs; in the other modes such a song
                    // stays owned but appears in no derived list.
                    if (mode == SongMode::Normal) {
                        song->SetNumber(static_cast<uint32_t>(record.id));
                        AddBySplit(song, lists.withdrawn, lists.withdrawnKeyboard,
                                   lists.withdrawnMat);
                    } else if (mode == SongMode::MoveUp) {
                        lists.withdrawn.push_back(song);
                    }
                    continue;
                }
                // The number is cut down to the bare id, 10345 to 345; lookups still work because
                // 345 mod 10000 is 345.
                song->SetNumber(static_cast<uint32_t>(record.id));
                // The server's marks replace those that came with the song file.
                song->SetMarks(record.isNew, record.hot, record.recommended, record.classic);
                if (mode == SongMode::Normal || mode == SongMode::SixKey) {
                    AddBySplit(song, lists.available, lists.availableKeyboard, lists.availableMat);
                } else {
                    lists.available.push_back(song);
                }
            }
        }
    }
    for (const SongConfigRecord& record : m_kx.config) {
        for (const std::unique_ptr<KxRow>& row : m_kx.rows) {
            if (row->GetId() == record.id && record.withdrawn == 0) {
                // The offsets are those that IsNew, IsHot and IsRecommended read. The explicit
                // int32_t is needed: with the record's own uint8_t, Set would write one byte of
                // the four.
                row->Set<int32_t>(1636, record.isNew);
                row->Set<int32_t>(1648, record.hot);
                row->Set<int32_t>(1652, record.recommended);
                m_kx.available.push_back(row.get());
            }
        }
    }
    for (const auto& [scene, random] : m_scenePairs) {
        (random == 0 ? m_scenes : m_randomScenes).push_back(scene);
    }
}

// Only appends, so the lists must be empty beforehand. A song with several marks goes into several
// lists.
void CSongListMgr::BuildMarkLists() {
    for (size_t m = 0; m < m_modes.size(); ++m) {
        SongModeLists& lists = m_modes[m];
        const bool split = static_cast<SongMode>(m) == SongMode::Normal ||
                           static_cast<SongMode>(m) == SongMode::SixKey;
        for (SongRecord* song : lists.available) {
            const bool kb = song->IsKeyboard();
            // Each row pairs a mark with its targets in the fixed order full, keyboard, mat, which
            // the indexes below rely on.
            const std::pair<uint8_t, std::array<SongList*, 3>> marks[] = {
                {song->IsNew(), {&lists.newSongs, &lists.newKeyboard, &lists.newMat}},
                {song->IsHot(), {&lists.hot, &lists.hotKeyboard, &lists.hotMat}},
                {song->IsRecommended(),
                 {&lists.recommended, &lists.recommendedKeyboard, &lists.recommendedMat}},
                {song->IsClassic(), {&lists.classic, &lists.classicKeyboard, &lists.classicMat}},
            };
            for (const auto& [set, targets] : marks) {
                if (set != 0) {
                    targets[0]->push_back(song);
                    if (split) {
                        (kb ? targets[1] : targets[2])->push_back(song);
                    }
                }
            }
        }
    }
    for (KxRow* row : m_kx.available) {
        const float bpm    = row->GetBpm();
        // Both 110 and 140 fall into the middle bracket. GetKxRowIndex repeats these limits and
        // must change with them, or it would search the wrong list.
        const int   bucket = bpm < 110 ? 0 : bpm <= 140 ? 1 : 2;
        // Rows go by tempo bracket, columns by mark in the same order as `set` below.
        KxList* const marks[3][3] = {
            {&m_kx.slowNew, &m_kx.slowHot, &m_kx.slowRecommended},
            {&m_kx.mediumNew, &m_kx.mediumHot, &m_kx.mediumRecommended},
            {&m_kx.fastNew, &m_kx.fastHot, &m_kx.fastRecommended},
        };
        const int32_t set[3] = {row->IsNew(), row->IsHot(), row->IsRecommended()};
        for (int i = 0; i < 3; ++i) {
            if (set[i] != 0) {
                marks[bucket][i]->push_back(row);
            }
        }
        KxList* const brackets[3] = {&m_kx.slow, &m_kx.medium, &m_kx.fast};
        brackets[bucket]->push_back(row);
        // A second, finer split, independent of the brackets: a row at 120 goes into medium and
        // byBpm[1], one at 160 into fast and byBpm[3].
        const size_t band = bpm < 100 ? 0 : bpm <= 120 ? 1 : bpm <= 140 ? 2 : bpm <= 160 ? 3 : 4;
        m_kx.byBpm[band].push_back(row);
    }
}

// The position within the row's own tempo bracket, not among all available rows. Rows are compared
// by address, so a copy of a row gives -1, as does a withdrawn one.
int CSongListMgr::GetKxRowIndex(const KxRow* row) const {
    if (row == nullptr) {
        return -1;
    }
    const float   bpm  = row->GetBpm();
    const KxList& list = bpm < 110 ? m_kx.slow : bpm <= 140 ? m_kx.medium : m_kx.fast;
    const auto    it   = std::find(list.begin(), list.end(), row);
    return it != list.end() ? static_cast<int>(it - list.begin()) : -1;
}

// --- messages -----------------------------------------------------------------------------------

void CSongListMgr::SendConfigRequest(int32_t sendFlag) const {
    CMsg msg(MSG_SERVER_CONFIG_REQUEST);
    msg << std::string(m_tag);
    // Until a configuration has been kept, the version sent is -1.
    msg.WriteData(&m_version, 4);
    GameSend(msg, sendFlag);
}

void CSongListMgr::OnConfigChunk(CMsg& msg) {
    if (m_configDownload.OnChunk(msg, true, "server configuration") !=
        CChunkAssembler::Result::Whole) {
        return;
    }
    // Taking the bytes also readies the assembler for another download, whatever becomes of this
    // one.
    const std::vector<uint8_t> bytes = m_configDownload.Take();
    // A download that is not a whole configuration would empty every song list: the one
    // stored before stays.
    const std::optional<std::vector<uint8_t>> body = DecipherConfig(bytes);
    if (!body || !ParseConfigBody(*body, ConfigUse::Check)) {
        MRV_LOG_WARNING("server configuration of %zu bytes refused; the stored one is kept",
                        bytes.size());
        return;
    }
    std::string error;
    // Stores the bytes as they arrived, header included and still enciphered, so the loader
    // deciphers them again.
    if (!WriteFileAtomic(ConfigPath(),
                         std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                         &error)) {
        MRV_LOG_ERROR("server configuration not stored: %s", error.c_str());
    }
    // Clear has to come first, or LoadServerConfig would see the old lists and return at once.
    // SongRecord and KxRow pointers taken earlier are invalid from here on.
    Clear();
    LoadServerConfig();
}

void CSongListMgr::RequestJudgeScript() const {
    if (!m_scriptReceived) {
        GameSend(CMsg(MSG_JUDGE_SCRIPT_REQUEST), 0);
    }
}

void CSongListMgr::OnJudgeScriptChunk(CMsg& msg) {
    // Unlike the configuration, a chunk with flag 0 is taken as data here. An earlier script stays
    // in use until a new one is whole.
    if (m_scriptDownload.OnChunk(msg, false, "judge script") == CChunkAssembler::Result::Whole) {
        m_script         = m_scriptDownload.Take();
        m_scriptReceived = true;
    }
}

// --- lookups ------------------------------------------------------------------------------------

std::optional<std::vector<std::unique_ptr<SongRecord>>> ReadSongList(std::span<const uint8_t> bytes) {
    uint16_t count = 0;
    if (bytes.size() < 2) {
        MRV_LOG_WARNING("song list: %zu bytes, no count", bytes.size());
        return std::nullopt;
    }
    std::memcpy(&count, bytes.data(), 2);
    // The two count bytes are known to be there, so the subtraction cannot wrap. Two records need
    // 2 x 756 + 2 = 1514 bytes; further bytes after them are ignored.
    if (static_cast<size_t>(count) * SONG_RECORD_BYTES > bytes.size() - 2) {
        MRV_LOG_WARNING("song list: %u records promise %zu bytes, the file has %zu", count,
                        count * SONG_RECORD_BYTES + 2, bytes.size());
        return std::nullopt;
    }
    std::vector<std::unique_ptr<SongRecord>> songs;
    songs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Each song gets its own allocation, so the pointers in the derived lists stay good when
        // the owning vector is moved.
        auto song = std::make_unique<SongRecord>();
        std::memcpy(song->bytes, bytes.data() + 2 + i * SONG_RECORD_BYTES, SONG_RECORD_BYTES);
        songs.push_back(std::move(song));
    }
    return songs;
}

// Returns the first match in list order. The id must be 0 to 9999; any other finds nothing.
SongRecord* FindSongById(int id, const SongList& songs) {
    for (SongRecord* song : songs) {
        if (song->GetNumber() % kSongIdModulus == static_cast<uint32_t>(id)) {
            return song;
        }
    }
    return nullptr;
}

// The input kind tells apart songs that share an id, such as a keyboard chart and a mat one.
SongRecord* FindSongByIdAndFlag(int id, const SongList& songs, int inputKind) {
    for (SongRecord* song : songs) {
        if (song->GetNumber() % kSongIdModulus == static_cast<uint32_t>(id) &&
            song->GetInputKind() == inputKind) {
            return song;
        }
    }
    return nullptr;
}

// KX ids are compared whole, without the modulus used for songs.
KxRow* FindSongByKey(int id, const KxList& rows) {
    for (KxRow* row : rows) {
        if (row->GetId() == id) {
            return row;
        }
    }
    return nullptr;
}

// Looks for this very record by address, not for one with an equal id; -1 when it is absent or
// null is passed and not listed.
int IndexOfSong(const SongRecord* song, const SongList& songs) {
    const auto it = std::find(songs.begin(), songs.end(), song);
    return it != songs.end() ? static_cast<int>(it - songs.begin()) : -1;
}
