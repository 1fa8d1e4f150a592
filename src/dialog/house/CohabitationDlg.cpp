// The decoration shop's tabs, styles, previews and the purchase. A tab shows the first four
// entries of its table; the style index stays across tabs, so it may name no entry of a shorter
// table: then nothing is priced and nothing can be bought.

#include "dialog/house/CohabitationDlg.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlLabel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/house/CohabitHouseSet.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t HOUSE_STYLE_EFFECTS = 4;
constexpr int32_t WALLPAPER_GROUPS    = 3;

std::string PriceText(const CHouseSetEntry& entry) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", entry.price);
    return number + Gbk(entry.currency != 0 ? "G币" : "M币");
}

std::string DecorNumbered(const char* base, int32_t n) {
    return base + std::to_string(n);
}

}  // namespace

CCohabitationDlg::CCohabitationDlg() {
    SetEffectFlags(true, true, true);
}

CCohabitationDlg::~CCohabitationDlg() {
    if (UI() != nullptr) {
        // Only the question this dialog asked: its answer would reach a dialog that is gone.
        const auto own = m_ownBox.lock();
        if (own != nullptr && UI()->GetMessageBox() == *own) {
            UI()->CloseMessageBox();
        }
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

const HouseSetTable& CCohabitationDlg::TabTable() const {
    return GetHouseSetTable(m_tab == TAB_EFFECT ? HOUSE_SET_EFFECTS : HOUSE_SET_WALLPAPERS);
}

const CHouseSetEntry* CCohabitationDlg::ChosenEntry() const {
    const HouseSetTable& table = TabTable();
    return m_style >= 0 && static_cast<size_t>(m_style) < table.size() ? &table[m_style] : nullptr;
}

// --- building ---------------------------------------------------------------------------------

void CCohabitationDlg::Create() {
    LoadUIPictures(PICTURES, "decoration shop");
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindUIClick("close", [this] { Close(); });
    BindUIClick("return", [this] { Close(); });
    SetCancelControl(FindUIControl("return"));
    BindUIClick("singlebreed", [this] { OnBuyClick(); });
    BindUIClick("wallpaper", [this] { OnTabClick(TAB_WALLPAPER); });
    BindUIClick("houseeffect", [this] { OnTabClick(TAB_EFFECT); });
    for (int32_t i = 0; i < STYLES; ++i) {
        BindUIClick(DecorNumbered("style", i + 1), [this, i] { OnStyleClick(i); });
    }
    SetUIButtonPressed("wallpaper", m_tab == TAB_WALLPAPER);
    SetUIButtonPressed("houseeffect", m_tab == TAB_EFFECT);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        SetUILabelText("Spare_M", std::to_string(local->mMoney));
        SetUILabelText("Spare_G", std::to_string(local->gMoney));
    }
    FillStyles();
}

void CCohabitationDlg::FillStyles() {
    for (int32_t i = 1; i <= HOUSE_STYLE_EFFECTS; ++i) {
        ShowUIControl(DecorNumbered("HouseEft_", i), false);
    }
    for (int32_t i = 1; i <= WALLPAPERS; ++i) {
        ShowUIControl(DecorNumbered("WP_", i), false);
    }
    if (m_tab == TAB_EFFECT) {
        ShowUIControl(DecorNumbered("HouseEft_", m_style + 1), true);
    } else if (g_pHouseRoomData != nullptr) {
        // The house's wallpaper group picks four of the twelve previews.
        const int32_t group = g_pHouseRoomData->m_sceneKind;
        if (group >= 1 && group <= WALLPAPER_GROUPS) {
            ShowUIControl(DecorNumbered("WP_", STYLES * (group - 1) + m_style + 1), true);
        }
    }
    for (int32_t i = 1; i <= STYLES; ++i) {
        SetUILabelText(DecorNumbered("ItemName", i), "");
        SetUILabelText(DecorNumbered("Price", i), "");
        SetUIButtonPressed(DecorNumbered("style", i), false);
        EnableUIControl(DecorNumbered("style", i), false);
    }
    const HouseSetTable& table = TabTable();
    for (int32_t i = 0; i < STYLES; ++i) {
        if (static_cast<size_t>(i) >= table.size()) {
            return;  // a short table marks no style and leaves "Cost" as it was
        }
        SetUILabelText(DecorNumbered("ItemName", i + 1), table[i].name);
        SetUILabelText(DecorNumbered("Price", i + 1), PriceText(table[i]));
        EnableUIControl(DecorNumbered("style", i + 1), true);
    }
    SetUIButtonPressed(DecorNumbered("style", m_style + 1), true);
    const CHouseSetEntry* const chosen = ChosenEntry();
    SetUILabelText("Cost", chosen != nullptr ? PriceText(*chosen) : std::string());
}

// --- choosing and buying ----------------------------------------------------------------------

void CCohabitationDlg::OnTabClick(int32_t tab) {
    if (tab != TAB_WALLPAPER && tab != TAB_EFFECT) {
        return;
    }
    m_tab = tab;
    SetUIButtonPressed("wallpaper", tab == TAB_WALLPAPER);
    SetUIButtonPressed("houseeffect", tab == TAB_EFFECT);
    FillStyles();
}

void CCohabitationDlg::OnStyleClick(int32_t style) {
    if (style < 0 || style >= STYLES) {
        return;
    }
    m_style = style;
    FillStyles();
}

void CCohabitationDlg::OnBuyClick() {
    const CHouseSetEntry* const entry = ChosenEntry();
    if (entry == nullptr || UI() == nullptr) {
        return;  // no entry at this style index: nothing to ask about
    }
    std::string text = Gbk("您选择了") + entry->name + Gbk("风格的装潢,一共花费") +
                       PriceText(*entry) + Gbk(",是否真的购买?");
    if (m_tab == TAB_EFFECT) {
        text += Gbk("\n（特效需在选项界面中打开场景特效选项才能看到）");
    }
    UI()->OpenMessageBox(3, 0, 0, 0);
    UI()->SetMessageString(text);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        m_ownBox = box->GetLife();
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnBuyConfirm(answer);
            }
        }));
    }
}

