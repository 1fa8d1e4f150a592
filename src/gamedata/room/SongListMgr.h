#pragma once

// The songs that can be played and the configuration the server hands out: which songs of each
// play mode are on offer, withdrawn, new, hot, recommended or classic, the scene lists and the
// judge script. The catalogue ships as one list file per mode ("Songlist.dat"; the KX mode takes
// the music table's rows); the configuration arrives in chunks (2072), is kept enciphered in
// the cache folder as "serverconfig.dat" and deciphered with DES each time it loads.
//
// Every derived list points into the owning list of its mode; Clear ends them all.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class CMsg;

constexpr size_t SONG_RECORD_BYTES = 756;
constexpr size_t KX_ROW_BYTES      = 1664;

// A record kept as the bytes it came in, with typed access at fixed offsets. A field past the
// record's end reads as zero or empty.
template <size_t N>
struct RawRecord {
    uint8_t bytes[N] = {};

    template <class T>
    T Get(size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T v{};
        if (offset <= N && N - offset >= sizeof v) {
            std::memcpy(&v, bytes + offset, sizeof v);
        }
        return v;
    }
    // A text field of `size` bytes that may fill it without a terminator.
    std::string_view GetText(size_t offset, size_t size) const {
        if (offset >= N) {
            return {};
        }
        const char* const begin = reinterpret_cast<const char*>(bytes + offset);
        const size_t      most  = size < N - offset ? size : N - offset;
        const void* const zero  = std::memchr(begin, 0, most);
        return {begin, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - begin)
                                       : most};
    }
    template <class T>
    void Set(size_t offset, T v) {
        std::memcpy(bytes + offset, &v, sizeof v);
    }
};

// One song of a list file, held as its bytes; the play screens read the rest.
struct SongRecord : RawRecord<SONG_RECORD_BYTES> {

    uint32_t GetNumber() const { return Get<uint32_t>(456); }
    void     SetNumber(uint32_t n) { Set<uint32_t>(456, n); }
    int32_t  GetInputKind() const { return Get<int32_t>(452); }  // 1 keyboard chart
    bool     IsKeyboard() const { return GetInputKind() == 1; }
    float    GetBpm() const { return Get<float>(472); }
    uint16_t GetLevel(size_t difficulty) const { return difficulty < 3 ? Get<uint16_t>(476 + 2 * difficulty) : 0; }
    int32_t  GetSeconds(size_t difficulty) const { return difficulty < 3 ? Get<int32_t>(728 + 4 * difficulty) : 0; }
    uint8_t  IsNew() const { return bytes[196]; }
    uint8_t  IsHot() const { return bytes[197]; }
    uint8_t  IsRecommended() const { return bytes[198]; }
    uint8_t  IsClassic() const { return bytes[451]; }
    void     SetMarks(uint8_t isNew, uint8_t hot, uint8_t recommended, uint8_t classic) {
        bytes[196] = isNew;
        bytes[197] = hot;
        bytes[198] = recommended;
        bytes[451] = classic;
    }
    std::string GetMusicName() const { return Text(0, 32); }
    std::string GetTitle() const { return Text(564, 164); }
    std::string GetIconName() const { return Text(64, 132); }
    std::string GetLabelName() const { return Text(208, 64); }
    std::string GetProducer() const { return Text(272, 64); }
    // The song's dance sequence in the dance pack ("breaking_N_1.dps").
    std::string GetDanceName() const { return Text(336, 64); }
    // The music file name with its last four characters replaced by ".ogg"; "" for a name too
    // short to carry an extension.
    std::string GetPreviewName() const;
    // Per difficulty 0..2; 0 for any other.
    uint16_t GetLevel(int difficulty) const { return InRange(difficulty) ? Get<uint16_t>(476 + 2 * difficulty) : 0; }
    uint32_t GetNoteCount(int difficulty) const { return InRange(difficulty) ? Get<uint32_t>(460 + 4 * difficulty) : 0; }
    uint32_t GetLength(int difficulty) const { return InRange(difficulty) ? Get<uint32_t>(728 + 4 * difficulty) : 0; }

private:
    static bool InRange(int difficulty) { return difficulty >= 0 && difficulty < 3; }
    std::string Text(size_t offset, size_t size) const;
};

