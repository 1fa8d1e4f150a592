/*
 * Lets the player pick a seed and a way to pay, then sends the planting request. The constructor
 * works out price, gold leaves and growth for each slot once, and later code reads those tables
 * through the getters. Create loads the layout, binds the buttons and shows the start slot; the
 * arrows move m_slot and redraw through ShowSlot. The check boxes hold the payment choice:
 * OnPayTypeClick keeps them exclusive and rewrites the cost and balance labels, and OnPlantClick
 * reads them back. A failed Create clears m_valid, which turns the handlers into no-ops.
 */
#include "dialog/garden/PlantDlg.h"

#include <algorithm>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/garden/GardenPlace_local.h"
#include "dialog/garden/GardenRequests.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/PlantTables.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

// Slots count from 0, while the plant kinds sent to the server count from 1: slot 9 goes out as
// kind 10.
constexpr int32_t WEALTH_TREE_SLOT  = 9;
constexpr int32_t MYSTERY_SLOT      = 10;
// The arrows step over this slot, but it keeps its place in the tables and previews, so the
// numbers of later slots do not shift.
constexpr int32_t SKIPPED_SLOT      = 8;
constexpr int32_t FIRST_FLOWER_SLOT = 13;
constexpr int32_t LAST_FLOWER_SLOT  = 16;
constexpr float   PREVIEW_OFFSET_Y  = 2.5f;
constexpr float   PREVIEW_SCALE     = 1.45f;

// Also guards the seed counts, which are indexed by slot - FIRST_FLOWER_SLOT: slots 13 to 16 give
// indexes 0 to 3, and a lower slot would give a negative one.
bool IsFlowerSlot(int32_t slot) {
    return slot >= FIRST_FLOWER_SLOT && slot <= LAST_FLOWER_SLOT;
}

// The product is taken in 64 bits so that a large price cannot overflow, and the division
// truncates: 85 percent of 150 is 12750 / 100 = 127.
int32_t Percent(int32_t base, int32_t percent) {
    return static_cast<int32_t>(int64_t{base} * percent / 100);
}

// The control names count from 1, so slot 0 uses "PetShow1".
std::string PreviewName(int32_t slot) {
    return garden::Named("PetShow%d", slot + 1);
}

}  // namespace

// The percent scales prices and gold leaves directly, but growth only through the rate that
// PotGradeRate derives from it and the pot grade. All SEED_SLOTS entries are filled even where
// fewer are offered.
CPlantDlg::CPlantDlg(int32_t pot, int32_t mMoney, int32_t gMoney, int32_t social, int32_t percent,
                     uint8_t dialogByte)
    : m_pot(pot),
      m_mMoney(mMoney),
      m_gMoney(gMoney),
      m_social(social),
      m_percent(percent),
      m_dialogByte(dialogByte) {
    m_inHouse          = garden::InHouse();
    m_seedCount        = m_inHouse ? SEED_SLOTS : SEED_SLOTS_ELSEWHERE;
    // The start slot must lie below m_seedCount: the flower slots are offered in the house alone,
    // so elsewhere the dialog starts at 12.
    m_slot             = m_inHouse ? FIRST_FLOWER_SLOT : 12;
    const int32_t rate = PotGradeRate(garden::PotGrade(), percent);
    for (int32_t slot = 0; slot < SEED_SLOTS; ++slot) {
        const SeedSlot& seed                = *SeedSlotOf(slot);
        m_prices[static_cast<size_t>(slot)] = Percent(seed.price, percent);
        // A negative leaf count is kept as it stands. Scaling could lose its sign: -1 at 50
        // percent would truncate to 0.
        m_leaves[static_cast<size_t>(slot)] =
            seed.goldLeaves < 0 ? seed.goldLeaves : Percent(seed.goldLeaves, percent);
        m_growth[static_cast<size_t>(slot)] = Percent(seed.growth, rate);
    }
}

CPlantDlg::~CPlantDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// The bound is the full table size, not m_seedCount, so a slot that this place does not offer
// still has a price here.
int32_t CPlantDlg::GetPrice(int32_t slot) const {
    return slot >= 0 && slot < SEED_SLOTS ? m_prices[static_cast<size_t>(slot)] : 0;
}

int32_t CPlantDlg::GetGoldLeaves(int32_t slot) const {
    return slot >= 0 && slot < SEED_SLOTS ? m_leaves[static_cast<size_t>(slot)] : 0;
}

