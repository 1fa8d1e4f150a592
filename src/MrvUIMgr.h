#pragma once

// The UI manager: owner of the 2D interface. Sixteen layer roots hold what the layout reader
// builds (background, play pieces, the state's screen, dialogs, the message box, pop menus,
// tooltips, modal prompts, ...); the manager loads layouts into them, keeps the control and
// effect name maps, routes input through the layers top-down, updates them each frame and draws
// them in the passes the game manager's frame calls. It also keeps the message box, the dialog
// stack that Escape cancels from, the tooltip layer and the black screen fade.

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "2DControl/XMLInterfacePharse.h"
#include "dialog/IUIHost.h"
#include "platform/MrvMath.h"
#include "system/InputEvent.h"

class CUISpriteBatch;
class CNoticeDlg;
class CSecurityPasswordDlg;
class CLoudSpeakerDlg;
namespace Ctl2D {
class CCtlEdit;
}

class CMrvUIMgr;
inline CMrvUIMgr* g_pMrvUIMgr = nullptr;

class CMrvUIMgr : public IUIHost, public IInputUISink {
public:
    CMrvUIMgr();
    ~CMrvUIMgr() override;
    CMrvUIMgr(const CMrvUIMgr&)            = delete;
    CMrvUIMgr& operator=(const CMrvUIMgr&) = delete;

    virtual void ResetLayer(int32_t /*layer*/) {}
    virtual void ResetAllLayers();
    virtual void Initialize();
    virtual void Shutdown();
    bool         HandleInput(const InputEvent& event) override;
    virtual void Update();

    // The drawing passes of the frame.
    virtual void RenderBackLayer();   // layer 0, also while a state loads
    virtual void RenderLayer1();      // the play-screen sub-layers
    void         RenderLayer2() override;  // called by the play states
    virtual void RenderMainLayers();  // layers 3 to 14 but 10
    virtual void RenderFade();
    virtual void RenderTopLayer();    // layer 15
    virtual void RenderLayer10();     // shown only in recorded video

    // Tooltips (layer 9): the windows belong to their controls.
    void ShowTooltip(float x, float y, Ctl2D::CCtlWindow* tip) override;
    void HideTooltips() override;

    // Layouts. A failed load leaves its layer empty and throws CMrvException naming the file
    // and the element.
    void         LoadDialogLayout(const char* path, bool disableScreen) override;  // null clears
    void         CloseDialogLayout() override;
    void LoadOwnDialogLayout(CDialogBase& owner, const char* path, bool disableScreen) override;
    void CloseDialogLayoutOf(const CDialogBase& owner) override;
    const CDialogBase* GetDialogLayoutOwner() const override;
    void               FreeTakenDialogLayout(const CDialogBase& owner) override;
    void         LoadModalLayout(const char* path) override;
    void         CloseModalLayout() override;
    void         CreatePopMenu(const char* path) override;  // null clears
    void         HidePopMenu() override;
    uint32_t     GetPopMenuSerial() const override { return m_popMenuSerial; }
    void         LoadScreenById(int32_t index) override;  // 0..9
    void         LoadScreen(const char* path) override;
    virtual void LoadBackLayer(const char* path);
    virtual void ClearScreen() { ClearLayer(UI_LAYER_SCREEN); }
    virtual void ClearBackLayer() { ClearLayer(UI_LAYER_BACK); }
    virtual void ClearLayer2() { ClearLayer(UI_LAYER_PLAY); }
    void LoadLayer4(const char* path) override { LoadIntoLayer(UI_LAYER_LOUDSPEAKER, path); }
    void         CloseLoudSpeakerLayer() override { ClearLayer(UI_LAYER_LOUDSPEAKER); }
    void LoadLayer5(const char* path) override { LoadIntoLayer(UI_LAYER_RANK_REWARD, path); }
    void         ClearLayer5() override { ClearLayer(UI_LAYER_RANK_REWARD); }
    void LoadLayer10(const char* path) override { LoadIntoLayer(UI_LAYER_VIDEO, path); }
    void         LoadLayer11(const char* path) override { LoadIntoLayer(UI_LAYER_NOTICE, path); }
    void         ClearLayer11() override { ClearLayer(UI_LAYER_NOTICE); }
    void         LoadLayer12(const char* path) override { LoadIntoLayer(UI_LAYER_NOTICES, path); }
    void         ClearLayer12() override { ClearLayer(UI_LAYER_NOTICES); }
    void LoadLayer13(const char* path) override { LoadIntoLayer(UI_LAYER_PICTURE_CHECK, path); }
    void         ClearLayer13() override { ClearLayer(UI_LAYER_PICTURE_CHECK); }
    void LoadSecurityLayer(const char* path) override {
        LoadIntoLayer(UI_LAYER_SECURITY, path);
    }
    void         CloseSecurityLayer() override { ClearLayer(UI_LAYER_SECURITY); }
    // A fresh security password dialog in place of any still open; the manager owns it and
    // deletes it once it has closed.
    CSecurityPasswordDlg* OpenSecurityPasswordDlg();
    CSecurityPasswordDlg* GetSecurityPasswordDlg() const { return m_securityDlg.get(); }
    // The loudspeaker dialog on layer 4: a new one in place of any held; run each frame and
    // deleted (and let go by the chat manager) once it has closed.
    CLoudSpeakerDlg* OpenLoudSpeakerDlg();
    CLoudSpeakerDlg* GetLoudSpeakerDlg() const { return m_loudSpeakerDlg.get(); }
    void             ReleaseLoudSpeakerDlg();
    // A window layout into an existing control.
    void         CreateWindowFromXml(Ctl2D::CCtlWindow* parent, const char* path) override;

