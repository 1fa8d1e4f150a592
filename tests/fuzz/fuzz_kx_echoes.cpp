// Any body under any of the beat-battle state's message ids, into one state whose seats, dancers,
// queue and lists keep what earlier inputs left, so leaves meet echoes and results meet a dialog.
// The first byte picks the id (0xFE: the id from the next two bytes); selector 0xFF builds a
// fresh state on a room drawn from the next byte (seats, own seat, sub-mode); 0xFD runs the end
// of the song as far as it goes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"

namespace fuzz_kx_echoes {

namespace {

constexpr uint16_t kIds[] = {
    MSG_KX_JUDGEMENT_ECHO, MSG_KX_PET_JUDGEMENT_ECHO, MSG_KX_SCORE_BONUS, MSG_KX_GAME_RESULT,
    MSG_ROOM_PLAYER_LEFT,  MSG_ROOM_LEAVE_REPLY,      MSG_ACTIVITY_PRIZE, MSG_PLAY_START,
    MSG_GIFT_RECORDS,      MSG_GIFT_RECORDS_REPEATED,
};

struct World {
    World() { Build(0x3F); }
    void Build(uint8_t shape) {
        if (state) {
            state->Exit();
        }
        KXPlayRoom room;
        for (size_t s = 0; s < KX_PLAYER_SEATS_N; ++s) {
            room.seated[s] = (shape >> s) & 1;
            room.names[s]  = "p" + std::to_string(s);
            room.teams[s]  = static_cast<uint8_t>(s % 4);
        }
        room.ownSeat           = static_cast<uint8_t>(shape % 7);
        room.subMode           = static_cast<uint8_t>(shape % 11);
        room.teamLayout        = static_cast<uint8_t>((shape >> 4) % 4);
        room.familySeats       = {0, 2, 4, 1, 3, 255};
        room.bpm               = 120;
        state                  = std::make_unique<CStateGamePlay_KX>(room);
        state->Hooks().now     = [this] { return now; };
        state->Hooks().send    = [](const CMsg&, int32_t) {};
        state->Hooks().request = [](int32_t) {};
        state->Hooks().playSE  = [](int32_t) {};
        state->LoadAvatars();
    }
    std::unique_ptr<CStateGamePlay_KX> state;
    uint32_t                           now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.Build(size >= 2 ? data[1] : 0);
        return 0;
    }
    if (selector == 0xFD) {
        uint8_t over = 1;
        world.state->OnSongOverEvent(&over);
        for (int i = 0; i < 6; ++i) {
            world.now += 5000;
            world.state->UpdateGameEnd();
        }
        return 0;
    }
    const bool     anyId = selector == 0xFE && size >= 3;
    const size_t   skip  = anyId ? 3 : 1;
    const uint16_t id =
        anyId ? static_cast<uint16_t>(data[1] | (data[2] << 8)) : kIds[selector % std::size(kIds)];
    CMsg msg = FuzzMessage(id, data + skip, size - skip);
    world.state->OnMessage(msg);
    world.state->CompareTeamBars();
    world.state->StepLeaveFade();
    world.now += 16 + selector;
    return 0;
}

}  // namespace fuzz_kx_echoes
