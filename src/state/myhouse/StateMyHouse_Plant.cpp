// The own garden's one plant: the garden pop menu, the pot picked in the scene, the garden
// information that opens the seed or care dialog or asks to harvest, and the replies to sowing,
// care, the mini games, harvest, growth, removal and the reward, each opening the next garden
// dialog and moving the plant in the scene.
//
// The one rule: the own garden has pot 1 only; a reply naming another pot, a kind past the
// harvest table or a machine harvest of a kind without a reward changes nothing.

#include <iterator>
#include <memory>
#include <optional>

#include "2DControl/CtlEventSink.h"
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
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/myhouse/StateMyHouse_local.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "world/StageScene.h"

namespace {

// Carries one plant from click to dialog and from server reply to scene. A press on the pot stores
// the pot and asks for the garden; the answer refills the garden record in g_pGrowSysData, and its
// kind and stage choose sowing, care or the harvest question. Each handler reads its reply to the
// end before it acts, so a short message leaves no half-written state. Handlers that change the
// plant write the record and call FillStagePot, because ShowNewPlant compares the stage copy. The
// harvest reply opens its dialogs but leaves the plant record as it is.
constexpr const char* PLANT_POP_MENU = "My3dHouse\\Plant_PopMenu.xml";
constexpr uint8_t     MATURE         = 3;
constexpr uint8_t     PEACH          = 9;
constexpr int32_t     PLANT_ANSWER_YES = 3;
constexpr int32_t     FERTILISE_G    = 500;

// One row pairs a result code with the text shown for it. The tables are short and searched from
// the top, so their order has no effect as long as no code appears twice.
struct Refusal {
    int32_t     code;
    const char* text;
};
// The table's length comes from the array type, so a table can grow without other changes. A code
// without a row shows nothing: -9 finds no text among the sowing refusals, yet the caller still
// stops there.
template <size_t N>
void ShowRefusal(int32_t code, const Refusal (&table)[N]) {
    for (const Refusal& row : table) {
        if (row.code == code) {
            hall::Box(1, row.text);
            return;
        }
    }
}

constexpr Refusal PLANT_LIST_REFUSALS[] = {{-1, "植物信息错误"}, {-2, "准备状态不可操作植物"}};
constexpr Refusal PLANT_SOW_REFUSALS[] = {
    {-1, "申请的植物类型不对"},
    {-2, "植物的位置不正确，或该花盆已有花，请刷新"},
    {-3, "社交值或钱不够"},
    {-4, "玩家不是该小屋主人"},
    {-5, "数据库错误"},
    {-6, "不可在等待状态下操作植物"},
    {-7, "没有接种植引导任务，不能种植新手桃树"},
    {-8, "你需要该植物的种子"},
};
constexpr Refusal PLANT_CARE_REFUSALS[] = {
    {-1, "今天已完成该培育，别忘了明天再来哦~"},
    {-2, "所需G币不够"},
    {-3, "培育信息错误"},
    {-4, "当天已为该植物浇过水"},
    {-5, "数据库操作失败"},
    {-6, "植物已成熟"},
    {-7, "等待状态下不可以培育植物"},
    {-8, "今天水已足够，无须浇水"},
    {-9, "请携带伙伴之后，再一起培养~"},
    {-10, "伙伴的饱食度、心情值或者行动力不足！"},
    {-11, "已没有浇水器,请去商城购买"},
    {-12, "已没有施肥剂,请去商城购买"},
    {-13, "浇水已满"},
    {-14, "浇水已满"},
};
constexpr Refusal PLANT_HARVEST_REFUSALS[] = {
    {-1, "植物信息错误,或该植物已收获，请刷新"},
    {-2, "未成熟"},
    {-3, "没有收获器,请去商城购买"},
    {-4, "已经被收获"},
    {-5, "玩家信息错误"},
};
constexpr Refusal     PLANT_REMOVE_REFUSALS[] = {{-1, "植物不存在，可能已收获或删除"},
                                                 {-2, "植物已成熟，不可删除"}};
// Indexed by kind - 19 in OnHarvestAck, so the order is fixed: kind 19 takes the first text and
// kind 22 the last. A new row also needs the range test there widened.
constexpr const char* FRUIT_TEXTS[]     = {
        "恭喜你获得一品梅果实,请去背包查看", "恭喜你获得三色堇果实,请去背包查看",
        "恭喜你获得五色菊果实,请去背包查看", "恭喜你获得七色花果实,请去背包查看"};

// Gives null in two cases: a pot other than 1, which is logged, and garden data that is not there,
// which is not. Callers must test the result before writing. The pointer leads into
// g_pGrowSysData, so it is borrowed and must not be kept or freed.
GrowPlantRecord* OwnPlant(uint8_t pot) {
    if (pot != MY_HOUSE_POT) {
        MRV_LOG_WARNING("the own garden has no pot %u; the reply is left alone", pot);
        return nullptr;
    }
    return g_pGrowSysData != nullptr ? &g_pGrowSysData->GetPlant() : nullptr;
}

// Used where the server sends the complete plant. The needs go through SetCareMarks instead of a
// plain assignment; OnPlantGrowth writes its fields itself because it keeps the marks already
// held.
void WriteEntry(GrowPlantRecord& plant, const HousePotEntry& entry) {
    plant.kind   = entry.kind;
    plant.stage  = entry.stage;
    plant.growth = entry.value;
    plant.SetCareMarks(entry.needs);
}

}  // namespace