    // Message box (layer 7). OpenMessageBox takes (kind, frame flag, reserved, mute);
    // OpenMessageBoxEx (kind, value, frame flag, reserved, mute). Kinds above 20 become 0.
    void         OpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c) override;
    void OpenMessageBoxEx(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) override;
    // Texts longer than the box's 511 bytes are cut on a whole character.
    void         SetMessageString(const std::string& text) override;
    // The box's panels; each does nothing without a box.
    virtual void ShowMessageItem(int32_t code, const std::string& text);
    void         ShowMessageAward(int32_t code, const std::string& text, int16_t male,
                                  int16_t money) override;
    virtual void ShowMessageItemForGender(int32_t code, const std::string& text);
    void         ShowMessageItemCode(uint32_t code) override;
    virtual void ShowMessageGift(int32_t code, const std::string& name, uint8_t longTerm,
                                 uint8_t category);
    void ShowMessageMailItem(int32_t code, const std::string& text, int16_t male) override;
    virtual void ShowMessageAvatarItem(int32_t code);
    virtual void SetMessagePicture(uint8_t badge);
    void         ShowMessageDiscount(uint16_t count) override;
    void         ShowMessageDiscountText(float discount) override;
    void         DismissMessageBox() override { CloseMessageBox(); }
    CNoticeDlg*  GetMessageBox() const override { return m_messageBox.get(); }
    void         LoadMessageBoxLayout(const char* path, bool disableBelow) override;
    void         CloseMessageBox() override;
    // The layer-11 notice: one at a time, a new one replaces the old.
    void         ShowLayerNotice(const std::string& text) override;
    CDialogBase* GetLayerNotice() const { return m_layerNotice.get(); }
    // The rank reward dialog on layer 5: one at a time, a new one replaces the old.
    void         OpenRankRewardDlg();
    CDialogBase* GetRankRewardDlg() const { return m_rankRewardDlg.get(); }
    void         ShowMessageBackground(bool show);
    void         ShowDialogBackground(bool show) override;

    // Dialog stack: Escape cancels the top dialog.
    void         PushDialog(CDialogBase* dialog) override;
    void         PopDialog(CDialogBase* dialog) override;  // that dialog, wherever it is
    CDialogBase* GetTopDialog() const { return m_dialogs.empty() ? nullptr : m_dialogs.back(); }
    size_t       GetDialogCount() const { return m_dialogs.size(); }
    const std::vector<CDialogBase*>& GetDialogs() const { return m_dialogs; }  // bottom first
    void                             OnDialogDestroyed() override {}
    void         SetDialogFlag(uint8_t flag) override { m_dialogFlag = flag; }

    // Names.
    void RegisterControl(const std::string& name, Ctl2D::CCtlEventSink* control) override;
    void RegisterEffect(const std::string& name, Ctl2D::ICtlEffect* effect) override;
    void ForgetControl(const std::string& name, const Ctl2D::CCtlEventSink* control) override;
    void ForgetEffect(const std::string& name, const Ctl2D::ICtlEffect* effect) override;
    void RegisterButton(Ctl2D::CCtlEventSink* /*button*/, int32_t /*id*/) {}
    void UnregisterControl(const std::string& name) { m_controls.erase(name); }
    void ClearNameMaps() override;
    Ctl2D::CCtlEventSink*      FindControl(const std::string& name) const override;
    Ctl2D::ICtlEffect*         FindEffect(const std::string& name) const override;
    // A named effect of a shown control is on its way to its end: the screen is still
    // arranging itself.
    bool IsAnyEffectUnderway() const { return !EffectsUnderway().empty(); }
    // Their names, for a walk that stalls to say what it waited on.
    std::vector<std::string> EffectsUnderway() const;

    // Fade: a black overlay drawn over everything but the top layer.
    void         FadeOut(uint32_t ms) override;  // towards black, then black until StopFade
    void         FadeIn(uint32_t ms) override;   // from black
    void         ReverseFade();                  // only while fading
    bool         IsFading() const override { return m_fadeActive != 0; }
    void         StopFade() override;
    bool         IsFadeDone() const override { return m_fadeDone != 0; }
    uint8_t      GetFadeAlpha() const { return m_fadeAlpha; }

    // Layers.
    Ctl2D::CCtlStatic* GetLayerRoot(int32_t index) const override;
    Ctl2D::CCtlStatic* GetSubLayer(int32_t index) const override;
    // Deletes what the states made in the sub-layers (name tags, hand-made windows), which
    // outlast the state that made them.
    void ClearSubLayers() override;
    // Links the sub-layers in that order, the first drawn first; anything but a permutation of
    // 0..15 is refused.
    bool               SetSubLayerOrder(const int32_t order[UI_LAYER_COUNT]) override;
    void               AddToLayer(int32_t index, Ctl2D::CCtlWindow* control);
    Ctl2D::CCtlEdit*   GetDefaultEdit() const override { return m_sharedEdit.get(); }
    int32_t            GetActiveLayerIndex() const;
    bool               IsDialogOpen() const override;
    void               EnableScreen(bool enable) override;
    // The screen a message box holds disabled comes back enabled when the box closes, even over
    // a dialog: for a screen that became ready for input while the box stood.
    void               EnableScreenAfterBox() override;
    void               EnableDialogLayer(bool enable) override;
    void               ShowScreen(bool show);
    const Matrix&      GetProjection() const { return m_projection; }
    int32_t            GetCurrentLayerIndex() const { return m_currentLayer; }
    bool               IsModal() const override { return m_modal; }
    // The control the manager holds for the screen, when one is handed to it: the rooms enable
    // it while anyone is in them. The flag is kept without a control too.
    void SetHeldControl(Ctl2D::CCtlEventSink* control) { m_heldControl.control = control; }
    void EnableHeldControl(bool enable) override {
        m_heldControl.Apply(enable, &Ctl2D::CCtlEventSink::Enable);
    }
    bool IsHeldControlEnabled() const { return m_heldControl.on; }
    void SetSecondHeldControl(Ctl2D::CCtlEventSink* control) { m_secondHeldControl.control = control; }
    void EnableSecondHeldControl(bool enable) override {
        m_secondHeldControl.Apply(enable, &Ctl2D::CCtlEventSink::Enable);
    }
    bool IsSecondHeldControlEnabled() const { return m_secondHeldControl.on; }
    // The held window, when one is handed over; the flag is kept without one too.
    void SetHeldWindow(Ctl2D::CCtlEventSink* window) { m_heldWindow.control = window; }
    void ShowHeldWindow(bool show) override { m_heldWindow.Apply(show, &Ctl2D::CCtlEventSink::Show); }
    bool IsHeldWindowShown() const { return m_heldWindow.on; }
    // A word the dialogs may consult; a couple pose clears it.
    void    SetSwitch(int32_t value) { m_switch = value; }
    int32_t GetSwitch() const { return m_switch; }

    void SetClickBlock(int32_t block) override { m_clickBlock = block != 0 ? 1 : 0; }
    bool IsClickBlocked() const override { return m_clickBlock != 0; }

    std::tm GetLocalTimeNow() const override;

