// Players acting on each other in the waiting room: pair motions and their invitations,
// expressions and poses, the player menu and the master's clicks, promoter questions and the
// pet action menu, each through the room state's own handlers on the real UI manager.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "MsgWriter.h"
#include "RoomStateFixture.h"
#include "StateScreenFixture.h"
#include "avatar/RoomAvatar.h"
#include "dialog/PromoterRefusal.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/room/InterMotionDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/InterMotionTable.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "state/room/StateRoom.h"

namespace {

// --- the tables ----------------------------------------------------------------------------------

TEST(RoomInteractTables, EveryCardAndVariantNamesItsRowAndNothingElseDoes) {
    // A kind of -1 stands for an empty result. The last row holds the near misses: variant 4 where
    // 101181 is listed up to 3, variant 2 of a one-variant card, two cards with no row, and
    // variant 0.
    const struct {
        int32_t card;
        uint8_t variant;
        int32_t kind;  // -1: none
    } cases[] = {
        {101181, 1, 0},  {101181, 3, 2},  {101182, 1, 3},  {101182, 3, 5},  {101180, 1, 6},
        {101180, 2, 7},  {101180, 3, 8},  {101190, 1, 9},  {101197, 1, 14}, {100894, 1, 15},
        {100893, 1, 16}, {101255, 1, 17}, {101291, 1, 18}, {101292, 1, 19},
        {101181, 4, -1}, {101190, 2, -1}, {101193, 1, -1}, {0, 1, -1},      {101255, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.card) + "/" + std::to_string(c.variant));
        const std::optional<int32_t> kind = InterMotionKindOf(c.card, c.variant);
        EXPECT_EQ(kind.value_or(-1), c.kind);
    }
    // Each row's own card and variant come back to the row.
    for (int32_t kind = 0; kind < INTER_MOTION_KINDS; ++kind) {
        // The way back catches two rows sharing a card and variant, which the table above could
        // miss: the lookup can return just one of them, so the other kind would come back as a
        // different number.
        const InterMotionRow* const row = FindInterMotion(kind);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(InterMotionKindOf(row->card, row->variant), kind);
    }
    EXPECT_EQ(FindInterMotion(20), nullptr);
}

TEST(RoomInteractTables, PairHalvesPickCategoryEntryAndRestartByKindAndSexes) {
    // In the rows for kinds 0 to 12 the category is 86 plus the kind, so kind 7 gives 93. Kinds
    // 15, 16, 17 and 19 break that pattern, and 17 even has a different category for each role.
    // The index can turn on the sexes: kind 7 in role 2 gives 1 for an invited man and 0 for an
    // invited woman.
    const struct {
        int32_t kind;
        bool    inviterMale, invitedMale;
        int32_t role;
        RoomPairMotion want;
    } cases[] = {
        {0, true, false, 1, {86, 0, 0}},   {2, true, false, 2, {88, 1, 0}},
        {3, true, true, 1, {89, 0, 0}},    {3, true, false, 2, {89, 3, 0}},
        {8, false, true, 1, {94, 2, 0}},   {6, false, false, 2, {92, 1, 0}},
        {7, true, true, 2, {93, 1, 0}},    {7, true, false, 2, {93, 0, 0}},
        {7, true, false, 1, {93, 2, 0}},   {12, true, false, 2, {98, 0, 0}},
        {15, false, true, 1, {40, 0, 1}},  {16, true, false, 2, {39, 0, 1}},
        {17, true, true, 1, {113, 0, 1}},  {17, true, true, 2, {112, 0, 1}},
        {19, true, false, 2, {129, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " role " + std::to_string(c.role));
        const RoomPairMotion m = RoomPairMotionOf(c.kind, c.inviterMale, c.invitedMale, c.role);
        EXPECT_EQ(m.category, c.want.category);
        EXPECT_EQ(m.index, c.want.index);
        EXPECT_EQ(m.restart, c.want.restart);
    }
}

TEST(RoomInteractTables, InvitedStandsBesideByKindAndSnowballsFlyEightMsAUnitToASecond) {
    // For kinds 15 and 16 the flag turns the side around, -28 against 28 and 40 against -40. Kind
    // 17 has no offset at all, which must stay distinct from an offset of 0: the snowball tests
    // below rely on the pair keeping its own distance.
    EXPECT_EQ(RoomInvitedOffset(0, true), 42.0f);
    EXPECT_EQ(RoomInvitedOffset(5, false), 36.0f);
    EXPECT_EQ(RoomInvitedOffset(11, true), 2.0f);
    EXPECT_EQ(RoomInvitedOffset(15, true), -28.0f);
    EXPECT_EQ(RoomInvitedOffset(15, false), 28.0f);
    EXPECT_EQ(RoomInvitedOffset(16, true), 40.0f);
    EXPECT_EQ(RoomInvitedOffset(16, false), -40.0f);
    EXPECT_FALSE(RoomInvitedOffset(17, true).has_value());
    // Eight milliseconds a unit, held between 0 and 1000: 100 gives 800, 125 gives exactly 1000,
    // 200 would give 1600 and is cut to 1000, and a negative distance gives 0 rather than wrapping
    // round in the unsigned result.
    const std::pair<int32_t, uint32_t> flights[] = {{200, 1000}, {100, 800}, {125, 1000}, {0, 0}, {-5, 0}};
    for (const auto& [distance, ms] : flights) {
        EXPECT_EQ(RoomSnowballDuration(distance), ms) << distance;
    }
}

TEST(RoomInteractTables, ExpressionFilesAndMenuPlacesAndPetActions) {
    EXPECT_EQ(RoomExpressionFile(0, 2, 7), "Monkey_Expression27.an");
    EXPECT_EQ(RoomExpressionFile(1, 4, 0), "ZazarEradu_Expression4.an");
    // Moved in so the widest button ends at the screen's right and bottom edges.
    const struct {
        // The right limit is 696 because 696 + 104 = 800, and the lower one is 330 because 330 +
        // 243 + 27 = 600. The two directions are limited apart: at (700, 300) x moves in by 4
        // while y stays.
        int32_t cx, cy, x, y;
    } places[] = {{100, 100, 100, 100}, {790, 590, 696, 330}, {700, 300, 696, 300}};
    for (const auto& p : places) {
        const RoomPopPoint at = PlaceRoomPopMenu(0, 243, 104, 27, p.cx, p.cy);
        EXPECT_EQ(at.x, p.x) << p.cx;
        EXPECT_EQ(at.y, p.y) << p.cy;
    }
    // An action's index belongs to its kind: 7 is one word for 1000121 and another for 1000120.
    // The lookup takes GBK text, as the buttons carry it, so the literals are converted first; a
    // word missing from the kind's own table gives PET_ACTION_NONE.
    EXPECT_EQ(FindPetAction(1000121, Gbk("怒").c_str()), 7);
    EXPECT_EQ(FindPetAction(1000120, Gbk("胜利").c_str()), 7);
    EXPECT_EQ(FindPetAction(1000123, Gbk("求爱").c_str()), 4);
    EXPECT_EQ(FindPetAction(1000120, Gbk("求爱").c_str()), PET_ACTION_NONE);
    EXPECT_STREQ(PetActionWord(1000120, 4), "示好");
    EXPECT_STREQ(PetActionWord(1000121, 4), "求爱");
    EXPECT_STREQ(PetActionWord(1000130, 7), "怒") << "kinds above the first take the second table";
    // A kind below the first one and an index past the last word both give null, so a caller has
    // to test the result before using it as text.
    EXPECT_EQ(PetActionWord(1000119, 4), nullptr);
    EXPECT_EQ(PetActionWord(1000120, 12), nullptr);
    // Having words is not the same as having a menu: 1000130 has words above, yet 1000124 already
    // gets no menu.
    EXPECT_TRUE(HasPetActionMenu(1000123));
    EXPECT_FALSE(HasPetActionMenu(1000124));
    EXPECT_FALSE(HasPetActionMenu(1000119));
}

// --- the room --------------------------------------------------------------------------------------

class RoomInteract : public CRoomStateFixture {
protected:
    RoomInteract()
        : CRoomStateFixture({"Room/MrvRoom.xml", "Room/PopMenu.xml", "Room/motionpop.xml",
                             "InterMotion/intermotion.xml"}) {
        // The sexes are fixed by seat so that a test picks a mixed or a same-sex pair by its seat
        // numbers: 0 and 1 are a man and a woman, 1 and 3 are two women.
        for (size_t i = 0; i < m_seats.size(); ++i) {
            m_seats[i].gender = i % 2 == 0 ? 1 : 0;  // even seats men
        }
        // The local player has a record apart from the one in m_seats, so a test that changes what
        // the player wears or carries may have to set both. A formByte of 255 means no
        // transformation; the last test sets 3 and gets the refusal for a transformed player.
        m_local           = m_players.GetLocalPlayer();
        m_local->formByte = 255;
    }

    // The echo comes back unchanged in the answer, so giving each question its own number lets a
    // test tell which of two questions was answered.
    static CMsg Ask(const std::string& inviter, uint8_t echo, int32_t card, uint8_t variant) {
        return MsgWriter(MSG_INTER_MOTION_ASK).str(inviter).u8(echo).i32(card).u8(variant).Get();
    }
    static CMsg Start(const std::string& a, const std::string& b, int32_t card, uint8_t variant) {
        return MsgWriter(MSG_INTER_MOTION_START).str(a).str(b).i32(card).u8(variant).Get();
    }
    // The answers (2130) sent: accepted and echo of each.
    std::vector<std::pair<uint8_t, uint8_t>> Answers() {
        // Works on the whole list of sent messages, so a test that wants just the answers to its
        // next step clears m_net->sent first.
        std::vector<std::pair<uint8_t, uint8_t>> out;
        for (CMsg& msg : m_net->sent) {
            if (msg.GetID() == MSG_INTER_MOTION_ANSWER) {
                // Clear puts the reading position back to the front and keeps the body; without it
                // the fields would be read from wherever the position stood.
                msg.Clear();
                uint8_t accepted = 0, echo = 0;
                MsgReadByte(msg, accepted);
                MsgReadByte(msg, echo);
                out.emplace_back(accepted, echo);
            }
        }
        return out;
    }
    // The seat must already have a figure, so seat the player and enter the room first: the result
    // is a reference and cannot say that there is none.
    CRoomAvatar& Avatar(int seat) {
        CRoomAvatar* const a = m_state->GetSeatAvatar(seat);
        EXPECT_NE(a, nullptr) << seat;
        return *a;
    }
    void PlaceAt(int seat, float x, float y, float z) { Avatar(seat).SetPosition(x, y, z); }
    // Presses a button of the open box by calling its handler. The numbers used here are 1 for OK,
    // 2 for Cancel, 3 for Yes and 4 for No. A failed assertion leaves this helper, not the test
    // that called it.
    void Answer(int32_t button) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(button);
    }

    CPlayerInfo* m_local = nullptr;
};

