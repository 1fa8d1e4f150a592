// The room's settings as the screen shows them: the local player's team, the scene markers,
// the note skins and drum kit, the note direction, the mode panels and labels and the song.
// The server owns every room-wide value; these handlers only request and show.
//
// Values from the server that index a table of markers (scene, team, skin) show nothing when
// they are out of range; the log says so.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWindow.h"
#include "dialog/IUIHost.h"
#include "dialog/room/MusicSelDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "state/room/StateRoom_local.h"

namespace {

// Room values are turned into shown, hidden and enabled controls, and clicks into requests or
// local choices. RefreshModePanel is the centre: mode changes, song changes and new room
// information all reach it, and it branches on the room kind. It also writes to the room data,
// putting back the saved mode through RestoreSavedMode and replacing skins the mode does not offer
// before they are shown. ShowSongInfo runs it between writing the song's texts and covering them
// with a random range. Note direction lives in the game configuration, while skins and drum kit
// live in the room data.
constexpr const char* TEAM_BUTTONS[] = {"teamFreedom", "teamA", "teamB", "teamC"};
// Indexed by team number like TEAM_BUTTONS, so the two tables must keep the same order and length:
// team 2 is the button teamB with the third colour.
constexpr uint32_t    TEAM_COLOURS[] = {0xFFFFFECF, 0xFFFFA500, 0xFF4FE400, 0xFF53C8FF};
constexpr int32_t     NAME_SHADOW_STYLE = 3;  // the font's shadow under a seat's name
constexpr int32_t     SCENE_MARKERS  = 37;
// Equal to SCENE_MARKERS because the numbered markers run from scene0 to scene36. Scene 37 is the
// first with a control of its own, and the range test in SetScene depends on this.
constexpr int32_t     SCENE_SPACE    = 37;
constexpr int32_t     SCENE_HUNT     = 38;
constexpr int32_t     SCENE_XUANWU   = 256;
constexpr int32_t     SCENE_HEIBAI   = 257;
constexpr int32_t     SKIN_MARKERS   = 13;
// Marker numbers run from 0 to 12 in the ordinary set and from 0 to 24 in this one. The upper
// limits 12 and 24 in StepRoomNoteSkin have to agree with these counts.
constexpr int32_t     SKIN2_MARKERS  = 25;
constexpr int32_t     DRUM_KITS      = 5;
constexpr int32_t     DRUM_SOUNDS[DRUM_KITS] = {200, 203, 206, 209, 212};
constexpr float       NOTE_SPEEDS[]  = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};
constexpr const char* DIRECTION_TEXTS[] = {"向上", "倾斜", "向下"};
constexpr const char* MODE_LABEL_TEXTS[] = {"普通模式", "PK模式", "搭档模式", "反键模式",
                                            "SHOW TIME 模式", "激战模式", "宠舞模式",
                                            "魅舞模式 (普通)", "激鼓模式", "六键模式",
                                            "家族徽章战", "家族徽章战", "宝石对战", "自由模式"};
// A beat-battle room's random song is drawn from a tempo band (the last one any tempo).
constexpr const char* BPM_RANGE_TEXTS[] = {"随机BPM<100",    "随机BPM100-120", "随机BPM120-140",
                                           "随机BPM140-160", "随机BPM>=160",   "随机BPM全部"};
constexpr int32_t     MODE_LABELS       = 14;
constexpr int32_t     DIRECTIONS        = 3;
constexpr int32_t     ANGEL_PANELS      = 16;
// The row is the room's level range. The first column serves team modes 1 and 7, the second the
// others: range 2 reads as Hard in the first and as 5-9 in the second.
constexpr const char* RANGE_TEXTS[7][2] = {
    {"随机难度 Easy", "随机难度 1-5"},     {"随机难度 Normal", "随机难度 1-9"},
    {"随机难度 Hard", "随机难度 5-9"},     {"随机难度 全部", "随机难度 全部"},
    {"随机难度 5级以上", "随机难度 5级以上"}, {"随机难度 9级以上", "随机难度 9级以上"},
    {"随机难度 13级以上", "随机难度 13级以上"}};

// Expects text already in GBK, which is why the literals pass through Gbk first. A control that is
// absent or is not a label is skipped silently, so layouts may leave labels out.
void SetLabel(const std::string& name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(gbk);
    }
}

std::string Numbered(const char* stem, int32_t n) {
    return stem + std::to_string(n);
}

void EnableArrows(std::initializer_list<const char*> names, bool enabled) {
    for (const char* name : names) {
        hall::Enable(name, enabled);
    }
}

void HideModeLabels() {
    // Clears the whole group, the separate hard label included, so that a caller can then show one
    // without knowing which was on before.
    for (int32_t i = 1; i <= MODE_LABELS; ++i) {
        hall::Show(Numbered("mode", i), false);
    }
    hall::Show("mode7_hard", false);
}

