// Chat, the server configuration, the channel list and the security password against the test
// server's scripts, through the client's router.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "2DControl/CtlChatBubble.h"
#include "ChatFakes.h"
#include "MsgWriter.h"
#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"
#include "system/ArcFile.h"
#include "system/KeyBindings.h"
#include "system/PackFile.h"
#include "testserver/TestServerProcess.h"

namespace {

// A client with the router against the test server running one of its scripts: the managers
// under test are the fixture's, what they send goes back on the same connection.
class ChatScript : public testing::Test {
protected:
    // Each test starts with a local player "Me", in a family and holding three small speakers, and
    // a second player "Pal". The expected rows and counts build on these values, so changing them
    // here changes what the tests must expect.
    ChatScript() : m_env("XDG_DATA_HOME", (m_home / "data").string()) {
        m_states.RegisterRouter();
        SetGameLinks(ConnectionLinks());
        CPlayerInfo me;
        SetText(me.nickname, "Me");
        me.hasFamily = 1;
        SetText(me.familyName, "Stars");
        me.useSlots[3]       = {1, 100000};
        me.smallSpeakerCount = 3;
        me.useSlotsB[1].code = 5001;
        m_players.AddPlayer(me, true, true);
        CPlayerInfo pal;
        SetText(pal.nickname, "Pal");
        m_players.AddPlayer(pal, false, false);
    }
    // The body runs before the members are destroyed, so the links and the router are gone before
    // the managers they lead to.
    ~ChatScript() override {
        SetGameLinks({});
        m_states.UnregisterRouter();
    }

    // Connects, pumps until the server has ended, and expects it to have passed.
    void Run(const char* script, TestServerOptions options = {}) {
        CTestServer                 server(ScriptFile(script), options);
        INetHandler* const          client       = m_instance.GetNetHandler();
        // Set only once the session is connected, so it stays null if that callback never ran and
        // there is then nothing to remove.
        const CDelegate<CMsg&>*     extra        = nullptr;
        const std::function<void()> afterConnect = [&] {
            extra = client->AddHandler([this](CMsg& msg) {
                if (m_extra) {
                    // The message is shared by reference with the other handlers. The callbacks
                    // still read its ID and body after this call, so Clear must leave the content
                    // in place.
                    msg.Clear();
                    m_extra(msg);
                }
            });
            if (m_afterConnect) {
                m_afterConnect();
            }
        };
        RunScriptSession(server, *client, afterConnect, m_eachPump);
        // The handler captures this fixture. Left in place, it would call m_extra twice for each
        // message in a second run on the same client.
        if (extra) {
            client->RemoveHandler(extra);
        }
    }

    // Declaration order matters: m_env takes its value from m_home, and both come before the
    // managers, which are therefore built with XDG_DATA_HOME already pointing into the temporary
    // directory.
    CTempDir                   m_home;
    CScopedEnv                 m_env;
    CInstanceMgr               m_instance;
    CStateMgr                  m_states;
    CPlayerInfoMgr             m_players;
    // Tests fill these callbacks before calling Run, and any of them may stay empty. They mostly
    // capture the test's locals by reference, so those locals must live until Run returns.
    std::function<void()>      m_afterConnect;
    std::function<void()>      m_eachPump;
    std::function<void(CMsg&)> m_extra;  // what a screen would read itself
};

}  // namespace

