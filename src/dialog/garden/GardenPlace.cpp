/*
 * Answers the garden dialogs' questions about their place from two records: InHouse picks the
 * garden data or the house record, and the folder, pot count, grade and plant calls branch on it.
 * The flag is read afresh at each call, so a change of m_inHouse switches them together. Plant
 * models come from a pack of their own, and the dialogs' pack is made current again after loading.
 * OpenBox hands out a weak life handle that CloseOwnBox later checks against the box on screen.
 */
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/garden/GardenPlace_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/UIPicMgr.h"

namespace garden {

namespace {

constexpr const char* PLANT_PACK   = "Datas\\scene\\Mapobj\\cohabitFirst\\Plant.bin";
constexpr const char* PLANT_MOTION = "zhiwudaiji1.mot";

const char* Folder() {
    return InHouse() ? "MyHousePlant\\" : "Plant\\";
}

}  // namespace

bool InHouse() {
    return g_pGrowSysData != nullptr && g_pGrowSysData->m_inHouse == 1;
}

std::string LayoutPath(const char* file) {
    return std::string(Folder()) + file;
}

void LoadPictures() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    try {
        g_pUIPicMgr->LoadPics(Folder());  // once; later loads find it loaded
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the garden dialogs show without their pictures: %s", e.what());
    }
}

int32_t PotCount() {
    return InHouse() ? 1 : static_cast<int32_t>(HOUSE_POTS);
}

int32_t PotGrade() {
    if (InHouse()) {
        return g_pGrowSysData->m_potLevel;
    }
    return g_pHouseRoomData != nullptr ? g_pHouseRoomData->m_potLevel : HOUSE_NONE;
}

std::optional<PotPlant> PlantOfSlot(int32_t slot) {
    if (slot < 0 || slot >= PotCount()) {
        return std::nullopt;
    }
    // InHouse is true only when the garden data exists, so the pointer needs no test of its own
    // here. The one pot is slot 0.
    if (InHouse()) {
        const GrowPlantRecord& plant = g_pGrowSysData->GetPlant();
        return PotPlant{plant.kind, plant.growth, plant.careMarks, plant.stage};
    }
    if (g_pHouseRoomData == nullptr) {
        return std::nullopt;
    }
    // GetPot's result is dereferenced without a test; the range check above is what keeps the slot
    // below HOUSE_POTS.
    const HousePot& pot = *g_pHouseRoomData->GetPot(static_cast<size_t>(slot));
    return PotPlant{pot.kind, pot.value, pot.needs, pot.stage};
}

// Clears the local record only and sends nothing. A pot that is already empty also gives true, so
// the result says that the slot was reachable, not that a plant stood there.
bool EmptySlot(int32_t slot) {
    if (slot < 0 || slot >= PotCount()) {
        return false;
    }
    if (InHouse()) {
        GrowPlantRecord& plant = g_pGrowSysData->GetPlant();
        plant.kind             = 0;
        plant.growth           = 0;
        plant.stage            = 0;
        plant.careMarks.fill(GrowPlantRecord::NO_MARK);
        return true;
    }
    if (g_pHouseRoomData == nullptr) {
        return false;
    }
    HousePot& pot = *g_pHouseRoomData->GetPot(static_cast<size_t>(slot));
    pot.kind      = 0;
    pot.value     = 0;
    pot.stage     = 0;
    pot.needs.fill(255);
    return true;
}

CAvatarModel* BuildPlantModel(const char* mesh) {
    CAvatarModel*    model  = nullptr;
    CMotionResource* motion = nullptr;
    try {
        SetCurrentPack(PLANT_PACK);
        model  = CreateFlowerModel(mesh);
        // If this lookup throws, model is already set, so the plant is still returned, only
        // without its motion.
        motion = model != nullptr && g_pResourceMgr != nullptr
                     ? g_pResourceMgr->GetMotion(PLANT_MOTION)
                     : nullptr;
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the plant %s cannot be shown: %s", mesh, e.what());
    }
    // Placed after the catch so that it runs whether or not the load threw; otherwise a failed
    // load would leave the plant pack current for the dialogs' next files.
    ResetCurrentPack();
    SetCurrentPack("Datas\\UI.bin");  // the dialogs' own pack again
    if (model == nullptr) {
        MRV_LOG_WARNING("the plant pack has no model for %s", mesh);
        return nullptr;
    }
    if (motion != nullptr) {
        model->PlayMotion(motion, 1, 0, 0, 0, -1, -1);
        model->HoldMotion(motion);
    }
    return model;
}

void Style(const std::string& name, int32_t height, int32_t weight,
           std::optional<uint32_t> colour) {
    auto* const label = Find<Ctl2D::CCtlLabel>(name);
    if (label == nullptr) {
        return;
    }
    label->SetFontHeight(height);
    label->SetFontWeight(weight);
    if (colour) {
        label->SetTextColour(*colour);
    }
}

void Notice(const char* utf8) {
    OpenBox(1, Gbk(utf8));
}

// The handle is empty when there is no screen or no box, and CloseOwnBox then does nothing.
std::weak_ptr<CDialogBase*> OpenBox(int32_t kind, const std::string& gbk) {
    if (CDialogBase::UI() == nullptr) {
        return {};
    }
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
}

// Two tests guard another caller's box: lock fails once the life behind the handle has ended, and
// the comparison fails when the box now shown is a different one.
void CloseOwnBox(const std::weak_ptr<CDialogBase*>& box) {
    const std::shared_ptr<CDialogBase*> shown = box.lock();
    if (shown != nullptr && CDialogBase::UI() != nullptr &&
        *shown == CDialogBase::UI()->GetMessageBox()) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

}  // namespace garden
