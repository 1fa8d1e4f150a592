// The wedding area's couple dialogs, and the certificate another dialog asks the hall for. The
// dialogs leave a hall place in the state manager when they go; the hall acts on it as on its
// own walks.

#include <memory>

#include "dialog/couple/CertificateDlg.h"
#include "dialog/couple/IntimateFriendDlg.h"
#include "dialog/couple/MerryDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

// The area's own fades stop under the couple dialogs; the walk back restarts them.
void CStateCommunityHall::StopWeddingFades() {
    hall::Reset(m_tranWedding1);
    hall::Reset(m_tranWedding2);
    hall::Reset(m_tranHall0);
}

void CStateCommunityHall::OnWeddingButton() {
    OpenDialog(HallDialog::Marriage, std::make_unique<CMerryDlg>());
    StopWeddingFades();
    SetPage(HALL_PAGE_MARRIAGE);
}

void CStateCommunityHall::OnIntimateButton() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && local->gender == 1) {
        hall::Box(1, "男生不能使用");
        return;
    }
    OpenDialog(HallDialog::IntimateFriend, std::make_unique<CIntimateFriendDlg>());
    StopWeddingFades();
    SetPage(HALL_PAGE_INTIMATE);
}

// Code 11 of the dialog request: the certificate of the player the panel stored, once he is
// known.
void CStateCommunityHall::OpenCertificateRequest() {
    constexpr int32_t CERTIFICATE_REQUEST = 11;
    if (g_pDialogRequest == nullptr || g_pDialogRequest->action != CERTIFICATE_REQUEST ||
        g_pPlayerInfoMgr == nullptr ||
        g_pPlayerInfoMgr->FindPlayer(g_pPlayerInfoMgr->m_certificateText) == nullptr) {
        return;
    }
    g_pDialogRequest->action = 0;
    OpenDialog(HallDialog::Certificate, std::make_unique<CCertificateDlg>());
}