// The outgoing lines are all entered in m_afterConnect, by way of the fake edit. What comes back
// through the router lands in the fake lists, which are compared once the session has ended.
TEST_F(ChatScript, SendsEveryKindOfLineAndShowsEveryIncomingOne) {
    CChatExprParser parser;
    // One hand-driven clock serves the parser and both time hooks, so time stands still unless the
    // test moves it.
    uint32_t        now = 100000;
    parser.SetClock([&now] { return now; });
    CFriendNameList friends;
    CChatSysMgr     chat;
    CKeyBindings    keys;
    int32_t         state   = 3;
    int             dialogs = 0;
    ChatHooks       hooks;
    hooks.stateId               = [&state] { return state; };
    hooks.localNow              = [&now] { return now; };
    hooks.normalNow             = [&now] { return now; };
    hooks.localSeat             = [] { return uint8_t{0}; };
    hooks.openLoudspeakerDialog = [&dialogs] { ++dialogs; };
    chat.SetHooks(std::move(hooks));
    FakeChatScreen screen;
    FakeChatEdit&  edit     = screen.edit;
    FakeChatList&  mainList = screen.mainList;
    chat.Attach(screen.Binding());

    // Moves the clock before entering the line, so no two lines share a time: the first goes out
    // at 103000, the second at 106000.
    const auto type = [&](const std::string& line) {
        now += 3000;
        edit.text = line;
        chat.OnEnterPressed();
    };
    m_afterConnect = [&] {
        // The friend list is fed by hand, not over the connection, so Pal is already a friend when
        // the Friend mode is used at the end of this callback.
        friends.OnMsg(MsgWriter(MSG_FRIEND_LIST).i32(0).i32(1).str("Pal").u8(1).u8(0).i32(0).Get());
        type("hello");
        // The name in brackets makes this a private line to Pal. The reply target checked after
        // the run has the same form, including the space after the bracket.
        type("[Pal] psst");
        type(Gbk("/家族 hi all"));
        type("/hk03");
        // The loudspeaker takes its text from the edit without Enter, so type() is not used. Four
        // typed lines have brought the clock to 112000, and this step takes it to 118000.
        edit.text = "loud";
        now += 6000;
        chat.OnLoudspeakerButton();
        chat.OnBannerButton();
        keys.SetPressCount(65535);
        SendKeyPressCount();
        // Only the state reported by the hook changes between these lines. The edit and the Enter
        // path stay the same.
        for (const auto& [s, line] :
             {std::pair{4, "lobby line"}, {24, "club line"}, {26, "house line"}}) {
            state = s;
            type(line);
        }
        state      = 6;
        // The pet must be owned and then carried before the two pet lines are typed. SetPet takes
        // ownership, and SetCarriedPet names the same index 0.
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 77;
        pet->kind  = 1000122;
        m_players.GetLocalPlayer()->SetPet(0, std::move(pet));
        m_players.GetLocalPlayer()->SetCarriedPet(0);
        type(Gbk("抱"));
        type("/yo07");
        m_players.GetLocalPlayer()->ClearCarriedPet();
        state = 3;
        chat.OnModeClick(ChatModeItem::Friend);
        type("all friends");
    };
    Run("chat.lua");

    EXPECT_EQ(friends.GetCount(), 1);
    EXPECT_EQ(chat.GetReplyTarget(), "[Pal] ");
    EXPECT_EQ(dialogs, 2);  // the banner button and 2151 with 0
    // The one loudspeaker line has used up one of the three speakers.
    EXPECT_EQ(m_players.GetLocalPlayer()->smallSpeakerCount, 2);
    std::vector<std::string> shown;
    for (const FakeChatList::Row& row : mainList.rows) {
        shown.push_back(row.text);
    }
    const std::vector<std::string> expected = {
        "Pal:hi there",
        "Pal:room hi",
        "Pal:house hi",
        "Pal:club hi",
        "Pal" + Gbk("对你说:") + "secret",
        Gbk("你对") + "Pal" + Gbk("说:") + "psst",
        "Gone" + Gbk("不在当前频道"),
        Gbk("你说:") + "all friends",
        Gbk("<家族>") + "Pal:family hi",
        "tip",
        Gbk("[小喇叭]") + "Me:loud",
        Gbk("[家族广播]") + "news",
        Gbk("恭喜您，万能聚精卡已成功帮您聚集5个星座精灵！"),
        Gbk("您与好友Pal亲密度增加3点"),
    };
    // The order counts as well as the text. "psst" was typed second but stands sixth, after five
    // lines from others, and "hello" has no row at all.
    EXPECT_EQ(shown, expected);
    // A family line is shown twice, once in the main list and once in the family list.
    EXPECT_EQ(screen.familyList.rows.back().text, Gbk("<家族>") + "Pal:family hi");
}

