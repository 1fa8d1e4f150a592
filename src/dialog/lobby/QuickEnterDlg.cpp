#include "dialog/lobby/QuickEnterDlg.h"

#include <iterator>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "platform/Gbk.h"

namespace {

constexpr const char* QUICK_ANY = "任意模式";
constexpr const char* QUICK_GAME_MODES[] = {QUICK_ANY, "时尚玛利沃", "天舞模式", "怪物狩猎", "炫彩模式"};
constexpr const char* QUICK_FASHION_NOTES[] = {
    QUICK_ANY,  "普通模式", "PK模式",   "情侣模式",   "反键模式",     "SHOW TIME 模式", "激战模式",
    "宠舞模式", "魅舞模式", "激鼓模式", "六键模式", "家族徽章战", "宝石对战模式", "自由模式"};
constexpr const char* QUICK_SKY_NOTES[]     = {QUICK_ANY, "天舞模式"};
constexpr const char* QUICK_MONSTER_NOTES[] = {QUICK_ANY, "怪物狩猎"};
constexpr const char* QUICK_DAZZLE_NOTES[]  = {QUICK_ANY, "炫彩模式"};

struct NotesCode {
    uint8_t team;
    uint8_t note;
};
constexpr NotesCode QUICK_FASHION_CODES[] = {
    {0xFE, 0}, {0, 0}, {1, 0}, {2, 0}, {0, 2}, {4, 0},  {5, 0},
    {6, 0},    {0, 3}, {0, 4}, {0, 5}, {7, 0}, {8, 0}, {11, 0}};
static_assert(std::size(QUICK_FASHION_CODES) == std::size(QUICK_FASHION_NOTES));

}  // namespace

CQuickEnterDlg::CQuickEnterDlg() {
    SetEffectFlags(true, true, true);
}

CQuickEnterDlg::~CQuickEnterDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CQuickEnterDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    m_cancel      = BindFeatureCancel(*this, "btn_cancel");
    m_notesDrop = ui.FindControl("dragdown_1");
    if (m_notesDrop != nullptr) {
        m_notesDrop->m_onCommand.Add(NewDelegate(this, &CQuickEnterDlg::OnNotesDrop));
    }
    if (Ctl2D::CCtlEventSink* const gameDrop = ui.FindControl("dragdown_2")) {
        gameDrop->m_onCommand.Add(NewDelegate(this, &CQuickEnterDlg::OnGameDrop));
    }
    m_gameList = ui.FindControlAs<Ctl2D::CCtlReportList>("gamemode_list");
    if (m_gameList != nullptr) {
        m_gameList->m_onRowClick.Add(NewDelegate(this, &CQuickEnterDlg::OnGameRow));
        m_gameList->DeleteAllItems();
        for (const char* item : QUICK_GAME_MODES) {
            m_gameList->AddItem(Gbk(item).c_str());
        }
        m_gameList->Show(false);
    }
    m_notesList = ui.FindControlAs<Ctl2D::CCtlReportList>("notesmode_list");
    if (m_notesList != nullptr) {
        m_notesList->m_onRowClick.Add(NewDelegate(this, &CQuickEnterDlg::OnNotesRow));
        FillNotesList(&QUICK_ANY, 1);
        m_notesList->Show(false);
    }
    m_okButton = ui.FindControl("btn_OK");
    if (m_okButton != nullptr) {
        m_okButton->m_onCommand.Add(NewDelegate(this, &CQuickEnterDlg::OnOkClick));
    }
    m_closed = 0;
}

void CQuickEnterDlg::FillNotesList(const char* const* items, size_t count) {
    if (m_notesList == nullptr) {
        return;
    }
    m_notesList->DeleteAllItems();
    for (size_t i = 0; i < count; ++i) {
        m_notesList->AddItem(Gbk(items[i]).c_str());
    }
}

void CQuickEnterDlg::ShowLabel(const char* control, const char* utf8) const {
    if (UI() != nullptr) {
        if (auto* const label = UI()->FindControlAs<Ctl2D::CCtlLabel>(control)) {
            label->SetText(Gbk(utf8));
        }
    }
}

