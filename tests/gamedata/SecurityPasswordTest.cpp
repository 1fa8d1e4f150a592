// The security password: a guarded request is held until the server accepts the password, and
// goes out exactly once with the caller's flag.

#include <gtest/gtest.h>

#include "CapturedLinks.h"
#include "GbkBytes.h"
#include "MsgWriter.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Cipher.h"

namespace {

// The guard is a process-wide singleton, so its state would leak from one test to the next unless
// both ends of the fixture reset it. Each hook records its call in a member here, which lets a
// test count dialogs and boxes without any user interface.
class SecurityPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        guard.ResetSession();
        SecurityPasswordHooks hooks;
        hooks.openDialog  = [this] { ++dialogs; };
        hooks.accountName = [] { return std::string("acct"); };
        // The box does not answer itself. Its callback is kept, and the test plays the button
        // press later by calling pendingAnswer with a button number.
        hooks.messageBox  = [this](int, const std::string& text, std::function<void(int)> answer) {
            boxes.push_back(text);
            pendingAnswer = std::move(answer);
        };
        hooks.openPage        = [this](const std::string& url) { pages.push_back(url); };
        hooks.setPasswordPage = "https://example.invalid/secpass";
        guard.SetHooks(std::move(hooks));
    }
    // The hooks capture this fixture, while the singleton outlives it. They are replaced by empty
    // ones here so that no later call reaches a destroyed object.
    void TearDown() override {
        guard.SetHooks({});
        guard.ResetSession();
    }
    // Plays the server's answer. Result 0 releases what is held; result 1 keeps it and brings up
    // the box for a wrong password.
    void Verify(uint8_t result) {
        MsgWriter w(MSG_SECURITY_PASSWORD_RESULT);
        w.u8(result);
        guard.OnVerifyResult(w.Get());
    }
    // OnDialogOk empties the string it is given, so the literal is copied into a local that can be
    // modified and then checked.
    void TypePassword(const char* text) {
        std::string password = text;
        guard.OnDialogOk(password);
        EXPECT_TRUE(password.empty());  // wiped
    }
    // The item is the whole body, as four little-endian bytes. For small items body[0] is
    // therefore enough to tell one purchase from another.
    static CMsg Purchase(int32_t item) { return IntsMsg(15000, {item}); }

    CSecurityPassword&       guard = CSecurityPassword::GetInstance();
    CapturedLinks            links;
    int                      dialogs = 0;
    std::vector<std::string> boxes;
    std::vector<std::string> pages;
    std::function<void(int)> pendingAnswer;
};

}  // namespace

TEST_F(SecurityPasswordTest, WithoutAPasswordTheRequestGoesAtOnceWithItsFlag) {
    for (const int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        links.sent.clear();
        guard.Send(Purchase(1), flag);
        ASSERT_EQ(links.sent.size(), 1u);
        EXPECT_EQ(links.sent[0].flag, flag);
    }
    // The second way past the guard: a password exists, but the protection is switched off, so the
    // request goes out without a dialog.
    guard.m_hasPassword = 1;
    guard.m_enabled     = 0;
    links.sent.clear();
    guard.Send(Purchase(1), 1);
    EXPECT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(SecurityPasswordTest, AHeldRequestIsSentOnceAfterTheRightPassword) {
    // Setting this field alone is enough to have requests held, because ResetSession does not
    // leave m_enabled at 0.
    guard.m_hasPassword = 1;
    guard.Send(Purchase(42), 0);  // a flag-0 request is held too, not lost
    EXPECT_TRUE(links.sent.empty());
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(guard.IsRequestDone());

    TypePassword("wrong");
    ASSERT_EQ(links.sent.size(), 1u);
    EXPECT_EQ(links.sent[0].id, MSG_SECURITY_PASSWORD);
    EXPECT_EQ(links.sent[0].flag, 1);
    // The explicit length 5 keeps the NUL after the account name, which a plain literal would
    // lose. The body is 5 bytes of name, 32 hex digits and a closing NUL, 38 in all; the password
    // itself is not in it.
    const std::string body(links.sent[0].body.begin(), links.sent[0].body.end());
    EXPECT_EQ(body, std::string("acct\0", 5) + Md5Hex("wrong", 5) + std::string(1, '\0'));

    Verify(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], IconvGbk("密码错误，请重新输入"));
    ASSERT_TRUE(pendingAnswer);
    pendingAnswer(1);
    EXPECT_EQ(dialogs, 2);  // a fresh dialog; the request is still held
    EXPECT_EQ(links.sent.size(), 1u);

    TypePassword("right");
    Verify(0);
    // Two password messages, for the wrong and the right attempt, come before the purchase, which
    // is why it sits at index 2.
    ASSERT_EQ(links.sent.size(), 3u);
    EXPECT_EQ(links.sent[2].id, 15000);
    EXPECT_EQ(links.sent[2].flag, 0);  // the caller's flag
    EXPECT_EQ(links.sent[2].body, std::vector<uint8_t>({42, 0, 0, 0}));
    EXPECT_EQ(boxes.back(), IconvGbk("密码正确,操作成功"));
    EXPECT_TRUE(guard.IsRequestDone());
    EXPECT_FALSE(guard.HasHeld());

    Verify(0);  // a duplicate answer resends nothing
    Verify(2);
    EXPECT_EQ(links.sent.size(), 3u);
}

