// The inventory's item management: buying item space (1000 G), selling the selected item once
// the server has named its price, deleting the selected item, and the trade-in card's clothes
// bag, which converts a piece of M-coin clothing into a voucher. Space and deletion spend or
// destroy, so both go through the security password.

#include <algorithm>
#include <cstdio>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/StorageSpace.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

using namespace itemdlg;

namespace {

// Handles four operations on items that ask the player before anything is sent: buying space,
// deleting, selling and trading in. Each question registers a callback, and its answer handler
// builds the request. Because the answer comes later, the target is kept in members such as
// m_selectedRow, m_selectedCode and m_tradeInCode. Sale and trade-in go straight out through
// GameSend, the other two through CSecurityPassword. The clothes bag is a nine-slot view onto
// m_bagRows starting at m_bagScroll, and m_bagSel is an index into the whole list, not a slot.
constexpr int32_t BAG_SLOTS        = 9;
// Marks both an empty bag row and a trade-in code with no question pending, so it must never be a
// real item code.
constexpr int32_t NO_ITEM          = 0x7FFFFFFF;

// Expects text that is already GBK, so callers convert literals first.
void Notice(const std::string& gbk) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}

// Any currency other than 0, 1 and 4 gives an empty tag, and the tooltip then starts with the
// item's name.
const char* CurrencyTag(uint8_t currency) {
    switch (currency) {
        case 0:
            return "(G币)";
        case 1:
            return "(M币)";
        case 4:
            return "(积分)";
        default:
            return "";
    }
}

// The server's refusals of a trade-in; other results leave the box without text.
const char* TradeInText(int32_t result) {
    switch (result) {
        case 0:
            return "转化成功，获得玛利沃抵用券，请去道具包查收";
        case -1:
            return "没有这样的衣服";
        case -2:
            return "不是衣服";
        case -3:
            return "不是M币衣服";
        case -4:
            return "物品已经过期";
        case -5:
            return "物品正在使用，无法分解";
        case -6:
            return "没有以旧换新卡";
        default:
            return "";
    }
}

}  // namespace

void CItemDlg::CreateManageControls() {
    BindClick("BuyItemSlot", &CItemDlg::OnBuyItemSlot);
    BindClick("DeleteItem", &CItemDlg::OnDeleteItem);
    BindClick("AvatarChangeOk", &CItemDlg::OnTradeInOk);
    BindClick("AvatarChangeEsc", &CItemDlg::OnCloseAvatarBag);
    BindClick("AvatarBagClose", &CItemDlg::OnCloseAvatarBag);
    // Stays disabled until OnAvatarSlotClick picks a slot, as there is nothing to convert before
    // that.
    EnableControl("AvatarChangeOk", false);
    for (int32_t n = 1; n <= BAG_SLOTS; ++n) {
        if (Ctl2D::CCtlEventSink* const slot = FindN("AvatarCabinetButton", n)) {
            // The number is captured by value because the click comes long after the loop has
            // ended. Slots are passed on from 0, so AvatarCabinetButton1 calls
            // OnAvatarSlotClick(0).
            slot->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, n](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnAvatarSlotClick(n - 1); }));
        }
    }
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("AvatarBagScroll"))) {
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnAvatarBagScroll(position); }));
    }
    ClearAvatarBag();
}

// --- item space ---------------------------------------------------------------------------------

void CItemDlg::OnBuyItemSlot() {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(Gbk("是否花费1000G币扩充空间？"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The box may be answered after this dialog is gone. The raw this pointer is therefore
        // used only once the life token still locks; the deletion, sale and trade-in questions do
        // the same.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnBuySpaceConfirm(answer);
            }
        }));
    }
}

void CItemDlg::OnBuySpaceConfirm(int32_t answer) {
    if (answer != NOTICE_OK) {
        return;
    }
    // It spends G money: an active security password is asked first, and the profile request
    // waits with it so that it reads the bought space.
    CMsg          buy(MSG_STORAGE_EXPAND);
    const int32_t kind = STORAGE_KIND_ITEMS;
    // The kind has to be written before the chain is built, because the array takes its copy of
    // the message at that point.
    buy.WriteData(&kind, sizeof kind);
    const CMsg chain[] = {buy, CMsg(MSG_PLAYER_INFO_REQUEST)};
    CSecurityPassword::GetInstance().SendChain(chain, 1);
}

