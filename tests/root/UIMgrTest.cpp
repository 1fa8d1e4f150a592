/*
 * Runs the real UI manager without a window and checks what it does with its layers, dialogs,
 * names, effects and fades. Each test writes small XML layouts into a temporary folder that stands
 * in for the UI pack, loads them through the manager, then feeds it input or moves a hand-driven
 * clock. Results are read back from the control tree, from counters in small test dialogs and
 * states, or from the draws a recording device kept. The working directory and the current pack
 * are shared by the whole process, so the fixture sets both before a test and puts them back
 * afterwards. The last two tests call the program's room-figure and chat hooks, which find the
 * live objects by themselves.
 */
#include "MrvUIMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlTip.h"
#include "avatar/RoomAvatar.h"
#include "CaptureDevice.h"
#include "StateMgr.h"
#include "SysRoot.h"
#include "TestSupport.h"
#include "UITestSupport.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "platform/InputKeys.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/VertexFormat.h"

namespace {

using Ctl2D::CCtlEventSink;
using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWindow;

const std::string XML_HEAD = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";

// Moves the process into a folder for the object's lifetime, so that the relative path
// "Datas\UI.bin" and the loose files beside it resolve there.
class CCwd {
public:
    explicit CCwd(const std::filesystem::path& path) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CCwd() {
        // The overload with an error code does not report a failure by throwing, which would end
        // the program if it left a destructor.
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    // A copy would set the old directory a second time, at a moment nobody chose.
    CCwd(const CCwd&)            = delete;
    CCwd& operator=(const CCwd&) = delete;

private:
    std::filesystem::path m_old;
};

// Stands on the manager's dialog stack from construction to destruction without any further call,
// and counts the cancels that Escape brings it.
class CTestDialog : public CDialogBase {
public:
    void Cancel() override { ++cancels; }
    int  cancels = 0;
};

// A state with empty steps, so the number of Escapes that got past the UI is the only thing it
// records.
class CEscapeState : public IState {
public:
    void Initialize() override {}
    void Exit() override {}
    void MainStep() override {}
    void Render3D() override {}
    void RenderOverUI() override {}
    void OnEscape() override { ++escapes; }
    int  escapes = 0;
};

// The real UI manager on the recording device, with layouts as loose files of the UI pack.
class UIMgr : public ::testing::Test {
protected:
    UIMgr() : m_cwd(m_dir.Path()) {
        auto device = std::make_unique<CCaptureDevice>();
        // The raw pointer is taken before the move, because the render system owns the device from
        // the next line on. The tests use the pointer to read the recorded draws.
        m_device    = device.get();
        m_render.InitializeWithDevice(std::move(device));
        m_ui.Initialize();
        SetCurrentPack("Datas\\UI.bin");
        // Message boxes show the control "NoticeBox" from this layout, so it is written for every
        // test, including those that open a box only in passing.
        Write(CNoticeDlg::LAYOUT, "<Screen><Window name=\"NoticeBox\" x=\"300\" y=\"250\" w=\"200\" h=\"100\"/></Screen>");
    }
    ~UIMgr() override {
        // The manager is shut down while the pack, the render system and the temporary folder
        // still exist; the members go only after this body.
        m_ui.Shutdown();
        ResetCurrentPack();
    }

    // Takes the path as the manager is given it, with backslashes, and turns them into slashes so
    // that the folders are also created on systems where a backslash is an ordinary character.
    void Write(const std::string& path, const std::string& body) {
        std::string file = path;
        std::replace(file.begin(), file.end(), '\\', '/');
        const std::filesystem::path full = m_dir.Path() / "Datas" / "UI" / file;
        std::filesystem::create_directories(full.parent_path());
        WriteWholeFile(full, XML_HEAD + body);
    }
    // A full-screen window named `name` in a layout of its own, loaded by `load`.
    static std::string Panel(const std::string& name) {
        return "<Screen><Window name=\"" + name + "\" x=\"0\" y=\"0\" w=\"800\" h=\"600\"/></Screen>";
    }
    // Appends the control's name to `seen` at each left press it hears. The handler keeps a
    // reference to the vector, so the vector must outlive the clicks. Recording the same control
    // twice would list it twice per click.
    void Record(const std::string& name, std::vector<std::string>& seen) {
        CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onLButtonDown.Add(NewDelegateFn<CCtlEventSink*, int32_t, int32_t>(
            [&seen, name](CCtlEventSink*, int32_t, int32_t) { seen.push_back(name); }));
    }
    // The point is the middle of the 800 by 600 screen, inside every window made by Panel, so
    // position never decides who hears the click.
    void Click() { m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, 400, 300)); }
    // Escape is sent as a key release, the event the tests expect the manager to act on.
    void Escape() { m_ui.HandleInput({INPUT_KEY_UP, KC_ESCAPE, 0, 0}); }