TEST_F(SecurityPasswordTest, CancelDropsTheHeldRequestAndAChainIsOneUnit) {
    guard.m_hasPassword = 1;
    guard.Send(Purchase(1), 1);
    guard.OnDialogCancel();
    EXPECT_TRUE(guard.IsRequestDone());
    Verify(0);  // nothing waits: ignored
    EXPECT_TRUE(links.sent.empty());

    // Both purchases wait behind one dialog and one password, then leave in the order of the
    // array.
    const CMsg chain[] = {Purchase(7), Purchase(8)};
    guard.SendChain(chain, 1);
    EXPECT_EQ(guard.CountHeld(), 2u);
    TypePassword("");  // an empty password is not refused: the digest of no bytes goes out
    Verify(0);
    ASSERT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_SECURITY_PASSWORD, 15000, 15000}));
    EXPECT_EQ(links.sent[1].body[0], 7);
    EXPECT_EQ(links.sent[2].body[0], 8);
}

TEST_F(SecurityPasswordTest, AFollowUpGoesOnlyAfterItsUnitWasReleasedAndAsksNothing) {
    EXPECT_FALSE(guard.SendFollowUp(Purchase(1), 1)) << "nothing released in a new session";
    EXPECT_TRUE(links.sent.empty());

    guard.Send(Purchase(1), 1);  // no password: released at once
    EXPECT_TRUE(guard.SendFollowUp(Purchase(2), 1));
    ASSERT_EQ(links.sent.size(), 2u);
    EXPECT_EQ(links.sent[1].body[0], 2);
    EXPECT_EQ(links.sent[1].flag, 1);

    // The count restarts here, so the indexes below begin with the password message of the new
    // unit.
    links.sent.clear();
    guard.m_hasPassword = 1;
    guard.Send(Purchase(3), 1);
    EXPECT_FALSE(guard.SendFollowUp(Purchase(4), 1)) << "its unit still waits";
    TypePassword("pw");
    Verify(0);
    EXPECT_TRUE(guard.SendFollowUp(Purchase(5), 1));
    EXPECT_TRUE(guard.SendFollowUp(Purchase(6), 1));
    EXPECT_EQ(dialogs, 1) << "one password for the unit";
    // Purchase 4 is absent: a refused follow-up is not queued for later. Only 3, 5 and 6 follow
    // the password.
    ASSERT_EQ(links.SentIds(), (std::vector<uint16_t>{MSG_SECURITY_PASSWORD, 15000, 15000, 15000}));
    EXPECT_EQ(links.sent[1].body[0], 3);
    EXPECT_EQ(links.sent[3].body[0], 6);

    guard.Send(Purchase(7), 1);
    guard.OnDialogCancel();
    EXPECT_FALSE(guard.SendFollowUp(Purchase(8), 1)) << "a dropped unit has no follow-ups";
    EXPECT_EQ(links.sent.size(), 4u);
}

// Switching it off is the server selection's (and the options') answer: the security walk.
TEST_F(SecurityPasswordTest, LoginQuestionAndCreatePage) {
    guard.MaybeAskEnable();  // no password: off for this login
    EXPECT_EQ(guard.m_enabled, 0);

    // A new session is needed because the call above left m_enabled at 0.
    guard.ResetSession();
    guard.m_hasPassword = 1;
    guard.MaybeAskEnable();
    ASSERT_TRUE(pendingAnswer);
    pendingAnswer(4);  // "no": asks the password with nothing held
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(guard.m_askPending, 0);
    TypePassword("pw");
    Verify(0);
    EXPECT_EQ(links.SentIds(), std::vector<uint16_t>{MSG_SECURITY_PASSWORD}) << "nothing was held";

    // The stored callback can be called twice: button 4 opens nothing, then button 3 opens the
    // page set in the hooks.
    guard.ShowCreatePassword();
    pendingAnswer(4);
    EXPECT_TRUE(pages.empty());
    pendingAnswer(3);
    EXPECT_EQ(pages, std::vector<std::string>{"https://example.invalid/secpass"});
}
