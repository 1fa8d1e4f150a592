// The message box's life: made and created by the UI manager's open operation, laid out by
// kind, updated every frame, closed by a button, by Escape on its cancel-type buttons or by the
// UI manager. Its one rule: a box answers once. The first button that closes it decides; later
// clicks and keys find the box answered and do nothing.

#include "dialog/notice/NoticeDlg.h"

#include <algorithm>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWindow.h"
#include "2DControl/FormatText.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlLabel;

namespace {

constexpr const char* CONTROL_NAMES[CNoticeDlg::CTL_COUNT] = {
    "NoticeDlg", "State-Label",
    "Dialog-OK", "Dialog-Cancel", "Dialog-Yes", "Dialog-No", "Dialog-Open", "Dialog-Create",
    "Dialog-Close", "Dialog-Close1", "Dialog-Accept", "Dialog-Refuse",
    "connect_time", "Button", "Button_NULL",
    "openbaoxiang", "closebaoxiang", "ItemName", "AwardText", "LabelAngel", "ItemAward",
    "BGbaoxiang",
    "awardbaoxiang", "closegetbaoxiang", "title", "aItemName", "BaoxiangShow",
    "NewYearFubi", "closefubi", "FubiItemName", "FubiAwardText", "BGFubi", "FubiItemAward",
    "windegree", "closedegree", "degreeAvtShow", "LBDegreeType",
    "winUpgrate", "Bnt_OK_Upgrate", "LB_Content_Upgrate",
    "winRebate", "Bnt_OK_Rebate", "LB_Content_Rebate",
    "badgeexchange", "closebadgeexchange", "ExchangeResult", "BadgeExchanged",
    "ClothAndItemExpend", "BtnClothExpend", "BtnItemExpend", "BtnClose", "ExpendExplain",
    "GamingNoticeDlg", "Gaming-ItemName0", "Gaming-ItemName1", "Gaming-ItemName2",
    "Gaming-Close", "Gaming-ItemAvt", "BG",
    "winlianjin", "bt_lianjin", "lianjinshow", "text1",
};

using NoticeCtl = CNoticeDlg;

// Every button that closes the box with its result code.
struct ButtonCode {
    CNoticeDlg::Control control;
    int32_t             code;
};
constexpr ButtonCode BUTTON_CODES[] = {
    {NoticeCtl::CTL_CLOSE, NOTICE_CLOSE},
    {NoticeCtl::CTL_GAMING_CLOSE, NOTICE_CLOSE},
    {NoticeCtl::CTL_CLOSE_BAOXIANG, NOTICE_CLOSE},
    {NoticeCtl::CTL_CLOSE_GET_BAOXIANG, NOTICE_CLOSE},
    {NoticeCtl::CTL_BTN_CLOSE, NOTICE_CLOSE},
    {NoticeCtl::CTL_CLOSE_FUBI, NOTICE_CLOSE},
    {NoticeCtl::CTL_BNT_OK_UPGRATE, NOTICE_CLOSE},
    {NoticeCtl::CTL_BNT_OK_REBATE, NOTICE_CLOSE},
    {NoticeCtl::CTL_CLOSE_DEGREE, NOTICE_CLOSE},
    {NoticeCtl::CTL_CLOSE_BADGE_EXCHANGE, NOTICE_CLOSE},
    {NoticeCtl::CTL_BT_LIANJIN, NOTICE_CLOSE},
    {NoticeCtl::CTL_OK, NOTICE_OK},
    {NoticeCtl::CTL_CANCEL, NOTICE_CANCEL},
    {NoticeCtl::CTL_YES, NOTICE_YES},
    {NoticeCtl::CTL_OPEN, NOTICE_YES},
    {NoticeCtl::CTL_CREATE, NOTICE_YES},
    {NoticeCtl::CTL_NO, NOTICE_NO},
    {NoticeCtl::CTL_CLOSE1, NOTICE_NO},
    {NoticeCtl::CTL_ACCEPT, NOTICE_ACCEPT},
    {NoticeCtl::CTL_REFUSE, NOTICE_REFUSE},
};

// The ten buttons of the ordinary kinds.
constexpr CNoticeDlg::Control ORDINARY_BUTTONS[] = {
    NoticeCtl::CTL_OK, NoticeCtl::CTL_CANCEL, NoticeCtl::CTL_YES, NoticeCtl::CTL_NO,
    NoticeCtl::CTL_OPEN, NoticeCtl::CTL_CREATE, NoticeCtl::CTL_CLOSE, NoticeCtl::CTL_CLOSE1,
    NoticeCtl::CTL_ACCEPT, NoticeCtl::CTL_REFUSE,
};

// Hidden when the box is made; a kind shows what it needs.
constexpr CNoticeDlg::Control HIDDEN_AT_CREATION[] = {
    NoticeCtl::CTL_OPEN, NoticeCtl::CTL_CREATE, NoticeCtl::CTL_CLOSE1,
    NoticeCtl::CTL_CONNECT_TIME, NoticeCtl::CTL_BUTTON_NULL, NoticeCtl::CTL_BTN_CLOTH_EXPEND,
    NoticeCtl::CTL_BTN_ITEM_EXPEND, NoticeCtl::CTL_OPEN_BAOXIANG, NoticeCtl::CTL_AWARD_BAOXIANG,
    NoticeCtl::CTL_NEW_YEAR_FUBI, NoticeCtl::CTL_WIN_DEGREE, NoticeCtl::CTL_WIN_UPGRATE,
    NoticeCtl::CTL_WIN_REBATE, NoticeCtl::CTL_BADGE_EXCHANGE, NoticeCtl::CTL_EXPEND,
    NoticeCtl::CTL_GAMING_NOTICE_DLG, NoticeCtl::CTL_WIN_LIANJIN,
};

// Labels drawn with an outline of their own colour.
struct LabelShadow {
    CNoticeDlg::Control control;
    uint32_t            colour;
};
constexpr LabelShadow LABEL_SHADOWS[] = {
    {NoticeCtl::CTL_AWARD_TEXT, 0xFFFFFFFFu},
    {NoticeCtl::CTL_FUBI_ITEM_NAME, 0xFF2E1866u},
    {NoticeCtl::CTL_FUBI_AWARD_TEXT, 0xFF3E074Cu},
    {NoticeCtl::CTL_EXCHANGE_RESULT, 0xFF5D1F00u},
};

constexpr const char* RENOVATION_TEXT   = "装修中!";
constexpr int32_t     RENOVATION_HALL   = 15;
constexpr int32_t     KIND_WAIT         = 0;
constexpr int32_t     KIND_DEGREE       = 14;
constexpr const char* BADGE_FOLDER      = "Emblem\\";

}  // namespace

