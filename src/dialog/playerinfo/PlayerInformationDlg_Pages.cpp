// What the panel's buttons do: the requests they send, the questions they ask, the windows they
// switch.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "MrvUIMgr.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

// A missing control, or one of another type, reads as an empty string, just like an empty field.
std::string EditText(Ctl2D::CCtlEventSink* control) {
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(control);
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

// A literal text with one value put in place of its first `marker`: a name is never read as
// a format.
std::string FormatName(const char* utf8Format, const std::string& gbkName,
                       const char* marker = "%s") {
    // The format is converted to GBK first because the name already is GBK. Searching the bytes
    // for the marker is sound: the second byte of a GBK pair is 0x40 or higher, so it can never be
    // a percent sign.
    const std::string format = Gbk(utf8Format);
    const size_t      at     = format.find(marker);
    // Only the first marker is replaced, and a format without one comes back unchanged. With
    // "a%sb" and the name "%s" the result is "a%sb", because the inserted name is not searched
    // again.
    return at == std::string::npos
               ? format
               : format.substr(0, at) + gbkName + format.substr(at + std::strlen(marker));
}

// Digits are the same bytes in GBK, so the number needs no conversion.
std::string FormatNumber(const char* utf8Format, int32_t value) {
    return FormatName(utf8Format, std::to_string(value), "%d");
}

}  // namespace

void CPlayerInformationDlg::OnRadarClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_RADAR_SEARCH, SelectedNickname(), 1);
}

// Flips the setting in this dialog only; OnConfirmClick sends it to the server. The XOR expects
// the field to hold 0 or 1. On another player's page the click changes nothing.
void CPlayerInformationDlg::OnOpenBillClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_acceptBills ^= 1;
    }
}

void CPlayerInformationDlg::OnOpenInviteClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_acceptInvites ^= 1;
    }
}

void CPlayerInformationDlg::OnOpenInfoClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        m_showInfo ^= 1;
    }
}

// Only raises a flag and, unlike the mail button, leaves the panel open.
void CPlayerInformationDlg::OnWhisperClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_whisperRequested = 1;
}

void CPlayerInformationDlg::OnAddFriendClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_FRIEND_ADD, SelectedNickname(), 1);
}

void CPlayerInformationDlg::OnDelFriendClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_FRIEND_REMOVE, SelectedNickname(), 1);
}

void CPlayerInformationDlg::OnSendMailClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // The flag is raised before Close, so it is already set while the panel closes.
    m_mailRequested = 1;
    Close();
}

// Blacklisting a friend and a stranger sends the same request; only the question differs. If the
// player manager or the record is missing, the player counts as a stranger.
void CPlayerInformationDlg::OnAddEnemyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const std::string        name = SelectedNickname();
    const CPlayerInfo* const known =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    const bool friendOf = known != nullptr && known->isFriend != 0;
    CMsg       request(MSG_BLACKLIST_ADD);
    request << name;
    // The request is handed over together with the question and is not sent from here.
    Ask(Gbk(friendOf ? "确定要将该好友放入黑名单吗？" : "确定要将该玩家加入黑名单吗？"), request);
}

void CPlayerInformationDlg::OnDelEnemyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_BLACKLIST_REMOVE);
    request << SelectedNickname();
    Ask(Gbk("确定要将该玩家从黑名单中删除吗？"), request);
}

// Saves the privacy settings and profile texts of the local player. On someone else's page it
// sends nothing and just closes.
void CPlayerInformationDlg::OnConfirmClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (IsLocalPlayerShown()) {
        CMsg request(MSG_PRIVACY_SAVE);
        // The order of the fields is the message layout: three flag bytes, the age as a byte, then
        // the three texts. Changing it breaks the reading at the other end.
        MsgWriteByte(request, m_acceptBills);
        MsgWriteByte(request, m_acceptInvites);
        MsgWriteByte(request, m_showInfo);
        // atoi turns an empty or non-numeric text into 0 and stops at the first character that is
        // no digit, so "25a" is sent as 25.
        MsgWriteByte(request, static_cast<uint32_t>(std::atoi(m_age.c_str())));
        request << m_city << m_im << m_constellation;
        Send(request, 1);
    }
    Close();
}

