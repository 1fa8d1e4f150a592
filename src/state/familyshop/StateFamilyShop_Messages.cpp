// The family shop's replies: a purchase, the family's item states and owned items, the family
// record and the family mail. Counts are checked against the bytes before a row is read; a short
// reply is logged and changes nothing more. Money moves only on success.

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "dialog/IUIHost.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/familyshop/StateFamilyShop.h"
#include "state/familyshop/StateFamilyShop_local.h"

using familyshop::SetNumber;

namespace {

// Applies the server's answers to the shop's lists, the money shown and the family record. Except
// for the family record, each handler first unlocks the screen, so that a short or refused reply
// cannot leave it locked; then it reads the result and goes on only for 0. The two item lists feed
// SetItemState row by row and redraw once at the end. Own money is reduced here by the item's
// listed price, while the bank balance is taken from what the server sends.
constexpr size_t STATE_ROW_BYTES = 5;  // i32 item, u8 in use
constexpr size_t ITEM_ROW_BYTES  = 4;

// The value may be used only when this returns true, so callers test it before looking at the
// number.
bool ReadShopInt(CMsg& msg, int32_t& value) {
    msg.ReadData(&value, sizeof value);
    return !msg.IsBad();
}

// A count of rows the rest of the body must hold; false (logged) when it cannot.
bool CountFits(const CMsg& msg, int32_t count, size_t rowBytes, const char* what) {
    // Dividing the bytes avoids an overflow that multiplying a huge count could cause, and the
    // sign is tested before the cast. With 14 bytes left and 5-byte rows only 2 fit, so a count of
    // 3 is refused; spare bytes at the end are accepted.
    if (count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / rowBytes) {
        MRV_LOG_WARNING("%s promises %d rows, the message holds %zu bytes; ignored", what, count,
                        msg.GetRemaining());
        return false;
    }
    return true;
}

// A code without a text gives null, and the caller then shows no box but still treats the purchase
// as refused.
const char* BuyRefusal(int32_t result) {
    switch (result) {
        case 1:
            return "权限不够";
        case 2:
            return "当前家族信息错误";
        case 3:
            return "金钱不足或者购买家族签到时所需人气值不够";
        case 4:
            return "家族等级不够";
        default:
            return nullptr;
    }
}

// The mail dialog's texts for the same reply.
const char* MailRefusal(int32_t result) {
    // The codes differ from those of a purchase: 1 is a missing right there and a wrong recipient
    // name here, so the two tables cannot be merged.
    switch (result) {
        case -1:
            return "金钱不足";
        case -3:
            return "家族普通成员不能够使用家族金库中的M币";
        case 1:
            return "邮件发送失败,收件人昵称不正确";
        case 2:
            return "信件Title或内容过长";
        case 4:
            return "发送失败，对方信箱已满";
        default:
            return nullptr;
    }
}

}  // namespace

void CStateFamilyShop::OnBuyAck(CMsg& msg) {
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    hall::EnableScreen(true);
    int32_t result = 0;
    if (!ReadShopInt(msg, result)) {
        MRV_LOG_WARNING("the family shop's purchase reply is short; ignored");
        return;
    }
    if (result != 0) {
        if (const char* const text = BuyRefusal(result)) {
            hall::Box(1, text);
        }
        return;
    }
    int32_t id = 0;
    if (!ReadShopInt(msg, id)) {
        MRV_LOG_WARNING("the family shop's purchase reply is short; ignored");
        return;
    }
    int32_t category = 0;
    int32_t index    = 0;
    // Only a purchase from own money is charged here, going by m_payer as it stands when the reply
    // arrives. An id that is not in the lists charges nothing, but the refreshes below are still
    // sent.
    if (m_payer == FamilyShopPayer::OwnMoney && FamilyShopItemOf(id, category, index) &&
        index >= 0 && static_cast<size_t>(index) < Items(category).size()) {
        SetOwnMoney(m_ownMoney - Items(category)[static_cast<size_t>(index)].price);
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            // The player record holds its own copy of the balance, so it has to follow m_ownMoney.
            local->mMoney = m_ownMoney;
        }
    }
    SendRefreshes();
}

