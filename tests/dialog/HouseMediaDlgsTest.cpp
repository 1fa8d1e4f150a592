// The house's media and information dialogs on their sample layouts, with the test as their
// owner: the television over replay files our own writer makes in the user's data folder, the
// record player over the room fixture's fourteen keyboard songs, the decoration shop over tables
// our own table builder writes, and the shared-house information fed its replies.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TableBuilder.h"
#include "TestSupport.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/CohabitationDlg.h"
#include "dialog/house/HousePlayerDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/house/CohabitHouseSet.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/ReplayFile.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/UserDirs.h"
#include "room/RoomDialogsFixture.h"

namespace {

namespace fs = std::filesystem;

// The fields hold what the header stores, so yy is the year without its century: 13 is listed as
// 2013.
struct ReplayDate {
    int32_t yy, mo, dd, hh, mi, ss;
};

// A replay file from the replay writer: the date, the play kind, team mode and music id.
std::string ReplayBytes(const ReplayDate& d, uint8_t playKind = 0, uint8_t teamMode = 0,
                        int32_t music = 1) {
    ReplayContents c;
    // The order of this array is the order in the header: six consecutive 32-bit words from
    // REPLAY_INFO_DATE, the year at +0 and the seconds at +20.
    const int32_t  date[6] = {d.yy, d.mo, d.dd, d.hh, d.mi, d.ss};
    for (size_t i = 0; i < 6; ++i) {
        ReplayPutU32(c.header.data(), REPLAY_INFO_DATE + 4 * i, static_cast<uint32_t>(date[i]));
    }
    c.header[REPLAY_INFO_PLAY_KIND] = playKind;
    c.header[REPLAY_INFO_TEAM_MODE] = teamMode;
    // 24 is the byte offset of the music id in the header. It is a literal here, so it has to be
    // changed by hand if the header's layout moves.
    ReplayPutU32(c.header.data(), 24, static_cast<uint32_t>(music));
    return EncodeReplayFile(ViewOfReplay(c));
}

// A test opens one dialog with Open, drives it through its handlers or through Deliver, and reads
// the outcome from the controls, m_sent, m_boxes and m_config. The song list, the config, the
// password session and the house tables are shared by the whole process, so the constructor and
// destructor set or clear them and no test inherits another's state.
class HouseMediaTest : public CRoomDialogsFixture {
protected:
    // While m_data lives, the user's data folder resolves below the fixture's own directory, so
    // the replays that tests write and delete stay out of the real one. m_dir belongs to the base
    // class and is therefore ready before this member.
    HouseMediaTest() : m_data("XDG_DATA_HOME", (m_dir.Path() / "xdg").string()) {
        for (const char* layout : {"MyHouseDlg/HouseTvDlg.xml", "MyHouseDlg/HousePlayerDlg.xml",
                                   "CohabitHouseSetDlg/Cohabitation.xml",
                                   "CohabitDlg/CohabitHouseInfoDlg/MyCohabitHouseInfo.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        g_pSongListMgr = &m_songs;
        g_pGameConfig  = &m_config;
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~HouseMediaTest() override {
        // The dialog goes first, while the song list and config it uses are still reachable
        // through their globals.
        m_dlg.reset();
        g_pSongListMgr = nullptr;
        g_pGameConfig  = nullptr;
        CSecurityPassword::GetInstance().ResetSession();
        SetHouseSetTables({});
    }

    fs::path Folder(const char* name) {
        const fs::path folder = UserDirPath(UserDir::Data) / name;
        fs::create_directories(folder);
        return folder;
    }
    void Replay(const std::string& name, const std::string& bytes) {
        WriteWholeFile(Folder(REPLAY_FOLDER) / name, bytes);
    }
    // n replays a minute apart on 1 May 2013, the newest last by name.
    void Replays(int n) {
        // The list shows the header's time, not the name's: for i = 22 the name is
        // 130501122000.rec but the date reads 10:22:00. The name only has to sort in the same
        // order. Since i is also the minute, n must not exceed 60.
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "1305011%02d000.rec", i);
            Replay(name, ReplayBytes({13, 5, 1, 10, i, 0}));
        }
    }
    // m_dlg takes ownership, so the returned reference lasts until the next Open or m_dlg.reset().
    // Settle runs before the return, which lets tests read controls the dialog has already filled.
    template <class Dialog>
    Dialog& Open(std::unique_ptr<Dialog> dialog) {
        Dialog& d = *dialog;
        m_dlg     = std::move(dialog);
        Settle(*m_dlg);
        return d;
    }
    // The message is taken by value because OnMsg needs one it may change, while callers pass
    // temporaries. Clear leaves the payload in place: the dialogs still read their values after
    // it.
    void Deliver(CMsg msg) {
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    // -1 stands for a missing list, so it cannot be mistaken for an empty one, which gives 0.
    int32_t Rows() const {
        const auto* const list = m_ui.FindControlAs<Ctl2D::CCtlReportList>("TvList");
        return list != nullptr ? list->GetItemCount() : -1;
    }
    // Column 1 holds the date. The control keeps GBK text, converted here so that it can be
    // compared with the UTF-8 literals in the tests; a missing list gives an empty string.
    std::string Cell(int32_t row) const {
        std::string       text;
        const auto* const list = m_ui.FindControlAs<Ctl2D::CCtlReportList>("TvList");
        if (list != nullptr) {
            list->GetCellText(row, 1, &text);
        }
        return GbkToUtf8(text);
    }
    // This sets the row in the control; tests that check the dialog's own selection call
    // OnListSelect afterwards, as a click would.
    void SelectRow(int32_t row) {
        m_ui.FindControlAs<Ctl2D::CCtlReportList>("TvList")->SelectItem(row);
    }
    bool Pushed(const std::string& name) const {
        const auto* const button = m_ui.FindControlAs<Ctl2D::CCtlButton>(name);
        return button != nullptr && button->IsPressed();
    }

    CScopedEnv                   m_data;
    CGameConfig                  m_config;
    std::unique_ptr<CDialogBase> m_dlg;
};

// --- television -------------------------------------------------------------------------------

TEST_F(HouseMediaTest, TelevisionWithoutReplaysOffersNothingToPlayOnOnePage) {
    auto& tv = Open(std::make_unique<CHouseTvDlg>());
    EXPECT_FALSE(Enabled("Play"));
    EXPECT_EQ(tv.GetSelectedReplay(), -1);
    EXPECT_EQ(Text("lblPage"), "1 / 1");
    EXPECT_EQ(Rows(), 0);
    // With the selection at -1 there is no entry to act on, so both handlers have to return before
    // they index the replay list.
    tv.OnPlay();
    tv.OnDelete();
    EXPECT_FALSE(tv.IsPlayRequested());
}

TEST_F(HouseMediaTest, TelevisionPagesTwentyThreeReplaysNewestFirst) {
    // Pages hold ten entries, so 23 replays make three pages of 10, 10 and 3. Page 2 starts at
    // index 10, which newest first is replay 22 - 10 = 12, hence 10:12:00 below.
    Replays(23);
    const fs::path cwd = fs::current_path();
    auto&          tv  = Open(std::make_unique<CHouseTvDlg>());
    EXPECT_EQ(fs::current_path(), cwd);  // listed by path, the working folder untouched
    EXPECT_EQ(Rows(), 23);               // the first view holds them all
    EXPECT_EQ(Text("lblPage"), "1 / 3");
    EXPECT_EQ(Cell(0), "2013年05月01日 10:22:00");
    EXPECT_EQ(Cell(22), "2013年05月01日 10:00:00");

    tv.OnPage(true);
    EXPECT_EQ(Text("lblPage"), "2 / 3");
    EXPECT_EQ(Rows(), 10);
    EXPECT_EQ(Cell(0), "2013年05月01日 10:12:00");  // entry 11
    EXPECT_EQ(tv.GetSelectedReplay(), 10);

    tv.OnPage(true);
    tv.OnPage(true);  // at the end: the page stays, its first entry is chosen
    EXPECT_EQ(Text("lblPage"), "3 / 3");
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(tv.GetSelectedReplay(), 20);
    // The selection is an index into the whole list, not into the page: row 2 on page 3 is 2 * 10
    // + 2 = 22, the oldest replay.
    SelectRow(2);
    tv.OnListSelect();
    EXPECT_EQ(tv.GetSelectedReplay(), 22);
}

TEST_F(HouseMediaTest, TelevisionDeletingTheLastPagesOnlyEntryMovesBackAndDeletesOnlyThatFile) {
    Replays(11);
    WriteWholeFile(Folder("record") / "keep.txt", "not a replay");
    auto& tv = Open(std::make_unique<CHouseTvDlg>());
    tv.OnPage(true);
    ASSERT_EQ(Text("lblPage"), "2 / 2");
    ASSERT_EQ(Rows(), 1);
    // The name is copied before the deletion, since the entry leaves the list with its file. Index
    // 10 is the last of eleven, the one row on page 2.
    const std::string oldest = tv.GetReplays()[10].name;
    SelectRow(0);
    tv.OnDelete();
    EXPECT_FALSE(fs::exists(Folder("record") / oldest));
    EXPECT_TRUE(fs::exists(Folder("record") / "keep.txt"));
    // Ten entries fill exactly one page, so page 2 disappears and the selection drops from 10 to
    // 9, the last index still valid.
    EXPECT_EQ(tv.GetReplays().size(), 10u);
    EXPECT_EQ(Text("lblPage"), "1 / 1");
    EXPECT_EQ(tv.GetSelectedReplay(), 9);
    EXPECT_EQ(Rows(), 10);
}

TEST_F(HouseMediaTest, TelevisionReadsDatesAndKindsFromTheHeaderAndLeavesShortFilesOut) {
    // The names carry other dates than the headers, 1 January 2008 against 2 January 03:04:05
    // here, so the cells below show which of the two is read.
    Replay("080101000000.rec", ReplayBytes({8, 1, 2, 3, 4, 5}));
    Replay("130101000000.rec", ReplayBytes({13, 12, 31, 23, 59, 59}, 1));  // beat-battle
    // A whole replay cut to its first 100 bytes. It must not appear as an entry, which is why
    // three files give a list of two.
    Replay("130102000000.rec", ReplayBytes({13, 1, 1, 0, 0, 0}).substr(0, 100));
    auto& tv = Open(std::make_unique<CHouseTvDlg>());
    ASSERT_EQ(tv.GetReplays().size(), 2u);
    EXPECT_EQ(Cell(0), "2013年12月31日 23:59:59");
    EXPECT_EQ(Cell(1), "2008年01月02日 03:04:05");  // the two-digit year after a literal 20
    EXPECT_FALSE(Enabled("Avi"));                // the newest is a beat-battle replay
    SelectRow(1);
    tv.OnListSelect();
    EXPECT_TRUE(Enabled("Avi"));
}

// The refusals differ in what follows: a refused mode leaves the dialog open for another choice,
// while a withdrawn song closes it without a play request.
TEST_F(HouseMediaTest, TelevisionRefusesRefusedModesAndWithdrawnSongsAndHandsOverTheRest) {
    struct Case {
        const char* name;
        uint8_t     teamMode;
        int32_t     music;
        bool        requested, closed;
        const char* box;
    };
    const Case cases[] = {
        {"mode 3 cannot be played", 3, 1, false, false, "1:该模式不支持录像播放"},
        {"a song no list offers", 0, 99, false, true, "1:对不起，这首歌曲已经下架"},
        {"an offered song", 0, 2, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name and one folder, so the folder is emptied first; the next
        // call to Folder creates it again.
        fs::remove_all(Folder("record"));
        Replay("130501100000.rec", ReplayBytes({13, 5, 1, 10, 0, 0}, 0, c.teamMode, c.music));
        m_boxes.clear();
        // Cleared so that the name found after OnPlay comes from this case. It is expected even in
        // the two refused cases, so it is set regardless of the outcome.
        m_config.m_replayName.clear();
        auto& tv = Open(std::make_unique<CHouseTvDlg>());
        tv.OnPlay();
        Settle(tv);
        EXPECT_EQ(tv.IsPlayRequested(), c.requested);
        EXPECT_EQ(tv.IsClosed(), c.closed);
        EXPECT_EQ(m_config.m_replayName, "130501100000.rec");
        EXPECT_EQ(m_boxes,
                  c.box != nullptr ? std::vector<std::string>{c.box} : std::vector<std::string>{});
        m_dlg.reset();
    }
}

TEST_F(HouseMediaTest, TelevisionCaptureSetsTheVideoOptionOnlyForAnOfferedSong) {
    Replay("130501100000.rec", ReplayBytes({13, 5, 1, 10, 0, 0}, 0, 0, 99));
    auto& tv = Open(std::make_unique<CHouseTvDlg>());
    // Song 99 is on no list, so the capture must stop before it touches the video option;
    // otherwise a later, ordinary playback would be recorded.
    tv.OnAviClick();
    EXPECT_FALSE(tv.IsClosed());
    EXPECT_EQ(m_config.GetRecordVideo(), 0);
    m_dlg.reset();
    // The same name replaces the first replay, so the second dialog finds a single entry, now with
    // song 2.
    Replay("130501100000.rec", ReplayBytes({13, 5, 1, 10, 0, 0}, 0, 0, 2));
    auto& again = Open(std::make_unique<CHouseTvDlg>());
    again.OnAviClick();
    EXPECT_TRUE(again.IsPlayRequested());
    EXPECT_EQ(m_config.GetRecordVideo(), 1);
}

TEST_F(HouseMediaTest, ScreenshotsAreDatedByTheirNamesNewestFirst) {
    for (const char* name : {"20080102_030405.bmp", "20091231_235959.bmp", "holiday.bmp"}) {
        WriteWholeFile(Folder("screensave") / name, "BM");
    }
    // The scan is checked on its own before the dialog shows it, so a wrong order can be told from
    // a wrongly filled list. Row 1 below must be the same file as shots[1].
    const auto shots = CHouseTvDlg::ScanScreenshots(Folder("screensave"));
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0].name, "20091231_235959.bmp");
    EXPECT_EQ(shots[1].name, "20080102_030405.bmp");
    EXPECT_EQ(shots[2].name, "holiday.bmp");  // no date: the oldest
    auto& tv = Open(std::make_unique<CHouseTvDlg>());
    // Playing and capturing apply to replays alone, so this tab must turn both buttons off and
    // bring up the photo window.
    tv.FillListFromTab(CHouseTvDlg::LIST_SCREENSHOTS);
    EXPECT_EQ(Cell(1), "2008年01月02日 03:04:05");
    EXPECT_FALSE(Enabled("Play"));
    EXPECT_FALSE(Enabled("Avi"));
    EXPECT_TRUE(Shown("WinPhoto"));
}

// --- record player ----------------------------------------------------------------------------

constexpr int32_t AS_GIVEN = INT32_MIN;

// Builds a favourites reply whose announced count may differ from the values it carries:
// Favourites({16777217}, 1000) promises a thousand and holds one.
CMsg Favourites(std::initializer_list<uint32_t> values, int32_t count = AS_GIVEN) {
    return MsgWriter(MSG_ROOM_SONG_FAVOURITES)
        .i32(count != AS_GIVEN ? count : static_cast<int32_t>(values.size()))
        .u32s(values)
        .Get();
}

TEST_F(HouseMediaTest, RecordPlayerPagesNineFavouritesInThreePagesOfFourFourOne) {
    auto& player = Open(std::make_unique<CHousePlayerDlg>());
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_ROOM_SONG_FAVOURITES_REQUEST});
    EXPECT_EQ(Text("lblPage"), "1 / 4");  // fourteen songs
    // The ids on the wire are the song number plus 16777215, so 16777216 is song 1 and 16777224 is
    // song 9. Ten values go in and nine favourites remain.
    Deliver(Favourites({16777216, 16777217, 16777218, 16777219, 16777220, 16777221, 16777222,
                        16777223, 16777224, 16777215 + 77}));  // 77: no such song
    EXPECT_EQ(player.GetFavourites(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    player.OnTabClick(CHousePlayerDlg::TAB_FAVOURITE);
    EXPECT_EQ(Text("lblPage"), "1 / 3");
    EXPECT_EQ(Text("musicname1"), "Song 01");
    player.OnPageDown();
    player.OnPageDown();
    EXPECT_EQ(Text("lblPage"), "3 / 3");
    EXPECT_EQ(Text("musicname1"), "Song 09");
    // Page 2 had song 6 in this slot. The last page holds one song, so the text and the play
    // button left over from page 2 must go.
    EXPECT_EQ(Text("musicname2"), "");
    EXPECT_TRUE(Shown("playmusic1"));
    EXPECT_FALSE(Shown("playmusic2"));
    player.OnPageDown();
    EXPECT_EQ(Text("lblPage"), "3 / 3");
}

TEST_F(HouseMediaTest, RecordPlayerRefusesFavouriteCountsTheReplyCannotHold) {
    auto& player = Open(std::make_unique<CHousePlayerDlg>());
    Deliver(Favourites({16777216}));
    // Both bad counts must be refused before the old list is replaced: the favourites stay at the
    // single song from the first reply.
    Deliver(Favourites({16777217}, 1000));
    Deliver(Favourites({}, -5));
    EXPECT_EQ(player.GetFavourites(), std::vector<int32_t>{1});
}

TEST_F(HouseMediaTest, RecordPlayerShowsASlotsSongAndKeepsItsStopButtonAcrossPages) {
    auto& player = Open(std::make_unique<CHousePlayerDlg>());
    EXPECT_EQ(Text("musiclevel2"), "3/7/11");
    EXPECT_EQ(Text("notenum2"), "200/400/600");
    EXPECT_EQ(Text("speed2"), "0分30秒");
    EXPECT_EQ(Text("artist2"), "Band 2");
    EXPECT_TRUE(Shown("new3"));  // song 3 is new, song 4 hot
    EXPECT_TRUE(Shown("hot4"));
    // OnPlayClick counts slots from 0 and the control names count from 1, so click 1 plays song 2
    // and swaps playmusic2 for stopmusic2.
    player.OnPlayClick(1);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.GetMusicFile(), "s02.ogg");
    EXPECT_TRUE(Shown("stopmusic2"));
    EXPECT_FALSE(Shown("playmusic2"));
    // On page 2 the same slot belongs to song 6, so its stop button must not show although song 2
    // plays on. Going back has to restore the button from the playing song, not from the slot.
    player.OnPageDown();
    EXPECT_FALSE(Shown("stopmusic2"));
    player.OnPageUp();
    EXPECT_TRUE(Shown("stopmusic2"));
    EXPECT_TRUE(player.IsPlaying());

    player.OnTabClick(CHousePlayerDlg::TAB_ALL);  // even the pushed tab stops it
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetPlayingIndex(), -1);
    EXPECT_TRUE(Shown("playmusic2"));
}

