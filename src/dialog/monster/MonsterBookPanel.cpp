/*
 * Shows the monster book page by page and carries out the taming of one cell's monster. Create
 * finds the controls by name and hooks the buttons; Open asks the server for the book, and the
 * reply reaches OnMsg, which has ShowPage fill the cells. ShowPage also renews m_needsName, by
 * which OnTameButton either opens the name window or goes straight to ConfirmTame. ConfirmTame
 * finds the monster again from m_pageStart and m_selected, so both must still describe the page on
 * screen.
 */
#include "dialog/monster/MonsterBookPanel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlWindow.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

constexpr uint8_t kBookPreviewMode = 5;

// Preview scale and model height by monster id - 1.
struct BookPreviewFrame {
    float scale, y;
};
// ShowMonsterModel takes the row from the pet kind minus FIRST_MONSTER. The language zero-fills a
// row left out here, which would give that model a scale of 0.
constexpr BookPreviewFrame kBookPreviewFrames[CMonsterBook::MONSTERS] = {
    {5.2f, 80}, {5.2f, 80}, {5.2f, 80}, {5.2f, 80}, {5.2f, 80}, {5.2f, 80}, {4.6f, 60}, {4.6f, 60},
    {5.2f, 70}, {5.2f, 80}, {5.2f, 60}, {5.2f, 80}, {4.3f, 70}, {2.3f, 0},  {2.3f, 0},  {5.2f, 80},
    {5.2f, 80}, {5.2f, 70}, {4.3f, 50}, {4.3f, 50}, {3.6f, 30}, {3.6f, 30}, {2.3f, 0},
};

// The controls are named by cell, row and mark: "win_monster1", "lbl_tamept_seq120".
Ctl2D::CCtlEventSink* BookControl(const char* stem, int a, int b = -1, int c = -1) {
    // Without a UI every lookup gives null, which the helpers below accept, so a result can be
    // passed to them unchecked.
    if (CDialogBase::UI() == nullptr) {
        return nullptr;
    }
    std::string name = stem + std::to_string(a);
    // The indexes are joined without a separator and -1 marks an absent one, so 0 still counts:
    // "win_monster_info" with 1 and 0 gives "win_monster_info10".
    for (const int n : {b, c}) {
        if (n >= 0) {
            name += std::to_string(n);
        }
    }
    return CDialogBase::UI()->FindControl(name);
}

void BookShow(Ctl2D::CCtlEventSink* control, bool on) {
    if (control != nullptr) {
        control->Show(on);
    }
}
void BookEnable(Ctl2D::CCtlEventSink* control, bool on) {
    if (control != nullptr) {
        control->Enable(on);
    }
}
void BookTip(Ctl2D::CCtlEventSink* control, const std::string& text, bool shown) {
    if (control != nullptr) {
        control->SetTipText(text);
        control->ShowTip(shown);
    }
}
void BookText(Ctl2D::CCtlEventSink* control, const std::string& text) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetText(text);
    }
}
void BookNumber(Ctl2D::CCtlEventSink* control, int32_t value) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        label->SetSignedNumber(value);
    }
}

// Tells ShowCell whether the player already has a pet of this kind, which lowers the value needed
// for taming and drops the naming. Empty pet slots are skipped, and without a local record nothing
// counts as owned.
bool LocalOwnsPetKind(int32_t kind) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return false;
    }
    for (size_t i = 0; i < PLAYER_MAX_PETS; ++i) {
        const CAvatarInfo* const pet = local->GetPet(i);
        if (pet != nullptr && pet->kind == kind) {
            return true;
        }
    }
    return false;
}

}  // namespace

CMonsterBookPanel::~CMonsterBookPanel() = default;

