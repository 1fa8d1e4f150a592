/*
 * Fills a player summary panel from a player record: text labels by control name, the figure in
 * its avatar view, and the filter for the player's input device. The label functions all go
 * through SetPanelLabel, which does nothing without a UI or a matching label, so screens with
 * different layouts can share them.
 */
#include "state/PlayerPanel.h"

#include <algorithm>
#include <cstdint>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/KeyBindings.h"
#include "system/PackFile.h"

namespace {

constexpr int32_t PANEL_Y_SHOWN_MAX    = 99999;  // Y past it shows as this
constexpr float   PANEL_FIGURE_SHARE   = 0.8f;   // of its box's height, whole and in the middle
constexpr int32_t PANEL_KEYBOARD_CODES = 0;
constexpr int32_t PANEL_MAT_CODES      = 0x8000;

}  // namespace

void SetPanelLabel(const char* name, const std::string& text) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    if (auto* const label = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlLabel>(name)) {
        label->SetText(text);
    }
}

void FillPanelMoney(const CPlayerInfo& p) {
    SetPanelLabel("charscore", std::to_string(p.experience));
    SetPanelLabel("charM", std::to_string(p.mMoney));
    SetPanelLabel("charG", std::to_string(p.gMoney));
    SetPanelLabel("charP", std::to_string(p.pMoney));
    // Only the shown text is capped: 120000 appears as 99999 while the record keeps its value.
    SetPanelLabel("charY", std::to_string(std::min(p.yValue, PANEL_Y_SHOWN_MAX)));
}

void FillPanelRecords(CPlayerInfo& p) {
    const std::string won  = Gbk("胜 ");
    const std::string lost = Gbk("负");
    SetPanelLabel("charperformance",
                  std::to_string(p.danceWins) + won + std::to_string(p.danceLosses) + lost);
    SetPanelLabel("KXcharperformance",
                  std::to_string(p.battleWins) + won + std::to_string(p.battleLosses) + lost);
    // Must come before the rank label is built, which reads level80 and level80Points. This update
    // is why the record is not taken as const.
    p.UpdateLevel80();
    SetPanelLabel("charrank",
                  "LV " + std::to_string(p.level80) + " (" + std::to_string(p.level80Points) + ")");
}

void FilterOwnDeviceKeys(const CPlayerInfo& player) {
    if (g_pKeyBindings != nullptr) {
        g_pKeyBindings->SetSourceFilter(player.inputDevice == 1 ? PANEL_KEYBOARD_CODES
                                                                : PANEL_MAT_CODES);
    }
}

void ShowPanelFigure(Ctl2D::CCtlAvtShow* view, const CPlayerInfo& player, float yaw,
                     int32_t motion, const char* screen) {
    if (view == nullptr) {
        return;
    }
    // The avatar pack is current only while the model is built. It is reset on both the normal and
    // the failing path, so that later file reads do not go on looking in the avatar pack. The view
    // is touched only after the build succeeded.
    try {
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* const model = CreatePlayerAvatar(player, false, true, false);
        ResetCurrentPack();
        view->SetModel(model, player.gender);
        view->yaw = yaw;
        view->SetMotion(motion, 1);
        view->SetModelOffset(0, 0, 0);
        view->standingShare = PANEL_FIGURE_SHARE;
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the %s's figure: %s", screen, e.what());
    }
}
