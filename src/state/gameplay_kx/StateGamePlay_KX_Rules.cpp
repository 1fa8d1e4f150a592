// The beat-battle play state's small rules, kept apart from the controls they drive so that the
// tests pin them: seats, cameras, the count-in, the files of a sub-mode, the game-info block,
// the combo, the sounds and sparkles of a local grade and the crazy gauge.

#include "state/gameplay_kx/StateGamePlay_KX_local.h"

#include "gamedata/GameConfig.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "state/gameplay/StateGameplay.h"

// Copies the room's state into one plain record, then answers the play screen's small questions:
// which position, camera and layout files to use, how far the count-in has got, and what a grade
// sounds, sparkles and scores. The snapshot reads the global config, room and song list, and a
// null one leaves its fields as the record starts them. The other functions take what they need as
// arguments; only the crazy gauge keeps a total from call to call.
KXPlayRoom KXPlayRoomOfRecord() {
    KXPlayRoom room;
    if (g_pGameConfig != nullptr) {
        room.eventMode = g_pGameConfig->m_flowerEventValue;
        // The server's event value names no event of its own (3): the settings' festive kind
        // says which gifts this client shows, as it does for the result screen.
        const uint8_t festive = g_pGameConfig->GetFestiveKind();
        // Server values 1 and 2 win over the settings. A server value of 3 with festive kind 2
        // becomes 2; with festive kind 0 it stays 3.
        if (room.eventMode != 1 && room.eventMode != 2 && (festive == 1 || festive == 2)) {
            room.eventMode = festive;
        }
    }
    if (g_pRoomData == nullptr) {
        return room;
    }
    const CRoomData& r = *g_pRoomData;
    room.subMode       = r.m_beatBattleVariant;
    room.ownSeat       = r.m_ownSeat;
    room.masterSeat    = r.m_masterSeat;
    room.scene         = WithoutSceneMark(r.m_scene);
    room.options       = static_cast<int32_t>(r.m_formation << 1);
    room.players       = r.GetPlayerCount();
    room.music         = r.m_beatBattleSong;
    room.seed          = static_cast<uint32_t>(r.m_beatBattleValue);
    room.teamLayout    = static_cast<uint8_t>(r.m_teamBalance);
    room.familySeats   = r.m_sixSeatBytes;
    if (g_pSongListMgr != nullptr) {
        if (const KxRow* const song =
                FindSongByKey(room.music, g_pSongListMgr->GetKx().available)) {
            room.songName = std::string(song->GetText(8, 400));
            room.bpm      = song->GetBpm();
        }
    }
    for (size_t s = 0; s < KX_PLAYER_SEATS_N; ++s) {
        room.seated[s] = r.GetSeatState(static_cast<int>(s)) == SEAT_OCCUPIED;
        room.names[s]  = r.m_startNicknames[s];
    }
    return room;
}

uint8_t KXSeatToPosition(const std::array<uint8_t, KX_PLAYER_SEATS_N>& table, uint8_t seat) {
    return seat < KX_PLAYER_SEATS_N ? table[seat] : KX_NO_POSITION;
}

// A listed scene owns a pair of sets, the first for up to three players and the next for four to
// six: scene 5 with four players gives 10 + 2 * 2 + 1 = 15. More than six players get set 0
// whatever the scene.
int32_t KXCameraSet(int32_t scene, int32_t players) {
    if (players > 6) {
        return 0;
    }
    const int32_t second = players >= 4 ? 1 : 0;
    int32_t       first  = -1;
    if (scene >= 3 && scene <= 10) {
        first = 10 + 2 * (scene - 3);
    } else if (scene == 12 || scene == 13) {
        first = 26;
    } else if (scene >= 14 && scene <= 31) {
        first = 28 + 2 * (scene - 14);
    } else if (scene == 32 || scene == 33) {
        first = 64;
    } else if (scene == 34) {
        first = 68;
    } else if (scene == 256) {
        first = 70;
    } else if (scene == 257) {
        first = 72;
    }
    if (first >= 0) {
        return first + second;
    }
    // Scenes outside the ranges, 11 among them, go by head count alone.
    return players <= 1 ? 6 : players <= 3 ? 1 : 0;
}

// Index 5 gives -1 and -1 gives 0, so repeated calls go round.
int32_t KXNextFixedCamera(int32_t index) {
    return index + 1 > 5 ? -1 : index + 1;
}

