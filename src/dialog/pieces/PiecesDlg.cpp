/*
 * Runs the puzzle-piece dialog: pages of numbered puzzles, the pieces of the chosen puzzle, and a
 * panel for choosing a transform target. Selections live in a few members, namely the first puzzle
 * on the page, the current puzzle, the selected piece key and the target, and the Show methods
 * redraw the controls from them. The catalogue supplies picture paths, and the piece counts decide
 * which pieces appear. Picture loading depends on the current pack and image folder, which are
 * shared state, so methods that change them put them back. Layout creation ends by requesting the
 * task data, and the registered handlers take the replies.
 */
#include "dialog/pieces/PiecesDlg.h"

#include <filesystem>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t PIECES_PAGE_COLOUR     = 0xFF9227FF;
constexpr uint32_t PIECES_SELECTED_COLOUR = 0xFFFFC600;

// RankButton is left out because it toggles the title list itself.
constexpr const char* PIECES_CLOSES_TITLES[] = {"Close",
                                                "Accept",
                                                "Abandon",
                                                "Change",
                                                "Submit",
                                                "Puzzle0",
                                                "Puzzle1",
                                                "Puzzle2",
                                                "Puzzle3",
                                                "Puzzle4",
                                                "Puzzle5",
                                                "Piece0",
                                                "Piece1",
                                                "Piece2",
                                                "Piece3",
                                                "Piece4",
                                                "Piece5",
                                                "Piece6",
                                                "PuzzleFirst",
                                                "PuzzleLast",
                                                "PuzzlePre",
                                                "PuzzleNext",
                                                "TransformMaterial",
                                                "TransformPiece",
                                                "Exchange"};

// Every control the dialog drives; one the layout lacks is logged and skipped.
constexpr const char* PIECES_CONTROLS[] = {"Close",
                                           "Accept",
                                           "Abandon",
                                           "Change",
                                           "Submit",
                                           "AcceptHideTip",
                                           "NumAccept",
                                           "Degree",
                                           "Total",
                                           "NumFree",
                                           "NumObtain",
                                           "Content",
                                           "WinPiecesSys",
                                           "PuzzleFirst",
                                           "PuzzlePre",
                                           "PuzzleNext",
                                           "PuzzleLast",
                                           "Puzzle",
                                           "PieceShow",
                                           "PieceCount",
                                           "TransformMaterial",
                                           "TransformPiece",
                                           "Exchange",
                                           "ExchangeHideTip",
                                           "WinTransformPiece",
                                           "PuzzleShow",
                                           "Word",
                                           "TransformMoney",
                                           "TransformPre",
                                           "TransformNext",
                                           "Transform",
                                           "TransformCancel",
                                           "RankButton",
                                           "WinRankList",
                                           "RankListBody",
                                           "RankListTail",
                                           "Points",
                                           "Rank"};

std::string PiecesWordPicture(int32_t index) {
    return "Word" + std::to_string(index) + ".an";
}

// Null both when the control is missing and when it is not a button.
Ctl2D::CCtlButton* PiecesButton(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlButton*>(dailyui::Find(name));
}

void PiecesSetPicture(const std::string& name, const std::string& picture) {
    if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(dailyui::Find(name))) {
        window->SetPictureRect(picture.c_str(), nullptr);
    }
}

// The button is a position on the page counted from 0, not a puzzle number.
void PiecesMark(int32_t button, bool selected) {
    if (Ctl2D::CCtlButton* const b = PiecesButton(dailyui::Numbered("Puzzle", button))) {
        b->SetPressed(selected);
        b->SetTextColour(selected ? PIECES_SELECTED_COLOUR : PIECES_PAGE_COLOUR);
    }
}

// The pack's own pictures, or loose files where no archive is open.
int64_t PiecesDefaultProbe(const std::string& path) {
    if (CArcFile::IsOpen()) {
        // The entry's patch number is returned as the volume the file came from, which lets
        // BuildCatalogue tell whether pieces belong together. Minus one means there is no such
        // file.
        const ArcEntry* const entry = CArcFile::FindEntry(path);
        return entry != nullptr ? static_cast<int64_t>(entry->patch) : -1;
    }
    std::string loose = path;
    // Pack paths use backslashes, which are not separators on every platform's file system.
    for (char& c : loose) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::error_code error;
    // Loose files all report volume 0, so they count as one set. With the error_code overload a
    // file system error reads as a missing file instead of throwing.
    return std::filesystem::exists(loose, error) ? 0 : -1;
}

}  // namespace