int32_t CPlantDlg::GetGrowth(int32_t slot) const {
    return slot >= 0 && slot < SEED_SLOTS ? m_growth[static_cast<size_t>(slot)] : 0;
}

// Uses the same SeedPricedInG test as PriceText and OnPlantClick, so the price colour, the
// currency shown and the payment sent agree.
int32_t CPlantDlg::Balance(int32_t slot) const {
    return SeedPricedInG(slot) ? m_gMoney : m_mMoney;
}

std::string CPlantDlg::PriceText(int32_t slot) const {
    if (SeedPricedInG(slot)) {
        return FormatGbkText("%dG", GetPrice(slot));
    }
    // Without the wealth tree's right its seed is shown free, and the server decides.
    const bool free = slot == WEALTH_TREE_SLOT && m_dialogByte != 1;
    return FormatGbkText("%dM", free ? 0 : GetPrice(slot));
}

// The pot is checked before anything is loaded. Both failure paths clear m_valid, because the
// public handlers may still be called on a dialog that has no controls.
void CPlantDlg::Create() {
    if (m_pot < 1 || m_pot > garden::PotCount()) {
        MRV_LOG_WARNING("the seed dialog was opened for pot %d, which this place lacks", m_pot);
        m_valid = false;
        MarkClosed();
        return;
    }
    garden::LoadPictures();
    if (!LoadFeatureDialog(*this, garden::LayoutPath("Plant.xml").c_str())) {
        m_valid = false;
        return;
    }
    garden::Style("name", 12, 700);
    for (const char* name : {"GrowUpExp", "CostMoney", "SocialNum", "GetMoney", "moneys"}) {
        garden::Style(name, 12, 700);
    }
    garden::Show("none1", false);
    garden::Show("suiji", false);
    garden::SetLabelText("item2", FormatGbkText("金叶子"));
    garden::SetLabelText("item1", SeedProduct(m_slot));
    garden::Bind("planting", [this] { OnPlantClick(); });
    garden::Bind("rightarrow", [this] { OnNextSeed(); });
    garden::Bind("leftarrow", [this] { OnPrevSeed(); });
    BindFeatureCancel(*this, "close");
    // These pointers are kept so that OnPayTypeClick can tell by address which box was clicked.
    // They can be looked up only after the layout has loaded; a box that is not found stays null,
    // and a null sender is refused there before any comparison.
    m_boxM = garden::Find("M");
    m_boxJ = garden::Find("J");
    garden::Bind("M", [this] { OnPayTypeClick(m_boxM); });
    garden::Bind("J", [this] { OnPayTypeClick(m_boxJ); });
    garden::Check("M", true);
    garden::Check("J", false);
    // The seed box is looked up in the house only; elsewhere m_boxSeed stays null and paying with
    // an own seed cannot be chosen.
    if (m_inHouse) {
        m_boxSeed = garden::Find("Chk_Zhongzi");
        garden::Bind("Chk_Zhongzi", [this] { OnPayTypeClick(m_boxSeed); });
        if (garden::Find("LeftPayType") != nullptr && garden::Find("RightPayType") != nullptr) {
            garden::SetLabelText("LeftPayType", FormatGbkText("G币"));
            garden::SetLabelText("RightPayType", FormatGbkText("金叶子"));
        }
    }
    const int32_t price = GetPrice(m_slot);
    // The start slot is 12 or 13, so the G balance is used here: 500 G with a price of 120 shows
    // 380G.
    garden::SetLabelText("moneys",
                         FormatGbkText("%dG", (m_slot > 10 ? m_gMoney : m_mMoney) - price));
    ShowProduct(m_slot);
    for (int32_t i = 0; i < m_seedCount; ++i) {
        garden::Show(PreviewName(i), i == m_slot);
    }
    BuildPreviews();
    PlacePreviews();
    garden::SetLabelText("name", SeedKindName(m_slot));
    garden::SetLabelText("GrowUpExp", FormatGbkText("%d点", GetGrowth(m_slot)));
    if (auto* const cost = garden::Find<Ctl2D::CCtlLabel>("CostMoney")) {
        cost->SetTextColour(Balance(m_slot) < price ? SHORT_PRICE_COLOUR : PRICE_COLOUR);
    }
    garden::SetLabelText("CostMoney", PriceText(m_slot));
    if (m_inHouse) {
        garden::Show("getTmp", false);
        garden::Show("jin", true);
        // In the house the start slot is the first flower, so its payment labels replace the
        // general ones set above.
        if (IsFlowerSlot(m_slot)) {
            garden::SetLabelText("item2", std::string());
            garden::Show("jin", false);
            // ShowFlowerPayment must run first: SelectDefaultPayment looks at which boxes are
            // visible, and its click on the seed box overwrites the labels filled here.
            ShowFlowerPayment();
            SelectDefaultPayment();
        }
    }
}

