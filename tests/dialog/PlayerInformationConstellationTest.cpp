// The constellation page of the player panel: the stars, trials and summons of the local
// player's page, the read-only page of anyone else, and the replies that draw them.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlTip.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Gbk.h"

namespace {

// A star byte holds the index of the last lit star, not a count: 0 means one star is lit and 7
// means eight are. Zero is therefore already taken, and an empty sign needs this value of its own.
constexpr uint8_t UNLIT     = 0xFF;  // no star of the sign lit
// The same value travels both ways: in a reply it says that nothing is summoned, and in the
// panel's own summon message it asks for hiding.
constexpr uint8_t NO_SUMMON = 0xFF;

// A sign's stars and trial, by sign index; the reply's builder puts them in the wire's order.
struct ZodiacSigns {
    // Unlike trials, stars has no initialiser, so a plain ZodiacSigns holds indeterminate star
    // bytes. Start from NoneLit(), which fills them.
    std::array<uint8_t, 12> stars;
    std::array<uint8_t, 12> trials{};
};

class PlayerInformationConstellationTest : public PlayerInformationDlgTest {
public:
    // Takes a copy because reading moves the message's read position. Clear() puts that position
    // back at the start of the body, so the dialog reads from the first field.
    void Hand(CMsg msg) {
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    void Route(CMsg& msg) { Hand(msg); }
    // Reads the control's own flag, whether or not the window around it is open. That is why the
    // star tests can check all signs without opening a page first.
    bool Shown(const std::string& name) { return Control(name.c_str())->IsShownFlag(); }
    // An open message box holds the dialogs back: what the panel set shows once it is gone.
    bool Enabled(const std::string& name) {
        // This has a side effect: the box is gone afterwards. A test that also checks the notice
        // must call BoxText() before Enabled().
        m_ui.CloseMessageBox();
        return !Control(name.c_str())->IsDisabled();
    }
    // The placeholder keeps a missing box from being dereferenced and makes the failed comparison
    // readable.
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<no box>";
    }
    // The two numbers are joined with no separator: sign 3, star 6 gives "Star36", and sign 11,
    // star 8 gives "Star118". Star indexes here stay at 9 or below, so the last digit is the star
    // and what precedes it is the sign.
    static std::string Star(const char* prefix, int sign, int star) {
        return prefix + std::to_string(sign) + std::to_string(star);
    }
    static ZodiacSigns NoneLit() {
        ZodiacSigns s;
        // Zero bytes would light star 0 of each sign, so the array has to be filled explicitly.
        s.stars.fill(UNLIT);
        return s;
    }
    // 56001 for `name`: the star bytes go out for signs 8..11, 4..7, 0..3.
    static CMsg Constellation(const std::string& name, const ZodiacSigns& signs,
                              uint8_t summoned = NO_SUMMON, int32_t elves = 40, int32_t result = 0,
                              bool whole = true) {
        // The body is a 32-bit result, the name, twelve star bytes, twelve trial bytes, the summon
        // byte and the 32-bit elf count.
        MsgWriter msg(MSG_CONSTELLATION_INFO);
        msg.i32(result).str(name);
        // Wire position p carries sign 8 - 4 * (p / 4) + p % 4: position 0 is sign 8, position 5
        // is sign 5 and position 11 is sign 3. A test that sets only signs 4 to 7 would not notice
        // a reader that ignores this order, since those sit at their own positions.
        for (int sign : {8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}) {
            msg.u8(signs.stars[static_cast<size_t>(sign)]);
        }
        // The trials go out in plain sign order; only the star bytes are regrouped.
        msg.bytes({signs.trials.begin(), signs.trials.end()}).u8(summoned).i32(elves);
        return whole ? msg.Get() : msg.Truncated(1);
    }
    // An empty list leaves a message with nothing but its result, which is how the refusal of a
    // summon is built.
    static CMsg Bytes(uint16_t id, int32_t result, std::initializer_list<uint8_t> bytes) {
        return MsgWriter(id).i32(result).u8s(bytes).Get();
    }
    // The body of the last `id` sent, as bytes.
    std::vector<uint8_t> Body(uint16_t id) const {
        const CMsg* const sent = LastSent(id);
        if (sent == nullptr) {
            // No such message gives an empty vector, so comparing with a non-empty expectation
            // fails cleanly instead of crashing.
            return {};
        }
        // Works on a copy, so the recorded message keeps its read position and can be examined
        // again.
        CMsg                 msg = *sent;
        std::vector<uint8_t> bytes(msg.GetRemaining());
        // The size is taken again after the rewind, because GetRemaining() counts from the current
        // read position and would miss bytes that had already been read.
        msg.Clear();
        bytes.resize(msg.GetRemaining());
        msg.ReadData(bytes.data(), bytes.size());
        return bytes;
    }
    // Leaves the couple view for the local player's own before choosing the sign. The grey tab
    // serves for passed signs as well: the guardian test opens sign 4 this way after its trial is
    // passed.
    void OpenSign(int sign) {
        Check("checkcouple", false);
        Check("checkme", true);
        Click(("ZoTabGrayCheck" + std::to_string(sign)).c_str());
    }
};

// The stars are asked for once the viewed player's record is in (the record's tests), never
// twice for one record.
TEST_F(PlayerInformationConstellationTest, TheOpenPanelWaitsForTheRecordBeforeAskingForStars) {
    Open("Xiao");
    EXPECT_EQ(LastSent(MSG_CONSTELLATION_REQUEST), nullptr);
}

// Star levels by sign: none lit shows the first star with its arrow; a level shows the lit
// stars, the next with its arrow, and hides the rest. The first wire byte is sign 8's.
TEST_F(PlayerInformationConstellationTest, TheRepliesStarsDrawEachSignFromItsOwnByte) {
    Open("Me");
    ZodiacSigns signs = NoneLit();
    signs.stars[8]    = 2;  // the first byte on the wire
    signs.stars[3]    = 7;  // the last: all eight lit
    Hand(Constellation("Me", signs, NO_SUMMON, 123));
    EXPECT_EQ(Text("elfNum"), "123");
    EXPECT_EQ(m_dlg->GetShownPlayer().markTablesA[8], 2);
    EXPECT_EQ(m_dlg->GetShownPlayer().markTablesA[0], UNLIT);
    // The columns are the star button's visibility and enabled state, then the visibility of its
    // arrow and of its background picture.
    struct Case {
        int  sign, star;
        bool starShown, enabled, arrow, back;
    };
    // Sign 0 has no star lit, so star 0 is next and star 1 is hidden. Sign 8 has byte 2: stars 0
    // to 2 are lit, 3 is next and 4 is hidden. Sign 3 has byte 7, which is its eighth and last
    // star, so no arrow remains.
    const Case CASES[] = {
        {0, 0, true, true, true, false},  // none lit: the first is next
        {0, 1, false, false, false, false},
        {8, 0, true, false, false, true},  // lit
        {8, 2, true, false, false, true},
        {8, 3, true, true, true, false},  // next
        {8, 4, false, false, false, false},
        {3, 7, true, false, false, true},  // all lit: nothing next
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.sign << ", " << c.star);
        EXPECT_EQ(Shown(Star("Star", c.sign, c.star)), c.starShown);
        EXPECT_EQ(Enabled(Star("Star", c.sign, c.star)), c.enabled);
        EXPECT_EQ(Shown(Star("Stararrow", c.sign, c.star)), c.arrow);
        EXPECT_EQ(Shown(Star("StarBG", c.sign, c.star)), c.back);
    }
    // The arguments are sign, star and which of the star's two fades. Fade 1 is the one that
    // hovering also starts. Sign 8 has star 0 lit too, but its sign is incomplete, so the same
    // fade must stay still there.
    ASSERT_NE(m_dlg->GetStarEffect(3, 0, 1), nullptr);
    EXPECT_TRUE(m_dlg->GetStarEffect(3, 0, 1)->IsRunning());  // a whole sign glows
    EXPECT_FALSE(m_dlg->GetStarEffect(8, 0, 1)->IsRunning());
}

