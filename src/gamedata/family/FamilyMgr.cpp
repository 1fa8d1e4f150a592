// The family data manager: the family replies the router hands it, and the shop catalogue.
// Lists arrive in parts; every part is read whole before any of it is applied, and every count
// is checked against the bytes left, so a short or lying reply changes nothing.

#include "FamilyMgr.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/GamePath.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

template <typename T>
T Read(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

std::string ReadText(CMsg& msg, size_t maxBytes) {
    std::string text;
    msg >> text;
    return GbkTruncate(text, maxBytes);
}

// A count that the bytes left could hold, each entry taking at least `entryBytes`.
bool CountFits(const CMsg& msg, int64_t count, size_t entryBytes, const char* what) {
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * entryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("family %s %u promises %lld entries in %zu bytes; ignored", what,
                        msg.GetID(), static_cast<long long>(count), msg.GetRemaining());
        return false;
    }
    return true;
}

bool Whole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("family %s %u came short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

void DatabaseErrorBox() {
    GameMessageBox(1, Gbk("数据库错误"));
}

// Members and clubhouse visitors become known players by name, so the lists can look them up.
void KnowPlayer(const std::string& name) {
    if (g_pPlayerInfoMgr == nullptr || g_pPlayerInfoMgr->FindPlayer(name) != nullptr) {
        return;
    }
    CPlayerInfo record;
    SetText(record.nickname, name);
    g_pPlayerInfoMgr->AddPlayer(record, false, false);
}

std::string FixedText(std::string_view bytes) {
    const size_t end = bytes.find('\0');
    return GbkTruncate(bytes.substr(0, end), bytes.size() - 1);
}

int32_t FileInt(std::string_view bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

}  // namespace

bool ReadFamilyShopFile(std::string_view bytes, FamilyShopSections& sections) {
    for (std::vector<FamilyShopItem>& section : sections) {
        section.clear();
    }
    if (bytes.size() < 4 || FileInt(bytes, 0) != FAMILY_SHOP_VERSION) {
        MRV_LOG_WARNING("family shop file: expected version %d, found %d", FAMILY_SHOP_VERSION,
                        bytes.size() < 4 ? -1 : FileInt(bytes, 0));
        return false;
    }
    size_t at = 4;
    for (size_t s = 0; s < FAMILY_SHOP_SECTIONS; ++s) {
        const int32_t expected = static_cast<int32_t>(s + 1);
        if (bytes.size() - at < 8) {
            MRV_LOG_WARNING("family shop file: section %d is missing", expected);
            return false;
        }
        const int32_t number = FileInt(bytes, at);
        const int32_t count  = FileInt(bytes, at + 4);
        at += 8;
        if (number != expected) {
            MRV_LOG_WARNING("family shop file: expected section %d, found %d", expected, number);
            return false;
        }
        if (count < 0 || static_cast<uint64_t>(count) * FAMILY_SHOP_RECORD > bytes.size() - at) {
            MRV_LOG_WARNING("family shop file: section %d promises %d items in %zu bytes", expected,
                            count, bytes.size() - at);
            return false;
        }
        std::vector<FamilyShopItem>& section = sections[s];
        section.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i, at += FAMILY_SHOP_RECORD) {
            FamilyShopItem item;
            item.name        = FixedText(bytes.substr(at, 32));
            item.popularity  = FileInt(bytes, at + 32);
            item.price       = FileInt(bytes, at + 36);
            item.description = FixedText(bytes.substr(at + 40, 128));
            section.push_back(std::move(item));
        }
    }
    return true;
}

int32_t FamilyShopItemId(size_t section, size_t index) {
    const int32_t i = static_cast<int32_t>(index) + 1;
    return section <= 1 ? i : static_cast<int32_t>(section) * 100 + i;
}

