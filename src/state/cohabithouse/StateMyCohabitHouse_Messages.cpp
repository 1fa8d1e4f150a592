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
#include "gamedata/MailCache.h"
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
    {MSG_PLAYER_INFO, nullptr, PETS},
    {MSG_FRIEND_ADDED, nullptr, SOCIAL},
    {MSG_FRIEND_REMOVED, nullptr, SOCIAL},
    {MSG_ROOM_INVITE, nullptr, SOCIAL},
    {MSG_BLACKLIST_ADDED, nullptr, SOCIAL},
    {MSG_BLACKLIST_REMOVED, nullptr, UPKEEP},
    {MSG_INTER_MOTION_INVITED, nullptr, MOTIONS},
    {MSG_INTER_MOTION_ASK, nullptr, MOTIONS},
    {MSG_INTER_MOTION_START, nullptr, MOTIONS},
    {MSG_SEAT_STATUS_ITEMS, nullptr, OVERHEAD},
    {MSG_ROOM_ENTER_REPLY, nullptr, WALKING},
    {MSG_OWN_POSE, nullptr, PETS},
    {MSG_ROOM_ITEM_ACTION_ACK, nullptr, PETS},
    {MSG_OWN_TITLE, nullptr, OVERHEAD},
    {MSG_MAIL_LIST, &CStateMyCohabitHouse::OnMailList, UPKEEP},
    {MSG_COUPLE_APPLY_ASK, nullptr, UPKEEP},
    {MSG_COUPLE_APPLY_RESULT, nullptr, UPKEEP},
    {MSG_RING_CHANGE_ASK, nullptr, SOCIAL},
    {MSG_RING_CHANGE_RESULT, nullptr, SOCIAL},
    {MSG_ITEM_LIST, nullptr, ITEMS},
    {MSG_ITEM_LIST_APPEND, nullptr, ITEMS},
    {MSG_PET_ADVENTURE, nullptr, PETS},
    {MSG_PET_ITEM_LIST, nullptr, PETS},
    {MSG_PET_STATE, nullptr, PETS},
    {MSG_PET_LEVEL, nullptr, PETS},
    {MSG_PET_ACTION_ANSWER, nullptr, PETS},
    {MSG_BABY_STATUS, nullptr, PETS},
    {MSG_HOUSE_RESIDENT_ENTERED, nullptr, OVERHEAD},
    {MSG_HOUSE_DISSOLVE_REPLY, nullptr, UPKEEP},
    {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, nullptr, UPKEEP},
    {MSG_HOUSE_LEAVE_REPLY, &CStateMyCohabitHouse::OnLeaveHouseReply, WALKING},
    {MSG_HOUSE_RESIDENT_LEFT, nullptr, WALKING},
    {MSG_HOUSE_RESIDENT_MOVE, nullptr, WALKING},
    {MSG_HOUSE_TASK_STATES, nullptr, ITEMS},
    {MSG_GARDEN_PLANTED, nullptr, GARDEN},
    {MSG_GARDEN, nullptr, GARDEN},
    {MSG_GARDEN_CARED, nullptr, GARDEN},
    {MSG_GARDEN_CO_INVITED, nullptr, GARDEN},
    {MSG_GARDEN_CO_START, nullptr, GARDEN},
    {MSG_GARDEN_CO_RESULT, nullptr, GARDEN},
    {MSG_GARDEN_HARVESTED, nullptr, GARDEN},
    {MSG_HOUSE_DECORATION_REPLY, nullptr, WALKING},
    {MSG_HOUSE_RESIDENT_DRESS, nullptr, ITEMS},
    {MSG_HOUSE_RESIDENT_PET, nullptr, PETS},
    {MSG_HOUSE_PET_VALUES, nullptr, PETS},
    {MSG_HOUSE_TASK_DONE_B, &CStateMyCohabitHouse::OnTaskDone, ITEMS},
    {MSG_GARDEN_POT_CHANGED, nullptr, GARDEN},
    {MSG_GARDEN_PLANT_REMOVED, nullptr, GARDEN},
    {MSG_GARDEN_CO_INVITE, nullptr, GARDEN},
    {MSG_HOUSE_PET_COMMAND, nullptr, PETS},
    {MSG_HOUSE_EMOTE, nullptr, PETS},
    {MSG_HOUSE_DECORATION, nullptr, WALKING},
    {MSG_HOUSE_POSE, nullptr, PETS},
    {MSG_HOUSE_SEAT_REPLY, nullptr, WALKING},
    {MSG_HOUSE_STAND_UP_REPLY, nullptr, WALKING},
    {MSG_HOUSE_SEATED, nullptr, WALKING},
    {MSG_HOUSE_STOOD_UP, nullptr, WALKING},
    {MSG_HOUSE_RESIDENT_BADGES, nullptr, OVERHEAD},
    {MSG_GARDEN_REWARD, nullptr, GARDEN},
    {MSG_GARDEN_POT_LEVEL, nullptr, GARDEN},
    {MSG_GARDEN_PLANT_STAGES, nullptr, GARDEN},
    {MSG_HOUSE_BABY_VALUES, nullptr, PETS},
    {MSG_HOUSE_RESIDENT_BABY, nullptr, PETS},
    {MSG_HOUSE_PHOTO_BOOTH_REPLY, &CStateMyCohabitHouse::OnPhotoBoothAck, PHOTO},
    {MSG_HOUSE_PHOTO_INVITE, &CStateMyCohabitHouse::OnPhotoInvite, PHOTO},
    {MSG_HOUSE_PHOTO_BOOTH_OPEN, &CStateMyCohabitHouse::OnPhotoBoothOpen, PHOTO},
    {MSG_HOUSE_PHOTO_ANSWER, &CStateMyCohabitHouse::OnPhotoAnswer, PHOTO},
    {MSG_ITEM_SHOW, &CStateMyCohabitHouse::OnItemPackReply, ITEMS},
    {MSG_SEAT_FAIRY_STATE, nullptr, PETS},
    {MSG_RAINBOW_TASK, nullptr, UPKEEP},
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
            MRV_LOG_INFO("the shared house routes %u to the %s, not built yet",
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

// The item show's answer ends the frame's requests for it; a short one is logged and still
// counts, since the server has answered.
void CStateMyCohabitHouse::OnItemPackReply(CMsg& msg) {
    uint8_t resident = 0;
    msg.ReadData(&resident, 1);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the shared house's item show (14006) came short");
    } else {
        m_packResident = resident;
    }
    ++m_packReplyCount;
    if (m_packReplyCount > 0) {
        m_packRequestPending = 0;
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

// The leave reply: the house already leaves for the hall after its request.
void CStateMyCohabitHouse::OnLeaveHouseReply(CMsg& msg) {
    int32_t code = 0;
    msg.ReadData(&code, 4);
    MRV_LOG_INFO("the shared house's leave reply %d (leave code %d)", code, m_leaveCode);
}
