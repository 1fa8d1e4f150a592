// The scout dialog, its table and the readers of its replies. Every reply is read whole before
// anything changes; a short one is logged and changes nothing. Spending M coins goes through
// the security password; the report that falls due goes plainly, as the free form it is.

#include "dialog/agency/DetectorDlg.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/agency/SpeedUpPanel.h"
#include "dialog/agency/StarAvatarShow.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// Runs the scout dialog from the first report request to signing a star and upgrading the office.
// Clicks mostly just send a request. The reply is read into a plain struct, checked for its
// result, and only then changes the candidates, coins, level or countdowns, after which the
// controls are redrawn. The dialog shares the company record and two countdown groups with the
// rest of the agency: the upgrade group outlives the dialog, the report group does not. The table
// must be loaded before the upgrade button is refreshed, because the button's state is worked out
// from its rows.
constexpr const char* DETECTOR_LAYOUT       = "VevivStarDialog\\DetectorDlg\\DetectorDlg.xml";
constexpr const char* DETECTOR_TABLE        = "DetectorInfo.txt";
constexpr int32_t     DETECTOR_FACILITY     = 0;  // the scout office's facility kind
constexpr int32_t     DETECTOR_TECH         = 3;  // the technology group that speeds the upgrade
constexpr int32_t     DETECTOR_DAYS         = 7;  // a signed star's clothes
// The bust's camera is raised a little: the sample figures' heads sit higher than the framing
// expects.
constexpr float       DETECTOR_BUST_LIFT    = 40.0f;
// The order matters twice: it is the order in which the codes arrive in a reply, and the position
// here is the item kind a signed star's clothes are stored under, so kind 3 takes worn slot 5.
constexpr size_t      DETECTOR_WORN_SLOTS[] = {1, 2, 3, 5};

// A failed read can look like a real 0, so callers must ask the message whether it went bad. The
// cast lets a negative result such as -1 come through the unsigned read.
int32_t DetectorReadInt(CMsg& msg) {
    uint32_t value = 0;
    MsgReadDword(msg, value);
    return static_cast<int32_t>(value);
}

float DetectorReadFloat(CMsg& msg) {
    float value = 0;
    msg.ReadData(&value, sizeof value);
    return value;
}

// A reply's result, then what that result carries (`rest` reads it); false (logged) when cut
// short anywhere.
template <class ReadRest>
bool DetectorReadReply(CMsg& msg, const char* what, int32_t& result, ReadRest&& rest) {
    result = DetectorReadInt(msg);
    // Without this check a result that could not be read might pass for 0, which means success,
    // and the rest would be read for nothing.
    if (!msg.IsBad()) {
        rest(result);
    }
    // Asks again after `rest` has run, so the readers inside it may drop their own return values;
    // a failure anywhere in the reply is caught here.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s: cut short; ignored", what);
        return false;
    }
    return true;
}

// Stops at the first candidate that is cut short, leaving the later ones as they were. The report
// readers ignore the return value, since DetectorReadReply checks the message itself.
bool DetectorReadFour(CMsg& msg, std::array<CVevivStarInfo, 4>& out) {
    for (CVevivStarInfo& candidate : out) {
        if (!ReadScoutCandidate(msg, candidate)) {
            return false;
        }
    }
    return true;
}

// A control missing from the layout is passed over in silence. The action is kept by the control's
// command event and usually holds the dialog's `this`, so the control must not fire once the
// dialog is gone.
void DetectorBind(const std::string& name, std::function<void()> action) {
    if (Ctl2D::CCtlEventSink* const control = layerctl::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [action = std::move(action)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    action();
                }
            }));
    }
}

std::string DetectorOneDecimal(float value) {
    char text[32] = {};
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

void DetectorBox(const char* utf8) {
    ShowAgencyNotice(Gbk(utf8));
}

// Null both before the agency data exists and while there is no current company; callers must test
// it. The pointer leads to the live record, so a write through it changes the company everywhere.
CStarCompanyInfo* DetectorCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

// The nickname under which signed stars are stored and looked up; empty while there is no local
// player record.
std::string DetectorOwner() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

// Falls back to a plain label when "CurLv" is not a number control in the layout.
void DetectorSetLevel(int32_t level) {
    if (auto* const number = layerctl::Find<Ctl2D::CCtlNumLabel>("CurLv")) {
        number->SetSignedNumber(level);
    } else {
        layerctl::SetLabelText("CurLv", std::to_string(level));
    }
}

}  // namespace

