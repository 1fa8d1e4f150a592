#pragma once

// What the dialogs need of the state manager: which state runs, the pop-up slots above every
// state, the queue of dialogs nobody asked for, and the few flags a dialog leaves for the states.
// The state manager (a root class) implements it and registers itself with the dialog base
// (CDialogBase::States()), so that the dialogs do not depend on the root. Every caller checks
// the host: dialogs also live without a state manager (tests).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "dialog/DialogBase.h"
#include "dialog/UnaskedDialogs.h"

class IStarAgencyDoor;

// State ids.
constexpr int32_t STATE_NONE             = 0;
constexpr int32_t STATE_LOGIN            = 1;
constexpr int32_t STATE_LOBBY_SEL        = 2;
constexpr int32_t STATE_LOBBY            = 3;
constexpr int32_t STATE_MATCH_LOBBY      = 4;
constexpr int32_t STATE_ROOM             = 6;
constexpr int32_t STATE_MATCH_ROOM       = 7;
constexpr int32_t STATE_MATCH_ROOM_STAGE = 8;
constexpr int32_t STATE_SHOP             = 14;
constexpr int32_t STATE_MY_HOUSE         = 15;
constexpr int32_t STATE_COMMUNITY_HALL   = 16;
constexpr int32_t STATE_WEB              = 17;
constexpr int32_t STATE_REPLAY           = 18;
constexpr int32_t STATE_REPLAY_KX        = 19;
constexpr int32_t STATE_SHOP_20          = 20;  // builds the same shop
constexpr int32_t STATE_FAMILY_CENTER    = 23;
constexpr int32_t STATE_COHABIT_HOUSE    = 26;
constexpr int32_t STATE_VEVIV_STAR       = 27;
constexpr int32_t STATE_DEBUG_MENU       = 29;
constexpr int32_t STATE_ID_MAX           = 32;

class IStateHost {
public:
    virtual ~IStateHost() = default;

    virtual int32_t      GetCurrentId() const                                       = 0;
    virtual CDialogBase* GetPopup(size_t slot) const                                = 0;
    virtual void         SetPopup(size_t slot, std::unique_ptr<CDialogBase> dialog) = 0;
    // The current screen's dialogs nobody asked for; emptied when the state changes.
    virtual CUnaskedDialogs& GetUnasked() = 0;
    // The current state as a way to the star agency, null when it is none.
    virtual IStarAgencyDoor* GetStarAgencyDoor() const = 0;

    // The play-time reminder, for the whole run: the last stage told (the result screens'
    // online-time notices) and when the counted play began.
    static int32_t& PlayTimeStage() { return s_playTimeStage; }
    static uint32_t GetPlayTimeStart() { return s_playTimeStart; }
    static void     SetPlayTimeStart(uint32_t stamp) { s_playTimeStart = stamp; }
    static void     RestartPlayTimeReminder(uint32_t now) {
        s_playTimeStage = 0;
        s_playTimeStart = now;
    }

    int32_t m_hallAction   = 0;  // read by the hall when it starts
    int32_t m_hallPage     = 0;
    uint8_t m_miniGameOpen = 0;  // a plant or worm game holds the player: no requests

private:
    static inline int32_t  s_playTimeStage = 0;
    static inline uint32_t s_playTimeStart = 0;
};

// A dialog the player did not ask for: in line behind the one shown, or at once without a state
// manager.
inline void ShowUnasked(CUnaskedDialogs::Kind kind, CUnaskedDialogs::Opener open,
                        CUnaskedDialogs::Over over = CUnaskedDialogs::Over::FreeScreen) {
    if (CDialogBase::States() != nullptr) {
        CDialogBase::States()->GetUnasked().Push(kind, std::move(open), over);
    } else if (open != nullptr) {
        open();
    }
}
