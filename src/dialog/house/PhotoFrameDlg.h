#pragma once

// The photo frame shown over a couple as it is photographed after a couples' song: one of three
// frame styles. The house's own photo frame dialog is not built yet; this one has only what the
// play state's photo needs: the layout and the frame window of its style, "PhotoWin<style + 1>".

#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"

class CPhotoFrameDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "PhotoFrameDlg\\PhotoFrameDlg.xml";
    static constexpr int32_t     STYLES = 3;

    explicit CPhotoFrameDlg(int32_t style);
    ~CPhotoFrameDlg() override;

    void Create() override;

    int32_t GetStyle() const { return m_style; }
    // The frame window of a style; a style outside 0-2 shows the first.
    static std::string WindowName(int32_t style);

private:
    int32_t m_style  = 0;
    bool    m_loaded = false;
};
