// Any body as each couple reply the dialogs read (6501 to 6521, 14003) and as a certificate's
// person block: a reader never reads past the body, refuses a count the body cannot hold, and a
// reply it accepts dresses a record within the named slots.
#include <cstddef>
#include <cstdint>

#include "gamedata/player/PlayerInfo.h"
#include "gamedata/social/CoupleTables.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_couple_messages {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint16_t IDS[] = {
        MSG_COUPLE_APPLY_ASK, MSG_COUPLE_BREAK_RESULT,
        MSG_RING_CHANGE_ASK,  MSG_COUPLE_NOTE_RESULT,
        MSG_COUPLE_INFO,      MSG_COUPLE_HONOUR_RESULT,
        MSG_CERTIFICATE,      MSG_CERTIFICATE_NAMES_RESULT,
        MSG_BADGE_EQUIPPED,
    };
    for (const uint16_t id : IDS) {
        CMsg msg(id);
        msg.WriteData(data, size);
        msg.Clear();
        switch (id) {
            case MSG_COUPLE_APPLY_ASK: {
                CoupleApply apply;
                if (ReadCoupleApply(msg, apply) && apply.code != 1) {
                    CoupleApplyAckText(CoupleDialog::Marriage, apply.kind, apply.code);
                }
                break;
            }
            case MSG_COUPLE_BREAK_RESULT: {
                CoupleBreakAck ack;
                if (ReadCoupleBreakAck(msg, ack)) {
                    CoupleBreakAckText(ack.kind, ack.code);
                }
                break;
            }
            case MSG_RING_CHANGE_ASK: {
                RingChangeApply apply;
                if (ReadRingChangeApply(msg, apply)) {
                    RingQuestionText(apply);
                }
                break;
            }
            case MSG_COUPLE_NOTE_RESULT: {
                bool known = false;
                ReadCoupleNoteResult(msg, known);
                break;
            }
            case MSG_COUPLE_INFO: {
                CoupleInfo info;
                if (ReadCoupleInfo(msg, info) && info.code == 0) {
                    if (info.partner.worn.size() * 4 > size) {
                        __builtin_trap();  // more codes than the body could hold
                    }
                    CPlayerInfo record;
                    DressCouplePerson(info.partner, record);
                    CoupleHonourRows(info.level);
                }
                break;
            }
            case MSG_COUPLE_HONOUR_RESULT: {
                CoupleHonourAck ack;
                ReadCoupleHonourAck(msg, ack);
                break;
            }
            case MSG_CERTIFICATE: {
                CoupleCertificate certificate;
                if (ReadCoupleCertificate(msg, certificate) && certificate.code == 0) {
                    if ((certificate.boy.worn.size() + certificate.girl.worn.size()) * 4 > size) {
                        __builtin_trap();
                    }
                    CPlayerInfo record;
                    DressCouplePerson(certificate.girl, record);
                    LoverRingModelItem(certificate.ring);
                }
                break;
            }
            case MSG_BADGE_EQUIPPED: {
                BadgeEquipAck ack;
                if (ReadBadgeEquipAck(msg, ack)) {
                    BadgeEquipAckText(ack);
                }
                break;
            }
            default: {
                int32_t code = 0;
                ReadCoupleCode(msg, code);
                break;
            }
        }
    }
    return 0;
}

}  // namespace fuzz_couple_messages
