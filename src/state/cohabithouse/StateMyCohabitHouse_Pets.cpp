// The companions of the shared house's residents: the pet that walks beside a figure with its
// mood over its head, its commands and outings, the baby with its values, the zodiac fairy, and
// the residents' poses and emotes.
//
// The one rule: a seat names a resident only when it is 0 or 1 and both its record and its
// figure are there; anything else is skipped, and a short message changes nothing.

#include <algorithm>
#include <memory>
#include <string>

#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "dialog/notice/BoxAnswer.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerInfoMgr_PetFields.h"
#include "gamedata/room/InterMotionTable.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/OwnPetStatus.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"

namespace {

// Prefixed names: the state's topic files share unity build units.
constexpr int32_t PET_COMMANDS       = 12;  // words per pet kind
constexpr int32_t EMOTE_ZERO         = 100;
constexpr uint8_t BABY_PERCENT_CAP   = 100;
constexpr int32_t NO_COMPANION       = -1;
constexpr uint8_t FAIRY_ANGEL_FIRST  = 12;
constexpr uint8_t FAIRY_ANGEL_SECOND = 13;

bool PetsWhole(const CMsg& msg, const char* what) {
    return !hall::Short(msg, what);
}

}  // namespace

const char* CStateMyCohabitHouse::PetCommandWord(int32_t petKind, int32_t command) {
    return command >= 0 && command < PET_COMMANDS ? PetActionWord(petKind, command) : nullptr;
}

int32_t CStateMyCohabitHouse::EmoteOf(uint8_t value) {
    return value == EMOTE_ZERO ? 0 : value;
}

int32_t CStateMyCohabitHouse::OwnSeat() const {
    const uint8_t own = g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_ownIndex : HOUSE_NONE;
    return own < RESIDENTS ? own : -1;
}

void CStateMyCohabitHouse::RefreshResidentPet(int32_t seat, uint8_t show) {
    CPlayerInfo* const record = HouseResidentRecord(seat);
    CRoomAvatar* const figure = GetResident(seat);
    if (record == nullptr || figure == nullptr) {
        return;
    }
    // The old pet goes first, so a pet put away leaves no figure behind.
    figure->DestroyPet();
    figure->ResetPetExpression();
    if (show == 0 || record->GetCarriedPet() == nullptr) {
        return;
    }
    figure->SetPet(record->GetCarriedPet());
    figure->CreatePet();  // beside the figure, in the scene the figure is in
}

void CStateMyCohabitHouse::StepOwnPet() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const uint8_t            out   = local != nullptr && local->GetCarriedPet() != nullptr ? 1 : 0;
    if (OwnSeat() < 0 || out == m_ownPetOut) {
        return;
    }
    RefreshResidentPet(OwnSeat(), out);
    m_ownPetOut = out;
}

// --- the own record and the pet's outing ---------------------------------------------------------

// The player manager has read the record; the own pet follows it.
void CStateMyCohabitHouse::OnOwnRecord(CMsg& /*msg*/) {
    RefreshResidentPet(OwnSeat(), 1);
}

void CStateMyCohabitHouse::OnPetItemList(CMsg& /*msg*/) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && local->GetCarriedPet() != nullptr) {
        RefreshResidentPet(OwnSeat(), 1);
    }
}

