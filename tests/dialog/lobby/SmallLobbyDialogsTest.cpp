// The small dialogs of the hall, the lobby and the room: the friend notice over its queue, the
// add-friend dialog, the boss notice and the cheer band's rows as players come and go.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "LobbyDialogsFixture.h"
#include "MsgWriter.h"
#include "dialog/lobby/AddFriendDlg.h"
#include "dialog/lobby/BossNoticeDlg.h"
#include "dialog/lobby/CheerbandDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/lobby/QuickEnterDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "net/MsgIds.h"

namespace {

using LobbyFriendNames = std::vector<std::string>;

// A friend-added queue holding these names, oldest first.
struct NameQueue : CFriendAddedQueue {
    explicit NameQueue(const LobbyFriendNames& names) {
        for (const std::string& name : names) {
            AppendName(name);
        }
    }
};

class SmallLobbyDialogs : public CLobbyDialogsFixture {
protected:
    void RunUntilClosed(CDialogBase& dialog) {
        for (int i = 0; i < 12 && !dialog.IsClosed(); ++i) {
            Frame(50);
            dialog.Run();
        }
    }
};

// --- friend notice -------------------------------------------------------------------------

TEST_F(SmallLobbyDialogs, TheFriendNoticeClosesAtOnceWithNoName) {
    NameQueue empty({});
    for (CFriendNoticeDlg::Queue* queue : {static_cast<CFriendNoticeDlg::Queue*>(nullptr),
                                           static_cast<CFriendNoticeDlg::Queue*>(&empty)}) {
        CFriendNoticeDlg dlg(queue);
        dlg.Run();
        EXPECT_TRUE(dlg.IsClosed());
        EXPECT_EQ(m_ui.FindControl("Text"), nullptr) << "nothing was shown";
    }
}

TEST_F(SmallLobbyDialogs, TheFriendNoticeGoesThroughItsQueue) {
    NameQueue        queue({"Ann", "Bob", "Cid"});
    CFriendNoticeDlg dlg(&queue);
    dlg.Run();
    EXPECT_EQ(Text("Text"), "Ann已将你添加为好友");
    EXPECT_TRUE(Shown("Next"));
    dlg.Next();
    EXPECT_EQ(Text("Text"), "Bob已将你添加至好友列表");
    EXPECT_TRUE(Shown("Next"));
    dlg.Next();
    EXPECT_EQ(Text("Text"), "Cid已将你添加至好友列表");
    EXPECT_FALSE(Shown("Next"));
    EXPECT_FALSE(Enabled("Next"));
    dlg.Next();  // the last name stays
    EXPECT_EQ(dlg.GetCurrentName(), "Cid");
    EXPECT_EQ(queue.Names(), LobbyFriendNames{"Cid"});

    dlg.AddBack();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_FRIEND_ADD});
    EXPECT_EQ(SentName(m_sent[0]), "Cid");
    EXPECT_EQ(m_sent[0].flag, 1);
    m_sent.clear();

    dlg.Confirm();
    RunUntilClosed(dlg);
    EXPECT_TRUE(dlg.IsClosed());
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(dlg.GetCurrentName(), "");
}

TEST_F(SmallLobbyDialogs, TheNameAddedBackIsCutOnAWholeCharacter) {
    const struct {
        std::string name, sent;
    } cases[] = {
        {std::string(19, 'a'), std::string(19, 'a')},
        {std::string(25, 'a'), std::string(19, 'a')},
        // 18 bytes and a two-byte character: cut before it, never through it.
        {std::string(18, 'a') + Gbk("舞"), std::string(18, 'a')},
        {Gbk("舞舞舞舞舞舞舞舞舞舞"), Gbk("舞舞舞舞舞舞舞舞舞")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.name));
        m_sent.clear();
        NameQueue        queue({c.name});
        CFriendNoticeDlg dlg(&queue);
        dlg.Run();
        dlg.AddBack();
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_FRIEND_ADD});
        EXPECT_EQ(SentName(m_sent[0]), c.sent);
        EXPECT_EQ(m_sent[0].body.size(), c.sent.size() + 1);
    }
}

