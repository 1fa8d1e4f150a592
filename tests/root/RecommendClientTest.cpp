/*
 * Runs CRecommendClient against a fake service, and once against its default one, to pin down what
 * a caller gets before, during and after the log-in. Each fake is handed over by unique_ptr while
 * the test keeps a reference to steer and read it, which is valid only as long as the client owns
 * it. StartLogin returns while the log-in is still held, so the tests poll IsLoggedIn before they
 * look at what the log-in produced.
 */
#include "gamedata/player/RecommendClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gamedata/player/PlayerInfoMgr.h"

namespace {

// A service whose log-in waits until the test lets it return.
class CFakeService : public IRecommendService {
public:
    void Init() override {}
    void LogIn(const CPlayerInfo* player) override {
        ++logIns;
        // A test that sets holdLogIn has to clear it before it waits, or the log-in never returns
        // and WaitLoggedIn runs out.
        while (holdLogIn.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (player != nullptr) {
            // The id is read after the hold, so it shows the record as it stands at release and
            // not as it stood at StartLogin.
            loggedInAs = std::string(TextOf(player->idText));
        }
    }
    void    LogOut() override { ++logOuts; }
    void    Exit() override {}
    int32_t Recommend(const CPlayerInfo*, int32_t, const std::string&, int32_t count,
                      std::string& out) override {
        askedCount = count;
        out        = answer;
        return answerCount;
    }

    std::atomic<bool> holdLogIn{false};
    std::string       loggedInAs;  // read after IsLoggedIn
    std::atomic<int>  logIns{0};
    int               logOuts     = 0;
    int32_t           askedCount  = 0;
    std::string       answer      = "12 34 56";
    int32_t           answerCount = 3;
};

// Gives up after 5000 sleeps of a millisecond, so at least five seconds; the closing call still
// counts a log-in that finished during the last sleep.
bool WaitLoggedIn(const CRecommendClient& client) {
    for (int i = 0; i < 5000 && !client.IsLoggedIn(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return client.IsLoggedIn();
}

TEST(RecommendClient, AnswersMinusOneUntilTheLogInHasReturned) {
    auto  owned       = std::make_unique<CFakeService>();
    auto& service     = *owned;
    service.holdLogIn = true;
    CRecommendClient     client(std::move(owned));
    std::vector<int32_t> items{5};
    EXPECT_EQ(client.Recommend("101", 3, 0, items), -1);
    client.StartLogin(nullptr);
    // The log-in has been started but is held, so the answer is still -1 and items keeps its 5.
    EXPECT_EQ(client.Recommend("101", 3, 0, items), -1);
    EXPECT_EQ(items, std::vector<int32_t>{5});

    service.holdLogIn = false;
    ASSERT_TRUE(WaitLoggedIn(client));
    EXPECT_EQ(client.Recommend("101", 3, 1, items), 0);
    // The parsed numbers are appended, so the 5 from before stays in front.
    EXPECT_EQ(items, (std::vector<int32_t>{5, 12, 34, 56}));
    EXPECT_EQ(service.askedCount, CRecommendClient::RECOMMEND_COUNT);

    client.StartLogin(nullptr);  // at most once a run
    client.LogOut();
    EXPECT_EQ(service.logIns.load(), 1);
    EXPECT_EQ(client.Recommend("101", 3, 0, items), -1);
    client.Shutdown();
}

TEST(RecommendClient, TheLogInKeepsItsOwnCopyOfTheLocalRecord) {
    auto  owned       = std::make_unique<CFakeService>();
    auto& service     = *owned;
    service.holdLogIn = true;
    CRecommendClient client(std::move(owned));
    {
        CPlayerInfoMgr players;
        CPlayerInfo    local;
        SetText(local.nickname, "me");
        SetText(local.idText, "4321");
        players.AddPlayer(local, true, true);
        client.StartLogin(players.GetLocalPlayer());
        players.Clear();  // the server selection drops every record while the log-in runs
    }
    // By now the manager and its records are gone, so a client that had kept only the pointer
    // would let the fake read a dead record.
    service.holdLogIn = false;
    ASSERT_TRUE(WaitLoggedIn(client));
    EXPECT_EQ(service.loggedInAs, "4321");
    client.Shutdown();
}

TEST(RecommendClient, NothingRecommendedAnswersMinusOne) {
    auto  owned         = std::make_unique<CFakeService>();
    auto& service       = *owned;
    // The fake's text stays "12 34 56", so the count alone has to decide the result.
    service.answerCount = 0;  // a text came back all the same
    CRecommendClient client(std::move(owned));
    client.StartLogin(nullptr);
    ASSERT_TRUE(WaitLoggedIn(client));
    std::vector<int32_t> items;
    EXPECT_EQ(client.Recommend("7", 3, 0, items), -1);
    EXPECT_TRUE(items.empty());
}

TEST(RecommendClient, ThisPlatformsServiceRecommendsNothing) {
    CRecommendClient client;
    EXPECT_EQ(g_pRecommendClient, &client);
    client.Init();
    client.StartLogin(nullptr);
    ASSERT_TRUE(WaitLoggedIn(client));
    std::vector<int32_t> items;
    EXPECT_EQ(client.Recommend("7", 3, 0, items), -1);
    client.LogOut();
    client.Shutdown();
}

TEST(RecommendClient, AnswerTextIsCutAtBlanks) {
    struct Case {
        const char*          text;
        std::vector<int32_t> expected;
    };
    // Runs of blanks yield no items, a word that is no number reads as 0, and a value too large
    // for 32 bits stops at INT32_MAX.
    const Case cases[] = {
        {"12 34 56", {12, 34, 56}}, {"  7  8 ", {7, 8}},          {"", {}},
        {"x 5 -3", {0, 5, -3}},     {"99999999999", {INT32_MAX}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> items;
        ParseRecommendation(c.text, items);
        EXPECT_EQ(items, c.expected) << c.text;
    }
}

}  // namespace
