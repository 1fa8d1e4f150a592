// Arbitrary event and move records played by the beat-battle replay state on a stage of six
// dancers, one state kept across inputs: a first byte 0xFF builds a fresh one whose sub-mode and
// own seat come from the next byte; otherwise the second byte is how many 44-byte events follow,
// and the rest are 136-byte move records fed to the rules' lists. Every seat, grade and count is
// the input's, and nothing may index past its tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzScratch.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/SongListMgr.h"
#include "note/KXMode.h"
#include "state/replay_kx/StateReplay_KX.h"

namespace fuzz_replay_kx_playback {
namespace {

constexpr int32_t kSong = 501;

struct World {
    World() {
        m_row.Set<int32_t>(4, kSong);
        m_row.Set<float>(1216, 120.0f);
        m_row.Set<int32_t>(1208, 2);
        m_row.Set<int32_t>(1644, 30);
        const char music[] = "kx_sample01";
        for (size_t i = 0; i < sizeof(music); ++i) {
            m_row.Set<char>(808 + i, music[i]);
        }
        const_cast<KxLists&>(m_songs.GetKx()).available = {&m_row};
        m_folder = FuzzScratchFolder("fuzz_replay_kx_playback");
        Build(0);
    }
    void Build(uint8_t shape) {
        if (state) {
            state->Exit();
            state.reset();
        }
        ReplayContents c;
        KXGameInfo     info;
        info.players     = 6;
        info.music       = kSong;
        info.ownSeat     = static_cast<uint8_t>(shape % 7);
        info.subMode     = static_cast<uint8_t>(shape % 11);
        info.familySeats = {0, 2, 4, 1, 3, 255};
        const auto block = BuildKXGameInfo(info);
        std::memcpy(c.header.data(), block.data(), block.size());
        for (size_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            c.players[seat]           = std::make_unique<CPlayerInfo>();
            c.players[seat]->teamByte = static_cast<uint8_t>(seat % 4);
        }
        const auto path = m_folder / "991231235959.rec";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << EncodeReplayFile(ViewOfReplay(c));
        KXPlayHooks hooks;
        hooks.now     = [this] { return now; };
        hooks.request = [](int32_t) {};
        hooks.playSE  = [](int32_t) {};
        state         = std::make_unique<CStateReplay_KX>(path, std::move(hooks));
        state->ReadNow();
        state->MainStep();
    }

    CSongListMgr                     m_songs;
    KxRow                            m_row;
    std::filesystem::path            m_folder;
    std::unique_ptr<CStateReplay_KX> state;
    uint32_t                         now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World& world = *new World;
    if (size < 2) {
        return 0;
    }
    if (data[0] == 0xFF) {
        world.Build(data[1]);
        return 0;
    }
    CStateReplay_KX& state  = *world.state;
    size_t           at     = 2;
    const size_t     events = data[1];
    for (size_t i = 0; i < events && at + REPLAY_EVENT_BYTES <= size; ++i) {
        state.PlayEvent(DecodeReplayEvent(data + at));
        at += REPLAY_EVENT_BYTES;
        world.now += 16;
        state.MainStep();
    }
    if (CKXMode* const rules = state.GetRules()) {
        std::vector<KXMoveRecord> records;
        for (; at + sizeof(KXMoveRecord) <= size; at += sizeof(KXMoveRecord)) {
            KXMoveRecord record;
            std::memcpy(&record, data + at, sizeof(record));
            records.push_back(record);
        }
        const int32_t songMs = records.empty() ? 0 : records.front().songMs;
        rules->SetRecordedMoves({records}, records);
        rules->FeedRecordedMoves(songMs);
        rules->FeedRecordedMoves(songMs);
    }
    state.DispatchPendingDances();
    state.CompareTeamBars();
    state.UpdateStagePositions();
    return 0;
}

}  // namespace fuzz_replay_kx_playback