// "mode%d" names the labels from 1: label index K is "mode<K+1>".
void ShowModeLabel(int32_t k) {
    if (k >= 0 && k < MODE_LABELS) {
        hall::Show(Numbered("mode", k + 1), true);
    } else {
        MRV_LOG_WARNING("mode label %d is past the %d labels; none is shown", k, MODE_LABELS);
    }
}

// The direction list offers the three directions, or only up and down in a monster hunt.
void FillDirectionList(bool upAndDownOnly) {
    auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(hall::Find("chose_list"));
    if (list == nullptr) {
        return;
    }
    const char* const hunt[] = {"向上", "向下"};
    // The hunt's shorter list shifts the numbering: entry 1 means down there, but tilted in the
    // full list. OnDirectionChosen undoes the shift, so the two must change together.
    const uint32_t    count  = upAndDownOnly ? 2 : DIRECTIONS;
    list->ShowItems(count);
    // Also bounded by the items the layout really has, since ShowItems is given a wanted count and
    // the list may hold fewer.
    for (uint32_t i = 0; i < count && i < list->GetItems().size(); ++i) {
        list->GetItems()[i]->SetText(Gbk(upAndDownOnly ? hunt[i] : DIRECTION_TEXTS[i]));
    }
}

}  // namespace

// Later rules win over earlier ones. The play style replaces the team mode, then team modes 7, 8
// and 11 replace the style, and team mode 0 with its flag gives 4 over any style. So (1, 0, 0)
// gives 1, (1, 2, 0) gives 3, (7, 2, 0) gives 11 and (0, 3, 1) gives 4. An unknown team mode
// passes through unchanged, and ShowModeLabel rejects it if it is out of range.
int32_t RoomModeLabel(uint8_t teamMode, uint8_t playStyle, uint8_t teamMode4) {
    int32_t k = teamMode;
    switch (playStyle) {
        case 2: k = 3; break;
        case 3: k = 7; break;
        case 4: k = 8; break;
        case 5: k = 9; break;
        default: break;
    }
    if (teamMode == 7) {
        k = 11;
    } else if (teamMode == 8) {
        k = 12;
    } else if (teamMode == 11) {
        k = 13;
    } else if (teamMode == 0 && teamMode4 != 0) {
        k = 4;
    }
    return k;
}

int32_t StepRoomNoteSkin(uint8_t playStyle, uint8_t teamMode, uint8_t roomKind, int32_t value,
                         bool up) {
    const int32_t step = up ? 1 : -1;
    switch (playStyle) {
        case 3: return value;
        case 5:
        case 6: {
            const int32_t top = playStyle == 5 ? 12 : 24;
            int32_t       next = value + step;
            // Number 11 is skipped in both directions here: up from 10 lands on 12, and down from
            // 12 lands on 10.
            if (next == 11) {
                next += step;
            }
            // Stepping below zero wraps to the top, but stepping past the top stays there: with
            // top 24, 0 goes down to 24 and 24 goes up to 24.
            if (next < 0) {
                next = top;
            }
            return std::clamp(next, 0, top);
        }
        case 4: {
            const int32_t next = value + step;
            // Drum kits follow the same pattern with five entries: down from 0 gives 4, up from 4
            // stays at 4.
            return next < 0 ? 4 : std::min(next, 4);
        }
        default: {
            // Skin 11 can be reached only in play styles 0 and 2, outside team modes 5 and 8 and
            // outside a new-lean room. Elsewhere the list ends at 10. RefreshModePanel replaces a
            // stored 11 in several of the excluded cases.
            const bool    eleven = (playStyle == 0 || playStyle == 2) && teamMode != 5 &&
                                teamMode != 8 && roomKind != ROOM_KIND_NEW_LEAN;
            const int32_t top    = eleven ? 11 : 10;
            const int32_t next   = value + step;
            return next < 0 ? top : std::min(next, top);
        }
    }
}

void CStateRoom::ClearTeamButtons() {
    for (const char* name : TEAM_BUTTONS) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(name))) {
            button->SetChecked(false);
        }
    }
}

// Checks one button and leaves the others alone, so callers run ClearTeamButtons first. A number
// outside 0 to 3 leaves none checked after that.
void CStateRoom::SetTeam(int32_t team) {
    if (team < 0 || team > 3) {
        MRV_LOG_WARNING("team %d names no team button", team);
        return;
    }
    if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(TEAM_BUTTONS[team]))) {
        button->SetChecked(true);
    }
}