TEST_F(HouseMediaTest, RecordPlayerPlaysNothingForAMusicNameOutsideItsFolderOrAShortKeyReply) {
    auto& player = Open(std::make_unique<CHousePlayerDlg>());
    // Page 2 begins with song 5, so slot 2, counted from 0, is song 7.
    player.OnPageDown();
    player.OnPlayClick(2);  // song 7's music name leaves its folder
    EXPECT_EQ(player.GetMusicFile(), "");
    EXPECT_FALSE(player.IsPlaying());
    Deliver(MsgWriter(MSG_REPLAY_NOTES).i32(0).u8(2).Get());  // two pairs promised, none carried
    EXPECT_FALSE(player.IsPlaying());
}

// --- decoration -------------------------------------------------------------------------------

HouseSetTables BuiltTables(const std::string& source) {
    // The text goes through the table builder and back through the game's own parser, so the
    // dialogs see tables in the form they are loaded from a file. A failure in either step is
    // recorded here, and the test goes on with whatever was parsed.
    std::string bytes, error;
    EXPECT_TRUE(BuildCohabitHouseSet(source, bytes, error)) << error;
    HouseSetTables tables;
    EXPECT_TRUE(ParseCohabitHouseSet(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), tables));
    return tables;
}

// A row is id, currency, price and name; currency 1 is shown as G币 and 0 as M币. Section 1 stays
// empty, section 2 feeds the wallpaper tab with four styles and section 3 the effect tab with
// three.
constexpr const char* DECOR_SOURCE =
    "section 1\nsection 2\n2001 1 3000 田园\n2002 1 5000 海洋\n2003 0 30 星空\n2004 0 50 樱花\n"
    "section 3\n3001 1 4000 萤火虫\n3002 1 6000 飘雪\n3003 0 40 泡泡\n";

