// A hostile server's long lists as the client's frames take them: 100 channel user lists of
// 2,000 new names each, and 100 mail lists of 1,000 new mails, sent at once over loopback and
// pumped frame by frame through the router into the player data and the mail cache. Goal: no
// frame over 50 ms on one core (worst_frame_ms, the main thread's processor time in its worst
// frame; worst_frame_wall_ms beside it counts the machine's other work too). The server sends
// its keep-alive in the middle of the lists and after them: keepalive_answer_ms is the longest
// its answer took to reach the server from the first frame on. held_mb is what a flood leaves
// held. The benchmark fails when a list does not arrive whole, the lists' entries are not where
// they belong, a keep-alive goes unanswered or a flood leaves more than goal_held_mb held.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <time.h>

#include "BenchLoopback.h"
#include "FloodLists.h"
#include "HeldBytes.h"
#include "StateMgr.h"
#include "TestSupport.h"
#include "dialog/lobby/InviteDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"
#include "net/NetHandler.h"
#include "net/NetPeer.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t LISTS = 100;
// The lists at their limits hold some 30 MB (the known players' 10,000 records); one list
// unbounded holds hundreds after these floods.
constexpr int64_t HELD_MARGIN_BYTES = int64_t{64} << 20;

// The answers to its keep-alives the flooding server has heard; its own thread counts them.
std::atomic<int32_t> g_keepAliveAnswers{0};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A client connected to a loopback server that reads and drops whatever the client asks, as a
// server that only floods does, but for the answers to its keep-alives, with the router and the
// managers the lists go to.
struct FloodSetup : CBenchLoopback {
    FloodSetup()
        : CBenchLoopback([](CNetPeer&, CMsg& msg) {
              g_keepAliveAnswers += msg.GetID() == MSG_KEEP_ALIVE_ACK ? 1 : 0;
          }) {
        if (!Ready()) {
            return;
        }
        GameLinks links;  // the players' requests go out, as a real client's do
        links.send = [this](const CMsg& msg, int flag) { client->Send(msg, flag); };
        SetGameLinks(std::move(links));
        client->AddHandler([this](CMsg& msg) {
            router.DispatchMessage(msg);
            if (msg.GetID() == MSG_KEEP_ALIVE) {
                // The router answers through the game's connection; this client stands for it.
                client->Send(CMsg(MSG_KEEP_ALIVE_ACK), 0);
            }
            if (msg.GetID() == MSG_MAIL_LIST) {
                msg.Clear();
                PutMailList(msg);  // as every screen that asks for the list does
            }
            if (invite != nullptr && msg.GetID() == MSG_CHANNEL_USERS) {
                msg.Clear();
                invite->OnMsg(&msg);  // the room's invitation dialog, open while they come
            }
            lists += msg.GetID() == MSG_CHANNEL_USERS || msg.GetID() == MSG_MAIL_LIST ? 1 : 0;
            lists += msg.GetID() == MSG_FRIEND_LIST || msg.GetID() == MSG_FRIEND_ADDED ? 1 : 0;
        });
    }
    ~FloodSetup() {
        SetGameLinks({});
        Stop();
    }
    void Reset() {
        players.Clear();
        mails.Clear();
        lists = 0;
    }

    CStateMgr                    router;
    CPlayerInfoMgr               players;
    CMailCache                   mails;
    CFriendNameList              friendNames;
    int32_t                      lists = 0;

    std::unique_ptr<CInviteDlg> invite;  // made by the benchmarks that flood it
};