void CStateRoom::OnTeamButton(Ctl2D::CCtlEventSink* sender) {
    int32_t team = -1;
    for (int32_t t = 0; t < 4; ++t) {
        if (sender != nullptr && sender == hall::Find(TEAM_BUTTONS[t])) {
            team = t;
        }
    }
    if (team < 0) {
        // A sender that is none of the four buttons is a wiring error, and the throw keeps -1 from
        // being sent as a team.
        MRV_THROW("OnTeamButton Error: wrong team button!");
    }
    ClearTeamButtons();
    // The request carries the team as four bytes, while OnTeamChanged receives it as one. The
    // button is switched without waiting for the answer; a later team message for the own seat
    // sets the buttons again from the server's value.
    CMsg msg(MSG_ROOM_TEAM_REQUEST);
    msg.WriteData(&team, 4);
    hall::Send(msg);
    SetTeam(team);
}

void CStateRoom::OnTeamChanged(CMsg& msg) {
    uint8_t seat = 0, team = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, team);
    if (msg.IsBad() || !IsSeat(seat) || g_pRoomData == nullptr) {
        return;
    }
    // The team buttons show the local player's choice, so another player's change recolours names
    // without touching them.
    if (seat == g_pRoomData->m_ownSeat) {
        ClearTeamButtons();
        SetTeam(team);
    }
    // Spectators have no name plate to colour, and a team above 3 keeps the old colour. Seat 2
    // joining team 1 recolours AvatarNameLabel2 and AvatarAngelLabel2 with the second colour.
    if (seat < PLAY_SEATS && team <= 3) {
        for (const char* stem : {"AvatarNameLabel", "AvatarAngelLabel"}) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(Numbered(stem, seat)))) {
                label->SetTextColour(TEAM_COLOURS[team]);
                label->m_textStyle = NAME_SHADOW_STYLE;
            }
        }
    }
}

void CStateRoom::SetScene(int32_t scene, bool random) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // The order of the cases matters. The hunt scene is settled first, then a hunt room given some
    // other scene, then the space stage, and only what remains reaches the numbered markers.
    if (scene == SCENE_HUNT) {
        hall::Show("scene_Hunter", true);
        return;
    }
    // A hunt room keeps its own stage whatever scene is asked for: the stored scene is forced
    // back, and no scene marker is changed.
    if (room.m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        room.m_scene = SCENE_HUNT;
        hall::Show("randomscene", false);
        return;
    }
    hall::Show("scene_Space", false);
    // A new-lean room shows the space stage for any requested scene and also corrects the stored
    // number. Scene 37 in another kind of room shows the same marker but leaves m_scene as it is.
    if (scene == SCENE_SPACE || room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        hall::Show("scene_Space", true);
        hall::Show("randomscene", false);
        if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
            room.m_scene = SCENE_SPACE;
        }
        return;
    }
    // Everything is hidden before one marker is shown, because the scene shown before is not
    // remembered here.
    for (int32_t i = 0; i < SCENE_MARKERS; ++i) {
        hall::Show(Numbered("scene", i), false);
    }
    hall::Show("sc_xuanwu", false);
    hall::Show("sc_heibai", false);
    hall::Show("randomscene", random);
    // A random scene shows randomscene alone, even when a valid scene number came with it.
    if (random) {
        return;
    }
    if (scene == SCENE_XUANWU) {
        hall::Show("sc_xuanwu", true);
    } else if (scene == SCENE_HEIBAI) {
        hall::Show("sc_heibai", true);
    } else if (scene >= 0 && scene < SCENE_MARKERS) {
        hall::Show(Numbered("scene", scene), true);
    } else {
        MRV_LOG_WARNING("scene %d has no marker; none is shown", scene);
    }
}

