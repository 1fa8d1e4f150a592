// The puzzle-piece dialog's task block, requests and replies.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t PIECES_COUNT_HIGH  = 0xFFFFCD06;
constexpr uint32_t PIECES_COUNT_PLAIN = 0xFFFFFFFF;
// The prices in OnAccept hang on this number: the sixth task of the day is the first paid one and
// takes price slot 0, so the fixed 6 subtracted there must change together with it.
constexpr int32_t  PIECES_FREE_TASKS  = 5;
constexpr int32_t  PIECES_DAY_TASKS   = 10;
// OnPiecesAck refuses a larger count before it loops, so a wrong count can't make it build
// oversized maps. The product is 63 entries, or 756 bytes at 12 bytes each.
constexpr uint32_t PIECES_MAX_ENTRIES = 7 * 9;  // seven puzzles of at most nine piece numbers
constexpr int32_t  PIECES_AWARD_BOX   = 9;      // the box's award form

// The key finds the text in m_tasks. State 0 offers the task, 1 is a task under way that may be
// abandoned, and 2 lets it be submitted. The count stays 0 when the message has none.
struct PieceTaskBlock {
    int32_t key = 0, state = 0, progress = 0, count = 0;
};

// Only the task info reply carries the count; submit, abandon and change replies are read without
// it. One check after the last read covers them all, so a false result means the block must not be
// used.
bool ReadPieceTaskBlock(CMsg& msg, bool withCount, PieceTaskBlock& block) {
    msg.ReadData(&block.key, 4).ReadData(&block.state, 4).ReadData(&block.progress, 4);
    if (withCount) {
        msg.ReadData(&block.count, 4);
    }
    return !msg.IsBad();
}

// The GBK text of a UTF-8 format with its "%d" and "%s" filled in order.
std::string PiecesFill(const char* utf8Format, std::initializer_list<std::string> values) {
    // The format is converted first and the values go in as they are, so a caller with non-ASCII
    // values must pass them in GBK already. Looking for the byte '%' is sound here, since GBK
    // trail bytes start at 0x40.
    std::string text = Gbk(utf8Format);
    size_t      from = 0;
    for (const std::string& value : values) {
        const size_t at = text.find('%', from);
        // More values than placeholders, or a '%' as the last byte, ends the filling and leaves
        // the rest of the text as it is.
        if (at == std::string::npos || at + 1 >= text.size()) {
            break;
        }
        // Two bytes go, whatever letter follows the '%'. The search then resumes behind the
        // inserted value, so a '%' inside a value is not mistaken for the next placeholder.
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

// A picture added under a control of the box; the box's layout is made anew for every box, so
// the picture goes with it. A whole picture (the catalogue's) or an animation of the folder.
void PiecesAwardPicture(const char* control, const std::string& picture, bool whole, float x,
                        float y, float scale) {
    // Without a UI the cast gets null and the result is null too, so a missing UI, a missing
    // control and a control that is no window all end in the same warning.
    auto* const parent = dynamic_cast<Ctl2D::CCtlWindow*>(
        CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(control) : nullptr);
    if (parent == nullptr) {
        MRV_LOG_WARNING("the message box has no %s; the award's picture is left out", control);
        return;
    }
    // The unique_ptr holds the picture until Create has succeeded, so a failed one is freed on
    // return. After that the parent must be the sole owner, hence the release below.
    auto          shown = std::make_unique<Ctl2D::CCtlStatic>();
    const DevRect unsized{0, 0, 1, 1};  // a whole picture gives the size afterwards
    if (!shown->Create(whole ? nullptr : picture.c_str(), whole ? &unsized : nullptr, parent)) {
        MRV_LOG_WARNING("the award picture %s cannot be shown", picture.c_str());
        return;
    }
    Ctl2D::CCtlStatic* const placed = shown.release();  // the box's tree owns it now
    if (whole) {
        CPiecesDlg::ShowWholePicture(placed, picture);
    }
    placed->m_x      = x;
    placed->m_y      = y;
    placed->m_scaleX = scale;
    placed->m_scaleY = scale;
}

// The award form of the box for a new piece: the piece in the item well, its puzzle's word
// beside it and the text raised a little over them.
void PiecesAwardBox(const std::string& piecePicture, uint32_t puzzleNumber) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(PIECES_AWARD_BOX, 0, 0, 0);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    // The pack and the picture folder are global settings. Both are put back below, and the
    // returns for a missing UI or box come before either is changed; a new early return after this
    // point would leave them switched for later loads.
    SetCurrentPack("Datas\\UI.bin");
    PiecesAwardPicture("ItemAward", piecePicture, true, 0, 3, 0.64f);
    const std::string previous = CNetDialogBase::SwapImageDir(CPiecesDlg::PICTURES);
    PiecesAwardPicture("unnamed3", "Word" + std::to_string(puzzleNumber) + ".an", false, 113, 32,
                       1);
    CNetDialogBase::SwapImageDir(previous);
    ResetCurrentPack();
    if (Ctl2D::CCtlLabel* const text = box->GetLabel(CNoticeDlg::CTL_AWARD_TEXT)) {
        text->SetText(Gbk("恭喜你获得了新碎片1块"));
        // The shift is relative to the layout's own place. It relies on each box having a fresh
        // layout; on a kept one the text would climb 12 further with every award.
        text->m_y -= 12;
    }
}

std::string PiecesFormatTotal(int32_t value) {
    return "/" + std::to_string(value);
}

// True means stop: the message ended before the fields read so far. Call it after the reads it
// should cover, since it judges the message's state at that moment.
bool PiecesShort(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("puzzle-piece reply %u is short; ignored", msg.GetID());
        return true;
    }
    return false;
}

