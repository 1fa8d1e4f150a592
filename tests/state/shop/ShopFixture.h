/*
 * Drives a CStateShop through the calls a running client would make, so tests can act on it and
 * read the result. The constructor prepares the layout files, dress tables and local player; a
 * test then fills the catalogue and calls Open, which creates the shop. From there Step advances a
 * frame, Deliver and ClickOn feed in messages and clicks, and Enabled and Shown read the controls
 * back.
 */
#pragma once

// The mall on its sample layout (its numbered controls written out by the table builder, as the
// build does), with a catalogue built from records as the server pages them, a local player and
// a small dress table.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogueMsgs.h"
#include "StateScreenFixture.h"
#include "TableBuilder.h"
#include "TestSupport.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "state/shop/StateShop.h"

class CShopFixture : public CStateScreenFixture {
protected:
    CShopFixture() {
        InstallShopLayout();
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        // The dress tables are reached through free functions, not a member, so rows could carry
        // over between tests; they are cleared here and in the destructor.
        ClearDressTables();
        LoadDressTableText(
            "30001 cap_man_pate.x\n30002 coat_woman_coat.x\n30003 long_man_hair.x\n"
            "30004 short_man_hair.x\n");
        std::string hairs;
        // Adds 25 hair rows, 40000 to 40024, the first being "40000 h40000_man_hair.x".
        for (int32_t code = 40000; code < 40025; ++code) {
            hairs += std::to_string(code) + " h" + std::to_string(code) + "_man_hair.x\n";
        }
        LoadDressTableText(hairs);
        m_catalogue.SetCacheDir(m_dir.Path());
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.gender = 1;
        local.FillDefaultParts();
        m_players.AddPlayer(local, true, true);
    }
    ~CShopFixture() override {
        // Destroys the shop while the dress tables are still loaded.
        m_shop.reset();
        ClearDressTables();
    }

    // ASSERT macros return from the enclosing void function, so a failure here ends this helper
    // but not the constructor that called it.
    void InstallShopLayout() {
        const std::string layout =
            ReadWholeFile(TestSourcePath("content/pack/Datas/UI/Shop/Shop.xml"));
        const std::string list = ReadWholeFile(TestSourcePath("content/layouts/Shop/Shop.txt"));
        std::string       expanded, error;
        ASSERT_TRUE(ExpandNumberedControls(layout, list, expanded, error)) << error;
        const std::optional<std::string> gbk = Utf8ToGbk(expanded);
        ASSERT_TRUE(gbk.has_value());
        Write("Shop/Shop.xml", *gbk);
    }
    // The catalogue built from records, as the server pages them.
    void BuildCatalogue(const std::vector<PageRecord>& records) {
        m_catalogue.OnMsg(CataloguePage(records, 0).Get());
        m_catalogue.OnMsg(SetPage(0, {}, 0).Get());
        ASSERT_TRUE(m_catalogue.AreListsBuilt());
    }
    void Open() {
        m_shop = std::make_unique<CStateShop>();
        m_shop->Load2DInterface();
        m_shop->Initialize();
        // Drops whatever loading and initialising sent, leaving only later traffic for a test to
        // check.
        m_net->sent.clear();
    }
    void Step(uint32_t ms = 20) {
        Frame(ms);
        m_ui.RenderFade();
        m_shop->MainStep();
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_shop->OnMessage(msg);
    }
    // Invokes the command handler directly, without checking whether the control is disabled or
    // hidden.
    void ClickOn(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    // A missing control also gives false, so a false result doesn't prove the name exists.
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }

    CPlayerInfoMgr              m_players;
    CItemInfoMgr                m_catalogue;
    // Null until Open, which must come before Step or Deliver.
    std::unique_ptr<CStateShop> m_shop;
};
