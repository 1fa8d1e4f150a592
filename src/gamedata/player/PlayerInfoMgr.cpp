#include "PlayerInfoMgr.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <utility>

#include "gamedata/house/HouseRoomData.h"
#include "gamedata/room/RoomData.h"

#include "gamedata/GameLinks.h"
#include "gamedata/ItemIds_local.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/HouseTaskTable.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr size_t  kSpeakerSlot  = 3;
constexpr size_t  kConsumeSlot  = 2;
// The consumables of use slot 2, in the order of the record's counters.
constexpr int32_t kConsumables[] = {100070, 100072, 100071, 100891};

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The index key: ASCII letters folded, the bytes of a double-byte character as they are, so two
// names share a key exactly when SameNickname holds.
std::string NicknameKey(std::string_view nickname) {
    std::string key(nickname);
    size_t      i = 0;
    while (i < key.size()) {
        if (GbkIsLeadByte(key[i])) {
            i = GbkNextPos(key, i);
            continue;
        }
        key[i] = FoldAscii(key[i]);
        ++i;
    }
    return key;
}

void UseOne(int32_t& count, UseSlot& slot) {
    --count;
    if (count <= 0) {
        slot = UseSlot{};
    }
}

}  // namespace

bool SameNickname(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    size_t i = 0;
    while (i < a.size()) {
        if (GbkIsLeadByte(a[i])) {
            // The whole character compares as it is, trail byte included.
            const size_t next = GbkNextPos(a, i);
            if (a.substr(i, next - i) != b.substr(i, next - i)) {
                return false;
            }
            i = next;
            continue;
        }
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        ++i;
    }
    return true;
}

std::string SameNicknameKey(std::string_view nickname) {
    return NicknameKey(nickname);
}

CPlayerInfoMgr::CPlayerInfoMgr() {
    g_pPlayerInfoMgr = this;
    m_createdAt      = ClockNowMs();
    ResetMissionSlots();
}

CPlayerInfoMgr::~CPlayerInfoMgr() {
    m_localPlayer = nullptr;
    m_byNickname.clear();
    m_knownPlayers.clear();
    if (g_pPlayerInfoMgr == this) {
        g_pPlayerInfoMgr = nullptr;
    }
}

// --- known players -----------------------------------------------------------------------------

CPlayerInfoMgr::Iterator CPlayerInfoMgr::FindNode(std::string_view nickname) {
    const auto it = m_byNickname.find(NicknameKey(nickname));
    return it != m_byNickname.end() ? it->second.node : m_knownPlayers.end();
}

CPlayerInfoMgr::Iterator CPlayerInfoMgr::AppendRecord(const CPlayerInfo& record) {
    if (m_knownPlayers.size() >= m_nextForgetSize) {
        ForgetOldStrangers();
    }
    if (m_arrivals.size() > 2 * m_byNickname.size() + 64) {
        // Names forgotten or removed leave stale arrivals behind; drop them now and then.
        std::erase_if(m_arrivals, [this](const std::pair<std::string, uint64_t>& a) {
            const auto it = m_byNickname.find(a.first);
            return it == m_byNickname.end() || it->second.arrival != a.second;
        });
    }
    m_knownPlayers.push_back(record);
    const Iterator added   = std::prev(m_knownPlayers.end());
    std::string    key     = NicknameKey(TextOf(added->nickname));
    const uint64_t arrival = m_nextArrival++;
    m_arrivals.emplace_back(key, arrival);
    m_byNickname.insert_or_assign(std::move(key), KnownEntry{added, arrival});
    return added;
}

void CPlayerInfoMgr::EraseRecord(Iterator node) {
    if (m_localPlayer == &*node) {
        m_localPlayer = nullptr;  // never left pointing at a destroyed record
    }
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->ForgetResident(&*node);
    }
    const std::string name(TextOf(node->nickname));
    m_badgeBook.erase(name);
    m_badgeOwnerKinds.erase(name);
    const std::string key = NicknameKey(name);
    m_friendKeys.erase(key);
    m_blacklistKeys.erase(key);
    m_byNickname.erase(key);
    m_knownPlayers.erase(node);
}

