#pragma once

// The way of the walks that dance a song: the lobby approach, a room created by clicks, and
// its start pressed as the room comes (a new room starts as it is); and the player of the song.

#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "2DControl/CtlEffect.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "note/NoteBoard.h"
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
    CLobbyApproach m_lobby;
    Leg            m_leg = Leg::Lobby;
    const void*    m_helpClosed = nullptr;  // the help whose OK was clicked
    std::function<bool(int settled)> m_roomStep;
};

// The player: each frame it presses the lanes whose next note has come within the perfect
// window of the judgement line, on the beat rather than after it, and lets go of the keys it
// pressed the frame before. A note a long frame has carried past the line is pressed with the
// stamp of the moment it crossed, as a player's key event carries the moment it went down, so
// the slow frame does not make it late; such presses are counted. Notes are counted in chart
// order, one a quarter of a measure; the two it skips go by as MISSes. A state with a board
// a round (match play) takes a new player each round.
class CNotePlayer {
public:
    template <class State>
    void Step(State& play) {
        CNoteBoard* const board = play.GetBoard();
        if (board == nullptr || !play.IsChartStarted()) {
            return;
        }
        CNewNote* const note    = board->GetNote();
        const int32_t   perfect = note->GetWindow(4);
        for (int32_t lane = 0; lane < 4; ++lane) {
            if (m_down[lane]) {
                play.OnKey(lane, false);
                m_down[lane] = false;
            }
            const SPendingNote* const next = note->FindNoteToJudge(lane);
            if (next == nullptr) {
                continue;
            }
            // Ticks to go as the engine counts them, from the position cut toward zero.
            const int32_t ahead = next->AbsoluteTick() - static_cast<int32_t>(note->GetPosition());
            if (ahead > perfect) {
                continue;
            }
            const int32_t number = next->AbsoluteTick() / 48 + 1;  // 1-based, in chart order
            if (number == 53 || number == 54 || next->AbsoluteTick() == m_last[lane]) {
                continue;
            }
            m_last[lane] = next->AbsoluteTick();
            m_latePresses += ahead < -perfect ? 1 : 0;
            const float past = note->GetPosition() - static_cast<float>(next->AbsoluteTick());
            const auto  ago =
                past > 0.0f ? std::lround(past * 1000.0f / note->GetTicksPerSecond()) : 0L;
            play.OnKey(lane, true, note->GetFrameTime() - static_cast<uint32_t>(ago));
            m_down[lane] = true;
        }
    }
    int LatePresses() const { return m_latePresses; }

private:
    std::array<bool, 4>    m_down{};
    std::array<int32_t, 4> m_last{-1, -1, -1, -1};
    int                    m_latePresses = 0;
};
