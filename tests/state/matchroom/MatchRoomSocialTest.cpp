// Acting on players in the match rooms: the figures' picks and the player menu, the master's
// pick, the own pet's action menu, the friend and blacklist answers, the own item list, the pets'
// messages and the result of a pet's outing.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "MatchRoomFixture.h"
#include "MsgWriter.h"
#include "OwnItemMessages.h"
#include "avatar/RoomAvatar.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/item/MyItemList.h"
#include "state/room/StateRoom.h"

namespace {

CMsg NameReply(uint16_t id, const std::string& name, int32_t result) {
    return MsgWriter(id).str(name).i32(result).Get();
}

class MatchRoomSocial : public MatchRoom {
protected:
    MatchRoomSocial() {
        Install("Room/PopMenu.xml");
        Install("Room/motionpop.xml");
        Install("Tips/sample.xml");
        Install("lobbydlg/RiskResultDlg.xml");
        m_local = m_players.GetLocalPlayer();
    }
    void EnterQuietly(bool stage = false) {
        Enter(stage);
        m_net->sent.clear();
    }
    void Pick(std::vector<std::pair<int32_t, float>> seats, bool master = false) {
        for (const auto& [seat, depth] : seats) {
            CRoomAvatar* const avatar = m_state->GetSeatAvatar(seat);
            ASSERT_NE(avatar, nullptr) << seat;
            avatar->avatarDepth = depth;
            if (master) {
                m_state->OnAvatarPickMaster(avatar);
            } else {
                m_state->OnAvatarPickPop(avatar);
            }
        }
        m_state->UpdatePlayerPopMenu();
    }
    std::vector<std::string> ShownEntries() {
        std::vector<std::string> shown;
        for (const char* name :
             {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_AddFriend", "PopBtn_DelFriend",
              "PopBtn_SendMail", "PopBtn_AddBlacklist", "PopBtn_DelBlacklist", "Pop_BabyInfo",
              "PopBtn_InterMotion", "PopBtn_Certificate"}) {
            if (Shown(name)) {
                shown.emplace_back(name);
            }
        }
        return shown;
    }
    void GivePet(CPlayerInfo& player, int32_t kind, uint32_t learned) {
        auto pet            = std::make_unique<CAvatarInfo>();
        pet->petId          = 77;
        pet->kind           = kind;
        pet->learnedMotions = learned;
        player.SetPet(0, std::move(pet));
        player.SetCarriedPet(0);
    }
    std::vector<std::string> ActionButtons() {
        std::vector<std::string> out;
        auto* const              combo = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
        if (combo != nullptr && combo->IsShownFlag()) {
            for (Ctl2D::CCtlButton* const b : combo->GetItems()) {
                if (b->IsShownFlag()) {
                    out.push_back(GbkToUtf8(b->GetText()));
                }
            }
        }
        return out;
    }
    void DeliverOwnItems(const std::vector<OwnItemEntry>& items) {
        CMsg msg = OwnItemListEnd(0, items);
        msg.Clear();
        m_items.OnMsg(msg);
        Deliver(std::move(msg));
    }
    std::string SendTip() {
        const Ctl2D::CCtlEventSink* const send = m_ui.FindControl("ChatSendButton");
        return send != nullptr && send->GetTipWindow() != nullptr
                   ? GbkToUtf8(send->GetTipWindow()->GetText())
                   : "<none>";
    }

