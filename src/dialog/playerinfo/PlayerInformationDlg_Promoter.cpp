// The promoter and student page: who the local player is in the promoter system decides which of
// the five buttons show; each opens one window, each window's request comes back as a reply that
// fills it. Only the local player's own panel has the page.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// These five are the windows that HidePromoterWindows closes together. EnlistWindow and the inner
// tab pages are not among them, so their own handlers must show and hide them.
constexpr const char* PROMOTER_WINDOWS[] = {"SpreaderApplyWindow", "AccepterApplyWindow",
                                            "SpreaderWindow", "AccepterWindow",
                                            "PointChangeWindow"};
// RefreshPromoterButtons and RefreshPromoterLabels clear every name here before or instead of
// showing any, so a button added to the page must be listed here too or it would stay visible for
// the wrong role.
constexpr const char* PROMOTER_BUTTONS[] = {"Spreader", "Accepter", "SpreaderApply",
                                            "AccepterApply", "PointChange"};

// A student row's names fit the list's 19 bytes.
constexpr size_t STUDENT_NAME_BYTES = 19;

// At these levels the next level waits for its task: experience bought past it is refused.
constexpr int16_t TASK_LEVELS[] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 21, 23, 28, 33, 38,
                                   40, 43, 48, 53, 58, 63, 68, 73, 78, 83, 88, 93, 97};