// The kind is the index into the table. Kinds 0 and 9 have a row holding 0, which still counts as
// a value, so a caller that must treat them apart has to do so before asking. Kinds 19 and up give
// nullopt.
std::optional<int32_t> MyHouseHarvestItem(uint8_t kind) {
    constexpr int32_t ITEMS[] = {0, 12839,  12837,  101000, 101001, 100140, 15320,  101003, 101002,
                                 0, 101115, 101202, 101203, 202093, 202094, 202095, 202096};
    // Tested before the bound, since the table has 17 rows and 17 would already fail it. Kind 17
    // reads row 11 and gives 101202, kind 18 reads row 12 and gives 101203.
    if (kind == 17 || kind == 18) {
        return ITEMS[kind - 6];  // the rows of kinds 11 and 12
    }
    if (kind < std::size(ITEMS)) {
        return ITEMS[kind];
    }
    return std::nullopt;
}

void CStateMyHouse::OpenPlantPopMenu() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    UI()->CreatePopMenu(PLANT_POP_MENU);
    ResetCurrentPack();
    // Looks the control up by name, so it can run only after CreatePopMenu; a name the layout
    // lacks is skipped. The handler copies the action, because bind's parameter is gone by the
    // time a click arrives.
    const auto bind = [this](const char* name, void (CStateMyHouse::*action)()) {
        if (Ctl2D::CCtlEventSink* const item = hall::Find(name)) {
            item->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, action](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                    if (code == Ctl2D::CTL_CODE_CLICK) {
                        if (UI() != nullptr) {
                            UI()->HidePopMenu();
                        }
                        (this->*action)();
                    }
                }));
        }
    };
    bind("plantLog", &CStateMyHouse::OnPlantLogItem);
    bind("plantPlant", &CStateMyHouse::SelectOwnPot);
}

// The pot is stored before the request goes out because the reply is handled later: OnGardenInfo
// hands m_selectedPot to the dialogs and OnHarvestConfirm puts it in the harvest request. A value
// of -1 stands for no pot and sends nothing.
void CStateMyHouse::SelectPot(int32_t pot) {
    if (pot == -1) {
        return;
    }
    m_selectedPot = pot;
    CMsg ask(MSG_GARDEN_REQUEST);
    MsgWriteByte(ask, 1);
    SendMyHouse(ask, 0);
}

// A move marks the pot under the cursor; a press picks the object and opens the plant.
void CStateMyHouse::OnSceneMouse(int32_t x, int32_t y, bool press) {
    if (m_scene == nullptr) {
        return;
    }
    // The camera's current view and projection are put on the device before the pick, so a pick
    // that works from the device's transforms matches what the camera shows at this moment.
    if (g_pRenderSys != nullptr && g_pRenderSys->GetDevice() != nullptr &&
        g_pCameraMgr != nullptr) {
        g_pRenderSys->GetDevice()->SetTransform(TransformType::View, g_pCameraMgr->GetView());
        g_pRenderSys->GetDevice()->SetTransform(TransformType::Projection,
                                                g_pCameraMgr->GetProjection());
    }
    int32_t index = -1;
    // The pick runs for moves as well, with its last argument telling the two apart, and that is
    // why the test for a press comes after the call. A move stops here even when it hit something.
    if (!m_scene->PickHouseObject(x, y, &index, !press) || !press) {
        return;
    }
    // Of the objects a press can hit, index 1 alone leads to the plant; other hits are ignored.
    if (index == 1) {
        SelectPot(MY_HOUSE_POT);
    }
}

