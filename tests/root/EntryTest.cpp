#include "Entry.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "BackgroundMgr.h"
#include "ConfigSinks.h"
#include "FloodLists.h"
#include "MrvGameMgr.h"
#include "MrvUIMgr.h"
#include "ProgramTestSupport.h"
#include "StateMgr.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeStrip.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/item/ProifoTable.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/RecommendClient.h"
#include "gamedata/room/ChannelList.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"
#include "net/InstanceMgr.h"
#include "net/NetPeer.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceRecording.h"
#include "platform/SettingsStore.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/hall/StateCommunityHall.h"
#include "system/CursorMgr.h"
#include "system/FontMgr.h"
#include "system/GaussianBlur.h"
#include "system/InputMgrDInput.h"
#include "system/KeyBindings.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "system/UIPicPreloader.h"
#include "system/WindowWnd.h"
#include "world/EffectMgr.h"

namespace {

const std::vector<std::string> CREATION_ORDER = {
    "CLogMgr",
    "CWindowWnd",
    "CRenderSysD3D",
    "CInstanceMgr",
    "CCameraMgr",
    "CInputMgrDInput",
    "CUIPicMgr",
    "CFontMgr",
    "IFontFactory",
    "CMrvUIMgr",
    "CResourceMgr",
    "CMyItemList",
    "CExchangeAwardList",
    "CPlayerInfoMgr",
    "CVevivStarData",
    "CFriendNameList",
    "CChatSysMgr",
    "CItemInfoMgr",
    "CFamilyMgr",
    "CSysMusic",
    "CSoundMgr",
    "CEffectMgr",
    "CRoomData",
    "CHouseRoomData",
    "CChatExprParser",
    "CChannelList",
    "CFriendAddedQueue",
    "CMailCache",
    "CPostCache",
    "CGrowSysData",
    "CNoticeStrip",
    "CNoticeBoard",
    "CBroadcastBanner",
    "CCallPopupMgr",
    "CSongListMgr",
    "CBabyMgr",
    "CUIPicPreloader",
    "CRecommendClient",
    "CPartnerMgr",
    "CCursorMgr",
    "CMonsterHuntMgr",
    "CProifoTable",
    "CAngelBadgeMgr",
    "CDialogRequest",
    "CCountdownMgr",
    "CVevivStarCompany",
};
const std::vector<std::string> DELETION_ORDER = {
    "CCursorMgr",        "CBabyMgr",         "CSongListMgr",    "CNoticeStrip",
    "CNoticeBoard",      "CBroadcastBanner", "CCallPopupMgr",   "CMailCache",
    "CPostCache",        "CRoomData",        "CMyItemList",     "CExchangeAwardList",
    "CFamilyMgr",        "CEffectMgr",       "CResourceMgr",    "CMrvUIMgr",
    "CFontMgr",          "CUIPicMgr",        "CInputMgrDInput", "CInstanceMgr",
    "CCameraMgr",        "CRenderSysD3D",    "CWindowWnd",      "CSoundMgr",
    "CLogMgr",           "CChatExprParser",  "CChannelList",    "CSysMusic",
    "CFriendAddedQueue", "CItemInfoMgr",     "CPlayerInfoMgr",  "CVevivStarData",
    "CVevivStarCompany", "CFriendNameList",  "CChatSysMgr",     "CUIPicPreloader",
    "CRecommendClient",  "CPartnerMgr",      "CMonsterHuntMgr", "CProifoTable",
    "CAngelBadgeMgr",    "CHouseRoomData",   "CGrowSysData",    "CDialogRequest",
    "CCountdownMgr",
};

// Every global instance pointer of what a run creates.
std::vector<std::string> LiveGlobals() {
    const std::pair<const char*, const void*> globals[] = {
        {"log", g_pLogMgr},
        {"window", g_pWindowWnd},
        {"render system", g_pRenderSys},
        {"instance manager", g_pInstanceMgr},
        {"input manager", g_pInputMgr},
        {"key bindings", g_pKeyBindings},
        {"UI manager", g_pMrvUIMgr},
        {"music player", g_pSysMusic},
        {"sound manager", g_pSoundMgr},
        {"room data", g_pRoomData},
        {"house record", g_pHouseRoomData},
        {"growing system", g_pGrowSysData},
        {"picture preloader", g_pUIPicPreloader},
        {"recommendation client", g_pRecommendClient},
        {"cursor manager", g_pCursorMgr},
        {"player data", g_pPlayerInfoMgr},
        {"star agency data", g_pVevivStarData},
        {"countdowns", g_pCountdownMgr},
        {"agency company store", g_pVevivStarCompany},
        {"item texts", g_pProifoTable},
        {"resource cache", g_pResourceMgr},
        {"owned items", g_pMyItemList},
        {"item catalogue", g_pItemInfoMgr},
        {"friend-added queue", g_pFriendAddedQueue},
        {"mail cache", g_pMailCache},
        {"post cache", g_pPostCache},
        {"dialog request", g_pDialogRequest},
        {"friend names", g_pFriendNameList},
        {"chat", g_pChatSysMgr},
        {"chat text", g_pChatExprParser},
        {"channel list", g_pChannelList},
        {"song lists", g_pSongListMgr},
        {"notice strip", g_pNoticeStrip},
        {"bulletin board", g_pNoticeBoard},
        {"broadcast banner", g_pBroadcastBanner},
        {"call popups", g_pCallPopupMgr},
        {"angel badges", g_pAngelBadgeMgr},
        {"monster hunting", g_pMonsterHuntMgr},
        {"effect manager", g_pEffectMgr},
        {"texture manager", g_pTextureMgr},
        {"picture manager", g_pUIPicMgr},
        {"font manager", g_pFontMgr},
        {"blur effect", g_pGaussianBlur},
        {"state manager", g_pStateMgr},
        {"background manager", g_pBackgroundMgr},
        {"game manager", g_pGameMgr},
        {"system root", g_pSysRoot},
        {"settings record", g_pGameConfig},
    };
    std::vector<std::string> live;
    for (const auto& [name, pointer] : globals) {
        if (pointer != nullptr) {
            live.push_back(name);
        }
    }
    return live;
}

class Entry : public CProgramFixture {
protected:
    Entry() : m_gameEnv("MARIVO_GAME_DIR", m_game.Path().string()) {}