// --- invitations -----------------------------------------------------------------------------------

TEST_F(RoomInteract, InvitationsAreRefusedByStateOrAskedWithAnEarlierOneRefusedFirst) {
    Sit(0);
    Sit(1);
    Sit(9);
    // Both cases answer 0 at once with the echo 7 and leave nothing pending. They differ in what
    // the player sees: a spectator is told why, while a player whose own invitation is still out
    // is not disturbed by a box.
    const struct {
        const char* name;
        uint8_t     ownSeat;
        bool        inviting;
        const char* box;  // "" none
    } cases[] = {
        {"a spectator", 9, false, "当前状态不能做交互动作！"},
        {"the own invitation outstanding", 1, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_ownSeat        = c.ownSeat;
        m_room.m_interactInvite = c.inviting ? 1 : 0;
        Enter();
        // Whatever box was open before must go, or the text checked below could be that of an
        // earlier step.
        m_ui.CloseMessageBox();
        Deliver(Ask("p0", 7, 101182, 1));
        EXPECT_EQ(Answers(), (std::vector<std::pair<uint8_t, uint8_t>>{{0, 7}}));
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_FALSE(m_state->IsInvitationPending());
    }

    // A card outside the catalogue asks nothing.
    m_room.m_ownSeat        = 1;
    m_room.m_interactInvite = 0;
    Enter();
    m_ui.CloseMessageBox();
    // Card 101193 has no row in the table, so there is no motion to name in a question. The
    // inviter still gets a refusal, with echo 3, instead of waiting for an answer.
    Deliver(Ask("p0", 3, 101193, 1));
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint8_t, uint8_t>>{{0, 3}}));
    EXPECT_EQ(BoxText(), "");

    // A second question refuses the first, then asks; Yes accepts the second.
    m_net->sent.clear();
    // Variant 2 of a listed card reaches the player. Nothing is sent yet: the answer waits for a
    // button, and box kind 6 is the one with Yes and No.
    Deliver(Ask("p0", 4, 101182, 2));
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(BoxText(), "p0邀请您播放友好拥抱交互动作,您是否愿意？");
    EXPECT_EQ(BoxKind(), 6);
    // One question can be pending at a time. The newer one takes its place, and the older is
    // refused by its own echo, 4, before any button is pressed.
    Deliver(Ask("p0", 5, 101181, 1));
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint8_t, uint8_t>>{{0, 4}}));
    m_net->sent.clear();
    // Yes has to go out with echo 5, that of the second question; accepting with 4 would answer an
    // inviter who has already been refused.
    Answer(3);
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint8_t, uint8_t>>{{1, 5}}));
    EXPECT_FALSE(m_state->IsInvitationPending());
}