// Three replies that must be dropped whole: a wrong name, a non-zero result and a short body. Each
// carries star byte 3 for sign 0, so a panel that took any of them would show it in markTablesA.
TEST_F(PlayerInformationConstellationTest, AReplyForSomeoneElseChangesNothing) {
    Open("Me");
    ZodiacSigns signs = NoneLit();
    signs.stars[0]    = 3;
    Hand(Constellation("Stranger", signs, NO_SUMMON, 999));
    EXPECT_EQ(Text("elfNum"), "0");
    EXPECT_EQ(m_dlg->GetShownPlayer().markTablesA[0], UNLIT);
    EXPECT_FALSE(Shown("Star00"));
    // The name is right from here on, so only the result can be the reason for dropping the reply.
    Hand(Constellation("Me", signs, NO_SUMMON, 40, 1));  // refused
    EXPECT_EQ(m_dlg->GetShownPlayer().markTablesA[0], UNLIT);
    // The star bytes arrive intact ahead of the cut. The check therefore proves that nothing is
    // stored until the whole message has been read.
    Hand(Constellation("Me", signs, NO_SUMMON, 40, 0, false));  // the elves short by a byte
    EXPECT_EQ(m_dlg->GetShownPlayer().markTablesA[0], UNLIT);
}

// Follows one star from click to reply: the click opens a question with the price, OK sends the
// sign and star as two bytes, and the server's answer decides what happens next.
TEST_F(PlayerInformationConstellationTest, AStarCostsItsSignsShareOfTheElvesAndOkLightsIt) {
    Open("Me");
    Hand(Constellation("Me", NoneLit()));
    struct Case {
        int         sign;
        const char* cost;
    };
    // The prices fit 220 elves shared among the sign's stars and rounded down: 220 / 8 = 27, 220 /
    // 9 = 24 and 220 / 10 = 22.
    const Case CASES[] = {{0, "27"}, {7, "24"}, {1, "22"}};  // 8, 9 and 10 stars
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.sign);
        OpenSign(c.sign);
        // With nothing lit, star 0 is the next one in each sign and so the one that can be bought.
        Click(Star("Star", c.sign, 0).c_str());
        EXPECT_EQ(BoxText(), Gbk("你确定要点亮这颗星星吗？需要消耗") + c.cost + Gbk("星座精灵。"));
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
        EXPECT_EQ(Body(MSG_STAR_LIGHT), (std::vector<uint8_t>{uint8_t(c.sign), 0}));
        Click("ZoZodiacClose");
    }
    // Emptied so that a constellation request found below can only be the answer to the reply that
    // follows.
    m_sent.clear();
    // Result 0 carries no star. The panel asks for the player's constellation again and draws from
    // that reply, while result 1 only brings up the notice about too few elves.
    Hand(IntsMsg(MSG_STAR_LIT, {0}));
    ASSERT_NE(LastSent(MSG_CONSTELLATION_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_CONSTELLATION_REQUEST)), "Me");
    Hand(IntsMsg(MSG_STAR_LIT, {1}));
    EXPECT_EQ(BoxText(), Gbk("对不起，您剩余星座精灵不足以点亮这颗星星！"));
}