// Works as a pair with OnCoupleViewClick: each handler unticks the other's box, so the two behave
// like radio buttons.
void CPlayerInformationDlg::OnMeViewClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (auto* const couple = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkcouple"))) {
        couple->SetChecked(false);
    }
}

void CPlayerInformationDlg::OnCoupleViewClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (auto* const me = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("checkme"))) {
        me->SetChecked(false);
    }
}

// --- promoter ---------------------------------------------------------------------------------

void CPlayerInformationDlg::HidePromoterWindows() {
    for (const char* name : {"SpreaderApplyWindow", "AccepterApplyWindow", "SpreaderWindow",
                             "AccepterWindow", "PointChangeWindow"}) {
        Show(name, false);
    }
}

namespace {

// The order must match the ON array in RefreshPromoterButtons, which is read with the same index.
constexpr const char* PROMOTER_BUTTONS[] = {"Spreader", "Accepter", "SpreaderApply",
                                            "AccepterApply", "PointChange"};

}  // namespace

// A promoter lists his students and trades his learning points, a student looks up his
// promoter, anyone else may apply to be one or, while he still may, a student.
void CPlayerInformationDlg::RefreshPromoterButtons() {
    const CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    const bool promoter = local != nullptr && local->state1 != 0;
    const bool student  = local != nullptr && local->state2 != 0;
    const bool mayStudy = local != nullptr && local->state3 != 0;
    // With state1 and state2 at 0 and state3 at 1 the array is {false, false, true, true, false}:
    // only the two apply buttons show. A missing local record makes every entry false.
    const bool ON[]     = {student, promoter, local != nullptr && !promoter && !student,
                           !promoter && !student && mayStudy, promoter};
    for (size_t i = 0; i < std::size(PROMOTER_BUTTONS); ++i) {
        Show(PROMOTER_BUTTONS[i], ON[i]);
        Enable(PROMOTER_BUTTONS[i], ON[i]);
    }
}

// The buttons act on the local player's own promoter ties: another player's page has none.
void CPlayerInformationDlg::RefreshPromoterLabels() {
    if (IsLocalPlayerShown()) {
        return;
    }
    for (const char* name : PROMOTER_BUTTONS) {
        Show(name, false);
        Enable(name, false);
    }
}

void CPlayerInformationDlg::OnAccepterInfoMenu(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_showOther = 1;
    Show("Pop_Menu", false);
}

// Uses the name that OnAccepterListSelect stored when the menu was opened. The name goes into both
// the question and the request, so the two always agree.
void CPlayerInformationDlg::OnFireAccepterMenu(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_STUDENT_FIRE);
    request << m_requestedName;
    Ask(FormatName("是否要解除与%s的学员关系？", m_requestedName), request);
    Show("Pop_Menu", false);
}

void CPlayerInformationDlg::OnSpInfoMenu(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("Pop_Menu", false);
}

void CPlayerInformationDlg::OnSpreaderClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_PROMOTER_INFO_REQUEST), 1);
}

void CPlayerInformationDlg::OnAccepterClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_STUDENT_NOTICE), 1);
}

void CPlayerInformationDlg::OnPointChangeClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_POINT_QUERY), 1);
}

void CPlayerInformationDlg::OnSpreaderApplyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SpreaderApplyWindow", true);
}

void CPlayerInformationDlg::OnAccepterApplyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("AccepterApplyWindow", true);
}

void CPlayerInformationDlg::OnSpreaderApplyOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_PROMOTER_APPLY), 1);
}

// Puts the apply window away and shows the main window again; no request is sent.
void CPlayerInformationDlg::OnSpreaderApplyCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SpreaderApplyWindow", false);
    Show("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnPromoterWindowClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    HidePromoterWindows();
    Show("WinPlayerInfo", true);
}