// A control that is missing or is not an edit gives an empty string, since the cast of a null
// pointer is null as well.
std::string PromoterEditText(Ctl2D::CCtlEventSink* control) {
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(control);
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

// The GBK text with each "%s" in turn replaced by the next value: values are never formats.
std::string PromoterFormat(const char* utf8Format, std::initializer_list<std::string> gbkValues) {
    // The format is converted from UTF-8 once, here; the values go in byte for byte, so they must
    // be GBK already.
    std::string text = Gbk(utf8Format);
    size_t      from = 0;
    for (const std::string& value : gbkValues) {
        // The second byte of a GBK character is 0x40 or above and '%' is 0x25, so the search
        // cannot match inside a character.
        const size_t at = text.find("%s", from);
        // Values beyond the last "%s" are dropped; a "%s" without a value stays in the text.
        if (at == std::string::npos) {
            break;
        }
        // The search resumes behind the inserted value, so a player name that contains "%s" is not
        // filled in turn. With "%s and %s" and the values "%s" and "B", the first lands at 0, from
        // becomes 2, the next match is at 7, and the result is "%s and B".
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

// The refusal of an application or a recruitment; a code the game does not know has no text.
const char* RefusalText(int32_t result) {
    // The order is the protocol: the refusal code minus one is the index, so entries must not be
    // moved or inserted in the middle.
    static const char* const REFUSALS[] = {"学员已满",
                                           "该玩家不是玛利沃推广员",
                                           "被申请玩家需处于同一频道中",
                                           "只有距离第一次登录2个月内的玩家才能作为学员",
                                           "不满足学员条件",
                                           "您只能加入一个推广员系统",
                                           "您已经招募过此学员"};
    // Codes 1 to 7 have a text: 1 gives the first entry, 7 the last. 0 and 8 are outside and give
    // the empty string instead of an index past the table.
    const bool known = result >= 1 && result <= static_cast<int32_t>(std::size(REFUSALS));
    return known ? REFUSALS[result - 1] : "";
}

// Callers start their result at 0, which also means success, so they must test the returned bool
// before they look at the result; on false they report through Short and leave the page as it is.
bool ReadPromoterResult(CMsg& msg, int32_t& result) {
    msg.ReadData(&result, 4);
    return !msg.IsBad();
}

}  // namespace

// --- building ------------------------------------------------------------------------------------

void CPlayerInformationDlg::CreatePromoter() {
    Find("Pop_Menu");
    Show("Pop_Menu", false);
    Bind("PopBtn_AccepterInfo", &CPlayerInformationDlg::OnAccepterInfoMenu);
    Bind("PopBtn_FireAccepter", &CPlayerInformationDlg::OnFireAccepterMenu);
    Bind("PopBtn_SpInfo", &CPlayerInformationDlg::OnSpInfoMenu);
    Bind("Spreader", &CPlayerInformationDlg::OnSpreaderClick);
    Bind("Accepter", &CPlayerInformationDlg::OnAccepterClick);
    Bind("SpreaderApply", &CPlayerInformationDlg::OnSpreaderApplyClick);
    Bind("AccepterApply", &CPlayerInformationDlg::OnAccepterApplyClick);
    Bind("PointChange", &CPlayerInformationDlg::OnPointChangeClick);
    for (const char* name : PROMOTER_WINDOWS) {
        Find(name);
    }
    Bind("SpreaderApplyWindow_OK", &CPlayerInformationDlg::OnSpreaderApplyOkClick);
    Bind("SpreaderApplyWindow_Cancel", &CPlayerInformationDlg::OnSpreaderApplyCancelClick);
    // One handler serves the close buttons of all five windows: it hides the whole set, so it need
    // not know which button was pressed.
    for (const char* name : {"SAColse", "AAClose", "AClose", "SClose", "PCClose"}) {
        Bind(name, &CPlayerInformationDlg::OnPromoterWindowClose);
    }
    Find("SpreaderName");
    Bind("AccepterApplyWindow_OK", &CPlayerInformationDlg::OnAccepterApplyOkClick);
    Bind("AccepterApplyWindow_Cancel", &CPlayerInformationDlg::OnAccepterApplyCancelClick);
    Bind("A_MyAccepter", &CPlayerInformationDlg::OnMyAccepterTab);
    // Of each pair of tabs, the open one has its button hidden and its BG picture shown. The page
    // starts on A_MyAccepter, and the two tab handlers keep this pairing.
    Show("A_MyAccepter", false);
    Bind("A_SpreaderDetail", &CPlayerInformationDlg::OnSpreaderDetailTab);
    Bind("A_ShowEnlist", &CPlayerInformationDlg::OnShowEnlistClick);
    Bind("E_Enlist", &CPlayerInformationDlg::OnEnlistClick);
    Bind("E_Cancel", &CPlayerInformationDlg::OnEnlistCancelClick);
    Bind("A_quit", &CPlayerInformationDlg::OnQuitSpreaderClick);
    // If the list is missing or of another type the page is still built, just without the row
    // menu.
    if (auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("AccepterList"))) {
        // The event passes sender and row, the handler takes row, sender and a third argument that
        // it ignores; the lambda only reorders them.
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink* sender, int32_t row) {
                OnAccepterListSelect(row, sender, 0);
            }));
    }
    for (const char* name :
         {"MyAccepterWindow", "EnlistWindow", "SpreaderDetailWindow", "A_MyAccepterBG",
          "A_SpreaderDetailBG", "E_AccepterName", "AccepterCount", "MCount", "AccepterDetailWindow",
          "MySpreaderWindow"}) {
        Find(name);
    }
    Show("EnlistWindow", false);
    Show("SpreaderDetailWindow", false);
    Show("A_MyAccepterBG", true);
    Show("A_SpreaderDetailBG", false);
    Show("AccepterDetailWindow", false);
    Bind("S_MySpreader", &CPlayerInformationDlg::OnMySpreaderTab);
    Show("S_MySpreader", false);
    Bind("S_AccepterDetail", &CPlayerInformationDlg::OnAccepterDetailTab);
    Bind("S_Quit", &CPlayerInformationDlg::OnQuitAccepterClick);
    for (const char* name :
         {"S_TotalPoint", "S_YesterdayPoint", "S_YesterdayHours", "S_SpreaderName",
          "S_AccepterPoint", "MS_OnlineTime", "S_MySpreaderBG", "S_AccepterDetailBG"}) {
        Find(name);
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(C("MS_OnlineTime"))) {
        bar->SetRange(0, 4);  // yesterday's hours count up to four
    }
    RefreshPromoterButtons();
    RefreshPromoterLabels();
    // Last, so that the page starts with its five windows closed whatever state the calls above
    // left them in.
    HidePromoterWindows();
}

