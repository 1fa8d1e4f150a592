// The waiting room's buttons and items on the sample layout: the mode help, the interface
// slide, the chat line, the panel switches, room items and their shows, the battle item panel,
// the drop item, the rings and the room's notices.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "RoomStateFixture.h"
#include "StateScreenFixture.h"
#include "UITestSupport.h"
#include "dialog/lobby/MoveUpHelpDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "dialog/room/MusicSelDlg.h"
#include "dialog/wings/ChinbangDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "state/room/StateRoom.h"

namespace {

using HelpFlag = CGameConfig::HelpFlag;

// Stands on the base fixture with p0 in seat 0 and the local player in seat 1, who is also the
// master here. A test sets up the records and the config, calls Enter() to build a state from
// them, then drives it by clicks, keys or delivered messages. It reads the result from the
// controls, the room record and m_net->sent. Enter() forgets what was sent so far, so a test that
// needs an empty list later in the same state clears it by hand.
class RoomButtons : public CRoomStateFixture {
protected:
    // The base constructor has already added the local player and set the master to seat 0, so the
    // body may use Local() and must override the master seat.
    RoomButtons()
        : CRoomStateFixture({"Room/MrvRoom.xml", "MoveUpHelp/MoveUpHelp.xml", "Tips/sample.xml"}) {
        // Fierce battle shows this balance in GB_remain and its tests compare against 30000.
        Local().gMoney      = 30000;
        // The ring arrows act for the master alone, so the local seat takes that place; the ring
        // test sets it back to 0 to see them refuse.
        m_room.m_masterSeat = 1;
        Sit(0);
        Sit(1);
    }
    // The password guard is a singleton that outlives the test, and a hook may capture a test's
    // local variable by reference. The hooks and any held session must therefore go before the
    // next test runs. The state is destroyed first, while the records it was built on still exist.
    ~RoomButtons() override {
        m_state.reset();
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    // Hides the base Step to make the default frame 50 ms instead of 20; the base method is not
    // virtual, so it is called by its qualified name.
    void        Step(uint32_t ms = 50) { CRoomStateFixture::Step(ms); }
    std::string LabelText(const std::string& name) {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    // An absent control, a control without a tip window and an empty tip all give the same empty
    // string, so compare against real tip text.
    std::string Tip(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? GbkToUtf8(control->GetTipWindow()->GetText())
                   : "";
    }
    // The player manager's local record, which is a different object from m_seats[1] although both
    // are named p1. Money, items and the manual item flag are set here; the battle role and the
    // badges are set on the seat records.
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    // Ten frames of 50 ms give the interface half a second to play its effects before a test looks
    // at what they show or hide.
    void RunEffects(int frames = 10) {
        for (int i = 0; i < frames; ++i) {
            Step();
        }
    }
};

// --- the buttons ------------------------------------------------------------------------------

TEST_F(RoomButtons, TheDrumHelpOpensByItselfUntilItsBoxIsTicked) {
    // Play style 4 is the one that reads the drum flag.
    m_room.m_playStyle = 4;
    m_config.SetHelpFlag(HelpFlag::Drum, 1);
    Enter();
    RunEffects();
    ASSERT_NE(dynamic_cast<CMoveUpHelpDlg*>(m_state->GetDialog(RoomDialog::MoveUpHelp)), nullptr);
    // Ticking the box writes 0 to the flag, and 0 means that the help no longer opens by itself.
    Click("CheckMoveUpHelp");
    EXPECT_EQ(m_config.GetHelpFlag(HelpFlag::Drum), 0);

    // Enter() replaces the state but keeps m_config, so the cleared flag carries over as it would
    // to the next room. The button stays, so the help can still be opened by hand.
    Enter();
    RunEffects();
    EXPECT_EQ(m_state->GetDialog(RoomDialog::MoveUpHelp), nullptr);
    EXPECT_TRUE(Shown("ButtonMoveUpHelp"));
}

TEST_F(RoomButtons, EachModeOpensTheHelpByItsOwnFlagPlayStyleFirst) {
    // The first row has both drum play style and team mode 8 but raises the drum flag alone: if
    // the team mode were looked at first, the bubble flag would be read as 0 and no help would
    // open.
    const struct {
        const char* name;
        uint8_t     roomKind, playStyle, teamMode;
        HelpFlag    on;
        bool        helpButton;
    } cases[] = {
        {"gem battle in drum style reads the drum flag", 0, 4, 8, HelpFlag::Drum, true},
        {"gem battle", 0, 0, 8, HelpFlag::Bubble, true},
        {"move-up", 0, 3, 0, HelpFlag::MoveUp, true},
        {"beat battle", ROOM_KIND_BEAT_BATTLE, 0, 0, HelpFlag::MoveUp, true},
        {"monster hunt", ROOM_KIND_MONSTER_HUNT, 0, 0, HelpFlag::Monster, true},
        {"new lean", ROOM_KIND_NEW_LEAN, 0, 0, HelpFlag::NewLean, true},
    };
    // Must name every flag the table uses, or a flag raised by one row would still be up in the
    // next.
    const HelpFlag all[] = {HelpFlag::MoveUp, HelpFlag::Drum, HelpFlag::Bubble, HelpFlag::Monster,
                            HelpFlag::NewLean};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_roomKind  = c.roomKind;
        m_room.m_playStyle = c.playStyle;
        m_room.m_teamMode  = c.teamMode;
        for (const HelpFlag other : all) {
            m_config.SetHelpFlag(other, 0);
        }
        // The first entry, with all flags at 0, proves that the second one opens the help because
        // of the row's own flag and not because of the mode.
        Enter();
        RunEffects();
        EXPECT_EQ(m_state->GetDialog(RoomDialog::MoveUpHelp), nullptr) << "every flag off";
        m_config.SetHelpFlag(c.on, 1);
        Enter();
        RunEffects();
        EXPECT_NE(dynamic_cast<CMoveUpHelpDlg*>(m_state->GetDialog(RoomDialog::MoveUpHelp)),
                  nullptr);
        EXPECT_EQ(Shown("ButtonMoveUpHelp"), c.helpButton);
    }
    // A plain room's help effect takes the button away.
    m_room.m_roomKind  = ROOM_KIND_NORMAL;
    // The last row's NewLean flag is still 1 here, so a plain room must stay without help even
    // while another mode's flag is raised.
    m_room.m_playStyle = 0;
    m_room.m_teamMode  = 0;
    Enter();
    RunEffects();
    EXPECT_EQ(m_state->GetDialog(RoomDialog::MoveUpHelp), nullptr);
    EXPECT_FALSE(Shown("ButtonMoveUpHelp"));
}

TEST_F(RoomButtons, TheHelpButtonWaitsForTheSongAndOptionsAndASecondClickReplaces) {
    // Play style 3 gives the room its help button, and the flag at 0 keeps the help from opening
    // by itself and spoiling the checks for no dialog.
    m_room.m_playStyle = 3;
    m_config.SetHelpFlag(HelpFlag::MoveUp, 0);
    Enter();
    Click("songselect");
    ASSERT_NE(dynamic_cast<CMusicSelDlg*>(m_state->GetRoomDialog()), nullptr);
    // With the song selection open the click is dropped: the song dialog stays and the help slot
    // remains empty.
    Click("ButtonMoveUpHelp");
    EXPECT_NE(dynamic_cast<CMusicSelDlg*>(m_state->GetRoomDialog()), nullptr);
    EXPECT_EQ(m_state->GetDialog(RoomDialog::MoveUpHelp), nullptr);

    // A new state starts without the song dialog, so this part tests the options dialog alone as
    // the reason for the refusal.
    Enter();
    Click("setting");
    Click("ButtonMoveUpHelp");
    EXPECT_NE(dynamic_cast<COptionDlg*>(m_state->GetDialog(RoomDialog::Options)), nullptr);
    EXPECT_EQ(m_state->GetDialog(RoomDialog::MoveUpHelp), nullptr);

    Enter();
    Click("ButtonMoveUpHelp");
    const CDialogBase* const first = m_state->GetDialog(RoomDialog::MoveUpHelp);
    ASSERT_NE(dynamic_cast<const CMoveUpHelpDlg*>(first), nullptr);
    // The life handle expires when the dialog is deleted. Comparing addresses would prove nothing,
    // since the second dialog may be allocated where the first one was.
    const std::weak_ptr<CDialogBase*> life = first->GetLife();
    Click("ButtonMoveUpHelp");
    EXPECT_TRUE(life.expired()) << "the first help is deleted";
    EXPECT_NE(dynamic_cast<CMoveUpHelpDlg*>(m_state->GetDialog(RoomDialog::MoveUpHelp)), nullptr);
}

// Each feature button opens into its own slot: the dialogs of other slots stay, a second press
// deletes the slot's first dialog before its new one joins the stack.
TEST_F(RoomButtons, EachFeatureButtonOpensItsOwnSlotAndReplacesOnlyItsOwnDialog) {
    // Pairs each button with the slot its dialog must land in. The song selection is not in the
    // table because it is read through GetRoomDialog().
    const struct {
        const char* button;
        RoomDialog  slot;
    } cases[] = {
        {"WingButton", RoomDialog::Chinbang},
        {"BangleButton", RoomDialog::BangleSystem},
        {"roomexchange", RoomDialog::ExchangeAward},
        {"RoomPet", RoomDialog::PetInfo},
        {"tools", RoomDialog::Item},
        {"invite", RoomDialog::Invite},
        {"NotesButton", RoomDialog::Mail},
        {"roomangel", RoomDialog::Carnie},
        {"setting", RoomDialog::Options},
    };
    Enter();
    // Opened first, so that all nine buttons are pressed while the song dialog is up and could be
    // pushed out by any of them.
    Click("songselect");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click(c.button);
        ASSERT_NE(m_state->GetDialog(c.slot), nullptr);
    }
    ASSERT_NE(dynamic_cast<CMusicSelDlg*>(m_state->GetRoomDialog()), nullptr) << "the song stays";
    // A second pass after all the clicks: the check in the first loop cannot tell whether a later
    // button closed an earlier dialog.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_NE(m_state->GetDialog(c.slot), nullptr) << "a later button left it";
    }
    // Taken before the second press, because afterwards the slot already holds the new dialog.
    const std::weak_ptr<CDialogBase*> wings = m_state->GetDialog(RoomDialog::Chinbang)->GetLife();
    Click("WingButton");
    EXPECT_TRUE(wings.expired()) << "the first wings dialog is deleted";
    EXPECT_NE(dynamic_cast<CChinbangDlg*>(m_state->GetDialog(RoomDialog::Chinbang)), nullptr);
    Step();  // the stand-ins close at once and are freed
    Step();
    EXPECT_EQ(m_state->GetDialog(RoomDialog::Chinbang), nullptr);
    EXPECT_EQ(m_state->GetDialog(RoomDialog::PetInfo), nullptr);
}