// Sends the promoter's name as typed. The window stays open here, and the text is cleared only by
// the cancel handler.
void CPlayerInformationDlg::OnAccepterApplyOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_STUDENT_APPLY, EditText(C("SpreaderName")), 1);
}

void CPlayerInformationDlg::OnAccepterApplyCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(C("SpreaderName"))) {
        edit->GetTextEngine()->SetText("");
    }
    Show("AccepterApplyWindow", false);
    Show("WinPlayerInfo", true);
}

// The two tabs share the same place, so each handler shows its own page and background and hides
// the other's.
void CPlayerInformationDlg::OnMyAccepterTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("MyAccepterWindow", true);
    Show("SpreaderDetailWindow", false);
    Show("A_MyAccepterBG", true);
    Show("A_SpreaderDetailBG", false);
}

void CPlayerInformationDlg::OnSpreaderDetailTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("MyAccepterWindow", false);
    Show("SpreaderDetailWindow", true);
    Show("A_MyAccepterBG", false);
    Show("A_SpreaderDetailBG", true);
}

void CPlayerInformationDlg::OnShowEnlistClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("EnlistWindow", true);
}

void CPlayerInformationDlg::OnEnlistClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    SendName(MSG_STUDENT_ENLIST, EditText(C("E_AccepterName")), 1);
}

void CPlayerInformationDlg::OnEnlistCancelClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("EnlistWindow", false);
}

void CPlayerInformationDlg::OnQuitSpreaderClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ask(Gbk("辞去推广员会解除与所有学员的关系，您确定要辞去推广员身份吗？"),
        CMsg(MSG_PROMOTER_QUIT));
}

void CPlayerInformationDlg::OnMySpreaderTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("MySpreaderWindow", true);
    Show("AccepterDetailWindow", false);
}

void CPlayerInformationDlg::OnAccepterDetailTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("MySpreaderWindow", false);
    Show("AccepterDetailWindow", true);
}

// The name on the label serves the question alone; the request carries none. Without the label the
// question is asked with an empty name.
void CPlayerInformationDlg::OnQuitAccepterClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    std::string promoter;
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("S_SpreaderName"))) {
        promoter = label->GetText();
    }
    Ask(FormatName("是否要解除与%s的推广员关系？", promoter), CMsg(MSG_STUDENT_QUIT));
}

// Opens the pop-up menu for the clicked student. The name in column 0 is kept in m_requestedName
// for the menu entries to act on.
void CPlayerInformationDlg::OnAccepterListSelect(int32_t row, Ctl2D::CCtlEventSink* sender,
                                                 uint32_t) {
    auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(sender);
    std::string name;
    // A click that hits no readable cell returns before anything changes, so neither the stored
    // name nor the menu is touched.
    if (list == nullptr || !list->GetCellText(row, 0, &name)) {
        return;
    }
    m_requestedName = name;
    // The menu is moved before it is shown, so it does not appear at its old place first.
    if (auto* const menu = dynamic_cast<Ctl2D::CCtlStatic*>(C("Pop_Menu"))) {
        menu->MoveToCursor();
    }
    for (const char* entry :
         {"Pop_Menu", "PopBtn_AccepterInfo", "PopBtn_FireAccepter", "PopBtn_SpInfo"}) {
        Show(entry, true);
        Enable(entry, true);
    }
}

// --- the learning-point exchange ----------------------------------------------------------------