namespace {

// The name into `listed` unless it is full: false, logged once, past `limit`.
bool ListInto(std::unordered_set<std::string>& listed, std::string key, size_t limit,
              bool& limitLogged, const char* what) {
    if (listed.size() >= limit && listed.count(key) == 0) {
        if (!limitLogged) {
            MRV_LOG_WARNING(
                "the %s reach the limit of %zu, far beyond any real list; further "
                "names are not kept",
                what, limit);
            limitLogged = true;
        }
        return false;
    }
    listed.insert(std::move(key));
    return true;
}

}  // namespace

bool CPlayerInfoMgr::ListFriend(std::string_view nickname) {
    std::string key = NicknameKey(nickname);
    m_blacklistKeys.erase(key);
    return ListInto(m_friendKeys, std::move(key), FRIEND_LIMIT, m_friendLimitLogged, "friends");
}

bool CPlayerInfoMgr::ListBlacklisted(std::string_view nickname) {
    std::string key = NicknameKey(nickname);
    m_friendKeys.erase(key);
    return ListInto(m_blacklistKeys, std::move(key), BLACKLIST_LIMIT, m_blacklistLimitLogged,
                    "blacklisted players");
}

void CPlayerInfoMgr::Unlist(std::unordered_set<std::string>& listed, std::string_view nickname) {
    listed.erase(NicknameKey(nickname));
}

size_t CPlayerInfoMgr::ReplaceListed(std::unordered_set<std::string>&     listed,
                                     const std::vector<std::string_view>& names, size_t limit,
                                     uint8_t CPlayerInfo::*flag, bool& limitLogged,
                                     const char* what) {
    std::unordered_set<std::string> next;
    size_t                          taken = 0;
    for (const std::string_view name : names) {
        if (!ListInto(next, NicknameKey(name), limit, limitLogged, what)) {
            break;
        }
        ++taken;
    }
    // Those the list no longer holds are strangers again, forgotten by age as any other.
    for (const std::string& key : listed) {
        if (next.count(key) != 0) {
            continue;
        }
        const auto it = m_byNickname.find(key);
        if (it != m_byNickname.end()) {
            (*it->second.node).*flag = 0;
        }
    }
    listed = std::move(next);
    return taken;
}

void CPlayerInfoMgr::NoteFriendAddAsked() {
    m_friendAddsAsked = std::min(m_friendAddsAsked + 1, FRIEND_ADDS_ASKED_MOST);
}

bool CPlayerInfoMgr::TakeFriendAddAnswer() {
    if (m_friendAddsAsked == 0) {
        return false;
    }
    --m_friendAddsAsked;
    return true;
}

void NoteFriendRequestSent() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->NoteFriendAddAsked();
    }
}

bool TakeFriendRequestAnswer() {
    return g_pPlayerInfoMgr == nullptr || g_pPlayerInfoMgr->TakeFriendAddAnswer();
}

bool CPlayerInfoMgr::IsAlwaysKept(const CPlayerInfo& record) const {
    if (&record == m_localPlayer || record.isFriend != 0 || record.isBlacklisted != 0) {
        return true;
    }
    const std::string_view name = TextOf(record.nickname);
    if (m_localPlayer != nullptr && (SameNickname(name, TextOf(m_localPlayer->loverName)) ||
                                     SameNickname(name, TextOf(m_localPlayer->partnerName)))) {
        return true;
    }
    if (g_pRoomData != nullptr) {
        for (int seat = 0; seat < ROOM_SEATS; ++seat) {
            if (g_pRoomData->GetSeatPlayer(seat) == &record) {
                return true;
            }
        }
    }
    if (g_pHouseRoomData != nullptr) {
        for (size_t i = 0; i < HOUSE_RESIDENTS; ++i) {
            if (g_pHouseRoomData->GetResident(i) == &record) {
                return true;
            }
        }
    }
    return false;
}