void CMonsterBookPanel::Create() {
    // Fetched before the UI check, so the pointer is set even with no controls to draw on. It
    // stays null without a manager, and ShowPage then draws every cell as unknown.
    m_book = g_pMonsterHuntMgr != nullptr ? g_pMonsterHuntMgr->GetMonsterBook() : nullptr;
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // Hooks the handler only if the control exists and returns null otherwise, which is why the
    // button handlers rule out a null sender before comparing it with a stored control.
    const auto bind = [this](const char* name, void (CMonsterBookPanel::*handler)(
                                                   int32_t, Ctl2D::CCtlEventSink*, uint32_t)) {
        Ctl2D::CCtlEventSink* const control = CDialogBase::UI()->FindControl(name);
        if (control != nullptr) {
            control->m_onCommand.Add(NewDelegate(this, handler));
        }
        return control;
    };
    m_window = CDialogBase::UI()->FindControl("win_ec");
    BookShow(m_window, false);
    bind("btn_ec_close", &CMonsterBookPanel::OnCloseClick);
    m_next       = bind("btn_pg_next", &CMonsterBookPanel::OnPageButton);
    m_prev       = bind("btn_pg_prev", &CMonsterBookPanel::OnPageButton);
    m_pointsTips = CDialogBase::UI()->FindControl("lbl_huntpt_tips");
    m_pointsCur  = CDialogBase::UI()->FindControl("lbl_huntpt_cur");
    m_pointsMax  = CDialogBase::UI()->FindControl("lbl_huntpt_max");
    m_slash      = CDialogBase::UI()->FindControl("lbl_slash");
    BookShow(m_pointsMax, false);
    BookShow(m_slash, false);
    m_pointsLabels = {m_pointsCur, m_slash, m_pointsMax};
    // The layout places must be read before ShowHuntPoints below moves the labels for the first
    // time; it reckons each move from here, so repeated draws do not add up.
    for (size_t i = 0; i < m_pointsLabels.size(); ++i) {
        if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(m_pointsLabels[i])) {
            m_pointsX[i] = window->m_x;
        }
    }

    // Without a manager high stays 0, and ShowHuntPoints then hides the slash and the threshold.
    int32_t low = 0, high = 0;
    if (g_pMonsterHuntMgr != nullptr) {
        g_pMonsterHuntMgr->GetHuntPointRange(&low, &high);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    ShowHuntPoints(local != nullptr ? local->huntPoints : 0, high);

    for (int32_t c = 0; c < PAGE_ENTRIES; ++c) {
        InitCell(c);
        if (Ctl2D::CCtlEventSink* const tame = m_cells[static_cast<size_t>(c)].tame) {
            tame->m_onCommand.Add(NewDelegate(this, &CMonsterBookPanel::OnTameButton));
        }
    }
    m_nameWindow = CDialogBase::UI()->FindControl("namepet");
    BookShow(m_nameWindow, false);
    m_nameEdit   = CDialogBase::UI()->FindControl("Petname");
    m_nameOk     = bind("nameok", &CMonsterBookPanel::OnNameButton);
    m_nameCancel = bind("namecancel", &CMonsterBookPanel::OnNameButton);
}

// Forgets the controls without deleting them; the book pointer, the page and the selection keep
// their values.
void CMonsterBookPanel::Release() {
    m_cells  = {};
    m_window = m_next = m_prev = m_pointsTips = m_pointsCur = m_pointsMax = m_slash = nullptr;
    m_pointsLabels                                                                  = {};
    m_nameWindow = m_nameEdit = m_nameOk = m_nameCancel = nullptr;
}

void CMonsterBookPanel::InitCell(int32_t c) {
    Cell& cell    = m_cells[static_cast<size_t>(c)];
    cell.window   = BookControl("win_monster", c);
    cell.tame     = BookControl("btn_tame", c);
    cell.tameTips = BookControl("lbl_tamept_tips", c);
    cell.avtTips  = BookControl("lbl_avt_tips", c);
    cell.preview  = dynamic_cast<Ctl2D::CCtlAvtShow*>(BookControl("avt_monster", c));
    for (int32_t r = 0; r < ROWS; ++r) {
        cell.infos[static_cast<size_t>(r)]     = BookControl("win_monster_info", c, r);
        cell.names[static_cast<size_t>(r)]     = BookControl("lbl_name", c, r);
        cell.numberNos[static_cast<size_t>(r)] = BookControl("lbl_no", c, r);
    }
    cell.marks.Bind(c);
    BookEnable(cell.tame, false);
    BookTip(cell.tameTips, "", false);
    BookTip(cell.avtTips, "", false);
    // Row 0 belongs to state 0, the unknown monster, so its number stays hidden even though
    // SetMonsterNumber goes on writing to it.
    BookShow(cell.numberNos[0], false);
    BookShow(BookControl("numlbl_num", c, 0), false);
}