TEST_F(RoomInteract, ARefusalAnswerNamesTheSeatPlayerAndAnyAnswerEndsTheInvitation) {
    Sit(0);
    Sit(1);
    Enter();
    // The name, answer, card, variant and seat follow only a result of 0. Any other result ends
    // the message right there, so a handler must look at the result before reading on.
    const auto answer = [](int32_t result, uint8_t accepted, uint8_t seat) {
        MsgWriter msg(MSG_INTER_MOTION_INVITED);
        msg.i32(result);
        if (result == 0) {
            const int32_t card = 101182;
            msg.str("p0").u8(accepted).i32(card).u8(1).u8(seat);
        }
        return msg.Get();
    };
    // A refusal is announced by name when its seat exists; seat 200 does not, so no box opens. An
    // acceptance is silent too, and the two negative results have texts of their own.
    const struct {
        int32_t     result;
        uint8_t     accepted, seat;
        const char* box;
    } cases[] = {
        {0, 0, 0, "玩家p0已经拒绝您的请求"}, {0, 1, 0, ""}, {0, 0, 200, ""},
        {-2, 0, 0, "未找到该玩家"},           {-3, 0, 0, "玩家昵称不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + "/" + std::to_string(c.accepted) + "/" + std::to_string(c.seat));
        m_ui.CloseMessageBox();
        // Set again for each case because every answer, even one with an impossible seat, resets
        // the invitation to 0 and the invited seat to -1. If one answer failed to, the player
        // could be left counting as inviting.
        m_room.m_interactInvite = 1;
        m_room.m_invitedSeat    = 0;
        Deliver(answer(c.result, c.accepted, c.seat));
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(m_room.m_interactInvite, 0);
        EXPECT_EQ(m_room.m_invitedSeat, -1);
    }
}

// --- the dialog --------------------------------------------------------------------------------------

TEST_F(RoomInteract, TheDialogOffersFreePlaySeatsAndNoInviteToASpectator) {
    Sit(0);
    Sit(1);
    Sit(2);
    Sit(9);
    // With seat 1 as the own one, seats 0 and 2 are on offer, and a busy mark on seat 0 leaves
    // one. Seat 9 is a spectator's: the invite button is disabled and the name passed in is not
    // taken over.
    const struct {
        uint8_t own;
        int32_t busySeat;
        int32_t listed;
        bool    canInvite;
    } cases[] = {{1, -1, 2, true}, {1, 0, 1, true}, {9, -1, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        m_room.m_ownSeat = c.own;
        // Indexed by seat, with 0 for free. The braces matter, since an std::array left without
        // them would hold arbitrary values and could mark seats as busy.
        std::array<int32_t, 16> busy{};
        if (c.busySeat >= 0) {
            busy[c.busySeat] = 1;
        }
        CInterMotionDlg dialog(busy, "p0");
        // The dialog needs several frames to open, and its controls are checked only after that.
        // The limit of 60 frames of 20 ms, 1200 ms in all, turns a dialog that does not open into
        // a failed assertion instead of an endless loop.
        for (int i = 0; i < 60 && !dialog.IsOpened(); ++i) {
            dialog.Run();
            Frame(20);
        }
        ASSERT_TRUE(dialog.IsOpened());
        EXPECT_EQ(dialog.GetListedPlayers(), c.listed);
        const Ctl2D::CCtlEventSink* const invite = m_ui.FindControl("bt_yaoqing");
        ASSERT_NE(invite, nullptr);
        EXPECT_EQ(invite->IsDisabled(), !c.canInvite);
        // Play seats are 0 to 5, which is what the comparison with 6 tells apart.
        EXPECT_EQ(GbkToUtf8(dialog.GetPlayerName()), c.own < 6 ? "p0" : "");
    }
}

TEST_F(RoomInteract, AnInviteChecksTheRowTheSexesAndWhatBothWearInThatOrder) {
    Sit(0);  // a man
    Sit(1);  // the local player, a woman
    Sit(3);  // a woman
    m_room.m_ownSeat = 1;
    // The first case proves the order: flag 9 is set on the inviter as well, yet the refusal is
    // about her sex, so the row's own rule comes before the items. Where an invitation goes out,
    // the variant is that of the chosen row: row 2 sends 3 and row 3 sends 1.
    const struct {
        const char* name;
        int32_t     row;
        const char* target;
        bool        card;
        bool        localMale;
        int32_t     localFlag, targetFlag;  // -1 none
        const char* refusal;                // null: 2128 goes out
        uint8_t     variant;
    } cases[] = {
        {"row 7 by a woman, before any item check", 7, "p0", true, false, 9, -1, "需男性玩家邀请，才可播放该动作！", 0},
        {"row 7 by a man to a man", 7, "p0", true, true, -1, -1, nullptr, 2},
        {"row 0 same sex", 0, "p3", true, false, -1, -1, "同性玩家不能播放该动作，请邀请异性玩家吧！", 0},
        {"row 0 mixed", 0, "p0", true, false, -1, -1, nullptr, 1},
        {"row 2 mixed", 2, "p0", true, false, -1, -1, nullptr, 3},
        {"row 3 same sex", 3, "p3", true, false, -1, -1, nullptr, 1},
        {"row 5 same sex", 5, "p3", true, false, -1, -1, nullptr, 3},
        {"row 6 same sex", 6, "p3", true, false, -1, -1, nullptr, 1},
        {"row 8 same sex", 8, "p3", true, false, -1, -1, nullptr, 3},
        {"row 17 same sex", 17, "p3", true, false, -1, -1, nullptr, 1},
        {"row 12 mixed", 12, "p0", true, false, -1, -1, nullptr, 1},
        {"no card", 4, "p0", false, false, -1, -1, "请先装备交互动作卡，或去商城购买", 0},
        {"no player", 4, "", true, false, -1, -1, "请先选择一位玩家与你一起播放动作吧", 0},
        {"own broom", 4, "p0", true, false, 10, -1, "请卸下扫把之后，再做交互动作！", 0},
        {"the target's ride", 4, "p0", true, false, -1, 17, "该玩家装备了跷跷板，不能邀请该玩家做交互动作！", 0},
        {"the target's cloud", 4, "p0", true, false, -1, 9, "该玩家装备了筋斗云，不能邀请该玩家做交互动作！", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records outlive a case, so a broom or card left from the one before would change the
        // next refusal. Seat 0 is the only target given a flag, which is why no other seat is
        // cleared.
        std::fill(std::begin(m_local->equippedByKind), std::end(m_local->equippedByKind), ITEM_CODE_EMPTY);
        std::fill(std::begin(m_local->specialFlags), std::end(m_local->specialFlags), 0);
        std::fill(std::begin(m_seats[0].specialFlags), std::end(m_seats[0].specialFlags), 0);
        if (c.card) {
            // The dialog finds the card in the slot of its kind; for the rows in this table that
            // is 30. With the slot left empty the row is not available, and OnInvite answers with
            // the request to equip or buy a card.
            m_local->equippedByKind[c.row >= 18 ? (c.row == 18 ? 52 : 55) : 30] = FindInterMotion(c.row)->card;
        }
        m_local->gender = c.localMale ? 1 : 0;
        if (c.localFlag >= 0) {
            m_local->specialFlags[c.localFlag] = 1;
        }
        if (c.targetFlag >= 0) {
            m_seats[0].specialFlags[c.targetFlag] = 1;
        }
        // An invitation sent by the case before is still marked as outstanding, as no answer
        // arrives in this test. It is taken back so that the check for 0 after a refusal means
        // something.
        m_room.m_interactInvite = 0;
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        CInterMotionDlg dialog({}, c.target);
        // The dialog makes its controls when it first runs, so the motion list cannot be found,
        // nor a row selected, before this call.
        dialog.Run();
        EXPECT_EQ(dialog.IsRowAvailable(c.row), c.card);
        if (auto* const list = m_ui.FindControlAs<Ctl2D::CCtlReportList>("dongzuoitem")) {
            list->SelectItem(c.row);
        }
        dialog.OnInvite();
        // A refusal has to leave no trace beyond its box: no message sent and no invitation marked
        // as outstanding, which would make the room refuse questions from others.
        if (c.refusal != nullptr) {
            EXPECT_EQ(BoxText(), c.refusal);
            EXPECT_TRUE(m_net->SentIds().empty());
            EXPECT_EQ(m_room.m_interactInvite, 0);
            continue;
        }
        // Asserted rather than expected, because the lines below take the first sent message and
        // need it to exist.
        ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_INTER_MOTION_INVITE});
        CMsg& sent = m_net->sent[0];
        sent.Clear();
        uint8_t     seat = 0, variant = 0;
        std::string name;
        int32_t     card = 0;
        // The reads must follow the order on the wire: seat byte, nickname, card as 32 bits,
        // variant byte. One read out of place shifts everything behind it.
        MsgReadByte(sent, seat);
        sent >> name;
        sent.ReadData(&card, 4);
        MsgReadByte(sent, variant);
        // Turned into a string because comparing two char pointers would compare addresses, not
        // the names.
        EXPECT_EQ(seat, c.target == std::string("p0") ? 0 : 3);
        EXPECT_EQ(name, c.target);
        EXPECT_EQ(card, FindInterMotion(c.row)->card);
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(m_room.m_interactInvite, 1);
        // The room remembers whom it asked until the answer comes, which then sets this back to
        // -1.
        EXPECT_EQ(m_room.m_invitedSeat, seat);
    }
}

// --- the start ---------------------------------------------------------------------------------------

TEST_F(RoomInteract, AStartPlacesThePairAndItsEndBringsTheFixedSpotPairBack) {
    Sit(0);
    Sit(1);
    Sit(2);
    Enter();
    // Off the walk mask: the inviter steps to the first fixed spot, the invited beside it.
    PlaceAt(0, 500, 0, 500);
    PlaceAt(1, 520, 0, 500);
    // Something worn that shows in the figure's mode. It has to be 0 during the motion and 1 again
    // afterwards, so it is set by hand before the start.
    Avatar(1).modeFlags[9] = 1;
    // Card 101181 with variant 1 is kind 0, whose offset is 42. With the inviter moved to x = -72,
    // the invited player stands at -72 + 42 = -30.
    Deliver(Start("p0", "p1", 101181, 1));
    EXPECT_EQ(m_state->GetMotionKind(), 0);
    EXPECT_TRUE(m_state->IsLocalTakingPart());
    EXPECT_FLOAT_EQ(Avatar(0).position.x, -72.0f);
    EXPECT_FLOAT_EQ(Avatar(1).position.x, -72.0f + 42.0f);
    EXPECT_FLOAT_EQ(Avatar(1).position.z, -112.0f);
    EXPECT_EQ(Avatar(1).modeFlags[9], 0) << "the worn state is put aside";
    EXPECT_FLOAT_EQ(Avatar(0).yawDegrees, 270.0f);

    // A pair already busy starts nothing and tells its players.
    Deliver(Start("p1", "p2", 101182, 1));
    EXPECT_EQ(BoxText(), "当前状态不能做交互动作！");
    // Seat 2 was free, but its partner was not. The start must be turned down before either figure
    // is touched, or seat 2 would be left in a pair with nobody.
    EXPECT_EQ(Avatar(2).pairState, 0);

    Step();  // no figure model plays: the motion is over at once
    EXPECT_EQ(Avatar(0).interaction, 0);
    EXPECT_EQ(Avatar(1).pairState, 0);
    EXPECT_EQ(Avatar(1).modeFlags[9], 1) << "the worn state is back";
    EXPECT_FALSE(m_state->IsLocalTakingPart());

    // Kinds 18 and 19: both to the fixed spot, and back where they stood.
    PlaceAt(0, 10, 0, 20);
    PlaceAt(2, 60, 0, 20);
    // Card 101292 is kind 19. Here the two share one spot with no offset between them, so the
    // different starting points, x = 10 and x = 60, are what shows that each player gets back a
    // place of their own.
    Deliver(Start("p2", "p0", 101292, 1));
    for (const int seat : {0, 2}) {
        EXPECT_FLOAT_EQ(Avatar(seat).position.x, -270.0f);
        EXPECT_FLOAT_EQ(Avatar(seat).position.y, 10.0f);
        EXPECT_FLOAT_EQ(Avatar(seat).position.z, 45.0f);
    }
    Step();
    EXPECT_FLOAT_EQ(Avatar(0).position.x, 10.0f);
    EXPECT_FLOAT_EQ(Avatar(2).position.x, 60.0f);
}

TEST_F(RoomInteract, StartsNamingNoPairOrNoCatalogueCardChangeNothing) {
    Sit(0);
    Sit(1);
    Sit(9);
    Enter();
    // Each message is complete and well formed, so it is what the message names that must stop it.
    // The whole lookup has to succeed before the room changes: with "p0" and "nobody" the first
    // name is found, yet seat 0 must stay free.
    const struct {
        const char* name;
        CMsg        msg;
    } cases[] = {
        {"an unseated nickname", Start("p0", "nobody", 101182, 1)},
        {"a spectator", Start("p0", "p9", 101182, 1)},
        {"one player twice", Start("p0", "p0", 101182, 1)},
        {"a card outside the catalogue", Start("p0", "p1", 101199, 1)},
        {"a variant the card lacks", Start("p0", "p1", 101191, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Deliver(c.msg);
        for (const int seat : {0, 1}) {
            EXPECT_EQ(Avatar(seat).pairState, 0);
            EXPECT_EQ(Avatar(seat).interaction, 0);
        }
        EXPECT_FALSE(m_state->IsLocalTakingPart());
    }
    // Cut short: logged, nothing read into the room.
    Deliver(MsgWriter(MSG_INTER_MOTION_START).str("p0").Get());
    EXPECT_EQ(Avatar(0).pairState, 0);
}

TEST_F(RoomInteract, ASnowballBurstsOnlyAtTheEndOfItsFlightHoweverShort) {
    // The burst comes 700 ms after the throw, or at the end of the flight if that is sooner. At
    // distance 100 the flight takes 800 ms, so 700 counts; at 10 it takes 80 and at 5 it takes 40,
    // so the flight's end counts.
    const struct {
        float    distance;
        uint32_t burstAt;  // ms after the throw
    } throws[] = {{100, 700}, {10, 80}, {5, 40}};
    for (const auto& t : throws) {
        SCOPED_TRACE(t.distance);
        // Drops the room of the throw before, so that no snowball or pair is left over when the
        // next case sets its own distance.
        m_state.reset();
        Sit(0);
        Sit(1);
        m_room.m_ownSeat = 0;
        Enter();
        PlaceAt(0, 0, 0, 0);
        PlaceAt(1, t.distance, 0, 0);
        Deliver(Start("p0", "p1", 101255, 1));
        ASSERT_TRUE(m_state->IsSnowballActive());
        // A frame in which no time passes. Even the shortest flight must not burst on it, as it
        // would if a threshold were worked out as zero or below.
        Step(0);
        EXPECT_FALSE(m_state->IsSnowballBursting()) << "it flies first";
        // Stopping one millisecond short and then stepping one more pins the burst to its exact
        // moment, which a coarser step would blur.
        Step(t.burstAt - 1);
        EXPECT_FALSE(m_state->IsSnowballBursting());
        Step(1);
        EXPECT_TRUE(m_state->IsSnowballBursting());
        // The throw ends 1100 ms after the flight, counted from the start, so the time already
        // spent is taken off: at distance 100 that is 800 + 1100 - 700 = 1200 ms still to go.
        Step(m_state->GetSnowballDuration() + 1100 - t.burstAt);
        EXPECT_FALSE(m_state->IsSnowballActive());
    }
}

TEST_F(RoomInteract, ASnowballFightPacesItsFlightAndTheInviterTellsTheServer) {
    Sit(0);
    Sit(1);
    m_room.m_ownSeat = 0;
    Enter();
    PlaceAt(0, 0, 0, 0);
    PlaceAt(1, 100, 0, 0);
    Deliver(Start("p0", "p1", 101255, 1));
    EXPECT_TRUE(m_state->IsSnowballActive());
    EXPECT_EQ(m_state->GetSnowballDuration(), 800u);
    // The own seat is the inviter's here, and the thrown message is the only thing sent.
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_SNOWBALL_THROWN});
    EXPECT_EQ(m_state->GetPairPartner(0), 1);
    EXPECT_EQ(m_state->GetPairPartner(1), 0);
    for (int i = 0; i < 96; ++i) {
        Step(20);  // 1920 ms: the flight and its 1100 ms after
    }
    EXPECT_FALSE(m_state->IsSnowballActive());
    // The hold stays after the motion: the own arrow releases both, then walks.
    EXPECT_EQ(Avatar(0).modeFlags[ROOM_AVATAR_SEATED], 1);
    m_net->sent.clear();
    // Releasing has to undo both ends of the pair. If the partner kept its link or its seated
    // flag, that figure would stay held after the other had walked away.
    m_state->OnKeyDown(KC_UP);
    EXPECT_EQ(m_state->GetPairPartner(0), -1);
    EXPECT_EQ(m_state->GetPairPartner(1), -1);
    EXPECT_EQ(Avatar(1).modeFlags[ROOM_AVATAR_SEATED], 0);
    Step();
    const std::vector<uint16_t> sent = m_net->SentIds();
    // Looks for the walk request among whatever went out, since a frame may send other messages as
    // well.
    EXPECT_NE(std::count(sent.begin(), sent.end(), MSG_ROOM_WALK_REQUEST), 0);
}

// --- expressions and poses ---------------------------------------------------------------------------

TEST_F(RoomInteract, ExpressionsShowOverEverySeatOfTheNameAndKeepThePictureFolder) {
    Sit(0);
    Sit(1);
    Sit(8);
    SetText(m_seats[8].nickname, "p0");  // the same nickname on two seats
    Enter();
    // The two bytes are the digits of the picture name: 2 and 7 give Monkey_Expression27.an. A
    // result other than 0 has to show nothing, even for a name that is seated.
    const auto monkey = [](const char* name, int32_t result) {
        return MsgWriter(MSG_MONKEY_EXPRESSION_SHOWN).i32(result).str(name).u8(2).u8(7).Get();
    };
    // The picture folder is shared by everything that loads pictures. The handler has to put it
    // back, or the next picture wanted from the room's folder would be looked for elsewhere.
    SetPicFolder("Room\\");
    Deliver(monkey("nobody", 0));
    Deliver(monkey("p0", 1));
    for (const int seat : {0, 1, 8}) {
        EXPECT_FALSE(m_state->GetExpressionPicture(seat, 0)->IsShownFlag()) << seat;
    }
    // Seats are matched by nickname and the search must not stop at the first hit: seats 0 and 8
    // both carry p0, so both show it. The second index tells the two sets apart, 0 for the monkey
    // and 1 for the other.
    Deliver(monkey("p0", 0));
    EXPECT_TRUE(m_state->GetExpressionPicture(0, 0)->IsShownFlag());
    EXPECT_TRUE(m_state->GetExpressionPicture(8, 0)->IsShownFlag());
    EXPECT_FALSE(m_state->GetExpressionPicture(1, 0)->IsShownFlag());
    EXPECT_FALSE(m_state->GetExpressionPicture(0, 1)->IsShownFlag()) << "the other set";
    EXPECT_EQ(GetPicFolder(), "Room\\");
    Deliver(MsgWriter(MSG_ZAZAR_ERADU_EXPRESSION_SHOWN).i32(0).str("p1").u8(4).Get());
    EXPECT_TRUE(m_state->GetExpressionPicture(1, 1)->IsShownFlag());
}

TEST_F(RoomInteract, AnExpressionHidesOnceItHasPlayedAndASecondOneStartsOver) {
    Sit(0);
    Sit(1);
    Enter();
    const auto kitty = [] {
        return MsgWriter(MSG_ZAZAR_ERADU_EXPRESSION_SHOWN).i32(0).str("p0").u8(3).Get();
    };
    Ctl2D::CCtlStatic* const picture   = m_state->GetExpressionPicture(0, 1);
    Ctl2D::CEftAnimation* const frames = picture->GetBackground();
    ASSERT_NE(frames, nullptr);
    picture->GetParent()->Show(true);  // the seat's plate, shown over a figure with a model
    Deliver(kitty());
    frames->SetFrames(std::vector<TexFrame>(4));  // the sample pictures are not loaded here
    // Three steps of 120 ms move the animation on without finishing its four frames, so the
    // restart below begins from an index that is not 0.
    for (int i = 0; i < 3; ++i) {
        Step(120);
    }
    EXPECT_TRUE(picture->IsShownFlag()) << "still playing";
    EXPECT_NE(frames->GetIndex(), 0u);
    Deliver(kitty());  // a second one before the end
    EXPECT_EQ(frames->GetIndex(), 0u);
    // A new expression loads its frames afresh, and since the pictures are not there the count
    // drops to 0. That is why four empty frames are put in again before it can play out.
    EXPECT_EQ(frames->GetCount(), 0u);
    frames->SetFrames(std::vector<TexFrame>(4));
    // Ends as soon as the picture hides. The limit of 12 steps makes a picture that goes on
    // looping fail the check instead of hanging the test.
    for (int i = 0; i < 12 && picture->IsShownFlag(); ++i) {
        Step(120);
    }
    EXPECT_FALSE(picture->IsShownFlag()) << "hidden once its one cycle has played";
    EXPECT_EQ(frames->GetIndex(), 0u) << "rewound for the next";
}

TEST_F(RoomInteract, PosesPlayOnlyOnSeatedFiguresAndOnlyAGrantedOneIsStamped) {
    Sit(0);
    Sit(1);
    Enter();
    // The message names no seat, so it concerns the local player's own figure, here in seat 1.
    const auto own = [](int32_t result) { return MsgWriter(MSG_OWN_POSE).i32(result).u8(3).Get(); };
    // A recognisable old time, so that a stamp by the handler shows as any value other than 5.
    Avatar(1).SetLastInteractionTime(5);
    Deliver(own(1));
    EXPECT_EQ(Avatar(1).GetLastInteractionTime(), 5u) << "a refused pose delays nothing";
    EXPECT_EQ(Avatar(1).oneShotBusy, 0);
    Deliver(own(0));
    EXPECT_NE(Avatar(1).GetLastInteractionTime(), 5u);
    EXPECT_EQ(Avatar(1).oneShotBusy, 1);

    const auto seatPose = [](uint8_t seat) {
        return MsgWriter(MSG_SEAT_POSE).u8(seat).u8(2).Get();
    };
    Deliver(seatPose(5));    // no player
    Deliver(seatPose(250));  // no seat
    // A pair motion set up by hand, without a start message. A pose on top of it would break the
    // motion for both players, so the handler has to pass over a figure that is taken.
    Avatar(0).interaction = 1;
    Avatar(0).pairState   = 1;
    Deliver(seatPose(0));
    EXPECT_EQ(Avatar(0).oneShotBusy, 0) << "a pair motion is left undisturbed";
    EXPECT_EQ(Avatar(0).pairState, 1);
}

// --- the player menu and clicks ------------------------------------------------------------------

TEST_F(RoomInteract, ThePlayerMenuShowsTheEntriesForItsPlayerStackedFromTheTop) {
    Sit(0);
    Sit(1);
    Sit(2);
    m_seats[2].isFriend      = 1;
    m_seats[2].isBlacklisted = 1;
    Enter();
    m_state->OpenPlayerPopMenu(3);  // empty
    EXPECT_EQ(m_ui.FindControl("Pop_SPMenu"), nullptr);
    EXPECT_EQ(m_state->GetPopTarget(), "");

    // The own menu, seat 1, has the babies but no whisper, friend, mail or blacklist entry. For
    // others the friend and blacklist entries come as add or delete, by the marks set above on
    // seat 2.
    const struct {
        int                      seat;
        std::vector<const char*> shown;
    } cases[] = {
        {1, {"PopBtn_Info", "Pop_BabyInfo", "PopBtn_InterMotion", "PopBtn_Certificate"}},
        {2, {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_DelFriend", "PopBtn_SendMail",
             "PopBtn_DelBlacklist", "PopBtn_InterMotion", "PopBtn_Certificate"}},
        {0, {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_AddFriend", "PopBtn_SendMail",
             "PopBtn_AddBlacklist", "PopBtn_InterMotion", "PopBtn_Certificate"}},
    };
    // Kept in menu order, since the shown entries are compared with the expected ones place by
    // place.
    const char* const all[] = {"PopBtn_Info", "Pop_BabyInfo", "PopBtn_PrivateChat", "PopBtn_AddFriend",
                               "PopBtn_DelFriend", "PopBtn_SendMail", "PopBtn_AddBlacklist",
                               "PopBtn_DelBlacklist", "PopBtn_InterMotion", "PopBtn_Certificate"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seat);
        m_state->OpenPlayerPopMenu(c.seat);
        EXPECT_EQ(m_state->GetPopTarget(), "p" + std::to_string(c.seat));
        std::vector<const char*> shown;
        for (const char* name : all) {
            if (Shown(name)) {
                shown.push_back(name);
            }
        }
        ASSERT_EQ(shown.size(), c.shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_STREQ(shown[i], c.shown[i]);
            auto* const sprite = m_ui.FindControlAs<Ctl2D::CCtlSprite>(shown[i]);
            // Hidden entries leave no gap. In the own menu PopBtn_InterMotion is the third one
            // shown, so it sits at 27 * 2 = 54, though it is ninth in the full list.
            EXPECT_FLOAT_EQ(sprite->m_y, 27.0f * static_cast<float>(i)) << shown[i];
        }
    }
}

