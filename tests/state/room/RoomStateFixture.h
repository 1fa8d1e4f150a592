#pragma once

// The room state on its screen over the scripted connection: sixteen seat records named p0, p1,
// ..., the local record in seat 1, seat 0 the master. A test seats whom it needs, then enters.

#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "StateScreenFixture.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "state/room/StateRoom.h"

class CRoomStateFixture : public CStateScreenFixture {
protected:
    explicit CRoomStateFixture(std::initializer_list<const char*> layouts   = {"Room/MrvRoom.xml"},
                               const char*                        localName = "p1") {
        for (const char* layout : layouts) {
            Install(layout);
        }
        m_net->Connect("127.0.0.1", 9000);
        for (size_t i = 0; i < m_seats.size(); ++i) {
            SetText(m_seats[i].nickname, ("p" + std::to_string(i)).c_str());
            m_seats[i].formByte = 255;
        }
        CPlayerInfo local;
        SetText(local.nickname, localName);
        m_players.AddPlayer(local, true, true);
        m_room.m_ownSeat    = 1;
        m_room.m_masterSeat = 0;
        m_room.m_teamMode   = 0;
    }
    ~CRoomStateFixture() override { m_state.reset(); }

    void Sit(int seat) {
        m_room.m_seatPlayers[seat] = &m_seats[seat];
        m_room.m_seatStates[seat]  = SEAT_OCCUPIED;
    }
    // A fresh state on the test's clock; what its entry sent is forgotten.
    void Enter() {
        m_state.reset();
        m_state = std::make_unique<CStateRoom>();
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
        m_net->sent.clear();
    }
    void Step(uint32_t ms = 20) {
        m_now += ms;
        Frame(ms);
        m_ui.RenderFade();
        m_state->MainStep();
        m_states.GetUnasked().Update();  // as the state manager does after the state's step
    }
    // As the router hands it on: the room record first, then the state.
    void Deliver(CMsg msg) {
        msg.Clear();
        if (m_room.OnMsg(msg)) {
            msg.Clear();
            m_state->OnMessage(msg);
        }
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }

    std::array<CPlayerInfo, 16> m_seats{};
    CPlayerInfoMgr              m_players;
    std::unique_ptr<CStateRoom> m_state;
    uint32_t                    m_now = 100000;
};