void CItemDlg::OnBuySpaceResult(CMsg& msg) {
    const std::optional<StorageSpaceReply> reply = ReadStorageSpaceReply(msg);
    if (!reply) {
        return;
    }
    // A refusal stops here, so the page count, the player record and the money label stay as they
    // were.
    if (reply->result != 0) {
        Notice(Gbk(STORAGE_SPACE_REFUSED));
        return;
    }
    if (reply->kind == STORAGE_KIND_ITEMS) {
        // Rounds up to whole pages. If a page held 10 rows, a capacity of 20 would give 19 / 10 +
        // 1 = 2 pages and 21 would give 3. The 64-bit step keeps the subtraction from overflowing,
        // and the lower bound keeps at least one page for a zero or negative capacity.
        m_totalPages = static_cast<int32_t>(
            std::max<int64_t>(1, (int64_t{reply->capacity} - 1) / ITEM_PAGE_ROWS + 1));
        // Single digits are padded, so 7 pages read as 07; 16 bytes are enough for any 32-bit
        // number.
        char pages[16];
        std::snprintf(pages, sizeof pages, "%02d", m_totalPages);
        SetLabel("ItemTotalPage", pages);
        Notice(StorageSpaceText(*reply, StorageSpaceGrown(reply->kind)));
    }
    // Runs for every accepted kind of storage, not just items. The reply is applied to the record
    // first, and the label then reads the money from that record.
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        ApplyStorageSpace(*reply, *local);
        SetLabel("Money_G", std::to_string(local->gMoney));
    }
}

// --- deletion -----------------------------------------------------------------------------------

void CItemDlg::OnDeleteItem() {
    // Without a created password the player is sent to create one and the question is not asked at
    // all. With one, the confirmed request still goes out through CSecurityPassword in
    // SendDeleteItem.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    if (guard.m_hasPassword == 0) {
        guard.ShowCreateFirst();  // deleting needs a created password
        return;
    }
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(Gbk("是否确认删除？"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnDeleteConfirm(answer);
            }
        }));
    }
}

void CItemDlg::OnDeleteConfirm(int32_t answer) {
    if (answer == NOTICE_OK) {
        SendDeleteItem();
    }
}

// Names the item by its code, whereas the sale names it by its slot number.
void CItemDlg::SendDeleteItem() {
    CMsg msg(MSG_ITEM_DELETE);
    msg.WriteData(&m_selectedCode, sizeof m_selectedCode);
    CSecurityPassword::GetInstance().Send(msg, 1);
}

// --- sale ---------------------------------------------------------------------------------------

void CItemDlg::OnSalePrice(CMsg& msg) {
    int32_t     result = -1;
    std::string name;
    int32_t     price = 0;
    msg.ReadData(&result, sizeof result);
    // Name and price are read only after a result of 0, in that order. A refusal is just the
    // result, and it is dropped below without a message.
    if (!msg.IsBad() && result == 0) {
        msg >> name;
        msg.ReadData(&price, sizeof price);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the sale price is short; ignored");
        return;
    }
    if (result != 0 || UI() == nullptr) {
        return;
    }
    // Stored before the question opens; OnSaleConfirm sets it back to 0 if no sale goes out.
    m_salePrice = price;
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(name + Gbk("出售价格：") + std::to_string(price) + Gbk("G币"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnSaleConfirm(answer);
            }
        }));
    }
}

void CItemDlg::OnSaleConfirm(int32_t answer) {
    const CMyItem* const row = RowAt(m_selectedRow);
    if (answer != NOTICE_OK || row == nullptr) {
        // Nothing goes out without a selected row, so no sale will pay this price.
        m_salePrice = 0;
        return;
    }
    CMsg msg(MSG_ITEM_SELL);
    msg.WriteData(&row->slotNo, sizeof row->slotNo);
    GameSend(msg, 1);
    // The selection is dropped only after the row's slot number is in the message. Unlike the
    // branch above, this path keeps m_salePrice.
    m_selectedRow = -1;
    MarkSelection();
}

// --- the clothes trade-in -----------------------------------------------------------------------

