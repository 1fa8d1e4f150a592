#pragma once

// What the dialogs and the states need of the UI manager: its layouts, message box, name maps,
// fade and layers. The UI manager (a root class) implements it and registers itself with the
// dialog base (CDialogBase::UI(), for the states IState::UI()), so that the dialogs do not depend
// on the root. Every caller checks the host: dialogs and states also live without a UI manager
// (tests).

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "2DControl/IUIMgr.h"

class CDialogBase;
class CNoticeDlg;
namespace Ctl2D {
class CCtlStatic;
}

// Layer indexes.
enum UILayer : int32_t {
    UI_LAYER_BACK          = 0,  // background pictures, the loading screen
    UI_LAYER_PLAY_PIECES   = 1,  // sixteen reorderable sub-layers
    UI_LAYER_PLAY          = 2,
    UI_LAYER_SCREEN        = 3,  // the current state's screen
    UI_LAYER_LOUDSPEAKER   = 4,
    UI_LAYER_RANK_REWARD   = 5,
    UI_LAYER_DIALOG        = 6,
    UI_LAYER_MESSAGE       = 7,
    UI_LAYER_POPMENU       = 8,
    UI_LAYER_TOOLTIP       = 9,
    UI_LAYER_VIDEO         = 10,  // drawn only over recorded video
    UI_LAYER_NOTICE        = 11,
    UI_LAYER_NOTICES       = 12,
    UI_LAYER_PICTURE_CHECK = 13,
    UI_LAYER_SECURITY      = 14,
    UI_LAYER_MODAL         = 15,
    UI_LAYER_COUNT         = 16,
};

class IUIHost : public IUIMgr {
public:
    // Layouts. A failed load leaves its layer empty and throws CMrvException naming the file
    // and the element.
    virtual void LoadDialogLayout(const char* path, bool disableScreen) = 0;  // null clears
    virtual void CloseDialogLayout()                                    = 0;
    // The layer holds one layout. A load or close that would delete the layout of another
    // dialog still alive takes its windows off the screen instead, keeps them until that dialog
    // is gone and tells it (CDialogBase::OnLayoutTaken): it still holds pointers to them.
    virtual void LoadOwnDialogLayout(CDialogBase& owner, const char* path, bool disableScreen) = 0;
    // Clears the layer when it holds the owner's layout or nobody's; else nothing.
    virtual void               CloseDialogLayoutOf(const CDialogBase& owner) = 0;
    virtual const CDialogBase* GetDialogLayoutOwner() const                  = 0;
    // The dialog is going: the windows kept for it go too.
    virtual void FreeTakenDialogLayout(const CDialogBase& owner)        = 0;
    virtual void LoadModalLayout(const char* path)                      = 0;
    virtual void CloseModalLayout()                                     = 0;
    virtual void CreatePopMenu(const char* path)                        = 0;  // null clears
    virtual void HidePopMenu()                                          = 0;
    // Counts the pop menus made and cleared, so a holder can tell the menu it saw from a later.
    virtual uint32_t GetPopMenuSerial() const                           = 0;
    virtual void LoadScreenById(int32_t index)                          = 0;  // 0..9
    virtual void LoadScreen(const char* path)                           = 0;
    virtual void LoadLayer4(const char* path)                           = 0;
    virtual void CloseLoudSpeakerLayer()                                = 0;
    virtual void LoadLayer5(const char* path)                           = 0;
    virtual void ClearLayer5()                                          = 0;
    virtual void LoadLayer10(const char* path)                          = 0;  // recorded video's
    virtual void LoadLayer11(const char* path)                          = 0;
    virtual void ClearLayer11()                                         = 0;
    virtual void LoadLayer12(const char* path)                          = 0;
    virtual void ClearLayer12()                                         = 0;
    virtual void LoadLayer13(const char* path)                          = 0;
    virtual void ClearLayer13()                                         = 0;
    virtual void LoadSecurityLayer(const char* path)                    = 0;
    virtual void CloseSecurityLayer()                                   = 0;
    // A window layout into an existing control.
    virtual void CreateWindowFromXml(Ctl2D::CCtlWindow* parent, const char* path) = 0;

