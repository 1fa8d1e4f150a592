#pragma once

// The photo frame laid over the screen while a couple is photographed during a song or its
// replay: one of three framed windows, "PhotoWin<style + 1>". It takes no input and stays until
// its owner deletes it.

#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"

class CPhotoFrameDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "PhotoFrameDlg\\PhotoFrameDlg.xml";
    static constexpr const char* PICTURES = "PhotoFrameDlg\\";
    static constexpr int32_t     STYLES   = 3;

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
