// The song dialog: who may open it, where it opens, tabs and pages, the shown song and its
// preview on an injected clock, favourites, search, the random-difficulty rows, the difficulty
// table, the pickers and the messages OK sends.

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "MsgWriter.h"
#include "RoomDialogsFixture.h"
#include "dialog/room/MusicSelDlg.h"
#include "net/MsgIds.h"

namespace {

// Each test compares what the song dialog shows, returns and sends with tables of expected values.
// A test fills m_room, and for scenes the local player's record, before calling Open(), because
// the dialog takes its starting state from them. It then calls the dialog's handlers directly or
// hands it a server message, and reads the result from controls by name, from getters, or from
// m_sent and m_boxes. Time and chance come only from m_now and m_draws, so a preview starts or a
// pool is chosen exactly when the test arranges it.
class MusicSelDlgTest : public CRoomDialogsFixture {
protected:
    // Opens the dialog on the current room record, its clock and draw under the test's hand.
    CMusicSelDlg& Open() {
        // The new dialog is built before the assignment destroys an old one, and any reference
        // from an earlier Open() dangles afterwards. Loops that reopen the dialog call
        // m_dlg.reset() first, so the two never overlap there.
        m_dlg = std::make_unique<CMusicSelDlg>();
        m_dlg->SetClock([this] { return m_now; });
        // With no draws queued the dialog gets 0, so tests that do not care about chance still run
        // the same way each time.
        m_dlg->SetRandom([this] { return m_draws.empty() ? 0 : Draw(); });
        m_dlg->Run();
        Settle(*m_dlg);
        // Whatever was sent while opening is dropped here, so m_sent starts with the first message
        // a handler causes.
        m_sent.clear();
        return *m_dlg;
    }
    // Takes the oldest queued number. The queue must not be empty, since front() on an empty
    // vector is undefined; the lambda in Open() checks that first.
    int Draw() {
        const int v = m_draws.front();
        m_draws.erase(m_draws.begin());
        return v;
    }
    std::vector<std::string> RowTexts() const {
        std::vector<std::string> rows;
        for (int n = 1; n <= CMusicSelDlg::ROWS; ++n) {
            rows.push_back(Text("musicSel_" + std::to_string(n)));
        }
        return rows;
    }
    CMsg Reply(uint16_t id, const MsgWriter& body) const { return body.As(id); }

    std::unique_ptr<CMusicSelDlg> m_dlg;
    uint32_t                      m_now = 10000;
    // Used up from the front, one number per draw, so the order here is the order in which the
    // dialog asks.
    std::vector<int>              m_draws;
};

TEST_F(MusicSelDlgTest, OnlyTheMasterOpensItAndNeverTwice) {
    // The fixture puts the master on seat 0, so seat 2 stands for a guest. Keyboard 0 is the dance
    // mat: it is turned away with a text only in the new-lean room, and the last case shows that a
    // normal room accepts it.
    const struct {
        uint8_t     ownSeat, roomKind, keyboard;
        bool        open, expected;
        const char* refusal;
    } cases[] = {
        {0, ROOM_KIND_NORMAL, 1, false, true, ""},
        {2, ROOM_KIND_NORMAL, 1, false, false, ""},  // not the master
        {0, ROOM_KIND_NORMAL, 1, true, false, ""},   // already open: the button idles
        {0, ROOM_KIND_NEW_LEAN, 0, false, false, "跳舞毯无法选择炫彩歌曲"},
        {0, ROOM_KIND_NEW_LEAN, 1, false, true, ""},
        {0, ROOM_KIND_NORMAL, 0, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ownSeat) + "/" + std::to_string(c.roomKind) + "/" +
                     std::to_string(c.keyboard) + "/" + std::to_string(c.open));
        m_room.m_ownSeat    = c.ownSeat;
        m_room.m_roomKind   = c.roomKind;
        m_room.m_keyboard   = c.keyboard;
        // Seeded with a text no case expects, so an empty result proves that CanOpen() cleared the
        // string itself, on success as well as on a silent refusal.
        std::string refusal = "x";
        EXPECT_EQ(CMusicSelDlg::CanOpen(m_room, c.open, &refusal), c.expected);
        EXPECT_EQ(refusal, c.refusal);
    }
}

TEST_F(MusicSelDlgTest, OpensOnThePageThatHoldsTheRoomsSong) {
    // Fourteen songs shown from the end: song 14 is the first row of page 1, song 1 the second
    // row of page 2; a song the list lacks leaves the selection one past its end.
    const struct {
        int32_t     song;
        int32_t     pageStart, row;
        const char* page;
        std::string firstRow;
    } cases[] = {
        {14, 0, 0, "1/2", " Song 14"},
        {3, 0, 11, "1/2", " Song 14"},
        {1, 12, 1, "2/2", " Song 02"},
        {999, 12, 2, "2/2", " Song 02"},
    };
    // With twelve rows to a page and the list shown from its end, song n sits at position 14 - n.
    // Song 3 is at 11, the last row of page 1; song 1 is at 13, which is 12 + 1. The unknown song
    // 999 gets position 14, one past the last, hence row 2 of page 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        m_room.m_song     = c.song;
        CMusicSelDlg& dlg = Open();
        EXPECT_EQ(dlg.GetTab(), CMusicSelDlg::TAB_ALL);
        EXPECT_EQ(dlg.GetPageStart(), c.pageStart);
        EXPECT_EQ(dlg.GetSelectedRow(), c.row);
        EXPECT_EQ(Text("music_curpage"), c.page);
        EXPECT_EQ(RowTexts()[0], c.firstRow);
        // Row 2 belongs to control "musicSel_3". For song 999 that control is checked although it
        // is blank and disabled.
        EXPECT_TRUE(Check("musicSel_" + std::to_string(c.row + 1))->IsChecked());
        // Song 1 on the second page's second row; nothing past the list.
        if (c.pageStart == 12) {
            EXPECT_EQ(RowTexts()[1], " Song 01");
            EXPECT_EQ(RowTexts()[2], "");
            EXPECT_FALSE(Enabled("musicSel_3"));
        }
        // The room's number is kept even when the list has no such song: 999 comes back as 999.
        EXPECT_EQ(dlg.GetSelectedSong(), c.song);
        m_dlg.reset();
    }
}

