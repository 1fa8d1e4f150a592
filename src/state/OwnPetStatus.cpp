/*
 * Applies one pet status message in two independent places, the carried pet's record and the
 * figure at the own seat. Either may be missing without holding back the other, and an unreadable
 * status touches neither.
 */
#include "state/OwnPetStatus.h"

#include <optional>

#include "avatar/RoomAvatar.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"

void OnOwnPetStatusAck(CMsg& msg, CRoomAvatar* ownSeat) {
    const std::optional<PetStatus> status = ReadPetStatus(msg);
    if (!status) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (CAvatarInfo* const pet = local != nullptr ? local->GetCarriedPet() : nullptr) {
        ApplyPetStatus(*status, *pet);
    }
    if (ownSeat != nullptr) {
        ownSeat->ShowPetMood(status->mood, status->hunger);
    }
}
