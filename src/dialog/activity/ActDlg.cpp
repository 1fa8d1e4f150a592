#include "dialog/activity/ActDlg.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* ACT_EXPLANATION =
    "活动期间，玩家在“普通模式”、“自由模式”、“反键模式”中顺利完成游戏并累计相应盘数后就可分别"
    "兑换花蕾吉他、菲菲天使熊、呼啦夜空伞。（一天内同一个奖品只可领取一次，不可反复领取)";

// Item names of the exchange panel's rows: {male, female} per row, first and second activity.
constexpr const char* ACT_ITEM_NAMES[2][3][2] = {
    {{"花蕾吉他(14天)", "花蕾吉他(14天)"},
     {"菲菲天使熊(14天)", "菲菲天使熊(14天)"},
     {"呼啦夜空伞(14天)", "呼啦夜空伞(14天)"}},
    {{"恋爱物语 男装(7天)", "恋爱物语 女装(7天)"},
     {"恋爱物语 男裤(7天)", "恋爱物语 女裤(7天)"},
     {"恋爱物语 男鞋(7天)", "恋爱物语 女鞋(7天)"}},
};
constexpr const char* ACT_ROW_LABELS[2][3] = {{"普通点数:", "自由点数:", "反键点数:"},
                                              {"兑换:", "兑换:", ""}};

constexpr const char* ACT_HIDDEN_AT_START[] = {"jileishuzhi",
                                               "LabelTimeAndTimes",
                                               "BtnActOnline",
                                               "NameOfAct",
                                               "show26letter",
                                               "SportsPrize",
                                               "LongRun",
                                               "LongRun_Introduction",
                                               "ShortRun",
                                               "ShortRun_Introduction",
                                               "TugOfWar",
                                               "TugOfWar_Introduction",
                                               "Relay",
                                               "Relay_Introduction",
                                               "prizeShow1",
                                               "prizeShow2",
                                               "prizeShow3",
                                               "itemName1",
                                               "itemName2",
                                               "itemName3",
                                               "itemChoose1",
                                               "itemChoose2",
                                               "itemChoose3",
                                               "CupNeeded",
                                               "CloseSP",
                                               "AwardSP",
                                               "GobackSP",
                                               "ShuXingClass",
                                               "DaoJuSouCangClass",
                                               "WinWeb_VizEzuvod",
                                               "Label_colon",
                                               "LabelDegreeChiShu",
                                               "Labelmisic2",
                                               "Labelmisic3",
                                               "Labelpk",
                                               "Labelmoveup"};
constexpr const char* ACT_PRIZE_EXTRAS[] = {"LabelMystery", "LabelGMoney",     "LabelSpecialPrize",
                                            "LabelMVPzhi",  "LabelJingyanzhi", "LabelDuanweizhi"};

Ctl2D::CCtlReportList* ActPrizeList() {
    return dynamic_cast<Ctl2D::CCtlReportList*>(dailyui::Find("PrizeList"));
}

Ctl2D::CCtlAvtShow* ActAvatarView(const char* name) {
    return dynamic_cast<Ctl2D::CCtlAvtShow*>(dailyui::Find(name));
}

void ActSetPressed(const char* name, bool pressed) {
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(dailyui::Find(name))) {
        button->SetPressed(pressed);
    }
}

// The piece of a date at that position, shorter or empty where the text ends.
std::string ActDatePiece(const std::string& date, size_t at, size_t size) {
    return at < date.size() ? date.substr(at, size) : std::string();
}

std::string ActDateText(const std::string& date) {
    std::string text;
    for (const auto& [at, size] : {std::pair<size_t, size_t>{0, 4}, {4, 2}, {6, 2}}) {
        const std::string piece = ActDatePiece(date, at, size);
        if (!piece.empty()) {
            text += text.empty() ? piece : "." + piece;
        }
    }
    return text;
}

void ActShowCode(Ctl2D::CCtlAvtShow* view, int32_t code, uint8_t male) {
    if (view == nullptr) {
        return;
    }
    if (code <= CActDlg::PET_CODES) {
        SetCurrentPack("Datas\\Avatar.bin");
        view->ShowItem(code, male);
    } else {
        SetCurrentPack("Datas\\PetAvatar.bin");
        view->ShowItem(code, 1);
    }
}

}  // namespace