void CStateRoom::OnWin1MouseMove() {
    Ctl2D::CCtlEventSink* const upper = hall::Find("win1");
    if (upper == nullptr || upper->GetTipWindow() == nullptr || g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    // As the scene picker shows it: the hunt's, the space and the special stages have no name.
    const bool unnamed = room.m_roomKind == ROOM_KIND_MONSTER_HUNT ||
                         room.m_roomKind == ROOM_KIND_NEW_LEAN || room.m_scene == SCENE_HUNT ||
                         room.m_scene == SCENE_SPACE;
    const char* name = "";
    // Random is tested before the stored number, so the tip does not give away a scene that the
    // marker hides. A number outside the named range leaves the name empty.
    if (!unnamed && room.m_randomScene != 0) {
        name = "随机";
    } else if (!unnamed && room.m_scene >= 0 && room.m_scene < SCENE_MARKERS) {
        name = CMusicSelDlg::SceneName(room.m_scene);
    }
    // Mouse moves come in quick succession, so the tip text is set only when the name differs from
    // the last one.
    if (m_sceneTip != name) {
        m_sceneTip = name;
        upper->SetTipText(Gbk(name));
    }
    upper->ShowTip(*name != '\0');
}

void CStateRoom::ShowNoteSkin(int32_t index) {
    if (g_pRoomData == nullptr) {
        return;
    }
    // One hit effect shows: the key-music one in a key-music room, else the ordinary one.
    const bool    keyMusic = g_pRoomData->m_playStyle == 6;
    // Play style 3 always shows marker 3, whatever skin is stored. The other styles show the index
    // given, and an index outside the set shows nothing, since no loop counter equals it.
    const int32_t shown    = g_pRoomData->m_playStyle == 3 ? 3 : index;
    for (int32_t i = 0; i < SKIN2_MARKERS; ++i) {
        hall::Show(Numbered("NUVO_hiteft", i), keyMusic && i == index);
    }
    for (int32_t i = 0; i < SKIN_MARKERS; ++i) {
        hall::Show(Numbered("hiteft", i), !keyMusic && i == shown);
    }
}

// Passing -1 hides every kit marker, which RefreshModePanel uses for modes without drums. The
// sound is meant for a player's own step through the kits; a refresh passes false and stays
// silent.
void CStateRoom::ShowDrumKit(int32_t kit, bool sound) {
    for (int32_t i = 0; i < DRUM_KITS; ++i) {
        hall::Show(Numbered("drumsound", i), i == kit);
    }
    if (sound && kit >= 0 && kit < DRUM_KITS) {
        hall::PlaySE(DRUM_SOUNDS[kit]);
    }
}

void CStateRoom::OnSkinButton(Ctl2D::CCtlEventSink* sender) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // Any sender other than eftnext steps down, a null one included.
    const bool up   = sender != nullptr && sender == hall::Find("eftnext");
    // Drum kit, key-music skin and ordinary skin are separate members, so a step in one play style
    // leaves the numbers of the others untouched. Style 3 has nothing to choose.
    switch (room.m_playStyle) {
        case 3: return;
        case 4:
            room.m_drumKit = StepRoomNoteSkin(4, room.m_teamMode, room.m_roomKind, room.m_drumKit, up);
            ShowDrumKit(room.m_drumKit, true);
            return;
        case 6:
            room.m_noteSkin2 = StepRoomNoteSkin(6, room.m_teamMode, room.m_roomKind, room.m_noteSkin2, up);
            ShowNoteSkin(room.m_noteSkin2);
            return;
        default:
            room.m_noteSkin = StepRoomNoteSkin(room.m_playStyle, room.m_teamMode, room.m_roomKind,
                                               room.m_noteSkin, up);
            ShowNoteSkin(room.m_noteSkin);
            return;
    }
}

void CStateRoom::OnDirectionChosen(int32_t index) {
    if (g_pRoomData == nullptr || g_pGameConfig == nullptr) {
        return;
    }
    uint8_t direction = 0;
    if (g_pRoomData->m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        // The hunt's list has two entries, so its entry 1 becomes direction 2, down. In other
        // rooms the index is the direction itself, held within 0 to 2: index 5 would become 2.
        direction = index == 1 ? 2 : 0;
    } else {
        direction = static_cast<uint8_t>(std::clamp(index, 0, 2));
    }
    g_pGameConfig->SetNoteDirection(direction);
    // Derived from the direction and set along with it, so the two cannot disagree.
    // RefreshModePanel repeats this when it changes a tilted choice for the hunt.
    g_pGameConfig->m_downwardLine = direction == 2 ? 1 : 0;
    SetLabel("CurChose", Gbk(DIRECTION_TEXTS[direction]));
    hall::Show("chose_list", false);
    // Opening the list disabled both buttons. A choice closes it and gives them back according to
    // role: start to the master, ready to someone in a play seat.
    hall::Enable("start", IsMaster());
    hall::Enable("ready", g_pRoomData->m_ownSeat < PLAY_SEATS);
}

void CStateRoom::OnDirectionButton(Ctl2D::CCtlEventSink* /*sender*/) {
    Ctl2D::CCtlEventSink* const list = hall::Find("chose_list");
    if (list == nullptr) {
        return;
    }
    const bool open = !list->IsShownFlag();
    list->Show(open);
    // No start or ready while the list is open.
    hall::Enable("start", !open);
    hall::Enable("ready", !open);
}

void CStateRoom::OnLeanButton(Ctl2D::CCtlEventSink* sender) {
    // Any sender but Lean counts as Normal. The pair is kept exclusive by hand, and the result
    // goes through OnDirectionChosen as entry 1 or 0, so it is stored and labelled exactly like a
    // choice from the list.
    const bool lean = sender != nullptr && sender == hall::Find("Lean");
    if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find("Lean"))) {
        button->SetChecked(lean);
    }
    if (auto* const button = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find("Normal"))) {
        button->SetChecked(!lean);
    }
    OnDirectionChosen(lean ? 1 : 0);
}