// A copy of one music table row (the KX mode).
struct KxRow : RawRecord<KX_ROW_BYTES> {
    int32_t GetId() const { return Get<int32_t>(4); }  // the music number
    float   GetBpm() const { return Get<float>(1216); }
    // The base name of the song's beat-battle music under "KXMusic\".
    std::string_view GetMusicFileName() const { return GetText(808, 400); }
    int32_t GetFirstBar() const { return Get<int32_t>(1208); }
    float   GetBarOffset() const { return Get<float>(1220); }
    int32_t GetLastBar() const { return Get<int32_t>(1644); }
    int32_t IsNew() const { return Get<int32_t>(1636); }
    int32_t IsHot() const { return Get<int32_t>(1648); }
    int32_t IsRecommended() const { return Get<int32_t>(1652); }
};

struct SongConfigRecord {
    int32_t id          = 0;  // song id (KX: row id)
    uint8_t isNew       = 0;
    uint8_t hot         = 0;
    uint8_t recommended = 0;
    uint8_t withdrawn   = 0;  // nonzero: not on offer
    uint8_t classic     = 0;
    uint8_t unused[3]   = {};
};
static_assert(sizeof(SongConfigRecord) == 12);

enum class SongMode : int { Normal, Kx, MoveUp, Drum, SixKey, Nuvo, NewLean, Count };

using SongList = std::vector<SongRecord*>;
using KxList   = std::vector<KxRow*>;

// The lists of one list-file mode; each mode fills the ones its rules name.
struct SongModeLists {
    std::vector<SongConfigRecord>            config;
    std::vector<std::unique_ptr<SongRecord>> songs;  // owned, file order
    SongList available, withdrawn;
    SongList availableKeyboard, availableMat, withdrawnKeyboard, withdrawnMat;
    SongList newSongs, hot, recommended, classic;
    SongList newKeyboard, hotKeyboard, recommendedKeyboard, classicKeyboard;
    SongList newMat, hotMat, recommendedMat, classicMat;
};

// The KX rows by tempo: below 110 slow, up to 140 medium, above fast.
struct KxLists {
    std::vector<SongConfigRecord>       config;
    std::vector<std::unique_ptr<KxRow>> rows;  // owned copies of the music table
    KxList available;
    KxList slow, medium, fast;
    KxList slowNew, slowHot, slowRecommended;
    KxList mediumNew, mediumHot, mediumRecommended;
    KxList fastNew, fastHot, fastRecommended;
    std::array<KxList, 5> byBpm;  // <100, <=120, <=140, <=160, >160
};

// A download that comes in chunks. The first chunk announces the total; a chunk past it, a total
// over the cap or a last chunk that leaves it short drops the download.
class CChunkAssembler {
public:
    explicit CChunkAssembler(size_t cap) : m_cap(cap) {}

    enum class Result { Partial, Whole, Dropped, Ignored };
    // Reads one chunk message (int32 flag; first only: int32 total; int32 size, bytes).
    // ignoreFlagZero: a flag of 0 changes nothing.
    Result OnChunk(CMsg& msg, bool ignoreFlagZero, const char* what);

    bool                        IsActive() const { return m_active; }
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    std::vector<uint8_t>        Take();
    void                        Reset();

private:
    size_t               m_cap;
    bool                 m_active   = false;
    size_t               m_total    = 0;
    std::vector<uint8_t> m_bytes;
};

class CSongListMgr;
inline CSongListMgr* g_pSongListMgr = nullptr;

class CSongListMgr {
public:
    static constexpr const char* CONFIG_TAG        = "ServerConfig0073";
    static constexpr size_t      CONFIG_TAG_BYTES  = 16;
    static constexpr size_t      MAX_CONFIG_BYTES  = 4 * 1024 * 1024;
    static constexpr size_t      MAX_SCRIPT_BYTES  = 1024 * 1024;
    static constexpr const char* CONFIG_FILE       = "serverconfig.dat";
    // The setting that holds the configuration's DES key (16 hexadecimal digits), shared with
    // the test server; the value it stands for when unset.
    static constexpr const char* KEY_SETTING       = "server_config_key";
    static constexpr const char* DEFAULT_KEY_HEX   = "4d72765366673733";