TEST_F(RoomButtons, TheRoomTakesTheOptionsNewWindowModeOnceAndClearsIt) {
    // The fixture's constructor does not install this layout, and the test needs the dialog's real
    // "fullscreen" and "save" controls.
    Install("OptionDlg/OptionDlg.xml");
    // Starting in a window makes the tick on "fullscreen" a change of mode.
    m_config.SetFullScreen(0);
    Enter();
    Click("setting");
    auto* const options = dynamic_cast<COptionDlg*>(m_state->GetDialog(RoomDialog::Options));
    ASSERT_NE(options, nullptr);
    Step();
    RunEffects();
    Click("fullscreen");
    Click("save");
    // Saving raises the flag and leaves it up until the room's next step, which takes the mode and
    // clears the flag; a flag left up would hand over the same change again on later steps.
    ASSERT_TRUE(options->IsWindowModeChanged());
    Step();
    EXPECT_FALSE(options->IsWindowModeChanged());
    EXPECT_EQ(m_state->GetDialog(RoomDialog::Options), options) << "the options stay open";
}

TEST_F(RoomButtons, ShowingTheInterfaceAgainShowsTheFierceBattleItemPanelOnAPlaySeatOnly) {
    // Team mode 5 is the fierce battle, whose item panel is "winItem".
    m_room.m_teamMode = 5;
    // Seats 0 to 5 are play seats and those from 6 on are for watching, so 1 and 7 stand for the
    // two kinds.
    for (const uint8_t seat : {uint8_t{1}, uint8_t{7}}) {
        SCOPED_TRACE(seat);
        Sit(seat);
        m_room.m_ownSeat = seat;
        Enter();
        // The display mode becomes 1 on hiding and 2 on showing again. The pressed button
        // disappears at once, while its counterpart is looked for after the effects have run.
        Click("uihide");
        EXPECT_EQ(m_state->GetUiDisplayMode(), 1);
        EXPECT_FALSE(Shown("winItem"));
        EXPECT_FALSE(Shown("uihide"));
        RunEffects();
        EXPECT_TRUE(Shown("uidisplay"));
        Click("uidisplay");
        EXPECT_EQ(m_state->GetUiDisplayMode(), 2);
        // Seat 1 gives 1 < 6, so the panel comes back; seat 7 gives 7 < 6, which is false, so it
        // stays hidden although the rest of the interface returns.
        EXPECT_EQ(Shown("winItem"), seat < 6);
        RunEffects();
        EXPECT_TRUE(Shown("uihide"));
    }
}

