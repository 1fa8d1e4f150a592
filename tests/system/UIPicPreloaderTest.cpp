/*
 * Runs the picture preloader with a fake folder loader in place of real texture loading, so the
 * tests see which folders are asked for, in what order, and what status each group ends in. A
 * threaded test installs its loader, calls Start and then OnStateLoaded, and the callback runs on
 * the worker while the test waits. Results reach the test thread through a list guarded by a
 * mutex, or through counters guarded by a local gate. The last test starts no worker and calls the
 * stop check directly.
 */
#include "system/UIPicPreloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WAIT_MS = 10000;  // a bound for a loaded machine, never reached when it works

// Records the folders the worker asks for.
class Preloader : public ::testing::Test {
protected:
    std::vector<std::string> Folders() {
        // The worker may be appending while the test thread reads, so the copy is made under the
        // lock and the caller gets a snapshot.
        const std::lock_guard lock(m_lock);
        return m_folders;
    }
    void Record(const std::string& folder) {
        const std::lock_guard lock(m_lock);
        m_folders.push_back(folder);
    }

    std::mutex               m_lock;
    std::vector<std::string> m_folders;
    // Declared last and so destroyed first, while the mutex and the list that a loader callback
    // uses still exist.
    CUIPicPreloader          m_preloader;
};

TEST_F(Preloader, TheLoginScreenRequestsTheServerSelectionFoldersInOrder) {
    m_preloader.SetFolderLoader([this](const std::string& folder, int32_t group) {
        EXPECT_EQ(group, 2);
        Record(folder);
        return true;
    });
    m_preloader.Start();
    m_preloader.OnStateLoaded();  // the login state (group 1) has loaded
    ASSERT_TRUE(m_preloader.WaitFinished(WAIT_MS));
    const std::vector<std::string> folders = Folders();
    ASSERT_EQ(folders.size(), 16u);
    EXPECT_EQ(folders.front(), "TeachingDlg\\");
    EXPECT_EQ(folders[3], "MerryDlg\\");
    EXPECT_EQ(folders.back(), "CohabitDlg\\");
    EXPECT_EQ(m_preloader.GetGroupStatus(2), PRELOAD_LOADED);
}

TEST_F(Preloader, GoingFromLoginStraightToTheHallLoadsThreeFolders) {
    m_preloader.SetFolderLoader([this](const std::string& folder, int32_t) {
        // Written from inside the first callback, so the change arrives while group 2 is loading.
        // The load is then expected to shrink from sixteen folders to three and still end as
        // loaded.
        m_preloader.m_currentGroup = CUIPicPreloader::GROUP_HALL;  // the player went on
        Record(folder);
        return true;
    });
    m_preloader.Start();
    m_preloader.OnStateLoaded();
    ASSERT_TRUE(m_preloader.WaitFinished(WAIT_MS));
    EXPECT_EQ(Folders(),
              (std::vector<std::string>{"TeachingDlg\\", "NewPlayerDlg\\", "LobbyselHelp\\"}));
    EXPECT_EQ(m_preloader.GetGroupStatus(2), PRELOAD_LOADED);
}

TEST_F(Preloader, AFailedFolderGivesEveryGroupUpAndNobodyWaits) {
    m_preloader.SetFolderLoader([this](const std::string& folder, int32_t) {
        Record(folder);
        return folder != "NewPlayerDlg\\";
    });
    m_preloader.Start();
    m_preloader.OnStateLoaded();
    // The status of group 16 ends this loop, not the result of WaitFinished. A thousand rounds of
    // at most 10 ms bound it to about ten seconds.
    for (int i = 0; i < 1000 && m_preloader.GetGroupStatus(16) != PRELOAD_GAVEUP; ++i) {
        m_preloader.WaitFinished(10);
    }
    EXPECT_EQ(m_preloader.GetGroupStatus(2), PRELOAD_GAVEUP);
    EXPECT_EQ(m_preloader.GetGroupStatus(16), PRELOAD_GAVEUP);
    // TeachingDlg succeeds and NewPlayerDlg, the second folder, fails, so two calls are recorded.
    EXPECT_EQ(Folders().size(), 2u) << "the first failure ends the load";
}

TEST_F(Preloader, StopInTheMiddleOfALoadJoinsBetweenTwoTextures) {
    std::mutex              gate;
    std::condition_variable moved;
    // Both counters are shared with the worker and guarded by the gate until the worker has been
    // stopped.
    int                     permits = 2, loaded = 0;
    // Each folder has many textures; the test lets two through, then stops the worker, which
    // must not wait for another texture (a worker that did would hang here).
    m_preloader.SetFolderLoader([&](const std::string&, int32_t group) {
        for (int texture = 0; texture < 100; ++texture) {
            // Asked on every turn, retries included, and before the gate is taken, so a stop is
            // noticed within about one wait of 1 ms.
            if (m_preloader.ShouldStopLoad(group)) {
                return false;
            }
            std::unique_lock lock(gate);
            // With two permits, textures 0 and 1 pass. At texture 2 the wait times out, the index
            // drops to 1 and the loop raises it to 2 again.
            if (!moved.wait_for(lock, std::chrono::milliseconds(1), [&] { return permits > 0; })) {
                --texture;  // no permit yet: ask again whether to stop
                continue;
            }
            --permits;
            ++loaded;
            moved.notify_all();
        }
        return true;
    });
    m_preloader.Start();
    m_preloader.OnStateLoaded();
    {
        // The inner scope gives the gate back before Stop. Were it still held, the worker could
        // not finish its wait and the join would hang.
        std::unique_lock lock(gate);
        ASSERT_TRUE(moved.wait_for(lock, std::chrono::milliseconds(WAIT_MS), [&] { return loaded == 2; }));
    }
    m_preloader.Stop();
    EXPECT_FALSE(m_preloader.IsWorkerRunning());
    // Read without the gate, because the worker has ended by now.
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(m_preloader.GetGroupStatus(2), PRELOAD_IDLE) << "reset by the stop";
}

TEST_F(Preloader, AStateChangeDuringTheLoadIsTakenUpByTheLoad) {
    m_preloader.SetGroupStatus(2, PRELOAD_REQUESTED);
    EXPECT_FALSE(m_preloader.ShouldStopLoad(2));
    // The question about group 5 must leave this flag set, for the next one about group 2 to be
    // answered with true. That answer then clears it, so one change stops a load once.
    m_preloader.m_changePending = 1;
    EXPECT_FALSE(m_preloader.ShouldStopLoad(5)) << "not a requested group";
    EXPECT_TRUE(m_preloader.ShouldStopLoad(2));
    EXPECT_EQ(m_preloader.m_changePending, 0);
}

}  // namespace
