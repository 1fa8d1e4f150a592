#pragma once

// Another player's bangles, looked at only: the bangles that player received and finished, one
// at a time with its engraving, the show box that player wears, and the recent gifts. Opened
// on the player the information panel stored as its target; it asks for that player's counts
// once built, and each counts reply brings the box, the bangle and the gifts.

#include <array>
#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"
#include "dialog/bangle/Bangle_local.h"

class CBangleSystemShowDlg : public CDialogBase {
public:
    CBangleSystemShowDlg() = default;
    ~CBangleSystemShowDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnStep(int32_t step);  // -1 back, +1 next
    void OnList(int32_t kind);

    const std::string&            GetTargetName() const { return m_target; }  // GBK
    const std::array<int32_t, 4>& GetCounts() const { return m_counts; }
    int32_t                       GetKind() const { return m_kind; }
    int32_t                       GetIndex() const { return m_index; }
    const std::string&            GetPicture(const std::string& control) const {
                   return m_pictures.Get(control);
    }
    const bangle::CGiftRows& GetGifts() const { return m_gifts; }

private:
    void AskBangle() const;
    void OnCounts(CMsg& msg);
    void OnBangle(CMsg& msg);
    void OnBox(CMsg& msg);

    std::string            m_target;
    std::array<int32_t, 4> m_counts{};
    int32_t                m_kind  = 0;
    int32_t                m_index = 0;
    bangle::CPictureBoard  m_pictures;
    bangle::CGiftRows      m_gifts;
};