    // Draws on the recording device and closes the window after `frames` frames.
    // The window's close comes after `frames` frames; `whenReady`: at the first of them the
    // state has finished loading (a close during a load waits for its end, which a loaded machine
    // reaches frames later).
    EntryOptions Options(int frames, bool whenReady = false) {
        EntryOptions options;
        options.root.makeRenderDevice = [] { return std::make_unique<CRecordingDevice>(); };
        options.root.pacing           = FramePacing::None;
        options.root.lifetime         = [this](const char* event, const char* name) {
            (std::string(event) == "create" ? m_created : m_deleted).push_back(name);
        };
        options.root.afterFrame = [this, frames, whenReady] {
            if (++m_frames == 1) {
                g_pSysRoot->SetActive(true);
                m_logDuringRun      = std::filesystem::exists(CLogMgr::DefaultPath());
                m_stateMgrDuringRun = g_pStateMgr != nullptr && g_pBackgroundMgr != nullptr &&
                                      g_pBackgroundMgr->GetCurrentId() == STATE_LOGIN;
            }
            const bool ready = !whenReady || (g_pStateMgr != nullptr && !g_pStateMgr->IsStateBusy());
            if (m_closeFrame == 0 && m_frames >= frames && ready) {
                m_closeFrame = m_frames;
                SDL_Event close{};
                close.type            = SDL_WINDOWEVENT;
                close.window.event    = SDL_WINDOWEVENT_CLOSE;
                close.window.windowID = g_pWindowWnd->GetPlatformWindow()->GetId();
                SDL_PushEvent(&close);
            }
            if (m_frames > frames + 1000) {
                MRV_THROW("the window did not close");
            }
        };
        options.reportError = [this](const std::string& text) { m_errors.push_back(text); };
        return options;
    }

    std::optional<std::string> StartOnADisk(const char* kind, std::string* noDisk);
    void                       StartOnTheHomeGiven(const char* home, const char* kind);

