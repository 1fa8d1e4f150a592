/*
 * Runs the window from which a player sends loudspeaker lines as a timed series, and banners
 * through a server queue. A series is checked, priced and, if it costs money, confirmed and handed
 * to the password check; Update then sends the remaining lines at the chosen interval and
 * LowerCounters counts them off. m_sending, m_repeatCount and m_unechoed tie these steps together.
 * A banner moves through m_bannerStep, from the queue question to the server's result. OnMsg
 * supplies both pages with the balance, prices and counts.
 */
#include "dialog/notice/LoudSpeakerDlg.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

// The row number is also the pen number used with the chat manager: row 0 is "no pen" and rows 1
// to 4 are the slots ApplyLoudspeakerInfo fills.
constexpr const char* kPenRows[CHAT_PEN_COUNT] = {"不使用铅笔", "绿色铅笔", "红色铅笔", "紫色铅笔",
                                                  "炫彩铅笔"};
struct BannerRow {
    const char* text;
    int32_t     code;
    const char* description;
};
// The order is fixed by the server's data: row k is shown with the k-th price and count of the
// banner info, so rows can't be moved or inserted on their own.
constexpr BannerRow kBannerRows[CLoudSpeakerDlg::BANNERS] = {
    {"告白横幅", 100050, "让整个大区的朋友都看到你对她的真情告白。"},
    {"春节横幅", 100887, "让整个大区的朋友都能看到您真诚的新春祝福。"},
    {"情人节横幅", 100888, "特殊的日子为特别的他/她献上最浪漫的表白吧。"},
    {"圣诞横幅", 101041, "浪漫的圣诞想对他/她说些什么？让温馨的横幅替你告白吧。"},
};
// The same two numbers name the page in the message to the server and the kind byte of its answer,
// which decides how ReadLoudspeakerInfo reads the rest.
constexpr int32_t kKindSpeaker = 1;
constexpr int32_t kKindBanner  = 2;

Ctl2D::CCtlEventSink* SpeakerFind(const char* name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

// A missing control reads as empty text, so the checks for empty fields refuse it like a box left
// blank.
std::string SpeakerEditText(const char* name) {
    auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(SpeakerFind(name));
    return edit != nullptr ? edit->GetTextEngine()->GetText() : std::string();
}

void SetSpeakerEditText(const char* name, const std::string& text) {
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(SpeakerFind(name))) {
        edit->GetTextEngine()->SetText(text.c_str());
    }
}

void SetSpeakerLabel(const char* name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(SpeakerFind(name))) {
        label->SetText(gbk);
    }
}

void ShowSpeakerControl(const char* name, bool shown) {
    if (Ctl2D::CCtlEventSink* const control = SpeakerFind(name)) {
        control->Show(shown);
    }
}

bool IsSpeakerControlShown(const char* name) {
    const Ctl2D::CCtlEventSink* const control = SpeakerFind(name);
    return control != nullptr && control->IsShownFlag();
}

void ToggleSpeakerControl(const char* name) {
    ShowSpeakerControl(name, !IsSpeakerControlShown(name));
}

void MarkSpeakerButton(const char* name, bool marked) {
    if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(SpeakerFind(name))) {
        button->SetChecked(marked);
    }
}

// The decimal value of an edit box as typed; 0 for empty or no digits.
int32_t SpeakerEditNumber(const char* name) {
    // strtol stops at the first character that is no digit, so "12x" gives 12 and "-5" gives -5.
    // The clamp holds very long input at one million either way before the narrowing cast.
    const std::string text = SpeakerEditText(name);
    return static_cast<int32_t>(
        std::clamp(std::strtol(text.c_str(), nullptr, 10), -1000000L, 1000000L));
}

void SendSpeakerKind(int32_t kind) {
    CMsg msg(MSG_BANNER_OPENED);
    msg.WriteData(&kind, sizeof kind);
    GameSend(msg, 0);
}

// The handler stays with the control, and the constructor passes lambdas that hold a plain this
// without the life check Ask makes. They must therefore not fire once the dialog is destroyed.
void BindSpeakerClick(const char* name, std::function<void()> work) {
    if (Ctl2D::CCtlEventSink* const control = SpeakerFind(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [work = std::move(work)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
    }
}

void BindSpeakerRows(const char* name, std::function<void(int32_t)> work) {
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(SpeakerFind(name))) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [work = std::move(work)](Ctl2D::CCtlEventSink*, int32_t row) { work(row); }));
    }
}

std::string SpeakerNumber(int32_t value) {
    return std::to_string(value);
}

}  // namespace

// --- the readers
// ----------------------------------------------------------------------------------