void CPlayerInfoMgr::ForgetOldStrangers() {
    // Down to nine tenths of the limit at once, so the walk is paid once per tenth of it.
    const size_t target = KNOWN_PLAYER_LIMIT - KNOWN_PLAYER_LIMIT / 10;
    // A record always kept goes to the back of the line: the next walks start with strangers
    // instead of passing every kept record again, and each walk looks at each entry once.
    size_t forgotten = 0;
    size_t looked    = m_arrivals.size();
    while (m_knownPlayers.size() > target && looked-- > 0) {
        std::pair<std::string, uint64_t> oldest = std::move(m_arrivals.front());
        m_arrivals.pop_front();
        const auto it = m_byNickname.find(oldest.first);
        if (it == m_byNickname.end() || it->second.arrival != oldest.second) {
            continue;  // removed since, or heard of again under a later arrival
        }
        if (IsAlwaysKept(*it->second.node)) {
            m_arrivals.push_back(std::move(oldest));
            continue;
        }
        EraseRecord(it->second.node);
        ++forgotten;
    }
    // Records that are always kept may hold the list above the limit: the next walk waits for
    // another tenth, so it never runs on every new name.
    m_nextForgetSize =
        std::max(KNOWN_PLAYER_LIMIT, m_knownPlayers.size() + KNOWN_PLAYER_LIMIT / 10);
    if (!m_limitLogged) {
        MRV_LOG_WARNING(
            "%zu known players reach the limit of %zu, far beyond any channel; %zu "
            "strangers heard of longest ago are forgotten",
            m_knownPlayers.size() + forgotten, KNOWN_PLAYER_LIMIT, forgotten);
        m_limitLogged = true;
    }
}

CPlayerInfo* CPlayerInfoMgr::FindPlayer(std::string_view nickname) {
    const auto it = FindNode(nickname);
    return it != m_knownPlayers.end() ? &*it : nullptr;
}

CPlayerInfo* CPlayerInfoMgr::UpdateKnownPlayerFlags(CMsg& msg) {
    char name[PLAYER_NICKNAME_BYTES] = {};
    msg >> name;
    uint8_t student = 0, promoter = 0;
    MsgReadByte(msg, student);
    MsgReadByte(msg, promoter);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a player's promoter flags (4528) are short; ignored");
        return nullptr;
    }
    CPlayerInfo* const player = FindPlayer(name);
    if (player != nullptr) {
        player->state2 = student;
        player->state1 = promoter;
    }
    return player;
}

bool CPlayerInfoMgr::TakePetStatusTurn(uint32_t now, uint32_t period) {
    // Right after a login no request has gone yet: the first turn does not wait.
    const bool first = m_periodicRefresh != 0 && m_lastPetStatusRequestMs == 0;
    if (m_localPlayer == nullptr || m_localPlayer->GetCarriedPet() == nullptr ||
        (!first && ClockElapsed(m_lastPetStatusRequestMs, now) <= period)) {
        return false;
    }
    m_lastPetStatusRequestMs = now == 0 ? 1 : now;
    return true;
}

CPlayerInfoMgr::Iterator CPlayerInfoMgr::AfterWrapping(Iterator it) {
    // The list is a ring through its end: past the end comes the first record again.
    return it == m_knownPlayers.end() ? m_knownPlayers.begin() : std::next(it);
}

CPlayerInfoMgr::Iterator CPlayerInfoMgr::SecondPlace() {
    // Before the second record; with fewer than two records that is the end.
    return m_knownPlayers.empty() ? m_knownPlayers.end() : std::next(m_knownPlayers.begin());
}