    // The order of these members matters: the folder must exist before m_cwd enters it, and since
    // members are destroyed in reverse, the old directory is back before the folder is removed.
    CTempDir        m_dir;
    CCwd            m_cwd;
    CHandClock      m_clock;
    CRenderSysD3D   m_render;
    // Not owned; valid as long as m_render holds the device.
    CCaptureDevice* m_device = nullptr;
    CMrvUIMgr       m_ui;
};

TEST_F(UIMgr, DialogLayoutsReplaceEachOtherAndLeaveNoNamesBehind) {
    Write("Send\\Send.xml", Panel("SendDlg"));
    m_ui.LoadDialogLayout("Send\\Send.xml", true);
    // The second load of the same file must replace the first. If it added to it, the count below
    // would exceed two and the name would stand for two windows.
    m_ui.LoadDialogLayout("Send\\Send.xml", true);
    CCtlStatic* const layer = m_ui.GetLayerRoot(UI_LAYER_DIALOG);
    int children = 0;
    for (CCtlWindow* c = layer->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        ++children;
    }
    EXPECT_EQ(children, 2) << "the window and one background";
    EXPECT_EQ(layer->GetDepth(), 6000);
    // The second argument of the load, true here, is what disables the screen layer under the
    // dialog.
    EXPECT_TRUE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled());
    EXPECT_EQ(m_ui.GetActiveLayerIndex(), UI_LAYER_DIALOG);

    // A null layout empties the dialog layer. The call after it must cope with a background that
    // was deleted together with that layer.
    m_ui.LoadDialogLayout(nullptr, false);
    m_ui.ShowDialogBackground(false);  // the background went with the layer
    EXPECT_EQ(m_ui.FindControl("SendDlg"), nullptr);

    m_ui.LoadDialogLayout("Send\\Send.xml", true);
    m_ui.CloseDialogLayout();
    EXPECT_EQ(m_ui.FindControl("SendDlg"), nullptr);
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled());
    EXPECT_FALSE(m_ui.IsDialogOpen());
}

TEST_F(UIMgr, AFailedLayoutNamesTheFileAndLeavesItsLayerEmpty) {
    // The first window is valid and the second lacks y, so loading fails when one control already
    // exists. This shows that the half-built layer is cleared and its name forgotten.
    Write("Bad\\Bad.xml", "<Screen><Window name=\"Half\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"
                          "<Window name=\"Broken\" x=\"0\"/></Screen>");
    try {
        m_ui.LoadScreen("Bad\\Bad.xml");
        FAIL() << "no error";
    } catch (const CMrvException& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("Bad\\Bad.xml line 2, element Window: x and y are required"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("MSXML"), std::string::npos) << text;
    }
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->HasChildren());
    EXPECT_EQ(m_ui.FindControl("Half"), nullptr);
    // A layout that does not exist is reported by the same exception type as a malformed one.
    EXPECT_THROW(m_ui.LoadDialogLayout("None\\None.xml", false), CMrvException);
}