TEST_F(MusicSelDlgTest, RowsShowLevelLengthAndTheFirstMark) {
    m_room.m_song = 14;
    Open();
    // Row 11 holds song 3 (new), row 10 song 4 (hot); at difficulty 1 song 3 has level 8.
    EXPECT_EQ(Text("musiclev_12"), "08");
    // The middle of the lengths 30/40/50, chosen by the same difficulty 1 as the level.
    EXPECT_EQ(Text("musictime_12"), "00′40″");
    EXPECT_TRUE(Shown("new12"));
    EXPECT_FALSE(Shown("hot12"));
    EXPECT_TRUE(Shown("hot11"));
    EXPECT_FALSE(Shown("new11"));
    EXPECT_TRUE(Shown("classical2"));  // song 13
    EXPECT_FALSE(Shown("new1"));
}

TEST_F(MusicSelDlgTest, PagesWrapAndEmptyListsStayOnTheFirst) {
    CMusicSelDlg& dlg = Open();
    const struct {
        int32_t     tab;
        bool        next;
        int32_t     pageStart;
        const char* label;
    } steps[] = {
        {0, false, 12, "2/2"},                        // the first page back to the last
        {0, true, 0, "1/2"},                          // the last page on to the first
        {0, true, 12, "2/2"},  {2, false, 0, "1/1"},  // no favourites yet: one empty page
        {2, true, 0, "1/1"},   {1, false, 0, "1/1"},  // the random tab has one page
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.tab) + (s.next ? " next" : " previous"));
        // The tab is clicked only when it changes, so consecutive steps on one tab continue from
        // the page the last step left: 0, back to 12, on to 0, on to 12.
        if (dlg.GetTab() != s.tab) {
            dlg.OnTabClick(s.tab);
        }
        s.next ? dlg.OnNextPage() : dlg.OnPrevPage();
        EXPECT_EQ(dlg.GetPageStart(), s.pageStart);
        EXPECT_EQ(Text("music_curpage"), s.label);
    }
    // An empty favourites tab: OK cannot be pressed and no song is shown.
    dlg.OnTabClick(CMusicSelDlg::TAB_FAVOURITES);
    EXPECT_FALSE(Enabled("ok"));
    EXPECT_TRUE(dlg.IsListEmpty());
    EXPECT_EQ(dlg.GetIconPicture(), "Music\\Icons\\none.png");
}

TEST_F(MusicSelDlgTest, AStyleWithoutSongsReadsNoPages) {
    m_room.m_playStyle = 4;  // drum: the sample has no drum songs
    m_room.m_keyboard  = 1;
    CMusicSelDlg& dlg  = Open();
    // A style whose list is empty shows "0/0", unlike an empty favourites tab, which shows "1/1",
    // and a search without results, which shows "1/0".
    EXPECT_EQ(Text("music_curpage"), "0/0");
    EXPECT_FALSE(Enabled("ok"));
    // Update() also has to cope with a list that has no song to take levels from; the difficulty
    // buttons are then hidden as well as disabled.
    dlg.Update();
    EXPECT_FALSE(Shown("normal"));
    EXPECT_FALSE(Shown("hard"));
    EXPECT_FALSE(Enabled("normal"));
}

TEST_F(MusicSelDlgTest, ThePreviewStartsAfterMoreThanOneSecond) {
    CMusicSelDlg& dlg = Open();
    dlg.OnSongClick(2);  // song 12
    EXPECT_EQ(dlg.GetSelectedSong(), 12);
    // Built from the music name s12.vzm in the song list: another folder and the extension .ogg.
    EXPECT_EQ(dlg.GetPreviewPath(), "music\\exper\\s12.ogg");
    EXPECT_EQ(Text("music_producer"), "Band 12");
    // This is the song's own number from the list, 100 + 12, not the length shown in the rows. The
    // notes below are the middle of 1200/2400/3600, again for difficulty 1.
    EXPECT_EQ(Text("music_time"), "112");
    EXPECT_EQ(Text("music_note"), "2400");
    // The clock starts at 10000 with song 12 clicked. At 10600 song 11 is clicked, so at 11600
    // only 1000 have passed since that click and the preview still waits; at 11601 it plays.
    // Without the restart the third step would already be 1600 after the first click.
    const struct {
        uint32_t after;
        int32_t  clickRow;  // -1: no click
        bool     pending;
    } steps[] = {
        {600, -1, true},
        {0, 3, true},      // another song within the second restarts the wait
        {1000, -1, true},  // exactly one second is not enough
        {1, -1, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.after);
        m_now += s.after;
        // The click comes before Update() at the same clock value, so the new wait has length zero
        // when Update() looks at it.
        if (s.clickRow >= 0) {
            dlg.OnSongClick(s.clickRow);
        }
        dlg.Update();
        EXPECT_EQ(dlg.IsPreviewPending(), s.pending);
    }
    EXPECT_TRUE(dlg.IsPreviewPlaying());
    EXPECT_EQ(dlg.GetPreviewPath(), "music\\exper\\s11.ogg");
    // A song whose music name leaves its folder has no preview path.
    dlg.OnSongClick(7);  // song 7
    EXPECT_EQ(dlg.GetSelectedSong(), 7);
    EXPECT_EQ(dlg.GetPreviewPath(), "");
    // The random tab stops the track and shows the random pictures.
    dlg.OnTabClick(CMusicSelDlg::TAB_RANDOM);
    EXPECT_FALSE(dlg.IsPreviewPlaying());
    EXPECT_FALSE(dlg.IsPreviewPending());
    EXPECT_EQ(dlg.GetIconPicture(), "Music\\Icons\\random.png");
    EXPECT_EQ(Text("music_producer"), "随机");
}

