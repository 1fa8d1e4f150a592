#pragma once

// A music player and sound manager on the wave output, set up as the second start-up stage
// does, inside a fresh installation folder.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "SoundTestEnv.h"
#include "TestSupport.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

// Every binary that uses the fixture plays into the wave file from its start.
inline const bool g_waveOutputReady = (WaveOutputPath(), true);

class CSoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_cwd   = std::make_unique<CScopedCurrentDir>(m_install.Path());
        m_music = std::make_unique<CSysMusic>();
        ASSERT_EQ(m_music->Init(), 1);
        m_mgr = std::make_unique<CSoundMgr>();
        ASSERT_TRUE(m_mgr->CreateOutput(0, nullptr));
        m_mgr->InitChannels();
    }
    void TearDown() override {
        m_mgr.reset();
        m_music.reset();
        m_cwd.reset();
    }

    // Polls a condition that the mixer makes true; false when it never does.
    static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 3000) {
        for (int waited = 0; waited < timeoutMs; waited += 5) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    CTempDir                           m_install;
    std::unique_ptr<CScopedCurrentDir> m_cwd;
    std::unique_ptr<CSysMusic>         m_music;
    std::unique_ptr<CSoundMgr>         m_mgr;
};