void CPlayerInformationDlg::RefreshPointLabels() {
    const ExchangeEntry& kind = m_kinds[m_pointKind % 4];
    SetText("PC_Label", kind.text);
    if (auto* const gain = dynamic_cast<Ctl2D::CCtlLabel*>(C("PC_PointLabel"))) {
        // The pieces are joined as UTF-8 and converted once: a gain of "5" becomes "+5 ", followed
        // by the name of the kind.
        gain->SetText(Gbk("+" + m_gains[m_pointKind % 4][m_pointStep % 4].text + " " + kind.text));
    }
    SetText("PC_NeedPoint", m_costs[m_pointStep % 4].text);
    for (int32_t i = 0; i < 4; ++i) {
        // Exactly one of the four labels shows, the one whose number equals the chosen kind.
        Show("PC_Label_" + std::to_string(i), i == m_pointKind);
    }
}

void CPlayerInformationDlg::OnPointKindNext(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_pointKind = static_cast<uint8_t>((m_pointKind + 1) % 4);
    // A new kind starts at its first step again, so a step picked for the previous kind is not
    // carried over.
    m_pointStep = 0;
    RefreshPointLabels();
}

void CPlayerInformationDlg::OnPointKindPrevious(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Adding 3 steps back by one in a cycle of four: 2 gives 5 % 4 = 1, and 0 gives 3. Subtracting
    // 1 would make 0 turn into -1, which the modulo keeps negative.
    m_pointKind = static_cast<uint8_t>((m_pointKind + 3) % 4);
    m_pointStep = 0;
    RefreshPointLabels();
}

void CPlayerInformationDlg::OnPointStepNext(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_pointStep = static_cast<uint8_t>((m_pointStep + 1) % 4);
    RefreshPointLabels();
}

void CPlayerInformationDlg::OnPointStepPrevious(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Wraps from the first step to the last in the same way; the kind stays as it is.
    m_pointStep = static_cast<uint8_t>((m_pointStep + 3) % 4);
    RefreshPointLabels();
}

// Asks before trading points. The three markers are filled from left to right with cost, gain and
// kind, so a cost of 10 and a gain of 5 read as 10 points for 5 of that kind.
void CPlayerInformationDlg::OnPointChangeConfirm(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    std::string text =
        FormatName("确定要花费 %s 点学习点数兑换 %s 点 %s 值吗?", m_costs[m_pointStep].text);
    for (const std::string& part :
         {m_gains[m_pointKind][m_pointStep].text, Gbk(m_kinds[m_pointKind].text)}) {
        // FormatName has already used up the first marker, so each pass finds the next one still
        // open. The order of the two parts in the loop must therefore follow the order of the
        // sentence.
        const size_t at = text.find("%s");
        if (at != std::string::npos) {
            text = text.substr(0, at) + part + text.substr(at + 2);
        }
    }
    CMsg request(MSG_POINT_EXCHANGE);
    // The request carries the codes of the kind and the cost, not the texts shown. The gain is not
    // sent.
    MsgWriteByte(request, m_kinds[m_pointKind].code);
    MsgWriteByte(request, m_costs[m_pointStep].code);
    Ask(text, request);
}

// --- pages ------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnPlayerTabClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    // Tabs are numbered from 0, so the fifth is playerTabCheck4. The three privacy buttons are
    // hidden on it and shown on the other tabs; a null sender counts as another tab.
    const bool fifth = sender != nullptr && sender == C("playerTabCheck4");
    for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        Show(name, !fifth);
        Enable(name, !fifth);
    }
}

void CPlayerInformationDlg::OnSkillTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SkillStat", true);
    Enable("SkillStat", true);
    Show("EffortStat", false);
}

void CPlayerInformationDlg::OnEffortTabClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("SkillStat", false);
    Show("EffortStat", true);
}

void CPlayerInformationDlg::OnEffortEquipClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnEffortOk();
}

