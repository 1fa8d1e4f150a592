// Entering the waiting room: the seat check and its early exits, the scene draw, the requests in
// their order with their bytes, the locks of the countdown room and the partner channel, the ring
// panel, the greeting and the notices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTip.h"
#include "2DControl/UIPicFolder.h"
#include "CatalogueMsgs.h"
#include "MsgWriter.h"
#include "RoomStateFixture.h"
#include "StateScreenFixture.h"
#include "SysRoot.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "dialog/notice/FangGuaJiDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "room/RoomDialogsFixture.h"
#include "2DControl/CtlEffect.h"
#include "sound/SoundMgr.h"
#include "state/room/StateRoom.h"
#include "system/CameraMgr.h"

namespace {

// The song configuration of the room dialogs' tests: one random scene candidate, 9.
struct EntrySongConfig : CRoomDialogsFixture {
    // Static, so a test takes the configuration bytes without a dialogs fixture of its own being
    // built. LoadConfigBody is fed the result.
    static std::vector<uint8_t> Body() { return ConfigBody(); }
};

// Seats 0 and 1 are filled. Seat 0 is the master's, and the own seat is 1 until a test sets
// m_ownSeat. A test prepares the room, the local player and any managers first and calls Enter
// last, because the entry reads them while it runs. Tests that enter more than once reset m_state
// in between, while the room data stays, so each row has to set every field its result depends on.
class RoomEntry : public CRoomStateFixture {
protected:
    RoomEntry() : CRoomStateFixture({"Room/MrvRoom.xml"}, "me") {
        Sit(0);
        Sit(1);
    }

    // The entry's own sends stay for the test to read.
    void Enter() {
        // The assignment builds the new room before it destroys an old one. Tests that enter again
        // therefore reset m_state first, so that two rooms never live at once.
        m_state = std::make_unique<CStateRoom>();
        // The room's time is m_now, read anew on each call, so it stands still until a test moves
        // it.
        m_state->SetClock([this] { return m_now; });
        // Notes how many candidates the room draws from and picks index 0. The result is thus
        // known beforehand: the first candidate of whatever list the room offers.
        m_state->SetDraw([this](int32_t n) {
            m_draws.push_back(n);
            return 0;
        });
        // The clock and the draw have to be in place by now, since the entry itself draws the
        // random scene and reckons the countdown's deadline.
        m_state->Initialize();
    }
    // Copies the payload without the message's header, so that it compares directly with a list of
    // literal bytes.
    std::vector<uint8_t> Body(const CMsg& msg) const {
        return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
    }
    // A control missing from the screen counts as disabled. A test that expects false therefore
    // passes for a missing control too; where its presence matters, look it up as well.
    bool Enabled(const char* name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }

    // A key-music room with a random class that finds one song: number 7, level 5 in the
    // middle difficulty.
    void OfferOneKeyMusicSong(CSongListMgr& songs, SongRecord& song) {
        // The list filled here keeps the address of the caller's song, so that song has to live
        // for as long as a room may draw from the list. The manager's other songs of this mode are
        // dropped by the assignment, which leaves the draw a single candidate.
        song.SetNumber(7);
        // Levels are 16-bit values from byte 476 on, one for each difficulty. Two bytes further,
        // at 478, is the one that m_difficulty = 1 below selects.
        song.Set<uint16_t>(476 + 2, 5);
        const_cast<SongList&>(songs.GetMode(SongMode::Nuvo).available) = {&song};
        // Style 6 makes it a key-music room, and a level range other than ROOM_NONE makes its song
        // a random one. The song request needs both, and the master's seat besides, which the
        // caller sets.
        m_room.m_playStyle  = 6;
        m_room.m_levelRange = 1;
        m_room.m_difficulty = 1;
    }