    CMyItemList  m_items;
    CPlayerInfo* m_local = nullptr;
};

// --- picks and the player menu -------------------------------------------------------------------

TEST_F(MatchRoomSocial, TheNearerOfTwoPicksOpensTheMenuWithTheEntriesItsPlayerAllows) {
    Sit(2);
    CPlayerInfo known;
    SetText(known.nickname, "p2");
    known.isFriend = 1;
    m_players.AddPlayer(known, false, true);
    EnterQuietly();
    Pick({{0, 30.0f}, {2, 12.0f}});
    EXPECT_EQ(GbkToUtf8(m_state->GetPopTarget()), "p2");
    EXPECT_TRUE(Shown("Pop_SPMenu"));
    EXPECT_EQ(ShownEntries(),
              (std::vector<std::string>{"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_DelFriend",
                                        "PopBtn_SendMail", "PopBtn_AddBlacklist"}));
    // A player nobody knows gets neither friend nor blacklist entries.
    Pick({{0, 5.0f}});
    EXPECT_EQ(ShownEntries(),
              (std::vector<std::string>{"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail"}));
    // The own figure: information only.
    Pick({{1, 5.0f}});
    EXPECT_EQ(ShownEntries(), std::vector<std::string>{"PopBtn_Info"});
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(MatchRoomSocial, TheStageRoomsMasterIsNotActedOnFromTheMenu) {
    EnterQuietly(true);
    Pick({{0, 5.0f}});
    EXPECT_TRUE(m_state->GetPopTarget().empty());
    EXPECT_FALSE(Shown("Pop_SPMenu"));
}

TEST_F(MatchRoomSocial, OnlyTheMasterAsksForAnotherSeatAndNeverForItsOwn) {
    Sit(2);
    m_room.m_masterSeat = 1;  // the local player
    EnterQuietly();
    Pick({{1, 5.0f}}, true);
    EXPECT_TRUE(m_net->sent.empty()) << "the own figure";
    Pick({{1, 20.0f}, {2, 10.0f}}, true);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_KICK});
    EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{2, 0, 0, 0}));
    m_room.m_masterSeat = 0;
    m_net->sent.clear();
    Pick({{2, 10.0f}}, true);
    EXPECT_TRUE(m_net->sent.empty()) << "not the master";
    // A seat area's double click asks with a byte, a spectator's area not at all.
    m_state->OnSeatDoubleClick(2);
    m_state->OnSeatDoubleClick(9);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_KICK});
    EXPECT_EQ(Body(m_net->sent[0]), std::vector<uint8_t>{2});
}

TEST_F(MatchRoomSocial, TheMenusEntriesSendTheirRequestsAndTheBlacklistAsksFirst) {
    Sit(2);
    CPlayerInfo known;
    SetText(known.nickname, "p2");
    known.isFriend = 1;
    m_players.AddPlayer(known, false, true);
    EnterQuietly();
    Pick({{2, 5.0f}});
    const std::vector<uint8_t> name{'p', '2', 0};
    m_state->OnPopEntry(2);  // add a friend
    m_state->OnPopEntry(3);  // remove one
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_FRIEND_ADD, MSG_FRIEND_REMOVE}));
    EXPECT_EQ(Body(m_net->sent[0]), name);
    m_net->sent.clear();
    const struct {
        int32_t     entry;
        const char* question;
        int32_t     answer;
        uint16_t    sent;  // 0: nothing
    } cases[] = {
        {5, "确定要将该好友放入黑名单吗？", 0, 0},
        {5, "确定要将该好友放入黑名单吗？", 1, MSG_BLACKLIST_ADD},
        {6, "确定要将该玩家从黑名单中删除吗？", 1, MSG_BLACKLIST_REMOVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        m_net->sent.clear();
        m_state->OnPopEntry(c.entry);
        EXPECT_EQ(BoxKind(), 3);
        EXPECT_EQ(BoxText(), c.question);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(c.answer);
        if (c.sent == 0) {
            EXPECT_TRUE(m_net->sent.empty());
        } else {
            ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{c.sent});
            EXPECT_EQ(Body(m_net->sent[0]), name);
        }
        m_ui.CloseMessageBox();
    }
    m_net->sent.clear();
    m_state->OnPopEntry(4);  // mail
    EXPECT_EQ(BoxText(), "游戏等待房间禁止发送短信");
    EXPECT_TRUE(m_net->sent.empty());
    m_state->OnPopEntry(0);
    EXPECT_NE(dynamic_cast<CPlayerInformationDlg*>(m_state->GetDialog(MatchDialog::PlayerInfo)),
              nullptr);
}

