// A hostile server's long lists as the client's frames take them: 100 channel user lists of
// 2,000 new names each, and 100 mail lists of 1,000 new mails, sent at once over loopback and
// pumped frame by frame through the router into the player data and the mail cache. Goal: no
// frame over 50 ms on one core (worst_frame_ms, the main thread's processor time in its worst
// frame; worst_frame_wall_ms beside it counts the machine's other work too). The benchmark
// fails when a list does not arrive whole or the lists' entries are not where they belong.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include <time.h>

#include "BenchLoopback.h"
#include "FloodLists.h"
#include "StateMgr.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/MailCache.h"
#include "net/NetHandler.h"
#include "net/NetPeer.h"

namespace {

constexpr int32_t LISTS = 100;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A client connected to a loopback server that reads and drops whatever the client asks, as a
// server that only floods does, with the router and the managers the lists go to.
struct FloodSetup : CBenchLoopback {
    FloodSetup() : CBenchLoopback([](CNetPeer&, CMsg&) {}) {
        if (!Ready()) {
            return;
        }
        GameLinks links;  // the players' requests go out, as a real client's do
        links.send = [this](const CMsg& msg, int flag) { client->Send(msg, flag); };
        SetGameLinks(std::move(links));
        client->AddHandler([this](CMsg& msg) {
            router.DispatchMessage(msg);
            if (msg.GetID() == MSG_MAIL_LIST) {
                msg.Clear();
                PutMailList(msg);  // as every screen that asks for the list does
            }
            lists += msg.GetID() == MSG_CHANNEL_USERS || msg.GetID() == MSG_MAIL_LIST ? 1 : 0;
            lists += msg.GetID() == MSG_FRIEND_LIST || msg.GetID() == MSG_FRIEND_ADDED ? 1 : 0;
        });
    }
    ~FloodSetup() {
        SetGameLinks({});
        Stop();
    }

    CStateMgr                    router;
    CPlayerInfoMgr               players;
    CMailCache                   mails;
    CFriendNameList              friendNames;
    int32_t                      lists = 0;
};

// Sends the lists and pumps frames until every list has arrived; the worst frame is the count
// that matters. Only lists that arrived count.
template <class MakeList, class Check>
void FloodFrames(benchmark::State& state, MakeList makeList, Check check, int32_t count = LISTS) {
    FloodSetup setup;
    if (!setup.Ready()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    double worstMs     = 0;
    double worstWallMs = 0;
    size_t frames      = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.players.Clear();
        setup.mails.Clear();
        setup.lists = 0;
        for (int32_t list = 0; list < count; ++list) {
            if (!setup.peer->Send(makeList(list))) {
                state.SkipWithError("the server could not send a list");
                return;
            }
        }
        state.ResumeTiming();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (setup.lists < count && std::chrono::steady_clock::now() < deadline) {
            const auto   start    = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            setup.client->Pump();
            worstMs = std::max(worstMs, ThreadCpuMs() - cpuStart);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            worstWallMs = std::max(worstWallMs, ms);
            ++frames;
        }
        if (setup.lists != count) {
            state.SkipWithError("not every list arrived");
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
    state.counters["goal_frame_ms"] = 50;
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
