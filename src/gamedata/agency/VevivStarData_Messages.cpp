// The star and star-item requests and their replies. Every reply is read whole into locals and
// checked before anything changes: a short reply or a count past its body is logged and ignored,
// and sends nothing. Names from the wire are cut to 19 bytes on a whole character and reach the
// message box only as values.

#include <utility>

#include "VevivStarData_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

int32_t StarReadInt(CMsg& msg) {
    uint32_t value = 0;
    MsgReadDword(msg, value);
    return static_cast<int32_t>(value);
}

void StarWriteInt(CMsg& msg, int32_t value) {
    msg.WriteData(&value, sizeof value);
}

float StarReadFloat(CMsg& msg) {
    float value = 0;
    msg.ReadData(&value, sizeof value);
    return value;
}

std::string StarReadName(CMsg& msg) {
    char name[CVevivStarInfo::NAME_BYTES] = {};
    msg >> name;  // cut on a whole character
    return name;
}

// A star takes at least an id, an empty name, six floats and four ints.
constexpr size_t kStarMinBytes = 4 + 1 + 6 * 4 + 4 * 4;
// An item entry: an empty name and four ints.
constexpr size_t kItemMinBytes = 1 + 4 * 4;

bool StarCountFits(const CMsg& msg, int32_t count, size_t minBytes) {
    return count >= 0 && static_cast<size_t>(count) <= msg.GetRemaining() / minBytes;
}

void StarBox(const char* utf8) {
    GameMessageBox(1, Gbk(utf8));
}

}  // namespace

void CVevivStarData::RequestStarList() {
    GameSend(CMsg(MSG_STAR_LIST_REQUEST), 0);
}

void CVevivStarData::RequestStarDress() {
    GameSend(CMsg(MSG_STAR_DRESS_REQUEST), 0);
}

void CVevivStarData::RequestWearItem(int32_t code, int32_t kind, const std::string& star) {
    CMsg msg(MSG_STAR_WEAR_ITEM);
    msg << star;
    StarWriteInt(msg, code);
    StarWriteInt(msg, kind);
    m_lastItemCode = code;
    m_lastItemKind = kind;
    GameSend(msg, 1);
}

void CVevivStarData::RequestTakeOffItem(int32_t code, int32_t kind, const std::string& star) {
    CMsg msg(MSG_STAR_TAKE_OFF_ITEM);
    msg << star;
    StarWriteInt(msg, code);
    StarWriteInt(msg, kind);
    m_lastItemCode = code;
    GameSend(msg, 0);
}

void CVevivStarData::RequestBuyStarItem(int32_t goods, const std::string& star) {
    if (goods <= 0) {
        StarBox("请去商城获得商品信息");
        return;
    }
    CMsg msg(MSG_STAR_ITEM_BUY);
    msg << star.c_str();
    StarWriteInt(msg, goods);
    CSecurityPassword::GetInstance().Send(msg, 0);  // spends M coins
}

bool CVevivStarData::OnStarListAck(CMsg& msg, const std::string& owner) {
    const int32_t result = StarReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star list (63004): no result; ignored");
        return false;
    }
    if (result != 0) {
        return false;
    }
    const int32_t count = StarReadInt(msg);
    if (msg.IsBad() || !StarCountFits(msg, count, kStarMinBytes)) {
        MRV_LOG_WARNING("star list (63004): %d stars promised, %zu bytes follow; ignored", count,
                        msg.GetRemaining());
        return false;
    }
    std::vector<std::unique_ptr<CVevivStarInfo>> stars;
    for (int32_t i = 0; i < count; ++i) {
        auto star     = std::make_unique<CVevivStarInfo>();
        star->id      = StarReadInt(msg);
        star->name    = StarReadName(msg);
        star->singing = StarReadFloat(msg);
        star->acting  = StarReadFloat(msg);
        star->dance   = StarReadFloat(msg);
        for (float& growth : star->growth) {
            growth = StarReadFloat(msg);
        }
        star->gender = StarReadInt(msg);
        star->level  = StarReadInt(msg);
        star->exp    = static_cast<uint32_t>(StarReadInt(msg));
        star->state  = StarReadInt(msg);
        star->worn.fill(0);
        stars.push_back(std::move(star));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star list (63004): cut short within %d stars; ignored", count);
        return false;
    }
    m_ownOwner = owner;
    for (auto& star : stars) {
        // The list carries no clothes: a star listed again keeps what it wears and owns until
        // the next dress reply, rather than standing bare in the record dialog.
        if (const CVevivStarInfo* const held = FindStar(owner, star->name)) {
            star->worn  = held->worn;
            star->items = held->items;
        }
        AddStar(owner, std::move(star));
    }
    return true;
}

