// The puzzle tab: eight pictures of pieces, shown from a record's piece masks; the local player
// combines a complete one after a question, and the reward comes by mail.

#include "2DControl/CtlButton.h"
#include "2DControl/CtlTab.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The last puzzle has twelve pieces and the others six. A piece's number is also its bit in the
// record's mask, so a complete puzzle has its low 6 or 12 bits set: 0x3F or 0xFFF.
int32_t PuzzlePieces(int32_t puzzle) {
    return puzzle == CPlayerInformationDlg::PUZZLES - 1 ? 12 : 6;
}

// Joins a control's prefix and the puzzle's number: "PinTu" and 2 give "PinTu2". Callers append
// "_4" to that for the picture of the piece at bit 4.
std::string PuzzleName(const char* prefix, int32_t puzzle) {
    return prefix + std::to_string(puzzle);
}

}  // namespace

void CPlayerInformationDlg::CreatePuzzles() {
    if (auto* const tab = dynamic_cast<Ctl2D::CCtlTab*>(Find("PinTuTab"))) {
        tab->Initialize();
    }
    // ShowPuzzles passes over a puzzle without pieces and hides nothing for it, so the hidden
    // controls and zero counts set here are what such a puzzle shows.
    for (int32_t i = 0; i < PUZZLES; ++i) {
        // A puzzle's tab shows once a record has pieces of it.
        if (Ctl2D::CCtlEventSink* const box = Findf("PinTuTabCheck%d", i)) {
            box->Show(false);
        }
        Findf("PinTuTabWindow%d", i);
        const std::string n = std::to_string(i);
        for (const std::string& name : {"PinTuComplete" + n, "PinTuNotComplete" + n, "PinTu" + n}) {
            if (Ctl2D::CCtlEventSink* const control = Find(name)) {
                control->Show(false);
            }
        }
        Findf("PinTuNone%d", i);
        // The control without a piece suffix is the one that combines the puzzle. All puzzles
        // share one handler, which finds the puzzle again by comparing the sender with these
        // names.
        if (Ctl2D::CCtlEventSink* const merge = C("PinTu" + std::to_string(i))) {
            merge->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnPuzzleMergeClick));
        }
        Findf("Complete%d", i);
        Findf("All%d", i);
        SetText("Complete" + std::to_string(i), "0");
        SetText("All" + std::to_string(i), "0");
        for (int32_t piece = 0; piece < PuzzlePieces(i); ++piece) {
            if (Ctl2D::CCtlEventSink* const control = Findf("PinTu%d_%d", i, piece)) {
                control->Show(false);
            }
        }
        Find("BtnDuiHuanGray");
    }
}

void CPlayerInformationDlg::ShowPuzzles(const CPlayerInfo& record) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Ownership goes by nickname. Without a local record nothing counts as the player's own, so
    // the combining controls are not shown.
    const bool own = local != nullptr && TextOf(record.nickname) == TextOf(local->nickname);
    for (int32_t i = 0; i < PUZZLES; ++i) {
        const uint16_t mask = record.puzzleMasks[i];
        if (mask == 0) {
            continue;
        }
        Show(PuzzleName("PinTuTabCheck", i), true);
        const int32_t pieces = PuzzlePieces(i);
        int32_t       owned  = 0;
        for (int32_t piece = 0; piece < pieces; ++piece) {
            // With six pieces a mask of 0x2D has bits 0, 2, 3 and 5 set: four pictures appear and
            // the counts read "4" and "6". Bits from the piece count upward are not looked at.
            if ((mask & (1u << piece)) != 0) {
                Show(PuzzleName("PinTu", i) + "_" + std::to_string(piece), true);
                ++owned;
            }
        }
        SetText(PuzzleName("Complete", i), std::to_string(owned));
        SetText(PuzzleName("All", i), std::to_string(pieces));
        Show(PuzzleName("PinTuNotComplete", i), true);
        // Only the local player's own complete puzzle gets its combining control. BtnDuiHuanGray
        // is one control for all puzzles; since own does not change during the loop, each complete
        // puzzle sets it the same way.
        if (owned == pieces) {
            Show(PuzzleName("PinTuComplete", i), true);
            if (own) {
                Show(PuzzleName("PinTu", i), true);
                Show("BtnDuiHuanGray", false);
            } else {
                Show("BtnDuiHuanGray", true);
            }
        }
    }
    SelectFirstPuzzle();
}

