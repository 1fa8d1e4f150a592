// The panel's frame: what the owning screen calls (show, hide, the frame step, the two requests
// it hands back), the me/partner pair that picks the record every action works on, the level
// labels and the five-minute refresh of the local player's pet.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IStateHost.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/LevelText.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "system/UIPicMgr.h"

CPlayerInfo* CPlayerInformationDlg::TargetedRecord() const {
    if (IsChecked("checkme")) {
        return m_shownPlayer.get();
    }
    if (IsChecked("checkcouple")) {
        return m_couplePlayer.get();
    }
    return nullptr;
}

std::string CPlayerInformationDlg::SelectedNickname() const {
    const CPlayerInfo* const target = TargetedRecord();
    return target != nullptr ? std::string(TextOf(target->nickname)) : std::string();
}

void CPlayerInformationDlg::SendTargetName(uint16_t id) {
    CMsg msg(id);
    if (const CPlayerInfo* const target = TargetedRecord()) {
        msg << std::string(TextOf(target->nickname));
    }
    Send(msg, 1);
}

bool CPlayerInformationDlg::TakeWhisperRequest(std::string& text) {
    text.clear();
    if (IsChecked("Dialog")) {
        text = "[" + SelectedNickname() + "] ";
    }
    if (m_whisperRequested == 0) {
        return false;
    }
    m_whisperRequested = 0;
    return true;
}

bool CPlayerInformationDlg::TakeMailRequest(std::string& name) const {
    if (m_mailRequested == 0) {
        name.clear();
        return false;
    }
    if (const CPlayerInfo* const target = TargetedRecord()) {
        name = TextOf(target->nickname);
    }
    return true;
}

void CPlayerInformationDlg::OnWhisperClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_whisperRequested = 1;
}

void CPlayerInformationDlg::OnSendMailClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_mailRequested = 1;
    Close();
}

void CPlayerInformationDlg::OnShow() {
    if (C("Showpet") != nullptr && C("Showpet")->IsShownFlag()) {
        SendName(MSG_PARTNER_RECORD_REQUEST, m_nickname, 0);
        m_recordReplies = 0;  // the answer is the viewed player's record again
    }
    m_petShown = 0;
    Show("AvatarShow", true);
    Show("PetShow", true);
}

void CPlayerInformationDlg::OnHide() {
    Show("AvatarShow", false);
    Show("PetShow", false);
}

void CPlayerInformationDlg::SetInfoWindowVisible(bool on) {
    Show("WinPlayerInfo", on);
}

void CPlayerInformationDlg::SetInfoWindowEnabled(bool on) {
    Enable("WinPlayerInfo", on);
}

// --- level labels -------------------------------------------------------------------------------

void CPlayerInformationDlg::ShowLevelIn(const char* label, const char* emblem, size_t slot,
                                        int32_t level) {
    const LevelLook look = LevelLookOf(level, level == LEVEL_HIDDEN);
    if (auto* const text = dynamic_cast<Ctl2D::CCtlLabel*>(C(label))) {
        text->SetText(look.text.empty() ? std::string() : "Level:" + look.text);
    }
    // A hidden level keeps whatever picture was there.
    if (level == LEVEL_HIDDEN) {
        return;
    }
    char picture[64];
    if (look.emblem != 0) {
        std::snprintf(picture, sizeof picture, "PlayerInformationDlg\\level_pic%d.an", look.emblem);
    } else {
        std::snprintf(picture, sizeof picture, "PlayerInformationDlg\\empty.an");
    }
    m_levelPictures[slot] = picture;
    if (auto* const view = dynamic_cast<Ctl2D::CCtlStatic*>(C(emblem))) {
        const TexFrame frame = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(picture) : TexFrame{};
        const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
        view->SetPicture(frame.texture, &rect, frame.flag != 0);
    }
}

void CPlayerInformationDlg::ShowLevel(int32_t level) {
    ShowLevelIn("level", "levelEmblem", 0, level);
}

void CPlayerInformationDlg::ShowCoupleLevel(int32_t level) {
    ShowLevelIn("couplelevel", "couplelevelEmblem", 1, level);
}

// --- the frame step -----------------------------------------------------------------------------

namespace {

// The hall and the room keep one's own promoter buttons current.
constexpr int32_t PROMOTER_STATES[] = {16, 6};

uint32_t PanelNow() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

}  // namespace

void CPlayerInformationDlg::Update() {
    // The stamp lives in the manager, so every panel, the hall and the shop share one period.
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->TakePetStatusTurn(PanelNow())) {
        Send(CMsg(MSG_PET_STATE_REQUEST), 1);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    const int32_t state = States() != nullptr ? States()->GetCurrentId() : 0;
    if (!IsClosed() && local != nullptr && IsLocalPlayerShown() &&
        std::find(std::begin(PROMOTER_STATES), std::end(PROMOTER_STATES), state) !=
            std::end(PROMOTER_STATES)) {
        RefreshPromoterButtons();
    }
    if (m_tamingPanel != nullptr) {
        m_tamingPanel->Update();
    }
    if (m_outfitAwaitsCatalogue != 0 && g_pItemInfoMgr != nullptr &&
        g_pItemInfoMgr->AreListsBuilt()) {
        m_outfitAwaitsCatalogue = 0;
        OnBuyOtherEquipedClick(0, nullptr, 0);  // the open bag, now with its rows
    }
}

// 11019: the current pet's state, read by the one reader the hall and the shop use too.
void CPlayerInformationDlg::OnPartnerStatusAck(CMsg& msg) {
    const std::optional<PetStatus> status = ReadPetStatus(msg);
    CPlayerInfo* const             local  = LocalPlayerRecord();
    if (!status || local == nullptr || local->GetCarriedPet() == nullptr) {
        return;
    }
    ApplyPetStatus(*status, *local->GetCarriedPet());
}
