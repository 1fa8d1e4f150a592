#pragma once

// What a house room's garden and the shared house's garden share: the reading of the garden's
// small replies, the reward the harvest leads to (13083), and the co-care invitation between
// the two residents (13045, 13065, answered with 13067 or cancelled with 13069).
//
// The one rule: a reply is read whole before anything changes.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "net/Msg.h"

// One value of a garden reply; a short reply marks the message bad, which GardenWhole tells.
template <class T>
T GardenRead(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// False, logged, when the reply came short.
bool GardenWhole(const CMsg& msg);
// A garden request to the server, when there is a connection.
void GardenSend(const CMsg& msg, int flag);

// 13083: the reward's value when the result is 0; nothing for a refusal or a short reply.
std::optional<int32_t> ReadGardenReward(CMsg& msg);

// The co-care invitation. The state that holds it closes its care dialog when a box takes its
// place; the boxes' answers come back here, so the invitation lives as long as the state.
class CGardenCoCare {
public:
    explicit CGardenCoCare(std::function<void()> closeCare);
    CGardenCoCare(const CGardenCoCare&)            = delete;
    CGardenCoCare& operator=(const CGardenCoCare&) = delete;

    void OnInviteSentAck(CMsg& msg);  // 13045: a box waits, its Cancel withdraws the invitation
    void OnInvite(CMsg& msg);         // 13065: a box asks whether to care together
    void OnCancel(int32_t button);
    void OnAnswer(int32_t button);

    // The invitation's two bytes, sent back with the answer.
    const std::array<uint8_t, 2>& GetInvite() const { return m_invite; }

private:
    void Ask(int32_t kind, const char* utf8, void (CGardenCoCare::*answer)(int32_t));

    std::function<void()>  m_closeCare;
    std::array<uint8_t, 2> m_invite{};
    // A queued question reaches the invitation only while it stands.
    std::shared_ptr<CGardenCoCare* const> m_alive = std::make_shared<CGardenCoCare* const>(this);
};