TEST_F(RoomInteract, MenuEntriesActOnTheTargetAndAWhisperToOneselfDoesNothing) {
    Sit(0);
    Sit(1);
    Enter();
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(chat, nullptr);
    m_state->OpenPlayerPopMenu(1);
    m_state->OnPopEntry(2);  // a whisper to oneself
    EXPECT_EQ(chat->GetTextEngine()->GetText(), "");
    m_state->OpenPlayerPopMenu(0);
    m_state->OnPopEntry(2);
    EXPECT_EQ(chat->GetTextEngine()->GetText(), "[p0] ");
    m_net->sent.clear();
    // Entry numbers follow the full menu order and do not shift with what is hidden: 2 is the
    // whisper, 3 adds a friend, 5 is mail, 6 adds to the blacklist. Adding a friend goes out at
    // once, the blacklist asks first.
    m_state->OnPopEntry(3);
    m_state->OnPopEntry(6);
    EXPECT_EQ(BoxText(), "确定要将该玩家加入黑名单吗？");
    Answer(2);  // Cancel sends nothing
    m_state->OnPopEntry(6);
    Answer(1);
    // Exactly two messages, although entry 6 was used twice: the cancelled one must not appear
    // here.
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_FRIEND_ADD, MSG_BLACKLIST_ADD}));
}