// --- the garden information ----------------------------------------------------------------------

void CStateMyHouse::OnGardenInfo(CMsg& msg) {
    const std::optional<GardenList> list = ReadGardenList(msg, true);
    if (!list) {
        return;
    }
    // The entry's own request opens nothing, answered or refused; the click after it does.
    const bool entryReply = m_skipNextPlantDialog == 1;
    // Cleared before the result is looked at, so a refused entry reply uses up the mark too and
    // the next click gets its dialog.
    m_skipNextPlantDialog = 0;
    if (list->result != 0) {
        ShowRefusal(list->result, PLANT_LIST_REFUSALS);
        return;
    }
    std::array<int32_t, 4> seeds{};
    // These 16 bytes are read apart from the list and may be missing. In that case the message
    // turns bad, the seed counts keep their former values and the rest of the reply still applies.
    msg.ReadData(seeds.data(), sizeof seeds);  // after the pot level
    if (g_pGrowSysData == nullptr) {
        return;
    }
    // Taken by value before anything is overwritten. A reference would follow the new data, and
    // ShowNewPlant would find no difference to act on.
    const PlantRecord shown    = StageHouseData().plants[0];
    // The record is cleared first, so a reply with no entries leaves an empty pot instead of the
    // former plant.
    g_pGrowSysData->GetPlant() = GrowPlantRecord{};
    for (const HousePotEntry& entry : list->entries) {
        if (GrowPlantRecord* const plant = OwnPlant(entry.pot)) {
            WriteEntry(*plant, entry);
        }
    }
    // With no entries the former wetness stays, while the pot level is taken from the reply either
    // way.
    if (!list->entries.empty()) {
        g_pGrowSysData->m_wetness = list->wetness;
    }
    g_pGrowSysData->m_potLevel = list->potLevel;
    if (!msg.IsBad()) {
        g_pGrowSysData->m_seedCounts = seeds;
    }
    // Has to sit between writing the record and ShowNewPlant, which reads the new plant from the
    // stage data.
    FillStagePot();
    ShowNewPlant(shown);
    // Levels up to 3 take ten off a hundred per level: level 2 gives 100 - 20 = 80 and level 3
    // gives 70. A number above 3 is used directly as the price, so 85 stays 85.
    const int32_t price = list->priceLevel <= 3 ? 100 - 10 * list->priceLevel : list->priceLevel;
    const GrowPlantRecord& plant = g_pGrowSysData->GetPlant();
    // The entry reply ends here, after data and scene are up to date, so it differs from a click
    // only in opening no dialog.
    if (entryReply) {
        return;
    }
    if (plant.kind == 0) {
        const CPlayerInfo* const local = LocalPlayerRecord();
        OpenDialog(MyHouseDialog::Plant,
                   std::make_unique<CPlantDlg>(m_selectedPot, local != nullptr ? local->mMoney : 0,
                                               local != nullptr ? local->gMoney : 0,
                                               local != nullptr ? local->socialValue : 0, price,
                                               list->dialogByte));
    } else if (plant.stage == MATURE) {
        hall::Box(6, "您确定要收获该植物吗？");
        if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
            // The box may be answered after this state is gone. The handler holds a weak pointer
            // and locks it at the answer; if the state has ended the lock gives null and the
            // answer is dropped, where a captured this would dangle.
            std::weak_ptr<CStateMyHouse* const> alive = m_alive;
            UI()->GetMessageBox()->m_onAnswer.Add(
                NewDelegateFn<int32_t>([alive](int32_t answer) {
                    if (const auto house = alive.lock()) {
                        (*house)->OnHarvestConfirm(answer);
                    }
                }));
        }
    } else {
        OpenDialog(MyHouseDialog::PlantDo, std::make_unique<CPlantDoDlg>(m_selectedPot));
    }
}

// The scene's pot was built from the garden data before the entry's reply came: a reply that
// brings another plant rebuilds it, so the plant shows on the first visit too.
void CStateMyHouse::ShowNewPlant(const PlantRecord& shown) {
    const PlantRecord plant = StageHouseData().plants[0];
    // Only type and stage count as a difference. Growth points alone do not rebuild the pot, so
    // repeated clicks on an unchanged plant leave the scene alone.
    if (!m_scene || (plant.type == shown.type && plant.stage == shown.stage)) {
        return;
    }
    if (plant.type == 0) {
        m_scene->RebuildMyHousePlantPot(0);
    } else if (plant.stage == 1) {
        m_scene->CreateMyHousePlantPot(0);
    } else if (plant.stage == 2 || plant.stage == MATURE) {
        // The stage before is computed, not taken from what was shown: stage 3 passes 2 and 3,
        // stage 2 passes 1 and 2, even when the scene held an empty pot until now.
        m_scene->ShowMyHousePlantGrowth(0, static_cast<uint8_t>(plant.stage - 1), plant.stage);
    }
}

