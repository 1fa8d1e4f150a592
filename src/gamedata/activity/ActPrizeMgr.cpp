/*
 * Keeps a list of activities and prizes in memory, mirrors it in a cache file of fixed-width
 * records and takes updates from server messages. The cached header goes out in the request; a
 * reply in chunks is assembled, parsed, stored byte for byte and then put in place of the list.
 * Loading from disk and receiving share one parser, which bounds each count by the bytes left
 * before it reserves or reads. Parser and writer must go through the fields in the same order, as
 * the format has no tags. The awards of a song are a separate list that loading and receiving
 * leave alone.
 */
#include "gamedata/activity/ActPrizeMgr.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

// --- the awards of a song ------------------------------------------------------------------------

bool ActPendingList::AddPending(const ActPendingAward& award) {
    // With 64 awards waiting, the next one is refused and the held ones stay as they are.
    if (pending.size() >= ACT_PRIZE_PENDING_MAX) {
        return false;
    }
    pending.push_back(award);
    return true;
}

// Keys 2, 3, 5 leave [2], then [2, 3], then [2, 5]; a following 4 leaves [4]. From an empty list,
// 1 and then 3 leave [1], then [3].
void ActPendingList::AddPendingPair(const ActPendingAward& award) {
    // A negative odd key has a remainder of -1, not 1, so the comparison with 0 is what tells even
    // from odd for both signs.
    if (award.key % 2 == 0) {
        pending.assign(1, award);
    } else if (award.key < 0 || pending.size() > 2) {
        // More than two can be waiting because AddPending fills the same vector.
        return;
    } else if (pending.empty() || (pending.size() == 1 && pending[0].key % 2 == 0)) {
        pending.push_back(award);
    } else {
        pending.back() = award;
    }
}

// --- the cache file ------------------------------------------------------------------------------

