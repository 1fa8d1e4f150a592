// The dialog's life: constructed (on the dialog stack) → created by the first Run → opening
// (root window disabled) → open → closing (root window disabled) → closed, when the owner
// deletes it. Each animation kind counts its progress: 0 before its opening effect ended, 1
// after it, 2 after its closing effect ended; the dialog is open when the sum reaches the
// number of kinds and closed when it reaches twice that.

#include "dialog/DialogBase.h"

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlWindow.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "sound/SoundMgr.h"

using Ctl2D::CCtlEffect;
using Ctl2D::CEftAlphaBlend;
using Ctl2D::CEftCircumgyrate;
using Ctl2D::CEftScale;

namespace {

// Step interval of the fade and the scale; the spin steps by m_spinStepInterval instead.
constexpr uint32_t DIALOG_EFFECT_STEP_MS = 50;

}  // namespace

// The dialog goes on the stack while only its base part exists, so a virtual call made through
// that pointer before construction ends reaches the versions of this class, not the derived ones.
CDialogBase::CDialogBase() {
    FocusFirstEditText();
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->PushDialog(this);
    }
}

// The derived part is already destroyed here. The message box and the pop menu are not closed by
// this destructor, so a dialog that wants them gone calls CloseOwnMessageBox, ClearOwnPopMenu or
// HideOwnPopMenu itself.
CDialogBase::~CDialogBase() {
    FocusFirstEditText();
    *m_self = nullptr;  // effects that outlive the dialog call nobody
    if (g_pUIMgr != nullptr) {
        // Only while it still names our window: another dialog's root keeps its entry.
        g_pUIMgr->ForgetControl(ROOT_WINDOW_NAME, m_rootWindow);
        g_pUIMgr->PopDialog(this);
    }
    // Windows of a taken layout were kept only for this dialog's sake, so they can go now.
    if (UI() != nullptr) {
        UI()->FreeTakenDialogLayout(*this);
    }
    m_rootWindow = nullptr;
}

void CDialogBase::PlaySound(int32_t id) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(id);
    }
}

// Calls the handlers bound to the cancel control directly, with code 0, so that control decides
// what Escape does. After the layout was taken its windows must not be touched, hence the second
// test.
void CDialogBase::Cancel() {
    if (m_cancelControl != nullptr && m_layoutTaken == 0) {
        m_cancelControl->m_onCommand.Invoke(0, m_cancelControl, 0);
    }
}

// m_created is set last: if Create throws, the next Run starts again from Create. The creating
// frame runs no Update.
void CDialogBase::Run() {
    if (m_created == 0) {
        Create();
        OnTransition();
        BuildEffects();
        m_created = 1;
        return;
    }
    if (m_layoutTaken == 0) {
        Update();
    }
}

// Set the flags before the effects are built and leave them alone afterwards. BuildEffects counts
// the kinds by them and Close starts the closing effects by them, so a kind cleared in between
// would keep the progress sum below twice the count.
void CDialogBase::SetEffectFlags(bool fade, bool scale, bool spin) {
    m_fadeSelected  = fade ? 1 : 0;
    m_scaleSelected = scale ? 1 : 0;
    m_spinSelected  = spin ? 1 : 0;
}

// With X at 1.0 and Y at 0.6 only the height changes: it grows from 60% to full on opening and
// shrinks back on closing. Both kinds last 140 ms, and the dialog counts two effects.
void CDialogBase::UseSmallDialogEffects() {
    SetEffectFlags(true, true, false);
    m_fadePeriod    = SMALL_EFFECT_MS;
    m_scalePeriod   = SMALL_EFFECT_MS;
    m_fullRatioX    = 1.0f;
    m_fullRatioY    = 1.0f;
    m_reducedRatioX = 1.0f;
    m_reducedRatioY = 0.6f;
}

bool CDialogBase::IsSelected(Kind kind) const {
    switch (kind) {
        case KIND_FADE:
            return m_fadeSelected != 0;
        case KIND_SPIN:
            return m_spinSelected != 0;
        case KIND_SCALE:
            return m_scaleSelected != 0;
        case KIND_COUNT:
            break;
    }
    return false;
}

// The casts are unchecked, so the effect must be one that BuildEffects stored under this same
// kind.
void CDialogBase::StartEffect(Kind kind, CCtlEffect* effect) {
    if (kind == KIND_SPIN) {
        static_cast<CEftCircumgyrate*>(effect)->Start();  // also turns the window to its start
    } else if (kind == KIND_FADE) {
        static_cast<CEftAlphaBlend*>(effect)->Restart();
    } else {
        static_cast<CEftScale*>(effect)->Restart();
    }
}