TEST_F(MatchRoomSocial, ADialogButtonPressedTwiceReplacesTheOpenDialog) {
    EnterQuietly();
    m_state->OnDialogButton(MatchDialog::Option);
    CDialogBase* const first = m_state->GetDialog(MatchDialog::Option);
    ASSERT_NE(first, nullptr);
    m_state->OnDialogButton(MatchDialog::Option);
    EXPECT_NE(m_state->GetDialog(MatchDialog::Option), nullptr);
    // A right press on an empty seat's area opens nothing.
    m_state->OnSeatRightDown(4);
    EXPECT_EQ(m_state->GetDialog(MatchDialog::PlayerInfo), nullptr);
    m_state->OnSeatRightDown(0);
    EXPECT_NE(m_state->GetDialog(MatchDialog::PlayerInfo), nullptr);
}

TEST_F(MatchRoomSocial, OneNoteStyleIsPressedAtATimeAndOtherSendersChangeNothing) {
    EnterQuietly();
    for (const char* pressed : {"Lean", "Normal"}) {
        SCOPED_TRACE(pressed);
        m_state->OnNoteStyleButton(m_ui.FindControl(pressed));
        EXPECT_EQ(Check("Lean")->IsChecked(), std::string(pressed) == "Lean");
        EXPECT_EQ(Check("Normal")->IsChecked(), std::string(pressed) == "Normal");
    }
    m_state->OnNoteStyleButton(m_ui.FindControl("setting"));
    EXPECT_TRUE(Check("Normal")->IsChecked());
}

TEST(MatchRoomPopPlace, AMenuNearTheCornerStaysOnTheScreen) {
    const RoomPopPoint at = PlaceRoomPopMenu(0, 0, 100, 50, 780, 590);
    EXPECT_EQ(at.x, 700);
    EXPECT_EQ(at.y, 550);
}

// --- the own pet's action menu
// ---------------------------------------------------------------------

TEST_F(MatchRoomSocial, ThePetMenuListsTheLearnedActionsOfEachRowAndSendsTheChosenIndex) {
    EnterQuietly();
    const uint32_t learned = (1u << 0) | (1u << 5) | (1u << 10);
    GivePet(*m_local, 1000120, learned);
    GivePet(m_seats[1], 1000120, learned);
    m_state->OnAvatarPickMotion(m_state->GetSeatAvatar(1));
    m_state->OpenMotionPopMenu();
    ASSERT_TRUE(Shown("Pop_Menu"));
    const auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>("dongzuobody");
    EXPECT_EQ(rows->m_outlineColour, 0xFF00223Au);
    EXPECT_EQ(rows->m_textStyle, 2);
    m_state->OnMotionListClick(0);
    EXPECT_EQ(ActionButtons(), (std::vector<std::string>{"高兴", "OTL"}));
    m_state->OnMotionListClick(1);
    EXPECT_EQ(ActionButtons(), std::vector<std::string>{"抱"});
    auto* const combo = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button");
    combo->m_onMemberClick.Invoke(combo, 0);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_MOUNT_WORD});
    EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{77, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_FALSE(Shown("Pop_Menu"));
    // A text in neither table asks for motion 12.
    m_net->sent.clear();
    combo->GetItems()[0]->SetText("x");
    m_state->OnMotionChosen(0);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_MOUNT_WORD});
    EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{77, 0, 0, 0, 12, 0, 0, 0}));
}

TEST_F(MatchRoomSocial, AnotherPlayersPetOpensNoMenu) {
    EnterQuietly();
    GivePet(*m_local, 1000120, ~0u);
    GivePet(m_seats[0], 1000120, ~0u);
    m_state->OnAvatarPickMotion(m_state->GetSeatAvatar(0));
    m_state->OpenMotionPopMenu();
    EXPECT_FALSE(Shown("Pop_Menu"));
}

// --- the server's answers ------------------------------------------------------------------------