namespace {

// Walks the bytes with one cursor and checks nothing itself. Callers must compare Left() with what
// they are about to take: a read past the end is out of bounds, and Left() would then wrap round
// to a huge number.
class CFileReader {
public:
    explicit CFileReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_pos; }
    template <class T>
    T Get() {
        // Copied with memcpy because the fields are not aligned: the one-byte flags put later ints
        // at odd offsets. The bytes are taken in the machine's own order, which fits the file on a
        // little-endian machine.
        T v{};
        std::memcpy(&v, m_bytes.data() + m_pos, sizeof v);
        m_pos += sizeof v;
        return v;
    }
    // A fixed text field: up to its first zero, cut on a whole character.
    std::string Text(size_t size) {
        const char* const begin = reinterpret_cast<const char*>(m_bytes.data() + m_pos);
        // The cursor passes the full field however short its text is, so the next field starts at
        // its fixed offset.
        m_pos += size;
        const std::string_view text(begin, strnlen(begin, size));
        return std::string(text.substr(0, GbkCutPos(text, text.size())));
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t                   m_pos = 0;
};

class CFileWriter {
public:
    // A value takes as many bytes in the file as its type has, so changing a member's type in
    // ActInfo or ActPrize changes the layout. Vector sizes are cast to uint32_t before they come
    // here for the same reason.
    template <class T>
    void Put(T v) {
        const auto* const p = reinterpret_cast<const uint8_t*>(&v);
        m_bytes.insert(m_bytes.end(), p, p + sizeof v);
    }
    void Text(const std::string& text, size_t size) {
        // Keeping at most size - 1 bytes leaves room for a closing zero: a 3-byte text in a
        // 10-byte field is followed by 7 zeros. The size must be at least 1, or the subtraction
        // wraps round.
        const size_t keep = GbkCutPos(text, size - 1);
        m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<ptrdiff_t>(keep));
        m_bytes.insert(m_bytes.end(), size - keep, 0);
    }
    // Moves the buffer out, so this has to be the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

std::optional<ActPrizeData> ReadActPrizeFile(std::span<const uint8_t> bytes) {
    CFileReader in(bytes);
    if (in.Left() < ACT_FILE_TOP_BYTES) {
        MRV_LOG_WARNING("activity prize file: %zu bytes, the header alone takes %zu", bytes.size(),
                        ACT_FILE_TOP_BYTES);
        return std::nullopt;
    }
    ActPrizeData data;
    data.header          = in.Text(ACT_FILE_HEADER_BYTES);
    // The header is the C string of its field, as the writer keeps it and 2088 sends it back: a
    // field without its terminator keeps what fits before one.
    if (data.header.size() >= ACT_FILE_HEADER_BYTES) {
        data.header.resize(GbkCutPos(data.header, ACT_FILE_HEADER_BYTES - 1));
    }
    const uint32_t count = in.Get<uint32_t>();
    // Every activity takes its record at least: a count past that is a cut or forged file.
    if (count > in.Left() / ACT_RECORD_BYTES) {
        MRV_LOG_WARNING(
            "activity prize file: %u activities promised, %zu bytes left hold at most "
            "%zu",
            count, in.Left(), in.Left() / ACT_RECORD_BYTES);
        return std::nullopt;
    }
    data.activities.reserve(count);
    for (uint32_t a = 0; a < count; ++a) {
        // The first bound ignores prizes, so each activity is checked again. With 1290 bytes left,
        // a count of 2 passes; if the first activity has one prize without pairs, 1290 - 645 - 45
        // leaves 600, too few for the second.
        if (in.Left() < ACT_RECORD_BYTES) {
            MRV_LOG_WARNING("activity prize file: activity %u of %u is cut (%zu of %zu bytes)", a,
                            count, in.Left(), ACT_RECORD_BYTES);
            return std::nullopt;
        }
        ActInfo info;
        // The reads down to the text add up to ACT_RECORD_BYTES, so the one check above covers
        // them: 12 for three ints, 66 for name and dates, 17 for the numbers and the flag, 550 for
        // the text.
        info.id               = in.Get<int32_t>();
        info.spare            = in.Get<int32_t>();
        const uint32_t prizes = in.Get<uint32_t>();
        info.name             = in.Text(ACT_NAME_BYTES);
        info.startDate        = in.Text(ACT_DATE_BYTES);
        info.endDate          = in.Text(ACT_DATE_BYTES);
        info.minLevel         = in.Get<int32_t>();
        info.kind             = in.Get<int32_t>();
        info.flag             = in.Get<uint8_t>();
        info.startHour        = in.Get<int32_t>();
        info.endHour          = in.Get<int32_t>();
        info.text             = in.Text(ACT_TEXT_BYTES);
        // This bound takes prizes as having no pairs: 100 bytes left allow 2. Pairs use up room as
        // well, hence the second check inside the loop.
        if (prizes > in.Left() / ACT_PRIZE_RECORD_BYTES) {
            MRV_LOG_WARNING("activity prize file: activity %u promises %u prizes, %zu bytes left",
                            a, prizes, in.Left());
            return std::nullopt;
        }
        info.prizes.reserve(prizes);
        for (uint32_t p = 0; p < prizes; ++p) {
            if (in.Left() < ACT_PRIZE_RECORD_BYTES) {
                MRV_LOG_WARNING("activity prize file: prize %u of activity %u is cut", p, a);
                return std::nullopt;
            }
            ActPrize       prize;
            // Eleven ints and the flag byte make up the 45 bytes. The file gives the female values
            // ahead of the male ones, the reverse of the struct.
            const uint32_t pairs = in.Get<uint32_t>();
            prize.amount         = in.Get<int32_t>();
            prize.femaleItem     = in.Get<int32_t>();
            prize.femaleValue2   = in.Get<int32_t>();
            prize.femaleValue3   = in.Get<int32_t>();
            prize.maleItem       = in.Get<int32_t>();
            prize.maleValue2     = in.Get<int32_t>();
            prize.maleValue3     = in.Get<int32_t>();
            prize.kind1Amount    = in.Get<int32_t>();
            prize.spare          = in.Get<int32_t>();
            prize.kind2Amount    = in.Get<int32_t>();
            prize.flag           = in.Get<uint8_t>();
            // A pair has a fixed 8 bytes, so this check covers the whole loop below: 20 bytes left
            // allow 2 pairs.
            if (pairs > in.Left() / 8) {
                MRV_LOG_WARNING(
                    "activity prize file: prize %u of activity %u promises %u pairs, "
                    "%zu bytes left",
                    p, a, pairs, in.Left());
                return std::nullopt;
            }
            prize.pairFirsts.reserve(pairs);
            prize.pairSeconds.reserve(pairs);
            for (uint32_t k = 0; k < pairs; ++k) {
                prize.pairFirsts.push_back(in.Get<uint32_t>());
                prize.pairSeconds.push_back(in.Get<uint32_t>());
            }
            info.prizes.push_back(std::move(prize));
        }
        data.activities.push_back(std::move(info));
    }
    // Bytes left over after the last activity do not make the file fail.
    return data;
}

std::vector<uint8_t> WriteActPrizeFile(const ActPrizeData& data) {
    CFileWriter out;
    out.Text(data.header, ACT_FILE_HEADER_BYTES);
    out.Put(static_cast<uint32_t>(data.activities.size()));
    for (const ActInfo& info : data.activities) {
        out.Put(info.id);
        out.Put(info.spare);
        out.Put(static_cast<uint32_t>(info.prizes.size()));
        out.Text(info.name, ACT_NAME_BYTES);
        out.Text(info.startDate, ACT_DATE_BYTES);
        out.Text(info.endDate, ACT_DATE_BYTES);
        out.Put(info.minLevel);
        out.Put(info.kind);
        out.Put(info.flag);
        out.Put(info.startHour);
        out.Put(info.endHour);
        out.Text(info.text, ACT_TEXT_BYTES);
        for (const ActPrize& prize : info.prizes) {
            // The two vectors are filled separately and may differ in length. The count written
            // must match the pairs that follow, or a reader would start the next record in the
            // wrong place; 3 firsts and 2 seconds give 2 pairs.
            const size_t pairs = std::min(prize.pairFirsts.size(), prize.pairSeconds.size());
            out.Put(static_cast<uint32_t>(pairs));
            out.Put(prize.amount);
            out.Put(prize.femaleItem);
            out.Put(prize.femaleValue2);
            out.Put(prize.femaleValue3);
            out.Put(prize.maleItem);
            out.Put(prize.maleValue2);
            out.Put(prize.maleValue3);
            out.Put(prize.kind1Amount);
            out.Put(prize.spare);
            out.Put(prize.kind2Amount);
            out.Put(prize.flag);
            for (size_t k = 0; k < pairs; ++k) {
                out.Put(prize.pairFirsts[k]);
                out.Put(prize.pairSeconds[k]);
            }
        }
    }
    return out.Take();
}

// --- the manager ---------------------------------------------------------------------------------

CActPrizeMgr::CActPrizeMgr() {
    g_pActPrizeMgr = this;
}

CActPrizeMgr::~CActPrizeMgr() {
    // Leaves the pointer alone when another manager has registered since.
    if (g_pActPrizeMgr == this) {
        g_pActPrizeMgr = nullptr;
    }
}

std::filesystem::path CActPrizeMgr::GetFilePath() const {
    // Worked out on each call, so a folder set later also decides where ReceiveFileChunk stores
    // the file.
    return (m_cacheDir.empty() ? UserDirPath(UserDir::Cache) : m_cacheDir) / FILE_NAME;
}

bool CActPrizeMgr::LoadFile(const std::filesystem::path& path) {
    // Cleared before the file is opened, so both early returns below leave the empty state.
    m_data = {};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        MRV_LOG_INFO("no activity prize file yet; the server sends the list");
        return false;
    }
    const std::vector<uint8_t>  bytes{std::istreambuf_iterator<char>(file), {}};
    std::optional<ActPrizeData> data = ReadActPrizeFile(bytes);
    if (!data) {
        MRV_LOG_WARNING("activity prize file refused; the server is asked for the list again");
        return false;
    }
    m_data = std::move(*data);
    return true;
}

