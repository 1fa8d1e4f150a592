// The house dialogs' button handlers on a screen holding their controls: the wardrobe's
// renewal window and price list; and the room-create dialog's
// shared-house choice, which the house record's description decides.

#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "gamedata/house/HouseRoomData.h"

namespace {

// Each test gets a screen whose windows carry the names the wardrobe's handlers work on, so a
// handler can be called on a bare CHouseCabinetDlg and judged by the shown and disabled flags it
// leaves behind.
class HouseDialogHelpers : public CDialogFixture {
protected:
    HouseDialogHelpers() {
        Write("Screen\\House.xml",
              "<Screen><Window name=\"RenewWin\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>"
              "<Window name=\"HouseCabinetWin\" x=\"0\" y=\"0\" w=\"100\" h=\"100\"/>"
              "<Window name=\"price_list\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"/>"
              "<Window name=\"Ring_List\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"/>"
              "<Window name=\"OpenWin\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"/></Screen>");
        m_ui.LoadScreen("Screen\\House.xml");
    }
    // EXPECT is used because ASSERT cannot return from a function with a result. A missing name is
    // reported but null still comes back and the tests use it at once, so each name must stand in
    // the layout above.
    Ctl2D::CCtlEventSink* Control(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
};

TEST_F(HouseDialogHelpers, NotRenewShowsAndEnablesTheWardrobeEvenWithRenewalAlreadyHidden) {
    CHouseCabinetDlg cabinet;
    Control("HouseCabinetWin")->Show(false);
    Control("HouseCabinetWin")->Enable(false);
    cabinet.OnNotRenew();
    EXPECT_FALSE(Control("RenewWin")->IsShownFlag());
    EXPECT_TRUE(Control("HouseCabinetWin")->IsShownFlag());
    EXPECT_FALSE(Control("HouseCabinetWin")->IsDisabled());
    // RenewWin is already hidden by now, so a handler that reopens the wardrobe only after closing
    // the renewal window would fail here.
    Control("HouseCabinetWin")->Show(false);
    cabinet.OnNotRenew();
    EXPECT_FALSE(Control("RenewWin")->IsShownFlag());
    EXPECT_TRUE(Control("HouseCabinetWin")->IsShownFlag());
    EXPECT_TRUE(Control("OpenWin")->IsShownFlag()) << "a gift pack's window is not the renewal's";
}

TEST_F(HouseDialogHelpers, ThePriceButtonTogglesItsListTwiceBackToWhereItWas) {
    CHouseCabinetDlg cabinet;
    // From shown the flag runs true, false, true, and from hidden false, true, false, so a handler
    // that only hides or only shows fails.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        Control("price_list")->Show(shown);
        cabinet.OnPriceButton();
        EXPECT_EQ(Control("price_list")->IsShownFlag(), !shown);
        cabinet.OnPriceButton();
        EXPECT_EQ(Control("price_list")->IsShownFlag(), shown);
    }
}

}  // namespace