TEST_F(MusicSelDlgTest, ShowingAnEntryNoListHoldsEmptiesTheDetails) {
    CMusicSelDlg& dlg = Open();
    // The list has indexes 0 to 13, so 14 is the first one past its end.
    for (const int32_t index : {-1, 14, 1000}) {
        SCOPED_TRACE(index);
        // Shows a real song first, which fills the labels and starts a preview wait. The checks
        // below then prove that ShowSongInfo() cleared them, not that they were empty all along.
        dlg.OnSongClick(0);
        dlg.ShowSongInfo(index);
        EXPECT_EQ(Text("music_producer"), "");
        EXPECT_EQ(Text("music_note"), "");
        EXPECT_FALSE(dlg.IsPreviewPending());
    }
}

TEST_F(MusicSelDlgTest, TheWheelSkipsDisabledRowsUpwards) {
    m_room.m_song     = 1;  // page 2: rows 0 and 1 hold songs
    CMusicSelDlg& dlg = Open();
    dlg.OnSongClick(0);
    // A negative step moves down the list, a positive one up. From row 1 a step of -1 or -5 points
    // at rows without songs and ends on row 1 again, the last row that holds one; at row 0 a
    // further upward step changes nothing.
    const struct { int32_t step, row; } steps[] = {{-1, 1}, {-1, 1}, {-5, 1}, {1, 0}, {1, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        dlg.OnSongWheel(s.step);
        EXPECT_EQ(dlg.GetSelectedRow(), s.row);
    }
}

TEST_F(MusicSelDlgTest, FavouritesFollowTheServersList) {
    CMusicSelDlg& dlg = Open();
    // Song 1 is on normal and six-key, 301 on new-lean; 555 no list knows.
    MsgWriter list;
    // The body is a count followed by that many song numbers, each raised by MARK: song 1 travels
    // as 1 + 16777215 = 16777216.
    list.put<int32_t>(3).put<int32_t>(1 + MARK).put<int32_t>(555 + MARK).put<int32_t>(301 + MARK);
    CMsg reply = Reply(MSG_ROOM_SONG_FAVOURITES, list);
    dlg.OnMsg(&reply);
    // One number can land in several lists: song 1 is counted under normal and six-key, 301 only
    // under new-lean, and 555 is dropped.
    EXPECT_EQ(dlg.GetFavourites(CMusicSelDlg::FAV_NORMAL).size(), 1u);
    EXPECT_EQ(dlg.GetFavourites(CMusicSelDlg::FAV_SIX_KEY).size(), 1u);
    EXPECT_EQ(dlg.GetFavourites(CMusicSelDlg::FAV_NEW_LEAN).size(), 1u);
    EXPECT_TRUE(dlg.GetFavourites(CMusicSelDlg::FAV_MOVE_UP).empty());

    // Values at the ends of the range wrap as the wire does and name no song.
    {
        MsgWriter ends;
        // Taking MARK off wraps INT32_MIN to 2130706433, and INT32_MAX becomes 2130706432. Neither
        // is a listed song, so only song 1 remains.
        ends.put<int32_t>(3).put<int32_t>(INT32_MIN).put<int32_t>(INT32_MAX).put<int32_t>(1 + MARK);
        CMsg msg = Reply(MSG_ROOM_SONG_FAVOURITES, ends);
        dlg.OnMsg(&msg);
        EXPECT_EQ(dlg.GetFavourites(CMusicSelDlg::FAV_NORMAL).size(), 1u);
        // Each list message replaces the favourites instead of adding to them, so song 301 from
        // the first message is gone.
        EXPECT_TRUE(dlg.GetFavourites(CMusicSelDlg::FAV_NEW_LEAN).empty());
        // Puts the first list back, because the steps below start from it.
        CMsg again = Reply(MSG_ROOM_SONG_FAVOURITES, list);
        dlg.OnMsg(&again);
    }
    // Counts that do not fit the body change nothing.
    for (const int32_t count : {-1, 4, 0x40000000}) {
        SCOPED_TRACE(count);
        MsgWriter bad;
        bad.put<int32_t>(count).put<int32_t>(2 + MARK);
        CMsg msg = Reply(MSG_ROOM_SONG_FAVOURITES, bad);
        dlg.OnMsg(&msg);
        EXPECT_EQ(dlg.GetFavourites(CMusicSelDlg::FAV_NORMAL).size(), 1u);
    }

    // Adding and removing: the replies ask for the list again only on success.
    dlg.OnTabClick(CMusicSelDlg::TAB_FAVOURITES);
    // Row 0 is song 1, the only favourite the normal list can show. The right click makes it the
    // song that OnRemoveFavourite() acts on and brings up the removal popup.
    dlg.OnSongRightClick(0);
    EXPECT_TRUE(Shown("Pop_Del"));
    m_sent.clear();
    dlg.OnRemoveFavourite();
    // Must be an ASSERT: the next line indexes m_sent[0], which does not exist if nothing was
    // sent.
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_SONG_FAVOURITE_REMOVE});
    EXPECT_EQ(m_sent[0].body, MsgWriter().put<int32_t>(1 + MARK).Body());
    // Only result 0 counts as success. Both a negative and a positive code must leave the list
    // unrequested.
    const struct {
        uint16_t id;
        int32_t  result;
        bool     asks;
    } replies[] = {
        {MSG_ROOM_SONG_FAVOURITE_REMOVE_REPLY, -1, false},
        {MSG_ROOM_SONG_FAVOURITE_REMOVE_REPLY, 0, true},
        {MSG_ROOM_SONG_FAVOURITE_ADD_REPLY, 5, false},
        {MSG_ROOM_SONG_FAVOURITE_ADD_REPLY, 0, true},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(std::to_string(r.id) + "/" + std::to_string(r.result));
        m_sent.clear();
        CMsg msg = Reply(r.id, MsgWriter().put<int32_t>(r.result));
        dlg.OnMsg(&msg);
        EXPECT_EQ(SentIds(), r.asks ? std::vector<uint16_t>{MSG_ROOM_SONG_FAVOURITES_REQUEST}
                                    : std::vector<uint16_t>{});
    }
    // A failed removal leaves the selection valid for OK.
    EXPECT_EQ(dlg.GetSelectedSong(), 1);

    dlg.OnTabClick(CMusicSelDlg::TAB_ALL);
    dlg.OnSongRightClick(1);  // song 13
    EXPECT_TRUE(Shown("Pop_Add"));
    m_sent.clear();
    dlg.OnAddFavourite();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_SONG_FAVOURITE_ADD});
    EXPECT_EQ(m_sent[0].body, MsgWriter().put<int32_t>(13 + MARK).Body());
}

