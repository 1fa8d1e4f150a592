#pragma once

// The real UI manager on the recording device, with dialog layouts as loose files of the UI
// pack, and both clocks driven by hand: the controls' frame clock and the client clock that
// the spin effects read.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "CaptureDevice.h"
#include "MrvUIMgr.h"
#include "TestSupport.h"
#include "UITestSupport.h"
#include "platform/Clock.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"

class CDialogFixture : public ::testing::Test {
protected:
    CDialogFixture() : m_cwdSaved(std::filesystem::current_path()), m_clientClock(5000) {
        std::filesystem::current_path(m_dir.Path());
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_ui.Initialize();
        SetCurrentPack("Datas\\UI.bin");
    }
    ~CDialogFixture() override {
        m_ui.Shutdown();
        ResetCurrentPack();
        std::error_code ec;
        std::filesystem::current_path(m_cwdSaved, ec);
    }

    void Write(const std::string& path, const std::string& body) {
        std::string file = path;
        std::replace(file.begin(), file.end(), '\\', '/');
        const std::filesystem::path full = m_dir.Path() / "Datas" / "UI" / file;
        std::filesystem::create_directories(full.parent_path());
        WriteWholeFile(full, "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n" + body);
    }
    // One frame of `ms` on both clocks, the UI updated.
    void Frame(uint32_t ms) {
        m_clock.Frame(ms);
        m_clientClock.Advance(ms);
        m_ui.Update();
    }

    CTempDir              m_dir;
    std::filesystem::path m_cwdSaved;
    CHandClock            m_clock;
    CManualClockScope     m_clientClock;
    CRenderSysD3D         m_render;
    CMrvUIMgr             m_ui;
};