TEST_F(SmallLobbyDialogs, AFriendCannotBeAddedBack) {
    AddKnown("Ann", 20, 1, true);
    AddKnown("Bob", 20, 1, false);
    {
        NameQueue        queue({"Ann", "Bob", "Eve"});  // Eve is not known at all
        CFriendNoticeDlg dlg(&queue);
        dlg.Run();
        Settle(dlg);
        EXPECT_TRUE(Enabled("Confirm"));
        EXPECT_FALSE(Enabled("AddFriend"));
        dlg.Next();
        EXPECT_TRUE(Enabled("AddFriend"));
        dlg.Next();
        EXPECT_TRUE(Enabled("AddFriend"));
    }
    // Bob becomes a friend while his notice is open: the next frame disables the button.
    NameQueue        queue({"Bob"});
    CFriendNoticeDlg dlg(&queue);
    dlg.Run();
    Settle(dlg);
    EXPECT_TRUE(Enabled("AddFriend"));
    m_players.FindPlayer("Bob")->isFriend = 1;
    Frame(50);
    dlg.Run();
    EXPECT_FALSE(Enabled("AddFriend"));
}

// --- add friend ------------------------------------------------------------------------------

TEST_F(SmallLobbyDialogs, AddFriendRefusesAnEmptyName) {
    const struct {
        std::string typed, sent;  // sent empty: nothing, the dialog stays open
    } cases[] = {
        {"", ""},
        {"Ann", "Ann"},
        {Gbk("舞舞舞舞舞舞舞舞"), Gbk("舞舞舞舞舞舞舞舞")},  // a nickname's whole 16 bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.typed));
        m_sent.clear();
        m_boxes.clear();
        CAddFriendDlg dlg;
        dlg.Run();
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("playername");
        ASSERT_NE(edit, nullptr);
        edit->GetTextEngine()->SetText(c.typed.c_str());
        dlg.Ok();
        if (c.sent.empty()) {
            EXPECT_TRUE(m_sent.empty());
            EXPECT_EQ(m_boxes, std::vector<std::string>{"1:请选择邀请对象"});
            RunUntilClosed(dlg);
            EXPECT_FALSE(dlg.IsClosed());
        } else {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_FRIEND_ADD});
            EXPECT_EQ(SentName(m_sent[0]), c.sent);
            EXPECT_EQ(m_sent[0].body.size(), c.sent.size() + 1);
            RunUntilClosed(dlg);
            EXPECT_TRUE(dlg.IsClosed());
        }
    }
}

TEST_F(SmallLobbyDialogs, TheBossNoticeClosesOnItsOk) {
    CBossNoticeDlg dlg;
    dlg.Run();
    ASSERT_TRUE(dlg.IsCreated());
    EXPECT_FALSE(dlg.IsClosed());
    Click("TheBossDlg_Btn_OK");
    EXPECT_TRUE(dlg.IsClosed());
}

// The dialog layer holds one layout: a dialog closing after another was loaded over it leaves
// the newer one standing, where it used to free the windows the newer dialog still used.
TEST_F(SmallLobbyDialogs, ADialogClosingUnderANewerOneLeavesTheNewerOnesLayout) {
    auto boss = std::make_unique<CBossNoticeDlg>();
    boss->Run();
    ASSERT_TRUE(boss->IsCreated());
    CAddFriendDlg add;
    add.Run();
    ASSERT_TRUE(add.IsCreated());
    ASSERT_NE(m_ui.FindControl("btn_OK"), nullptr);
    boss.reset();
    EXPECT_NE(m_ui.FindControl("btn_OK"), nullptr);
    EXPECT_EQ(m_ui.FindControl("TheBossDlg_Btn_OK"), nullptr);
}

// A dialog whose layout a newer one took still holds its windows: its frame, its Cancel, its
// Close and its end touch them, where they used to be freed under it. It ends at once, and the
// newer layout alone stands and answers to the names.
TEST_F(SmallLobbyDialogs, ADialogWhoseLayoutANewerOneTookEndsWithoutTouchingFreedWindows) {
    auto add = std::make_unique<CAddFriendDlg>();
    for (int i = 0; i < 12 && !add->IsOpened(); ++i) {
        Frame(50);
        add->Run();
    }
    ASSERT_TRUE(add->IsOpened());
    CBossNoticeDlg boss;
    boss.Run();
    ASSERT_TRUE(boss.IsCreated());

    EXPECT_TRUE(add->IsLayoutTaken());
    EXPECT_TRUE(add->IsClosed()) << "its owner reaps it on the next frame";
    EXPECT_EQ(m_ui.FindControl("btn_OK"), nullptr) << "its names went with its windows";
    add->Run();
    add->Cancel();
    add->Close();
    EXPECT_EQ(m_ui.GetDialogLayoutOwner(), &boss);
    add.reset();
    EXPECT_NE(m_ui.FindControl("TheBossDlg_Btn_OK"), nullptr);
    EXPECT_EQ(m_ui.GetDialogLayoutOwner(), &boss);
    EXPECT_FALSE(boss.IsClosed());
}