// The slot must exist, as the table entry is used without a null check; callers pass m_slot, which
// stays within the offered slots. A product that cannot be shown is logged and the dialog carries
// on without its picture.
void CPlantDlg::ShowProduct(int32_t slot) {
    if (auto* const get = garden::Find<Ctl2D::CCtlAvtShow>("get")) {
        const int32_t code = SeedSlotOf(slot)->productCode;
        try {
            get->ShowItem(code, 0);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the product %d of the seed cannot be shown: %s", code, e.what());
        }
    }
}

// Gives each offered slot its own model, so that the arrows only have to switch visibility. A
// missing control or model skips that slot and leaves the others alone.
void CPlantDlg::BuildPreviews() {
    const int32_t grade = garden::PotGrade();
    for (int32_t slot = 0; slot < m_seedCount; ++slot) {
        auto* const view = garden::Find<Ctl2D::CCtlAvtShow>(PreviewName(slot));
        if (view == nullptr) {
            continue;
        }
        if (CAvatarModel* const model = garden::BuildPlantModel(SeedPreviewMesh(grade, slot))) {
            view->SetModel(model, 0);
        }
    }
}

void CPlantDlg::PlacePreviews() {
    for (int32_t slot = 0; slot < m_seedCount; ++slot) {
        if (auto* const view = garden::Find<Ctl2D::CCtlAvtShow>(PreviewName(slot))) {
            view->SetModelOffset(0, PREVIEW_OFFSET_Y, 0);
            view->rootScale = PREVIEW_SCALE;
        }
    }
}

// Skips slot 8 before wrapping: from 7 the step gives 8 and so 9, and from the last slot it
// returns to 0.
void CPlantDlg::OnNextSeed() {
    if (!m_valid) {
        return;
    }
    int32_t slot = m_slot + 1;
    if (slot == SKIPPED_SLOT) {
        slot = SKIPPED_SLOT + 1;
    }
    m_slot = slot >= m_seedCount ? 0 : slot;
    ShowSlot();
}

// The mirror of OnNextSeed: from 9 the step gives 8 and so 7, and from 0 it goes to m_seedCount -
// 1.
void CPlantDlg::OnPrevSeed() {
    if (!m_valid) {
        return;
    }
    int32_t slot = m_slot - 1;
    if (slot == SKIPPED_SLOT) {
        slot = SKIPPED_SLOT - 1;
    }
    m_slot = slot < 0 ? m_seedCount - 1 : slot;
    ShowSlot();
}

