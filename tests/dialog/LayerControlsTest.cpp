// The dialog layer's named-control helpers that the screens' and dialogs' kits share: each fills
// the kind of control it finds, and a name the layout lacks, or a control of another kind, is
// passed over.

#include <gtest/gtest.h>

#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "DialogFixture.h"
#include "dialog/LayerControls.h"

namespace {

constexpr const char* LAYER_CONTROLS_LAYOUT = "LayerControls\\Layout.xml";

class LayerControls : public CDialogFixture {
protected:
    LayerControls() {
        // The layout holds a label, an edit box and a plain window, so a helper can be given its
        // own kind of control and a wrong one. No control in it is named Missing, which the second
        // test depends on.
        Write(LAYER_CONTROLS_LAYOUT,
              "<Screen><Window name=\"Win\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">"
              "<Label name=\"Title\" x=\"0\" y=\"0\" w=\"60\" h=\"16\"/>"
              "<EditBox name=\"Typed\" x=\"0\" y=\"20\" w=\"80\" h=\"20\" limittext=\"16\"/>"
              "<Window name=\"Panel\" x=\"0\" y=\"50\" w=\"80\" h=\"20\"/>"
              "</Window></Screen>");
        // The file has to be written before this load, which looks it up by the same name.
        LoadUILayout(LAYER_CONTROLS_LAYOUT, false);
    }
};

TEST_F(LayerControls, EachHelperFillsTheKindOfControlItFinds) {
    layerctl::SetNumber("Title", -42);
    EXPECT_EQ(layerctl::LabelText("Title"), "-42") << "a plain label gets the digits";
    layerctl::SetCaptionText("Title", "caption");
    EXPECT_EQ(layerctl::LabelText("Title"), "caption");
    layerctl::SetLabelColour("Title", 0xFF102030);
    EXPECT_EQ(layerctl::Find<Ctl2D::CCtlLabel>("Title")->GetTextColour(), 0xFF102030u);

    layerctl::SetEditText("Typed", "abc");
    EXPECT_EQ(layerctl::EditText("Typed"), "abc");
    EXPECT_EQ(layerctl::EditText("Title"), "") << "a label is no edit box";
    // Title is a label, so the edit helper must leave it alone: the caption set above is still
    // there afterwards.
    layerctl::SetEditText("Title", "not here");
    EXPECT_EQ(layerctl::LabelText("Title"), "caption");

    // One argument drives both flags, so hiding also disables and showing also enables; both flags
    // are read back after each value.
    layerctl::ShowEnable("Panel", false);
    EXPECT_FALSE(layerctl::IsVisible("Panel"));
    EXPECT_FALSE(layerctl::IsEnabled("Panel"));
    layerctl::ShowEnable("Panel", true);
    EXPECT_TRUE(layerctl::IsVisible("Panel"));
    EXPECT_TRUE(layerctl::IsEnabled("Panel"));

    EXPECT_TRUE(layerctl::Is(layerctl::Find("Panel"), "Panel"));
    EXPECT_FALSE(layerctl::Is(layerctl::Find("Title"), "Panel"));
    EXPECT_FALSE(layerctl::Is(nullptr, "Missing")) << "a missing sender matches nothing";
    EXPECT_EQ(layerctl::Numbered("Row", 7), "Row7");
    // Bind hands back the control it attached the handler to, the same pointer Find gives.
    EXPECT_EQ(layerctl::Bind("Panel", [] {}), layerctl::Find("Panel"));
}

// The calls without an expectation pass by returning: a helper that dereferenced its failed lookup
// would bring the test down here. Both an unknown name and a null pointer are passed in.
TEST_F(LayerControls, ANameTheLayoutLacksIsPassedOver) {
    const std::string missing = "Missing";
    layerctl::Show(missing, true);
    layerctl::Show(nullptr, true);
    layerctl::Enable(missing, true);
    layerctl::Enable(nullptr, true);
    layerctl::ShowEnable(missing, true);
    layerctl::SetNumber(missing, 1);
    layerctl::SetNumber(nullptr, 1);
    layerctl::SetCaptionText(missing, "x");
    layerctl::SetCaptionText(nullptr, "x");
    layerctl::SetLabelColour(missing, 1);
    layerctl::SetTip(missing, "x");
    layerctl::SetEditText(missing, "x");
    layerctl::SetPicture(missing, "x.an");
    EXPECT_EQ(layerctl::EditText(missing), "");
    // The handler fails the test if it ever runs, and the null result tells the caller that
    // nothing was bound.
    EXPECT_EQ(layerctl::Bind(missing, [] { FAIL() << "nothing to click"; }), nullptr);
    EXPECT_EQ(layerctl::FindNumbered("Missing", 3), nullptr);
}

}  // namespace
