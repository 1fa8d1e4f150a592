// The new player's dialog on its sample layout: the choosers' wrapping, what each chooser does
// to the preview, the look OK sends, and that only the server's answer ends the dialog; then
// the same look over the real connection against the test server's script.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/lobby/NewPlayerDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"

namespace {

// A preview that only writes down what it was asked.
class CFakePreview : public INewPlayerPreview {
public:
    struct Log {
        std::vector<std::string> calls;
        CPlayerInfo              built;  // the last record a model was built from
        float                    factor = 0;
    };
    explicit CFakePreview(Log& log) : m_log(log) {}
    void Build(Ctl2D::CCtlAvtShow*, const CPlayerInfo& record) override {
        m_log.calls.push_back("build");
        m_log.built.gender    = record.gender;
        m_log.built.skinTone  = record.skinTone;
        m_log.built.bodyClass = record.bodyClass;
        for (size_t s = 0; s < 8; ++s) {
            m_log.built.worn[s] = record.worn[s];
        }
    }
    void SetBodyShape(float factor) override {
        m_log.calls.push_back("body");
        m_log.factor = factor;
    }
    void SwapPart(int32_t slot, int32_t code, uint8_t tone, bool male) override {
        m_log.calls.push_back("swap " + std::to_string(slot) + " " + std::to_string(code) +
                              " tone " + std::to_string(tone) + (male ? " male" : " female"));
    }

private:
    Log& m_log;
};

struct Sent {
    uint16_t             id;
    int                  flag;
    std::vector<uint8_t> body;
};

class NewPlayerDlgTest : public CDialogFixture {
protected:
    NewPlayerDlgTest() : m_configHome("XDG_CONFIG_HOME", (m_dir.Path() / "config").string()) {
        InstallContentLayout(TestSourcePath("content"), "NewPlayerDlg/NewPlayerDlg.xml",
                             m_dir.Path());
        m_config = std::make_unique<CGameConfig>();
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            m_sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        SetGameLinks(std::move(links));
    }
    ~NewPlayerDlgTest() override {
        m_dlg.reset();
        SetGameLinks({});
    }

    CNewPlayerDlg& Open(uint8_t gender) {
        m_dlg = std::make_unique<CNewPlayerDlg>(Gbk("新人"), gender,
                                                std::make_unique<CFakePreview>(m_preview));
        for (int frame = 0; frame < 40 && !m_dlg->IsOpened(); ++frame) {
            m_dlg->Run();
            Frame(50);
        }
        EXPECT_TRUE(m_dlg->IsOpened());
        return *m_dlg;
    }
    std::string Label(const std::string& name) const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        EXPECT_NE(label, nullptr) << name;
        return label != nullptr ? GbkToUtf8(label->GetText()) : "";
    }
    void Click(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
    }

    CScopedEnv                     m_configHome;
    std::unique_ptr<CGameConfig>   m_config;
    CFakePreview::Log              m_preview;
    std::vector<Sent>              m_sent;
    std::unique_ptr<CNewPlayerDlg> m_dlg;
};

std::vector<uint8_t> LookBytes(uint8_t tone, uint8_t body, std::initializer_list<int32_t> codes) {
    return MsgWriter().u8(tone).u8(body).i32s(codes).Body();
}

