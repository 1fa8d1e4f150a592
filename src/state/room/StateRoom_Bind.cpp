// The room's entry: whether the player really holds a seat, the random song the master asks for,
// the controls the entry finds beyond the buttons and panels, and the locks of the countdown room
// and of a partner channel.
//
// The one rule: an entry that finds no seat builds nothing. It leaves through the hall at the
// next frame, before any screen, figure or request of the room exists.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

namespace {

constexpr uint32_t ENTRY_IDENTITY_COLOUR = 0xff1263a1;
constexpr uint8_t  ENTRY_SUB_KIND_BEAT   = 1;
constexpr uint8_t  ENTRY_SUB_KIND_HUNT   = 2;
constexpr uint8_t  ENTRY_KEY_MUSIC       = 6;
constexpr int32_t  ENTRY_NEW_LEAN_SCENE  = 37;

void SetEntryLabel(const char* name, const std::string& gbk, uint32_t colour) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetTextColour(colour);
        label->SetText(gbk);
    }
}

// The controls the room binds without asking first; a layout without one enters all the same,
// and the log names what was skipped once a run.
constexpr const char* ENTRY_EXPECTED_CONTROLS[] = {
    "LoudSpeaker", "uihide", "uidisplay", "shortcut", "win1", "win2", "win3", "win4", "chose",
    "chose_list", "OpenRecord", "CloseRecord", "RecordChatList", "AllChatList", "cancel_ready",
    "invite", "Dialog-Close", "btn_catchball_prev", "btn_catchball_next"};
bool g_entryMissingLogged = false;

void LogMissingEntryControls() {
    if (g_entryMissingLogged) {
        return;
    }
    std::string missing;
    for (const char* name : ENTRY_EXPECTED_CONTROLS) {
        if (hall::Find(name) == nullptr) {
            missing += missing.empty() ? name : std::string(", ") + name;
        }
    }
    if (!missing.empty()) {
        g_entryMissingLogged = true;
        MRV_LOG_WARNING("the room layout lacks %s; skipped", missing.c_str());
    }
}

// The mode labels' fixed texts: "mode1".."mode14", the beat-battle sub-modes, the key-music one.
constexpr const char* ENTRY_MODE_TEXTS[] = {
    "普通模式", "PK模式",   "搭档模式",     "反键模式",   "SHOW TIME 模式", "激战模式", "宠舞模式",
    "魅舞模式 (普通)", "激鼓模式", "六键模式", "家族徽章战", "家族徽章战", "宝石对战", "自由模式"};
constexpr const char* ENTRY_KX_MODE_TEXTS[] = {"普通单人",      "自由模式",      "同步模式4K",
                                               "同步模式8K",    "同步4键",       "Crazy11模式4K",
                                               "Crazy11模式8K", "伙伴普通",      "伙伴高级",
                                               "家族徽章战"};
constexpr uint32_t ENTRY_MODE_COLOUR = 0xfffffeda;
constexpr uint32_t ENTRY_SONG_COLOUR = 0xffffffff;
constexpr uint32_t ENTRY_MUSIC_COLOUR = 0xff335400;
constexpr uint32_t ENTRY_CHAT_COLOUR = 0xff373737;
constexpr uint8_t  ENTRY_CHANNEL_PARTNER_KIND = 7;

// The buttons with a tooltip and a hover sound, the click's own sound off.
struct EntryButtonLook {
    const char* name;
    const char* tip;  // UTF-8; null for none
    bool        clickSound;
};
constexpr EntryButtonLook ENTRY_BUTTON_LOOKS[] = {
    {"setting", "选项", false},      {"RoomPet", "伙伴", false},
    {"tools", "道具", false},        {"invite", "邀请", false},
    {"roomexchange", "奖品兑换", false}, {"roomangel", "游乐场", false},
    {"leaveroom", "返回", false},    {"changeroomname", nullptr, false},
    {"CohabitInfos", nullptr, false}, {"songselect", nullptr, false},
    {"start", nullptr, false},       {"NotesButton", nullptr, false},
    {"NotesButtonFlash", nullptr, false}, {"ClosetButton", nullptr, false},
    {"ready", nullptr, true},        {"look", nullptr, true},
    {"play", nullptr, true},
};

