#pragma once

// The shared message box: every screen shows its notices, questions, waiting texts and award
// panels through this one box, which the UI manager owns and draws in the message-box layer.
// A kind picks the buttons and the panel; the button that closes the box is reported once, as a
// result code, to the answer listeners. The box keeps itself off the dialog stack, so opening
// and closing it never changes which dialog Escape cancels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "platform/Delegate.h"

namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
class CCtlWindow;
}  // namespace Ctl2D

// Result codes given to the answer listeners.
enum NoticeResult : int32_t {
    NOTICE_CLOSE  = 0,  // Close and the close buttons of the panels
    NOTICE_OK     = 1,
    NOTICE_CANCEL = 2,
    NOTICE_YES    = 3,  // also Open and Create
    NOTICE_NO     = 4,  // also Close1
    NOTICE_ACCEPT = 5,
    NOTICE_REFUSE = 6,
};

class CNoticeDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "logindlg\\NoticeDlg.xml";
    static constexpr const char* PICTURES    = "logindlg\\";
    static constexpr int32_t     KIND_MAX    = 20;

    // The controls of the layout, looked up by name when the box is made.
    enum Control : int32_t {
        CTL_NOTICE_DLG, CTL_STATE_LABEL,
        CTL_OK, CTL_CANCEL, CTL_YES, CTL_NO, CTL_OPEN, CTL_CREATE, CTL_CLOSE, CTL_CLOSE1,
        CTL_ACCEPT, CTL_REFUSE,
        CTL_CONNECT_TIME, CTL_BUTTON, CTL_BUTTON_NULL,
        CTL_OPEN_BAOXIANG, CTL_CLOSE_BAOXIANG, CTL_ITEM_NAME, CTL_AWARD_TEXT, CTL_LABEL_ANGEL,
        CTL_ITEM_AWARD, CTL_BG_BAOXIANG,
        CTL_AWARD_BAOXIANG, CTL_CLOSE_GET_BAOXIANG, CTL_TITLE, CTL_A_ITEM_NAME, CTL_BAOXIANG_SHOW,
        CTL_NEW_YEAR_FUBI, CTL_CLOSE_FUBI, CTL_FUBI_ITEM_NAME, CTL_FUBI_AWARD_TEXT, CTL_BG_FUBI,
        CTL_FUBI_ITEM_AWARD,
        CTL_WIN_DEGREE, CTL_CLOSE_DEGREE, CTL_DEGREE_AVT_SHOW, CTL_LB_DEGREE_TYPE,
        CTL_WIN_UPGRATE, CTL_BNT_OK_UPGRATE, CTL_LB_CONTENT_UPGRATE,
        CTL_WIN_REBATE, CTL_BNT_OK_REBATE, CTL_LB_CONTENT_REBATE,
        CTL_BADGE_EXCHANGE, CTL_CLOSE_BADGE_EXCHANGE, CTL_EXCHANGE_RESULT, CTL_BADGE_EXCHANGED,
        CTL_EXPEND, CTL_BTN_CLOTH_EXPEND, CTL_BTN_ITEM_EXPEND, CTL_BTN_CLOSE, CTL_EXPEND_EXPLAIN,
        CTL_GAMING_NOTICE_DLG, CTL_GAMING_ITEM_NAME0, CTL_GAMING_ITEM_NAME1,
        CTL_GAMING_ITEM_NAME2, CTL_GAMING_CLOSE, CTL_GAMING_ITEM_AVT, CTL_BG,
        CTL_WIN_LIANJIN, CTL_BT_LIANJIN, CTL_LIANJIN_SHOW, CTL_TEXT1,
        CTL_COUNT,
    };
    static const char* ControlName(Control control);

    // An item put into one of the item shows of the panels.
    struct ShownItem {
        Control control;
        int32_t code;
        bool    male;
    };

    // (kind, frame flag, reserved, mute) and (kind, value, frame flag, reserved, mute).
    CNoticeDlg(int32_t kind, int32_t frame, int32_t reserved, int32_t mute);
    CNoticeDlg(int32_t kind, int32_t value, int32_t frame, int32_t reserved, int32_t mute);
    ~CNoticeDlg() override;

    void Create() override;
    void Update() override;
    void OnOpened() override;      // shows the play award's item
    void OnTransition() override;  // hides it while the box animates
    void Cancel() override {}      // the box answers through its buttons only

    // Shown on the next update.
    void               SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    int32_t            GetKind() const { return m_kind; }
    int32_t            GetValue() const { return m_value; }
    bool               IsAnswered() const { return m_answered; }
    bool               IsMuted() const { return m_mute != 0; }
    bool               IsInClick() const { return m_clickDepth != 0; }
    // A button closed the box: the answer listeners hear its code, once per box.
    void               Answer(int32_t code);

    // The award and discount panels; each writes into its panel's controls.
    void SetGamingItem(int32_t code, const std::string& text);
    void SetAwardItem(int32_t code, const std::string& text, int16_t male, int16_t money);
    void SetAngelItem(int32_t code, const std::string& text);
    void SetTreasureItem(uint32_t code);
    void SetAlchemyAward(int32_t code, const std::string& name, uint8_t longTerm,
                         uint8_t category);
    void SetFubiAward(int32_t code, const std::string& text, int16_t male);
    void SetDegreeItem(int32_t code);
    void SetDegreeType(uint8_t number);  // 1..16
    void SetDiscountByCount(uint16_t count);
    void SetDiscount(float discount);
    // The offer of an upgrade or rebate count in tenths; 0 for none.
    static float DiscountForCount(uint16_t count);

    Ctl2D::CCtlEventSink*         GetControl(Control control) const { return m_controls[control]; }
    Ctl2D::CCtlLabel*             GetLabel(Control control) const;
    const std::vector<ShownItem>& GetShownItems() const { return m_shownItems; }

    CDelegateList<int32_t> m_onAnswer;

private:
    void Open();
    void LayOut();
    void ShowOnly(std::initializer_list<Control> buttons, bool disableOthers);
    void OnButton(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnButtonKeyUp(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);
    void OnWardrobeExpand(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void OnItemBarExpand(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    // Closes with no listener call (the storage buttons send their own requests).
    bool CloseSilently();
    void ShowItem(Control control, int32_t code, bool male);
    void SetLabelText(Control control, const std::string& text);
    void ShowControl(Control control, bool show);
    void EnableControl(Control control, bool enable);
    bool LocalPlayerIsMale() const;

    std::array<Ctl2D::CCtlEventSink*, CTL_COUNT> m_controls{};
    int32_t                                      m_kind      = 0;
    int32_t                                      m_clickLock = 0;
    std::string                                  m_text;
    uint8_t                                      m_textPending = 0;
    uint8_t                                      m_frame       = 0;
    int32_t                                      m_value       = 0;
    bool                                         m_answered    = false;
    int32_t                                      m_clickDepth  = 0;
    std::vector<ShownItem>                       m_shownItems;
};