    // Message box (layer 7). OpenMessageBox takes (kind, frame flag, reserved, mute);
    // OpenMessageBoxEx (kind, value, frame flag, reserved, mute). Kinds above 20 become 0.
    virtual void OpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c)              = 0;
    virtual void OpenMessageBoxEx(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) = 0;
    // Texts longer than the box's 511 bytes are cut on a whole character.
    virtual void SetMessageString(const std::string& text) = 0;
    // Formats into the box's 512-byte text; outside text goes through "%s".
    void SetMessageText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The box's panels; each does nothing without a box.
    virtual void ShowMessageAward(int32_t code, const std::string& text, int16_t male,
                                  int16_t money)                                          = 0;
    virtual void ShowMessageItemCode(uint32_t code)                                       = 0;
    virtual void ShowMessageMailItem(int32_t code, const std::string& text, int16_t male) = 0;
    virtual void ShowMessageDiscount(uint16_t count)                                      = 0;
    virtual void ShowMessageDiscountText(float discount)                                  = 0;
    virtual void DismissMessageBox()                                                      = 0;
    virtual CNoticeDlg* GetMessageBox() const                                             = 0;
    virtual void        ShowDialogBackground(bool show)                                   = 0;
    // The layer-11 notice: one at a time, a new one replaces the old.
    virtual void ShowLayerNotice(const std::string& text) = 0;
    virtual void SetDialogFlag(uint8_t flag)              = 0;
    // A state has started (a hook: the UI manager does nothing there).
    virtual void OnDialogDestroyed() = 0;

    // Names.
    virtual Ctl2D::ICtlEffect* FindEffect(const std::string& name) const = 0;
    // Forgets every control and effect by name: a state is going.
    virtual void               ClearNameMaps() = 0;
    Ctl2D::CCtlEventSink*      FindControlIndexed(const std::string& name, int32_t n) const;
    Ctl2D::CCtlEventSink*      FindControlFormat(const char* format, ...) const
        __attribute__((format(printf, 2, 3)));
    Ctl2D::ICtlEffect* FindEffectIndexed(const std::string& name, int32_t n) const;
    template <class T>
    T* FindControlAs(const std::string& name) const {
        return dynamic_cast<T*>(FindControl(name));
    }

    // Fade: a black overlay drawn over everything but the top layer.
    virtual void FadeOut(uint32_t ms) = 0;  // towards black, then black until StopFade
    virtual void FadeIn(uint32_t ms)  = 0;  // from black
    virtual bool IsFading() const     = 0;
    virtual void StopFade()           = 0;
    virtual bool IsFadeDone() const   = 0;

    // Layers.
    virtual Ctl2D::CCtlStatic* GetLayerRoot(int32_t index) const = 0;
    virtual Ctl2D::CCtlStatic* GetSubLayer(int32_t index) const  = 0;
    // Deletes what the states made in the sub-layers (name tags, hand-made windows), which
    // outlast the state that made them.
    virtual void ClearSubLayers() = 0;
    // Links the sub-layers in that order, the first drawn first; anything but a permutation of
    // 0..15 is refused.
    virtual bool SetSubLayerOrder(const int32_t order[UI_LAYER_COUNT]) = 0;
    virtual void RenderLayer2()                                        = 0;  // the play states'
    virtual void EnableScreen(bool enable)                             = 0;
    // The screen a message box holds disabled comes back enabled when the box closes, even over
    // a dialog: for a screen that became ready for input while the box stood.
    virtual void EnableScreenAfterBox()         = 0;
    virtual void EnableDialogLayer(bool enable) = 0;
    virtual bool IsModal() const                = 0;
    // The control the manager holds for the screen: the rooms enable it while anyone is in them.
    virtual void EnableHeldControl(bool enable) = 0;
    // A second control held the same way; the stage results switch it off with the first.
    virtual void EnableSecondHeldControl(bool enable) = 0;
    // The window the manager holds over the screen; the stage results hide it.
    virtual void ShowHeldWindow(bool show) = 0;

    // The local time that dated screens show; tests fix it.
    virtual std::tm GetLocalTimeNow() const = 0;
};

// Lookups by layout name for states and dialogs, through the registered host. A name that no
// control has is logged and does nothing; names are never formats.
bool                  LoadUILayout(const char* path, bool disableScreen);  // from "Datas\UI.bin"
// The same as the dialog's own layout (IUIHost::LoadOwnDialogLayout).
bool                  LoadUILayout(CDialogBase& owner, const char* path, bool disableScreen);
Ctl2D::CCtlEventSink* FindUIControl(const std::string& name);
void                  ShowUIControl(const std::string& name, bool show);
void                  HideUIControl(const std::string& name);
void                  EnableUIControl(const std::string& name, bool enable);
void                  DisableUIControl(const std::string& name);
// prefix + i for i = first .. last.
void ShowUIControlRange(const std::string& prefix, int32_t first, int32_t last, bool show);
void HideUIControlRange(const std::string& prefix, int32_t first, int32_t last);
bool SetUIControlTip(const std::string& name, const std::string& text);
void ShowEnableUIControl(const std::string& name, bool on);
// A label's text (GBK); a name of another kind of control is logged too.
void SetUILabelText(const std::string& name, const std::string& gbk);
void SetUIButtonPressed(const std::string& name, bool pressed);
// A click on the control runs `work`; the control, or null when the layout lacks it.
Ctl2D::CCtlEventSink* BindUIClick(const std::string& name, std::function<void()> work);
// A feature's picture folder, loaded once; a folder the installation lacks is logged and the
// screen shows without it. `what` names the screen in the log.
void     LoadUIPictures(const char* folder, const char* what);
IUIHost* UIOpenMessageBox(int32_t kind, int32_t a, int32_t b, int32_t c);
