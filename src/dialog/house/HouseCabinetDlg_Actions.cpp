// What the player does with the wardrobe's items: wear or take off, use a gift or open a gift
// pack, ask for a split, buy space; and the replies to them. Space and renewals spend money and
// go through the security password.

#include "2DControl/CtlButton.h"
#include "2DControl/CtlSprite.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HouseCabinetDlg_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/StorageSpace.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

using namespace housecabinet;

namespace {

constexpr int32_t CABINET_POP_MENU_X   = 664;
constexpr int32_t CABINET_POP_MENU_Y   = 30;
constexpr int32_t CABINET_POP_ENTRIES  = 5;
constexpr int32_t CABINET_WEAR_FULL    = -4;   // the notice dialog's wardrobe-full box
constexpr int32_t CABINET_BAG_FULL     = -19;  // and its item-bar-full box
constexpr int32_t CABINET_BOX_WARDROBE = 17;
constexpr int32_t CABINET_BOX_BAG      = 18;

// The server's answers to a wear or use; others open the box without a text.
const char* CabinetWearText(int32_t result) {
    switch (result) {
        case 11:
            return "恭喜您获得小喇叭，请查收邮件";
        case 12:
            return "恭喜您获得红包，请查收邮件";
        case 13:
            return "恭喜您的活动点数增加1点";
        case -2:
            return "尚未达到物品装备等级";
        case -3:
            return "没有该物品的信息";
        case -5:
            return "不能装备异性服装";
        case -6:
            return "日卡只能在凌晨5:00-晚上17:00之间使用";
        case -7:
            return "夜卡只能在晚上17:00-凌晨5:00之间使用";
        case -8:
            return "佩戴情侣戒指失败，请检查您是否满足佩带该戒指的条件";
        case -23:
            return "情侣登记证装备后就不能再卸下";
        case -25:
            return "男生不能装备";
        case -26:
            return "没有情侣不能装备";
        case -27:
            return "魅力任务卡接了不能取消";
        case -28:
            return "魅力等级不足不能接任务";
        case -29:
            return "任务进行中";
        case -30:
            return "任务已完成";
        case -31:
            return "有低级魅力任务没做";
        case -32:
            return "有魅力徽章没领";
        case -33:
            return "没有通过任务，魅力值不能增加";
        case -34:
            return "该变身卡男生不能装备";
        case -35:
            return "该变身卡女生不能装备";
        case -36:
            return "变身卡已装备";
        default:
            return "";
    }
}

bool CabinetCatalogueReady() {
    return g_pItemInfoMgr != nullptr && g_pItemInfoMgr->AreListsBuilt();
}

}  // namespace

// --- double click -------------------------------------------------------------------------------

void CHouseCabinetDlg::OnCabinetButtonDblClick(int32_t slot) {
    if (slot < 0 || slot >= SLOTS) {
        return;
    }
    PlaySound(SOUND_USE);
    const size_t index = static_cast<size_t>(m_firstIndex + slot);
    const bool   goldLeaf =
        m_shownList.empty() ||
        (index < m_shownList.size() && m_shownList[index].currency == CURRENCY_GOLD_LEAF);
    if (IsCoatTab()) {
        if (index >= m_shownList.size()) {
            return;  // a slot past the list
        }
        const CMyItem& item = m_shownList[index];
        if (item.markA == 0) {
            CabinetSendCode(MSG_ITEM_USE, static_cast<uint32_t>(item.code));
        } else {
            StartRenewal(static_cast<int32_t>(index), goldLeaf);
        }
        return;
    }
    if (!IsGiftTab()) {
        return;
    }
    const size_t giftIndex = static_cast<size_t>(m_giftFirst + slot);
    if (giftIndex >= m_giftList.size()) {
        return;
    }
    const CMyItem& gift = m_giftList[giftIndex];
    if (gift.markA != 0) {
        return;  // an expired gift is of no use
    }
    if (!CabinetCatalogueReady()) {
        CabinetNotice(Gbk("商品列表尚未下载完毕,请稍候再续费"));
        return;
    }
    const auto& sets  = g_pItemInfoMgr->GetSetContents();
    size_t      found = sets.size();
    for (size_t j = 0; j < sets.size(); ++j) {
        if (sets[j] != nullptr && sets[j]->code == gift.code) {
            found = j;
            break;
        }
    }
    if (found < sets.size()) {
        OpenPackWin(found);
    } else {
        CabinetSendCode(MSG_ITEM_USE, static_cast<uint32_t>(gift.code));
    }
    m_pendingPackCode = gift.code;
}

void CHouseCabinetDlg::OnOpenClick() {
    CabinetSendCode(MSG_ITEM_USE, static_cast<uint32_t>(m_pendingPackCode));
    ReturnToWardrobe();
}

void CHouseCabinetDlg::OnNotOpenClick() {
    ReturnToWardrobe();
}

// --- split --------------------------------------------------------------------------------------

void CHouseCabinetDlg::OnSplitClick() {
    if (m_selection < 0) {
        return;
    }
    const size_t index = static_cast<size_t>(m_selection);
    if (index >= m_shownList.size()) {
        return;  // the list changed under the selection
    }
    const CMyItem& item = m_shownList[index];
    if (!IsPermanentValidity(item.validity, sizeof item.validity)) {
        CabinetNotice(Gbk("对不起，只可拆分永久商品"));
        return;
    }
    m_depart.asked    = 1;
    m_depart.itemCode = m_selectedCode;
    m_depart.shown    = m_shownList;
    m_depart.selected = m_selection;
    Close();
}

