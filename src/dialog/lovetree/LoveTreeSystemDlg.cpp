// The love tree's panels, requests and replies. Replies are read whole before anything changes;
// a short one is logged and changes nothing. Item names from the server are texts, never formats.

#include "dialog/lovetree/LoveTreeSystemDlg.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

namespace {

// Message box kinds: the notice only shows a text, while the confirm box has its m_onAnswer hooked
// to send the request.
constexpr int32_t LOVE_BOX_NOTICE                                  = 1;
constexpr int32_t LOVE_BOX_CONFIRM                                 = 3;
// Where OnLight places its effect, indexed by candidate. Both arrays are sized by CANDIDATES, so
// the one range check in OnLight covers both.
constexpr float   LOVE_CANDIDATE_X[CLoveTreeSystemDlg::CANDIDATES] = {-39, -16, 6, 26, 50};
constexpr float   LOVE_CANDIDATE_Y[CLoveTreeSystemDlg::CANDIDATES] = {1, 1, 0, 0, 0};

// These tables hold failure codes only. The handlers take 0 as success before they look here, and
// a code without an entry shows no box.
constexpr CodeText LOVE_STATE_TEXTS[]   = {{1, "数据库错误"}, {2, "当天的次数已用完"}};
constexpr CodeText LOVE_REFRESH_TEXTS[] = {{1, "数据库错误"}, {2, "您的M币不足"}};
constexpr CodeText LOVE_DRAW_TEXTS[]    = {
       {1, "数据库错误"}, {2, "心数不够"}, {3, "当天的次数已用完"}};
constexpr CodeText LOVE_EXCHANGE_TEXTS[] = {{1, "数据库错误"}, {2, "碎片不够"}};

// Binds a click to work that needs none of the event's arguments. The control is returned so that
// a caller can use it further; it is null when the layout lacks the name, and then nothing is
// bound.
Ctl2D::CCtlEventSink* LoveBind(const std::string& name, std::function<void()> work) {
    Ctl2D::CCtlEventSink* const control = layerctl::Find(name);
    if (control != nullptr) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [work = std::move(work)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { work(); }));
    }
    return control;
}

// Expects text already in GBK. An empty text opens no box at all, so a failed lookup can't leave a
// blank one on the screen.
void LoveNotice(const std::string& gbk) {
    if (CDialogBase::UI() != nullptr && !gbk.empty()) {
        CDialogBase::UI()->OpenMessageBox(LOVE_BOX_NOTICE, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(gbk);
    }
}

void LoveCodeNotice(std::span<const CodeText> table, int32_t result) {
    if (const char* const text = TextForCode(table, result)) {
        LoveNotice(Gbk(text));
    }
}

// Puts the value in place of the first "%d" by plain text replacement, so "(%d天)" with 7 gives
// "(7天)". Searching the converted bytes is sound: the second byte of a GBK pair is at least 0x40,
// and '%' is 0x25, so a match can't begin inside a character.
std::string LoveFormat(const char* utf8, int32_t value) {
    std::string  out = Gbk(utf8);
    const size_t at  = out.find("%d");
    if (at != std::string::npos) {
        out.replace(at, 2, std::to_string(value));
    }
    return out;
}

// Each reply handled here with fields starts with a four-byte result. False means that not even
// this was there, and the handler must stop before it reads on.
bool LoveResult(CMsg& msg, int32_t& result) {
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the love tree's reply %u has no result; ignored", msg.GetID());
        return false;
    }
    return true;
}

// Asked once after a run of reads, before any of the values is stored in a member. True means the
// handler must return.
bool LoveShort(const CMsg& msg) {
    if (!msg.IsBad()) {
        return false;
    }
    MRV_LOG_WARNING("the love tree's reply %u is shorter than its fields; ignored", msg.GetID());
    return true;
}

