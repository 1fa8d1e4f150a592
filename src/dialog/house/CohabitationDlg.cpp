// The decoration shop's tabs, styles, previews and the purchase. A tab shows the first four
// entries of its table; the style index stays across tabs, so it may name no entry of a shorter
// table: then nothing is priced and nothing can be bought.

#include "dialog/house/CohabitationDlg.h"

#include <cstdio>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/CohabitHouseSet.h"
#include "gamedata/GameLinks.h"
#include "gamedata/HouseRoomData.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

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
    if (g_pMrvUIMgr != nullptr) {
        // Only the question this dialog asked: its answer would reach a dialog that is gone.
        const auto own = m_ownBox.lock();
        if (own != nullptr && g_pMrvUIMgr->GetMessageBox() == *own) {
            g_pMrvUIMgr->CloseMessageBox();
        }
        if (IsCreated()) {
            g_pMrvUIMgr->CloseDialogLayout();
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
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);  // once; later loads find it loaded
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the decoration shop shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    const auto click = [this](const std::string& name, auto handler) {
        if (Ctl2D::CCtlEventSink* const control = C(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { handler(*this); }));
        }
    };
    click("close", [](CCohabitationDlg& d) { d.Close(); });
    click("return", [](CCohabitationDlg& d) { d.Close(); });
    SetCancelControl(C("return"));
    click("singlebreed", [](CCohabitationDlg& d) { d.OnBuyClick(); });
    click("wallpaper", [](CCohabitationDlg& d) { d.OnTabClick(TAB_WALLPAPER); });
    click("houseeffect", [](CCohabitationDlg& d) { d.OnTabClick(TAB_EFFECT); });
    for (int32_t i = 0; i < STYLES; ++i) {
        click(DecorNumbered("style", i + 1), [i](CCohabitationDlg& d) { d.OnStyleClick(i); });
    }
    SetPushed("wallpaper", m_tab == TAB_WALLPAPER);
    SetPushed("houseeffect", m_tab == TAB_EFFECT);
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        SetText("Spare_M", std::to_string(local->mMoney));
        SetText("Spare_G", std::to_string(local->gMoney));
    }
    FillStyles();
}

void CCohabitationDlg::FillStyles() {
    for (int32_t i = 1; i <= HOUSE_STYLE_EFFECTS; ++i) {
        Show(DecorNumbered("HouseEft_", i), false);
    }
    for (int32_t i = 1; i <= WALLPAPERS; ++i) {
        Show(DecorNumbered("WP_", i), false);
    }
    if (m_tab == TAB_EFFECT) {
        Show(DecorNumbered("HouseEft_", m_style + 1), true);
    } else if (g_pHouseRoomData != nullptr) {
        // The house's wallpaper group picks four of the twelve previews.
        const int32_t group = g_pHouseRoomData->m_sceneKind;
        if (group >= 1 && group <= WALLPAPER_GROUPS) {
            Show(DecorNumbered("WP_", STYLES * (group - 1) + m_style + 1), true);
        }
    }
    for (int32_t i = 1; i <= STYLES; ++i) {
        SetText(DecorNumbered("ItemName", i), "");
        SetText(DecorNumbered("Price", i), "");
        SetPushed(DecorNumbered("style", i), false);
        Enable(DecorNumbered("style", i), false);
    }
    const HouseSetTable& table = TabTable();
    for (int32_t i = 0; i < STYLES; ++i) {
        if (static_cast<size_t>(i) >= table.size()) {
            return;  // a short table marks no style and leaves "Cost" as it was
        }
        SetText(DecorNumbered("ItemName", i + 1), table[i].name);
        SetText(DecorNumbered("Price", i + 1), PriceText(table[i]));
        Enable(DecorNumbered("style", i + 1), true);
    }
    SetPushed(DecorNumbered("style", m_style + 1), true);
    const CHouseSetEntry* const chosen = ChosenEntry();
    SetText("Cost", chosen != nullptr ? PriceText(*chosen) : std::string());
}

// --- choosing and buying ----------------------------------------------------------------------

void CCohabitationDlg::OnTabClick(int32_t tab) {
    if (tab != TAB_WALLPAPER && tab != TAB_EFFECT) {
        return;
    }
    m_tab = tab;
    SetPushed("wallpaper", tab == TAB_WALLPAPER);
    SetPushed("houseeffect", tab == TAB_EFFECT);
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
    if (entry == nullptr || g_pMrvUIMgr == nullptr) {
        return;  // no entry at this style index: nothing to ask about
    }
    std::string text = Gbk("您选择了") + entry->name + Gbk("风格的装潢,一共花费") +
                       PriceText(*entry) + Gbk(",是否真的购买?");
    if (m_tab == TAB_EFFECT) {
        text += Gbk("\n（特效需在选项界面中打开场景特效选项才能看到）");
    }
    g_pMrvUIMgr->OpenMessageBox(3, 0, 0, 0);
    g_pMrvUIMgr->SetMessageString(text);
    if (CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox()) {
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
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->SetDialogFlag(0);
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
    if (g_pMrvUIMgr != nullptr) {
        g_pMrvUIMgr->SetDialogFlag(1);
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

Ctl2D::CCtlEventSink* CCohabitationDlg::C(const std::string& name) const {
    return g_pMrvUIMgr != nullptr ? g_pMrvUIMgr->FindControl(name) : nullptr;
}

void CCohabitationDlg::Show(const std::string& name, bool show) const {
    if (Ctl2D::CCtlEventSink* const control = C(name)) {
        control->Show(show);
    }
}

void CCohabitationDlg::Enable(const std::string& name, bool enable) const {
    if (Ctl2D::CCtlEventSink* const control = C(name)) {
        control->Enable(enable);
    }
}

void CCohabitationDlg::SetPushed(const std::string& name, bool pushed) const {
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(C(name))) {
        button->SetPressed(pushed);
    }
}

void CCohabitationDlg::SetText(const std::string& name, const std::string& gbk) const {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name))) {
        label->SetText(gbk);
    }
}