TEST_F(MusicSelDlgTest, SearchFindsLettersOfEitherCaseOnWholeCharacters) {
    // Results keep the end-first order of the full list. "song 1" finds 14 down to 10 but not
    // "Song 01", since the 0 stands between the space and the 1. "dance" finds the capital letters
    // inside song 5's longer name.
    const struct {
        uint8_t                  keyboard, teamMode;
        std::string              keyword;  // UTF-8
        std::vector<std::string> rows;
    } cases[] = {
        {1, 0, "dance", {" Super DANCE Party"}},
        {1, 0, "song 1", {" Song 14", " Song 13", " Song 12", " Song 11", " Song 10"}},
        {0, 0, "DANCE", {" Mat Dance"}},  // the dance mat's list
        {1, 0, "zz", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        m_room.m_keyboard = c.keyboard;
        m_room.m_teamMode = c.teamMode;
        CMusicSelDlg& dlg = Open();
        dlg.OnSearchClick();  // the hint goes
        // The edit takes GBK bytes, so the UTF-8 keyword is converted first.
        dlg.SetSearchText(Gbk(c.keyword));
        dlg.OnSearchEnter();
        EXPECT_EQ(dlg.GetTab(), CMusicSelDlg::TAB_SEARCH);
        std::vector<std::string> rows = RowTexts();
        // Only as many rows as the case lists are compared. For "zz" that is none, which leaves
        // the page label below to show that the search found nothing.
        rows.resize(c.rows.size());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(Text("music_curpage"), c.rows.empty() ? "1/0" : "1/1");
        m_dlg.reset();
    }
    // An empty keyword finds every song; team mode 1 does not search.
    CMusicSelDlg& all = Open();
    // The last case left keyboard 1 and team mode 0 in the room, so this opens on the fourteen
    // keyboard songs; the two dance-mat songs are not among the results.
    all.SetSearchText("");
    all.OnSearchEnter();
    EXPECT_EQ(all.GetSearchResults().size(), 14u);
    m_room.m_teamMode   = 1;
    // This Open() destroys the dialog that `all` refers to, so `all` must not be used from here
    // on.
    CMusicSelDlg& teams = Open();
    teams.SetSearchText("Song");
    teams.OnSearchEnter();
    EXPECT_EQ(teams.GetTab(), CMusicSelDlg::TAB_RANDOM);
}

TEST_F(MusicSelDlgTest, RandomRowsFollowTheChannelsDifficulties) {
    // Team modes 1 and 7 offer one row per difficulty the channel allows; team mode 0 offers level
    // ranges, and a range without songs is left out. In the last case, style 3 uses the move-up
    // songs with levels 2 and 7: "5 and up" stays because of the 7, while "9 and up" has nothing
    // and is missing.
    const struct {
        uint16_t                 channel;
        uint8_t                  teamMode, style;
        std::vector<std::string> rows;
    } cases[] = {
        {0, 1, 0, {" 随机难度 Easy", " 随机难度 Normal", " 随机难度 Hard", ""}},
        {1, 1, 0, {" 随机难度 Easy", "", "", ""}},
        {2, 7, 0, {" 随机难度 Easy", " 随机难度 Normal", "", ""}},
        // Normal lists at difficulty 1 have levels 5-9: none of 13 and up.
        {0,
         0,
         0,
         {" 随机难度 1-5", " 随机难度 1-9", " 随机难度 5-9", " 随机难度 全部", " 随机难度 5级以上",
          " 随机难度 9级以上", ""}},
        {1, 0, 0, {" 随机难度 1-5", "", "", "", "", "", ""}},
        // Kinds past the table forbid nothing.
        {6, 1, 0, {" 随机难度 Easy", " 随机难度 Normal", " 随机难度 Hard", ""}},
        {0,
         0,
         3,
         {" 随机难度 1-5", " 随机难度 1-9", " 随机难度 5-9", " 随机难度 全部", " 随机难度 5级以上",
          "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.teamMode) + "/" +
                     std::to_string(c.style));
        m_room.m_channelKind = c.channel;
        m_room.m_teamMode    = c.teamMode;
        m_room.m_playStyle   = c.style;
        m_room.m_levelRange  = 1;  // a random row was chosen: the random tab opens
        m_room.m_difficulty  = 1;
        CMusicSelDlg& dlg    = Open();
        EXPECT_EQ(dlg.GetTab(), CMusicSelDlg::TAB_RANDOM);
        std::vector<std::string> rows = RowTexts();
        // Most cases end in an empty text, so the comparison also proves that the row after the
        // last offered one is blank.
        rows.resize(c.rows.size());
        EXPECT_EQ(rows, c.rows);
        m_dlg.reset();
    }
}

TEST_F(MusicSelDlgTest, TheRandomTabOpensOnTheRoomsRow) {
    m_room.m_levelRange = 2;
    CMusicSelDlg& dlg   = Open();
    EXPECT_EQ(dlg.GetTab(), CMusicSelDlg::TAB_RANDOM);
    EXPECT_EQ(dlg.GetRandomRow(), 2);
    // Row controls count from 1 and tab controls from 0: random row 2 is "musicSel_3", while
    // "musictype_1" is tab 1.
    EXPECT_TRUE(Check("musicSel_3")->IsChecked());
    EXPECT_TRUE(Check("musictype_1")->IsChecked());
}

TEST(MusicSelDlgTable, TheDifficultyTableIsNeverReadPastItsRows) {
    CSongListMgr songs;  // no configuration: every flag off
    // Kinds 0 to 4 are looked up in the table, which forbids everything while no configuration is
    // loaded. Larger kinds, up to 0xFFFF, have no row and allow difficulties 0 to 2, but a
    // difficulty outside that range is refused for them too.
    const struct {
        uint16_t kind;
        int32_t  difficulty;
        bool     allowed;
    } cases[] = {{0, 0, false}, {4, 2, false},     {5, 0, true},  {6, 2, true},
                 {7, 1, true},  {0xFFFF, 1, true}, {5, 3, false}, {5, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.difficulty));
        EXPECT_EQ(CMusicSelDlg::IsDifficultyAllowed(c.kind, c.difficulty), c.allowed);
    }
}

TEST_F(MusicSelDlgTest, DifficultiesTheChannelForbidsAreOff) {
    m_room.m_channelKind       = 1;  // easy only
    m_room.m_songDlgDifficulty = 2;
    CMusicSelDlg& dlg          = Open();
    // The remembered difficulty 2 is not allowed in this channel, so opening falls back to 0 and
    // writes that into the room record as well.
    EXPECT_EQ(m_room.m_songDlgDifficulty, 0);
    dlg.Update();
    EXPECT_TRUE(Enabled("easy"));
    EXPECT_FALSE(Enabled("normal"));
    EXPECT_FALSE(Enabled("hard"));
    // Calls the handler directly, so the disabled button does not stand in the way; the handler
    // updates the dialog, the room record and the check marks together.
    dlg.OnDifficultyClick("hard");
    EXPECT_EQ(dlg.GetDifficulty(), 2);
    EXPECT_EQ(m_room.m_songDlgDifficulty, 2);
    EXPECT_TRUE(Check("hard")->IsChecked());
    EXPECT_FALSE(Check("easy")->IsChecked());
}

// --- pickers ------------------------------------------------------------------------------------

TEST_F(MusicSelDlgTest, ModeItemsSetTheModeBytesAndTheTabs) {
    // The index is the item less one, kept in a byte: item 8 gives 7, and item 0 wraps to 255. The
    // flag is set only by item 5, which otherwise has the same team mode and style as item 1.
    const struct {
        int32_t item;
        uint8_t index, teamMode, style, flag;
        int32_t tab;
        bool    onlyRandom, moveUp;
    } cases[] = {
        {0, 255, 11, 0, 0, 0, false, false},  // 自由模式
        {1, 0, 0, 0, 0, 0, false, false},
        {2, 1, 1, 0, 0, 1, true, false},    // 男女PK模式: only the random tab
        {5, 4, 0, 0, 1, 0, false, false},   // ShowTime
        {8, 7, 0, 3, 0, 0, false, true},    // 魅舞模式: the move-up songs
        {11, 10, 7, 0, 0, 1, true, false},  // 家族徽章战
        {12, 11, 8, 0, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        CMusicSelDlg& dlg = Open();
        dlg.OnTeamModeButton("btnTeamMode");
        EXPECT_TRUE(Shown("TeamModeList"));
        EXPECT_FALSE(Enabled("musicSel_1"));  // rows idle under the open list
        dlg.OnTeamModeItem(c.item);
        EXPECT_FALSE(Shown("TeamModeList"));
        EXPECT_EQ(dlg.GetModeIndex(), c.index);
        EXPECT_EQ(dlg.GetTeamMode(), c.teamMode);
        EXPECT_EQ(dlg.GetPlayStyle(), c.style);
        EXPECT_EQ(dlg.GetTeamMode4(), c.flag);
        EXPECT_EQ(dlg.GetTab(), c.tab);
        EXPECT_EQ(dlg.GetModeLabelShown(), c.item);
        // Modes that only draw songs disable the full list's tab, and the dialog must already have
        // moved to tab 1; the random tab stays enabled in every case.
        EXPECT_EQ(Enabled("musictype_0"), !c.onlyRandom);
        EXPECT_TRUE(Enabled("musictype_1"));
        EXPECT_EQ(Shown("winmoveup"), c.moveUp);
        if (c.moveUp) {
            EXPECT_TRUE(Check("moveupeasy")->IsChecked());
            // The move-up list is also shown from its end, so song 402 comes before 401.
            EXPECT_EQ(RowTexts()[0], " Move Two");
        }
        m_dlg.reset();
    }
}

TEST_F(MusicSelDlgTest, ModeIndexComesFromTheRoom) {
    // The reverse of the item table: team mode 8 gives index 11, which is item 12. With team mode
    // 0 the style or the flag decides instead, for example style 3 gives 7 and the flag gives 4.
    const struct {
        uint8_t teamMode, style, flag, expected;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 1, 4},  {0, 2, 0, 3},  {0, 3, 0, 7},   {0, 5, 0, 9},
                 {1, 0, 0, 1}, {7, 0, 0, 10}, {8, 0, 0, 11}, {11, 0, 0, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.teamMode) + "/" + std::to_string(c.style) + "/" +
                     std::to_string(c.flag));
        m_room.m_teamMode  = c.teamMode;
        m_room.m_playStyle = c.style;
        m_room.m_teamMode4 = c.flag;
        EXPECT_EQ(Open().GetModeIndex(), c.expected);
        m_dlg.reset();
    }
    // In a monster-hunt room the mode button is off.
    m_room.m_teamMode  = 0;
    m_room.m_playStyle = m_room.m_teamMode4 = 0;
    m_room.m_roomKind                       = ROOM_KIND_MONSTER_HUNT;
    Open();
    EXPECT_FALSE(Enabled("btnTeamMode"));
    EXPECT_FALSE(Enabled("btnFormation"));
    EXPECT_FALSE(Enabled("scenenext"));
    EXPECT_EQ(Text("lblFormation"), "固定队形");
    // The thirteen mode items open upwards from the button's row.
    const auto* const list = m_ui.FindControlAs<Ctl2D::CCtlComboButton>("TeamModeList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItems().size(), 13u);
    // Thirteen items put the first one twelve item heights above the last: 236 - 255.6 = -19.6.
    // The tolerance absorbs float rounding.
    EXPECT_NEAR(list->m_y, 236 - 12 * 21.3f, 0.01f);
}

TEST_F(MusicSelDlgTest, FormationAndSpectatorPickers) {
    m_room.m_seatStates[7]  = SEAT_CLOSED;
    m_room.m_seatStates[12] = SEAT_CLOSED;
    m_room.m_seatStates[3]  = SEAT_CLOSED;  // a play seat does not count
    CMusicSelDlg& dlg       = Open();
    // Ten spectator places less the two closed ones, seats 7 and 12.
    EXPECT_EQ(dlg.GetSpectators(), 8);
    EXPECT_EQ(Text("lookernum"), "8");
    // An item's number is the spectator count itself, from 0 to 10. The arrows wrap at both ends:
    // next from 10 gives 0, and previous from 0 gives 10.
    const struct {
        const char* sender;
        int32_t     item;  // -1: the button
        int32_t     count;
    } steps[] = {{"", 10, 10},
                 {"lookernumnext", -1, 0},
                 {"lookernumpre", -1, 10},
                 {"lookernumnext", -1, 0},
                 {"lookernumpre", -1, 10},
                 {"", 0, 0},
                 {"lookernumpre", -1, 10}};
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.sender) + std::to_string(s.item));
        s.item >= 0 ? dlg.OnLookerItem(s.item) : dlg.OnLookerButton(s.sender);
        EXPECT_EQ(dlg.GetSpectators(), s.count);
    }
    // Formations: "随机" draws again each time and sends an odd value.
    m_draws = {5, 7};
    dlg.OnFormationItem(3);
    EXPECT_EQ(dlg.GetRandomFormation(), 1);
    EXPECT_EQ(dlg.GetFormation(), 2);  // 5 mod 3
    EXPECT_EQ(Text("lblFormation"), "随机");
    // An empty sender is neither the list button nor an arrow. With the random entry chosen it
    // uses up the second queued draw.
    dlg.OnFormationButton("");
    EXPECT_EQ(dlg.GetFormation(), 1);  // 7 mod 3
    dlg.OnFormationItem(2);
    EXPECT_EQ(dlg.GetRandomFormation(), 0);
    EXPECT_EQ(dlg.GetFormation(), 2);
    dlg.OnFormationButton("dancemodepre");
    EXPECT_EQ(dlg.GetFormationChoice(), 1);
    // Opening and closing the list idles and frees the rows.
    dlg.OnFormationButton("btnFormation");
    EXPECT_FALSE(Enabled("musicSel_1"));
    dlg.OnFormationButton("btnFormation");
    EXPECT_TRUE(Enabled("musicSel_1"));
}