void CHouseCabinetDlg::OnSplitMenuClick() {
    if (Ctl2D::CCtlEventSink* const menu = Find("Formal_Pop_Menu")) {
        menu->Show(false);
    }
    OnSplitClick();
}

void CHouseCabinetDlg::OnCabinetButtonRClick(int32_t slot) {
    OnCabinetButtonClick(slot);
    if (UI() == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->CreatePopMenu(POP_MENU);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the wardrobe's menu has no layout: %s", e.what());
        return;
    }
    for (int32_t i = 0; i < CABINET_POP_ENTRIES; ++i) {
        ShowControl("Formal_Pop" + std::to_string(i), false);
    }
    BuildSplitMenu();
    if (Ctl2D::CCtlEventSink* const menu = Find("Formal_Pop_Menu")) {
        if (auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(menu)) {
            sprite->m_x = CABINET_POP_MENU_X;
            sprite->m_y = CABINET_POP_MENU_Y;
        }
        menu->Show(true);
    }
    ShowControl("Apply_Pop_Menu", false);
}

void CHouseCabinetDlg::BuildSplitMenu() {
    Ctl2D::CCtlEventSink* const entry = Find("Formal_Pop0");
    if (entry == nullptr) {
        return;
    }
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(entry)) {
        button->SetText(Gbk("拆分道具"));
    }
    entry->m_onCommand.Clear();
    entry->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
        [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnSplitMenuClick(); }));
    entry->Show(true);
}

// --- space --------------------------------------------------------------------------------------

void CHouseCabinetDlg::OnBuySpaceClick() {
    if (UI() == nullptr) {
        return;
    }
    m_spacePrompt = 0;
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(Gbk("是否花费1000G币扩充空间？"));
    AnswerTo(&CHouseCabinetDlg::OnBuySpaceConfirm);
}

void CHouseCabinetDlg::OnBuySpaceConfirm(int32_t answer) {
    if (answer == NOTICE_OK && m_spacePrompt == 0) {
        CMsg           buy(MSG_STORAGE_EXPAND);
        const uint32_t kind = SPACE_KIND;
        buy.WriteData(&kind, sizeof kind);
        CSecurityPassword::GetInstance().Send(buy, 1);
    }
    m_spacePrompt = -1;
}

void CHouseCabinetDlg::OnBuySpaceAck(CMsg& msg) {
    const std::optional<StorageSpaceReply> reply = ReadStorageSpaceReply(msg);
    if (!reply) {
        return;
    }
    if (reply->result != 0) {
        CabinetNotice(Gbk(STORAGE_SPACE_REFUSED));
        return;
    }
    const bool clothes = reply->kind == static_cast<int32_t>(SPACE_KIND);
    if (clothes) {
        m_pageCount = PageCount(static_cast<uint16_t>(reply->capacity));
        SetLabel("WearTotalPage", std::to_string(m_pageCount));
        ShowPageLabels(m_currentPage, m_pageCount);
    }
    CabinetNotice(
        StorageSpaceText(*reply, clothes ? "服装空间增加到" : StorageSpaceGrown(reply->kind)));
    if (CPlayerInfo* const local = Local()) {
        ApplyStorageSpace(*reply, *local);
        SetLabel("Money_G", std::to_string(local->gMoney));
    }
}

// --- wear and delete replies --------------------------------------------------------------------

void CHouseCabinetDlg::OnWearAck(CMsg& msg) {
    int32_t result = -1;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the wear reply is short; ignored");
        return;
    }
    if (result == 0) {
        int32_t                      count = 0;
        std::vector<CUsedItemRecord> records;
        msg.ReadData(&count, sizeof count);
        if (msg.IsBad() || !ReadUsedItemRecords(msg, count, records)) {
            MRV_LOG_WARNING("the wear reply's records are short; the list is asked for anyway");
        }
        AskForList();
        CabinetSendEmpty(MSG_ITEM_LIST_MORE);
        return;
    }
    if (result == -1 || UI() == nullptr) {
        return;
    }
    if (result == CABINET_WEAR_FULL || result == CABINET_BAG_FULL) {
        UI()->OpenMessageBox(
            result == CABINET_WEAR_FULL ? CABINET_BOX_WARDROBE : CABINET_BOX_BAG, 0, 0, 0);
        return;
    }
    CabinetNotice(Gbk(CabinetWearText(result)));
    if (result >= 11 && result <= 13) {
        CabinetSendEmpty(MSG_ITEM_LIST_MORE);
    }
}

void CHouseCabinetDlg::OnDeleteItemAck(CMsg& msg) {
    int32_t result = 1;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the delete reply is short; ignored");
        return;
    }
    if (result == -1) {
        CabinetNotice(Gbk("该道具为结婚道具不可删除"));
    } else if (result == 0) {
        AskForList();
        ClearSelection();
    }
}

void CHouseCabinetDlg::ClearSelection() {
    if (m_selection >= 0) {
        SelectButton("CabinetButton" + std::to_string(m_selection % SLOTS + 1), false);
    }
    EnableControl("DeleteCostume", false);
    m_selection = -1;
}