TEST_F(HouseMediaTest, DecorationFillsBothTabsAndKeepsTheStyleAcrossThem) {
    SetHouseSetTables(BuiltTables(DECOR_SOURCE));
    CHouseRoomData house;
    // The house is not passed to the dialog, yet its scene kind picks the wallpaper pictures, four
    // to a group: group 2 with style 0 gives (2 - 1) * 4 + 0 + 1 = 5, and style 3 gives 8.
    house.m_sceneKind = 2;
    auto& shop        = Open(std::make_unique<CCohabitationDlg>());
    EXPECT_EQ(Text("ItemName1"), "田园");
    EXPECT_EQ(Text("Price4"), "50M币");
    EXPECT_EQ(Text("Cost"), "3000G币");
    EXPECT_TRUE(Shown("WP_5"));  // group 2, style 0
    EXPECT_TRUE(Pushed("style1"));

    shop.OnStyleClick(3);
    EXPECT_TRUE(Shown("WP_8"));
    // Style 3 is kept although the effects end at index 2. The preview still follows the index,
    // but the fourth button is off and ChosenEntry is null, and that null is what the purchase has
    // to check.
    shop.OnTabClick(CCohabitationDlg::TAB_EFFECT);  // three effects: style 3 names none
    EXPECT_EQ(shop.GetStyleIndex(), 3);
    EXPECT_TRUE(Shown("HouseEft_4"));
    EXPECT_FALSE(Enabled("style4"));
    EXPECT_FALSE(Pushed("style4"));
    EXPECT_EQ(Text("ItemName3"), "泡泡");
    EXPECT_EQ(Text("Cost"), "50M币");  // kept from the wallpaper
    EXPECT_EQ(shop.ChosenEntry(), nullptr);
    shop.OnBuyClick();
    shop.OnBuyConfirm(1);  // nothing to buy at this index: nothing is sent
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HouseMediaTest, DecorationPurchaseGoesThroughThePasswordGuard) {
    SetHouseSetTables(BuiltTables(DECOR_SOURCE));
    auto& shop = Open(std::make_unique<CCohabitationDlg>());
    shop.OnTabClick(CCohabitationDlg::TAB_EFFECT);
    shop.OnStyleClick(1);
    // OnBuyConfirm takes the answer of the confirmation box: 1 buys and 2 backs out.
    shop.OnBuyConfirm(2);  // cancelled
    EXPECT_TRUE(m_sent.empty());
    shop.OnBuyConfirm(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_STYLE_BUY});
    MsgWriter expected;
    // The request is three 32-bit words. The first two are 0 here, and the last is the id of the
    // chosen entry, effect index 1, which is 3002.
    expected.put<uint32_t>(0).put<uint32_t>(0).put<uint32_t>(3002);
    EXPECT_EQ(m_sent[0].body, expected.Body());

    m_sent.clear();
    // With a password set and not yet entered, the same confirmation must not reach the server:
    // the guard keeps the request, so nothing is sent and HasHeld turns true.
    CSecurityPassword::GetInstance().m_hasPassword = 1;
    shop.OnBuyConfirm(1);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(CSecurityPassword::GetInstance().HasHeld());
}