std::string CActDlg::DateRange(const ActInfo& activity) {
    return ActDateText(activity.startDate) + "~" + ActDateText(activity.endDate);
}

CActDlg::CActDlg() {
    SetEffectFlags(true, true, true);
    RecomputeExchangeKind();
}

CActDlg::~CActDlg() {
    dailyui::CloseDialogLayout(*this, m_ownBox);
}

bool CActDlg::IsMale() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->gender == 1;
}

const ActPrize* CActDlg::SelectedPrize() const {
    return g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetPrize(m_exchangeActivity, m_prizeIndex)
                                     : nullptr;
}

void CActDlg::RecomputeExchangeKind() {
    const ActPrize* const prize = g_pActPrizeMgr != nullptr
                                      ? g_pActPrizeMgr->GetPrize(m_currentActivity, m_prizeIndex)
                                      : nullptr;
    m_exchangeKind              = prize != nullptr ? prize->ExchangeKind() : 0;
}

void CActDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the activity dialog shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    for (int32_t i = 1; i <= SELECT_BUTTONS; ++i) {
        dailyui::Bind(dailyui::Numbered("ActSelBtn", i), [this, i] { OnSelectActivity(i); });
        dailyui::Enable(dailyui::Numbered("ActSelBtn", i), false);
    }
    SetCancelControl(dailyui::Bind("ActDlg_Sel_close", [this] { OnClose(); }));
    dailyui::Bind("ActDlg_Event_close", [this] { OnClose(); });
    dailyui::Bind("act1", [this] { ShowFirstActivity(); });
    dailyui::Bind("act2", [this] { ShowSecondActivity(); });
    dailyui::Bind("prev", [this] { OnPrevPrize(); });
    dailyui::Bind("next", [this] { OnNextPrize(); });
    dailyui::Bind("redeem", [this] { OnRedeem(); });
    dailyui::Bind("confirmChange", [this] { OnConfirmExchange(); });
    dailyui::Bind("AwardSP", [this] { OnAwardSP(); });
    dailyui::Bind("cancelChange", [this] { OnCancelExchange(); });
    dailyui::Bind("closeMoShi", [this] { OnCloseExchange(); });
    dailyui::Bind("confirmGetPrize", [this] { OnConfirmPrize(); });
    dailyui::Bind("close26letter", [] {
        dailyui::ShowEnable("show26letter", false);
        dailyui::Enable("ActDlg", true);
    });
    if (Ctl2D::CCtlReportList* const list = ActPrizeList()) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnPrizeListSelect(row); }));
    }
    for (const char* name : ACT_HIDDEN_AT_START) {
        dailyui::Show(name, false);
    }
    for (const char* name : ACT_PRIZE_EXTRAS) {
        dailyui::Show(name, false);
    }
    for (const char* name : {"act1", "act2"}) {
        dailyui::Show(name, false);
    }
    dailyui::Enable("ActDlg", true);
    dailyui::ShowEnable("MoShiClass", false);
    dailyui::ShowEnable("GetPrize", false);
    Ctl2D::SetControlNumber(dailyui::Find("Labeldrum"), 0);
    Ctl2D::SetControlNumber(dailyui::Find("LabelDegreeChiShu"), 0);
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(dailyui::Find("NameOfPrize"))) {
        label->SetTextColour(COLOUR_PRIZE_NAME);
    }
    if (auto* const edit = dailyui::Find("EdtExplanation")) {
        edit->Enable(false);
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(dailyui::Find("EdtExplanation"))) {
        edit->SetSingleLine(false);  // the rules are a paragraph
        edit->GetTextEngine()->SetText(Gbk(ACT_EXPLANATION).c_str());
    }

    GameSend(CMsg(MSG_ITEM_LIST_MORE), 0);
    GameSend(CMsg(MSG_ACT_PROGRESS_REQUEST), 1);
    RecomputeExchangeKind();

    dailyui::Show("ActDlg_Sel", true);
    dailyui::Show("ActDlg_Event", false);
    const int32_t count = g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetActivityCount() : 0;
    for (int32_t i = 1; i <= std::min(count - 1, SELECT_BUTTONS); ++i) {
        dailyui::Enable(dailyui::Numbered("ActSelBtn", i), true);
    }
    // Every activity with a button shows its dates on the selection panel.
    for (int32_t a = 0; a < std::min(count, SELECT_BUTTONS); ++a) {
        ShowActivityInfo(a);
    }
    if (count > 0) {
        ShowActivityInfo(0);
    }
}

