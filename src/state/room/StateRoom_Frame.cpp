// The frame's seat and screen work beside the figures: the play seats' name or admiration with
// the friends' intimacies, the seat marks, the song button, the mode badges, the locked
// channel's buttons, the room's sounds, a transformation's half minute and the mail mark
// after the mail closes.
//
// The one rule: each part reads the room record as it stands this frame and sets what it
// shows from scratch, so a message that changed the record is seen at the next frame.

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "2DControl/CtlLabel.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/PopupRequests.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/MailCache.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/UIPicMgr.h"

namespace {

// The channel kind whose rooms are watched only: no ready, start, seat toggle or song.
constexpr uint16_t FRAME_LOCKED_CHANNEL = 8;
constexpr uint32_t FRAME_GREETING_MS    = 5000;
constexpr int32_t  FRAME_VOICE_SLOT     = 9;  // the tenth worn slot holds the voice item

std::string_view FrameNickname(const CPlayerInfo& player) {
    return {player.nickname, strnlen(player.nickname, sizeof player.nickname)};
}

using layerctl::SetLabelText;
using layerctl::SetTip;

// The badge of each room mode that has one, shown alone.
struct ModeBadge {
    const char* name;
    uint8_t     first, last;
};
constexpr ModeBadge FRAME_MODE_BADGES[] = {
    {"Cairen", 7, 7},    {"Fmwar", 8, 8},   {"Friendroom", 15, 15},
    {"SwMas", 101, 101}, {"LTRoom", 9, 11},
};

}  // namespace

int32_t RoomGreetingVoice(const CPlayerInfo& player) {
    const int32_t code = player.worn[FRAME_VOICE_SLOT];
    return code >= 2102 && code <= 2107 ? code - 2017 : 0;
}

int32_t RoomAmbientEffect(uint8_t roomSetKind) {
    switch (roomSetKind) {
        case 12:
            return 28;
        case 13:
            return 30;
        default:
            return 0;
    }
}

// Each play seat shows its player's name or admiration, turn about; a friend's seat shows the
// intimacy beside it while the admiration does.
void CStateRoom::ShowSeatInfo() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const std::string n = std::to_string(seat);
        hall::Show("FriendValue" + n, false);
        hall::Show("Friend" + n, false);
        const CPlayerInfo* const player     = room.GetSeatPlayer(seat);
        const bool               admiration = player != nullptr && m_plateToggle != 0;
        hall::Show("AvatarName" + n, player != nullptr && !admiration);
        for (const char* stem : {"AvatarAngelValue", "AvatarAngelXin", "AvatarAngel"}) {
            hall::Show(stem + n, admiration);
        }
        if (player == nullptr) {
            SetLabelText("AvatarAngelValue" + n, "");
            SetTip("AvatarAngelValue" + n, "");
            continue;
        }
        if (!admiration) {
            continue;
        }
        const int32_t value = player->admiration;
        SetLabelText("AvatarAngelValue" + n, std::to_string(value));
        const std::string_view nickname = FrameNickname(*player);
        for (size_t i = 0; i < ROOM_FRIENDS && !nickname.empty(); ++i) {
            if (room.m_friendNames[i] != nickname) {
                continue;
            }
            const int32_t intimacy = room.m_friendIntimacy[i];
            SetLabelText("FriendValue" + n, std::to_string(intimacy));
            SetTip("FriendValue" + n, Gbk("爱慕值：" + std::to_string(value) +
                                          "    \n我与该好友亲密度: " + std::to_string(intimacy)));
            hall::Show("FriendValue" + n, true);
            hall::Show("Friend" + n, true);
            break;
        }
        SetTip("AvatarAngelValue" + n, Gbk("爱慕值：" + std::to_string(value)));
    }
}