TEST_F(MusicSelDlgTest, ScenesStepThroughTheListTheOwnedSpecialsAndTheRandomEntry) {
    // Scene list 1, 3, 5, 6 (c = 4): 4 is scene 256, 5 scene 257, 6 the random entry.
    const struct {
        bool                     own256, own257;
        int32_t                  start;  // room scene
        std::vector<const char*> presses;
        std::vector<int32_t>     positions;
    } cases[] = {
        {false, false, 6, {"scenenext", "scenenext", "scenepre", "scenepre"}, {6, 0, 6, 3}},
        {false, false, 1, {"scenepre", "scenepre"}, {6, 3}},
        {true, false, 6, {"scenenext", "scenenext", "scenepre"}, {4, 6, 4}},
        {false, true, 6, {"scenenext", "scenenext", "scenepre", "scenepre"}, {5, 6, 5, 3}},
        {true, true, 6, {"scenenext", "scenenext", "scenenext"}, {4, 5, 6}},
    };
    // Positions of specials the player does not own are skipped in both directions. Case one
    // starts at position 3, jumps over 4 and 5 to 6, wraps to 0, and then goes back to 6 and 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.own256) + std::to_string(c.own257) + "/" +
                     std::to_string(c.start));
        CPlayerInfo* const local = m_players.GetLocalPlayer();
        // The fields run opposite to the scenes: 100978 belongs to scene 256 and 100977 to scene
        // 257. The other value stands for an item the player does not own.
        local->sceneItem100978   = c.own256 ? CMusicSelDlg::SCENE_ITEM_256 : 0x7FFFFFFF;
        local->sceneItem100977   = c.own257 ? CMusicSelDlg::SCENE_ITEM_257 : 0x7FFFFFFF;
        m_room.m_scene           = c.start;
        CMusicSelDlg& dlg        = Open();
        for (size_t i = 0; i < c.presses.size(); ++i) {
            SCOPED_TRACE(i);
            // Refilled before each press, so it does not matter how many draws the previous press
            // used.
            m_draws = {99, 1};  // never the marked pool; the list's third entry on
            dlg.OnSceneButton(c.presses[i]);
            EXPECT_EQ(dlg.GetScenePosition(), c.positions[i]);
            const bool random = c.positions[i] == 6;
            EXPECT_EQ(dlg.GetRandomScene(), random ? 1 : 0);
            if (random) {
                // Scene 6 is also an ordinary entry at position 3. Only the position, the random
                // flag and the picture tell a drawn 6 from a chosen one.
                EXPECT_EQ(dlg.GetScene(), 6u);  // entry 2 + 1 mod 2
                EXPECT_EQ(dlg.GetScenePicture(), "randomscene.an");
            }
        }
        m_dlg.reset();
    }
}