void CActDlg::Update() {
    if (m_held.empty()) {
        return;
    }
    CMsg msg = std::move(m_held.front());
    m_held.pop_front();
    m_heldFullWarned = m_heldFullWarned && !m_held.empty();
    msg.Clear();
    HandleMsg(msg);
}

void CActDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    // Until the dialog is built, and while earlier replies still wait, a reply joins the queue.
    if (!IsCreated() || !m_held.empty()) {
        if (m_held.size() < HELD_REPLIES) {
            m_held.push_back(*msg);
        } else if (!std::exchange(m_heldFullWarned, true)) {
            MRV_LOG_WARNING("the activity dialog holds %zu replies, far more than it asks for; "
                            "later ones are dropped until it has taken them",
                            HELD_REPLIES);
        }
        return;
    }
    HandleMsg(*msg);
}

void CActDlg::HandleMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_ACT_PROGRESS:
            OnProgressAck(msg);
            break;
        case MSG_ACT_PRIZE_CHOICE_ACK:
            OnExchangeAck(msg);
            break;
        case MSG_ACT_PRIZE_WON:
            OnPrizeAck(msg);
            break;
        case MSG_ITEM_LIST_APPEND:
            OnItemListAck(msg);
            break;
        default:
            break;  // 2093 and 2121 change nothing here
    }
}

// --- views -------------------------------------------------------------------------------------

void CActDlg::OnSelectActivity(int32_t button) {
    const int32_t count = g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetActivityCount() : 0;
    if (button == 0 || button >= count) {
        return;
    }
    dailyui::Show("ActDlg_Sel", false);
    dailyui::Show("ActDlg_Event", true);
    if (button == 1) {
        ShowFirstActivity();
    } else if (button == 2) {
        ShowSecondActivity();
    }
    // 3 and 4 switch the panels and keep the view as it was.
}

void CActDlg::ShowFirstActivity() {
    m_prizeIndex       = 0;
    m_currentActivity  = 0;
    m_exchangeActivity = 0;
    m_pressedTab       = 1;
    dailyui::Show("LabelActPic1", true);
    dailyui::Show("LabelActPic2", false);
    ActSetPressed("act1", true);
    ActSetPressed("act2", false);
    ShowActivityInfo(0);
    for (const char* name :
         {"degreedata", "degreedata2", "degreedata3", "degreedata6", "Labelziyou"}) {
        dailyui::Show(name, true);
    }
    for (const char* name : {"degreedata4", "degreedata5", "Label_colon", "LabelDegreeChiShu",
                             "Labelmoveup", "Labeldrum", "Labelpk"}) {
        dailyui::Show(name, false);
    }
    RecomputeExchangeKind();
}

void CActDlg::ShowSecondActivity() {
    m_prizeIndex       = 0;
    m_currentActivity  = 1;
    m_exchangeActivity = 1;
    m_pressedTab       = 2;
    dailyui::Show("LabelActPic1", false);
    dailyui::Show("LabelActPic2", true);
    ActSetPressed("act2", true);
    ActSetPressed("act1", false);
    ShowActivityInfo(1);
    for (const char* name : {"degreedata", "degreedata2", "degreedata3", "degreedata6"}) {
        dailyui::Show(name, true);
    }
    for (const char* name :
         {"Label_colon", "LabelDegreeChiShu", "Labelziyou", "Labelpk", "Labelmoveup"}) {
        dailyui::Show(name, false);
    }
    if (IsMale()) {
        dailyui::Show("degreedata5", true);
    } else {
        dailyui::Show("degreedata4", false);
    }
    dailyui::Show("Labeldrum", true);
    RecomputeExchangeKind();
}