// The probe is a member, so the archive lookup can be replaced by another source.
CPiecesDlg::CPiecesDlg() : m_probe(PiecesDefaultProbe) {}

// Draws a picture at its own size with its top left corner at the control's position, whatever
// size the control has. Returns false and leaves the control unchanged when the control is of
// another type, there is no texture manager, or the picture is empty or can't be loaded.
bool CPiecesDlg::ShowWholePicture(Ctl2D::CCtlEventSink* control, const std::string& picture) {
    auto* const shown = dynamic_cast<Ctl2D::CCtlStatic*>(control);
    if (shown == nullptr || g_pTextureMgr == nullptr || picture.empty()) {
        return false;
    }
    const TexFrame frame = g_pTextureMgr->LoadFrame(picture);
    if (frame.texture == 0) {
        MRV_LOG_WARNING("the puzzle picture %s is not in the pack", picture.c_str());
        return false;
    }
    const DevRect whole{frame.left, frame.top, frame.right, frame.bottom};
    shown->SetPicture(frame.texture, &whole, true);
    // The width and height come from the frame: a control at 40,60 with a frame from 10,0 to
    // 110,50 gives the rectangle 40,60 to 140,110.
    const DevRect at{static_cast<int32_t>(shown->m_x), static_cast<int32_t>(shown->m_y),
                     static_cast<int32_t>(shown->m_x) + frame.right - frame.left,
                     static_cast<int32_t>(shown->m_y) + frame.bottom - frame.top};
    shown->SetPictureRect(nullptr, &at);
    return true;
}

CPiecesDlg::~CPiecesDlg() {
    const auto own = m_ownBox.lock();
    // The UI has one current message box, which may by now belong to someone else. It is closed
    // only if the box opened by Ask is still alive and is still the current one.
    if (own != nullptr && UI() != nullptr && UI()->GetMessageBox() == *own) {
        UI()->CloseMessageBox();
    }
}

// Finds out how many pieces each puzzle has by probing for their pictures. Puzzle i gets id 1000 *
// i and parallel lists in which element n - 1 belongs to piece n. Only the unchecked picture is
// probed; the checked, show and mask paths are derived from the same numbers, so those files must
// exist alongside it. With no probe, the puzzles have no pieces.
std::array<PuzzleInfo, CPiecesDlg::PUZZLES + 1> CPiecesDlg::BuildCatalogue(
    const std::string& gender, const PictureProbe& probe) {
    std::array<PuzzleInfo, PUZZLES + 1> puzzles{};
    // Slot 0 is the random transform target: it has a picture but no pieces, and is not reachable
    // as a current puzzle.
    puzzles[0].normal = "PiecesDlg\\Random.png";
    for (int32_t i = 1; i <= PUZZLES; ++i) {
        PuzzleInfo& puzzle       = puzzles[static_cast<size_t>(i)];
        puzzle.id                = static_cast<uint32_t>(1000 * i);
        const std::string base   = "PiecesDlg\\" + gender + "\\";
        int64_t           volume = -1;
        // Seven buttons at most: a puzzle never has more pieces than it can show.
        for (int32_t n = 1; n <= PIECE_BUTTONS; ++n) {
            const std::string tail = std::to_string(i) + "\\" + std::to_string(n);
            const int64_t     at =
                probe ? probe("Datas\\UI\\" + base + "unchecked\\" + tail + ".png") : -1;
            // The first missing picture ends the puzzle, and so does one from another volume than
            // piece 1. If pieces 1 to 4 come from volume 3 and piece 5 from volume 0, the puzzle
            // has four pieces; otherwise leftovers of an older, larger puzzle would be counted in.
            if (at < 0 || (n > 1 && at != volume)) {
                break;
            }
            volume = at;
            puzzle.unchecked.push_back(base + "unchecked\\" + tail + ".png");
            puzzle.checked.push_back(base + "checked\\" + tail + ".png");
            puzzle.show.push_back(base + "show\\" + tail + ".png");
            // Has no PiecesDlg prefix because ShowPuzzle switches the image folder before loading
            // masks.
            puzzle.masks.push_back(gender + "\\mask\\" + tail + ".msk");
        }
        puzzle.normal = base + "normal\\" + std::to_string(i) + ".png";
        puzzle.grey   = base + "grey\\" + std::to_string(i) + ".png";
    }
    return puzzles;
}

