// The entry's panels that only some rooms or players see: the greeting of a famous local player,
// the key-music rings, the alchemy notice and the baby's gift, and the requests the entry sends
// with them.
//
// The one rule: every byte of the room record used here to pick a row is checked against its
// table first; a value past the table shows nothing and says so in the log.

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/PlayerTexts.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/PackFile.h"

namespace {

// The local player's own greeting on entering a room. The lower five write to the chat system's
// main list, the others to the room's all-players list.
constexpr EntranceTier OWN_ENTRANCE_TIERS[] = {
    {312, 1295, "玩家", ")闪亮登场", 0xffffa500, false, false},
    {1296, 2951, "玩家", ")粉墨登场", 0xffffa500, false, false},
    {2952, 5279, "玛利沃红人", ")大驾光临", 0xffffffff, true, false},
    {5280, 21311, "大明星", ")华丽现身，鲜花掌声欢迎", 0xffffffff, true, false},
    {21312, 31706, "无人不知的", ")缤纷登场", 0xffffffff, true, false},
    {31707, 46106, "声名赫赫的", ")华丽登场", 0xff5dff4c, true, true},
    {46107, 121967, "天空一声巨响！", ")闪亮登场", 0xffffffff, true, true},
    {121968, 233087, "地球人都知道的", ")霸气登场", 0xff5dff4c, true, true},
    {233088, 460943, "脚踩七彩祥云！天皇巨星", ")高调登场", 0xffffffff, true, true},
    {460944, INT32_MAX, "紫气环绕，大红大紫的", ")高调登场", 0xffffffff, true, true},
};

constexpr int32_t OWN_ENTRANCE_SOUND = 251;
constexpr uint8_t KEY_MUSIC_STYLE    = 6;

// The alchemy materials by the room record's index.
constexpr const char* ALCHEMY_MATERIALS[] = {
    "小麦",       "玫瑰花蜜",   "菊花蜜",   "牛奶",     "黑松露",   "小牛皮",   "小羊皮",
    "玻璃",       "铜片",       "卡纸",     "染色剂",   "万能火药", "浮云碎片", "质感绒布",
    "粘稠药水",   "神奇药水",   "天使丝线", "黄金粉末", "轻便粉末", "幻影粉末", "初级炼金石",
    "中级炼金石", "高级炼金石", "完璧石",   "精灵之翼",
};

// The note directions by the configuration's value; the last two name the hunt room's.
constexpr const char* ENTRY_DIRECTIONS[]      = {"向上", "倾斜", "向下", "圆型", "方型"};
constexpr int32_t     ENTRY_HIT_EFFECTS       = 13;
constexpr int32_t     ENTRY_KEY_MUSIC_EFFECTS = 25;
constexpr uint8_t     ENTRY_SPEEDS            = 9;
constexpr uint8_t     ENTRY_DRUM_STYLE        = 4;  // shows its drum kit instead

void CheckEntrySkin(int32_t index, int32_t count, const char* what) {
    if (index < 0 || index >= count) {
        MRV_LOG_WARNING("the room's %s %d has no picture (0-%d); none is shown", what,
                        static_cast<int>(index), static_cast<int>(count - 1));
    }
}

void SetEntryChecked(const char* name, bool checked) {
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(name))) {
        box->SetChecked(checked);
    }
}

}  // namespace

std::optional<EntranceLine> RoomOwnEntranceLineOf(int32_t fame, const std::string& nickname) {
    return MakeEntranceLine(OWN_ENTRANCE_TIERS, fame, nickname);
}

std::string RoomAlchemyNoticeText(uint8_t material) {
    if (material >= std::size(ALCHEMY_MATERIALS)) {
        return {};
    }
    return Gbk("恭喜您获得") + Gbk(ALCHEMY_MATERIALS[material]) + Gbk(" 请去炼金手册查看吧");
}

void CStateRoom::AnnounceOwnEntrance() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || g_pPlayerInfoMgr->m_announceAllowed == 0) {
        return;
    }
    const std::optional<EntranceLine> line =
        RoomOwnEntranceLineOf(local->level80Points, std::string(TextOf(local->nickname)));
    if (!line) {
        return;
    }
    hall::PlaySE(OWN_ENTRANCE_SOUND);
    // The room's chat main list is its all-players list, so both kinds of row land there.
    AddStageLine(line->text, line->colour, line->bold);
}

void CStateRoom::ShowKeyMusicRings() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room     = *g_pRoomData;
    const bool       keyMusic = room.m_playStyle == KEY_MUSIC_STYLE;
    hall::Show("win_nvm_ring", keyMusic);
    if (keyMusic && IsMaster()) {
        const int32_t codes[2] = {RingToItemCode(room.m_ring1), RingToItemCode(room.m_ring2)};
        CMsg          rings(MSG_ROOM_RINGS_REQUEST);
        rings.WriteData(codes, sizeof codes);
        hall::Send(rings);
    }
}