TEST_F(HouseMediaTest, DecorationResultsCloseOnSuccessAndSayWhyOtherwise) {
    SetHouseSetTables(BuiltTables(DECOR_SOURCE));
    auto&      shop   = Open(std::make_unique<CCohabitationDlg>());
    const auto result = [](int32_t r) { return IntsMsg(MSG_HOUSE_DECORATION_REPLY, {r}); };
    // -2 has a message of its own and -9 stands for codes without one, which fall back to the
    // general text. Neither may close the shop, so the player can choose again.
    Deliver(result(-2));
    Deliver(result(-9));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{
                           "1:当前小屋已拥有该风格或您的同屋伙伴刚刚设置了相同风格，您的设置无效",
                           "1:未知错误"}));
    EXPECT_FALSE(shop.IsClosed());
    Deliver(result(0));
    Settle(shop);
    EXPECT_TRUE(shop.IsClosed());
    // A successful purchase asks for the player's information again, and the two refusals before
    // it must not have sent anything.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
}

TEST(CohabitHouseSet, CountsNamesAndSectionsAreCheckedBeforeUse) {
    std::string bytes, error;
    // DECOR_SOURCE's own section 1 heading is skipped and replaced by one with an entry. Section 1
    // must not be empty, or the cases below could not tell a section that was kept from one that
    // was cleared.
    ASSERT_TRUE(BuildCohabitHouseSet(
        std::string("section 1\n9001 1 100 基础\n") + (DECOR_SOURCE + std::strlen("section 1\n")),
        bytes, error))
        << error;
    const auto parse = [](const std::string& b, HouseSetTables& t) {
        return ParseCohabitHouseSet(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()),
                                    t);
    };
    HouseSetTables tables;
    ASSERT_TRUE(parse(bytes, tables));
    EXPECT_EQ(tables[0].size(), 1u);
    EXPECT_EQ(tables[1].size(), 4u);
    EXPECT_EQ(tables[2][1].id, 3002);
    EXPECT_EQ(tables[2][1].currency, 1);
    EXPECT_EQ(tables[2][1].price, 6000);
    EXPECT_EQ(GbkToUtf8(tables[2][1].name), "飘雪");

    // The file's table: version, section 1 (id, count, one 41-byte entry), then section 2's
    // id at 53, its count at 57 and its first entry's name at 70.
    struct Case {
        // The offsets follow from the sizes: 4 bytes of version, 8 of section id and count and 41
        // of entry end at 53. Section 2's first entry starts at 61, and 9 bytes of id, currency
        // and price put its name at 70. The name fills 32 bytes, so overwriting them all removes
        // its terminator.
        const char* name;
        size_t      at, bytes;
        char        fill;
        size_t      sectionsKept;
    };
    for (const Case& c : {Case{"a wrong version", 0, 1, 99, 0},
                          Case{"section 2 promises 255 entries", 57, 1, '\xff', 1},
                          Case{"section 3 where 2 belongs", 53, 1, 3, 1},
                          Case{"a name without its end", 70, 32, 'x', 1}}) {
        SCOPED_TRACE(c.name);
        std::string broken = bytes;
        // As many bytes go in as come out, so the offsets after the damage do not shift.
        broken.replace(c.at, c.bytes, c.bytes, c.fill);
        // The same tables are used throughout and still hold the previous parse. A refused file
        // must therefore clear old entries too: with a wrong version all three sections end up
        // empty, while damage in section 2 leaves section 1 readable.
        EXPECT_FALSE(parse(broken, tables));
        for (size_t s = 0; s < 3; ++s) {
            EXPECT_EQ(tables[s].empty(), s >= c.sectionsKept) << "section " << s + 1;
        }
    }
}

