// The player record (2038) and the achievement replies: the first byte picks the reader, the
// rest is its body. The record goes through its reader in both modes and then to a panel, once
// as the viewed player's record and once as a partner's after a record that asks for one; the
// achievement list, equip and take-off replies, the bag's notice (5024) and its purchase (5021)
// go to the panel; "Effort.txt" (input that starts with a digit) goes to the table's parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MrvUIMgr.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/playerinfo/PlayerRecordReader.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_player_record {

namespace {

struct CRecordWorld {
    CRecordWorld() {
        CPlayerInfo local;
        local.nickname[0] = 'M';
        players.AddPlayer(local, true, true);
    }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
};

// A first record of "P" whose couple is "Q": the panel then reads the next one as a partner's.
CMsg CoupleRecord() {
    CMsg       msg(MSG_PLAYER_RECORD);
    const auto i32 = [&msg](int n) {
        for (int32_t zero = 0; n > 0; --n) {
            msg.WriteData(&zero, 4);
        }
    };
    const auto u16 = [&msg](int n) {
        for (uint16_t zero = 0; n > 0; --n) {
            msg.WriteData(&zero, 2);
        }
    };
    const auto u8 = [&msg](int n) {
        for (; n > 0; --n) {
            MsgWriteByte(msg, 0);
        }
    };
    i32(1);  // result
    msg << "P";
    MsgWriteByte(msg, 1);  // a man
    msg << "Q";            // his couple
    u8(1);
    msg << "";
    i32(1);
    u8(1);
    msg << "";  // no second partner
    i32(1);
    u8(2);   // a byte, the title
    i32(4);  // a value, experience, G, M
    i32(1);
    u8(1);
    i32(1);
    u8(2);  // the last of a block, TWT
    i32(10);
    u8(2);
    i32(3);
    u16(1);
    i32(5);     // base parts 1, 2, 3, 5, no worn items
    msg << "";  // no family
    u8(3);      // privacy: the personal fields are left out
    i32(1);
    u16(8);
    i32(1);
    u16(1);
    u8(2);
    i32(4);                                // send count and three values
    u8(1);                                 // no pets
    msg.WriteData("\xff\xff\xff\xff", 4);  // no baby
    u8(1);
    i32(2);
    u8(1);   // angel level
    i32(6);  // five values, no counters
    msg.Clear();
    return msg;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CRecordWorld world;
    const uint8_t       pick = data[0];
    const uint8_t*      body = data + 1;
    const size_t        n    = std::min<size_t>(size - 1, MSG_MAX_BODY);
    const auto          make = [body, n](uint16_t id) {
        CMsg msg(id);
        msg.WriteData(body, n);
        msg.Clear();
        return msg;
    };
    if (pick >= '0' && pick <= '9') {  // a table's line starts with its position
        CPlayerInformationDlg::AchievementTable table;
        CPlayerInformationDlg::ParseAchievementTable(
            std::string_view(reinterpret_cast<const char*>(data), size), table);
        return 0;
    }
    switch (pick % 8) {
        case 0:
        case 1: {
            const RecordReply reply = pick % 8 == 0 ? RecordReply::First : RecordReply::Partner;
            CMsg              msg   = make(MSG_PLAYER_RECORD);
            PlayerRecord      record;
            ReadPlayerRecord(msg, reply, "M", record);
            // The panel reads the same body as the viewed player's, or as the partner's.
            CPlayerInformationDlg panel("P", 1);
            if (reply == RecordReply::Partner) {
                CMsg couple = CoupleRecord();
                panel.OnMsg(&couple);
            }
            msg.Clear();
            panel.OnMsg(&msg);
            break;
        }
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: {
            static CPlayerInformationDlg panel("M", 1);
            static constexpr uint16_t    IDS[] = {MSG_ACHIEVEMENT_LIST, MSG_ACHIEVEMENT_EQUIPPED,
                                                  MSG_ACHIEVEMENT_UNEQUIPPED, MSG_BAG_BULLETIN,
                                                  MSG_BAG_BOUGHT};
            CMsg                         msg   = make(IDS[pick % 8 - 2]);
            panel.OnMsg(&msg);
            panel.RefreshAchievementPage();
            break;
        }
        default: {
            CPlayerInformationDlg::AchievementTable table;
            CPlayerInformationDlg::ParseAchievementTable(
                std::string_view(reinterpret_cast<const char*>(body), size - 1), table);
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_player_record