void CPlayerInformationDlg::CreateExchange() {
    const char* const KINDS[4]    = {"经验", "魅力", "MVP", "幸运"};
    const char* const COSTS[4]    = {"500", "1000", "1500", "2000"};
    const char* const GAINS[4][4] = {{"500", "1000", "1500", "2000"},
                                     {"5", "10", "15", "20"},
                                     {"2", "4", "6", "8"},
                                     {"2", "4", "6", "8"}};
    // Indexes run from 0 and codes from 1. Kind 1 with step 2 is 魅力 with kind code 2, cost "1500"
    // with code 3, and gain "15".
    for (size_t i = 0; i < 4; ++i) {
        m_kinds[i] = {static_cast<uint8_t>(i + 1), KINDS[i]};
        m_costs[i] = {static_cast<uint8_t>(i + 1), COSTS[i]};
        for (size_t j = 0; j < 4; ++j) {
            m_gains[i][j] = {static_cast<uint8_t>(j + 1), GAINS[i][j]};
        }
    }
    // The selection must be set before RefreshPointLabels below, which indexes the tables with it.
    m_pointKind = m_pointStep = 0;
    Bind("PC_TypeNext", &CPlayerInformationDlg::OnPointKindNext);
    Bind("PC_TypePrevious", &CPlayerInformationDlg::OnPointKindPrevious);
    Bind("PC_CountNext", &CPlayerInformationDlg::OnPointStepNext);
    Bind("PC_CountPrevious", &CPlayerInformationDlg::OnPointStepPrevious);
    Bind("PC_Change", &CPlayerInformationDlg::OnPointChangeConfirm);
    for (int32_t i = 0; i < 4; ++i) {
        Findf("PC_Label_%d", i);
    }
    for (const char* name : {"PC_Label", "PC_PointLabel", "PC_CntPoint", "PC_NeedPoint"}) {
        Find(name);
    }
    RefreshPointLabels(PointLabel::Spaced);
}

// --- buttons -------------------------------------------------------------------------------------

void CPlayerInformationDlg::HidePromoterWindows() {
    // This leaves WinPlayerInfo alone: callers that close a window enable it again afterwards,
    // callers that open one disable it.
    for (const char* name : PROMOTER_WINDOWS) {
        Show(name, false);
    }
}

