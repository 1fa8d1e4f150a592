#pragma once

// The message box and the notice dialogs on the real UI manager and the recording device, with
// the sample data's own layouts and pictures (made by the picture-set tool) as loose files of
// the UI pack, a hand clock, and the client's sends caught instead of sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "PicSetCompiler.h"
#include "StagedPicSets.h"
#include "dialog/notice/NoticePainter.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

constexpr int32_t NOTICE_PX_PER_BYTE = 6;

// Measures every byte 6 pixels wide and records what is drawn.
class CNoticeRecordingPainter final : public INoticePainter {
public:
    struct Text {
        std::string text;
        DevRect     rect;
        uint32_t    colour, shadowColour;
        int32_t     shadow;
    };
    struct Quad {
        float    left, top, right, bottom;
        uint32_t colour, texture;
        float    u0, v0, u1, v1;
    };

    uint32_t GetFont(const char*, int32_t height, int32_t weight) override {
        return static_cast<uint32_t>(height * 1000 + weight);
    }
    int32_t MeasureText(uint32_t, std::string_view text) override {
        return static_cast<int32_t>(text.size()) * NOTICE_PX_PER_BYTE;
    }
    void DrawText(uint32_t, std::string_view text, const DevRect& rect, uint32_t, uint32_t colour,
                  uint32_t shadowColour, int32_t shadow) override {
        texts.push_back({std::string(text), rect, colour, shadowColour, shadow});
    }
    void DrawQuad(float left, float top, float right, float bottom, uint32_t colour,
                  uint32_t texture, float u0, float v0, float u1, float v1) override {
        quads.push_back({left, top, right, bottom, colour, texture, u0, v0, u1, v1});
    }
    void GetTextureSize(uint32_t texture, uint32_t* width, uint32_t* height) override {
        m_screen.GetTextureSize(texture, width, height);
    }
    void Clear() {
        texts.clear();
        quads.clear();
    }

    std::vector<Text> texts;
    std::vector<Quad> quads;

private:
    CNoticeScreenPainter m_screen;  // the picture sizes are the texture manager's
};

class CNoticeFixture : public CDialogFixture {
protected:
    CNoticeFixture() : m_textures(&m_render) {
        for (const char* set :
             {"logindlg", "VevivCallDlg", "Emblem", "AngelBadge", "Item2D_Pack"}) {
            PrepareSet(set);
        }
        for (const char* layout : {"logindlg/NoticeDlg.xml", "logindlg/QiutDlg.xml",
                                   "logindlg/FangChenMiDlg.xml", "VevivCallDlg/VevivCallDlg.xml"}) {
            PrepareLayout(layout);
        }
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) {
            m_sent.push_back(msg);
            m_sentFlags.push_back(flag);
        };
        SetGameLinks(std::move(links));
    }
    ~CNoticeFixture() override { SetGameLinks({}); }

    static std::filesystem::path Content() { return TestSourcePath("content"); }

    // The sample layout, converted to GBK as the data builder does.
    void PrepareLayout(const std::string& path) {
        InstallContentLayout(Content(), path, m_dir.Path());
    }
    void PrepareSet(const std::string& set) { WriteSetFiles(set, BuiltSet(set)); }
    // A built picture set's files under the installation folder's "Datas/UI".
    void WriteSetFiles(const std::string& set, const std::map<std::string, std::string>& files) {
        for (const auto& [name, bytes] : files) {
            const bool  setFile = name == "pid.dat" || name == "ani.dat" || name == "ann.dat";
            std::string file    = setFile ? set + "/" + name : name;
            std::replace(file.begin(), file.end(), '\\', '/');
            const std::filesystem::path full = m_dir.Path() / "Datas" / "UI" / file;
            std::filesystem::create_directories(full.parent_path());
            WriteWholeFile(full, bytes);
        }
    }
    // A sample set as the build made it, read once a process.
    static const std::map<std::string, std::string>& BuiltSet(const std::string& set) {
        static std::map<std::string, std::map<std::string, std::string>> built;
        auto it = built.find(set);
        if (it == built.end()) {
            std::map<std::string, std::string> files;
            std::string                        error;
            if (!ReadStagedPicSet("Datas/UI/" + set, &files, &error)) {
                ADD_FAILURE() << set << ": " << error;
            }
            it = built.emplace(set, std::move(files)).first;
        }
        return it->second;
    }

    // A left click at a screen point, pressed and released.
    void ClickAt(int32_t x, int32_t y) {
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_DOWN, x, y));
        m_ui.HandleInput(MouseEvent(INPUT_LBUTTON_UP, x, y));
    }
    // The centre of a control on the screen.
    void ClickControl(Ctl2D::CCtlEventSink* control) {
        auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(control);
        ASSERT_NE(window, nullptr);
        float xy[2] = {0, 0};
        window->GetScreenPos(xy);
        ClickAt(static_cast<int32_t>(xy[0]) + window->GetWidth() / 2,
                static_cast<int32_t>(xy[1]) + window->GetHeight() / 2);
    }
    void Escape() { m_ui.HandleInput({INPUT_KEY_UP, KC_ESCAPE, 0, 0}); }
    // Frames until the opening effects have run.
    void Settle() {
        for (int i = 0; i < 6; ++i) {
            Frame(50);
        }
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }

    CTextureMgr           m_textures;
    CUIPicMgr             m_pics;
    std::vector<CMsg>     m_sent;
    std::vector<int>      m_sentFlags;
};