std::optional<LoudspeakerInfo> ReadLoudspeakerInfo(CMsg& msg) {
    // The reads follow the order of the fields in the message. A non-zero result ends the reading
    // there, and an unknown kind comes back with just result and kind set; OnMsg ignores both.
    LoudspeakerInfo info;
    msg.ReadData(&info.result, 4);
    if (info.result == 0 && !msg.IsBad()) {
        MsgReadByte(msg, info.kind);
        if (info.kind == 1) {
            for (int32_t* field : {&info.money, &info.smallPrice, &info.smallOwned,
                                   &info.largePrice, &info.largeOwned}) {
                msg.ReadData(field, 4);
            }
            // The pens come as four pairs, price then count, while the banners below come as two
            // blocks of 16 bytes, all counts before all prices.
            for (size_t k = 0; k < 4; ++k) {
                msg.ReadData(&info.penPrices[k], 4);
                msg.ReadData(&info.penCounts[k], 4);
            }
        } else if (info.kind == 2) {
            msg.ReadData(&info.money, 4);
            msg.ReadData(info.bannerCounts.data(), 16);
            msg.ReadData(info.bannerPrices.data(), 16);
        }
    }
    // One test at the end covers the reads above, so a message that runs short gives nothing
    // instead of half-filled data.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the loudspeaker data (2154) is short; ignored");
        return std::nullopt;
    }
    return info;
}

std::optional<BannerQueueInfo> ReadBannerQueue(CMsg& msg) {
    BannerQueueInfo info;
    msg.ReadData(&info.result, 4);
    // The position is read just for result 0; with another result OnBannerQueueAck decides without
    // it.
    if (info.result == 0) {
        msg.ReadData(&info.position, 4);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the banner queue answer (2160) is short; ignored");
        return std::nullopt;
    }
    return info;
}

std::optional<int32_t> ReadBannerSent(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the banner result (2161) is short; ignored");
        return std::nullopt;
    }
    return result;
}

// --- construction -------------------------------------------------------------------------------

CLoudSpeakerDlg::CLoudSpeakerDlg() {
    SetEffectFlags(true, true, true);
    // Each new dialog starts with the small loudspeaker, matching the button marked further down,
    // whatever kind the last one left in the chat manager.
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->SetLoudspeakerKind(LoudspeakerKind::Small);
    }
    if (UI() == nullptr) {
        return;
    }
    // A layout that fails to load marks the dialog closed and leaves the constructor early, before
    // anything is bound or registered.
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadLayer4(LAYOUT);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the loudspeaker dialog has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    // Both buttons lead to OnSubmit, which toggles between sending and paused; Update shows one of
    // the two at a time.
    BindSpeakerClick("submit", [this] { OnSubmit(); });
    BindSpeakerClick("pause", [this] { OnSubmit(); });
    BindSpeakerClick("DrawDown", [] { ToggleSpeakerControl("PenColorList"); });
    BindSpeakerRows("PenColorList", [this](int32_t row) { OnPickPen(row); });
    BindSpeakerClick("littleSpeaker", [this] { OnChooseKind(false); });
    BindSpeakerClick("largeSpeaker", [this] { OnChooseKind(true); });
    BindSpeakerClick("Speaker", [this] { OnSpeakerTab(); });
    BindSpeakerClick("Banner", [this] { OnBannerTab(); });
    BindSpeakerRows("ChatFriendList", [this](int32_t row) { OnPickFriend(row); });
    BindSpeakerClick("BannerFriendList", [] { ToggleSpeakerControl("Friend"); });
    BindSpeakerClick("BannerDrawDown", [] { ToggleSpeakerControl("BannerList"); });
    BindSpeakerRows("BannerList", [this](int32_t row) { OnPickBanner(row); });
    BindSpeakerClick("cancel", [this] { OnClose(); });
    BindSpeakerClick("Close", [this] { OnClose(); });
    SetCancelControl(SpeakerFind("cancel"));

    for (const char* hidden : {"OptionBannerWindow", "PenColorList", "BannerList", "Friend"}) {
        ShowSpeakerControl(hidden, false);
    }
    for (const char* shown : {"ChatFriendList", "BannerFriendList"}) {
        ShowSpeakerControl(shown, true);
    }
    MarkSpeakerButton("Speaker", true);
    MarkSpeakerButton("littleSpeaker", true);
    MarkSpeakerButton("Banner", false);
    MarkSpeakerButton("largeSpeaker", false);
    if (Ctl2D::CCtlEventSink* const call = SpeakerFind("Call")) {
        call->Enable(false);
    }
    // Emptying the list first keeps list row k equal to table row k, which OnPickPen and
    // OnPickBanner rely on; rows left from the layout would shift them.
    if (auto* const pens = dynamic_cast<Ctl2D::CCtlListCtrl*>(SpeakerFind("PenColorList"))) {
        pens->DeleteAllItems();
        for (const char* row : kPenRows) {
            pens->AddItem(Gbk(row).c_str());
        }
    }
    if (auto* const banners = dynamic_cast<Ctl2D::CCtlListCtrl*>(SpeakerFind("BannerList"))) {
        banners->DeleteAllItems();
        for (const BannerRow& row : kBannerRows) {
            banners->AddItem(Gbk(row.text).c_str());
        }
    }
    SetSpeakerLabel("littleowntimes", "0");
    SetSpeakerLabel("largeowntimes", "0");
    // The recipient box takes any length: a name too long is refused when sent, not cut.
    for (const char* name : {"content", "BannerContent"}) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(SpeakerFind(name))) {
            // The boxes hold up to EXPRESSION_BYTES, but what is sent is cut to LINE_BYTES in
            // OnSubmit and SendBanner.
            edit->GetTextEngine()->SetLimit(static_cast<uint32_t>(EXPRESSION_BYTES));
        }
    }
    m_lineItemCode = NO_PEN_CODE;
    // Registration comes last, so the early returns above leave the chat manager without a pointer
    // to a dialog that has no controls.
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->SetLoudspeakerDialog(this);
    }
}