// The exchange is everyone's; a promoter lists his students, a student looks up his promoter,
// anyone else may apply to be a promoter or, while he still may, a student.
void CPlayerInformationDlg::RefreshPromoterButtons() {
    // Everything is cleared first, so without a local player record no button remains, and a role
    // that was lost takes its button with it.
    for (const char* name : PROMOTER_BUTTONS) {
        Show(name, false);
        Enable(name, false);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    std::vector<const char*> shown = {"PointChange"};
    // The flags are tested in order and the first one set decides. With state1 and state2 both set
    // only Accepter is added to PointChange; with only state3 set both application buttons are.
    if (local->state1 != 0) {
        shown.push_back("Accepter");
    } else if (local->state2 != 0) {
        shown.push_back("Spreader");
    } else if (local->state3 != 0) {
        shown.push_back("AccepterApply");
        shown.push_back("SpreaderApply");
    } else {
        shown.push_back("SpreaderApply");
    }
    for (const char* name : shown) {
        Show(name, true);
        Enable(name, true);
    }
}

// The buttons act on the local player's own promoter ties: another player's page has none.
void CPlayerInformationDlg::RefreshPromoterLabels() {
    // On the local player's own page the choice made by RefreshPromoterButtons stands; this method
    // only takes buttons away.
    if (IsLocalPlayerShown()) {
        return;
    }
    for (const char* name : PROMOTER_BUTTONS) {
        Show(name, false);
        Enable(name, false);
    }
}

// Both roles' buttons again, each reply re-reads the flags the server changed.
void CPlayerInformationDlg::ReevaluatePromoterButtons() {
    // The order matters: the first call shows buttons by the local player's flags even when
    // another player is displayed, and the second then removes them. Swapped, they would appear on
    // the other player's page.
    RefreshPromoterButtons();
    RefreshPromoterLabels();
}

// Holds a request until the player answers a yes/no box: yes sends it, any other answer drops it,
// and afterAnswer runs in both cases. There is one slot, so a second question replaces the request
// and the callback of the first.
void CPlayerInformationDlg::AskYesNo(const std::string& gbkText, CMsg request, int flag,
                                     std::function<void()> afterAnswer) {
    m_held       = std::move(request);
    m_heldFlag   = flag;
    m_heldValid  = 1;
    m_afterYesNo = std::move(afterAnswer);
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(gbkText);
    if (UI()->GetMessageBox() != nullptr) {
        // The box can outlive this dialog, so the handler carries the life token and tests it
        // before it touches any member; the order of the two conditions must stay.
        UI()->GetMessageBox()->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
                if (life.lock() == nullptr || m_heldValid == 0) {
                    return;
                }
                // Cleared before the send, so that a second answer to the same question finds
                // nothing held and the request goes out once.
                m_heldValid = 0;
                if (answer == NOTICE_YES) {
                    Send(m_held, m_heldFlag);
                }
                // The callback is moved out of the member before it runs, so it may itself call
                // AskYesNo and store a new callback without losing it.
                if (const std::function<void()> after = std::exchange(m_afterYesNo, {})) {
                    after();
                }
            }));
    }
}

// Nothing opens here: OnSpreaderInfoAck shows SpreaderWindow once it has the data to fill it.
void CPlayerInformationDlg::OnSpreaderClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_PROMOTER_INFO_REQUEST), 0);
}

// The same message is sent again after a student was dismissed; OnStudentList fills and opens
// AccepterWindow.
void CPlayerInformationDlg::OnAccepterClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_STUDENT_NOTICE), 0);
}

void CPlayerInformationDlg::OnPointChangeClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_POINT_QUERY), 1);
}

void CPlayerInformationDlg::OnSpreaderApplyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The application windows need no data from the server, so they open at once. The main panel
    // stays disabled until a cancel, a close button or the reply enables it again.
    HidePromoterWindows();
    Enable("WinPlayerInfo", false);
    Show("SpreaderApplyWindow", true);
}

void CPlayerInformationDlg::OnAccepterApplyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    HidePromoterWindows();
    Enable("WinPlayerInfo", false);
    Show("AccepterApplyWindow", true);
}

void CPlayerInformationDlg::OnSpreaderApplyOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The window stays open while the request is under way; OnSpreaderApplyAck closes it, on
    // success and on failure.
    Send(CMsg(MSG_PROMOTER_APPLY), 1);
}

void CPlayerInformationDlg::OnSpreaderApplyCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SpreaderApplyWindow", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnPromoterWindowClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    HidePromoterWindows();
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnAccepterApplyOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The typed name is sent without a check here, and the field keeps it until OnAccepterApplyAck
    // clears it.
    SendName(MSG_STUDENT_APPLY, PromoterEditText(C("SpreaderName")), 1);
}

void CPlayerInformationDlg::ClearPromoterName() {
    // Both the cancel button and the reply come here, so the next application starts with an empty
    // field.
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(C("SpreaderName"))) {
        edit->GetTextEngine()->SetText("");
    }
}

void CPlayerInformationDlg::OnAccepterApplyCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ClearPromoterName();
    Enable("WinPlayerInfo", true);
    Show("AccepterApplyWindow", false);
}