const char* CNoticeDlg::ControlName(Control control) {
    return control >= 0 && control < CTL_COUNT ? CONTROL_NAMES[control] : "";
}

CNoticeDlg::CNoticeDlg(int32_t kind, int32_t frame, int32_t reserved, int32_t mute)
    : CNoticeDlg(kind, 0, frame, reserved, mute) {}

CNoticeDlg::CNoticeDlg(int32_t kind, int32_t value, int32_t frame, int32_t /*reserved*/,
                       int32_t mute)
    : m_kind(kind >= 0 && kind <= KIND_MAX ? kind : 0),
      m_frame(frame != 0 ? 1 : 0),
      m_value(value) {
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->PopDialog(this);  // off the stack that the base put it on
    }
    UseSmallDialogEffects();
    m_mute          = mute != 0 || kind == KIND_WAIT ? 1 : 0;
    m_warningSound  = m_kind == KIND_DEGREE ? 0 : 1;
    Open();
}

CNoticeDlg::~CNoticeDlg() {
    // Back on the stack for the base destructor to pop, so the stack stays as it was.
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->PushDialog(this);
    }
}

void CNoticeDlg::Open() {
    // The box still keeps its text and answers without its pictures or its layout; it only has
    // less to show.
    try {
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->LoadPics(PICTURES);  // once; later loads find it loaded
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the message box has no pictures: %s", e.what());
    }
    Create();
    OnTransition();
    BuildEffects();
    m_created = 1;
}

