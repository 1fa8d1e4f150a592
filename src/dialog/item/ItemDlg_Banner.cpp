// Banner and call cards: the window a card's use opens, the queue question, the send (a charged
// request, so it goes through the security password), its result, and the broadcast of the
// player's own line. The router's notice managers read every banner and call for the screen;
// the dialog reads its copy of them, of the queue answer and of the sent result only while its
// own line waits for them, so a line another window sent never moves the inventory.

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/ExpressionPicker.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/InputMgrDInput.h"

using namespace itemdlg;

namespace {

// Marks that no card is in use. It is the largest int32_t, matches no case in BannerCaptionOf, and
// OnCloseBanner stores it in m_bannerCode.
constexpr int32_t BANNER_NONE            = 0x7FFFFFFF;
// The two call card codes decide more than the caption: they recolour the edits in
// OpenBannerWindow, and in SendBannerRequest they pick the message id and body layout.
constexpr int32_t BANNER_CALL_CARD       = 101046;
constexpr int32_t BANNER_VEVIV_CALL_CARD = 101175;
// PlacePicker keeps the expression picker inside this fixed area, whatever size the real window
// has.
constexpr int32_t PICKER_SCREEN_WIDTH    = 800;
constexpr int32_t PICKER_SCREEN_HEIGHT   = 600;
// The sent request's buffer holds a nickname.
constexpr size_t BANNER_RECEIVER_BYTES = PLAYER_NICKNAME_BYTES - 1;

constexpr const char* BANNER_CAPTIONS[] = {"Win1", "Win2", "Win3", "Win4", "Win5", "Win6"};

// The caption a card shows; null keeps the captions as the last use left them.
const char* BannerCaptionOf(int32_t code) {
    switch (code) {
        case 100050:
            return "Win2";
        // These three codes share the caption that CreateBannerControls shows at the start.
        case 100051:
        case 100999:
        case 101041:
            return "Win1";
        case 100887:
            return "Win3";
        case 100888:
            return "Win4";
        case BANNER_CALL_CARD:
            return "Win5";
        case BANNER_VEVIV_CALL_CARD:
            return "Win6";
        default:
            return nullptr;
    }
}

// Opens the box first and then gives it its text. Without a UI the notice is dropped, and the
// callers carry on as if it had been shown.
void BannerNotice(const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk(utf8));
    }
}

// The cast gives null both for a missing control and for one of another type, so callers need just
// one null test.
Ctl2D::CCtlEdit* BannerEdit(Ctl2D::CCtlEventSink* control) {
    return dynamic_cast<Ctl2D::CCtlEdit*>(control);
}

// A missing edit reads as empty text, so TakeBannerInput treats it like a field the player left
// blank.
std::string BannerEditText(Ctl2D::CCtlEventSink* control) {
    Ctl2D::CCtlEdit* const edit = BannerEdit(control);
    return edit != nullptr ? std::string(edit->GetTextEngine()->GetText()) : std::string();
}

void SetBannerEditText(Ctl2D::CCtlEventSink* control, const std::string& text) {
    if (Ctl2D::CCtlEdit* const edit = BannerEdit(control)) {
        edit->GetTextEngine()->SetText(text.c_str());
    }
}

// The cut comes after the filter, so the limit holds whatever length the filtered text has.
std::string BannerFiltered(const std::string& typed, size_t limit) {
    return GbkTruncate(CWordFilter().Filter(typed), limit);
}

}  // namespace

// --- the window ---------------------------------------------------------------------------------