// Clears what the previous slot left behind and then fills in the new one. The reset matters
// because flower slots hide "J" and show the seed box, which other slots need the other way round.
void CPlantDlg::ShowSlot() {
    garden::Show("none1", true);
    if (auto* const get = garden::Find<Ctl2D::CCtlAvtShow>("get")) {
        get->Clear();
    }
    for (const char* name : {"name", "GrowUpExp", "SocialNum"}) {
        garden::SetLabelText(name, std::string());
    }
    // Each step of the arrows goes back to the "M" box, so a payment picked for one seed is not
    // carried over to the next.
    garden::Check("M", true);
    garden::Check("J", false);
    if (m_inHouse) {
        garden::Show("Chk_Zhongzi", false);
    }
    garden::Show("J", true);
    for (int32_t i = 0; i < m_seedCount; ++i) {
        garden::Show(PreviewName(i), false);
    }

    garden::Show("suiji", m_slot == MYSTERY_SLOT);
    // The mystery slot has no fixed product to show, since the server picks its tree; the "suiji"
    // picture stands in.
    if (m_slot != MYSTERY_SLOT) {
        ShowProduct(m_slot);
    }
    garden::Show("none1", m_slot == WEALTH_TREE_SLOT && m_dialogByte != 1);
    garden::SetLabelText("item1", SeedProduct(m_slot));
    if (m_inHouse) {
        garden::Show("jin", true);
        garden::Show("getTmp", false);
        garden::SetLabelText("item2", FormatGbkText("金叶子"));
    }
    const int32_t price = GetPrice(m_slot);
    // The remaining balance is floored at 0: with 50 G and a price of 80 it shows 0G, and the
    // colour of the cost tells that the money falls short.
    if (m_slot > 10) {
        garden::SetLabelText("moneys", FormatGbkText("%dG", std::max(m_gMoney - price, 0)));
        if (m_inHouse) {
            garden::SetLabelText("LeftPayType", FormatGbkText("G币"));
            garden::SetLabelText("RightPayType", FormatGbkText("金叶子"));
        }
        garden::Show("NewLabel", true);
    } else {
        garden::SetLabelText("moneys", FormatGbkText("%d M", std::max(m_mMoney - price, 0)));
        if (m_inHouse) {
            garden::SetLabelText("LeftPayType", FormatGbkText("M币"));
            garden::SetLabelText("RightPayType", FormatGbkText("金叶子"));
        }
        garden::Show("NewLabel", false);
    }
    garden::Show(PreviewName(m_slot), true);
    garden::SetLabelText("name", SeedKindName(m_slot));
    garden::SetLabelText("GrowUpExp", FormatGbkText("%d点", GetGrowth(m_slot)));
    if (auto* const cost = garden::Find<Ctl2D::CCtlLabel>("CostMoney")) {
        cost->SetTextColour(Balance(m_slot) < price ? SHORT_PRICE_COLOUR : PRICE_COLOUR);
    }
    garden::SetLabelText("CostMoney", PriceText(m_slot));
    // Has to come last, because it overwrites labels set above: slot 14 was given a G balance by
    // the test for slots over 10 and is switched to M here.
    if (m_inHouse && IsFlowerSlot(m_slot)) {
        ShowFlowerPayment();
        SelectDefaultPayment();
    }
}

// Makes the boxes act as a radio group by checking the sender's box and clearing the others. It
// does not touch m_payment, which OnPlantClick derives from the boxes. SelectDefaultPayment also
// calls it directly to get the same label changes.
void CPlantDlg::OnPayTypeClick(Ctl2D::CCtlEventSink* sender) {
    if (!m_valid || sender == nullptr) {
        return;
    }
    auto* const   cost   = garden::Find<Ctl2D::CCtlLabel>("CostMoney");
    const int32_t price  = GetPrice(m_slot);
    const int32_t lvs    = GetGoldLeaves(m_slot);
    const auto    colour = [&](bool shortOf) {
        if (cost != nullptr) {
            cost->SetTextColour(shortOf ? SHORT_PRICE_COLOUR : PRICE_COLOUR);
        }
    };
    if (sender == m_boxM) {
        garden::Check("M", true);
        garden::Check("J", false);
        if (m_inHouse) {
            garden::Check("Chk_Zhongzi", false);
        }
        colour(Balance(m_slot) < price);
        if (SeedPricedInG(m_slot)) {
            garden::SetLabelText("CostMoney", FormatGbkText("%dG", price));
            garden::SetLabelText("moneys", FormatGbkText("%dG", m_gMoney - price));
        } else {
            garden::SetLabelText("CostMoney", PriceText(m_slot));
            garden::SetLabelText("moneys", FormatGbkText("%d M", m_mMoney - price));
        }
    } else if (sender == m_boxJ) {
        garden::Check("J", true);
        garden::Check("M", false);
        if (m_inHouse) {
            garden::Check("Chk_Zhongzi", false);
        }
        colour(m_social < lvs);
        const bool free = m_slot == WEALTH_TREE_SLOT && m_dialogByte != 1;
        garden::SetLabelText("CostMoney", FormatGbkText("%d金叶子", free ? 0 : lvs));
        garden::SetLabelText("moneys", FormatGbkText("%d 金叶子", m_social - lvs));
    } else if (m_inHouse && sender == m_boxSeed) {
        garden::Check("Chk_Zhongzi", true);
        garden::Check("M", false);
        garden::Check("J", false);
        colour(m_social < lvs);
        // One seed is spent per planting, so the balance shows what is left: owning 3 shows 2, and
        // owning none stays at 0.
        if (IsFlowerSlot(m_slot) && g_pGrowSysData != nullptr) {
            const std::string& seed = SeedKindName(m_slot);
            const int32_t      owned =
                g_pGrowSysData->m_seedCounts[static_cast<size_t>(m_slot - FIRST_FLOWER_SLOT)];
            garden::SetLabelText("CostMoney", FormatGbkText("%d%s", 1, seed.c_str()));
            garden::SetLabelText("moneys",
                                 FormatGbkText("%d%s", std::max(owned - 1, 0), seed.c_str()));
        }
    }
}

