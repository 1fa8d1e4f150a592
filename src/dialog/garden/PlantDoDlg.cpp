/*
 * Shows one planted pot and sends the care, harvest or removal the player picks for it. The
 * constructor computes the growth each kind needs and collects the complaints of each pot; Create
 * then checks the pot, loads the layout and fills it from ShowPlantInfo, whose result also feeds
 * the growth bar and ShowMachines. A click on a care box only records m_careType, which
 * GetCareAction translates when a care button is pressed. Pots count from 1 in m_pot and in
 * requests, but from 0 as garden slots. Handlers return early once Create has cleared m_valid.
 */
#include "dialog/garden/PlantDoDlg.h"

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/garden/GardenPlace_local.h"
#include "dialog/garden/GardenRequests.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/PlantTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t CARE_TYPES = 4;
constexpr int32_t POT_VIEWS  = 6;

// The marks by care type; each shows the complaint its care answers.
constexpr size_t MARK_OF_TYPE[CARE_TYPES] = {3, 2, 1, 0};  // water, fertiliser, unhappy, insects

// Plant kinds and name kinds are separate numberings, converted by PlantNameKind. They must not be
// mixed: 17 is a flower as a name kind but not as a plant kind.
bool IsFlowerKind(int32_t plantKind) {
    return plantKind >= 19 && plantKind <= 22;
}

bool IsFlowerNameKind(int32_t nameKind) {
    return nameKind >= 15 && nameKind <= 18;
}

std::string BarCaption(int32_t value, int32_t maximum) {
    return FormatGbkText("%d/%d", value, maximum);
}

}  // namespace

// The pot is not checked until Create, so a missing plant is tolerated here. The selected plant
// alone decides the rate for the whole table: a flower gives a flat 100.
CPlantDoDlg::CPlantDoDlg(int32_t pot) : m_pot(pot) {
    const std::optional<garden::PotPlant> selected = garden::PlantOfSlot(pot - 1);
    const int32_t                         rate =
        selected && IsFlowerKind(selected->kind) ? 100 : PotGradeRate(garden::PotGrade(), pot);
    for (int32_t kind = 1; kind <= PLANT_NAME_KINDS; ++kind) {
        // Name kinds start at 1 and the table at 0. The division truncates: a base need of 333 at
        // rate 90 gives 29970 / 100 = 299.
        m_needed[static_cast<size_t>(kind - 1)] =
            static_cast<int32_t>(int64_t{GrowthNeeded(kind)} * rate / 100);
    }
    // The order is that of the plant's marks, from insects at 0 to water at 3. This is the reverse
    // of the care types, which is why MARK_OF_TYPE exists.
    static const char* const texts[] = {"虫蚊叮咬", "不高兴", "需施肥", "需浇水"};
    for (int32_t slot = 0; slot < garden::PotCount(); ++slot) {
        const std::optional<garden::PotPlant> plant = garden::PlantOfSlot(slot);
        if (!plant) {
            continue;
        }
        for (size_t flag = 0; flag < plant->marks.size(); ++flag) {
            if (plant->marks[flag] == 1) {
                m_complaints[static_cast<size_t>(slot)].push_back(Gbk(texts[flag]));
            }
        }
    }
}