// Takes the first four bytes, so what follows is read from behind the result. The start value −1
// matches neither 0, which the handlers take as success, nor 1, which some of them answer with the
// box about the balance.
int32_t PiecesResult(CMsg* msg) {
    int32_t result = -1;
    msg->ReadData(&result, 4);
    return result;
}

}  // namespace

// --- the task block ----------------------------------------------------------------------------

void CPiecesDlg::ShowAcceptCount(int32_t count) {
    // The member is set even if the label is missing, because OnAccept works out the next task's
    // number and price from it. A count of 5 is still shown plain; 6 is the first in the other
    // colour.
    m_accepted = count;
    dailyui::SetLabelText("NumAccept", std::to_string(count));
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(dailyui::Find("NumAccept"))) {
        label->SetTextColour(count > PIECES_FREE_TASKS ? PIECES_COUNT_HIGH : PIECES_COUNT_PLAIN);
    }
}

// Expects the result to be read already and the message to stand at the block. A short block
// returns before any control or member changes. The task's text, total and reward come from
// m_tasks, while the state and progress come from the server.
void CPiecesDlg::ShowTaskInfo(CMsg& msg, bool withCount) {
    PieceTaskBlock block;
    if (!ReadPieceTaskBlock(msg, withCount, block)) {
        PiecesShort(msg);
        return;
    }
    if (withCount) {
        ShowAcceptCount(block.count);
    }
    // Either just set from this block or, for replies without a count, still the one from an
    // earlier reply.
    const int32_t count = m_accepted;
    const auto    task  = m_tasks.find(static_cast<uint32_t>(block.key));
    if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(dailyui::Find("Content"))) {
        // Cleared before the task is known to exist, so an unknown key shows an empty list rather
        // than the previous task's text.
        list->DeleteAllItems();
        if (task != m_tasks.end()) {
            for (const std::string& row : SplitTaskRows(task->second.text)) {
                list->AddItem(row.c_str());
            }
        }
    }
    if (task == m_tasks.end()) {
        MRV_LOG_WARNING("puzzle-piece task %d has no text", block.key);
    }
    m_reward = task != m_tasks.end() ? task->second.reward : 0;
    dailyui::SetLabelText("Degree", std::to_string(block.progress));
    dailyui::SetLabelText("Total",
                          PiecesFormatTotal(task != m_tasks.end() ? task->second.total : 0));
    dailyui::SetLabelText("NumFree", PiecesFormatTotal(PIECES_FREE_TASKS));
    dailyui::SetLabelText("NumObtain", std::to_string(m_reward));

    // State 0 below ten tasks gives Accept and Change. State 0 at ten keeps Accept visible but
    // disabled, with AcceptHideTip shown. State 1 shows Submit disabled and enables Abandon; state
    // 2 enables Submit and disables Abandon.
    const bool full = count == PIECES_DAY_TASKS;
    dailyui::Show("Accept", block.state == 0);
    dailyui::Enable("Accept", !full);
    dailyui::Show("AcceptHideTip", full && block.state == 0);
    dailyui::Show("Submit", block.state != 0);
    dailyui::Enable("Submit", block.state == 2);
    dailyui::Enable("Abandon", block.state == 1);
    dailyui::Enable("Change", block.state == 0 && !full);
}

