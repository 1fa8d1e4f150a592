// The room information dialog: the reply 2085 read whole and shown (state, counts, rows, mode
// and song), and the player menu's actions on a row.

#include <gtest/gtest.h>

#include "LobbyDialogsFixture.h"
#include "MsgWriter.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "net/MsgIds.h"

namespace {

// Builds room information replies byte by byte, feeds them to the dialog's message handler and
// reads the outcome from its labels and player list. A room description is turned into a body
// whose field order must match what the dialog reads, and the fixture wraps that body in a message
// and delivers it without a connection. The menu tests go on from there: clicking a row chooses
// the player, a menu item acts on that choice, and the result is a sent message, a question box or
// a request that the dialog's owner picks up. Opening the dialog sends a request of its own, so
// tests that count messages clear the record first.
struct InfoPlayer {
    uint8_t     gender;
    std::string name;  // GBK
    uint16_t    level;
};

// The defaults describe a valid waiting room without players, so a test sets only the fields it is
// about.
struct InfoRoom {
    std::string             name       = "room";
    uint8_t                 state      = 1;
    uint8_t                 subKind    = 0;
    std::string             title;  // sent when not empty
    uint8_t                 teamMode   = 0;
    uint8_t                 noteMode   = 0;
    uint8_t                 playerLimit = 6;
    // Song numbers travel raised by 0xFFFFFF: song 3 is sent as 16777218. The song table below
    // sends 2 + 0xFFFFFF and gets "Song 02".
    int32_t                 song       = 3 + 0xFFFFFF;
    uint8_t                 difficulty = 1;
    // 0xFF means a fixed song; the tests with 0 and 1 both show the random text instead.
    uint8_t                 random     = 0xFF;
    std::vector<InfoPlayer> players;
    int32_t                 announced  = -1;  // the player count sent; -1: the list's size
};

// Writes the fields in the order of the reply. The title is optional, so inserting or moving a
// field shifts everything behind it.
std::vector<uint8_t> InfoBody(const InfoRoom& r) {
    MsgWriter w;
    // The leading 32-bit zero is the result; the dialog ignores a reply that carries minus one
    // there.
    w.put<int32_t>(0).str(r.name).put<uint8_t>(r.state).put<uint8_t>(r.subKind);
    // This byte tells the reader whether the title's two fields follow. Without a title they are
    // left out altogether, not sent empty.
    w.put<uint8_t>(r.title.empty() ? 0 : 1);
    if (!r.title.empty()) {
        w.put<uint8_t>(7).str(r.title);
    }
    // The count can be made to disagree with the rows written below, which is how a reply that
    // promises more players than it holds is built.
    const int32_t count = r.announced >= 0 ? r.announced : static_cast<int32_t>(r.players.size());
    w.put<uint8_t>(r.teamMode).put<uint8_t>(r.noteMode);
    w.put<uint8_t>(static_cast<uint8_t>(count)).put<uint8_t>(r.playerLimit);
    // These two are the audience count and its limit, shown as "2/10".
    w.put<uint8_t>(2).put<uint8_t>(10);
    w.put<int32_t>(r.song).put<uint8_t>(r.difficulty).put<uint8_t>(r.random);
    for (const InfoPlayer& p : r.players) {
        w.put<uint8_t>(p.gender).str(p.name).put<uint16_t>(p.level);
    }
    return w.Body();
}

// Names carry their index, so a cell showing "p5" proves which row it came from. The levels start
// at 10 and stay far below the star levels for the few players used here.
std::vector<InfoPlayer> Players(int n) {
    std::vector<InfoPlayer> players;
    for (int i = 0; i < n; ++i) {
        players.push_back({static_cast<uint8_t>(i % 2), "p" + std::to_string(i),
                           static_cast<uint16_t>(10 + i)});
    }
    return players;
}

class RoomInFormationDlgTest : public CLobbyDialogsFixture {
protected:
    void Open() {
        m_dlg = std::make_unique<CRoomInFormationDlg>(7);
        // A single run is enough for the reply tests. Those that use the buttons or need a settled
        // dialog call Settle as well.
        m_dlg->Run();
    }
    void Reply(const InfoRoom& room) {
        CMsg msg = Message(MSG_ROOM_INFO, InfoBody(room));
        m_dlg->OnMsg(&msg);
    }
    std::unique_ptr<CRoomInFormationDlg> m_dlg;
};

TEST_F(RoomInFormationDlgTest, CreateAsksForItsRoom) {
    Open();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_INFO_REQUEST});
    // The request body is nothing but the room number in one byte.
    EXPECT_EQ(m_sent[0].body, std::vector<uint8_t>{7});
    EXPECT_EQ(m_sent[0].flag, 1);
    EXPECT_EQ(m_dlg->GetRoomNumber(), 7);
    // The player list is marked as a list of players with level pictures.
    EXPECT_EQ(List("RoomPlayerList")->GetStyleWord(0) & 1u, 1u);
    EXPECT_EQ(List("RoomPlayerList")->GetStyleWord(1) & 4u, 4u);
}