void CPiecesDlg::RegisterHandlers() {
    AddHandler(MSG_PIECE_TASK, &CPiecesDlg::OnTaskInfoAck);
    AddHandler(MSG_PIECES, &CPiecesDlg::OnPiecesAck);
    AddHandler(MSG_PLAYER_INFO, &CPiecesDlg::ShowRankList);
    AddHandler(MSG_PIECE_PRICES, &CPiecesDlg::OnTransformPricesAck);
    AddHandler(MSG_PIECE_TASK_ACCEPT_ACK, &CPiecesDlg::OnAcceptAck);
    AddHandler(MSG_PIECE_TASK_ABANDON_ACK, &CPiecesDlg::OnAbandonAck);
    AddHandler(MSG_PIECE_TASK_CHANGE_ACK, &CPiecesDlg::OnChangeAck);
    AddHandler(MSG_PIECE_TASK_SUBMIT_ACK, &CPiecesDlg::OnSubmitAck);
    AddHandler(MSG_OWN_TITLE, &CPiecesDlg::OnTitleAck);
    AddHandler(MSG_PIECE_TO_ELEMENT_ACK, &CPiecesDlg::OnElementAck);
    AddHandler(MSG_PIECE_TRANSFORM_ACK, &CPiecesDlg::OnTransformAck);
    AddHandler(MSG_PUZZLE_EXCHANGE_ACK, &CPiecesDlg::OnExchangeAck);
    AddWaitControl("WinPiecesSys");
    AddWaitControl("WinTransformPiece");
    m_tasks = LoadTaskInfo();
    SetEffectFlags(true, true, true);
}

void CPiecesDlg::CreateLayout() {
    if (g_pUIPicMgr != nullptr) {
        try {
            // Loaded before the layout; a failure is logged and the dialog carries on.
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the puzzle-piece dialog shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    for (const char* name : PIECES_CONTROLS) {
        // This only warns. The numbered Puzzle and Piece buttons are not in the list, so their
        // absence goes unreported here.
        if (dailyui::Find(name) == nullptr) {
            MRV_LOG_WARNING("the puzzle-piece dialog's layout has no %s; skipped", name);
        }
    }
    SetCancelControl(dailyui::Bind("Close", [this] { Close(); }));
    dailyui::Bind("Accept", [this] { OnAccept(); });
    dailyui::Bind("Abandon", [this] { OnAbandon(); });
    dailyui::Bind("Change", [this] { OnChange(); });
    dailyui::Bind("Submit", [this] { OnSubmit(); });
    for (int32_t i = 0; i < PAGE_BUTTONS; ++i) {
        // i is captured by value, as each button needs its own number after the loop has ended.
        dailyui::Bind(dailyui::Numbered("Puzzle", i), [this, i] { OnPuzzleButton(i); });
    }
    for (int32_t i = 0; i < PIECE_BUTTONS; ++i) {
        dailyui::Bind(dailyui::Numbered("Piece", i), [this, i] { OnPieceButton(i); });
    }
    dailyui::Bind("RankButton", [] { ToggleFeatureList("WinRankList"); });
    dailyui::Bind("PuzzleFirst", [this] { OnPaging(0); });
    dailyui::Bind("PuzzleLast", [this] { OnPaging(1); });
    dailyui::Bind("PuzzlePre", [this] { OnPaging(2); });
    dailyui::Bind("PuzzleNext", [this] { OnPaging(3); });
    dailyui::Bind("TransformMaterial", [this] { OnToElement(); });
    dailyui::Bind("TransformPiece", [this] { OnTransformOpen(); });
    dailyui::Bind("Exchange", [this] { OnExchange(); });
    dailyui::Bind("TransformPre", [this] { OnTransformStep(-1); });
    dailyui::Bind("TransformNext", [this] { OnTransformStep(1); });
    dailyui::Bind("Transform", [this] { OnTransform(); });
    dailyui::Bind("TransformCancel", [this] { OnTransformCancel(); });
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(dailyui::Find("RankListBody"))) {
        list->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnTitleRow(row); }));
    }
    // These buttons also close an open title list.
    for (const char* name : PIECES_CLOSES_TITLES) {
        // A second binding on controls that mostly have an action of their own already, so it
        // comes after those.
        dailyui::Bind(name, [] { dailyui::Show("WinRankList", false); });
    }
    dailyui::Show("WinRankList", false);
    dailyui::Show("WinTransformPiece", false);
    // Paging starts on the first page, so first and previous are off, as OnPaging leaves them.
    // Transform and exchange wait for a piece or a complete puzzle to be chosen.
    for (const char* name : {"PuzzleFirst", "PuzzlePre", "TransformMaterial", "TransformPiece",
                             "Exchange", "WinPiecesSys"}) {
        dailyui::Enable(name, false);
    }
    for (int32_t i = 0; i < PAGE_BUTTONS; ++i) {
        if (Ctl2D::CCtlButton* const b = PiecesButton(dailyui::Numbered("Puzzle", i))) {
            b->SetTextColour(PIECES_PAGE_COLOUR);
        }
    }
    // Needs the layout loaded, since it writes to the page buttons.
    ShowPage(1);
    Request(MSG_PIECE_TASK_REQUEST);
}

