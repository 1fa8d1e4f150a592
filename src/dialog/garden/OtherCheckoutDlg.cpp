/*
 * Shows the growth handed in at construction beside a fixed charm gain of one point, without
 * looking up the plant that was cared for.
 */
#include "dialog/garden/OtherCheckoutDlg.h"

#include "2DControl/FormatText.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/garden/GardenPlace_local.h"

COtherCheckoutDlg::COtherCheckoutDlg(int32_t growthGiven) : m_growthGiven(growthGiven) {}

COtherCheckoutDlg::~COtherCheckoutDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void COtherCheckoutDlg::Create() {
    garden::LoadPictures();
    // The labels and the button belong to the layout, so a failed load returns before they are
    // touched.
    if (!LoadFeatureDialog(*this, garden::LayoutPath("othercheckout.xml").c_str())) {
        return;
    }
    for (const char* name : {"PlantGrow", "charm"}) {
        garden::Style(name, 12, 700, TEXT_COLOUR);
    }
    garden::SetLabelText("PlantGrow", FormatGbkText("%d点", m_growthGiven));
    garden::SetLabelText("charm", FormatGbkText("+1点"));
    BindFeatureCancel(*this, "btn_OK");
}
