#pragma once

// A player whose account has no character yet chooses its first look: skin tone, body and four
// starting garments, each from a short list that depends on the account's gender, shown at once
// on a turning preview. OK sends the choice (1015) every time it is clicked; only the server's
// 1016 marks the account as having a character and closes the dialog.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"

class CPlayerInfo;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlLabel;
}  // namespace Ctl2D

// The preview of the chosen look. The view's own, or a test's.
class INewPlayerPreview {
public:
    virtual ~INewPlayerPreview() = default;

    virtual void Build(Ctl2D::CCtlAvtShow* view, const CPlayerInfo& record) = 0;  // a new model
    virtual void SetBodyShape(float factor)                                 = 0;
    // One garment swapped into its part slot, then the skin tone laid on the model again.
    virtual void SwapPart(int32_t slot, int32_t itemCode, uint8_t tone, bool male) = 0;
};

class CNewPlayerDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "NewPlayerDlg\\NewPlayerDlg.xml";
    static constexpr int         CHOOSERS = 6;  // skin, body, hair, coat, pants, shoes
    static constexpr float       VIEW_YAW   = -30;
    static constexpr float       VIEW_PITCH = -10;

    // The look sent with 1015.
    struct Look {
        uint8_t tone;
        uint8_t body;
        int32_t hair, coat, pants, shoes;
    };

    // Gender 0 female, nonzero male; the nickname in GBK. Null preview: the sample avatar pack's.
    CNewPlayerDlg(std::string nickname, uint8_t gender,
                  std::unique_ptr<INewPlayerPreview> preview = nullptr);
    ~CNewPlayerDlg() override;

    void OnOpened() override;      // the preview shows once the opening has ended
    void OnTransition() override;  // and hides while an animation runs
    void Create() override;
    void OnMsg(CMsg* msg) override;
    void Cancel() override {}  // only the server's answer ends it

    // The player's actions, as the arrows and OK call them.
    void Step(int chooser, int direction);  // -1 left, +1 right; wraps round the chooser's list
    void Ok();

    int  GetChoice(int chooser) const { return m_choices[static_cast<size_t>(chooser)]; }
    Look GetLook() const;
    // The shown name of a chooser's current choice, GBK.
    const std::string& ChoiceText(int chooser) const;

    static std::unique_ptr<INewPlayerPreview> MakeViewPreview();
    static int32_t GarmentCode(int chooser, uint8_t gender, int choice);  // choosers 2..5
    static float   BodyFactor(uint8_t bodyClass, uint8_t gender);

private:
    void FillRecord();
    void ShowLabels();
    void OnArrowClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnOkClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    std::unique_ptr<INewPlayerPreview> m_preview;
    Ctl2D::CCtlAvtShow*                m_view = nullptr;
    std::array<Ctl2D::CCtlLabel*, CHOOSERS>     m_labels{};
    std::array<Ctl2D::CCtlEventSink*, CHOOSERS> m_left{};
    std::array<Ctl2D::CCtlEventSink*, CHOOSERS> m_right{};
    std::unique_ptr<CPlayerInfo>       m_record;
    std::string                        m_nickname;
    uint8_t                            m_gender = 0;
    std::array<int, CHOOSERS>          m_choices{0, 1, 0, 0, 0, 0};
};