TEST_F(RoomButtons, AChatLineOfAnotherPlayerStartsAnAddressedLine) {
    Enter();
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>("AllChatList");
    ASSERT_NE(list, nullptr);
    const int32_t own   = list->AddItem("p1: hello");
    const int32_t other = list->AddItem("p0: hi");
    // The sender is stored beside the line, apart from its text, so the two lines are tagged by
    // hand here.
    list->SetItemSender(own, "p1");
    list->SetItemSender(other, "p0");
    Type("ChatEdit", "draft");
    // A click on one's own line must leave the draft alone; a click on another player's line
    // replaces the whole draft with the address, here "[p0] ".
    list->SelectItem(own);
    m_state->OnChatLineClick();
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")->GetTextEngine()->GetText(), "draft");
    list->SelectItem(other);
    m_state->OnChatLineClick();
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")->GetTextEngine()->GetText(), "[p0] ");
}

// The chat pane and the record pane take turns: a press on a list marks its pane active and
// emphasised, and closing the record hands the mark back to the chat pane.
TEST_F(RoomButtons, APressOnAChatListMarksItsPaneAndClosingTheRecordHandsTheMarkBack) {
    Enter();
    // Presses 20 pixels inside the list's top left corner with a real down and up pair, so the
    // mark is set through the input path. A failed ASSERT leaves the lambda but not the test.
    const auto press = [this](const char* name) {
        auto* const list = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>(name);
        ASSERT_NE(list, nullptr) << name;
        float xy[2] = {0, 0};
        list->GetScreenPos(xy);
        const int32_t x = static_cast<int32_t>(xy[0]) + 20, y = static_cast<int32_t>(xy[1]) + 20;
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    };
    const auto* const chat   = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("win4"));
    const auto* const record = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("winRecord"));
    const auto* const all    = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("AllChatList"));
    const auto* const lines  = dynamic_cast<Ctl2D::CCtlWindow*>(m_ui.FindControl("RecordChatList"));
    ASSERT_TRUE(chat != nullptr && record != nullptr && all != nullptr && lines != nullptr);
    // Reads the marks in a fixed order: chat active, chat emphasised, record active, record
    // emphasised. Comparing all four at once also proves that the other pane lost its mark.
    const auto marks = [&] {
        return std::array<bool, 4>{chat->IsActive(), chat->IsEmphasised(), record->IsActive(),
                                   record->IsEmphasised()};
    };
    constexpr std::array<bool, 4> CHAT{true, true, false, false}, RECORD{false, false, true, true};

    Click("OpenRecord");
    press("RecordChatList");
    EXPECT_EQ(marks(), RECORD);
    EXPECT_TRUE(lines->IsEmphasised()) << "the pane's list takes its emphasis";
    // Choice 1 stands for the record pane and 0 for the chat pane.
    EXPECT_EQ(m_state->GetChatWindowChoice(), 1);
    Click("CloseRecord");
    EXPECT_EQ(marks(), CHAT);
    EXPECT_TRUE(all->IsEmphasised());

    // The second round goes on to press the chat list after closing, which must leave the marks
    // with the chat pane and bring the choice back to 0.
    Click("OpenRecord");
    press("RecordChatList");
    Click("CloseRecord");
    press("AllChatList");
    EXPECT_EQ(marks(), CHAT);
    EXPECT_EQ(m_state->GetChatWindowChoice(), 0);
}

TEST_F(RoomButtons, TheRoleButtonAsksForTheOtherRoleAndTheSwitchesToggleTheirPairs) {
    m_room.m_teamMode = 5;
    Enter();
    // The button asks for the opposite of the current role: 0 asks for 1 and 1 asks for 0.
    for (const auto& [role, asked] : {std::pair{0, 1}, {1, 0}}) {
        // The role is read from the seat record, not from Local(), so it is set on m_seats[1].
        m_seats[1].battleRole = static_cast<uint8_t>(role);
        // Cleared on each pass, because the check below expects exactly one message.
        m_net->sent.clear();
        Click("juese");
        ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_BATTLE_ROLE_REQUEST});
        CMsg    sent = m_net->sent[0];
        // Starts at a value that is no role, so a message without its byte fails the comparison.
        uint8_t byte = 9;
        MsgReadByte(sent, byte);
        EXPECT_EQ(byte, asked) << "role " << role;
        EXPECT_EQ(m_seats[1].battleRole, role) << "the role waits for the server";
    }
    // "notAuto" and "isAuto" exclude each other: choosing one checks it, unchecks the other and
    // writes the flag to the local player's record.
    Click("notAuto");
    EXPECT_EQ(Local().manualItemFlag, 1);
    EXPECT_TRUE(Check("notAuto")->IsChecked());
    EXPECT_FALSE(Check("isAuto")->IsChecked());
    Click("isAuto");
    EXPECT_EQ(Local().manualItemFlag, 0);
    // The hide and show buttons work on a panel and on each other: hiding the panel brings up the
    // button that shows it again.
    Click("Itemhide");
    EXPECT_FALSE(Shown("winItemtype"));
    EXPECT_TRUE(Shown("Itemshow"));
    Click("Itemshow");
    EXPECT_TRUE(Shown("winItemtype"));
    Click("AFinfoHide");
    EXPECT_FALSE(Shown("AFinfo"));
    EXPECT_TRUE(Shown("AFinfoShow"));
}