TEST_F(RoomInteract, TheMenuOpensAMailToTheTargetAndTheOwnBabies) {
    // The fixture's own list of layouts does not include the mail dialog's, so it is added before
    // the dialog has to build its controls.
    Install("MailDlg/MailDlg.xml");
    Sit(0);
    Sit(1);
    Enter();
    m_state->OpenPlayerPopMenu(0);
    m_state->OnPopEntry(5);
    ASSERT_NE(dynamic_cast<CMailDlg*>(m_state->GetDialog(RoomDialog::Mail)), nullptr);
    Step();  // the dialog runs from the next frame, and is made on its first
    Step();
    const auto* const to = m_ui.FindControlAs<Ctl2D::CCtlEdit>("EditMailAddress");
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->GetTextEngine()->GetText(), "p0");

    m_state->OpenPlayerPopMenu(1);
    m_state->OnPopEntry(1);
    EXPECT_NE(dynamic_cast<CBabyInfoDlg*>(m_state->GetDialog(RoomDialog::BabyInfo)), nullptr);
}

TEST_F(RoomInteract, TheMastersDoubleClickKicksAndASingleClickOpensTheInformationLater) {
    Sit(0);
    Sit(1);
    Sit(2);
    m_room.m_ownSeat    = 1;
    m_room.m_masterSeat = 1;
    Enter();
    Step(0);  // the first frame's item-show ask
    m_net->sent.clear();
    m_state->OnAvatarCtlClick(1);
    // Two clicks 200 ms apart count as a double click. A single one is held back to see whether a
    // second follows: at 300 ms no dialog is open yet, and by 600 ms the information is there.
    Step(200);
    m_state->OnAvatarCtlClick(1);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_KICK});
    EXPECT_EQ(m_net->sent[0].GetSize(), MSG_HEADER_SIZE + 1) << "a seat control sends the seat byte";
    m_net->sent.clear();

    // The own figure picked for a kick: nothing; another's: its seat as 32 bits.
    m_state->QueueKickPick(1);
    // Picks are queued and handled in the next frame, so nothing can be checked before a step.
    Step();
    EXPECT_TRUE(m_net->SentIds().empty());
    m_state->QueueKickPick(2);
    m_state->QueueKickPick(77);  // no such seat
    Step();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_KICK});
    // The same message id has two lengths: four bytes for a figure picked in the scene, one byte
    // for a seat control. The single message also shows that seat 77 was dropped.
    EXPECT_EQ(m_net->sent[0].GetSize(), MSG_HEADER_SIZE + 4);
    m_net->sent.clear();

    m_state->OnAvatarCtlClick(2);
    Step(300);
    EXPECT_EQ(m_state->GetDialog(RoomDialog::PlayerInformation), nullptr);
    Step(300);
    EXPECT_NE(
        dynamic_cast<CPlayerInformationDlg*>(m_state->GetDialog(RoomDialog::PlayerInformation)),
        nullptr);
}