TEST_F(ChatScript, ServerConfigurationArrivesInChunksAndTheJudgeScriptOnce) {
    CSongListMgr songs;
    songs.SetCacheDir(m_home / "cache");
    std::filesystem::create_directories(m_home / "cache");
    ASSERT_TRUE(songs.SetConfigKeyHex(CSongListMgr::DEFAULT_KEY_HEX));
    m_afterConnect = [&songs] { songs.SendConfigRequest(); };
    bool asked     = false;
    // This runs again and again during the session, so the flag limits it to one further request.
    // Version 3 shows that the first configuration has been taken in, and only then are the second
    // request and the judge script sent.
    m_eachPump     = [&] {
        if (!asked && songs.GetVersion() == 3) {
            asked = true;
            songs.SendConfigRequest();
            songs.RequestJudgeScript();
        }
    };
    // The router hands the configuration's chunks to the song lists in any state; the judge
    // script it leaves to the screen that asks for it.
    m_extra = [&songs](CMsg& msg) {
        if (msg.GetID() == MSG_JUDGE_SCRIPT_CHUNK) {
            songs.OnJudgeScriptChunk(msg);
        }
    };
    Run("server_config.lua");
    EXPECT_EQ(songs.GetVersion(), 3);
    EXPECT_EQ(songs.GetScenes(), std::vector<int32_t>{5});
    EXPECT_TRUE(songs.HasJudgeScript());
    EXPECT_EQ(std::string(songs.GetJudgeScript().begin(), songs.GetJudgeScript().end()),
              "return 1");
}

// The sandbox's configuration puts the beat-battle song of the sample "music.dom" on offer: the
// start-up tables hand the song lists the music rows, and the downloaded records pick them.
TEST_F(ChatScript, TheSandboxOffersTheSampleBeatBattleSong) {
    CSongListMgr songs;
    songs.SetCacheDir(m_home / "cache");
    std::filesystem::create_directories(m_home / "cache");
    ASSERT_TRUE(songs.SetConfigKeyHex(CSongListMgr::DEFAULT_KEY_HEX));
    // The tables are loaded with the game directory as the current one. No ASSERT may stand
    // between this change and the restore, because its early return would leave the later tests in
    // the wrong directory.
    const std::filesystem::path oldDir = std::filesystem::current_path();
    std::filesystem::current_path(TestGameDir());
    CaptureStartDirectory();
    CArcFile::StartArc("Datas");
    // The song lists must already exist here, and the rows must be loaded before the configuration
    // that picks from them is requested.
    LoadDomTables();
    CArcFile::EndArc();
    ResetCurrentPack();
    std::filesystem::current_path(oldDir);

    // Run is not used because it waits for the server to end by itself. Here the test decides when
    // it has seen enough and stops the server.
    CTestServer server(TestServerScript::Sandbox());
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    INetHandler* const client = m_instance.GetNetHandler();
    ASSERT_TRUE(client->Connect("127.0.0.1", server.GetPort()))
        << GbkToUtf8(client->GetLastError());
    songs.SendConfigRequest();
    // A version above 6 also ends the wait, so that the exact check below reports it.
    PumpClientUntil(*client, [&] { return songs.GetVersion() >= 6; });
    server.Stop();
    // The song rows are read after this release, so the song lists must not depend on the tables
    // for them. Releasing before the ASSERTs below also means their early return cannot skip it.
    ReleaseDomTables();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
    EXPECT_EQ(songs.GetVersion(), 6);
    ASSERT_EQ(songs.GetKx().available.size(), 1u);
    const KxRow* const song = FindSongByKey(501, songs.GetKx().available);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->GetMusicFileName(), "kx_sample01");
    EXPECT_EQ(song->GetLastBar() - song->GetFirstBar(), 28);
    EXPECT_EQ(songs.GetKx().medium.size(), 1u);  // 120 BPM
}

// A configuration that does not parse whole changes nothing: the song lists, the scenes and
// the stored file stay as the good one left them.
TEST_F(ChatScript, AConfigurationThatDoesNotParseIsRefusedAndTheOldOneKept) {
    CSongListMgr songs;
    songs.SetCacheDir(m_home / "cache");
    std::filesystem::create_directories(m_home / "cache");
    ASSERT_TRUE(songs.SetConfigKeyHex(CSongListMgr::DEFAULT_KEY_HEX));
    m_afterConnect = [&songs] { songs.SendConfigRequest(); };
    bool        asked = false;
    std::string stored;
    m_eachPump = [&] {
        if (!asked && songs.GetVersion() == 3) {
            asked  = true;
            // The file is read before the second request goes out, so this is the copy that the
            // good configuration left.
            stored = ReadWholeFile(m_home / "cache" / CSongListMgr::CONFIG_FILE);
            songs.SendConfigRequest();
        }
    };
    // The log must be open before the run, as the refusals are written during it.
    const CLogMgr log(m_home / "log.xml", LOG_THRESHOLD_WARNINGS);
    Run("server_config_refused.lua");
    EXPECT_EQ(songs.GetVersion(), 3);
    EXPECT_EQ(songs.GetScenes(), std::vector<int32_t>{5});
    EXPECT_EQ(songs.GetMode(SongMode::Normal).config.size(), 1u);
    // Without this check, a file that was never written would compare as empty against empty and
    // pass.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(ReadWholeFile(m_home / "cache" / CSongListMgr::CONFIG_FILE), stored);
    const std::string text = ReadWholeFile(m_home / "log.xml");
    EXPECT_NE(text.find("server configuration of 3 bytes refused"), std::string::npos) << text;
    EXPECT_NE(text.find("server configuration of 20 bytes refused"), std::string::npos) << text;
}