void CActDlg::ShowActivityInfo(int32_t activity) {
    const ActInfo* const info =
        g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetActivity(activity) : nullptr;
    if (info == nullptr) {
        return;
    }
    const std::string dates = DateRange(*info);
    dailyui::SetLabelText("LabelTimeStart", Gbk("活动时间:") + dates);
    if (activity < SELECT_BUTTONS) {  // the selection panel has four time labels
        dailyui::SetLabelText(dailyui::Numbered("LabelActSelTime", activity + 1), dates);
    }
    char hours[64];
    std::snprintf(hours, sizeof hours, ":00 ~ %d:00", info->endHour);
    dailyui::SetLabelText("LabelTimeSect",
                          Gbk("开始时段:") + std::to_string(info->startHour) + hours);
    dailyui::SetLabelText("LabelLevel",
                          Gbk("等级限制:") + std::to_string(info->minLevel) + Gbk("级以上玩家"));
}

// --- prizes ------------------------------------------------------------------------------------

void CActDlg::PreviewPrize() {
    const ActPrize* const prize = SelectedPrize();
    if (prize == nullptr) {
        return;
    }
    const bool male = IsMale();
    ActShowCode(ActAvatarView("AvtShowForPrize"), male ? prize->maleItem : prize->femaleItem,
                male ? 1 : 0);
}

void CActDlg::ShowPrizeIndex() {
    dailyui::SetLabelText("Labelidx", Gbk("奖品") + std::to_string(m_prizeIndex + 1));
    dailyui::Show("Labelidx", true);
}

void CActDlg::SelectPrizeRow() {
    if (Ctl2D::CCtlReportList* const list = ActPrizeList()) {
        list->SelectItem(m_prizeIndex);
    }
}

void CActDlg::OnPrevPrize() {
    const int32_t count =
        g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetPrizeCount(m_exchangeActivity) : 0;
    if (count <= 0) {
        return;
    }
    if (m_prizeIndex == 0) {
        m_prizeIndex = count;
    }
    --m_prizeIndex;
    PreviewPrize();
    for (const char* name : ACT_PRIZE_EXTRAS) {
        dailyui::Show(name, false);
    }
    ShowPrizeIndex();
    SelectPrizeRow();
}

void CActDlg::OnNextPrize() {
    const int32_t count =
        g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetPrizeCount(m_exchangeActivity) : 0;
    if (count <= 0) {
        return;
    }
    m_prizeIndex = m_prizeIndex + 1 >= count ? 0 : m_prizeIndex + 1;
    PreviewPrize();
    for (const char* name : ACT_PRIZE_EXTRAS) {
        dailyui::Show(name, false);
    }
    ShowPrizeIndex();
    SelectPrizeRow();
}

void CActDlg::OnPrizeListSelect(int32_t row) {
    int32_t                      data = 0;
    const Ctl2D::CCtlReportList* list = ActPrizeList();
    if (list != nullptr && row >= 0 && row < list->GetItemCount() &&
        list->GetItemData(row, &data)) {
        m_prizeIndex = row;
        ShowPrizeIndex();
        PreviewPrize();
        dailyui::Show("AvtShowForPrize", true);
    }
    RecomputeExchangeKind();
}

void CActDlg::OnRedeem() {
    if (m_exchangeActivity != 0 && m_exchangeActivity != 1) {
        return;
    }
    m_prizeIndex = 0;
    dailyui::ShowEnable("MoShiClass", true);
    dailyui::Enable("ActDlg", false);
    Ctl2D::CCtlReportList* const list = ActPrizeList();
    if (list != nullptr) {
        list->DeleteAllItems();
    }
    PreviewPrize();
    const int32_t count =
        g_pActPrizeMgr != nullptr ? g_pActPrizeMgr->GetPrizeCount(m_exchangeActivity) : 0;
    const size_t tab    = static_cast<size_t>(m_exchangeActivity);
    const size_t gender = IsMale() ? 0 : 1;
    for (int32_t i = 0; i < std::min(count, PANEL_ROWS) && list != nullptr; ++i) {
        const ActPrize* const prize = g_pActPrizeMgr->GetPrize(m_exchangeActivity, i);
        const std::string     text  = Gbk(ACT_ROW_LABELS[tab][i]) + std::to_string(prize->amount);
        list->InsertItemAt(i, text.c_str());
        list->SetCellText(i, 2, text.c_str());
        list->SetCellText(i, 1, Gbk(ACT_ITEM_NAMES[tab][i][gender]).c_str());
        list->SetItemData(i, i);
    }
    SelectPrizeRow();
}