// Equips the selected achievement in the first free slot. It stops quietly when nothing is
// selected (-1) and shows a note when all slots are taken.
void CPlayerInformationDlg::OnEffortOk() {
    if (m_selectedAchievement == -1) {
        return;
    }
    const AchievementSlot free = FindFreeAchievementSlot();
    if (free.slot == ACHIEVEMENT_SLOT_FULL) {
        // A note with OK: nothing listens for its answer.
        if (g_pMrvUIMgr != nullptr) {
            g_pMrvUIMgr->OpenMessageBox(3, 0, 0, 0);
            g_pMrvUIMgr->SetMessageString(Gbk("所装备的成就数已满，请先卸下当前装备的成就图标"));
        }
        return;
    }
    // Only the request goes out; m_equippedAchievements is not changed here and has to be updated
    // through SetEquippedAchievement.
    EquipAchievement(free.value, static_cast<uint8_t>(free.slot));
}

// Slots are numbered from 1 while the array starts at 0: slot 1 is stored at index 0. Numbers
// outside 1 to ACHIEVEMENT_SLOTS are ignored.
void CPlayerInformationDlg::SetEquippedAchievement(int32_t slot, int32_t value) {
    if (slot >= 1 && slot <= ACHIEVEMENT_SLOTS) {
        m_equippedAchievements[static_cast<size_t>(slot - 1)] = value;
    }
}

// Returns the selected achievement together with the lowest slot holding 0, which marks an empty
// one. For stored values {7, 0, 0} the slot is 2. With none empty, slot keeps its initial value,
// which OnEffortOk compares with ACHIEVEMENT_SLOT_FULL.
CPlayerInformationDlg::AchievementSlot CPlayerInformationDlg::FindFreeAchievementSlot() const {
    AchievementSlot found;
    found.value = m_selectedAchievement;
    for (int32_t slot = 1; slot <= ACHIEVEMENT_SLOTS; ++slot) {
        if (m_equippedAchievements[static_cast<size_t>(slot - 1)] == 0) {
            found.slot = slot;
            break;
        }
    }
    return found;
}

void CPlayerInformationDlg::EquipAchievement(int32_t value, uint8_t slot) {
    // The message is the 32-bit achievement value followed by the slot as one byte, still counted
    // from 1.
    CMsg msg(MSG_ACHIEVEMENT_EQUIP);
    msg.WriteData(&value, 4);
    MsgWriteByte(msg, slot);
    Send(msg, 1);
}

void CPlayerInformationDlg::OnEffortUnequipClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Send(CMsg(MSG_ACHIEVEMENT_UNEQUIP), 1);
}

// Draws a window of the emblem list beginning at first. Control names count from 1, so with first
// = 2 the control Avtfamilly4 (i = 3) shows emblem 5.
void CPlayerInformationDlg::ShowEmblems(size_t first) {
    for (int32_t i = 0; i < EMBLEM_SLOTS; ++i) {
        const size_t      index = first + static_cast<size_t>(i);
        const bool        has   = index < m_emblems.size();
        const std::string n     = std::to_string(i + 1);
        if (auto* const slot = dynamic_cast<Ctl2D::CCtlStatic*>(C("Avtfamilly" + n))) {
            // Stays zeroed when the slot is empty or the picture manager is missing, so no picture
            // of an earlier emblem is left in the control.
            TexFrame frame{};
            if (has && g_pUIPicMgr != nullptr) {
                char picture[32];
                std::snprintf(picture, sizeof picture, "Emblem\\big%d.an", m_emblems[index].id);
                frame = g_pUIPicMgr->GetAnim(picture);
            }
            const DevRect rect{frame.left, frame.top, frame.right, frame.bottom};
            slot->SetPicture(frame.texture, &rect, frame.flag != 0);
            slot->Show(has);
        }
        char count[16];
        // The width of 2 pads short counts: 5 becomes "X 5" and 12 becomes "X12". An empty slot
        // formats a 0 that the next line replaces with an empty text.
        std::snprintf(count, sizeof count, "X%2d", has ? m_emblems[index].count : 0);
        SetText("emblemnum" + n, has ? count : "");
    }
}

void CPlayerInformationDlg::OnEmblemScroll(Ctl2D::CCtlEventSink*, int32_t position) {
    // Only a whole window of ten moves; the list's first window shows however many there are.
    if (position < 0 ||
        static_cast<size_t>(position) + static_cast<size_t>(EMBLEM_SLOTS) > m_emblems.size()) {
        return;
    }
    ShowEmblems(static_cast<size_t>(position));
}