void CItemDlg::ClearAvatarBag() {
    // Resets the buttons, the tooltips, the flags and the selection. The item pictures and
    // m_bagRows are not touched; DrawAvatarBagPage clears the pictures itself.
    for (int32_t n = 1; n <= BAG_SLOTS; ++n) {
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(FindN("AvatarCabinetButton", n))) {
            button->SetPressed(false);
            button->SetTipText("");
        }
        for (const char* flag :
             {"AvatarEquipFlagBack", "AvatarEquipFlag", "AvatarExpireFlag", "AvatarExpireText"}) {
            ShowControl(flag + std::to_string(n), false);
        }
    }
    EnableControl("AvatarChangeOk", false);
    m_bagSel = -1;
}

void CItemDlg::DrawAvatarBagPage() {
    // Switches the current pack for the clothes pictures, and the last line of the method sets it
    // to UI.bin. A return added in between would leave avatar.bin current for whatever is drawn
    // next.
    SetCurrentPack("Datas\\avatar.bin");
    const CPlayerInfo* const local = LocalPlayerRecord();
    const uint8_t            male  = local != nullptr && local->gender != 0 ? 1 : 0;
    for (int32_t n = 1; n <= BAG_SLOTS; ++n) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(FindN("AvatarCabinetWear", n))) {
            view->Clear();
        }
        // Every slot starts out disabled, and only slots that get an item are enabled below.
        EnableControl("AvatarCabinetButton" + std::to_string(n), false);
        for (const char* flag :
             {"AvatarEquipFlagBack", "AvatarEquipFlag", "AvatarExpireFlag", "AvatarExpireText"}) {
            ShowControl(flag + std::to_string(n), false);
        }
    }
    // Slot i shows row first + i. With 12 rows and a scroll of 9, slots 1 to 3 show rows 9 to 11
    // and slots 4 to 9 stay blank.
    const int32_t first = std::max(m_bagScroll, 0);
    const int32_t rows  = static_cast<int32_t>(m_bagRows.size());
    for (int32_t i = 0; i < BAG_SLOTS && first + i < rows; ++i) {
        const CMyItem& row = m_bagRows[static_cast<size_t>(first + i)];
        // An empty row still takes up its slot, which stays disabled and without a picture. Slot
        // and row numbers therefore keep matching for OnAvatarSlotClick.
        if (row.code == NO_ITEM) {
            continue;
        }
        const std::string n = std::to_string(i + 1);
        EnableControl("AvatarCabinetButton" + n, true);
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find("AvatarCabinetWear" + n))) {
            view->ShowItem(row.code, male);
        }
        std::string tip = Gbk(CurrencyTag(row.currency)) + std::string(TextOf(row.name));
        // Compared as an unsigned 16-bit value, so only the low 16 bits decide whether a count is
        // shown.
        if (static_cast<uint16_t>(row.count) != NO_COUNT) {
            tip += "X" + std::to_string(row.count);
        }
        tip += Gbk("\r\n等级限制：") + std::to_string(row.levelLimit) + Gbk("级\r\n到期时间：") +
               std::string(TextOf(row.validity));
        if (Ctl2D::CCtlEventSink* const button = Find("AvatarCabinetButton" + n)) {
            button->SetTipText(tip);
        }
        // A nonzero markA shows the expiry flags and also makes OnTradeInOk refuse the piece. Only
        // a markB of exactly 1 shows the equipped flags.
        if (row.markA != 0) {
            ShowControl("AvatarExpireFlag" + n, true);
            ShowControl("AvatarExpireText" + n, true);
        }
        if (row.markB == 1) {
            ShowControl("AvatarEquipFlagBack" + n, true);
            ShowControl("AvatarEquipFlag" + n, true);
        }
    }
    SetCurrentPack("Datas\\UI.bin");
}

// Scrolling drops the selection, because ClearAvatarBag releases the pressed button and sets
// m_bagSel to -1. A position past the last row draws nothing.
void CItemDlg::OnAvatarBagScroll(int32_t position) {
    ClearAvatarBag();
    m_bagScroll = std::max(position, 0);
    if (m_bagScroll < static_cast<int32_t>(m_bagRows.size())) {
        DrawAvatarBagPage();
    }
}