// The player menu as the player opens it: a right press on a seat control, then an entry.
TEST_F(RoomInteract, TheMotionEntryWaitsForOtherDialogsRefusesATransformationAndOpensAFreshDialog) {
    Sit(0);
    Sit(1);
    Enter();
    const auto menuEntry = [this](int seat, const char* entry) {
        // The seat controls are named from 1 while seats count from 0, so seat 0 is AvatarCtl1.
        auto* const control = m_ui.FindControlAs<Ctl2D::CCtlButton>("AvatarCtl" + std::to_string(seat + 1));
        ASSERT_NE(control, nullptr);
        control->m_onRightDown.Invoke(control, 0);
        Click(entry);
    };
    menuEntry(0, "PopBtn_InterMotion");
    const CDialogBase* const first = m_state->GetDialog(RoomDialog::InterMotion);
    ASSERT_NE(dynamic_cast<const CInterMotionDlg*>(first), nullptr);
    // Watches the first dialog's lifetime. Comparing the two pointers would not do, because a new
    // dialog may be placed at the address of the deleted one.
    const std::weak_ptr<CDialogBase*> life = first->GetLife();
    menuEntry(0, "PopBtn_InterMotion");
    EXPECT_TRUE(life.expired()) << "a second press makes the dialog anew";
    EXPECT_NE(dynamic_cast<CInterMotionDlg*>(m_state->GetDialog(RoomDialog::InterMotion)), nullptr);

    // With the player's own baby information open the motions wait.
    Enter();
    menuEntry(1, "Pop_BabyInfo");
    ASSERT_NE(m_state->GetDialog(RoomDialog::BabyInfo), nullptr);
    menuEntry(0, "PopBtn_InterMotion");
    EXPECT_EQ(m_state->GetDialog(RoomDialog::InterMotion), nullptr);
    // Waiting is silent here, unlike the transformation below, which opens a plain box of kind 1.
    EXPECT_EQ(BoxText(), "");

    // A transformation under way: the refusal, and no dialog.
    Enter();
    // Result 0 grants the item to p1, the local player, which puts the transformation under way
    // that the motion entry must refuse.
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(101198).i32(0).Get());
    menuEntry(0, "PopBtn_InterMotion");
    EXPECT_EQ(m_state->GetDialog(RoomDialog::InterMotion), nullptr);
    EXPECT_EQ(BoxText(), "对不起，有玩家正在做其他动作！");
    EXPECT_EQ(BoxKind(), 1);
}