CPlantDoDlg::~CPlantDoDlg() {
    garden::CloseOwnBox(m_question);  // it calls this dialog
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// A name kind outside the table gives 0 instead of reading past the array.
int32_t CPlantDoDlg::GetGrowthNeeded(int32_t nameKind) const {
    return nameKind >= 1 && nameKind <= PLANT_NAME_KINDS
               ? m_needed[static_cast<size_t>(nameKind - 1)]
               : 0;
}

// The static empty list lets a slot out of range still return a valid reference.
const std::vector<std::string>& CPlantDoDlg::GetComplaints(int32_t slot) const {
    static const std::vector<std::string> none;
    return slot >= 0 && slot < POT_VIEWS ? m_complaints[static_cast<size_t>(slot)] : none;
}

// Takes a name kind, not a plant kind; the four flowers are the ones with a target of their own.
int32_t CPlantDoDlg::WateringTarget(int32_t nameKind) {
    switch (nameKind) {
        case 15:
            return 2;
        case 16:
            return 5;
        case 17:
            return 10;
        case 18:
            return 20;
        default:
            return NO_WATERING_TARGET;
    }
}

// Care types count from 1, so type 1 reads entry 0, CARE_WATER. The clamp keeps the index inside
// the table whatever m_careType holds.
uint8_t CPlantDoDlg::GetCareAction() const {
    static constexpr uint8_t ACTIONS[CARE_TYPES] = {CARE_WATER, CARE_FERTILISE, CARE_CHEER_UP,
                                                    CARE_CATCH_INSECTS};
    return ACTIONS[static_cast<size_t>(std::clamp(m_careType, 1, CARE_TYPES) - 1)];
}

void CPlantDoDlg::Create() {
    if (m_pot < 1 || m_pot > garden::PotCount() || !garden::PlantOfSlot(m_pot - 1)) {
        MRV_LOG_WARNING("the care dialog was opened for pot %d, which this place lacks", m_pot);
        m_valid = false;
        MarkClosed();
        return;
    }
    garden::LoadPictures();
    if (!LoadFeatureDialog(*this, garden::LayoutPath("PlantDo.xml").c_str())) {
        m_valid = false;
        return;
    }
    garden::Style("plantname", 12, 700, NAME_COLOUR);
    garden::Show("state", false);
    garden::Show("PlantRightArrow", false);
    garden::Show("PlantLeftArrow", false);
    // All six views start hidden, and only that of the selected pot is shown again once the models
    // are in place.
    for (int32_t view = 1; view <= POT_VIEWS; ++view) {
        garden::Show(garden::Named("plantshow%d", view), false);
    }
    garden::Bind("SoloPlant", [this] { OnSoloClick(); });
    garden::Bind("CancelPlant", [this] { OnDestroyClick(); });
    // The same button does two things: in the house it sends a care with the carried pet at once,
    // elsewhere it only sends an invitation.
    if (garden::InHouse()) {
        garden::Bind("DoublePlant", [this] { OnDoubleWithPartnerClick(); });
    } else {
        garden::Bind("DoublePlant", [this] { OnDoubleInviteClick(); });
    }
    BindFeatureCancel(*this, "close");
    BindCareBoxes();

    for (int32_t type = 1; type <= CARE_TYPES; ++type) {
        garden::Check(garden::Named("CheckPlan%d", type), false);
        garden::Show(garden::Named("dotype%d", type), false);
    }
    garden::Show("dotype1", true);
    garden::Check("CheckPlan1", true);
    garden::Show("period", false);

    const PlantInfo info = ShowPlantInfo();
    if (auto* const bar = garden::Find<Ctl2D::CCtlProgressBar>("Pro_Growing_bak")) {
        if (info.needed <= BAR_MINIMUM) {
            // Nothing (or hardly anything) to grow: the bar is full, with no empty range to
            // divide by.
            bar->SetRange(0, 1);
            bar->SetPos(1);
        } else {
            // The position is clamped but the caption is not: on a bar that runs to 200, a growth
            // of 260 fills the bar while the text reads 260/200.
            bar->SetRange(BAR_MINIMUM, info.needed);
            bar->SetPos(std::clamp(info.growth, BAR_MINIMUM, info.needed));
        }
        bar->SetText(BarCaption(info.growth, info.needed));
    }

    // In the house only slot 0 is given a model; elsewhere all six views are tried. Kind 0 has no
    // plant to show and is passed over.
    if (garden::InHouse()) {
        const std::optional<garden::PotPlant> plant = garden::PlantOfSlot(0);
        if (plant && plant->kind != 0) {
            ShowPlantModel(plant->kind, plant->stage, 0);
        }
    } else {
        for (int32_t slot = 0; slot < POT_VIEWS; ++slot) {
            const std::optional<garden::PotPlant> plant = garden::PlantOfSlot(slot);
            if (plant && plant->kind != 0) {
                ShowPlantModel(plant->kind, plant->stage, slot);
            }
        }
    }
    garden::Show(garden::Named("plantshow%d", m_pot), true);

    // Can be dereferenced without a test because Create has already refused a pot with no record.
    const garden::PotPlant plant = *garden::PlantOfSlot(m_pot - 1);
    for (int32_t type = 1; type <= CARE_TYPES; ++type) {
        // A "gou" picture stays only where the plant has the matching complaint: type 1, water,
        // looks at mark 3.
        if (plant.marks[MARK_OF_TYPE[type - 1]] == 0) {
            garden::Show(garden::Named("gou%d", type), false);
        }
    }
    if (garden::InHouse()) {
        ShowMachines(info.nameKind);
    }
}

// Each handler captures its own type by value, since the loop variable is gone by the time a box
// is clicked.
void CPlantDoDlg::BindCareBoxes() {
    for (int32_t type = 1; type <= CARE_TYPES; ++type) {
        garden::Bind(garden::Named("CheckPlan%d", type), [this, type] { OnCareTypeClick(type); });
    }
}

// Called for the house only. The buttons are bound before the wetness bar is looked up, so without
// that bar they still respond, but no button is enabled or disabled here.
void CPlantDoDlg::ShowMachines(int32_t nameKind) {
    garden::Bind("Btn_GrowJiaoShuiQi", [this] { OnWaterMachineClick(); });
    garden::Bind("Btn_GrowShiFeiJi", [this] { OnFertiliseMachineClick(); });
    garden::Bind("Btn_GrowShouHuoQi", [this] { OnHarvestMachineClick(); });
    auto* const wetness = garden::Find<Ctl2D::CCtlProgressBar>("Pro_GrowingWetness_bak");
    if (wetness == nullptr) {
        return;
    }
    const int32_t target  = WateringTarget(nameKind);
    // Without the grow data the plant counts as not watered at all.
    const int32_t watered = g_pGrowSysData != nullptr ? g_pGrowSysData->m_wetness : 0;
    wetness->SetRange(0, target);
    wetness->SetPos(std::clamp(watered, 0, target));
    wetness->SetText(BarCaption(watered, target));
    // All three machines start disabled; a plant that is not a flower leaves them so and keeps the
    // double care instead.
    for (const char* machine : {"Btn_GrowJiaoShuiQi", "Btn_GrowShiFeiJi", "Btn_GrowShouHuoQi"}) {
        garden::Enable(machine, false);
    }
    if (!IsFlowerNameKind(nameKind)) {
        garden::Enable("DoublePlant", true);
        return;
    }
    garden::Enable("DoublePlant", false);
    // A flower is watered up to its target first; then the other cares and the harvest open.
    const bool wateredEnough = watered >= target;
    // With a target of 5, a flower watered 4 times offers only the water machine and the water
    // box; at 5 these two close and the rest open.
    garden::Enable("Btn_GrowShiFeiJi", wateredEnough);
    garden::Enable("Btn_GrowShouHuoQi", wateredEnough);
    garden::Enable("Btn_GrowJiaoShuiQi", !wateredEnough);
    garden::Enable("CheckPlan1", !wateredEnough);
    for (int32_t type = 2; type <= CARE_TYPES; ++type) {
        garden::Enable(garden::Named("CheckPlan%d", type), wateredEnough);
    }
}

// Fills the name and stage labels and also returns the numbers behind them, so that Create need
// not work them out again. Without a plant the labels stay as they are and the default values are
// returned.
CPlantDoDlg::PlantInfo CPlantDoDlg::ShowPlantInfo() {
    PlantInfo                             info;
    const std::optional<garden::PotPlant> plant = garden::PlantOfSlot(m_pot - 1);
    if (!plant) {
        return info;
    }
    info.nameKind    = PlantNameKind(plant->kind);
    info.growth      = plant->growth;
    info.needed      = GetGrowthNeeded(info.nameKind);
    const auto names = PlantDialogPlantNames();
    garden::SetLabelText("plantname",
                         info.nameKind >= 1 && static_cast<size_t>(info.nameKind) <= names.size()
                             ? names[static_cast<size_t>(info.nameKind - 1)]
                             : std::string());
    garden::SetLabelText("period", GrowthStageName(plant->stage));
    return info;
}

// A plant without a mesh, view or model leaves its view empty; the dialog still opens, and only
// the missing mesh is logged.
void CPlantDoDlg::ShowPlantModel(int32_t plantKind, int32_t stage, int32_t slot) {
    const char* const mesh = PotPlantMesh(garden::PotGrade(), stage, plantKind);
    if (mesh[0] == '\0') {
        MRV_LOG_WARNING("pot %d holds plant %d at stage %d, which has no model", slot + 1,
                        plantKind, stage);
        return;
    }
    auto* const view = garden::Find<Ctl2D::CCtlAvtShow>(garden::Named("plantshow%d", slot + 1));
    if (view == nullptr) {
        return;
    }
    CAvatarModel* const model = garden::BuildPlantModel(mesh);
    if (model == nullptr) {
        return;
    }
    view->SetModel(model, 0);
    PlaceModel(slot, stage);
}

// Stage 3 is the mature stage and has its own offset and scale; every other stage shares the
// growing pair.
void CPlantDoDlg::PlaceModel(int32_t slot, int32_t stage) {
    auto* const view = garden::Find<Ctl2D::CCtlAvtShow>(garden::Named("plantshow%d", slot + 1));
    if (view == nullptr) {
        return;
    }
    const bool mature = stage == 3;
    view->SetModelOffset(0, mature ? MATURE_OFFSET_Y : GROWING_OFFSET_Y, 0);
    view->rootScale = mature ? MATURE_SCALE : GROWING_SCALE;
}

// Clears all the boxes before checking the chosen one, so a click on the box that is already
// checked leaves it checked.
void CPlantDoDlg::OnCareTypeClick(int32_t careType) {
    if (!m_valid || careType < 1 || careType > CARE_TYPES) {
        return;
    }
    for (int32_t type = 1; type <= CARE_TYPES; ++type) {
        garden::Check(garden::Named("CheckPlan%d", type), false);
        garden::Show(garden::Named("dotype%d", type), false);
    }
    garden::Check(garden::Named("CheckPlan%d", careType), true);
    m_careType = careType;
    garden::Show(garden::Named("dotype%d", careType), true);
}

void CPlantDoDlg::OnSoloClick() {
    if (!m_valid) {
        return;
    }
    // The zeros say that neither a partner nor a machine takes part.
    SendPlantCare(static_cast<uint8_t>(m_pot), GetCareAction(), GardenInHouseByte(), 0,
                  GardenNickname(), 0, 0);
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_partnerCare = 0;
    }
}