TEST_F(PlayerInformationConstellationTest, OnlyTheNextStarAnswersThePointer) {
    Open("Me");
    ZodiacSigns signs = NoneLit();
    // Byte 5 lights stars 0 to 5, so Star36 is the next star and Star33 is a lit one.
    signs.stars[3]    = 5;
    Hand(Constellation("Me", signs));
    OpenSign(3);
    auto* const next = dynamic_cast<Ctl2D::CCtlButton*>(Control("Star36"));
    auto* const lit  = dynamic_cast<Ctl2D::CCtlButton*>(Control("Star33"));
    ASSERT_NE(next, nullptr);
    ASSERT_NE(lit, nullptr);
    Ctl2D::CEftAlphaBlend* const glow = m_dlg->GetStarEffect(3, 6, 1);
    ASSERT_NE(glow, nullptr);
    // As the checks show, argument 0 is the pointer arriving and 1 is it leaving. Arriving shows
    // the background and starts fade 1 alone; leaving undoes both.
    next->m_onHover.Invoke(next, 0);
    EXPECT_TRUE(Shown("StarBG36"));
    EXPECT_TRUE(glow->IsRunning());
    EXPECT_FALSE(m_dlg->GetStarEffect(3, 6, 0)->IsRunning());
    next->m_onHover.Invoke(next, 1);
    EXPECT_FALSE(Shown("StarBG36"));
    EXPECT_FALSE(glow->IsRunning());
    // The leaving event hides the background of the next star, so the handler has to tell a lit
    // star apart or its picture would vanish after the pointer passed over it.
    lit->m_onHover.Invoke(lit, 1);  // a lit star keeps its picture
    EXPECT_TRUE(Shown("StarBG33"));
}