CLoudSpeakerDlg::~CLoudSpeakerDlg() {
    // The password object may still hold a callback registered under this dialog, so it is removed
    // first. The chat manager's pointer is cleared only while it still names this dialog, since
    // another one may have registered in the meantime.
    CSecurityPassword::GetInstance().ClearDropListener(this);
    if (g_pChatSysMgr != nullptr && g_pChatSysMgr->GetLoudspeakerDialog() == this) {
        g_pChatSysMgr->ClearLoudspeakerDialog();
    }
    if (UI() != nullptr) {
        UI()->CloseLoudSpeakerLayer();
    }
}

uint32_t CLoudSpeakerDlg::Now() const {
    // A clock set in m_clock takes precedence over the game's local time; with neither there is no
    // time to read and the result is 0.
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

// Nothing is left to do: the counts start at 0 as the members do, and the dialog registered
// with the chat manager as it was made, since the answer to the opener's request (2153) may
// come before its first frame.
void CLoudSpeakerDlg::Create() {}

void CLoudSpeakerDlg::SetContentText(std::string_view text) {
    // Empty text brings back the line of the last submit; if there is none either, the box keeps
    // what it has.
    if (!text.empty()) {
        SetSpeakerEditText("content", std::string(text));
    } else if (!m_lineText.empty()) {
        SetSpeakerEditText("content", m_lineText);
    }
}

void CLoudSpeakerDlg::InsertExpression(int index) {
    // The visible page decides which box gets the expression, and with neither page shown nothing
    // happens. The keyword is added at the end of the text, and the whole is then cut to
    // EXPRESSION_BYTES.
    const char* const box = SpeakerPageShown()  ? "content"
                            : BannerPageShown() ? "BannerContent"
                                                : nullptr;
    if (box == nullptr) {
        return;
    }
    std::string keyword;
    CChatExprParser::GetKeywordText(index, keyword);
    if (!keyword.empty()) {
        SetSpeakerEditText(box, GbkTruncate(SpeakerEditText(box) + keyword, EXPRESSION_BYTES));
    }
}

bool CLoudSpeakerDlg::SpeakerPageShown() const {
    return IsSpeakerControlShown("OptionSpeakerWindow");
}

bool CLoudSpeakerDlg::BannerPageShown() const {
    return IsSpeakerControlShown("OptionBannerWindow");
}

// --- choices ------------------------------------------------------------------------------------

void CLoudSpeakerDlg::OnChooseKind(bool large) {
    MarkSpeakerButton("littleSpeaker", !large);
    MarkSpeakerButton("largeSpeaker", large);
    // m_unitPrice is a copy of the price, so this has to run again whenever the prices change;
    // ApplyLoudspeakerInfo calls it for that reason.
    m_unitPrice = large ? m_largePrice : m_smallPrice;
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->SetLoudspeakerKind(large ? LoudspeakerKind::Large : LoudspeakerKind::Small);
    }
}