// --- rules and readers ------------------------------------------------------------------------

std::vector<CDetectorRow> ParseDetectorInfo(std::string_view text) {
    std::vector<CDetectorRow> rows;
    size_t                    start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a line break; taking the end of the text puts `start` past the
        // end, which ends the loop.
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Copied into a string because sscanf needs a terminated text, which a piece of a
        // string_view is not.
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        // Counting \r as blank keeps empty lines of a CRLF file from being logged as broken.
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        CDetectorRow row{};
        // The comma before the fifth number is required: "2 500 3600 7200,1" gives five values,
        // while "2 500 3600 7200 1" stops at four and is skipped. Text after the fifth number is
        // ignored.
        if (std::sscanf(line.c_str(), "%d %d %d %d,%d", &row[0], &row[1], &row[2], &row[3],
                        &row[4]) != 5) {
            MRV_LOG_WARNING("%s: a line without five numbers (\"%%d %%d %%d %%d,%%d\") skipped",
                            DETECTOR_TABLE);
            continue;
        }
        // A row's position is its level, so the order of the lines in the table carries meaning.
        rows.push_back(row);
    }
    return rows;
}

CScoutUpgradeRule ScoutUpgradeRule(int32_t scoutLevel, int32_t companyLevel,
                                   const std::vector<CDetectorRow>& rows) {
    // Five rows allow upgrades from levels 0 to 4, and level 5 is the top. An empty table
    // therefore reports the top level at once, which is how a missing file blocks upgrades.
    if (scoutLevel < 0 || static_cast<size_t>(scoutLevel) >= rows.size()) {
        return {false, "已经达到最高等级！"};
    }
    const int32_t needed = rows[static_cast<size_t>(scoutLevel)][0];
    // Only the low byte of the table's number is compared: 261 (0x105) asks for company level 5.
    if (companyLevel >= static_cast<int32_t>(static_cast<uint8_t>(needed))) {
        return {true, ""};
    }
    return {false, "当经济公司达到Lv" + std::to_string(needed) + "时方可升级！"};
}

// The technology divides the time rather than being subtracted from it. With base 3600, technology
// 20 and a reply after 10 seconds: 3600 * 100 / 120 = 3000, less 10 / 2 = 5, gives 2995. A
// technology of 100 halves the time.
uint32_t ScoutUpgradeSeconds(int32_t baseSeconds, int32_t techValue, uint32_t replySeconds) {
    // 64 bits, because base * 100 would overflow an int32_t from 21,474,837 seconds up.
    const int64_t base    = std::max<int64_t>(baseSeconds, 0);
    // The floor of 1 prevents a division by zero at a technology value of -100 and a negative time
    // below that.
    const int64_t percent = std::max<int64_t>(static_cast<int64_t>(techValue) + 100, 1);
    const int64_t full    = base * 100 / percent;
    // A reply after 2 seconds takes nothing off; one after 3 takes 3 / 2 = 1.
    const int64_t taken   = replySeconds > 2 ? replySeconds / 2 : 0;
    return static_cast<uint32_t>(std::max<int64_t>(full - taken, 0));
}

// Each skill is followed by its own growth, so growth 0, 1 and 2 belong to singing, acting and
// dance. The read order is the message format and must not be rearranged. On false, `out` may be
// partly filled and must not be used.
bool ReadScoutCandidate(CMsg& msg, CVevivStarInfo& out) {
    out                                   = {};
    char name[CVevivStarInfo::NAME_BYTES] = {};
    msg >> name;  // cut on a whole character
    out.name      = name;
    out.gender    = DetectorReadInt(msg);
    out.singing   = DetectorReadFloat(msg);
    out.growth[0] = DetectorReadFloat(msg);
    out.acting    = DetectorReadFloat(msg);
    out.growth[1] = DetectorReadFloat(msg);
    out.dance     = DetectorReadFloat(msg);
    out.growth[2] = DetectorReadFloat(msg);
    for (const size_t slot : DETECTOR_WORN_SLOTS) {
        out.worn[slot] = DetectorReadInt(msg);
    }
    return !msg.IsBad();
}