TEST_F(PlayerInformationConstellationTest, AnotherPlayersPageShowsStarsAndTabsButNoAction) {
    Open("Xiao");
    ZodiacSigns signs = NoneLit();
    signs.stars[0]    = 1;
    signs.trials[5]   = 1;
    // Trials 0 to 5 are passed, so sign 0 gets its coloured tab and sign 6 keeps the grey one. Six
    // passes would also be enough for an angel button on the local player's page, which makes the
    // hidden buttons below a real check.
    for (int t = 0; t < 6; ++t) {
        signs.trials[static_cast<size_t>(t)] = 1;
    }
    Hand(Constellation("Xiao", signs));
    EXPECT_TRUE(Shown("Star00"));
    // Only stars 0 and 1 are lit. On the local player's page star 2 would be shown as the next
    // one, with an arrow and enabled; here it is shown but disabled.
    EXPECT_TRUE(Shown("Star02"));
    EXPECT_TRUE(Shown("ZoTabCheck0"));
    EXPECT_FALSE(Shown("ZoTabGrayCheck0"));
    EXPECT_TRUE(Shown("ZoTabGrayCheck6"));
    for (const char* name : {"StarTask", "StarCall", "StarHide", "ZoCallAngelD", "ZoCallAngelX",
                             "ZoHideAngelD", "ZoHideAngelX"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    // For signs 1 to 11 star 0 is the next star, the very one that would carry an arrow and take
    // clicks on the local player's page.
    for (int sign = 0; sign < 12; ++sign) {
        EXPECT_FALSE(Shown(Star("Stararrow", sign, 0))) << sign;
        EXPECT_FALSE(Enabled(Star("Star", sign, 0))) << sign;
    }
    EXPECT_FALSE(Enabled("Star02"));
}

// The angel buttons by passed trials and summon; the angels go out as 32-bit values, a guardian
// and the hiding as one byte.
TEST_F(PlayerInformationConstellationTest, TheAngelButtonsFollowThePassedTrials) {
    struct Case {
        int                  passed;
        uint8_t              summoned;
        const char*          shown;  // the one angel button shown, or nullptr
        std::vector<uint8_t> sent;   // 56015's body; empty: the six-trial notice
    };
    // Below six passes the small angel's button is shown but only brings the notice. From six it
    // sends 12, and at twelve passes the large angel's button replaces it and 13 is sent. A
    // summoned angel turns the request into the hiding byte, even in the last row, where five
    // passes leave no angel button shown.
    const Case CASES[] = {
        {5, NO_SUMMON, "ZoCallAngelX", {}}, {6, NO_SUMMON, "ZoCallAngelX", {12, 0, 0, 0}},
        {11, 12, "ZoHideAngelX", {0xFF}},   {12, NO_SUMMON, "ZoCallAngelD", {13, 0, 0, 0}},
        {12, 13, "ZoHideAngelD", {0xFF}},   {5, 12, nullptr, {0xFF}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.passed << " " << int(c.summoned));
        // The summon is set both on the local player, before the panel opens, and in the reply, so
        // the two agree in each round.
        m_players.GetLocalPlayer()->constellationMark = c.summoned;
        Open("Me");
        ZodiacSigns signs = NoneLit();
        for (int t = 0; t < c.passed; ++t) {
            signs.trials[static_cast<size_t>(t)] = 1;
        }
        Hand(Constellation("Me", signs, c.summoned));
        for (const char* name : {"ZoCallAngelD", "ZoCallAngelX", "ZoHideAngelD", "ZoHideAngelX"}) {
            EXPECT_EQ(Shown(name), c.shown != nullptr && std::string(c.shown) == name) << name;
        }
        // The message list and the box carry over between rounds, and an old summon or notice
        // would satisfy the checks below.
        m_sent.clear();
        m_ui.CloseMessageBox();
        // The same button is clicked whichever one is shown, since Click reaches the handler of a
        // hidden control too. What goes out depends on the trials and the summon: with twelve
        // passed this click sends 13, not 12.
        Click("ZoCallAngelX");
        if (c.sent.empty()) {
            EXPECT_EQ(BoxText(), Gbk("你还没有累计通过6个星座的考验，无法召唤星座小天使！"));
            EXPECT_EQ(LastSent(MSG_SUMMON), nullptr);
        } else {
            EXPECT_EQ(Body(MSG_SUMMON), c.sent);
        }
    }
}

TEST_F(PlayerInformationConstellationTest, AGuardianNeedsItsPassedTrialAndHidingIsOneByte) {
    Open("Me");
    ZodiacSigns signs = NoneLit();
    // Only sign 4 is passed. Sign 2 must be refused by the panel itself, with a notice and no
    // message, while sign 4 sends its index as a single byte.
    signs.trials[4]   = 1;
    Hand(Constellation("Me", signs));
    OpenSign(2);
    Click("StarCall");
    EXPECT_EQ(BoxText(), Gbk("你还没有通过本星座的考验，无法召唤本星座的守护神！"));
    EXPECT_EQ(LastSent(MSG_SUMMON), nullptr);
    Click("ZoZodiacClose");
    OpenSign(4);
    Click("StarCall");
    EXPECT_EQ(Body(MSG_SUMMON), std::vector<uint8_t>{4});
    Click("StarHide");
    EXPECT_EQ(Body(MSG_SUMMON), std::vector<uint8_t>{0xFF});
}

TEST_F(PlayerInformationConstellationTest, TheSummonReplyShowsItsButtonsAndNotice) {
    struct Case {
        uint8_t     summoned;
        const char* angel;  // nullptr: none
        bool        hide;   // StarHide rather than StarCall
        const char* notice;
    };
    // Marks below 12 name a sign's guardian, 12 is the small angel and 13 the large one. A
    // guardian switches StarCall to StarHide and leaves the angel button calling; an angel does
    // the reverse.
    const Case CASES[] = {
        {NO_SUMMON, "ZoCallAngelX", false, "隐藏成功！"},
        {3, "ZoCallAngelX", true, "成功召唤星座守护神！你同时只能召唤1个星座守护神或星座天使。"},
        {12, "ZoHideAngelX", false, "成功召唤星座小天使！你同时只能召唤1个星座守护神或星座天使。"},
        {13, "ZoHideAngelD", false, "成功召唤星座大天使！你同时只能召唤1个星座守护神或星座天使。"},
    };
    Open("Me");
    // No trial is passed, yet mark 12 below shows ZoHideAngelX. A full constellation reply with
    // five passes and the same summon shows no angel button.
    Hand(Constellation("Me", NoneLit()));
    for (const Case& c : CASES) {
        SCOPED_TRACE(int(c.summoned));
        Hand(Bytes(MSG_CONSTELLATION_MARK, 0, {c.summoned}));
        for (const char* name : {"ZoCallAngelD", "ZoCallAngelX", "ZoHideAngelD", "ZoHideAngelX"}) {
            EXPECT_EQ(Shown(name), std::string(c.angel) == name) << name;
        }
        EXPECT_EQ(Shown("StarHide"), c.hide);
        EXPECT_EQ(Shown("StarCall"), !c.hide);
        EXPECT_EQ(BoxText(), Gbk(c.notice));
    }
    // The box of the last round would otherwise still be open and hide the fact that mark 20 opens
    // none. ZoHideAngelD was left shown by mark 13, so its check proves that the unknown mark
    // clears it.
    m_ui.CloseMessageBox();
    Hand(Bytes(MSG_CONSTELLATION_MARK, 0, {20}));  // unknown: no button, no notice
    EXPECT_FALSE(Shown("ZoHideAngelD"));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    Hand(Bytes(MSG_CONSTELLATION_MARK, 1, {}));
    EXPECT_EQ(BoxText(), Gbk("你还没有通过本星座的考验，无法召唤本星座的守护神！"));
}

// Walks one trial through its steps: query, accept, claim and passed. The panel refuses the query
// on its own while a star is missing.
TEST_F(PlayerInformationConstellationTest, ATrialIsAskedForOnlyWhenEveryStarIsLit) {
    Open("Me");
    ZodiacSigns signs = NoneLit();
    // The same byte means different things by sign: 8 is the last index of sign 7's nine stars,
    // but sign 1 has ten and still lacks index 9.
    signs.stars[7]    = 8;  // nine stars: all lit
    signs.stars[1]    = 8;  // ten: one left
    Hand(Constellation("Me", signs));
    OpenSign(1);
    Click("StarTask");
    EXPECT_EQ(BoxText(),
              Gbk("本星座的星星没有被全部点亮，无法接受星座考验，请继续收集星座精灵点亮星星！"));
    EXPECT_EQ(LastSent(MSG_TRIAL_QUERY), nullptr);
    EXPECT_TRUE(Shown("ZoTaskAccept"));
    EXPECT_FALSE(Enabled("ZoTaskAccept"));
    EXPECT_FALSE(Shown("ZoTaskOK"));
    Click("ZoZodiacClose");
    OpenSign(7);
    Click("StarTask");
    EXPECT_EQ(Body(MSG_TRIAL_QUERY), std::vector<uint8_t>{7});

    // Accepting goes through a question box, while claiming further down sends at once.
    Click("ZoTaskAccept");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    EXPECT_EQ(Body(MSG_TRIAL_ACCEPT), std::vector<uint8_t>{7});
    // The earlier query for sign 7 has to go, or it would pass for the one that the accepted reply
    // triggers.
    m_sent.clear();
    Hand(IntsMsg(MSG_TRIAL_ACCEPTED, {0}));
    EXPECT_EQ(BoxText(), Gbk("你接受了考验，赶快去努力完成吧！"));
    EXPECT_EQ(Body(MSG_TRIAL_QUERY), std::vector<uint8_t>{7});
    Click("ZoTaskOK");
    EXPECT_EQ(Body(MSG_TRIAL_CLAIM), std::vector<uint8_t>{7});

    m_sent.clear();
    // The byte is the number of trials passed so far, not the sign: 6 appears in the notice, while
    // the query that follows still names sign 7.
    Hand(Bytes(MSG_TRIAL_PASSED, 0, {6}));
    EXPECT_EQ(BoxText(),
              Gbk("恭喜你通过了本星座的考验！你获得了10个星座精灵，你现在可以召唤本星座的"
                  "守护神了！你累计通过了6个星座考验，可以召唤星座小天使！"));
    EXPECT_EQ(Body(MSG_TRIAL_QUERY), std::vector<uint8_t>{7});
    ASSERT_NE(LastSent(MSG_CONSTELLATION_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_CONSTELLATION_REQUEST)), "Me");  // no partner to ask for
    // LastSent() shows only the newest request, so the list is counted to prove that a second one
    // was not sent.
    size_t asked = 0;
    for (const CMsg& sent : m_sent) {
        asked += sent.GetID() == MSG_CONSTELLATION_REQUEST;
    }
    EXPECT_EQ(asked, 1u);
}

TEST_F(PlayerInformationConstellationTest, TheTrialWindowShowsEachSignsGoalProgressAndState) {
    struct Case {
        uint8_t                        sign, state;
        std::initializer_list<uint8_t> progress;
        const char*                    goal;
        const char*                    line;
        const char*                    stateText;
    };
    // The counters of signs 7 and 8 are read from the last byte backwards: {9, 1, 2, 3} gives 3
    // red, 2 yellow and 1 zombie, and the leading 9 is not shown. Sign 0 takes its hours from the
    // first byte. Sign 2 has no counter, so its line says only whether it is done.
    const Case CASES[] = {
        {0,
         1,
         {12, 0, 0, 0},
         "白羊座是不畏艰难的化身，累计在线30小时，既可完成白羊考验！",
         "已累计12小时",
         "进行中"},
        {2,
         2,
         {0, 0, 0, 0},
         "天生敏锐的双子座，不畏惧任何挑战，请在一局游戏中刚好获得100个COOL,且不能GAME "
         "OVER，才可通过考验！",
         "已完成",
         "已完成"},
        {2,
         0,
         {0, 0, 0, 0},
         "天生敏锐的双子座，不畏惧任何挑战，请在一局游戏中刚好获得100个COOL,且不能GAME "
         "OVER，才可通过考验！",
         "未完成",
         "未接受"},
        {7,
         3,
         {9, 1, 2, 3},
         "充满神秘气息的天蝎座，需要进行神秘的炼金考验！成功合成爱心弹头（红）2次，爱心弹头（黄）2"
         "次，"
         "僵尸弹头1次，即可完成天蝎考验！",
         "已合成3次爱心弹头（红），2次爱心弹头（黄），1次僵尸弹头",
         "已通过"},
        {8,
         1,
         {9, 4, 5, 6},
         "射手座战斗力非凡的考验！请在PK、激战、宝石对战模式下各获得5场胜利！",
         "已胜利6场PK、5场激战、4场宝石对战",
         "进行中"},
    };
    Open("Me");
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << int(c.sign) << " " << int(c.state));
        MsgWriter trial(MSG_TRIAL_INFO);
        trial.i32(0).u8(c.sign).u8(c.state);
        for (uint8_t b : c.progress) {
            trial.u8(b);
        }
        Hand(trial.Get());
        EXPECT_EQ(Text("taskinfo"), Gbk(c.goal));
        EXPECT_EQ(Text("taskTotalState"), Gbk(c.line));
        EXPECT_EQ(Text("taskcurstate"), Gbk(c.stateText));
        // States 0 to 3 are not accepted, in progress, done and passed. The accept button covers
        // the first two and the claim button the last two, and each is enabled only in the earlier
        // state of its pair.
        EXPECT_EQ(Shown("ZoTaskAccept"), c.state <= 1);
        EXPECT_EQ(Enabled("ZoTaskAccept"), c.state == 0);
        EXPECT_EQ(Shown("ZoTaskOK"), c.state >= 2);
        EXPECT_EQ(Enabled("ZoTaskOK"), c.state == 2);
        EXPECT_TRUE(Shown("ZoTask"));
        // The star page is held disabled while the trial window is up; closing that window below
        // must release it.
        EXPECT_FALSE(Enabled("ZoStar"));
    }
    Hand(Bytes(MSG_TRIAL_INFO, 0, {8, 1, 1}));  // three of its four bytes: nothing
    EXPECT_EQ(Text("taskTotalState"), Gbk("已胜利6场PK、5场激战、4场宝石对战"));
    Click("ZoTaskClose");
    EXPECT_FALSE(Shown("ZoTask"));
    EXPECT_TRUE(Enabled("ZoStar"));
}