// --- shared-house information -----------------------------------------------------------------

struct Pot {
    // pot counts from 1 on the wire, whereas the dialog's current pot counts from 0.
    uint8_t pot, kind, stage;
    int32_t growth;
};

// A count of -1 announces the real number of pots; any count from 0 up is sent as given, so a
// reply can promise more than it carries. The fields must be written in the order the dialog reads
// them.
CMsg HouseReply(const std::vector<Pot>& pots, int32_t harvests, uint8_t dissolving = 0,
                int32_t requester = 65535, int32_t count = -1) {
    const int32_t result = 0, id = 7;
    MsgWriter     msg(MSG_COHABIT_HOUSE_INFO);
    msg.i32(result).i32(id).u8(2).str(Gbk("小屋")).str("2013-05-01").u8(2).str("Partner");
    msg.u8(dissolving).i32(requester).i32(count >= 0 ? count : static_cast<int32_t>(pots.size()));
    for (const Pot& p : pots) {
        // A pot takes 11 bytes: three single ones, a 32-bit growth and four zeros. The parser
        // needs this size to tell whether a promised count fits the reply.
        msg.u8(p.pot).u8(p.kind).u8(p.stage).i32(p.growth).u8s({0, 0, 0, 0});
    }
    return msg.i32(harvests).Get();
}