void CStateRoom::BindDirectionList() {
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(hall::Find("chose_list"))) {
        // The handler captures this, so the list must not call it once the room state is gone.
        list->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t index) { OnDirectionChosen(index); }));
        list->Show(false);
    }
    if (g_pGameConfig != nullptr) {
        const uint8_t direction = g_pGameConfig->GetNoteDirection();
        // A stored direction outside the table leaves the label as the layout had it, which keeps
        // the index within DIRECTION_TEXTS.
        if (direction < DIRECTIONS) {
            SetLabel("CurChose", Gbk(DIRECTION_TEXTS[direction]));
        }
    }
    FillDirectionList(false);
    // The list chooses the direction; the lean pair and its greyed twins are not offered.
    for (const char* name : {"disabble", "Lean", "revdis", "Normal"}) {
        hall::Show(name, false);
    }
}

void CStateRoom::OnModeChanged() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (room.m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        m_sceneCopy = room.m_scene;
    }
    // ShowTime can arrive as team mode 4 or as the flag beside team mode 0, and both forms lock
    // the team buttons.
    const bool locked = room.m_teamMode == 4 || room.m_teamMode4 == 1;
    for (const char* name : TEAM_BUTTONS) {
        hall::Enable(name, !locked);
    }
    const bool four = room.m_teamMode == 4;
    // Team mode 4 is rewritten as mode 0 with the flag set, the form RoomModeLabel understands.
    // With play style 0 that gives label index 4, which an ordinary room shows as mode5.
    RefreshModePanel(four ? 0 : room.m_teamMode, room.m_playStyle, four ? 1 : room.m_teamMode4);
    RefreshHuntPanel();
}

void CStateRoom::RestoreSavedMode(bool keepFour) {
    // Not tested for null here; RefreshModePanel has checked it before calling, and any new caller
    // must do the same.
    CRoomData& room = *g_pRoomData;
    if (room.m_savedTeamMode == TEAM_MODE_NONE) {
        return;  // no mode message has set the copies yet
    }
    // A mode change saves the team mode as received: its team mode 4 is the ShowTime mode, team
    // mode 0 with the flag (a room block saves the two already so).
    const bool showTime = room.m_savedTeamMode == 4;
    // With a saved mode 4, keepFour false gives team mode 0 and flag 1, while keepFour true gives
    // 4 and flag 1. Any other saved mode, say 1, is copied as it is together with its own flag.
    room.m_teamMode     = showTime && !keepFour ? 0 : room.m_savedTeamMode;
    room.m_teamMode4    = showTime ? 1 : room.m_savedTeamMode4;
    room.m_playStyle    = room.m_savedPlayStyle;
}

// The three directions again; the label keeps naming the direction the notes will take, the
// player's choice, rather than "向上" over a tilted choice.
void CStateRoom::ShowDirectionChoices() {
    FillDirectionList(false);
    const uint8_t direction = g_pGameConfig != nullptr ? g_pGameConfig->GetNoteDirection() : 0;
    SetLabel("CurChose", Gbk(DIRECTION_TEXTS[direction < DIRECTIONS ? direction : 0]));
}

