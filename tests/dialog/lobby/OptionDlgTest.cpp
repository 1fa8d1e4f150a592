// The options dialog on its sample layout: binding keys slot by slot, volumes heard at once and
// put back unless saved, what only "save" changes, the defaults, the tabs and the security
// password's page and switch; then the option block the server reads after "save".

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/lobby/OptionDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "system/GaussianBlur.h"

namespace {

// Drives the options dialog through its layout by raising events on controls found by name, then
// compares what the controls show with the configuration, the recorded volumes and the messages
// sent. The fixture builds a configuration with known values and routes the volume sink, the game
// links and the password hooks into its own members, so a test reads their effects there. A test
// sets its starting values first, calls Open, which builds the dialog and runs it until it reports
// itself open, and only then clicks. Tests that check what closing does must run the dialog until
// it has closed before they look.
class CVolumeLog : public ISoundVolumeSink {
public:
    void SetBGMVolume(int32_t volume) override { bgm = volume; }
    void SetSEVolume(int32_t volume) override { se = volume; }
    void SetGameMusicVolume(int32_t volume) override { music = volume; }
    // Minus one marks a volume that nobody has set yet.
    int32_t bgm = -1, se = -1, music = -1;
};

// Entries 0 to 3 are the first set, slots k4-1 to k4-4, and entries 4 to 7 the second, k42-1 to
// k42-4. The tests rely on this when they read GetFourKey(7) after binding k42-4.
constexpr std::array<uint8_t, 8> FOUR_KEYS = {KC_A, KC_S, KC_W, KC_D, 203, 208, 200, 205};
constexpr std::array<uint8_t, 6> SIX_KEYS  = {KC_Z, KC_X, KC_C, KC_B, KC_N, KC_M};

// Holds the surroundings of one dialog. The links and the password object are global, so the
// constructor points them at this fixture and the destructor must detach them again.
class OptionDlgTest : public CDialogFixture {
protected:
    // The configuration directory is redirected while the members are initialised, before the
    // constructor body creates CGameConfig, so settings are looked up under the test's own
    // directory.
    OptionDlgTest() : m_configHome("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()) {
        InstallContentLayout(TestSourcePath("content"), "OptionDlg/OptionDlg.xml", m_dir.Path());
        m_config = std::make_unique<CGameConfig>();
        // The sink is a plain pointer to a member, so m_volumes has to outlive m_config. The three
        // volumes set below differ, which makes a mix-up between the sliders visible.
        m_config->SetSoundVolumeSink(&m_volumes);
        m_config->SetKeyMap(FOUR_KEYS);
        m_config->SetKeyMap6(SIX_KEYS);
        // One key per byte, with the lowest byte as the first drum slot. Binding K to slot 1 and J
        // to slot 2 turns the low half CD'CB into 24'25 and leaves 36'2A alone.
        m_config->SetDrumKeys(0x36'2A'CD'CB);
        m_config->SetBgVolume(100);
        m_config->SetSeVolume(110);
        m_config->SetGameMusicVolume(120);
        m_config->SetFullScreen(0);
        m_config->SetCallOpen(0);
        GameLinks links;
        links.send = [this](const CMsg& msg, int) {
            // The body is copied into a vector because the message is only lent for the duration
            // of the call.
            m_sent.push_back({msg.GetID(), {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        SetGameLinks(std::move(links));
        SecurityPasswordHooks hooks;
        hooks.openDialog = [this] { ++m_passwordDialogs; };
        hooks.messageBox = [this](int kind, const std::string& text, std::function<void(int)>) {
            m_boxes.push_back(std::to_string(kind) + ":" + GbkToUtf8(text));
        };
        CSecurityPassword& password = CSecurityPassword::GetInstance();
        // The password object is a singleton, so it is reset before the hooks and flags are set.
        // Each test then starts with a password that exists and is switched on, whatever ran
        // before it.
        password.ResetSession();
        password.SetHooks(std::move(hooks));
        password.m_hasPassword = 1;
        password.m_enabled     = 1;
    }
    ~OptionDlgTest() override {
        // The dialog goes first, while the hooks, links and configuration it may still use exist.
        // The hooks and links capture this fixture and must be gone before its members are.
        m_dlg.reset();
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
        SetGameLinks({});
    }

    // The assignment builds the new dialog before it destroys an old one, so tests that open
    // several in a loop reset m_dlg at the end of each round.
    COptionDlg& Open() {
        m_dlg = std::make_unique<COptionDlg>();
        // Opening takes several frames. The limit of 40 turns a dialog that never opens into a
        // failed expectation instead of an endless loop.
        for (int frame = 0; frame < 40 && !m_dlg->IsOpened(); ++frame) {
            m_dlg->Run();
            Frame(50);
        }
        EXPECT_TRUE(m_dlg->IsOpened());
        return *m_dlg;
    }
    // Raises the command event on the control itself, with no pointer input, so it also reaches a
    // control whose window is hidden. The ASSERT leaves only this helper: after a missing name the
    // calling test carries on.
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    // Fatal assertions need a void function, so a missing control is recorded with EXPECT and then
    // answered as not checked. An EXPECT_FALSE on a mistyped name still fails the test through
    // that record.
    bool Checked(const std::string& name) const {
        const auto* const check = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>(name);
        EXPECT_NE(check, nullptr) << name;
        return check != nullptr && check->IsChecked();
    }
    bool Shown(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control != nullptr && control->IsShownFlag();
    }
    void Slide(const std::string& name, int32_t position) {
        auto* const slider = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>(name);
        ASSERT_NE(slider, nullptr) << name;
        // The slider is moved before its event is raised, so a listener that reads the control and
        // one that uses the argument both get the new position.
        slider->SetPosition(position);
        slider->m_onPosition.Invoke(slider, position);
    }
    // A key as the key window's first label receives it.
    void Press(const std::string& catcher, uint32_t code) {
        Ctl2D::CCtlEventSink* const label = m_ui.FindControl(catcher);
        ASSERT_NE(label, nullptr) << catcher;
        label->m_onKeyDown.Invoke(code, 0, label);
    }
    // Needs a click that starts the closing beforehand. Closing runs over several frames, and what
    // it puts back can only be checked once IsClosed holds.
    void RunToClose() {
        for (int frame = 0; frame < 40 && !m_dlg->IsClosed(); ++frame) {
            m_dlg->Run();
            Frame(50);
        }
        EXPECT_TRUE(m_dlg->IsClosed());
    }
    // Copies the stored codes into a vector so that they compare directly with FOUR_KEYS and print
    // readably on failure.
    std::vector<uint8_t> ConfigFour() const {
        const auto codes = m_config->GetFourKeyCodes();
        return {codes.begin(), codes.end()};
    }

    struct Sent {
        uint16_t             id;
        std::vector<uint8_t> body;
    };
    // Members are destroyed in reverse order, so the declarations keep the environment variable
    // and the volume log alive longer than the configuration, and the configuration longer than
    // the dialog.
    CScopedEnv                   m_configHome;
    CVolumeLog                   m_volumes;
    std::unique_ptr<CGameConfig> m_config;
    std::vector<Sent>            m_sent;
    std::vector<std::string>     m_boxes;
    int                          m_passwordDialogs = 0;
    std::unique_ptr<COptionDlg>  m_dlg;
};

TEST_F(OptionDlgTest, KeysAreBoundSlotBySlotRoundTheSetAndAnUnlistedKeyIsRefused) {
    Open();
    Click("OptionKeyCheck");
    Click("k4-3");
    struct Step {
        uint32_t    code;
        const char* armedAfter;
    };
    // In order: W's slot takes Q and arms the next, an F1 (no picture) is refused and keeps
    // the slot armed, the fourth slot arms the first of its own set, not the second set.
    const Step steps[] = {{KC_Q, "k4-4"}, {KC_F1, "k4-4"}, {KC_E, "k4-1"}, {KC_R, "k4-2"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        // Each key goes to the same label whichever slot is meant; the slot that is armed decides
        // where the code lands.
        Press("Label4-1", s.code);
        EXPECT_TRUE(Checked(s.armedAfter));
        // Counting over both sets shows that arming a slot disarms the one before it, which the
        // single check above cannot show.
        int armed = 0;
        for (const char* slot : {"k4-1", "k4-2", "k4-3", "k4-4", "k42-1", "k42-2", "k42-3", "k42-4"}) {
            armed += Checked(slot) ? 1 : 0;
        }
        EXPECT_EQ(armed, 1);
    }
    // Starting at k4-3, Q goes to index 2, F1 changes nothing, E goes to index 3 and the arming
    // wraps to k4-1, so R goes to index 0 and k4-2 is left waiting with its old key.
    EXPECT_EQ(m_dlg->GetFourKey(0), KC_R);
    EXPECT_EQ(m_dlg->GetFourKey(1), KC_S);  // armed, not yet bound
    EXPECT_EQ(m_dlg->GetFourKey(2), KC_Q);
    EXPECT_EQ(m_dlg->GetFourKey(3), KC_E);
    // The second set wraps within itself; a key already bound elsewhere is taken again.
    Click("k42-4");
    Press("Label4-1", KC_Q);
    EXPECT_EQ(m_dlg->GetFourKey(7), KC_Q);
    EXPECT_TRUE(Checked("k42-1"));
    // Nothing reaches the settings before "save".
    EXPECT_EQ(ConfigFour(), std::vector<uint8_t>(FOUR_KEYS.begin(), FOUR_KEYS.end()));
}

TEST_F(OptionDlgTest, SixKeyAndDrumSlotsTakeKeysOnlyWhileTheirWindowIsShown) {
    Open();
    Click("OptionKeyCheck");
    // The slot can be armed while its window is hidden, and it stays armed until the window is
    // shown, which is why the same key press works further down without another click.
    Click("k6-6");
    Press("Label6-1", KC_P);  // the four-key window is shown: the six-key label sees nothing
    EXPECT_EQ(m_dlg->GetSixKey(5), KC_M);
    Click("SixKeyCheck");
    EXPECT_TRUE(Shown("Win6key"));
    EXPECT_FALSE(Shown("Win4key"));
    Press("Label6-1", KC_P);
    EXPECT_EQ(m_dlg->GetSixKey(5), KC_P);
    EXPECT_TRUE(Checked("k6-1"));  // slot 6 wraps to slot 1

    Click("DrumCheck");
    // The first two drum slots hand the arming to each other: J goes to slot 2 and arms slot 1,
    // the refused F2 leaves slot 1 armed, then K fills it and arms slot 2 again.
    Click("Drumk-2");
    Press("Labeldrum4-1", KC_J);
    EXPECT_EQ(m_dlg->GetDrumKey(1), KC_J);
    EXPECT_TRUE(Checked("Drumk-1"));
    Press("Labeldrum4-1", KC_F2);  // refused
    EXPECT_TRUE(Checked("Drumk-1"));
    Press("Labeldrum4-1", KC_K);
    EXPECT_EQ(m_dlg->GetDrumKey(0), KC_K);
    EXPECT_TRUE(Checked("Drumk-2"));

    Click("save");
    EXPECT_EQ(m_config->GetDrumKeys(), 0x36'2A'24'25u);  // K, J, then the other two kept
    EXPECT_EQ(m_config->GetSixKeyCodes()[5], KC_P);
}

TEST_F(OptionDlgTest, VolumesAreHeardAtOnceAndCloseGivesBackTheOnesFoundUnlessSaved) {
    struct Case {
        bool    save;
        int32_t heardAfterClose;
    };
    // In both rounds the slider moves from 100 to 200. Closing without saving brings back 100,
    // while after a save 200 is the value to keep.
    for (const Case c : {Case{false, 100}, Case{true, 200}}) {
        SCOPED_TRACE(c.save ? "saved" : "unsaved");
        // Each round starts from the same stored volume, so the result does not depend on what the
        // round before left behind.
        m_config->SetBgVolume(100);
        Open();
        Slide("BGVolume", 200);
        EXPECT_EQ(m_volumes.bgm, 200);
        EXPECT_EQ(m_config->GetBgVolume(), 200);
        if (c.save) {
            Click("save");
            EXPECT_FALSE(m_dlg->IsClosed());  // saving keeps the dialog open
        }
        Click("close");
        RunToClose();
        EXPECT_EQ(m_volumes.bgm, c.heardAfterClose);
        EXPECT_EQ(m_config->GetBgVolume(), c.heardAfterClose);
        // The effect volume was not touched and must stay at 110 in either case.
        EXPECT_EQ(m_volumes.se, 110);
        m_dlg.reset();
    }
}

TEST_F(OptionDlgTest, EffectBoxesAreStoredAtTheClickTheRestOnlyBySave) {
    // The starting values are the opposite of what the clicks below choose, so a value stored too
    // early or not at all would show.
    m_config->SetPlayerEffects(1);
    m_config->SetSceneEffects(1);
    m_config->SetViewFixed(0);
    m_config->SetNotePadPos(0);
    Open();
    EXPECT_TRUE(Checked("effect_player"));
    Click("effect_player");  // the box unticks itself before the dialog hears the click
    EXPECT_FALSE(Checked("effect_player"));
    Click("view_fixation");
    Click("notespadpos_centert");
    EXPECT_TRUE(Checked("view_fixation"));
    EXPECT_FALSE(Checked("view_default"));
    // The dialog is left without "save": the player effect click is already in the configuration,
    // while the view and note pad choices show in the boxes but are dropped.
    Click("exit");
    RunToClose();
    EXPECT_EQ(m_config->GetPlayerEffects(), 0);
    EXPECT_EQ(m_config->GetSceneEffects(), 1);
    EXPECT_EQ(m_config->GetViewFixed(), 0);
    EXPECT_EQ(m_config->GetNotePadPos(), 0);
}

TEST_F(OptionDlgTest, TheWindowSwitchesOnlyOnSaveAndOnlyWhenTheChoiceDiffers) {
    struct Case {
        std::vector<const char*> clicks;
        uint8_t                  fullScreenAfterSave;
        bool                     changed;
    };
    const Case cases[] = {
        {{"fullscreen"}, 1, true},
        {{"fullscreen", "window"}, 0, false},
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        // The number of clicks (1, 2 or 0) is different for each case and so names it in a
        // failure.
        SCOPED_TRACE(c.clicks.size());
        m_config->SetFullScreen(0);
        Open();
        EXPECT_TRUE(Checked("window"));
        for (const char* name : c.clicks) {
            Click(name);
        }
        EXPECT_EQ(m_config->GetFullScreen(), 0);  // not before "save"
        EXPECT_FALSE(m_dlg->IsWindowModeChanged());
        Click("save");
        EXPECT_EQ(m_config->GetFullScreen(), c.fullScreenAfterSave);
        EXPECT_EQ(m_dlg->IsWindowModeChanged(), c.changed);
        m_dlg.reset();
    }
}

TEST_F(OptionDlgTest, DefaultsResetKeysAndOptionsButKeepTheWindowAndCallPairs) {
    // The view starts as fixed, so a ticked view_default further down can only come from the
    // defaults.
    m_config->SetViewFixed(1);
    Open();
    Click("fullscreen");
    Click("call_open");
    Click("OptionKeyCheck");
    Click("k4-1");
    Press("Label4-1", KC_P);
    // The window and call choices were changed but not saved, and they survive the defaults as
    // they stand in the boxes. The key and volume go back.
    Click("defaultoption");
    EXPECT_TRUE(Checked("fullscreen"));
    EXPECT_FALSE(Checked("window"));
    EXPECT_TRUE(Checked("call_open"));
    EXPECT_FALSE(Checked("call_close"));
    EXPECT_TRUE(Checked("view_default"));  // from the record's default
    // The default key itself is not spelled out: it is enough that P is gone and that the slot
    // agrees with the configuration.
    EXPECT_NE(m_dlg->GetFourKey(0), KC_P);
    EXPECT_EQ(m_dlg->GetFourKey(0), m_config->GetFourKeyCodes()[0]);
    // The volume was 100 before. The default reaches both the configuration and the sound sink
    // without a "save".
    EXPECT_EQ(m_config->GetBgVolume(), 127);
    EXPECT_EQ(m_volumes.bgm, 127);
}

// The screen light is the full-screen glow: "save" switches it as chosen, the defaults at once.
TEST_F(OptionDlgTest, TheScreenLightSwitchesTheGlowOnSaveAndWithTheDefaults) {
    // The dialog is not handed this object, so the checks on m_enabled show that it reaches the
    // glow by itself.
    CGaussianBlur blur(0, 1, 0);
    m_config->SetScreenLight(1);
    blur.m_enabled = true;
    Open();
    Click("screenlight_close");
    EXPECT_TRUE(blur.m_enabled) << "not before save";
    Click("save");
    EXPECT_EQ(m_config->GetScreenLight(), 0);
    EXPECT_FALSE(blur.m_enabled);
    Click("defaultoption");  // the default light is on
    EXPECT_TRUE(Checked("screenlight_open"));
    EXPECT_TRUE(blur.m_enabled);
}

TEST_F(OptionDlgTest, EachTabShowsOnlyItsPageAndThePasswordPageNeedsAPassword) {
    Open();
    EXPECT_TRUE(Shown("OptionVolumeWindow"));
    EXPECT_FALSE(Shown("OptionKeyWindow"));
    EXPECT_FALSE(Shown("OptionSPSwitchWindow"));
    // The volume tab comes last on purpose: the refused click on the password tab below must leave
    // that page on view.
    for (const char* tab : {"OptionKeyCheck", "OptionGameCheck", "OptionSPSwitch", "OptionVolumeCheck"}) {
        SCOPED_TRACE(tab);
        Click(tab);
        const std::string t = tab;
        EXPECT_EQ(Shown("OptionKeyWindow"), t == "OptionKeyCheck");
        EXPECT_EQ(Shown("OptionGameWindow"), t == "OptionGameCheck");
        EXPECT_EQ(Shown("OptionVolumeWindow"), t == "OptionVolumeCheck");
        EXPECT_EQ(Shown("OptionSPSwitchWindow"), t == "OptionSPSwitch");
        EXPECT_EQ(Checked("OptionSPSwitch"), t == "OptionSPSwitch");
    }
    EXPECT_TRUE(m_boxes.empty());

    // The password is taken away while the dialog is open, so the check has to happen at the click
    // and not when the dialog opens.
    CSecurityPassword::GetInstance().m_hasPassword = 0;
    Click("OptionSPSwitch");
    EXPECT_FALSE(Shown("OptionSPSwitchWindow"));
    EXPECT_FALSE(Checked("OptionSPSwitch"));
    EXPECT_TRUE(Shown("OptionVolumeWindow"));  // nothing else changes
    ASSERT_EQ(m_boxes.size(), 1u);
    // Only part of the message is looked for. The hook has already turned the text from GBK into
    // UTF-8, so it can be compared with the literal here.
    EXPECT_NE(m_boxes[0].find("安全密码"), std::string::npos);
}

TEST_F(OptionDlgTest, ThePasswordSwitchesOnAtOnceAndOffOnlyByTheServersAnswer) {
    CSecurityPassword& password = CSecurityPassword::GetInstance();
    password.m_enabled = 0;
    Open();
    EXPECT_TRUE(Checked("SPoff"));
    Click("SPon");
    EXPECT_TRUE(Checked("SPon"));
    EXPECT_FALSE(Checked("SPoff"));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].id, MSG_SECURITY_PASSWORD_ON_OFF);
    EXPECT_EQ(m_sent[0].body, std::vector<uint8_t>{1});

    // Switching off sends nothing by itself; it opens the password dialog and the flag waits for
    // the result message.
    Click("SPoff");
    EXPECT_EQ(m_passwordDialogs, 1);
    EXPECT_EQ(password.m_enabled, 1);  // still on until the answer
    struct Case {
        uint8_t result;
        uint8_t enabled;
    };
    // The refusal comes first because it must leave the password on for the success that follows.
    // Either way the resulting state is sent: result 1 sends a 1, result 0 sends a 0.
    for (const Case c : {Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(int(c.result));
        // Cleared for each result, so that exactly one message can be expected from it.
        m_sent.clear();
        m_dlg->OnMsg(&MsgWriter(MSG_SECURITY_PASSWORD_RESULT).u8(c.result).Get());
        EXPECT_EQ(password.m_enabled, c.enabled);
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].id, MSG_SECURITY_PASSWORD_ON_OFF);
        EXPECT_EQ(m_sent[0].body, std::vector<uint8_t>{c.enabled});
        EXPECT_EQ(Checked("SPon"), c.enabled != 0);
        EXPECT_EQ(Checked("SPoff"), c.enabled == 0);
    }
}

// "save" against first_steps.lua: the server reads the whole block, byte by byte.
TEST_F(OptionDlgTest, SaveSendsTheWholeOptionBlockTheServerReads) {
    CScopedEnv   data("XDG_DATA_HOME", (m_dir.Path() / "data").string());
    CInstanceMgr instance;
    instance.SetNetHandler(CreateWirelink());
    Open();
    Click("OptionKeyCheck");
    Click("k4-1");
    Press("Label4-1", KC_P);
    Click("call_open");
    Slide("GameMusicVolume", 40);
    // The block the save will send, built from a copy of what it stores.
    CGameConfig::OptionBlock expected = m_config->BuildOptionBlock();
    expected[6]  = KC_P;  // four-key slot 1 follows the six six-key codes
    expected[16] = 40;    // the game music volume, third of the volumes
    expected[43] = 1;     // the call pop-ups close the block
    std::string block;
    // Makes a decimal list such as "1,2,3" for the script's parameter; the comma is written before
    // every byte except the first.
    for (const uint8_t b : expected) {
        block += (block.empty() ? "" : ",") + std::to_string(b);
    }
    CTestServer server(ScriptFile("first_steps.lua"),
                       TestServerOptions{.params = {{"case", "options"}, {"block", block}}});
    // The click is passed as an action for the session to run, so "save" happens with the test
    // server in place.
    RunScriptSession(server, *instance.GetNetHandler(), [this] { Click("save"); });
    EXPECT_EQ(m_config->BuildOptionBlock(), expected);
    instance.GetNetHandler()->Close();
}

// The password's switch against first_steps.lua: on at once, off by the server's answer.
TEST_F(OptionDlgTest, ThePasswordSwitchGoesOverTheWire) {
    CScopedEnv   data("XDG_DATA_HOME", (m_dir.Path() / "data").string());
    CInstanceMgr instance;
    instance.SetNetHandler(CreateWirelink());
    // Added before the dialog exists, so a message arriving early finds m_dlg null and is skipped.
    // The handler captures this fixture, but it belongs to an instance local to the test.
    instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
        msg.Clear();
        if (m_dlg != nullptr) {
            m_dlg->OnMsg(&msg);
        }
    });
    // The switch sends through the game links, so the recording link of the fixture is replaced
    // here by ones that use the connection. The destructor clears them.
    SetGameLinks(ConnectionLinks());
    CSecurityPassword::GetInstance().m_enabled = 0;
    Open();
    CTestServer server(ScriptFile("first_steps.lua"),
                       TestServerOptions{.params = {{"case", "password"}}});
    // The only click is "SPon". The password ending up off therefore has to come from what the
    // script sends back.
    RunScriptSession(server, *instance.GetNetHandler(), [this] { Click("SPon"); });
    EXPECT_EQ(CSecurityPassword::GetInstance().m_enabled, 0);
    EXPECT_TRUE(Checked("SPoff"));
    instance.GetNetHandler()->Close();
}

}  // namespace