void CLoudSpeakerDlg::OnPickPen(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= CHAT_PEN_COUNT) {
        return;
    }
    const auto k = static_cast<size_t>(row);
    m_penIndex   = row;
    ShowSpeakerControl("PenColorList", false);
    SetSpeakerLabel("PenColorName", Gbk(kPenRows[k]));
    const CChatSysMgr* const chat = g_pChatSysMgr;
    m_lineItemCode                = CChatSysMgr::GetPenCode(k);
    // Row 0 sets price and count to 0, so the pen part of ComputeTotalCost and Charge adds
    // nothing. Without a chat manager the same zeros stand in for the unknown values.
    m_penPrice                    = row == 0 || chat == nullptr ? 0 : chat->GetPenPrice(k);
    m_pensOwned                   = row == 0 || chat == nullptr ? 0 : chat->GetPenCount(k);
    SetSpeakerLabel("PenPrice", row == 0 ? std::string() : SpeakerNumber(m_penPrice));
    SetSpeakerLabel("PenNum", row == 0 ? std::string() : SpeakerNumber(m_pensOwned));
}

void CLoudSpeakerDlg::OnSpeakerTab() {
    MarkSpeakerButton("Speaker", true);
    MarkSpeakerButton("Banner", false);
    if (Ctl2D::CCtlEventSink* const call = SpeakerFind("Call")) {
        call->Enable(false);
    }
    ShowSpeakerControl("OptionSpeakerWindow", true);
    ShowSpeakerControl("OptionBannerWindow", false);
    SendSpeakerKind(kKindSpeaker);
}

void CLoudSpeakerDlg::OnBannerTab() {
    MarkSpeakerButton("Speaker", false);
    MarkSpeakerButton("Banner", true);
    if (Ctl2D::CCtlEventSink* const call = SpeakerFind("Call")) {
        call->Enable(false);
    }
    // Going to the banner page stops a running series: Update sends lines only while m_sending is
    // 1.
    m_sending = 0;
    ShowSpeakerControl("OptionSpeakerWindow", false);
    ShowSpeakerControl("OptionBannerWindow", true);
    SendSpeakerKind(kKindBanner);
    // The names arrive later: the MSG_FRIEND_LIST answer makes OnMsg call FillFriendList.
    GameSend(CMsg(MSG_FRIEND_LIST_REQUEST), 0);
}

void CLoudSpeakerDlg::OnPickBanner(int32_t row) {
    if (row < 0 || static_cast<size_t>(row) >= BANNERS) {
        return;
    }
    const auto k = static_cast<size_t>(row);
    ShowSpeakerControl("BannerList", false);
    SetSpeakerLabel("BannerName", Gbk(kBannerRows[k].text));
    SetSpeakerLabel("BannerDefine", Gbk(kBannerRows[k].description));
    // A code other than 0 is how SubmitBanner knows that a banner was picked, while m_bannerIndex
    // lets ApplyBannerInfo refresh the labels of that row.
    m_bannerItemCode = kBannerRows[k].code;
    m_bannerIndex    = row;
    // Before the server's banner data the price and count are unknown, not 0.
    SetSpeakerLabel("BannerPrice",
                    k < m_bannerPrices.size() ? SpeakerNumber(m_bannerPrices[k]) : std::string());
    SetSpeakerLabel("BannerNum",
                    k < m_bannerCounts.size() ? SpeakerNumber(m_bannerCounts[k]) : std::string());
}

void CLoudSpeakerDlg::OnPickFriend(int32_t row) {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(SpeakerFind("ChatFriendList"));
    std::string name;
    // If the cell can't be read, the recipient box keeps its text; the popup is toggled either
    // way.
    if (list != nullptr && list->GetCellText(row, 0, &name)) {
        SetSpeakerEditText("PlayerName", name);
    }
    ToggleSpeakerControl("Friend");
}

void CLoudSpeakerDlg::OnClose() {
    CDialogBase::Close();
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
}

// The names come from g_pFriendNameList and not from the message, so that list must be up to date
// before MSG_FRIEND_LIST reaches this dialog. Without the list object the old rows are still
// removed and the control stays empty.
void CLoudSpeakerDlg::FillFriendList() {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(SpeakerFind("ChatFriendList"));
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    list->UpdateScrollRange();
    if (g_pFriendNameList == nullptr) {
        return;
    }
    for (const std::string& name : g_pFriendNameList->GetNames()) {
        const int32_t row = list->AddItem(name.c_str());
        list->SetCellBold(row, 0, true);
        list->SetCellColor(row, 0, FRIEND_COLOUR);
    }
}

// --- messages -----------------------------------------------------------------------------------

void CLoudSpeakerDlg::OnMsg(CMsg* msg) {
    if (msg != nullptr) {
        OnMsg(*msg);
    }
}

