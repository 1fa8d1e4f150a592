#pragma once

// The way of the walks that dance a song: the lobby approach, a room created by clicks, and
// its start pressed as the room comes (a new room starts as it is); the player of the song; and
// the result screen's rest.

#include <SDL.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/CtlEffect.h"
#include "LayoutCheck.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/GameConfig.h"
#include "note/NoteBoard.h"
#include "note/NotePackage.h"
#include "platform/Clock.h"
#include "platform/InputKeys.h"
#include "state/gameplay/StateGameplay.h"
#include "state/lobby/StateLobby.h"
#include "state/room/StateRoom.h"

class CSongApproach {
public:
    // What the walk does in the room before the start is pressed, a frame at a time once any
    // mode help is out of the way; the start waits until it says it is done.
    void SetRoomStep(std::function<bool(int settled)> step) { m_roomStep = std::move(step); }

    // One frame of the way; true from the frame the play state is there.
    bool Step(int settled) {
        IState* const state = g_pStateMgr != nullptr ? g_pStateMgr->GetState() : nullptr;
        auto* const   lobby = dynamic_cast<CStateLobby*>(state);
        switch (m_leg) {
            case Leg::Lobby:
                if (m_lobby.Step(settled)) {
                    m_leg = Leg::Create;
                }
                return false;
            case Leg::Create:
                if (Running(STATE_LOBBY) && lobby != nullptr && lobby->GetRooms().IsComplete() &&
                    settled > 2) {
                    PushClick(CREATE_ROOM);
                    m_leg = Leg::Confirm;
                }
                return false;
            case Leg::Confirm:
                if (lobby != nullptr && lobby->GetCreateDlg() != nullptr &&
                    lobby->GetCreateDlg()->IsOpened()) {
                    PushClick(CREATE_OK);
                    m_leg = Leg::Start;
                }
                return false;
            case Leg::Start: {
                auto* const room = dynamic_cast<CStateRoom*>(state);
                if (!Running(STATE_ROOM) || room == nullptr || ReadModeHelp(*room)) {
                    return false;
                }
                if (m_roomStep && !m_roomStep(settled)) {
                    return false;
                }
                if (settled > 2) {
                    PushClick(ROOM_START);
                    m_leg = Leg::Song;
                }
                return false;
            }
            case Leg::Song:
                return dynamic_cast<CStateGameplay*>(state) != nullptr;
        }
        return false;
    }

private:
    // A mode with a help page opens it as its button has faded in, unless the player ticked it
    // away, and an open dialog takes every click; on slow frames that moment came before the
    // start was pressed, and the press was lost. The start waits for that moment, and a help
    // that opened is read and closed first, as a player does. True while the help is coming,
    // opening, open or closing.
    bool ReadModeHelp(const CStateRoom& room) {
        for (const char* fade : {"tranhelp1", "tranhelp2"}) {
            const auto* const effect =
                dynamic_cast<const Ctl2D::CCtlEffect*>(g_pMrvUIMgr->FindEffect(fade));
            if (effect != nullptr && effect->IsUnderway()) {
                return true;
            }
        }
        CDialogBase* const help = room.GetDialog(RoomDialog::MoveUpHelp);
        if (help == nullptr || help->IsClosed()) {
            return false;
        }
        if (help->IsOpened() && m_helpClosed != help) {
            m_helpClosed = help;
            ClickControl("ButtonOK");
        }
        return true;
    }

    enum class Leg { Lobby, Create, Confirm, Start, Song };
    CLobbyApproach                   m_lobby;
    Leg                              m_leg        = Leg::Lobby;
    const void*                      m_helpClosed = nullptr;  // the help whose OK was clicked
    std::function<bool(int settled)> m_roomStep;
};

// The player's hands: key and dance-mat events put into the platform's queue at the moment each
// is due, so a press carries the moment it was meant for however long the frames are, as a
// player's key event carries the moment the key went down. They go in as the walk's clock passes
// their moment, before the next frame.
class CKeyHands {
public:
    CKeyHands() = default;
    ~CKeyHands() {
        if (m_listener != 0 && CWalkClock::Current() != nullptr) {
            CWalkClock::Current()->Forget(m_listener);
        }
    }
    CKeyHands(const CKeyHands&)            = delete;
    CKeyHands& operator=(const CKeyHands&) = delete;