void CCohabitationDlg::OnBuyConfirm(int32_t answer) {
    const CHouseSetEntry* const entry = ChosenEntry();
    if (answer != 1 || entry == nullptr) {
        return;
    }
    CMsg           msg(MSG_HOUSE_STYLE_BUY);
    const uint32_t none = 0;
    const uint32_t id   = static_cast<uint32_t>(entry->id);
    msg.WriteData(&none, 4);
    msg.WriteData(m_tab == TAB_WALLPAPER ? &id : &none, 4);
    msg.WriteData(m_tab == TAB_EFFECT ? &id : &none, 4);
    // It spends money: the password guard holds it while a password is set.
    CSecurityPassword::GetInstance().Send(msg, 1);
    if (UI() != nullptr) {
        UI()->SetDialogFlag(0);
    }
}

void CCohabitationDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || msg->GetID() != MSG_HOUSE_DECORATION_REPLY) {
        return;
    }
    msg->Clear();
    OnStyleSetAck(*msg);
}

void CCohabitationDlg::OnStyleSetAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("decoration reply came short; ignored");
        return;
    }
    if (UI() != nullptr) {
        UI()->SetDialogFlag(1);
    }
    if (result == 0) {
        GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);  // the money changed
        Close();
        return;
    }
    const char* text = "未知错误";
    switch (result) {
        case -1:
            text = "对不起，您的资金不足";
            break;
        case -2:
            text = "当前小屋已拥有该风格或您的同屋伙伴刚刚设置了相同风格，您的设置无效";
            break;
        case -3:
            text = "商品信息错误";
            break;
        default:
            break;
    }
    GameMessageBox(1, Gbk(text));
}

// --- controls ---------------------------------------------------------------------------------
