// The shared house's message switch: each id the house handles goes to its handler, then every
// message, whatever its id, goes once to each open dialog. The router has already let the global
// managers and the house record read the message.
//
// The one rule: each reader gets the message rewound to the start of its body, the dialogs as
// much as the handlers. Handlers of the residents' walking, interactions, item packs, garden,
// pets and upkeep come with their own work; until then their ids are routed here and logged.

#include <optional>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"

namespace {

constexpr const char* SOCIAL   = "friends, blacklist and invitations";
constexpr const char* OVERHEAD = "residents' head labels";
constexpr const char* WALKING  = "residents' walking, seats and leaving";
constexpr const char* MOTIONS  = "interaction motions";
constexpr const char* ITEMS    = "worn items and counters";
constexpr const char* GARDEN   = "garden";
constexpr const char* PETS     = "pets, baby, fairy and emotes";
constexpr const char* UPKEEP   = "upkeep and social requests";
constexpr const char* PHOTO    = "photo booth";

}  // namespace

const CStateMyCohabitHouse::Route CStateMyCohabitHouse::s_routes[] = {
    {MSG_PLAYER_INFO, &CStateMyCohabitHouse::OnOwnRecord, PETS},
    {MSG_FRIEND_ADDED, &CStateMyCohabitHouse::OnAddFriendAck, SOCIAL},
    {MSG_FRIEND_REMOVED, &CStateMyCohabitHouse::OnDelFriendAck, SOCIAL},
    {MSG_ROOM_INVITE, &CStateMyCohabitHouse::OnStageInvite, SOCIAL},
    {MSG_BLACKLIST_ADDED, &CStateMyCohabitHouse::OnAddBlackListAck, SOCIAL},
    {MSG_BLACKLIST_REMOVED, &CStateMyCohabitHouse::OnBlacklistRemoveAck, UPKEEP},
    {MSG_INTER_MOTION_INVITED, &CStateMyCohabitHouse::OnInterMotionAnswer, MOTIONS},
    {MSG_INTER_MOTION_ASK, &CStateMyCohabitHouse::OnInterMotionInvite, MOTIONS},
    {MSG_INTER_MOTION_START, &CStateMyCohabitHouse::OnInterMotionPlay, MOTIONS},
    {MSG_SEAT_STATUS_ITEMS, &CStateMyCohabitHouse::OnLevelInfoBC, OVERHEAD},
    {MSG_ROOM_ENTER_REPLY, &CStateMyCohabitHouse::OnEnterRoomAck, WALKING},
    {MSG_OWN_POSE, &CStateMyCohabitHouse::OnOwnPoseAck, PETS},
    {MSG_ROOM_ITEM_ACTION_ACK, &CStateMyCohabitHouse::OnOwnEmoteAck, PETS},
    {MSG_OWN_TITLE, &CStateMyCohabitHouse::OnTitleChangeAck, OVERHEAD},
    {MSG_MAIL_LIST, &CStateMyCohabitHouse::OnMailList, UPKEEP},
    {MSG_COUPLE_APPLY_ASK, &CStateMyCohabitHouse::OnCoupleRequest, UPKEEP},
    {MSG_COUPLE_APPLY_RESULT, &CStateMyCohabitHouse::OnCoupleResult, UPKEEP},
    {MSG_RING_CHANGE_ASK, &CStateMyCohabitHouse::OnRingChangeRequest, SOCIAL},
    {MSG_RING_CHANGE_RESULT, &CStateMyCohabitHouse::OnRingChangeAck, SOCIAL},
    {MSG_ITEM_LIST, &CStateMyCohabitHouse::OnWornItemList, ITEMS},
    {MSG_ITEM_LIST_APPEND, &CStateMyCohabitHouse::OnItemCountList, ITEMS},
    {MSG_PET_ADVENTURE, &CStateMyCohabitHouse::OnPetAdventureAck, PETS},
    {MSG_PET_ITEM_LIST, &CStateMyCohabitHouse::OnPetItemList, PETS},
    {MSG_PET_STATE, &CStateMyCohabitHouse::OnOwnPetValues, PETS},
    {MSG_PET_LEVEL, &CStateMyCohabitHouse::OnPetStateAck, PETS},
    {MSG_PET_ACTION_ANSWER, &CStateMyCohabitHouse::OnOwnPetCommandAck, PETS},
    {MSG_BABY_STATUS, &CStateMyCohabitHouse::OnOwnBabyValues, PETS},
    {MSG_HOUSE_RESIDENT_ENTERED, &CStateMyCohabitHouse::OnResidentEntered, OVERHEAD},
    {MSG_HOUSE_DISSOLVE_REPLY, &CStateMyCohabitHouse::OnDissolveHouseAck, UPKEEP},
    {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, &CStateMyCohabitHouse::OnCancelDissolveAck, UPKEEP},
    {MSG_HOUSE_LEAVE_REPLY, &CStateMyCohabitHouse::OnLeaveHouseReply, WALKING},
    {MSG_HOUSE_RESIDENT_LEFT, &CStateMyCohabitHouse::OnResidentLeft, WALKING},
    {MSG_HOUSE_RESIDENT_MOVE, &CStateMyCohabitHouse::OnResidentMove, WALKING},
    {MSG_HOUSE_TASK_STATES, &CStateMyCohabitHouse::OnTaskListChanged, ITEMS},
    {MSG_GARDEN_PLANTED, &CStateMyCohabitHouse::OnPlantAck, GARDEN},
    {MSG_GARDEN, &CStateMyCohabitHouse::OnGardenInfoAck, GARDEN},
    {MSG_GARDEN_CARED, &CStateMyCohabitHouse::OnCareAck, GARDEN},
    {MSG_GARDEN_CO_INVITED, &CStateMyCohabitHouse::OnCoCultivateInviteSent, GARDEN},
    {MSG_GARDEN_CO_START, &CStateMyCohabitHouse::OnCoCultivateStart, GARDEN},
    {MSG_GARDEN_CO_RESULT, &CStateMyCohabitHouse::OnCareResult, GARDEN},
    {MSG_GARDEN_HARVESTED, &CStateMyCohabitHouse::OnHarvestAck, GARDEN},
    {MSG_HOUSE_DECORATION_REPLY, &CStateMyCohabitHouse::OnHouseStyleReply, WALKING},
    {MSG_HOUSE_RESIDENT_DRESS, &CStateMyCohabitHouse::OnResidentDressChanged, ITEMS},
    {MSG_HOUSE_RESIDENT_PET, &CStateMyCohabitHouse::OnResidentPetBC, PETS},
    {MSG_HOUSE_PET_VALUES, &CStateMyCohabitHouse::OnPetValuesBC, PETS},
    {MSG_HOUSE_TASK_DONE_B, &CStateMyCohabitHouse::OnTaskDone, ITEMS},
    {MSG_GARDEN_POT_CHANGED, &CStateMyCohabitHouse::OnPlantUpdate, GARDEN},
    {MSG_GARDEN_PLANT_REMOVED, &CStateMyCohabitHouse::OnPlantRemoved, GARDEN},
    {MSG_GARDEN_CO_INVITE, &CStateMyCohabitHouse::OnCoCultivateInvite, GARDEN},
    {MSG_HOUSE_PET_COMMAND, &CStateMyCohabitHouse::OnPetCommandBC, PETS},
    {MSG_HOUSE_EMOTE, &CStateMyCohabitHouse::OnEmoteBC, PETS},
    {MSG_HOUSE_DECORATION, &CStateMyCohabitHouse::OnHouseStyleChanged, WALKING},
    {MSG_HOUSE_POSE, &CStateMyCohabitHouse::OnPoseBC, PETS},
    {MSG_HOUSE_SEAT_REPLY, &CStateMyCohabitHouse::OnSeatAck, WALKING},
    {MSG_HOUSE_STAND_UP_REPLY, &CStateMyCohabitHouse::OnStandUpAck, WALKING},
    {MSG_HOUSE_SEATED, &CStateMyCohabitHouse::OnSeatBC, WALKING},
    {MSG_HOUSE_STOOD_UP, &CStateMyCohabitHouse::OnStandUpBC, WALKING},
    {MSG_HOUSE_RESIDENT_BADGES, &CStateMyCohabitHouse::OnResidentBadges, OVERHEAD},
    {MSG_GARDEN_REWARD, &CStateMyCohabitHouse::OnGardenRewardAck, GARDEN},
    {MSG_GARDEN_POT_LEVEL, &CStateMyCohabitHouse::OnPotGradeChanged, GARDEN},
    {MSG_GARDEN_PLANT_STAGES, &CStateMyCohabitHouse::OnPlantStages, GARDEN},
    {MSG_HOUSE_BABY_VALUES, &CStateMyCohabitHouse::OnBabyValuesBC, PETS},
    {MSG_HOUSE_RESIDENT_BABY, &CStateMyCohabitHouse::OnResidentBabyBC, PETS},
    {MSG_HOUSE_PHOTO_BOOTH_REPLY, &CStateMyCohabitHouse::OnPhotoBoothAck, PHOTO},
    {MSG_HOUSE_PHOTO_INVITE, &CStateMyCohabitHouse::OnPhotoInvite, PHOTO},
    {MSG_HOUSE_PHOTO_BOOTH_OPEN, &CStateMyCohabitHouse::OnPhotoBoothOpen, PHOTO},
    {MSG_HOUSE_PHOTO_ANSWER, &CStateMyCohabitHouse::OnPhotoAnswer, PHOTO},
    {MSG_ITEM_SHOW, &CStateMyCohabitHouse::OnItemPackAck, ITEMS},
    {MSG_SEAT_FAIRY_STATE, &CStateMyCohabitHouse::OnFairyBC, PETS},
    {MSG_RAINBOW_TASK, &CStateMyCohabitHouse::OnRainbowTaskAck, UPKEEP},
};

