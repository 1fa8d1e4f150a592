#include "dialog/lobby/RoomInFormationDlg.h"

#include <climits>
#include <cstdint>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/PlayerListCells.h"
#include "dialog/lobby/LobbyDialogs_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

constexpr int32_t     POP_ITEMS = 5;
constexpr const char* POP_TEXTS[POP_ITEMS] = {"添加好友", "玩家信息", "玩家私聊", "发送短信",
                                              "设置阻止"};
constexpr int32_t     SONG_MARK = 0xFFFFFF;

struct TeamModeText {
    uint8_t     team;
    int32_t     note;  // -1 any
    const char* text;
};
// First match wins; a team mode without a row leaves the label unchanged.
constexpr TeamModeText TEAM_MODE_TEXTS[] = {
    {0, 1, "倾斜模式"},      {0, 2, "反键模式"},       {0, 3, "魅舞模式"},
    {0, 4, "激鼓模式普通版"}, {0, 5, "六键模式"},      {0, -1, "普通模式"},
    {1, -1, "男女PK模式"},   {2, 1, "倾斜情侣模式"},   {2, -1, "搭档模式"},
    {3, -1, "倾斜模式"},     {4, 0, "ShowTime"},       {4, 1, "倾斜ShowTime"},
    {5, -1, "激战模式"},     {6, -1, "宠舞模式"},      {7, -1, "家族徽章战"},
    {8, -1, "宝石对战模式"}, {9, -1, "普通模式"},      {10, -1, "魅舞模式(普通)"},
    {11, -1, "自由模式"},
};

void SetLabel(const char* name, const std::string& gbk) {
    if (auto* const label = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk);
    }
}

}  // namespace

std::optional<RoomInfoReply> ReadRoomInfo(CMsg& msg) {
    RoomInfoReply reply;
    msg.ReadData(&reply.result, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room information %u is short", msg.GetID());
        return std::nullopt;
    }
    if (reply.result != 0) {
        return reply;
    }
    msg >> reply.name;
    MsgReadByte(msg, reply.state);
    MsgReadByte(msg, reply.subKind);
    MsgReadByte(msg, reply.titleFlag);
    if (reply.titleFlag != 0) {
        uint8_t titleByte = 0;
        MsgReadByte(msg, titleByte);
        msg >> reply.title;
    }
    MsgReadByte(msg, reply.teamMode);
    MsgReadByte(msg, reply.noteMode);
    MsgReadByte(msg, reply.players);
    MsgReadByte(msg, reply.playerLimit);
    MsgReadByte(msg, reply.audience);
    MsgReadByte(msg, reply.audienceLimit);
    msg.ReadData(&reply.song, 4);
    MsgReadByte(msg, reply.difficulty);
    MsgReadByte(msg, reply.random);
    // Each entry is at least a gender, an empty name and a level.
    if (msg.IsBad() || msg.GetRemaining() < size_t{reply.players} * 4) {
        MRV_LOG_WARNING("room information: %u players announced, %zu bytes left", reply.players,
                        msg.GetRemaining());
        return std::nullopt;
    }
    for (int32_t i = 0; i < reply.players; ++i) {
        RoomInfoReply::Player player;
        MsgReadByte(msg, player.gender);
        msg >> player.name;
        MsgReadWord(msg, player.level);
        if (reply.rows.size() < RoomInfoReply::MAX_PLAYERS) {
            reply.rows.push_back(std::move(player));
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("room information: the player entries are short");
        return std::nullopt;
    }
    // Cut to the fixed fields the game keeps.
    reply.name  = GbkTruncate(reply.name, 24);
    reply.title = GbkTruncate(reply.title, 50);
    for (RoomInfoReply::Player& player : reply.rows) {
        player.name = GbkTruncate(player.name, 259);
    }
    return reply;
}

CRoomInFormationDlg::CRoomInFormationDlg(uint8_t room) : m_room(room) {}

CRoomInFormationDlg::~CRoomInFormationDlg() {
    if (UI() != nullptr) {
        if (IsCreated()) {
            // Its own notes and questions go with it; a box it never opened stays.
            CloseOwnMessageBox();
            // The menu's items call this dialog; they go with it.
            if (UI()->FindControl("Pop_Menu") != nullptr) {
                ClearOwnPopMenu();
            }
            CloseOwnDialogLayout();
        }
    }
}

void CRoomInFormationDlg::Create() {
    if (!LoadLobbyDialog(*this, LAYOUT)) {
        return;
    }
    IUIHost& ui = *UI();
    try {
        ui.CreatePopMenu(POP);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the room information's menu has no layout: %s", e.what());
    }
    m_list = ui.FindControlAs<Ctl2D::CCtlReportList>("RoomPlayerList");
    if (m_list != nullptr) {
        m_list->AddStyleBits(0, LIST_STYLE_LEVEL_PICTURE);
        m_list->AddStyleBits(1, LIST_STYLE_USER_LIST);
        m_list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { ClickRow(row); }));
        m_list->DeleteAllItems();
    }
    for (const char* name : {"enter", "close", "cancel"}) {
        if (Ctl2D::CCtlEventSink* const button = ui.FindControl(name)) {
            button->m_onCommand.Add(NewDelegate(this, &CRoomInFormationDlg::OnButton));
            if (std::string_view(name) == "enter") {
                m_enter = button;
            } else if (std::string_view(name) == "cancel") {
                SetCancelControl(button);
            }
        }
    }
    if (Ctl2D::CCtlEventSink* const menu = ui.FindControl("Pop_Menu")) {
        menu->Show(false);
        menu->Enable(false);
    }
    for (int32_t i = 0; i < POP_ITEMS; ++i) {
        if (Ctl2D::CCtlEventSink* const item = ui.FindControlFormat("Pop_Button%d", i)) {
            if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(item)) {
                button->SetText(Gbk(POP_TEXTS[i]));
            }
            item->m_onCommand.Add(NewDelegate(this, &CRoomInFormationDlg::OnPopButton));
        }
    }
    CMsg request(MSG_ROOM_INFO_REQUEST);
    MsgWriteByte(request, m_room);
    GameSend(request, 1);
    m_closed = 0;
}

void CRoomInFormationDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || msg->GetID() != MSG_ROOM_INFO) {
        return;
    }
    const std::optional<RoomInfoReply> reply = ReadRoomInfo(*msg);
    if (reply && reply->result == 0 && IsCreated()) {
        FillRoomInfo(*reply);
    }
}

const char* CRoomInFormationDlg::ModeText(uint8_t subKind, uint8_t teamMode, uint8_t noteMode) {
    switch (subKind) {
        case 1: return "天舞模式";
        case 2: return "怪物狩猎";
        case 3: return "炫彩模式";
        default: break;
    }
    for (const TeamModeText& row : TEAM_MODE_TEXTS) {
        if (row.team == teamMode && (row.note < 0 || row.note == noteMode)) {
            return row.text;
        }
    }
    return nullptr;
}

void CRoomInFormationDlg::FillRoomInfo(const RoomInfoReply& reply) {
    if (UI() == nullptr) {
        return;
    }
    SetLabel("roomname", reply.titleFlag != 0 ? reply.title : reply.name);
    if (reply.state == 1) {
        SetLabel("gamestate", Gbk(reply.players == 6 ? "(满员)" : "(等待)"));
    } else if (reply.state == 2) {
        SetLabel("gamestate", Gbk("(游戏)"));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", reply.players, reply.playerLimit);
    SetLabel("playersnum", text);
    std::snprintf(text, sizeof text, "%d/%d", reply.audience, reply.audienceLimit);
    SetLabel("audinum", text);
    if (m_list != nullptr) {
        // A later reply shows the room as it is now, not added to the last one.
        m_list->DeleteAllItems();
        for (const RoomInfoReply::Player& player : reply.rows) {
            const int32_t row = m_list->AddItem(player.name.c_str());
            if (row < 0) {
                continue;
            }
            if (player.gender == 1) {
                SetLobbyCellPicture(*m_list, row, 1, "StateCommunityHall\\RoomInfoMale.an");
            } else if (player.gender == 0) {
                SetLobbyCellPicture(*m_list, row, 1, "StateCommunityHall\\RoomInfoFemale.an");
            }
            SetStarNameCell(*m_list, row, 4, player.name, player.level, STAR_COLOUR);
            SetLevelCell(player.level, player.level == 0xFFFF, row, 3, *m_list);
        }
    }
    if (const char* const mode = ModeText(reply.subKind, reply.teamMode, reply.noteMode)) {
        SetLabel("gamemode", Gbk(mode));
    }
    ShowSong(reply);
}

void CRoomInFormationDlg::ShowSong(const RoomInfoReply& reply) {
    if (reply.random != 0xFF) {
        SetLabel("musicname", Gbk("随机"));
        return;
    }
    const SongRecord* song = nullptr;
    if (g_pSongListMgr != nullptr) {
        SongMode mode = SongMode::Normal;
        if (reply.subKind == 3) {
            mode = SongMode::NewLean;
        } else if (reply.noteMode == 3) {
            mode = SongMode::MoveUp;
        }
        // The server's number may lie anywhere; ids are kept mod 10000, so a wide one cannot match.
        const int64_t id = int64_t{reply.song} - SONG_MARK;
        if (id >= 0 && id <= INT32_MAX) {
            song = FindSongById(static_cast<int32_t>(id), g_pSongListMgr->GetMode(mode).available);
        }
    }
    if (song == nullptr) {
        // Not in this client's lists: an empty line rather than the last room's song.
        SetLabel("musicname", "");
        return;
    }
    char text[256];
    std::snprintf(text, sizeof text, "%s (%d%s)", song->GetTitle().c_str(),
                  song->GetLevel(static_cast<int>(reply.difficulty)), Gbk("级").c_str());
    SetLabel("musicname", text);
}

void CRoomInFormationDlg::ClickRow(int32_t row) {
    if (m_list == nullptr || !m_list->GetCellText(row, 0, &m_selected)) {
        return;
    }
    if (auto* const menu = UI()->FindControlAs<Ctl2D::CCtlStatic>("Pop_Menu")) {
        menu->MoveToCursor();
        menu->Show(true);
        menu->Enable(true);
    }
}

void CRoomInFormationDlg::UsePopItem(int32_t item) {
    switch (item) {
        case 0:
            if (m_selected.empty()) {
                GameMessageBox(1, Gbk("请选择邀请对象"));
            } else {
                CMsg msg(MSG_FRIEND_ADD);
                msg << LobbySentName(m_selected, LOBBY_FRIEND_NAME_BYTES);
                GameSend(msg, 1);
                NoteFriendRequestSent();
            }
            break;
        case 1:
            // The owner opens the panel: one dialog holds the dialog layer at a time.
            if (!m_selected.empty()) {
                m_infoRequest = 1;
                Close();
            }
            break;
        case 2: m_whisperRequest = 1; break;
        case 3:
            m_mailRequest = 1;
            Close();
            break;
        case 4:
            if (UI() != nullptr) {
                UI()->OpenMessageBox(3, 0, 0, 0);
                UI()->SetMessageString(Gbk("确定要将该玩家加入黑名单吗？"));
                if (CNoticeDlg* const box = UI()->GetMessageBox()) {
                    // The box is closed by this dialog's destructor, so it never outlives it.
                    box->m_onAnswer.Add(
                        NewDelegate(this, &CRoomInFormationDlg::OnBlacklistAnswer));
                }
            }
            break;
        default: break;
    }
}

void CRoomInFormationDlg::OnBlacklistAnswer(int32_t answer) {
    if (answer != NOTICE_OK || m_selected.empty()) {
        return;
    }
    CMsg msg(MSG_BLACKLIST_ADD);
    msg << m_selected;
    GameSend(msg, 1);
}

bool CRoomInFormationDlg::TakeWhisperRequest(std::string& out) {
    if (m_whisperRequest == 0) {
        return false;
    }
    out              = "[" + m_selected + "] ";
    m_whisperRequest = 0;
    return true;
}

bool CRoomInFormationDlg::TakeInfoRequest(std::string& out) const {
    out = m_infoRequest != 0 ? m_selected : std::string();
    return m_infoRequest != 0;
}

bool CRoomInFormationDlg::TakeMailRequest(std::string& out) const {
    if (m_mailRequest == 0) {
        out.clear();
        return false;
    }
    out = m_selected;
    return true;
}

void CRoomInFormationDlg::OnButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (sender != nullptr && sender == m_enter) {
        m_enterRequest = 1;
    }
    Close();
}

void CRoomInFormationDlg::OnPopButton(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (UI() == nullptr) {
        return;
    }
    for (int32_t i = 0; i < POP_ITEMS; ++i) {
        if (UI()->FindControlFormat("Pop_Button%d", i) == sender) {
            UsePopItem(i);
            return;
        }
    }
}