void CItemDlg::CreateBannerControls() {
    // The plain banner's caption until a card shows its own; the cards without one keep it.
    for (const char* name : BANNER_CAPTIONS) {
        ShowControl(name, name == BANNER_CAPTIONS[0]);
    }
    BindClick("SendBanner", &CItemDlg::OnSendBannerClick);
    BindClick("CloseBanner", &CItemDlg::OnCloseBanner);
    BindClick("BannerObj", &CItemDlg::OnBannerObjToggle);
    BindClick("VevivSweetExp", &CItemDlg::OpenExpressionPicker);
    // The row number the event brings is ignored; OnBannerFriendPicked asks the list for its
    // current selection instead.
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("BannerObjList"))) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnBannerFriendPicked(); }));
    }
    // The typing limits of both edits equal the lengths TakeBannerInput cuts to, so the player
    // sees the limit while typing.
    if (Ctl2D::CCtlEdit* const edit = BannerEdit(Find("BannerReceiver"))) {
        edit->GetTextEngine()->SetLimit(BANNER_RECEIVER_BYTES);
    }
    if (Ctl2D::CCtlEdit* const edit = BannerEdit(Find("BannerText"))) {
        edit->GetTextEngine()->SetLimit(BANNER_TEXT_BYTES);
    }
}

// Starts a fresh use of a card: it remembers the code for SendBannerRequest and drops any step
// left from an earlier use. The item page is disabled while the banner window is open, and
// CloseBannerWindow enables it again.
void CItemDlg::OpenBannerWindow(int32_t code) {
    m_bannerCode = code;
    m_bannerStep = BannerStep::Idle;
    ShowControl("WinBannerUse", true);
    EnableControl("WinBannerUse", true);
    EnableControl("WinItemMain", false);
    const char* const caption = BannerCaptionOf(code);
    if (caption == nullptr) {
        return;
    }
    for (const char* name : BANNER_CAPTIONS) {
        ShowControl(name, name == caption);
    }
    // Both call cards have a caption, so the early return above never skips this step for them.
    if (code == BANNER_CALL_CARD || code == BANNER_VEVIV_CALL_CARD) {
        for (const char* name : {"BannerReceiver", "BannerText"}) {
            if (Ctl2D::CCtlEdit* const edit = BannerEdit(Find(name))) {
                edit->GetTextEngine()->SetTextColour(CALL_TEXT_COLOUR);
            }
        }
    }
}

// Hides the window and empties its fields but leaves m_bannerCode and m_bannerStep alone.
// SendBannerRequest depends on that: it calls this while the step is Sent and must go on waiting
// for its reply.
void CItemDlg::CloseBannerWindow() {
    EnableControl("WinBannerUse", false);
    ShowControl("WinBannerUse", false);
    EnableControl("WinItemMain", true);
    SetBannerEditText(Find("BannerReceiver"), "");
    SetBannerEditText(Find("BannerText"), "");
    ShowControl("BannerObjList", false);
    EnableControl("BannerObjList", false);
}

// The player's own way out, which also ends the exchange. With the step back at Idle, a queue
// answer or a "yes" that comes later is ignored by OnBannerQueue and OnBannerQueueAnswer.
void CItemDlg::OnCloseBanner() {
    CloseBannerWindow();
    ShowControl("ReportListWin", false);
    EnableControl("ReportListWin", false);
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("BannerObj"))) {
        box->SetChecked(false);
    }
    m_bannerCode = BANNER_NONE;
    m_bannerStep = BannerStep::Idle;
}

// The friend list and its frame follow the check box. If the box is missing it counts as
// unchecked, so both are hidden and disabled.
void CItemDlg::OnBannerObjToggle() {
    const auto* const box  = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("BannerObj"));
    const bool        show = box != nullptr && box->IsChecked();
    for (const char* name : {"ReportListWin", "BannerObjList"}) {
        ShowControl(name, show);
        EnableControl(name, show);
    }
}

void CItemDlg::OnBannerFriendPicked() {
    auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(Find("BannerObjList"));
    std::string name;
    // With no readable name in the selected row the list stays open and the receiver keeps its
    // text.
    if (list == nullptr || !list->GetCellText(list->GetCurSel(), 0, &name)) {
        return;
    }
    EnableControl("BannerObjList", false);
    ShowControl("BannerObjList", false);
    // The box is unchecked along with hiding the list, because OnBannerObjToggle derives the
    // list's visibility from it.
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(Find("BannerObj"))) {
        box->SetChecked(false);
    }
    ShowControl("ReportListWin", false);
    SetBannerEditText(Find("BannerReceiver"), name);
}