    CChatSysMgr          m_chat;
    // The candidate counts in the order the room drew: {1} is one draw from a single scene, {7}
    // one draw from seven.
    std::vector<int32_t> m_draws;
};

// Tests compare the whole sequence, and those with an extra request insert it at a position
// counted in this list. Index 4 lies between MSG_ROOM_CHAT_READY and MSG_ROOM_ENTRY_FINISHED; a
// change of order here moves those insertions too.
const std::vector<uint16_t> PLAIN_ENTRY = {MSG_ROOM_ANGEL_FLOWER_REQUEST, MSG_ROOM_SEATS_BUILT,
                                           MSG_MAIL_LIST_REQUEST,         MSG_ROOM_CHAT_READY,
                                           MSG_ROOM_ENTRY_FINISHED,       MSG_ROOM_ENTER_DONE};

TEST_F(RoomEntry, NoSeatLeavesForTheHallAndBuildsNothingWhileLeaveAtOnceIsNoAbort) {
    // The first two rows have no usable seat and count as aborted. In the third the seat and its
    // record are good, and it is m_kept = 0 alone that sends the player away, so the room leaves
    // for the hall without an abort.
    const struct {
        const char* name;
        int32_t     ownState;
        bool        record;
        uint8_t     kept;
        bool        aborted;
    } cases[] = {
        {"refused seat", SEAT_REMOVED, false, 1, true},
        {"no record on an open seat", SEAT_OPEN, false, 1, true},
        {"leave at once", SEAT_OCCUPIED, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 1 is the own seat; seat 0 stays occupied, which shows that another player's seat
        // does not save the entry.
        m_room.m_seatStates[1]  = c.ownState;
        m_room.m_seatPlayers[1] = c.record ? &m_seats[1] : nullptr;
        m_room.m_kept           = c.kept;
        // Both are set again for each row, so the zeros checked below come from this entry, even
        // though it ends early.
        m_players.m_afterLogin  = 1;
        g_cameraLowered         = 1;
        m_net->sent.clear();
        Enter();
        EXPECT_EQ(m_players.m_afterLogin, 0) << "the login's arrival ends with any room";
        EXPECT_EQ(g_cameraLowered, 0) << "and so does the play's lowered camera";
        EXPECT_EQ(m_state->IsEntryAborted(), c.aborted);
        EXPECT_FALSE(m_state->HasEntered());
        EXPECT_TRUE(m_net->sent.empty()) << "an entry without a seat asks for nothing";
        EXPECT_EQ(m_ui.FindControl("start"), nullptr) << "no screen is loaded";
        EXPECT_EQ(m_state->GetSeatAvatar(0), nullptr);
        // One frame runs before the next state is read, as in the running program, and the request
        // for the hall has to stand after it.
        m_state->MainStep();
        EXPECT_EQ(m_state->GetNextState(), ROOM_STATE_HALL);
        EXPECT_TRUE(m_state->HasRequestedNext());
        m_state.reset();
    }
    // The last row entered with 0, so a 1 here was written by the room. Left at 0, the flag would
    // turn the player out of the next room as well.
    EXPECT_EQ(m_room.m_kept, 1) << "the flag is spent by the leave it caused";
}

TEST_F(RoomEntry, ThePlainEntrySendsItsRequestsInOrder) {
    Enter();
    EXPECT_TRUE(m_state->HasEntered());
    EXPECT_EQ(m_net->SentIds(), PLAIN_ENTRY);
    EXPECT_EQ(Body(m_net->sent[2]), std::vector<uint8_t>{0}) << "the mail list of kind 0";
    // Index 2 is left out, because the mail request has the one byte checked above; the other five
    // are bare ids.
    for (size_t i : {0u, 1u, 3u, 4u, 5u}) {
        EXPECT_EQ(m_net->sent[i].GetBodySize(), 0u) << m_net->sent[i].GetID();
    }
}

TEST_F(RoomEntry, OnlyTheMasterDrawsTheRandomSceneAndForcedScenesAskForNone) {
    // Nothing hands the manager to the room: that it exists during the entry is enough for the
    // room to find it. The same goes for the managers other tests declare locally, so do not
    // remove one as unused.
    CSongListMgr songs;
    ASSERT_TRUE(songs.LoadConfigBody(EntrySongConfig::Body()));
    ASSERT_EQ(songs.GetRandomScenes(), std::vector<int32_t>{9});
    // The first two rows differ in the seat alone. Hunt and new-lean rooms put their own stage, 38
    // or 37, in place of the 4 and send no request, even for the master. A countdown room still
    // asks here, since the configuration offers one candidate; the next test gives it seven.
    const struct {
        const char* name;
        uint8_t     ownSeat;
        uint8_t     kind;
        uint8_t     teamMode;
        bool        request;
        int32_t     scene;
    } cases[] = {
        {"a watcher of the master's room", 1, ROOM_KIND_NORMAL, 0, false, 4},
        {"the master", 0, ROOM_KIND_NORMAL, 0, true, 4},
        {"the master of a hunt room", 0, ROOM_KIND_MONSTER_HUNT, 0, false, 38},
        {"the master of a new-lean room", 0, ROOM_KIND_NEW_LEAN, 0, false, 37},
        {"the master of a countdown room", 0, ROOM_KIND_TEAM_NINE, 9, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_ownSeat     = c.ownSeat;
        m_room.m_roomKind    = c.kind;
        m_room.m_teamMode    = c.teamMode;
        // A start value that is neither the candidate 9 nor a forced stage. The master's rows
        // still expect 4 afterwards: asking for scene 9 does not change the room's own scene.
        m_room.m_scene       = 4;
        m_room.m_randomScene = 1;
        // Any value but ROOM_NONE would do; it is there so that the new-lean row can show the
        // entry clearing it.
        m_room.m_levelRange  = 3;
        m_net->sent.clear();
        m_draws.clear();
        Enter();
        const std::vector<uint16_t> ids = m_net->SentIds();
        ASSERT_FALSE(ids.empty());
        // The scene request has to be the very first message when it is sent, ahead of the plain
        // entry's six.
        EXPECT_EQ(ids[0] == MSG_ROOM_SCENE_REQUEST, c.request);
        if (c.request) {
            // Scene 9 as a little-endian 32-bit number, followed by a byte 1. The draw was made
            // from one candidate, and index 0 of it is the 9.
            EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{9, 0, 0, 0, 1}));
            EXPECT_EQ(m_draws, std::vector<int32_t>{1});
        }
        EXPECT_EQ(m_room.m_scene, c.scene);
        if (c.kind == ROOM_KIND_NEW_LEAN) {
            EXPECT_EQ(m_room.m_levelRange, ROOM_NONE) << "the random song class is cleared";
        }
        m_state.reset();
    }
}

// With the full list of seven candidates a countdown room draws but keeps the stage it has.
TEST_F(RoomEntry, ACountdownRoomWithSevenCandidatesAsksForNoScene) {
    CSongListMgr songs;
    ASSERT_TRUE(songs.LoadConfigBody(EntrySongConfig::Body()));
    // A reference to the manager's own list, so the assignment below replaces the loaded candidate
    // 9 for the room as well.
    std::vector<int32_t>& scenes = const_cast<std::vector<int32_t>&>(songs.GetRandomScenes());
    scenes                       = {1, 2, 3, 4, 5, 6, 7};
    m_room.m_ownSeat             = 0;
    m_room.m_roomKind            = ROOM_KIND_TEAM_NINE;
    m_room.m_teamMode            = 9;
    m_room.m_randomScene         = 1;
    Enter();
    // The draw did take place, over all seven, and still no scene request is among the messages
    // that follow.
    EXPECT_EQ(m_draws, std::vector<int32_t>{7});
    EXPECT_EQ(m_net->SentIds(), PLAIN_ENTRY);
    EXPECT_TRUE(m_state->IsCountdownShown());
    // m_now has not moved since the entry, so the deadline is exactly one full countdown after it.
    EXPECT_EQ(m_state->GetCountdownDeadline(), m_now + ROOM_COUNTDOWN_MS);
    // These are hidden outright, while the song, name and team buttons further down are checked as
    // disabled.
    for (const char* name : {"ready", "look", "play", "close0", "tools", "RoomPet"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    EXPECT_TRUE(Shown("close3"));
    for (const char* name : {"songselect", "changeroomname", "teamA", "teamFreedom"}) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
}

// The master of a key-music room with a random class draws its first song from the key-music
// songs (the only one here: number 7, level 5 in the middle difficulty) before anything else.
TEST_F(RoomEntry, AKeyMusicMasterNamesTheRingsAndAPartnerChannelLocksItsButtons) {
    CSongListMgr songs;
    SongRecord   song{};
    OfferOneKeyMusicSong(songs, song);
    // Seat 0 is needed for both extra requests: the random song and the names of the rings are
    // sent by the master.
    m_room.m_ownSeat = 0;
    m_room.m_ring1   = 0x10;
    m_room.m_ring2                                                 = 0;
    Enter();
    // The order of the two insertions matters. The rings go in at index 4 of the plain list, and
    // the song put in front then moves them to 5, where their body is read below. With the song
    // first, position 4 would fall before MSG_ROOM_CHAT_READY.
    std::vector<uint16_t> expected = PLAIN_ENTRY;
    expected.insert(expected.begin() + 4, MSG_ROOM_RINGS_REQUEST);
    expected.insert(expected.begin(), MSG_ROOM_SONG_REQUEST);
    ASSERT_EQ(m_net->SentIds(), expected);
    // One byte for the kind, 0; then 06 00 00 01, which is 0x01000006 in little-endian order, with
    // 6 for song number 7 and the mark in the top byte; then the difficulty 1; and last the class
    // 1 in four bytes.
    EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{0, 0x06, 0, 0, 0x01, 1, 1, 0, 0, 0}))
        << "the room's kind, song 7 marked, the room's difficulty and the class";
    // 74 8A 01 00 is 0x00018A74 in little-endian order, which is 100980. The ring value 0x10 is
    // thus sent as a full number, not as the room's raw byte.
    EXPECT_EQ(Body(m_net->sent[5]), (std::vector<uint8_t>{0x74, 0x8A, 0x01, 0, 0, 0, 0, 0}))
        << "100980, then 0 for no ring";
    // Ends the random song class, so that the entries below are free of the song request whatever
    // their seat.
    m_room.m_levelRange = ROOM_NONE;
    EXPECT_TRUE(Shown("win_nvm_ring"));
    m_state.reset();

    // Another player of the same room sends no rings; a partner channel adds its own request
    // before the entry's end.
    m_room.m_ownSeat     = 1;
    m_room.m_channelKind = CHANNEL_KIND_PARTNER;
    m_net->sent.clear();
    Enter();
    expected = PLAIN_ENTRY;
    // The same place the rings had for the master: after the chat is ready and before the entry is
    // reported finished.
    expected.insert(expected.begin() + 4, MSG_ROOM_PARTNER_CHANNEL_READY);
    EXPECT_EQ(m_net->SentIds(), expected);
    for (const char* name : {"ready", "start", "look", "play", "cancel_ready"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    for (const char* name :
         {"songselect", "changeroomname", "teamA", "teamB", "teamC", "teamFreedom"}) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
    EXPECT_TRUE(Shown("win_nvm_ring"));
    // The style is the one thing changed for the last entry; seat and channel stay as they were,
    // so the missing panel is due to the style.
    m_room.m_playStyle = 0;
    m_state.reset();
    Enter();
    EXPECT_FALSE(Shown("win_nvm_ring")) << "only a key-music room shows the rings";
}

TEST_F(RoomEntry, TheGreetingFollowsFameToItsListColourAndBell) {
    // 311 and 312 are the two sides of the lowest limit: below it there is no line at all. 31706
    // and 31707 are the two sides of a grade, where the wording and colour change and the line
    // starts to go to the all-players list. Bold is already on at 31706, so it does not depend on
    // that list.
    const struct {
        int32_t     fame;
        const char* line;
        uint32_t    colour;
        bool        bold, allChat;
    } cases[] = {
        {311, nullptr, 0, false, false},
        {312, "玩家me(知名度312)闪亮登场", 0xffffa500, false, false},
        {31706, "无人不知的me(知名度31706)缤纷登场", 0xffffffff, true, false},
        {31707, "声名赫赫的me(知名度31707)华丽登场", 0xff5dff4c, true, true},
        {460944, "紫气环绕，大红大紫的me(知名度460944)高调登场", 0xffffffff, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fame);
        const auto line = RoomOwnEntranceLineOf(c.fame, "me");
        // Stops the row when one side has a line and the other none. The comparisons below then
        // run only with a line present and a text to hold against it.
        ASSERT_EQ(line.has_value(), c.line != nullptr);
        if (line) {
            EXPECT_EQ(GbkToUtf8(line->text), c.line);
            EXPECT_EQ(line->colour, c.colour);
            EXPECT_EQ(line->bold, c.bold);
            EXPECT_EQ(line->allChat, c.allChat);
        }
    }
    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&](int index) { heard.push_back(index); });
    // Counts sound 251 alone, because an entry plays other sounds too. The list is not emptied
    // between the two entries: 0 after the first means that the 1 at the end belongs to the
    // second.
    const auto bells = [&] { return std::count(heard.begin(), heard.end(), 251); };
    // The fame that the entry greets is read from level80Points. 31707 is the grade with a line
    // for everybody, and it stays the same for both entries, so the announcement flag alone makes
    // the difference.
    m_players.GetLocalPlayer()->level80Points = 31707;
    m_players.m_announceAllowed               = 0;
    Enter();
    EXPECT_TRUE(ChatLines().empty()) << "no line with the announcements off";
    EXPECT_EQ(bells(), 0) << "and no bell";
    m_state.reset();
    m_players.m_announceAllowed = 1;
    Enter();
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"声名赫赫的me(知名度31707)华丽登场"});
    EXPECT_EQ(bells(), 1);
}