// The message box is shared: a dialog whose layout a newer one took closes, as it goes, the box
// that stood before the take (its own), never one the newer dialog opened after it.
TEST_F(SmallLobbyDialogs, ADialogWhoseLayoutWasTakenClosesOnlyTheBoxThatStoodBefore) {
    struct Case {
        const char* name;
        bool        boxBeforeTake;
        bool        boxAfterTake;
        bool        boxStays;
    };
    const Case cases[] = {
        {"the newer dialog's box", false, true, true},
        {"its own box", true, false, false},
        {"its own box, replaced by the newer dialog's", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto add = std::make_unique<CAddFriendDlg>();
        add->Run();
        ASSERT_TRUE(add->IsCreated());
        if (c.boxBeforeTake) {
            m_ui.OpenMessageBox(1, 0, 0, 0);
        }
        CBossNoticeDlg boss;
        boss.Run();
        ASSERT_TRUE(add->IsLayoutTaken());
        if (c.boxAfterTake) {
            m_ui.OpenMessageBox(1, 0, 0, 0);
        }
        const CNoticeDlg* const box = m_ui.GetMessageBox();
        add.reset();
        EXPECT_EQ(m_ui.GetMessageBox() == box, c.boxStays);
        m_ui.CloseMessageBox();
    }
}

// The pop menu is shared too: the room information whose layout a second one took leaves the
// second one's menu, which its rows still open.
TEST_F(SmallLobbyDialogs, ADialogWhoseLayoutWasTakenLeavesTheNewerOnesPopMenu) {
    auto older = std::make_unique<CRoomInFormationDlg>(7);
    older->Run();
    ASSERT_NE(m_ui.FindControl("Pop_Menu"), nullptr);
    CRoomInFormationDlg newer(8);
    newer.Run();
    ASSERT_TRUE(older->IsLayoutTaken());
    const Ctl2D::CCtlEventSink* const menu = m_ui.FindControl("Pop_Menu");
    ASSERT_NE(menu, nullptr);
    older.reset();
    EXPECT_EQ(m_ui.FindControl("Pop_Menu"), menu);

    // Its own menu still goes with it.
    auto alone = std::make_unique<CRoomInFormationDlg>(9);
    alone->Run();
    ASSERT_NE(m_ui.FindControl("Pop_Menu"), nullptr);
    CBossNoticeDlg boss;
    boss.Run();
    ASSERT_TRUE(alone->IsLayoutTaken());
    alone.reset();
    EXPECT_EQ(m_ui.FindControl("Pop_Menu"), nullptr);
}

// --- cheer band ------------------------------------------------------------------------------

class CheerbandDlgTest : public SmallLobbyDialogs {
protected:
    static constexpr uint32_t ITEM = 100956;

    CheerbandDlgTest() {
        for (int seat = 0; seat < ROOM_SEATS; ++seat) {
            SetText(m_seats[seat].nickname, ("s" + std::to_string(seat)).c_str());
        }
    }
    void Seat(std::initializer_list<int> seats) {
        for (const int seat : seats) {
            m_room.m_seatPlayers[seat] = &m_seats[seat];
        }
    }
    void Entered(uint8_t seat) {
        CMsg msg = Message(MSG_ROOM_PLAYER_ENTERED, {9, seat});
        m_dlg->OnMsg(&msg);
    }
    void Left(std::vector<uint8_t> body) {
        CMsg msg = Message(MSG_ROOM_PLAYER_LEFT, body);
        m_dlg->OnMsg(&msg);
    }
    std::vector<int32_t> RowSeats() const {
        std::vector<int32_t> seats;
        for (int32_t row = 0; row < m_dlg->GetRowCount(); ++row) {
            seats.push_back(m_dlg->GetRowSeat(row));
        }
        EXPECT_EQ(List("CheckList")->GetItemCount(), m_dlg->GetRowCount());
        return seats;
    }
    void Open() {
        m_dlg = std::make_unique<CCheerbandDlg>(ITEM);
        m_dlg->Run();
    }

    std::array<CPlayerInfo, ROOM_SEATS> m_seats{};
    std::unique_ptr<CCheerbandDlg>      m_dlg;
};

TEST_F(CheerbandDlgTest, RowsAreThePlayingSeatsWithPlayers) {
    Seat({1, 3, 4, 8});  // seat 8 watches
    Open();
    EXPECT_EQ(RowSeats(), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(Cell("CheckList", 1, 0), "s3");
    EXPECT_EQ(Cell("CheckList", 1, 2), "s3");
    EXPECT_EQ(List("CheckList")->GetCurSel(), 0);
}

TEST_F(CheerbandDlgTest, OkSendsTheItemOnTheSelectedPlayerOrNothingForAnEmptySeat) {
    Seat({0, 2});
    Open();
    m_dlg->Select(1);
    m_dlg->Ok();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_ITEM_USE});
    MsgWriter expected;
    expected.str("s2").put<uint32_t>(ITEM);
    EXPECT_EQ(m_sent[0].body, expected.Body());
    EXPECT_EQ(m_sent[0].flag, 1);

    m_sent.clear();
    Open();
    m_dlg->Select(1);
    m_room.m_seatPlayers[2] = nullptr;  // left before the OK
    m_dlg->Ok();
    EXPECT_TRUE(m_sent.empty());
    RunUntilClosed(*m_dlg);
    EXPECT_TRUE(m_dlg->IsClosed());
}

