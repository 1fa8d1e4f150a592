// A house room's garden: a click on a pot asks the server for the garden, whose answer decides
// between planting, tending, harvesting and watering; the answers to those, co-cultivation with
// the other resident, and the pots' changes. The pot records are the house record's (pots 1-6 on
// the wire, 0-5 in the record); a pot number or plant type is checked before it indexes a table.

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "2DControl/CtlEventSink.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/garden/GardenRequests.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/OtherCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/minigame/WormGameDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/house/PlantTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/HouseGarden.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "world/StageScene.h"

namespace {

constexpr uint32_t GARDEN_WATER_LINE_COLOUR = 0xffffff00;
// Both confirm handlers compare the box's answer with this value; any other answer ends them
// before anything is sent.
constexpr int32_t  GARDEN_ANSWER_YES        = 3;
// Harvested alone, this type ends in a plain text box and opens no plant dialog. Its row in the
// reward table holds 0.
constexpr uint8_t  GARDEN_NEWBIE_PEACH      = 9;
// OnPlantCareAck takes this from the local gold when care action 3 succeeds; the answer itself is
// not used for the price.
constexpr int32_t  GARDEN_CARE_GOLD         = 500;

// Gives an empty name when there is no local player record, so requests built with it are still
// sent, with an empty name field.
std::string GardenOwnName() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

// The record of a pot numbered 1-6; null for any other number or without a house record.
HousePot* GardenPot(int32_t pot) {
    // The range test comes before the subtraction, so pot 0 cannot wrap to a huge index. Pot 1
    // reads record 0 and pot 6 reads record 5. A non-null result also proves that the house record
    // exists, which callers rely on when they dereference it afterwards.
    return g_pHouseRoomData != nullptr && pot >= 1 && pot <= static_cast<int32_t>(HOUSE_POTS)
               ? g_pHouseRoomData->GetPot(static_cast<size_t>(pot - 1))
               : nullptr;
}

// A refusal's text by result code, in an OK box; codes without a text show nothing. A refusal
// with a text first closes the dialogs that asked (`closeAsking`).
template <class Close>
void ShowGardenRefusal(int32_t code, std::span<const CodeText> table, Close closeAsking) {
    // The asking dialogs close only when the code has a text. A code missing from the table
    // therefore leaves them open and shows no box, so a new refusal code needs a table row to have
    // any effect on screen.
    if (const char* const text = TextForCode(table, code)) {
        closeAsking();
        hall::Box(2, text);
    }
}
void ShowGardenRefusal(int32_t code, std::span<const CodeText> table) {
    ShowGardenRefusal(code, table, [] {});
}

// A question box whose answer goes to the room.
void GardenAsk(int32_t kind, const char* utf8, CStateRoom* room,
               void (CStateRoom::*answer)(int32_t)) {
    // The box has to be opened first, because the answer delegate is attached to the message box
    // the UI holds after this call. Without a UI or a box nothing is attached, and the question
    // gets no answer.
    hall::Box(kind, utf8);
    if (CDialogBase::UI() != nullptr && CDialogBase::UI()->GetMessageBox() != nullptr) {
        CDialogBase::UI()->GetMessageBox()->m_onAnswer.Add(NewDelegate(room, answer));
    }
}

// Each table belongs to one kind of answer, and the same code means different things in different
// tables: -2 is a lack of G币 for care but an unripe plant for a harvest. Pass the table that
// matches the message being handled.
constexpr CodeText LIST_REFUSALS[] = {{-1, "植物信息错误"}, {-2, "准备状态不可操作植物"}};
constexpr CodeText PLANT_REFUSALS[] = {
    {-1, "申请的植物类型不对"},
    {-2, "植物的位置不正确,或该花盆已有花，请刷新"},
    {-3, "社交值或钱不够"},
    {-4, "玩家不是小屋主人"},
    {-5, "数据库错误"},
    {-6, "不可在等待状态下操作植物"},
    {-7, "没有接种植引导任务，不能种植新手桃树"},
};
constexpr CodeText CARE_REFUSALS[] = {
    {-1, "今天已完成该培育，别忘了明天再来哦~"},
    {-2, "所需G币不够"},
    {-3, "培育信息错误"},
    {-4, "当天已为该植物浇过水"},
    {-5, "数据库操作失败"},
    {-6, "植物已成熟"},
    {-7, "待状态下不可以操作植物"},
    {-8, "今天水已足够，无须浇水"},
    {-9, "请携带伙伴之后，再一起培养~"},
    {-10, "伙伴的饱食度、心情值或者行动力不足！"},
};
constexpr CodeText CO_START_REFUSALS[] = {
    {-1, "培育信息错误"},
    {-2, "您今天已经培育过这颗植物了"},
    {-3, "对方不在爱的小屋或小屋等待房间"},
    {-4, "对方不同意双人培育"},
    {-5, "您或您的同屋伙伴G币不够"},
    {-6, "您的伙伴已取消双人培育邀请"},
};
constexpr CodeText CO_RESULT_REFUSALS[] = {{-1, "植物信息错误"}, {-2, "培育失败"}};
constexpr CodeText HARVEST_REFUSALS[] = {{-1, "植物信息错误，或该植物已被收获，请刷新"},
                                         {-2, "未成熟"}};
constexpr CodeText REMOVE_REFUSALS[] = {{-1, "植物不存在，可能已收获或删除"},
                                        {-2, "植物已成熟，不可删除"}};

// The price level's percentage; other levels pass as they are.
int32_t GardenPricePercent(uint8_t level) {
    // Level 2 gives 80 percent, while 4 is past the table and comes back as 4. The size test keeps
    // the level from reading beyond the four entries.
    constexpr int32_t PERCENT[] = {100, 90, 80, 70};
    return level < std::size(PERCENT) ? PERCENT[level] : level;
}

// The item a harvest of a plant type gives; none for a type without a row (and 0 for the
// newbie peach, whose reward is experience).
std::optional<int32_t> GardenRewardCode(uint8_t type) {
    constexpr int32_t CODES[] = {0,      12839,  12837, 101000, 101001, 100140, 15320,
                                 101003, 101002, 0,     101115, 101202, 101203};
    // Types 17 and 18 share the table's last two rows: 17 - 6 = 11 gives 101202 and 18 - 6 = 12
    // gives 101203, the same items as types 11 and 12. Type 19 would be row 13, past the thirteen
    // entries, and so has no reward.
    const int32_t     row     = type > 16 ? type - 6 : type;
    if (type == 0 || (type > 12 && type < 17) || row >= static_cast<int32_t>(std::size(CODES))) {
        return std::nullopt;
    }
    return CODES[row];
}

// The fruit a co-harvest of a plant type gives; 0 for the types without one.
int32_t GardenFruitNumber(uint8_t type) {
    // These numbers are not item codes. OnHarvestAck hands them to the plant dialog in place of a
    // reward code when the harvest was shared.
    switch (type) {
        case 3:
            return 1;
        case 8:
            return 2;
        case 11:
            return 3;
        case 12:
            return 4;
        default:
            return 0;
    }
}

void CloseGardenBox() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

// The house scene's pots: 3, 4 or 6 of its first objects.
int32_t GardenPotCount(uint8_t scene) {
    // The count is the upper limit for a picked object's index: in scene 39 objects 0 to 2 are
    // pots and object 3 is not. Scene 0, which GardenScene gives outside a house room, has no
    // pots, so no click there reaches the garden.
    switch (scene) {
        case 39:
            return 3;
        case 40:
            return 4;
        case 41:
            return 6;
        default:
            return 0;
    }
}

// The house record's pot levels after a pot item: 0 -> 1, 101053 -> 2, 101054 -> 3.
std::optional<int32_t> GardenPotLevelOf(int32_t item) {
    // Levels count from 1 here, but the records store them from 0; OnPotLevel does the
    // subtraction. An unknown item gives no level at all, so it cannot be mistaken for the plain
    // pot.
    switch (item) {
        case 0:
            return 1;
        case 101053:
            return 2;
        case 101054:
            return 3;
        default:
            return std::nullopt;
    }
}

}  // namespace