void CPlayerInformationDlg::OnMyAccepterTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // This mirrors OnSpreaderDetailTab: whatever one shows the other hides, and both close
    // EnlistWindow. A control added to one tab must appear in both handlers.
    for (const char* name : {"MyAccepterWindow", "A_MyAccepterBG", "A_SpreaderDetail"}) {
        Show(name, true);
    }
    for (const char* name :
         {"EnlistWindow", "SpreaderDetailWindow", "A_MyAccepter", "A_SpreaderDetailBG"}) {
        Show(name, false);
    }
}

void CPlayerInformationDlg::OnSpreaderDetailTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    for (const char* name : {"SpreaderDetailWindow", "A_MyAccepter", "A_SpreaderDetailBG"}) {
        Show(name, true);
    }
    for (const char* name :
         {"EnlistWindow", "MyAccepterWindow", "A_MyAccepterBG", "A_SpreaderDetail"}) {
        Show(name, false);
    }
}

void CPlayerInformationDlg::OnShowEnlistClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // AccepterWindow is blocked while a name is being entered; OnEnlistCancelClick and OnEnlistAck
    // are the two places that unblock it.
    Enable("AccepterWindow", false);
    Show("EnlistWindow", true);
    Enable("EnlistWindow", true);
}

void CPlayerInformationDlg::OnEnlistClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_STUDENT_ENLIST, PromoterEditText(C("E_AccepterName")), 0);
}

void CPlayerInformationDlg::OnEnlistCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("EnlistWindow", false);
    Enable("AccepterWindow", true);
}

void CPlayerInformationDlg::OnQuitSpreaderClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The window is blocked while the question is open. The callback unblocks it after no as well
    // as yes, so refusing leaves the player where he was.
    Enable("AccepterWindow", false);
    AskYesNo(Gbk("辞去推广员会解除与所有学员的关系，您确定要辞去推广员身份吗？"),
             CMsg(MSG_PROMOTER_QUIT), 1, [this] { Enable("AccepterWindow", true); });
}

void CPlayerInformationDlg::OnMySpreaderTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("MySpreaderWindow", true);
    Show("S_AccepterDetail", true);
    Show("AccepterDetailWindow", false);
    Show("S_MySpreader", false);
}

void CPlayerInformationDlg::OnAccepterDetailTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("AccepterDetailWindow", true);
    Show("S_MySpreader", true);
    Show("MySpreaderWindow", false);
    Show("S_AccepterDetail", false);
}

void CPlayerInformationDlg::OnQuitAccepterClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    std::string promoter;
    // The label holds the name that OnSpreaderInfoAck put there. It serves only the wording of the
    // question; the request itself carries no name.
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("S_SpreaderName"))) {
        promoter = label->GetText();
    }
    AskYesNo(PromoterFormat("是否要解除与%s的推广员关系？", {promoter}), CMsg(MSG_STUDENT_QUIT), 0,
             {});
}

void CPlayerInformationDlg::OnAccepterListSelect(int32_t row, Ctl2D::CCtlEventSink* sender,
                                                 uint32_t) {
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(sender);
    std::string name;
    // A row without a first cell opens no menu and keeps the name chosen earlier.
    if (list == nullptr || !list->GetCellText(row, 0, &name)) {
        return;
    }
    // The menu entries act later and do not know the row, so the name is kept here. It is the text
    // of column 0, as OnStudentList cut it to fit the list.
    m_requestedName = name;
    if (auto* const menu = dynamic_cast<Ctl2D::CCtlStatic*>(C("Pop_Menu"))) {
        // The menu is moved to the cursor before it is shown, so it does not appear at its old
        // place first.
        menu->MoveToCursor();
    }
    for (const char* entry : {"Pop_Menu", "PopBtn_AccepterInfo", "PopBtn_FireAccepter"}) {
        Show(entry, true);
        Enable(entry, true);
    }
    Show("PopBtn_SpInfo", false);
}

void CPlayerInformationDlg::OnAccepterInfoMenu(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Nothing is sent from here: the flag is set and m_requestedName still holds the name from the
    // clicked row.
    m_showOther = 1;
    Show("Pop_Menu", false);
}