// A server's judge script that never returns: the first judgement ends on the host's clock,
// the script is dropped for the song with one line in the log, and the reference script
// judges that note and the ones after it.
TEST_F(ChatScript, AJudgeScriptThatRunsPastItsTimeGivesWayToTheReference) {
    CSongListMgr songs;
    m_afterConnect = [&songs] { songs.RequestJudgeScript(); };
    m_extra        = [&songs](CMsg& msg) {
        if (msg.GetID() == MSG_JUDGE_SCRIPT_CHUNK) {
            songs.OnJudgeScriptChunk(msg);
        }
    };
    // The session serves only to fetch the script. All the judging below happens after it, without
    // the server.
    Run("judge_script_slow.lua");
    ASSERT_TRUE(songs.HasJudgeScript());

    uint32_t    now = 0;
    CScriptHost host;
    // Time passes only when the host looks at the clock, so the limit is reached after a fixed
    // number of looks, however fast the machine is.
    host.SetClock([&now] { return now += 1; });  // 1 ms a look
    CScriptRegistry   registry(host);
    const auto&       text = songs.GetJudgeScript();
    const CLogMgr     log(m_home / "log.xml", LOG_THRESHOLD_WARNINGS);
    // The view does not own the bytes, which come from the song lists.
    CJudgeScript      judge(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                            &registry);
    judge.SetReference(ReadWholeFile(TestSourcePath("content/scripts/judge.lua")));
    // The first distance meets the endless script and falls back, and the other two go to the
    // reference. It gives 4 for distances 0 and 3, and 0 for 100.
    for (const int32_t distance : {0, 3, 100}) {
        SCOPED_TRACE(distance);
        uint8_t lucky = 0;
        const uint32_t before = now;
        EXPECT_EQ(judge.ChooseJudgeResult(distance, lucky, 0, 0, 0, 0, 0), distance > 25 ? 0 : 4);
        // With one tick per look, the difference is the number of looks, so even the call that
        // runs out of time must end in fewer than 100.
        EXPECT_LT(now - before, 100u) << "looks at the clock in the call";
    }
    EXPECT_TRUE(judge.IsDropped());
    const std::string said = ReadWholeFile(m_home / "log.xml");
    const size_t      at   = said.find("the reference script judges the rest of the song");
    EXPECT_NE(at, std::string::npos) << said;
    // The search starts one past the first hit, so only a second line would be found.
    EXPECT_EQ(said.find("the reference script judges", at + 1), std::string::npos) << "once";
}

TEST_F(ChatScript, ChannelListFromTheServer) {
    CChannelList channels;
    int          closed = 0;
    // The router does not fill this local list, so the message is passed on by hand.
    m_extra             = [&](CMsg& msg) {
        if (msg.GetID() == MSG_CHANNEL_LIST) {
            channels.OnChannelList(msg, [&closed] { ++closed; });
        }
    };
    Run("channels.lua");
    EXPECT_EQ(closed, 1);
    // The count takes in channels that are not real: of these four, index 3 is real and index 0 is
    // not.
    EXPECT_EQ(channels.GetChannelCount(2), 4);
    EXPECT_TRUE(channels.IsChannelReal(2, 3));
    EXPECT_FALSE(channels.IsChannelReal(2, 0));
    EXPECT_EQ(channels.GetChannelCount(0), 2);
    EXPECT_EQ(channels.GetServerCount(), 6);
    EXPECT_EQ(std::string(channels.GetAreaName()), Gbk("北区"));
}