// --- the room's side
// ------------------------------------------------------------------------------

uint8_t CStateRoom::GardenScene() const {
    // Zero stands for "no house scene" and makes GardenPotCount answer 0.
    if (g_pRoomData == nullptr || g_pRoomData->m_houseRoom == 0) {
        return 0;
    }
    return RoomWalkScene(g_pRoomData->m_roomSetKind, g_pRoomData->m_houseRoom,
                         g_pRoomData->m_houseRoomSet);
}

void CStateRoom::PrepareHouseScene() {
    // The stage works from its own copy of the house data. Handlers that change the house record
    // call FillStageHouseData again afterwards, before they ask the stage to build or animate a
    // pot.
    if (g_pHouseRoomData != nullptr) {
        FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
    }
    // The pointer's click on the house scene picks its objects.
    if (Ctl2D::CCtlEventSink* const keys = hall::Find("shortcut")) {
        keys->m_onLButtonDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t x, int32_t y) { OnHouseObjectClick(x, y); }));
    }
}

// The slot's enum value is the index into the dialog array, and an empty slot gives null. The
// array keeps ownership, so the pointer is good only until the slot is set again or its closed
// dialog is freed.
CDialogBase* CStateRoom::GetGardenDialog(GardenSlot slot) const {
    return m_gardenDialogs[static_cast<size_t>(slot)].get();
}

