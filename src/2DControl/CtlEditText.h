#pragma once

// The text engine of an edit box: text, caret, selection and the hand-off to the input
// method. Made and owned by its edit box. Only what the edit focus needs is here yet.

namespace Ctl2D {
class CCtlEdit;
}

class CCtlEditText {
public:
    explicit CCtlEditText(Ctl2D::CCtlEdit& owner) : m_owner(owner) {}
    CCtlEditText(const CCtlEditText&)            = delete;
    CCtlEditText& operator=(const CCtlEditText&) = delete;

    Ctl2D::CCtlEdit& GetOwner() const { return m_owner; }

private:
    Ctl2D::CCtlEdit& m_owner;
};
