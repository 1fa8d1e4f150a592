/*
 * Drives a small dialog through requests and replies and checks when the controls it waits with
 * are disabled and enabled again. Requests end in a stub that only records their ids, and a reply
 * is fed straight into OnMsg, so the effect of each step can be checked on the next line. The list
 * of awaited reply ids is the state most tests turn on: a request adds an entry, a matching reply
 * takes one out, and the controls come back once the list is empty. The password test records what
 * is sent through the global game links instead.
 */
#include "dialog/NetDialogBase.h"

#include <gtest/gtest.h>

#include <vector>

#include "2DControl/UIPicFolder.h"
#include "DialogFixture.h"
#include "MsgWriter.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"

namespace {

constexpr const char* NET_LAYOUT = "NetDlg\\NetDlg.xml";

// Requests 100 and 200 are answered by 101 and 201; "Buy" and "Sell" wait for the replies.
class CShopDialog : public CNetDialogBase {
public:
    std::vector<uint16_t> sent;
    std::vector<uint16_t> handled;
    bool                  followUp = false;  // the reply to 100 sends 200

    void Request(uint16_t id) {
        CMsg msg(id);
        SendAndWait(&msg, 1);
    }
    void RequestGuarded(uint16_t id) {
        CMsg msg(id);
        SendAndWaitGuarded(&msg, 1);
    }

protected:
    void RegisterHandlers() override {
        AddHandler(101, &CShopDialog::OnBuyAck);
        AddHandler(201, &CShopDialog::OnSellAck);
        AddWaitControl("Buy");
        AddWaitControl("Sell");
        // Has no window in the layout, so each wait also covers a listed name that finds no
        // control.
        AddWaitControl("Missing");
    }
    void CreateLayout() override { LoadUILayout(NET_LAYOUT, true); }
    void SendToServer(const CMsg& msg, int flag, int) override {
        EXPECT_EQ(flag, 1);
        sent.push_back(msg.GetID());
    }
    void PlaySound(int32_t) override {}

private:
    void OnBuyAck(CMsg* msg) {
        handled.push_back(msg->GetID());
        if (followUp) {
            // Cleared before the send so that a later 101 does not send 200 again. The new request
            // starts inside the handler, while the reply to 100 is still being processed.
            followUp = false;
            Request(200);
        }
    }
    void OnSellAck(CMsg* msg) { handled.push_back(msg->GetID()); }
};

class NetDialogBase : public CDialogFixture {
protected:
    NetDialogBase() {
        // The layout has to be written before Run, because CreateLayout loads it under this name.
        Write(
            NET_LAYOUT,
            "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"200\" y=\"150\" w=\"400\" h=\"300\">"
            "<Window name=\"Buy\" x=\"10\" y=\"10\" w=\"50\" h=\"20\"/>"
            "<Window name=\"Sell\" x=\"70\" y=\"10\" w=\"50\" h=\"20\"/>"
            "</WinMainEffect></Screen>");
        m_dialog.Run();
    }
    // The name must be one from the layout, as the lookup result is used without a check.
    bool Disabled(const char* name) const { return FindUIControl(name)->IsDisabled(); }
    void Reply(uint16_t id) {
        CMsg msg(id);
        m_dialog.OnMsg(&msg);
    }