TEST_F(RoomEntry, TheFirstFrameBringsThePanelsInWithTheBell) {
    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&](int index) { heard.push_back(index); });
    Enter();
    auto* const panel = dynamic_cast<Ctl2D::CCtlEffect*>(m_ui.FindEffect("tranwin11"));
    ASSERT_NE(panel, nullptr);
    // Stopped by hand so that IsRunning below can be true only because the frame started the
    // effect again.
    panel->Stop();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 231), 0);
    m_state->MainStep();
    EXPECT_TRUE(panel->IsRunning());
    // The second frame is there for the count: a bell tied to every frame would be heard twice by
    // now.
    m_state->MainStep();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 231), 1) << "on the first frame only";
}

TEST_F(RoomEntry, TheAlchemyNoticeShowsAKnownMaterialOnlyAndTheBabysGiftOnce) {
    // Material 24 still has a name and 25 has none, so the upper limit lies between them.
    // ROOM_NONE stands for no material, and the number beyond the table is treated the same way:
    // no notice instead of an empty one.
    const struct {
        uint8_t     material;
        bool        shown;
        const char* text;
    } cases[] = {{ROOM_NONE, false, nullptr},
                 {3, true, "恭喜您获得牛奶 请去炼金手册查看吧"},
                 {24, true, "恭喜您获得精灵之翼 请去炼金手册查看吧"},
                 {25, false, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.material));
        m_room.m_alchemyMaterial = c.material;
        Enter();
        EXPECT_EQ(Shown("NoticeDlg"), c.shown);
        if (c.text != nullptr) {
            EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("State-Label")->GetText()),
                      c.text);
        }
        m_state.reset();
    }
    // The loop left material 25 behind, which shows no notice, so nothing but the baby's message
    // is due in this entry.
    m_room.m_babyGiftNotice = 1;
    Enter();
    EXPECT_EQ(BoxText(), "您的宝宝送您小礼物了，快去邮件查看吧~");
    // The entry spends the flag, so the next room the player enters does not repeat the message.
    EXPECT_EQ(m_room.m_babyGiftNotice, 0);
    EXPECT_TRUE(m_state->WasBabyNoticeShown());
}