TEST_F(MusicSelDlgTest, TheRandomSceneStaysInsideItsLists) {
    m_room.m_scene    = 6;
    CMusicSelDlg& dlg = Open();
    const struct {
        // The first draw picks the pool, the second the entry. The marked pool holds only scene 9.
        // Otherwise entries 2 and 3 of the list, scenes 5 and 6, are chosen by remainder:
        // 0x7FFFFFFF % 2 = 1 gives 6, and 2 % 2 = 0 gives 5.
        std::vector<int> draws;
        uint32_t         scene;
    } cases[] = {
        {{0, 0}, 9},            // r 0 within the weight: the marked pool
        {{99, 0}, 5},           // the list from its third entry
        {{99, 0x7FFFFFFF}, 6},  // any draw stays inside the list
        {{99, 2}, 5},
    };
    // The player owns neither special here, so one press from position 3 reaches the random entry
    // and one press back returns to scene 6. Each case relies on that starting point.
    ASSERT_EQ(dlg.GetScenePosition(), 3);
    for (const auto& c : cases) {
        m_draws = c.draws;
        dlg.OnSceneButton("scenenext");  // the random entry
        EXPECT_EQ(dlg.GetScene(), c.scene);
        EXPECT_EQ(dlg.GetRandomScene(), 1);
        dlg.OnSceneButton("scenepre");  // back on scene 6, not random
        EXPECT_EQ(dlg.GetScene(), 6u);
        EXPECT_EQ(dlg.GetRandomScene(), 0);
    }
}