void CPlayerInformationDlg::OnFamilyEmblemTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("emblem", true);
}

void CPlayerInformationDlg::OnMedalTab(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("emblem", false);
}

// Finds the clicked puzzle by comparing the sender with each PinTu control, then asks before
// merging. An unknown sender does nothing and leaves m_puzzleIndex alone.
void CPlayerInformationDlg::OnPuzzleMergeClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t i = 0; i < PUZZLES; ++i) {
        if (sender != nullptr && sender == C("PinTu" + std::to_string(i))) {
            m_puzzleIndex = static_cast<uint8_t>(i);
            CMsg request(MSG_PUZZLE_MERGE);
            MsgWriteByte(request, m_puzzleIndex);
            Ask(Gbk("确定要合并该碎片吗?"), request);
            return;
        }
    }
}

void CPlayerInformationDlg::OnAngelCertifyClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    const CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    CMsg request(MSG_ANGEL_CERTIFY);
    // Asks for the level after the current one: level 2 requests 3. A missing local record counts
    // as level 0 and requests 1.
    MsgWriteByte(request, (local != nullptr ? local->angelLevel : 0) + 1u);
    Send(request, 0);
}

void CPlayerInformationDlg::OnCohabitInfoClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // An id of 0 means there is no shared house; the player is told how to get one and the panel
    // stays open.
    if (m_shownPlayer->sharedHouseId == 0) {
        Box("尚未开启爱的小屋功能，可通过大厅-小屋-创建爱的小屋来购置");
        return;
    }
    // The flag is set before Close, and the request for the house data follows after it.
    m_houseInfoRequested = 1;
    Close();
    CMsg request(MSG_SHARED_HOUSE_INFO_REQUEST);
    request.WriteData(&m_shownPlayer->sharedHouseId, 4);
    Send(request, 1);
}

// The angel windows stack: each one disables the window below it when it opens, and its close
// handler enables that window again. The help window does the same to this one.
void CPlayerInformationDlg::OnAngelLoveClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Enable("WinPlayerInfo", false);
    Show("PlayerAngelWin", true);
}

void CPlayerInformationDlg::OnAngelLoveClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("PlayerAngelWin", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnAngelHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Enable("PlayerAngelWin", false);
    Show("PlayerAngelInfo", true);
}

void CPlayerInformationDlg::OnAngelHelpClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("PlayerAngelInfo", false);
    Enable("PlayerAngelWin", true);
}

void CPlayerInformationDlg::OnMonsterBookClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    // Only the button btn_ec opens the panel; a null sender or a missing panel is ignored.
    if (sender != nullptr && sender == C("btn_ec") && m_tamingPanel != nullptr) {
        m_tamingPanel->Open();
    }
}

void CPlayerInformationDlg::OnAlchemyBookClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_alchemyRequested = 1;
    Close();
}

// Leaves the viewed player's name and gender in the player manager and the action in
// g_pDialogRequest before closing. OnBangleClick differs only in its action number, 12.
void CPlayerInformationDlg::OnCertificateClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_nickname, static_cast<uint8_t>(m_gender));
    }
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = 11;
    }
    Close();
}

void CPlayerInformationDlg::OnBangleClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->SetTargetName(m_nickname, static_cast<uint8_t>(m_gender));
    }
    if (g_pDialogRequest != nullptr) {
        g_pDialogRequest->action = 12;
    }
    Close();
}

// --- constellation ------------------------------------------------------------------------------

void CPlayerInformationDlg::OnTrialAcceptClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    CMsg request(MSG_TRIAL_ACCEPT);
    MsgWriteByte(request, m_constellationIndex);
    if (sender != nullptr && sender == C("ZoTaskOK")) {
        Send(request, 1);
        return;
    }
    Ask(Gbk("你只能同时进行1个星座考验，接受新的考验将会清空当前考验的进度！是否继续？"), request);
}