TEST_F(RoomButtons, ACatchBallArrowWithoutABallChoosesNoneAndStillSaysSo) {
    // The test never hands this manager to the state; the arrows reach it through its global role,
    // so it has to exist before they are clicked.
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    Enter();
    // No ball is owned yet, so the cursor stays at none (-1), yet the choice is still sent, with
    // the empty item code.
    Click("btn_catchball_next");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_CATCH_BALL_CHOICE});
    CMsg    sent = m_net->sent[0];
    int32_t code = 0;
    sent.ReadData(&code, 4);
    EXPECT_EQ(code, ITEM_CODE_EMPTY);
    EXPECT_EQ(hunt.GetSelectedBall(), -1);
    // The reply to a chosen ball (read by the manager first, as the router hands it) shows the
    // balls left beside it.
    hunt.huntItems[0] = 1;
    // With ball 0 owned, next moves from none (-1) to 0.
    Click("btn_catchball_next");
    EXPECT_EQ(hunt.GetSelectedBall(), 0);
    // A result of 0 followed by the count of balls left; 5 becomes the label "x5".
    CMsg reply = MsgWriter(MSG_HUNT_UPDATE).i32(0).i32(5).Get();
    // The manager has to read the message before the state does, because the state's label shows
    // the count the manager has just stored.
    hunt.OnMsg(reply);
    Deliver(reply);
    EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("lbl_catchballcount")->GetText()),
              "x5");
    // The chosen ball is gone, so the next step finds nothing owned and falls back to none.
    hunt.huntItems[0] = 0;
    Click("btn_catchball_next");
    EXPECT_EQ(hunt.GetSelectedBall(), -1);
    // With the second and third balls the arrows walk the manager's own cursor: next goes up
    // to none past the last ball and starts over, previous comes down from wherever next left
    // it; the book's stepping sees the same place.
    hunt.huntItems[1] = hunt.huntItems[2] = 1;
    struct Case {
        const char* arrow;
        int32_t     ball;
    };
    // Balls 1 and 2 are owned and 0 is not. Next walks from none to 1, to 2, past the end to none
    // and to 1 again. Previous then goes from 1 to none, skipping ball 0, and from none wraps to
    // the last ball, 2.
    const Case cases[] = {{"btn_catchball_next", 1},  {"btn_catchball_next", 2},
                          {"btn_catchball_next", -1}, {"btn_catchball_next", 1},
                          {"btn_catchball_prev", -1}, {"btn_catchball_prev", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrow);
        Click(c.arrow);
        EXPECT_EQ(hunt.GetSelectedBall(), c.ball);
    }
    // The last click left the cursor on ball 2, so one more step forward gives none; a cursor kept
    // apart by the state would give another answer.
    EXPECT_EQ(hunt.NextOwnedBall(), -1) << "the cursor stood on the last ball";
}

// --- room items -------------------------------------------------------------------------------

TEST_F(RoomButtons, F4OnAWatchSeatSaysWhyEvenWithoutAnItem) {
    // Seat 7 is a watch seat, since the play seats end at 5.
    Sit(7);
    m_room.m_ownSeat = 7;
    Enter();
    // No item is set up for the player, so the watch seat has to be tested before the item for the
    // box to appear.
    m_state->OnKeyUp(KC_F4);
    EXPECT_EQ(BoxText(), "对不起，旁观玩家无法使用该道具~");
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(RoomButtons, TheAllPlayersItemAsksFirstThenNamesTheOccupiedPlaySeats) {
    Sit(2);
    Sit(5);
    Sit(8);  // a spectator is not in the mask
    // Seat 1 is vacated and the player moved to seat 0, which leaves a gap in the play seats that
    // the mask must show. The player's name is still p1.
    m_room.m_seatPlayers[1] = nullptr;
    m_room.m_seatStates[1]  = SEAT_OPEN;
    m_room.m_ownSeat        = 0;
    Local().roomItemCode    = 101198;
    Enter();
    m_state->OnKeyUp(KC_F4);
    // The item first raises a question box, and nothing may be sent until it is answered.
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_TRUE(m_net->sent.empty());
    // Answering No drops the use completely, so a second F4 has to ask again.
    m_ui.GetMessageBox()->m_onAnswer.Invoke(4);  // No
    EXPECT_TRUE(m_net->sent.empty());
    m_state->OnKeyUp(KC_F4);
    m_ui.GetMessageBox()->m_onAnswer.Invoke(3);  // Yes
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_ITEM_USE});
    CMsg        sent = m_net->sent[0];
    std::string name;
    int32_t     code = 0;
    uint32_t    mask = 0;
    // The fields must be read in the order they were written: user name, item code, then seat
    // mask.
    sent >> name;
    sent.ReadData(&code, 4);
    sent.ReadData(&mask, 4);
    EXPECT_EQ(name, "p1");
    EXPECT_EQ(code, 101198);
    // Seats 0, 2 and 5 are occupied play seats: 1 + 4 + 32 = 37 = 0x25. The empty seat 1 and the
    // spectator in seat 8 add no bit.
    EXPECT_EQ(mask, 0x25u);
}

TEST_F(RoomButtons, TheMagicMirrorWritesWhomItTurnedBack) {
    Sit(3);
    // Bit n of the mask stands for seat n: 0x2 is seat 1, 0x8 is seat 3, 0x9 is seats 0 and 3, and
    // 0x30000 is bits 16 and 17, beyond the sixteen seats. The wording depends on whether the mask
    // holds the user, one other player or several.
    const struct {
        const char* name;
        uint16_t    id;
        uint32_t    mask;
        const char* line;  // null: none
    } cases[] = {
        {"the user alone", MSG_ROOM_ITEM_ACTION_ACK, 0x2, "p1使用梦幻魔镜……把自己变回了原形~"},
        {"one other player", MSG_ROOM_ITEM_ACTION, 0x8, "p0使用梦幻魔镜……把p3变回了原形~"},
        {"the user and another", MSG_ROOM_ITEM_ACTION, 0x9, "p0使用梦幻魔镜……把大家变回了原形~"},
        {"bits past the seats name nobody", MSG_ROOM_ITEM_ACTION, 0x30000, nullptr},
    };
    CChatSysMgr chatSys;  // the room's lines go through it
    Enter();
    auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlTextList>("AllChatList");
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat->GetScrollBar(), nullptr);
    // Earlier lines give the list something to scroll, so that reaching the end can be told from
    // not moving.
    for (int i = 0; i < 12; ++i) {
        chat->AddLine("earlier", 0);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the top before each case, or the position left by the previous line would
        // satisfy the scroll check.
        chat->SetScrollOffset(0);
        // The count before delivery is also the index of the first row the new line adds.
        const int32_t rows = chat->GetItemCount();
        const std::vector<uint8_t> forms(6, 255);
        if (c.id == MSG_ROOM_ITEM_ACTION_ACK) {
            // The reply to the user names no seat, as the user is the local player: result,
            // action, mask, forms. The message about another player begins with that player's seat
            // instead of a result.
            Deliver(
                MsgWriter(c.id).i32(0).u8(19).i32(static_cast<int32_t>(c.mask)).bytes(forms).Get());
        } else {
            Deliver(MsgWriter(c.id)
                        .u8(0)
                        .u8(19)
                        .i32(static_cast<int32_t>(c.mask))
                        .u8(0)
                        .bytes(forms)
                        .Get());
        }
        if (c.line == nullptr) {
            EXPECT_EQ(chat->GetItemCount(), rows);
            continue;
        }
        // Greater rather than exactly one more, because a long line may take several rows.
        ASSERT_GT(chat->GetItemCount(), rows);
        EXPECT_TRUE(ChatText().ends_with(c.line)) << ChatText();
        // Opaque yellow, with alpha in the top byte.
        EXPECT_EQ(chat->GetRowData(rows)->cells[0].colour, 0xFFFFFF00u);
        EXPECT_EQ(chat->GetScrollBar()->GetPosition(), chat->GetScrollBar()->GetMaximum())
            << "scrolled to the line";
    }
}

