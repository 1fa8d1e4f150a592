// How the inventory draws an item: small in its page slot, large in the detail view. Both are
// item views that can also show a flat picture; which way an item is drawn depends on its code.
// The plans are plain data so the rules read as one table each.

#include <array>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "gamedata/item/DressTables.h"
#include "system/PackFile.h"

using namespace itemdlg;

namespace {

constexpr const char* ITEM_SKELETON   = "daoju.hrc";
constexpr const char* FLOWER_SKELETON = "101013_hua10.hrc";
constexpr const char* ITEM_PICTURES   = "Item2D_Pack\\";

// Shown by code in either view.
bool IsShownByCode(int32_t code) {
    constexpr std::array<int32_t, 10> SINGLE = {100970, 202102, 202103, 100985, 100999,
                                                101051, 101052, 101028, 101029, 101030};
    if ((code >= 300000 && code <= 400000) || (code >= 101032 && code <= 101034)) {
        return true;
    }
    for (const int32_t c : SINGLE) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

bool IsGarnishCard(int32_t code) {
    return code >= 100986 && code <= 100998;
}

}  // namespace

CItemDlg::ViewPlan CItemDlg::PlanSlotView(int32_t code) {
    ViewPlan plan;
    plan.skeleton = code == 101053 || code == 101054 ? FLOWER_SKELETON : ITEM_SKELETON;
    plan.picture  = IsPictureItem(code);
    if (IsDecoration(code)) {
        plan.skeleton = nullptr;  // never a model
        plan.picture  = true;
    } else if (IsShownByCode(code)) {
        plan.showItem = true;
    } else if (IsGarnishCard(code)) {
        plan.clear    = true;
        plan.showItem = true;
    } else if ((code >= 100000 && code <= 999999) || (code >= 1120000 && code <= 1129999)) {
        plan.showItem = true;
    } else {
        plan.headPart = true;
    }
    return plan;
}

CItemDlg::ViewPlan CItemDlg::PlanDetailView(int32_t code) {
    ViewPlan plan;
    if (IsDecoration(code) || IsPictureItem(code)) {
        plan.picture = true;
    } else if (IsShownByCode(code)) {
        plan.showItem = true;
    } else if (IsGarnishCard(code)) {
        plan.clear    = true;
        plan.showItem = true;
    } else if (code >= 100000 && code <= 999999) {
        plan.showItem = true;
    } else {
        plan.skeleton = ITEM_SKELETON;
        plan.headPart = true;
    }
    return plan;
}

void CItemDlg::ApplyPlan(Ctl2D::CCtlAvtShow& view, int32_t code, const ViewPlan& plan) {
    SetCurrentPack("Datas\\daoju.bin");
    if (plan.skeleton != nullptr) {
        view.LoadModel(plan.skeleton, 1);
    }
    if (plan.picture) {
        const CPicFolderScope folder(ITEM_PICTURES);
        view.SetItemImage(FindDressInfo(code).pictureName.c_str());
    }
    if (plan.clear) {
        view.Clear();
    }
    if (plan.showItem) {
        view.ShowItem(code, 1);
    }
    if (plan.headPart) {
        view.SetPropMode(1);
        view.SetPart(1, FindDressInfo(code).pictureName.c_str(), 0, 0);
    }
    StretchPicture(view);
    SetCurrentPack("Datas\\UI.bin");
}

void CItemDlg::StretchPicture(Ctl2D::CCtlAvtShow& view) {
    // One item picture serves views of every size: it fills the rectangle fitted to the view
    // rather than keep its own size, which would spill out of the small views.
    if (Ctl2D::CCtlLabel* const picture = view.GetItemPicture()) {
        picture->m_stretch = 1;
    }
}

void CItemDlg::ClearView(Ctl2D::CCtlAvtShow* view) {
    if (view == nullptr) {
        return;
    }
    view->Clear();
    view->SetItemImage("");
    view->HideEffect();
}

void CItemDlg::DrawSlot(int32_t slot, int32_t code) {
    if (slot < 0 || slot >= ITEM_PAGE_ROWS || code == NO_SELECTION) {
        return;
    }
    if (Ctl2D::CCtlAvtShow* const view = m_slotViews[static_cast<size_t>(slot)]) {
        ApplyPlan(*view, code, PlanSlotView(code));
    }
}

void CItemDlg::DrawDetail(int32_t code) {
    if (m_detailView != nullptr && code != NO_SELECTION) {
        ApplyPlan(*m_detailView, code, PlanDetailView(code));
    }
}
