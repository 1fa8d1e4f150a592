#pragma once

// The base of every feature dialog. Its owner (a state, the state manager for its pop-ups, the
// UI manager for the message box) runs it once a frame, hands it the network messages, and
// deletes it once it reports itself closed. The first run builds the layout (Create) and the
// opening animation of the layout's "WinMainEffect" window with its sound; the root window takes
// no input until every opening effect has ended. Close plays the closing animation, after which
// the dialog reports itself closed. A dialog is on the UI manager's dialog stack from
// construction to destruction; Escape cancels the dialog on top.

#include <cstdint>
#include <memory>
#include <utility>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlEventSink.h"
#include "2DControl/IUIMgr.h"

class CMsg;
class IStateHost;
class IUIHost;
namespace Ctl2D {
class CCtlWindow;
}

class CDialogBase {
public:
    static constexpr const char* ROOT_WINDOW_NAME = "WinMainEffect";
    // Effect sounds of the sound manager's table.
    static constexpr int32_t SOUND_SPIN    = 233;  // "SE\Frameround.wav"
    static constexpr int32_t SOUND_EXTRUDE = 234;  // "SE\Frameextrude.wav"
    static constexpr int32_t SOUND_WARNING = 235;  // "SE\Warning.wav"
    static constexpr uint32_t SMALL_EFFECT_MS = 140;  // the small dialogs' fade and scale

    // The UI manager and the state manager, each registered by itself while it lives; null
    // without one (tests).
    static IUIHost*    UI() { return s_ui; }
    static IStateHost* States() { return s_states; }
    static void        SetUIHost(IUIHost* host) { s_ui = host; }
    static void        SetStateHost(IStateHost* host) { s_states = host; }

    CDialogBase();
    virtual ~CDialogBase();
    CDialogBase(const CDialogBase&)            = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    virtual void OnOpened() {}       // every opening effect has ended
    virtual void OnTransition() {}   // an animation is about to run: hide what cannot animate
    virtual void Create() {}         // loads the layout and binds its controls
    virtual void Update() {}         // every frame after the first
    virtual void OnMsg(CMsg* /*msg*/) {}  // a message handed on by the owner, rewound
    virtual void SetPartVisible(uint8_t* /*flag*/) {}
    virtual void SetPartEnabled(uint8_t* /*flag*/) {}
    // What Escape does to the dialog on top: clicks the cancel control, if there is one.
    virtual void Cancel();

    // The owner's call each frame: on the first, Create, OnTransition and the opening effects;
    // afterwards Update.
    void Run();
    // The closing animation when the dialog is open and animated, else closed at once; the
    // sound plays either way.
    void Close();
    // A command handler that ends the dialog at once, without animation or sound.
    void OnCloseClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    // Ends the dialog at once, without animation or sound; its owner deletes it.
    void MarkClosed() { m_closed = 1; }
    // Clears the dialog layer unless it holds another dialog's layout: the layer holds one
    // layout, and a dialog loaded over this one owns it now.
    void CloseOwnDialogLayout() const;
    // The dialog layer's call when another layout took this dialog's place: the windows are off
    // the screen, kept until the dialog is gone, and the dialog ends at once, silently; its
    // frame, Close and Cancel touch them no more.
    void OnLayoutTaken();
    bool IsLayoutTaken() const { return m_layoutTaken != 0; }
    // The shared message box and pop menu as the dialog goes. Once its layout was taken, a box
    // or menu made after the take is the newer dialog's and stays; one that stood before is
    // still the dialog's to close.
    void CloseOwnMessageBox() const;
    void ClearOwnPopMenu() const;  // the pop menu layer emptied
    void HideOwnPopMenu() const;
    void OnEffectEnd(Ctl2D::ICtlEffect* effect);
    void SetEffectFlags(bool fade, bool scale, bool spin);
    // The small dialogs open and close as the message box does: a quick fade and a scale from a
    // flattened frame.
    void UseSmallDialogEffects();
    // What the first Run does after Create; the message box calls it from its constructor.
    void BuildEffects();

    bool                IsClosed() const { return m_closed != 0; }
    bool                IsCreated() const { return m_created != 0; }
    bool                IsOpened() const { return m_opened != 0; }
    int32_t             GetSoundId() const { return m_soundId; }
    Ctl2D::CCtlWindow*  GetRootWindow() const { return m_rootWindow; }
    // For holders that outlive the dialog: locks to null once the dialog is destroyed.
    std::weak_ptr<CDialogBase*> GetLife() const { return m_self; }
    void                SetCancelControl(Ctl2D::CCtlEventSink* control) { m_cancelControl = control; }

protected:
    // The window the opening effects take, for a dialog that may open a box (whose root has
    // the same name) before its effects are built; by name at that point otherwise.
    void SetRootWindow(Ctl2D::CCtlWindow* root) { m_rootWindow = root; }
    // Through the sound manager; the dialogs' one way to make sound.
    virtual void PlaySound(int32_t id);

    uint8_t               m_closed        = 0;
    Ctl2D::CCtlEventSink* m_cancelControl = nullptr;
    int32_t               m_created       = 0;
    uint8_t               m_fadeSelected  = 0;
    uint8_t               m_spinSelected  = 0;
    uint8_t               m_scaleSelected = 0;
    // The parameters, read once by the first Run.
    float    m_closeStartAlpha  = 1.0f;
    float    m_closeEndAlpha    = 0.2f;
    uint32_t m_fadePeriod       = 200;
    uint32_t m_spinStepInterval = 20;
    float    m_spinCentreX = 400, m_spinCentreY = 300;
    float    m_openStartAngle = 270;
    uint32_t m_spinPeriod     = 200;
    float    m_scaleCentreX = 400, m_scaleCentreY = 300;
    float    m_reducedRatioX = 0.5f, m_reducedRatioY = 0.5f;
    float    m_fullRatioX = 1.0f, m_fullRatioY = 1.0f;
    uint32_t m_scalePeriod  = 200;
    uint8_t  m_mute         = 0;
    uint8_t  m_warningSound = 0;

private:
    enum Kind { KIND_FADE, KIND_SPIN, KIND_SCALE, KIND_COUNT };

    // An effect of a kind starts the way its kind starts: the spin through its own start.
    static void StartEffect(Kind kind, Ctl2D::CCtlEffect* effect);

    static inline IUIHost*    s_ui     = nullptr;
    static inline IStateHost* s_states = nullptr;
    bool        IsSelected(Kind kind) const;

    std::shared_ptr<CDialogBase*> m_self = std::make_shared<CDialogBase*>(this);
    Ctl2D::CCtlWindow* m_rootWindow = nullptr;
    Ctl2D::CCtlEffect* m_openEffect[KIND_COUNT]  = {};  // owned by the root window's list
    Ctl2D::CCtlEffect* m_closeEffect[KIND_COUNT] = {};
    int32_t            m_soundId     = -1;
    uint8_t            m_progress[KIND_COUNT] = {};  // 0 opening, 1 opened, 2 closed
    uint8_t            m_effectCount = 0;
    uint8_t            m_opened      = 0;
    uint8_t                       m_layoutTaken             = 0;
    // What stood on the shared layers when the layout was taken.
    std::weak_ptr<CDialogBase*> m_boxAtTake;
    uint32_t                    m_popMenuAtTake = 0;

    bool OwnsPopMenu() const;
};

// Puts a dialog into an owner's slot: the old one goes first, so two never hold the screen.
inline void ReplaceDialog(std::unique_ptr<CDialogBase>& slot, std::unique_ptr<CDialogBase> dialog) {
    slot.reset();
    slot = std::move(dialog);
}