bool ReadScoutReport(CMsg& msg, CScoutReportReply& out) {
    out = {};
    // The value and the seconds come before the candidates. With any other result nothing more is
    // read and the fields keep their defaults.
    return DetectorReadReply(msg, "scout report (63008)", out.result, [&](int32_t result) {
        if (result == 0) {
            out.value   = DetectorReadInt(msg);
            out.seconds = static_cast<uint32_t>(DetectorReadInt(msg));
            DetectorReadFour(msg, out.candidates);
        }
    });
}

bool ReadNewScoutReport(CMsg& msg, CScoutReportReply& out) {
    out = {};
    // A successful reply carries no seconds, so OnNewReportAck takes the next interval from the
    // table; only result 2 brings a time.
    return DetectorReadReply(msg, "new scout report (63012)", out.result, [&](int32_t result) {
        if (result == 0) {
            DetectorReadFour(msg, out.candidates);
        } else if (result == 2) {
            out.seconds = static_cast<uint32_t>(DetectorReadInt(msg));
        }
    });
}

bool ReadSignStar(CMsg& msg, CSignStarReply& out) {
    out = {};
    // The star has the same layout as a candidate, followed by the id it receives on signing.
    return DetectorReadReply(msg, "star signing (63010)", out.result, [&](int32_t result) {
        if (result == 0) {
            ReadScoutCandidate(msg, out.star);
            out.star.id = DetectorReadInt(msg);
        }
    });
}

// --- the dialog --------------------------------------------------------------------------------

CDetectorDlg::CDetectorDlg() = default;

