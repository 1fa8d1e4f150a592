#pragma once

// The angel gift showcase: the eleven items the angels give, each a small preview with the
// item's name as its tip; a male player sees the male items. The previews stay hidden while the
// dialog opens and closes, as they cannot fade.

#include <array>
#include <cstdint>

#include "dialog/DialogBase.h"

class CMsg;

class CAngelGiftDlg : public CDialogBase {
public:
    static constexpr int32_t  GIFTS        = 11;
    static constexpr int32_t  FIRST_PROP   = 100000;  // codes from here are props or pictures
    static constexpr float    HOVER_GROWTH = 0.07f;
    static constexpr uint32_t TURN_STEP_MS = 10;

    CAngelGiftDlg();
    ~CAngelGiftDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;
    void OnTransition() override;  // the previews hide
    void OnOpened() override;      // and show again

    void OnGiftListAck(CMsg& msg);                   // 57020
    void OnAvatarHover(int32_t gift, bool leaving);  // AvatarButton%d
    void ShowGifts() const;

    // The code shown for a gift: the male code for a male player.
    int32_t ShownCode(int32_t gift) const;

private:
    void ShowPreviews(bool shown) const;

    std::array<int32_t, GIFTS> m_male{};
    std::array<int32_t, GIFTS> m_female{};
};