void CVevivStarData::OnStarDressAck(CMsg& msg) {
    const int32_t result = StarReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star dress (63006): no result; ignored");
        return;
    }
    if (result != 0) {
        return;
    }
    std::array<int32_t, DEFAULT_PARTS> male{};
    std::array<int32_t, DEFAULT_PARTS> female{};
    for (int32_t& code : male) {
        code = StarReadInt(msg);
    }
    for (int32_t& code : female) {
        code = StarReadInt(msg);
    }
    const int32_t count = StarReadInt(msg);
    if (msg.IsBad() || !StarCountFits(msg, count, kItemMinBytes)) {
        MRV_LOG_WARNING("star dress (63006): %d items promised, %zu bytes follow; ignored", count,
                        msg.GetRemaining());
        return;
    }
    struct Entry {
        std::string    star;
        CVevivStarItem item;
    };
    std::vector<Entry> entries;
    for (int32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.star      = StarReadName(msg);
        entry.item.kind = StarReadInt(msg);
        entry.item.code = StarReadInt(msg);
        entry.item.worn = StarReadInt(msg);
        entry.item.days = StarReadInt(msg);
        entries.push_back(std::move(entry));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star dress (63006): cut short within %d items; ignored", count);
        return;
    }
    ApplyDefaultDress(1, male);
    ApplyDefaultDress(0, female);
    ClearAllStarItems();
    for (const Entry& e : entries) {
        if (FindStar(m_ownOwner, e.star) == nullptr) {
            continue;  // not one of the player's stars
        }
        SetStarItem(e.star, e.item.kind, e.item.code, e.item.worn, e.item.days);
        if (e.item.days <= 0) {
            RequestTakeOffItem(e.item.code, e.item.kind, e.star);  // run out: off the star
        }
    }
}

void CVevivStarData::OnWearItemAck(CMsg& msg) {
    const int32_t result = StarReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star item put on (63014): no result; ignored");
        return;
    }
    if (result == 0) {
        ClearSelectedStarWornKind();
        SetSelectedStarItemWorn(m_lastItemCode, 1);
    } else if (result == 2) {
        StarBox("请续费");
    }
}

void CVevivStarData::OnTakeOffItemAck(CMsg& msg) {
    const int32_t result = StarReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star item taken off (63016): no result; ignored");
        return;
    }
    if (result == 0) {
        SetSelectedStarItemWorn(m_lastItemCode, 0);
    }
}

void CVevivStarData::OnBuyStarItemAck(CMsg& msg) {
    const int32_t result = StarReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star item purchase (63020): no result; ignored");
        return;
    }
    if (result == 1) {
        StarBox("该人物未找到");
        return;
    }
    if (result == 2) {
        StarBox("账号余额不足");
        return;
    }
    if (result != 0) {
        return;
    }
    const std::string name  = StarReadName(msg);
    const int32_t     kind  = StarReadInt(msg);
    const int32_t     goods = StarReadInt(msg);
    const int32_t     worn  = StarReadInt(msg);
    const int32_t     days  = StarReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("star item purchase (63020): cut short; ignored");
        return;
    }
    CVevivStarInfo* const star = FindStar(m_ownOwner, name);
    if (star == nullptr) {
        return;  // not one of the player's stars
    }
    const int32_t code = FindStarCodeById(goods);
    if (code == 0) {
        StarBox("该物品ID错误,请去商城购买");
        return;
    }
    UpdateStarItem(*star, kind, code, worn, days);
    StarBox("购买或续费成功,请去背包查看");
}