// The play seats' marks: ready, pet, master and the two lights of the master's and the own
// seat. A seat whose player is not in this room shows none.
void CStateRoom::ShowSeatIcons() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = room.GetSeatPlayer(seat);
        const bool here = player != nullptr && room.GetSeatState(seat) == SEAT_OCCUPIED &&
                          player->locationByte == room.m_roomNumber;
        const bool master = here && seat == room.m_masterSeat;
        const bool lit    = here && (master || seat == room.m_ownSeat);
        hall::Show(hall::Named("charready%d", seat),
                   here && (m_partnerChannel != 0 || (player->readyByte != 0 && !master)));
        hall::Show(hall::Named("havepet%d", seat), here && player->GetCarriedPet() != nullptr);
        hall::Show(hall::Named("master%d", seat), master && m_partnerChannel == 0);
        hall::Show(hall::Named("lightha%d", seat), lit);
        hall::Show(hall::Named("lighthb%d", seat), lit);
        hall::Show(hall::Named("lightla%d", seat), here && !lit);
        hall::Show(hall::Named("lightlb%d", seat), here && !lit);
    }
}

// The song button follows the song list's open direction list for the master; the mode
// badges follow the room mode; a watched-only channel keeps its play buttons off.
void CStateRoom::StepRoomControls() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    if (IsMaster() && m_partnerChannel == 0 && room.m_roomKind != ROOM_KIND_TEAM_NINE) {
        const Ctl2D::CCtlEventSink* const list = hall::Find("chose_list");
        hall::Enable("songselect", list == nullptr || !list->IsShownFlag());
    }
    for (const ModeBadge& badge : FRAME_MODE_BADGES) {
        hall::Show(badge.name,
                   room.m_roomSetKind >= badge.first && room.m_roomSetKind <= badge.last);
    }
    if (room.m_channelKind == FRAME_LOCKED_CHANNEL) {
        for (const char* name : {"ready", "start", "look", "songselect"}) {
            hall::Enable(name, false);
        }
    }
}