// The result dialog never replaces an open one: it waits while any of these is open.
void CStateMyCohabitHouse::OnPetAdventureAck(CMsg& msg) {
    const std::optional<PetAdventure> adventure = ReadPetAdventure(msg);
    if (!adventure) {
        return;
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (adventure->result == 0 && adventure->kind == 1 && local != nullptr) {
        local->gMoney = static_cast<int32_t>(static_cast<uint32_t>(local->gMoney) +
                                             static_cast<uint32_t>(adventure->gold));
    }
    const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
    if (notice.box != nullptr) {
        AskUnasked<CStateMyCohabitHouse>(m_socialAlive, CUnaskedDialogs::Kind::PetOuting, 1,
                                         Gbk(notice.box), nullptr,
                                         [](CStateMyCohabitHouse&, int32_t) {});
    }
    if (notice.result) {
        ShowUnasked(CUnaskedDialogs::Kind::PetOuting,
                    [alive  = std::weak_ptr<CStateMyCohabitHouse* const>(m_socialAlive),
                     result = *notice.result]() -> std::weak_ptr<CDialogBase*> {
                        const auto house = alive.lock();
                        return house != nullptr ? (*house)->OpenPetLoot(result)
                                                : std::weak_ptr<CDialogBase*>();
                    });
    }
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
}

// The loot waits for the house's own dialogs to close (the frame's check) as well as in line.
std::weak_ptr<CDialogBase*> CStateMyCohabitHouse::OpenPetLoot(const PetAdventureResult& result) {
    m_riskResult[0] = result.count;
    std::copy(result.items.begin(), result.items.end(), m_riskResult.begin() + 1);
    if (AnyOpen({HouseDialog::Cabinet, HouseDialog::MusicPlayer, HouseDialog::PetInfo,
                 HouseDialog::RiskResult, HouseDialog::MailBox, HouseDialog::Tv, HouseDialog::Item,
                 HouseDialog::ExchangeAward, HouseDialog::PlayerInfo, HouseDialog::Mail,
                 HouseDialog::BabyInfo, HouseDialog::Refine, HouseDialog::Treasure,
                 HouseDialog::RightsGame, HouseDialog::LoveTree, HouseDialog::Rainbow})) {
        m_riskResultPending = 1;
        return {};
    }
    m_riskResultPending = 0;
    OpenDialog(HouseDialog::RiskResult, std::make_unique<CRiskResultDlg>(result.count, result.items));
    const CDialogBase* const shown = GetDialog(HouseDialog::RiskResult);
    return shown != nullptr ? shown->GetLife() : std::weak_ptr<CDialogBase*>();
}

// --- the pet's values, level and commands --------------------------------------------------------

void CStateMyCohabitHouse::OnOwnPetValues(CMsg& msg) {
    OnOwnPetStatusAck(msg, GetResident(OwnSeat()));
}

void CStateMyCohabitHouse::OnPetValuesBC(CMsg& msg) {
    uint8_t  seat  = 0;
    uint16_t first = 0, second = 0;
    MsgReadByte(msg, seat);
    msg.ReadData(&first, 2);
    msg.ReadData(&second, 2);
    if (!PetsWhole(msg, "a resident's pet values") || HouseResidentRecord(seat) == nullptr) {
        return;
    }
    if (CRoomAvatar* const figure = GetResident(seat)) {
        figure->ShowPetMood(first, second);
    }
}

void CStateMyCohabitHouse::OnPetStateAck(CMsg& msg) {
    const std::optional<PetLevel> level = ReadPetLevel(msg);
    CPlayerInfo* const            local = LocalPlayerRecord();
    if (!level || local == nullptr) {
        return;
    }
    const CAvatarInfo* const pet = ApplyPetLevel(*level, *local);
    if (pet != nullptr && pet == local->GetCarriedPet()) {
        SetCurrentPack("Datas\\PetAvatar.bin");
        local->UpdateLevel80();
        ResetCurrentPack();
    }
}

// The resident's pet that is out: a new record takes the first pet slot of the seat's player.
void CStateMyCohabitHouse::OnResidentPetBC(CMsg& msg) {
    uint8_t seat  = 0;
    int32_t petId = NO_COMPANION;
    MsgReadByte(msg, seat);
    msg.ReadData(&petId, 4);
    auto pet = std::make_unique<CAvatarInfo>();
    if (!msg.IsBad() && petId != NO_COMPANION) {
        pet->petId = petId;
        std::string name, title;
        msg >> name;
        msg.ReadData(&pet->kind, 4);
        msg >> title;
        MsgReadByte(msg, pet->state);
        MsgReadByte(msg, pet->level);
        msg.ReadData(&pet->experience, 4);
        msg.ReadData(&pet->hunger, 2);
        msg.ReadData(&pet->mood, 2);
        msg.ReadData(&pet->vigour, 2);
        MsgReadByte(msg, pet->stage);
        ReadPetWornItems(msg, *pet);
        SetText(pet->name, name);
        SetText(pet->expiryText, title);
    }
    if (!PetsWhole(msg, "a resident's pet")) {
        return;
    }
    CPlayerInfo* const record = HouseResidentRecord(seat);
    if (record == nullptr || GetResident(seat) == nullptr) {
        return;
    }
    if (petId == NO_COMPANION) {
        record->ClearCarriedPet();
        RefreshResidentPet(seat, 0);
        return;
    }
    const uint8_t out = pet->state;
    record->SetPet(0, std::move(pet));
    record->SetCarriedPet(0);
    RefreshResidentPet(seat, out == 1 ? 1 : 0);
}

void CStateMyCohabitHouse::OnOwnPetCommandAck(CMsg& msg) {
    int32_t result  = 0;
    uint8_t command = 0;
    msg.ReadData(&result, 4);
    if (result == 0) {
        MsgReadByte(msg, command);  // what may follow is the other screens'
    }
    if (!PetsWhole(msg, "the own pet's command") || result != 0) {
        return;
    }
    const CPlayerInfo* const local  = HouseResidentRecord(OwnSeat());
    CRoomAvatar* const       figure = GetResident(OwnSeat());
    const CAvatarInfo* const pet    = local != nullptr ? local->GetCarriedPet() : nullptr;
    if (figure == nullptr || pet == nullptr) {
        return;
    }
    if (const char* const word = PetCommandWord(pet->kind, command)) {
        figure->OnPetCommandWord(Gbk(word));
    }
}

void CStateMyCohabitHouse::OnPetCommandBC(CMsg& msg) {
    std::string name;
    int32_t     unused  = 0;
    uint8_t     command = 0;
    msg >> name;
    msg.ReadData(&unused, 4);
    MsgReadByte(msg, command);
    if (!PetsWhole(msg, "a resident's pet command")) {
        return;
    }
    for (int32_t seat = 0; seat < RESIDENTS; ++seat) {
        const CPlayerInfo* const record = HouseResidentRecord(seat);
        CRoomAvatar* const       figure = GetResident(seat);
        if (record == nullptr || figure == nullptr || TextOf(record->nickname) != name) {
            continue;
        }
        const CAvatarInfo* const pet  = record->GetCarriedPet();
        const char* const word = pet != nullptr ? PetCommandWord(pet->kind, command) : nullptr;
        if (word != nullptr) {
            figure->OnPetCommandWord(Gbk(word));
        }
        return;
    }
}

// --- poses and emotes ----------------------------------------------------------------------------

void CStateMyCohabitHouse::OnOwnPoseAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t pose   = 0;
    msg.ReadData(&result, 4);
    if (result == 0) {
        MsgReadByte(msg, pose);
    }
    if (!PetsWhole(msg, "the own pose") || result != 0) {
        return;
    }
    const CPlayerInfo* const record = HouseResidentRecord(OwnSeat());
    CRoomAvatar* const       figure = GetResident(OwnSeat());
    if (record != nullptr && figure != nullptr) {
        figure->PlayPose(pose, record->gender);
        figure->SetLastInteractionTime(Now());
    }
}