void CStateRoom::RefreshModePanel(uint8_t teamMode, uint8_t playStyle, uint8_t teamMode4) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    // Worked out from the arguments, not from the room, because RestoreSavedMode may overwrite the
    // room's team mode and style further down.
    const int32_t k = RoomModeLabel(teamMode, playStyle, teamMode4);
    // The item panel: only a player with a seat who dances, or is ready without being master.
    hall::Show("winItem", false);
    hall::Enable("winItem", false);
    const bool itemPanel = (playStyle == 0 && teamMode == 5) ||
                           (teamMode == 11 && teamMode4 == 0 && room.m_roomKind == ROOM_KIND_NORMAL &&
                            room.m_modeFlag7522 == 0);
    const CPlayerInfo* const own = OwnPlayer();
    const bool seated  = IsSeat(room.m_ownSeat) && own != nullptr;
    const bool dancing = seated && room.m_ownSeat < PLAY_SEATS;
    if (itemPanel && seated && (dancing || (own->readyByte != 0 && !IsMaster()))) {
        hall::Show("winItem", true);
        hall::Enable("winItem", true);
        hall::Show("ItemBG", teamMode == 5);
        hall::Show("ziyouBG", teamMode == 11);
    }
    RefreshItemPanel();
    // Without the flower event the prize panel stays as the entry built it.
    if (g_pGameConfig != nullptr && g_pGameConfig->m_flowerEventValue == 3) {
        RefreshPrizePanel();
    }
    switch (room.m_roomKind) {
        case ROOM_KIND_MONSTER_HUNT: {
            FillDirectionList(true);
            if (g_pGameConfig != nullptr) {
                // The hunt has no tilted notes: they fall downward there.
                if (g_pGameConfig->GetNoteDirection() == 1) {
                    // The correction is written to the configuration itself, not just to the
                    // label, so the choice stays at down after the hunt until the player picks
                    // again.
                    g_pGameConfig->SetNoteDirection(2);
                }
                const uint8_t direction       = g_pGameConfig->GetNoteDirection();
                g_pGameConfig->m_downwardLine = direction == 2 ? 1 : 0;
                if (direction < DIRECTIONS) {
                    SetLabel("CurChose", Gbk(DIRECTION_TEXTS[direction]));
                }
            }
            ShowDrumKit(-1, false);
            for (int32_t i = 0; i < SKIN2_MARKERS; ++i) {
                hall::Show(Numbered("NUVO_hiteft", i), false);
            }
            for (const char* panel : {"WinRoomModeQel", "WinRoomModeKX", "WinRoomModeNUVO"}) {
                hall::Show(panel, false);
            }
            ShowNoteSkin(room.m_noteSkin);
            hall::Show("ButtonMoveUpHelp", true);
            EnableArrows({"eftpre", "eftnext"}, true);
            HideModeLabels();
            break;
        }
        case ROOM_KIND_BEAT_BATTLE:
        case ROOM_KIND_NEW_LEAN:
            if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
                // This room kind offers skins 0 to 10, as in StepRoomNoteSkin, so a stored 11 from
                // another room falls back to the first.
                if (room.m_noteSkin == 11) {
                    room.m_noteSkin = 0;
                }
                ShowNoteSkin(room.m_noteSkin);
            }
            for (const char* panel : {"WinRoomModeQel", "WinRoomModeKX", "WinRoomModeNUVO"}) {
                hall::Show(panel, false);
            }
            hall::Show("WinRoomModeDegree", true);
            hall::Show("NewSign4Degree", true);
            room.m_noteSkin2 = 0;
            // Skin 12 belongs to play style 5 alone. Carried into another style, it would name a
            // marker that the arrows there cannot reach.
            if (playStyle != 5 && room.m_noteSkin == 12) {
                room.m_noteSkin = 0;
            }
            RestoreSavedMode(false);
            EnableArrows({"songpre", "songnext", "eftpre", "eftnext"}, true);
            ShowDirectionChoices();
            HideModeLabels();
            hall::Show("LbDegreeMode", teamMode == 0);
            hall::Show("ButtonMoveUpHelp", true);
            break;
        case ROOM_KIND_TEAM_NINE: {
            // The three buttons make room for the countdown once, however often this runs.
            if (m_buttonsRaised == 0) {
                m_buttonsRaised = 1;
                for (const char* name : {"cancel_ready", "ready", "start"}) {
                    if (auto* const button = dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find(name))) {
                        button->m_y -= 33.0f;
                    }
                }
            }
            hall::Show("WinRoomModeQel", true);
            for (const char* panel : {"WinRoomModeKX", "WinRoomModeNUVO", "WinRoomModeDegree"}) {
                hall::Show(panel, false);
            }
            hall::Show("winAngelDA", true);
            const CPlayerInfo* const local = LocalPlayerRecord();
            const int32_t angel = local != nullptr ? local->angelLevel : -1;
            for (int32_t i = 0; i < ANGEL_PANELS; ++i) {
                // Without a local record the level is -1, which matches no panel, so all sixteen
                // are hidden.
                hall::Show(Numbered("DAContent", i), i == angel);
            }
            room.m_noteSkin2 = 0;
            if (playStyle != 5 && room.m_noteSkin == 12) {
                room.m_noteSkin = 0;
            }
            // This room kind alone keeps a saved team mode 4 as 4; the others turn it into mode 0
            // with the flag.
            RestoreSavedMode(true);
            ShowDirectionChoices();
            HideModeLabels();
            hall::Show("mode1", true);
            break;
        }
        default:
            room.m_noteSkin2 = 0;
            if (playStyle != 5 && room.m_noteSkin == 12) {
                room.m_noteSkin = 0;
            }
            RestoreSavedMode(false);
            hall::Show("WinRoomModeQel", true);
            for (const char* panel : {"WinRoomModeKX", "WinRoomModeNUVO", "WinRoomModeDegree"}) {
                hall::Show(panel, false);
            }
            EnableArrows({"songpre", "songnext", "eftpre", "eftnext"}, true);
            ShowDirectionChoices();
            HideModeLabels();
            // The panel names what it shows: the drum kit or the hit effect.
            SetLabel("hiteftname", Gbk(playStyle == 4 ? "鼓声" : "音符皮肤"));
            if (playStyle == 3) {
                // A non-zero difficulty replaces the numbered label with the hard one. At
                // difficulty 0, style 3 with team mode 1 has label index 7 and shows mode8.
                if (room.m_difficulty != 0) {
                    hall::Show("mode7_hard", true);
                } else {
                    ShowModeLabel(k);
                }
                // The move-up songs play at their own speed and with their own notes.
                EnableArrows({"songpre", "songnext"}, false);
                room.m_noteSkin = 1;
                ShowDrumKit(-1, false);
                ShowNoteSkin(room.m_noteSkin);
            } else if (playStyle == 4) {
                // The drum kit takes the place of the hit effects in this style, so both sets of
                // effect markers are cleared before the kit is shown.
                for (int32_t i = 0; i < SKIN_MARKERS; ++i) {
                    hall::Show(Numbered("hiteft", i), false);
                }
                for (int32_t i = 0; i < SKIN2_MARKERS; ++i) {
                    hall::Show(Numbered("NUVO_hiteft", i), false);
                }
                ShowDrumKit(room.m_drumKit, false);
                ShowModeLabel(k);
            } else {
                ShowModeLabel(k);
                // Style 5 has no skin 11, so a stored 11 moves up to 12, the same result as
                // stepping up from 10.
                if (playStyle == 5 && room.m_noteSkin == 11) {
                    room.m_noteSkin = 12;
                } else if (room.m_noteSkin == 11 &&
                           (teamMode == 8 || (teamMode == 5 && (playStyle == 0 || playStyle == 2)))) {
                    // These modes end at skin 10, so a stored 11 cannot be shown as chosen and
                    // skin 1 takes its place.
                    room.m_noteSkin = 1;
                }
                if (playStyle == 6 && room.m_noteSkin2 == 23) {
                    room.m_noteSkin2 = 24;
                }
                ShowDrumKit(-1, false);  // the kit's markers share the skins' place
                ShowNoteSkin(playStyle == 6 ? room.m_noteSkin2 : room.m_noteSkin);
            }
            break;
    }
    // Runs for every room kind, and with the arguments as given, so the help matches the mode
    // label rather than the restored room values.
    RestartModeHelp(teamMode, playStyle);
}

