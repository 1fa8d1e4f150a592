#pragma once

// The replay recorder as far as the play state feeds it: while recording it keeps the dance's
// events and the other players' steps in order. It writes no file and never plays back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/PlayerInfo.h"

// One event of the recording; the kind tells what the five values mean (2 a position, 6 a rank
// effect, 22 a power dance, 23 its end, 24 a seek).
struct ReplayEvent {
    uint32_t             time = 0;
    int32_t              seat = 0;
    int32_t              kind = 0;
    std::array<float, 5> values{};
};

// A step of another player's dance: the group it starts, how long it lasts, score and life.
struct ReplayStep {
    uint8_t  seat     = 0;
    uint32_t step     = 0;
    uint32_t tick     = 0;
    float    duration = 0.0f;
    uint32_t score    = 0;
    int32_t  life     = 0;
};

class CReplayRecorder {
public:
    static constexpr uint8_t STATE_RECORDING = 2;
    static constexpr uint8_t STATE_ENDED     = 3;
    static constexpr int32_t KIND_END        = 7;
    static constexpr char    TAG[9]          = "MrvRplay";

    void StartRecording() {
        events.clear();
        steps.clear();
        state = STATE_RECORDING;
    }
    bool IsRecording() const { return state == STATE_RECORDING; }

    // Seats 0..5, the whole-room values 224..255 and -1 are recorded; kind 7 ends the recording.
    void RecordEvent(uint32_t time, int32_t seat, int32_t kind, float a = 0, float b = 0,
                     float c = 0, float d = 0, float e = 0) {
        const bool seatKept =
            (seat >= 0 && seat <= 5) || (seat >= 224 && seat <= 255) || seat == -1;
        if (!IsRecording() || !seatKept) {
            return;
        }
        events.push_back({time, seat, kind, {a, b, c, d, e}});
        if (kind == KIND_END) {
            state = STATE_ENDED;
        }
    }
    // The moment the recording's times count from: the first one given that is not 0.
    void SetTimeBase(uint32_t time) {
        if (timeBase == 0) {
            timeBase = time;
        }
    }
    // The recording's header: the song's game-info block and the song of each round. The
    // recorder writes its tag over bytes 4..11 of the block.
    void SetGameInfo(const uint8_t* block, size_t size) {
        gameInfo.assign(block, block + size);
        for (size_t i = 4; i < 12 && i < gameInfo.size(); ++i) {
            gameInfo[i] = static_cast<uint8_t>(TAG[i - 4]);
        }
    }
    void SetRoundMusic(size_t round, int32_t song) {
        if (round < roundMusic.size()) {
            roundMusic[round] = song;
        }
    }
    // The players of the rounds by seat, and where each seat's replay dancer starts.
    void AddPlayer(const CPlayerInfo& player, uint8_t seat) {
        if (seat < players.size()) {
            players[seat] = std::make_shared<CPlayerInfo>(player);
        }
    }
    void SetSeatPosition(uint8_t seat, const std::array<float, 3>& position) {
        if (seat < seatPositions.size()) {
            seatPositions[seat] = position;
        }
    }
    void RecordStep(const ReplayStep& step) {
        if (IsRecording()) {
            steps.push_back(step);
        }
    }

    uint8_t                  state    = 0;
    uint32_t                 timeBase = 0;
    std::vector<ReplayEvent> events;
    std::vector<ReplayStep>  steps;
    std::vector<uint8_t>     gameInfo;
    std::array<int32_t, 5>   roundMusic{};
    std::array<std::shared_ptr<CPlayerInfo>, 6> players;
    std::array<std::array<float, 3>, 6>         seatPositions{};
};
