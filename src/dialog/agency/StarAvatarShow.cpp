// A star's figure for an avatar show control: the star's clothes on the star skeleton of its
// gender, with the star face and the gender's hands.

#include "dialog/agency/StarAvatarShow.h"

#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarBuilder.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

constexpr int32_t kStarEmptySlot   = 2147483647;
constexpr int32_t kStarFace        = 900001;
constexpr int32_t kStarMaleHands   = 900005;
constexpr int32_t kStarFemaleHands = 900011;
constexpr uint8_t kStarMaleBody    = 110;  // natural size for the star skeletons
constexpr uint8_t kStarFemaleBody  = 90;

}  // namespace

bool BuildStarAvatarShow(Ctl2D::CCtlAvtShow& show, const CVevivStarInfo& star) {
    const bool  male = star.gender == 1;
    CPlayerInfo record;
    record.Reset();
    record.gender    = male ? 1 : 0;
    record.bodyClass = male ? kStarMaleBody : kStarFemaleBody;
    for (int32_t& worn : record.worn) {
        worn = kStarEmptySlot;
    }
    for (const size_t slot : {1u, 2u, 3u, 5u}) {
        record.worn[slot] = star.worn[slot];
    }
    record.worn[0] = kStarFace;
    record.worn[4] = male ? kStarMaleHands : kStarFemaleHands;
    try {
        SetCurrentPack("Datas\\VevivStarAvatar.bin");
        CAvatarModel* const model = CreateStarAvatar(record);
        ResetCurrentPack();
        if (model == nullptr) {
            return false;
        }
        show.SetModel(model, male ? 1 : 0);  // the control owns it now
        return true;
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("star figure of %s: %s", star.name.c_str(), e.what());
        return false;
    }
}
