// The shared house's garden: a click on a pot asks for the garden, whose answer opens the seed
// or care dialog or asks to harvest; the answers to planting, care and harvest open the next
// garden dialog; the two residents care together after an invitation; the pots in the scene
// follow their records.
//
// The one rule: a reply is read whole before anything changes, and a pot number is checked
// against the house's pots (1..3, 4 or 6) before it names a record or a pot of the scene.

#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/garden/GardenRequests.h"
#include "dialog/garden/GetPlantDlg.h"
#include "dialog/garden/LingquDlg.h"
#include "dialog/garden/MyCheckoutDlg.h"
#include "dialog/garden/PlantDlg.h"
#include "dialog/garden/PlantDoDlg.h"
#include "dialog/garden/PlantGameDlg.h"
#include "dialog/minigame/WormGameDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/HouseGarden.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "world/StageScene.h"

namespace {

// Applies garden replies to the house's pot records and then picks the dialog, message box or
// scene call that follows. A click stores m_selectedPot, which the list reply and the harvest
// question read back later. The handlers take a record through GardenPot, and those that change
// records call RefreshStagePots before any scene call, because the scene looks at the stage's
// copy. A non-zero result leaves the records as they are and at most shows a text from the refusal
// tables. Pot numbers count from 1 in replies and records, but from 0 in the scene.
constexpr int32_t HOUSE_GARDEN_BOX_NOTICE    = 1;
constexpr int32_t HOUSE_GARDEN_BOX_ACCEPT    = 6;
constexpr int32_t HOUSE_GARDEN_ANSWER_ACCEPT = 3;
constexpr uint8_t HOUSE_GARDEN_MATURE        = 3;
constexpr uint8_t HOUSE_GARDEN_PEACH         = 9;  // the beginner's peach gives experience, no item
constexpr int32_t HOUSE_GARDEN_FERTILISE_G   = 500;
constexpr uint8_t HOUSE_GARDEN_GAME_WORM     = 1;
constexpr uint8_t HOUSE_GARDEN_GAME_POTS     = 2;

// The box is opened first and the text set on it afterwards, converted from the UTF-8 literals by
// Gbk. Without a UI host nothing happens, so handlers may call this unconditionally. The second
// argument becomes 1 for kind 0; the callers here pass kinds 1 and 6, which give 0.
void HouseGardenBox(int32_t kind, const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(kind, kind == 0 ? 1 : 0, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk(utf8));
    }
}

void CloseHouseGardenBox() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

// The handlers test the text found for a code and show no box when there is none. A new refusal
// code therefore needs a row in the table of its reply, or the player sees nothing.
constexpr CodeText HOUSE_LIST_REFUSALS[] = {{-1, "植物信息错误"}, {-2, "准备状态不可操作植物"}};
constexpr CodeText HOUSE_PLANT_REFUSALS[] = {
    {-7, "没有接种植引导任务，不能种植新手桃树"},
    {-6, "不可在等待状态下操作植物"},
    {-5, "数据库错误"},
    {-4, "玩家不是该小屋主人"},
    {-3, "社交值或钱不够"},
    {-2, "植物的位置不正确，或该花盆已有花，请刷新"},
    {-1, "申请的植物类型不对"},
};
constexpr CodeText HOUSE_CARE_REFUSALS[] = {
    {-10, "伙伴的饱食度、心情值或者行动力不足！"},
    {-9, "请携带伙伴之后，再一起培养~"},
    {-8, "今天水已足够，无须浇水"},
    {-7, "等待状态下不可以培育植物"},
    {-6, "植物已成熟"},
    {-5, "数据库操作失败"},
    {-4, "当天已为该植物浇过水"},
    {-3, "培育信息错误"},
    {-2, "所需G币不够"},
    {-1, "今天已完成该培育，别忘了明天再来哦~"},
};
constexpr CodeText HOUSE_CO_START_REFUSALS[] = {
    {-1, "培育信息错误"},
    {-2, "今天已经培育过了"},
    {-3, "对方不在爱的小屋或小屋等待房间"},
    {-4, "对方不同意双人培育"},
    {-5, "施肥培育时您的或您的同屋伙伴G币不够"},
    {-6, "您的伙伴已取消双人培育邀请"},
};
constexpr CodeText HOUSE_CARE_RESULT_REFUSALS[] = {{-1, "植物信息错误"}, {-2, "培育失败"}};
constexpr CodeText HOUSE_HARVEST_REFUSALS[] = {{-1, "植物信息错误,或该植物已收获，请刷新"},
                                               {-2, "未成熟"}};
