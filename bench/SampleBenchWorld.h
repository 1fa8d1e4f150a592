#pragma once

// The sample installation opened as the client opens it, with the dress tables and the motion
// library of the sample dancers, for the life of one benchmark.

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "MrvUIMgr.h"
#include "SampleDancers.h"
#include "TestPaths.h"
#include "platform/LocalTime.h"
#include "platform/RenderDeviceRecording.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"

// The UI manager over the world's device, for the screens and name tags a state builds; shut down
// when it goes, before the world.
class CBenchUi {
public:
    CBenchUi() { m_ui.Initialize(); }
    ~CBenchUi() { m_ui.Shutdown(); }
    CBenchUi(const CBenchUi&)            = delete;
    CBenchUi& operator=(const CBenchUi&) = delete;
    CMrvUIMgr* operator->() { return &m_ui; }

private:
    CMrvUIMgr m_ui;
};

class CSampleBenchWorld {
public:
    CSampleBenchWorld() : m_previous(std::filesystem::current_path()) {
        std::error_code ec;
        std::filesystem::current_path(TestGameDir(), ec);
        m_ok = !ec;
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        m_render.InitializeWithDevice(std::make_unique<CRecordingDevice>());
        m_textures  = std::make_unique<CTextureMgr>(&m_render);
        m_resources = std::make_unique<CResourceMgr>();
        m_resources->PreloadSkeletons();
        m_clock = CreateLocalTime();
        m_clock->SetStep(16);
        m_clock->SetTime(1000);
        SetSceneClock(m_clock.get());
        m_dancers = std::make_unique<CSampleDancers>();
        m_ok      = m_ok && m_dancers->Load(&m_error);
    }
    ~CSampleBenchWorld() {
        m_dancers.reset();
        SetSceneClock(nullptr);
        m_resources.reset();
        m_textures.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
    }
    bool               Ok() const { return m_ok; }
    const std::string& Error() const { return m_error; }
    CSampleDancers&    Dancers() { return *m_dancers; }
    ILocalTime&        Clock() { return *m_clock; }
    // The device the world draws on; a frame loop clears its record so it does not grow.
    CRecordingDevice& Recording() { return static_cast<CRecordingDevice&>(*m_render.GetDevice()); }

private:
    std::filesystem::path           m_previous;
    bool                            m_ok    = false;
    std::string                     m_error = "no sample installation folder";
    CRenderSysD3D                   m_render;
    std::unique_ptr<CTextureMgr>    m_textures;
    std::unique_ptr<CResourceMgr>   m_resources;
    std::unique_ptr<ILocalTime>     m_clock;
    std::unique_ptr<CSampleDancers> m_dancers;
};