    // Puts `event` in the queue once the client clock reaches `due`; a later call with the same
    // key moves an event that still waits. False once that key's event has gone.
    bool At(uint64_t key, uint32_t due, const SDL_Event& event) {
        if (m_gone.contains(key)) {
            return false;
        }
        m_waiting[key] = {due, event};
        if (m_listener == 0) {
            CWalkClock* const clock = CWalkClock::Current();
            EXPECT_NE(clock, nullptr) << "the player's hands need a walk's clock";
            if (clock != nullptr) {
                m_listener = clock->OnMove([this](uint32_t now) { PushDue(now); });
            }
        }
        return true;
    }

private:
    struct Waiting {
        uint32_t  due;
        SDL_Event event;
    };
    void PushDue(uint32_t now) {
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (ClockIsAfter(it->second.due, now)) {
                ++it;
                continue;
            }
            PushWalkEvent(it->second.event, it->second.due);
            m_gone.insert(it->first);
            it = m_waiting.erase(it);
        }
    }

    std::map<uint64_t, Waiting> m_waiting;
    std::set<uint64_t>          m_gone;
    int                         m_listener = 0;  // on the walk's clock
};

// How the player plays: the keyboard with the player's own four-key layout (or the keys the
// player chose for the lanes, left to right), or the dance mat whose joystick the walk plugged in.
struct PlayerDevice {
    enum class Kind { Keyboard, DanceMat } kind = Kind::Keyboard;
    SDL_JoystickID              mat             = -1;
    std::array<SDL_Scancode, 4> keys{};  // SDL_SCANCODE_UNKNOWN: the layout's first set
};

// The player: each frame it reads the notes coming down the note field, and for each note due
// within the next moments it has its hands press the lane at the moment the note meets the
// judgement line and let go a moment later. The moment is the note's distance from the line as
// the field draws it this frame; later frames correct it until the press has gone. Input goes only
// through the platform's event queue, as a player's does. Notes are counted in chart order, one a
// quarter of a measure; notes 53 and 54 are let go by as MISSes unless `everyNote`. A new field
// (match play's next round) starts the count again.
class CNotePlayer {
public:
    explicit CNotePlayer(PlayerDevice device = {}, bool everyNote = false)
        : m_device(device), m_everyNote(everyNote), m_hands(std::make_unique<CKeyHands>()) {}

    template <class State>
    void Step(State& play) {
        const CNoteBoard* const board = play.GetBoard();
        if (board != nullptr && play.IsChartStarted()) {
            Play(board->GetNote());
        }
    }

    // One frame of a note field that is playing.
    void Play(const CNewNote* note) {
        if (note == nullptr) {
            return;
        }
        // A new field (match play's next round) counts its ticks from 0 again.
        if (note != m_note || note->GetPosition() + FIELD_RESTART_TICKS < m_lastPosition) {
            m_hands = std::make_unique<CKeyHands>();
            m_counted.clear();
            m_note = note;
        }
        m_lastPosition = note->GetPosition();
        // The field's frame: where the chart stood, and when, on the client's clock.
        const uint32_t now       = ClockNowMs();
        const uint32_t playNow   = note->PlayClockStamp(now);
        const float    msPerTick = 1000.0f / note->GetTicksPerSecond();
        const float    position  = note->GetPosition();
        const uint32_t frameAt   = now - (playNow - note->GetFrameTime());
        for (int32_t lane = 0; lane < 4; ++lane) {
            const std::vector<SPendingNote>& pending = note->GetPendingNotes(lane);
            for (size_t i = 0; i < pending.size(); ++i) {
                const SPendingNote& next = pending[i];
                if (NoteEventKind(next.event) == NOTE_KIND_LONG_END) {
                    continue;
                }
                const int32_t tick   = next.AbsoluteTick();
                const int32_t number = tick / 48 + 1;  // 1-based, in chart order
                if (!m_everyNote && (number == 53 || number == 54)) {
                    continue;
                }
                const float ahead = (static_cast<float>(tick) - position) * msPerTick;
                if (ahead > HORIZON_MS) {
                    continue;
                }
                const uint32_t due = frameAt + static_cast<uint32_t>(std::lround(ahead));
                // A long note is held to its end; any other is let go a moment later.
                uint32_t upAt = due + HOLD_MS;
                if (i + 1 < pending.size() &&
                    NoteEventKind(pending[i + 1].event) == NOTE_KIND_LONG_END) {
                    upAt = frameAt +
                           static_cast<uint32_t>(std::lround(
                               (static_cast<float>(pending[i + 1].AbsoluteTick()) - position) *
                               msPerTick));
                }
                const uint64_t key = static_cast<uint64_t>(tick) << 8 | static_cast<uint64_t>(lane)
                                                                            << 1;
                if (!m_hands->At(key, due, LaneEvent(lane, true))) {
                    continue;  // pressed already
                }
                m_hands->At(key | 1, upAt, LaneEvent(lane, false));
                if (!m_counted.contains(key)) {
                    m_counted.insert(key);
                    m_latePresses +=
                        ahead < -static_cast<float>(note->GetWindow(4)) * msPerTick ? 1 : 0;
                }
            }
        }
    }
    int LatePresses() const { return m_latePresses; }
    // The notes of the current field pressed or on their way.
    int Presses() const { return static_cast<int>(m_counted.size()); }

private:
    static constexpr float    HORIZON_MS          = 250.0f;
    static constexpr uint32_t HOLD_MS             = 40;
    static constexpr float    FIELD_RESTART_TICKS = 192.0f;  // a measure

