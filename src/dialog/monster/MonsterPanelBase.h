#pragma once

// The base of the panels the partner-pet dialog embeds (the monster book among them): each
// builds its own controls and takes messages; hiding and showing its owner go through the owner
// it was given.

class CMsg;

// What a panel asks of the dialog that embeds it.
class IMonsterPanelOwner {
public:
    virtual ~IMonsterPanelOwner() = default;
    virtual void HideForPanel()   = 0;
    virtual void ShowForPanel()   = 0;
};

class CMonsterPanelBase {
public:
    virtual ~CMonsterPanelBase() = default;

    virtual void Create()          = 0;
    virtual void OnOpen()          = 0;
    virtual void OnClose()         = 0;
    virtual void OnMsg(CMsg& msg)  = 0;
    virtual void Show()            = 0;
    virtual void Hide()            = 0;

    void HideOwner() {
        if (m_owner != nullptr) {
            m_owner->HideForPanel();
        }
    }
    void ShowOwner() {
        if (m_owner != nullptr) {
            m_owner->ShowForPanel();
        }
    }
    void SetOwner(IMonsterPanelOwner* owner) { m_owner = owner; }

private:
    IMonsterPanelOwner* m_owner = nullptr;
};