void CLoudSpeakerDlg::OnMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_LOUDSPEAKER_INFO: {
            const std::optional<LoudspeakerInfo> info = ReadLoudspeakerInfo(msg);
            // A short message or one with a non-zero result leaves all values and labels as they
            // were.
            if (!info || info->result != 0) {
                return;
            }
            if (info->kind == 1) {
                ApplyLoudspeakerInfo(*info);
            } else if (info->kind == 2) {
                ApplyBannerInfo(*info);
            }
            return;
        }
        case MSG_BANNER_QUEUE_POSITION:
            OnBannerQueueAck(msg);
            return;
        case MSG_BANNER_SENT:
            OnBannerSendAck(msg);
            return;
        case MSG_FRIEND_LIST:
            FillFriendList();
            return;
        default:
            return;
    }
}

void CLoudSpeakerDlg::ApplyLoudspeakerInfo(const LoudspeakerInfo& info) {
    m_money      = info.money;
    m_smallPrice = info.smallPrice;
    m_smallOwned = info.smallOwned;
    m_largePrice = info.largePrice;
    m_largeOwned = info.largeOwned;
    SetSpeakerLabel("RemainPrice", SpeakerNumber(m_money));
    SetSpeakerLabel("littlePrice", SpeakerNumber(m_smallPrice));
    SetSpeakerLabel("largePrice", SpeakerNumber(m_largePrice));
    SetSpeakerLabel("littleowntimes", SpeakerNumber(m_smallOwned));
    SetSpeakerLabel("largeowntimes", SpeakerNumber(m_largeOwned));
    if (g_pChatSysMgr != nullptr) {
        for (size_t k = 0; k < 4; ++k) {
            // The server sends four pens without an entry for "no pen", so its entry k goes to
            // slot k + 1 and slot 0 is left alone.
            g_pChatSysMgr->SetPen(k + 1, info.penPrices[k], info.penCounts[k]);
        }
    }
    // Choosing the marked kind again copies the new price into m_unitPrice; otherwise the total
    // would still use the price from before this message.
    const auto* const large = dynamic_cast<Ctl2D::CCtl3StateButton*>(SpeakerFind("largeSpeaker"));
    OnChooseKind(large != nullptr && large->IsChecked());
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        // The player record keeps its own copy of both counts, brought up to date here with the
        // dialog's.
        local->smallSpeakerCount = m_smallOwned;
        local->bigSpeakerCount   = m_largeOwned;
    }
}

void CLoudSpeakerDlg::ApplyBannerInfo(const LoudspeakerInfo& info) {
    m_money = info.money;
    SetSpeakerLabel("BannerRemainPrice", SpeakerNumber(m_money));
    // Both vectors get all their entries in one go, which is why OnPickBanner tests their size:
    // before the first banner info they have no entry for the row.
    m_bannerPrices.assign(info.bannerPrices.begin(), info.bannerPrices.end());
    m_bannerCounts.assign(info.bannerCounts.begin(), info.bannerCounts.end());
    // A negative index means that no banner is picked yet, so there is no row to refresh.
    if (m_bannerIndex >= 0) {
        SetSpeakerLabel("BannerNum",
                        SpeakerNumber(m_bannerCounts[static_cast<size_t>(m_bannerIndex)]));
        SetSpeakerLabel("BannerPrice",
                        SpeakerNumber(m_bannerPrices[static_cast<size_t>(m_bannerIndex)]));
    }
}

// --- loudspeaker lines --------------------------------------------------------------------------

int32_t CLoudSpeakerDlg::OwnedOfKind() const {
    // Without a chat manager the kind counts as small, the same fallback MakeLine uses, so cost
    // and message agree.
    return g_pChatSysMgr != nullptr && g_pChatSysMgr->GetLoudspeakerKind() == LoudspeakerKind::Large
               ? m_largeOwned
               : m_smallOwned;
}

int32_t CLoudSpeakerDlg::ComputeTotalCost() const {
    if (m_repeatCount == 0) {
        return 0;
    }
    // Owned items are used up before money is spent. For 10 lines with 3 loudspeakers owned at a
    // price of 5 and 4 pens owned at a price of 2, the total is 7 * 5 + 6 * 2 = 47. The sum is
    // formed in 64 bits and clamped, so large prices can't wrap to a small or negative cost.
    const int64_t count = m_repeatCount;
    const int64_t total = std::max<int64_t>(0, count - OwnedOfKind()) * m_unitPrice +
                          std::max<int64_t>(0, count - m_pensOwned) * m_penPrice;
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void CLoudSpeakerDlg::ReadRepeatFields() {
    // The count is clamped before it is narrowed to 16 bits: 70000 becomes 32767, which OnSubmit
    // refuses, where a bare cast would wrap it to 4464 and hide what was typed.
    m_repeatCount =
        static_cast<int16_t>(std::clamp(SpeakerEditNumber("submittimes"), -32768, 32767));
    m_repeatInterval = SpeakerEditNumber("intervaltimes");
}

void CLoudSpeakerDlg::Refuse(const char* utf8) {
    // Every refusal also stops the series, since OnSubmit has already switched m_sending to 1 when
    // it checks the fields.
    m_sending = 0;
    if (UI() != nullptr) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(Gbk(utf8));
    }
}