TEST_F(HouseMediaTest, InformationWithoutPlantsDisablesThePlantPageAndAsksForTheHouse) {
    auto& info = Open(std::make_unique<CCohabitHouseInfoDlg>(std::string("Host")));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_COHABIT_HOUSE_INFO_REQUEST});
    Deliver(HouseReply({}, 0));
    EXPECT_FALSE(Enabled("PlantInfo"));
    EXPECT_EQ(info.GetCurrentPot(), CCohabitHouseInfoDlg::NO_POT);
    // With no planted pot the arrow has nowhere to go; the search for the next one must end and
    // leave NO_POT in place.
    info.OnNextPlant();
    EXPECT_EQ(info.GetCurrentPot(), CCohabitHouseInfoDlg::NO_POT);
    EXPECT_EQ(Text("RoomLv"), "别墅");
    EXPECT_EQ(Text("Address"), "天使国度");
    EXPECT_EQ(Text("UserName1"), "Partner");
    EXPECT_EQ(Text("UserName2"), "Host");
    // Outside the shared house neither button shows, whatever the house's state.
    EXPECT_FALSE(Shown("disband"));
    EXPECT_FALSE(Shown("CHI_CancleDis"));
    EXPECT_EQ(SentIds(),
              (std::vector<uint16_t>{MSG_COHABIT_HOUSE_INFO_REQUEST, MSG_PARTNER_RECORD_REQUEST}));
}