TEST_F(RoomEntry, PanelsFollowTheModeTheReleaseChoiceAndTheKeyMusicHitEffect) {
    // Two different ways to withhold the team buttons: show time leaves them visible but disabled,
    // a hunt hides them and leaves them enabled. Release and hit effect each have a row in which
    // they alone depart from the plain room.
    const struct {
        const char* name;
        uint8_t     teamMode4, kind, style, manual;
        bool        teamsShown, teamsEnabled, notAuto, keyMusicEffect;
    } cases[] = {
        {"plain", 0, ROOM_KIND_NORMAL, 0, 0, true, true, false, false},
        {"show time", 1, ROOM_KIND_NORMAL, 0, 0, true, false, false, false},
        {"hunt", 0, ROOM_KIND_MONSTER_HUNT, 0, 0, false, true, false, false},
        {"manual release", 0, ROOM_KIND_NORMAL, 0, 1, true, true, true, false},
        {"key music", 0, ROOM_KIND_NORMAL, 6, 0, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_teamMode4                         = c.teamMode4;
        m_room.m_roomKind                          = c.kind;
        m_room.m_playStyle                         = c.style;
        // Skin 5 picks the picture hiteft5. The key-music row keeps the same skin and shows
        // NUVO_hiteft0 in its place, so the style goes before the skin.
        m_room.m_noteSkin                          = 5;
        m_players.GetLocalPlayer()->manualItemFlag = c.manual;
        Enter();
        for (const char* team : {"teamA", "teamB", "teamC", "teamFreedom"}) {
            EXPECT_EQ(Shown(team), c.teamsShown) << team;
            EXPECT_EQ(Enabled(team), c.teamsEnabled) << team;
        }
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("notAuto")->IsChecked(), c.notAuto);
        // The two buttons are a pair: whichever way manualItemFlag points, exactly one of them is
        // checked.
        EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("isAuto")->IsChecked(), !c.notAuto);
        EXPECT_EQ(Shown("NUVO_hiteft0"), c.keyMusicEffect);
        EXPECT_EQ(Shown("hiteft5"), !c.keyMusicEffect);
        m_state.reset();
    }
}

// The angel-flower panel starts on "none" with the four pictures' lines; the flower event
// (service 3) shows it only in the plain modes, a channel of kind 8 never, and whatever it
// decides the room asks for the flower values once.
TEST_F(RoomEntry, TheAngelFlowerPanelFollowsTheEventAndTheModeAndAsksOnce) {
    // The index is the kind in the picture's name, so lines[2] belongs to AFitemPic_2.
    const char* const lines[] = {
        "关闭：游戏过程中将不会掉落特殊notes。",
        ("天使花束：选择后游戏中会掉落天使花束notes，击中后可以在结算时赠送给同局的异性。（赠送成功"
         "将扣取费用）。"),
        "普通寻宝袋：双击打开有机会得到1把钥匙和1个宝箱",
        "高级寻宝袋：双击打开有机会得到10把钥匙和5个宝箱",
    };
    // Without the event the mode flag has no say: the third row has it set, and the panel still
    // stays as the layout built it. The last row has the event and a plain mode, and the channel's
    // kind alone hides the panel.
    const struct {
        const char* name;
        uint16_t    channelKind;
        int32_t     service;
        uint8_t     modeFlag;
        bool        shown;
    } cases[] = {
        {"the event in a plain room", 0, 3, 0, true},
        {"the event with the mode flag", 0, 3, 1, false},
        {"no event: left as built", 0, 2, 1, true},
        {"a channel of kind 8", 8, 3, 0, false},
    };
    Install("Tips/sample.xml");  // the pictures' tip windows
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_channelKind        = c.channelKind;
        m_config.m_flowerEventValue = c.service;
        m_room.m_modeFlag7522       = c.modeFlag;
        m_room.m_teamMode           = 0;
        m_net->sent.clear();
        Enter();
        EXPECT_EQ(Shown("AngleFlowerPanel"), c.shown);
        const std::vector<uint16_t> ids = m_net->SentIds();
        // Counted instead of compared as a whole sequence, because what matters is that the
        // request goes out once for a hidden panel as well as for a shown one.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_ROOM_ANGEL_FLOWER_REQUEST), 1);
        for (int32_t kind = 0; kind < 4; ++kind) {
            const std::string name = "AFitemPic_" + std::to_string(kind);
            // The other three are hidden but not absent: their tips are checked in the same pass
            // and have to carry their lines already.
            EXPECT_EQ(Shown(name.c_str()), kind == 0) << name;
            const Ctl2D::CCtlEventSink* const picture = m_ui.FindControl(name);
            ASSERT_TRUE(picture != nullptr && picture->GetTipWindow() != nullptr) << name;
            EXPECT_EQ(GbkToUtf8(picture->GetTipWindow()->GetText()), lines[kind]) << name;
        }
        m_state.reset();
    }
}

TEST_F(RoomEntry, EverySeatGetsSevenHonourViewsInARowAndAnArrowAndThePictureFolderStays) {
    Enter();
    EXPECT_EQ(GetPicFolder(), "Room\\") << "the arrows' folder is not left behind";
    // The places fan out from the middle in steps of 36, left before right: -16, then -16 - 36 =
    // -52 and -16 + 36 = 20, then 72 to either side, then 108. The first few views are therefore
    // roughly centred however many are used.
    const float xs[7] = {-16.0f, -52.0f, 20.0f, -88.0f, 56.0f, -124.0f, 92.0f};
    // The edges of the two groups: 0 and 5 are the first and last play seats, 6 and 15 the first
    // and last watchers.
    for (int32_t seat : {0, 5, 6, 15}) {
        SCOPED_TRACE(seat);
        for (int32_t k = 0; k < 7; ++k) {
            const Ctl2D::CCtlAvtShow* const view = m_state->GetHonourAvatar(seat, k);
            ASSERT_NE(view, nullptr);
            EXPECT_FLOAT_EQ(view->m_x, xs[k]);
            EXPECT_FLOAT_EQ(view->m_y, -95.0f);
            EXPECT_FALSE(view->IsShownFlag());
        }
        ASSERT_NE(m_state->GetSeatArrow(seat), nullptr);
        EXPECT_FALSE(m_state->GetSeatArrow(seat)->IsShownFlag());
    }
    // One past the last seat and one past the last view: both give null, so a caller may ask with
    // an index out of range but has to check the answer.
    EXPECT_EQ(m_state->GetHonourAvatar(16, 0), nullptr);
    EXPECT_EQ(m_state->GetHonourAvatar(0, 7), nullptr);
    // This is not the seats' seven views. It counts the honour panel's own views bound from the
    // layout; with one of them cut out, a later test gets 9.
    EXPECT_EQ(m_state->GetHonourViewCount(), 10u);
    EXPECT_FALSE(Shown("Win_HonourPanel"));
}