TEST_F(RoomInFormationDlgTest, StateAndCountsFollowTheReply) {
    const struct {
        uint8_t     state;
        int         players;
        const char* shown;
    } cases[] = {
        {1, 6, "(满员)"}, {1, 5, "(等待)"}, {1, 0, "(等待)"}, {2, 6, "(游戏)"}, {2, 1, "(游戏)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + "/" + std::to_string(c.players));
        Open();
        InfoRoom room;
        room.state   = c.state;
        room.players = Players(c.players);
        Reply(room);
        EXPECT_EQ(Text("gamestate"), c.shown);
        EXPECT_EQ(Text("playersnum"), std::to_string(c.players) + "/6");
        EXPECT_EQ(Text("audinum"), "2/10");
        EXPECT_EQ(Text("roomname"), "room");
    }
}

TEST_F(RoomInFormationDlgTest, ATitleTakesTheNamesPlace) {
    Open();
    InfoRoom room;
    // The reply still carries the name "room", so the label shows that the title wins over it.
    // Text on the wire is GBK, while Text is compared as UTF-8.
    room.title = Gbk("周末舞会");
    room.teamMode = 1;  // the title's two fields come before the modes
    Reply(room);
    EXPECT_EQ(Text("roomname"), "周末舞会");
    EXPECT_EQ(Text("gamemode"), "男女PK模式");
}

TEST_F(RoomInFormationDlgTest, RowsShowLevelAndAStarsOrangeName) {
    Open();
    InfoRoom room;
    // Star levels are counted from 195: level 196 shows as "S1". The value 0xFFFF lies above that
    // as well but is a hidden level and must be caught separately.
    room.players = {{1, "man", 23}, {0, "star", 196}, {0, "hidden", 0xFFFF}, {2, "odd", 195}};
    Reply(room);
    const Ctl2D::CCtlReportList* const list = List("RoomPlayerList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 4);
    // The expected plain colour is taken from the column itself, so the layout may change it
    // without breaking the test.
    const uint32_t plain = list->GetColumns()[4].colour;
    const struct {
        const char* name;
        const char* level;
        uint32_t    colour;
    } rows[] = {
        {"man", "23", plain},
        {"star", "S1", CRoomInFormationDlg::STAR_COLOUR},
        {"hidden", "???", plain},  // 0xFFFF is no star level
        {"odd", "<none>", plain},  // 195 is an emblem picture
    };
    for (int32_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(rows[row].name);
        EXPECT_EQ(Cell("RoomPlayerList", row, 0), rows[row].name);
        // The name is stored in two columns, 0 and 4, and it is column 4 whose colour marks a
        // star.
        EXPECT_EQ(Cell("RoomPlayerList", row, 4), rows[row].name);
        EXPECT_EQ(CellColour("RoomPlayerList", row, 4), rows[row].colour);
        // A level drawn as a picture has no text to compare, so this row checks only the name and
        // its colour.
        if (std::string(rows[row].level) != "<none>") {
            EXPECT_EQ(Cell("RoomPlayerList", row, 3), rows[row].level);
        }
    }
}

TEST_F(RoomInFormationDlgTest, SixRowsAtMostAndASecondReplyReplacesTheFirst) {
    Open();
    InfoRoom crowded;
    crowded.players = Players(8);  // read whole, the last two dropped
    crowded.song    = 5 + 0xFFFFFF;
    Reply(crowded);
    EXPECT_EQ(List("RoomPlayerList")->GetItemCount(), 6);
    EXPECT_EQ(Cell("RoomPlayerList", 5, 0), "p5");
    EXPECT_EQ(Text("musicname"), "Super DANCE Party (5级)");  // the fields after the rows read

    InfoRoom later;
    later.players = Players(2);
    Reply(later);
    // Two rows and not eight: the list is emptied before the second reply is filled in.
    EXPECT_EQ(List("RoomPlayerList")->GetItemCount(), 2);
}

TEST_F(RoomInFormationDlgTest, ShortOrRefusedRepliesChangeNothing) {
    Open();
    InfoRoom room;
    room.players = Players(3);
    // A good reply comes first, so that each bad one has three rows and a state text it could
    // spoil.
    Reply(room);
    std::vector<uint8_t> body = InfoBody(room);
    const struct {
        const char*          what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"refused", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"no result", {1, 0}},
        {"cut in the rows", {body.begin(), body.end() - 3}},
        {"more players than bytes", [] {
             InfoRoom r;
             r.players   = Players(1);
             // Forty players are announced but only one row follows, so the count byte must not be
             // believed without checking the bytes left.
             r.announced = 40;
             return InfoBody(r);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMsg msg = Message(MSG_ROOM_INFO, c.bytes);
        m_dlg->OnMsg(&msg);
        EXPECT_EQ(List("RoomPlayerList")->GetItemCount(), 3);
        EXPECT_EQ(Text("gamestate"), "(等待)");
    }
}

TEST_F(RoomInFormationDlgTest, ModeTexts) {
    const struct {
        uint8_t     subKind, team, note;
        const char* text;  // null: the label keeps its text
    } cases[] = {
        {1, 4, 0, "天舞模式"},     {2, 0, 0, "怪物狩猎"},       {3, 0, 0, "炫彩模式"},
        {0, 0, 0, "普通模式"},     {0, 0, 1, "倾斜模式"},       {0, 0, 2, "反键模式"},
        {0, 0, 3, "魅舞模式"},     {0, 0, 4, "激鼓模式普通版"}, {0, 0, 5, "六键模式"},
        {0, 0, 9, "普通模式"},     {4, 1, 7, "男女PK模式"},     {0, 2, 1, "倾斜情侣模式"},
        {0, 2, 0, "搭档模式"},     {0, 3, 2, "倾斜模式"},       {0, 4, 0, "ShowTime"},
        {0, 4, 1, "倾斜ShowTime"}, {0, 4, 2, nullptr},          {0, 5, 0, "激战模式"},
        {0, 6, 0, "宠舞模式"},     {0, 7, 0, "家族徽章战"},     {0, 8, 0, "宝石对战模式"},
        {0, 9, 3, "普通模式"},     {0, 10, 0, "魅舞模式(普通)"}, {0, 11, 0, "自由模式"},
        {0, 12, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.subKind) + "/" + std::to_string(c.team) + "/" +
                     std::to_string(c.note));
        const char* const text = CRoomInFormationDlg::ModeText(c.subKind, c.team, c.note);
        // A null cannot be made into a string, so on both sides it is compared as an empty text.
        EXPECT_EQ(text != nullptr ? std::string(text) : "", c.text != nullptr ? c.text : "");
    }
}

TEST_F(RoomInFormationDlgTest, TheSongComesFromTheRoomsList) {
    const struct {
        const char* what;
        uint8_t     subKind, note, random;
        int32_t     song;
        uint8_t     difficulty;
        const char* shown;
    } cases[] = {
        {"standard", 0, 0, 0xFF, 2 + 0xFFFFFF, 2, "Song 02 (11级)"},
        {"move-up by its note mode", 0, 3, 0xFF, 402 + 0xFFFFFF, 0, "Move Two (7级)"},
        {"dazzle by its sub-kind", 3, 3, 0xFF, 301 + 0xFFFFFF, 0, "Lean One (5级)"},
        {"random whatever its value", 0, 0, 0, 2 + 0xFFFFFF, 0, "随机"},
        {"random with no song", 0, 0, 1, -1, 0, "随机"},
        {"a song of another list", 3, 0, 0xFF, 2 + 0xFFFFFF, 0, ""},
        {"no such song", 0, 0, 0xFF, 999 + 0xFFFFFF, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        InfoRoom first;  // a song first, so that an unknown one must clear it
        Reply(first);
        InfoRoom room;
        room.subKind    = c.subKind;
        room.noteMode   = c.note;
        room.random     = c.random;
        room.song       = c.song;
        room.difficulty = c.difficulty;
        Reply(room);
        EXPECT_EQ(Text("musicname"), c.shown);
    }
}

TEST_F(RoomInFormationDlgTest, AddFriendNeedsARowAndSendsItsNameCut) {
    Open();
    Settle(*m_dlg);
    // Drops the room request sent on opening, so that an empty record means the menu item sent
    // nothing.
    m_sent.clear();
    m_dlg->UsePopItem(0);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(m_boxes, std::vector<std::string>{"1:请选择邀请对象"});

    InfoRoom room;
    // 18 bytes, then a two-byte character that would end past the 19 the server keeps.
    room.players = {{1, "Ann", 20}, {0, std::string(18, 'n') + Gbk("舞"), 30}};
    Reply(room);
    const struct {
        // The second name is cut at 18 bytes and not at 19, because 18 + 2 is past the limit and
        // half a character must not be sent.
        int32_t     row;
        std::string sent;
    } cases[] = {{0, "Ann"}, {1, std::string(18, 'n')}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        m_sent.clear();
        m_dlg->ClickRow(c.row);
        EXPECT_TRUE(Shown("Pop_Menu"));
        m_dlg->UsePopItem(0);
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_FRIEND_ADD});
        EXPECT_EQ(SentName(m_sent[0]), c.sent);
        // The body holds the name and one more byte: 4 bytes for "Ann", 19 for the shortened name.
        EXPECT_EQ(m_sent[0].body.size(), c.sent.size() + 1);
    }
}

// The player information item hands the chosen player to the owner, which opens the panel once
// this dialog has made way for it.
TEST_F(RoomInFormationDlgTest, ThePlayerInformationItemClosesForTheChosenPlayer) {
    Open();
    InfoRoom room;
    room.players = Players(2);
    Reply(room);
    // The text is filled beforehand to show that a refused TakeInfoRequest empties it.
    std::string out = "kept";
    m_dlg->UsePopItem(1);  // nobody chosen yet
    EXPECT_FALSE(m_dlg->TakeInfoRequest(out));
    EXPECT_EQ(out, "");
    m_dlg->ClickRow(1);
    m_dlg->UsePopItem(1);
    EXPECT_TRUE(m_dlg->TakeInfoRequest(out));
    EXPECT_EQ(out, "p1");
    for (int i = 0; i < 10 && !m_dlg->IsClosed(); ++i) {
        Frame(50);
        m_dlg->Run();
    }
    EXPECT_TRUE(m_dlg->IsClosed());
    // The information and mail items both close the dialog, so the owner tells them apart by which
    // request is set.
    EXPECT_FALSE(m_dlg->TakeMailRequest(out));
}

TEST_F(RoomInFormationDlgTest, WhisperIsTakenOnceMailClosesAndEnterIsKept) {
    Open();
    InfoRoom room;
    room.players = Players(2);
    Reply(room);
    m_dlg->ClickRow(1);
    std::string out = "kept";
    EXPECT_FALSE(m_dlg->TakeWhisperRequest(out));
    // Unlike the information and mail requests, a whisper that is not there leaves the caller's
    // text alone.
    EXPECT_EQ(out, "kept");
    m_dlg->UsePopItem(2);
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(out));
    EXPECT_EQ(out, "[p1] ");
    EXPECT_FALSE(m_dlg->TakeWhisperRequest(out));
    // Taking the whisper used it up, but the row is still chosen, so the same item can ask again
    // without another click on the list.
    m_dlg->UsePopItem(2);
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(out));

    EXPECT_FALSE(m_dlg->TakeMailRequest(out));
    EXPECT_EQ(out, "");
    m_dlg->UsePopItem(3);
    EXPECT_TRUE(m_dlg->TakeMailRequest(out));
    EXPECT_EQ(out, "p1");
    EXPECT_TRUE(m_dlg->TakeMailRequest(out));  // the flag stays for the owner
    // Only mail closes the dialog. It does so over several frames, and the limit of ten keeps a
    // dialog that stays open from looping forever.
    for (int i = 0; i < 10 && !m_dlg->IsClosed(); ++i) {
        Frame(50);
        m_dlg->Run();
    }
    EXPECT_TRUE(m_dlg->IsClosed());
    EXPECT_FALSE(m_dlg->IsEnterRequested());
}

