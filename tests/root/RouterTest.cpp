#include <gtest/gtest.h>

#include "MsgWriter.h"
#include "StateTestSupport.h"
#include "dialog/DialogBase.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/social/FriendAddedQueue.h"

namespace {

using Events = std::vector<std::string>;

CMsg TwoWords(uint16_t id, uint16_t first, uint16_t second) {
    return MsgWriter(id).u16(first).u16(second).Get();
}

// The angel-badge manager, remembering the first 16-bit field of every message it gets.
class CReadingAngelBadgeMgr : public CAngelBadgeMgr {
public:
    void OnMessage(CMsg& msg) override {
        uint16_t first = 0;
        MsgReadWord(msg, first);
        got.emplace_back(msg.GetID(), first);
    }
    std::vector<std::pair<uint16_t, uint16_t>> got;
};

// Remembers, for every message it gets, the first 16-bit field read from where it stands.
class CMessageDialog : public CDialogBase {
public:
    void OnMsg(CMsg* msg) override {
        uint16_t first = 0;
        MsgReadWord(*msg, first);
        got.emplace_back(msg->GetID(), first);
    }
    std::vector<std::pair<uint16_t, uint16_t>> got;
};

class RouterTest : public CClientFixture {
protected:
    void SetUp() override {
        Connect();
        m_mgr->RegisterRouter();
    }

    // A state that remembers the first field of every message it is given.
    void AddReadingState(int32_t id) {
        AddState(id, [this](CTestState& state) {
            state.m_onMessage = [this](CMsg& msg) {
                uint16_t first = 0;
                MsgReadWord(msg, first);
                m_firstFields.push_back(first);
            };
        });
    }

    void ServerSends(const CMsg& msg) { ASSERT_TRUE(m_peer->Send(msg)); }

    size_t                m_stateMessages = 0;
    std::vector<uint16_t> m_firstFields;
};

TEST_F(RouterTest, KeepAliveIsAnsweredOncePerMessageEvenWithoutAState) {
    for (int i = 0; i < 3; ++i) {
        ServerSends(CMsg(MSG_KEEP_ALIVE));
    }
    auto                  dialog = std::make_unique<CMessageDialog>();
    CMessageDialog* const popup  = dialog.get();
    m_mgr->SetPopup(0, std::move(dialog));
    PumpUntil([&] { return popup->got.size() == 3; });
    EXPECT_EQ(popup->got.size(), 3u);  // the first pop-up sees every message
    EXPECT_EQ(SentByClient(),
              (std::vector<uint16_t>{MSG_KEEP_ALIVE_ACK, MSG_KEEP_ALIVE_ACK, MSG_KEEP_ALIVE_ACK}));
}

TEST_F(RouterTest, PartnerChallengeFromARoomSendsTheClientToServerSelection) {
    AddReadingState(6);
    AddState(2);
    EnterState(6);
    m_ui.calls.clear();
    ServerSends(TwoWords(12024, 3, 9));
    PumpUntil([&] { return !m_firstFields.empty(); });

    EXPECT_EQ(m_room.m_chosenArea, 3);
    EXPECT_EQ(m_room.m_chosenChannel, 9);
    EXPECT_EQ(m_room.m_serverName, Gbk("搭档挑战频道"));
    EXPECT_TRUE(m_room.m_channelName.empty());
    EXPECT_EQ(m_ui.messageText, Gbk("进入搭档挑战舞台中……"));
    EXPECT_EQ(m_ui.calls.front(), "message box 0100");
    EXPECT_NE(std::find(m_ui.calls.begin(), m_ui.calls.end(), "fade 1000"), m_ui.calls.end());
    EXPECT_EQ(m_mgr->m_partnerChallenge, 1);
    EXPECT_EQ(m_mgr->GetRequestedId(), 2);
    EXPECT_EQ(m_background.GetRequestedId(), 2);
    // The state still reads the message from the start of its body.
    EXPECT_EQ(m_firstFields, std::vector<uint16_t>{3});
}

TEST_F(RouterTest, PartnerChallengeInTheLobbyOnlyReachesTheState) {
    AddReadingState(3);
    EnterState(3);
    ServerSends(TwoWords(12024, 3, 9));
    PumpUntil([&] { return !m_firstFields.empty(); });
    EXPECT_EQ(m_firstFields, std::vector<uint16_t>{3});
    EXPECT_EQ(m_room.m_chosenArea, 0);
    EXPECT_EQ(m_mgr->m_partnerChallenge, 0);
    EXPECT_EQ(m_mgr->GetRequestedId(), 0);
}

TEST_F(RouterTest, ABusyStateGetsNoMessagesButTheMatchLobbyFollowsThePartnerChannel) {
    struct Case {
        uint16_t channelKind;
        uint16_t id;
        int32_t  requested;
    };
    // 12021's result is the partner manager's: 0 ends the challenge, a refusal keeps it.
    const Case cases[] = {{7, 12021, 2}, {7, 1010, 2}, {7, 2001, 0}, {5, 12021, 0},
                          {7, 12021, 0}};
    CPartnerMgr partner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::atomic<bool> release{false};
        AddState(4, [&](CTestState& state) {
            state.m_loader = [&] {
                while (!release.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            };
            state.m_onMessage = [this](CMsg&) { ++m_stateMessages; };
        });
        AddState(2);
        m_mgr->RequestState(4);
        m_mgr->Update();
        ASSERT_TRUE(m_mgr->IsStateBusy());
        m_room.m_channelKind = c.channelKind;

        CMsg msg = TwoWords(c.id, 1, 2);
        if (c.id == MSG_PARTNER_CHALLENGE_END) {
            // The last case is the refused one.
            const int32_t result = &c == &cases[std::size(cases) - 1] ? -1 : 0;
            msg                  = IntsMsg(c.id, {result});
        }
        m_mgr->DispatchMessage(msg);
        EXPECT_EQ(m_stateMessages, 0u);
        EXPECT_EQ(m_mgr->GetRequestedId(), c.requested);

        release = true;
        m_mgr->RequestState(2);
        RunUntilRunning();
        m_events.Take();
    }
}

// The angel-badge manager among them: it sees every message, one the partner manager reads
// before it and one no other manager takes.
TEST_F(RouterTest, EveryReaderStartsAtTheBodyStart) {
    AddReadingState(3);
    EnterState(3);
    CPartnerMgr           partner;
    CReadingAngelBadgeMgr angels;
    auto                  dialog = std::make_unique<CMessageDialog>();
    CMessageDialog* const popup  = dialog.get();
    m_mgr->SetPopup(0, std::move(dialog));
    for (const uint16_t id : {uint16_t{2032}, uint16_t{MSG_PARTNER_LEAVE_ACK}, uint16_t{9999}}) {
        SCOPED_TRACE(id);
        m_firstFields.clear();
        popup->got.clear();
        angels.got.clear();
        CMsg     msg     = TwoWords(id, 77, 88);
        uint32_t skipped = 0;
        MsgReadDword(msg, skipped);  // a reader before the router
        m_mgr->DispatchMessage(msg);
        EXPECT_EQ(m_firstFields, std::vector<uint16_t>{77});
        ASSERT_EQ(popup->got.size(), 1u);
        EXPECT_EQ(popup->got[0].second, 77);
        EXPECT_EQ(angels.got, (std::vector<std::pair<uint16_t, uint16_t>>{{id, 77}}));
    }
}

TEST_F(RouterTest, AFriendAddedNoticeReachesTheQueueBeforeTheState) {
    CFriendAddedQueue queue;
    size_t            queuedWhenStateSaw = 0;
    AddState(3, [&](CTestState& state) {
        state.m_onMessage = [&](CMsg& msg) {
            if (msg.GetID() == MSG_FRIEND_ADDED_BY) {
                queuedWhenStateSaw = queue.Count();
            }
        };
    });
    EnterState(3);
    m_mgr->DispatchMessage(MsgWriter(MSG_FRIEND_ADDED_BY).str("Amy").Get());
    EXPECT_EQ(queuedWhenStateSaw, 1u);
    std::string front;
    queue.Front(front);
    EXPECT_EQ(front, "Amy");
}

// The hall asks for the own garden: its list must not empty or refill the shared house's pots.
TEST_F(RouterTest, OnlyAGardenListOutsideTheHallFillsTheHousePots) {
    struct Case {
        int32_t state;
        uint8_t kind;  // the first pot's plant afterwards
    };
    const Case cases[] = {{16, 7}, {6, 3}, {40, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        CHouseRoomData house;
        house.m_pots[0].kind = 7;
        AddState(c.state);
        EnterState(c.state);
        // one pot: the ripe apple tree in pot 1, then the own garden's wetness pair and tail
        CMsg msg = MsgWriter(MSG_GARDEN).i32(0).i32(1).u8(1).u8(3).u8(3).i32(300)
                       .u8(0).u8(0).u8(0).u8(0).i32(0).u8(3).u8(0).u8(0).u8(1).u8(0).u8(0)
                       .Get();
        m_mgr->DispatchMessage(msg);
        EXPECT_EQ(house.m_pots[0].kind, c.kind);
    }
}

// The server-selection state hands the option block to the settings record.
class OptionBlockTest : public RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        AddState(2, [](CTestState& state) {
            state.m_onMessage = [](CMsg& msg) {
                if (msg.GetID() == 2042) {
                    g_pGameConfig->OnServerOptions(msg);
                }
            };
        });
        EnterState(2);
    }