// The own harvest: the in-house flag goes as four bytes, as the friend's harvest sends it.
void CStateMyHouse::OnHarvestConfirm(int32_t answer) {
    // Any answer other than 3 counts as a no and sends nothing. The kind in the request is read
    // from the record now, at the answer, not when the question was asked.
    if (answer != PLANT_ANSWER_YES || g_pGrowSysData == nullptr) {
        return;
    }
    SendMyHouse(HarvestRequest(GardenNickname(), static_cast<uint8_t>(m_selectedPot),
                               g_pGrowSysData->GetPlant().kind, g_pGrowSysData->m_inHouse, false),
                1);
}

// --- sowing, care, games, harvest ----------------------------------------------------------------

void CStateMyHouse::OnSowAck(CMsg& msg) {
    SowReply reply;
    if (!ReadSowReply(msg, reply)) {
        return;
    }
    const int32_t        result = reply.result;
    const HousePotEntry& entry  = reply.entry;
    if (result != 0) {
        ShowRefusal(result, PLANT_SOW_REFUSALS);
        return;
    }
    GrowPlantRecord* const plant = OwnPlant(entry.pot);
    if (plant == nullptr) {
        return;
    }
    WriteEntry(*plant, entry);
    FillStagePot();
    if (m_scene != nullptr) {
        m_scene->CreateMyHousePlantPot(0);
    }
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    PaySeed(*local, reply.currency, reply.cost);
}

void CStateMyHouse::OnCareAck(CMsg& msg) {
    const int32_t result = MyHouseRead<int32_t>(msg);
    uint8_t       pot = 0, action = 0, bonus = 0, wet = 0;
    int32_t       gained = 0, growth = 0;
    std::string   nick;
    // The fields follow only a result of 0, so reading them after a refusal would turn a good
    // message bad. The reads whose value is dropped still move the position on and must keep their
    // place and size.
    if (result == 0) {
        pot    = MyHouseRead<uint8_t>(msg);
        action = MyHouseRead<uint8_t>(msg);
        gained = MyHouseRead<int32_t>(msg);
        growth = MyHouseRead<int32_t>(msg);
        MyHouseRead<uint8_t>(msg);
        bonus = MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
        wet = MyHouseRead<uint8_t>(msg);
        msg >> nick;
    }
    if (!MyHouseWhole(msg, "care reply")) {
        return;
    }
    if (result != 0) {
        // Passing null empties that dialog's slot. The care dialog goes first, so the refusal
        // stands alone on the screen.
        OpenDialog(MyHouseDialog::PlantDo, nullptr);
        ShowRefusal(result, PLANT_CARE_REFUSALS);
        return;
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_wetness = wet;
    }
    if (pot != MY_HOUSE_POT) {
        return;  // a friend's tree: only the wetness is the own garden's
    }
    // Captures the reply's numbers by reference, which holds because it is called only inside this
    // function.
    const auto checkout = [&](uint8_t charm) {
        OpenDialog(MyHouseDialog::MyCheckout,
                   std::make_unique<CMyCheckoutDlg>(gained, charm, 0, growth, bonus));
    };
    switch (action) {
        case 1:
        case 2:
            // Both games and the care dialog are cleared before one game opens, so the two can't
            // stand side by side. No gain is shown yet; that comes with the reply in
            // OnMiniGameAck.
            OpenDialog(MyHouseDialog::WormGame, nullptr);
            OpenDialog(MyHouseDialog::PlantDo, nullptr);
            OpenDialog(MyHouseDialog::PlantGame, nullptr);
            if (action == 1) {
                OpenDialog(MyHouseDialog::WormGame, std::make_unique<CWormGameDlg>(pot, 0));
            } else {
                OpenDialog(MyHouseDialog::PlantGame, std::make_unique<CPlantGameDlg>(pot, 0));
            }
            break;
        case 3:
            OpenDialog(MyHouseDialog::PlantDo, nullptr);
            checkout(0);
            // The price is taken from the local purse here as a fixed 500, because this handler
            // reads no cost from the reply. It is widened to 64 bits before the sign is turned.
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->gMoney = AddMoney(local->gMoney, -int64_t{FERTILISE_G});
            }
            if (m_scene != nullptr) {
                m_scene->StopMyHousePlantMotion(0);
                m_scene->StampMyHousePlantTimer(3, 0);
            }
            break;
        case 4:
            // When the name in the reply is the garden's own nickname, a plain text replaces the
            // checkout, and neither the plant's motion nor its timer is touched. Any other name
            // takes the path below.
            if (nick == GardenNickname()) {
                OpenDialog(MyHouseDialog::PlantDo, nullptr);
                OpenDialog(MyHouseDialog::MyCheckout, nullptr);
                hall::Box(1, "浇水成功。");
                break;
            }
            OpenDialog(MyHouseDialog::PlantDo, nullptr);
            checkout(0);
            if (m_scene != nullptr) {
                m_scene->StopMyHousePlantMotion(0);
                m_scene->StampMyHousePlantTimer(4, 0);
            }
            break;
        case 5:
            OpenDialog(MyHouseDialog::PlantDo, nullptr);
            checkout(0);
            if (m_scene != nullptr) {
                m_scene->StopMyHousePlantMotion(0);
            }
            break;
        default:
            break;
    }
}