// A null dialog simply closes and frees whatever the slot holds. The new dialog is the caller's
// argument and is already constructed when the old one is freed here; a caller that needs the old
// one gone before construction must clear the slot in a separate call first.
void CStateRoom::SetGardenDialog(GardenSlot slot, std::unique_ptr<CDialogBase> dialog) {
    std::unique_ptr<CDialogBase>& held = m_gardenDialogs[static_cast<size_t>(slot)];
    held.reset();  // the old one leaves the UI manager's stack before the new one joins
    held = std::move(dialog);
}

// Each frame the garden's dialogs run, and one that has closed is freed; one opened by another's
// run starts on the next frame.
void CStateRoom::RunGardenDialogs() {
    for (const GardenSlot slot :
         {GardenSlot::GetPlant, GardenSlot::Worm, GardenSlot::FlowerPot, GardenSlot::Plant,
          GardenSlot::Care, GardenSlot::Reward, GardenSlot::OtherHarvest, GardenSlot::OwnHarvest}) {
        std::unique_ptr<CDialogBase>& held   = m_gardenDialogs[static_cast<size_t>(slot)];
        CDialogBase* const            dialog = held.get();
        if (dialog == nullptr) {
            continue;
        }
        // Run may lead to this very slot being cleared or refilled, which frees the dialog behind
        // the local pointer. That is why the slot is compared with the pointer before IsClosed is
        // called: on a mismatch the pointer is not touched again, and a replacement is left alone.
        dialog->Run();
        if (held.get() == dialog && dialog->IsClosed()) {
            held.reset();
        }
    }
}

// The garden's conversation starts here. The click only remembers the pot and asks for the list;
// OnPlantListAck then picks the dialog or question, and the confirm handlers send the actual
// request. All of them read m_selectedPot, so it has to be set before the request goes out. Object
// 0 becomes pot 1.
void CStateRoom::OnPotPicked(int32_t objectIndex) {
    if (objectIndex < 0 || objectIndex >= GardenPotCount(GardenScene())) {
        return;  // furniture, or not a house scene
    }
    m_selectedPot = objectIndex + 1;
    CMsg          ask(MSG_GARDEN_REQUEST);
    const int32_t place = g_pGrowSysData != nullptr ? g_pGrowSysData->m_inHouse : 0;
    MsgWriteByte(ask, static_cast<uint8_t>(place & 0xFF));
    GardenSend(ask, 0);
}

