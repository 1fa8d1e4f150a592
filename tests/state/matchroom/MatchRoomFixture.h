#pragma once

// A match room on the sample layout with a scripted connection: two seated players (the
// master in seat 0, the local player in seat 1), the clocks driven by hand.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/matchroom/StateMatchRoom.h"
#include "system/CameraMgr.h"

class MatchRoom : public CStateScreenFixture {
protected:
    MatchRoom() {
        Install("Room/MrvMatchRoom.xml");
        m_net->Connect("127.0.0.1", 9000);
        for (size_t i = 0; i < m_seats.size(); ++i) {
            m_seats[i].Reset();
            SetText(m_seats[i].nickname, ("p" + std::to_string(i)).c_str());
            m_seats[i].formByte     = 255;
            m_seats[i].idleKind     = 255;
            m_seats[i].locationByte = 12;
            m_seats[i].gender       = static_cast<uint8_t>(i % 2);
        }
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        m_players.AddPlayer(local, true, true);
        m_room.m_channelKind = CHANNEL_KIND_MATCH;
        m_room.m_roomNumber  = 12;
        m_room.m_ownSeat     = 1;
        m_room.m_masterSeat  = 0;
        Sit(0);
        Sit(1);
    }
    ~MatchRoom() override { m_state.reset(); }

    void Sit(int seat) {
        m_room.m_seatPlayers[seat] = &m_seats[seat];
        m_room.m_seatStates[seat]  = SEAT_OCCUPIED;
    }
    void Enter(bool stage = false) {
        if (stage) {
            m_state = std::make_unique<CStateMatchRoom_Stage>();
        } else {
            m_state = std::make_unique<CStateMatchRoom>();
        }
        m_state->SetClock([this] { return m_now; });
        m_state->SetServerClock([this] { return m_server; });
        m_state->SetSoundSink([this](int32_t sound) { m_sounds.push_back(sound); });
        m_state->Initialize();
    }
    // The state manager has just switched from `previous` to the match room.
    void ComeFrom(int32_t previous) {
        for (const int32_t id : {previous, STATE_MATCH_ROOM}) {
            m_states.SetStateFactory(id, [] { return std::unique_ptr<IState>(); });
            m_states.RequestState(id);
            m_states.Update();
        }
    }
    void Step(uint32_t ms = 20) {
        m_now += ms;
        m_server += ms;
        Frame(ms);
        m_ui.RenderFade();
        m_state->MainStep();
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_state->OnMessage(msg);
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string Text(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::vector<std::string> RoomChat() {
        std::vector<std::string> lines;
        if (auto* const list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("ChatList")) {
            for (int32_t row = 0; row < list->GetItemCount(); ++row) {
                std::string text;
                list->GetCellText(row, 0, &text);
                lines.push_back(GbkToUtf8(text));
            }
        }
        return lines;
    }
    std::vector<uint8_t> Body(const CMsg& msg) const {
        return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
    }
    static CMsg Walk(uint8_t seat, uint8_t direction, uint8_t state, float x, float y, float z) {
        return MsgWriter(MSG_ROOM_WALK).u8(seat).u8(direction).u8(state).f32s({x, y, z}).Get();
    }
    static CMsg Byte2(uint16_t id, uint8_t a, uint8_t b) { return MsgWriter(id).u8(a).u8(b).Get(); }

    std::array<CPlayerInfo, 16>      m_seats{};
    CPlayerInfoMgr                   m_players;
    CChatSysMgr                      m_chat;
    CCameraMgr                       m_cameras;
    std::unique_ptr<CStateMatchRoom> m_state;
    std::vector<int32_t>             m_sounds;  // the effects the room played, in order
    uint32_t                         m_now    = 100000;
    uint32_t                         m_server = 5000000;
};