constexpr CodeText HOUSE_REMOVE_REFUSALS[] = {{-1, "植物不存在，可能已收获或删除"},
                                              {-2, "植物已成熟，不可删除"}};

}  // namespace

// The price percent of a list's price step; another step is taken as full price.
int32_t HouseGardenPricePercent(uint8_t step) {
    // The step is unsigned, so the upper bound is the one check needed: step 2 gives 80, step 4
    // falls outside the table and gives 100.
    constexpr int32_t PERCENT[] = {100, 90, 80, 70};
    return step < std::size(PERCENT) ? PERCENT[step] : 100;
}

// The item a plain harvest of a kind gives: the seed table's products, the flowers' fruits;
// nothing for kinds 13-16 and kinds past the table.
std::optional<int32_t> HouseHarvestItem(uint8_t kind) {
    // Indexed by kind - 1, so the 0 in ninth place only holds the position of the peach, which the
    // condition below keeps out. Removing it would shift the items of kinds 10 to 12.
    constexpr int32_t ITEMS[] = {12839,  12837,  101000, 101001, 100140, 15320,
                                 101003, 101002, 0,      101115, 101202, 101203};
    if (kind >= 1 && kind <= 12 && kind != HOUSE_GARDEN_PEACH) {
        return ITEMS[kind - 1];
    }
    if (kind == 17 || kind == 18) {
        // Kinds 17 and 18 share the entries of kinds 11 and 12: 17 - 6 - 1 = 10 gives 101202, and
        // 18 gives 101203.
        return ITEMS[kind - 6 - 1];
    }
    if (kind >= 19 && kind <= 22) {
        // Four consecutive items computed instead of listed: kind 19 gives 202093 and kind 22
        // gives 202096.
        return 202093 + (kind - 19);
    }
    return std::nullopt;
}

// The grade of a pot item: 0 plain, 101053 1, 101054 2; nothing for another item.
std::optional<uint8_t> HousePotGrade(int32_t item) {
    // Item 0 is a valid answer, the plain grade, which is why an unknown item yields an empty
    // optional and not 0.
    switch (item) {
        case 0:
            return uint8_t{0};
        case 101053:
            return uint8_t{1};
        case 101054:
            return uint8_t{2};
        default:
            return std::nullopt;
    }
}

void CStateMyCohabitHouse::OnPotClicked(int32_t potIndex) {
    if (potIndex < 0 || potIndex >= m_potCount) {
        return;  // furniture, or a pot this house level has not
    }
    // The click counts pots from 0 and the stored number from 1, so index 2 becomes pot 3. It is
    // stored before the request goes out because OnGardenInfoAck uses it to decide which pot the
    // answer is about.
    m_selectedPot = potIndex + 1;
    CMsg ask(MSG_GARDEN_REQUEST);
    MsgWriteByte(ask, GardenInHouseByte());
    SendHouse(ask, 0);
}

// Gate for the pot numbers that replies carry: pot 3 reads record 2, while 0 or a number above
// m_potCount logs a warning and gives null. A non-null result also proves that g_pHouseRoomData
// exists, and OnPlantAck and OnPlantUpdate rely on that when they use it without a check of their
// own.
HousePot* CStateMyCohabitHouse::GardenPot(int32_t pot) {
    if (g_pHouseRoomData == nullptr || pot < 1 || pot > m_potCount) {
        MRV_LOG_WARNING("the shared house has no pot %d (of %u); the reply is left alone", pot,
                        m_potCount);
        return nullptr;
    }
    return g_pHouseRoomData->GetPot(static_cast<size_t>(pot - 1));
}