void CLoudSpeakerDlg::Ask(const std::string& gbk, void (CLoudSpeakerDlg::*answer)(int32_t)) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(gbk);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The answer can come after this dialog is gone, so the callback looks at the life token
        // before it touches this. With no UI host no question is put and the answer method is not
        // called.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this, answer](int32_t code) {
            if (life.lock() != nullptr) {
                (this->*answer)(code);
            }
        }));
    }
}

void CLoudSpeakerDlg::OnSubmit() {
    if (!SpeakerPageShown()) {
        if (BannerPageShown()) {
            SubmitBanner();
        }
        return;
    }
    // MakeLine sends this stored copy for the whole series, so typing in the box during a series
    // changes nothing until the button is pressed again.
    m_lineText = m_wordFilter.Filter(GbkTruncate(SpeakerEditText("content"), LINE_BYTES));
    // The same click starts or pauses: 0 becomes 1 and goes on to the checks below, anything else
    // becomes 0 and returns.
    m_sending  = m_sending == 0 ? 1 : 0;
    ReadRepeatFields();
    if (m_sending == 0) {
        return;  // paused
    }
    if (m_lineText.empty() || SpeakerEditText("submittimes").empty() ||
        SpeakerEditText("intervaltimes").empty()) {
        Refuse("请输入必要的喇叭信息：次数、间隔及内容");
        return;
    }
    // The interval is in seconds, from 1 to 60; Update multiplies it by 1000 for the clock.
    if (m_repeatInterval < 1 || m_repeatInterval > 60) {
        Refuse("您输入的喇叭发送间隔时间有误，请重新输入");
        return;
    }
    if (m_repeatCount < 1 || m_repeatCount > 99) {
        Refuse("您输入的喇叭发送次数有误，请重新输入");
        return;
    }
    m_totalCost = ComputeTotalCost();
    if (m_totalCost > m_money) {
        Refuse("你的发送消费总金额超出了你的实际拥有金额");
        return;
    }
    // A series that costs money waits for the player's consent, and m_sending goes back to 0 so
    // that Update sends nothing meanwhile. A free series keeps m_sending at 1, and Update sends
    // its first line as well.
    if (m_totalCost > 0) {
        m_sending = 0;
        Ask(Gbk("您本次操作需要总计花费") + SpeakerNumber(m_totalCost) +
                Gbk(" M币，是否确定继续？"),
            &CLoudSpeakerDlg::OnConfirmCost);
    }
}

void CLoudSpeakerDlg::OnConfirmCost(int32_t answer) {
    // While a first line waits for the password, a second confirmation is ignored, or two series
    // would start. Any answer other than yes leaves the dialog idle, as m_sending is already 0.
    if (answer != NOTICE_YES || SpeakerEditText("submittimes").empty() || m_awaitingPassword) {
        return;
    }
    ReadRepeatFields();
    StartPaidSeries();
}

CMsg CLoudSpeakerDlg::MakeLine() const {
    // The message id follows the kind chosen at the moment of sending, not at the submit. Each
    // message carries one line, hence the fixed count of 1 at its end.
    const bool large =
        g_pChatSysMgr != nullptr && g_pChatSysMgr->GetLoudspeakerKind() == LoudspeakerKind::Large;
    CMsg          line(large ? MSG_BIG_LOUDSPEAKER : MSG_SMALL_LOUDSPEAKER);
    const int32_t one = 1;
    line.WriteData(&m_lineItemCode, 4);
    line << m_lineText;
    line.WriteData(&one, 4);
    return line;
}

// The first line spends, so it waits for the password; the rest of the series follows it.
void CLoudSpeakerDlg::StartPaidSeries() {
    CSecurityPassword& password = CSecurityPassword::GetInstance();
    // If the password step is dropped, the listener clears the waiting flag; if it stayed set,
    // OnConfirmCost would refuse each later attempt.
    password.SetDropListener(this, [life = GetLife(), this] {
        if (life.lock() != nullptr) {
            m_awaitingPassword = false;
        }
    });
    password.Send(MakeLine(), 0);
    // Send may let the line through at once, and then the series starts here. If not, Update asks
    // IsReleased on each call and starts it as soon as the line has gone.
    if (password.IsReleased()) {
        password.ClearDropListener(this);
        BeginSending();
    } else {
        m_awaitingPassword = true;
    }
}