void CActPrizeMgr::ReceiveFileChunk(CMsg& msg) {
    int32_t flag = 0;
    msg.ReadData(&flag, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("activity prize file: a chunk without its flag; ignored");
        return;
    }
    if (flag == 0 || flag == -1) {
        return;  // the cached list is current
    }
    msg.Clear();
    // A transfer that is still under way or has failed ends here, with list and file untouched.
    if (m_download.OnChunk(msg, true, "activity prize file") != CChunkAssembler::Result::Whole) {
        return;
    }
    const std::vector<uint8_t>  bytes = m_download.Take();
    // Parsed before anything is stored, so bytes that do not parse reach neither the file nor
    // m_data.
    std::optional<ActPrizeData> data  = ReadActPrizeFile(bytes);
    if (!data) {
        MRV_LOG_WARNING("activity prize file of %zu bytes refused; the stored one is kept",
                        bytes.size());
        return;
    }
    std::string error;
    if (!WriteFileAtomic(
            GetFilePath(),
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error)) {
        // The list still serves this session; the next one asks for it again.
        MRV_LOG_ERROR("activity prize file not stored: %s", error.c_str());
    }
    // Header and activities change together, so the next request names the version just received.
    // Pointers handed out by GetActivity and GetPrize for the old list are no longer valid.
    m_data = std::move(*data);
}