TEST_F(MatchRoomSocial, FriendAndBlacklistAnswersShowTheirOutcomeAndKeepTheFriendCount) {
    EnterQuietly();
    const struct {
        const char* name;
        CMsg        msg;
        const char* box;
        int32_t     friends;
    } cases[] = {
        {"added", NameReply(MSG_FRIEND_ADDED, "p0", 0), "已将p0添加到好友列表", 1},
        {"removed", NameReply(MSG_FRIEND_REMOVED, "p0", 0), "已将p0从好友列表删除", 0},
        {"refused", NameReply(MSG_FRIEND_REMOVED, "p0", 3), "删除好友失败", 0},
        {"spouse", IntsMsg(MSG_BLACKLIST_ADDED, {-1}), "对不起，无法将结婚伴侣加入黑名单！", 0},
        {"blacklisted", IntsMsg(MSG_BLACKLIST_ADDED, {0}), "", 0},  // short: the name is missing
        {"unlisted", NameReply(MSG_BLACKLIST_REMOVED, "p5", 0), "已将p5从黑名单中删除", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.CloseMessageBox();
        if (c.msg.GetID() == MSG_FRIEND_ADDED) {
            m_players.NoteFriendAddAsked();  // the answer of the player's request
        }
        Deliver(c.msg);
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(m_players.m_friendCount, c.friends);
    }
    EXPECT_TRUE(m_net->sent.empty());
}

// A flood of friend answers nobody asked for opens no box; the count follows them, and the
// player's own answer is told after.
TEST_F(MatchRoomSocial, UnaskedFriendAnswersOpenNoBox) {
    EnterQuietly();
    for (int i = 0; i < 1000; ++i) {
        Deliver(NameReply(MSG_FRIEND_ADDED, "n" + std::to_string(i), i % 2));
    }
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_players.m_friendCount, 500);
    m_players.NoteFriendAddAsked();
    Deliver(NameReply(MSG_FRIEND_ADDED, "Pal", 0));
    EXPECT_EQ(BoxText(), "已将Pal添加到好友列表");
}

TEST_F(MatchRoomSocial, TheOwnItemListCountsLoudspeakersAfresh) {
    EnterQuietly();
    const std::vector<OwnItemEntry> small{{.kind = 4, .code = 100000, .count = 3, .worn = 1},
                                          {.kind = 0, .code = 100000, .count = 2},
                                          {.kind = 0, .code = 100140, .count = 4}};
    for (int round = 0; round < 2; ++round) {
        DeliverOwnItems(small);
        EXPECT_EQ(m_local->smallSpeakerCount, 5);
        EXPECT_EQ(m_local->bigSpeakerCount, 4);
        EXPECT_EQ(SendTip(), "剩余小喇叭个数: 5");
    }
    DeliverOwnItems({{.kind = 4, .code = 100140, .count = 4, .worn = 1}});
    EXPECT_EQ(SendTip(), "剩余大喇叭个数: 4");
    DeliverOwnItems({{.kind = 4, .code = 100000, .count = 3}});
    EXPECT_EQ(SendTip(), "没有喇叭");
    EXPECT_EQ(m_local->smallSpeakerCount, 3);
}

// Each room counts the items of its own table, signed; kinds 58 and 60 start at 0, and only the
// match room keeps a worn kind-38 item's count, which a list without one leaves as it was.
TEST_F(MatchRoomSocial, EachRoomCountsItsOwnItemsAndKeepsTheKind38Count) {
    const std::vector<OwnItemEntry> list{{.kind = 0, .code = 100000, .count = 3},
                                         {.kind = 0, .code = 100000, .count = -1},
                                         {.kind = 0, .code = 100907, .count = 2},
                                         {.kind = 0, .code = 100964, .count = 1},
                                         {.kind = 0, .code = 101227, .count = 2},
                                         {.kind = 0, .code = 100933, .count = 4},
                                         {.kind = 38, .code = 4321, .count = 5, .worn = 1}};
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage ? "stage room" : "match room");
        EnterQuietly(stage);
        m_local->equippedKind38Count = 9;
        for (int round = 0; round < 2; ++round) {
            DeliverOwnItems(list);
            EXPECT_EQ(m_local->smallSpeakerCount, 2);
            EXPECT_EQ(m_local->counterBlockA[2], stage ? 2 : 0);
            EXPECT_EQ(m_local->counterBlockA[10], stage ? 3 : 0) << "one counter for two codes";
            EXPECT_EQ(m_local->counterBlockB[2], stage ? 4 : 0);
            EXPECT_EQ(m_local->equippedByKind[38], 4321);
            EXPECT_EQ(m_local->equippedByKind[58], 0);
            EXPECT_EQ(m_local->equippedByKind[60], 0);
            EXPECT_EQ(m_local->equippedByKind[59], ITEM_CODE_EMPTY);
            EXPECT_EQ(m_local->equippedKind38Count, stage ? 9 : 5);
        }
        DeliverOwnItems({});
        EXPECT_EQ(m_local->equippedKind38Count, stage ? 9 : 5);
        EXPECT_EQ(m_local->counterBlockA[10], 0);
        m_state.reset();
    }
}

