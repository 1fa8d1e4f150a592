/*
 * Keeps star records grouped by owner, fills them from server replies and sends the requests that
 * bring those replies. A star list comes first: it creates or updates the stars, makes its owner
 * the own one and asks for the follow-up, whose reply sets the default dress and refills the items
 * of that owner's stars. Each reply is read into locals and checked before stars, items or
 * defaults change, so a short message leaves them as they were. Items find their star by name
 * under the own owner, so items that arrive before any list match nothing.
 */
#include "VevivStarData.h"

#include <algorithm>
#include <iterator>

#include "DressTables.h"
#include "GameLinks.h"
#include "SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

// Reads four bytes as unsigned and turns them signed, so 0xFFFFFFFF comes back as -1. Callers test
// IsBad after a run of reads, not after each one.
int32_t ReadInt(CMsg& msg) {
    uint32_t value = 0;
    MsgReadDword(msg, value);
    return static_cast<int32_t>(value);
}

// Each star takes at least its fixed fields: id, an empty name, six floats, four ints.
constexpr size_t STAR_MIN_BYTES = 4 + 1 + 6 * 4 + 4 * 4;
// An item entry: an empty name and four ints.
constexpr size_t ITEM_MIN_BYTES = 1 + 4 * 4;

// An item of the same kind replaces the held one, else it joins the star's list.
void PutItem(CVevivStar& star, const CVevivStarItem& item) {
    // Keeps one entry per kind: with kind 103, code 7 held, putting kind 103, code 9 leaves a
    // single entry with code 9, while kind 104 would be appended.
    const auto held = std::find_if(star.items.begin(), star.items.end(),
                                   [&](const CVevivStarItem& i) { return i.kind == item.kind; });
    if (held != star.items.end()) {
        *held = item;
    } else {
        star.items.push_back(item);
    }
}

}  // namespace

CVevivStarData::CVevivStarData() {
    g_pVevivStarData = this;
}

CVevivStarData::~CVevivStarData() {
    // A newer instance may have taken the global pointer since; it then stays registered.
    if (g_pVevivStarData == this) {
        g_pVevivStarData = nullptr;
    }
}

void CVevivStarData::RequestStarList() {
    GameSend(CMsg(MSG_STAR_LIST_REQUEST), 0);
}

void CVevivStarData::RequestFollowUp() {
    GameSend(CMsg(MSG_STAR_FOLLOW_UP_REQUEST), 0);
}