// Called after the first line was sent, so that line is counted as unechoed and charged here, and
// the interval to the second line runs from now.
void CLoudSpeakerDlg::BeginSending() {
    m_awaitingPassword = false;
    m_sending          = 1;
    m_unechoed         = 1;  // the series' first line has gone
    Charge();
    m_lastSendTime = Now();
}

// Moves the displayed balance for one line just sent: an owned loudspeaker or pen costs nothing, a
// missing one costs its price. The owned counts are not touched here; LowerCounters reduces them.
void CLoudSpeakerDlg::Charge() {
    // Balance and prices both come from the server: moved as the balance is elsewhere.
    if (OwnedOfKind() <= 0) {
        m_money = AddMoney(m_money, -int64_t{m_unitPrice});
    }
    if (m_pensOwned <= 0) {
        m_money = AddMoney(m_money, -int64_t{m_penPrice});
    }
    SetSpeakerLabel("RemainPrice", SpeakerNumber(m_money));
}

void CLoudSpeakerDlg::Update() {
    // This comes before the sending step, so a series released by the password has its counters
    // and time set before the interval is tested.
    if (m_awaitingPassword && CSecurityPassword::GetInstance().IsReleased()) {
        BeginSending();
    }
    const uint32_t now = Now();
    // The count falls with the echoes: a line whose echo is late still counts, or a slow server
    // would have the series send, and charge, more lines than were asked for.
    if (m_sending == 1 && m_repeatCount > m_unechoed &&
        ClockElapsed(m_lastSendTime, now) >= static_cast<uint32_t>(m_repeatInterval) * 1000u) {
        // With 3 lines asked for and the first one gone, 3 > 1 and 3 > 2 allow two more; then 3 >
        // 3 is false and sending stops. An echo lowers both numbers by one, 2 against 2, so no
        // fourth line follows.
        GameSend(MakeLine(), 0);
        Charge();
        ++m_unechoed;
        m_lastSendTime = now;
    }
    // While idle the box sets the count, so the total price follows the typing. During a series it
    // is the other way round: the count is written into the box on each call and shows the lines
    // still to be echoed.
    if (m_sending == 0) {
        m_repeatCount =
            static_cast<int16_t>(std::clamp(SpeakerEditNumber("submittimes"), -32768, 32767));
    } else {
        SetSpeakerEditText("submittimes", SpeakerNumber(m_repeatCount));
        SetSpeakerLabel("littleowntimes", SpeakerNumber(m_smallOwned));
        SetSpeakerLabel("largeowntimes", SpeakerNumber(m_largeOwned));
    }
    // The last echo brings the count to 0 and ends the series here, which also brings the submit
    // button back below. An empty count box ends up here too.
    if (m_repeatCount < 1) {
        m_sending = 0;
    }
    m_totalCost = ComputeTotalCost();
    SetSpeakerLabel("TotalPrice", m_totalCost == 0 ? std::string() : SpeakerNumber(m_totalCost));
    SetSpeakerLabel("PenNum", SpeakerNumber(std::max(0, m_pensOwned)));
    ShowSpeakerControl("submit", m_sending == 0);
    ShowSpeakerControl("pause", m_sending != 0);
}

bool CLoudSpeakerDlg::LowerCounters(bool big, int& index, int32_t& current) {
    // A line past the owned ones was paid for: the owned counts stop at 0.
    --m_repeatCount;
    m_unechoed     = std::max(0, m_unechoed - 1);
    // The kind comes from the caller and not from the button now marked, so a line sent before the
    // player switched kinds lowers the right count.
    int32_t& owned = big ? m_largeOwned : m_smallOwned;
    owned          = std::max(0, owned - 1);
    if (m_penIndex == 0) {
        return false;  // no pen: the table's first entry stays 0
    }
    m_pensOwned = std::max(0, m_pensOwned - 1);
    // The outputs are written only when a pen is in use; after a false return the caller's index
    // and current are unchanged.
    index       = m_penIndex;
    current     = m_pensOwned;
    return true;
}

// --- banners ------------------------------------------------------------------------------------

void CLoudSpeakerDlg::SubmitBanner() {
    // The checks go from the banner to the text to the recipient, and the first one that fails
    // gives the message.
    if (m_bannerItemCode == 0) {
        Refuse("请选择横幅。");
    } else if (SpeakerEditText("BannerContent").empty()) {
        Refuse("请输入横幅内容。");
    } else if (SpeakerEditText("PlayerName").empty()) {
        Refuse("请输入横幅发送对象。");
    } else {
        // This only asks for a place in the queue; the banner itself goes out in SendBanner, once
        // the answer or the player allows it. The step Queued marks the coming answer as ours.
        GameSend(CMsg(MSG_BANNER_QUEUE_REQUEST), 1);
        m_bannerStep = BannerStep::Queued;
    }
}