void CPlayerInformationDlg::OnFireAccepterMenu(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The request is complete before the question is asked, since AskYesNo sends it unchanged. The
    // menu stays up until the answer, whichever it is.
    CMsg request(MSG_STUDENT_FIRE);
    request << m_requestedName;
    AskYesNo(PromoterFormat("是否要解除与%s的学员关系？", {m_requestedName}), request, 0,
             [this] { Show("Pop_Menu", false); });
}

void CPlayerInformationDlg::OnSpInfoMenu(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("Pop_Menu", false);
}

// --- the learning-point exchange -----------------------------------------------------------------

void CPlayerInformationDlg::RefreshPointLabels(PointLabel form) {
    // The remainder keeps the index inside the four-entry tables even if the member ever held a
    // larger value.
    const ExchangeEntry& kind = m_kinds[m_pointKind % 4];
    const std::string&   gain = m_gains[m_pointKind % 4][m_pointStep % 4].text;
    SetText("PC_Label", kind.text);
    // For kind 0 and step 0 the spaced form reads "+500 经验" and the joined form "+500经验".
    SetText("PC_PointLabel", "+" + gain + (form == PointLabel::Spaced ? " " : "") + kind.text);
    SetText("PC_NeedPoint", m_costs[m_pointStep % 4].text);
    for (int32_t i = 0; i < 4; ++i) {
        // Exactly one of the four PC_Label_ controls is visible, the one whose number equals
        // m_pointKind; this comparison takes no remainder, so the handlers must store 0 to 3.
        Show("PC_Label_" + std::to_string(i), i == m_pointKind);
    }
}

void CPlayerInformationDlg::OnPointKindNext(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The choice wraps round: after 3 comes (3 + 1) % 4 = 0.
    m_pointKind = static_cast<uint8_t>((m_pointKind + 1) % 4);
    // A new kind starts at its smallest amount, because the gains differ from kind to kind.
    m_pointStep = 0;
    RefreshPointLabels(PointLabel::Spaced);
}

void CPlayerInformationDlg::OnPointKindPrevious(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Adding 3 is one step back modulo 4: 2 gives 5 % 4 = 1 and 0 gives 3. Subtracting 1 from 0
    // would give -1, stored as 255, and no PC_Label_ control would match it.
    m_pointKind = static_cast<uint8_t>((m_pointKind + 3) % 4);
    m_pointStep = 0;
    RefreshPointLabels(PointLabel::Joined);
}

void CPlayerInformationDlg::OnPointStepNext(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_pointStep = static_cast<uint8_t>((m_pointStep + 1) % 4);
    RefreshPointLabels(PointLabel::Joined);
}

void CPlayerInformationDlg::OnPointStepPrevious(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // One step back, by the same arithmetic as for the kinds; cost and gain move together because
    // both are looked up with this step.
    m_pointStep = static_cast<uint8_t>((m_pointStep + 3) % 4);
    RefreshPointLabels(PointLabel::Joined);
}

// Tells whether a purchase of experience would reach the next level while the player stands at a
// task level. Without a local record, or at a level outside the table such as 11, nothing is
// capped.
bool CPlayerInformationDlg::ExperienceCapped(int32_t gain) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || std::find(std::begin(TASK_LEVELS), std::end(TASK_LEVELS),
                                      local->level) == std::end(TASK_LEVELS)) {
        return false;
    }
    // The sum is taken in 64 bits so that it cannot overflow. Reaching the threshold exactly
    // counts as capped: if level 11 needed 5000, a level 10 player with 4500 could not buy 500.
    return static_cast<int64_t>(local->experience) + gain >= ExperienceOfLevel(local->level + 1);
}