// --- sending ------------------------------------------------------------------------------------

// The typed receiver (and the text when asked), filtered and cut to what the request holds;
// false, with its notice, when one is empty.
bool CItemDlg::TakeBannerInput(std::string& receiver, std::string* text) {
    const std::string typed = BannerEditText(Find("BannerReceiver"));
    // Emptiness is tested on the typed text, before the filter runs.
    if (typed.empty()) {
        BannerNotice("请输入对象");
        return false;
    }
    // The receiver is written before the text is checked, so a caller may find it changed even
    // when the result is false.
    receiver               = BannerFiltered(typed, BANNER_RECEIVER_BYTES);
    const std::string line = BannerEditText(Find("BannerText"));
    if (line.empty()) {
        BannerNotice("输入内容不能为空");
        return false;
    }
    // A null text pointer means the caller wants the line checked for emptiness but not returned;
    // OnSendBannerClick uses it so.
    if (text != nullptr) {
        *text = BannerFiltered(line, BANNER_TEXT_BYTES);
    }
    return true;
}

// The first of two stages: nothing is charged here. It checks both fields, writes the filtered
// receiver back so the player sees the name that will be used, and asks for the queue.
// OnBannerQueue takes over when the answer comes.
void CItemDlg::OnSendBannerClick() {
    std::string receiver;
    if (!TakeBannerInput(receiver, nullptr)) {
        return;
    }
    SetBannerEditText(Find("BannerReceiver"), receiver);
    GameSend(CMsg(MSG_BANNER_QUEUE_REQUEST), 1);
    // OnBannerQueue accepts an answer in this step alone, which is how it tells this window's
    // question from the one the chat's dialog asks.
    m_bannerStep = BannerStep::Queued;
}

// The second stage, reached straight from OnBannerQueue or after the player's "yes". Receiver and
// text are read from the edits again, since OnSendBannerClick keeps neither, so the window must
// still hold them. If a field has been emptied meanwhile, the step returns to Idle and nothing is
// sent.
void CItemDlg::SendBannerRequest() {
    std::string receiver, text;
    if (!TakeBannerInput(receiver, &text)) {
        m_bannerStep = BannerStep::Idle;
        return;
    }
    const int32_t code = m_bannerCode;
    CMsg          request;
    // A call request tells the card by its message id and carries just receiver and text. A banner
    // request shares one id among its cards, so the four-byte card code goes first, then receiver
    // and text, then a single zero byte. The order of the writes is the layout of the message.
    if (code == BANNER_CALL_CARD || code == BANNER_VEVIV_CALL_CARD) {
        request.ID(code == BANNER_CALL_CARD ? MSG_CALL_REQUEST : MSG_VEVIV_CALL_REQUEST);
        request << receiver << text;
        // OnBannerBroadcast compares this id with the incoming one, so while a call is pending a
        // banner broadcast is not taken for its reply.
        m_ownLineId = code == BANNER_CALL_CARD ? MSG_CALL : MSG_VEVIV_CALL;
    } else {
        const uint8_t end = 0;
        request.ID(MSG_BANNER_REQUEST);
        request.WriteData(&code, sizeof code);
        request << receiver << text;
        request.WriteData(&end, sizeof end);
        m_ownLineId = MSG_BANNER;
    }
    // A banner or a call is paid for.
    CSecurityPassword::GetInstance().Send(request, 1);
    if (m_ownLineId == MSG_BANNER && g_pBroadcastBanner != nullptr) {
        g_pBroadcastBanner->SetReportFlag();
    }
    // Once the window is hidden, this step is the one thing that keeps WaitsForOwnLine true, so
    // without it the broadcast of the line would be ignored.
    m_bannerStep = BannerStep::Sent;
    CloseBannerWindow();
}