    CTempDir                 m_game;
    CScopedEnv               m_gameEnv;
    std::vector<std::string> m_created;
    std::vector<std::string> m_deleted;
    std::vector<std::string> m_errors;
    int                      m_frames            = 0;
    int                      m_closeFrame        = 0;  // the frame the close was pushed after
    bool                     m_logDuringRun      = false;
    bool                     m_stateMgrDuringRun = false;
};

// A command line that cannot start the client gets the usage and leaves no trace: no
// settings, no lock, no log, no manager.
TEST_F(Entry, ACommandLineThatCannotStartTheClientEndsWithTheUsage) {
    const struct {
        std::vector<std::string> arguments;
        const char*              reason;
    } cases[] = {
        {{}, "expected at least 3 arguments, found 0"},
        {{"127.0.0.1"}, "found 1"},
        {{"127.0.0.1", "9000"}, "found 2"},
        {{"127.0.0.1 9000"}, "found 2"},
        {{"  ", "127.0.0.1", " "}, "found 1"},
        {{"--help"}, ""},
        {{"127.0.0.1", "9000", "0", "-h"}, ""},
        {{"127.0.0.1", "0", "0"}, "found \"0\""},
        {{"127.0.0.1", "65536", "0"}, "found \"65536\""},
        {{"127.0.0.1", "99999999999999999999", "0"}, "1..65535"},
        {{"127.0.0.1", "90a", "0"}, "1..65535"},
        {{"127.0.0.1", "-1", "0"}, "1..65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::optional<std::string> reason =
            CheckCommandTokens(SplitCommandTokens(c.arguments));
        ASSERT_TRUE(reason.has_value());
        EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
        EXPECT_EQ(reason->empty(), std::string(c.reason).empty()) << *reason;

        m_created.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunEntry(c.arguments, Options(1)), ENTRY_EXIT_USAGE);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind(std::string(ENTRY_USAGE), 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(m_created.empty());
        EXPECT_EQ(m_frames, 0);
        EXPECT_EQ(LiveGlobals(), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(CLogMgr::DefaultPath()));
        EXPECT_FALSE(std::filesystem::exists(CSettingsStore::DefaultPath()));
        EXPECT_FALSE(std::filesystem::exists(m_home / "state" / "marivo" / "MRVOnline.lock"));
    }
    for (const char* port : {"1", "9000", "65535"}) {
        EXPECT_EQ(CheckCommandTokens({"127.0.0.1", port, "0"}), std::nullopt) << port;
    }
}

TEST_F(Entry, ReadsTheLaunchersTokens) {
    const struct {
        std::vector<std::string> arguments;
        std::string              address;
        int32_t                  port;
        uint8_t                  movie;
        uint8_t                  area;
        size_t                   count;
        bool                     advertising;
    } cases[] = {
        {{"addr", "9000", "1", "2", "x", "-BBX"}, "addr", 9000, 1, 2, 6, true},
        {{"addr", "9000", "0", "-BBX"}, "addr", 9000, 0, 0, 4, false},  // the area, not a switch
        {{"a", "1", "2", "3", "-BBXa"}, "a", 1, 0, 3, 5, false},        // the terminator counts
        {{"a", "1", "7", "300"}, "a", 1, 0, 44, 4, false},
        {{"a", "1", "0", "0", "-BBX", "more"}, "a", 1, 0, 0, 5, true},  // parsing ends there
        {{"a 70000 1", "5"}, "a", 70000, 1, 5, 4, false},  // one command line, split at blanks
    };
    for (const auto& c : cases) {
        CGameConfig             config;
        const CommandLineResult result = ParseCommandLine(SplitCommandTokens(c.arguments), config);
        EXPECT_EQ(config.GetServerAddress(), c.address);
        EXPECT_EQ(config.GetServerPort(), c.port);
        EXPECT_EQ(config.GetMovieFlag(), c.movie);
        EXPECT_EQ(config.GetAreaNumber(), c.area);
        EXPECT_EQ(result.tokenCount, c.count) << c.arguments[0];
        EXPECT_EQ(result.advertisingAsked, c.advertising) << c.arguments[0];
    }
}

TEST_F(Entry, AStateTokenAfterTheFourthStartsADeveloperState) {
    const struct {
        std::vector<std::string> arguments;
        int32_t                  start;
    } cases[] = {
        {{"a", "1", "0", "0", "-state=29"}, 29},
        {{"a", "1", "0", "0", "x", "-state=32"}, 32},
        {{"a", "1", "0", "-state=29"}, 0},  // the fourth token is the area
        {{"a", "1", "0", "0", "-state=28"}, 0},
        {{"a", "1", "0", "0", "-state=33"}, 0},
        {{"a", "1", "0", "0", "-state=30x"}, 0},
        {{"a", "1", "0", "0", "-state="}, 0},
        {{"a", "1", "0", "0", "-BBX", "-state=29"}, 0},  // the parsing ended
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        CGameConfig config;
        ParseCommandLine(SplitCommandTokens(c.arguments), config);
        EXPECT_EQ(config.m_startState, c.start);
    }
}

TEST_F(Entry, TheChartTestTakesTheChartAfterItsStateToken) {
    const struct {
        std::vector<std::string> arguments;
        const char*              chart;
    } cases[] = {
        {{"a", "1", "0", "0", "-state=31", "music\\dance01.ogn"}, "music\\dance01.ogn"},
        {{"a", "1", "0", "0", "-state=31", "-BBX"}, ""},
        {{"a", "1", "0", "0", "-state=29", "music\\dance01.ogn"}, ""},
        {{"a", "1", "0", "0", "music\\dance01.ogn", "-state=31"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chart);
        CGameConfig config;
        ParseCommandLine(SplitCommandTokens(c.arguments), config);
        EXPECT_EQ(config.m_startChart, c.chart);
    }
}

// The house television's stand-in: a replay named after the launcher's tokens is played once
// the hall is reached, by the state of its play kind; a name that leaves the replay folder or a
// file that cannot be read asks for nothing.
TEST_F(Entry, AReplayTokenAsksOnceForTheStateOfItsFile) {
    const auto save = [](uint8_t playKind, uint32_t second) {
        CReplayRecorder recorder;
        recorder.Reset();
        std::array<uint8_t, REPLAY_GAME_INFO_BYTES> info{};
        info[REPLAY_INFO_PLAY_KIND] = playKind;
        ReplayPutU32(info.data(), REPLAY_INFO_DATE + 20, second);
        recorder.SetGameInfo(info.data(), info.size());
        return recorder.Save(ReplayFolder()).filename().string();
    };
    const std::string dance = save(0, 1), hunt = save(2, 2), battle = save(1, 3);
    WriteWholeFile(ReplayFolder() / "broken.rec", "REPLAY000013");
    const struct {
        std::vector<std::string> arguments;
        int32_t                  state;
    } cases[] = {
        {{"a", "1", "0", "0", "-replay=" + dance}, STATE_REPLAY},
        {{"a", "1", "0", "0", "-replay=" + hunt}, STATE_REPLAY},
        {{"a", "1", "0", "0", "x", "-replay=" + battle}, STATE_REPLAY_KX},
        {{"a", "1", "0", "-replay=" + battle}, 0},  // the fourth token is the area
        {{"a", "1", "0", "0", "-replay=missing.rec"}, 0},
        {{"a", "1", "0", "0", "-replay=broken.rec"}, 0},
        {{"a", "1", "0", "0", "-replay=../record/" + dance}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        CGameConfig config;
        ParseCommandLine(SplitCommandTokens(c.arguments), config);
        EXPECT_EQ(HallLauncherReplayState(config), c.state);
        EXPECT_EQ(HallLauncherReplayState(config), 0) << "asked once";
    }
}

TEST_F(Entry, ACleanRunCreatesAndDeletesTheManagersInOrderAndDeletesTheLogAndLock) {
    MakePack(m_game.Path());
    EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, Options(3, true)), ENTRY_EXIT_CLEAN);
    // The close on the login screen asks the quit prompt, which without its layout in this
    // pack cannot be answered and quits in the next frame.
    EXPECT_EQ(m_frames, m_closeFrame + 1);
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
    EXPECT_TRUE(m_logDuringRun);
    EXPECT_TRUE(m_stateMgrDuringRun) << "the game manager came up with the state manager";
    EXPECT_FALSE(std::filesystem::exists(CLogMgr::DefaultPath()));
    EXPECT_FALSE(std::filesystem::exists(m_home / "state" / "marivo" / "MRVOnline.lock"));
    EXPECT_EQ(m_created, CREATION_ORDER);
    EXPECT_EQ(m_deleted, DELETION_ORDER);
    EXPECT_EQ(LiveGlobals(), std::vector<std::string>{});

    // The process settings were written.
    CSettingsStore settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.Get("Path"), m_game.Path().string() + "/");
    EXPECT_EQ(settings.Get("display_status"), "0");
    EXPECT_EQ(settings.Get("exit_page"), "") << "no exit page unless one is set";
}

// A signal from the session, the terminal or the system ends the run in the frame it comes,
// without the quit prompt the login screen opens for a close, as cleanly as a quit.
TEST_F(Entry, ASignalEndsTheRunCleanlyWithoutAsking) {
    MakePack(m_game.Path());
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        m_frames                = 0;
        m_closeFrame = 0;
        EntryOptions options    = Options(1000);
        options.root.afterFrame = [this, signo] {
            if (++m_frames == 3) {
                raise(signo);
            }
            if (m_frames > 100) {
                MRV_THROW("the signal did not end the run");
            }
        };
        EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, options), ENTRY_EXIT_CLEAN);
        EXPECT_EQ(m_frames, 3);
        EXPECT_TRUE(m_errors.empty()) << m_errors.front();
        EXPECT_FALSE(std::filesystem::exists(CLogMgr::DefaultPath()));
        EXPECT_FALSE(std::filesystem::exists(m_home / "state" / "marivo" / "MRVOnline.lock"));
        EXPECT_EQ(LiveGlobals(), std::vector<std::string>{});
        CSettingsStore settings;
        ASSERT_TRUE(settings.Load());
        EXPECT_EQ(settings.Get("Path"), m_game.Path().string() + "/");
    }
}