std::optional<FamilyDetails> ReadFamilyDetails(CMsg& msg) {
    FamilyDetails details;
    details.result = Read<int32_t>(msg);
    if (details.result == 0) {
        FamilyInfo& f  = details.family;
        f.id           = Read<int32_t>(msg);
        f.name         = ReadText(msg, FAMILY_NAME_BYTES);
        f.chief        = ReadText(msg, FAMILY_PLAYER_BYTES);
        f.emblem       = Read<int16_t>(msg);
        f.honour       = Read<uint32_t>(msg);
        f.popularity   = Read<uint32_t>(msg);
        f.level        = Read<uint8_t>(msg);
        f.headLimit    = Read<uint16_t>(msg);
        f.headCount    = Read<uint16_t>(msg);
        f.bank         = Read<int32_t>(msg);
        f.introduction = ReadText(msg, FAMILY_INTRO_BYTES);
        f.rank         = Read<uint8_t>(msg);
        f.open         = Read<uint8_t>(msg);
        f.slogan       = ReadText(msg, FAMILY_SLOGAN_BYTES);
    }
    if (!Whole(msg, "details")) {
        return std::nullopt;
    }
    return details;
}

CFamilyMgr::CFamilyMgr() {
    g_pFamilyMgr = this;
    LoadShopFile("FamilyShop.dat");
}

CFamilyMgr::~CFamilyMgr() {
    if (g_pFamilyMgr == this) {
        g_pFamilyMgr = nullptr;
    }
}

bool CFamilyMgr::LoadShopFile(std::string_view path) {
    const std::filesystem::path native(GamePathToNative(path));
    const std::string           root = GetGameRoot().string();
    const std::string           full =
        native.is_absolute() || root.empty() ? std::string(path) : root + "\\" + std::string(path);
    const std::optional<std::filesystem::path> found = FindGamePath(full);
    std::ifstream                              in;
    if (found) {
        in.open(*found, std::ios::binary);
    }
    if (!in) {
        MRV_LOG_WARNING("family shop file %s is missing", std::string(path).c_str());
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ReadFamilyShopFile(bytes, m_shop);
}

FamilyMember* CFamilyMgr::FindMember(std::string_view name) {
    for (std::vector<FamilyMember>* list : {&m_current.members, &m_current.applicants}) {
        for (FamilyMember& member : *list) {
            if (member.name == name) {
                return &member;
            }
        }
    }
    return nullptr;
}

namespace {

// The part after the list, as much as its limit leaves room for; what does not fit is dropped,
// which the log says once.
template <class T>
void AppendWithin(std::vector<T>& list, std::vector<T>& part, size_t limit, bool& warned,
                  const char* what) {
    const size_t room = limit - std::min(list.size(), limit);
    if (part.size() > room) {
        if (!std::exchange(warned, true)) {
            MRV_LOG_WARNING("family %s pass %zu entries, far beyond any family's; the rest are "
                            "dropped",
                            what, limit);
        }
        part.resize(room);
    }
    list.insert(list.end(), std::make_move_iterator(part.begin()),
                std::make_move_iterator(part.end()));
}

}  // namespace

void CFamilyMgr::Ask(FamilyList list) {
    Forget(list);
    ListAsk& ask = m_asks[static_cast<size_t>(list)];
    ask          = ListAsk{};
    ask.asked    = true;
}

void CFamilyMgr::Forget(FamilyList list) {
    switch (list) {
        case FamilyList::Search:
            m_searchResults.clear();
            break;
        case FamilyList::Applicants:
            m_current.applicants.clear();
            break;
        case FamilyList::Members:
            m_current.members.clear();
            break;
        case FamilyList::RoomPlayers:
            m_roomPlayers.clear();
            break;
        case FamilyList::Count:
            return;
    }
    m_asks[static_cast<size_t>(list)].asked = false;
}

template <class T>
bool CFamilyMgr::TakePart(FamilyList which, std::vector<T>& list, std::vector<T>& part,
                          uint8_t more, const char* what) {
    ListAsk& ask = m_asks[static_cast<size_t>(which)];
    if (!ask.asked) {
        if (!ask.warnedUnasked) {
            ask.warnedUnasked = true;
            MRV_LOG_WARNING("family %s came unasked; ignored, as the next ones will be", what);
        }
        return false;
    }
    ask.asked = more != 0;
    AppendWithin(list, part, LIST_LIMIT, ask.warnedFull, what);
    return true;
}

void CFamilyMgr::ResetCurrentFamily() {
    FamilyInfo fresh;
    fresh.members    = std::move(m_current.members);
    fresh.applicants = std::move(m_current.applicants);
    m_current        = std::move(fresh);
}

std::vector<std::string> CFamilyMgr::GetShopItemNames() const {
    std::vector<std::string> names;
    for (const FamilyShopItem& item : m_shop[FAMILY_SHOP_SECTIONS - 1]) {
        names.push_back(item.name);
    }
    return names;
}

void CFamilyMgr::SetShopItemNames(const std::vector<std::string>& names) {
    std::vector<FamilyShopItem>& props = m_shop[FAMILY_SHOP_SECTIONS - 1];
    props.clear();
    for (const std::string& name : names) {
        FamilyShopItem item;
        item.name = name;
        props.push_back(std::move(item));
    }
}

void CFamilyMgr::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_FAMILY_TOP:
            OnTopFamilyAck(msg);
            break;
        case MSG_FAMILY_POPULARITY_RANKING:
            OnRankingAck(msg, m_popularityRanking, false);
            break;
        case MSG_FAMILY_HONOUR_RANKING:
            OnRankingAck(msg, m_honourRanking, true);
            break;
        case MSG_FAMILY_SEARCH_RESULT:
            OnSearchAck(msg);
            break;
        case MSG_FAMILY_APPLICANTS:
            OnApplicantsAck(msg);
            break;
        case MSG_FAMILY_REFRESH:
            OnMembersAck(msg);
            break;
        case MSG_FAMILY_ROOM_PLAYERS:
            OnRoomPlayersAck(msg);
            break;
        case MSG_FAMILY_ITEMS:
            OnOwnedItemsAck(msg);
            break;
        default:
            break;
    }
}