void CStateRoom::ShowEntryNotices() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    if (room.m_idleCheckTime != 0 && OpenAntiIdleCheck()) {
        m_antiIdleOpened = 1;
    }
    const uint8_t     material = room.m_alchemyMaterial;
    const std::string notice   = RoomAlchemyNoticeText(material);
    if (material != ROOM_NONE && notice.empty()) {
        MRV_LOG_WARNING("alchemy material %d is past the %zu materials; no notice shown",
                        static_cast<int>(material), std::size(ALCHEMY_MATERIALS));
    }
    // The alchemy notice does not show under the check.
    hall::Show("NoticeDlg", !notice.empty() && m_antiIdleOpened == 0);
    if (!notice.empty()) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("State-Label"))) {
            label->SetText(notice);
        }
    }
    if (room.m_babyGiftNotice != 0) {
        hall::Box(1, "您的宝宝送您小礼物了，快去邮件查看吧~");
        room.m_babyGiftNotice = 0;
        m_babyNoticeShown     = 1;
    }
}

// What the entry shows of the panels beside the handlers' own refreshes: the note direction's
// name, the drop items' release mode, the team buttons by the mode; a picture index the room
// record holds past its table shows nothing and is logged.
void CStateRoom::ShowEntryPanels() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    if (g_pGameConfig != nullptr) {
        const uint8_t direction = g_pGameConfig->GetNoteDirection();
        if (direction < std::size(ENTRY_DIRECTIONS)) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("CurChose"))) {
                label->SetText(Gbk(ENTRY_DIRECTIONS[direction]));
            }
        } else {
            MRV_LOG_WARNING("note direction %d is past the %zu directions; none is shown",
                            static_cast<int>(direction), std::size(ENTRY_DIRECTIONS));
        }
    }
    if (room.m_playStyle == KEY_MUSIC_STYLE) {
        CheckEntrySkin(room.m_noteSkin2, ENTRY_KEY_MUSIC_EFFECTS, "key-music hit effect");
        ShowNoteSkin(room.m_noteSkin2);
    } else if (room.m_playStyle != ENTRY_DRUM_STYLE) {
        CheckEntrySkin(room.m_noteSkin, ENTRY_HIT_EFFECTS, "hit effect");
        ShowNoteSkin(room.m_noteSkin);
    }
    if (room.m_noteSpeedIndex >= ENTRY_SPEEDS) {
        MRV_LOG_WARNING("note speed %d is past the %d speeds; none is shown",
                        static_cast<int>(room.m_noteSpeedIndex), static_cast<int>(ENTRY_SPEEDS));
    }
    const CPlayerInfo* const local  = LocalPlayerRecord();
    const bool manual = local != nullptr && local->manualItemFlag != 0;
    SetEntryChecked("isAuto", !manual);
    SetEntryChecked("notAuto", manual);
    const char* const TEAMS[] = {"teamA", "teamB", "teamC", "teamFreedom"};
    const bool        locked  = room.m_teamMode4 == 1 || room.m_teamMode == 4;
    const bool        hunt    = room.m_roomKind == ROOM_KIND_MONSTER_HUNT;
    for (const char* team : TEAMS) {
        if (locked) {
            hall::Enable(team, false);
        } else if (hunt) {
            hall::Show(team, false);
        } else {
            hall::Enable(team, true);
        }
    }
}

void CStateRoom::LoadHonourInfo() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->LoadHonourInfo();
    }
}

// --- the cheer band ---------------------------------------------------------------------------

namespace {

constexpr int32_t CHEER_BANDS        = 12;  // six pairs of band pictures
constexpr int32_t CHEER_LETTERS_CODE = 100956;

// The pair of band pictures of a cheer code: 100928-100933 their own, then three special bands;
// -1 for a code without one.
int32_t CheerbandPairOf(int32_t code) {
    if (code >= 100928 && code <= 100933) {
        return code - 100928;
    }
    switch (code) {
        case 101150:
            return 3;
        case 101151:
            return 4;
        case 101198:
            return 5;
        default:
            return -1;
    }
}

}  // namespace

void CStateRoom::RefreshCheerband() {
    for (int32_t k = 0; k < CHEER_BANDS; ++k) {
        hall::Show(hall::Named("Cheerband%d", k), false);
    }
    hall::Show("colorletter1", false);
    hall::Show("colorletter2", false);
    const CPlayerInfo* const local  = LocalPlayerRecord();
    auto* const amount = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("CheerbandAmount"));
    if (local == nullptr || local->roomItemCode == ITEM_CODE_EMPTY) {
        if (amount != nullptr) {
            amount->SetText("");
        }
        return;
    }
    if (amount != nullptr) {
        amount->SetText(std::to_string(local->roomItemCount));
    }
    const int32_t code     = local->roomItemCode;
    const int32_t pair     = CheerbandPairOf(code);
    const bool    watching = g_pRoomData != nullptr && g_pRoomData->m_ownSeat >= PLAY_SEATS;
    const bool    done     = (watching || local->readyByte != 0) && !IsMaster();
    if (code == CHEER_LETTERS_CODE) {
        hall::Show(done ? "colorletter2" : "colorletter1", true);
        return;
    }
    if (pair < 0) {
        return;  // a room item without a band
    }
    hall::Show(hall::Named("Cheerband%d", 2 * pair), !done);
    hall::Show(hall::Named("Cheerband%d", 2 * pair + 1), done);
    m_cheerLook = done ? 0 : 1;
}