// The first frame of an icon's picture on a control's background.
void LoveShowIcon(const std::string& control, int32_t icon) {
    auto* const target = layerctl::Find<Ctl2D::CCtlStatic>(control);
    if (target == nullptr || target->GetBackground() == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    // The icon number picks the file: icon 5 is "LoveTreeSys\ICON5.an".
    const TexFrame first = g_pUIPicMgr->GetAnim(layerctl::Named("LoveTreeSys\\ICON%d.an", icon));
    target->GetBackground()->SetFrames({first});
}

// DrawExchangePage passes item 0 for a row without a record.
void LoveShowItem(const std::string& control, int32_t item) {
    if (auto* const show = layerctl::Find<Ctl2D::CCtlAvtShow>(control)) {
        show->ShowItem(item, 1);
    }
}

}  // namespace

CLoveTreeSystemDlg::CLoveTreeSystemDlg() {
    if (g_pUIPicMgr != nullptr) {
        try {
            // Missing pictures are no reason to fail: the exception ends here and the dialog is
            // still built. The destructor unloads the same folder.
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the love tree shows without its pictures: %s", e.what());
        }
    }
}

CLoveTreeSystemDlg::~CLoveTreeSystemDlg() {
    // The prizes and exchanges went to the mailbox: the player's record is asked for again.
    GameSend(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
    // The effect is dropped before the pictures and the layout go.
    m_effect.Reset();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(PICTURES);
    }
    if (UI() != nullptr) {
        CloseOwnMessageBox();
        // When Create could not load the layout there is none of ours to close.
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

// The order is bind, set the first visible state, then ask the server. If the layout fails to
// load, nothing is bound and no request goes out.
void CLoveTreeSystemDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    // The close button also becomes the dialog's cancel control, which is why LoveBind hands the
    // control back.
    SetCancelControl(LoveBind("TreeBtnClose", [this] { Close(); }));
    LoveBind("LoveHelp", [] {
        layerctl::Show("WinHelp", true);
        // The tree stays visible behind the help but takes no clicks until HelpClose enables it
        // again.
        layerctl::Enable("WinLoveTree", false);
    });
    LoveBind("HelpClose", [] {
        layerctl::Show("WinHelp", false);
        layerctl::Enable("WinLoveTree", true);
    });
    for (int32_t i = 0; i < CANDIDATES; ++i) {
        // The number is captured by value, so each of the five buttons keeps its own index after
        // the loop has moved on.
        LoveBind(layerctl::Named("IconBtn%d", i), [this, i] { OnLight(i); });
    }
    LoveBind("LoveUpdate", [this] { OnRefreshClick(); });
    LoveBind("LovePrize", [this] { OnShowPrizes(); });
    LoveBind("PrizeClose", [this] { OnClosePrizes(); });
    LoveBind("PrizeDraw", [this] { OnDrawPrize(); });
    LoveBind("PrizeExchange", [this] { OnShowExchange(); });
    LoveBind("DrawX", [] { layerctl::Show("WinDraw", false); });
    for (int32_t row = 0; row < EXCHANGE_ROWS; ++row) {
        LoveBind(layerctl::Named("DrawOn%d", row), [this, row] { OnPickRow(row); });
    }
    LoveBind("DrawNext", [this] { OnNextPage(); });
    LoveBind("DrawBack", [this] { OnPrevPage(); });
    LoveBind("DrawDraw", [this] { OnExchangeClick(); });
    if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("lovexperience")) {
        bar->SetRange(0, 99);
        bar->SetPos(0);
    }
    layerctl::SetLabelText("m_pTreePointAll", "16");
    // Both tree pictures stay hidden until the state reply tells the hearts; OnTreeStateAck then
    // shows exactly one of them.
    layerctl::Show("LoveAn", false);
    layerctl::Show("LoveAn1", false);
    for (const char* panel : {"WinHelp", "WinDraw", "WinPrize"}) {
        layerctl::Show(panel, false);
    }
    layerctl::Show("WinLoveTree", true);
    // Sent last, with the controls bound and the panels set. OnTreeStateAck fills in the numbers
    // and icons when the answer arrives.
    GameSend(CMsg(MSG_LOVETREE_STATE_REQUEST), 0);
}