void CPlayerInfoMgr::PlaceRecord(const CPlayerInfo& record, bool behindLoverInChannel) {
    // The known node is taken out and put back at its place with the new contents, so
    // pointers to it (and the index) stay good.
    Iterator placed = FindNode(TextOf(record.nickname));
    if (placed == m_knownPlayers.end()) {
        placed = AppendRecord(record);
    }
    PlayerList moving;
    moving.splice(moving.begin(), m_knownPlayers, placed);
    Iterator position = SecondPlace();
    if (behindLoverInChannel && m_localPlayer != nullptr) {
        const CPlayerInfo* const lover = FindPlayer(TextOf(m_localPlayer->loverName));
        if (lover != nullptr && lover->inChannel != 0) {
            position = AfterWrapping(position);
        }
    }
    m_knownPlayers.splice(position, moving, placed);
    *placed = CPlayerInfo(record);
}

void CPlayerInfoMgr::AddPlayer(const CPlayerInfo& record, bool isLocal, bool keep) {
    const std::string_view nickname = TextOf(record.nickname);

    // The lover stands right behind the local player; a dance-mat player too, or behind the
    // lover when the lover is in the channel.
    if (m_localPlayer != nullptr && !isLocal && nickname == TextOf(m_localPlayer->loverName)) {
        PlaceRecord(record, false);
    } else if (record.inputDevice == INPUT_DEVICE_MAT) {
        PlaceRecord(record, true);
    }

    const auto found = FindNode(nickname);
    if (found == m_knownPlayers.end()) {
        const Iterator added = AppendRecord(record);
        if (isLocal) {
            m_localPlayer = &*added;
        }
        return;
    }
    if (keep) {
        m_knownPlayers.splice(m_knownPlayers.begin(), m_knownPlayers, found);
        *found = CPlayerInfo(record);
        if (isLocal) {
            m_localPlayer = &*found;
        }
        return;
    }
    CPlayerInfo& known = *found;
    known.inChannel    = record.inChannel;
    known.gender       = record.gender;
    known.level        = record.level;
    if (record.channelMark != 255) {
        known.channelMark = record.channelMark;
    }
    known.useSlots[1].code = record.useSlots[1].code;
    known.info21           = record.info21;
    known.familyRole       = record.familyRole;
    SetText(known.familyName, TextOf(record.familyName));
    if (isLocal) {
        m_localPlayer = &known;
    }
}

void CPlayerInfoMgr::RemovePlayer(std::string_view nickname) {
    const auto found = FindNode(nickname);
    if (found != m_knownPlayers.end()) {
        EraseRecord(found);
    }
}

CPlayerInfo* CPlayerInfoMgr::First(Iterator& it) {
    it = m_knownPlayers.begin();
    return it != m_knownPlayers.end() ? &*it : nullptr;
}

CPlayerInfo* CPlayerInfoMgr::Next(Iterator& it) {
    if (it == m_knownPlayers.end()) {
        return nullptr;
    }
    ++it;
    return it != m_knownPlayers.end() ? &*it : nullptr;
}

void CPlayerInfoMgr::Clear() {
    if (g_pVevivStarData != nullptr) {
        g_pVevivStarData->ClearAgencies();
    }
    m_localPlayer = nullptr;
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->m_residents.fill(nullptr);
    }
    m_byNickname.clear();
    m_arrivals.clear();
    m_knownPlayers.clear();
    m_friendKeys.clear();
    m_blacklistKeys.clear();
    m_nextForgetSize = KNOWN_PLAYER_LIMIT;
}