// The scene's ambient effects and the room music; once, a while after entering, the voice
// item the local player wears greets the room.
void CStateRoom::StepRoomSounds() {
    if (g_pSoundMgr != nullptr && g_pRoomData != nullptr) {
        if (const int32_t ambient = RoomAmbientEffect(g_pRoomData->m_roomSetKind); ambient != 0) {
            g_pSoundMgr->PlayAmbientSE(ambient);
        }
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    if (m_greetingDone != 0 || ClockElapsed(m_greetingStamp, Now()) <= FRAME_GREETING_MS) {
        return;
    }
    m_greetingDone                 = 1;
    const CPlayerInfo* const own   = OwnPlayer();
    const int32_t            voice = own != nullptr ? RoomGreetingVoice(*own) : 0;
    if (voice != 0 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(voice, 1);
    }
    m_greetingVoice = voice;
}

// The notes button flashes while the mail cache holds an unread mail.
void CStateRoom::ShowMailMark() {
    bool unread = false;
    if (g_pMailCache != nullptr) {
        CMailCache::Iterator it;
        for (const MailRecord* mail = g_pMailCache->First(it); mail != nullptr && !unread;
             mail                   = g_pMailCache->Next(it)) {
            unread = mail->isRead == 0;
        }
    }
    hall::Show("NotesButtonFlash", unread);
    hall::Enable("NotesButtonFlash", unread);
    hall::Show("NotesButton", !unread);
    hall::Enable("NotesButton", !unread);
}

// Leaving takes the garden's dialogs down with the room's others; the reward's box stays to
// the end of the room.
void CStateRoom::CloseGardenDialogs() {
    for (const GardenSlot slot :
         {GardenSlot::Plant, GardenSlot::Care, GardenSlot::GetPlant, GardenSlot::Worm,
          GardenSlot::OwnHarvest, GardenSlot::OtherHarvest, GardenSlot::FlowerPot}) {
        SetGardenDialog(slot, nullptr);
    }
}

// The carnival's dialogs leave the dialog to open next in the dialog request; the chain names
// it. Dialogs the room has no slot for are logged.
void CStateRoom::OpenCarnivalFollowUp(RoomDialog closed) {
    static constexpr std::pair<CarnivalDialog, RoomDialog> SLOTS[] = {
        {CarnivalDialog::Carnie, RoomDialog::Carnie},
        {CarnivalDialog::AngelGift, RoomDialog::AngelGift},
        {CarnivalDialog::Wish, RoomDialog::Wish},
        {CarnivalDialog::Angel, RoomDialog::Angel},
        {CarnivalDialog::WishList, RoomDialog::WishList},
        {CarnivalDialog::WishGiftList, RoomDialog::WishGiftList},
        {CarnivalDialog::Refine, RoomDialog::Refine},
        {CarnivalDialog::Pieces, RoomDialog::Pieces},
        {CarnivalDialog::Rainbow, RoomDialog::Rainbow},
        {CarnivalDialog::Certificate, RoomDialog::Certificate},
        {CarnivalDialog::TreasureHouse, RoomDialog::TreasureHouse},
        {CarnivalDialog::RightsGame, RoomDialog::RightsGame},
        {CarnivalDialog::BangleShow, RoomDialog::BangleShow},
        {CarnivalDialog::LoveTree, RoomDialog::LoveTree},
    };
    if (g_pDialogRequest == nullptr) {
        return;
    }
    for (const auto& [closing, slot] : SLOTS) {
        if (slot != closed) {
            continue;
        }
        const CarnivalDialog next = NextCarnivalDialog(closing, *g_pDialogRequest);
        if (next == CarnivalDialog::None) {
            return;
        }
        // A certificate needs the player it is asked for among the known ones.
        if (next == CarnivalDialog::Certificate &&
            (g_pPlayerInfoMgr == nullptr ||
             g_pPlayerInfoMgr->FindPlayer(g_pPlayerInfoMgr->m_certificateText) == nullptr)) {
            return;
        }
        for (const auto& [kind, nextSlot] : SLOTS) {
            if (kind == next) {
                OpenDialog(nextSlot, MakeCarnivalDialog(next));
                return;
            }
        }
        MRV_LOG_INFO("the room has no dialog slot for the carnival's follow-up %d",
                     static_cast<int>(next));
        return;
    }
}

// The star agency: not from a room of the small lobby; a ready player who is not the master
// must cancel first. The leave reply keeps the chosen state.
bool CStateRoom::LeaveForStarAgency() {
    if (g_pRoomData == nullptr ||
        (IState::States() != nullptr && IState::States()->GetPreviousId() == STATE_LOBBY)) {
        return false;
    }
    const CPlayerInfo* const own = OwnPlayer();
    if (own != nullptr && own->readyByte != 0 && !IsMaster()) {
        hall::Box(1, "准备状态下无法进入经纪公司，请先取消准备！");
        return false;
    }
    m_directDestination = 1;
    hall::SendEmpty(MSG_ROOM_LEAVE);
    m_nextState = STATE_VEVIV_STAR;
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    return true;
}

// The hub's buttons ask for the items, the partner pet, alchemy, the wardrobe or the event
// inquiry, or to go back to the community; the first one asked is done as its button in the
// room would do it, and the hub closes.
void CStateRoom::ServePopupRequests() {
    IPopupRequests*    asked = nullptr;
    CDialogBase* const popup = AskingPopup(asked);
    if (popup == nullptr) {
        return;
    }
    for (size_t request = 0; request <= IPopupRequests::EventInquiry; ++request) {
        if (asked->requests[request] == 0) {
            continue;
        }
        asked->requests[request] = 0;
        popup->MarkClosed();
        switch (request) {
            case IPopupRequests::Items:
                OpenDialog(RoomDialog::Item, std::make_unique<CItemDlg>());
                break;
            case IPopupRequests::PartnerPet:
                OpenDialog(RoomDialog::PetInfo, std::make_unique<CPetInfoDlg>());
                break;
            case IPopupRequests::Refine:
                OpenDialog(RoomDialog::Refine, std::make_unique<CRefineDlg>());
                break;
            case IPopupRequests::Wardrobe:
                OpenDialog(RoomDialog::HouseCabinet, std::make_unique<CHouseCabinetDlg>());
                break;
            default:
                OpenDialog(RoomDialog::EventInquiry, std::make_unique<CEventInquiresDlg>());
                break;
        }
        return;
    }
    if (asked->requests[IPopupRequests::Community] != 0) {
        asked->requests[IPopupRequests::Community] = 0;
        popup->MarkClosed();
        OnLeaveButton(nullptr);  // refused wherever the leave button is refused
    }
}

// A pet that comes or goes between the room's messages (fed, sent out, taken back) shows on
// the own figure at the next frame. The picture loader may be reading the pet's pictures.
void CStateRoom::StepOwnPet() {
    if (g_pRoomData == nullptr || g_pRoomData->m_ownSeat >= PLAY_SEATS) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    const uint8_t            pet   = local != nullptr && local->GetCarriedPet() != nullptr ? 1 : 0;
    if (pet == m_ownPetShown) {
        return;
    }
    m_ownPetShown = pet;
    RefreshSeatPet(g_pRoomData->m_ownSeat, pet);
}

// A wardrobe that closes asking for a split opens the depart dialog with the chosen item; the
// depart dialog, once done, opens a fresh wardrobe.
void CStateRoom::StepWardrobeChain(RoomDialog slot, std::unique_ptr<CDialogBase> done) {
    if (slot == RoomDialog::AvtDepart) {
        done.reset();
        OpenDialog(RoomDialog::HouseCabinet, std::make_unique<CHouseCabinetDlg>());
        return;
    }
    auto* const cabinet = dynamic_cast<CHouseCabinetDlg*>(done.get());
    if (cabinet == nullptr || cabinet->GetDepartRequest().asked == 0) {
        return;
    }
    CHouseCabinetDlg::DepartRequest& request = cabinet->GetDepartRequest();
    request.asked                            = 0;
    auto depart =
        std::make_unique<CAvtDepartDlg>(request.itemCode, request.shown, request.selected);
    done.reset();
    OpenDialog(RoomDialog::AvtDepart, std::move(depart));
}

void CStateRoom::StartTransformation() {
    m_transformation.Start(Now(), g_pGameConfig != nullptr ? g_pGameConfig->GetBgVolume() : 0);
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->SetBgVolume(0);  // the transformation's sounds play over silence
    }
}