void CPlayerInformationDlg::OnPointChangeConfirm(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const uint8_t      kind = m_pointKind % 4;
    const uint8_t      step = m_pointStep % 4;
    const std::string& gain = m_gains[kind][step].text;
    // Only kind 0, experience, has this limit. The gain is stored as text for the labels, so it is
    // turned into a number here.
    if (kind == 0 && ExperienceCapped(std::atoi(gain.c_str()))) {
        Box("您的经验值已达到上限，请先完成升级任务");
        return;
    }
    CMsg request(MSG_POINT_EXCHANGE);
    // The server gets the codes, not the amounts, and the kind goes before the cost. Kind 0 with
    // step 1 sends the bytes 1 and 2, while the question names 1000 points for 1000 experience.
    MsgWriteByte(request, m_kinds[kind].code);
    MsgWriteByte(request, m_costs[step].code);
    // The kind's name is UTF-8 and must be converted before it is inserted; cost and gain are
    // plain digits, the same in both encodings.
    AskYesNo(PromoterFormat("确定要花费 %s 点学习点数兑换 %s 点 %s 值吗?",
                            {m_costs[step].text, gain, Gbk(m_kinds[kind].text)}),
             request, 0, {});
}

// --- replies -------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnSpreaderApplyAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "恭喜您成为玛利沃推广员，可在大厅玩家列表中招募您的学员" : "推广员申请失败");
    HidePromoterWindows();
    Enable("WinPlayerInfo", true);
    // The buttons follow the flags in the player record and not this result, so they are worked
    // out anew after a failure too.
    ReevaluatePromoterButtons();
}

void CPlayerInformationDlg::OnEnlistAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "招募请求已发送，等待对方答复" : RefusalText(result));
    // The entry window closes on a refusal as well, and AccepterWindow must be enabled again or
    // the player could not go on using it.
    Show("EnlistWindow", false);
    Enable("AccepterWindow", true);
}

void CPlayerInformationDlg::OnFireAccepterAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("开除学员失败");
        // The list is left as it was, since the student is still in it.
        return;
    }
    Box("开除学员成功");
    // The row is not removed here; the list is asked for again and OnStudentList rebuilds it, so
    // rows and counts stay in step with the server.
    Send(CMsg(MSG_STUDENT_NOTICE), 0);
}

void CPlayerInformationDlg::OnQuitSpreaderAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "推广员辞职成功" : "推广员辞职失败");
    HidePromoterWindows();
    Enable("WinPlayerInfo", true);
    ReevaluatePromoterButtons();
}

void CPlayerInformationDlg::OnAccepterApplyAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    // A result of 0 says that the application was sent, not that the promoter agreed. The player's
    // role has not changed, so unlike the other replies this one does not refresh the buttons.
    ClearPromoterName();
    Box(result == 0 ? "学员申请已经发送，请等待推广员回应" : RefusalText(result));
    HidePromoterWindows();
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnQuitAccepterAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result == 0) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            // The flag must be cleared before the buttons are worked out below, or the Spreader
            // button would come back for a tie that has ended.
            local->state2 = 0;
        }
        Box("学员辞职成功");
    } else {
        Box("学员辞职失败");
    }
    ReevaluatePromoterButtons();
}

// {i32 result; 0: i32 most students, i32 n, n x {str name, str second}}: the promoter's students.
void CPlayerInformationDlg::OnStudentList(CMsg& msg) {
    int32_t result = 0, limit = 0, students = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("学员员信息查询失败");
        return;
    }
    msg.ReadData(&limit, 4);
    msg.ReadData(&students, 4);
    // Each row holds two names, each at least its closing zero.
    if (Short(msg) || students < 0 || static_cast<uint64_t>(students) * 2 > msg.GetRemaining()) {
        MRV_LOG_WARNING("the student list promises %d rows in %zu bytes; ignored", students,
                        msg.GetRemaining());
        return;
    }
    // All rows are read into a local vector before any control is touched, so a message that ends
    // early leaves the old list and counts on screen.
    std::vector<std::pair<std::string, std::string>> rows(static_cast<size_t>(students));
    for (auto& [name, second] : rows) {
        msg >> name >> second;
        // The full string is read before it is cut, so the next read starts at the right byte
        // however long the name was.
        name.resize(GbkCutPos(name, STUDENT_NAME_BYTES));
        second.resize(GbkCutPos(second, STUDENT_NAME_BYTES));
    }
    if (Short(msg)) {
        return;
    }
    SetText("AccepterCount", std::to_string(students));
    SetText("MCount", std::to_string(limit));
    if (auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(C("AccepterList"))) {
        list->DeleteAllItems();
        for (const auto& [name, second] : rows) {
            // AddItem fills column 0, the one OnAccepterListSelect reads the name from, and
            // returns the row that the other columns are written to.
            const int32_t row = list->AddItem(name.c_str());
            list->SetItemText(row, 1, name.c_str());
            list->SetItemText(row, 2, second.c_str());
        }
    }
    HidePromoterWindows();
    Enable("WinPlayerInfo", false);
    Show("AccepterWindow", true);
    Show("MyAccepterWindow", true);
}

