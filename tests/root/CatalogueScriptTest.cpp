// The owned items and the catalogue against the server's side of them: the test server runs
// the scripts, the client's router hands the messages to the managers, and what they send goes
// back on the same connection.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "testserver/TestServerProcess.h"

namespace {

class CatalogueScript : public testing::Test {
protected:
    CatalogueScript() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {
        m_states.RegisterRouter();
        SetGameLinks(ConnectionLinks());
        ClearDressTables();
        LoadDressTableText("2201 jacket_man_coat22.x\n1201 dress_woman_one12.x\n");
    }
    ~CatalogueScript() override {
        ClearDressTables();
        SetGameLinks({});
        m_states.UnregisterRouter();
    }

    // Runs the script with its params against the client; the server must pass.
    void Run(const char* script, std::vector<std::pair<std::string, std::string>> params,
             const std::function<void()>& afterConnect) {
        TestServerOptions options;
        options.params  = std::move(params);
        options.dataDir = m_home / "server";  // one key for every run, as the client pins it
        CTestServer server(ScriptFile(script), options);
        RunScriptSession(server, *m_instance.GetNetHandler(), afterConnect);
        m_instance.GetNetHandler()->Close();
    }

    CTempDir       m_home;
    CScopedEnv     m_env;
    CInstanceMgr   m_instance;
    CStateMgr      m_states;
    CPlayerInfoMgr m_players;
};

TEST_F(CatalogueScript, OwnedItemsPageAndUpdateTheLocalPlayer) {
    CPlayerInfo me;
    m_players.AddPlayer(me, true, true);
    CMyItemList items;
    Run("owned_items.lua", {}, nullptr);

    std::vector<int32_t> codes;
    for (const CMyItem& item : items.items) {
        codes.push_back(item.code);
    }
    EXPECT_EQ(codes, (std::vector<int32_t>{2201, 1201, 2301, 100979, 100980, 100981, 100982, 100983,
                                           100984, 100981, 100876}));
    EXPECT_EQ(items.permanentCodes, (std::vector<int32_t>{2201, 2301}));
    const CPlayerInfo* const local = m_players.GetLocalPlayer();
    EXPECT_EQ(local->itemBit100979, 1 << 8);
    EXPECT_EQ(local->itemBit100981, 1);
    EXPECT_EQ(local->itemBit100983, 1 << 24);
    EXPECT_EQ(local->item100876Count, 5);
    EXPECT_EQ(m_players.m_coupleCertificateCode, 6600);
}

TEST_F(CatalogueScript, ADownloadIsCachedAndTheNextLoginSendsItsStamp) {
    const std::filesystem::path cache = m_home / "cache";
    std::filesystem::create_directories(cache);
    {
        CItemInfoMgr mgr;
        mgr.SetCacheDir(cache);
        Run("catalogue.lua", {{"mode", "download"}}, [&] { mgr.CheckItemCache(); });
        EXPECT_TRUE(mgr.AreListsBuilt());
        EXPECT_EQ(mgr.GetStamp(), 900);
        ASSERT_NE(mgr.FindForSale(2201, 0), nullptr);
        EXPECT_EQ(mgr.FindForSale(2201, 0)->optionsG.size(), 2u);
        EXPECT_EQ(mgr.FindSetList(14001)->size(), 1u);
    }
    {
        CItemInfoMgr mgr;
        mgr.SetCacheDir(cache);
        Run("catalogue.lua", {{"mode", "equal"}, {"stamp", "900"}}, [&] { mgr.CheckItemCache(); });
        EXPECT_TRUE(mgr.AreListsBuilt());
        EXPECT_EQ(mgr.GetAllItems().size(), 3u);
        EXPECT_EQ(mgr.GetForSaleSets()[0]->slots[1].code, 1201);
    }
    {
        CItemInfoMgr mgr;
        mgr.SetCacheDir(cache);
        Run("catalogue.lua", {{"mode", "nodownload"}, {"stamp", "900"}, {"server", "901"}},
            [&] { mgr.CheckItemCache(); });
        EXPECT_TRUE(mgr.AreListsBuilt());
        EXPECT_EQ(mgr.GetStamp(), 901);
    }
    CItemInfoMgr mgr;
    mgr.SetCacheDir(cache);
    Run("catalogue.lua", {{"mode", "equal"}, {"stamp", "901"}}, [&] { mgr.CheckItemCache(); });
    EXPECT_EQ(mgr.GetAllItems().size(), 3u);
}

TEST_F(CatalogueScript, TheSandboxServesTheSampleCatalogueAndOwnedItems) {
    CMyItemList  items;
    CItemInfoMgr mgr;
    mgr.SetCacheDir(m_home.Path());
    CTestServer server(TestServerScript::Sandbox());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()))
        << GbkToUtf8(client->GetLastError());
    client->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 0);
    mgr.CheckItemCache();
    PumpClientUntil(*client, [&] { return mgr.AreListsBuilt() && items.items.size() == 25; });
    server.Stop();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
    ASSERT_TRUE(mgr.AreListsBuilt()) << server.GetOutput();
    EXPECT_EQ(mgr.GetStamp(), 20261218);
    // The love-test, star, flash-sale, alchemy and nobles-game items, the pets' dress and head
    // wear, the hunt's balls and cards and the home page's four coats among them.
    EXPECT_EQ(mgr.GetAllItems().size(), 70u);
    EXPECT_NE(mgr.FindHidden(101034, 1), nullptr) << "a catch ball the room names";
    EXPECT_EQ(mgr.GetForSaleSets().size(), 9u);
    EXPECT_EQ(mgr.GetSetContents().size(), 9u);
    // The home page finds each featured code in an outfit of its M-coin set list.
    const ItemList* const featured = mgr.FindSetList(458);
    ASSERT_NE(featured, nullptr);
    EXPECT_EQ(featured->size(), 4u);
    for (const int32_t code : {29838, 29841, 29848, 29845}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(std::any_of(featured->begin(), featured->end(), [code](const CItemInfo* set) {
            const auto& slots = static_cast<const CSetInfo*>(set)->slots;
            return std::any_of(slots.begin(), slots.end(),
                               [code](const CItemInfo& part) { return part.code == code; });
        }));
        EXPECT_NE(mgr.FindForSale(code, 0), nullptr) << "sold alone for G coins";
    }
    EXPECT_TRUE(mgr.IsPill(100002));
    // The catalogue's twelve, then the wardrobe's more clothes, the rings and two gift packs.
    ASSERT_EQ(items.items.size(), 25u);
    EXPECT_EQ(items.permanentCodes,
              (std::vector<int32_t>{1101, 1301, 100876, 1297, 1397, 1285, 1421, 1432, 26304, 600001}));
    EXPECT_EQ(std::string(items.items[0].name), Gbk("清爽短发"));
    // Clothes are kept in the wardrobe, the sample outfit worn; gift packs in the gift box.
    EXPECT_EQ(items.items[0].slotNo, 0xFFFF);
    EXPECT_EQ(items.items[0].markB, 1);
    EXPECT_EQ(items.items[4].slotNo, 5);  // a tool keeps its place in the list
    EXPECT_EQ(items.items[15].markA, 1);  // the expired coat
    EXPECT_EQ(items.items[23].slotNo, 0xFFFE);  // the first gift pack
}

}  // namespace
