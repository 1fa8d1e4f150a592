// The shared house's photo booth: the booth request and its answers, the invitation question
// to the other resident, opening the booth for both, and the couple photo on the house sign,
// drawn from the house record once it has arrived and again after every new photo.
//
// The one rule: the booth replaces the house's chat binding while it is open, and the house
// binds its chat again the frame the booth has gone.

#include <cstddef>

#include "2DControl/CtlAvtShow.h"
#include "dialog/IUIHost.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"

namespace {

constexpr int32_t     PHOTO_BOOTH_SENT   = 0;
constexpr int32_t     PHOTO_PARTNER_BUSY = -1;
constexpr const char* PHOTO_NOT_HOME = "对不起，同屋室友不在爱的小屋中，无法拍摄";
constexpr size_t      PHOTO_NAME_BYTES = 64;

}  // namespace

void CStateMyCohabitHouse::OnPhotoBoothClicked() {
    SendHouseEmpty(MSG_PHOTO_BOOTH_REQUEST);
}

void CStateMyCohabitHouse::OnPhotoBoothAck(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (hall::Short(msg, "photo booth reply")) {
        return;
    }
    hall::Box(1, result == PHOTO_BOOTH_SENT     ? "邀请已经发送，等待对方回复"
                 : result == PHOTO_PARTNER_BUSY ? "对方正在进行游戏!"
                                                : PHOTO_NOT_HOME);
}

void CStateMyCohabitHouse::OnPhotoInvite(CMsg& msg) {
    std::string name;
    msg >> name;
    if (hall::Short(msg, "photo invitation")) {
        return;
    }
    // A player in the middle of the flower-pot game is not asked.
    if (AnyOpen({HouseDialog::PlantGame})) {
        return;
    }
    // The name fills the question's gap as text, never as a format.
    hall::BoxGbk(6, GbkTruncate(name, PHOTO_NAME_BYTES) + Gbk(" 想和你拍摄大头照，是否同意？"));
    if (UI() == nullptr) {
        return;
    }
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(
            NewDelegateFn<int32_t>([alive = std::weak_ptr(m_photoAlive)](int32_t answer) {
                if (const auto house = alive.lock()) {
                    (*house)->OnPhotoInviteReply(answer);
                }
            }));
    }
}

void CStateMyCohabitHouse::OnPhotoInviteReply(int32_t answer) {
    CMsg msg(MSG_PHOTO_INVITE_ANSWER);
    MsgWriteByte(msg, answer == NOTICE_YES ? 1 : 0);
    SendHouse(msg);
}

void CStateMyCohabitHouse::OnPhotoAnswer(CMsg& msg) {
    std::string name;
    uint8_t     answer = 0;
    msg >> name;
    MsgReadByte(msg, answer);
    if (hall::Short(msg, "photo answer")) {
        return;
    }
    if (answer == 0) {
        hall::BoxGbk(1, GbkTruncate(name, PHOTO_NAME_BYTES) + Gbk(" 婉拒了您的拍照请求"));
        return;
    }
    OpenPhotoBooth(1);
}

void CStateMyCohabitHouse::OnPhotoBoothOpen(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, 4);
    if (hall::Short(msg, "photo booth opening")) {
        return;
    }
    if (result != 0) {
        hall::Box(1, PHOTO_NOT_HOME);
        return;
    }
    OpenPhotoBooth(0);
}

void CStateMyCohabitHouse::OpenPhotoBooth(uint8_t mode) {
    const uint8_t own = g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_ownIndex : HOUSE_NONE;
    CPlayerInfo* const ownRecord =
        own < HOUSE_RESIDENTS ? g_pHouseRoomData->GetResident(own) : nullptr;
    CPlayerInfo* const otherRecord =
        own < HOUSE_RESIDENTS ? g_pHouseRoomData->GetResident(1 - own) : nullptr;
    if (ownRecord == nullptr || otherRecord == nullptr) {
        MRV_LOG_WARNING("the photo booth opens only with both residents known");
        return;
    }
    CapturePhotoViews();
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    m_houseReady = 1;  // no sign photo while the booth is open
    m_chat.Unbind();   // the booth binds its own chat row
    // A booth already open goes before the new one takes its place.
    OpenDialog(HouseDialog::PhotoSticker,
               std::make_unique<CPhotoStickerDlg>(mode, *ownRecord, *otherRecord));
}

// The house screen's two portraits, found before the booth's own of the same names hide them.
void CStateMyCohabitHouse::CapturePhotoViews() {
    if (m_photoViews[0] != nullptr || UI() == nullptr ||
        GetDialog(HouseDialog::PhotoSticker) != nullptr) {
        return;
    }
    m_photoViews = {UI()->FindControlAs<Ctl2D::CCtlAvtShow>("Avt_Host"),
                    UI()->FindControlAs<Ctl2D::CCtlAvtShow>("Avt_Partner")};
    // The portraits only feed the sign's photo, drawn into its picture: on the screen they
    // would stand across the help card and whatever else lies in the middle.
    if (m_photoViews[0] != nullptr && m_photoViews[0]->GetParent() != nullptr) {
        m_photoViews[0]->GetParent()->Show(false);
    }
}

void CStateMyCohabitHouse::StepPhotoBooth() {
    const std::unique_ptr<CDialogBase> done = Drive(HouseDialog::PhotoSticker, true);
    if (done == nullptr) {
        return;
    }
    m_houseReady = 0;  // the sign is drawn again from the house record
    BindChat();
    m_chat.Update();
}

// The sign's photo: set up once the house record has arrived, drawn inside the next frame's
// scene.
void CStateMyCohabitHouse::StepHousePhoto() {
    CapturePhotoViews();
    if (m_houseReady != 0 || g_pHouseRoomData == nullptr || g_pHouseRoomData->m_ready == 0) {
        return;
    }
    m_houseReady = 1;
    if (g_pHouseRoomData->m_photo.present != 1) {
        return;
    }
    m_couplePhoto.SetBackground(g_pHouseRoomData->m_photo.value);
    m_photoWanted = m_couplePhoto.Setup(g_pHouseRoomData->m_photo, m_photoViews) ? 1 : 0;
}

void CStateMyCohabitHouse::Render3D() {
    if (m_photoWanted != 0) {
        m_couplePhoto.Step(m_scene.get());
    }
    if (auto* const booth = dynamic_cast<CPhotoStickerDlg*>(GetDialog(HouseDialog::PhotoSticker))) {
        booth->Render3D();
    }
}