// Every seat, watchers' too, gets the same hidden set of empty overlays in the table's order;
// only the six play seats' portraits get a badge.
TEST_F(RoomEntry, WatchersGetTheOverlaysButNoPortraitBadge) {
    Enter();
    // The terms follow the order of the table and add up to 21. The first two are single overlays,
    // so the six icons take the indices 2 to 7, which is why those two are measured below. A
    // change to the table has to be made here and in those indices.
    const size_t perSeat = 1 + 1 + 6 + 1 + 1 + 1 + 1 + 1 + 1 + 4 + 1 + 1 + 1;
    for (int32_t seat : {0, 5, 6, 15}) {
        SCOPED_TRACE(seat);
        const Ctl2D::CCtlStatic* const anchor = m_state->GetSeatOverlayAnchor(seat);
        ASSERT_NE(anchor, nullptr);
        EXPECT_FALSE(anchor->IsShownFlag());
        const std::vector<Ctl2D::CCtlWindow*>& overlays = m_state->GetSeatOverlays(seat);
        ASSERT_EQ(overlays.size(), perSeat);
        for (const Ctl2D::CCtlWindow* const overlay : overlays) {
            // All of a seat's overlays hang on its one anchor, which is itself hidden after the
            // entry.
            EXPECT_EQ(overlay->GetParent(), anchor);
        }
        // The icon row steps 25 to the right from (-35, -70); the avatar picture comes last.
        EXPECT_FLOAT_EQ(overlays[2]->m_x, -35.0f);
        EXPECT_FLOAT_EQ(overlays[7]->m_x, 90.0f);
        EXPECT_FLOAT_EQ(overlays[7]->m_y, -70.0f);
        EXPECT_NE(dynamic_cast<const Ctl2D::CCtlAvtShow*>(overlays.back()), nullptr);
        EXPECT_EQ(m_state->GetPortraitBadge(seat) != nullptr, seat < 6);
    }
    // The layout's names count from 1 and the seats from 0, so seat 0 has its badge in
    // AvatarView1.
    EXPECT_EQ(m_state->GetPortraitBadge(0)->GetParent(), m_ui.FindControl("AvatarView1"));
    EXPECT_FALSE(m_state->GetPortraitBadge(0)->IsShownFlag());
    // A seat out of range gives an empty list here, not null as the single lookups do.
    EXPECT_TRUE(m_state->GetSeatOverlays(16).empty());
}

// A layout that lacks a seat button, the honour scroll bar and one honour view still enters: the
// other seat buttons are bound and the missing ones skipped.
TEST_F(RoomEntry, ALayoutWithoutSomeControlsStillEntersAndBindsTheOthers) {
    // Starts from the real layout and cuts three elements out of its text, so the rest of the
    // screen stays as the program has it.
    std::string layout = ReadWholeFile(TestSourcePath("content/pack/Datas/UI/Room/MrvRoom.xml"));
    for (const char* name : {"AvatarCtl3", "Scr_HonourFullList", "Avt_HonourFull_4"}) {
        // The closing quote belongs to the search: without it AvatarCtl3 would also match a longer
        // name that begins the same way.
        const size_t at = layout.find(std::string("name=\"") + name + "\"");
        ASSERT_NE(at, std::string::npos) << name;
        // From the name attribute back to the '<' that opens its element, then forward to the '>'
        // that ends the opening tag.
        const size_t open = layout.rfind('<', at);
        const size_t tag  = layout.find('>', at);
        // An element with children (the scroll bar's arrows) ends with its closing tag.
        const size_t close = layout[tag - 1] == '/'
                                 ? tag + 1
                                 : layout.find('>', layout.find("</", tag)) + 1;
        layout.erase(open, close - open);
    }
    // The source text is UTF-8, while the room's layout is read as GBK, so it is converted back
    // before it is written.
    const std::optional<std::string> gbk = Utf8ToGbk(layout);
    ASSERT_TRUE(gbk.has_value());
    // Goes into the test's own directory and has to be there before Enter, which loads the layout.
    WriteWholeFile(m_dir.Path() / "Datas/UI/Room/MrvRoom.xml", *gbk);
    Enter();
    EXPECT_TRUE(m_state->HasEntered());
    EXPECT_EQ(m_ui.FindControl("AvatarCtl3"), nullptr);
    EXPECT_EQ(m_ui.FindControl("Scr_HonourFullList"), nullptr);
    // The numbers in the names, counted from 1; 3 is missing because its button was cut out. The
    // buttons after the gap are checked too, so the binding must not stop at the first one it
    // fails to find.
    for (int seat : {1, 2, 4, 5, 6}) {
        SCOPED_TRACE(seat);
        auto* const button = m_ui.FindControlAs<Ctl2D::CCtlButton>("AvatarCtl" + std::to_string(seat));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->m_onLButtonDown.IsEmpty());
        EXPECT_FALSE(button->m_onRightDown.IsEmpty());
    }
    EXPECT_EQ(m_state->GetHonourViewCount(), 9u);
}

TEST_F(RoomEntry, TheLoudspeakerSwallowsItsClicksAndTheSeatShowsLookOrPlay) {
    // Seats 5 and 6 need a player, since an entry on a seat without a record leaves for the hall
    // and loads no screen.
    Sit(5);
    Sit(6);
    // 5 is the last play seat and 6 the first watcher's. Whoever plays is offered "look", whoever
    // watches is offered "play".
    const struct {
        uint8_t ownSeat;
        bool    look;
    } cases[] = {{1, true}, {5, true}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ownSeat));
        m_room.m_ownSeat = c.ownSeat;
        Enter();
        EXPECT_EQ(Shown("look"), c.look);
        EXPECT_EQ(Shown("play"), !c.look);
        // Drops the entry's own requests, so that the comparison below sees what the click sends.
        m_net->sent.clear();
        Ctl2D::CCtlEventSink* const speaker = m_ui.FindControl("LoudSpeaker");
        ASSERT_NE(speaker, nullptr);
        EXPECT_FALSE(speaker->m_onCommand.IsEmpty()) << "the click is taken";
        Click("LoudSpeaker");
        // The room's own handler only takes the click; the chat's asks for the dialog's data.
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_BANNER_OPENED});
        EXPECT_TRUE(Enabled("LoudSpeaker"));
        m_state.reset();
    }
    // The two fields together make the countdown room, as in the tests above; the seat is still
    // the watcher's from the last row.
    m_room.m_roomKind = ROOM_KIND_TEAM_NINE;
    m_room.m_teamMode = 9;
    Enter();
    EXPECT_FALSE(Enabled("LoudSpeaker")) << "the countdown room's loudspeaker rests";
}