// The frame lists the seats, the song and the special panels pick their frames from.
constexpr const char* ENTRY_FRAME_LISTS[] = {
    "Room\\Room66.an",       "Room\\master.an",       "Room\\Difficult.an",
    "Room\\Team.an",         "Room\\catchball.an",    "Room\\catchball_name.an",
    "AngelBadge\\empty_eft.an"};
constexpr int32_t ENTRY_EMBLEM_GLOWS = 5;
constexpr int32_t ENTRY_ANGEL_GLOWS  = 15;

// The hunting cards' items, card 0 to 2.
constexpr int32_t ENTRY_HUNT_CARDS[] = {101028, 101029, 101030};

constexpr const char* ENTRY_HUNT_WELCOME =
    "欢迎您进入狩猎模式等待房间，在游戏过程中，当怪兽血量不断减少的同时，捕获的概率将逐渐增大，你可以按"
    "“SPACE键”使用狩猎球来捕获它，成功后将获得亲密度，累计亲密度您就可以携带它啦，赶快行动吧~";

void StyleEntryLabel(const std::string& name, const char* utf8, uint32_t colour) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetTextColour(colour);
        if (utf8 != nullptr) {
            label->SetText(Gbk(utf8));
        }
    }
}

// The record list starts hidden but enabled: its button shows it to be clicked and read.
void LookEntryChatList(const char* name, bool shown, bool enabled) {
    auto* const list = dynamic_cast<Ctl2D::CCtlTextList*>(hall::Find(name));
    if (list == nullptr) {
        return;
    }
    list->SetExpressions(true);
    list->SetTextColour(ENTRY_CHAT_COLOUR);
    if (!shown) {
        list->Show(false);
    }
    if (!enabled) {
        list->Enable(false);
    }
}

}  // namespace

bool CStateRoom::LeaveOnEntry() {
    // The login's first arrival ends with any room, whether or not this one is kept.
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_afterLogin = 0;
    }
    g_cameraLowered = 0;  // the room's camera looks from its own height
    if (g_pRoomData == nullptr) {
        return false;
    }
    CRoomData& room = *g_pRoomData;
    // Back from a song the seat comes with the server's snapshot, after this.
    if (room.m_ownSeat == ROOM_NONE) {
        return false;
    }
    const int32_t            state   = room.GetSeatState(room.m_ownSeat);
    const CPlayerInfo* const own     = OwnPlayer();
    const bool               refused = state == SEAT_REMOVED;
    const bool               missing = own == nullptr;
    const bool               atOnce  = room.m_kept == 0;
    if (!refused && !missing && !atOnce) {
        return false;
    }
    MRV_LOG_WARNING("room %d: own seat %d %s when the room state was ready; back to the hall",
                    static_cast<int>(room.m_roomNumber), static_cast<int>(room.m_ownSeat),
                    refused   ? "was refused"
                    : missing ? "has no player"
                              : "must be left at once");
    // No screen is loaded yet, so no leave effect can run: the next frame leaves.
    m_nextState         = ROOM_STATE_HALL;
    m_backgroundRequest = 1;
    m_leaveNow          = 1;
    if (refused || missing) {
        m_entryAborted = 1;
    } else {
        room.m_kept = 1;  // acted on; the next room starts clean
    }
    return true;
}

void CStateRoom::RequestEntrySong() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (room.m_rawRoomKind == ENTRY_SUB_KIND_HUNT) {
        room.m_playStyle = ENTRY_KEY_MUSIC;
    }
    RedrawRandomSong();
    if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        room.m_scene      = ENTRY_NEW_LEAN_SCENE;
        room.m_levelRange = ROOM_NONE;
    }
}

