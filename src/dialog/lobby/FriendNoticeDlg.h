#pragma once

// Tells the player who has added him as a friend, one name at a time from the friend-added
// queue, and offers to add that player back. The queue is the process-wide one the router fills;
// with no queue or an empty one the dialog closes at once.

#include <string>

#include "dialog/DialogBase.h"

class CFriendAddedQueue;

class CFriendNoticeDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "lobbydlg\\FriendNoticeDlg.xml";

    using Queue = CFriendAddedQueue;

    explicit CFriendNoticeDlg(Queue* queue);
    ~CFriendNoticeDlg() override;

    void Create() override;
    void Update() override;
    void Cancel() override { Confirm(); }

    // The player's actions, as the controls call them.
    void AddBack();
    void Next();
    void Confirm();

    const std::string& GetCurrentName() const { return m_name; }

private:
    void ShowName(const char* suffix);
    void RefreshButtons();

    Queue*                m_queue     = nullptr;
    Ctl2D::CCtlEventSink* m_addFriend = nullptr;
    Ctl2D::CCtlEventSink* m_next      = nullptr;
    std::string           m_name;
};