void CStateRoom::StepTransformation() {
    const CRoomTransformation::Step step = m_transformation.Advance(Now());
    if (step.effect != 0) {
        hall::PlaySE(step.effect);
        m_transformSound = step.effect;
    }
    if (step.restoreVolume && g_pGameConfig != nullptr) {
        g_pGameConfig->SetBgVolume(step.volume);
    }
    if (step.revertOutfits) {
        RevertSeatOutfits();
    }
}

void CStateRoom::RevertSeatOutfits() {
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CPlayerInfo* const  player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const  avatar = GetSeatAvatar(seat);
        CAvatarModel* const model  = avatar != nullptr ? avatar->GetModel() : nullptr;
        if (player == nullptr || model == nullptr) {
            continue;
        }
        RedressFigure(*player, model, RoomBuildsWithoutWings(seat, *player));
        player->formByte = 255;
        if (RoomSmallBody(*player)) {
            SetFigureSize(model, true);
        }
        if (seat >= PLAY_SEATS) {
            PlaySpectatorEntryMotion(seat, *player, model);  // a watcher stands as it came in
        }
    }
    PlaySeatIdleMotions();
}

// A miniature player's figure is half size on a play seat while nothing holds it; an
// interaction or a couple pose (whose motions are made for full-size figures) and a watching
// seat make it full size. During a transformation a free miniature figure keeps the size it has.
void CStateRoom::StepSeatSizes() {
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = GetSeatAvatar(seat);
        CAvatarModel* const      model  = avatar != nullptr ? avatar->GetModel() : nullptr;
        if (player == nullptr || model == nullptr) {
            continue;
        }
        const bool held  = avatar->IsInInteraction() || avatar->couplePoseBusy != 0;
        const bool small = seat < PLAY_SEATS && RoomSmallBody(*player) && !held &&
                           !m_transformation.IsTransformed();
        const bool full = seat >= PLAY_SEATS || !RoomSmallBody(*player) || held;
        if (!small && !full) {
            continue;
        }
        if (model->GetLocalScale().x != (small ? 0.5f : 1.0f)) {
            SetFigureSize(model, small);
        }
    }
}