// --- replies ------------------------------------------------------------------------------------

void CItemDlg::OnBannerQueue(CMsg& msg) {
    if (m_bannerStep != BannerStep::Queued) {
        return;  // the chat's banner dialog asked
    }
    int32_t flag = 0, queued = 0;
    msg.ReadData(&flag, sizeof flag);
    // The queue length is read only when the flag is zero; with any other flag the message need
    // not carry it.
    if (flag == 0) {
        msg.ReadData(&queued, sizeof queued);
    }
    // A short answer leaves the step at Queued, so a later complete answer is still accepted.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the banner queue answer is short; ignored");
        return;
    }
    // A nonzero flag with no banner on screen means no wait, so the request goes out without
    // asking. If a banner is still showing, the player is asked first and told place 1.
    if (flag != 0 && (g_pBroadcastBanner == nullptr || !g_pBroadcastBanner->IsShowing())) {
        SendBannerRequest();
        return;
    }
    // The place is one past those already queued: with queued at 3 the message names place 4 and a
    // wait of 4 minutes, as the same number serves for both. Adding in 64 bits keeps the largest
    // int32_t from overflowing.
    const std::string place = std::to_string(flag != 0 ? 1 : int64_t{queued} + 1);
    m_bannerStep            = BannerStep::Asking;
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(Gbk("您的横幅排在第") + place + Gbk("位,预计还需要") + place +
                                  Gbk("分钟排队时间!是否确认发送横幅。"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The box may answer after this dialog is gone, so the handler carries the life token and
        // tests it before it touches any member.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
            if (life.lock() != nullptr) {
                OnBannerQueueAnswer(answer);
            }
        }));
    }
}

void CItemDlg::OnBannerQueueAnswer(int32_t answer) {
    if (m_bannerStep != BannerStep::Asking) {
        return;  // the window was closed meanwhile
    }
    if (answer != NOTICE_YES) {
        m_bannerStep = BannerStep::Idle;
        return;
    }
    SendBannerRequest();
}

// Handles the result of the paid request, and only while this dialog's own request is out.
void CItemDlg::OnBannerSent(CMsg& msg) {
    if (m_bannerStep != BannerStep::Sent) {
        return;
    }
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the banner result is short; ignored");
        return;
    }
    // Success leaves the step at Sent on purpose: OnBannerBroadcast still has to recognise the
    // line when it is broadcast. Both failure notices below end the exchange, because no broadcast
    // is then awaited.
    if (result == 0) {
        BannerNotice("横幅已发送成功！");
        CMsg          opened(MSG_BANNER_OPENED);
        const int32_t kind = 2;
        opened.WriteData(&kind, sizeof kind);
        GameSend(opened, 1);
        return;  // its broadcast follows
    }
    // Only -2 has a notice of its own, about money; every other nonzero result is reported as a
    // full queue.
    BannerNotice(result == -2 ? "你的发送消费金额超出了你的实际拥有金额！"
                              : "排队上限已满，请稍后再发");
    m_bannerStep = BannerStep::Idle;
}

// True while the window is open or a request is out. The second half matters because
// SendBannerRequest closes the window before any reply can arrive.
bool CItemDlg::WaitsForOwnLine() {
    const Ctl2D::CCtlEventSink* const window = Find("WinBannerUse");
    return (window != nullptr && window->IsShownFlag()) || m_bannerStep == BannerStep::Sent;
}