// Must run after the root window exists. Without one no effect is built and the count stays 0, so
// Close later ends the dialog at once; the sound plays all the same.
void CDialogBase::BuildEffects() {
    m_soundId = SOUND_EXTRUDE;
    // A root given through SetRootWindow wins over the lookup, which could find another dialog's
    // window of the same name.
    if (m_rootWindow == nullptr && UI() != nullptr) {
        m_rootWindow = dynamic_cast<Ctl2D::CCtlWindow*>(UI()->FindControl(ROOT_WINDOW_NAME));
    }
    if (m_rootWindow != nullptr) {
        // With fade and scale selected the count is 2: the dialog is open at a progress sum of 2
        // and closed at 4.
        m_effectCount = static_cast<uint8_t>(m_effectCount + (m_fadeSelected != 0) +
                                             (m_spinSelected != 0) + (m_scaleSelected != 0));
        if (m_effectCount != 0) {
            m_rootWindow->Enable(false);
        }
        if (m_fadeSelected != 0) {
            Ctl2D::EftAlphaBlendParams p;
            p.target      = m_rootWindow;
            p.elapse      = DIALOG_EFFECT_STEP_MS;
            p.startAlpha  = 0.0f;
            p.endAlpha    = 1.0f;
            p.period      = m_fadePeriod;
            p.repeatTimes = 1;
            m_openEffect[KIND_FADE] = Ctl2D::Attach<CEftAlphaBlend>(p);
            // The closing fade reuses the opening parameters and changes only the alphas, by
            // default from 1.0 down to 0.2.
            p.startAlpha             = m_closeStartAlpha;
            p.endAlpha               = m_closeEndAlpha;
            m_closeEffect[KIND_FADE] = Ctl2D::Attach<CEftAlphaBlend>(p);
        }
        if (m_spinSelected != 0) {
            Ctl2D::EftCircumgyrateParams p;
            p.target       = m_rootWindow;
            p.elapse       = m_spinStepInterval;
            p.centreX      = m_spinCentreX;
            p.centreY      = m_spinCentreY;
            p.axis         = {0, 0, 1};
            // With the default 270 the opening turns from 270 to 360 degrees, and the closing from
            // 0 to 270 - 180 = 90, so each is a quarter turn.
            p.startDegrees = m_openStartAngle;
            p.endDegrees   = 360;
            p.period       = m_spinPeriod;
            p.repeatTimes  = 1;
            m_openEffect[KIND_SPIN] = Ctl2D::Attach<CEftCircumgyrate>(p);
            p.startDegrees           = 0;
            p.endDegrees             = m_openStartAngle - 180;
            m_closeEffect[KIND_SPIN] = Ctl2D::Attach<CEftCircumgyrate>(p);
            m_soundId                = SOUND_SPIN;
        }
        if (m_scaleSelected != 0) {
            Ctl2D::EftScaleParams p;
            p.target      = m_rootWindow;
            p.elapse      = DIALOG_EFFECT_STEP_MS;
            p.centreX     = m_scaleCentreX;
            p.centreY     = m_scaleCentreY;
            p.startX      = m_reducedRatioX;
            p.startY      = m_reducedRatioY;
            p.endX        = 1.0f;
            p.endY        = 1.0f;
            p.period      = m_scalePeriod;
            p.repeatTimes = 1;
            m_openEffect[KIND_SCALE] = Ctl2D::Attach<CEftScale>(p);
            // The closing scale runs from the full ratio to the reduced one, by default from 1.0
            // to 0.5 about the same centre.
            p.startX                  = m_fullRatioX;
            p.startY                  = m_fullRatioY;
            p.endX                    = m_reducedRatioX;
            p.endY                    = m_reducedRatioY;
            m_closeEffect[KIND_SCALE] = Ctl2D::Attach<CEftScale>(p);
        }
        for (int kind = 0; kind < KIND_COUNT; ++kind) {
            for (CCtlEffect* const effect : {m_openEffect[kind], m_closeEffect[kind]}) {
                if (effect != nullptr) {
                    // The window owns the effects and may outlive the dialog (a derived
                    // dialog that keeps its layout): the listener asks whether it still lives.
                    effect->m_onEnd.Add(NewDelegateFn<Ctl2D::ICtlEffect*>(
                        [self = m_self](Ctl2D::ICtlEffect* ended) {
                            if (*self != nullptr) {
                                (*self)->OnEffectEnd(ended);
                            }
                        }));
                }
            }
            // The opening effect starts only after its end listener is in place, so its end cannot
            // be missed. The closing effect waits for Close.
            if (m_openEffect[kind] != nullptr) {
                StartEffect(static_cast<Kind>(kind), m_openEffect[kind]);
            }
        }
    }
    // The warning sound outranks both the spin's and the default one. The id is kept, and Close
    // plays it again.
    if (m_warningSound != 0) {
        m_soundId = SOUND_WARNING;
    }
    if (m_mute == 0) {
        PlaySound(m_soundId);
    }
}