// --- actions ------------------------------------------------------------------------------------

void CLoveTreeSystemDlg::OnLight(int32_t candidate) {
    // The candidate indexes the two position arrays below, so a number outside 0 to 4 must not get
    // past here.
    if (candidate < 0 || candidate >= CANDIDATES) {
        return;
    }
    PlaySound(SOUND_LIGHT);
    const Vec3 position{LOVE_CANDIDATE_X[candidate], LOVE_CANDIDATE_Y[candidate], 0};
    const Vec3 rotation{0, 0, 0};
    const Vec3 scale{2, 2, 2};
    // One emitter serves both this effect and the one of OnGlow, so whatever it still plays is
    // dropped before the new one is created.
    m_effect.Reset();
    m_effect.CreateAt(EFFECT_LIGHT, &position, &rotation, &scale, 2, 2, 0, nullptr, nullptr);
    CMsg msg(MSG_LOVETREE_LIGHT);
    // The message carries the button's place, 0 to 4, not the icon on it. Nothing is marked as lit
    // here; the reply MSG_LOVETREE_LIT brings the whole new state to OnTreeStateAck.
    msg.WriteData(&candidate, 4);
    GameSend(msg, 0);
}

// Reads the visibility that DrawCandidates last gave the glow controls, so the answer is as fresh
// as the last drawing. Renaming or hiding those controls elsewhere changes what OnRefreshClick
// asks.
bool CLoveTreeSystemDlg::AnyGlow() const {
    for (int32_t i = 0; i < CANDIDATES; ++i) {
        if (layerctl::IsVisible(layerctl::Named("IconEft%d", i))) {
            return true;
        }
    }
    return false;
}

// Picks one of four questions: with or without a warning that a glowing candidate would be lost,
// and with the number of free refreshes left or the price. Two free refreshes and no glow give the
// free text with a 2 in it.
void CLoveTreeSystemDlg::OnRefreshClick() {
    const bool  glow = AnyGlow();
    // Fixed when the question is asked and captured by the answer, so the request takes the route
    // the text promised even if m_freeRefresh changes while the box is open.
    const bool  free = m_freeRefresh > 0;
    std::string text;
    if (glow) {
        text = free ? LoveFormat("当前按钮中已经拥有可点亮按钮,是否继续刷新,当前还拥有%d次刷新",
                                 m_freeRefresh)
                    : Gbk("当前按钮中已经拥有可点亮按钮,是否继续刷新,继续刷新需要花费500M币刷新");
    } else {
        text = free ? LoveFormat("当前还拥有%d次刷新,是否刷新", m_freeRefresh)
                    : Gbk("是否花费500M币刷新");
    }
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(LOVE_BOX_CONFIRM, 0, 0, 0);
    UI()->SetMessageString(text);
    CNoticeDlg* const box = UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    // A paid refresh spends M coins: it goes through the password guard; a free one does not.
    box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), free](int32_t answer) {
        // The box can outlive the dialog. The handler holds only a weak life token and no pointer
        // to the dialog, and does nothing once the dialog is gone.
        if (life.lock() == nullptr || answer != NOTICE_OK) {
            return;
        }
        if (free) {
            CSecurityPassword::SendFreeForm(CMsg(MSG_LOVETREE_REFRESH), 0);
        } else {
            CSecurityPassword::GetInstance().Send(CMsg(MSG_LOVETREE_REFRESH), 0);
        }
    }));
}

void CLoveTreeSystemDlg::OnShowPrizes() {
    layerctl::Show("WinPrize", true);
    layerctl::Show("WinLoveTree", false);
    // The panel opens at once and shows its former rows until OnPrizeListAck redraws them.
    GameSend(CMsg(MSG_LOVETREE_PRIZES_REQUEST), 0);
}

