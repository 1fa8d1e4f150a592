// Arbitrary event records played by the replay state on a stage of six dancers with pets: the
// first byte picks the team mode, the second the room (bit 0: a pet show), the size of each
// companion's dance (bits 1-3) and a file of tag 01 (bit 4); the rest are 44-byte events, with
// a seat's steps made from each. Every field must stay inside its tables whatever it holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "state/replay/StateReplay.h"

namespace fuzz_replay_playback {

namespace {

class CFuzzScene final : public IReplayScene {
public:
    CFuzzScene(uint32_t petGroups, bool showPet) : m_petGroups(petGroups), m_showPet(showPet) {}

    bool Build(const ReplayContents& file, const SongRecord*) override {
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            if (file.players[seat])
                m_dancers[seat] = std::make_unique<CDancer>(0, nullptr);
        }
        return true;
    }
    uint32_t FirstGroupBeats() const override { return 1; }
    void     LoadCameraSet(int32_t) override {}
    void     StartMainCameras() override {}
    bool     StartSong(const std::string&) override { return m_song = true; }
    void     StopSong() override { m_song = false; }
    bool     SongPlaying() const override { return m_song; }
    void     StartDances() override {}
    void     Update(uint32_t) override {}

    CDancer* ReplayDancer(uint8_t seat) override {
        return seat < REPLAY_SEATS && !m_left[seat] ? m_dancers[seat].get() : nullptr;
    }
    void     SeatLeft(uint8_t seat) override { m_left[seat] = true; }
    uint32_t GroupCount() const override { return 4; }
    float    StartGroup(uint8_t, uint32_t, float) override { return 100.0f; }
    uint32_t PetGroupCount(uint8_t) const override { return m_petGroups; }
    bool     ShowPetStands() const override { return m_showPet; }
    bool     ShowPetBusy() const override { return (++m_busy & 3) != 0; }

private:
    std::array<std::unique_ptr<CDancer>, REPLAY_SEATS> m_dancers;
    std::array<bool, REPLAY_SEATS>                     m_left{};
    uint32_t                                           m_petGroups = 0;
    bool                                               m_showPet   = false;
    bool                                               m_song      = false;
    mutable uint32_t                                   m_busy      = 0;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    auto           file      = std::make_shared<ReplayContents>();
    uint8_t* const h         = file->header.data();
    h[REPLAY_INFO_TEAM_MODE] = data[0] % 8;
    h[145]                   = (data[1] & 1) != 0 ? 2 : 0;  // the room mode byte
    ReplayPutU32(h, 24, 4);                                 // the song
    ReplayPutU32(h, 140, 100);                              // the beat length
    ReplayPutU32(h, REPLAY_AT_TIME_BASE, 500);
    for (size_t i = 0; i < REPLAY_SEATS; ++i) {
        h[REPLAY_AT_COUPLES + i] = uint8_t(i < 4 ? i : REPLAY_NO_SEAT);
    }
    for (size_t round = 0; round < REPLAY_ROUNDS; ++round) {
        ReplayPutU32(h, REPLAY_AT_ROUND_MUSIC + 4 * round, 4);
    }
    file->petKind = 1000121;
    for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
        file->players[seat] = std::make_unique<CPlayerInfo>();
        if (seat % 2 == 0) {
            auto pet  = std::make_unique<CAvatarInfo>();
            pet->kind = 1000121 + seat;
            file->players[seat]->SetPet(0, std::move(pet));
            file->players[seat]->SetCarriedPet(0);
        }
    }
    for (size_t at = 2; at + REPLAY_EVENT_BYTES <= size; at += REPLAY_EVENT_BYTES) {
        ReplayEvent e = DecodeReplayEvent(data + at);
        e.time %= 20000;
        e.state = 1;
        file->events.push_back(e);
        ReplayStep step;
        step.seat     = e.seat % REPLAY_SEATS;
        step.group    = uint32_t(e.p1);
        step.duration = 100.0f;
        file->steps[(e.b1 % REPLAY_ROUNDS) * REPLAY_SEATS + step.seat].push_back(step);
    }
    const int tag = (data[1] & 0x10) != 0 ? 1 : 13;

    CRoomData  room;
    CRoomData* before = g_pRoomData;
    g_pRoomData       = &room;
    {
        SongRecord song{};
        song.SetNumber(4);
        uint32_t     clock = 0;
        CStateReplay state;
        state.SetClock([&clock] { return clock; });
        state.SetSender([](const CMsg&, int32_t) {});
        const uint32_t petGroups = (data[1] >> 1) & 7;
        const bool     showPet   = (data[1] & 1) != 0;
        state.SetSceneMaker([petGroups, showPet](CStateReplay&) {
            return std::make_unique<CFuzzScene>(petGroups, showPet);
        });
        state.SetSongFinder([&song](int32_t, bool) { return &song; });
        state.SetFileReader([file, tag] {
            ReplayReadResult r;
            r.status = ReplayReadStatus::Read;
            r.tag    = tag;
            r.contents.emplace(std::move(*file));
            return r;
        });
        state.Initialize();
        for (int frame = 0; frame < 500 && state.GetNextState() < 0; ++frame, clock += 50) {
            state.MainStep();
        }
        state.Exit();
    }
    g_pRoomData = before;
    return 0;
}

}  // namespace fuzz_replay_playback