private:
    void StartFade(bool toBlack, uint32_t ms);
    void LoadIntoLayer(int32_t layer, const char* path);
    void CreateScreenFromXml(int32_t layer, const char* path);
    void ClearLayer(int32_t layer);  // deletes its children and forgets its background
    // Before the dialog layer's content goes: a living dialog's other than `keeper`'s is kept.
    void TakeDialogLayoutFromOwner(const CDialogBase* keeper);
    void MakeLayerBackground(int32_t layer);
    void OnEscapeKey(uint32_t key, uint32_t modifiers, Ctl2D::CCtlEventSink* sender);
    int32_t TopOpenLayer() const;  // the highest of 15 down to 3 that takes input, else 0
    void SetupOrtho(float z);
    void EndPass();
    void RenderLayer(int32_t layer, float z);
    bool IsStateLoading() const;
    // Takes the open box out of the way: deleted now, or retired while it is in a click.
    void RemoveMessageBox();
    void FreeRetiredBoxes();
    void DrawNoticeOverlays();

    Ctl2D::CXMLInterfacePharse                                  m_reader;
    std::array<std::unique_ptr<Ctl2D::CCtlStatic>, UI_LAYER_COUNT> m_layers;
    std::array<Ctl2D::CCtlStatic*, UI_LAYER_COUNT>                 m_subLayers{};  // in layer 1
    std::unique_ptr<Ctl2D::CCtlEdit>                            m_sharedEdit;
    std::unique_ptr<CNoticeDlg>                                 m_messageBox;
    // A box replaced or closed from inside its own click, with its layout: freed once the
    // click has returned.
    std::vector<std::unique_ptr<CNoticeDlg>>                    m_retiredBoxes;
    std::unique_ptr<Ctl2D::CCtlStatic>                          m_retiredLayout;
    std::unique_ptr<CDialogBase>                                m_layerNotice;
    std::unique_ptr<CDialogBase>                                m_rankRewardDlg;
    std::unique_ptr<CSecurityPasswordDlg>                       m_securityDlg;
    std::unique_ptr<CLoudSpeakerDlg>                            m_loudSpeakerDlg;
    Matrix                                                      m_projection = MatrixIdentity();
    uint8_t                                                     m_fadeActive    = 0;
    uint8_t                                                     m_fadeDone      = 0;
    uint8_t                                                     m_fadeToBlack   = 1;
    uint32_t                                                    m_fadeDuration  = 0;
    uint8_t                                                     m_fadeAlpha     = 0;
    uint32_t                                                    m_fadeStart     = 0;
    std::unordered_map<std::string, Ctl2D::CCtlEventSink*>      m_controls;
    // Entries of forgotten controls, kept for the next layout's names: no allocation per name.
    static constexpr size_t                                     MAX_SPARE_CONTROL_NODES = 1024;
    std::vector<decltype(m_controls)::node_type>                m_spareControlNodes;
    std::unordered_map<std::string, Ctl2D::ICtlEffect*>         m_effects;
    Ctl2D::CCtlStatic*                                          m_dialogBg  = nullptr;
    Ctl2D::CCtlStatic*                                          m_modalBg   = nullptr;
    Ctl2D::CCtlStatic*                                          m_messageBg = nullptr;
    int32_t                                                     m_currentLayer = 0;
    uint8_t                                                     m_clickBlock   = 0;
    std::unique_ptr<CUISpriteBatch>                             m_batch;
    std::vector<CDialogBase*>                                   m_dialogs;
    uint8_t                                                     m_dialogFlag = 1;
    bool                                                        m_modal      = false;
    // The dialog whose layout the dialog layer holds (expired: nobody's), and the windows of
    // dialogs whose layout another took, each kept off the screen until its dialog is gone.
    std::weak_ptr<CDialogBase*> m_dialogLayoutOwner;
    struct TakenLayout {
        const CDialogBase*                              owner;
        std::vector<std::unique_ptr<Ctl2D::CCtlWindow>> windows;
    };
    std::vector<TakenLayout>                                    m_takenLayouts;
    uint32_t                                                    m_popMenuSerial = 0;
    // A control handed to the manager and the last state asked of it (enabled or shown).
    struct HeldSink {
        Ctl2D::CCtlEventSink* control = nullptr;
        bool                  on      = true;
        void Apply(bool value, void (Ctl2D::CCtlEventSink::*op)(bool)) {
            on = value;
            if (control != nullptr) {
                (control->*op)(value);
            }
        }
    };
    HeldSink                                                    m_heldControl;
    HeldSink                                                    m_secondHeldControl;
    int32_t                                                     m_switch = 0;
    HeldSink                                                    m_heldWindow;
    bool                                                        m_screenEnabledUnderBox = true;
    bool                                                        m_escapeHeard           = false;
};