// Puts one full-screen panel on each of six layers and reads the order of the walk from the order
// of names in `seen`. The parts build on each other: the dialog loaded in the second part is still
// open in the last.
TEST_F(UIMgr, InputWalksTheLayersTopDown) {
    const struct {
        int32_t     layer;
        const char* name;
    } layers[] = {{UI_LAYER_PLAY_PIECES, "L1"}, {UI_LAYER_PLAY, "L2"},     {UI_LAYER_SCREEN, "L3"},
                  {UI_LAYER_DIALOG, "L6"},      {UI_LAYER_NOTICES, "L12"}, {UI_LAYER_PICTURE_CHECK, "L13"}};
    for (const auto& l : layers) {
        const std::string path = std::string(l.name) + "\\a.xml";
        Write(path, Panel(l.name));
        // Adding a null control must be harmless on each of these layers.
        m_ui.AddToLayer(l.layer, nullptr);
        // The dialog waits until after the first click, which has to show the walk with no dialog
        // in the way.
        if (l.layer == UI_LAYER_DIALOG) {
            continue;  // loaded below
        }
        // These two panels are built by hand instead of from a layout, so their names must be
        // registered explicitly or Record could not find them.
        if (l.layer == UI_LAYER_PLAY_PIECES || l.layer == UI_LAYER_PLAY) {
            auto* const panel = new CCtlStatic;
            panel->SetName(l.name);
            const DevRect rect{0, 0, 800, 600};
            panel->Create(nullptr, &rect, nullptr);
            m_ui.AddToLayer(l.layer, panel);
            m_ui.RegisterControl(l.name, panel);
        } else if (l.layer == UI_LAYER_SCREEN) {
            m_ui.LoadScreen(path.c_str());
        } else if (l.layer == UI_LAYER_NOTICES) {
            m_ui.LoadLayer12(path.c_str());
        } else {
            m_ui.LoadLayer13(path.c_str());
        }
    }
    std::vector<std::string> seen;
    for (const char* name : {"L1", "L2", "L3", "L12", "L13"}) {
        Record(name, seen);
    }
    Click();
    // L1 is absent because it lies below the play layer, where the walk ended.
    EXPECT_EQ(seen, (std::vector<std::string>{"L13", "L12", "L3", "L2"}))
        << "each once; the screen does not stop the walk, the play layer does";

    seen.clear();
    m_ui.LoadDialogLayout("L6\\a.xml", false);
    Record("L6", seen);
    Click();
    EXPECT_EQ(seen, (std::vector<std::string>{"L13", "L12", "L6"})) << "a dialog stops it";

    // A capture held by the screen's control keeps the click from the dialog.
    seen.clear();
    // CaptureMouse belongs to CCtlWindow, hence the cast from the event sink that FindControl
    // returns.
    auto* const screenPanel = dynamic_cast<CCtlWindow*>(m_ui.FindControl("L3"));
    ASSERT_TRUE(screenPanel->CaptureMouse());
    CCtlWindow::SetCaptureActive(true);
    Click();
    // With the capture active all six panels hear the click: L6 and L2, which ended the walk in
    // the earlier parts, now let it go on down to L1.
    EXPECT_EQ(seen, (std::vector<std::string>{"L13", "L12", "L6", "L3", "L2", "L1"}))
        << "the dialog and the play layer refuse it";
    // Capture is switched through static functions and not through the manager, so it is given
    // back here before the next clicks are judged.
    CCtlWindow::ReleaseCapture(screenPanel);

    // A modal prompt takes everything.
    seen.clear();
    Write("Quit\\Quit.xml", Panel("Quit"));
    m_ui.LoadModalLayout("Quit\\Quit.xml");
    Record("Quit", seen);
    Click();
    EXPECT_EQ(seen, std::vector<std::string>{"Quit"});
    m_ui.CloseModalLayout();
    seen.clear();
    Click();
    // The three are L13, L12 and L6: the dialog is still loaded and stops the walk again once the
    // modal prompt is gone.
    EXPECT_EQ(seen.size(), 3u);
}