// The scene reads the pots from the stage's house data.
void CStateMyCohabitHouse::RefreshStagePots() {
    // The stage keeps house data of its own, so a record changed without this call would leave the
    // scene with the earlier state.
    if (g_pHouseRoomData != nullptr) {
        FillStageHouseData(StageHouseData(), *g_pHouseRoomData, nullptr);
    }
}

// --- the garden list and what it opens
// ----------------------------------------------------------

void CStateMyCohabitHouse::OnGardenInfoAck(CMsg& msg) {
    const std::optional<GardenList> list = ReadGardenList(msg);
    if (!list) {
        return;
    }
    if (list->result != 0) {
        if (const char* const text = TextForCode(HOUSE_LIST_REFUSALS, list->result)) {
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    if (g_pHouseRoomData != nullptr) {
        // The records are cleared before the entries are applied, so a pot the list leaves out
        // does not keep the plant it had before.
        g_pHouseRoomData->ResetPots();
        for (const HousePotEntry& entry : list->entries) {
            // A bad pot number drops its own entry only; the remaining entries still apply.
            if (entry.pot < 1 || entry.pot > m_potCount) {
                MRV_LOG_WARNING("the garden list names pot %u of %u; skipped", entry.pot,
                                m_potCount);
                continue;
            }
            g_pHouseRoomData->ApplyPotEntry(entry);
        }
        RefreshStagePots();
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_potLevel = list->potLevel;
    }
    // Looked up after the entries are in, so the choice below rests on the new state: kind 0 is an
    // empty pot and opens planting, a mature stage asks about harvest, anything between opens
    // care.
    const HousePot* const pot = GardenPot(m_selectedPot);
    if (pot == nullptr) {
        return;
    }
    if (pot->kind == 0) {
        const CPlayerInfo* const local = LocalPlayerRecord();
        // Without a local player record the dialog still opens, with both money amounts and the
        // social value at 0.
        OpenDialog(HouseDialog::Plant,
                   std::make_unique<CPlantDlg>(m_selectedPot, local != nullptr ? local->mMoney : 0,
                                               local != nullptr ? local->gMoney : 0,
                                               local != nullptr ? local->socialValue : 0,
                                               HouseGardenPricePercent(list->priceLevel),
                                               list->dialogByte));
    } else if (pot->stage == HOUSE_GARDEN_MATURE) {
        HouseGardenBox(HOUSE_GARDEN_BOX_ACCEPT, "您确定要收获该植物吗？");
        if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
            // The delegate is added to the box that was just opened, hence the order. The harvest
            // request is sent from OnHarvestConfirm, not from here.
            UI()->GetMessageBox()->m_onAnswer.Add(
                NewDelegate(this, &CStateMyCohabitHouse::OnHarvestConfirm));
        }
    } else {
        OpenDialog(HouseDialog::PlantDo, std::make_unique<CPlantDoDlg>(m_selectedPot));
    }
}

// Looks the pot up again instead of keeping it from the question, since other replies may change
// the record while the box is open; the kind sent is the one held at the moment of the answer. Any
// button other than 3 sends nothing.
void CStateMyCohabitHouse::OnHarvestConfirm(int32_t button) {
    const HousePot* const pot = GardenPot(m_selectedPot);
    if (button != HOUSE_GARDEN_ANSWER_ACCEPT || pot == nullptr) {
        return;
    }
    // The short form: the machine harvest's second nickname is not ours.
    SendHouse(HarvestRequest(GardenNickname(), static_cast<uint8_t>(m_selectedPot), pot->kind,
                             GardenInHouseByte(), true),
              1);
}

// --- planting, care and harvest
// -----------------------------------------------------------------

void CStateMyCohabitHouse::OnPlantAck(CMsg& msg) {
    SowReply reply;
    if (!ReadSowReply(msg, reply)) {
        return;
    }
    const int32_t        result = reply.result;
    const HousePotEntry& entry  = reply.entry;
    if (result != 0) {
        if (const char* const text = TextForCode(HOUSE_PLANT_REFUSALS, result)) {
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    // The short circuit matters: ApplyPotEntry is reached only once GardenPot has proved the pot
    // number and the house data. If the entry is not accepted, the seed is not charged either.
    if (GardenPot(entry.pot) == nullptr || !g_pHouseRoomData->ApplyPotEntry(entry)) {
        return;
    }
    RefreshStagePots();
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    // Currency and cost both come from the reply, so nothing is worked out again from the price
    // percent shown in the dialog.
    PaySeed(*local, reply.currency, reply.cost);
}

// Shared by care alone, where together is 0, and care by both residents, where it is 1. Both
// callers check the pot with GardenPot first, so the cast to a byte loses nothing. A game number
// other than 1 or 2 opens nothing.
void CStateMyCohabitHouse::OpenCareGame(uint8_t game, int32_t pot, uint8_t together) {
    if (game == HOUSE_GARDEN_GAME_WORM) {
        OpenDialog(HouseDialog::WormGame,
                   std::make_unique<CWormGameDlg>(static_cast<uint8_t>(pot), together));
    } else if (game == HOUSE_GARDEN_GAME_POTS) {
        OpenDialog(HouseDialog::PlantGame,
                   std::make_unique<CPlantGameDlg>(static_cast<uint8_t>(pot), together));
    }
}

// Accepted care goes one of two ways. Catching insects and cheering up only start a mini game
// here, and OnCareResult shows the checkout later. Fertilising and watering are finished with this
// reply, so the checkout opens at once.
void CStateMyCohabitHouse::OnCareAck(CMsg& msg) {
    CareReply reply;
    if (!ReadCareReply(msg, reply)) {
        return;
    }
    // The names bind by position, not by field name, so reordering the fields of CareReply would
    // silently swap values. Note that c comes before a and b here, while the checkout takes a
    // first and c last.
    const auto [result, pot, action, own, c, a, b] = reply;
    if (result != 0) {
        if (const char* const text = TextForCode(HOUSE_CARE_REFUSALS, result)) {
            OpenDialog(HouseDialog::PlantDo, nullptr);
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    if (GardenPot(pot) == nullptr || action < CARE_CATCH_INSECTS || action > CARE_WATER) {
        return;
    }
    // The checkout and the scene count from 0. GardenPot has already refused pot 0, which would
    // otherwise wrap to 255 in this byte.
    const auto index = static_cast<uint8_t>(pot - 1);
    if (action == CARE_CATCH_INSECTS || action == CARE_CHEER_UP) {
        OpenDialog(HouseDialog::WormGame, nullptr);
        OpenDialog(HouseDialog::PlantGame, nullptr);
        OpenDialog(HouseDialog::PlantDo, nullptr);
        OpenCareGame(action == CARE_CATCH_INSECTS ? HOUSE_GARDEN_GAME_WORM : HOUSE_GARDEN_GAME_POTS,
                     pot, 0);
        return;
    }
    OpenDialog(HouseDialog::PlantDo, nullptr);
    OpenDialog(HouseDialog::MyCheckout, std::make_unique<CMyCheckoutDlg>(a, 0, index, b, c));
    if (action == CARE_FERTILISE) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            // The reply's values are not used for the price: a fixed 500 is passed as a negative
            // 64-bit amount, to keep the local G money in step.
            local->gMoney = AddMoney(local->gMoney, -int64_t{HOUSE_GARDEN_FERTILISE_G});
        }
    }
    if (m_scene != nullptr) {
        m_scene->StopPlantMotion(index);
        m_scene->StampPlantTimer(action, index);
    }
}

// Ends a care action with its checkout. The action decides what is dealt with first: the worm game
// for insects, the pots game for cheering up, and the message box for fertilising and watering,
// which have no mini game.
void CStateMyCohabitHouse::OnCareResult(CMsg& msg) {
    CoCareResult reply;
    if (!ReadCoCareResult(msg, reply)) {
        return;
    }
    const auto [result, pot, action, mode, c, a, b] = reply;
    if (result != 0) {
        if (const char* const text = TextForCode(HOUSE_CARE_RESULT_REFUSALS, result)) {
            OpenDialog(HouseDialog::WormGame, nullptr);
            OpenDialog(HouseDialog::PlantGame, nullptr);
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    if (GardenPot(pot) == nullptr) {
        return;
    }
    const auto index = static_cast<uint8_t>(pot - 1);
    if (m_scene != nullptr) {
        m_scene->StopPlantMotion(index);
    }
    if (action == CARE_CATCH_INSECTS) {
        OpenDialog(HouseDialog::WormGame, nullptr);
    } else if (action == CARE_CHEER_UP) {
        OpenDialog(HouseDialog::PlantGame, nullptr);
    } else if (action == CARE_FERTILISE || action == CARE_WATER) {
        CloseHouseGardenBox();
    }
    if (m_scene != nullptr) {
        m_scene->StampPlantTimer(action, index);
    }
    // The mode is reduced to a flag: 1 stays 1, any other value becomes 0. OnCareAck passes 0 in
    // the same place.
    OpenDialog(HouseDialog::MyCheckout,
               std::make_unique<CMyCheckoutDlg>(a, mode == 1 ? 1 : 0, index, b, c));
}

// Shows what the harvest gave but does not touch the pot's record; clearing a single pot is done
// in OnPlantRemoved.
void CStateMyCohabitHouse::OnHarvestAck(CMsg& msg) {
    HarvestReply reply;
    if (!ReadHarvestReply(msg, reply)) {
        return;
    }
    const auto [result, pot, kind, mode] = reply;
    if (result != 0) {
        if (const char* const text = TextForCode(HOUSE_HARVEST_REFUSALS, result)) {
            OpenDialog(HouseDialog::PlantDo, nullptr);
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    if (GardenPot(pot) == nullptr) {
        return;
    }
    OpenDialog(HouseDialog::PlantDo, nullptr);
    // The peach must leave before the item lookup: HouseHarvestItem gives nothing for kind 9, so
    // going on would log a warning and open the result dialog with code 0.
    if (mode == 0 && kind == HOUSE_GARDEN_PEACH) {
        HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, "您收获了小桃树，获得了100经验值");
        return;
    }
    OpenDialog(HouseDialog::GetPlant, nullptr);
    // The meaning of code depends on the mode. In mode 0 it is an item, so kind 1 gives 12839, or
    // 0 when the kind has none. In other modes kinds 3, 8, 11 and 12 give 1 to 4, and the rest
    // give the pot number, so kind 5 in pot 2 gives 2.
    int32_t code = 0;
    if (mode == 0) {
        const std::optional<int32_t> item = HouseHarvestItem(kind);
        if (!item) {
            MRV_LOG_WARNING("a harvest of plant kind %u gives no item", kind);
        }
        code = item.value_or(0);
    } else {
        switch (kind) {
            case 3:
                code = 1;
                break;
            case 8:
                code = 2;
                break;
            case 11:
                code = 3;
                break;
            case 12:
                code = 4;
                break;
            default:
                code = pot;
                break;
        }
    }
    OpenDialog(HouseDialog::GetPlant,
               std::make_unique<CGetPlantDlg>(code, kind, mode == 0 ? 0 : 1));
}

void CStateMyCohabitHouse::OnGardenRewardAck(CMsg& msg) {
    if (const std::optional<int32_t> value = ReadGardenReward(msg)) {
        OpenDialog(HouseDialog::GetPlant, nullptr);
        OpenDialog(HouseDialog::Lingqu, std::make_unique<CLingquDlg>(*value));
    }
}

// --- co-cultivation
// -----------------------------------------------------------------------------

void CStateMyCohabitHouse::OnCoCultivateInviteSent(CMsg& msg) {
    // Both invitation messages are handed to m_coCare; control returns to this class with
    // OnCoCultivateStart.
    m_coCare.OnInviteSentAck(msg);
}


void CStateMyCohabitHouse::OnCoCultivateInvite(CMsg& msg) {
    m_coCare.OnInvite(msg);
}


void CStateMyCohabitHouse::OnCoCultivateStart(CMsg& msg) {
    CoCareStart reply;
    if (!ReadCoCareStart(msg, reply)) {
        return;
    }
    const auto [result, pot, game] = reply;
    if (result != 0) {
        if (const char* const text = TextForCode(HOUSE_CO_START_REFUSALS, result)) {
            // Closing comes before the notice, because the other order would take down the notice
            // itself. A code without a text leaves the present box open.
            CloseHouseGardenBox();
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    // On success the box is closed before the pot is checked, so it goes away even when the reply
    // names a pot the house lacks and no game opens.
    CloseHouseGardenBox();
    if (GardenPot(pot) != nullptr) {
        OpenCareGame(game, pot, 1);
    }
}

// --- the pots' changes
// --------------------------------------------------------------------------

void CStateMyCohabitHouse::OnPlantUpdate(CMsg& msg) {
    PotChange change;
    if (!ReadPotChange(msg, change) || GardenPot(change.entry.pot) == nullptr) {
        return;
    }
    const auto& [entry, previous] = change;
    g_pHouseRoomData->ApplyPotEntry(entry);
    RefreshStagePots();
    // The earlier stage comes from the reply, not from the record, which has just been
    // overwritten. The scene acts only on growth: 0 to 1 creates the pot, 1 to 3 shows growth
    // between those stages, and 2 to 2 ends here with the records refreshed.
    if (m_scene == nullptr || entry.stage <= previous) {
        return;
    }
    const auto index = static_cast<uint8_t>(entry.pot - 1);
    if (entry.stage == 1) {
        m_scene->CreatePlantPot(index);
    } else {
        m_scene->ShowPlantGrowth(index, previous, entry.stage);
    }
}

void CStateMyCohabitHouse::OnPlantRemoved(CMsg& msg) {
    const int32_t result = GardenRead<int32_t>(msg);
    uint8_t       pot    = 0;
    // The two bytes are read only after a zero result. The second is not used, but it has to be
    // read past before GardenWhole judges the message.
    if (result == 0) {
        pot = GardenRead<uint8_t>(msg);
        GardenRead<uint8_t>(msg);
    }
    if (!GardenWhole(msg)) {
        return;
    }
    if (result != 0) {
        if (const char* const text = TextForCode(HOUSE_REMOVE_REFUSALS, result)) {
            HouseGardenBox(HOUSE_GARDEN_BOX_NOTICE, text);
        }
        return;
    }
    HousePot* const record = GardenPot(pot);
    if (record == nullptr) {
        return;
    }
    record->Reset();  // kind, stage and growth 0, the needs 255
    record->noNeeds = HOUSE_NONE;
    RefreshStagePots();
    // The stage data was refreshed just above, so the rebuild finds the pot already empty.
    if (m_scene != nullptr) {
        m_scene->RebuildPlantPot(static_cast<uint8_t>(pot - 1));
    }
}

void CStateMyCohabitHouse::OnPotGradeChanged(CMsg& msg) {
    const int32_t item = GardenRead<int32_t>(msg);
    if (!GardenWhole(msg)) {
        return;
    }
    // The message carries one item and no pot number, so the grade applies to the whole house. An
    // unknown item stops here, before either stored level changes.
    const std::optional<uint8_t> grade = HousePotGrade(item);
    if (!grade) {
        MRV_LOG_WARNING("pot item %d names no pot grade; the pots stay as they are", item);
        return;
    }
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->m_potLevel = *grade;
        RefreshStagePots();
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_potLevel = *grade;
    }
    if (m_scene != nullptr) {
        // The scene's levels start at 1 and the stored grades at 0: item 101054 is stored as grade
        // 2 and loaded as 3.
        m_scene->LoadAllPlants(*grade + 1);
    }
}

void CStateMyCohabitHouse::OnPlantStages(CMsg& msg) {
    std::vector<PlantStage> stages;
    if (!ReadPlantStages(msg, stages)) {
        return;
    }
    for (const PlantStage& pot : stages) {
        // A pot number outside the house is skipped with GardenPot's warning and the others still
        // apply. Only the stage changes; kind and needs stay.
        if (HousePot* const record = GardenPot(pot.pot)) {
            record->stage = pot.stage;
        }
    }
    // One refresh after the loop copies all the new stages together. Unlike OnPlantUpdate, no
    // growth is shown through the scene.
    RefreshStagePots();
}
