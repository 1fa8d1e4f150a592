#pragma once

// A render system on the capturing recording device with a texture manager, inside a
// temporary installation folder whose packs the test builds.

#include <memory>
#include <string>

#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "PicSetCompiler.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

class Gfx2dTest : public ArchiveTest {
protected:
    Gfx2dTest() {
        auto device = std::make_unique<CCaptureDevice>();
        m_device    = device.get();
        m_sys       = std::make_unique<CRenderSysD3D>();
        m_sys->InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(m_sys.get());
    }
    ~Gfx2dTest() override {
        m_textures.reset();
        m_sys.reset();
    }

    // Adds a picture set built from its source under Datas\UI\<folder>.
    static void AddPicSet(CPackBuilder& builder, const std::string& folder,
                          const std::string& source) {
        PicSetSource parsed;
        std::string  error;
        ASSERT_TRUE(ParsePicSetSource(source, &parsed, &error)) << error;
        for (const auto& [name, bytes] : BuildPicSetFiles(parsed)) {
            const bool isSetFile = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
            ASSERT_TRUE(builder.AddFile("Datas\\UI\\" + (isSetFile ? folder : "") + name, bytes,
                                        EntryStore::Scrambled));
        }
    }

    std::unique_ptr<CRenderSysD3D> m_sys;
    CCaptureDevice*                m_device = nullptr;
    std::unique_ptr<CTextureMgr>   m_textures;
};