TEST_F(ChatScript, GuardedPurchaseGoesOutOnceAfterTheRightPassword) {
    // The guard is one instance for the whole process, so its session is reset both before and
    // after the test. The password flag is set after the reset, which could otherwise undo it.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    guard.m_hasPassword = 1;
    std::function<void(int)> answer;
    int                      dialogs = 0;
    SecurityPasswordHooks    hooks;
    hooks.openDialog  = [&dialogs] { ++dialogs; };
    hooks.accountName = [] { return std::string("acct"); };
    // The callback is stored instead of called, so the box is answered from a later pump, as a
    // user would do it.
    hooks.messageBox  = [&answer](int, const std::string&, std::function<void(int)> onAnswer) {
        answer = std::move(onAnswer);
    };
    guard.SetHooks(std::move(hooks));

    m_afterConnect = [&] {
        // The guard holds this message and opens the first dialog, taking dialogs to 1. The wrong
        // password then brings up the message box.
        guard.Send(IntsMsg(15000, {42}), 1);
        std::string typed = "wrong";
        guard.OnDialogOk(typed);
    };
    bool sentRight = false;
    m_eachPump     = [&] {
        // Answering 1 opens the second dialog. The stored callback is then emptied so that it is
        // not answered twice.
        if (answer && dialogs == 1) {  // the wrong answer's box: a new dialog, the right password
            answer(1);
            answer = {};
        }
        if (dialogs == 2 && !sentRight) {
            sentRight         = true;
            std::string typed = "secret";
            guard.OnDialogOk(typed);
        }
        // Waits until the request is done and the held purchase has left the guard. Setting
        // dialogs to 3 by hand then makes this condition false, so SendOnOff goes out once.
        if (sentRight && guard.IsRequestDone() && !guard.HasHeld() && dialogs == 2) {
            guard.SendOnOff();
            dialogs = 3;
        }
    };
    Run("security_password.lua");
    // The hooks capture locals of this test, so the guard must let go of them before they end.
    guard.SetHooks({});
    guard.ResetSession();
}

// The local player's bubble lines through its room avatar: every request as the script reads
// its bytes.
TEST_F(ChatScript, BubbleLinesOfTheRoomAvatarBecomeRequests) {
    CChatExprParser parser;
    uint32_t        now = 100000;
    parser.SetClock([&now] { return now; });
    CChatSysMgr chat;
    // The avatar reaches the chat through this global pointer. It points to a local, so it is
    // cleared again after the run.
    g_pChatSysMgr = &chat;
    int32_t   state = 6;
    ChatHooks hooks;
    hooks.stateId    = [&state] { return state; };
    hooks.localNow   = [&now] { return now; };
    hooks.normalNow  = [&now] { return now; };
    hooks.localSeat  = [] { return uint8_t{0}; };
    CPlayerInfo* const me = m_players.GetLocalPlayer();
    // Only seat 0 is taken; any other seat has no player.
    hooks.seatPlayer = [me](size_t seat) { return seat == 0 ? me : nullptr; };
    chat.SetHooks(std::move(hooks));
    me->gender = 1;
    for (int32_t& code : me->worn) {
        code = ITEM_CODE_EMPTY;
    }
    Ctl2D::CCtlChatBubble bubble;
    CRoomAvatar           avatar(me, nullptr, nullptr, 40);
    avatar.isLocal = 1;
    // Binding subscribes the avatar to the bubble's m_onSay, which is how the lines raised below
    // reach it.
    avatar.BindChatPanel(&bubble);

    const auto say = [&](const std::string& line) {
        now += 3000;
        bubble.m_onSay.Invoke(&bubble, line);  // as Enter in the bubble's edit does
    };
    m_afterConnect = [&] {
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 77;
        pet->kind  = 1000130;
        me->SetPet(0, std::move(pet));
        me->SetCarriedPet(0);
        say("hello");
        say(Gbk("抱"));
        avatar.SetLastInteractionTime(now);  // the room starts the interaction
        me->ClearCarriedPet();
        say(Gbk("抱抱"));
        me->worn[WORN_HAND_PROP] = 18060;
        // A fixed seed right before the line makes any random choice it leads to the same in every
        // run. Nothing that draws a number may come between the two.
        CrtSrand(1);
        say(Gbk("照妖"));
        say("/hk03");
        avatar.ShowChatBubble("/yo07");
        say("/yo07");
        EXPECT_EQ(avatar.GetBubbleText(), "");
        state = 26;
        say("house line");
        state = 4;
        say("not sent from the lobby");
    };
    Run("room_avatar.lua");
    g_pChatSysMgr = nullptr;
    EXPECT_EQ(bubble.m_onSay.Count(), 1u);
    avatar.BindChatPanel(nullptr);
    EXPECT_TRUE(bubble.m_onSay.IsEmpty()) << "an unbound avatar hears no more lines";
}