uint32_t KXStartDelay(uint8_t subMode) {
    return KXPetMode(subMode) ? 1000 : 5000;
}

// Holds no state: ShowLogo comes back on each call until the caller passes logoShown, even past
// the delay, and StartSong on each call after that. With start 0xFFFFFFF0 and now 5 the start lies
// 21 ticks back, although now is the smaller number.
KXCountIn KXCountInStep(uint32_t now, uint32_t start, uint32_t delay, bool logoShown) {
    // Wrap-safe: the start is ahead (or now) while the way forward to it is no longer than the
    // way back.
    if (now - start >= start - now) {
        return KXCountIn::Wait;
    }
    if (!logoShown) {
        return KXCountIn::ShowLogo;
    }
    return now - start >= delay ? KXCountIn::StartSong : KXCountIn::Hold;
}

bool KXPetMode(uint8_t subMode) {
    return subMode == 7 || subMode == 8;
}

bool KXCrazyMode(uint8_t subMode) {
    return subMode == 5 || subMode == 6;
}

bool KXFreeStyleMode(uint8_t subMode) {
    return subMode == 0 || subMode == 1 || subMode == 9;
}

KXModeFiles KXFilesOf(uint8_t subMode) {
    static constexpr const char* kStats               = "Statis\\Statistic_KX\\";
    static constexpr const char* kPetStats            = "Statis\\Statistic_KX_Pet\\";
    // The sub-mode is the index, so the order of the rows is fixed. Sub-modes 3 and 4 share the
    // Sync8 files, and only 7 and 8 use the pet statistics.
    static constexpr KXModeFiles kFiles[KX_SUB_MODES] = {
        {"GamePlay_KX\\KX_Normal\\", "GamePlay_KX\\KX_Normal\\GamePlay_KX_Normal.xml",
         "WinLogoNormal", "GamePlay_KX\\KX_Normal\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_Free\\", "GamePlay_KX\\KX_Free\\GamePlay_KX_Free.xml", "WinLogoFree",
         "GamePlay_KX\\KX_Free\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_Sync4\\", "GamePlay_KX\\KX_Sync4\\GamePlay_KX_Sync4.xml", "WinLogoSync4",
         "GamePlay_KX\\KX_Sync4\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_Sync8\\", "GamePlay_KX\\KX_Sync8\\GamePlay_KX_Sync8.xml", "WinLogoSync8",
         "GamePlay_KX\\KX_Sync8\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_Sync8\\", "GamePlay_KX\\KX_Sync8\\GamePlay_KX_Sync8.xml", "WinLogoSync8",
         "GamePlay_KX\\KX_Sync8\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_Crazy4\\", "GamePlay_KX\\KX_Crazy4\\GamePlay_KX_Crazy4.xml",
         "WinLogoCrazy4", "GamePlay_KX\\KX_Crazy4\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_Crazy8\\", "GamePlay_KX\\KX_Crazy8\\GamePlay_KX_Crazy8.xml",
         "WinLogoCrazy8", "GamePlay_KX\\KX_Crazy8\\WinPlayer%d.xml", kStats},
        {"GamePlay_KX\\KX_PET\\", "GamePlay_KX\\KX_PET\\GamePlay_KX_Pet.xml", "WinLogoPetNormal",
         "GamePlay_KX\\KX_PET\\WinPlayer%d.xml", kPetStats},
        {"GamePlay_KX\\KX_PET_HARD\\", "GamePlay_KX\\KX_PET_HARD\\GamePlay_KX_PET_HARD.xml",
         "WinLogoPetHard", "GamePlay_KX\\KX_PET_HARD\\WinPlayer%d.xml", kPetStats},
        {"GamePlay_KX\\KX_FAMILY\\", "GamePlay_KX\\KX_FAMILY\\GamePlay_KX_Family.xml",
         "WinLogoKXFMWAR", "GamePlay_KX\\KX_FAMILY\\WinPlayer%d.xml", kStats},
    };
    // An unknown sub-mode plays the Normal rules, so it shows the Normal screen.
    return kFiles[subMode < KX_SUB_MODES ? subMode : 0];
}

std::string KXSeatLayout(const KXModeFiles& files, int32_t seat) {
    std::string  path = files.seatLayout;
    const size_t at   = path.find("%d");
    return at == std::string::npos ? path : path.replace(at, 2, std::to_string(seat));
}