void CPiecesDlg::SendToServer(const CMsg& msg, int flag, int) {
    GameSend(msg, flag);
}

// Sends a message that consists of its id alone, for requests without parameters.
void CPiecesDlg::Request(uint16_t id) {
    CMsg msg(id);
    SendAndWait(&msg, 0);
}

// --- puzzle pages -------------------------------------------------------------------------------

void CPiecesDlg::ShowPage(int32_t first) {
    m_firstShown = first;
    for (int32_t i = 0; i < PAGE_BUTTONS; ++i) {
        if (Ctl2D::CCtlButton* const b = PiecesButton(dailyui::Numbered("Puzzle", i))) {
            b->SetText(std::to_string(first + i));
        }
        PiecesMark(i, first + i == m_current);
    }
}

// Takes 0 for first, 1 for last, 2 for previous and 3 for next. The last page starts at 2, so it
// overlaps the first instead of ending in empty buttons.
void CPiecesDlg::OnPaging(int32_t which) {
    const int32_t shownLast = m_firstShown + PAGE_BUTTONS - 1;
    int32_t       first     = 1;
    if (which == 1) {
        first = 2;
    } else if (which == 2) {
        // Goes back to a page start of the form 6k + 1. With six buttons showing 2..7 this is 6 *
        // (6 / 6 - 1) + 1 = 1; from 1..6 it would be -5, which the next line raises to 1.
        first = 6 * ((shownLast - 1) / 6 - 1) + 1;
        first = first < 1 ? 1 : first;
    } else if (which == 3) {
        // Moves on a whole page only if six more puzzles exist; otherwise it goes to the last
        // page.
        first = static_cast<uint32_t>(shownLast + 6) <= static_cast<uint32_t>(PUZZLES)
                    ? shownLast + 1
                    : 2;
    }
    ShowPage(first);
    // The four buttons know two states: a page starting at 1 allows only forward moves, any other
    // only backward ones.
    const bool atFirst = first == 1;
    dailyui::Enable("PuzzleFirst", !atFirst);
    dailyui::Enable("PuzzlePre", !atFirst);
    dailyui::Enable("PuzzleLast", atFirst);
    dailyui::Enable("PuzzleNext", atFirst);
}

