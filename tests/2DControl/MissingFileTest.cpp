// A picture, picture list, layout or motion a screen asks for and the pack does not hold is one
// warning in the log naming the file, however often it is asked for.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "ArchiveFixture.h"
#include "UITestSupport.h"
#include "avatar/MotionLib.h"
#include "platform/LogMgr.h"
#include "platform/RenderDeviceRecording.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Members are built in declaration order, so m_dir has to stay ahead of m_cwd, which is made from
// its path. m_log is in place before the constructor body runs, which lets the test also check
// what loading the motion library logged.
class MissingFiles : public ::testing::Test {
protected:
    MissingFiles() : m_cwd(m_dir.Path()) {
        CaptureStartDirectory();
        m_render.InitializeWithDevice(std::make_unique<CRecordingDevice>());
        m_textures = std::make_unique<CTextureMgr>(&m_render);
        // The table names one male motion, entry 0 of slot 4, and nothing here writes a file for
        // it. GetMotion(4, 0, true) asks for that same entry later.
        MotionNameTable table;
        table.male[4] = {"mwin0404"};
        SetCurrentPack("Datas\\Motion.bin");
        m_motions.LoadAll(table);
    }
    ~MissingFiles() override {
        // The texture manager was given a pointer to m_render, so it goes while m_render still
        // exists. The current pack is set by a free function and outlives the fixture unless it is
        // reset here.
        m_textures.reset();
        m_motions.Release();
        ResetCurrentPack();
    }

    CTempDir                     m_dir;
    CScopedCwd                   m_cwd;
    CLogCapture                  m_log{LOG_THRESHOLD_WARNINGS};
    CRenderSysD3D                m_render;
    std::unique_ptr<CTextureMgr> m_textures;
    CResourceMgr                 m_resources;
    CMotionLib                   m_motions;
    CFakeUIMgr                   m_ui;
};

TEST_F(MissingFiles, EachIsOneWarningNamingItHoweverOftenItIsAskedFor) {
    Ctl2D::CXMLInterfacePharse reader;
    Ctl2D::CCtlStatic          screen;
    CUIPicMgr                  pictures;
    std::vector<uint32_t>      handles;
    // The path in a warning is the pack's name in capitals without its extension, then the name
    // asked for: "Datas\\UI.bin" and "login\\panel.png" give "DATAS\\UI\\login\\panel.png". The
    // library's motion "mwin0404" gains ".mot", while a motion loaded by name already carries it.
    const struct {
        const char*           pack;
        std::function<bool()> ask;  // true when the file was found
        const char*           warning;
    } cases[] = {
        {"Datas\\UI.bin", [&] { return m_textures->Load("login\\panel.png") != 0; },
         "picture DATAS\\UI\\login\\panel.png is missing"},
        {"Datas\\NoteImage.bin",
         [&] { return m_textures->LoadList("Receptor\\Press.an", &handles) != 0; },
         "picture list DATAS\\NOTEIMAGE\\Receptor\\Press.an is missing"},
        {"Datas\\UI.bin", [&] { return pictures.GetAnimList("Room\\Team.an").texture != 0; },
         "picture list DATAS\\UI\\Room\\Team.an is missing"},
        {"Datas\\UI.bin", [&] { return reader.LoadScreen(&screen, "login\\MrvLogin.xml"); },
         "layout DATAS\\UI\\login\\MrvLogin.xml is missing"},
        {"Datas\\Motion.bin", [&] { return m_motions.GetMotion(4, 0, true) != nullptr; },
         "motion DATAS\\MOTION\\mwin0404.mot is missing"},
        {"Datas\\petmotion.bin",
         [&] { return CMotionLib::LoadNamedMotion("pwait001_all.mot") != nullptr; },
         "motion DATAS\\PETMOTION\\pwait001_all.mot is missing"},
    };
    EXPECT_EQ(m_log.Count(" is missing"), 0u) << "loading the library names no missing motion";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        SetCurrentPack(c.pack);
        // The second request must fail like the first but add no second warning, so the count
        // below stays at 1.
        EXPECT_FALSE(c.ask());
        EXPECT_FALSE(c.ask());
        EXPECT_EQ(m_log.Count(c.warning), 1u);
    }
    // The total catches what the separate counts would not: a loader that logs a further warning
    // in other words.
    EXPECT_EQ(m_log.Count("Warning"), std::size(cases));
}

}  // namespace