// Returns true for every id listed here, even when the handler drops the message as malformed or
// refused. False means only that the id is not a garden one. A new garden message needs a case
// here to be handled.
bool CStateRoom::OnGardenMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_GARDEN:
            OnPlantListAck(msg);
            break;
        case MSG_GARDEN_PLANTED:
            OnPlantAck(msg);
            break;
        case MSG_GARDEN_CARED:
            OnPlantCareAck(msg);
            break;
        case MSG_GARDEN_CO_INVITED:
            OnCoCultivateInviteAck(msg);
            break;
        case MSG_GARDEN_CO_INVITE:
            OnCoCultivateInvite(msg);
            break;
        case MSG_GARDEN_CO_START:
            OnCoCultivateStart(msg);
            break;
        case MSG_GARDEN_CO_RESULT:
            OnCoCultivateResult(msg);
            break;
        case MSG_GARDEN_HARVESTED:
            OnHarvestAck(msg);
            break;
        case MSG_GARDEN_POT_CHANGED:
            OnPlantStatus(msg);
            break;
        case MSG_GARDEN_PLANT_REMOVED:
            OnPlantRemoveAck(msg);
            break;
        case MSG_GARDEN_WATERED:
            OnPlantWatered(msg);
            break;
        case MSG_GARDEN_REWARD:
            OnPlantRewardAck(msg);
            break;
        case MSG_GARDEN_POT_LEVEL:
            OnPotLevel(msg);
            break;
        case MSG_GARDEN_PLANT_STAGES:
            OnPlantStages(msg);
            break;
        default:
            return false;
    }
    return true;
}

// --- the garden list and the choice it leads to
// ---------------------------------------------------

void CStateRoom::OnPlantListAck(CMsg& msg) {
    // The house record has taken the pots; the room reads the garden's bytes.
    const std::optional<GardenList> list = ReadGardenList(msg);
    // An unreadable list changes nothing. A refused one stops before the pot level and the stage
    // data are touched.
    if (!list) {
        return;
    }
    if (list->result != 0) {
        ShowGardenRefusal(list->result, LIST_REFUSALS);
        return;
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_potLevel = list->potLevel;
    }
    if (g_pHouseRoomData != nullptr) {
        FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
    }
    // The records are refreshed above even when no pot is selected; only the choice of dialog
    // depends on the selection.
    const HousePot* const pot = GardenPot(m_selectedPot);
    if (pot == nullptr) {
        return;
    }
    // In mode 1 the pot's content decides: kind 0 opens planting, a plant below stage 3 opens
    // care, and stage 3 asks about harvesting. Kind is tested first, so an empty pot goes to
    // planting whatever its stage says. A missing local record passes 0 for each kind of money.
    if (list->mode == 1) {
        if (pot->kind == 0) {
            const CPlayerInfo* const local = LocalPlayerRecord();
            SetGardenDialog(
                GardenSlot::Plant,
                std::make_unique<CPlantDlg>(
                    m_selectedPot, local != nullptr ? local->mMoney : 0,
                    local != nullptr ? local->gMoney : 0, local != nullptr ? local->socialValue : 0,
                    GardenPricePercent(list->priceLevel), list->dialogByte));
        } else if (pot->stage != 3) {
            SetGardenDialog(GardenSlot::Care, std::make_unique<CPlantDoDlg>(m_selectedPot));
        } else {
            GardenAsk(6, "您确定要收获该植物吗？", this, &CStateRoom::OnHarvestConfirm);
        }
        return;
    }
    // In the other modes watering is the only thing offered. A ripe plant gets a notice instead,
    // and an empty pot gets no reaction.
    if (pot->stage == 3) {
        hall::Box(2, "你所选的植物已经成熟");
    } else if (pot->kind != 0) {
        GardenAsk(6, "你确定为所选植物浇水吗？", this, &CStateRoom::OnWaterConfirm);
    }
}