// Sends the lists and pumps frames until every list has arrived; the worst frame is the count
// that matters. Only lists that arrived count.
// `count` messages are sent (a list each, by default); `inviteOpen` opens the room's invitation
// dialog while they come.
template <class Setup = FloodSetup, class MakeList, class Check>
void FloodFrames(benchmark::State& state, MakeList makeList, Check check, int32_t count = LISTS,
                 bool inviteOpen = false) {
    Setup setup;
    if (!setup.Ready()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    if (inviteOpen) {
        setup.invite = std::make_unique<CInviteDlg>();
    }
    double  worstMs       = 0;
    double  worstWallMs   = 0;
    double  worstAnswerMs = 0;
    size_t  frames        = 0;
    int64_t mostHeld      = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.Reset();
        const int64_t heldBefore = static_cast<int64_t>(HeldBytes());
        g_keepAliveAnswers       = 0;
        for (int32_t list = 0; list < count; ++list) {
            if ((list == count / 2 && !setup.peer->Send(CMsg(MSG_KEEP_ALIVE))) ||
                !setup.peer->Send(makeList(list))) {
                state.SkipWithError("the server could not send a list");
                return;
            }
        }
        if (!setup.peer->Send(CMsg(MSG_KEEP_ALIVE))) {
            state.SkipWithError("the server could not send its keep-alive");
            return;
        }
        state.ResumeTiming();
        const auto first    = std::chrono::steady_clock::now();
        const auto deadline = first + std::chrono::seconds(60);
        int32_t    heard    = 0;
        while ((setup.lists < count || heard < 2) && std::chrono::steady_clock::now() < deadline) {
            const auto   start    = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            setup.client->Pump();
            worstMs          = std::max(worstMs, ThreadCpuMs() - cpuStart);
            const auto   end = std::chrono::steady_clock::now();
            const double ms  = std::chrono::duration<double, std::milli>(end - start).count();
            worstWallMs      = std::max(worstWallMs, ms);
            ++frames;
            if (g_keepAliveAnswers.load() > heard) {
                heard         = g_keepAliveAnswers.load();
                worstAnswerMs = std::max(
                    worstAnswerMs, std::chrono::duration<double, std::milli>(end - first).count());
            }
        }
        if (setup.lists != count) {
            state.SkipWithError("not every list arrived");
            return;
        }
        if (heard != 2) {
            state.SkipWithError("the server did not hear the answers to its keep-alives");
            return;
        }
        mostHeld = std::max(mostHeld, static_cast<int64_t>(HeldBytes()) - heldBefore);
        if (mostHeld > HELD_MARGIN_BYTES) {
            state.SkipWithError("the flood left more than its margin held");
            return;
        }
        if (const char* const why = check(setup)) {
            state.SkipWithError(why);
            return;
        }
    }
    state.counters["worst_frame_ms"]      = worstMs;
    state.counters["worst_frame_wall_ms"] = worstWallMs;
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["keepalive_answer_ms"] = worstAnswerMs;
    state.counters["held_mb"]             = static_cast<double>(mostHeld) / (1 << 20);
    state.counters["goal_held_mb"]        = static_cast<double>(HELD_MARGIN_BYTES >> 20);
    state.counters["goal_frame_ms"]       = 50;
}