CDetectorDlg::~CDetectorDlg() {
    m_rows.clear();
    // The next report's countdown lives with the dialog: the next 63007 fetches it again.
    if (g_pCountdownMgr != nullptr) {
        // The group's listener calls into this dialog, so the group has to go before the dialog
        // does. GROUP_UPGRADE is left alone on purpose: Create reads its remaining time when the
        // dialog is opened again.
        g_pCountdownMgr->RemoveGroup(GROUP_REPORT, CCountdownMgr::Removal::Always);
    }
    CloseOwnAgencyBox(m_box);
    m_speedUp.reset();
    m_candidates.clear();
    // Nothing is closed when the UI host is already gone or the dialog was never created.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Null for a slot without a candidate, as before the first report. The pointer is only good until
// FillCandidates next replaces the candidates.
const CVevivStarInfo* CDetectorDlg::GetCandidate(int32_t slot) const {
    const auto it = m_candidates.find(slot);
    return it != m_candidates.end() ? it->second.get() : nullptr;
}

void CDetectorDlg::LoadDetectorInfo() {
    m_rows.clear();
    // The pack chosen here stays current until it is reset, so ResetCurrentPack has to be reached
    // on both the found and the missing path.
    SetCurrentPack("Datas.bin");
    CPackFile file;
    if (file.Open(DETECTOR_TABLE)) {
        std::string text(file.GetSize(), '\0');
        // Trimmed to what was really read, so a short read leaves no zero bytes for the parser.
        text.resize(file.Read(text.data(), static_cast<uint32_t>(text.size())));
        m_rows = ParseDetectorInfo(text);
    } else {
        MRV_LOG_WARNING("%s is missing: the scouts cannot be upgraded", DETECTOR_TABLE);
    }
    file.Close();
    ResetCurrentPack();
}

void CDetectorDlg::Create() {
    LoadDetectorInfo();
    SetCurrentPack("Datas\\UI.bin");
    const bool loaded = LoadFeatureDialog(*this, DETECTOR_LAYOUT);
    ResetCurrentPack();
    // Without a layout there is nothing to bind, so no countdown is opened and no report is
    // requested.
    if (!loaded) {
        return;
    }
    BindDialogClose(*this, "Close");
    DetectorBind("Update", [this] { OnUpdateClick(); });
    DetectorBind("Submit", [this] { OnSubmitClick(); });
    for (int32_t slot = 0; slot < SLOTS; ++slot) {
        // The %d in each name is the slot, 0 to 3: slot 2 has "GeYi_2", "Buy_2" and so on.
        const std::pair<const char*, const char*> tips[] = {
            {"GeYi_%d", "影响唱片的成本与销售价格"},
            {"YanJi_%d", "影响电影的成本与销售价格"},
            {"WuDao_%d", "影响杂志的成本与销售价格"},
            {"ChengZhang_%d", "每次升级艺人所增加的属性总和"}};
        for (const auto& [pattern, tip] : tips) {
            if (Ctl2D::CCtlEventSink* const label =
                    layerctl::Find(layerctl::Named(pattern, slot))) {
                label->SetTipText(Gbk(tip));
            }
        }
        for (const char* pattern :
             {"StarName_%d", "GeYi_%d", "YanJi_%d", "WuDao_%d", "ChengZhang_%d"}) {
            if (auto* const label =
                    layerctl::Find<Ctl2D::CCtlLabel>(layerctl::Named(pattern, slot))) {
                label->SetFontWeight(1);  // the window's plain weight
            }
        }
        // The slot is captured by value, because the loop variable is gone by the time the button
        // is clicked.
        DetectorBind(layerctl::Named("Buy_%d", slot), [this, slot] { OnBuyClick(slot); });
    }
    m_speedUp = std::make_unique<CSpeedUpPanel>("SP", "WinDetectorDlg");
    m_speedUp->CreateSpeedUpPanel();
    DetectorBind("SpeedUp", [this] { OnSpeedUpOpen(); });
    m_speedUp->AddSpeedUpListener(
        NewDelegateFn<int32_t>([this](int32_t row) { OnSpeedUpChosen(row); }));
    layerctl::Show("SP", false);
    // An upgrade begun while the dialog was open earlier may still be counting; the remaining time
    // decides between the countdown and the button.
    const bool upgrading =
        g_pCountdownMgr != nullptr && g_pCountdownMgr->GetDefaultTimerSeconds(GROUP_UPGRADE) > 0;
    ShowUpgrading(upgrading);
    if (g_pCountdownMgr != nullptr) {
        // The group is opened before the listener is added to it. It has no time yet; the answer
        // to the request below sets it.
        g_pCountdownMgr->OpenGroup(GROUP_REPORT);
        g_pCountdownMgr->AddListener(
            GROUP_REPORT,
            NewDelegateFn<const CCountdownKey&>([this](const CCountdownKey&) { OnReportDue(); }));
    }
    RefreshUpgradeButton();
    // Sent last, when the controls and the countdown group that the reply fills are in place.
    GameSend(CMsg(MSG_AGENCY_SCOUT_REPORT_REQUEST), 0);
}

// Polls the countdowns and rewrites the labels on each call; it changes no state. The upgrade's
// time is written only while its "Limit" part is showing.
void CDetectorDlg::Update() {
    if (g_pCountdownMgr == nullptr) {
        return;
    }
    layerctl::SetLabelText("NextTime",
                           FormatCountdown(g_pCountdownMgr->GetDefaultTimerSeconds(GROUP_REPORT)));
    if (layerctl::IsVisible("Limit") && g_pCountdownMgr->HasGroup(GROUP_UPGRADE)) {
        layerctl::SetLabelText(
            "Time", FormatCountdown(g_pCountdownMgr->GetDefaultTimerSeconds(GROUP_UPGRADE)));
    }
    if (m_speedUp != nullptr && m_speedUp->IsShown()) {
        uint32_t seconds = g_pCountdownMgr->GetDefaultTimerSeconds(GROUP_UPGRADE);
        m_speedUp->UpdateSpeedUpPanel(&seconds);
    }
}

// The handlers dereference the message without a check of their own, so null has to stop here.
void CDetectorDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_AGENCY_SCOUT_REPORT:
            OnScoutReportAck(msg);
            break;
        case MSG_AGENCY_SIGN_STAR_RESULT:
            OnSignStarAck(msg);
            break;
        case MSG_AGENCY_NEW_REPORT_RESULT:
            OnNewReportAck(msg);
            break;
        case MSG_AGENCY_UPGRADE_RESULT:
            OnScoutUpgradeAck(msg);
            break;
        case MSG_AGENCY_UPGRADE_SPEEDUP_RESULT:
            OnScoutSpeedUpAck(msg);
            break;
        case NOTICE_FACILITY:
            OnUpgradeDoneNotice(msg);
            break;
        default:
            break;
    }
}