void CNoticeDlg::Create() {
    if (UI() == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadMessageBoxLayout(LAYOUT, true);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the message box has no layout: %s", e.what());
        return;
    }
    m_closed = 0;
    for (int32_t i = 0; i < CTL_COUNT; ++i) {
        m_controls[i] = UI()->FindControl(CONTROL_NAMES[i]);
    }
    for (const ButtonCode& button : BUTTON_CODES) {
        if (CCtlEventSink* const control = m_controls[button.control]) {
            control->m_onCommand.Add(NewDelegate(this, &CNoticeDlg::OnButton));
        }
    }
    if (CCtlEventSink* const cloth = m_controls[CTL_BTN_CLOTH_EXPEND]) {
        cloth->m_onCommand.Add(NewDelegate(this, &CNoticeDlg::OnWardrobeExpand));
    }
    if (CCtlEventSink* const items = m_controls[CTL_BTN_ITEM_EXPEND]) {
        items->m_onCommand.Add(NewDelegate(this, &CNoticeDlg::OnItemBarExpand));
    }
    for (const Control key : {CTL_CANCEL, CTL_NO, CTL_CLOSE}) {
        if (CCtlEventSink* const control = m_controls[key]) {
            control->m_onKeyUp.Add(NewDelegate(this, &CNoticeDlg::OnButtonKeyUp));
        }
    }

    if (CCtlLabel* const label = GetLabel(CTL_STATE_LABEL)) {
        label->SetSingleLine(false);
    }
    for (const Control button : ORDINARY_BUTTONS) {
        EnableControl(button, true);
    }
    for (const Control hidden : HIDDEN_AT_CREATION) {
        ShowControl(hidden, false);
    }
    for (const LabelShadow& shadow : LABEL_SHADOWS) {
        if (CCtlLabel* const label = GetLabel(shadow.control)) {
            label->m_textStyle     = 2;
            label->m_outlineColour = shadow.colour;
        }
    }
    for (const Control whole : {CTL_BG_BAOXIANG, CTL_BG_FUBI, CTL_BADGE_EXCHANGED, CTL_BG}) {
        if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(m_controls[whole])) {
            window->m_stretch = 1;
        }
    }
    SetLabelText(CTL_A_ITEM_NAME, "");
    SetLabelText(CTL_GAMING_ITEM_NAME0, Gbk("成功获得道具"));
    SetLabelText(CTL_GAMING_ITEM_NAME2, Gbk("请至短信收件箱查收"));
    LayOut();
}

void CNoticeDlg::ShowOnly(std::initializer_list<Control> buttons, bool disableOthers) {
    for (const Control button : ORDINARY_BUTTONS) {
        const bool shown = std::find(buttons.begin(), buttons.end(), button) != buttons.end();
        ShowControl(button, shown);
        if (shown || disableOthers) {
            EnableControl(button, shown);
        }
    }
    // The layout places the buttons as pairs: one shown alone stands in the middle of its frame.
    auto* const lone = buttons.size() == 1
                           ? dynamic_cast<Ctl2D::CCtlWindow*>(m_controls[*buttons.begin()])
                           : nullptr;
    if (lone != nullptr && lone->GetParent() != nullptr) {
        lone->m_x = static_cast<float>((lone->GetParent()->GetWidth() - lone->GetWidth()) / 2);
    }
}

void CNoticeDlg::LayOut() {
    const auto panel = [this](Control frame, bool showFrame, Control shown) {
        ShowControl(frame, showFrame);
        ShowControl(shown, true);
    };
    switch (m_kind) {
        case 0:
            ShowControl(CTL_NOTICE_DLG, m_frame != 0);
            ShowOnly({}, true);
            ShowControl(CTL_BUTTON, false);
            ShowControl(CTL_BUTTON_NULL, true);
            m_clickLock = 1;
            break;
        case 1: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_CLOSE}, true); break;
        case 2: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_OK}, true); break;
        case 3: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_OK, CTL_CANCEL}, true); break;
        case 4: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_OPEN, CTL_CLOSE1}, false); break;
        case 5: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_CREATE, CTL_CANCEL}, false); break;
        case 6: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_YES, CTL_NO}, true); break;
        case 7: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_ACCEPT, CTL_REFUSE}, true); break;
        case 8: panel(CTL_NOTICE_DLG, false, CTL_GAMING_NOTICE_DLG); ShowOnly({}, true); break;
        case 9: panel(CTL_NOTICE_DLG, false, CTL_OPEN_BAOXIANG); ShowOnly({}, true); break;
        case 10: panel(CTL_NOTICE_DLG, false, CTL_AWARD_BAOXIANG); ShowOnly({}, true); break;
        case 11: {
            panel(CTL_NOTICE_DLG, false, CTL_BADGE_EXCHANGE);
            ShowOnly({}, true);
            SetPicFolder(BADGE_FOLDER);  // and left so, as the badge screens expect
            try {
                if (g_pUIPicMgr != nullptr) {
                    g_pUIPicMgr->LoadPics(BADGE_FOLDER);
                }
            } catch (const CMrvException& e) {
                MRV_LOG_WARNING("the badge exchange has no pictures: %s", e.what());
            }
            auto* const badge = dynamic_cast<Ctl2D::CCtlStatic*>(m_controls[CTL_BADGE_EXCHANGED]);
            if (badge != nullptr) {
                if (Ctl2D::CEftAnimation* const picture = badge->GetBackground()) {
                    picture->SetAnimation(FormatText("Big%d.an", m_value));
                }
            }
            if (CCtlLabel* const result = GetLabel(CTL_EXCHANGE_RESULT)) {
                result->SetText(Gbk("成功获得第") + std::to_string(m_value + 1) + Gbk("种徽章"));
            }
            break;
        }
        case 12: panel(CTL_NOTICE_DLG, false, CTL_NEW_YEAR_FUBI); ShowOnly({}, true); break;
        case 13: ShowControl(CTL_NOTICE_DLG, true); ShowOnly({CTL_NO}, true); break;
        case 14:
            panel(CTL_NOTICE_DLG, false, CTL_WIN_DEGREE);
            if (g_pAngelBadgeMgr != nullptr) {
                g_pAngelBadgeMgr->LoadBadgePictures();
            }
            break;
        case 15: panel(CTL_NOTICE_DLG, false, CTL_WIN_UPGRATE); break;
        case 16: panel(CTL_NOTICE_DLG, false, CTL_WIN_REBATE); break;
        case 17:
        case 18:
            panel(CTL_NOTICE_DLG, false, CTL_EXPEND);
            ShowOnly({}, true);
            ShowControl(m_kind == 17 ? CTL_BTN_CLOTH_EXPEND : CTL_BTN_ITEM_EXPEND, true);
            SetLabelText(CTL_EXPEND_EXPLAIN, Gbk(m_kind == 17 ? "衣柜空间不足，是否扩充"
                                                              : "您的道具栏已满，请扩充"));
            break;
        case 19: panel(CTL_NOTICE_DLG, false, CTL_WIN_LIANJIN); break;
        default: break;  // 20: as made, no button shown by the kind
    }
}

