/*
 * Keeps the monster book: a map from id to entry, filled through AddEntry and updated by the
 * server's list. OnMonsterList turns each value into a state and notes whether a monster has newly
 * appeared; ShowNewMonsterNotice later uses up that note. The monster infos also make the counters
 * for a hunt, either from a plain number or scaled by a song's note count.
 */
#include "gamedata/activity/MonsterBook.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Ids are positions plus one, so the order must stay in step with the server's list, whose first
// value belongs to id 1.
constexpr MonsterTableEntry kMonsterRows[CMonsterBook::MONSTERS] = {
    {"矮脚驼", 1000145, 1.1f, 0},
    {"石头螃蟹", 1000146, 1.2f, 0},
    {"小猪", 1000147, 1.0f, 0},
    {"富贵草（红）", 1000148, 1.0f, 0},
    {"富贵草（金）", 1000149, 1.0f, 0},
    {"矮脚象", 1000150, 1.3f, 1},
    {"兔宝宝（女）", 1000151, 1.5f, 1},
    {"兔宝宝（男）", 1000152, 1.5f, 1},
    {"搜救犬", 1000153, 1.3f, 1},
    {"小胖猴", 1000154, 1.4f, 1},
    {"黑灵猫", 1000155, 1.5f, 1},
    {"小绵羊", 1000156, 1.3f, 1},
    {"长臂猴", 1000157, 1.3f, 1},
    {"小线人（绿）", 1000158, 1.3f, 1},
    {"小线人（褐）", 1000159, 1.3f, 1},
    {"迟钝变色龙（黄）", 1000160, 1.3f, 1},
    {"迟钝变色龙（红）", 1000161, 1.4f, 1},
    {"沙漠河马", 1000162, 1.3f, 2},
    {"番薯忍着（红）", 1000163, 1.4f, 2},
    {"番薯忍着（青）", 1000164, 1.4f, 2},
    {"核桃夹子小列兵（红）", 1000165, 1.5f, 2},
    {"核桃夹子小列兵（银）", 1000166, 1.6f, 2},
    {"机器大老板", 1000167, 1.6f, 2},
};

}  // namespace

const MonsterTableEntry* MonsterTableRow(uint16_t id) {
    // Id 0 must be refused before the subtraction, or the index would wrap.
    return id >= 1 && id <= CMonsterBook::MONSTERS ? &kMonsterRows[id - 1u] : nullptr;
}

// --- a monster --------------------------------------------------------------------------------

void CMonsterInfo::CopyName(char* out, size_t size) const {
    if (out == nullptr || size == 0) {
        return;
    }
    const size_t n = std::min(m_name.size(), size - 1);
    std::memcpy(out, m_name.data(), n);
    out[n] = '\0';
}

std::unique_ptr<IMonsterCounter> CMonsterInfo::MakeCounter(int32_t n) const {
    if (n <= 0) {
        return nullptr;
    }
    // The counter keeps a bare pointer to this monster, so the monster must outlive it.
    return std::make_unique<CMonsterCounter>(this, n);
}

std::unique_ptr<IMonsterCounter> CMonsterInfo::MakeSongCounter(int32_t songId, int32_t n) const {
    if (g_pSongListMgr == nullptr) {
        return nullptr;
    }
    // Only songs available in normal mode are searched; the overload below takes another list.
    return MakeSongCounter(songId, n, g_pSongListMgr->GetMode(SongMode::Normal).available);
}

std::unique_ptr<IMonsterCounter> CMonsterInfo::MakeSongCounter(int32_t songId, int32_t n,
                                                               const SongList& songs) const {
    const SongRecord* const song = FindSongById(songId, songs);
    if (song == nullptr) {
        return nullptr;
    }
    const double value = static_cast<double>(song->GetNoteCount(m_grade));
    // With factor 1.5, 405 notes at the monster's grade and n = 5 this is 3037.5 / 30 = 101.25, so
    // the counter starts at 101.
    const double count = static_cast<double>(m_factor) * value * n * (1.0 / 30.0);
    // Clamped first because converting a double outside the int32 range is undefined.
    const auto   whole = static_cast<int32_t>(std::clamp(count, -2147483648.0, 2147483647.0));
    return std::make_unique<CMonsterCounter>(this, whole);
}

std::unique_ptr<CAvatarInfo> CMonsterInfo::MakePetRecord() const {
    auto pet       = std::make_unique<CAvatarInfo>();
    pet->kind      = m_petKind;
    pet->isMonster = 1;
    pet->stage     = 1;
    // The pet model builder takes a levelled kind's figure by the level byte: at 0 a monster
    // would be built without its body.
    pet->level = pet->stage;
    return pet;
}

// --- the book ---------------------------------------------------------------------------------

const CMonsterInfo* CMonsterBook::GetMonsterInfo(uint16_t id) const {
    const CMonsterBookEntry* const entry = GetEntry(id);
    return entry != nullptr ? entry->GetInfo() : nullptr;
}

CMonsterBookEntry* CMonsterBook::GetEntry(uint16_t id) const {
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.get() : nullptr;
}

void CMonsterBook::AddEntry(uint16_t id, std::unique_ptr<CMonsterBookEntry> entry) {
    // An entry refused for a known id is destroyed on return, and the old one stays, so pointers
    // already handed out by GetEntry remain good.
    if (entry != nullptr && !m_entries.contains(id)) {
        m_entries.emplace(id, std::move(entry));
    }
}

void CMonsterBook::GetEntries(std::vector<CMonsterBookEntry*>& out, int start, int count) const {
    out.clear();
    const int total = GetCount();
    int       first = 0, n = total;
    if (start >= 0 && count >= 0) {
        // Of 23 entries, start 20 and count 10 give first 20 and n 3; start 30 gives first 23 and
        // n 0. The iterator therefore never passes the end.
        first = std::min(start, total);
        n     = std::min(count, total - first);
    }
    auto it = m_entries.begin();
    std::advance(it, first);
    for (int i = 0; i < n; ++i, ++it) {
        out.push_back(it->second.get());
    }
}

bool CMonsterBook::OnMonsterList(CMsg& msg) {
    std::array<int16_t, MONSTERS> values{};
    msg.ReadData(values.data(), sizeof values);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the monster list is short: ignored");
        return false;
    }
    bool revealed = false;
    for (uint16_t id = 1; id <= MONSTERS; ++id) {
        const int16_t            v     = values[id - 1u];
        CMonsterBookEntry* const entry = GetEntry(id);
        if (entry == nullptr) {
            continue;
        }
        // Below -1 the server says nothing of the state.
        if (v >= -1) {
            // -1 becomes unknown, 0 seen, and anything above 0 caught.
            entry->SetState(v == -1 ? 0 : v == 0 ? 1 : 2);
        }
        // Has to run before SetValue, as it compares the new value with the stored one: -1 to 0 is
        // a reveal, 0 to 5 is not.
        if (!revealed && entry->GetValue() < 0 && v > entry->GetValue()) {
            revealed = true;
        }
        entry->SetValue(v);
    }
    // Entries start at -1, so on the first list every monster already found would look new; that
    // list only sets the baseline.
    if (m_firstList) {
        m_firstList  = false;
        m_newMonster = false;
    } else {
        m_newMonster = revealed;
    }
    return false;
}

void CMonsterBook::ShowNewMonsterNotice() {
    if (!m_newMonster) {
        return;
    }
    // Cleared before the box is shown, so one reveal is announced once.
    m_newMonster = false;
    GameMessageBox(1, Gbk("您的怪兽大图鉴中有新的怪兽显示了，请赶快去查看一下吧！"));
}