// --- requests ----------------------------------------------------------------------------------

void CPiecesDlg::OnAccept() {
    // The day's count is a byte to the server; any count the server sends wraps the same way.
    const int32_t n = static_cast<uint8_t>(static_cast<uint32_t>(m_accepted) + 1u);
    // With 4 tasks accepted n is 5 and still free; with 5 accepted n is 6 and goes on to the
    // prices.
    if (n <= PIECES_FREE_TASKS) {
        // One of the day's free tasks: plain, the guard knows this form.
        CMsg msg(MSG_PIECE_TASK_ACCEPT);
        SendAndWaitFreeForm(&msg, 0);
        return;
    }
    // Past the prices there is nothing to pay with: nothing is asked or sent.
    const int32_t price = n - 6;
    // The last slot is the price of changing a task, so it is kept out of reach here. Task 6 uses
    // slot 0 and task 10 slot 4; task 11 would reach slot 5 and is refused.
    if (price < 0 || price >= static_cast<int32_t>(m_prices.size()) - 1) {
        MRV_LOG_WARNING("puzzle-piece task %d of the day has no price; not accepted", n);
        return;
    }
    // The two literals are joined by the compiler, so the '%' at the end of the first and the 'd'
    // opening the second form one placeholder.
    const std::string text = PiecesFill(
        "今日免费任务已全部完成，要接受第%d个任务，需要花费%"
        "dM币，但获得碎片的机率有所提高，是否接受任务",
        {std::to_string(n), std::to_string(m_prices[static_cast<size_t>(price)])});
    Ask(text, [this] {
        CMsg msg(MSG_PIECE_TASK_ACCEPT);
        SendAndWaitGuarded(&msg, 0);
    });
}

void CPiecesDlg::OnAbandon() {
    Ask(Gbk("确定放弃任务"), [this] { Request(MSG_PIECE_TASK_ABANDON); });
}

void CPiecesDlg::OnChange() {
    // Slot 5 is the price of a change; slots 0 to 4 belong to the paid tasks in OnAccept.
    Ask(PiecesFill("更换任务花费%dM币，是否更换", {std::to_string(m_prices[5])}), [this] {
        CMsg msg(MSG_PIECE_TASK_CHANGE);
        SendAndWaitGuarded(&msg, 0);
    });
}

void CPiecesDlg::OnSubmit() {
    Request(MSG_PIECE_TASK_SUBMIT);
}

void CPiecesDlg::OnToElement() {
    Ask(Gbk("你的碎片已经达到5块，可以转化为炼金元素1个，是否转化"), [this] {
        // Looked up when the question is answered, not when it is asked, since a pieces reply may
        // have replaced m_raws in between. A piece no longer in the map sends nothing.
        const auto raw = m_raws.find(m_selected);
        if (raw == m_raws.end()) {
            return;
        }
        CMsg          msg(MSG_PIECE_TO_ELEMENT);
        const int32_t code = static_cast<int32_t>(raw->second);
        msg.WriteData(&code, 4);
        SendAndWait(&msg, 0);
    });
}

void CPiecesDlg::OnTransform() {
    // m_target must lie within 0 to 7. Entry 0 is the random piece; OnPiecesAck marks only entries
    // 1 to 7 as complete, so it doesn't stop a random target.
    if (m_puzzles[static_cast<size_t>(m_target)].complete) {
        m_ownBox = dailyui::Box("拼图已集齐，请转化为其他碎片吧");
        return;
    }
    const auto raw = m_raws.find(m_selected);
    if (raw == m_raws.end()) {
        return;
    }
    CMsg          msg(MSG_PIECE_TRANSFORM);
    const int32_t code   = static_cast<int32_t>(raw->second);
    // The dialog counts the random piece as 0, but the server is sent 255 for it; puzzles 1 to 7
    // go out under their own number.
    const int32_t target = m_target == 0 ? RANDOM_TARGET : m_target;
    msg.WriteData(&code, 4).WriteData(&target, 4);
    SendAndWaitGuarded(&msg, 0);
}

