// Any body as each partner-team reply (12001 to 12028) read by a fresh manager, as the cup
// game's prize (4116), and as the emblem prize file: nothing is read past the body, a prize
// never holds a slot outside its fifteen, and a partner record keeps its worn codes in place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialog/partner/PartnerGameDlg.h"
#include "gamedata/pet/PartnerMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_partner_messages {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint16_t IDS[] = {
        MSG_PARTNER_TEAM_INFO,      MSG_PARTNER_MONEY,         MSG_PARTNER_CHECK_NAME_ACK,
        MSG_PARTNER_TRANSFER_ACK,   MSG_PARTNER_DISSOLVE_ACK,  MSG_PARTNER_INVITE_ACK,
        MSG_PARTNER_INVITATION,     MSG_PARTNER_KICK_ACK,      MSG_PARTNER_PRIZE_EXCHANGE_ACK,
        MSG_PARTNER_SIGN_UP_ACK,    MSG_PARTNER_CHALLENGE_END, MSG_PARTNER_LEAVE_ACK,
        MSG_PARTNER_TEAM_DISSOLVED,
    };
    CPartnerMgr partner;
    for (const uint16_t id : IDS) {
        CMsg msg(id);
        msg.WriteData(data, size);
        msg.Clear();
        partner.OnMsg(msg);
    }
    if (partner.GetMyTeam()->partner != nullptr) {
        partner.GetMyTeam()->partner->FillDefaultParts();
    }

    CPartnerPrizeList list;
    list.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    std::array<uint8_t, PARTNER_PRIZE_SLOTS> missing{};
    for (size_t i = 0; i < list.Size(); ++i) {
        for (const int32_t slot : list.At(i)->usedSlots) {
            if (slot < 0 || slot >= static_cast<int32_t>(PARTNER_PRIZE_SLOTS)) {
                __builtin_trap();  // a slot outside the fifteen was kept
            }
        }
        list.At(i)->CheckRequirements(*partner.GetMyTeam(), missing);
    }

    CPartnerGameDlg game(1);
    CMsg            prize(MSG_CUP_PRIZE);
    prize.WriteData(data, size);
    prize.Clear();
    game.OnMsg(&prize);
    return 0;
}

}  // namespace fuzz_partner_messages