TEST_F(RoomEntry, FirstLooksHideTheModeBadgesAndBossAndGreetTheHunter) {
    // Exists through both entries, so its count of hunting rooms can show 0 after the plain room
    // and 1 after the hunting one.
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    Enter();
    for (const char* name : {"colorletter1", "Cairen", "SwMas", "Cheerband0", "Cheerband11",
                             "TheBoss", "FriendChatList", "FamilyChatList", "RecordChatList",
                             "Friend0", "FriendValue5", "lightha0", "lightlb5", "DAContent15",
                             "NotesButtonFlash", "CohabitInfos", "babytest", "help"}) {
        EXPECT_FALSE(Shown(name)) << name;
    }
    // Hidden and disabled are checked apart, because the record list further down is hidden and
    // yet enabled.
    for (const char* name : {"FriendChatList", "FamilyChatList", "NotesButtonFlash", "babytest"}) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
    EXPECT_TRUE(Enabled("RecordChatList")) << "hidden only: the record button shows it to be used";
    for (const char* name : {"AllChatList", "FriendChatList", "FamilyChatList", "RecordChatList"}) {
        const auto* const list = m_ui.FindControlAs<Ctl2D::CCtlListCtrl>(name);
        ASSERT_NE(list, nullptr) << name;
        EXPECT_EQ(list->GetTextColour(), 0xff373737u) << name;
    }
    const auto* const music = m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetLayoutMode(), 5);
    EXPECT_EQ(music->GetTextColour(), 0xff335400u);
    const struct {
        const char* name;
        const char* text;
    } labels[] = {{"mode2", "PK模式"},
                  {"mode5", "SHOW TIME 模式"},
                  {"mode14", "自由模式"},
                  {"mode7_hard", "魅舞模式（高级）"},
                  {"RoomKXMode5", "Crazy11模式4K"},
                  {"RoomNUVOMode0", "弦跃模式"}};
    for (const auto& l : labels) {
        EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>(l.name)->GetText()), l.text)
            << l.name;
    }
    EXPECT_TRUE(ChatLines().empty());
    EXPECT_EQ(hunt.GetHuntRoomEntries(), 0) << "not a hunting room";
    m_state.reset();
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    Enter();
    const std::vector<std::string> lines = ChatLines();
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match at the very start only, so this asks whether the line begins
    // with the greeting; what follows it is left open.
    EXPECT_EQ(lines.front().rfind("欢迎您进入狩猎模式等待房间", 0), 0u) << lines.front();
    EXPECT_EQ(hunt.GetHuntRoomEntries(), 1) << "the hunting manager is told once";
}

// The chat row is the chat manager's: a typed line goes to the room, a line said in the room
// lands in the all-players list, the tabs show one list each, and once the room has left its
// controls send nothing.
TEST_F(RoomEntry, TheChatRowIsBoundToTheChatManagerWhileTheRoomLives) {
    // The program's own hooks: the own seat and the seated players come from the room.
    ChatHooks hooks = MakeChatHooks();
    // Three hooks are replaced: the state's number and the two clocks, which now follow m_now. The
    // others stay the program's own, and the hug below relies on them to find the player's seat.
    hooks.stateId   = [] { return 6; };
    hooks.localNow  = [this] { return m_now; };
    hooks.normalNow = [this] { return m_now; };
    m_chat.SetHooks(std::move(hooks));
    Sit(1);
    m_players.GetLocalPlayer()->useSlotsB[1].code = 4001;  // the hug's item
    Enter();
    Type("ChatEdit", Gbk("大家好"));
    m_net->sent.clear();
    PressEnter("ChatEdit");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_CHAT_ROOM})
        << "the line goes to the room";
    Type("ChatEdit", Gbk("抱"));
    m_net->sent.clear();
    PressEnter("ChatEdit");
    // The order counts: the interaction goes out before the line. The word is not swallowed by the
    // action it sets off.
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_INTERACTION, MSG_CHAT_ROOM}))
        << "the own seat's figure hugs, and the word is said too";

    m_chat.OnMsg(MsgWriter(MSG_CHAT_ROOM_LINE).str(Gbk("p0")).str(Gbk("你好")).Get());
    // The two lines typed above are not in the list. Sending a line does not show it; a line
    // appears when the server's message brings it.
    EXPECT_EQ(ChatLines(), std::vector<std::string>{"p0:你好"});

    // The friends' list starts hidden and disabled, so the tab has to do both, show it and enable
    // it, while the all-players list gives way.
    Click("friendchatmode");
    EXPECT_TRUE(Shown("FriendChatList"));
    EXPECT_TRUE(Enabled("FriendChatList"));
    EXPECT_FALSE(Shown("AllChatList"));
    Click("chatmode");
    EXPECT_TRUE(Shown("AllChatList"));
    EXPECT_FALSE(Shown("FriendChatList"));

    // Leaving lets go of the chat: a line typed after it goes nowhere.
    m_state->Exit();
    // Exit may or may not leave the controls in place. If the edit is still there, typing into it
    // has to send nothing; if it is gone, there is nothing left to try.
    if (m_ui.FindControl("ChatEdit") != nullptr) {
        Type("ChatEdit", Gbk("还在吗"));
        m_net->sent.clear();
        PressEnter("ChatEdit");
        EXPECT_TRUE(m_net->sent.empty()) << "the room let go of its chat";
    }
}

TEST_F(RoomEntry, ABeatBattleMasterAsksForARandomSongOfItsTempoBand) {
    CSongListMgr songs;
    KxRow        row;
    // 21 is the number that turns up again in the request below. The row is the single entry of
    // list 3, the one m_bpmRange selects, so the draw can give nothing else; the list keeps its
    // address, not a copy.
    row.Set<int32_t>(4, 21);
    const_cast<KxLists&>(songs.GetKx()).byBpm[3] = {&row};
    m_room.m_rawRoomKind                         = 1;
    m_room.m_bpmRange                            = 3;
    // The same room seen from the master's seat and from another: the song request may come from
    // the first alone, or the room would get several.
    for (const uint8_t own : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(own));
        m_room.m_ownSeat = own;
        m_net->sent.clear();
        Enter();
        const bool master = own == 0;
        ASSERT_FALSE(m_net->sent.empty());
        EXPECT_EQ(m_net->sent[0].GetID() == MSG_ROOM_SONG_REQUEST, master);
        if (master) {
            // The 1 of m_rawRoomKind, then 21 as a little-endian 32-bit number, a zero byte, and
            // the tempo range 3.
            EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{1, 21, 0, 0, 0, 0, 3}));
        }
        m_state.reset();
    }
}

// After a song the server's snapshot lets the master of a random-song room draw the next one.
TEST_F(RoomEntry, EverySnapshotLetsTheMasterOfARandomSongRoomAskForANewSong) {
    CSongListMgr songs;
    SongRecord   song{};
    OfferOneKeyMusicSong(songs, song);
    for (const uint8_t own : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(own));
        m_room.m_ownSeat = own;
        Enter();
        // The master's entry has already asked for a song. That request is dropped here, so the
        // count below is the snapshot's alone.
        m_net->sent.clear();
        // The message has no body: its arrival is what sets off the draw.
        CMsg snapshot(MSG_ROOM_SNAPSHOT);
        m_state->OnMessage(snapshot);
        const std::vector<uint16_t> ids = m_net->SentIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_ROOM_SONG_REQUEST), own == 0 ? 1 : 0);
        m_state.reset();
    }
}

TEST_F(RoomEntry, EnteringGreetsWithItsSoundAndStartsTheRoomsMusicOver) {
    CSoundMgr        sound;
    std::vector<int> heard;
    sound.SetEffectListener([&](int index) { heard.push_back(index); });
    // Stopped beforehand, so that the last check shows the entry lifting the stop and not a
    // manager that was never stopped.
    sound.StopBGM();
    Enter();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 3), 1) << "SE_0004 once";
    EXPECT_FALSE(sound.IsMusicStopped()) << "the frame's music may play again";
}