TEST_F(NewPlayerDlgTest, TheFirstLookIsBuiltWholeWithTheGendersFixedParts) {
    struct Case {
        uint8_t gender;
        int32_t worn[6];
        const char* labels[6];
    };
    const Case cases[] = {
        {0, {900007, 4596, 1253, 1255, 900011, 358},
         {"正常", "正常", "诱惑女佣", "水色诱惑", "紫色轻盈", "紫色凉鞋"}},
        {1, {900001, 4532, 1247, 92, 900005, 147},
         {"正常", "正常", "紫发", "色彩背心", "璀璨牛仔", "透气新款"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gender " + std::to_string(c.gender));
        m_preview = {};
        Open(c.gender);
        ASSERT_EQ(m_preview.calls, std::vector<std::string>{"build"});
        EXPECT_EQ(m_preview.built.gender, c.gender);
        EXPECT_EQ(m_preview.built.skinTone, 0);
        EXPECT_EQ(m_preview.built.bodyClass, 1);
        for (size_t s = 0; s < 6; ++s) {
            EXPECT_EQ(m_preview.built.worn[s], c.worn[s]) << "slot " << s;
        }
        EXPECT_EQ(m_preview.built.worn[6], ITEM_CODE_EMPTY);
        EXPECT_EQ(Label("nick"), "新人");
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(Label("Label" + std::to_string(i)), c.labels[i]) << "chooser " << i;
        }
        m_dlg.reset();
    }
}

TEST_F(NewPlayerDlgTest, TheArrowsWrapRoundEachList) {
    Open(0);
    struct Case {
        const char* arrow;
        const char* label;
        const char* shows;
    };
    // In order: each click moves on from where the one before left its chooser.
    const Case cases[] = {
        {"left1", "Label1", "偏瘦"},  {"right1", "Label1", "正常"},
        {"right1", "Label1", "偏瘦"}, {"right1", "Label1", "正常"},  // two rows, never "丰满"
        {"left0", "Label0", "浅黑"},  {"right0", "Label0", "正常"},
        {"right0", "Label0", "褐色"}, {"left2", "Label2", "短发"},
        {"right2", "Label2", "诱惑女佣"}, {"right5", "Label5", "飞天小猪"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        Click(c.arrow);
        EXPECT_EQ(Label(c.label), c.shows);
    }
}

TEST_F(NewPlayerDlgTest, EachChooserChangesThePreviewItsOwnWay) {
    struct Case {
        uint8_t     gender;
        const char* arrow;
        std::string call;
        float       factor;  // of a body call
    };
    const Case cases[] = {
        // Skin: the whole model again, with the new tone.
        {0, "right0", "build", 0},
        // Body: the shape factor of the class now chosen, by gender.
        {0, "right1", "body", 80.0f / 90.0f},
        {1, "left1", "body", 100.0f / 110.0f},
        // A garment: one part swapped into its slot, the tone laid on again.
        {0, "right2", "swap 1 1297 tone 0 female", 0},
        {0, "left3", "swap 2 900018 tone 0 female", 0},
        {1, "right4", "swap 3 583 tone 0 male", 0},
        {1, "right5", "swap 5 331 tone 0 male", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        m_preview = {};
        Open(c.gender);
        m_preview.calls.clear();
        Click(c.arrow);
        ASSERT_EQ(m_preview.calls, std::vector<std::string>{c.call});
        if (c.call == "body") {
            EXPECT_FLOAT_EQ(m_preview.factor, c.factor);
        }
        if (c.call == "build") {
            EXPECT_EQ(m_preview.built.skinTone, 2);
        }
        m_dlg.reset();
    }
    // Back to the normal body is the neutral shape for either gender.
    EXPECT_FLOAT_EQ(CNewPlayerDlg::BodyFactor(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(CNewPlayerDlg::BodyFactor(1, 1), 1.0f);
}

TEST_F(NewPlayerDlgTest, AGarmentSwappedAfterASkinChangeCarriesTheNewTone) {
    Open(1);
    Click("left0");  // 浅黑, tone 3
    m_preview.calls.clear();
    Click("right3");
    EXPECT_EQ(m_preview.calls, std::vector<std::string>{"swap 2 1239 tone 3 male"});
}

TEST_F(NewPlayerDlgTest, OkSendsTheLookEachTimeAndOnlyTheAnswerCloses) {
    Open(0);
    Click("OK");
    Click("OK");
    ASSERT_EQ(m_sent.size(), 2u);
    for (const Sent& sent : m_sent) {
        EXPECT_EQ(sent.id, MSG_NEW_PLAYER_LOOK);
        EXPECT_EQ(sent.flag, 0);
        EXPECT_EQ(sent.body, LookBytes(0, 1, {4596, 1253, 1255, 358}));
    }
    // Escape, another message and time leave it open and the account without a character.
    m_dlg->Cancel();
    CMsg other(MSG_TUTORIAL_PROGRESS);
    m_dlg->OnMsg(&other);
    RunFrames(10);
    EXPECT_FALSE(m_dlg->IsClosed());
    EXPECT_EQ(m_config->m_hasCharacter, 0);

    CMsg answer(MSG_NEW_PLAYER_LOOK_SET);
    m_dlg->OnMsg(&answer);
    RunFrames(40);
    EXPECT_TRUE(m_dlg->IsClosed());
    EXPECT_EQ(m_config->m_hasCharacter, 1);
}

TEST_F(NewPlayerDlgTest, TheLookChosenIsTheLookSent) {
    Open(1);
    for (const char* arrow : {"left0", "left1", "right2", "right2", "left3", "right4", "left5"}) {
        Click(arrow);
    }
    Click("OK");
    ASSERT_EQ(m_sent.size(), 1u);
    // Skin 浅黑 (3), body 偏瘦 (0), hair 红发, coat 红色运动短衫, pants 舞台牛仔, shoes 蓝色鞋子.
    EXPECT_EQ(m_sent[0].body, LookBytes(3, 0, {900002, 900014, 583, 900016}));
}

// The same dialog against first_steps.lua: two OKs, then the server's 1016 closes it.
TEST_F(NewPlayerDlgTest, TheServerReadsTwoLooksAndItsAnswerClosesTheDialog) {
    CScopedEnv   data("XDG_DATA_HOME", (m_dir.Path() / "data").string());
    CInstanceMgr instance;
    instance.SetNetHandler(CreateWirelink());
    instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
        msg.Clear();
        if (m_dlg != nullptr) {
            m_dlg->OnMsg(&msg);
        }
    });
    SetGameLinks(ConnectionLinks());
    CTestServer server(ScriptFile("first_steps.lua"),
                       TestServerOptions{.params = {{"case", "new_player"}}});
    RunScriptSession(
        server, *instance.GetNetHandler(),
        [this] {
            Open(0);
            Click("OK");
            Click("OK");
        },
        [this] { m_dlg->Run(); });
    RunFrames(40);
    EXPECT_TRUE(m_dlg->IsClosed());
    EXPECT_EQ(m_config->m_hasCharacter, 1);
    instance.GetNetHandler()->Close();
    m_dlg.reset();
}

}  // namespace