// The same while a server floods the client with user lists: the frame the signal comes in
// still ends the run, with the lists behind it left untaken.
TEST_F(Entry, ASignalEndsTheRunInItsFrameWhileAServerFloods) {
    MakePack(m_game.Path());
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(9);
    CNetListener listener(ServerIdentity::FromSeed(seed));
    ASSERT_TRUE(listener.IsListening());
    std::thread  flood([&listener] {
        const std::unique_ptr<CNetPeer> peer = listener.WaitPeer(5000);
        for (int32_t list = 0; peer != nullptr && list < 100; ++list) {
            if (!peer->Send(ChannelUsers(list * 2000, 2000))) {
                break;
            }
        }
    });
    bool         connected   = false;
    int          signalFrame = 0;
    EntryOptions options     = Options(1000);
    options.root.afterFrame  = [&] {
        ++m_frames;
        if (!connected && !g_pStateMgr->IsStateBusy()) {
            connected = true;  // the login screen is up
            ASSERT_TRUE(g_pInstanceMgr->GetNetHandler()->Connect("127.0.0.1", listener.GetPort()));
        }
        if (signalFrame == 0 && g_pPlayerInfoMgr->CountKnownPlayers() >= 2000) {
            signalFrame = m_frames;  // the lists are coming
            raise(SIGTERM);
        }
        if (m_frames > 1000) {
            MRV_THROW("the signal did not end the run");
        }
    };
    EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, options), ENTRY_EXIT_CLEAN);
    flood.join();
    EXPECT_GT(signalFrame, 0) << "no list arrived";
    EXPECT_EQ(m_frames, signalFrame);
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
    EXPECT_EQ(LiveGlobals(), std::vector<std::string>{});
}