void CLoveTreeSystemDlg::OnClosePrizes() {
    layerctl::Show("WinPrize", false);
    layerctl::Show("WinLoveTree", true);
}

void CLoveTreeSystemDlg::OnDrawPrize() {
    // Asks for the first prize whose mark is 0. The index counts from zero: with the first two
    // claimed it is 2, the prize at 40 hearts.
    const auto    open  = std::find(m_claimed.begin(), m_claimed.end(), 0);
    const int32_t index = static_cast<int32_t>(open - m_claimed.begin());
    CMsg          msg(MSG_LOVETREE_PRIZE_DRAW);
    msg.WriteData(&index, 4);
    GameSend(msg, 0);
}

void CLoveTreeSystemDlg::OnShowExchange() {
    layerctl::Show("WinDraw", true);
    GameSend(CMsg(MSG_LOVETREE_EXCHANGE_LIST_REQUEST), 0);
}

// Makes the three buttons act as one group: the picked one is checked and the others are cleared.
// The row is a place on the page, not a record number, and it is kept when the page turns.
void CLoveTreeSystemDlg::OnPickRow(int32_t row) {
    if (row < 0 || row >= EXCHANGE_ROWS) {
        return;
    }
    for (int32_t i = 0; i < EXCHANGE_ROWS; ++i) {
        layerctl::Check(layerctl::Named("DrawOn%d", i), i == row);
    }
    m_selectedRow = row;
}

// The page is either 0 or 1. Page 1 starts at record 3, and at either end a notice appears instead
// of a redraw.
void CLoveTreeSystemDlg::OnNextPage() {
    if (m_page == 0) {
        m_page = 1;
        DrawExchangePage();
    } else {
        LoveNotice(Gbk("已经是最后一页了"));
    }
}

void CLoveTreeSystemDlg::OnPrevPage() {
    if (m_page == 1) {
        m_page = 0;
        DrawExchangePage();
    } else {
        LoveNotice(Gbk("已经是第一页了"));
    }
}

void CLoveTreeSystemDlg::OnExchangeClick() {
    // Page and row together give the record: page 1 and row 2 make 1 * 3 + 2 = 5.
    const int32_t index = m_page * EXCHANGE_ROWS + m_selectedRow;
    // Covers a list that is empty or not yet received, and a picked row that is blank because the
    // page is only partly filled.
    if (index < 0 || static_cast<size_t>(index) >= m_records.size()) {
        MRV_LOG_WARNING("the exchange row names no record (%d of %zu); nothing asked", index,
                        m_records.size());
        return;
    }
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(LOVE_BOX_CONFIRM, 0, 0, 0);
    // The name is joined on, not formatted in, so a percent sign in a server's text stays plain
    // text.
    UI()->SetMessageString(Gbk("是否兑换") + m_records[index].name);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The index is captured by value: turning the page while the box is open doesn't change
        // which record is asked for.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([life = GetLife(), index](int32_t answer) {
            if (life.lock() == nullptr || answer != NOTICE_OK) {
                return;
            }
            CMsg msg(MSG_LOVETREE_EXCHANGE);
            msg.WriteData(&index, 4);
            GameSend(msg, 0);
        }));
    }
}

// --- replies ------------------------------------------------------------------------------------

void CLoveTreeSystemDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    // Comes before the first read. The handlers still read every field after it, so it does not
    // drop the content.
    msg->Clear();
    switch (msg->GetID()) {
        // Both messages carry the full state in the same layout, so lighting a slot is drawn by
        // the same path as the first opening.
        case MSG_LOVETREE_STATE:
        case MSG_LOVETREE_LIT:
            OnTreeStateAck(*msg);
            break;
        case MSG_LOVETREE_REFRESHED:
            OnRefreshAck(*msg);
            break;
        case MSG_LOVETREE_PRIZES:
            OnPrizeListAck(*msg);
            break;
        case MSG_LOVETREE_PRIZE_DRAWN:
            OnPrizeDrawAck(*msg);
            break;
        case MSG_LOVETREE_EXCHANGE_LIST:
            OnExchangeListAck(*msg);
            break;
        case MSG_LOVETREE_EXCHANGED:
            OnExchangeAck(*msg);
            break;
        case MSG_LOVETREE_GLOW:
            OnGlow();
            break;
        default:
            break;
    }
}