// "Limit" and "Update" share one state: exactly one is shown, so an upgrade cannot be started from
// the button while another is counting.
void CDetectorDlg::ShowUpgrading(bool upgrading) {
    layerctl::Show("Limit", upgrading);
    layerctl::Show("Update", !upgrading);
}

// Without a company both levels count as 0. "UpdateTip" is enabled exactly when "Update" is not,
// so the reason can still be read while the button is off.
void CDetectorDlg::RefreshUpgradeButton() {
    const CStarCompanyInfo* const company = DetectorCompany();
    const CScoutUpgradeRule       rule =
        ScoutUpgradeRule(company != nullptr ? company->scoutLevel : 0,
                         company != nullptr ? company->level : 0, m_rows);
    if (!rule.available) {
        if (Ctl2D::CCtlEventSink* const tip = layerctl::Find("UpdateTip")) {
            tip->SetTipText(Gbk(rule.tip));
        }
    }
    layerctl::Enable("Update", rule.available);
    layerctl::Enable("UpdateTip", !rule.available);
}

// Redraws from m_candidates and the company record alone, without asking the server, so it can be
// called after any change to either.
void CDetectorDlg::RefreshCandidates() {
    const CStarCompanyInfo* const company = DetectorCompany();
    if (company != nullptr) {
        DetectorSetLevel(company->scoutLevel);
    }
    const std::string owner = DetectorOwner();
    for (const auto& [slot, candidate] : m_candidates) {
        if (auto* const show =
                layerctl::Find<Ctl2D::CCtlAvtShow>(layerctl::Named("Show_%d", slot))) {
            // The figure takes the candidate's own gender, as its clothes and size do.
            if (BuildStarAvatarShow(*show, *candidate)) {
                // Placed only after the figure has been built; a failed build leaves the control's
                // view as it was.
                show->SetModelOffset(0.0f, -190.0f, 0.0f);
                show->rootScale  = 9.0f;
                show->viewOffset = {0, DETECTOR_BUST_LIFT, 0};  // the hair inside the card
            }
        }
        if (auto* const name =
                layerctl::Find<Ctl2D::CCtlLabel>(layerctl::Named("StarName_%d", slot))) {
            name->SetText(candidate->name);
            name->SetTextColour(CVevivStarData::GetStarNameColor(*candidate));
        }
        layerctl::SetLabelText(layerctl::Named("GeYi_%d", slot),
                               DetectorOneDecimal(candidate->singing));
        layerctl::SetLabelText(layerctl::Named("YanJi_%d", slot),
                               DetectorOneDecimal(candidate->acting));
        layerctl::SetLabelText(layerctl::Named("WuDao_%d", slot),
                               DetectorOneDecimal(candidate->dance));
        // The card shows one total for the three growths: 1.2, 0.8 and 1.5 appear as 3.5.
        layerctl::SetLabelText(
            layerctl::Named("ChengZhang_%d", slot),
            DetectorOneDecimal(candidate->growth[2] + candidate->growth[1] + candidate->growth[0]));
        // A star counts as signed when this owner already has one of that name. This turns off the
        // Buy button after signing, and needs the star to be added before the refresh.
        const bool signedAlready =
            g_pVevivStarData != nullptr && g_pVevivStarData->FindStar(owner, candidate->name);
        layerctl::Enable(layerctl::Named("Buy_%d", slot), !signedAlready);
    }
}

// Replaces the whole set with copies, so the reply may go away afterwards. Pointers from
// GetCandidate are invalid from here on.
void CDetectorDlg::FillCandidates(const std::array<CVevivStarInfo, 4>& candidates) {
    m_candidates.clear();
    for (int32_t slot = 0; slot < SLOTS; ++slot) {
        m_candidates[slot] =
            std::make_unique<CVevivStarInfo>(candidates[static_cast<size_t>(slot)]);
    }
}