// Follows Escape through its possible receivers: the running state when nothing is open, nobody
// while a message box is up, otherwise the dialog on top of the stack.
TEST_F(UIMgr, TheDialogStackAndEscape) {
    CInstanceMgr instance;
    CStateMgr    states;
    CEscapeState* state = nullptr;
    // The state manager owns the state; the factory only notes its address so that the test can
    // read the counter.
    states.SetStateFactory(STATE_LOGIN, [&] {
        auto made = std::make_unique<CEscapeState>();
        state     = made.get();
        return made;
    });
    states.RequestState(STATE_LOGIN);
    // A state needs several updates to reach Running. The bound turns one that never starts into a
    // failed test instead of an endless loop.
    for (int i = 0; i < 100000 && (state == nullptr || state->GetStep() != StateStep::Running); ++i) {
        states.Update();
    }
    ASSERT_NE(state, nullptr);
    Write("Login\\Login.xml", Panel("LoginScreen"));
    m_ui.LoadScreen("Login\\Login.xml");
    Escape();
    EXPECT_EQ(state->escapes, 1) << "nothing open: the state";

    auto first  = std::make_unique<CTestDialog>();
    auto second = std::make_unique<CTestDialog>();
    auto third  = std::make_unique<CTestDialog>();
    // Destroying the middle dialog must take out exactly that entry. Removing whatever is last
    // would leave a pointer to the dead dialog on the stack.
    second.reset();
    EXPECT_EQ(m_ui.GetDialogCount(), 2u);
    EXPECT_EQ(m_ui.GetTopDialog(), third.get()) << "the destroyed dialog went, not the last";

    Write("Dlg\\Dlg.xml", Panel("Dlg"));
    m_ui.LoadDialogLayout("Dlg\\Dlg.xml", false);
    m_ui.OpenMessageBox(1, 0, 0, 0);
    // The first argument is a format and the second its value. The "%s" inside the value must
    // survive, which shows that the finished text is not formatted again.
    m_ui.SetMessageText("%s", "a%sb");
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(m_ui.GetMessageBox()->GetText(), "a%sb");
    EXPECT_EQ(m_ui.GetTopDialog(), third.get()) << "the box keeps off the stack";
    EXPECT_NE(m_ui.FindControl("NoticeBox"), nullptr);
    Escape();
    EXPECT_EQ(third->cancels, 0) << "with the box open Escape does nothing";
    EXPECT_EQ(state->escapes, 1);

    m_ui.GetMessageBox()->Answer(1);
    // The answer is followed by an Update before the box is expected to be gone; the chat test
    // below keeps the same order.
    m_ui.Update();
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(m_ui.GetDialogCount(), 2u);
    Escape();
    EXPECT_EQ(third->cancels, 1) << "Escape reaches the dialog again";
    // Escape goes to the top dialog alone and is not passed down the stack.
    EXPECT_EQ(first->cancels, 0);

    // A dialog that holds the screen's input still hears Escape, once; the state behind a
    // disabled screen does not.
    m_ui.LoadDialogLayout("Dlg\\Dlg.xml", true);
    Escape();
    EXPECT_EQ(third->cancels, 2) << "the dialog over the disabled screen";
    // Loading null removes the dialog but leaves the screen disabled, unlike CloseDialogLayout,
    // which enables it again. That gives the case of a disabled screen with nothing over it.
    m_ui.LoadDialogLayout(nullptr, false);
    ASSERT_TRUE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled());
    Escape();
    EXPECT_EQ(third->cancels, 2);
    EXPECT_EQ(state->escapes, 1) << "nothing open over the disabled screen";

    // Popping null is tried with two dialogs on the stack and again after both are destroyed;
    // neither call may upset the final count.
    m_ui.PopDialog(nullptr);
    third.reset();
    first.reset();
    m_ui.PopDialog(nullptr);
    EXPECT_EQ(m_ui.GetDialogCount(), 0u);
    // The login state is told to go while the manager and the other objects of the test still
    // exist. `state` must not be used after this.
    states.RequestState(STATE_NONE);
    states.Update();
}