// Layout after the four-byte result: three counts, four slots of icon and lit mark, five candidate
// icons. That is 12 + 32 + 20 = 64 bytes. All of it goes into locals first, so a short reply
// leaves the old state whole.
void CLoveTreeSystemDlg::OnTreeStateAck(CMsg& msg) {
    int32_t result = 0;
    if (!LoveResult(msg, result)) {
        return;
    }
    if (result != 0) {
        LoveCodeNotice(LOVE_STATE_TEXTS, result);
        return;
    }
    int32_t                         counts[3] = {};
    std::array<Slot, SLOTS>         slots{};
    std::array<int32_t, CANDIDATES> candidates{};
    msg.ReadData(counts, sizeof counts);
    for (Slot& slot : slots) {
        msg.ReadData(&slot.icon, 4);
        msg.ReadData(&slot.lit, 4);
    }
    msg.ReadData(candidates.data(), sizeof candidates);
    if (LoveShort(msg)) {
        return;
    }
    m_hearts      = counts[0];
    m_second      = counts[1];
    m_freeRefresh = counts[2];
    m_slots       = slots;
    m_candidates  = candidates;
    if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("lovexperience")) {
        // Integer division: 140 hearts put the bar at 46 of its 0 to 99.
        bar->SetPos(m_hearts / 3);
    }
    layerctl::SetLabelText("loveTreeAmount", std::to_string(m_hearts));
    layerctl::SetLabelText("loveTreeUpdate", std::to_string(m_freeRefresh));
    layerctl::SetLabelText("loveTreeNow", std::to_string(m_second));
    // Exactly one of the two is visible: 140 hearts show LoveAn, 139 show LoveAn1.
    layerctl::Show("LoveAn", m_hearts >= FULL_TREE);
    layerctl::Show("LoveAn1", m_hearts < FULL_TREE);
    for (int32_t i = 0; i < SLOTS; ++i) {
        layerctl::Show(layerctl::Named("IconTreeEft%d", i), m_slots[i].lit != 0);
        LoveShowIcon(layerctl::Named("IconTree%d", i), m_slots[i].icon);
    }
    // Must follow the assignment of m_slots, because the glow compares the candidates with them.
    DrawCandidates();
}

// A candidate glows when it matches a slot not yet lit.
void CLoveTreeSystemDlg::DrawCandidates() {
    for (int32_t i = 0; i < CANDIDATES; ++i) {
        bool glow = false;
        for (const Slot& slot : m_slots) {
            if (slot.icon == m_candidates[i]) {
                glow = slot.lit == 0;
            }
        }
        layerctl::Show(layerctl::Named("IconEft%d", i), glow);
        LoveShowIcon(layerctl::Named("Icon%d", i), m_candidates[i]);
    }
}

// Brings only the free count and five new candidates. The slots stay as the last state reply left
// them, and DrawCandidates matches the new icons against those.
void CLoveTreeSystemDlg::OnRefreshAck(CMsg& msg) {
    int32_t result = 0;
    if (!LoveResult(msg, result)) {
        return;
    }
    if (result != 0) {
        LoveCodeNotice(LOVE_REFRESH_TEXTS, result);
        return;
    }
    int32_t                         free = 0;
    std::array<int32_t, CANDIDATES> candidates{};
    msg.ReadData(&free, 4);
    msg.ReadData(candidates.data(), sizeof candidates);
    if (LoveShort(msg)) {
        return;
    }
    m_freeRefresh = free;
    m_candidates  = candidates;
    layerctl::SetLabelText("loveTreeUpdate", std::to_string(m_freeRefresh));
    DrawCandidates();
}

