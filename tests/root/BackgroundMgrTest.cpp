#include "BackgroundMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateTestSupport.h"

namespace {

class CBackLayerUIMgr : public CMrvUIMgr {
public:
    void LoadBackLayer(const char* path) override { calls.push_back(std::string("load ") + path); }
    void ClearBackLayer() override { calls.push_back("clear"); }

    std::vector<std::string> calls;
};

class Background : public CClientFixture {
protected:
    CBackLayerUIMgr m_backLayer;  // made after the fixture's UI manager: the one in use
};

TEST_F(Background, FollowsTheRequestsOnlyWhileConnected) {
    m_background.Start();
    m_background.Update();
    EXPECT_EQ(m_background.GetCurrentId(), 1);
    EXPECT_EQ(m_background.GetBackground(), nullptr) << "the login screen has none";

    m_background.RequestState(3);
    EXPECT_EQ(m_background.GetRequestedId(), 0) << "dropped while disconnected";
    m_background.RequestState(17);
    EXPECT_EQ(m_background.GetRequestedId(), 17) << "the web pages open from the login screen";
    m_background.Update();
    EXPECT_EQ(m_background.GetCurrentId(), 17);
    EXPECT_EQ(m_background.GetPreviousId(), 1);
    EXPECT_EQ(m_background.GetBackground(), nullptr);
    EXPECT_TRUE(m_backLayer.calls.empty());
}

TEST_F(Background, MakesEachBackgroundOnceAndReplacesItOnAChange) {
    Connect();
    m_background.RequestState(3);
    m_background.RequestState(3);
    m_background.Update();
    m_background.Update();
    EXPECT_EQ(m_backLayer.calls, std::vector<std::string>{"load BG\\BG_Lobby\\BG_Lobby.xml"});

    m_room.m_channelKind = CHANNEL_KIND_MATCH;
    m_background.RequestState(4);
    m_background.Update();
    EXPECT_EQ(m_backLayer.calls,
              (std::vector<std::string>{"load BG\\BG_Lobby\\BG_Lobby.xml", "clear",
                                        "load BG\\BG_MatchLobby\\BG_Match.xml"}));
    auto* const match = dynamic_cast<CPictureBackground*>(m_background.GetBackground());
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->GetFolder(), "BG\\BG_MatchLobby\\");

    const struct {
        int32_t     id;
        uint16_t    channelKind;
        bool        object;
        const char* layout;  // null: nothing loaded
    } cases[] = {
        {2, 0, true, nullptr},
        {4, CHANNEL_KIND_STAGE_MATCH, true, "load BG\\BG_Lobby\\BG_Lobby.xml"},
        {4, CHANNEL_KIND_PARTNER, true, "load BG\\BG_MatchLobby\\BG_Match.xml"},
        {4, 1, true, nullptr},
        {6, 0, true, nullptr},
        {9, 0, true, "load BG\\BG_Teaching\\BG_Teaching.xml"},
        {14, 0, true, "load BG\\BG_Shop\\BG_Shop.xml"},
        {24, 0, true, nullptr},
        {10, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        m_room.m_channelKind = c.channelKind;
        m_backLayer.calls.clear();
        const std::unique_ptr<IBackground> made = CBackgroundMgr::MakeBackground(c.id);
        EXPECT_EQ(made != nullptr, c.object) << c.id;
        EXPECT_EQ(m_backLayer.calls,
                  c.layout ? std::vector<std::string>{c.layout} : std::vector<std::string>{})
            << c.id;
    }

    m_backLayer.calls.clear();
    m_background.Release();
    EXPECT_EQ(m_backLayer.calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(m_background.GetBackground(), nullptr);
}

}  // namespace