TEST_F(PlayerInformationConstellationTest, ClosingThePageClearsItsTabAndFreesThePanel) {
    Open("Me");
    ZodiacSigns signs = NoneLit();
    signs.trials[5]   = 1;
    Hand(Constellation("Me", signs));
    Check("checkme", true);
    Click("ZoTabCheck5");
    EXPECT_TRUE(Shown("ZoStar"));
    EXPECT_TRUE(Shown("ZoTabWindow5"));
    EXPECT_FALSE(Enabled("WinPlayerInfo"));
    // The tab is checked by hand so that closing the page has a check mark to clear.
    Check("ZoTabCheck5", true);
    Click("ZoZodiacClose");
    EXPECT_FALSE(Shown("ZoStar"));
    EXPECT_FALSE(Shown("ZoTabWindow5"));
    EXPECT_FALSE(dynamic_cast<Ctl2D::CCtl3StateButton*>(Control("ZoTabCheck5"))->IsChecked());
    EXPECT_TRUE(Enabled("WinPlayerInfo"));
    EXPECT_TRUE(Enabled("playerTab"));
    Click("StarTask");  // back on sign 0, none lit
    EXPECT_EQ(LastSent(MSG_TRIAL_QUERY), nullptr);
}

TEST_F(PlayerInformationConstellationTest, EachStarBackgroundHasItsTwoFadesInItsOwnSlot) {
    // No reply is handed in, so the fades must exist from the moment the panel is open, with none
    // of them running.
    Open("Xiao");
    struct Case {
        int32_t constellation, star;
        bool    made;  // the constellation has the star
    };
    // The made rows include the last star of signs 0, 1, 7 and 11, at indexes 7, 9, 8 and 8. The
    // other rows ask for the index just past the end, where the slot must stay empty.
    const Case CASES[] = {{0, 0, true},  {0, 7, true},  {1, 9, true},  {7, 8, true},
                          {11, 8, true}, {0, 8, false}, {7, 9, false}, {11, 9, false}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << c.constellation << ", " << c.star);
        const std::string back =
            "StarBG" + std::to_string(c.constellation) + std::to_string(c.star);
        for (int which = 0; which < 2; ++which) {
            Ctl2D::CEftAlphaBlend* const effect =
                m_dlg->GetStarEffect(c.constellation, c.star, which);
            const Ctl2D::EftAlphaBlendParams& p =
                m_dlg->GetStarEffectParams(c.constellation, c.star, which);
            // The parameter record can be read even where no effect was made; it then holds its
            // default values.
            if (!c.made) {
                EXPECT_EQ(effect, nullptr);
                EXPECT_EQ(p.target, nullptr);  // the record as constructed
                EXPECT_EQ(p.repeatTimes, 1);
                EXPECT_FALSE(p.backward);
                continue;
            }
            ASSERT_NE(effect, nullptr);
            // Comparing the target with the control found by name catches a mixed-up slot, which
            // the shared timing values below would not reveal.
            EXPECT_EQ(effect->GetTarget(), dynamic_cast<Ctl2D::CCtlSprite*>(Control(back.c_str())));
            EXPECT_EQ(p.target, effect->GetTarget());
            EXPECT_EQ(p.elapse, 50u);
            // Fade 0 goes from full to clear in 2000, and fade 1 from clear to half in 1000. Both
            // are set to run backward and have a repeat count of -1.
            EXPECT_EQ(p.startAlpha, which == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(p.endAlpha, which == 0 ? 0.0f : 0.5f);
            EXPECT_EQ(p.period, which == 0 ? 2000u : 1000u);
            EXPECT_TRUE(p.backward);
            EXPECT_EQ(p.repeatTimes, -1);
            EXPECT_FALSE(effect->IsRunning());  // nothing runs until a star is hovered
        }
    }
}

