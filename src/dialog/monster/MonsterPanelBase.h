#pragma once

// The base of the panels a dialog embeds (the monster book among them): each builds its own
// controls and takes its owner's messages; disabling, hiding and showing its owner go through
// the owner it was given.

class CMsg;

// What a panel asks of the dialog that embeds it.
class IMonsterPanelOwner {
public:
    virtual ~IMonsterPanelOwner() = default;
    // The owner's own window: off while the panel is open.
    virtual void SetInfoWindowEnabled(bool on) = 0;
    virtual void OnBookHidesOwner()            = 0;
    virtual void OnBookShowsOwner()            = 0;
};

class CMonsterPanelBase {
public:
    virtual ~CMonsterPanelBase() = default;

    virtual void Create()          = 0;
    virtual void Update()          = 0;  // each frame of its dialog
    virtual void Release()         = 0;  // forgets the controls: the layout goes with the dialog
    virtual void OnMsg(CMsg* msg)  = 0;
    virtual void Open()            = 0;
    virtual void Close()           = 0;

    void ShowOwner() {
        if (m_owner != nullptr) {
            m_owner->OnBookShowsOwner();
        }
    }
    void HideOwner() {
        if (m_owner != nullptr) {
            m_owner->OnBookHidesOwner();
        }
    }
    void SetOwner(IMonsterPanelOwner* owner) { m_owner = owner; }

protected:
    IMonsterPanelOwner* m_owner = nullptr;
};
