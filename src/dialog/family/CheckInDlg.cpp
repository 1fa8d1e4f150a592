#include "dialog/family/CheckInDlg.h"

#include "2DControl/CtlEffect.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/family/FamilyDialog_local.h"
#include "gamedata/CodeText.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/family/FamilyTimeText.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/LocalTime.h"
#include "sound/SoundMgr.h"

using namespace familydlg;

namespace {

constexpr const char* CHECKIN_LAYOUT       = "CheckInDlg\\CheckInDlg.xml";
constexpr uint32_t    CHECKIN_LABEL_COLOUR = 0xFF6146C5;
constexpr uint32_t    CHECKIN_SUPER_COLOUR = 0xFFFF7600;
constexpr int32_t     CHECKIN_SOUND_SEAL   = 253;
constexpr size_t      CHECKIN_NAME_BYTES   = 19;
constexpr size_t      CHECKIN_TIME_BYTES   = 15;
constexpr uint8_t     CHECKIN_MARK_SIGNED  = 255;
// A string of one byte, i32 level, a string of one byte.
constexpr size_t CHECKIN_ENTRY_MIN_BYTES = 1 + 4 + 1;

// Why the server refused a check-in; another refusal shows nothing.
constexpr CodeText CHECKIN_REFUSALS[] = {
    {-1, "数据库错误"},
    {-2, "你不是该家族成员"},
    {-3, "你已经签过到！"},
    {-4, "对不起，您刚加入家族，当天内不能签到"},
    {-5, "在线10分钟以上才可签到，请稍后再来吧~"},
};

Ctl2D::CCtlScrollBar* CheckInScroll() {
    return Find<Ctl2D::CCtlScrollBar>("scoll_inCheckInDlg");
}

void StartSealEffect(const char* name) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    Ctl2D::ICtlEffect* const effect = CDialogBase::UI()->FindEffect(name);
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const point = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        point->Restart();
    }
}

template <typename Fn>
void AtSealEffectEnd(const char* name, Fn handler) {
    auto* const effect = CDialogBase::UI() != nullptr
                             ? dynamic_cast<Ctl2D::CCtlEffect*>(CDialogBase::UI()->FindEffect(name))
                             : nullptr;
    if (effect != nullptr) {
        effect->m_onEnd.Add(
            NewDelegateFn<Ctl2D::ICtlEffect*>([handler](Ctl2D::ICtlEffect*) { handler(); }));
    }
}

}  // namespace

CCheckInDlg::CCheckInDlg() = default;

CCheckInDlg::~CCheckInDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnMessageBox();
        CloseOwnDialogLayout();
    }
}

uint32_t CCheckInDlg::Now() const {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0u;
}

void CCheckInDlg::Create() {
    if (!LoadFeatureDialog(*this, CHECKIN_LAYOUT)) {
        return;
    }
    // Its own window, found now: the wait box below brings one of the same name, which the
    // effects would take and which is gone once the list has come.
    SetRootWindow(Find<Ctl2D::CCtlWindow>(ROOT_WINDOW_NAME));
    // Escape leaves as "离开" does.
    SetCancelControl(Bind("BnLeaveCheckInDlg", [this] { Close(); }));
    Bind("BnCloseCheckInDlg", [this] { Close(); });
    Bind("BnSignIn", [this] { OnSignInClick(); });
    Bind("CBSignedIn", [this] { OnSignedTabClick(); });
    Bind("CBToSignIn", [this] { OnUnsignedTabClick(); });
    Check("CBSignedIn", true);
    Check("CBToSignIn", false);
    for (const char* name : {"LabelCurDate", "LabelPoplarity", "LabelScale"}) {
        SetLabelColour(name, CHECKIN_LABEL_COLOUR);
    }
    Show("allSigned", false);
    SetNumber("NumLabelScale", 0);
    Enable("FamMemberList", false);
    if (Ctl2D::CCtlScrollBar* const scroll = CheckInScroll()) {
        scroll->SetRange(0, 0);
        scroll->SetPosition(0);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnPageScroll(); }));
    }
    for (const char* name :
         {"LabelSeal4CheckIn", "LabelSeals", "LabelMarkingOfSeal", "LabelEffect_CI"}) {
        Show(name, false);
    }
    AtSealEffectEnd("TransFormSealMovingCome", [this] { OnSealArrived(); });
    AtSealEffectEnd("TransFormSealMovingGo", [this] { OnSealGone(); });
    const CPlayerInfo* const local = LocalPlayerRecord();
    SendInt(MSG_FAMILY_CHECKIN_LIST_REQUEST, local != nullptr ? local->familyId : -1, 1);
    Wait();
}

void CCheckInDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_FAMILY_DETAILS:
            OnFamilyInfo(*msg);
            break;
        case MSG_FAMILY_CHECKIN_LIST:
            OnCheckInList(*msg);
            break;
        case MSG_FAMILY_CHECKIN_ACK:
            OnCheckInResult(*msg);
            break;
        default:
            break;
    }
}

void CCheckInDlg::OnCheckInList(CMsg& msg) {
    const int32_t first = Read<int32_t>(msg);
    std::string   todayText;
    int32_t       n = first;
    if (first == CHECKIN_MARK_SIGNED) {
        todayText = ReadText(msg, CHECKIN_TIME_BYTES);
        Read<int32_t>(msg);
        n = Read<int32_t>(msg);
    }
    const uint8_t more = Read<uint8_t>(msg);
    if (!CountFits(msg, n, CHECKIN_ENTRY_MIN_BYTES, "the check-in list")) {
        return;
    }
    std::vector<CheckInEntry> part(static_cast<size_t>(n));
    for (CheckInEntry& e : part) {
        e.name  = ReadText(msg, CHECKIN_NAME_BYTES);
        e.level = Read<int32_t>(msg);
        e.text  = ReadText(msg, CHECKIN_TIME_BYTES);
        e.time  = FamilyTimeValue(e.text);
    }
    if (Short(msg, "the check-in list")) {
        return;
    }
    if (first == CHECKIN_MARK_SIGNED) {
        m_todayText = todayText;
        m_today     = FamilyDateValue(todayText);
    }
    // Each list starts over: the part after a whole list is the next list's first.
    if (first == CHECKIN_MARK_SIGNED || m_listWhole) {
        m_all.clear();
    }
    AddPart(m_all, part, "the check-in list");
    m_listWhole = more == 0;
    if (more != 0) {
        return;
    }
    SplitLists();
    m_tab = 1;
    if (Ctl2D::CCtlScrollBar* const scroll = CheckInScroll()) {
        scroll->SetPosition(0);
    }
    FillRankPage(1);
    UpdateLabels();
    CloseBox();
}

void CCheckInDlg::SplitLists() {
    m_signed.clear();
    m_unsigned.clear();
    const CPlayerInfo* const local = LocalPlayerRecord();
    for (const CheckInEntry& e : m_all) {
        if (!IsFamilySignedToday(e.time, m_today)) {
            m_unsigned.push_back(e);
            continue;
        }
        m_signed.push_back(e);
        if (local != nullptr && e.name == TextOf(local->nickname)) {
            Show("BnSignIn", false);
            Show("LabelMarkingOfSeal", true);
        }
    }
}

void CCheckInDlg::SetLevelCell(int32_t level, int32_t row, int32_t column) {
    Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("FamMemberList");
    if (rows == nullptr) {
        return;
    }
    const CPicFolderScope root("");  // the pictures are named from the picture root
    rows->SetCellAnimation(row, column, "CheckInDlg\\empty.an");
    if (level == -1) {
        rows->SetItemText(row, column, "???");
    } else if (level >= 191 && level <= 195) {
        rows->SetCellAnimation(row, column,
                               ("levelEmblem\\level_pic" + std::to_string(level) + ".an").c_str());
    } else if (level == 0xFFFF || level < 196) {
        rows->SetItemText(row, column, std::to_string(level).c_str());
    } else {
        rows->SetItemText(row, column, ("S" + std::to_string(level - 195)).c_str());
    }
}

void CCheckInDlg::FillRankPage(int32_t tab) {
    Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("FamMemberList");
    if (rows != nullptr) {
        rows->DeleteAllItems();
    }
    Check("CBSignedIn", tab == 1);
    Check("CBToSignIn", tab != 1);
    const std::vector<CheckInEntry>& list   = tab == 1 ? m_signed : m_unsigned;
    const auto                       count  = static_cast<int32_t>(list.size());
    Ctl2D::CCtlScrollBar* const      scroll = CheckInScroll();
    const int32_t last = count > 0 && count % ROWS == 0 ? count / ROWS - 1 : count / ROWS;
    if (scroll != nullptr) {
        const int32_t position = scroll->GetPosition();
        scroll->SetRange(0, last);
        if (position > last) {
            scroll->SetPosition(last);
        }
    }
    const int32_t page = scroll != nullptr ? scroll->GetPosition() : 0;
    for (int32_t i = 0; i < ROWS && rows != nullptr; ++i) {
        const int64_t at = int64_t{page} * ROWS + i;
        if (at < 0 || at >= count) {
            break;
        }
        const CheckInEntry& e   = list[static_cast<size_t>(at)];
        const int32_t       row = rows->AddItem(std::to_string(at + 1).c_str());
        SetLevelCell(e.level, row, 1);
        const bool super = e.level >= 196 && e.level != 0xFFFF;
        rows->SetItemText(row, 2, e.name.c_str(), 0, super ? CHECKIN_SUPER_COLOUR : 0);
        rows->SetItemText(row, 3, FamilyTimeDisplay(e.text, true).c_str());
    }
}