// Turns the right-hand choice from gold leaves into the player's own seed of this flower. The
// first flower is paid in G, the other three in M.
void CPlantDlg::ShowFlowerPayment() {
    garden::SetLabelText("item2", std::string());
    garden::Show("J", false);
    garden::SetLabelText("LeftPayType", FormatGbkText("G币"));
    garden::SetLabelText("RightPayType", FormatGbkText("金叶子"));
    garden::SetLabelText("RightPayType", SeedKindName(m_slot));
    garden::Show("Chk_Zhongzi", true);
    const int32_t price = GetPrice(m_slot);
    if (m_slot == FIRST_FLOWER_SLOT) {
        garden::SetLabelText("moneys", FormatGbkText("%d G", m_gMoney - price));
        garden::SetLabelText("LeftPayType", FormatGbkText("G币"));
        garden::SetLabelText("CostMoney", FormatGbkText("%dG", price));
    } else {
        garden::SetLabelText("LeftPayType", FormatGbkText("M币"));
        garden::SetLabelText("moneys", FormatGbkText("%d M", m_mMoney - price));
        garden::SetLabelText("CostMoney", FormatGbkText("%dM", price));
    }
    garden::Show("jin", false);
}

void CPlantDlg::SelectDefaultPayment() {
    // Owning at least one seed of this flower makes it the preselected payment; without the grow
    // data the player counts as owning none.
    const bool ownsSeed =
        IsFlowerSlot(m_slot) && g_pGrowSysData != nullptr &&
        g_pGrowSysData->m_seedCounts[static_cast<size_t>(m_slot - FIRST_FLOWER_SLOT)] >= 1;
    if (ownsSeed) {
        if (garden::IsVisible("Chk_Zhongzi")) {
            garden::Check("Chk_Zhongzi", true);
            // Called for its label changes: ShowFlowerPayment has just filled in the money price,
            // which must give way to a cost of one seed.
            OnPayTypeClick(m_boxSeed);
        }
        if (garden::IsVisible("J")) {
            garden::Check("J", false);
        }
        if (garden::IsVisible("M")) {
            garden::Check("M", false);
        }
        return;
    }
    // ShowFlowerPayment has already hidden "J", so on this path "M" is the box that ends up
    // checked.
    garden::Check("Chk_Zhongzi", false);
    if (garden::IsVisible("J")) {
        garden::Check("J", true);
    }
    if (garden::IsVisible("M")) {
        garden::Check("M", true);
    }
}

void CPlantDlg::OnPlantClick() {
    if (!m_valid) {
        return;
    }
    // If no box is checked, m_payment keeps its earlier value, which is 255 at first.
    if (garden::IsChecked("M")) {
        m_payment = SeedPricedInG(m_slot) ? SEED_PAY_G : SEED_PAY_M;
    } else if (garden::IsChecked("J")) {
        m_payment = SEED_PAY_GOLD_LEAVES;
    } else if (garden::IsChecked("Chk_Zhongzi")) {
        m_payment = SEED_PAY_OWN_SEED;
    }
    // Turns the slot into the plant kind of the request. Slots 0 to 9 become 1 to 10; from slot 11
    // on the offset is 6, so 11 becomes 17 and the flower slots 13 to 16 become 19 to 22.
    uint8_t kind = 0;
    if (m_slot < MYSTERY_SLOT) {
        kind = static_cast<uint8_t>(m_slot + 1);
    } else if (m_slot == MYSTERY_SLOT) {
        kind = 255;  // the server picks the fruit tree
    } else {
        kind = static_cast<uint8_t>(m_slot + 6);
    }
    SendPlantSeed(kind, static_cast<uint8_t>(m_pot), m_payment, GardenInHouseByte());
    Close();
}