// Several fields change name on the way: musicStartTime fills beatLength, seed fills roomValue and
// familySeats fills bubbleBytes.
std::array<uint8_t, KX_GAME_INFO_BYTES> BuildKXGameInfo(const KXGameInfo& info) {
    PlayGameInfo block;
    block.random      = info.random;
    block.scene       = info.scene;
    block.players     = info.players;
    block.song        = info.music;
    block.ownSeat     = info.ownSeat;
    block.gameKind    = info.subMode;
    block.teamLayout  = info.teamLayout;
    block.date        = info.date;
    block.beatLength  = info.musicStartTime;
    block.keyMusic    = 1;  // the play kind: beat-battle
    block.roomValue   = info.seed;
    block.bubbleBytes = info.familySeats;
    return BuildPlayGameInfo(block);
}

// The number shown is one less than the run: run 2 shows 1, run 11 shows 1 and 0, run 100 shows 9
// and 9. From run 101 the count would need a third digit, so no digits are worked out and change
// is cleared.
KXCombo KXComboOf(uint8_t run) {
    KXCombo combo;
    if (run <= 1) {
        return combo;
    }
    combo.shown         = true;
    const int32_t count = run - 1;
    if (run <= 10) {
        combo.digits = 1;
        combo.first  = count;
    } else if (run <= 100) {
        combo.digits = 2;
        combo.first  = count / 10;
        combo.second = count % 10;
    } else {
        combo.change = false;
    }
    return combo;
}

std::vector<int32_t> KXGradeSounds(int32_t grade, uint8_t run) {
    switch (grade) {
        case 0:
            // The run matters for grade 0 only.
            return run <= 1 ? std::vector<int32_t>{220} : std::vector<int32_t>{223, 222};
        case 1:
            return {219};
        case 2:
            return {218};
        case 3:
            return {217};
        default:
            return {216};
    }
}

std::vector<KXSparkle> KXSparkles(int32_t grade, int32_t keyCount, int32_t row, float baseY) {
    if (grade >= 4) {
        return {{-128.0f, baseY}};
    }
    std::vector<KXSparkle> out;
    // Eleven emitters: a longer move shows its first eleven keys.
    const int32_t count = keyCount < 0 ? 0 : keyCount > 11 ? 11 : keyCount;
    for (int32_t k = 0; k < count; ++k) {
        // The start uses the uncut key count while the loop uses the cut one. Three keys stand at
        // -30, 4 and 38, centred on 4; thirteen start at -200 and stop after the eleventh at 140.
        out.push_back(
            {static_cast<float>(21 - 17 * keyCount + 34 * k), baseY - static_cast<float>(52 * row)});
    }
    return out;
}

int32_t CKXCrazyGauge::Points(int32_t grade) {
    static constexpr int32_t kPoints[5] = {4500, 3000, 1500, 500, 0};
    return grade >= 0 && grade < 5 ? kPoints[grade] : 0;
}

// The total is not capped, and full is not cleared here. Grade 0 five times gives 4500, 9000
// (stage 1), 13500 (stage 2), 18000 and 22500, where the gauge is full at stage 3.
void CKXCrazyGauge::Add(int32_t grade) {
    m_gauge += Points(grade);
    if (m_gauge >= 19400) {
        full    = true;
        m_stage = 3;
    } else if (m_gauge >= 12000) {
        m_stage = 2;
    } else if (m_gauge >= 6000) {
        m_stage = 1;
    }
}

// The letters have their own thresholds: the fifth lights at 18100, before the gauge is full at
// 19400.
int32_t CKXCrazyGauge::Letters(int32_t gauge) {
    if (gauge >= 18100)
        return 5;
    if (gauge >= 14500)
        return 4;
    if (gauge >= 10600)
        return 3;
    if (gauge >= 6700)
        return 2;
    if (gauge >= 3000)
        return 1;
    return 0;
}

int32_t CKXCrazyGauge::BarTarget(int32_t gauge) {
    if (gauge > 22200) {
        return 99;
    }
    // The factor is about 1/220, so 9000 points give 40 and a gauge that has just become full at
    // 19400 gives 88, not 99.
    const int32_t target = static_cast<int32_t>(static_cast<float>(gauge) * 0.0045454544f);
    return target < 0 ? 0 : target > 99 ? 99 : target;
}