// --- the hunting panel ------------------------------------------------------------------------

namespace {

constexpr int32_t HUNT_PANEL_CARDS       = 3;
constexpr int32_t HUNT_PANEL_LEFTOVER    = 38;  // a hunt's scene outlives its room
constexpr int32_t HUNT_PANEL_PLAIN_SCENE = 30;
constexpr int32_t HUNT_PANEL_NEW_LEAN    = 37;

// The catalogue's name of an item, either currency; empty when the catalogue has none.
std::string HuntItemName(int32_t code) {
    if (g_pItemInfoMgr == nullptr) {
        return {};
    }
    for (const uint8_t currency : {uint8_t{0}, uint8_t{1}}) {
        const CItemInfo* info = g_pItemInfoMgr->FindForSale(code, currency);
        if (info == nullptr) {
            info = g_pItemInfoMgr->FindHidden(code, currency);
        }
        if (info != nullptr) {
            return std::string(info->name, strnlen(info->name, sizeof info->name));
        }
    }
    return {};
}

void SetHuntText(const char* name, const std::string& gbk) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(gbk);
    }
}

}  // namespace

void CStateRoom::RefreshHuntPanel() {
    ShowHuntPanel();
    if (g_pRoomData != nullptr && g_pRoomData->m_roomKind == ROOM_KIND_MONSTER_HUNT && IsMaster()) {
        const int32_t free = 0;  // a hunt is danced without teams
        CMsg          team(MSG_ROOM_TEAM_REQUEST);
        team.WriteData(&free, 4);
        hall::Send(team);
    }
}

void CStateRoom::ShowHuntPanel() {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData& room = *g_pRoomData;
    const bool hunt = room.m_roomKind == ROOM_KIND_MONSTER_HUNT;
    hall::Show("HunterPanel", hunt);
    hall::Show("NormalPanel", !hunt);
    if (hunt) {
        const CMonsterHuntMgr* const manager = g_pMonsterHuntMgr;
        for (int32_t card = 0; card < HUNT_PANEL_CARDS; ++card) {
            const bool open = manager != nullptr && manager->IsHuntCardOpen(card);
            hall::Show(hall::Named("lbl_huntcard_open%d", card), open);
            hall::Show(hall::Named("lbl_huntcard_close%d", card), !open);
        }
        const int32_t ball = manager != nullptr ? manager->GetSelectedBall() : -1;
        std::string   name, count;
        if (ball >= 0) {
            name = HuntItemName(CMonsterHuntMgr::CATCH_BALL_CODES[static_cast<size_t>(ball)]);
            const int32_t n = manager->GetBallCount();
            count           = n == -1 ? Gbk("∞") : "x" + std::to_string(n);
        }
        hall::Show("lbl_catchball", ball >= 0);
        hall::Show("lbl_catchballname", ball >= 0);
        if (Ctl2D::CCtlEventSink* const named = hall::Find("lbl_catchballname")) {
            named->SetTipText(name);
        }
        SetHuntText("lbl_catchballcount", count);
        for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
            hall::Show(team, false);
        }
        hall::Show("WinRoomModeDegree", true);
        SetHuntText("LbDegreeMode", Gbk("怪物狩猎"));
        hall::Show("LbDegreeMode", true);
        hall::Show("NewSign4Degree", true);
        return;
    }
    // A room that was a hunt has its teams back.
    for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
        hall::Show(team, true);
    }
    if (room.m_roomKind == ROOM_KIND_NEW_LEAN) {
        SetHuntText("LbDegreeMode", Gbk("炫彩模式"));
        hall::Show("LbDegreeMode", true);
        room.m_scene = m_sceneCopy = HUNT_PANEL_NEW_LEAN;
        SetScene(HUNT_PANEL_NEW_LEAN, false);
        return;
    }
    SetHuntText("LbDegreeMode", Gbk("天舞模式"));
    hall::Show("LbDegreeMode",
               room.m_roomKind == ROOM_KIND_BEAT_BATTLE || room.m_roomKind == ROOM_KIND_TEAM_NINE);
    if (room.m_scene == HUNT_PANEL_LEFTOVER) {
        room.m_scene = m_sceneCopy = HUNT_PANEL_PLAIN_SCENE;
        room.m_randomScene         = 1;
        SetScene(HUNT_PANEL_PLAIN_SCENE, true);
    }
}