void CPlantDoDlg::OnDoubleWithPartnerClick() {
    if (!m_valid) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    // The double care needs a carried pet, and the grow data as well, because the partner flag and
    // bytes of the request come from there.
    if (local == nullptr || local->GetCarriedPet() == nullptr || g_pGrowSysData == nullptr) {
        garden::Notice("请携带伙伴之后，再一起培养~");
        return;
    }
    // Must be set before the request is built, as the flag is read back as one of its arguments.
    g_pGrowSysData->m_partnerCare = 1;
    SendPlantCare(static_cast<uint8_t>(m_pot), GetCareAction(), GardenInHouseByte(),
                  static_cast<uint8_t>(g_pGrowSysData->m_partnerCare), GardenNickname(),
                  g_pGrowSysData->m_partnerBytes[0], g_pGrowSysData->m_partnerBytes[1]);
}

void CPlantDoDlg::OnDoubleInviteClick() {
    if (m_valid) {
        SendCareInvite(static_cast<uint8_t>(m_pot), GetCareAction());
    }
}

// Sends the water care whatever care box is checked. The closing 1, 0 marks the water machine;
// OnFertiliseMachineClick sends 0, 1.
void CPlantDoDlg::OnWaterMachineClick() {
    if (m_valid) {
        SendPlantCare(static_cast<uint8_t>(m_pot), CARE_WATER, GardenInHouseByte(), 0,
                      GardenNickname(), 1, 0);
    }
}