// {i32 result; 0: i32 yesterday's points, i32 yesterday's hours, i32 total, str promoter,
// i32 the student's points}: a student's view of his promoter.
void CPlayerInformationDlg::OnSpreaderInfoAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            // A failed query drops the student flag locally, so the next RefreshPromoterButtons no
            // longer offers the Spreader button on its account.
            local->state2 = 0;
        }
        Box("推广员信息查询失败");
        return;
    }
    int32_t     points = 0, hours = 0, total = 0, own = 0;
    std::string name;
    // The reads must follow the wire order, with the name between the total and the student's own
    // points. A single check after the last read covers them all, and members and controls change
    // only after it.
    msg.ReadData(&points, 4);
    msg.ReadData(&hours, 4);
    msg.ReadData(&total, 4);
    msg >> name;
    msg.ReadData(&own, 4);
    if (Short(msg)) {
        return;
    }
    m_yesterdayPoints = points;
    m_yesterdayHours  = hours;
    m_learningPoints  = total;
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(C("MS_OnlineTime"))) {
        // The bar's range ends at 4, so 6 hours fill it while S_YesterdayHours still shows 6. The
        // text on the bar is the points, not the hours.
        bar->SetPos(std::min(hours, 4));
        bar->SetText(std::to_string(points));
    }
    SetText("S_TotalPoint", std::to_string(total));
    SetText("S_YesterdayPoint", std::to_string(points));
    SetText("S_YesterdayHours", std::to_string(hours));
    SetText("S_AccepterPoint", std::to_string(own));
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("S_SpreaderName"))) {
        // OnQuitAccepterClick reads the promoter's name back from this label.
        label->SetText(name);
    }
    HidePromoterWindows();
    Enable("WinPlayerInfo", false);
    Show("SpreaderWindow", true);
}

void CPlayerInformationDlg::OnPointChangeAck(CMsg& msg) {
    int32_t result = 0, points = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("学习点数兑换失败！");
        // A refused exchange carries no balance that is read here; the old points stay in the
        // member and on the label.
        return;
    }
    msg.ReadData(&points, 4);
    if (Short(msg)) {
        return;
    }
    // The new balance is taken from the server and not computed from the cost. The exchange window
    // stays open for another purchase.
    m_learningPoints = points;
    SetText("PC_CntPoint", std::to_string(points));
}

void CPlayerInformationDlg::OnPointQueryAck(CMsg& msg) {
    int32_t result = 0, points = 0;
    if (!ReadPromoterResult(msg, result)) {
        Short(msg);
        return;
    }
    // Only 1 is reported to the player; any other result but 0 ends quietly, with no window and
    // the old balance kept.
    if (result == 1) {
        Box("学习点数查询失败！");
        return;
    }
    if (result != 0) {
        return;
    }
    msg.ReadData(&points, 4);
    if (Short(msg)) {
        return;
    }
    m_learningPoints = points;
    // The window opens only now, when the balance has been read, so it does not show a figure from
    // an earlier visit.
    HidePromoterWindows();
    Enable("WinPlayerInfo", false);
    Show("PointChangeWindow", true);
    SetText("PC_CntPoint", std::to_string(points));
}