void CDetectorDlg::OnScoutReportAck(CMsg* msg) {
    CScoutReportReply reply;
    if (!ReadScoutReport(*msg, reply)) {
        return;
    }
    // Each failure returns before the candidates are touched, so the cards already on screen stay.
    // Lack of coins is -1 here but 1 in the other replies.
    switch (reply.result) {
        case 0:
            break;
        case -1:
            DetectorBox("M币不足！");
            return;
        case 1:
            DetectorBox("明星已满");
            return;
        default:
            DetectorBox("未知错误");
            return;
    }
    FillCandidates(reply.candidates);
    m_reportValue   = reply.value;
    m_reportSeconds = reply.seconds;
    if (g_pCountdownMgr != nullptr) {
        g_pCountdownMgr->SyncAndSetDefaultTimer(GROUP_REPORT, static_cast<int32_t>(reply.seconds));
    }
    RefreshCandidates();
}

// Only the name is sent; the full star comes back in the reply. A click before a report has
// arrived finds no candidate and does nothing.
void CDetectorDlg::OnBuyClick(int32_t slot) {
    const CVevivStarInfo* const candidate = GetCandidate(slot);
    if (candidate == nullptr) {
        return;
    }
    CMsg msg(MSG_AGENCY_SIGN_STAR);
    msg << candidate->name;
    GameSend(msg, 1);
}