// The pot is looked up again because the box stays open across frames, and the house record may be
// gone by the time the player answers.
void CStateRoom::OnWaterConfirm(int32_t button) {
    if (button != GARDEN_ANSWER_YES || GardenPot(m_selectedPot) == nullptr) {
        return;
    }
    // The order of the writes is the message's layout, so fields may not be moved or dropped;
    // without a garden record zeros fill their places. The fixed 4 is the watering action, and a
    // successful answer carrying action 4 lands in the last branch of OnPlantCareAck.
    CMsg care(MSG_GARDEN_CARE);
    MsgWriteByte(care, static_cast<uint8_t>(m_selectedPot));
    MsgWriteByte(care, 4);
    const int32_t place = g_pGrowSysData != nullptr ? g_pGrowSysData->m_inHouse : 0;
    MsgWriteByte(care, static_cast<uint8_t>(place & 0xFF));
    MsgWriteByte(care, 0);
    care << GardenOwnName();
    MsgWriteByte(care, g_pGrowSysData != nullptr ? g_pGrowSysData->m_partnerBytes[0] : 0);
    MsgWriteByte(care, g_pGrowSysData != nullptr ? g_pGrowSysData->m_partnerBytes[1] : 0);
    CSecurityPassword::GetInstance().Send(care, 1);  // care may cost money
}

// The plant kind is read from the record when the player answers, not when the question was asked,
// so the request names what the pot holds at that moment.
void CStateRoom::OnHarvestConfirm(int32_t button) {
    const HousePot* const pot = GardenPot(m_selectedPot);
    if (button != GARDEN_ANSWER_YES || pot == nullptr) {
        return;
    }
    const int32_t place = g_pGrowSysData != nullptr ? g_pGrowSysData->m_inHouse : 0;
    GardenSend(HarvestRequest(GardenOwnName(), static_cast<uint8_t>(m_selectedPot), pot->kind,
                              place, true),
               1);
}

// --- planting, care and harvest
// --------------------------------------------------------------------

void CStateRoom::OnPlantAck(CMsg& msg) {
    // The order here is refusal, record, stage data, payment. The seed is paid for only once the
    // house record has accepted the entry, so a refused or unusable answer leaves the player's
    // money as it was. Currency and cost both come from the reply.
    SowReply reply;
    if (!ReadSowReply(msg, reply)) {
        return;
    }
    const int32_t        result = reply.result;
    const HousePotEntry& entry  = reply.entry;
    if (result != 0) {
        ShowGardenRefusal(result, PLANT_REFUSALS);
        return;
    }
    if (g_pHouseRoomData == nullptr || !g_pHouseRoomData->ApplyPotEntry(entry)) {
        return;
    }
    FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    PaySeed(*local, reply.currency, reply.cost);
}

void CStateRoom::OnPlantCareAck(CMsg& msg) {
    // Longer answers carry more after these fields; only this much is ours.
    CareReply reply;
    if (!ReadCareReply(msg, reply)) {
        return;
    }
    // The names bind to CareReply's members by position. Reordering that struct would swap values
    // here without a compile error wherever the types convert. The same holds for the other
    // replies unpacked this way.
    const auto [result, pot, action, own, c, a, b] = reply;
    if (result != 0) {
        ShowGardenRefusal(result, CARE_REFUSALS,
                          [this] { SetGardenDialog(GardenSlot::Care, nullptr); });
        return;
    }
    // An unknown action returns before the care dialog is closed, so the player can still choose
    // again.
    if (action < 1 || action > 4) {
        return;
    }
    SetGardenDialog(GardenSlot::Care, nullptr);
    // For a pot number outside the record the index falls back to 0, which is also the first pot's
    // index. The stage calls below therefore test `known` as well, or a bad number would stop and
    // stamp the first pot's plant.
    const bool    known    = GardenPot(pot) != nullptr;
    const uint8_t potIndex = known ? static_cast<uint8_t>(pot - 1) : uint8_t{0};
    switch (action) {
        case 1:
            // Actions 1 and 2 only open a game; no timer is stamped until OnCoCultivateResult
            // reports the outcome. The closing 0 marks solo play, where OnCoCultivateStart passes
            // 1.
            SetGardenDialog(GardenSlot::Worm, std::make_unique<CWormGameDlg>(pot, 0));
            break;
        case 2:
            SetGardenDialog(GardenSlot::FlowerPot, std::make_unique<CPlantGameDlg>(pot, 0));
            break;
        case 3:
            SetGardenDialog(GardenSlot::OwnHarvest,
                            std::make_unique<CMyCheckoutDlg>(a, 0, potIndex, b, c));
            // Only this action changes the local gold here. The deduction is made even when the
            // pot number is unknown or there is no stage.
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->gMoney = AddMoney(local->gMoney, -int64_t{GARDEN_CARE_GOLD});
            }
            if (m_stage != nullptr && known) {
                m_stage->StampPlantTimer(3, potIndex);
                m_stage->StopPlantMotion(potIndex);
            }
            break;
        // The range check above leaves only action 4 for this branch. With `own` equal to 1 the
        // full result dialog opens; otherwise the other dialog opens and receives only `a`.
        default:
            if (own == 1) {
                SetGardenDialog(GardenSlot::OwnHarvest,
                                std::make_unique<CMyCheckoutDlg>(a, 0, potIndex, b, c));
            } else {
                SetGardenDialog(GardenSlot::OtherHarvest, std::make_unique<COtherCheckoutDlg>(a));
            }
            if (m_stage != nullptr && known) {
                m_stage->StopPlantMotion(potIndex);
                m_stage->StampPlantTimer(4, potIndex);
            }
            break;
    }
}