TEST_F(RoomInteract, TheCertificateEntryOpensTheCertificateOfTheTarget) {
    Sit(0);
    Sit(1);
    Enter();
    auto* const control = m_ui.FindControlAs<Ctl2D::CCtlButton>("AvatarCtl1");
    ASSERT_NE(control, nullptr);
    control->m_onRightDown.Invoke(control, 0);
    Click("PopBtn_Certificate");
    EXPECT_NE(dynamic_cast<CCertificateDlg*>(m_state->GetDialog(RoomDialog::Certificate)), nullptr);
    EXPECT_EQ(m_players.m_certificateText, "p0");
}

// F4 waits while a dialog of the room has the player; the baby's information is one of them.
TEST_F(RoomInteract, TheItemKeyWaitsWhileTheBabyInformationIsOpen) {
    Sit(0);
    Sit(1);
    // Gives the key an item to use, so that the silence checked below comes from the open dialog
    // and not from having nothing to send.
    m_local->roomItemCode = 100956;
    Enter();
    auto* const control = m_ui.FindControlAs<Ctl2D::CCtlButton>("AvatarCtl2");
    ASSERT_NE(control, nullptr);
    control->m_onRightDown.Invoke(control, 0);
    Click("Pop_BabyInfo");
    ASSERT_NE(m_state->GetDialog(RoomDialog::BabyInfo), nullptr);
    m_net->sent.clear();
    // The item key acts on release, so it is the key-up handler that has to hold back.
    m_state->OnKeyUp(KC_F4);
    EXPECT_TRUE(m_net->SentIds().empty());
}

// --- promoters ---------------------------------------------------------------------------------------

TEST_F(RoomInteract, PromoterAnswersAndResultsKeepTheByteAndOpenTheirBoxes) {
    Sit(0);
    Sit(1);
    Enter();
    const CMsg invite = MsgWriter(MSG_PROMOTER_INVITE).str("teacher").i32(42).Get();
    Deliver(invite);
    EXPECT_EQ(BoxKind(), 6);
    Answer(4);  // No
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PROMOTER_INVITE_ANSWER});
    m_net->sent[0].Clear();
    // Starts at 9, which is neither answer, so a read that fails cannot pass for one. No is sent
    // as 1.
    uint8_t answer = 9;
    MsgReadByte(m_net->sent[0], answer);
    EXPECT_EQ(answer, 1);
    Deliver(CMsg(MSG_PROMOTER_ANSWER_SENT));
    // The promoter is entered when the server confirms the answer, not when the button is pressed.
    // The confirmation carries no data, so the room has to remember which button it was, and No
    // leaves the field at 0.
    EXPECT_EQ(m_local->hasPromoter, 0);
    EXPECT_EQ(BoxText(), "回复消息已经向推广员传递");

    Deliver(invite);
    Answer(3);  // Yes
    Deliver(CMsg(MSG_PROMOTER_ANSWER_SENT));
    EXPECT_EQ(m_local->hasPromoter, 1);
    // 255 means that no answer is kept. It is reset once used, so that a repeated confirmation
    // cannot enter the promoter again.
    EXPECT_EQ(m_state->GetPromoterAnswer(), 255);
    // Put back to 0 by hand; otherwise a second confirmation that wrongly set it to 1 would go
    // unseen.
    m_local->hasPromoter = 0;
    Deliver(CMsg(MSG_PROMOTER_ANSWER_SENT));
    EXPECT_EQ(m_local->hasPromoter, 0) << "the second finds the answer used";

    // The reason byte exists only after a result of 0, so a handler that read it in every case
    // would run past the end of a refusal.
    const auto result = [](uint16_t id, uint8_t r, uint8_t reason) {
        MsgWriter msg(id);
        msg.str("pal").u8(r);
        if (r == 0) {
            msg.u8(reason);
        }
        return msg.Get();
    };
    // A result of 0 is not yet success: the reason decides, with 0 for accepted and another value
    // for a refusal text. A result of 1 is the other person saying no, and the wording depends on
    // which of the two messages brought it.
    const struct {
        uint16_t    id;
        uint8_t     result, reason;
        std::string box;
    } cases[] = {
        {MSG_STUDENT_ENLIST_RESULT, 0, 1, PromoterRefusalText(1)},
        {MSG_STUDENT_ENLIST_RESULT, 1, 0, "玩家pal已经拒绝您的请求"},
        {MSG_STUDENT_ENLIST_RESULT, 0, 0, "玩家pal已经接受您的请求，已经成为您的学员"},
        {MSG_STUDENT_APPLY_RESULT, 0, 2, PromoterRefusalText(2)},
        {MSG_STUDENT_APPLY_RESULT, 1, 0, "推广员pal已经拒绝您的请求"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.result) + "/" + std::to_string(c.reason));
        m_ui.CloseMessageBox();
        Deliver(result(c.id, c.result, c.reason));
        EXPECT_EQ(BoxKind(), 1);
        EXPECT_EQ(BoxText(), c.box);
    }
}