TEST_F(UIMgr, FadeOutDrawsFromClearToBlackAndStaysBlack) {
    // Finds the newest untextured draw that has vertices, which here is the fade's rectangle, and
    // returns its first vertex's colour with alpha in the top byte. The fallback value equals none
    // of the colours expected below, so a fade that drew nothing fails the comparison.
    const auto lastColour = [this]() -> uint32_t {
        for (auto it = m_device->draws.rbegin(); it != m_device->draws.rend(); ++it) {
            if (it->texture == 0 && it->VertexCount() > 0) {
                return it->Vertex<VtxPosColor>(0).color;
            }
        }
        return 0x12345678u;
    };
    m_ui.ReverseFade();
    EXPECT_FALSE(m_ui.IsFading()) << "reversing no fade changes nothing";
    EXPECT_FALSE(m_ui.IsFadeDone());

    // The fade is rendered without the rest of the UI, so the test opens and closes the scene
    // itself.
    m_device->BeginScene();
    m_ui.FadeOut(1000);
    m_ui.RenderFade();
    EXPECT_EQ(lastColour(), 0x00000000u) << "the first frame";
    m_clock.Frame(500);
    m_ui.RenderFade();
    // Halfway through, 255 * 500 / 1000 is 127.5, cut to 127.
    EXPECT_EQ(m_ui.GetFadeAlpha(), 127);
    m_clock.Frame(500);
    m_ui.RenderFade();
    EXPECT_EQ(lastColour(), 0xFF000000u);
    EXPECT_TRUE(m_ui.IsFadeDone());
    // Time far beyond the end must hold the alpha at its limit and not wrap or start over.
    m_clock.Frame(5000);
    m_ui.RenderFade();
    EXPECT_EQ(lastColour(), 0xFF000000u) << "black until StopFade";
    m_ui.StopFade();
    // Old draws are dropped so that the count after StopFade covers the next RenderFade alone.
    m_device->draws.clear();
    m_ui.RenderFade();
    EXPECT_EQ(m_device->draws.size(), 0u);

    m_ui.FadeIn(200);
    m_clock.Frame(100);
    m_ui.RenderFade();
    EXPECT_EQ(m_ui.GetFadeAlpha(), 127);
    m_clock.Frame(100);
    m_ui.RenderFade();
    // A fade-in ends by itself at its full time, while a fade-out holds its black until it is
    // stopped.
    EXPECT_FALSE(m_ui.IsFading());
    m_device->EndScene();
}

TEST_F(UIMgr, LayerIndexesOutsideTheirRangesDoNothing) {
    EXPECT_EQ(m_ui.GetLayerRoot(16), nullptr);
    EXPECT_EQ(m_ui.GetLayerRoot(-1), nullptr);
    EXPECT_EQ(m_ui.GetSubLayer(16), nullptr);
    auto control = std::make_unique<CCtlStatic>();
    // Both calls must leave the control unparented. It stays the property of the unique_ptr, which
    // a layer that had accepted it would contradict.
    m_ui.AddToLayer(-1, control.get());
    m_ui.AddToLayer(16, control.get());
    EXPECT_EQ(control->GetParent(), nullptr);
    // No layout was written for these numbers, so an attempt to load one would show up as an
    // exception.
    m_ui.LoadScreenById(10);
    m_ui.LoadScreenById(-1);
    m_ui.LoadScreenById(0);
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->HasChildren());

    int32_t reversed[16];
    for (int32_t i = 0; i < 16; ++i) {
        // The order becomes 15, 14, ... 0, which makes sublayer 15 the first child.
        reversed[i] = 15 - i;
    }
    ASSERT_TRUE(m_ui.SetSubLayerOrder(reversed));
    CCtlStatic* const pieces = m_ui.GetLayerRoot(UI_LAYER_PLAY_PIECES);
    EXPECT_EQ(pieces->GetFirstChild(), m_ui.GetSubLayer(15)) << "drawn first";
    int32_t repeated[16];
    for (int32_t i = 0; i < 16; ++i) {
        // Gives 0, 1, ... 14, 0: sublayer 0 comes twice and 15 not at all. Linking a sibling twice
        // would close the list into a ring, so the order must be refused before anything is
        // changed.
        repeated[i] = i == 15 ? 0 : i;
    }
    EXPECT_FALSE(m_ui.SetSubLayerOrder(repeated));
    int links = 0;
    // The limit of 100 lets the test finish and fail should the list have become a ring.
    for (CCtlWindow* c = pieces->GetFirstChild(); c != nullptr && links < 100; c = c->GetNextSibling()) {
        ++links;
    }
    EXPECT_EQ(links, 16) << "no cycle, the order kept";
    EXPECT_EQ(pieces->GetFirstChild(), m_ui.GetSubLayer(15));
}