void CActPrizeMgr::OnMsg(CMsg& msg) {
    if (msg.GetID() == MSG_ACT_PLAY_COUNT) {
        OnPlayCountAck(msg);
    }
    // 2091 and 2093 belong to the activity dialog.
}

void CActPrizeMgr::OnPlayCountAck(CMsg& msg) {
    uint8_t present = 0;
    MsgReadByte(msg, present);
    uint8_t count[4] = {};
    // The four count bytes are read only after a non-zero first byte. Without them, or when the
    // message is short, the held count stays.
    if (present != 0) {
        msg.ReadData(count, sizeof count);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("play count (%u) is short; the count is kept", msg.GetID());
        return;
    }
    if (present != 0) {
        // The low byte comes first: 2C 01 00 00 gives 44 + 1 * 256 = 300. This is the one slot
        // written here; the others keep their 0.
        m_playCounts[2] = static_cast<int32_t>(uint32_t(count[0]) | uint32_t(count[1]) << 8 |
                                               uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24);
    }
}

CMsg MakeActPrizeRequest() {
    CMsg msg(MSG_ACT_PRIZE_REQUEST);
    // A missing manager is allowed for, so the request can be made before one exists.
    msg << (g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetHeader() : std::string());
    return msg;
}

// The pointer reaches into the current list and lasts until LoadFile or ReceiveFileChunk replaces
// it.
const ActInfo* CActPrizeMgr::GetActivity(int32_t index) const {
    return index >= 0 && index < GetActivityCount() ? &m_data.activities[size_t(index)] : nullptr;
}

// A 0 stands both for an activity without prizes and for an index outside the list.
int32_t CActPrizeMgr::GetPrizeCount(int32_t activity) const {
    const ActInfo* const info = GetActivity(activity);
    return info != nullptr ? static_cast<int32_t>(info->prizes.size()) : 0;
}

const ActPrize* CActPrizeMgr::GetPrize(int32_t activity, int32_t prize) const {
    const ActInfo* const info = GetActivity(activity);
    // The null test has to come first, since GetActivity gives null for a bad activity index and
    // the size is read through that pointer.
    return info != nullptr && prize >= 0 && prize < static_cast<int32_t>(info->prizes.size())
               ? &info->prizes[size_t(prize)]
               : nullptr;
}