void CStateRoom::OnHarvestAck(CMsg& msg) {
    HarvestReply reply;
    if (!ReadHarvestReply(msg, reply)) {
        return;
    }
    const auto [result, pot, type, co] = reply;
    if (result != 0) {
        ShowGardenRefusal(result, HARVEST_REFUSALS,
                          [this] { SetGardenDialog(GardenSlot::Care, nullptr); });
        return;
    }
    // The finishing motion plays for the newbie peach too, since it comes before that type's early
    // return.
    if (m_stage != nullptr && GardenPot(pot) != nullptr) {
        m_stage->PlayPlantFinishMotion(static_cast<uint8_t>(pot - 1));
    }
    SetGardenDialog(GardenSlot::Care, nullptr);
    // A solo newbie peach ends here with a text. The experience is only announced; no player
    // record is changed. A shared harvest of the same type goes on and shows fruit number 0.
    if (co == 0 && type == GARDEN_NEWBIE_PEACH) {
        hall::Box(2, "您收获了小桃树，获得了100经验值");
        return;
    }
    // Cleared separately so that the old dialog is gone before the new one is constructed; the
    // later call alone would free it only after building its replacement.
    SetGardenDialog(GardenSlot::GetPlant, nullptr);
    // What the number means depends on `co`, which is why the dialog also receives a 0 or 1 as its
    // last argument. Type 3 gives item code 101000 when harvested alone and fruit number 1 when
    // shared.
    int32_t code = 0;
    if (co == 0) {
        const std::optional<int32_t> reward = GardenRewardCode(type);
        if (!reward) {
            // A type without a reward row is logged, but the dialog still opens, with code 0.
            MRV_LOG_WARNING("harvested plant type %u has no reward item", type);
        }
        code = reward.value_or(0);
    } else {
        code = GardenFruitNumber(type);
    }
    SetGardenDialog(GardenSlot::GetPlant,
                    std::make_unique<CGetPlantDlg>(code, type, co != 0 ? 1 : 0));
}

void CStateRoom::OnPlantRewardAck(CMsg& msg) {
    // Without a readable value the open plant dialog stays. With one, the reward dialog takes its
    // place in a slot of its own.
    if (const std::optional<int32_t> value = ReadGardenReward(msg)) {
        SetGardenDialog(GardenSlot::GetPlant, nullptr);
        SetGardenDialog(GardenSlot::Reward, std::make_unique<CLingquDlg>(*value));
    }
}

// --- co-cultivation
// -------------------------------------------------------------------------------

void CStateRoom::OnCoCultivateInviteAck(CMsg& msg) {
    // The invitation's state lives in m_coCare, which handles both invitation messages. The room
    // takes over again at OnCoCultivateStart.
    m_coCare.OnInviteSentAck(msg);
}


void CStateRoom::OnCoCultivateInvite(CMsg& msg) {
    m_coCare.OnInvite(msg);
}