void CFamilyMgr::OnTopFamilyAck(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (!Whole(msg, "top family")) {
        return;
    }
    if (result != 0) {
        if (result == -1) {
            DatabaseErrorBox();
        }
        return;
    }
    const int32_t  id         = Read<int32_t>(msg);
    std::string    name       = ReadText(msg, FAMILY_NAME_BYTES);
    std::string    chief      = ReadText(msg, FAMILY_PLAYER_BYTES);
    const uint16_t popularity = Read<uint16_t>(msg);
    if (!Whole(msg, "top family")) {
        return;
    }
    m_topFamilyId         = id;
    m_topFamilyName       = std::move(name);
    m_topFamilyChief      = std::move(chief);
    m_topFamilyPopularity = popularity;
}

void CFamilyMgr::OnRankingAck(CMsg& msg, std::vector<FamilyInfo>& ranking, bool honour) {
    const int32_t result = Read<int32_t>(msg);
    if (!Whole(msg, "ranking")) {
        return;
    }
    if (result != 0) {
        if (result == -1) {
            DatabaseErrorBox();
        }
        return;
    }
    const uint8_t count = Read<uint8_t>(msg);
    if (!CountFits(msg, count, 13, "ranking")) {
        return;
    }
    std::vector<FamilyInfo> part(count);
    for (FamilyInfo& f : part) {
        f.id                               = Read<int32_t>(msg);
        f.name                             = ReadText(msg, FAMILY_NAME_BYTES);
        f.level                            = Read<uint8_t>(msg);
        (honour ? f.honour : f.popularity) = Read<uint32_t>(msg);
        f.rank                             = Read<uint8_t>(msg);
        f.open                             = Read<uint8_t>(msg);
        f.slogan                           = ReadText(msg, FAMILY_SLOGAN_BYTES);
    }
    if (!Whole(msg, "ranking")) {
        return;
    }
    AppendWithin(ranking, part, LIST_LIMIT, m_rankingFullWarned[honour ? 1 : 0], "rankings");
}

void CFamilyMgr::OnSearchAck(CMsg& msg) {
    const int32_t count = Read<int32_t>(msg);
    if (!CountFits(msg, count, 15, "search")) {
        return;
    }
    std::vector<FamilyInfo> part(static_cast<size_t>(count));
    for (FamilyInfo& f : part) {
        f.id         = Read<int32_t>(msg);
        f.name       = ReadText(msg, FAMILY_NAME_BYTES);
        f.honour     = Read<uint32_t>(msg);
        f.popularity = Read<uint32_t>(msg);
        f.slogan     = ReadText(msg, FAMILY_SLOGAN_BYTES);
        f.open       = Read<uint8_t>(msg);
    }
    const uint8_t more = Read<uint8_t>(msg);
    if (Whole(msg, "search") &&
        TakePart(FamilyList::Search, m_searchResults, part, more, "search results")) {
        m_searchMore = more;
    }
}