    CShopDialog m_dialog;
};

TEST_F(NetDialogBase, RequestsOfOneIdWaitForAReplyEach) {
    m_dialog.Request(100);
    m_dialog.Request(100);
    m_dialog.Request(100);
    EXPECT_EQ(m_dialog.sent, (std::vector<uint16_t>{100, 100, 100}));
    EXPECT_TRUE(Disabled("Buy"));
    EXPECT_TRUE(Disabled("Sell"));
    for (int reply = 1; reply <= 2; ++reply) {
        Reply(101);
        EXPECT_TRUE(Disabled("Buy")) << "one reply answers one request; reply " << reply;
        // Equal ids are kept as separate entries: three waits for 101 leave 3 - 1 = 2 after the
        // first reply and 1 after the second.
        EXPECT_EQ(m_dialog.GetAwaitedIds().size(), static_cast<size_t>(3 - reply));
    }
    Reply(101);
    EXPECT_FALSE(Disabled("Buy"));
    EXPECT_FALSE(Disabled("Sell"));
    EXPECT_EQ(m_dialog.handled, (std::vector<uint16_t>{101, 101, 101}));
}

TEST_F(NetDialogBase, DifferentRequestsComeBackInEitherOrder) {
    // Both passes use the same dialog, so the second also relies on the first leaving no wait
    // behind.
    for (const bool sellFirst : {false, true}) {
        SCOPED_TRACE(sellFirst ? "201 first" : "101 first");
        m_dialog.Request(100);
        m_dialog.Request(200);
        Reply(sellFirst ? 201 : 101);
        EXPECT_TRUE(Disabled("Buy"));
        Reply(sellFirst ? 101 : 201);
        EXPECT_FALSE(Disabled("Buy"));
        EXPECT_TRUE(m_dialog.GetAwaitedIds().empty());
    }
}

TEST_F(NetDialogBase, AFollowUpRequestKeepsTheControlsDisabledUntilItsReply) {
    m_dialog.followUp = true;
    m_dialog.Request(100);
    Reply(101);
    EXPECT_EQ(m_dialog.sent, (std::vector<uint16_t>{100, 200}));
    EXPECT_TRUE(Disabled("Sell"));
    Reply(201);
    EXPECT_FALSE(Disabled("Sell"));
}

TEST_F(NetDialogBase, AHiddenControlIsLeftAloneAtSendAndEnabledAtTheEnd) {
    FindUIControl("Sell")->Show(false);
    // Disabled by hand, not by the request. The control is enabled after the reply all the same,
    // so the end of a wait does not restore an earlier state.
    FindUIControl("Sell")->Enable(false);
    m_dialog.Request(100);
    EXPECT_TRUE(Disabled("Buy"));
    FindUIControl("Sell")->Show(true);
    Reply(101);
    EXPECT_FALSE(Disabled("Sell"));
}

TEST_F(NetDialogBase, RepliesNotAwaitedOrWithoutHandlerChangeNothing) {
    m_dialog.Request(100);
    Reply(201);  // handled, but nobody waits for it
    // The handler runs even though only 101 is awaited; being handled and ending a wait are
    // separate things.
    EXPECT_EQ(m_dialog.handled, std::vector<uint16_t>{201});
    EXPECT_TRUE(Disabled("Buy"));
    Reply(301);  // no handler: not for this dialog
    EXPECT_EQ(m_dialog.GetAwaitedIds(), std::vector<uint16_t>{101});
    EXPECT_TRUE(Disabled("Buy"));
}

TEST(ReadReplyOk, ZeroIsSuccessAndATruncatedReplyIsNot) {
    CMsg ok     = MsgWriter(101).u32(0).Get();
    CMsg failed = MsgWriter(101).u32(3).Get();
    CMsg empty(101);
    EXPECT_TRUE(ReadReplyOk(&ok));
    EXPECT_FALSE(ReadReplyOk(&failed));
    EXPECT_FALSE(ReadReplyOk(&empty)) << "a body too short reads as zeros, but is no success";
}

TEST(SwapImageDir, ReturnsThePreviousFolder) {
    SetPicFolder("Shop\\");
    // The first swap returns what SetPicFolder stored, so both work on the same folder setting.
    EXPECT_EQ(CNetDialogBase::SwapImageDir("Other\\"), "Shop\\");
    EXPECT_EQ(CNetDialogBase::SwapImageDir("Shop\\"), "Other\\");
    SetPicFolder("");
}

}  // namespace

// The guarded form: a password the player cancels drops the request and its wait, so the
// controls come back; a password that is right lets the request go and the wait stands.
TEST_F(NetDialogBase, ACancelledPasswordEndsTheWaitOfItsRequest) {
    // The guard is a single shared instance, so its session is reset before the test relies on it.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    std::vector<uint16_t> wire;
    GameLinks             links;
    links.send = [&wire](const CMsg& msg, int) { wire.push_back(msg.GetID()); };
    SetGameLinks(std::move(links));

    guard.m_hasPassword = 1;
    m_dialog.RequestGuarded(100);
    EXPECT_TRUE(wire.empty()) << "held for the password";
    // The wait starts with the request, not when the message leaves, so the controls are already
    // disabled while the password is pending.
    EXPECT_TRUE(Disabled("Buy"));
    guard.OnDialogCancel();
    EXPECT_TRUE(wire.empty());
    EXPECT_FALSE(Disabled("Buy"));
    EXPECT_TRUE(m_dialog.GetAwaitedIds().empty());

    // A second unit in place of a held first drops the first's wait only.
    m_dialog.RequestGuarded(100);
    m_dialog.RequestGuarded(200);
    // The held 100 was waiting for 101; replacing it removes that entry and leaves 201 for the new
    // request.
    EXPECT_EQ(m_dialog.GetAwaitedIds(), (std::vector<uint16_t>{201}));

    guard.ResetSession();  // no password: sent at once, the wait ends with the reply
    m_dialog.RequestGuarded(200);
    EXPECT_EQ(wire, (std::vector<uint16_t>{200}));
    // 200 was requested twice, once held and once sent, so two replies are given to cover a wait
    // for each, though only one message reached the wire.
    Reply(201);
    Reply(201);
    EXPECT_FALSE(Disabled("Sell"));
    // The send link refers to the local wire, so it is replaced before wire goes out of scope.
    SetGameLinks({});
}