TEST_F(RoomInFormationDlgTest, TheBlacklistAsksFirstAndSendsOnlyOnOk) {
    const struct {
        int32_t answer;
        bool    sent;
    } cases[] = {{NOTICE_OK, true}, {NOTICE_OK + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Open();
        InfoRoom room;
        room.players = {{1, "Bob", 20}};
        Reply(room);
        m_dlg->ClickRow(0);
        m_sent.clear();
        m_dlg->UsePopItem(4);
        CNoticeDlg* const box = m_ui.GetMessageBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetKind(), 3);
        // Choosing the item only puts up the question. The message may leave once the box has been
        // answered.
        EXPECT_TRUE(m_sent.empty());
        box->Answer(c.answer);
        if (c.sent) {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_BLACKLIST_ADD});
            EXPECT_EQ(SentName(m_sent[0]), "Bob");
        } else {
            EXPECT_TRUE(m_sent.empty());
        }
        // The box is checked after the dialog is gone, for both answers, since a question left
        // behind would outlive the dialog that asked it.
        m_dlg.reset();
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "the dialog closes its question";
    }
}

TEST_F(RoomInFormationDlgTest, EnterSetsItsRequestAndTheOtherButtonsOnlyClose) {
    // Each of the three buttons closes the dialog, so only the enter flag tells the owner whether
    // to go into the room.
    for (const char* button : {"enter", "close", "cancel"}) {
        SCOPED_TRACE(button);
        Open();
        Settle(*m_dlg);
        Click(button);
        for (int i = 0; i < 10 && !m_dlg->IsClosed(); ++i) {
            Frame(50);
            m_dlg->Run();
        }
        EXPECT_TRUE(m_dlg->IsClosed());
        EXPECT_EQ(m_dlg->IsEnterRequested(), std::string(button) == "enter");
    }
}

}  // namespace
