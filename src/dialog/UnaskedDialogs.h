#pragma once

// The dialogs a player did not ask for: what the server pushes (invitations, requests, a pet
// back from its outing, the new-mail question) and what a screen opens by itself as it is
// entered (the activity hub). The one rule: at most one of them over the screen; the others wait
// in the order they came and the next opens once the shown one has closed. A dialog the player
// opens goes straight to its owner and never waits here.
//
// The queue holds openers, not dialogs: a dialog is on the UI manager's stack from its
// construction, so one that waits must not exist yet. The screen that queued them leaves with
// its openers (Clear), as they reach into it.
//
// A server may push far more than a person can answer: each kind keeps at most
// WAITING_OF_A_KIND in line; past that its oldest waiting is dropped (logged once a kind).

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

class CDialogBase;

class CUnaskedDialogs {
public:
    // Opens the dialog and hands back its life; an empty one when nothing opened (the moment
    // has passed), and the next in line goes on.
    using Opener = std::function<std::weak_ptr<CDialogBase*>()>;

    // A message box holds the screen for its question: one of these opened over it would take
    // its place, so most wait for it. The greeting a screen opens as it is entered need not.
    enum class Over { FreeScreen, AnyBox };

    // What it asks or tells: each kind has its own places in line.
    enum class Kind : uint8_t {
        Greeting,        // what a screen opens by itself as it is entered
        RoomInvitation,  // to a room or a stage
        Couple,          // couple, intimate-friend and marriage requests
        Ring,            // ring changes
        Promoter,        // a promoter's invitation
        Student,         // a student's application
        SharedHouse,     // to live together in the shared house
        CoCare,          // to tend a garden together
        Motion,          // to play an interactive motion
        PetOuting,       // a pet back from its outing: its story and its loot
        NewMail,         // the new-mail question
        FriendAdded,     // another player took the player as a friend
        Count
    };
    static constexpr size_t KIND_COUNT = static_cast<size_t>(Kind::Count);
    // A person answers a few of a kind at a time; a real server sends one or two. Past this
    // many waiting the oldest of the kind goes, so the newest are the ones asked.
    static constexpr size_t WAITING_OF_A_KIND = 8;

    // Opens at once when none is shown, none waits and the screen is free for it.
    void   Push(Kind kind, Opener open, Over over = Over::FreeScreen);
    void   Update();  // once a frame: the next opens when the shown one has gone
    // Whether a message box is up; none is taken for up without it.
    void   SetBoxCheck(std::function<bool()> boxUp) { m_boxUp = std::move(boxUp); }
    void   Clear();            // forgets the shown one and drops those waiting
    bool   IsShowing() const;  // one is shown and not closed
    size_t GetWaiting() const { return m_waiting.size(); }
    size_t GetWaiting(Kind kind) const { return m_ofKind[static_cast<size_t>(kind)]; }

private:
    void ShowNext();
    void DropOldest(Kind kind);

    struct Waiting {
        Kind   kind = Kind::Greeting;
        Opener open;
        Over   over = Over::FreeScreen;
    };

    std::weak_ptr<CDialogBase*>    m_shown;
    std::deque<Waiting>            m_waiting;  // at most KIND_COUNT * WAITING_OF_A_KIND
    std::array<size_t, KIND_COUNT> m_ofKind{};
    std::array<bool, KIND_COUNT>   m_dropTold{};  // for the whole run, not a screen
    std::function<bool()>          m_boxUp;
    bool                           m_opening = false;  // an opener that pushes only queues
};