// A damaged, empty or oversized settings file is kept beside the new one and the player hears
// of it; what could still be read is kept.
TEST_F(Entry, ADamagedSettingsFileIsKeptAsBadAndSaidOnStderr) {
    MakePack(m_game.Path());
    const auto path = CSettingsStore::DefaultPath();
    const auto bad  = std::filesystem::path(path.string() + ".bad");
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
        const char* exitPage;
    } cases[] = {
        {"damaged", "exit_page=https://example.com/\n\x01\x02garbage\n", "is damaged",
         "https://example.com/"},
        {"empty", "", "is empty", ""},
        {"huge", std::string(CSettingsStore::MAX_FILE_SIZE + 1, '#'), "more than", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(bad);
        std::filesystem::create_directories(path.parent_path());
        WriteWholeFile(path, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, Options(1)), ENTRY_EXIT_CLEAN);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_NE(said.find(bad.string()), std::string::npos) << said;
        ASSERT_TRUE(std::filesystem::exists(bad));
        EXPECT_EQ(ReadWholeFile(bad), c.bytes);
        CSettingsStore settings;
        ASSERT_TRUE(settings.Load());
        EXPECT_EQ(settings.Get("exit_page"), c.exitPage);
        EXPECT_EQ(settings.Get("Path"), m_game.Path().string() + "/");
        m_frames = 0;
        m_closeFrame = 0;
    }
}

enum class FrameFailure { None, Game, Library };

void ThrowFrameFailure(FrameFailure failure) {
    if (failure == FrameFailure::Game) {
        MRV_THROW("frame failed");
    }
    throw std::runtime_error("a library gave up");  // not one of the game's failures
}

TEST_F(Entry, AFailedRunReleasesWhatItMadeKeepsTheLogAndReportsTheText) {
    const struct {
        const char* name;
        bool        pack;
        const char* videoDriver;
        bool        noDevice;
        FrameFailure throwInFrame;
        const char*  text;
        const char*  logged;  // what the log says of it
    } cases[] = {
        {"no pack", false, "dummy", false, FrameFailure::None,
         "Can't open arc index file [Datas.sai] in /", "Datas.sai"},
        {"no video", true, "no-such-driver", false, FrameFailure::None, "Can't create window!",
         "create window"},
        {"no device", true, "dummy", true, FrameFailure::None, "Error CreateDevice()",
         "CreateDevice"},
        {"a frame fails", true, "dummy", false, FrameFailure::Game, "frame failed",
         "frame failed"},
        {"a library fails in a frame", true, "dummy", false, FrameFailure::Library,
         "a library gave up", "the run failed: a library gave up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_game.Path());
        std::filesystem::create_directories(m_game.Path());
        if (c.pack) {
            MakePack(m_game.Path());
        }
        const CScopedEnv video("SDL_VIDEODRIVER", std::string(c.videoDriver));
        m_created.clear();
        m_deleted.clear();
        m_errors.clear();
        m_frames             = 0;
        m_closeFrame = 0;
        EntryOptions options = Options(1000);
        if (c.noDevice) {
            options.root.makeRenderDevice = [] { return std::unique_ptr<CRenderDevice>(); };
        }
        if (c.throwInFrame != FrameFailure::None) {
            options.root.afterFrame = [&c] { ThrowFrameFailure(c.throwInFrame); };
        }

        EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, options), ENTRY_EXIT_FAILURE);
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors[0].rfind(c.text, 0), 0u) << m_errors[0];
        ASSERT_TRUE(std::filesystem::exists(CLogMgr::DefaultPath()));
        const std::string log = ReadWholeFile(CLogMgr::DefaultPath());
        EXPECT_NE(log.find("</RuntimeLog>"), std::string::npos) << "the log was closed properly";
        EXPECT_NE(log.find("errors and warnings were logged"), std::string::npos)
            << "warnings name broken data";
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(m_created, CREATION_ORDER) << "every manager is made before the first stage";
        EXPECT_EQ(m_deleted, DELETION_ORDER);
        EXPECT_EQ(LiveGlobals(), std::vector<std::string>{});
        std::filesystem::remove(CLogMgr::DefaultPath());
    }
}

// The box that tells of a failure waits for the player, and no event loop runs behind it: a
// signal from the session or the system still ends the program, within two seconds, with the
// failure's status and its log kept. The child stands in its box until the signal comes.
TEST_F(Entry, ASignalEndsTheProgramWhileTheFailureBoxWaits) {
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            EntryOptions options = Options(1000);
            options.reportError = [&ready](const std::string&) {
                const char up = 'b';
                if (write(ready[1], &up, 1) != 1) {
                    _exit(5);
                }
                for (;;) {
                    pause();  // a modal box: only the player ends it
                }
            };
            // No pack: the run fails at its start.
            _exit(RunEntry({"127.0.0.1", "9000", "0", "1"}, options) + 10);
        }
        close(ready[1]);
        char up = 0;
        ASSERT_EQ(read(ready[0], &up, 1), 1) << "the child never reached its box";
        close(ready[0]);
        ASSERT_EQ(kill(child, signo), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        int        status   = 0;
        pid_t      ended    = 0;
        while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the signal did not end the program within 2 s";
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), ENTRY_EXIT_FAILURE);
        EXPECT_NE(ReadWholeFile(CLogMgr::DefaultPath()).find("Datas.sai"), std::string::npos)
            << "the failure's log is kept";
        std::filesystem::remove(CLogMgr::DefaultPath());
    }
}