void CStateRoom::ShowSongInfo() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room  = *g_pRoomData;
    const uint8_t    speed = room.m_noteSpeedIndex;
    // The speed is an index, not a factor: 1 shows as 1.5 and 5 as 4.0. An index past the table
    // clears the label.
    if (speed < std::size(NOTE_SPEEDS)) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(NOTE_SPEEDS[speed]));
        SetLabel("songspeed", text);
    } else {
        SetLabel("songspeed", "");
    }
    // A song no list holds shows empty texts.
    std::string name, level, bpm;
    if (const SongRecord* const song = FindRoomSong(room)) {
        name  = song->GetTitle();
        // Songs in the fixed-level styles are read at difficulty 0, so the room's own difficulty
        // does not alter the number shown.
        const uint8_t difficulty = IsRoomFixedLevelStyle(room.m_playStyle) ? 0 : room.m_difficulty;
        level = std::to_string(song->GetLevel(difficulty));
        // The cast drops the fraction: 128.7 is shown as 128.
        bpm   = std::to_string(static_cast<int32_t>(song->GetBpm()));
    }
    if (room.m_playStyle == 3) {
        SetLabel("songspeed", Gbk("固定"));
    }
    SetLabel("songname", name);
    SetLabel("songid", level);
    SetLabel("songbpm", bpm);
    ShowDifficultyFrame(room.m_difficulty);
    // This may change the room's mode and skins, and room refers to the same data, so the team
    // mode tested for the range text below is the restored one. The random texts are written
    // afterwards so that they cover the song's name.
    RefreshModePanel(room.m_teamMode == 4 ? 0 : room.m_teamMode, room.m_playStyle, room.m_teamMode4);
    if (room.m_roomKind == ROOM_KIND_BEAT_BATTLE) {
        // A beat-battle room draws its random song from a tempo band: the song change carries
        // it where other rooms carry their level range, the room block beside it.
        const uint8_t band = room.m_levelRange != ROOM_NONE ? room.m_levelRange : room.m_bpmRange;
        hall::Show("songlevel", band == ROOM_NONE);
        if (band != ROOM_NONE) {
            if (band < std::size(BPM_RANGE_TEXTS)) {
                SetLabel("songname", Gbk(BPM_RANGE_TEXTS[band]));
            } else {
                MRV_LOG_WARNING("tempo band %u is past the %zu bands; no band is named",
                                static_cast<unsigned>(band), std::size(BPM_RANGE_TEXTS));
                SetLabel("songname", "");
            }
            SetLabel("songid", "");
            SetLabel("songbpm", "");
        }
        return;
    }
    // The difficulty picture belongs to a definite song, so it is hidden while a random range is
    // in force.
    hall::Show("songlevel", room.m_levelRange == ROOM_NONE);
    // Bounds the lookup and also lets a room without a range through untouched. A random song
    // would otherwise reveal its level and tempo, so both labels are emptied.
    if (room.m_levelRange < std::size(RANGE_TEXTS)) {
        const bool pk = room.m_teamMode == 1 || room.m_teamMode == 7;
        SetLabel("songname", Gbk(RANGE_TEXTS[room.m_levelRange][pk ? 0 : 1]));
        SetLabel("songid", "");
        SetLabel("songbpm", "");
    }
}