void CItemDlg::OnAvatarSlotClick(int32_t slot) {
    if (slot < 0 || slot >= BAG_SLOTS) {
        return;
    }
    EnableControl("AvatarChangeOk", true);
    for (int32_t n = 1; n <= BAG_SLOTS; ++n) {
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(FindN("AvatarCabinetButton", n))) {
            button->SetPressed(n == slot + 1);
        }
    }
    // Turns the slot into an index of the whole list: with a scroll of 3, the third button (slot
    // 2) selects row 5.
    m_bagSel = m_bagScroll + slot;
}

void CItemDlg::OnTradeInOk() {
    // Covers both no selection (-1) and a list that has become shorter since the click.
    if (m_bagSel < 0 || m_bagSel >= static_cast<int32_t>(m_bagRows.size())) {
        return;
    }
    const CMyItem& row = m_bagRows[static_cast<size_t>(m_bagSel)];
    // The currency is tested before the expiry, so an expired G-money piece gets the G-money
    // message.
    if (row.currency == 0) {
        Notice(Gbk("对不起，G币道具无法转化"));
        return;
    }
    if (row.markA != 0) {
        Notice(Gbk("无法转化已过期的道具"));
        return;
    }
    if (UI() == nullptr) {
        return;
    }
    // The validity text is GBK, so the searched word is converted as well; its two characters take
    // 4 bytes, hence the size test. Permanent clothes are offered a gold voucher, all others a
    // silver one.
    const std::string_view validity = TextOf(row.validity);
    const bool             permanent =
        validity.size() >= 4 && validity.find(Gbk("永久")) != std::string_view::npos;
    const std::string question = Gbk("转化") + std::string(TextOf(row.name)) +
                                 Gbk(permanent ? "将获得玛利沃抵用券（金），确定要转化吗？"
                                               : "将获得玛利沃抵用券（银），确定要转化吗？");
    // The answer converts the piece the question names, even if the bag changed meanwhile.
    m_tradeInCode = row.code;
    // This question uses box kind 6 and is answered with NOTICE_YES, while the kind 3 boxes above
    // are tested for NOTICE_OK. Changing the kind means changing the test in the answer handler.
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(question);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnTradeInConfirm(answer);
            }
        }));
    }
}

void CItemDlg::OnTradeInConfirm(int32_t answer) {
    // Only Yes converts: closing the question keeps the clothes.
    if (answer == NOTICE_YES) {
        SendTradeIn();
    }
    // The code is dropped after every answer, so a later SendTradeIn without a new question sends
    // nothing.
    m_tradeInCode = NO_ITEM;
}

void CItemDlg::SendTradeIn() {
    if (m_tradeInCode == NO_ITEM) {
        return;  // no question asked, or already answered
    }
    CMsg msg(MSG_CLOTHES_TRADE_IN);
    msg.WriteData(&m_tradeInCode, sizeof m_tradeInCode);
    GameSend(msg, 1);
    m_tradeInCode = NO_ITEM;
}

void CItemDlg::OnTradeInResult(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the trade-in result is short; ignored");
        return;
    }
    // A refusal shows its text and leaves the bag open with its selection; a success also closes
    // the bag and asks for the list again.
    Notice(Gbk(TradeInText(result)));
    if (result == 0) {
        CloseAvatarBagAndRefresh();
    }
}

// Resets the scroll and the selection and hands control back to the main item window. The loaded
// m_bagRows are kept.
void CItemDlg::OnCloseAvatarBag() {
    m_bagSel    = -1;
    m_bagScroll = 0;
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("AvatarBagScroll"))) {
        scroll->SetPosition(0);
    }
    ShowControl("WinAvatarBag", false);
    EnableControl("WinAvatarBag", false);
    ShowControl("WinItemMain", true);
    EnableControl("WinItemMain", true);
    EnableControl("AvatarChangeOk", false);
    for (int32_t n = 1; n <= BAG_SLOTS; ++n) {
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(FindN("AvatarCabinetButton", n))) {
            button->SetPressed(false);
        }
    }
}

// Used after a conversion, when the item list has changed. The close buttons call OnCloseAvatarBag
// alone, since closing by itself changes no items.
void CItemDlg::CloseAvatarBagAndRefresh() {
    OnCloseAvatarBag();
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
}