void CPiecesDlg::OnExchange() {
    CMsg          msg(MSG_PUZZLE_EXCHANGE);
    // The server gets the puzzle's id, not its index: puzzle 3 is sent as 3000.
    const int32_t id = static_cast<int32_t>(m_puzzles[static_cast<size_t>(m_current)].id);
    msg.WriteData(&id, 4);
    SendAndWait(&msg, 0);
}

void CPiecesDlg::OnTitleRow(int32_t row) {
    CMsg          msg(MSG_TITLE_CHOOSE);
    // TitleView leaves out table row 0, so list row 0 is table row 1. Adding one gives back the
    // index in the title table.
    const int32_t kind = TITLE_KIND, number = row + 1;
    msg.WriteData(&kind, 4).WriteData(&number, 4);
    SendAndWait(&msg, 0);
    if (row >= 0 && static_cast<size_t>(row) < m_titleRows.size()) {
        // Shown at once, without waiting for the answer: OnTitleAck does nothing with it.
        dailyui::SetLabelText("Rank", m_titleRows[static_cast<size_t>(row)]);
    }
    dailyui::Show("WinRankList", false);
}

// --- replies -----------------------------------------------------------------------------------

void CPiecesDlg::OnTaskInfoAck(CMsg* msg) {
    if (PiecesResult(msg) != 0 || PiecesShort(*msg)) {
        return;
    }
    // Read whole before anything shows: block, count and the six prices.
    CMsg                   whole = *msg;
    // The copy is read to its end as a trial, which leaves the original standing at the block for
    // ShowTaskInfo. A reply cut off inside the prices therefore changes nothing on screen.
    PieceTaskBlock         block;
    std::array<int32_t, 6> prices{};
    ReadPieceTaskBlock(whole, true, block);
    whole.ReadData(prices.data(), sizeof prices);
    if (PiecesShort(whole)) {
        return;
    }
    ShowTaskInfo(*msg, true);
    m_prices                       = prices;
    const CPlayerInfo* const local = LocalPlayerRecord();
    // This replaces every entry, along with the prices and complete flags stored in them, so
    // pieces and transform prices are requested again right after. Without a player record the
    // "female" folder is used.
    m_puzzles = BuildCatalogue(local != nullptr && local->gender != 0 ? "male" : "female", m_probe);
    Request(MSG_PIECES_REQUEST);
    Request(MSG_PLAYER_INFO_REQUEST);
    Request(MSG_PIECE_PRICES_REQUEST);
}

void CPiecesDlg::OnAcceptAck(CMsg* msg) {
    const int32_t result = PiecesResult(msg);
    if (PiecesShort(*msg)) {
        return;
    }
    if (result == 0) {
        // No count is read from this reply, so the shown one is raised here; the test keeps the
        // addition from overflowing.
        ShowAcceptCount(m_accepted < INT32_MAX ? m_accepted + 1 : m_accepted);
        // No task block is read here either, so the buttons are set by hand to those of a task
        // under way. Submit keeps the enabled state ShowTaskInfo last gave it.
        dailyui::Show("Accept", false);
        dailyui::Show("Submit", true);
        dailyui::Enable("Abandon", true);
        dailyui::Enable("Change", false);
    } else if (result == 1) {
        m_ownBox = dailyui::Box("余额不足！");
    }
}

void CPiecesDlg::OnSubmitAck(CMsg* msg) {
    if (PiecesResult(msg) != 0 || PiecesShort(*msg)) {
        return;
    }
    // Must come before ShowTaskInfo, which overwrites m_reward with the reward of the task in this
    // reply.
    m_ownBox = dailyui::BoxGbk(PiecesFill("恭喜您获得%d块新碎片", {std::to_string(m_reward)}));
    dailyui::Show("Submit", false);
    dailyui::Show("Accept", true);
    ShowTaskInfo(*msg, false);
    Request(MSG_PIECES_REQUEST);
}

void CPiecesDlg::OnAbandonAck(CMsg* msg) {
    if (PiecesResult(msg) == 0 && !PiecesShort(*msg)) {
        ShowTaskInfo(*msg, false);
    }
}

void CPiecesDlg::OnChangeAck(CMsg* msg) {
    const int32_t result = PiecesResult(msg);
    if (PiecesShort(*msg)) {
        return;
    }
    if (result == 0) {
        ShowTaskInfo(*msg, false);
    } else if (result == 1) {
        m_ownBox = dailyui::Box("余额不足！");
    }
}