TEST_F(HouseMediaTest, InformationArrowsCycleThePlantedPotsOnly) {
    auto& info = Open(std::make_unique<CCohabitHouseInfoDlg>(std::string("Host")));
    // Pot 9 and a kind without a row, and a stage without a mesh, show nothing.
    Deliver(HouseReply({{2, 3, 2, 900}, {5, 9, 1, 10}, {9, 1, 1, 0}, {1, 14, 2, 0}, {3, 1, 4, 0}},
                       589));
    EXPECT_TRUE(Enabled("PlantInfo"));
    EXPECT_EQ(info.GetCurrentPot(), 1);  // pot 2
    EXPECT_EQ(Text("PlantName"), "苹果树");
    const auto* bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("progressbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 800);  // 900 of 800 fills the bar
    info.OnNextPlant();
    EXPECT_EQ(info.GetCurrentPot(), 4);       // pot 5
    EXPECT_EQ(bar->GetPos(), bar->GetMax());  // the beginner's tree needs nothing: full
    info.OnNextPlant();
    EXPECT_EQ(info.GetCurrentPot(), 1);
    info.OnPrevPlant();
    EXPECT_EQ(info.GetCurrentPot(), 4);
    // 589 harvests earn three of the twelve badges, so count1 to count3 show and the rest stay
    // hidden.
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown("count" + std::to_string(i)), i <= 3);
    }
    EXPECT_EQ(CCohabitHouseInfoDlg::BadgesFor(12990), 12);
}

TEST_F(HouseMediaTest, InformationRefusesAPotCountTheReplyCannotHold) {
    auto& info = Open(std::make_unique<CCohabitHouseInfoDlg>(std::string("Host")));
    // 4000 pots are promised and one is carried. The whole reply is dropped, even the house fields
    // that come before the pots, which is why RoomLv stays empty.
    Deliver(HouseReply({{2, 3, 2, 100}}, 5, 0, 65535, 4000));
    EXPECT_EQ(info.GetCurrentPot(), CCohabitHouseInfoDlg::NO_POT);
    EXPECT_EQ(Text("RoomLv"), "");
}