// --- the pet menu ------------------------------------------------------------------------------------

class RoomPetMenu : public RoomInteract {
protected:
    // The player takes ownership of the pet, which is then reached through GetCarriedPet. Its
    // number, 77, is what the sent action must carry.
    void GivePet(CPlayerInfo& player, int32_t kind) {
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 77;
        pet->kind  = kind;
        player.SetPet(0, std::move(pet));
        player.SetCarriedPet(0);
    }
    void Open(int32_t kind) {
        GivePet(*m_local, kind);
        // The local record and the seat's are separate, so both get the same pet. The pick is
        // queued and opens the menu in the frame that follows, which needs seat 1 taken and the
        // room entered.
        GivePet(m_seats[1], kind);
        m_state->QueuePetPick(1);
        Step();
    }
    // An absent or hidden button group gives an empty list, the same as a group without shown
    // buttons. The captions are GBK and are converted to compare with the literals.
    std::vector<std::string> Buttons() {
        std::vector<std::string> out;
        auto* const combo = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
        if (combo != nullptr && combo->IsShownFlag()) {
            for (Ctl2D::CCtlButton* const b : combo->GetItems()) {
                if (b->IsShownFlag()) {
                    out.push_back(GbkToUtf8(b->GetText()));
                }
            }
        }
        return out;
    }
};

TEST_F(RoomPetMenu, EachKindListsItsLearnedActionsAndAClickSendsTheIndexOnce) {
    Sit(0);
    Sit(1);
    Enter();
    // The click is a place among the shown buttons, while the action is the index in the kind's
    // word table. For 1000121 the sixth button of row 0, click 5, is action 7; in row 1 click 1 is
    // action 6 for 1000121 but 7 for 1000120.
    const struct {
        int32_t                  kind;
        int32_t                  row;
        std::vector<std::string> listed;
        int32_t                  click;  // button clicked
        int32_t                  action;
    } cases[] = {
        {1000121, 0, {"高兴", "悲伤", "再见", "加油", "求爱", "怒", "倒", "OTL"}, 5, 7},
        {1000121, 1, {"抱", "胜利", "失败", "欢庆"}, 1, 6},
        {1000120, 1, {"抱", "胜利", "失败", "欢庆"}, 1, 7},
        {1000120, 0, {"高兴", "悲伤", "再见", "加油", "示好", "不屑", "倒", "OTL"}, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " row " + std::to_string(c.row));
        Open(c.kind);
        ASSERT_TRUE(Shown("Pop_Menu"));
        const auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>("dongzuobody");
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(rows->GetItemCount(), 2);
        EXPECT_EQ(rows->GetRowData(0)->flag, 1) << "the first row is marked";
        EXPECT_EQ(rows->GetRowData(1)->flag, 0);
        m_state->OnMotionPopRow(c.row);
        m_state->OnMotionPopRow(c.row);  // picked twice: still one handler
        EXPECT_EQ(Buttons(), c.listed);
        m_net->sent.clear();
        auto* const combo = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
        combo->m_onMemberClick.Invoke(combo, c.click);
        // One message, not two: picking the row a second time must replace the click handler
        // rather than add another.
        ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_MOUNT_WORD});
        CMsg& sent = m_net->sent[0];
        sent.Clear();
        int32_t pet = 0, action = 0;
        sent.ReadData(&pet, 4);
        sent.ReadData(&action, 4);
        EXPECT_EQ(pet, 77);
        EXPECT_EQ(action, c.action);
        EXPECT_FALSE(Shown("Pop_Menu"));
    }
    // Unlearned actions are not listed.
    m_local->GetCarriedPet()->learnedMotions = 1u << 11;
    // With just bit 11 set, not one of the first row's eight actions counts as learned, though all
    // eight were listed a moment ago for the same pet.
    m_state->OnMotionPopRow(0);
    EXPECT_TRUE(Buttons().empty());
}

TEST_F(RoomPetMenu, AnotherPetASpectatorOrAnotherKindOpensNothingAndEmptiesTheQueue) {
    Sit(0);
    Sit(1);
    Sit(9);
    Enter();
    const struct {
        const char* name;
        int32_t     seat;
        int32_t     kind;
    } cases[] = {{"another's pet", 0, 1000121}, {"a spectator's", 9, 1000121}, {"kind 1000124", 1, 1000124},
                 {"kind 1000119", 1, 1000119}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes any menu still open, so that finding none after the step says something about
        // this case alone.
        m_ui.CreatePopMenu(nullptr);
        GivePet(*m_local, c.kind);
        GivePet(m_seats[c.seat], c.kind);
        if (c.seat == 9) {
            // The spectator is given the local player's nickname, so a match by name cannot be
            // what turns the pick away; it has to be the seat.
            SetText(m_seats[9].nickname, "p1");
        }
        m_state->QueuePetPick(c.seat);
        Step();
        EXPECT_EQ(m_ui.FindControl("Pop_Menu"), nullptr);
        SetText(m_seats[9].nickname, "p9");
    }
    // The queue was emptied: a later frame opens nothing either.
    GivePet(*m_local, 1000121);
    GivePet(m_seats[1], 1000121);
    // The last picks were for seat 1, whose pet now has a kind with a menu. Had one stayed in the
    // queue, this frame would open it.
    Step();
    EXPECT_EQ(m_ui.FindControl("Pop_Menu"), nullptr);

    // A transformed player gets the refusal and no actions.
    Open(1000121);
    // Changed after the menu has opened, so the form has to be looked at again when a row is
    // picked, not just when the menu appears.
    m_local->formByte = 3;
    m_state->OnMotionPopRow(0);
    EXPECT_EQ(BoxText(), "对不起，不能在变身的时候做其他动作！");
    EXPECT_TRUE(Buttons().empty());
}

}  // namespace