TEST_F(RoomEntry, TheCheerBandShowsThePairOfItsCodeByWhetherThePlayerCanStillAct) {
    // The watcher's row sits here; an empty seat would end the entry before the screen is loaded.
    Sit(6);
    // A pair has its even picture for a player who can still act and its odd one for a player who
    // cannot: 100930 gives Cheerband4, or Cheerband5 once ready. The ready byte does not count for
    // the master in seat 0, and a watcher gets the second picture even with the byte at 0. The
    // last row shows that the amount follows the item, not the picture: 5 is written though no
    // band is shown.
    const struct {
        const char* name;
        int32_t     code, count;
        uint8_t     ownSeat;
        uint8_t     ready;
        const char* shown;  // the one picture shown, null none
        const char* amount;
    } cases[] = {
        {"no band", ITEM_CODE_EMPTY, 0, 1, 0, nullptr, ""},
        {"its own pair, first", 100930, 4, 1, 0, "Cheerband4", "4"},
        {"ready: the second", 100930, 4, 1, 1, "Cheerband5", "4"},
        {"the master stays first", 100930, 4, 0, 1, "Cheerband4", "4"},
        {"a watcher: the second", 101198, 2, 6, 0, "Cheerband11", "2"},
        {"a special band", 101151, 1, 1, 0, "Cheerband8", "1"},
        {"the colour letters", 100956, 3, 1, 0, "colorletter1", "3"},
        {"the colour letters, ready", 100956, 3, 1, 1, "colorletter2", "3"},
        {"a room item without a band", 100934, 5, 1, 0, nullptr, "5"},
    };
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_ownSeat    = c.ownSeat;
        local.roomItemCode  = c.code;
        local.roomItemCount = c.count;
        local.readyByte     = c.ready;
        Enter();
        m_state->RefreshCheerband();
        // All fourteen pictures are looked at, the two letters and the twelve bands, so one left
        // over beside the right one is noticed.
        std::vector<std::string> names = {"colorletter1", "colorletter2"};
        for (int32_t k = 0; k < 12; ++k) {
            names.push_back("Cheerband" + std::to_string(k));
        }
        for (const std::string& name : names) {
            // The null check has to come first: comparing a string with a null pointer is
            // undefined.
            EXPECT_EQ(Shown(name.c_str()), c.shown != nullptr && name == c.shown) << name;
        }
        EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("CheerbandAmount")->GetText()),
                  c.amount);
        m_state.reset();
    }
}

TEST_F(RoomEntry, AHuntingRoomShowsItsCardsAndBallWhileOtherRoomsShowThePlainPanel) {
    CMonsterHuntMgr hunt(CMonsterHuntMgr::Role::Global);
    // The chosen ball's name comes from the catalogue, where no list offers it.
    CItemInfoMgr catalogue;
    // Keeps the catalogue's cache inside the test's own directory.
    catalogue.SetCacheDir(m_dir.Path());
    catalogue.OnMsg(CataloguePage({{.recordId = 1,
                                    .code     = 101034,
                                    .name     = Gbk("超级狩猎球"),
                                    .currency = 1,
                                    .forSale  = 0}},
                                  0)
                        .Get());
    catalogue.OnMsg(SetPage(0, {}, 0).Get());
    Install("Tips/sample.xml");  // the ball name's tip window
    // The worn item is in place 1, so card 1 is the open one; places 0 and 2 show their closed
    // pictures.
    hunt.wornHuntItems[1] = 101029;
    // Deliberately not the same number as the ball count below: the label has to read x3, from
    // SetBallCount, and not x1 from here.
    hunt.huntItems[0]     = 1;
    hunt.SetBallCount(3);  // the balls left for play, as the equip reply leaves them
    hunt.ChooseCatchBall(0);
    m_room.m_roomKind = ROOM_KIND_MONSTER_HUNT;
    Enter();
    EXPECT_TRUE(Shown("HunterPanel"));
    EXPECT_FALSE(Shown("NormalPanel"));
    const bool open[3] = {false, true, false};
    for (int32_t card = 0; card < 3; ++card) {
        SCOPED_TRACE(card);
        // Each card has an open and a closed picture, and exactly one of the two may show.
        EXPECT_EQ(Shown(("lbl_huntcard_open" + std::to_string(card)).c_str()), open[card]);
        EXPECT_EQ(Shown(("lbl_huntcard_close" + std::to_string(card)).c_str()), !open[card]);
    }
    EXPECT_TRUE(Shown("lbl_catchball"));
    const Ctl2D::CCtlTip* const name = m_ui.FindControl("lbl_catchballname")->GetTipWindow();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(GbkToUtf8(name->GetText()), "超级狩猎球");
    // The arrows that choose the ball stand beside it for the player to press.
    EXPECT_TRUE(Shown("btn_catchball_prev"));
    EXPECT_TRUE(Shown("btn_catchball_next"));
    EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("lbl_catchballcount")->GetText()),
              "x3");
    EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("LbDegreeMode")->GetText()),
              "怪物狩猎");
    for (const char* team : {"teamA", "teamFreedom"}) {
        EXPECT_FALSE(Shown(team)) << team;
    }
    m_state.reset();

    // A plain room that kept a hunt's scene goes back to a random stage.
    m_room.m_roomKind    = ROOM_KIND_NORMAL;
    // 38 is the stage a hunt forces on its room. The random flag is put to 0 as well, so that both
    // values checked after the entry, 30 and 1, are the entry's own work.
    m_room.m_scene       = 38;
    m_room.m_randomScene = 0;
    Enter();
    EXPECT_FALSE(Shown("HunterPanel"));
    EXPECT_TRUE(Shown("NormalPanel"));
    EXPECT_EQ(m_room.m_scene, 30);
    EXPECT_EQ(m_room.m_randomScene, 1);
}

// The pointer over the stage is told the scene's name as the scene marker shows it.
TEST_F(RoomEntry, ThePointerOverTheStageIsToldTheScenesName) {
    // The first two rows have the same scene 4 and differ in the random flag, which replaces the
    // name by the word for random. The last row has that flag too and shows nothing, so the hunt
    // goes before it.
    const struct {
        const char* name;
        int32_t     scene;
        uint8_t     random, kind;
        const char* tip;  // nullptr: no tip shows
    } cases[] = {
        {"a named scene", 4, 0, ROOM_KIND_NORMAL, "海滩"},
        {"a random scene", 4, 1, ROOM_KIND_NORMAL, "随机"},
        {"a special stage", 256, 0, ROOM_KIND_NORMAL, nullptr},
        {"the hunt's stage", 4, 1, ROOM_KIND_MONSTER_HUNT, nullptr},
    };
    Install("Tips/sample.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_scene       = c.scene;
        m_room.m_randomScene = c.random;
        m_room.m_roomKind    = c.kind;
        Enter();
        Ctl2D::CCtlEventSink* const upper = m_ui.FindControl("win1");
        ASSERT_NE(upper, nullptr);
        ASSERT_NE(upper->GetTipWindow(), nullptr);
        // Calls the handler directly with a point over the stage, in place of real pointer input.
        upper->m_onMouseMove.Invoke(upper, 400, 20);
        EXPECT_EQ(upper->GetTipWindow()->IsShownFlag(), c.tip != nullptr);
        if (c.tip != nullptr) {
            EXPECT_EQ(GbkToUtf8(upper->GetTipWindow()->GetText()), c.tip);
        }
        m_state.reset();
    }
    m_room.m_scene       = 4;
    m_room.m_randomScene = 0;
    m_room.m_roomKind    = ROOM_KIND_NORMAL;
    Enter();
    Ctl2D::CCtlEventSink* const upper = m_ui.FindControl("win1");
    upper->m_onMouseMove.Invoke(upper, 400, 20);
    // Changed without a new entry. The second move has to give the new name, so the tip's text is
    // made on each move and not kept from the first.
    m_room.m_scene = 9;  // the master chose another
    upper->m_onMouseMove.Invoke(upper, 400, 20);
    EXPECT_EQ(GbkToUtf8(upper->GetTipWindow()->GetText()), "黑白舞会");
}

