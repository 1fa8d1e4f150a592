/*
 * Passes requests for item suggestions to a service and turns its text answer into item codes. The
 * log-in runs on its own thread and sets an atomic flag when it returns; until then requests are
 * refused. Log-out, shutdown and destruction first wait for that thread, because it uses the
 * service and the copied player record. The constructor points the global at the new client.
 */
#include "gamedata/player/RecommendClient.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "platform/LogMgr.h"

CRecommendClient* g_pRecommendClient = nullptr;

namespace {

class CNoRecommendService final : public IRecommendService {
public:
    void    Init() override {}
    void    LogIn(const CPlayerInfo* /*player*/) override {}
    void    LogOut() override {}
    void    Exit() override {}
    int32_t Recommend(const CPlayerInfo* /*player*/, int32_t /*flag*/, const std::string& /*text*/,
                      int32_t /*count*/, std::string& out) override {
        out.clear();
        return 0;
    }
};

// atoi's reading, without its overflow: leading blanks, a sign, digits; anything else ends it.
int32_t ReadNumber(const std::string& piece) {
    const char* const begin = piece.c_str();
    char*             end   = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would spoil a good
    // number.
    errno                   = 0;
    const long value        = std::strtol(begin, &end, 10);
    if (end == begin) {
        return 0;
    }
    // Covers a long of 32 bits through ERANGE and one of 64 bits through the comparisons:
    // 3000000000 becomes INT32_MAX either way.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN) {
        return value < 0 ? INT32_MIN : INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

std::unique_ptr<IRecommendService> CreateRecommendService() {
    return std::make_unique<CNoRecommendService>();
}

void ParseRecommendation(const std::string& text, std::vector<int32_t>& out) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = text.find(' ', at);
        const size_t end   = blank == std::string::npos ? text.size() : blank;
        // Skips the empty pieces between neighbouring blanks: "12  34 " gives 12 and 34. A piece
        // without digits still adds a 0.
        if (end > at) {
            out.push_back(ReadNumber(text.substr(at, end - at)));
        }
        at = end + 1;
    }
}

CRecommendClient::CRecommendClient(std::unique_ptr<IRecommendService> service)
    : m_service(service != nullptr ? std::move(service) : CreateRecommendService()) {
    g_pRecommendClient = this;
}

CRecommendClient::~CRecommendClient() {
    // The thread works on this object's members, and destroying a std::thread that is still
    // joinable ends the program.
    JoinLogin();
    if (g_pRecommendClient == this) {
        g_pRecommendClient = nullptr;
    }
}

void CRecommendClient::Init() {
    m_service->Init();
}

void CRecommendClient::StartLogin(const CPlayerInfo* player) {
    if (m_loginStarted) {
        return;
    }
    // Set before the thread is tried, so a failed start is not repeated and the client simply
    // stays logged out.
    m_loginStarted = true;
    m_player       = player != nullptr ? std::make_unique<const CPlayerInfo>(*player) : nullptr;
    try {
        m_loginThread = std::thread([this] {
            m_service->LogIn(m_player.get());
            // The release pairs with the acquire in IsLoggedIn: whoever sees true also sees what
            // the log-in wrote before it.
            m_loggedIn.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& e) {
        MRV_LOG_ERROR("cannot start the recommendation log-in: %s", e.what());
    }
}

int32_t CRecommendClient::Recommend(const std::string& text, int32_t /*unused*/, int32_t flag,
                                    std::vector<int32_t>& out) {
    if (!IsLoggedIn()) {
        return -1;
    }
    std::string   answer;
    const int32_t count = m_service->Recommend(m_player.get(), flag, text, RECOMMEND_COUNT, answer);
    if (count <= 0) {
        return -1;
    }
    ParseRecommendation(answer, out);
    return 0;
}

void CRecommendClient::LogOut() {
    // A log-in still under way would mark the client logged in after this log-out.
    JoinLogin();
    m_service->LogOut();
    m_loggedIn.store(false, std::memory_order_release);
}

void CRecommendClient::Shutdown() {
    JoinLogin();
    m_service->Exit();
}

void CRecommendClient::JoinLogin() {
    // False when no thread was started or it was already joined, so LogOut, Shutdown and the
    // destructor may follow one another.
    if (m_loginThread.joinable()) {
        m_loginThread.join();
    }
}
