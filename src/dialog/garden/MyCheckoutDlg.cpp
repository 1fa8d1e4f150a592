/*
 * Fills a one-time result panel from values fixed at construction. Create first asks
 * GrowthStillNeeded for the remaining growth, and opens no layout when the garden has no record
 * for the slot.
 */
#include "dialog/garden/MyCheckoutDlg.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>

#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/garden/GardenPlace_local.h"
#include "gamedata/house/GardenTables.h"
#include "platform/LogMgr.h"

CMyCheckoutDlg::CMyCheckoutDlg(int32_t growthGained, uint8_t charm, int32_t potSlot, int32_t growth,
                               uint8_t doubled)
    : m_growthGained(growthGained),
      m_charm(charm),
      m_potSlot(potSlot),
      m_growth(growth),
      m_double(doubled) {}

CMyCheckoutDlg::~CMyCheckoutDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

int32_t CMyCheckoutDlg::GrowthStillNeeded() const {
    const std::optional<garden::PotPlant> plant = garden::PlantOfSlot(m_potSlot);
    if (!plant) {
        return -1;
    }
    // Flower kinds 19 to 22 ignore pot grade and charm: their rate is fixed at 100 percent.
    const bool    flower = plant->kind >= 19 && plant->kind <= 22;
    const int32_t rate   = flower ? 100 : PotGradeRate(garden::PotGrade(), m_charm);
    // The division truncates: a base need of 250 at rate 85 gives 21250 / 100 = 212, so a plant
    // grown to 200 still needs 12.
    const int32_t needed =
        static_cast<int32_t>(int64_t{GrowthNeeded(PlantNameKind(plant->kind))} * rate / 100);
    // The server's growth may be anywhere in its 32 bits, so the difference is taken wide.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{needed} - m_growth, 0, INT32_MAX));
}

void CMyCheckoutDlg::Create() {
    const int32_t still = GrowthStillNeeded();
    // The clamp keeps a ripe plant at 0, so a negative value can only mean the missing slot.
    if (still < 0) {
        MRV_LOG_WARNING("the care result names pot slot %d, which this place lacks", m_potSlot);
        MarkClosed();
        return;
    }
    garden::LoadPictures();
    if (!LoadFeatureDialog(*this, garden::LayoutPath("mycheckout.xml").c_str())) {
        return;
    }
    for (const char* name : {"PlantGrow", "charm", "GrownUpTime"}) {
        garden::Style(name, 12, 700, TEXT_COLOUR);
    }
    garden::SetLabelText("PlantGrow", FormatGbkText("+%d点", m_growthGained));
    garden::SetLabelText("charm", FormatGbkText(m_charm != 0 ? "+1点" : "+0点"));
    garden::SetLabelText("GrownUpTime", FormatGbkText("%d点", still));
    BindFeatureCancel(*this, "btn_OK");
    // The layout holds the pictures for both outcomes, so those of the other outcome are hidden.
    if (m_double != 0) {
        garden::Show("normal", false);
    } else {
        garden::Show("double", false);
        garden::Show("luck", false);
    }
}