std::vector<uint16_t> CStateMyCohabitHouse::RoutedIds() {
    std::vector<uint16_t> ids;
    for (const Route& route : s_routes) {
        ids.push_back(route.id);
    }
    return ids;
}

void CStateMyCohabitHouse::OnMessage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    for (const Route& route : s_routes) {
        if (route.id != id) {
            continue;
        }
        msg.Clear();
        if (route.handler != nullptr) {
            (this->*route.handler)(msg);
        } else {
            MRV_LOG_INFO("the shared house has no handler for %u of the %s",
                         static_cast<unsigned>(id), route.what);
        }
        break;
    }
    Broadcast(msg);
}

// Every open dialog sees the message once, each from the start of its body.
void CStateMyCohabitHouse::Broadcast(CMsg& msg) {
    for (const HouseDialog slot :
         {HouseDialog::PhotoSticker, HouseDialog::Certificate,   HouseDialog::BangleShow,
          HouseDialog::MailBox,      HouseDialog::Cabinet,       HouseDialog::BabyInfo,
          HouseDialog::Event,        HouseDialog::Item,          HouseDialog::MusicPlayer,
          HouseDialog::Tv,           HouseDialog::PetInfo,       HouseDialog::HouseInfo,
          HouseDialog::Decoration,   HouseDialog::ExchangeAward, HouseDialog::Task,
          HouseDialog::Plant,        HouseDialog::PlayerInfo,    HouseDialog::Mail,
          HouseDialog::Refine,       HouseDialog::Treasure,      HouseDialog::RightsGame,
          HouseDialog::LoveTree,     HouseDialog::Rainbow,       HouseDialog::Carnie,
          HouseDialog::AngelGift,    HouseDialog::Wish,          HouseDialog::Angel,
          HouseDialog::WishList,     HouseDialog::WishGiftList,  HouseDialog::Pieces,
          HouseDialog::Depart}) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    }
}

// A task of the house is done: the mark shows it, whatever the message carries.
void CStateMyCohabitHouse::OnTaskDone(CMsg& /*msg*/) {
    m_taskState = 1;
}

// The mail list: whether an unread mail waits. The player manager's screens put the list into
// the mail cache; this reads what it says of unread mail.
void CStateMyCohabitHouse::OnMailList(CMsg& msg) {
    if (const std::optional<bool> unread = PutMailList(msg)) {
        m_hasUnreadMail = *unread ? 1 : 0;
    }
}