// Opens the page of the lowest numbered puzzle whose tab check is shown. It goes by the controls'
// shown flags and not by a record, so callers must finish showing and hiding the checks before
// they call it.
void CPlayerInformationDlg::SelectFirstPuzzle() {
    auto* const tab = dynamic_cast<Ctl2D::CCtlTab*>(C("PinTuTab"));
    if (tab == nullptr) {
        return;
    }
    for (int32_t i = 0; i < PUZZLES; ++i) {
        Ctl2D::CCtlEventSink* const box = C(PuzzleName("PinTuTabCheck", i));
        if (box != nullptr && box->IsShownFlag()) {
            tab->SelectTab(i);
            return;
        }
    }
    // No puzzle has pieces: no page may stay open and no check may stay marked.
    tab->HideAllPages();
    for (int32_t i = 0; i < PUZZLES; ++i) {
        SetChecked(PuzzleName("PinTuTabCheck", i), false);
    }
}

void CPlayerInformationDlg::OnPuzzleMergeClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t i = 0; i < PUZZLES; ++i) {
        if (sender == nullptr || sender != C(PuzzleName("PinTu", i))) {
            continue;
        }
        // The index and the finished request are kept in members because the answer comes later,
        // through OnPuzzleAnswer, which sends this request and clears this puzzle's controls.
        m_puzzleIndex   = static_cast<uint8_t>(i);
        m_puzzleRequest = CMsg(MSG_PUZZLE_MERGE);
        MsgWriteByte(m_puzzleRequest, m_puzzleIndex);
        if (UI() == nullptr) {
            return;
        }
        m_heldValid = 0;  // this question answers on its own
        UI()->OpenMessageBox(3, 0, 0, 0);
        UI()->SetMessageString(Gbk("确定要合并该碎片吗?"));
        if (UI()->GetMessageBox() != nullptr) {
            UI()->GetMessageBox()->m_onAnswer.Add(
                NewDelegateFn<int32_t>([life = GetLife(), this](int32_t answer) {
                    // The message box can answer after the panel is gone. The captured life token
                    // no longer locks then, and this must not be touched before that test.
                    if (life.lock() != nullptr) {
                        OnPuzzleAnswer(answer);
                    }
                }));
        }
        return;
    }
}

// The puzzle's controls go when the request goes; a refused combine brings them back with the
// record the reply asks for.
void CPlayerInformationDlg::OnPuzzleAnswer(int32_t answer) {
    if (answer != NOTICE_OK || m_puzzleIndex >= PUZZLES) {
        return;
    }
    Send(m_puzzleRequest, 1);
    const int32_t i = m_puzzleIndex;
    for (const char* prefix : {"PinTuTabCheck", "PinTuComplete", "PinTuNotComplete", "PinTu"}) {
        Show(PuzzleName(prefix, i), false);
    }
    Show("BtnDuiHuanGray", true);
    SetText(PuzzleName("Complete", i), "0");
    SetText(PuzzleName("All", i), "0");
    for (int32_t piece = 0; piece < PuzzlePieces(i); ++piece) {
        Show(PuzzleName("PinTu", i) + "_" + std::to_string(piece), false);
    }
    // Must follow the hiding above, or the puzzle just given up would still count as shown and
    // could be selected again.
    SelectFirstPuzzle();
}

void CPlayerInformationDlg::OnPuzzleMergeAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    // Tested before the result is used: result starts at 0, which is the success code, so a
    // truncated reply would otherwise be announced as a combined puzzle.
    if (Short(msg)) {
        return;
    }
    switch (result) {
        case 0:
            Box("碎片拼合成功,请至短信收件箱查收");
            {
                // The reward arrives as mail, so the mail list is asked for at once.
                CMsg          mail(MSG_MAIL_LIST_REQUEST);
                const int32_t start = 0;
                mail.WriteData(&start, 4);
                Send(mail, 1);
            }
            break;
        case 1:
            Box("您的碎片没凑齐");
            break;
        case 2:
            Box("您的道具栏满了，请扩充");
            break;
        default:
            Box("数据库错误");
            break;
    }
    // Success and refusal alike ask for the local player's record again, so the puzzle tab can be
    // filled from the server's masks and not from what OnPuzzleAnswer cleared.
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        SendName(MSG_PARTNER_RECORD_REQUEST, local->nickname, 1);
    }
}