void CMonsterBookPanel::OnMsg(CMsg* msg) {
    ++m_messagesSeen;
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_PLAYER_INFO: {
            const CPlayerInfo* const local = LocalPlayerRecord();
            ShowHuntPoints(local != nullptr ? local->huntPoints : 0, NEXT_ON_2001);
            break;
        }
        case MSG_MONSTER_TAME_ACK:
            if (g_pMonsterHuntMgr == nullptr || g_pMonsterHuntMgr->GetLastResult() != 0) {
                break;  // the manager shows the refusal
            }
            if (CDialogBase::UI() != nullptr) {
                CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
                // The wording follows m_needsName as last drawn, so it is chosen before the book
                // requested below returns: that redraw may find the pet owned and clear the flag.
                CDialogBase::UI()->SetMessageString(
                    NeedsName(m_selected) ? Gbk("您已成功驯服该怪兽，请去伙伴信息中查看吧！")
                                          : Gbk("该怪兽可携带时间已增加，请去伙伴栏中查看"));
            }
            CMonsterHuntMgr::RequestMonsterBook();
            break;
        case MSG_MONSTER_BOOK:
            // A reply that comes after Close is not drawn; Open asks for the book again.
            if (m_open) {
                ShowPage(m_pageStart);
            }
            break;
        default:
            break;
    }
}

void CMonsterBookPanel::Open() {
    BookShow(m_window, true);
    // Shown but disabled, so nothing can be pressed on an old page; ShowPage enables the window
    // once the book has come.
    BookEnable(m_window, false);
    if (m_owner != nullptr) {
        m_owner->SetInfoWindowEnabled(false);
        HideOwner();
    }
    m_pageStart = 0;
    // Set before the request, because OnMsg ignores a book reply while this is false.
    m_open      = true;
    CMonsterHuntMgr::RequestMonsterBook();
}

void CMonsterBookPanel::Close() {
    BookShow(m_window, false);
    m_open = false;
    if (m_owner != nullptr) {
        m_owner->SetInfoWindowEnabled(true);
        ShowOwner();
    }
}

void CMonsterBookPanel::ShowPage(int32_t start) {
    std::vector<CMonsterBookEntry*> entries;
    if (m_book != nullptr) {
        m_book->GetEntries(entries, start, PAGE_ENTRIES);
    }
    m_needsName = {};
    // The last page may be short: 23 entries read from position 20 give three, and the fourth cell
    // gets null and is drawn as unknown.
    for (int32_t c = 0; c < PAGE_ENTRIES; ++c) {
        ShowCell(
            c, static_cast<size_t>(c) < entries.size() ? entries[static_cast<size_t>(c)] : nullptr);
    }
    const int32_t count = m_book != nullptr ? m_book->GetCount() : 0;
    BookEnable(m_prev, m_pageStart != 0);
    // With 23 entries the limit is 19: at 16 the button still leads on to 20, and at 20 it is off.
    // A book of four or fewer never enables it.
    BookEnable(m_next, m_pageStart < count - PAGE_ENTRIES);
    if (m_window != nullptr && m_window->IsShownFlag()) {
        m_window->Enable(true);
    }
    if (m_book != nullptr) {
        m_book->ShowNewMonsterNotice();
    }
}