// The check takes the challenge from the record once; OK at once answers row 1, silence answers
// 255 after 100 seconds, and a failure notice answers nothing.
TEST_F(RoomEntry, APendingIdleCheckOpensItsDialogInThePopUpSlotAndItAnswersByItsRules) {
    // Would bring up the alchemy notice by itself; it is set so that its absence below shows the
    // check taking precedence.
    m_room.m_alchemyMaterial = 3;
    m_room.m_idleCheckTime   = 5;
    m_room.m_idleTargets     = {1, 2, 3, 4};
    // A dialog left in the slot goes before the new one is made.
    auto                              held     = std::make_unique<CFangGuaJiDlg>();
    // Watches the dialog's life from outside. After the move below the test no longer owns it, and
    // an expired pointer tells that it was destroyed without touching it.
    const std::weak_ptr<CDialogBase*> heldLife = held->GetLife();
    m_states.SetPopup(CFangGuaJiDlg::POPUP_SLOT, std::move(held));
    Enter();
    EXPECT_TRUE(m_state->HasOpenedAntiIdleCheck());
    EXPECT_TRUE(heldLife.expired());
    EXPECT_FALSE(Shown("NoticeDlg")) << "the alchemy notice does not show under the check";
    auto* const check = dynamic_cast<CFangGuaJiDlg*>(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT));
    ASSERT_NE(check, nullptr);
    // Set before the first Run, which builds the dialog and starts its time, so that the whole
    // check follows m_now.
    check->SetClock([this] { return m_now; });
    m_net->sent.clear();
    check->Run();  // builds it
    EXPECT_TRUE(check->IsTestRunning());
    // Building the dialog takes the challenge out of the room: the time goes to 0 and the targets
    // to 255, so another dialog cannot pick it up again.
    EXPECT_EQ(m_room.m_idleCheckTime, 0u) << "one challenge, one dialog";
    EXPECT_EQ(m_room.m_idleTargets[0], 255);
    // Row 1 is marked from the start, which is why OK without any choice sends a 1.
    EXPECT_EQ(check->GetMarkedRow(), 1);
    check->OnOk();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_IDLE_ANSWER});
    EXPECT_EQ(Body(m_net->sent[0]), std::vector<uint8_t>{1});
    EXPECT_TRUE(check->IsClosed());

    // The limit is met to the millisecond: 99999 still waits, with 0 seconds left, and 100000
    // answers. The count begins at 99, not 100, and falls to -1 once the time is up.
    const struct {
        uint32_t after;
        bool     answered;
        int32_t  left;
    } times[] = {{0, false, 99}, {99999, false, 0}, {100000, true, -1}};
    for (const auto& t : times) {
        SCOPED_TRACE(t.after);
        // A new dialog for each row. Its time starts at its own first Run, so the growing m_now
        // does not carry over from the row before.
        CFangGuaJiDlg quiet;
        quiet.SetClock([this] { return m_now; });
        quiet.Run();
        // Choosing a row is not an answer. When the time runs out the dialog sends 255 and not the
        // 3 chosen here.
        quiet.SelectRow(3);
        m_net->sent.clear();
        m_now += t.after;
        EXPECT_EQ(quiet.GetSecondsLeft(), t.left);
        // The time is looked at when the dialog runs, so this second call is the one that sends
        // the answer and closes it.
        quiet.Run();
        EXPECT_EQ(quiet.IsClosed(), t.answered);
        if (t.answered) {
            ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_IDLE_ANSWER});
            EXPECT_EQ(Body(m_net->sent[0]), std::vector<uint8_t>{255}) << "out of time";
        } else {
            EXPECT_TRUE(m_net->sent.empty());
        }
    }

    m_room.m_idleCheckFailed = 1;
    CFangGuaJiDlg notice;
    m_net->sent.clear();
    notice.Run();
    // Twice the limit of a running check, so a notice that kept the check's time would have
    // answered by now.
    m_now += 200000;
    notice.Run();
    EXPECT_FALSE(notice.IsTestRunning());
    EXPECT_TRUE(m_net->sent.empty()) << "a failure notice answers nothing";
    // Taken by the dialog like the challenge, so the failure is told once.
    EXPECT_EQ(m_room.m_idleCheckFailed, 0);
}

// The check holds the alchemy notice back; the reward box's OK lets it show.
TEST_F(RoomEntry, TheRewardsOkShowsTheAlchemyNoticeTheCheckHeldBack) {
    // The box comes with result 1 and the notice needs a material. In the last row a material is
    // waiting, but without a reward there is no OK to release it.
    const struct {
        const char* name;
        uint8_t     material, result;
        bool        box, shown;
    } cases[] = {
        {"a material held back", 3, 1, true, true},
        {"no material", ROOM_NONE, 1, true, false},
        {"no reward", 3, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_room.m_alchemyMaterial = c.material;
        // Set for each row, so that every entry has a check pending that holds the notice back.
        m_room.m_idleCheckTime   = 5;
        Enter();
        ASSERT_TRUE(m_state->HasOpenedAntiIdleCheck());
        m_state->OnMessage(MsgWriter(MSG_IDLE_RESULT).u8(c.result).Get());
        EXPECT_FALSE(Shown("NoticeDlg")) << "not before the box is answered";
        ASSERT_EQ(!BoxText().empty(), c.box);
        if (c.box) {
            EXPECT_EQ(BoxText(), "谢谢参与防外挂活动，您已获得100G币");
            // Stands for the player's OK: the box's answer handler is called directly, and the
            // notice has to be up when it returns.
            m_ui.GetMessageBox()->m_onAnswer.Invoke(NOTICE_OK);
        }
        EXPECT_EQ(Shown("NoticeDlg"), c.shown);
        m_state.reset();
        // Makes sure no text is left for the next row; the last one expects no box and would
        // otherwise find the old reward.
        m_ui.CloseMessageBox();
    }
}

}  // namespace
