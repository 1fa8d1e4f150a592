/*
 * Fills a form from the room record and turns it into requests when the player presses OK. Create
 * binds the controls and works out the starting m_mode; from then on the mode list changes just
 * m_mode and its label, and nothing is sent before OnOk. While the list is open, OK and Cancel are
 * disabled, so the player first picks a mode or closes the list with the mode button. The control
 * handlers at the end only forward to the public methods, which hold the behaviour.
 */
#include "dialog/room/RoomNameEditDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The stages that belong to one mode: the monster-hunt ground and the new-lean space.
constexpr int32_t EDIT_SCENE_MONSTER_HUNT = 38;
constexpr int32_t EDIT_SCENE_NEW_LEAN     = 37;
constexpr uint8_t EDIT_MODE_MONSTER_HUNT  = 2;
constexpr uint8_t EDIT_MODE_NEW_LEAN      = 3;

}  // namespace

CRoomNameEditDlg::CRoomNameEditDlg() : m_random([] { return CrtRand(); }) {
    SetEffectFlags(true, true, false);
}

CRoomNameEditDlg::~CRoomNameEditDlg() {
    // The layout is closed only if there is a UI and the dialog got as far as being created.
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

const char* CRoomNameEditDlg::ModeText(int32_t mode) {
    return RoomModeText(mode);
}

// Picks one of three names: the nickname's default for an empty box, a fixed name when the word
// filter would change the text, or else the text as typed. Comparing the text with its filtered
// copy is the whole test for a listed word.
std::string CRoomNameEditDlg::RoomNameToSend(const std::string& typed,
                                             const std::string& nickname) {
    std::string name;
    if (typed.empty()) {
        name = nickname + Gbk("的舞蹈室");
    } else if (CWordFilter().Filter(typed) != typed) {
        // A name with a listed word is replaced whole, never cleaned.
        name = Gbk("玛利沃的舞蹈室");
    } else {
        name = typed;
    }
    // The cut comes last, so it applies to the defaults too. The suffix takes 8 bytes in GBK: a
    // nickname of 18 bytes makes 26, and the cut to 24 drops the suffix's last character.
    return GbkTruncate(name, NAME_BYTES);
}

void CRoomNameEditDlg::Create() {
    const CRoomData* const room = g_pRoomData;
    m_mode                      = room != nullptr ? room->m_rawRoomKind : 0;
    // A beat battle room whose raw byte is 0 starts on mode 1, so that OK does not ask for mode 0
    // by itself.
    if (room != nullptr && m_mode == 0 && room->m_roomKind == ROOM_KIND_BEAT_BATTLE) {
        m_mode = 1;
    }
    // m_mode is set before this point, so GetMode answers from the room record even when no layout
    // could be loaded.
    if (UI() == nullptr || !LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    m_ok          = ui.FindControl("Dialog-OK");
    if (m_ok != nullptr) {
        m_ok->m_onCommand.Add(NewDelegate(this, &CRoomNameEditDlg::OnOkClick));
    }
    m_cancel = BindFeatureCancel(*this, "Dialog-Cancel");
    m_modes  = FindRoomModeList();
    if (m_modes != nullptr) {
        m_modes->m_onMemberClick.Add(NewDelegate(this, &CRoomNameEditDlg::OnModeItem));
    }
    if (Ctl2D::CCtlEventSink* const mode = ui.FindControl("mode")) {
        mode->m_onCommand.Add(NewDelegate(this, &CRoomNameEditDlg::OnModeClick));
    }
    // The rooms whose kind the record keeps apart from the raw byte open on their own mode.
    if (room != nullptr && room->m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        m_mode = EDIT_MODE_MONSTER_HUNT;
    } else if (room != nullptr && room->m_roomKind == ROOM_KIND_NEW_LEAN) {
        m_mode = EDIT_MODE_NEW_LEAN;
    }
    // The label follows the room kind for a beat battle room; m_mode stays the value that OK
    // sends.
    SetModeText(room != nullptr && room->m_roomKind == ROOM_KIND_BEAT_BATTLE ? 1 : m_mode);
    if (auto* const edit = ui.FindControlAs<Ctl2D::CCtlEdit>("roomname")) {
        edit->GetTextEngine()->SetText(room != nullptr ? room->m_roomName.c_str() : "");
    }
    if (auto* const edit = ui.FindControlAs<Ctl2D::CCtlEdit>("password")) {
        // The box starts empty whatever the room has now, and OnOk sends what it holds: left
        // untouched, it sends an empty password.
        edit->GetTextEngine()->SetText("");
    }
    ShowMarkers(false);
}

void CRoomNameEditDlg::SetModeText(int32_t mode) {
    if (UI() == nullptr) {
        return;
    }
    if (auto* const current = UI()->FindControlAs<Ctl2D::CCtlLabel>("currmode")) {
        current->SetText(Gbk(ModeText(mode)));
    }
}

void CRoomNameEditDlg::ShowMarkers(bool shown) {
    ShowRoomModeMarkers(shown);
}

void CRoomNameEditDlg::EnableAnswerButtons(bool enabled) {
    // Either button may be null when the layout lacks it or Create has not run.
    for (Ctl2D::CCtlEventSink* const button : {m_ok, m_cancel}) {
        if (button != nullptr) {
            button->Enable(enabled);
        }
    }
}

bool CRoomNameEditDlg::IsModeListOpen() const {
    return m_modes != nullptr && m_modes->IsShownFlag();
}

void CRoomNameEditDlg::OnModeButton() {
    // The new state is worked out before Show changes the flag it is read from. The list, the two
    // answer buttons and the markers then all follow this one value.
    const bool open = !IsModeListOpen();
    if (m_modes != nullptr) {
        m_modes->Show(open);
    }
    EnableAnswerButtons(!open);
    ShowMarkers(open);
}

void CRoomNameEditDlg::OnModePicked(int32_t index) {
    // Only 0 to 3 pass, so the cast to a byte below loses nothing.
    if (index < 0 || index >= MODES) {
        return;
    }
    if (m_modes != nullptr) {
        m_modes->Show(false);
    }
    SetModeText(index);
    m_mode = static_cast<uint8_t>(index);
    // Undoes what opening the list did, as a pick closes it without going through OnModeButton.
    EnableAnswerButtons(true);
    ShowMarkers(false);
}

void CRoomNameEditDlg::SendRandomScene() {
    const std::vector<int32_t>* const scenes =
        g_pSongListMgr != nullptr ? &g_pSongListMgr->GetScenes() : nullptr;
    if (scenes == nullptr || scenes->empty()) {
        // Nothing to draw from: the server keeps the stage it has.
        MRV_LOG_WARNING("room mode change: the scene list is empty, no random scene asked for");
        return;
    }
    const auto    count = static_cast<int32_t>(scenes->size());
    const int32_t draw  = m_random();
    // The remainder takes the sign of the draw, so a negative draw needs the second step. With 5
    // scenes a draw of -7 gives -2, then 3, then index 3; a draw of 7 gives 2, then 7, then index
    // 2.
    const auto    scene =
        static_cast<uint32_t>((*scenes)[static_cast<size_t>(((draw % count) + count) % count)]);
    CMsg request(MSG_ROOM_SCENE_REQUEST);
    request.WriteData(&scene, 4);
    MsgWriteByte(request, 1);
    GameSend(request, 1);
}

void CRoomNameEditDlg::OnOk() {
    std::string typed;
    if (UI() != nullptr) {
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("roomname")) {
            typed = edit->GetTextEngine()->GetText();
        }
        if (auto* const edit = UI()->FindControlAs<Ctl2D::CCtlEdit>("password")) {
            m_password = edit->GetTextEngine()->GetText();
        }
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Without a local player record the nickname is empty, and an empty box then sends the bare
    // suffix.
    m_name = RoomNameToSend(typed, local != nullptr ? std::string(TextOf(local->nickname)) : "");
    CRoomCreateDlg::RememberLastMode(m_mode);
    CRoomData* const room = g_pRoomData;
    if (room != nullptr) {
        // The record takes the asked mode at once, without waiting for the server's answer.
        room->m_lastRawRoomKind = m_mode;
        if (m_mode == EDIT_MODE_MONSTER_HUNT) {
            room->m_teamMode = 0;
        }
    }
    CMsg request(MSG_ROOM_SETTINGS_REQUEST);
    request << m_name << m_password;
    MsgWriteByte(request, m_mode);
    GameSend(request, 1);
    // With no room record the scene counts as 0, which matches neither special stage.
    const int32_t scene = room != nullptr ? room->m_scene : 0;
    // Each stage that the new mode cannot keep asks for its own random scene.
    if (m_mode != EDIT_MODE_MONSTER_HUNT && scene == EDIT_SCENE_MONSTER_HUNT) {
        SendRandomScene();
    }
    if (m_mode != EDIT_MODE_NEW_LEAN && scene == EDIT_SCENE_NEW_LEAN) {
        SendRandomScene();
    }
    Close();
    GameMessageBox(0, Gbk("更改舞台模式中，请稍候。"));
}

void CRoomNameEditDlg::OnOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnOk();
}

void CRoomNameEditDlg::OnModeClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    OnModeButton();
}

void CRoomNameEditDlg::OnModeItem(Ctl2D::CCtlEventSink*, int32_t index) {
    OnModePicked(index);
}
