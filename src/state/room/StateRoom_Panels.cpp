// The entry's panels that only some rooms or players see: the greeting of a famous local player,
// the key-music rings, the alchemy notice and the baby's gift, and the requests the entry sends
// with them.
//
// The one rule: every byte of the room record used here to pick a row is checked against its
// table first; a value past the table shows nothing and says so in the log.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "2DControl/CtlLabel.h"
#include "MrvUIMgr.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/PlayerTexts.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"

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
    const CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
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
    if (room.m_idleCheckTime != 0 && m_antiIdleLogged == 0) {
        m_antiIdleLogged = 1;
        MRV_LOG_WARNING("the anti-idle picture check is pending, but its dialog is not built yet");
    }
    const uint8_t     material = room.m_alchemyMaterial;
    const std::string notice   = RoomAlchemyNoticeText(material);
    if (material != ROOM_NONE && notice.empty()) {
        MRV_LOG_WARNING("alchemy material %d is past the %zu materials; no notice shown",
                        static_cast<int>(material), std::size(ALCHEMY_MATERIALS));
    }
    hall::Show("NoticeDlg", !notice.empty());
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