void CStateRoom::OnCoCultivateStart(CMsg& msg) {
    CoCareStart reply;
    if (!ReadCoCareStart(msg, reply)) {
        return;
    }
    const auto [result, value, game] = reply;
    // This has to come before the refusal, which opens a message box of its own; closing
    // afterwards would take the refusal's text away. It is done for success and refusal alike.
    CloseGardenBox();
    if (result != 0) {
        ShowGardenRefusal(result, CO_START_REFUSALS);
        return;
    }
    // Any other game number opens nothing; by then the open box has already been closed.
    if (game == 1) {
        SetGardenDialog(GardenSlot::Worm, std::make_unique<CWormGameDlg>(value, 1));
    } else if (game == 2) {
        SetGardenDialog(GardenSlot::FlowerPot, std::make_unique<CPlantGameDlg>(value, 1));
    }
}

void CStateRoom::OnCoCultivateResult(CMsg& msg) {
    CoCareResult reply;
    if (!ReadCoCareResult(msg, reply)) {
        return;
    }
    const auto [result, pot, action, doubled, c, a, b] = reply;
    if (result != 0) {
        // Both game dialogs are closed because a refusal is handled before the action is looked
        // at. A code without a text leaves them open.
        ShowGardenRefusal(result, CO_RESULT_REFUSALS, [this] {
            SetGardenDialog(GardenSlot::Worm, nullptr);
            SetGardenDialog(GardenSlot::FlowerPot, nullptr);
        });
        return;
    }
    const bool         known    = GardenPot(pot) != nullptr;
    const uint8_t      potIndex = known ? static_cast<uint8_t>(pot - 1) : uint8_t{0};
    // The stage is made null for an unknown pot as well, so the single null test further down
    // covers both cases and index 0 is not used on the stage by mistake.
    CStageScene* const stage    = known ? m_stage.get() : nullptr;
    if (stage != nullptr) {
        stage->StopPlantMotion(potIndex);
    }
    // Each action takes down what was open for it: the worm game for 1, the flower pot game for 2.
    // Actions 3 and 4 have no game, so when shared they close the message box instead.
    if (action == 1) {
        SetGardenDialog(GardenSlot::Worm, nullptr);
    } else if (action == 2) {
        SetGardenDialog(GardenSlot::FlowerPot, nullptr);
    } else if (doubled == 1 && (action == 3 || action == 4)) {
        CloseGardenBox();
    }
    // The upper limit is 4 for a shared result and 2 otherwise. Action 3 with `doubled` 1 is
    // stamped here; with `doubled` 0 it is not, because OnPlantCareAck stamps the solo actions 3
    // and 4 itself.
    if (stage != nullptr && action >= 1 && action <= (doubled == 1 ? 4 : 2)) {
        stage->StampPlantTimer(action, potIndex);
    }
    SetGardenDialog(GardenSlot::OwnHarvest,
                    std::make_unique<CMyCheckoutDlg>(a, doubled == 1 ? 1 : 0, potIndex, b, c));
}

// --- the pots' changes
// ----------------------------------------------------------------------------

void CStateRoom::OnPlantStatus(CMsg& msg) {
    PotChange change;
    if (!ReadPotChange(msg, change)) {
        return;
    }
    const auto& [entry, previous] = change;
    // GardenPot gives null without a house record too, so past this check g_pHouseRoomData can be
    // dereferenced.
    HousePot* const record = GardenPot(entry.pot);
    if (record == nullptr) {
        MRV_LOG_WARNING("pot change for pot %u outside 1..6; ignored", entry.pot);
        return;
    }
    record->kind  = entry.kind;
    record->stage = entry.stage;
    record->value = entry.value;
    record->SetNeeds(record->needs);  // the record keeps the needs it was told before
    FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
    // Without a stage the record and the stage data are already up to date; only the visible
    // change is skipped.
    if (m_stage == nullptr) {
        return;
    }
    const auto index = static_cast<uint8_t>(entry.pot - 1);
    // Only forward steps are animated. Stage 0 to 1 creates the pot's plant, and 1 to 2 or 0 to 2
    // shows growth from the old stage to the new one. An equal or lower stage changes the record
    // but starts nothing on the stage.
    if (entry.stage == 1 && previous == 0) {
        m_stage->CreatePlantPot(index);
    } else if (entry.stage > 1 && entry.stage > previous) {
        m_stage->ShowPlantGrowth(index, previous, entry.stage);
    }
}