    // The event a lane's key or mat button makes.
    SDL_Event LaneEvent(int32_t lane, bool down) const {
        SDL_Event event{};
        if (m_device.kind == PlayerDevice::Kind::DanceMat) {
            event.type           = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
            event.jbutton.which  = m_device.mat;
            event.jbutton.button = static_cast<uint8_t>(lane);  // the mat's direction buttons
            event.jbutton.state  = down ? SDL_PRESSED : SDL_RELEASED;
            return event;
        }
        const SDL_Scancode chosen = m_device.keys[static_cast<size_t>(lane)];
        const SDL_Scancode key    = chosen != SDL_SCANCODE_UNKNOWN ? chosen : LaneScancode(lane);
        event.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        event.key.keysym.sym      = SDL_GetKeyFromScancode(key);
        return event;
    }
    // The key of the player's own layout on that lane.
    static SDL_Scancode LaneScancode(int32_t lane) {
        const uint8_t code = g_pGameConfig->GetFourKeyCodes()[static_cast<size_t>(lane)];
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
            if (KeyCodeFromSdlScancode(static_cast<SDL_Scancode>(scancode)) == code) {
                return static_cast<SDL_Scancode>(scancode);
            }
        }
        ADD_FAILURE() << "no key of the layout for lane " << lane;
        return SDL_SCANCODE_UNKNOWN;
    }

    PlayerDevice               m_device;
    bool                       m_everyNote;
    std::unique_ptr<CKeyHands> m_hands;
    std::set<uint64_t>         m_counted;
    const CNewNote*            m_note         = nullptr;
    float                      m_lastPosition = 0.0f;
    int                        m_latePresses  = 0;
};

// The result screen is at rest once its rows, money and experience have come in and stopped
// rolling.
constexpr auto RESULT_REST = std::chrono::milliseconds(1500);

// The result screen's rest: once its rows have all come in and it has stood a moment, its
// dialog layer (the play screen under it is laid out by the modes, and the broadcast banner
// runs over every screen but play's) is checked once for overlaps and texts that do not fit.
class CResultRest {
public:
    // True from the frame the check ran on.
    bool Step(const CStatisticDlg* result, const char* screen) {
        const auto now = ClientClock::now();
        if (result == nullptr || m_checked) {
            return m_checked;
        }
        if (result->GetStage() != CStatisticDlg::STAGE_DONE) {
            m_doneSince = now;
            return false;
        }
        if (now - m_doneSince <= RESULT_REST) {
            return false;
        }
        const Ctl2D::CCtlStatic& dialogs = *g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
        for (const std::vector<std::string>& found :
             {LayoutCheck::FindOverlaps(dialogs, screen),
              LayoutCheck::FindTextsThatDoNotFit(dialogs, screen, LayoutCheck::Shown::Only)}) {
            m_problems.insert(m_problems.end(), found.begin(), found.end());
        }
        m_checked = true;
        return true;
    }
    // The song's result screen checked at rest and its OK taking a click.
    bool ReadyForOk(const CStatisticDlg* result, const char* screen) {
        const Ctl2D::CCtlEventSink* const ok = g_pMrvUIMgr->FindControl("ok");
        return Step(result, screen) && ok != nullptr && !ok->IsDisabled();
    }
    bool Checked() const { return m_checked; }
    void ReportProblems() const {
        for (const std::string& problem : m_problems) {
            ADD_FAILURE() << problem;
        }
    }

private:
    ClientClock::time_point  m_doneSince{};
    bool                     m_checked = false;
    std::vector<std::string> m_problems;
};