TEST_F(RoomButtons, ItemUseRepliesCountTheItemDownAndTellOnlyTheBusyRoom) {
    // Two of item 100956, so one reply can leave some and the next can use up the last.
    Local().roomItemCode  = 100956;
    Local().roomItemCount = 2;
    Enter();
    // A success carries the result 0, the user's name, the item code and the count left. With one
    // left the item stays selected; the next reply says 0 and the code is emptied.
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(100956).i32(1).Get());
    EXPECT_EQ(Local().roomItemCode, 100956);
    EXPECT_TRUE(Shown("winletter"));
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(100956).i32(0).Get());
    EXPECT_EQ(Local().roomItemCode, ITEM_CODE_EMPTY);
    // These two refusals raise no box, while -5 below tells the player that another item's action
    // is playing in the room.
    for (const int32_t result : {-1, -4}) {
        Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(result).Get());
        EXPECT_EQ(BoxText(), "") << result;
    }
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(-5).Get());
    EXPECT_EQ(BoxText(), "房间内正在播放其他道具动作，请稍后重试~");
}

// The cheer band's count follows each reply; the refusals the player is not told leave it.
TEST_F(RoomButtons, ItemUseRepliesRefreshTheCheerBandCountButNotForTheQuietRefusals) {
    Local().roomItemCode  = 100928;
    Local().roomItemCount = 3;
    Enter();
    EXPECT_EQ(LabelText("CheerbandAmount"), "3");
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(100928).i32(2).Get());
    EXPECT_EQ(LabelText("CheerbandAmount"), "2");
    // The record's count is changed before each reply, so the label reveals whether that reply
    // refreshed it: -2 and -5 leave the old "2" although the record says 7, while -6 and 3 bring
    // the label up to the record.
    const struct {
        int32_t     result;
        int32_t     count;  // as the item list has it by then
        const char* shown;
    } cases[] = {{-2, 7, "2"}, {-5, 7, "2"}, {-6, 7, "7"}, {3, 8, "8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        Local().roomItemCount = c.count;
        Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(c.result).Get());
        EXPECT_EQ(LabelText("CheerbandAmount"), c.shown);
    }
    // With none left the label is blank, not "0".
    Deliver(MsgWriter(MSG_ROOM_ITEM_USE_ACK).i32(0).str("p1").i32(100928).i32(0).Get());
    EXPECT_EQ(LabelText("CheerbandAmount"), "");
}

// A used item lights its user's figure with the item's couple effect; the all-players item
// makes every figure in the mask strike the couple pose.
TEST_F(RoomButtons, UsedItemsShowTheirEffectsOnTheFigures) {
    Enter();
    // Pairs an item code with the effect number that emitter 5 of the user's figure must carry.
    const struct {
        int32_t code;
        int32_t effect;
    } cases[] = {{100928, 70}, {101150, 181}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Deliver(MsgWriter(MSG_ROOM_ITEM_USED).str("p0").i32(c.code).Get());
        const CRoomAvatar* const figure = m_state->GetSeatAvatar(0);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->coupleActive, 1);
        EXPECT_EQ(figure->GetEmitter(5).GetNumber(), c.effect);
        // A single-user item lights the effect without the couple pose, unlike the all-players
        // item below.
        EXPECT_EQ(figure->couplePoseBusy, 0);
    }
    // The mask 0b11 names seats 0 and 1, so both figures must start the pose, not just that of the
    // user p0.
    Deliver(MsgWriter(MSG_ROOM_ITEM_USED).str("p0").i32(101198).u32(0b11).Get());
    for (const int32_t seat : {0, 1}) {
        SCOPED_TRACE(seat);
        const CRoomAvatar* const figure = m_state->GetSeatAvatar(seat);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->couplePoseBusy, 1);
        EXPECT_EQ(figure->oneShotBusy, 1);
    }
}

TEST_F(RoomButtons, EachLetterPlaysItsAnimationFromTheFirstFrame) {
    Enter();
    auto* const letter = m_ui.FindControlAs<Ctl2D::CCtlStatic>("LetterEft");
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->m_blendSource, BlendFactor::SrcAlpha) << "the sparkle adds its light";
    EXPECT_EQ(letter->m_blendDest, BlendFactor::One);
    EXPECT_EQ(letter->m_stretch, 1);
    Ctl2D::CEftAnimation* const animation = letter->GetBackground();
    ASSERT_NE(animation, nullptr);
    // Four empty frames are enough for the index to move away from 0.
    animation->SetFrames(std::vector<TexFrame>(4));  // the sample pictures are not loaded here
    Deliver(MsgWriter(MSG_ROOM_ITEM_USED).str("p0").i32(100956).Get());
    // Steps until the index leaves the first frame, so the test does not depend on the animation's
    // speed; the bound of 20 steps, two seconds, ends the loop if it never moves.
    for (int i = 0; i < 20 && animation->GetIndex() == 0; ++i) {
        Step(100);
    }
    ASSERT_NE(animation->GetIndex(), 0u);
    // No step follows this second letter, so the index can be back at 0 only because the message
    // itself restarted the animation.
    Deliver(MsgWriter(MSG_ROOM_ITEM_USED).str("p0").i32(100956).Get());
    EXPECT_EQ(animation->GetIndex(), 0u);
}

TEST_F(RoomButtons, TheLetterHidesSixSecondsAfterItShows) {
    Local().roomItemCode = 100956;
    Enter();
    EXPECT_FALSE(Shown("winletter"));
    // F4 sends the request; the window is then looked for after the server's announcement, and the
    // six seconds are counted from that delivery.
    m_state->OnKeyUp(KC_F4);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_ITEM_USE});
    Deliver(MsgWriter(MSG_ROOM_ITEM_USED).str("p0").i32(100956).Get());
    EXPECT_TRUE(Shown("winletter"));
    // 5900 ms after the announcement the letter is still up, and at exactly 6000 ms it is gone, so
    // the limit itself already hides it.
    Step(5900);
    EXPECT_TRUE(Shown("winletter"));
    Step(100);
    EXPECT_FALSE(Shown("winletter"));
}