void CNoticeDlg::Update() {
    if (m_textPending != 0) {
        SetLabelText(CTL_STATE_LABEL, m_text);
        m_textPending = 0;
    }
}

void CNoticeDlg::OnOpened() {
    ShowControl(CTL_GAMING_ITEM_AVT, true);
}

void CNoticeDlg::OnTransition() {
    ShowControl(CTL_GAMING_ITEM_AVT, false);
}

void CNoticeDlg::SetText(const std::string& text) {
    m_text        = text;
    m_textPending = 1;
}

void CNoticeDlg::Answer(int32_t code) {
    if (m_answered) {
        return;
    }
    m_answered = true;
    ++m_clickDepth;
    const bool renovation = m_text == Gbk(RENOVATION_TEXT);
    Close();
    // A listener may open or close boxes: the UI manager keeps this box (and its layout) alive
    // until the click has returned.
    m_onAnswer.Invoke(code);
    if (renovation && States() != nullptr) {
        States()->m_hallAction = RENOVATION_HALL;
    }
    --m_clickDepth;
}

void CNoticeDlg::OnButton(int32_t /*code*/, CCtlEventSink* sender, uint32_t /*position*/) {
    if (m_clickLock != 0 || m_answered) {
        return;
    }
    if (sender != nullptr && sender == m_controls[CTL_YES]) {
        sender->Enable(false);
    }
    for (const ButtonCode& button : BUTTON_CODES) {
        if (sender != nullptr && m_controls[button.control] == sender) {
            Answer(button.code);
            return;
        }
    }
}

void CNoticeDlg::OnButtonKeyUp(uint32_t key, uint32_t /*modifiers*/, CCtlEventSink* sender) {
    if (key == KC_ESCAPE) {
        OnButton(0, sender, 0);
    }
}

bool CNoticeDlg::CloseSilently() {
    if (m_clickLock != 0 || m_answered) {
        return false;
    }
    m_answered = true;
    Close();
    return true;
}

Ctl2D::CCtlLabel* CNoticeDlg::GetLabel(Control control) const {
    return dynamic_cast<CCtlLabel*>(m_controls[control]);
}

void CNoticeDlg::SetLabelText(Control control, const std::string& text) {
    if (CCtlLabel* const label = GetLabel(control)) {
        label->SetText(text);
    }
}

void CNoticeDlg::ShowControl(Control control, bool show) {
    if (m_controls[control] != nullptr) {
        m_controls[control]->Show(show);
    }
}

void CNoticeDlg::EnableControl(Control control, bool enable) {
    if (m_controls[control] != nullptr) {
        m_controls[control]->Enable(enable);
    }
}