// The row must be 0 to 9, which OnPrizeListAck checks. Claimed hides both labels and replaces the
// number by a text. Otherwise the hearts decide: for row 0, with its threshold of 15, 15 hearts
// show PrizeLabel0 and 14 show PrizeLabelB0.
void CLoveTreeSystemDlg::DrawPrizeRow(int32_t row, int32_t item) {
    const int32_t threshold = THRESHOLDS[row];
    const bool    claimed   = m_claimed[row] != 0;
    LoveShowItem(layerctl::Named("PrizeAvatar%d", row), item);
    layerctl::Show(layerctl::Named("PrizeLabel%d", row), !claimed && m_hearts >= threshold);
    layerctl::Show(layerctl::Named("PrizeLabelB%d", row), !claimed && m_hearts < threshold);
    layerctl::SetLabelText(layerctl::Named("PrizeLabelTex%d", row),
                           claimed ? Gbk("已领取") : std::to_string(threshold));
}

void CLoveTreeSystemDlg::OnPrizeListAck(CMsg& msg) {
    int32_t result = 0;
    if (!LoveResult(msg, result)) {
        return;
    }
    if (result != 0) {
        LoveNotice(Gbk("数据库错误"));
        return;
    }
    // Ten rows of six numbers, 240 bytes. Column 0 is the prize number counted from 1, column 1
    // the claimed mark and column 3 the item; the rest are read but not used.
    int32_t rows[PRIZES][6] = {};
    msg.ReadData(rows, sizeof rows);
    if (LoveShort(msg)) {
        return;
    }
    // The marks are stored before any row is drawn, because DrawPrizeRow reads them from
    // m_claimed.
    for (int32_t i = 0; i < PRIZES; ++i) {
        m_claimed[i] = rows[i][1];
    }
    for (int32_t i = 0; i < PRIZES; ++i) {
        const int32_t number = rows[i][0];
        // The number comes from the server and becomes an index into THRESHOLDS and m_claimed, so
        // only 1 to 10 may pass; they draw rows 0 to 9. A bad row is skipped and the others are
        // still drawn.
        if (number < 1 || number > PRIZES) {
            MRV_LOG_WARNING("the love tree's prize list names prize %d; not drawn", number);
            continue;
        }
        DrawPrizeRow(number - 1, rows[i][3]);
    }
}

void CLoveTreeSystemDlg::OnPrizeDrawAck(CMsg& msg) {
    int32_t result = 0;
    if (!LoveResult(msg, result)) {
        return;
    }
    if (result != 0) {
        LoveCodeNotice(LOVE_DRAW_TEXTS, result);
        return;
    }
    int32_t kind = 0, amount = 0;
    msg.ReadData(&kind, 4);
    // Only these two kinds are followed by an amount. Reading one for another kind would run past
    // the body and make a good reply look short.
    if (kind == 1 || kind == 2) {
        msg.ReadData(&amount, 4);
    }
    if (LoveShort(msg)) {
        return;
    }
    LoveNotice(kind == 1   ? LoveFormat("你已经领取%dG币 ,请到邮箱中查看", amount)
               : kind == 2 ? LoveFormat("你已经领取%dH币 ,请到邮箱中查看", amount)
                           : Gbk("领取成功,请到邮箱中查看"));
    PlaySound(SOUND_PRIZE);
    // Asks for the list again so that the claimed marks are renewed; OnDrawPrize picks its next
    // prize from them.
    GameSend(CMsg(MSG_LOVETREE_PRIZES_REQUEST), 0);
}