TEST_F(UIMgr, LookupHelpersTakeNamesAsTheyAre) {
    Write("Look\\Look.xml",
          "<Screen><Window name=\"Item1\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/><Window name=\"Item2\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"
          "<Window name=\"Item3\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/><Window name=\"a%sb\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></Screen>");
    m_ui.LoadScreen("Look\\Look.xml");
    // Both ends of the range belong to it: 1 to 3 means Item1, Item2 and Item3.
    HideUIControlRange("Item", 1, 3);
    for (const char* name : {"Item1", "Item2", "Item3"}) {
        EXPECT_FALSE(FindUIControl(name)->IsShownFlag()) << name;
    }
    ShowUIControlRange("Item", 2, 1, true);  // first = last + 1: none
    EXPECT_FALSE(FindUIControl("Item1")->IsShownFlag());
    ShowUIControlRange("Item", 1, 2, true);
    EXPECT_TRUE(FindUIControl("Item2")->IsShownFlag());
    EXPECT_FALSE(FindUIControl("Item3")->IsShownFlag());

    EXPECT_NE(FindUIControl("a%sb"), nullptr) << "a name is not a format";
    ShowUIControl("Missing", true);  // logged, nothing else
    DisableUIControl("Missing");
    EXPECT_EQ(FindUIControl("Missing"), nullptr);
    // The tip text holds format codes too; used as a format it would read arguments nobody passed.
    EXPECT_FALSE(SetUIControlTip("a%sb", "%s%n")) << "no tooltip window";
    EXPECT_EQ(UIOpenMessageBox(30, 0, 0, 0), &m_ui);
    EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 0) << "kinds above 20 become 0";
    // Opening a message box disables the screen layer, and closing it enables the layer again.
    EXPECT_TRUE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled());
    m_ui.CloseMessageBox();
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_SCREEN)->IsDisabled());
}

// Entries of deleted controls are kept for later names: a later layout's names, a name given
// twice (the second wins) and the deletion of a replaced control all leave the map right.
TEST_F(UIMgr, NameEntriesOfDeletedControlsServeLaterLayouts) {
    // The x value tells apart controls that share a name.
    const auto window = [](const std::string& name, int x) {
        return "<Window name=\"" + name + "\" x=\"" + std::to_string(x) +
               "\" y=\"0\" w=\"1\" h=\"1\"/>";
    };
    Write("Names\\One.xml",
          "<Screen>" + window("A", 1) + window("B", 2) + window("C", 3) + "</Screen>");
    Write("Names\\Two.xml",
          "<Screen>" + window("B", 4) + window("D", 5) + window("B", 6) + "</Screen>");
    // The second round loads the first layout over the second, so A and C must come back through
    // entries whose controls were deleted in the round before.
    for (int round = 0; round < 2; ++round) {
        m_ui.LoadScreen("Names\\One.xml");
        ASSERT_NE(m_ui.FindControl("A"), nullptr);
        m_ui.LoadScreen("Names\\Two.xml");
        EXPECT_EQ(m_ui.FindControl("A"), nullptr);
        EXPECT_EQ(m_ui.FindControl("C"), nullptr);
        ASSERT_NE(m_ui.FindControl("D"), nullptr);
        auto* const second = dynamic_cast<CCtlStatic*>(m_ui.FindControl("B"));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->m_x, 6) << "the second B wins";

        CCtlWindow* first = nullptr;  // the B at x 4, which the map no longer names
        // The name map leads only to the second B, so the first is looked for among the layer's
        // children.
        for (CCtlWindow* c = m_ui.GetLayerRoot(UI_LAYER_SCREEN)->GetFirstChild(); c != nullptr;
             c             = c->GetNextSibling()) {
            if (c->GetName() == "B" && c != second) {
                first = c;
            }
        }
        ASSERT_NE(first, nullptr);
        // The control dies outside any layout change. It has to leave the layer's child list as
        // well, since the next load clears that layer.
        delete first;
        EXPECT_EQ(m_ui.FindControl("B"), second) << "a replaced control's death keeps the entry";
    }
}