// The master of a room that plays a random song draws it anew, on entry and with every snapshot.
void CStateRoom::RedrawRandomSong() {
    if (g_pRoomData == nullptr || m_partnerChannel != 0 || !IsMaster()) {
        return;
    }
    CRoomData& room        = *g_pRoomData;
    const bool randomClass = room.m_levelRange != ROOM_NONE || room.m_keyMusicLevelRange != ROOM_NONE;
    if (room.m_rawRoomKind != ENTRY_SUB_KIND_BEAT && room.m_roomKind != ROOM_KIND_NEW_LEAN &&
        randomClass) {
        room.RequestSong(room.m_playStyle, room.m_difficulty);
    }
    if (room.m_rawRoomKind == ENTRY_SUB_KIND_BEAT && room.m_bpmRange != ROOM_NONE) {
        room.RequestRandomKXSong(room.m_bpmRange);
    }
}

void CStateRoom::BindEntryControls() {
    if (UI() == nullptr) {
        return;
    }
    LogMissingEntryControls();
    BindScreenControls();
    const CRoomData* const room = g_pRoomData;
    // The loudspeaker takes its clicks so that none reaches the scene below it.
    if (Ctl2D::CCtlEventSink* const speaker = hall::Find("LoudSpeaker")) {
        speaker->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {}));
        hall::Enable(speaker, room == nullptr || room->m_roomKind != ROOM_KIND_TEAM_NINE);
    }
    for (const char* name : {"babytest", "help"}) {
        hall::Show(name, false);
        hall::Enable(name, false);
    }
    hall::Show("wintime", m_partnerChannel != 0);
    hall::Show("wintime2", room != nullptr && room->m_roomKind == ROOM_KIND_TEAM_NINE);
    if (room != nullptr) {
        SetEntryLabel("servername", room->m_serverName, ENTRY_IDENTITY_COLOUR);
        SetEntryLabel("channelnum", room->m_channelName, ENTRY_IDENTITY_COLOUR);
        SetEntryLabel("roomid", std::to_string(room->m_roomNumber), ENTRY_IDENTITY_COLOUR);
    }
}

// A countdown room starts by itself and a partner channel's room is set by the challenge: the
// player changes neither.
void CStateRoom::LockEntryControls() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const char* const TEAM_BUTTONS[] = {"teamA", "teamB", "teamC", "teamFreedom"};
    if (g_pRoomData->m_roomKind == ROOM_KIND_TEAM_NINE) {
        for (const char* name : {"songselect", "changeroomname", "roomexchange"}) {
            hall::Enable(name, false);
        }
        for (const char* name : {"ready", "look", "play", "close0", "NotesButton", "ClosetButton",
                                 "tools", "RoomPet"}) {
            hall::Show(name, false);
        }
        for (const char* name : TEAM_BUTTONS) {
            hall::Enable(name, false);
        }
        for (int32_t seat = 1; seat <= PLAY_SEATS; ++seat) {
            hall::Enable(hall::Named("AvatarCtl%d", seat), false);
            if (seat < PLAY_SEATS) {
                hall::Show(hall::Named("close%d", seat), true);
            }
        }
    }
    if (m_partnerChannel != 0) {
        hall::Enable("songselect", false);
        hall::Enable("changeroomname", false);
        for (const char* name : {"ready", "start", "look", "play", "cancel_ready"}) {
            hall::Show(name, false);
        }
        for (const char* name : TEAM_BUTTONS) {
            hall::Enable(name, false);
        }
        hall::SendEmpty(MSG_ROOM_PARTNER_CHANNEL_READY);
    }
}

const std::vector<TexFrame>* CStateRoom::GetFrameList(const std::string& path) const {
    for (const auto& [name, frames] : m_frameLists) {
        if (name == path) {
            return &frames;
        }
    }
    return nullptr;
}