void CStateRoom::OnPlantStages(CMsg& msg) {
    std::vector<PlantStage> stages;
    // The house record is tested once for the whole list, so the warning below is about the pot
    // number and not a missing record. A bad entry is skipped while the others still apply.
    if (!ReadPlantStages(msg, stages) || g_pHouseRoomData == nullptr) {
        return;
    }
    for (const PlantStage& pot : stages) {
        if (HousePot* const record = GardenPot(pot.pot)) {
            record->stage = pot.stage;
        } else {
            MRV_LOG_WARNING("plant stage for pot %u outside 1..6; ignored", pot.pot);
        }
    }
    // Copied once after the loop, when all the stages are in. Unlike OnPlantStatus, this handler
    // starts no growth animation.
    FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
}

void CStateRoom::OnPlantRemoveAck(CMsg& msg) {
    const int32_t result = GardenRead<int32_t>(msg);
    const uint8_t pot    = GardenRead<uint8_t>(msg);
    // The third byte is read only to step past it. GardenWhole is asked after all three reads, and
    // no value is used before it agrees.
    GardenRead<uint8_t>(msg);
    if (!GardenWhole(msg)) {
        return;
    }
    if (result != 0) {
        ShowGardenRefusal(result, REMOVE_REFUSALS);
        return;
    }
    HousePot* const record = GardenPot(pot);
    if (record == nullptr) {
        MRV_LOG_WARNING("removed plant in pot %u outside 1..6; ignored", pot);
        return;
    }
    // The marker is written after Reset so that clearing the record cannot overwrite it, and the
    // stage data is copied after both, so the rebuilt pot follows the emptied record.
    record->Reset();
    record->noNeeds = 255;
    FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
    if (m_stage != nullptr) {
        m_stage->RebuildPlantPot(static_cast<uint8_t>(pot - 1));
    }
}

void CStateRoom::OnPlantWatered(CMsg& msg) {
    std::string nickname;
    msg >> nickname;
    const uint8_t pot = GardenRead<uint8_t>(msg);
    if (!GardenWhole(msg)) {
        return;
    }
    // Only a line of text comes out of this message; the pot's growth is not changed here. For an
    // unknown pot the line still appears, with nothing between the quotation marks.
    const HousePot* const record = GardenPot(pot);
    const std::string     name   = record != nullptr ? RoomPlantName(record->kind) : std::string();
    const std::string     line = GbkTruncate(nickname, ROOM_NAME_CUT) + Gbk("给植物“") + name +
                             Gbk("”浇水，增加了1点成长度");
    // As every room line: wrapped, kept to the list's length and scrolled into view.
    AddStageLine(line, GARDEN_WATER_LINE_COLOUR, false);
}

void CStateRoom::OnPotLevel(CMsg& msg) {
    const int32_t item = GardenRead<int32_t>(msg);
    if (!GardenWhole(msg)) {
        return;
    }
    const std::optional<int32_t> level = GardenPotLevelOf(item);
    if (!level) {
        MRV_LOG_WARNING("pot item %d is not a pot level; the pots stay as they are", item);
        return;
    }
    // The two records count levels from 0, while LoadAllPlants takes them from 1. Item 101053 is
    // level 2: both records store 1 and the stage loads with 2. The stage data is refreshed before
    // the plants are loaded again.
    const auto stored = static_cast<uint8_t>(*level - 1);
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->m_potLevel = stored;
        FillStageHouseData(StageHouseData(), *g_pHouseRoomData, g_pRoomData);
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_potLevel = stored;
    }
    if (m_stage != nullptr) {
        m_stage->LoadAllPlants(*level);
    }
}
