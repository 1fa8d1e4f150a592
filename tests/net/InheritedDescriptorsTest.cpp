// What a program the client starts (the web opener) inherits from it: none of the client's
// descriptors, above all not the game's connection nor the runtime log it writes.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "net/NetHandler.h"
#include "net/NetPeer.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/ShellOpen.h"

namespace {

namespace fs = std::filesystem;

constexpr auto WAIT = std::chrono::seconds(10);

// What each open descriptor of this process names, by number.
std::vector<std::pair<int, std::string>> OwnDescriptors() {
    std::vector<std::pair<int, std::string>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path  target = fs::read_symlink(entry.path(), ec);
        if (!ec) {
            found.emplace_back(std::stoi(entry.path().filename().string()), target.string());
        }
    }
    return found;
}

TEST(InheritedDescriptors, AStartedProgramHoldsNeitherTheConnectionNorTheLog) {
    CTempDir       home;
    CScopedEnv     env("XDG_DATA_HOME", home.Path().string());
    const fs::path logPath = home / "DefaultLog.xml";
    CLogMgr        log(logPath, LOG_THRESHOLD_ERRORS);
    std::array<uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(3);
    CNetListener listener(ServerIdentity::FromSeed(seed));
    ASSERT_TRUE(listener.IsListening());
    const std::unique_ptr<INetHandler> client = CreateWirelink();
    ASSERT_TRUE(client->Connect("127.0.0.1", listener.GetPort()))
        << GbkToUtf8(client->GetLastError());
    const auto peer = listener.WaitPeer(10000);
    ASSERT_NE(peer, nullptr);

    // Ours are made close-on-exec as they open: the connection's both ends, the listener and
    // the log.
    int sockets = 0;
    for (const auto& [fd, target] : OwnDescriptors()) {
        if (target.rfind("socket:", 0) == 0 || target == logPath.string()) {
            SCOPED_TRACE(target);
            sockets += target.rfind("socket:", 0) == 0 ? 1 : 0;
            const int flags = fcntl(fd, F_GETFD);
            EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC) != 0) << "descriptor " << fd;
        }
    }
    EXPECT_GE(sockets, 3);

    // The opener's child lists what it holds.
    const fs::path listed = home / "held.txt";
    WriteWholeFile(home / "list.sh",
                   "for f in /proc/$$/fd/*; do readlink \"$f\"; done > '" + listed.string() +
                       ".part'\nmv '" + listed.string() + ".part' '" + listed.string() + "'\n");
    ASSERT_TRUE(ShellOpenProgram("sh", (home / "list.sh").string()));
    const auto deadline = std::chrono::steady_clock::now() + WAIT;
    while (!fs::exists(listed) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(fs::exists(listed));
    std::istringstream held(ReadWholeFile(listed));
    int                count = 0;
    for (std::string line; std::getline(held, line); ++count) {
        EXPECT_NE(line.rfind("socket:", 0), 0u) << line;
        EXPECT_NE(line, logPath.string());
    }
    EXPECT_GT(count, 0);
}

}  // namespace