void CItemDlg::OnBannerBroadcast(CMsg& msg) {
    const uint16_t id = msg.GetID();
    // The id is compared only in the Sent step. With the window merely open there is no sent line
    // to match, so either kind of broadcast gets through.
    if (!WaitsForOwnLine() || (m_bannerStep == BannerStep::Sent && id != m_ownLineId)) {
        return;
    }
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    // A successful banner has one more integer ahead of the sender's name, and a call does not. It
    // must be read past, or the name would start four bytes too early. After a failure nothing
    // beyond the result is read.
    if (result == 0 && id == MSG_BANNER) {
        int32_t kind = 0;
        msg.ReadData(&kind, sizeof kind);
    }
    char sender[CBroadcastBanner::NAME_BYTES] = {};
    if (result == 0) {
        msg >> sender;
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the broadcast %u is short; ignored", id);
        return;
    }
    // A refused line ends the wait and enables the window again, so the player can try later.
    if (result != 0) {
        BannerNotice(id == MSG_BANNER ? "当前正在显示其他横幅，请稍后再试"
                                      : "当前正在显示其它呼叫卡，请稍后再试");
        EnableControl("WinBannerUse", true);
        m_bannerStep = BannerStep::Idle;
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Names are compared because the broadcast carries no other mark of its sender here. For
    // another player's line the step stays as it is, and the wait goes on.
    if (local == nullptr || std::string_view(sender) != TextOf(local->nickname)) {
        return;  // another player's line
    }
    if (id != MSG_BANNER) {
        CloseBannerWindow();
    }
    m_bannerStep = BannerStep::Idle;
    // The player's own line has been shown, so the item list is asked for again.
    GameSend(CMsg(MSG_ITEM_LIST_MORE), 1);
}

// --- the expression picker ----------------------------------------------------------------------

void CItemDlg::PlacePicker(int32_t mouseX, int32_t mouseY, int32_t width, int32_t height, float& x,
                           float& y) {
    // Opens the picker at the mouse, or flips it to the other side when it would cross the edge.
    // On a width of 800 with a picker of 200, a mouse at 700 gives 500, while one at 600 just fits
    // and stays. The inner max keeps the upper bound from going below zero, which std::clamp does
    // not allow, so a picker larger than the screen lands at 0.
    const auto place = [](int32_t at, int32_t size, int32_t screen) {
        if (at + size > screen) {
            at -= size;
        }
        return static_cast<float>(std::clamp(at, 0, std::max(0, screen - size)));
    };
    x = place(mouseX, width, PICKER_SCREEN_WIDTH);
    y = place(mouseY, height, PICKER_SCREEN_HEIGHT);
}

void CItemDlg::OpenExpressionPicker() {
    Ctl2D::CCtlStatic* const window =
        ::OpenExpressionPicker(*this, POP_MENU, m_expressionPanel,
                               [this](int index) { InsertBannerExpression(index); });
    if (window == nullptr) {
        return;
    }
    // Without an input manager the mouse counts as being at 0, 0, which puts the picker in the top
    // left corner. PlacePicker writes straight into the window's position through its reference
    // parameters.
    int32_t mouseX = 0, mouseY = 0;
    if (g_pInputMgr != nullptr) {
        g_pInputMgr->GetMousePos(mouseX, mouseY);
    }
    PlacePicker(mouseX, mouseY, window->GetWidth(), window->GetHeight(), window->m_x, window->m_y);
}

// Appends the keyword of the chosen expression to the end of the text, not at the cursor, and cuts
// the sum to the request's limit. An index without a keyword changes nothing.
void CItemDlg::InsertBannerExpression(int index) {
    Ctl2D::CCtlEdit* const edit = BannerEdit(Find("BannerText"));
    std::string            keyword;
    CChatExprParser::GetKeywordText(index, keyword);
    if (edit == nullptr || keyword.empty()) {
        return;
    }
    const std::string text =
        GbkTruncate(edit->GetTextEngine()->GetText() + keyword, BANNER_TEXT_BYTES);
    edit->GetTextEngine()->SetText(text.c_str());
    SetEditFocus(*edit);
}

void CItemDlg::ReleaseExpressionPicker() {
    // The menu is cleared only if this dialog has a picker panel and the UI still finds the
    // picker's control; otherwise it is left alone.
    if (UI() != nullptr && m_expressionPanel != nullptr &&
        UI()->FindControl("expression") != nullptr) {
        ClearOwnPopMenu();
    }
}