    CMsg ServerBlock(uint32_t result, uint8_t fullScreen) {
        CGameConfig::OptionBlock block = m_config.BuildOptionBlock();
        block[25]                      = fullScreen;  // after keys, volumes and effect options
        return MsgWriter(2042).u32(result).bytes({block.begin(), block.end()}).Get();
    }

    CGameConfig m_config;
};

TEST_F(OptionBlockTest, ABlockWithAnotherFullScreenSettingIsAnsweredWithOurs) {
    struct Case {
        uint32_t result;
        uint8_t  serverFullScreen;
        bool     answered;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, false}, {5, 0, false}};
    m_config.SetFullScreen(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serverFullScreen);
        ServerSends(ServerBlock(c.result, c.serverFullScreen));
        PumpUntil([&] { return !m_events.Take().empty(); });  // the state has had it
        const std::vector<uint16_t> sent = SentByClient();
        EXPECT_EQ(sent, c.answered ? std::vector<uint16_t>{2039} : std::vector<uint16_t>{});
    }
}

TEST_F(OptionBlockTest, TheAnswerCarriesTheWholeBlockWithTheLocalFullScreenFlag) {
    m_config.SetFullScreen(1);
    m_config.SetBgVolume(99);
    ServerSends(ServerBlock(0, 0));
    PumpUntil([&] { return !m_events.Take().empty(); });
    CMsg answer;
    ASSERT_TRUE(m_peer->Receive(answer, TEST_WAIT_MS));
    ASSERT_EQ(answer.GetID(), 2039);
    const CGameConfig::OptionBlock expected = m_config.BuildOptionBlock();
    ASSERT_EQ(answer.GetBodySize(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), answer.GetBody()));
    EXPECT_EQ(answer.GetBody()[25], 1);
    EXPECT_EQ(answer.GetBody()[14], 99);  // the background volume came back from the server
}

}  // namespace
