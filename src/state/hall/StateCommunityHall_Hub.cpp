// The activity hub's requests and the event inquiry's mail request. The hub only sets bytes;
// the hall acts on the first one set, clears it and marks the hub closed, which the state
// manager then deletes.

#include <memory>

#include "dialog/PopupRequests.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"

void CStateCommunityHall::ServeActivityHub() {
    IPopupRequests*    asked = nullptr;
    CDialogBase* const hub = AskingPopup(asked);
    if (hub == nullptr) {
        return;
    }
    constexpr IPopupRequests::Request ORDER[] = {
        IPopupRequests::PlayerList, IPopupRequests::Items,       IPopupRequests::PartnerPet,
        IPopupRequests::Refine,     IPopupRequests::Community,   IPopupRequests::Activities,
        IPopupRequests::Shop,       IPopupRequests::EventInquiry};
    for (const IPopupRequests::Request request : ORDER) {
        if (asked->requests[request] == 0) {
            continue;
        }
        asked->requests[request] = 0;
        hub->MarkClosed();
        m_lastRoute = "ServeActivityHub";
        switch (request) {
            case IPopupRequests::PlayerList:
                // The lobby page's player list is the page itself: nothing more opens.
                MRV_LOG_INFO("the hub asked for the player list, which the lobby page shows");
                break;
            case IPopupRequests::Items:
                OnItemsButton();
                break;
            case IPopupRequests::PartnerPet:
                OnPetButton();
                break;
            case IPopupRequests::Refine:
                OpenDialog(HallDialog::Refine, std::make_unique<CRefineDlg>());
                break;
            case IPopupRequests::Community:
                OnReturnToSquare();
                break;
            case IPopupRequests::Activities:
                OnActivityButton();
                break;
            case IPopupRequests::Shop:
                LeaveLobbyForShop();
                break;
            default:
                OnEventInquiryButton();
                break;
        }
        return;
    }
}

void CStateCommunityHall::OnActivityHubButton() {
    OpenActivityHub();
}

void CStateCommunityHall::OnEventInquiryButton() {
    OpenDialog(HallDialog::EventInquiry, std::make_unique<CEventInquiresDlg>());
}

// The event inquiry's mail button: the mail dialog takes its place.
void CStateCommunityHall::ServeEventMailRequest() {
    auto* const inquiry = dynamic_cast<CEventInquiresDlg*>(GetDialog(HallDialog::EventInquiry));
    if (inquiry == nullptr || !inquiry->TakeMailRequest()) {
        return;
    }
    inquiry->CloseAndUnload();
    OpenDialog(HallDialog::Mail, std::make_unique<CMailDlg>());
}