void CStateMyCohabitHouse::OnPoseBC(CMsg& msg) {
    uint8_t seat = 0, pose = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, pose);
    const CPlayerInfo* const record = HouseResidentRecord(seat);
    CRoomAvatar* const       figure = GetResident(seat);
    if (PetsWhole(msg, "a resident's pose") && record != nullptr && figure != nullptr) {
        figure->PlayPose(pose, record->gender);
    }
}

void CStateMyCohabitHouse::OnOwnEmoteAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t emote  = 0;
    msg.ReadData(&result, 4);
    if (result == 0) {
        MsgReadByte(msg, emote);  // what may follow is the rooms'
    }
    if (!PetsWhole(msg, "the own emote") || result != 0) {
        return;
    }
    const CPlayerInfo* const record = HouseResidentRecord(OwnSeat());
    CRoomAvatar* const       figure = GetResident(OwnSeat());
    if (record != nullptr && figure != nullptr) {
        figure->PlayEmote(EmoteOf(emote), record->gender);
        figure->SetLastInteractionTime(Now());
    }
}

void CStateMyCohabitHouse::OnEmoteBC(CMsg& msg) {
    uint8_t seat = 0, emote = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, emote);
    const CPlayerInfo* const record = HouseResidentRecord(seat);
    CRoomAvatar* const       figure = GetResident(seat);
    if (PetsWhole(msg, "a resident's emote") && record != nullptr && figure != nullptr) {
        figure->PlayEmote(EmoteOf(emote), record->gender);
    }
}

// --- the baby and the fairy ----------------------------------------------------------------------