void CPiecesDlg::OnPuzzleButton(int32_t i) {
    // Position of the current puzzle relative to this page; outside 0..PAGE_BUTTONS - 1 when it is
    // on another page. With puzzle 1 current and the page starting at 2 it is -1, and there is no
    // highlight to remove.
    const int32_t shownAt = m_current - m_firstShown;
    if (shownAt == i) {
        return;
    }
    if (shownAt >= 0 && shownAt < PAGE_BUTTONS) {
        PiecesMark(shownAt, false);
    }
    PiecesMark(i, true);
    // Set after the old highlight is cleared, whose position was worked out from the previous
    // value.
    m_current = m_firstShown + i;
    ShowPuzzle();
}

// Redraws the piece buttons, the grey picture and the exchange state for the current puzzle. The
// piece buttons are reused by all puzzles, so each one is either hidden or fully set up again
// here. The pack and image folder are changed for the whole loop and restored afterwards, so an
// early return added in between would leave them wrong for later loads.
void CPiecesDlg::ShowPuzzle() {
    if (m_current < 1 || m_current > PUZZLES) {
        return;
    }
    const PuzzleInfo& puzzle = m_puzzles[static_cast<size_t>(m_current)];
    SetCurrentPack("Datas\\UI.bin");
    // The masks lie under the dialog's folder.
    const std::string previous = SwapImageDir(PICTURES);
    for (int32_t i = 0; i < PIECE_BUTTONS; ++i) {
        Ctl2D::CCtlButton* const button = PiecesButton(dailyui::Numbered("Piece", i));
        if (button == nullptr) {
            continue;
        }
        // Pieces are numbered from 1 and buttons from 0.
        const uint32_t key = PieceKey(puzzle.id, static_cast<uint32_t>(i + 1));
        const size_t   n   = static_cast<size_t>(i);
        // A piece is shown only if the counts have an entry for it and the catalogue has its
        // pictures; the size test also guards the parallel lists indexed below.
        if (m_counts.count(key) == 0 || n >= puzzle.unchecked.size()) {
            button->Show(false);
            continue;
        }
        ShowWholePicture(button, puzzle.unchecked[n]);
        if (g_pTextureMgr != nullptr) {
            const TexFrame checked = g_pTextureMgr->LoadFrame(puzzle.checked[n]);
            // Hover and pushed share the checked picture, so a selected piece looks the same under
            // the pointer.
            button->SetStateFrame(checked, Ctl2D::CCtlButton::STATE_HOVER);
            button->SetStateFrame(checked, Ctl2D::CCtlButton::STATE_PUSHED);
        }
        button->SetHitMask(puzzle.masks[n].c_str());
        button->Show(true);
        // Restores the selection when the player comes back to the puzzle it belongs to.
        button->SetPressed(key == m_selected);
    }
    ShowWholePicture(dailyui::Find("Puzzle"), puzzle.grey);
    SwapImageDir(previous);
    ResetCurrentPack();
    dailyui::Enable("Exchange", puzzle.complete);
    dailyui::Show("ExchangeHideTip", !puzzle.complete);
}

void CPiecesDlg::OnPieceButton(int32_t i) {
    if (m_current < 1 || m_current > PUZZLES) {
        return;
    }
    const PuzzleInfo& puzzle = m_puzzles[static_cast<size_t>(m_current)];
    // A key holds the puzzle id times 100 plus the piece number: piece 4 of puzzle 3 is 300004,
    // giving id 3000 here and button 3 below. If the selection belongs to another puzzle, the
    // button at that position now stands for a different piece and must be left alone.
    if (m_selected / 100 == puzzle.id) {
        if (Ctl2D::CCtlButton* const old = PiecesButton(
                dailyui::Numbered("Piece", static_cast<int32_t>(m_selected % 100) - 1))) {
            old->SetPressed(false);
        }
    }
    if (Ctl2D::CCtlButton* const b = PiecesButton(dailyui::Numbered("Piece", i))) {
        // Pressed after the old one is released, so clicking the selected piece again leaves it
        // pressed.
        b->SetPressed(true);
    }
    m_selected = PieceKey(puzzle.id, static_cast<uint32_t>(i + 1));
    ShowSelectedPiece();
}

