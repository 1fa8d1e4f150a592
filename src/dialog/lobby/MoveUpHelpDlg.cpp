#include "dialog/lobby/MoveUpHelpDlg.h"

#include <string_view>

#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"

namespace {

using HelpFlag = CGameConfig::HelpFlag;

struct ModeHelpRow {
    bool (*matches)(const ModeHelpRoom&);
    ModeHelpChoice choice;
};

// First match wins. Key-music rooms have no page and keep no flag.
constexpr ModeHelpRow MODE_HELP_ROWS[] = {
    {[](const ModeHelpRoom& r) { return r.subKind == 1; }, {"WinKX", HelpFlag::Degree}},
    {[](const ModeHelpRoom& r) { return r.subKind == 2; }, {nullptr, std::nullopt}},
    {[](const ModeHelpRoom& r) { return r.roomKind == ROOM_KIND_MONSTER_HUNT; },
     {"WinMonster", HelpFlag::Monster}},
    {[](const ModeHelpRoom& r) { return r.roomKind == ROOM_KIND_NEW_LEAN; },
     {"WinNewLean", HelpFlag::NewLean}},
    {[](const ModeHelpRoom& r) { return r.playStyle == 4; }, {"WinDrum", HelpFlag::Drum}},
    {[](const ModeHelpRoom& r) { return r.teamMode == 8; }, {"WinBubble", HelpFlag::Bubble}},
    {[](const ModeHelpRoom& r) { return r.playStyle == 3; }, {"WinMoveUp", HelpFlag::MoveUp}},
    {[](const ModeHelpRoom& r) { return r.roomKind == ROOM_KIND_BEAT_BATTLE; },
     {"WinPic1", HelpFlag::MoveUp}},
};

}  // namespace

ModeHelpRoom ModeHelpRoom::From(const CRoomData& room) {
    ModeHelpRoom r;
    // The record's sub-kind repeats the room kind for hunt and new-lean rooms, whose pages the
    // kind picks; read as a sub-kind it would hide the hunt's page behind the key-music row.
    r.subKind   = room.m_subKind == room.m_roomKind ? 0 : room.m_subKind;
    r.roomKind  = room.m_roomKind;
    r.playStyle = room.m_playStyle;
    r.teamMode  = room.m_teamMode;
    return r;
}

ModeHelpChoice CMoveUpHelpDlg::Choose(const ModeHelpRoom& room, bool inHall) {
    ModeHelpChoice choice{nullptr, HelpFlag::MoveUp};
    for (const ModeHelpRow& row : MODE_HELP_ROWS) {
        if (row.matches(room)) {
            choice = row.choice;
            break;
        }
    }
    if (inHall) {
        choice.flag = HelpFlag::Hall;
    }
    return choice;
}

CMoveUpHelpDlg::CMoveUpHelpDlg() {
    SetEffectFlags(true, true, true);
}

// The shared message box belongs to the room, which may be asking something; this dialog
// opens none.
CMoveUpHelpDlg::~CMoveUpHelpDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CMoveUpHelpDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    BindFeatureCancel(*this, "ButtonOK");
    IUIHost& ui = *UI();
    // The festival notes keep their layout state; the festive page hides them itself.
    for (const char* page : PAGES) {
        const std::string_view name(page);
        Ctl2D::CCtlEventSink* const control = ui.FindControl(page);
        if (control != nullptr && name != "WinNewYear" && name != "WinValentine") {
            control->Show(false);
        }
    }
    const ModeHelpRoom room = g_pRoomData != nullptr ? ModeHelpRoom::From(*g_pRoomData)
                                                     : ModeHelpRoom{};
    const bool inHall = States() != nullptr && States()->GetCurrentId() == STATE_COMMUNITY_HALL;
    m_choice          = Choose(room, inHall);
    if (m_choice.page != nullptr) {
        if (Ctl2D::CCtlEventSink* const page = ui.FindControl(m_choice.page)) {
            page->Show(true);
        }
        if (std::string_view(m_choice.page) == "WinPic1") {
            for (const char* note : {"WinNewYear", "WinValentine"}) {
                if (Ctl2D::CCtlEventSink* const control = ui.FindControl(note)) {
                    control->Show(false);
                }
            }
        }
    }
    auto* const check = ui.FindControlAs<Ctl2D::CCtl3StateButton>("CheckMoveUpHelp");
    if (check == nullptr) {
        return;
    }
    if (m_choice.flag.has_value() && g_pGameConfig != nullptr) {
        check->SetChecked(g_pGameConfig->GetHelpFlag(*m_choice.flag) == 0);
    }
    check->m_onCommand.Add(NewDelegate(this, &CMoveUpHelpDlg::OnCheckClick));
}

// The box has already turned when this runs (its own handler comes first).
void CMoveUpHelpDlg::OnCheckClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if ((code & 0xFFFF) != Ctl2D::CTL_CODE_CLICK || g_pGameConfig == nullptr) {
        return;
    }
    const auto* const check = dynamic_cast<const Ctl2D::CCtl3StateButton*>(sender);
    if (m_choice.flag.has_value() && check != nullptr) {
        g_pGameConfig->SetHelpFlag(*m_choice.flag, check->IsChecked() ? 0 : 1);
    }
    g_pGameConfig->SaveConfigFile();
}