void CVevivStarData::OnStarList(CMsg& msg, const std::string& owner) {
    // Counted and followed up before the result is read, so a refused or malformed list also
    // raises the count and sends the request.
    ++m_starLists;
    RequestFollowUp();
    const int32_t result = ReadInt(msg);
    const int32_t count  = ReadInt(msg);
    if (msg.IsBad() || result != 0) {
        return;
    }
    // A star takes at least 45 bytes, so 100 bytes left allow a count of 2 and refuse 3. Longer
    // names can still run the message out, which the check after the loop catches.
    if (count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / STAR_MIN_BYTES) {
        MRV_LOG_WARNING("star list (63004): %d stars promised, %zu bytes follow; ignored", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<CVevivStar> stars;
    for (int32_t i = 0; i < count; ++i) {
        CVevivStar star;
        star.id                           = ReadInt(msg);
        char name[CVevivStar::NAME_BYTES] = {};
        msg >> name;
        star.name = name;
        // These 24 bytes are not kept, but they must be read for the ints behind them to line up.
        float values[6];
        msg.ReadData(values, sizeof values);  // talents and growth: the agency's
        star.gender = ReadInt(msg);
        star.level  = ReadInt(msg);
        ReadInt(msg);  // experience
        star.state = ReadInt(msg);
        stars.push_back(std::move(star));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star list (63004): cut short after %d stars; ignored", count);
        return;
    }
    // The list is accepted from here on. FindOwnStar searches the owner accepted last; agencies of
    // earlier owners stay held for GetStarCount and GetStar.
    m_ownOwner  = owner;
    auto agency = std::find_if(m_agencies.begin(), m_agencies.end(),
                               [&](const Agency& a) { return a.owner == owner; });
    if (agency == m_agencies.end()) {
        m_agencies.push_back({owner, {}});
        // The push_back leaves the old end iterator invalid, so the new entry is fetched afresh.
        agency = std::prev(m_agencies.end());
    }
    for (CVevivStar& star : stars) {
        const auto held = std::find_if(agency->stars.begin(), agency->stars.end(),
                                       [&](const CVevivStar& s) { return s.name == star.name; });
        if (held != agency->stars.end()) {
            // The list carries no items, so the held ones move over first; assigning the star
            // before that would lose them. They stay until a follow-up reply replaces them.
            star.items = std::move(held->items);
            *held      = std::move(star);
        } else {
            agency->stars.push_back(std::move(star));
        }
    }
}

void CVevivStarData::OnFollowUp(CMsg& msg) {
    ++m_followUps;
    if (ReadInt(msg) != 0 || msg.IsBad()) {
        return;
    }
    std::array<std::array<int32_t, 4>, 2> defaults{};
    // The message gives the row for gender 1 ahead of the row for 0, while the array is indexed by
    // gender.
    for (const size_t gender : {size_t{1}, size_t{0}}) {
        for (int32_t& code : defaults[gender]) {
            code = ReadInt(msg);
        }
    }
    const int32_t count = ReadInt(msg);
    if (msg.IsBad() || count < 0 ||
        static_cast<size_t>(count) > msg.GetRemaining() / ITEM_MIN_BYTES) {
        MRV_LOG_WARNING("star dress (63006): bad or over-counted (%d items); ignored", count);
        return;
    }
    std::vector<std::pair<std::string, CVevivStarItem>> items;
    for (int32_t i = 0; i < count; ++i) {
        char name[CVevivStar::NAME_BYTES] = {};
        msg >> name;
        CVevivStarItem item;
        item.kind = ReadInt(msg);
        item.code = ReadInt(msg);
        item.worn = ReadInt(msg);
        item.days = ReadInt(msg);
        items.emplace_back(name, item);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star dress (63006): cut short; ignored");
        return;
    }
    m_defaults = defaults;
    // The reply replaces the own stars' items: clearing first drops those it does not name, and a
    // count of 0 leaves these stars with none.
    for (Agency& agency : m_agencies) {
        if (agency.owner == m_ownOwner) {
            for (CVevivStar& star : agency.stars) {
                star.items.clear();
            }
        }
    }
    for (const auto& [name, item] : items) {
        // An item whose name is not among the own stars is skipped without failing the rest.
        if (CVevivStar* const star = FindOwnStar(name)) {
            PutItem(*star, item);
        }
    }
}

void CVevivStarData::Reset() {
    m_agencies.clear();
    m_ownOwner.clear();
    m_defaults  = {};
    m_starLists = 0;
    m_followUps = 0;
}

// The result points into the agency's star vector, so it must not be kept across OnStarList or
// Reset.
CVevivStar* CVevivStarData::FindOwnStar(const std::string& name) {
    for (Agency& agency : m_agencies) {
        if (agency.owner != m_ownOwner) {
            continue;
        }
        for (CVevivStar& star : agency.stars) {
            if (star.name == name) {
                return &star;
            }
        }
    }
    return nullptr;
}

int32_t CVevivStarData::GetStarCount(const std::string& owner) const {
    for (const Agency& agency : m_agencies) {
        if (agency.owner == owner) {
            return static_cast<int32_t>(agency.stars.size());
        }
    }
    return 0;
}

// An unknown owner and an index outside the list both give null. The pointer has the same short
// life as FindOwnStar's.
const CVevivStar* CVevivStarData::GetStar(const std::string& owner, int32_t index) const {
    for (const Agency& agency : m_agencies) {
        if (agency.owner == owner && index >= 0 &&
            static_cast<size_t>(index) < agency.stars.size()) {
            return &agency.stars[static_cast<size_t>(index)];
        }
    }
    return nullptr;
}

int32_t CVevivStarData::GetDefaultPart(int32_t gender, int32_t part) const {
    if (part < 0 || part >= DEFAULT_PARTS) {
        return 0;
    }
    return m_defaults[gender == 1 ? 1 : 0][static_cast<size_t>(part)];
}

// A wornOnly of 0 also lets through items that are not worn. With kind 103 worn and kind 104 not,
// asking for 255 gives both at wornOnly 0 and just 103 at wornOnly 1.
bool CVevivStarData::GetStarItems(const CVevivStar& star, int32_t kind, int32_t wornOnly,
                                  std::vector<std::pair<int32_t, int32_t>>& out) const {
    out.clear();
    for (const CVevivStarItem& item : star.items) {
        if ((kind == 255 || item.kind == kind) && (wornOnly == 0 || item.worn != 0)) {
            out.emplace_back(item.kind, item.code);
        }
    }
    return !out.empty();
}

bool CVevivStarData::BuyForStar(int32_t productId, const std::string& starName) {
    if (productId <= 0) {
        return false;
    }
    CMsg request(MSG_STAR_ITEM_BUY);
    request << starName;
    const uint32_t product = static_cast<uint32_t>(productId);
    request.WriteData(&product, sizeof product);
    // True means the request was handed on, not that the purchase went through; the outcome comes
    // with OnStarItemBuyAck.
    CSecurityPassword::GetInstance().Send(request, 0);
    return true;
}

// The texts returned are string literals, so the caller may keep the pointer and must not free it.
const char* CVevivStarData::OnStarItemBuyAck(CMsg& msg) {
    const int32_t result = ReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star item purchase (63020): no result; ignored");
        return nullptr;
    }
    if (result == 1) {
        return "该人物未找到";
    }
    if (result == 2) {
        return "账号余额不足";
    }
    if (result != 0) {
        return nullptr;
    }
    char name[CVevivStar::NAME_BYTES] = {};
    msg >> name;
    CVevivStarItem item;
    item.kind           = ReadInt(msg);
    const int32_t goods = ReadInt(msg);
    item.worn           = ReadInt(msg);
    item.days           = ReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star item purchase (63020): cut short; ignored");
        return nullptr;
    }
    CVevivStar* const star = FindOwnStar(name);
    if (star == nullptr) {
        return nullptr;  // not one of the player's stars
    }
    // The reply names goods by id, while held items carry a code. A lookup result of 0 is taken as
    // no such code, and the item is then not added to the star.
    item.code = FindStarCodeById(goods);
    if (item.code == 0) {
        return "该物品ID错误,请去商城购买";
    }
    PutItem(*star, item);
    return "购买或续费成功,请去背包查看";
}