// A client started while another runs keeps a log of its own: the other's log is neither cut
// short at the start nor taken away by a clean end, and a failure stays in the second's log.
TEST_F(Entry, ASecondClientLeavesTheFirstClientsLogAlone) {
    const std::filesystem::path state = CLogMgr::DefaultPath().parent_path();
    std::filesystem::create_directories(state);
    const int held = open((state / "MRVOnline.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string firstLog = "<RuntimeLog>the first client's entries so far\n";
    MakePack(m_game.Path());
    const std::filesystem::path own = CLogMgr::SecondClientPath(static_cast<uint32_t>(getpid()));
    const struct {
        const char*  name;
        FrameFailure failure;
        int          exit;
    } cases[] = {
        {"a clean run", FrameFailure::None, ENTRY_EXIT_CLEAN},
        {"an engine failure", FrameFailure::Game, ENTRY_EXIT_FAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(CLogMgr::DefaultPath(), firstLog);
        m_frames             = 0;
        m_closeFrame = 0;
        EntryOptions options = Options(2);
        if (c.failure != FrameFailure::None) {
            options.root.afterFrame = [&c] { ThrowFrameFailure(c.failure); };
        }
        EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, options), c.exit);
        ASSERT_TRUE(std::filesystem::exists(CLogMgr::DefaultPath()));
        EXPECT_EQ(ReadWholeFile(CLogMgr::DefaultPath()), firstLog);
        if (c.exit == ENTRY_EXIT_CLEAN) {
            EXPECT_FALSE(std::filesystem::exists(own)) << "a clean end takes its own log away";
        } else {
            ASSERT_TRUE(std::filesystem::exists(own));
            EXPECT_NE(ReadWholeFile(own).find("frame failed"), std::string::npos);
            std::filesystem::remove(own);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(state / "MRVOnline.lock")) << "the first client's lock";
    close(held);
}

// A game folder that cannot be entered ends the run at once, and the failure names it, not
// the folder the client was started from, which here even holds a pack.
TEST_F(Entry, AGameFolderThatCannotBeEnteredIsNamedInTheFailure) {
    const CTempDir start;
    MakePack(start.Path());
    const CScopedCurrentDir cwd(start.Path());
    WriteWholeFile(m_game.Path() / "a file", "");
    const struct {
        const char*                 name;
        const std::filesystem::path folder;
        const char*                 reason;
    } cases[] = {
        {"missing", m_game.Path() / "missing", "No such file or directory"},
        {"a file", m_game.Path() / "a file", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScopedEnv folder("MARIVO_GAME_DIR", c.folder.string());
        m_errors.clear();
        m_created.clear();
        EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, Options(1)), ENTRY_EXIT_FAILURE);
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(m_errors[0], "Can't enter the game folder " + c.folder.string() + ": " + c.reason);
        EXPECT_TRUE(m_created.empty());
        EXPECT_EQ(std::filesystem::current_path(), start.Path());
    }
}

// --- a full disk ------------------------------------------------------------------------------

constexpr const char* DISK_HOME_VARIABLE = "MRV_DISK_HOME";
constexpr const char* DISK_KIND_VARIABLE = "MRV_DISK_KIND";  // "full" or "read-only"
constexpr int         NO_FULL_DISK_HERE  = 77;

// What the forked child needs, made before the fork: after it only system calls are safe.
struct FullDiskChild {
    std::string              mountPoint, home, uidMap, gidMap;
    std::vector<std::string> arguments, environment;
    std::vector<char*>       argv, envp;
};

// In the child: a small file system of its own over the mount point, then the test program
// again, which fills it or makes it read-only. Exits NO_FULL_DISK_HERE, saying which step failed,
// where the system gives no mount namespace.
[[noreturn]] void RunOnAFullDisk(const FullDiskChild& c, int out) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const auto refuse = [](const char* step) {
        (void)!write(STDERR_FILENO, step, std::strlen(step));
        _exit(NO_FULL_DISK_HERE);
    };
    const auto writeText = [](const char* path, const std::string& text) {
        const int  fd = open(path, O_WRONLY | O_CLOEXEC);
        const bool done =
            fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) {
            close(fd);
        }
        return done;
    };
    // As `unshare -rm`: a user namespace where we are root or, for root where user namespaces
    // are off, the mount namespace alone.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        if (!writeText("/proc/self/setgroups", "deny") ||
            !writeText("/proc/self/uid_map", c.uidMap) ||
            !writeText("/proc/self/gid_map", c.gidMap)) {
            refuse("cannot map the user into a user namespace");
        }
    } else if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) {
        refuse("no mount namespace can be made");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", c.mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
        refuse("no tmpfs can be mounted");
    }
    if (mkdir(c.home.c_str(), 0700) != 0) {
        refuse("no home folder on the tmpfs");
    }
    execve(c.argv[0], c.argv.data(), c.envp.data());
    refuse("the test program cannot be started again");
    _exit(NO_FULL_DISK_HERE);
}