void CPiecesDlg::OnPiecesAck(CMsg* msg) {
    if (PiecesResult(msg) != 0 || PiecesShort(*msg)) {
        return;
    }
    uint32_t n = 0;
    msg->ReadData(&n, 4);
    // The count must fit the body: 12 bytes an entry.
    if (PiecesShort(*msg) || n > PIECES_MAX_ENTRIES ||
        static_cast<size_t>(n) * 12 > msg->GetRemaining()) {
        MRV_LOG_WARNING("puzzle pieces: %u entries do not fit the reply; ignored", n);
        return;
    }
    // Both maps are filled aside and moved in only after every entry was read, so a failed read
    // keeps the old pieces. They share their keys: one holds the number owned, the other the
    // server's own code, which the piece requests send back. If a key comes twice, the later entry
    // wins.
    std::map<uint32_t, uint32_t> counts, raws;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t code = 0, unused = 0, count = 0;
        msg->ReadData(&code, 4).ReadData(&unused, 4).ReadData(&count, 4);
        counts[PieceKeyOfRaw(code)] = count;
        raws[PieceKeyOfRaw(code)]   = code;
    }
    if (PiecesShort(*msg)) {
        return;
    }
    m_counts = std::move(counts);
    m_raws   = std::move(raws);
    for (int32_t i = 1; i <= PUZZLES; ++i) {
        PuzzleInfo& puzzle = m_puzzles[static_cast<size_t>(i)];
        // Starts false for a puzzle without pictures, which would otherwise count as complete
        // because there is no piece to miss.
        puzzle.complete    = !puzzle.unchecked.empty();
        for (uint32_t p = 1; p <= puzzle.unchecked.size(); ++p) {
            // Having the key in the map is enough; the count stored under it is not looked at.
            puzzle.complete = puzzle.complete && m_counts.count(PieceKey(puzzle.id, p)) != 0;
        }
    }
    ShowPuzzle();
    ShowSelectedPiece();
    dailyui::Enable("WinPiecesSys", true);
}

void CPiecesDlg::OnElementAck(CMsg* msg) {
    if (PiecesResult(msg) != 0 || PiecesShort(*msg)) {
        return;
    }
    int32_t code = 0;
    msg->ReadData(&code, 4);
    if (PiecesShort(*msg)) {
        return;
    }
    // A code that names no element ends here, with neither a box nor a new request for the pieces.
    const int32_t kind = ElementKindOfCode(code);
    if (kind < 0) {
        return;
    }
    // The name is converted as well, because PiecesFill converts only the format.
    m_ownBox = dailyui::BoxGbk(PiecesFill("恭喜你获得了%s炼金元素1个", {Gbk(ElementName(kind))}));
    Request(MSG_PIECES_REQUEST);
}

void CPiecesDlg::OnTransformPricesAck(CMsg* msg) {
    if (PiecesResult(msg) != 0 || PiecesShort(*msg)) {
        return;
    }
    std::array<int32_t, PUZZLES> prices{};
    msg->ReadData(prices.data(), sizeof prices);
    if (PiecesShort(*msg)) {
        return;
    }
    for (int32_t i = 1; i <= PUZZLES; ++i) {
        // The reply's prices start at 0 and the puzzles at 1, so the first price goes to puzzle 1.
        // Entry 0, the random piece, keeps its own.
        m_puzzles[static_cast<size_t>(i)].price = prices[static_cast<size_t>(i - 1)];
    }
}

void CPiecesDlg::OnTransformAck(CMsg* msg) {
    // Done before the result is read, so a refused or short reply also closes the transform window
    // and gives the main one back.
    dailyui::Show("WinTransformPiece", false);
    dailyui::Enable("WinPiecesSys", true);
    const int32_t result = PiecesResult(msg);
    if (PiecesShort(*msg)) {
        return;
    }
    if (result == 1) {
        m_ownBox = dailyui::Box("余额不足！");
        return;
    }
    if (result != 0) {
        return;
    }
    int32_t code = 0;
    msg->ReadData(&code, 4);
    if (PiecesShort(*msg)) {
        return;
    }
    const uint32_t raw = static_cast<uint32_t>(code);
    for (int32_t i = 1; i <= PUZZLES; ++i) {
        const PuzzleInfo& puzzle = m_puzzles[static_cast<size_t>(i)];
        // If no puzzle matches, the loop ends without a box, and the pieces are still requested
        // afterwards.
        if (puzzle.id != PuzzleIdOfRaw(raw)) {
            continue;
        }
        // A piece number the puzzle lacks still names the puzzle: the box shows its word only.
        const uint32_t piece = PieceNumberOfRaw(raw);
        PiecesAwardBox(piece >= 1 && piece <= puzzle.show.size() ? puzzle.show[piece - 1] : "",
                       puzzle.id / 1000);
        // PiecesAwardBox returns nothing and may have given up, so the box is fetched again and
        // checked. Only a weak reference is kept, which doesn't hold the box alive.
        if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
            m_ownBox = UI()->GetMessageBox()->GetLife();
        }
        break;
    }
    Request(MSG_PIECES_REQUEST);
}