// --- pets
// --------------------------------------------------------------------------------------------

TEST_F(MatchRoomSocial, APetsOutingShowsItsResultOrItsText) {
    EnterQuietly();
    m_local->gMoney = 1000;
    const struct {
        const char*            name;
        CMsg                   msg;
        int32_t                count;  // -1: no dialog
        std::array<int32_t, 5> codes;
        const char*            box;
        int32_t                money;
    } cases[] = {
        {"only money",
         IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 150}),
         1,
         {1090901, 0, 0, 0, 0},
         "",
         1150},
        {"nothing",
         IntsMsg(MSG_PET_ADVENTURE, {0, 1, 0, 0}),
         -1,
         {},
         "很遗憾,您的伙伴一无所获,下次努力吧!  ",
         1150},
        {"six items and money",
         IntsMsg(MSG_PET_ADVENTURE, {0, 1, 6, 1, 2, 3, 4, 5, 6, 300}),
         5,
         {1, 2, 3, 4, 5},
         "",
         1450},
        {"an event",
         IntsMsg(MSG_PET_ADVENTURE, {0, 0, 7}),
         -1,
         {},
         "您的伙伴在外打工，经验值增加了",
         1450},
        {"refused", IntsMsg(MSG_PET_ADVENTURE, {5}), -1, {}, "", 1450},
        {"count past the body", IntsMsg(MSG_PET_ADVENTURE, {0, 1, 9, 1}), -1, {}, "", 1450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.CloseMessageBox();
        m_state->OpenDialog(MatchDialog::Adventure, nullptr);
        m_net->sent.clear();
        Deliver(c.msg);
        const auto* const dialog =
            dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(MatchDialog::Adventure));
        if (c.count < 0) {
            EXPECT_EQ(dialog, nullptr);
        } else {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->GetCount(), c.count);
            EXPECT_EQ(dialog->GetCodes(), c.codes);
        }
        EXPECT_EQ(BoxText(), c.box);
        EXPECT_EQ(m_local->gMoney, c.money);
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
    }
}

TEST_F(MatchRoomSocial, AnOutingsResultWaitsForTheOpenDialog) {
    EnterQuietly();
    m_state->OnDialogButton(MatchDialog::Option);
    Deliver(IntsMsg(MSG_PET_ADVENTURE, {0, 1, 1, 42, 0}));
    EXPECT_EQ(m_state->GetDialog(MatchDialog::Adventure), nullptr);
    m_state->OpenDialog(MatchDialog::Option, nullptr);
    Step();
    const auto* const dialog =
        dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(MatchDialog::Adventure));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetCodes()[0], 42);
}

TEST_F(MatchRoomSocial, PetBytesSkipMarkedSeatsAndAShortListChangesNothing) {
    EnterQuietly();
    GivePet(m_seats[1], 1000121, 0);
    const auto bytes = [](std::initializer_list<uint8_t> values) {
        return MsgWriter(MSG_SEAT_SPECIAL_FLAGS).u8s(values).Get();
    };
    Deliver(bytes({0xFF, 9, 9, 1, 4, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(m_seats[0].specialFlags[0], 0) << "marked 0xFF";
    EXPECT_EQ(m_seats[1].specialFlags[0], 4);
    EXPECT_EQ(m_seats[1].specialFlags[6], 6);
    EXPECT_EQ(m_seats[1].GetCarriedPet()->displayByte, 6);
    Deliver(bytes({1, 2, 2, 1, 3, 3}));
    EXPECT_EQ(m_seats[0].specialFlags[0], 0) << "short";
}

}  // namespace
