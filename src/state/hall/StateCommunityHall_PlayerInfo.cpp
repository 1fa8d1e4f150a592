// The hall as the player information panel's owner: the player pop menu's first entry opens the
// panel on that player; each frame the hall reads the panel's whisper and show-another-player
// requests, and once the panel closes, what it asked for.

#include <memory>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

void CStateCommunityHall::OpenPlayerInfo(const std::string& nickname) {
    // The old panel goes first: two never hold the dialog layer.
    OpenDialog(HallDialog::PlayerInformation, nullptr);
    OpenDialog(HallDialog::PlayerInformation,
               std::make_unique<CPlayerInformationDlg>(nickname, PlayerInfoGender(nickname)));
}

void CStateCommunityHall::StepPlayerInfo() {
    auto* const panel =
        dynamic_cast<CPlayerInformationDlg*>(GetDialog(HallDialog::PlayerInformation));
    if (panel == nullptr || panel->IsClosed()) {
        return;
    }
    const PlayerInfoRequest request = ReadPlayerInfoRequests(*panel, true);
    if (request.action == PlayerInfoAction::Whisper && !request.name.empty()) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
            edit->GetTextEngine()->SetText(request.name.c_str());
        }
    } else if (request.action == PlayerInfoAction::ShowOther && !request.name.empty()) {
        OpenPlayerInfo(request.name);
    }
}

void CStateCommunityHall::OnPlayerInfoClosed(CDialogBase& dialog) {
    auto* const panel = dynamic_cast<CPlayerInformationDlg*>(&dialog);
    if (panel == nullptr) {
        return;
    }
    const PlayerInfoRequest request = ReadPlayerInfoRequests(*panel, true);
    switch (request.action) {
        case PlayerInfoAction::Mail:
            OpenMail(request.name);
            break;
        case PlayerInfoAction::Bangle:
            OpenDialog(HallDialog::BangleShow, std::make_unique<CBangleSystemShowDlg>());
            break;
        case PlayerInfoAction::Certificate:
            if (g_pPlayerInfoMgr != nullptr &&
                g_pPlayerInfoMgr->FindPlayer(request.name) != nullptr) {
                OpenDialog(HallDialog::Certificate, std::make_unique<CCertificateDlg>());
            }
            break;
        case PlayerInfoAction::Alchemy:
            OpenDialog(HallDialog::Refine, std::make_unique<CRefineDlg>());
            break;
        case PlayerInfoAction::HouseInfo:
            OpenDialog(HallDialog::CohabitHouseInfo,
                       std::make_unique<CCohabitHouseInfoDlg>(request.name));
            break;
        default:
            break;
    }
}