// The layout differs from the care reply: charm and one dropped byte come before the gain and the
// growth. Results -1 and -2 close both games with a text; any other non-zero result, or another
// pot, leaves everything as it is.
void CStateMyHouse::OnMiniGameAck(CMsg& msg) {
    const int32_t result = MyHouseRead<int32_t>(msg);
    uint8_t       pot = 0, action = 0, charm = 0, bonus = 0;
    int32_t       gained = 0, growth = 0;
    if (result == 0) {
        pot    = MyHouseRead<uint8_t>(msg);
        action = MyHouseRead<uint8_t>(msg);
        charm  = MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
        gained = MyHouseRead<int32_t>(msg);
        growth = MyHouseRead<int32_t>(msg);
        bonus  = MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
    }
    if (!MyHouseWhole(msg, "mini-game reply")) {
        return;
    }
    if (result == -1 || result == -2) {
        OpenDialog(MyHouseDialog::WormGame, nullptr);
        OpenDialog(MyHouseDialog::PlantGame, nullptr);
        hall::Box(1, result == -1 ? "植物信息错误" : "培育失败");
        return;
    }
    if (result != 0 || pot != MY_HOUSE_POT) {
        return;
    }
    if (m_scene != nullptr) {
        m_scene->StopMyHousePlantMotion(0);
    }
    if (action == 1) {
        OpenDialog(MyHouseDialog::WormGame, nullptr);
    } else if (action == 2) {
        OpenDialog(MyHouseDialog::PlantGame, nullptr);
    } else if (charm == 1 && (action == 3 || action == 4) && UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    // Actions 1 and 2 stamp the timer whatever the charm, higher ones only with charm 1. So action
    // 2 with charm 0 stamps, and action 4 with charm 0 does not.
    if (m_scene != nullptr && (action <= 2 || charm == 1)) {
        m_scene->StampMyHousePlantTimer(action, 0);
    }
    OpenDialog(MyHouseDialog::MyCheckout,
               std::make_unique<CMyCheckoutDlg>(gained, charm == 1 ? 1 : 0, 0, growth, bonus));
}

void CStateMyHouse::OnHarvestAck(CMsg& msg) {
    const int32_t result = MyHouseRead<int32_t>(msg);
    uint8_t       kind = 0, mode = 0;
    std::string   unused;
    if (result == 0) {
        MyHouseRead<uint8_t>(msg);
        kind = MyHouseRead<uint8_t>(msg);
        mode = MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
        msg >> unused;
    }
    if (!MyHouseWhole(msg, "harvest reply")) {
        return;
    }
    if (result != 0) {
        OpenDialog(MyHouseDialog::PlantDo, nullptr);
        ShowRefusal(result, PLANT_HARVEST_REFUSALS);
        return;
    }
    // Tested before the mode, so these four kinds get their text however they were harvested. They
    // lie past the harvest table and would otherwise be ignored as unknown.
    if (kind >= 19 && kind <= 22) {
        OpenDialog(MyHouseDialog::PlantDo, nullptr);
        OpenDialog(MyHouseDialog::GetPlant, nullptr);
        hall::Box(1, FRUIT_TEXTS[kind - 19]);
        return;
    }
    if (mode == 0) {
        // Must come before the table lookup: the peach's row holds 0, which would pass as an item
        // and open the dialog with item 0.
        if (kind == PEACH) {
            OpenDialog(MyHouseDialog::PlantDo, nullptr);
            hall::Box(1, "您收获了小桃树，获得了100经验值");
            return;
        }
        const std::optional<int32_t> item = MyHouseHarvestItem(kind);
        if (!item) {
            MRV_LOG_WARNING("a harvest of plant kind %u is past the harvest table; ignored", kind);
            return;
        }
        OpenDialog(MyHouseDialog::PlantDo, nullptr);
        OpenDialog(MyHouseDialog::GetPlant, std::make_unique<CGetPlantDlg>(*item, kind, mode));
        return;
    }
    if (mode == 1) {
        // In this mode the dialog's first argument is a small reward number, 1 to 4, where mode 0
        // passes an item id; the mode goes along as the third argument. The default branch returns
        // before any dialog is touched.
        int32_t reward = 0;
        switch (kind) {
            case 3:
                reward = 1;
                break;
            case 8:
                reward = 2;
                break;
            case 11:
                reward = 3;
                break;
            case 12:
                reward = 4;
                break;
            default:
                MRV_LOG_WARNING("a machine harvest of plant kind %u has no reward; ignored", kind);
                return;
        }
        OpenDialog(MyHouseDialog::PlantDo, nullptr);
        OpenDialog(MyHouseDialog::GetPlant, std::make_unique<CGetPlantDlg>(reward, kind, mode));
    }
}

void CStateMyHouse::OnPlantGrowth(CMsg& msg) {
    const HousePotEntry entry = ReadHousePotEntry(msg);
    MyHouseRead<int32_t>(msg);
    MyHouseRead<uint8_t>(msg);
    const uint8_t previous = MyHouseRead<uint8_t>(msg);
    MyHouseRead<uint8_t>(msg);
    if (!MyHouseWhole(msg, "growth report")) {
        return;
    }
    GrowPlantRecord* const plant = OwnPlant(entry.pot);
    if (plant == nullptr) {
        return;
    }
    plant->kind   = entry.kind;
    plant->stage  = entry.stage;
    plant->growth = entry.value;
    // The marks already held are set again and entry.needs is left out, so a growth report does
    // not change which care is marked.
    plant->SetCareMarks(plant->careMarks);
    FillStagePot();
    if (m_scene == nullptr) {
        return;
    }
    // A plant may skip a stage: previous 1 and stage 3 shows the growth from 1 to 3. Stage 1 is
    // built as a new pot, and only when there was nothing before. An equal or lower stage updates
    // the data alone.
    if (entry.stage != 1 && entry.stage > previous) {
        m_scene->ShowMyHousePlantGrowth(0, previous, entry.stage);
    } else if (entry.stage == 1 && previous == 0) {
        m_scene->CreateMyHousePlantPot(0);
    }
}

void CStateMyHouse::OnPlantRemoved(CMsg& msg) {
    const int32_t result = MyHouseRead<int32_t>(msg);
    uint8_t       pot    = 0;
    if (result == 0) {
        pot = MyHouseRead<uint8_t>(msg);
        MyHouseRead<uint8_t>(msg);
    }
    if (!MyHouseWhole(msg, "removal reply")) {
        return;
    }
    if (result != 0) {
        ShowRefusal(result, PLANT_REMOVE_REFUSALS);
        return;
    }
    GrowPlantRecord* const plant = OwnPlant(pot);
    if (plant == nullptr) {
        return;
    }
    if (m_scene != nullptr) {
        m_scene->RebuildMyHousePlantPot(0);
    }
    // The stage data is refilled after the record is cleared, so the next garden reply is compared
    // with an empty pot and a newly sown plant counts as a change.
    plant->Remove();
    FillStagePot();
}

// A refusal is silent. On success the harvest dialog is cleared before the reward dialog opens
// with the value from the reply.
void CStateMyHouse::OnRewardAck(CMsg& msg) {
    const int32_t result = MyHouseRead<int32_t>(msg);
    const int32_t value  = result == 0 ? MyHouseRead<int32_t>(msg) : 0;
    if (!MyHouseWhole(msg, "reward reply") || result != 0) {
        return;
    }
    OpenDialog(MyHouseDialog::GetPlant, nullptr);
    OpenDialog(MyHouseDialog::Lingqu, std::make_unique<CLingquDlg>(value));
}