void CStateFamilyShop::OnItemStatesAck(CMsg& msg) {
    hall::EnableScreen(true);
    int32_t result = 0;
    int32_t count  = 0;
    if (!ReadShopInt(msg, result) || result != 0) {
        return;
    }
    if (!ReadShopInt(msg, count) || !CountFits(msg, count, STATE_ROW_BYTES, "the item states")) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t id    = 0;
        uint8_t inUse = 0;
        // The fields are read one at a time because a row is 5 packed bytes, while a struct of the
        // two would normally be padded to 8.
        msg.ReadData(&id, sizeof id);
        msg.ReadData(&inUse, sizeof inUse);
        SetItemState(id, inUse);
    }
    ShowPagePictures();
}

void CStateFamilyShop::OnOwnedItemsAck(CMsg& msg) {
    hall::EnableScreen(true);
    // The family manager has read the list first; the shop marks what it names.
    int32_t result = 0;
    int32_t count  = 0;
    if (!ReadShopInt(msg, result) || result != 0) {
        return;
    }
    if (!ReadShopInt(msg, count) || !CountFits(msg, count, ITEM_ROW_BYTES, "the owned items")) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        msg.ReadData(&id, sizeof id);
        // A listed item is simply marked 1, so repeated ids do no harm. The item states reply
        // writes the same field, and whichever comes later stands.
        SetItemState(id, 1);
    }
    ShowPagePictures();
}

void CStateFamilyShop::OnFamilyInfoAck(CMsg& msg) {
    const std::optional<FamilyDetails> details = ReadFamilyDetails(msg);
    if (!details || details->result != 0) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Details of another family must not overwrite the player's own record, so the ids are
    // compared first.
    if (g_pFamilyMgr != nullptr && local != nullptr && details->family.id == local->familyId) {
        FamilyInfo&               own        = g_pFamilyMgr->m_current;
        // Assigning the new details replaces the whole record, so the member and applicant lists
        // are moved out beforehand and put back afterwards.
        std::vector<FamilyMember> members    = std::move(own.members);
        std::vector<FamilyMember> applicants = std::move(own.applicants);
        own                                  = details->family;
        own.members                          = std::move(members);
        own.applicants                       = std::move(applicants);
    }
    SetNumber("FamilyMMoney", g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.bank : 0);
    // Runs after the bank figure is written, because it applies the level just received and sets
    // the figure to 0 for a player without a family.
    ApplyBuyRules();
}

void CStateFamilyShop::OnFamilyMailAck(CMsg& msg) {
    hall::EnableScreen(true);
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    int32_t result = 0;
    int32_t unused = 0;
    int32_t bank   = 0;
    // The second number is read only to reach the bank balance behind it. All three must be
    // present even in a refusal, or the reply is dropped without a text.
    if (!ReadShopInt(msg, result) || !ReadShopInt(msg, unused) || !ReadShopInt(msg, bank)) {
        MRV_LOG_WARNING("the family mail reply is short; ignored");
        return;
    }
    // Only 0 is a sent mail; the other codes keep the mail window and the money.
    if (result != 0) {
        if (const char* const text = MailRefusal(result)) {
            hall::Box(1, text);
        }
        return;
    }
    hall::Box(1, "邮件已发送");
    hall::Show("WinFamMessage", false);
    EnableMainWindows(true);
    for (const char* edit : {"EditFMailTitle", "EditFMailText"}) {
        if (auto* const control = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find(edit))) {
            if (control->GetTextEngine() != nullptr) {
                control->GetTextEngine()->SetText("");
            }
        }
    }
    // For the family bank the reply carries the new balance, which is stored as it is. For own
    // money the price of the first prop, the mail item, is subtracted: 500 less 20 leaves 480.
    if (m_payer == FamilyShopPayer::FamilyBank) {
        if (g_pFamilyMgr != nullptr) {
            g_pFamilyMgr->m_current.bank = bank;
        }
        SetNumber("FamilyMMoney", bank);
    } else if (!Items(6).empty()) {
        SetOwnMoney(m_ownMoney - Items(6).front().price);
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->mMoney = m_ownMoney;
        }
    }
}