    CSongListMgr();
    ~CSongListMgr();
    CSongListMgr(const CSongListMgr&)            = delete;
    CSongListMgr& operator=(const CSongListMgr&) = delete;

    // Where the files are; the root sets them, tests point them at their own folders.
    void SetConfigKey(std::span<const uint8_t> key);  // 8 or 16 bytes
    bool SetConfigKeyHex(std::string_view hex);      // false (logged, key kept) when not 16 or 32 digits
    void SetCacheDir(std::filesystem::path dir) { m_cacheDir = std::move(dir); }
    void SetMusicTable(std::vector<KxRow> rows) { m_musicTable = std::move(rows); }

    void Init() { LoadServerConfig(); }
    bool LoadServerConfig();  // false when nothing loaded (logged)
    void Clear();
    // Parses a deciphered body; false (nothing kept) when it is not a whole configuration.
    bool LoadConfigBody(std::span<const uint8_t> body);

    void SendConfigRequest(int32_t sendFlag = 0) const;  // 2071
    void OnConfigChunk(CMsg& msg);   // 2072
    void RequestJudgeScript() const;  // 2102, only while no script was received
    void OnJudgeScriptChunk(CMsg& msg);  // 2103
    bool HasJudgeScript() const { return m_scriptReceived; }
    const std::vector<uint8_t>& GetJudgeScript() const { return m_script; }

    const char*          GetTag() const { return m_tag; }
    int32_t              GetVersion() const { return m_version; }
    bool                 GetFlag(size_t i) const { return i < m_flags.size() && m_flags[i]; }
    const SongModeLists& GetMode(SongMode mode) const { return m_modes[static_cast<size_t>(mode)]; }
    const KxLists&       GetKx() const { return m_kx; }
    const std::vector<int32_t>& GetScenes() const { return m_scenes; }
    const std::vector<int32_t>& GetRandomScenes() const { return m_randomScenes; }
    const std::vector<int32_t>& GetIntList(size_t i) const { return m_intLists.at(i); }
    int  GetKxRowIndex(const KxRow* row) const;

private:
    enum class ConfigUse { Check, Keep };
    // The body of a stored or downloaded file, deciphered; nothing (logged) when its size is
    // not a header and whole blocks.
    std::optional<std::vector<uint8_t>> DecipherConfig(std::span<const uint8_t> file) const;
    bool ParseConfigBody(std::span<const uint8_t> body, ConfigUse use);
    void LoadSongLists();
    void CopyKxRows();
    void ApplyModeRecords();
    void BuildMarkLists();
    std::filesystem::path ConfigPath() const;

    std::filesystem::path              m_cacheDir;
    std::vector<uint8_t>               m_key;
    CChunkAssembler                    m_configDownload{MAX_CONFIG_BYTES};
    CChunkAssembler                    m_scriptDownload{MAX_SCRIPT_BYTES};
    std::vector<uint8_t>               m_script;
    bool                               m_scriptReceived = false;
    char                               m_tag[CONFIG_TAG_BYTES + 1] = {};
    int32_t                            m_version = -1;
    std::array<bool, 20>               m_flags{};
    std::array<std::vector<int32_t>, 8> m_intLists;
    std::vector<std::pair<int32_t, int32_t>> m_scenePairs;
    std::vector<int32_t>               m_scenes;
    std::vector<int32_t>               m_randomScenes;
    std::array<SongModeLists, static_cast<size_t>(SongMode::Count)> m_modes;
    KxLists                            m_kx;
    std::vector<KxRow>                 m_musicTable;
};

// Reads a "Songlist.dat": a uint16 count and that many records; nullopt (logged) when the
// count passes the bytes.
std::optional<std::vector<std::unique_ptr<SongRecord>>> ReadSongList(std::span<const uint8_t> bytes);

SongRecord* FindSongById(int id, const SongList& songs);  // number mod 10000
SongRecord* FindSongByIdAndFlag(int id, const SongList& songs, int inputKind);
KxRow*      FindSongByKey(int id, const KxList& rows);
int         IndexOfSong(const SongRecord* song, const SongList& songs);
