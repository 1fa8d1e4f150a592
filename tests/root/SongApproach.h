#pragma once

// The way of the walks that dance a song: the lobby approach, a room created by clicks, and
// its start pressed as the room comes (a new room starts as it is).

#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "state/gameplay/StateGameplay.h"
#include "state/lobby/StateLobby.h"
#include "state/room/StateRoom.h"

class CSongApproach {
public:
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
            case Leg::Start:
                if (Running(STATE_ROOM) && dynamic_cast<CStateRoom*>(state) != nullptr &&
                    settled > 2) {
                    PushClick(ROOM_START);
                    m_leg = Leg::Song;
                }
                return false;
            case Leg::Song:
                return dynamic_cast<CStateGameplay*>(state) != nullptr;
        }
        return false;
    }

private:
    enum class Leg { Lobby, Create, Confirm, Start, Song };
    CLobbyApproach m_lobby;
    Leg            m_leg = Leg::Lobby;
};