void CActDlg::OnConfirmExchange() {
    CMsg msg(MSG_ACT_PRIZE_CHOICE);
    msg.WriteData(&m_exchangeActivity, 4).WriteData(&m_prizeIndex, 4).WriteData(&m_exchangeKind, 4);
    GameSend(msg, 1);
}

void CActDlg::OnAwardSP() {
    int32_t choice = 0;
    for (int32_t i = 1; i <= 3; ++i) {
        if (dailyui::IsChecked(dailyui::Numbered("itemChoose", i))) {
            choice = i - 1;
            break;
        }
    }
    const int32_t prize = m_prizeIndex * 3 + choice;
    const int32_t none  = 0;
    CMsg          msg(MSG_ACT_PRIZE_CHOICE);
    msg.WriteData(&m_exchangeActivity, 4).WriteData(&prize, 4).WriteData(&none, 4);
    GameSend(msg, 1);
}

void CActDlg::OnCancelExchange() {
    dailyui::ShowEnable("MoShiClass", false);
    dailyui::Enable("ActDlg", true);
}

void CActDlg::OnCloseExchange() {
    dailyui::SetLabelText("Labelidx", Gbk("奖品") + "1");
    dailyui::Show("Labelidx", true);
    m_prizeIndex = 0;
    dailyui::ShowEnable("MoShiClass", false);
    dailyui::Enable("ActDlg", true);
}

void CActDlg::OnConfirmPrize() {
    dailyui::ShowEnable("GetPrize", false);
    dailyui::Enable("MoShiClass", true);
    dailyui::Show("NameOfPrize", false);
    m_prizeName.clear();
    if (Ctl2D::CCtlAvtShow* const view = ActAvatarView("GetPrizeAvt")) {
        view->Show(false);
        view->Clear();
    }
    m_wonItem = 0;
    SelectPrizeRow();
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 0);
}

void CActDlg::OnClose() {
    Close();
}

// --- replies -----------------------------------------------------------------------------------

void CActDlg::OnProgressAck(CMsg& msg) {
    int32_t skipped = 0, packed = 0;
    msg.ReadData(&skipped, 4).ReadData(&packed, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("activity progress %u is short; ignored", msg.GetID());
        return;
    }
    m_counts[0]      = packed;
    const auto games = [](int32_t n) { return Gbk("完成: ") + std::to_string(n) + Gbk("盘"); };
    dailyui::SetLabelText("Labelziyou", games(packed / 1000000));
    dailyui::SetLabelText("degreedata2", games(packed % 1000000 / 1000));
    dailyui::SetLabelText("degreedata3", games(packed % 1000));
    dailyui::Show("Labelmisic2", false);
    dailyui::Show("Labelmisic3", false);
    Ctl2D::SetControlNumber(dailyui::Find("Labeldrum"), m_counts[1]);
    if (m_pressedTab == 1) {
        ShowFirstActivity();
    } else if (m_pressedTab == 2) {
        ShowSecondActivity();
    }
}

void CActDlg::OnExchangeAck(CMsg& msg) {
    int32_t result = 0, kind = 0;
    msg.ReadData(&result, 4);
    if (result == 0) {
        std::string unused;
        msg.ReadData(&kind, 4);
        msg >> unused;
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("activity exchange answer %u is short; ignored", msg.GetID());
    } else {
        const char* text = "您今天已经兑换过了奖品，请明天兑换吧~";
        switch (result) {
            case 0:
                text = kind == 2 ? "活动魅力值奖励兑换成功" : "系统已送出奖品，请去邮箱查看";
                break;
            case 1:
                text = "您还未达到换取所需条件，请继续努力吧~";
                break;
            case -1:
                text = "活动限制数据库错误";
                break;
            case -2:
                text = "每天最多只能兑换2次";
                break;
            case -3:
                text = "同一奖品一天只能兑换1次";
                break;
            default:
                break;
        }
        m_ownBox = dailyui::Box(text);
    }
    // Whatever the answer, the counts may have moved.
    GameSend(CMsg(MSG_ACT_PROGRESS_REQUEST), 1);
}