using PlayerInformationConstellationScript = CItemDlgScript<PlayerInformationConstellationTest>;

TEST_F(PlayerInformationConstellationScript, TheConstellationPageRoundTrips) {
    RunScript("panel_constellation.lua", [this] {
        Open("Me");
        // The stars must have arrived before a sign is opened, and the elf count is the visible
        // proof. A failed ASSERT in here leaves only this lambda, not the test function around it.
        ASSERT_TRUE(Pump([this] { return Text("elfNum") == "50"; }));
        OpenSign(0);
        // Seven of sign 0's eight stars are lit, so buying this one completes the sign and opens
        // the way to its trial.
        EXPECT_TRUE(Shown("Stararrow07"));
        Click("Star07");
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
        // Lighting is confirmed first and drawn from the constellation reply requested after it,
        // so the picture has to be waited for.
        ASSERT_TRUE(Pump([this] { return Shown("StarBG07"); }));
        EXPECT_FALSE(Shown("Stararrow07"));

        Click("StarTask");
        ASSERT_TRUE(Pump([this] { return Shown("ZoTask"); }));
        EXPECT_EQ(Text("taskTotalState"), Gbk("已累计12小时"));
        EXPECT_EQ(Text("taskcurstate"), Gbk("未接受"));
        Click("ZoTaskAccept");
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
        ASSERT_TRUE(Pump([this] { return Text("taskcurstate") == Gbk("已完成"); }));
        // Enabled() also closes the notice that accepting brought up, before the claim is clicked.
        EXPECT_TRUE(Enabled("ZoTaskOK"));

        Click("ZoTaskOK");
        ASSERT_TRUE(Pump([this] { return Shown("ZoTabCheck0"); }));  // the sixth trial passed
        EXPECT_EQ(Text("taskcurstate"), Gbk("已通过"));
        Click("ZoTaskClose");

        Click("StarCall");
        ASSERT_TRUE(Pump([this] { return Shown("StarHide"); }));
        // The guardian is still summoned here. Calling the angel replaces it, and the sixth passed
        // trial is what lets the request go out.
        Click("ZoCallAngelX");
        ASSERT_TRUE(Pump([this] { return Shown("ZoHideAngelX"); }));
        EXPECT_EQ(BoxText(), Gbk("成功召唤星座小天使！你同时只能召唤1个星座守护神或星座天使。"));
    });
}

}  // namespace