void BM_ChannelUserListsFrames(benchmark::State& state) {
    FloodFrames(
        state, [](int32_t list) { return ChannelUsers(list * 2000, 2000); },
        [](FloodSetup& setup) -> const char* {
            if (setup.players.CountKnownPlayers() < 2000 ||
                setup.players.CountKnownPlayers() > CPlayerInfoMgr::KNOWN_PLAYER_LIMIT) {
                return "the known players are not the last lists' names within the limit";
            }
            return setup.players.FindPlayer("user199999") == nullptr ? "the last name is unknown"
                                                                     : nullptr;
        });
}
BENCHMARK(BM_ChannelUserListsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MailListsFrames(benchmark::State& state) {
    FloodFrames(
        state, [](int32_t list) { return MailList(list * 1000, 1000); },
        [](FloodSetup& setup) -> const char* {
            if (setup.mails.Count() != MAIL_CACHE_LIMIT) {
                return "the mail cache does not hold the newest mails up to its limit";
            }
            return setup.mails.Find(LISTS * 1000 - 1) == nullptr ? "the newest mail is missing"
                                                                 : nullptr;
        });
}
BENCHMARK(BM_MailListsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 whole user lists of 2,000 new names into the room's open invitation dialog: each replaces
// the last, so a list's sorting and marking stays the size of one list.
void BM_InviteDialogListsFrames(benchmark::State& state) {
    FloodFrames(
        state, [](int32_t list) { return InviteUsers(list * 2000, 2000, false); },
        [](FloodSetup& setup) -> const char* {
            const std::vector<InviteUser>& users = setup.invite->GetUsers();
            if (users.size() != 2000) {
                return "the invitation dialog does not hold the last list alone";
            }
            return users.back().nickname != "guest198000" ? "the last list's users are missing"
                                                          : nullptr;
        },
        LISTS, true);
}
BENCHMARK(BM_InviteDialogListsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// --- the invite dialog: a hall at its limit of users, then friend lists as long as a frame
// holds (4,000 names), each list one frame's work. Goal: a list under 50 ms (worst_list_ms, the
// processor time of the slowest). Fails when the friends are not marked. ---

namespace {

void BM_InviteDialogFriendLists(benchmark::State& state) {
    CInviteDlg    dialog;  // its lists' upkeep, without the screen
    constexpr int PART = 500;
    for (int32_t first = 0; first < static_cast<int32_t>(CInviteDlg::USER_LIMIT); first += PART) {
        CMsg users = InviteUsers(first, PART, true, "user");
        dialog.OnMsg(&users);
    }
    if (dialog.GetUsers().size() != CInviteDlg::USER_LIMIT) {
        state.SkipWithError("the hall's users did not arrive");
        return;
    }
    constexpr int32_t NAMES = 4000;
    double            worst = 0;
    for (auto _ : state) {
        CMsg         names = FriendList(0, NAMES, "USER");
        const double start = ThreadCpuMs();
        dialog.OnMsg(&names);
        worst = std::max(worst, ThreadCpuMs() - start);
    }
    const auto friends = std::count_if(dialog.GetUsers().begin(), dialog.GetUsers().end(),
                                       [](const InviteUser& user) { return user.isFriend; });
    if (friends != NAMES) {
        state.SkipWithError("the listed friends are not the ones marked");
    }
    state.counters["worst_list_ms"] = worst;
    state.counters["goal_list_ms"]  = 50;
}
BENCHMARK(BM_InviteDialogFriendLists)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 roommate-board lists of 2,000 new posts, taken as the hall takes them, and 100 star lists
// of 1,000 new stars, which the player data hands to the agency's stars wherever the player is;
// after each the agency's question whether any star can level up, asked every agency frame.
struct BoardFloodSetup : FloodSetup {
    BoardFloodSetup() {
        if (!Ready()) {
            return;
        }
        client->AddHandler([this](CMsg& msg) {
            if (msg.GetID() == MSG_COHABIT_POSTS) {
                msg.Clear();
                posts.PutPostList(msg, "me");
                ++lists;
            } else if (msg.GetID() == MSG_STAR_LIST) {
                levelUpSeen = levelUpSeen || stars.AnyStarCanLevelUp();
                ++lists;
            }
        });
    }
    void Reset() {
        FloodSetup::Reset();
        posts.Clear();
        stars.ClearAgencies();
        CPlayerInfo local;
        SetText(local.nickname, "me");
        players.AddPlayer(local, true, true);
    }

    CPostCache     posts;
    CVevivStarData stars;
    bool           levelUpSeen = false;
};

void BM_RoommatePostsFrames(benchmark::State& state) {
    FloodFrames<BoardFloodSetup>(
        state, [](int32_t list) { return RoommatePosts(list * 2000, 2000); },
        [](BoardFloodSetup& setup) -> const char* {
            if (static_cast<size_t>(setup.posts.Count()) != POST_CACHE_LIMIT) {
                return "the board does not hold the newest posts up to its limit";
            }
            return setup.posts.GetAt(setup.posts.Count() - 1)->postId != LISTS * 2000 - 1
                       ? "the newest post is missing"
                       : nullptr;
        });
}
BENCHMARK(BM_RoommatePostsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StarListsFrames(benchmark::State& state) {
    FloodFrames<BoardFloodSetup>(
        state, [](int32_t list) { return StarList(list * 1000, 1000); },
        [](BoardFloodSetup& setup) -> const char* {
            if (static_cast<size_t>(setup.stars.GetStarCount("me")) != CVevivStarData::STAR_LIMIT) {
                return "the own agency does not hold the first stars up to its limit";
            }
            return setup.stars.FindStarById(0) == nullptr ? "the first star is missing" : nullptr;
        });
}
BENCHMARK(BM_StarListsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- owned items and family lists ---------------------------------------------------------------
// A server that answers every next-page request with 4,000 new owned items and more to follow;
// 2,000 family search results of 2,500 families nobody asked for; one clubhouse ask answered
// with 200 parts of 3,900 visitors. Same goal: no frame over 50 ms, and the lists within their
// limits.

struct FramesSeen {
    double worstMs     = 0;
    double worstWallMs = 0;
    size_t frames      = 0;

    template <class Frame>
    void Take(Frame frame) {
        const auto   start    = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        frame();
        worstMs = std::max(worstMs, ThreadCpuMs() - cpuStart);
        worstWallMs =
            std::max(worstWallMs, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
        ++frames;
    }
    void Report(benchmark::State& state) const {
        state.counters["worst_frame_ms"]      = worstMs;
        state.counters["worst_frame_wall_ms"] = worstWallMs;
        state.counters["frames"] =
            benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
        state.counters["goal_frame_ms"] = 50;
    }
};

// The pages the serving thread has answered, shared with it before the connection exists.
struct PagesServed {
    std::atomic<int32_t> pages{0};
};

struct OwnedItemFlood : CBenchLoopback {
    explicit OwnedItemFlood(PagesServed& served)
        : CBenchLoopback([&served](CNetPeer& peer, CMsg& msg) {
              if (msg.GetID() == MSG_ITEM_LIST_NEXT) {
                  const int32_t page = ++served.pages;
                  peer.Send(OwnedItemPage(page * 4000, 4000, 0, 1));
              }
          }) {
        if (!Ready()) {
            return;
        }
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) { client->Send(msg, flag); };
        SetGameLinks(std::move(links));
        client->AddHandler([this](CMsg& msg) {
            router.DispatchMessage(msg);
            ++pages;
        });
    }
    ~OwnedItemFlood() {
        SetGameLinks({});
        Stop();
    }

    CStateMgr   router;
    CMyItemList items;
    int32_t     pages = 0;
};

void BM_OwnedItemPagesFrames(benchmark::State& state) {
    PagesServed    served;
    OwnedItemFlood setup(served);
    if (!setup.Ready()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    FramesSeen seen;
    for (auto _ : state) {
        state.PauseTiming();
        served.pages = 0;
        setup.pages  = 0;
        if (!setup.peer->Send(OwnedItemPage(0, 4000, 1, 1))) {
            state.SkipWithError("the server could not send a page");
            return;
        }
        state.ResumeTiming();
        // Frames until no page has come for half a second: the client has stopped asking.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto       quietSince = std::chrono::steady_clock::now();
        int32_t    pagesSeen  = -1;
        while (std::chrono::steady_clock::now() < deadline &&
               std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(500)) {
            seen.Take([&] { setup.client->Pump(); });
            if (setup.pages != pagesSeen) {
                pagesSeen  = setup.pages;
                quietSince = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (setup.pages > CMyItemList::OWNED_ITEM_PAGE_LIMIT ||
            setup.items.items.size() != CMyItemList::OWNED_ITEM_LIMIT) {
            state.SkipWithError("the client kept asking or did not keep what came");
            return;
        }
    }
    seen.Report(state);
}
BENCHMARK(BM_OwnedItemPagesFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Family lists the server streams, pumped frame by frame through the router into the family
// data; the server keeps this much unsent at most, as the connection caps what waits.
constexpr size_t SERVER_BACKLOG_BYTES = 4u << 20;
template <class MakeList, class Check>
void FamilyFloodFrames(benchmark::State& state, int32_t lists, bool askVisitors,
                       MakeList makeList, Check check) {
    CFamilyMgr family;  // both outlive the connection that reaches them
    int32_t    arrived = 0;
    FloodSetup setup;
    if (!setup.Ready()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    setup.client->AddHandler([&arrived](CMsg& msg) {
        arrived += msg.GetID() == MSG_FAMILY_SEARCH_RESULT ||
                           msg.GetID() == MSG_FAMILY_ROOM_PLAYERS
                       ? 1
                       : 0;
    });
    FramesSeen seen;
    for (auto _ : state) {
        state.PauseTiming();
        setup.players.Clear();
        family.Forget(FamilyList::Search);
        family.Forget(FamilyList::RoomPlayers);
        if (askVisitors) {
            family.Ask(FamilyList::RoomPlayers);
        }
        arrived = 0;
        state.ResumeTiming();
        // The server sends as fast as the connection takes it, the client pumps a frame between.
        int32_t    sent     = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (arrived < lists && std::chrono::steady_clock::now() < deadline) {
            while (sent < lists && setup.peer->GetPendingSendBytes() < SERVER_BACKLOG_BYTES) {
                if (!setup.peer->Send(makeList(sent, sent + 1 < lists))) {
                    state.SkipWithError("the server could not send a list");
                    return;
                }
                ++sent;
            }
            seen.Take([&] { setup.client->Pump(); });
        }
        if (arrived != lists) {
            state.SkipWithError("not every list arrived");
            return;
        }
        if (const char* const why = check(family)) {
            state.SkipWithError(why);
            return;
        }
    }
    seen.Report(state);
}

void BM_UnaskedFamilySearchFrames(benchmark::State& state) {
    FamilyFloodFrames(
        state, 2000, false,
        [](int32_t list, bool) { return FamilySearchResults(list * 2500, 2500, 0); },
        [](CFamilyMgr& family) -> const char* {
            return family.m_searchResults.empty() ? nullptr : "unasked results were kept";
        });
}
BENCHMARK(BM_UnaskedFamilySearchFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClubhouseVisitorPartsFrames(benchmark::State& state) {
    FamilyFloodFrames(
        state, 200, true,
        [](int32_t list, bool more) {
            return FamilyVisitors(list * 3900, 3900, more ? 1 : 0);
        },
        [](CFamilyMgr& family) -> const char* {
            return family.m_roomPlayers.size() == CFamilyMgr::LIST_LIMIT
                       ? nullptr
                       : "the visitors are not the first ones up to the limit";
        });
}
BENCHMARK(BM_ClubhouseVisitorPartsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// --- the runtime log under a flood of bad messages ----------------------------------------------
// 10,000 one-byte system texts (2016) a second for a minute, each logged as short by the chat's
// reader: 144 MB of log before the repeat filter. Goal: a second's flood costs under 50 ms of
// the main thread and the minute's log stays under 64 KB. It fails when the log grows past that.

namespace {

uint32_t s_floodNow = 0;
uint32_t FloodNow() {
    return s_floodNow;
}

void BM_SystemTextLogFlood(benchmark::State& state) {
    constexpr int SECONDS    = 60;
    constexpr int PER_SECOND = 10000;
    double        worstMs    = 0;
    uintmax_t     bytes      = 0;
    for (auto _ : state) {
        const CTempDir dir;
        {
            CLogMgr log(dir / "log.xml", LOG_THRESHOLD_WARNINGS, FloodNow);
            for (int second = 0; second < SECONDS; ++second) {
                const double cpuStart = ThreadCpuMs();
                for (int i = 0; i < PER_SECOND; ++i) {
                    s_floodNow = static_cast<uint32_t>(second * 1000 + i / 10);
                    LogWrite(LogLevel::Warning, "gamedata/chat/ChatSysMgr_Receive.cpp", 26,
                             "ReadChat", "chat message %u is short; ignored", 2016u);
                }
                worstMs = std::max(worstMs, ThreadCpuMs() - cpuStart);
            }
        }
        bytes = std::filesystem::file_size(dir / "log.xml");
        if (bytes > 64 * 1024) {
            state.SkipWithError("the flood filled the log");
            return;
        }
    }
    state.counters["worst_second_ms"] = worstMs;
    state.counters["log_bytes"]       = static_cast<double>(bytes);
    state.counters["goal_second_ms"]  = 50;
}
BENCHMARK(BM_SystemTextLogFlood)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100 friend lists of 4,300 new names each, and 100,000 answers of new friends: the friends stay
// within their limit, the former lists' names are forgotten as strangers, memory stays flat.
const char* CheckFriends(FloodSetup& setup, const std::string& newest) {
    if (setup.players.CountKnownPlayers() >
        CPlayerInfoMgr::KNOWN_PLAYER_LIMIT + CPlayerInfoMgr::FRIEND_LIMIT) {
        return "the known players passed their limits";
    }
    if (setup.players.CountListedFriends() != CPlayerInfoMgr::FRIEND_LIMIT ||
        static_cast<size_t>(setup.friendNames.GetCount()) != CPlayerInfoMgr::FRIEND_LIMIT) {
        return "the friends are not the first names up to their limit";
    }
    const CPlayerInfo* const last = setup.players.FindPlayer(newest);
    return last == nullptr || last->isFriend == 0 ? "the last list's first name is no friend"
                                                  : nullptr;
}

void BM_FriendListsFrames(benchmark::State& state) {
    FloodFrames(
        state, [](int32_t list) { return FriendList(list * 4300, 4300); },
        [](FloodSetup& setup) {
            return CheckFriends(setup, "f" + std::to_string((LISTS - 1) * 4300));
        });
}
BENCHMARK(BM_FriendListsFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FriendAnswersFrames(benchmark::State& state) {
    constexpr int32_t ANSWERS = 100000;
    FloodFrames(
        state, [](int32_t n) { return FriendAdded(n); },
        [](FloodSetup& setup) {
            return CheckFriends(setup, "added" + std::to_string(CPlayerInfoMgr::FRIEND_LIMIT - 1));
        },
        ANSWERS);
}
BENCHMARK(BM_FriendAnswersFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