void CCheckInDlg::UpdateLabels() {
    SetLabelText("LabelScale", FamilySignedScale(m_signed.size(), m_all.size()));
    const int32_t percent = FamilySignedPercent(m_signed.size(), m_all.size());
    SetNumber("NumLabelScale", percent);
    const bool all = percent == 100;
    Show("NumLabelScale", !all);
    Show("percentSn", !all);
    Show("allSigned", all);
    SetLabelText("LabelCurDate", FamilyTimeDisplay(m_todayText, false));
    SetLabelText("LabelPoplarity",
                 std::to_string(g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.popularity : 0));
}

void CCheckInDlg::OnSignedTabClick() {
    m_tab = 1;
    if (Ctl2D::CCtlScrollBar* const scroll = CheckInScroll()) {
        scroll->SetPosition(0);
    }
    FillRankPage(1);
    UpdateLabels();
}

void CCheckInDlg::OnUnsignedTabClick() {
    m_tab = 0;
    if (Ctl2D::CCtlScrollBar* const scroll = CheckInScroll()) {
        scroll->SetPosition(0);
    }
    FillRankPage(0);
    UpdateLabels();
}

void CCheckInDlg::OnPageScroll() {
    FillRankPage(m_tab);
    UpdateLabels();
}

void CCheckInDlg::OnSignInClick() {
    Send(CMsg(MSG_FAMILY_CHECKIN), 1);
    Wait();
}

void CCheckInDlg::OnCheckInResult(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (Short(msg, "the check-in answer")) {
        return;
    }
    CloseBox();
    if (result != 0) {
        if (const char* const text = TextForCode(CHECKIN_REFUSALS, result)) {
            Box(1, text);
        }
        return;
    }
    const std::string today = ReadText(msg, CHECKIN_TIME_BYTES);
    if (Short(msg, "the check-in answer")) {
        return;
    }
    m_todayText = today;
    m_today     = FamilyDateValue(today);
    StartSealEffect("TransFormSealMovingCome");
    StartSealEffect("ScaleSealCome");
    StartSealEffect("AlphaBlendCome");
    Show("LabelSeal4CheckIn", true);
    m_sealPending = 1;
    m_sealStart   = Now();
    Show("BnSignIn", false);
    const CPlayerInfo* const local = LocalPlayerRecord();
    CMsg                     name(MSG_FAMILY_BY_NAME);
    name << (local != nullptr ? std::string(TextOf(local->familyName)) : std::string());
    Send(name, 1);
    SendInt(MSG_FAMILY_CHECKIN_LIST_REQUEST, local != nullptr ? local->familyId : -1, 1);
    Wait();
}

void CCheckInDlg::OnSealArrived() {
    Show("LabelSeal4CheckIn", false);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(CHECKIN_SOUND_SEAL, 1, 0);
    }
    Show("LabelMarkingOfSeal", true);
    Show("LabelSeals", true);
}

void CCheckInDlg::Update() {
    if (m_sealPending == 0 || Now() - m_sealStart <= SEAL_STAY_MS) {
        return;
    }
    Show("LabelSeals", false);
    Show("LabelSeal4CheckIn", true);
    StartSealEffect("ScaleSealLeave");
    StartSealEffect("TransFormSealMovingGo");
    Show("LabelEffect_CI", true);
    m_sealPending = 0;
}

void CCheckInDlg::OnSealGone() {
    Show("LabelSeal4CheckIn", false);
}

void CCheckInDlg::OnFamilyInfo(CMsg& msg) {
    std::optional<FamilyDetails> details = ReadFamilyDetails(msg);
    const CPlayerInfo* const     local   = LocalPlayerRecord();
    if (!details || details->result != 0 || local == nullptr ||
        details->family.id != local->familyId || g_pFamilyMgr == nullptr) {
        return;
    }
    FamilyInfo& current  = g_pFamilyMgr->m_current;
    FamilyInfo& fresh    = details->family;
    current.id           = fresh.id;
    current.name         = fresh.name;
    current.chief        = fresh.chief;
    current.emblem       = fresh.emblem;
    current.honour       = fresh.honour;
    current.popularity   = fresh.popularity;
    current.level        = fresh.level;
    current.headLimit    = fresh.headLimit;
    current.headCount    = fresh.headCount;
    current.bank         = fresh.bank;
    current.introduction = fresh.introduction;
    current.rank         = fresh.rank;
    current.open         = fresh.open;
}