void CPlantDoDlg::OnFertiliseMachineClick() {
    if (m_valid) {
        SendPlantCare(static_cast<uint8_t>(m_pot), CARE_FERTILISE, GardenInHouseByte(), 0,
                      GardenNickname(), 0, 1);
    }
}

void CPlantDoDlg::OnHarvestMachineClick() {
    if (!m_valid) {
        return;
    }
    const std::optional<garden::PotPlant> plant = garden::PlantOfSlot(m_pot - 1);
    // The request names the plant kind as well as the pot; kind 0 is sent if the plant's record
    // has gone.
    SendHarvest(GardenNickname(), static_cast<uint8_t>(m_pot), plant ? plant->kind : 0,
                g_pGrowSysData != nullptr ? g_pGrowSysData->m_inHouse : 0);
}

// Only asks the question; nothing is removed until OnDestroyConfirm gets the answer.
void CPlantDoDlg::OnDestroyClick() {
    if (!m_valid || UI() == nullptr) {
        return;
    }
    // The box is remembered so that the destructor can close it, since its answer delegate points
    // at this dialog.
    m_question = garden::OpenBox(3, Gbk("确定要销毁该植物吗？"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(NewDelegate(this, &CPlantDoDlg::OnDestroyConfirm));
    }
}

// Any answer other than NOTICE_OK keeps the plant.
void CPlantDoDlg::OnDestroyConfirm(int32_t answer) {
    if (!m_valid || answer != NOTICE_OK) {
        return;
    }
    SendPlantRemove(static_cast<uint8_t>(m_pot), GardenInHouseByte());
    Close();
    // The local slot is emptied at once, without waiting here for a reply; pot 1 is slot 0.
    garden::EmptySlot(m_pot - 1);
}