// --- OK -----------------------------------------------------------------------------------------

TEST_F(MusicSelDlgTest, OkSendsTheWholeSettingByteForByte) {
    const struct {
        uint8_t roomKind;
        uint8_t code;
        bool    sendsScene;
        int32_t sceneAfter;
    } cases[] = {
        {ROOM_KIND_NORMAL, 0, true, 5},
        {ROOM_KIND_BEAT_BATTLE, 1, true, 5},
        {ROOM_KIND_MONSTER_HUNT, 2, false, 38},
        {ROOM_KIND_NEW_LEAN, 3, false, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roomKind);
        m_room.m_roomKind    = c.roomKind;
        m_room.m_scene       = 5;
        // The song has to be one the room kind's own list holds, and 301 is the only new-lean
        // song.
        m_room.m_song        = c.roomKind == ROOM_KIND_NEW_LEAN ? 301 : 12;
        m_room.m_newLeanSong = 301;
        CMusicSelDlg& dlg    = Open();
        dlg.OnLookerItem(8);
        if (c.roomKind == ROOM_KIND_NORMAL) {
            dlg.OnFormationItem(2);  // 环绕
        }
        dlg.OnOk();
        std::vector<uint16_t> ids = {MSG_ROOM_FORMATION_REQUEST};
        if (c.sendsScene) {
            ids.push_back(MSG_ROOM_SCENE_REQUEST);
        }
        ids.insert(ids.end(),
                   {MSG_ROOM_MODE_REQUEST, MSG_ROOM_SONG_REQUEST, MSG_ROOM_SPECTATORS_REQUEST});
        ASSERT_EQ(SentIds(), ids);
        // Walks through the messages in order, so the same checks fit the kinds that send a scene
        // and those that leave it out.
        size_t at = 0;
        // Formation 2 goes out doubled as 4; an even value marks a formation that was picked, not
        // drawn.
        EXPECT_EQ(m_sent[at++].body,
                  MsgWriter().put<int32_t>(c.roomKind == ROOM_KIND_NORMAL ? 4 : 0).Body());
        if (c.sendsScene) {
            EXPECT_EQ(m_sent[at++].body, MsgWriter().put<uint32_t>(5).put<uint8_t>(0).Body());
        }
        // For the other kinds the expected value is read from the room record after OK, so the
        // check is that message and record agree. The record is set back to 0 at the end of the
        // loop for the next case.
        const uint8_t teamMode = c.roomKind == ROOM_KIND_NORMAL ? 0 : m_room.m_teamMode;
        EXPECT_EQ(m_sent[at++].body, MsgWriter()
                                         .put<uint8_t>(c.code)
                                         .put<uint8_t>(teamMode)
                                         .put<uint8_t>(0)
                                         .put<uint8_t>(0)
                                         .Body());
        // Ten bytes: the kind's code, the song number raised by MARK, one byte, and the level
        // range in four bytes. Here 255 stands where a random pick would put its row.
        EXPECT_EQ(m_sent[at++].body, MsgWriter()
                                         .put<uint8_t>(c.code)
                                         .put<int32_t>(m_room.m_song + MARK)
                                         .put<uint8_t>(1)
                                         .put<int32_t>(255)
                                         .Body());
        EXPECT_EQ(m_sent[at].body, MsgWriter().put<int32_t>(8).Body());
        EXPECT_EQ(m_sent[at].flag, 0);
        EXPECT_EQ(m_sent[0].flag, 1);
        // Kinds that send no scene still change the record: it opened with 5 and ends with 38 or
        // 37.
        EXPECT_EQ(m_room.m_scene, c.sceneAfter);
        EXPECT_EQ(m_room.m_songDlgModeIndex, dlg.GetModeIndex());
        m_dlg.reset();
        m_room.m_teamMode = 0;
    }
}

