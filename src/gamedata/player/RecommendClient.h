#pragma once

// The recommendation client: suggests shop items to the player from the items the player
// wears. The service behind it is reached through IRecommendService; this platform has none,
// so the default service recommends nothing and the client answers -1, as it does whenever the
// service gives nothing back.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gamedata/player/PlayerInfo.h"

// What the client needs of a recommendation service.
class IRecommendService {
public:
    virtual ~IRecommendService() = default;

    virtual void Init()                           = 0;
    virtual void LogIn(const CPlayerInfo* player) = 0;  // may take long: runs on its own thread
    virtual void LogOut()                         = 0;
    virtual void Exit()                           = 0;
    // Returns the number of recommendations and their text, item codes separated by blanks.
    virtual int32_t Recommend(const CPlayerInfo* player, int32_t flag, const std::string& text,
                              int32_t count, std::string& out) = 0;
};

// The service of this platform: there is none, so nothing is recommended.
std::unique_ptr<IRecommendService> CreateRecommendService();

class CRecommendClient;
extern CRecommendClient* g_pRecommendClient;

class CRecommendClient {
public:
    static constexpr int32_t RECOMMEND_COUNT = 6;

    explicit CRecommendClient(
        std::unique_ptr<IRecommendService> service = CreateRecommendService());
    ~CRecommendClient();
    CRecommendClient(const CRecommendClient&)            = delete;
    CRecommendClient& operator=(const CRecommendClient&) = delete;

    void Init();  // right after construction
    // Starts the log-in on its own thread, once per run, with a copy of the local player's
    // record: the player data may drop its records while the thread still reads.
    void StartLogin(const CPlayerInfo* player);
    // -1 before the log-in has returned or when the service gives nothing; otherwise appends
    // the recommended item codes to `out` and returns 0.
    int32_t Recommend(const std::string& text, int32_t unused, int32_t flag,
                      std::vector<int32_t>& out);
    void    LogOut();
    void    Shutdown();

    bool IsLoggedIn() const { return m_loggedIn.load(std::memory_order_acquire); }

private:
    void JoinLogin();

    std::unique_ptr<IRecommendService> m_service;
    std::unique_ptr<const CPlayerInfo> m_player;
    std::atomic<bool>                  m_loggedIn{false};
    std::thread                        m_loginThread;
    bool                               m_loginStarted = false;
};

// The service's answer: the pieces between blanks, each read as a decimal number.
void ParseRecommendation(const std::string& text, std::vector<int32_t>& out);