TEST_F(UIMgr, ClosingADialogUnderAShownTipIsClean) {
    Write("Tips\\t.xml", "<Tip x=\"0\" y=\"0\" w=\"80\" h=\"20\"/>");
    Write("Tipped\\Tipped.xml",
          "<Screen><Window name=\"Tipped\" tip_xml=\"t.xml\" x=\"100\" y=\"100\" w=\"50\" h=\"50\"/></Screen>");
    // The attribute names only "t.xml", while the file lies under "Tips": tip layouts are looked
    // up in that folder.
    m_ui.LoadDialogLayout("Tipped\\Tipped.xml", false);
    m_ui.HandleInput(MouseEvent(INPUT_MOUSE_MOVE, 110, 110));
    // The pointer rests at (110, 110), inside the window that spans 100 to 150, and the tip
    // appears in the Update after these 501 ms.
    m_clock.Frame(501);
    m_ui.Update();
    CCtlStatic* const tips = m_ui.GetLayerRoot(UI_LAYER_TOOLTIP);
    ASSERT_TRUE(tips->HasChildren());
    // Closing deletes the window that the tip belongs to. The tip must go with it, and the further
    // Update below must not reach for the deleted control.
    m_ui.CloseDialogLayout();
    EXPECT_FALSE(tips->HasChildren());
    m_clock.Frame(16);
    m_ui.Update();
}

// A screen has settled once its effects with an end have reached it: a loop never ends, and a
// hidden window's effects do not step.
TEST_F(UIMgr, AnEffectWithAnEndIsUnderwayUntilItEndsOnAShownControl) {
    // The second value goes into repeat_times: 1 runs the 300 ms blend once, -1 repeats it without
    // end.
    const auto fade = [](const char* name, int repeats) {
        return std::string("<AlphaBlend name=\"") + name +
               "\" start_alpha_rate=\"0.0\" end_alpha_rate=\"1.0\" elapse=\"15\" period=\"300\" "
               "repeat_times=\"" + std::to_string(repeats) + "\"/>";
    };
    Write("Fx\\Fx.xml", "<Screen><Window name=\"Shown\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"><Effects>" +
                            fade("Once", 1) + fade("Loop", -1) +
                            "</Effects><Window name=\"Hidden\" x=\"0\" y=\"0\" w=\"9\" h=\"9\">"
                            "<Effects>" + fade("Unseen", 1) + "</Effects></Window></Window></Screen>");
    m_ui.LoadScreen("Fx\\Fx.xml");
    m_ui.FindControl("Hidden")->Show(false);
    // An effect is found by its own name through FindEffect. The assertion leaves only this
    // lambda, so the test itself would carry on.
    const auto restart = [this](const char* name) {
        auto* const effect = dynamic_cast<Ctl2D::CEftAlphaBlend*>(m_ui.FindEffect(name));
        ASSERT_NE(effect, nullptr) << name;
        effect->Restart();
    };
    restart("Loop");
    restart("Unseen");
    EXPECT_FALSE(m_ui.IsAnyEffectUnderway());
    restart("Once");
    EXPECT_TRUE(m_ui.IsAnyEffectUnderway());
    for (int frame = 0; frame < 10; ++frame) {
        m_clock.Frame(20);
        m_ui.Update();
    }
    EXPECT_TRUE(m_ui.IsAnyEffectUnderway()) << "200 ms into 300";
    // Another 200 ms bring the total to 400, past the 300 ms period. The loop is still running
    // then, and the hidden effect never finished, yet neither counts.
    for (int frame = 0; frame < 10; ++frame) {
        m_clock.Frame(20);
        m_ui.Update();
    }
    EXPECT_FALSE(m_ui.IsAnyEffectUnderway());
}