// A home on a disk with no room left, or a read-only one: the client still starts, drawing with
// OpenGL (the driver's shader cache, which maps its index and ended the program on a full disk,
// is switched off); what it cannot save it says, and what was there stays. The start runs in a
// child on a small file system of its own holding the home folder; skipped where the system
// gives no mount namespace or no OpenGL.
TEST_F(Entry, TheClientStartsOnAFullOrReadOnlyDisk) {
    const char* const home = std::getenv(DISK_HOME_VARIABLE);
    const char* const kind = std::getenv(DISK_KIND_VARIABLE);
    if (home != nullptr && kind != nullptr) {  // the child, on its own disk
        StartOnTheHomeGiven(home, kind);
        return;
    }
    std::string noGL;
    if (CreateHeadlessGLContext(&noGL) == nullptr) {
        GTEST_SKIP() << "no OpenGL 3.3 context off screen here: " << noGL;
    }
    const struct {
        const char* kind;
        const char* screenshot;  // what the refused screenshot says
    } cases[] = {
        {"full", "the screenshot could not be saved"},
        {"read-only", "no screenshot: cannot create"},
    };
    for (const auto& disk : cases) {
        SCOPED_TRACE(disk.kind);
        std::string                      noDisk;
        const std::optional<std::string> output = StartOnADisk(disk.kind, &noDisk);
        if (!noDisk.empty()) {
            GTEST_SKIP() << "no file system of its own can be made here: " << noDisk;
        }
        if (!output) {
            continue;
        }
        // Said where the player sees it: the log is on the same disk.
        for (const char* said : {"the driver's shader cache is off", "the settings are not saved",
                                 disk.screenshot, "the replay is not saved"}) {
            EXPECT_NE(output->find(said), std::string::npos) << said << "\n" << *output;
        }
    }
}

// The child's output; nothing, with a failure, when it could not run or ended badly, and
// nothing, with why in *noDisk, where no file system of its own can be made.
std::optional<std::string> Entry::StartOnADisk(const char* kind, std::string* noDisk) {
    const CTempDir mountPoint;
    const CTempDir outFolder;
    FullDiskChild  c;
    c.mountPoint = mountPoint.Path().string();
    c.home       = c.mountPoint + "/home";
    c.uidMap     = "0 " + std::to_string(getuid()) + " 1";
    c.gidMap     = "0 " + std::to_string(getgid()) + " 1";
    c.arguments  = {std::filesystem::read_symlink("/proc/self/exe").string(),
                    "--gtest_filter=Entry.TheClientStartsOnAFullOrReadOnlyDisk"};
    // The driver's choice is the client's to make: the test runs' own is left out. The leak
    // checker stays out of the child: the driver, unloaded at the client's end, leaves it
    // allocations of no module it can name to its suppressions.
    std::string sanitizer = "ASAN_OPTIONS=";
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        if (text.starts_with(sanitizer)) {
            sanitizer = std::string(text) + ":";
        } else if (!text.starts_with("MESA_SHADER_CACHE") && !text.starts_with("MESA_GLSL_CACHE")) {
            c.environment.emplace_back(text);
        }
    }
    c.environment.push_back(sanitizer + "detect_leaks=0");
    c.environment.push_back(std::string(DISK_HOME_VARIABLE) + "=" + c.home);
    c.environment.push_back(std::string(DISK_KIND_VARIABLE) + "=" + kind);
    for (std::string& argument : c.arguments) {
        c.argv.push_back(argument.data());
    }
    for (std::string& variable : c.environment) {
        c.envp.push_back(variable.data());
    }
    c.argv.push_back(nullptr);
    c.envp.push_back(nullptr);

    const std::filesystem::path outPath = outFolder / "child.txt";
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        ADD_FAILURE() << "cannot open " << outPath;
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        RunOnAFullDisk(c, out);
    }
    close(out);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "the child did not run";
        return std::nullopt;
    }
    const std::string output = ReadWholeFile(outPath);
    if (WIFEXITED(status) && WEXITSTATUS(status) == NO_FULL_DISK_HERE) {
        *noDisk = output;
        return std::nullopt;
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the client was ended by " << strsignal(WTERMSIG(status)) << "\n"
                      << output;
        return std::nullopt;
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    return output;
}

// Writes until the file system holding `path` has no byte left.
void FillTheDisk(const std::filesystem::path& path) {
    const int         fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(64 * 1024, '\x5A');
    for (const size_t size : {block.size(), size_t{1}}) {
        while (fd >= 0 && write(fd, block.data(), size) > 0) {
        }
    }
    if (fd >= 0) {
        close(fd);
    }
}

