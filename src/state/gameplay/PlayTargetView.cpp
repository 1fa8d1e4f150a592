#include "state/gameplay/PlayTargetView.h"

#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/PackFile.h"

namespace {

constexpr float   kTargetViewScale = 1.5f;
constexpr int32_t kItemMotions     = 34;  // by item: a figure struck by it
constexpr uint8_t kItemFaces       = 16;  // the face paints, by item

}  // namespace

void DressItemTargetView(Ctl2D::CCtlAvtShow* view, const CPlayerInfo& player) {
    if (view == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\Avatar.bin");
    CAvatarModel* const model = CreatePlayerAvatar(player, false, false, false);
    ResetCurrentPack();
    if (model != nullptr) {
        model->SetSkinToneAll(player.skinTone, -1, player.gender != 0);
        model->blinkOn[1] = 0;  // an item's face stays on it
    }
    view->SetModel(model, 1);
    view->SetModelOffset(0, -40, 0);
    view->rootScale = kTargetViewScale;
    view->Show(false);
}

void PlayItemOnTargetView(Ctl2D::CCtlAvtShow* view, const CPlayerInfo* player, uint8_t item) {
    CAvatarModel* const model = view != nullptr ? view->mainModel : nullptr;
    if (model == nullptr || player == nullptr) {
        return;
    }
    const bool male = player->gender != 0;
    // The faces stop at 15: a later item keeps the tone rather than lose it.
    if (item < kItemFaces) {
        SetCurrentPack("Datas\\Avatar.bin");
        model->SetSkinToneAll(player->skinTone, item, male);
        model->ApplyFacePaint(*player, item);
        ResetCurrentPack();
    }
    if (g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetMotion(kItemMotions, item, male), 0, 0, 0, 0, -1, -1);
    }
}