void CPlayerInfoMgr::SortKnownPlayers() {
    const auto byKey = [](const CPlayerInfo& a, const CPlayerInfo& b) {
        return a.sortKey > b.sortKey;
    };
    if (m_localPlayer == nullptr) {
        m_knownPlayers.sort(byKey);
        return;
    }
    PlayerList front;
    const auto partner = FindNode(TextOf(m_localPlayer->partnerName));
    if (partner != m_knownPlayers.end() && &*partner != m_localPlayer) {
        front.splice(front.end(), m_knownPlayers, partner);
    }
    for (auto it = m_knownPlayers.begin(); it != m_knownPlayers.end(); ++it) {
        if (&*it == m_localPlayer) {
            front.splice(front.begin(), m_knownPlayers, it);
            break;
        }
    }
    m_knownPlayers.sort(byKey);
    m_knownPlayers.splice(m_knownPlayers.begin(), front);
}

void CPlayerInfoMgr::RequestPlayerInfo(std::string_view nickname) {
    CMsg msg(MSG_BADGE_REQUEST);
    msg << std::string(nickname);
    GameSend(msg, 0);
}

void CPlayerInfoMgr::ConsumeSpeakerUse() {
    if (m_localPlayer == nullptr) {
        return;
    }
    // The loudspeaker dialog's choice, kept by the chat manager: small or big.
    const bool smallSpeakerChosen =
        g_pChatSysMgr != nullptr && g_pChatSysMgr->GetSmallLoudspeakerFlag() != 0;
    CPlayerInfo& local   = *m_localPlayer;
    UseSlot&     speaker = local.useSlots[kSpeakerSlot];
    if (speaker.code == ITEM_SMALL_SPEAKER && smallSpeakerChosen) {
        UseOne(local.smallSpeakerCount, speaker);
    } else if (speaker.code == ITEM_BIG_SPEAKER && !smallSpeakerChosen) {
        UseOne(local.bigSpeakerCount, speaker);
    }
    UseSlot& consumable = local.useSlots[kConsumeSlot];
    for (size_t i = 0; i < std::size(kConsumables); ++i) {
        if (consumable.code == kConsumables[i]) {
            UseOne(local.consumableCounts[i], consumable);
            break;
        }
    }
}

void CPlayerInfoMgr::SendCertificateRequest() {
    if (m_certificateText.empty() || (m_certificateState != 0 && m_certificateState != 1)) {
        return;
    }
    CMsg msg(MSG_CERTIFICATE_REQUEST);
    msg << m_certificateText;
    GameSend(msg, 0);
}

void CPlayerInfoMgr::SendCertificateNames(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) {
        return;
    }
    CMsg msg(MSG_CERTIFICATE_NAMES);
    msg << std::string(a) << std::string(b);
    GameSend(msg, 0);
}

// --- missions and house tasks ------------------------------------------------------------------

void CPlayerInfoMgr::ResetMissionSlots() {
    for (MissionSlot& slot : m_missionSlots) {
        slot = MissionSlot{};
    }
    m_missionsReset = 0;
    m_houseTaskMark = 255;
}

MissionSlot* CPlayerInfoMgr::MissionSlotOfCode(int32_t code) {
    if (code < 0 || code / 100 >= static_cast<int32_t>(MISSION_SLOTS)) {
        return nullptr;
    }
    MissionSlot& slot = m_missionSlots[code / 100];
    return slot.code == code ? &slot : nullptr;
}

const CCohabitTaskRecord* CPlayerInfoMgr::FindHouseTask(int32_t code) const {
    const auto at = m_houseTasks.find(code);
    return at != m_houseTasks.end() ? at->second.get() : nullptr;
}

bool CPlayerInfoMgr::SetHouseTaskState(int32_t code, uint8_t state) {
    const auto at = m_houseTasks.find(code);
    if (at == m_houseTasks.end()) {
        return false;
    }
    at->second->state = state;
    return true;
}

bool CPlayerInfoMgr::AdvanceGuideHouseTask(int32_t handedIn) {
    const HouseTaskRow* const next = NextGuideHouseTask(handedIn);
    if (next == nullptr) {
        return false;
    }
    m_houseTasks.clear();
    m_houseTasks[next->id] = std::make_unique<CCohabitTaskRecord>(HouseTaskRecordOfRow(*next));
    return true;
}
