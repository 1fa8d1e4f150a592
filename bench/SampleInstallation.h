#pragma once

// The sample installation folder as the client runs from it, for the life of one benchmark:
// the working folder and the archive, and a render system on the recording device with its
// texture manager. Nothing is opened when the folder cannot be entered (Ok() is false).

#include <filesystem>
#include <memory>
#include <system_error>

#include "TestPaths.h"
#include "platform/RenderDeviceRecording.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

class CSampleInstallation {
public:
    CSampleInstallation() : m_previous(std::filesystem::current_path()) {
        std::error_code ec;
        std::filesystem::current_path(TestGameDir(), ec);
        m_ok = !ec;
        if (!m_ok) {
            return;
        }
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        auto device = std::make_unique<CRecordingDevice>();
        m_recording = device.get();
        m_render    = std::make_unique<CRenderSysD3D>();
        m_render->InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(m_render.get());
    }
    ~CSampleInstallation() {
        m_textures.reset();
        m_render.reset();
        if (m_ok) {
            CArcFile::EndArc();
            ResetCurrentPack();
        }
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
    }
    CSampleInstallation(const CSampleInstallation&)            = delete;
    CSampleInstallation& operator=(const CSampleInstallation&) = delete;

    bool Ok() const { return m_ok; }

    CRecordingDevice*              m_recording = nullptr;
    std::unique_ptr<CRenderSysD3D> m_render;
    std::unique_ptr<CTextureMgr>   m_textures;

private:
    std::filesystem::path m_previous;
    bool                  m_ok = false;
};