void CDetectorDlg::OnSignStarAck(CMsg* msg) {
    CSignStarReply reply;
    if (!ReadSignStar(*msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            break;
        case 1:
            DetectorBox("M币不足！");
            return;
        case 2:
            DetectorBox("明星到达上限");
            return;
        default:
            DetectorBox("未知错误");
            return;
    }
    if (g_pVevivStarData == nullptr) {
        return;
    }
    auto star   = std::make_unique<CVevivStarInfo>(reply.star);
    // The reply carries no level, experience or state, so a new star's starting values are set
    // here.
    star->level = 1;
    star->exp   = 0;
    star->state = 0;
    for (int32_t kind = 0; kind < 4; ++kind) {
        // Turns the kind into the worn slot whose code the reply filled: kinds 0, 1, 2 and 3 read
        // slots 1, 2, 3 and 5.
        const int32_t code = star->worn[DETECTOR_WORN_SLOTS[kind]];
        CVevivStarData::UpdateStarItem(*star, kind, code, 1, DETECTOR_DAYS);
    }
    // Copied first, because `star` is empty once it has been moved into AddStar and the notice
    // still needs the name.
    const std::string name = star->name;
    g_pVevivStarData->AddStar(DetectorOwner(), std::move(star));
    RefreshCandidates();
    ShowAgencyNotice(Gbk("恭喜你，成功签约艺人：") + name);
    if (CPlayerInfo* const local = LocalPlayerRecord();
        local != nullptr && local->mMoney >= REPORT_PRICE) {
        local->mMoney -= REPORT_PRICE;
    }
}

void CDetectorDlg::OnSubmitClick() {
    // The same message asks for a bought report and a due one; the number it carries tells them
    // apart, 1 here and 0 in OnReportDue. The answer captures nothing, so it does not depend on
    // the dialog. m_box lets the destructor close a question still open.
    m_box = AskAgencyQuestion(
        *this, Gbk("需要花费200M币，可立即查看新一轮星探的汇报情况，确定？取消？"), [] {
            CMsg          msg(MSG_AGENCY_NEW_REPORT);
            const int32_t paid = 1;
            msg.WriteData(&paid, sizeof paid);
            CSecurityPassword::GetInstance().Send(msg, 1);  // spends M coins
        });
}

// Called by the report group's listener. If the server finds it too early it answers with result
// 2, which sets the countdown again, and this runs once more at its end.
void CDetectorDlg::OnReportDue() {
    CMsg          msg(MSG_AGENCY_NEW_REPORT);
    const int32_t due = 0;
    msg.WriteData(&due, sizeof due);
    CSecurityPassword::SendFreeForm(msg, 1);
}

void CDetectorDlg::OnNewReportAck(CMsg* msg) {
    CScoutReportReply reply;
    if (!ReadNewScoutReport(*msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            break;
        case 1:
            DetectorBox("M币不足！");
            return;
        case 2:  // not due yet: the server says when
            if (g_pCountdownMgr != nullptr) {
                g_pCountdownMgr->SyncAndSetDefaultTimer(GROUP_REPORT,
                                                        static_cast<int32_t>(reply.seconds));
            }
            return;
        default:
            DetectorBox("未知错误");
            return;
    }
    FillCandidates(reply.candidates);
    if (g_pCountdownMgr != nullptr) {
        // Removed before the level is checked, so the old countdown does not go on when no
        // interval can be found.
        g_pCountdownMgr->RemoveDefaultTimer(GROUP_REPORT);
        const CStarCompanyInfo* const company = DetectorCompany();
        const int32_t                 level   = company != nullptr ? company->scoutLevel : 0;
        // The interval for a level stands in the row of the step that leads to it: level 2 reads
        // m_rows[1][3]. The top level, equal to the row count, is therefore valid here though it
        // has no upgrade row, while level 0 has no interval.
        if (level >= 1 && static_cast<size_t>(level) <= m_rows.size()) {
            g_pCountdownMgr->SyncAndSetDefaultTimer(GROUP_REPORT,
                                                    m_rows[static_cast<size_t>(level - 1)][3]);
        } else {
            MRV_LOG_WARNING("scout office level %d names no report interval; no report timer set",
                            level);
        }
    }
    RefreshCandidates();
}

void CDetectorDlg::OnUpdateClick() {
    const CStarCompanyInfo* const company = DetectorCompany();
    if (company == nullptr) {
        return;
    }
    const int32_t level = company->scoutLevel;
    // Checked again at the click, because the company may have changed since the button was
    // refreshed. A yes also guarantees that `level` is a valid row index for the cost below.
    if (!ScoutUpgradeRule(level, company->level, m_rows).available) {
        return;
    }
    const int32_t cost = m_rows[static_cast<size_t>(level)][1];
    m_box              = AskAgencyQuestion(
                     *this, Gbk("需要花费") + std::to_string(cost) + Gbk("星币升级星探，是否升级？"), [] {
            CMsg          msg(MSG_AGENCY_UPGRADE);
            const int32_t kind = DETECTOR_FACILITY;
            msg.WriteData(&kind, sizeof kind);
            GameSend(msg, 0);
            if (g_pCountdownMgr != nullptr) {
                g_pCountdownMgr->SyncGroup(GROUP_UPGRADE);  // the reply measures its time from here
            }
        });
}

void CDetectorDlg::OnScoutUpgradeAck(CMsg* msg) {
    int32_t result = 0;
    int32_t cost   = 0;
    // The lambda runs before DetectorReadReply returns, so it may write to the local `cost` by
    // reference.
    if (!DetectorReadReply(*msg, "scout upgrade (63063)", result, [&](int32_t read) {
            if (read == 0) {
                cost = DetectorReadInt(*msg);
            }
        })) {
        return;
    }
    switch (result) {
        case 0:
            break;
        case 1:
            DetectorBox("星币不足！");
            return;
        case 2:
            DetectorBox("经济公司等级不够！");
            return;
        case 3:
            DetectorBox("升级尚未完成，请稍后");
            return;
        default:
            return;
    }
    CStarCompanyInfo* const company = DetectorCompany();
    if (company == nullptr) {
        return;
    }
    // Tested before the coins are taken, so a level without a row leaves the company unchanged.
    const int32_t level = company->scoutLevel;
    if (level < 0 || static_cast<size_t>(level) >= m_rows.size()) {
        MRV_LOG_WARNING("scout upgrade (63063) past the table's %zu levels; no countdown",
                        m_rows.size());
        return;
    }
    // The server's cost is charged, not the table's, which only fed the question. The level is not
    // raised yet; that waits for the end of the upgrade.
    company->starCoins -= cost;
    // Counted from the SyncGroup call made when the upgrade was requested. DetectorCompany
    // returning a company also proves that g_pVevivStarCompany is not null for the next call.
    const uint32_t elapsed =
        g_pCountdownMgr != nullptr ? g_pCountdownMgr->GetSecondsSinceSync(GROUP_UPGRADE) : 0;
    const int32_t  tech = g_pVevivStarCompany->GetTechEffectValue(DETECTOR_TECH, 0);
    const uint32_t seconds =
        ScoutUpgradeSeconds(m_rows[static_cast<size_t>(level)][2], tech, elapsed);
    if (g_pCountdownMgr != nullptr) {
        // The timer takes a signed number, so larger values are capped instead of turning
        // negative.
        g_pCountdownMgr->SyncAndSetDefaultTimer(
            GROUP_UPGRADE,
            static_cast<int32_t>(std::min<uint32_t>(seconds, std::numeric_limits<int32_t>::max())));
    }
    ShowUpgrading(true);
}

void CDetectorDlg::OnSpeedUpOpen() {
    if (m_speedUp != nullptr) {
        m_speedUp->Open();
    }
}

void CDetectorDlg::OnSpeedUpChosen(int32_t row) {
    // With no upgrade counting there is nothing to shorten, so no coins are offered.
    if (g_pCountdownMgr == nullptr || g_pCountdownMgr->GetDefaultTimerSeconds(GROUP_UPGRADE) == 0) {
        return;
    }
    CMsg          msg(MSG_AGENCY_UPGRADE_SPEEDUP);
    // The panel counts rows from 0, the message from 1: the first row is sent as 1.
    const int32_t values[2] = {DETECTOR_FACILITY, row + 1};
    msg.WriteData(values, sizeof values);
    CSecurityPassword::GetInstance().Send(msg, 0);  // spends M coins
}

void CDetectorDlg::OnScoutSpeedUpAck(CMsg* msg) {
    int32_t result  = 0;
    int32_t money   = 0;
    int32_t seconds = 0;
    if (!DetectorReadReply(*msg, "scout speed-up (63069)", result, [&](int32_t read) {
            if (read == 0) {
                money   = DetectorReadInt(*msg);
                seconds = DetectorReadInt(*msg);
            }
        })) {
        return;
    }
    switch (result) {
        case 0:
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                // The reply carries the new balance, so it is assigned rather than subtracted
                // from.
                local->mMoney = money;
            }
            // Time left restarts the countdown at the server's figure; 0 means the upgrade is
            // complete.
            if (seconds != 0) {
                if (g_pCountdownMgr != nullptr) {
                    g_pCountdownMgr->SyncAndSetDefaultTimer(GROUP_UPGRADE, seconds);
                }
                return;
            }
            FinishUpgrade();
            return;
        case 1:
            DetectorBox("升级已完成");
            FinishUpgrade();
            return;
        case 2:
            DetectorBox("M币不足！");
            return;
        default:
            return;
    }
}

// The countdown is stopped even when there is no company. The level must be raised before the
// button is refreshed, since the next step's requirement depends on it.
void CDetectorDlg::FinishUpgrade() {
    if (g_pCountdownMgr != nullptr) {
        g_pCountdownMgr->RemoveDefaultTimer(GROUP_UPGRADE);
    }
    CStarCompanyInfo* const company = DetectorCompany();
    if (company == nullptr) {
        return;
    }
    ++company->scoutLevel;
    DetectorSetLevel(company->scoutLevel);
    RefreshUpgradeButton();
    ShowUpgrading(false);
}

void CDetectorDlg::OnUpgradeDoneNotice(CMsg* msg) {
    const int32_t kind = DetectorReadInt(*msg);
    // The bad check matters because a failed read may leave 0, which is also the scout office's
    // kind.
    if (msg->IsBad() || kind != DETECTOR_FACILITY) {
        return;
    }
    // Unlike FinishUpgrade this does not raise the level; it only shows what the company record
    // already holds.
    if (const CStarCompanyInfo* const company = DetectorCompany()) {
        DetectorSetLevel(company->scoutLevel);
    }
    RefreshUpgradeButton();
    ShowUpgrading(false);
}
