// The song dialog's OK: the pickers only keep their values, and OK sends the whole room setting
// (formation, scene, mode, song or level range, spectator places) and closes. A mode the dance
// mat cannot play is refused with a message instead.

#include "dialog/room/MusicSelDlg.h"
#include "dialog/room/MusicSelDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

constexpr const char* MUSIC_MAT_REFUSAL = "该模式不支持跳舞毯";

}  // namespace

// --- OK -----------------------------------------------------------------------------------------

void CMusicSelDlg::OnOk() {
    CRoomData* const room = g_pRoomData;
    if (room != nullptr) {
        room->m_songDlgModeIndex = m_modeIndex;
    }
    if (m_keyboard == 0 && (m_teamMode == 5 || IsMoveUp() || IsDrum())) {
        GameMessageBox(1, Gbk(MUSIC_MAT_REFUSAL));
        return;
    }
    const uint8_t code = RoomKindCode(m_roomKind);
    CMsg          formation(MSG_ROOM_FORMATION_REQUEST);
    const int32_t formationValue = m_randomFormation + 2 * m_formation;
    formation.WriteData(&formationValue, 4);
    GameSend(formation, 1);
    if (m_roomKind == ROOM_KIND_MONSTER_HUNT || m_roomKind == ROOM_KIND_NEW_LEAN) {
        // These rooms have a stage of their own; no scene is asked for.
        if (room != nullptr) {
            room->m_scene =
                m_roomKind == ROOM_KIND_MONSTER_HUNT ? SCENE_MONSTER_HUNT : SCENE_NEW_LEAN;
        }
    } else {
        CMsg scene(MSG_ROOM_SCENE_REQUEST);
        scene.WriteData(&m_scene, 4);
        MsgWriteByte(scene, m_randomScene);
        GameSend(scene, 1);
    }
    CMsg mode(MSG_ROOM_MODE_REQUEST);
    MsgWriteByte(mode, code);
    MsgWriteByte(mode, m_teamMode);
    MsgWriteByte(mode, m_playStyle);
    MsgWriteByte(mode, m_teamMode4);
    GameSend(mode, 1);
    if (m_tab == TAB_RANDOM) {
        if (room != nullptr) {
            room->m_levelRange       = static_cast<uint8_t>(m_randomRow);
            room->m_songDlgRandomRow = 1;
            room->RequestSong(m_playStyle, m_difficulty);
        }
    } else {
        CMsg          song(MSG_ROOM_SONG_REQUEST);
        const int32_t wire  = MusicSongOnWire(m_selectedSong);
        const int32_t range = MUSIC_NO_LEVEL_RANGE;
        MsgWriteByte(song, code);
        song.WriteData(&wire, 4);
        MsgWriteByte(song, m_difficulty);
        song.WriteData(&range, 4);
        GameSend(song, 1);
    }
    CMsg          spectators(MSG_ROOM_SPECTATORS_REQUEST);
    const int32_t places = m_spectators;
    spectators.WriteData(&places, 4);
    GameSend(spectators, 0);
    OnClose();
}