void CLoveTreeSystemDlg::DrawExchangePage() {
    // All three rows are written each time, so a partly filled page clears what the last one left.
    // With five records, page 1 shows records 3 and 4, and its third row gets empty texts and item
    // 0.
    for (int32_t k = 0; k < EXCHANGE_ROWS; ++k) {
        const size_t  index = static_cast<size_t>(m_page * EXCHANGE_ROWS + k);
        const Record* row   = index < m_records.size() ? &m_records[index] : nullptr;
        std::string   name, need;
        if (row != nullptr) {
            name = row->days == -1 ? row->name + Gbk("(永久)")
                                   : row->name + LoveFormat("(%d天)", row->days);
            need = LoveFormat("需要碎片: %d", row->fragments);
        }
        layerctl::SetLabelText(layerctl::Named("DrawName%d", k), name);
        layerctl::SetLabelText(layerctl::Named("DrawTime%d", k), need);
        LoveShowItem(layerctl::Named("DrawAvatar%d", k), row != nullptr ? row->item : 0);
    }
}

void CLoveTreeSystemDlg::ShowFragments(int32_t fragments) {
    layerctl::SetLabelText("DrawNum", LoveFormat("当前碎片数量: %d", fragments));
}

void CLoveTreeSystemDlg::OnExchangeListAck(CMsg& msg) {
    int32_t result = 0;
    if (!LoveResult(msg, result)) {
        return;
    }
    if (result != 0) {
        LoveNotice(Gbk("数据库错误"));
        return;
    }
    int32_t fragments = 0, count = 0;
    msg.ReadData(&fragments, 4);
    msg.ReadData(&count, 4);
    // A record is at least its five numbers and an empty name's terminator.
    constexpr size_t RECORD_MIN_BYTES = 5 * 4 + 1;
    // The count must be known to be present before it is judged and used as a size.
    if (LoveShort(msg)) {
        return;
    }
    // Checked before the vector is allocated, so a wrong count can't ask for a huge one. At 21
    // bytes a record, a count of 10 needs 210 bytes and is refused with 200 left. The product is
    // taken in 64 bits so it can't wrap.
    if (count < 0 || static_cast<uint64_t>(count) * RECORD_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the love tree's exchange list promises %d records in %zu bytes; ignored",
                        count, msg.GetRemaining());
        return;
    }
    std::vector<Record> records(static_cast<size_t>(count));
    for (Record& record : records) {
        int32_t     unused = 0;
        std::string name;
        // The first and fifth fields are not kept, but they must be read to bring the next field
        // into place.
        msg.ReadData(&unused, 4);
        msg.ReadData(&record.fragments, 4);
        msg.ReadData(&record.item, 4);
        msg >> name;
        msg.ReadData(&unused, 4);
        msg.ReadData(&record.days, 4);
        record.name = GbkTruncate(name, NAME_BYTES);
    }
    // Needed a second time: the first test assumed empty names, and longer ones can still use up
    // the body before the last record.
    if (LoveShort(msg)) {
        return;
    }
    m_records = std::move(records);
    // Set before the drawing, which works out its records from the page.
    m_page    = 0;
    DrawExchangePage();
    ShowFragments(fragments);
}

void CLoveTreeSystemDlg::OnExchangeAck(CMsg& msg) {
    int32_t result = 0;
    if (!LoveResult(msg, result)) {
        return;
    }
    if (result != 0) {
        LoveCodeNotice(LOVE_EXCHANGE_TEXTS, result);
        return;
    }
    // Only the new fragment count comes back. The records and the page stay as they are, so just
    // that label is rewritten.
    int32_t fragments = 0;
    msg.ReadData(&fragments, 4);
    if (LoveShort(msg)) {
        return;
    }
    ShowFragments(fragments);
    PlaySound(SOUND_EXCHANGE);
    LoveNotice(Gbk("兑换成功"));
}

// The message carries no field that is read. The effect replaces whatever OnLight started, as both
// use m_effect.
void CLoveTreeSystemDlg::OnGlow() {
    const Vec3 position{10, 50, 0};
    const Vec3 rotation{0, 0, 0};
    const Vec3 scale{5, 5, 5};
    m_effect.Reset();
    m_effect.CreateAt(EFFECT_GLOW, &position, &rotation, &scale, 2, 2, 0, nullptr, nullptr);
}
