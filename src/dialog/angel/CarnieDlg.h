#pragma once

// The carnival hub: a strip of seven entries (four buttons over a scroll bar) and a few fixed
// buttons that lead to the angel system, the activity dialogs and the star agency. It opens no
// dialog itself: it leaves a request code in the dialog request record and closes, and its
// owner opens what the code names (NextCarnivalDialog). The rainbow entry asks for the task's
// status instead, whose reply the owner answers; the star agency entry asks the current state
// to leave.

#include <cstdint>

#include "dialog/DialogBase.h"

// A state the hub can leave for the star agency: it sets its own leave request and fade. False
// when it refuses (with its own message, or none).
class IStarAgencyDoor {
public:
    virtual ~IStarAgencyDoor()        = default;
    virtual bool LeaveForStarAgency() = 0;
};

class CCarnieDlg : public CDialogBase {
public:
    static constexpr int32_t STRIP_BUTTONS = 4;
    static constexpr int32_t STRIP_ENTRIES = 7;
    static constexpr int32_t LAST_POSITION = 2;
    static constexpr int32_t RAINBOW_ENTRY = 5;

    CCarnieDlg();
    ~CCarnieDlg() override;

    void Create() override;

    void OnEntryClick(int32_t button);    // strip button 0..3
    void OnScrollChanged(int32_t value);  // emblem_scroll
    void OnVevivStarClick();

    // The entry a strip button shows at the stored position; -1 for a hidden button.
    int32_t EntryOf(int32_t button) const;
    int32_t GetScrollPosition() const { return m_scroll; }

private:
    void CloseWith(int32_t code);

    int32_t m_scroll = 0;
};