TEST_F(MusicSelDlgTest, TheDanceMatRefusesModesItCannotPlay) {
    const struct {
        uint8_t teamMode, style;
        bool    refused;
    } cases[] = {{5, 0, true}, {0, 3, true}, {0, 4, true}, {0, 0, false}, {0, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.teamMode) + "/" + std::to_string(c.style));
        m_room.m_keyboard  = 0;
        m_room.m_teamMode  = c.teamMode;
        m_room.m_playStyle = c.style;
        // Boxes pile up over the cases, and Open() clears only m_sent.
        m_boxes.clear();
        CMusicSelDlg& dlg = Open();
        dlg.OnOk();
        EXPECT_EQ(m_boxes, c.refused ? std::vector<std::string>{"1:该模式不支持跳舞毯"}
                                     : std::vector<std::string>{});
        // A refusal must stop OK before its first message, so that the room never gets half of a
        // setting.
        EXPECT_EQ(m_sent.empty(), c.refused);
        m_dlg.reset();
    }
}

TEST_F(MusicSelDlgTest, OkOnTheRandomTabHandsThePickToTheRoom) {
    m_room.m_teamMode = 1;
    CMusicSelDlg& dlg = Open();
    dlg.OnSongClick(1);  // "Normal"
    dlg.OnOk();
    // The extra parentheses keep the macro from splitting the list at its commas, since braces do
    // not group macro arguments. The order checked here also makes m_sent[3] the song message.
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ROOM_FORMATION_REQUEST, MSG_ROOM_SCENE_REQUEST,
                                                MSG_ROOM_MODE_REQUEST, MSG_ROOM_SONG_REQUEST,
                                                MSG_ROOM_SPECTATORS_REQUEST}));
    EXPECT_EQ(m_room.m_levelRange, 1);
    EXPECT_EQ(m_room.m_songDlgRandomRow, 1);
    // The record's pick: kind 0, a song of the keyboard list, level range 1.
    const std::vector<uint8_t>& song = m_sent[3].body;
    // The copies below read up to byte 9, so the size is asserted first. The song number starts at
    // byte 1 and the level range at byte 6; neither is aligned, which is why memcpy is used.
    ASSERT_EQ(song.size(), 10u);
    int32_t number = 0, range = 0;
    std::memcpy(&number, &song[1], 4);
    std::memcpy(&range, &song[6], 4);
    // The test does not fix which song is drawn, only that it comes from the keyboard list, songs
    // 1 to 14.
    EXPECT_GE(number - MARK, 1);
    EXPECT_LE(number - MARK, 14);
    EXPECT_EQ(range, 1);
}

}  // namespace