void CActDlg::OnPrizeAck(CMsg& msg) {
    int32_t result = 0, error = 0;
    char    name[64];
    msg.ReadData(&result, 4);
    if (result == 0) {
        msg >> name;  // cut on a whole character at 63 bytes
    } else {
        msg.ReadData(&error, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("activity prize answer %u is short; ignored", msg.GetID());
        return;
    }
    if (result == 0) {
        m_prizeWon  = 1;
        m_prizeName = name;
        // The prize of the activity being exchanged, not always the first activity's.
        const ActPrize* const prize = SelectedPrize();
        const bool            male  = IsMale();
        m_wonItem = prize != nullptr ? (male ? prize->maleItem : prize->femaleItem) : 0;
        dailyui::ShowEnable("GetPrize", true);
        dailyui::Enable("MoShiClass", false);
        dailyui::SetLabelText("NameOfPrize", m_prizeName);
        dailyui::Show("NameOfPrize", true);
        if (Ctl2D::CCtlAvtShow* const view = ActAvatarView("GetPrizeAvt")) {
            ActShowCode(view, m_wonItem, 1);
            view->Show(true);
        }
        PlaySound(SOUND_PRIZE_WON);
        return;
    }
    m_prizeWon  = 0;
    m_errorCode = error;
    SelectPrizeRow();
    const char* text = "很抱歉，未找到此活动";
    switch (error) {
        case -1:
            text = "很抱歉，您已兑换过当天的奖品了，不能再次兑换";
            break;
        case -2:
            text = "很抱歉，您未达到兑换条件，不能换取该奖品";
            break;
        case -3:
            text = "很抱歉，活动无此奖品，不能换取该奖品";
            break;
        case -4:
            text = "很抱歉，商品信息错误";
            break;
        default:
            break;
    }
    m_ownBox = dailyui::Box(text);
}

void CActDlg::OnItemListAck(CMsg& msg) {
    // The owned-item list has read the message first; a short one it refused changes nothing.
    if (g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        MRV_LOG_WARNING("item list %u was not taken by the owned items; letters kept", msg.GetID());
        return;
    }
    m_letters.clear();
    m_letterCounts.fill(0);
    for (const CMyItem& item : g_pMyItemList->GetLastAppended()) {
        const int64_t letter = int64_t{item.code} - FIRST_LETTER;  // codes come from the wire
        if (letter < 0 || letter >= static_cast<int64_t>(LETTERS)) {
            continue;
        }
        m_letters.push_back(item);
        m_letterCounts[static_cast<size_t>(letter)] = item.count;  // a later one replaces it
    }
    ShowLetters();
}

void CActDlg::ShowLetters() {
    for (int32_t n = 1; n <= static_cast<int32_t>(LETTERS); ++n) {
        dailyui::Show(dailyui::Numbered("LabelLetterInterogation", n), true);
        dailyui::Show(dailyui::Numbered("ItemLetter", n), false);
        dailyui::Show(dailyui::Numbered("NumLetter", n), false);
        const int32_t count = m_letterCounts[static_cast<size_t>(n - 1)];
        if (count <= 0) {
            continue;
        }
        dailyui::Show(dailyui::Numbered("LabelLetterInterogation", n), false);
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                dailyui::Find(dailyui::Numbered("ItemLetter", n)))) {
            view->ShowItem(FIRST_LETTER + n - 1, 1);
            view->Show(true);
        }
        if (auto* const label =
                dynamic_cast<Ctl2D::CCtlLabel*>(dailyui::Find(dailyui::Numbered("NumLetter", n)))) {
            label->SetText("X" + std::to_string(count));
            label->SetTextColour(COLOUR_LETTER_COUNT);
            label->Show(true);
        }
    }
}