void CStateRoom::ShowDifficultyFrame(uint8_t difficulty) {
    const std::vector<TexFrame>* const frames = GetFrameList("Room\\Difficult.an");
    auto* const level = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("songlevel"));
    if (frames == nullptr || level == nullptr || level->GetBackground() == nullptr) {
        return;
    }
    // The difficulty is itself the frame number. One past the last frame keeps the previous
    // picture instead of reading beyond the list.
    if (difficulty >= frames->size()) {
        MRV_LOG_WARNING("difficulty %u has no picture (%zu frames)", static_cast<unsigned>(difficulty),
                        frames->size());
        return;
    }
    level->GetBackground()->SetFrame((*frames)[difficulty]);
}

void CStateRoom::ShowSongLevel() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    std::string      level;
    // Renews the level number alone, without the mode refresh that ShowSongInfo brings with it. A
    // song that is not found empties the label.
    if (const SongRecord* const song = FindRoomSong(room)) {
        const uint8_t difficulty = IsRoomFixedLevelStyle(room.m_playStyle) ? 0 : room.m_difficulty;
        level                    = std::to_string(song->GetLevel(difficulty));
    }
    SetLabel("songid", level);
}

void CStateRoom::ShowRoomName() {
    if (g_pRoomData == nullptr) {
        return;
    }
    // A shared house's room goes by the house's own name.
    const bool house = g_pRoomData->m_houseRoom != 0 && g_pHouseRoomData != nullptr;
    SetLabel("roomname", house ? g_pHouseRoomData->m_roomName : g_pRoomData->m_filteredRoomName);
}

void CStateRoom::OnRoomInfoChanged() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    ShowRoomName();
    if (room.m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        // The room's scene and the state's copy are set together, so a comparison of the two does
        // not see a change that never happened.
        room.m_scene = m_sceneCopy = SCENE_HUNT;
        SetScene(SCENE_HUNT, false);
    }
    if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        CMsg          song(MSG_ROOM_SONG_REQUEST);
        const int32_t number = AddSongMark(room.m_newLeanSong);
        const int32_t range  = 255;
        // The fields must be written in this order: a byte, the marked song number as four bytes,
        // another byte, and the range as four bytes, here 255.
        MsgWriteByte(song, 3);
        song.WriteData(&number, 4);
        MsgWriteByte(song, 0);
        song.WriteData(&range, 4);
        hall::Send(song);
        room.m_scene = m_sceneCopy = SCENE_SPACE;
        SetScene(SCENE_SPACE, false);
        // Only the master's client sends the team and mode requests; the other players receive the
        // outcome.
        if (IsMaster()) {
            const int32_t free = 0;
            CMsg          team(MSG_ROOM_TEAM_REQUEST);
            team.WriteData(&free, 4);
            hall::Send(team);
            CMsg mode(MSG_ROOM_MODE_REQUEST);
            for (const uint32_t b : {3u, 0u, 0u, 0u}) {
                MsgWriteByte(mode, b);
            }
            hall::Send(mode);
        }
    }
    // A hunt starts with the first catch ball the player has, and the server hears of it.
    if (room.m_roomKind == ROOM_KIND_MONSTER_HUNT && g_pMonsterHuntMgr != nullptr) {
        g_pMonsterHuntMgr->ChooseCatchBall(g_pMonsterHuntMgr->FirstOwnedBall());
    }
    RefreshHuntPanel();
    // The saved copies are shown here, with mode 4 again turned into 0. RestoreSavedMode puts them
    // back into the room on the way, except in a hunt. ShowSongInfo then refreshes the panel a
    // second time from the room's current values, so it has to come after this call.
    RefreshModePanel(room.m_savedTeamMode == 4 ? 0 : room.m_savedTeamMode, room.m_savedPlayStyle,
                     room.m_savedTeamMode4);
    ShowSongInfo();
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
}

void CStateRoom::OnModeChangeRefused(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (msg.IsBad()) {
        return;
    }
    // The waiting box is closed before the reason is put up; the other way round, the close would
    // remove the reason. A code other than -1 or -2 just ends the wait.
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    if (result == -1) {
        hall::Box(1, "房间内有玩家等级未满10级，修改房间模式失败");
    } else if (result == -2) {
        hall::Box(1, "有玩家在游戏中，暂时不能切换游戏模式");
    }
}