void CFamilyMgr::OnApplicantsAck(CMsg& msg) {
    Read<int32_t>(msg);
    const int32_t count = Read<int32_t>(msg);
    if (!CountFits(msg, count, 6, "applicants")) {
        return;
    }
    std::vector<FamilyMember> part(static_cast<size_t>(count));
    for (FamilyMember& m : part) {
        m.name  = ReadText(msg, FAMILY_PLAYER_BYTES);
        m.level = Read<int32_t>(msg);
        m.sex   = Read<uint8_t>(msg);
    }
    const uint8_t more = Read<uint8_t>(msg);
    if (Whole(msg, "applicants") &&
        TakePart(FamilyList::Applicants, m_current.applicants, part, more, "applicants")) {
        m_applicantsMore = more;
    }
}

void CFamilyMgr::OnMembersAck(CMsg& msg) {
    Read<int32_t>(msg);
    const int32_t count = Read<int32_t>(msg);
    if (!CountFits(msg, count, 12, "members")) {
        return;
    }
    std::vector<FamilyMember> part(static_cast<size_t>(count));
    for (FamilyMember& m : part) {
        m.name     = ReadText(msg, FAMILY_PLAYER_BYTES);
        m.level    = Read<int32_t>(msg);
        m.value    = Read<int32_t>(msg);
        m.sex      = Read<uint8_t>(msg);
        m.duty     = Read<uint8_t>(msg);
        m.nickname = ReadText(msg, FAMILY_TITLE_BYTES);
    }
    const uint8_t more = Read<uint8_t>(msg);
    const size_t first = m_current.members.size();
    if (!Whole(msg, "members") ||
        !TakePart(FamilyList::Members, m_current.members, part, more, "members")) {
        return;
    }
    for (size_t i = first; i < m_current.members.size(); ++i) {
        KnowPlayer(m_current.members[i].name);
    }
    m_membersMore = more;
}

void CFamilyMgr::OnRoomPlayersAck(CMsg& msg) {
    const int32_t count = Read<int32_t>(msg);
    const uint8_t more  = Read<uint8_t>(msg);
    if (!CountFits(msg, count, 9, "clubhouse players")) {
        return;
    }
    std::vector<FamilyRoomPlayer> part(static_cast<size_t>(count));
    for (FamilyRoomPlayer& p : part) {
        p.familyId   = Read<int32_t>(msg);
        p.duty       = Read<uint8_t>(msg);
        p.name       = ReadText(msg, FAMILY_PLAYER_BYTES);
        p.order      = Read<uint16_t>(msg);
        p.sex        = Read<uint8_t>(msg);
        p.sameFamily = p.familyId == m_visitedFamilyId ? 1 : 0;
    }
    const size_t first = m_roomPlayers.size();
    if (!Whole(msg, "clubhouse players") ||
        !TakePart(FamilyList::RoomPlayers, m_roomPlayers, part, more, "clubhouse players")) {
        return;
    }
    m_roomPlayersMore = more;
    for (size_t i = first; i < m_roomPlayers.size(); ++i) {
        KnowPlayer(m_roomPlayers[i].name);
    }
    if (more != 0) {
        return;  // sorted once, when whole: the clubhouse shows it only then
    }
    // The visited family first, by duty then order; the visitors after them.
    std::sort(m_roomPlayers.begin(), m_roomPlayers.end(),
              [](const FamilyRoomPlayer& a, const FamilyRoomPlayer& b) {
                  if (a.sameFamily != b.sameFamily) {
                      return a.sameFamily > b.sameFamily;
                  }
                  if (a.sameFamily == 0) {
                      return false;
                  }
                  if (a.duty != b.duty) {
                      return a.duty > b.duty;
                  }
                  return a.order > b.order;
              });
}

void CFamilyMgr::OnOwnedItemsAck(CMsg& msg) {
    // Whatever it says, the screen that asked takes input again.
    GameEnableScreen(true);
    const int32_t result = Read<int32_t>(msg);
    if (!Whole(msg, "items")) {
        return;
    }
    m_ownedItems.clear();
    if (result != 0) {
        return;
    }
    const int32_t count = Read<int32_t>(msg);
    if (!CountFits(msg, count, 4, "items")) {
        return;
    }
    std::vector<int32_t> ids(static_cast<size_t>(count));
    if (count > 0) {
        msg.ReadData(ids.data(), ids.size() * 4);
    }
    m_ownedItems = std::move(ids);
}