TEST_F(CheerbandDlgTest, ALeavingPlayerMovesTheSelectionAsItsRowGoes) {
    const struct {
        const char*          what;
        int32_t              selected;
        uint8_t              leaving;
        int32_t              after;
        std::vector<int32_t> seats;
    } cases[] = {
        {"above the selection", 2, 1, 1, {0, 3, 5}},
        {"the selected row", 2, 3, 0, {0, 1, 5}},
        {"below the selection", 1, 5, 1, {0, 1, 3}},
        {"a seat without a row", 2, 4, 2, {0, 1, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Seat({0, 1, 3, 5});
        Open();
        m_dlg->Select(c.selected);
        List("CheckList")->SelectItem(c.selected);
        Left({c.leaving});
        EXPECT_EQ(m_dlg->GetSelected(), c.after);
        EXPECT_EQ(List("CheckList")->GetCurSel(), c.after);
        EXPECT_EQ(RowSeats(), c.seats);
    }
}

TEST_F(CheerbandDlgTest, AnEntryAddsARowOnlyForASeatedPlayerAndUpToSix) {
    Seat({0, 1, 2, 3, 4});
    Open();
    Entered(200);  // no such seat
    Entered(9);    // an empty seat
    EXPECT_EQ(m_dlg->GetRowCount(), 5);
    Seat({9, 10});
    Entered(9);
    Entered(10);  // a seventh row
    EXPECT_EQ(RowSeats(), (std::vector<int32_t>{0, 1, 2, 3, 4, 9}));
    CMsg shortEntry = Message(MSG_ROOM_PLAYER_ENTERED, {9});
    m_dlg->OnMsg(&shortEntry);
    Left({});
    EXPECT_EQ(m_dlg->GetRowCount(), 6);
}

// --- friend notice's close and the quick-enter drop-downs ------------------------------------

// Closing takes the shown name off the queue's front; a queue the owner emptied meanwhile loses
// nothing more.
TEST_F(SmallLobbyDialogs, ClosingTheFriendNoticePopsOnlyWhatIsThere) {
    const struct {
        LobbyFriendNames before;  // when the close comes
        LobbyFriendNames after;
    } cases[] = {{{"Ann", "Bob"}, {"Bob"}}, {{"Ann"}, {}}, {{}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.size());
        NameQueue        queue({"Ann", "Bob"});
        CFriendNoticeDlg dlg(&queue);
        dlg.Run();
        queue.Clear();
        for (const std::string& name : c.before) {
            queue.AppendName(name);
        }
        dlg.Confirm();
        EXPECT_TRUE(dlg.IsClosed());
        EXPECT_EQ(queue.Names(), c.after);
        EXPECT_EQ(dlg.GetCurrentName(), "");
        dlg.Confirm();  // a second close takes nothing more
        EXPECT_EQ(queue.Names(), c.after);
    }
}

TEST_F(SmallLobbyDialogs, EachQuickEnterDropDownClosesTheOther) {
    InstallContentLayout(TestSourcePath("content"), "StateCommunityHall/QuickEnter.xml",
                         m_dir.Path());
    CQuickEnterDlg dlg;
    dlg.Run();
    Settle(dlg);  // past the opening effects, which hold the controls
    ASSERT_FALSE(dlg.IsClosed());
    struct Step {
        void (CQuickEnterDlg::*toggle)();
        bool games, notes, ok, cancel;  // shown, shown, enabled, enabled
    };
    const Step steps[] = {
        {&CQuickEnterDlg::ToggleGameList, true, false, false, true},
        {&CQuickEnterDlg::ToggleNotesList, false, true, true, false},
        {&CQuickEnterDlg::ToggleGameList, true, false, false, true},
        {&CQuickEnterDlg::ToggleGameList, false, false, true, true},
        {&CQuickEnterDlg::ToggleNotesList, false, true, true, false},
        {&CQuickEnterDlg::ToggleNotesList, false, false, true, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        (dlg.*steps[i].toggle)();
        EXPECT_EQ(Shown("gamemode_list"), steps[i].games);
        EXPECT_EQ(Shown("notesmode_list"), steps[i].notes);
        EXPECT_EQ(Enabled("btn_OK"), steps[i].ok);
        EXPECT_EQ(Enabled("btn_cancel"), steps[i].cancel);
    }
}

}  // namespace

namespace {

// The small dialogs open as the message box does: from a flattened frame of whole width.
TEST_F(SmallLobbyDialogs, SmallDialogsOpenLikeTheMessageBox) {
    for (const char* layout :
         {"StateCommunityHall/PasswordDlg.xml", "lobbydlg/RoomCreateDlg/RoomCreateDlg.xml"}) {
        InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
    }
    NameQueue  queue({"Ann"});
    const auto make = [&queue](int which) -> std::unique_ptr<CDialogBase> {
        switch (which) {
            case 0: return std::make_unique<CAddFriendDlg>();
            case 1: return std::make_unique<CFriendNoticeDlg>(&queue);
            case 2: return std::make_unique<CRoomPasswordDlg>();
            default: return std::make_unique<CRoomCreateDlg>();
        }
    };
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        std::unique_ptr<CDialogBase> dialog = make(which);
        dialog->Run();
        ASSERT_TRUE(dialog->IsCreated());
        Frame(0);
        Frame(10);
        dialog->Run();
        const Ctl2D::CCtlWindow* const root = dialog->GetRootWindow();
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(dialog->IsOpened());
        EXPECT_FLOAT_EQ(root->m_scaleX, 1.0f) << "the width stays whole";
        EXPECT_FLOAT_EQ(root->m_scaleY, 0.6f);
        for (int i = 0; i < 10 && !dialog->IsOpened(); ++i) {
            Frame(20);
            dialog->Run();
        }
        EXPECT_TRUE(dialog->IsOpened());
        EXPECT_FLOAT_EQ(root->m_scaleY, 1.0f);
        dialog.reset();
        Frame(50);
    }
}

}  // namespace

namespace {

// A chosen notes mode names itself on the dialog, also for the special rooms' short lists.
TEST_F(SmallLobbyDialogs, TheChosenNotesModeIsShown) {
    InstallContentLayout(TestSourcePath("content"), "StateCommunityHall/QuickEnter.xml",
                         m_dir.Path());
    const struct {
        int32_t     game, notes;
        const char* shown;
    } cases[] = {
        {1, 4, "反键模式"}, {2, 1, "天舞模式"}, {3, 1, "怪物狩猎"},
        {4, 1, "炫彩模式"}, {2, 0, "任意模式"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CQuickEnterDlg dlg;
        dlg.Run();
        Settle(dlg);
        dlg.ChooseGameMode(c.game);
        EXPECT_EQ(Text("NotesModeName"), "任意模式");
        dlg.ChooseNotesMode(c.notes);
        EXPECT_EQ(Text("NotesModeName"), c.shown);
    }
}

}  // namespace