// Works from the selected key and not from the current puzzle, so it still shows the right piece
// after the player has turned to another puzzle.
void CPiecesDlg::ShowSelectedPiece() {
    const auto count = m_counts.find(m_selected);
    // No entry means none of this piece is held, or nothing is selected; the preview and count are
    // emptied and both transform buttons turned off.
    if (count == m_counts.end()) {
        const std::string previous = SwapImageDir(PICTURES);
        PiecesSetPicture("PieceShow", "empty.an");
        SwapImageDir(previous);
        dailyui::SetLabelText("PieceCount", "");
        dailyui::Enable("TransformMaterial", false);
        dailyui::Enable("TransformPiece", false);
        return;
    }
    // Key 300004 gives 3000 and then puzzle 3; the remainder gives piece 4.
    const uint32_t puzzleIndex = m_selected / 100 / 1000;
    const uint32_t piece       = m_selected % 100;
    // The lower bound on piece comes before piece - 1, which is unsigned and would wrap to a huge
    // index at 0.
    if (puzzleIndex >= 1 && puzzleIndex <= PUZZLES && piece >= 1 &&
        piece <= m_puzzles[puzzleIndex].show.size()) {
        SetCurrentPack("Datas\\UI.bin");
        ShowWholePicture(dailyui::Find("PieceShow"), m_puzzles[puzzleIndex].show[piece - 1]);
        ResetCurrentPack();
    }
    dailyui::SetLabelText("PieceCount", std::to_string(count->second));
    // Both conversions need at least five of the same piece: a count of 4 leaves the buttons off,
    // 5 turns them on.
    dailyui::Enable("TransformMaterial", count->second >= 5);
    dailyui::Enable("TransformPiece", count->second >= 5);
}

// --- transform panel ---------------------------------------------------------------------------

void CPiecesDlg::ShowTarget() {
    const PuzzleInfo& target   = m_puzzles[static_cast<size_t>(m_target)];
    SetCurrentPack("Datas\\UI.bin");
    ShowWholePicture(dailyui::Find("PuzzleShow"),
                     m_target == 0 ? "PiecesDlg\\Random.png" : target.normal);
    ResetCurrentPack();
    // The word picture is named relative to the dialog's folder, while the puzzle picture above
    // carries its folder in its path; hence the switch comes only now.
    const std::string previous = SwapImageDir(PICTURES);
    PiecesSetPicture("Word", PiecesWordPicture(m_target));
    dailyui::SetLabelText("TransformMoney", std::to_string(target.price));
    SwapImageDir(previous);
}

// The main window is disabled while the panel is open, so the selected piece can't change
// underneath it; OnTransformCancel undoes both steps. The target is drawn first so that the panel
// opens with the right contents.
void CPiecesDlg::OnTransformOpen() {
    ShowTarget();
    dailyui::Enable("WinPiecesSys", false);
    dailyui::ShowEnable("WinTransformPiece", true);
}

void CPiecesDlg::OnTransformStep(int32_t step) {
    // Wraps around 0..PUZZLES, the random target included. Adding a full round first keeps the
    // dividend from going negative: one step back from 0 gives PUZZLES, and one step on from
    // PUZZLES gives 0.
    m_target = (m_target + step + PUZZLES + 1) % (PUZZLES + 1);
    ShowTarget();
}

void CPiecesDlg::OnTransformCancel() {
    dailyui::Show("WinTransformPiece", false);
    dailyui::Enable("WinPiecesSys", true);
}

// Opens a yes/no question and runs onYes later, when the answer arrives; the call itself does not
// wait. Without a UI or a message box nothing is asked and onYes is dropped. The text must already
// be GBK.
void CPiecesDlg::Ask(const std::string& gbk, std::function<void()> onYes) {
    if (UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(gbk);
    CNoticeDlg* const box = UI()->GetMessageBox();
    if (box == nullptr) {
        return;
    }
    // Remembered weakly so that the destructor can recognise and close this box without keeping it
    // alive.
    m_ownBox = box->GetLife();
    box->m_onAnswer.Add(
        NewDelegateFn<int32_t>([life = GetLife(), onYes = std::move(onYes)](int32_t answer) {
            // The answer may come after this dialog is gone. The captured life tells whether it
            // still exists, which keeps onYes from touching a destroyed dialog; any answer other
            // than yes does nothing.
            if (life.lock() != nullptr && answer == NOTICE_YES) {
                onYes();
            }
        }));
}
