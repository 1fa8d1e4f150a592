#pragma once

// Layouts as loose files below the UI pack's folder of a temporary installation, read into a
// screen control with a small UI manager that keeps the name maps.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ArchiveFixture.h"
#include "TestSupport.h"
#include "UITestSupport.h"
#include "system/PackFile.h"

inline const std::string XML_HEAD = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n";

class CLayoutFixture : public ::testing::Test {
protected:
    CLayoutFixture() : m_cwd(m_dir.Path()) { SetCurrentPack("Datas\\UI.bin"); }
    ~CLayoutFixture() override {
        m_screen.DeleteChildren();
        ResetCurrentPack();
    }

    void Write(const std::string& path, const std::string& gbk) {
        const std::filesystem::path file = m_dir.Path() / "Datas" / "UI" / path;
        std::filesystem::create_directories(file.parent_path());
        WriteWholeFile(file, gbk);
    }
    bool Load(const std::string& body) {
        Write("Test/a.xml", XML_HEAD + body);
        return m_reader.LoadScreen(&m_screen, "Test\\a.xml");
    }
    Ctl2D::CCtlEventSink* Find(const std::string& name) const {
        const auto it = m_ui.controls.find(name);
        return it != m_ui.controls.end() ? it->second : nullptr;
    }

    template <class T>
    T* FindAs(const std::string& name) const {
        return dynamic_cast<T*>(Find(name));
    }
    // The error of a layout that must fail.
    std::string Error(const std::string& body) {
        return Load(body) ? std::string("(loaded)") : m_reader.GetError();
    }

    CTempDir                   m_dir;
    CScopedCwd                 m_cwd;
    CFakeUIMgr                 m_ui;
    Ctl2D::CXMLInterfacePharse m_reader;
    Ctl2D::CCtlStatic          m_screen;
};