void CStateMyCohabitHouse::OnOwnBabyValues(CMsg& msg) {
    uint16_t value   = 0;
    uint8_t  percent = 0, extra = 0, tired = 0;
    msg.ReadData(&value, 2);
    MsgReadByte(msg, percent);
    MsgReadByte(msg, extra);
    MsgReadByte(msg, tired);
    CPlayerInfo* const local = LocalPlayerRecord();
    if (!PetsWhole(msg, "the own baby's values") || local == nullptr ||
        local->GetBaby() == nullptr) {
        return;
    }
    if (tired != 0) {
        hall::Box(1, "您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");
    }
    CAvatarLook& baby = *local->GetBaby();
    baby.value3       = static_cast<int16_t>(value);
    baby.value4       = percent;
    baby.value5       = extra;
    if (CRoomAvatar* const own = GetResident(OwnSeat())) {
        own->babyValueA      = std::min(percent, BABY_PERCENT_CAP);
        own->babyValueB      = extra;
        own->babyExprRequest = 1;
    }
}

void CStateMyCohabitHouse::OnBabyValuesBC(CMsg& msg) {
    uint8_t seat = 0, percent = 0, extra = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, percent);
    MsgReadByte(msg, extra);
    const CPlayerInfo* const record = HouseResidentRecord(seat);
    CRoomAvatar* const       figure = GetResident(seat);
    if (!PetsWhole(msg, "a resident's baby values") || record == nullptr || figure == nullptr ||
        record->GetBaby() == nullptr) {
        return;
    }
    figure->babyValueA      = std::min(percent, BABY_PERCENT_CAP);
    figure->babyValueB      = extra;
    figure->babyExprRequest = 1;
}

void CStateMyCohabitHouse::OnResidentBabyBC(CMsg& msg) {
    uint8_t seat   = 0;
    int32_t babyId = NO_COMPANION;
    MsgReadByte(msg, seat);
    msg.ReadData(&babyId, 4);
    auto baby = std::make_unique<CAvatarLook>();
    if (!msg.IsBad() && babyId != NO_COMPANION) {
        baby->babyId = babyId;
        std::string name;
        msg >> name;
        msg.ReadData(&baby->kind, 4);
        MsgReadByte(msg, baby->value2);
        msg.ReadData(&baby->value3, 2);
        MsgReadByte(msg, baby->value4);
        MsgReadByte(msg, baby->value5);
        SetText(baby->name, name);
    }
    if (!PetsWhole(msg, "a resident's baby")) {
        return;
    }
    CPlayerInfo* const record = HouseResidentRecord(seat);
    CRoomAvatar* const figure = GetResident(seat);
    if (record == nullptr || figure == nullptr) {
        return;
    }
    figure->DestroyBaby();
    figure->ResetBabyExpression();
    if (babyId == NO_COMPANION) {
        return;
    }
    record->babyId = babyId;
    record->SetBaby(std::move(baby));
    figure->SetBaby(record->GetBaby());
    figure->CreateBaby();  // beside the figure, in the scene the figure is in
    if (figure->GetModel() != nullptr && g_pMotionLib != nullptr) {
        figure->GetModel()->PlayMotion(g_pMotionLib->GetRandomMotion(0, record->gender != 0), 1, 0,
                                       0, 0, -1, -1);
    }
}

// The angels (12, 13) fly in the scene as models; the other fairies are effects only.
void CStateMyCohabitHouse::OnFairyBC(CMsg& msg) {
    uint8_t seat = 0, kind = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, kind);
    CPlayerInfo* const record = HouseResidentRecord(seat);
    CRoomAvatar* const figure = GetResident(seat);
    if (!PetsWhole(msg, "a resident's fairy") || record == nullptr || figure == nullptr) {
        return;
    }
    record->constellationMark = kind;
    figure->CreateFairy();
    CAvatarModel* const fairy = figure->GetFairyModel();
    if (fairy == nullptr || g_pSceneMgr == nullptr) {
        return;
    }
    CSceneNode* const root = g_pSceneMgr->GetRoot();
    if (kind == FAIRY_ANGEL_FIRST || kind == FAIRY_ANGEL_SECOND) {
        if (fairy->GetParent() == nullptr) {
            root->AddChild(fairy);
        }
    } else if (fairy->GetParent() != nullptr) {
        fairy->GetParent()->RemoveChild(fairy);
    }
}