void CLoudSpeakerDlg::OnBannerQueueAck(CMsg& msg) {
    const std::optional<BannerQueueInfo> queue = ReadBannerQueue(msg);
    // Another window's banner may have asked (the inventory's card): only our question counts.
    if (!queue || m_bannerStep != BannerStep::Queued) {
        return;
    }
    // With a non-zero result there is no position to show. If no banner is showing here, ours is
    // sent without a question; if one is, the player is asked with place 1 and one minute.
    if (queue->result != 0) {
        if (g_pBroadcastBanner == nullptr || !g_pBroadcastBanner->IsShowing()) {
            SendBanner();
            return;
        }
        m_bannerStep = BannerStep::Asking;
        Ask(Gbk("您的横幅排在第1位,预计还需要1分钟排队时间!是否确认发送横幅。"),
            &CLoudSpeakerDlg::OnConfirmQueue);
        return;
    }
    // A full queue and a negative position end the attempt; going back to Idle lets the player
    // submit again.
    if (queue->position >= QUEUE_FULL || queue->position < 0) {
        m_bannerStep = BannerStep::Idle;
        Refuse("排列上限已满,请稍后再发！");
        return;
    }
    // The position counts from 0 and the text from 1, with one minute for each place: position 4
    // is shown as place 5 and 5 minutes.
    const std::string place = SpeakerNumber(queue->position + 1);
    m_bannerStep            = BannerStep::Asking;
    Ask(Gbk("您的横幅排在第") + place + Gbk("位,预计还需要") + place +
            Gbk("分钟排队时间!是否确认发送横幅。"),
        &CLoudSpeakerDlg::OnConfirmQueue);
}

void CLoudSpeakerDlg::OnConfirmQueue(int32_t answer) {
    // The step may have moved on while the question was open, for instance through a new submit
    // that set it back to Queued; the old answer then counts for nothing.
    if (m_bannerStep != BannerStep::Asking) {
        return;
    }
    if (answer != NOTICE_YES) {
        m_bannerStep = BannerStep::Idle;
        return;
    }
    SendBanner();
}

void CLoudSpeakerDlg::SendBanner() {
    // Idle is set first, so that each early return below leaves the dialog ready for a new
    // attempt; Sent is set only after the request is handed over.
    m_bannerStep                = BannerStep::Idle;
    const std::string typedName = SpeakerEditText("PlayerName");
    if (typedName.empty()) {
        Refuse("请输入对象");
        return;
    }
    // The length is tested on the filtered name, since that is the one that goes into the message.
    const std::string recipient = m_wordFilter.Filter(typedName);
    // A cut name would name another player.
    if (recipient.size() > RECIPIENT_BYTES) {
        Refuse("横幅发送对象的名字太长，请重新输入。");
        return;
    }
    // The boxes are read again here, as the player may have changed or emptied them since
    // SubmitBanner checked them.
    const std::string typedText = SpeakerEditText("BannerContent");
    if (typedText.empty()) {
        Refuse("输入内容不能为空");
        return;
    }
    // The cut comes after the filter, so LINE_BYTES holds for the text as it is sent.
    const std::string text = GbkTruncate(m_wordFilter.Filter(typedText), LINE_BYTES);
    CMsg              request(MSG_BANNER_REQUEST);
    const uint8_t     one = 1;
    request.WriteData(&m_bannerItemCode, 4);
    request << recipient << text;
    request.WriteData(&one, 1);
    // Spends when no banner is owned.
    CSecurityPassword::GetInstance().Send(request, 0);
    if (g_pBroadcastBanner != nullptr) {
        g_pBroadcastBanner->SetReportFlag();
    }
    m_bannerStep = BannerStep::Sent;
}

void CLoudSpeakerDlg::OnBannerSendAck(CMsg& msg) {
    const std::optional<int32_t> result = ReadBannerSent(msg);
    // A result is taken only while our own request is open; the step then returns to Idle, so a
    // second result for the same banner is ignored.
    if (!result || m_bannerStep != BannerStep::Sent) {
        return;
    }
    m_bannerStep = BannerStep::Idle;
    if (*result == 0) {
        // Refuse serves as the plain message box here, for success as well. The number of banners
        // left is not lowered locally: it changes when the server sends banner info again.
        Refuse("横幅已发送成功！");
        SendSpeakerKind(kKindBanner);
    } else if (*result == -2) {
        Refuse("你的发送消费金额超出了你的实际拥有金额！");
    } else {
        // Any result other than 0 and -2 is reported as a full queue.
        Refuse("排队上限已满，请稍后再发");
    }
}