void CStateRoom::LoadEntryFrameLists() {
    m_frameLists.clear();
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    std::vector<std::string> paths(std::begin(ENTRY_FRAME_LISTS), std::end(ENTRY_FRAME_LISTS));
    for (int32_t k = 1; k <= ENTRY_EMBLEM_GLOWS; ++k) {
        paths.push_back(hall::Named("Room\\emblem_eft%d.an", k));
    }
    for (int32_t k = 1; k <= ENTRY_ANGEL_GLOWS; ++k) {
        paths.push_back(hall::Named("AngelBadge\\angel_eft%d.an", k));
    }
    const CScopedPack uiPack("Datas\\UI.bin");
    for (const std::string& path : paths) {
        std::vector<TexFrame> frames;
        try {
            g_pUIPicMgr->GetAnimList(path, &frames);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the room's frame list %s cannot be read: %s", path.c_str(), e.what());
            continue;
        }
        if (frames.empty()) {
            MRV_LOG_WARNING("the room's frame list %s has no frames", path.c_str());
            continue;
        }
        m_frameLists.emplace_back(path, std::move(frames));
    }
}

// The controls the other entry steps leave alone: the mode labels' texts, the scene windows'
// presses, the seat buttons, the chat lists, the buttons' tooltips and sounds, and the pictures
// and panels that stay hidden until a mode or a handler shows them.
void CStateRoom::BindScreenControls() {
    const CRoomData* const room = g_pRoomData;
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(ENTRY_MODE_TEXTS)); ++k) {
        StyleEntryLabel(hall::Named("mode%d", k + 1), ENTRY_MODE_TEXTS[k], ENTRY_MODE_COLOUR);
    }
    StyleEntryLabel("mode7_hard", "魅舞模式（高级）", ENTRY_MODE_COLOUR);
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(ENTRY_KX_MODE_TEXTS)); ++k) {
        StyleEntryLabel(hall::Named("RoomKXMode%d", k), ENTRY_KX_MODE_TEXTS[k], ENTRY_MODE_COLOUR);
    }
    StyleEntryLabel("RoomNUVOMode0", "弦跃模式", ENTRY_MODE_COLOUR);
    StyleEntryLabel("LbDegreeMode", "天舞模式", ENTRY_MODE_COLOUR);
    for (const char* name : {"songid", "songbpm", "songDifficulty", "song's Bmp", "songname"}) {
        StyleEntryLabel(name, nullptr, ENTRY_SONG_COLOUR);
    }
    // The background music's title slides through as a marquee.
    if (auto* const music = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("MusicName"))) {
        music->SetLayoutMode(5);
        music->SetTextColour(ENTRY_MUSIC_COLOUR);
    }
    // The scene windows take the presses that would reach the stage; the upper one names the
    // stage scene the pointer rests on.
    for (const char* name : {"win1", "win2", "win3", "win4"}) {
        if (Ctl2D::CCtlEventSink* const window = hall::Find(name)) {
            window->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
                [](Ctl2D::CCtlEventSink*, int32_t, int32_t) {}));
        }
    }
    if (Ctl2D::CCtlEventSink* const upper = hall::Find("win1")) {
        upper->m_onMouseMove.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t, int32_t) { OnWin1MouseMove(); }));
    }
    // A seat button's right press opens the seat's player menu.
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (auto* const button =
                dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(hall::Named("AvatarCtl%d", seat + 1)))) {
            button->m_onRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, seat](Ctl2D::CCtlEventSink*, int32_t) { OpenPlayerPopMenu(seat); }));
        }
    }
    LookEntryChatList("AllChatList", true, true);
    LookEntryChatList("RecordChatList", false, true);
    LookEntryChatList("FriendChatList", false, false);
    LookEntryChatList("FamilyChatList", false, false);
    if (room != nullptr && room->m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        AddStageLine(Gbk(ENTRY_HUNT_WELCOME), ENTRY_CHAT_COLOUR, false);
    }
    for (const EntryButtonLook& look : ENTRY_BUTTON_LOOKS) {
        auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(look.name));
        if (button == nullptr) {
            continue;
        }
        button->SetHoverSoundOn(true);
        button->SetClickSoundOn(look.clickSound);
        if (look.tip != nullptr) {
            button->SetTipText(Gbk(look.tip));
        }
    }
    for (const char* name : {"uihide", "uidisplay"}) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(hall::Find(name))) {
            button->SetClickSoundOn(false);
        }
    }
    const bool countdown = room != nullptr && room->m_roomKind == ROOM_KIND_TEAM_NINE;
    hall::Enable("invite", !countdown && (room == nullptr ||
                                          room->m_channelKind != ENTRY_CHANNEL_PARTNER_KIND));
    hall::Enable("leaveroom", m_partnerChannel == 0);
    const bool house = room != nullptr && room->m_houseRoom != 0;
    hall::Show("CohabitInfos", house);
    hall::Enable("CohabitInfos", house);
    hall::Enable("NotesButtonFlash", false);
    hall::Show("roomangel", true);
    if (Ctl2D::CCtlEventSink* const boss = hall::Find("TheBoss")) {
        boss->SetTipText(Gbk("打开Boss界面"));
        boss->Show(false);
    }
    hall::Show("LetterEft", false);
    // The letter's sparkle glows over the letter (added light) and is drawn at its own size.
    if (auto* const sparkle = dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find("LetterEft"))) {
        sparkle->m_blendSource = BlendFactor::SrcAlpha;
        sparkle->m_blendDest   = BlendFactor::One;
        sparkle->m_stretch     = 1;
    }
    // Hidden until a mode, a seat or a handler asks for them.
    for (int32_t k = 0; k < 12; ++k) {
        hall::Show(hall::Named("Cheerband%d", k), false);
    }
    for (const char* name :
         {"colorletter1", "colorletter2", "Cairen", "Fmwar", "Friendroom", "LTRoom", "SwMas",
          "disabble", "revdis", "NewSign4Degree", "scene_Hunter", "scene_Space",
          "Win_HonourPanel", "winAngelDA"}) {
        hall::Show(name, false);
    }
    for (int32_t k = 0; k < 3; ++k) {
        hall::Show(hall::Named("DAtest%d", k), false);
    }
    for (int32_t k = 0; k < 16; ++k) {
        hall::Show(hall::Named("DAContent%d", k), false);
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        for (const char* stem : {"Friend%d", "FriendValue%d", "lightha%d", "lighthb%d", "lightla%d",
                                 "lightlb%d"}) {
            hall::Show(hall::Named(stem, seat), false);
        }
    }
    // The hunting cards name their items.
    for (int32_t card = 0; card < static_cast<int32_t>(std::size(ENTRY_HUNT_CARDS)); ++card) {
        Ctl2D::CCtlEventSink* const open = hall::Find(hall::Named("lbl_huntcard_open%d", card));
        const std::string* const text =
            g_pItemInfoMgr != nullptr ? g_pItemInfoMgr->FindDescription(ENTRY_HUNT_CARDS[card])
                                      : nullptr;
        if (open != nullptr && text != nullptr) {
            open->SetTipText(*text);
        }
    }
    LoadEntryFrameLists();
}

// The chat row goes to the chat manager with the play seats' figures; the all-players list is
// the manager's main list, so the lines of every kind land there.
void CStateRoom::BindChat() {
    std::array<IChatSeatAvatar*, CHAT_SEATS> figures{};
    for (size_t seat = 0; seat < figures.size(); ++seat) {
        figures[seat] = m_seatAvatars[seat].get();
    }
    CRoomChatLink::Layout layout;
    layout.screen      = ChatScreen::Room;
    layout.lineList    = "AllChatList";
    layout.role        = CRoomChatLink::ListRole::Main;
    layout.banner      = "LoudSpeaker";
    m_chat.Bind(layout, figures);
}