void CPiecesDlg::OnExchangeAck(CMsg* msg) {
    if (PiecesResult(msg) != 0 || PiecesShort(*msg)) {
        return;
    }
    m_ownBox = dailyui::Box("兑换成功，请去邮箱查收");
    Request(MSG_PLAYER_INFO_REQUEST);
    Request(MSG_PIECES_REQUEST);
}

// --- titles ------------------------------------------------------------------------------------

PieceTitleView CPiecesDlg::TitleView(const std::vector<HonourTitleRow>& table, int32_t count) {
    // With thresholds 0, 5, 10, −1 and a count of 7, the level becomes 2: the list holds the title
    // of row 1 and the tip says 3 more puzzles are needed. A count of 12 stops at the −1 row,
    // lists rows 1 and 2 and gives the text for all titles earned.
    PieceTitleView view;
    // The level: rows whose threshold the count reaches, never past the −1 end.
    size_t level = 0;
    // The size is tested before the row is read, and −1 before the comparison, because any count
    // from 0 up would pass a threshold of −1.
    while (level < table.size() && table[level].threshold != -1 &&
           count >= table[level].threshold) {
        ++level;
    }
    for (size_t k = 1; k < level; ++k) {
        view.rows.push_back(table[k].title);
    }
    if (level >= table.size() || table[level].threshold == -1) {
        view.tip = Gbk("您已获得所有头衔！");
    } else {
        view.tip = PiecesFill("再兑换%d张拼图就能开启新头衔哦！",
                              {std::to_string(table[level].threshold - count)});
    }
    return view;
}

void CPiecesDlg::ShowRankList(CMsg*) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    const CHonourTitle                       titles(local, TITLE_KIND);
    const std::vector<HonourTitleRow>* const table = titles.FindTable();
    const int32_t                            count = static_cast<int32_t>(local->puzzleCount);
    const PieceTitleView view = table != nullptr ? TitleView(*table, count) : PieceTitleView{};
    // Kept so that OnTitleRow can turn a clicked row into its text. Without a table the view is
    // empty, which also clears the list and the tip.
    m_titleRows               = view.rows;
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(dailyui::Find("RankListBody"))) {
        list->SetItemCount(static_cast<uint32_t>(view.rows.size()));
        list->ShowItems(static_cast<uint32_t>(view.rows.size()));
        const auto& items = list->GetItems();
        // Bounded by both sizes, as the button may hold fewer items than there are titles.
        for (size_t k = 0; k < view.rows.size() && k < items.size(); ++k) {
            items[k]->SetText(view.rows[k]);
            items[k]->SetTextColour(0xFFFFFFFF);
        }
        auto* const tail = dynamic_cast<Ctl2D::CCtlWindow*>(dailyui::Find("RankListTail"));
        if (tail != nullptr && !items.empty()) {
            // The tail goes right below the last row: with the first item at y 40, a height of 20
            // and 3 rows it lands at 100. With no rows it takes the first item's place.
            tail->m_x = items[0]->m_x;
            tail->m_y = items[0]->m_y + static_cast<float>(view.rows.size()) *
                                            static_cast<float>(items[0]->GetHeight());
        }
    }
    dailyui::SetLabelText("Points", std::to_string(count));
    const HonourTitleRow* const worn = titles.GetWornTitle();
    dailyui::SetLabelText("Rank", worn != nullptr ? worn->title : Gbk("未装备"));
    if (auto* const rank = dailyui::Find("Rank")) {
        rank->SetTipText(view.tip);
    }
}