// Draws one cell and settles whether its tame button works and whether taming asks for a name. A
// missing entry is treated as state 0.
void CMonsterBookPanel::ShowCell(int32_t c, const CMonsterBookEntry* entry) {
    Cell&                     cell  = m_cells[static_cast<size_t>(c)];
    const int32_t             state = entry != nullptr ? entry->GetState() : 0;
    const CMonsterInfo* const info  = entry != nullptr ? entry->GetInfo() : nullptr;
    if (cell.preview != nullptr) {
        cell.preview->Clear();
        cell.preview->SetItemImage("");
    }
    bool needsName = false, tameOn = false;
    if (state == 0) {
        if (cell.preview != nullptr) {
            const CPicFolderScope scope("PlayerInformationDlg\\");
            cell.preview->SetItemImage("ec_mob_unknown.an");
        }
        cell.marks.SetMonsterNumber(0);
        BookTip(cell.avtTips, "", false);
    } else {
        cell.name = info != nullptr ? info->GetName() : std::string();
        // A state other than 0 implies an entry, so it is used unchecked here. A negative value
        // becomes 0 before the cast, since -1 would turn into 65535 and light every pip.
        cell.marks.ShowTamePips(static_cast<uint16_t>(std::max<int16_t>(entry->GetValue(), 0)),
                                static_cast<uint16_t>(entry->GetMaxValue()));
        ShowMonsterModel(c, info);
        cell.marks.SetMonsterNumber(entry->GetId());
        const bool grand = info != nullptr && info->GetGrade() == 2;
        BookTip(cell.avtTips, grand ? Gbk("高级怪兽需6名玩家共同游戏,才可开局游戏") : "", grand);
    }
    if (entry != nullptr && info != nullptr) {
        const int32_t value = entry->GetValue();
        // Both cases need state 2, but an owned kind needs only a value of 5 where a new one needs
        // the maximum. At 12 of 20 the button works for an owned kind and stays off for a new one.
        if (LocalOwnsPetKind(info->GetPetKind())) {
            tameOn = state == 2 && value > 4;
        } else {
            tameOn    = state == 2 && value >= entry->GetMaxValue();
            needsName = true;
        }
        // Two 32-bit numbers, the slash and the terminator take at most 24 characters. The shown
        // value stops at the maximum, so 25 of 20 reads "20/20".
        char tip[32];
        std::snprintf(tip, sizeof tip, "%d/%d", std::min<int32_t>(value, entry->GetMaxValue()),
                      entry->GetMaxValue());
        BookTip(cell.tameTips, tip, state != 0);
    } else {
        BookTip(cell.tameTips, "", false);
    }
    m_needsName[static_cast<size_t>(c)] = needsName ? 1 : 0;
    BookEnable(cell.tame, tameOn);
    // The state is the row's index; a state beyond the rows hides them all.
    for (int32_t r = 0; r < ROWS; ++r) {
        BookShow(cell.infos[static_cast<size_t>(r)], r == state);
    }
    if (state != 0 && state < ROWS) {
        BookText(cell.names[static_cast<size_t>(state)], cell.name);
    }
}

// Puts the monster's model in the cell's preview. Without a pet kind, or when the model cannot be
// created, the preview stays empty and the rest of the cell is drawn all the same.
void CMonsterBookPanel::ShowMonsterModel(int32_t c, const CMonsterInfo* info) {
    Cell& cell = m_cells[static_cast<size_t>(c)];
    if (info == nullptr || info->GetPetKind() == 0 || cell.preview == nullptr) {
        return;
    }
    cell.preview->Clear();
    const std::unique_ptr<CAvatarInfo> pet   = info->MakePetRecord();
    CAvatarModel*                      model = nullptr;
    try {
        SetCurrentPack("Datas\\PetAvatar.bin");
        model = CreatePetModel(*pet, false, 0);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("monster kind %d has no model: %s", pet->kind, e.what());
    }
    // Placed after the catch so that a caught failure resets the pack just as success does.
    ResetCurrentPack();
    if (model == nullptr) {
        MRV_LOG_WARNING("monster kind %d has no model", pet->kind);
        return;
    }
    // A kind outside the table takes its first or last row instead of reading beyond it.
    const size_t row = static_cast<size_t>(
        std::clamp(pet->kind - CMonsterHuntMgr::FIRST_MONSTER, 0, CMonsterBook::MONSTERS - 1));
    cell.preview->SetViewMode(kBookPreviewMode);
    cell.preview->rootScale = kBookPreviewFrames[row].scale;
    cell.preview->SetModelOffset(0, kBookPreviewFrames[row].y, 0);
    cell.preview->Show(true);
    try {
        SetCurrentPack("Datas\\petmotion.bin");
        cell.preview->SetModelKeepMode(model);
        cell.preview->petKind  = pet->kind;
        cell.preview->petLevel = pet->stage;
        // The monster waits in its preview.
        if (pet->stage != 0) {
            cell.preview->SetPetMotionEx(0, pet->kind, 1, 1, pet->stage);
        } else {
            cell.preview->SetPetMotion(0, pet->kind, 1, 1);
        }
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("monster kind %d does not move: %s", pet->kind, e.what());
    }
    ResetCurrentPack();
}

// Moves by a whole page within the book's bounds, then redraws from the book at hand without
// requesting it again.
void CMonsterBookPanel::OnPageButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const int32_t count = m_book != nullptr ? m_book->GetCount() : 0;
    if (sender != nullptr && sender == m_next && m_pageStart < count - PAGE_ENTRIES) {
        m_pageStart += PAGE_ENTRIES;
    } else if (sender != nullptr && sender == m_prev && m_pageStart > 0) {
        m_pageStart -= PAGE_ENTRIES;
    }
    ShowPage(m_pageStart);
}