TEST_F(HouseMediaTest, InformationOnlyLetsTheRequesterRestoreInsideTheHouse) {
    // The local player's id is 0 until the server gives one.
    for (const int32_t requester : {40, 0}) {
        SCOPED_TRACE(requester);
        m_boxes.clear();
        auto& info = Open(std::make_unique<CCohabitHouseInfoDlg>(std::string("Host")));
        Deliver(HouseReply({}, 0, 1, requester));
        info.OnRestoreClick();
        Settle(info);
        EXPECT_EQ(info.IsRestoreRequested(), requester == 0);
        EXPECT_EQ(info.IsClosed(), requester == 0);
        EXPECT_EQ(m_boxes.size(), requester == 0 ? 0u : 1u);
        m_dlg.reset();
    }
}

// --- against the test server ------------------------------------------------------------------

class HouseMediaScript : public HouseMediaTest {
protected:
    // Here replies come over a connection to the test server. The handler does for real messages
    // what Deliver does for built ones, and drops those that arrive while no dialog exists.
    HouseMediaScript() {
        m_instance.SetNetHandler(CreateWirelink());
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            if (m_dlg != nullptr) {
                msg.Clear();
                m_dlg->OnMsg(&msg);
            }
        });
        SetGameLinks(ConnectionLinks());
    }
    ~HouseMediaScript() override {
        // The connection closes before the dialog goes, since its handler uses m_dlg. The dialog
        // is then destroyed here because m_instance, a member of this class, would otherwise be
        // gone before the base class released it.
        m_instance.GetNetHandler()->Close();
        m_dlg.reset();
    }

    // Runs one case of the server script. afterConnect creates the dialog, and the last callback
    // keeps running it for the rest of the session, so m_dlg is null until then.
    void RunCase(const std::string& scriptCase, const std::function<void()>& afterConnect) {
        CTestServer server(ScriptFile("house_media.lua"),
                           TestServerOptions{.params = {{"case", scriptCase}}});
        RunScriptSession(server, *m_instance.GetNetHandler(), afterConnect, [this] {
            if (m_dlg != nullptr) {
                m_dlg->Run();
            }
        });
    }

    CInstanceMgr m_instance;
};

TEST_F(HouseMediaScript, TheRecordPlayerKeepsTheFavouritesItKnows) {
    CHousePlayerDlg* player = nullptr;
    RunCase("player", [this, &player] {
        auto dlg = std::make_unique<CHousePlayerDlg>();
        player   = dlg.get();
        // Ownership moves to m_dlg before the first Run, because that run sends the opening
        // request and the handler passes the reply to m_dlg. The raw pointer stays valid after
        // RunCase, as m_dlg keeps the dialog until the destructor.
        m_dlg    = std::move(dlg);
        player->Run();
        ASSERT_TRUE(PumpClientUntil(*m_instance.GetNetHandler(),
                                    [player] { return !player->GetFavourites().empty(); }));
    });
    // An ASSERT inside the callback leaves only the callback, so the test itself checks here that
    // the dialog was ever created.
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetFavourites(), (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(player->IsPlaying());  // the key came before any song was chosen
}

TEST_F(HouseMediaScript, TheDecorationPurchaseIsCheckedFieldByFieldAndClosesTheShop) {
    SetHouseSetTables(BuiltTables(DECOR_SOURCE));
    CCohabitationDlg* shop = nullptr;
    RunCase("decoration", [this, &shop] {
        auto dlg = std::make_unique<CCohabitationDlg>();
        shop     = dlg.get();
        m_dlg    = std::move(dlg);
        shop->Run();
        shop->OnTabClick(CCohabitationDlg::TAB_EFFECT);
        shop->OnStyleClick(1);
        // Effect index 1 is confirmed with no password set, so the request goes straight out. The
        // script's reply, handled during the session, is what closes the shop.
        shop->OnBuyConfirm(1);
    });
    ASSERT_NE(shop, nullptr);
    Settle(*shop);
    EXPECT_TRUE(shop->IsClosed());
}

TEST_F(HouseMediaScript, TheInformationAsksForTheHouseAndBothResidents) {
    CCohabitHouseInfoDlg* info = nullptr;
    RunCase("info", [this, &info] {
        auto dlg = std::make_unique<CCohabitHouseInfoDlg>(std::string("Host"));
        info     = dlg.get();
        m_dlg    = std::move(dlg);
        info->Run();
    });
    ASSERT_NE(info, nullptr);
    // Two records are expected, one for each resident, so the partner's request alone would not be
    // enough.
    EXPECT_EQ(info->GetRecordsReceived(), 2);
    EXPECT_EQ(info->GetCurrentPot(), 1);
    EXPECT_EQ(info->GetHarvests(), 589);
    EXPECT_EQ(Text("UserName1"), "Mate");
}

}  // namespace