TEST_F(RoomButtons, AnItemShowAlternatesTenSecondsOfPictureAndFortyOfTheSeat) {
    Enter();
    // The message carries the seat, a byte for on or off, and the item code. State 1 shows the
    // picture, 2 shows the seat and 0 means no show.
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(0).u8(1).i32(101314).Get());
    EXPECT_EQ(m_state->GetItemShowState(0), 1);
    EXPECT_EQ(Local().itemShowCode, 101314);
    // The state changes one step after the first step past its limit. At 10000 and 10100 ms it is
    // still 1 and at 10200 it is 2; counted from there, 40000 and 40100 still read 2 and 40200
    // reads 1. The last two steps repeat the change to 2.
    const struct {
        uint32_t ms;
        uint8_t  state;
    } steps[] = {{5000, 1}, {5000, 1}, {100, 1}, {100, 2}, {40000, 2}, {100, 2}, {100, 1}, {10100, 1}, {100, 2}};
    for (const auto& s : steps) {
        Step(s.ms);
        EXPECT_EQ(m_state->GetItemShowState(0), s.state) << "after " << s.ms;
    }
    // An off byte of 0 ends the show at once, without waiting for its phase to finish.
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(0).u8(0).i32(101314).Get());
    EXPECT_EQ(m_state->GetItemShowState(0), 0);
    // A seat past the sixteen is ignored.
    Deliver(MsgWriter(MSG_ITEM_SHOW).u8(16).u8(1).i32(101314).Get());
    // Checks all sixteen, so that a write for seat 16 landing on a neighbour would be noticed.
    for (int32_t seat = 0; seat < 16; ++seat) {
        EXPECT_EQ(m_state->GetItemShowState(seat), 0);
    }
}

TEST_F(RoomButtons, ShownAchievementsFillTheirSlotsAndMeasureTheirCount) {
    Enter();
    // An old badge in the sixth slot, which the message has to overwrite.
    m_seats[0].badgeIds[5] = 77;
    MsgWriter three(MSG_ROOM_ACHIEVEMENTS);
    // Seat, count, then entries of id, name and slot. Slots count from 1, so slot 1 fills index 0
    // and slot 6 fills index 5; slot 7 lies past the six and its entry is dropped.
    three.u8(0).i32(3).i32(11).str("a").u8(1).i32(12).str("b").u8(7).i32(13).str("c").u8(6);
    Deliver(three.Get());
    EXPECT_EQ(m_seats[0].badgeIds[0], 11);
    EXPECT_EQ(m_seats[0].badgeIds[5], 13);
    for (const int i : {1, 2, 3, 4}) {
        EXPECT_EQ(m_seats[0].badgeIds[i], -1) << i;
    }
    // A count the body cannot hold, a short entry or a seat past 15 change nothing.
    for (MsgWriter bad :
         {MsgWriter(MSG_ROOM_ACHIEVEMENTS).u8(0).i32(1000).i32(5).str("x").u8(2),
          MsgWriter(MSG_ROOM_ACHIEVEMENTS).u8(0).i32(2).i32(5).str("x").u8(2).i32(6).str("y"),
          MsgWriter(MSG_ROOM_ACHIEVEMENTS).u8(16).i32(1).i32(5).str("x").u8(2)}) {
        Deliver(bad.Get());
        // The malformed bodies aimed at seat 0 begin with a well-formed entry, id 5 for slot 2.
        // Index 1 still reading -1 proves that the body is measured as a whole before anything is
        // stored.
        EXPECT_EQ(m_seats[0].badgeIds[0], 11);
        EXPECT_EQ(m_seats[0].badgeIds[1], -1);
    }
}

// --- the battle item panel, the drop item and the rings ---------------------------------------

TEST_F(RoomButtons, FreeModeFillsItsThreeSlotsAndReplacesTheThird) {
    // Team mode 11 is the free mode, which keeps its choices in the room record and not on the
    // server.
    m_room.m_teamMode = 11;
    Enter();
    // "type0" is a defence item, which free mode does not take, so the three slots stay at 255,
    // the mark for empty.
    Click("type0");
    EXPECT_EQ(m_room.m_freeItems, (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(Tip("type1"), "此类道具不可选");
    // Attack button n stands for item n - 2: 3, 4 and 5 fill the slots with 1, 2 and 3, then 13
    // gives 11, which replaces the 3 because the slots are full.
    for (const char* button : {"type3", "type4", "type5", "type13"}) {
        Click(button);
    }
    EXPECT_EQ(m_room.m_freeItems, (std::array<uint8_t, 3>{1, 2, 11}));
    // Selling empties a slot in place; the third item does not move up into the gap.
    Click("sellfree");
    EXPECT_EQ(m_room.m_freeItems, (std::array<uint8_t, 3>{1, 255, 11}));
    EXPECT_TRUE(m_net->sent.empty()) << "free mode asks no server";
    EXPECT_EQ(LabelText("price3"), "");
}

TEST_F(RoomButtons, FierceBattleSellsAndBuysThroughTheServerOnly) {
    m_room.m_teamMode = 5;
    // Set before Enter(), so the panel shows the item's price from the start.
    Local().attackItem = 2;
    Enter();
    EXPECT_EQ(LabelText("price2"), "1000G");
    EXPECT_EQ(LabelText("GB_remain"), "30000");
    // The click sends a request and nothing more; the item stays until the server answers.
    Click("sellattack");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_BATTLE_ATTACK_SELL});
    EXPECT_EQ(Local().attackItem, 2);
    // The refusal also carries an item and a balance, 5 and 1. Neither may be stored, so the
    // result has to be tested before the rest is used.
    Deliver(MsgWriter(MSG_BATTLE_ATTACK_BOUGHT).i32(-2).u8(5).i32(1).Get());
    EXPECT_EQ(Local().attackItem, 2);
    EXPECT_EQ(Local().gMoney, 30000);
    // The number is the new balance, not the gain: 30100 replaces 30000 and must not be added to
    // it.
    Deliver(MsgWriter(MSG_BATTLE_ATTACK_SOLD).i32(0).u8(0).i32(30100).Get());
    EXPECT_EQ(Local().attackItem, 0);
    EXPECT_EQ(LabelText("GB_remain"), "30100");
    Deliver(MsgWriter(MSG_BATTLE_DEFENCE_BOUGHT).i32(0).u8(3).i32(29100).Get());
    EXPECT_EQ(Local().defenceItemKind, 3);
    // Roles: a seat past the sixteen changes nothing.
    Deliver(MsgWriter(MSG_BATTLE_ROLE).u8(0).u8(1).Get());
    // Role 1 is the defender, so that mark shows and the attacker's mark is hidden.
    EXPECT_EQ(m_seats[0].battleRole, 1);
    EXPECT_TRUE(Shown("defender0"));
    EXPECT_FALSE(Shown("attacker0"));
    // Seat 200 comes with role 0, the opposite of what seat 0 has, so a write that went astray to
    // seat 0 would show.
    Deliver(MsgWriter(MSG_BATTLE_ROLE).u8(200).u8(0).Get());
    EXPECT_EQ(m_seats[0].battleRole, 1);
}