void CPlayerInformationDlg::OnTrialClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_TRIAL_START);
    MsgWriteByte(request, m_constellationIndex);
    Send(request, 1);
}

void CPlayerInformationDlg::OnSummonClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    CMsg request(MSG_SUMMON);
    MsgWriteByte(request, m_constellationIndex);
    Send(request, 1);
}

void CPlayerInformationDlg::OnElfHelpClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Box("星座精灵获得方式：在线即可获得、为植物美容及捉虫、完成每日任务、进行多人游戏、种植特殊植物"
        "、许愿。");
}

// Undoes what OnConstellationTabClick did: the star windows go away, and the tabs and main window
// accept input again.
void CPlayerInformationDlg::OnConstellationClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("ZoStar", false);
    Show("ZoTask", false);
    Enable("playerTab", true);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnConstellationTabClick(int32_t, Ctl2D::CCtlEventSink* sender,
                                                    uint32_t) {
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        const std::string n = std::to_string(c);
        if (sender == nullptr ||
            (sender != C("ZoTabCheck" + n) && sender != C("ZoTabGrayCheck" + n))) {
            continue;
        }
        // Remembered for the trial, summon and star requests, which send this index and do not
        // look at the tabs again.
        m_constellationIndex = static_cast<uint8_t>(c);
        for (int32_t other = 0; other < CONSTELLATIONS; ++other) {
            Show("ZoTabWindow" + std::to_string(other), other == c);
            Show("Detail" + std::to_string(other), other == c);
        }
        Show("ZoStar", true);
        Enable("playerTab", false);
        Enable("WinPlayerInfo", false);
        return;
    }
}

// A hovered star's background glows; leaving it puts the background away again.
void CPlayerInformationDlg::OnStarHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        for (int32_t s = 0; s < STAR_COUNTS[c]; ++s) {
            // Constellation and star number are joined as text: 2 and 5 give "25", which names
            // both Star25 and its background StarBG25.
            const std::string n = std::to_string(c) + std::to_string(s);
            if (sender == nullptr || sender != C("Star" + n)) {
                continue;
            }
            Ctl2D::CEftAlphaBlend* const fade = GetStarEffect(c, s, 0);
            Ctl2D::CEftAlphaBlend* const glow = GetStarEffect(c, s, 1);
            if (fade == nullptr || glow == nullptr) {
                return;
            }
            // Both effects are stopped before either restarts, so entering and leaving in quick
            // succession cannot leave two running. Leaving restarts neither and only hides the
            // background.
            fade->Stop();
            glow->Stop();
            if (leaving == 0) {
                glow->Restart();
            }
            Show("StarBG" + n, leaving == 0);
            return;
        }
    }
}

// Works out which star was clicked from its control name, remembers it and asks before lighting
// it. A sender that matches no star changes nothing.
void CPlayerInformationDlg::OnStarClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t c = 0; c < CONSTELLATIONS; ++c) {
        for (int32_t s = 0; s < STAR_COUNTS[c]; ++s) {
            if (sender == nullptr || sender != C("Star" + std::to_string(c) + std::to_string(s))) {
                continue;
            }
            m_constellationIndex = static_cast<uint8_t>(c);
            m_star               = static_cast<uint8_t>(s);
            // The price is an equal share of STAR_ELVES, rounded down by the integer division: a
            // total of 100 over 7 stars would cost 14 each. It appears in the question only; the
            // request names just the constellation and the star.
            const std::string text = FormatNumber("你确定要点亮这颗星星吗？需要消耗%d星座精灵。",
                                                  STAR_ELVES / STAR_COUNTS[c]);
            CMsg request(MSG_STAR_LIGHT);
            MsgWriteByte(request, m_constellationIndex);
            MsgWriteByte(request, m_star);
            Ask(text, request);
            return;
        }
    }
}