void CQuickEnterDlg::ToggleGameList() {
    const bool open = m_gameList != nullptr && !m_gameList->IsShownFlag();
    if (m_gameList != nullptr) {
        m_gameList->Show(open);
    }
    if (m_notesList != nullptr) {
        m_notesList->Show(false);
    }
    if (m_cancel != nullptr) {
        m_cancel->Enable(true);
    }
    if (m_okButton != nullptr) {
        m_okButton->Enable(!open);
    }
}

void CQuickEnterDlg::ToggleNotesList() {
    const bool open = m_notesList != nullptr && !m_notesList->IsShownFlag();
    if (m_notesList != nullptr) {
        m_notesList->Show(open);
    }
    if (m_gameList != nullptr) {
        m_gameList->Show(false);
    }
    if (m_okButton != nullptr) {
        m_okButton->Enable(true);
    }
    if (m_cancel != nullptr) {
        m_cancel->Enable(!open);
    }
}

void CQuickEnterDlg::ChooseGameMode(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(QUICK_GAME_MODES))) {
        return;
    }
    if (m_gameList != nullptr) {
        m_gameList->Show(false);
    }
    ShowLabel("GameModeName", QUICK_GAME_MODES[index]);
    ShowLabel("NotesModeName", QUICK_ANY);
    if (m_okButton != nullptr) {
        m_okButton->Enable(true);
    }
    const auto notes = [this](const char* const* items, size_t count) {
        FillNotesList(items, count);
        if (m_notesDrop != nullptr) {
            m_notesDrop->Show(true);
        }
    };
    // The game-mode code tells the owner's search which kind of room to look for.
    switch (index) {
        case 1:
            notes(QUICK_FASHION_NOTES, std::size(QUICK_FASHION_NOTES));
            m_gameMode = 0;
            m_team     = TEAM_ANY_NORMAL;
            m_note     = 0;
            m_kind     = 0;
            m_notesIndex = 0;
            break;
        case 2:
            notes(QUICK_SKY_NOTES, std::size(QUICK_SKY_NOTES));
            m_gameMode = 1;
            m_team     = TEAM_SKY_DANCE;
            m_note     = 0;
            m_kind     = 1;
            m_notesIndex = 0;
            break;
        case 3:
            notes(QUICK_MONSTER_NOTES, std::size(QUICK_MONSTER_NOTES));
            m_gameMode = 2;
            m_team     = TEAM_MONSTER;
            m_kind     = 2;
            m_notesIndex = 0;
            break;
        case 4:
            notes(QUICK_DAZZLE_NOTES, std::size(QUICK_DAZZLE_NOTES));
            m_gameMode = 3;
            m_kind     = 4;
            break;
        default:
            FillNotesList(&QUICK_ANY, 1);
            m_gameMode   = 5;
            m_team       = TEAM_ANY;
            m_kind       = 0;
            m_notesIndex = 0;
            break;
    }
}

void CQuickEnterDlg::ChooseNotesMode(int32_t index) {
    if (m_notesList != nullptr) {
        m_notesList->Show(false);
    }
    if (m_cancel != nullptr) {
        m_cancel->Enable(true);
    }
    m_notesIndex = index;
    // Every list names its choice, whatever the game mode: the row's own text.
    std::string item;
    if (m_notesList != nullptr && m_notesList->GetCellText(index, 0, &item) && UI() != nullptr) {
        if (auto* const label = UI()->FindControlAs<Ctl2D::CCtlLabel>("NotesModeName")) {
            label->SetText(item);
        }
    }
    if (m_gameMode != 0 || index < 0 ||
        index >= static_cast<int32_t>(std::size(QUICK_FASHION_CODES))) {
        return;
    }
    m_team  = QUICK_FASHION_CODES[index].team;
    m_note  = QUICK_FASHION_CODES[index].note;
    m_third = 0;
}

void CQuickEnterDlg::Ok() {
    m_ok = 1;
    MarkClosed();
}

void CQuickEnterDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Ok();
}

void CQuickEnterDlg::OnGameDrop(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ToggleGameList();
}

void CQuickEnterDlg::OnNotesDrop(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    ToggleNotesList();
}

void CQuickEnterDlg::OnGameRow(Ctl2D::CCtlEventSink*, int32_t row) {
    ChooseGameMode(row);
}

void CQuickEnterDlg::OnNotesRow(Ctl2D::CCtlEventSink*, int32_t row) {
    ChooseNotesMode(row);
}