// All cells share this handler, so the pressed one is found by its button; a sender that matches
// none leaves the earlier selection standing.
void CMonsterBookPanel::OnTameButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t c = 0; c < PAGE_ENTRIES; ++c) {
        if (sender != nullptr && m_cells[static_cast<size_t>(c)].tame == sender) {
            m_selected = c;
        }
    }
    if (NeedsName(m_selected)) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_nameEdit)) {
            edit->GetTextEngine()->SetText("");
        }
        BookShow(m_nameWindow, true);
    } else {
        // An owned kind needs neither a name nor a question, so the OK answer is passed in
        // directly.
        ConfirmTame(NOTICE_OK);
    }
}

void CMonsterBookPanel::OnNameButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender != nullptr && sender == m_nameOk) {
        if (CDialogBase::UI() != nullptr) {
            CDialogBase::UI()->OpenMessageBox(3, 0, 0, 0);
            CDialogBase::UI()->SetMessageString(Gbk("您是否要驯服该怪兽为您的宠物？"));
            if (CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox()) {
                // ConfirmTame runs when the box is answered. The name window is hidden meanwhile,
                // but ConfirmTame still reads the name from its edit, and any answer but OK shows
                // the window again.
                box->m_onAnswer.Add(NewDelegate(this, &CMonsterBookPanel::ConfirmTame));
            }
        }
        BookShow(m_nameWindow, false);
    } else if (sender != nullptr && sender == m_nameCancel) {
        BookShow(m_nameWindow, false);
        BookEnable(m_window, true);
    }
}

void CMonsterBookPanel::ConfirmTame(int32_t button) {
    if (button != NOTICE_OK) {
        BookShow(m_nameWindow, true);
        return;
    }
    std::vector<CMonsterBookEntry*> entries;
    if (m_book != nullptr) {
        // The selection is a cell, not a place in the book: on the page starting at 8, cell 2
        // means position 10. If the book has nothing there, no request is sent.
        m_book->GetEntries(entries, m_pageStart + m_selected, 1);
    }
    if (!entries.empty()) {
        const auto id = static_cast<uint8_t>(entries.front()->GetId());
        if (NeedsName(m_selected)) {
            auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_nameEdit);
            CMonsterHuntMgr::SendTameNamed(
                id, edit != nullptr ? edit->GetTextEngine()->GetText() : std::string());
        } else {
            CMonsterHuntMgr::SendTame(id);
        }
    }
    BookEnable(m_window, true);
}

void CMonsterBookPanel::ShowHuntPoints(int32_t points, int32_t next) {
    BookShow(m_slash, next != 0);
    BookShow(m_pointsMax, next != 0);
    if (next == 0) {
        BookShow(m_pointsTips, false);
    }
    // The title is text, never a format; the server's points may lie anywhere in 32 bits.
    const std::string tip = Gbk("您距离\"") + CMonsterHuntMgr::GetHunterTitle(next) +
                            Gbk("\"成就还差") + std::to_string(int64_t{next} - points) +
                            Gbk("点狩猎值。");
    BookTip(m_pointsTips, tip, false);
    BookNumber(m_pointsCur, points);
    BookNumber(m_pointsMax, next);
    // Each digit fewer moves the row left by a digit's width, so the slash and the next threshold
    // follow the number.
    const int32_t shift                = HuntPointShift(points);
    // At 350 points the shift is 2 and all three labels move 22 to the left. At 12345 it is 0: the
    // points and the slash keep their layout places and the threshold sits 22 further right.
    const float   moves[POINTS_LABELS] = {11.0f * shift, 11.0f * shift, 22.0f * shift - 22};
    for (size_t i = 0; i < m_pointsLabels.size(); ++i) {
        if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(m_pointsLabels[i])) {
            window->m_x = m_pointsX[i] - moves[i];
        }
    }
}

// Divides by ten until 10 or less is left: 350 becomes 35, then 3, so k is 2 and the result 2. The
// cap on k keeps the result from falling below -1, and a negative number gives 4.
int32_t CMonsterBookPanel::HuntPointShift(int32_t points) {
    int32_t c = points, k = 0;
    while (c > 10 && k < 5) {
        c /= 10;
        ++k;
    }
    return 4 - k;
}