// An end counts only when its kind is at the matching stage, so an unknown effect or a repeated
// end changes nothing.
void CDialogBase::OnEffectEnd(Ctl2D::ICtlEffect* effect) {
    bool changed = false;
    for (int kind = 0; kind < KIND_COUNT && !changed; ++kind) {
        if (effect == m_openEffect[kind] && m_progress[kind] == 0) {
            m_progress[kind] = 1;
            changed          = true;
        } else if (effect == m_closeEffect[kind] && m_progress[kind] == 1) {
            m_progress[kind] = 2;
            changed          = true;
        }
    }
    if (!changed) {
        return;
    }
    // Unselected kinds stay at 0. With two kinds the sum goes 1, 2 (open), 3, 4 (closed). Close
    // starts the closing effects only once m_opened is set, so kinds still opening and kinds
    // already closing are not mixed in one sum.
    const int sum = m_progress[KIND_FADE] + m_progress[KIND_SPIN] + m_progress[KIND_SCALE];
    if (sum == m_effectCount) {
        m_opened = 1;
        if (m_rootWindow != nullptr) {
            // Input comes back before OnOpened, so a derived dialog that disables the window there
            // has the last word.
            m_rootWindow->Enable(true);
        }
        OnOpened();
    } else if (sum == 2 * m_effectCount) {
        m_closed = 1;
    }
}

void CDialogBase::CloseOwnDialogLayout() const {
    if (UI() != nullptr) {
        UI()->CloseDialogLayoutOf(*this);
    }
}

void CDialogBase::OnLayoutTaken() {
    m_layoutTaken = 1;
    m_closed      = 1;
    if (UI() != nullptr) {
        const CDialogBase* const box = UI()->GetMessageBox();
        // Held weakly, so that remembering the box does not keep its life record alive.
        m_boxAtTake     = box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
        m_popMenuAtTake = UI()->GetPopMenuSerial();
    }
}

void CDialogBase::CloseOwnMessageBox() const {
    if (UI() == nullptr) {
        return;
    }
    if (m_layoutTaken != 0) {
        const CDialogBase* const             box   = UI()->GetMessageBox();
        const std::shared_ptr<CDialogBase*> stood = m_boxAtTake.lock();
        // The box is closed only if it is the very one that stood at the take. The inner pointer
        // is compared as well, because effect listeners can keep the life record after the box is
        // destroyed, and it then holds null.
        if (box == nullptr || stood == nullptr || *stood != box) {
            return;
        }
    }
    UI()->CloseMessageBox();
}

// While the layout is still its own, the dialog owns whatever menu is up; after the take it does
// so only as long as the serial has not moved on.
bool CDialogBase::OwnsPopMenu() const {
    return UI() != nullptr && (m_layoutTaken == 0 || UI()->GetPopMenuSerial() == m_popMenuAtTake);
}

void CDialogBase::ClearOwnPopMenu() const {
    if (OwnsPopMenu()) {
        UI()->CreatePopMenu(nullptr);
    }
}

void CDialogBase::HideOwnPopMenu() const {
    if (OwnsPopMenu()) {
        UI()->HidePopMenu();
    }
}

// Called before the opening has finished, or without effects, this skips the animation and marks
// the dialog closed at once.
void CDialogBase::Close() {
    if (m_layoutTaken != 0) {
        return;  // closed when its layout was taken
    }
    if (m_rootWindow != nullptr && m_effectCount != 0 && m_opened != 0) {
        m_rootWindow->Enable(false);
        OnTransition();
        for (int kind = 0; kind < KIND_COUNT; ++kind) {
            CCtlEffect* const effect = m_closeEffect[kind];
            // An effect that is already running is left to finish, so a second Close does not
            // start it over.
            if (IsSelected(static_cast<Kind>(kind)) && effect != nullptr && !effect->IsRunning()) {
                StartEffect(static_cast<Kind>(kind), effect);
            }
        }
    } else {
        m_closed = 1;
    }
    // The id is -1 until BuildEffects has run, so closing a dialog that was never built is silent.
    if (m_mute == 0 && m_soundId >= 0) {
        PlaySound(m_soundId);
    }
}

void CDialogBase::OnCloseClick(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                               uint32_t /*position*/) {
    // Only the flag is set; the dialog must outlive the handler that is running, and its owner
    // deletes it later.
    m_closed = 1;
}