TEST_F(UIMgr, PopMenusLoadIntoTheirLayer) {
    Write("Menu\\Menu.xml", "<Screen><PopMenu name=\"Menu\" x=\"10\" y=\"10\" w=\"60\" h=\"40\"/></Screen>");
    m_ui.CreatePopMenu("Menu\\Menu.xml");
    CCtlStatic* const layer = m_ui.GetLayerRoot(UI_LAYER_POPMENU);
    EXPECT_EQ(layer->GetDepth(), 8000);
    ASSERT_NE(m_ui.FindControl("Menu"), nullptr);
    EXPECT_EQ(m_ui.FindControl("Menu")->GetType(), Ctl2D::CTL_POPMENU);
    m_ui.HidePopMenu();
    EXPECT_FALSE(layer->IsShown());
    // Null empties the pop menu layer and also shows it again after HidePopMenu hid it.
    m_ui.CreatePopMenu(nullptr);
    EXPECT_TRUE(layer->IsShown());
    EXPECT_EQ(m_ui.FindControl("Menu"), nullptr);
}

TEST_F(UIMgr, WindowLayoutsGoIntoAGivenControl) {
    Write("Play\\Piece.xml", "<Window><Window name=\"Piece\" x=\"4\" y=\"4\" w=\"10\" h=\"10\"/></Window>");
    Write("Play\\NoRoot.xml", "<Screen/>");
    CCtlStatic* const sub = m_ui.GetSubLayer(3);
    m_ui.CreateWindowFromXml(sub, "Play\\Piece.xml");
    auto* const piece = dynamic_cast<CCtlWindow*>(m_ui.FindControl("Piece"));
    ASSERT_NE(piece, nullptr);
    // The parent is the given control itself, so the layout's outer Window element is only a
    // container and makes no control of its own.
    EXPECT_EQ(piece->GetParent(), sub);
    // This file has Screen as its outermost element, which is refused here although the screen
    // loaders expect it.
    EXPECT_THROW(m_ui.CreateWindowFromXml(sub, "Play\\NoRoot.xml"), CMrvException);
    EXPECT_THROW(m_ui.CreateWindowFromXml(nullptr, "Play\\Piece.xml"), CMrvException);
}

}  // namespace

// The program's room-figure hooks: a couple pose clears the manager's switch word, and a mount
// word plays through the sound manager, the voiced mounts only.
TEST_F(UIMgr, RoomFiguresReachTheSwitchWordAndTheMountSounds) {
    const RoomAvatarHooks hooks = MakeRoomAvatarHooks();
    // Any value but 0 would do; it makes the hook's write visible.
    m_ui.SetSwitch(7);
    hooks.setUISwitch(0);
    EXPECT_EQ(m_ui.GetSwitch(), 0);

    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&heard](int index) { heard.push_back(index); });
    hooks.playMountSound(2, 1000122, 2);  // 悲伤, second stage
    hooks.playMountSound(6, 1000123, 1);  // 求爱, first stage
    hooks.playMountSound(1, 1000130, 2);  // a mount without voices
    // The third call adds no entry, so the list holds one sound for each of the two voiced calls,
    // in call order.
    EXPECT_EQ(heard, (std::vector<int>{162, 178}));
}

// The program's chat hooks: a message box takes the keys from the chat, and the own seat is the
// room's, none when the room has the player standing by.
TEST_F(UIMgr, TheChatIsHeldOffByAMessageBoxAndKnowsTheRoomsOwnSeat) {
    // The hooks are given neither the manager nor the room; they look both up when called, so the
    // room made further down is seen by hooks made here.
    const ChatHooks hooks = MakeChatHooks();
    EXPECT_FALSE(hooks.inputBlocked());
    m_ui.OpenMessageBox(1, 0, 0, 0);
    EXPECT_TRUE(hooks.inputBlocked());
    m_ui.GetMessageBox()->Answer(1);
    m_ui.Update();
    EXPECT_FALSE(hooks.inputBlocked());

    CRoomData   room;
    CPlayerInfo seated;
    room.m_ownSeat        = 4;
    // Seat 2 is the only one filled, so seat 3 gives the empty answer.
    room.m_seatPlayers[2] = &seated;
    EXPECT_EQ(hooks.localSeat(), 4);
    EXPECT_EQ(hooks.seatPlayer(2), &seated);
    EXPECT_EQ(hooks.seatPlayer(3), nullptr);
    room.m_ownSeat = 7;  // a watcher's place
    // An own seat of 4 is passed on as it is, while 7 comes back as 255, the value for having no
    // seat.
    EXPECT_EQ(hooks.localSeat(), 255);
}