TEST_F(RoomButtons, APurchaseWaitsForThePasswordAndCancelSendsNothing) {
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    int                asked = 0;
    SecurityPasswordHooks hooks;
    // Counts the requests in place of opening a dialog. It holds a reference to this test's
    // variable, which is why the fixture's destructor clears the hooks.
    hooks.openDialog = [&asked] { ++asked; };
    guard.SetHooks(std::move(hooks));
    guard.m_hasPassword = 1;
    m_room.m_teamMode   = 5;
    Enter();
    // One defence and one attack purchase, as they go out under different message ids and both
    // have to be guarded.
    for (const char* button : {"type0", "type14"}) {
        SCOPED_TRACE(button);
        Click(button);
        EXPECT_TRUE(m_net->sent.empty());
        // The message is held by the guard until the dialog is answered, and cancelling drops it
        // unsent.
        EXPECT_TRUE(guard.HasHeld());
        guard.OnDialogCancel();
        EXPECT_FALSE(guard.HasHeld());
        EXPECT_TRUE(m_net->sent.empty());
    }
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_BATTLE_ATTACK_BUY));
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_BATTLE_DEFENCE_BUY));
    // Without a password the numbers go at once: defence 1-3, attack 1-12.
    guard.m_hasPassword = 0;
    // "type0" is defence 1. The attack items begin at "type3", so "type14" is number 14 - 2 = 12,
    // the last one.
    Click("type0");
    Click("type14");
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_BATTLE_DEFENCE_BUY, MSG_BATTLE_ATTACK_BUY}));
    uint8_t defence = 0, attack = 0;
    MsgReadByte(m_net->sent[0], defence);
    MsgReadByte(m_net->sent[1], attack);
    EXPECT_EQ(defence, 1);
    EXPECT_EQ(attack, 12);
}

TEST_F(RoomButtons, TheDropCurrencyGoesThroughTheGiftPackOnlyForFlowers) {
    // Currency 3 is the gift pack and belongs to the flowers, kind 1. Where it is allowed the
    // right arrow runs 1, 2, 3, 0 and the left 3, 2, 1, 0. In the other cases the arrows pass over
    // it: 1, 2, 0 or 2, 1, 0.
    const struct {
        const char*          name;
        int32_t              giftPack;
        int32_t              kindSteps;  // right arrows from none
        const char*          arrow;
        std::vector<int32_t> currencies;
    } cases[] = {
        {"right without the pack", 0, 1, "AFUseRight", {1, 2, 0}},
        {"left without the pack", 0, 1, "AFUseLeft", {2, 1, 0}},
        {"right with the pack and flowers", 1, 1, "AFUseRight", {1, 2, 3, 0}},
        {"left with the pack and flowers", 1, 1, "AFUseLeft", {3, 2, 1, 0}},
        {"right with the pack and a bag", 1, 2, "AFUseRight", {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The room record outlives the state, so the previous case's choice has to be wiped before
        // the next entry.
        m_room.m_dropKind        = 0;
        m_room.m_dropCurrency    = 0;
        m_room.m_giftPackAllowed = c.giftPack;
        Enter();
        for (int32_t i = 0; i < c.kindSteps; ++i) {
            Click("AFitemRight");
        }
        for (const int32_t currency : c.currencies) {
            Click(c.arrow);
            EXPECT_EQ(m_state->GetDropItemCurrency(), currency);
            // The state's choice and the room record must move together on every click.
            EXPECT_EQ(m_room.m_dropCurrency, currency);
        }
    }
}

TEST_F(RoomButtons, ABagAfterFlowersPaidWithThePackIsPaidInG) {
    Enter();
    // Written after entry, so ShowDropItemPanel() has to be called for the panel to take up the
    // record again.
    m_room.m_dropKind        = 1;
    m_room.m_dropCurrency    = 3;
    m_room.m_giftPackAllowed = 1;
    m_state->ShowDropItemPanel();
    // Paid with the pack, the label names the pack instead of a price.
    EXPECT_EQ(LabelText("AFitemNum"), "天使花束礼包");
    EXPECT_TRUE(Shown("AFitemPic_1"));
    // Moving from flowers to the bag makes currency 3 invalid, so it falls back to 0, which is G,
    // in both the state and the record.
    Click("AFitemRight");
    EXPECT_EQ(m_state->GetDropItemKind(), 2);
    EXPECT_EQ(m_state->GetDropItemCurrency(), 0);
    EXPECT_EQ(m_room.m_dropCurrency, 0);
    EXPECT_EQ(m_room.m_dropChosen, 1);
    EXPECT_EQ(LabelText("AFitemNum"), "20000 G");
    EXPECT_TRUE(Shown("AFitemPic_2"));
    EXPECT_FALSE(Shown("AFitemPic_1"));
    // Without the pack allowed, a record paying with it starts in G.
    m_room.m_dropKind        = 1;
    m_room.m_dropCurrency    = 3;
    m_room.m_giftPackAllowed = 0;
    m_state->ShowDropItemPanel();
    // The invalid currency is corrected in the room record too, not just on the label.
    EXPECT_EQ(m_room.m_dropCurrency, 0);
    EXPECT_EQ(LabelText("AFitemNum"), "20000 G");
}

TEST_F(RoomButtons, RingArrowsStepThroughTheOwnedRingsOfTheirGroup) {
    Local().itemBit100980 = 16;  // the first group's second ring only
    Enter();
    // With a single ring owned the arrows alternate between that ring and none in either
    // direction: none to 16 and back to none.
    const struct {
        const char* arrow;
        uint32_t    ring1;
    } steps[] = {{"nvm_ring1_right", 16}, {"nvm_ring1_right", 0}, {"nvm_ring1_left", 16}, {"nvm_ring1_left", 0}};
    for (const auto& s : steps) {
        m_net->sent.clear();
        Click(s.arrow);
        EXPECT_EQ(m_room.m_ring1, s.ring1) << s.arrow;
        ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_RINGS_REQUEST});
        CMsg    sent     = m_net->sent[0];
        int32_t codes[2] = {};
        sent.ReadData(codes, sizeof codes);
        // The message carries item codes, while the room record holds the ring's bit: 16 in
        // m_ring1 goes out as 100980, and no ring goes out as 0.
        EXPECT_EQ(codes[0], s.ring1 == 16 ? 100980 : 0);
        EXPECT_EQ(codes[1], 0);
    }
    // The second group has no ring: its arrows keep none.
    Click("nvm_ring2_right");
    EXPECT_EQ(m_room.m_ring2, 0u);

    // Not the master: nothing changes and nothing is sent.
    m_room.m_masterSeat = 0;
    Enter();
    Click("nvm_ring1_right");
    EXPECT_EQ(m_room.m_ring1, 0u);
    EXPECT_TRUE(m_net->sent.empty());
    Step();
    EXPECT_FALSE(Shown("nvm_ring1_right"));
}