// The client's start and first frames on the home folder the test above gives, drawing with
// OpenGL; run only in the child that test starts.
void Entry::StartOnTheHomeGiven(const char* home, const char* kind) {
    // Every user folder on the disk, where the XDG rules put them. The cache folder is
    // named as well: the driver takes the home from the password database, not from $HOME.
    const CScopedEnv homeEnv("HOME", std::string(home));
    const CScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
    const CScopedEnv dataEnv("XDG_DATA_HOME", std::nullopt);
    const CScopedEnv stateEnv("XDG_STATE_HOME", std::nullopt);
    const CScopedEnv cacheEnv("XDG_CACHE_HOME", std::string(home) + "/.cache");
    const CScopedEnv software("LIBGL_ALWAYS_SOFTWARE", std::string("1"));
    const CScopedEnv offscreen("SDL_VIDEODRIVER", std::string("offscreen"));
    MakePack(m_game.Path());
    // What the player had before the disk filled or turned read-only.
    CSettingsStore before;
    ASSERT_TRUE(before.Set(CSettingsStore::KEY_EXIT_PAGE, "https://example.org/") && before.Save());
    const std::string settingsBytes = ReadWholeFile(before.GetPath());
    CReplayRecorder recorder;
    recorder.Reset();
    const std::filesystem::path replay = recorder.Save(ReplayFolder());
    ASSERT_FALSE(replay.empty());
    const std::string replayBytes = ReadWholeFile(replay);
    if (std::string(kind) == "full") {
        FillTheDisk(std::filesystem::path(home) / "fill");
    } else {
        const std::string disk = std::filesystem::path(home).parent_path().string();
        ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr,
                        MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr),
                  0)
            << std::strerror(errno);
    }

    EntryOptions options          = Options(4, true);
    options.root.makeRenderDevice = nullptr;  // OpenGL
    const auto afterFrame         = options.root.afterFrame;
    options.root.afterFrame       = [this, afterFrame] {
        afterFrame();
        if (m_frames <= 2) {  // Print Screen pressed, then let go
            SDL_Event key{};
            key.type                = m_frames == 1 ? SDL_KEYDOWN : SDL_KEYUP;
            key.key.timestamp       = SDL_GetTicks();
            key.key.state           = m_frames == 1 ? SDL_PRESSED : SDL_RELEASED;
            key.key.keysym.scancode = SDL_SCANCODE_PRINTSCREEN;
            SDL_PushEvent(&key);
        }
    };
    EXPECT_EQ(RunEntry({"127.0.0.1", "9000", "0", "1"}, options), ENTRY_EXIT_CLEAN);
    EXPECT_TRUE(m_errors.empty()) << m_errors.front();
    EXPECT_GE(m_frames, 4);

    // The same replay saved again now is refused; what was there is kept whole.
    EXPECT_TRUE(recorder.Save(ReplayFolder()).empty());
    EXPECT_EQ(ReadWholeFile(before.GetPath()), settingsBytes);
    EXPECT_EQ(ReadWholeFile(replay), replayBytes);
    EXPECT_EQ(ReadReplayFile(replay, REPLAY_TAGS_DANCE).status, ReplayReadStatus::Read);
}

TEST_F(Entry, TheSettingsRecordDrivesTheKeyBindingsAndVolumesThroughTheManagers) {
    CGameConfig config;
    ConnectConfigSinks(config);
    config.SetBgVolume(40);  // no sound manager yet: only stored
    EXPECT_EQ(config.GetBgVolume(), 40);

    CSoundMgr sound;
    config.SetBgVolume(90);
    config.SetSeVolume(91);
    config.SetGameMusicVolume(92);
    EXPECT_EQ(sound.GetBGMVolume(), 90);
    EXPECT_EQ(sound.GetSEVolume(), 91);
    EXPECT_EQ(sound.GetGameMusicVolume(), 92);

    CInputMgrDInput input;
    input.Initialize();
    config.ApplyKeyMap7();
    ASSERT_NE(input.GetKeyBindings(), nullptr);
    EXPECT_FALSE(input.GetKeyBindings()->GetBindings().empty());
    input.Shutdown();
}

TEST(ExitPage, OpensOnlyWebAddressesWithoutAShell) {
    const CTempDir dir;
    const auto     opener = dir / "opener.sh";
    const auto     out    = dir / "opened.txt";
    WriteWholeFile(opener, "#!/bin/sh\nprintf '%s|' \"$@\" > \"" + out.string() + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    const struct {
        std::string address;
        bool        opened;
    } cases[] = {
        {"", false},
        {"file:///etc/passwd", false},
        {"https://example.com/a b", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.com/bye?x=1;$(touch${IFS}z)", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(out);
        EXPECT_EQ(OpenExitPageAt(c.address, opener.c_str()), c.opened) << c.address;
        if (!c.opened) {
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ReadWholeFile(out), c.address + "|") << "one argument, as given";
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "z"));
}

}  // namespace