TEST_F(RoomButtons, ARingArrowWhoseValueIsNotZeroToThreeDoesNothing) {
    Local().itemBit100981 = 1;
    Enter();
    // The value is matched as text and not parsed: "01" would read as 1 and is refused like the
    // out-of-range, empty and non-numeric ones.
    for (const char* value : {"4", "-1", "", "01", "x"}) {
        m_ui.FindControl("nvm_ring1_right")->SetValue(value);
        Click("nvm_ring1_right");
        EXPECT_EQ(m_room.m_ring1, 0u) << value;
        EXPECT_TRUE(m_net->sent.empty()) << value;
    }
}

// --- ring names and notices -------------------------------------------------------------------

TEST_F(RoomButtons, RingNamesAndWindowsShowOnlyTheRingsInUse) {
    // The windows are listed from 0 and the controls are named from 1, so {1, 5} means nvm_ring_2
    // and nvm_ring_6. In the last row the first value, 2, names no ring: the name left from the
    // row before must be cleared and no window shown for it.
    const struct {
        uint32_t    ring1, ring2;
        const char* name1;
        const char* name2;
        std::vector<int> windows;
    } cases[] = {
        {0, 0, "", "", {}},
        {16, 0x1000000, "狂风戒指", "黑暗戒指", {1, 5}},
        {2, 0x10000, "", "失落戒指", {3}},
    };
    Enter();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name1);
        m_room.m_ring1 = c.ring1;
        m_room.m_ring2 = c.ring2;
        // The values are written straight into the record, so a step is needed for the state to
        // bring names and windows up to date.
        Step();
        EXPECT_EQ(LabelText("nvm_ring_name1"), c.name1);
        EXPECT_EQ(LabelText("nvm_ring_name2"), c.name2);
        for (int w = 0; w < 6; ++w) {
            const bool expected = std::find(c.windows.begin(), c.windows.end(), w) != c.windows.end();
            EXPECT_EQ(Shown("nvm_ring_" + std::to_string(w + 1)), expected) << w;
        }
    }
}

TEST_F(RoomButtons, StatusItemsHideASeatsLevelUntilTheyAreGone) {
    Sit(9);
    m_seats[9].level = 12;
    Enter();
    Ctl2D::CCtlLabel* const level = m_state->GetOverheadLabel(9, 1);
    ASSERT_NE(level, nullptr);
    // The level text as it was before the items, kept to prove that exactly the same text returns.
    const std::string shown = level->GetText();
    // A seat is found by its player's name, followed by its three status items. One real item is
    // enough to replace the level text.
    Deliver(
        MsgWriter(MSG_SEAT_STATUS_ITEMS).str("p9").i32(101000).i32(ITEM_CODE_EMPTY).i32(0).Get());
    EXPECT_EQ(m_seats[9].statusItems[0], 101000);
    EXPECT_NE(level->GetText(), shown);
    // Both 0 and the empty code count as no item, so this mixture restores the level.
    Deliver(MsgWriter(MSG_SEAT_STATUS_ITEMS).str("p9").i32(0).i32(ITEM_CODE_EMPTY).i32(0).Get());
    EXPECT_EQ(level->GetText(), shown);
    // A name no seat bears is ignored.
    Deliver(MsgWriter(MSG_SEAT_STATUS_ITEMS).str("nobody").i32(5).i32(5).i32(5).Get());
    // The unknown name came with 5 in each slot, so a record that took it by mistake would hold a
    // 5.
    for (const CPlayerInfo& seat : m_seats) {
        EXPECT_NE(seat.statusItems[1], 5);
    }
}

TEST_F(RoomButtons, TheRainbowStateAndTheChartByteAreKeptAsTheyCome) {
    Enter();
    // RainbowValues() picks seven of these nine fields; the two zeros stand at the places it
    // leaves out.
    m_players.m_rainbow = {1, 2, 3, 4, 0, 5, 6, 0, 7};
    // An error result shows its box, keeps the stored values and opens no dialog.
    Deliver(MsgWriter(MSG_RAINBOW_TASK).i32(-1).Get());
    EXPECT_EQ(BoxText(), "数据库错误");
    EXPECT_EQ(RainbowValues(m_players.m_rainbow), (std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_state->GetDialog(RoomDialog::Rainbow), nullptr);
    Deliver(
        MsgWriter(MSG_RAINBOW_TASK).i32(0).u8(9).u8(8).u8(7).u8(6).i32(50).i32(60).i32(70).Get());
    EXPECT_EQ(RainbowValues(m_players.m_rainbow), (std::array<int32_t, 7>{9, 8, 7, 6, 50, 60, 70}));
    // The cooldown starts at the state's clock, which Enter() ties to m_now.
    EXPECT_EQ(m_players.m_rainbow.cooldownStart, m_now);
    EXPECT_NE(dynamic_cast<CRainbowDlg*>(m_state->GetDialog(RoomDialog::Rainbow)), nullptr);
    // 200 is above 127, so it survives only if the byte is kept unsigned.
    Deliver(MsgWriter(MSG_ROOM_CHART_BYTE).u8(200).Get());
    EXPECT_EQ(m_room.m_chartByte, 200);
    // An empty body must leave the stored byte as it was and not reset it to 0.
    Deliver(MsgWriter(MSG_ROOM_CHART_BYTE).Get());
    EXPECT_EQ(m_room.m_chartByte, 200);
}

}  // namespace
