// The setup of a song, once the dance is loaded: life deltas, stage, dancers, chart and music,
// gauge thresholds, the beat length, the reminders and the recorder with its game-info block.
// Everything here runs on the main thread inside one frame of phase 0.

#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_local.h"

#include <cstring>
#include <ctime>
#include <string>

#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/InstanceMgr.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "system/DiskFile.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "world/StageScene.h"

namespace {

constexpr const char* kJudgeScript    = "script\\judge.lua";
// PlayPetFactor compares the pet's kind with these two codes only; any other kind leaves the gauge
// thresholds unscaled.
constexpr int32_t     kPetGaugeItemA  = 1000002;
constexpr int32_t     kPetGaugeItemB  = 1000008;

// Copies the raw bytes of the value, so the width written is sizeof(T). Callers name T explicitly
// to pin that width whatever the type of the argument. Nothing checks the range: offset plus
// sizeof(T) must stay within PLAY_GAME_INFO_BYTES.
template <typename T>
void Put(std::array<uint8_t, PLAY_GAME_INFO_BYTES>& block, size_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof(value));
}

// The installation's own judge script, which judges when the server sent none and takes over
// from the server's should that run past its time.
std::string ReadReferenceJudgeScript() {
    CDiskFile file;
    if (!file.Open(kJudgeScript)) {
        MRV_LOG_WARNING("the song has no judge script (%s): every press misses", kJudgeScript);
        return {};
    }
    std::string text(file.GetSize(), '\0');
    // A short read gives an empty script, the same as a missing file, instead of a text whose tail
    // is still the zero bytes it was sized with.
    if (file.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) {
        return {};
    }
    return text;
}

}  // namespace

// Makes a board with its judge script and pictures but no chart yet; BuildChartBoard loads that
// afterwards. The caller owns the sound output: the first call with a sound manager creates it,
// and later calls reuse it. The note gets only a raw pointer, so the output has to outlive the
// boards made with it.
std::unique_ptr<CNoteBoard> MakePlayBoard(const SNoteRoomInputs& inputs,
                                          const SNoteSkinInputs& skin, uint32_t seed,
                                          std::unique_ptr<CNoteSoundMgrOutput>& sound) {
    auto            board = std::make_unique<CNoteBoard>(inputs, MakePlayJudgeScript());
    CNewNote* const note  = board->GetNote();
    if (g_pInstanceMgr != nullptr) {
        note->SetLocalTime(g_pInstanceMgr->GetLocalTime());
    }
    if (g_pSoundMgr != nullptr) {
        if (!sound) {
            sound = std::make_unique<CNoteSoundMgrOutput>(*g_pSoundMgr);
        }
        note->SetSoundOutput(sound.get());
    }
    if (g_pGameConfig != nullptr) {
        board->SetScreenSize(g_pGameConfig->m_screenWidth, g_pGameConfig->m_screenHeight);
    }
    board->LoadPictures(skin, seed);
    ResetCurrentPack();
    return board;
}

// Prefers the script held by the song list manager and attaches the local file as its reference.
// Without one, the local file becomes the main script and no reference is set.
std::unique_ptr<CJudgeScript> MakePlayJudgeScript() {
    if (g_pSongListMgr != nullptr && g_pSongListMgr->HasJudgeScript()) {
        const std::vector<uint8_t>& script = g_pSongListMgr->GetJudgeScript();
        auto judge = std::make_unique<CJudgeScript>(std::string_view(
            reinterpret_cast<const char*>(script.data()), script.size()));
        judge->SetReference(ReadReferenceJudgeScript());
        return judge;
    }
    return std::make_unique<CJudgeScript>(ReadReferenceJudgeScript());
}

// Picks a row by steps of 200 levels and scales it, cutting off the fraction. Level 450 gives row
// 2, and with a factor of 0.90 its middle value becomes 276 * 0.90 = 248.4, stored as 248. Key
// mode 3 has fixed thresholds that neither the level nor the pet changes.
std::array<int32_t, 3> PlayGaugeThresholds(uint32_t level, float factor, uint8_t keyMode) {
    if (keyMode == 3) {
        return {50, 150, 250};
    }
    static constexpr int32_t kBase[7][3] = {{60, 92, 160},   {120, 184, 320}, {180, 276, 480},
                                            {240, 368, 640}, {300, 460, 800}, {360, 552, 960},
                                            {420, 644, 1120}};
    // The clamp keeps the index inside the seven rows: level 1199 gives 5, and 1200 and above all
    // give 6.
    const size_t row = level >= 1200 ? 6 : level / 200;
    std::array<int32_t, 3> out{};
    for (size_t i = 0; i < 3; ++i) {
        out[i] = static_cast<int32_t>(static_cast<float>(kBase[row][i]) * factor);
    }
    return out;
}

float PlayPetFactor(int32_t petItem, uint32_t petLevel) {
    if (petItem != kPetGaugeItemA && petItem != kPetGaugeItemB) {
        return 1.0f;
    }
    static constexpr float kFactors[11] = {0.95f, 0.94f, 0.93f, 0.92f, 0.91f, 0.90f,
                                           0.88f, 0.86f, 0.84f, 0.82f, 0.80f};
    // Five pet levels share one factor. Level 27 gives step 5 and 0.90, and levels 50 to 54 give
    // step 10 and 0.80. From level 55 the step lies past the table, and the factor is 1.0.
    const uint32_t step = petLevel / 5;
    return step < 11 ? kFactors[step] : 1.0f;
}

float PlayPetFactorOf(const CPlayerInfo* player) {
    const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr;
    return pet != nullptr ? PlayPetFactor(pet->kind, pet->level) : 1.0f;
}

// The permutation is always ring 0, while the lane option joins both rings and is filled in only
// for key mode 6 or a plain room. In a plain room outside key mode 6, a lane option other than
// zero also forces note style 1, whatever style the room chose.
PlayNoteRings PlayNoteRingsOf(const PlayStateRoom& room, uint8_t keyMode) {
    PlayNoteRings out;
    out.permutation = room.rings[0];
    out.noteStyle   = room.noteStyle;
    const bool plain = PlayPlainRoom(room.bytes);
    if (keyMode == 6 || plain) {
        out.laneOption = room.rings[0] | room.rings[1];
    }
    if (plain && keyMode != 6 && out.laneOption != 0) {
        out.noteStyle = 1;
    }
    return out;
}

// Gathers what the board's constructor needs from the room, the selectors and the settings. It
// takes only the permutation from the rings; BuildChartBoard applies their lane option and note
// style itself.
SNoteRoomInputs PlayNoteInputsOf(const PlayStateRoom& room, const PlaySelectors& sel) {
    SNoteRoomInputs inputs;
    inputs.keyMode         = sel.keyMode;
    inputs.teamMode        = sel.gameKind;
    inputs.lanePermutation = PlayNoteRingsOf(room, sel.keyMode).permutation;
    inputs.showTime        = sel.showTime;
    // One item note a column of the item table.
    inputs.itemNoteCount = sel.gameKind == 5 ? room.itemColumns : 0;
    inputs.subKind       = room.bytes.subKind;
    inputs.noteDirection = room.bytes.noteDirection;
    // The settings' place as the state left it for this song (centred in the new-lean room, left
    // in the rounds), the same the play screen's frames follow.
    inputs.padPosition = g_pGameConfig != nullptr ? g_pGameConfig->GetNotePadPos() : 0;
    inputs.lineFlag    = g_pGameConfig != nullptr && g_pGameConfig->m_downwardLine != 0 ? 1 : 0;
    return inputs;
}

void PlayPrepareNote(CNewNote& note, const PlayStateRoom& room, const PlaySelectors& sel) {
    // The bubbles are laid out as the chart loads: the seed must be there first.
    if (sel.gameKind == 8) {
        note.SetRandomSeed(room.bubbleSeed);
    }
}

// Spreads the song's length evenly over its beats, in whole milliseconds. A song of 120 s with 60
// measures of 4 beats has 240 beats, so 120000 / 240 = 500 ms. No value means no usable length;
// RunChartSetup stores that as 0, so 0 must be read as "none" and not used as a divisor.
std::optional<uint32_t> PlayBeatLength(int32_t songSeconds, int32_t measures, uint32_t header) {
    // The product is taken in 64 bits because two 32-bit factors can overflow 32 bits. The same
    // holds for the seconds times 1000 below.
    const int64_t beats = static_cast<int64_t>(measures) * header;
    if (songSeconds <= 0 || beats <= 0) {
        MRV_LOG_ERROR("the song gives no beat length (%d s, %d measures, %u beats a measure): "
                      "its dance groups never end",
                      songSeconds, measures, header);
        return std::nullopt;
    }
    const int64_t length = static_cast<int64_t>(songSeconds) * 1000 / beats;
    // Integer division reaches 0 when there are more beats than milliseconds: 1 s over 2000 beats
    // is 1000 / 2000 = 0.
    if (length <= 0) {
        MRV_LOG_ERROR("the song's beat length is 0 ms (%d s over %lld beats): its dance groups "
                      "never end",
                      songSeconds, static_cast<long long>(beats));
        return std::nullopt;
    }
    return static_cast<uint32_t>(length);
}

// Draws a second of the song that lies after the bound, repeating until one fits. With 100 s and a
// bound of 30, values run from 0 to 99 and the 69 values from 31 to 99 are accepted.
// PLAY_NO_REMINDER comes back for a song that is too short or after the last failed draw.
uint32_t PlayReminder(const std::function<uint32_t()>& draw, int32_t songSeconds, uint32_t bound) {
    // A song no longer than the bound has no moment past it: no reminder rather than a
    // draw that never ends.
    if (songSeconds <= 0 || static_cast<uint32_t>(songSeconds) <= bound + 1) {
        return PLAY_NO_REMINDER;
    }
    // Past the bound lie songSeconds - bound - 1 of songSeconds values: a fair source finds one
    // long before the cap, which only keeps a broken one from holding the frame.
    constexpr int kMaxDraws = 1000;
    for (int i = 0; i < kMaxDraws; ++i) {
        // The shift keeps the top 15 bits of the draw, 0 to 32767, before the remainder brings it
        // below the song's length.
        const uint32_t value = (draw() >> 17) % static_cast<uint32_t>(songSeconds);
        if (value > bound) {
            return value;
        }
    }
    return PLAY_NO_REMINDER;
}

// Local time in the order year, month, day, hour, minute, second. The C library counts years from
// 1900 and months from 0, hence the remainder and the added 1: a tm_year of 105 is stored as 5.
std::array<int32_t, 6> PlayGameDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    return {local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,       local.tm_min,     local.tm_sec};
}

// Lays the fields out at fixed byte offsets. The block starts zeroed, so the gaps between fields,
// such as bytes 4 to 11, stay zero. The first word holds the block's own size. Moving an offset or
// changing a width changes the layout that the recorder is given.
std::array<uint8_t, PLAY_GAME_INFO_BYTES> BuildPlayGameInfo(const PlayGameInfo& info) {
    std::array<uint8_t, PLAY_GAME_INFO_BYTES> block{};
    Put<uint32_t>(block, 0, PLAY_GAME_INFO_BYTES);
    Put<uint32_t>(block, 12, info.random);
    Put<uint32_t>(block, 16, info.scene);
    Put<uint32_t>(block, 20, info.players);
    Put<uint32_t>(block, 24, info.song);
    block[28] = info.ownSeat;
    Put<uint32_t>(block, 32, info.songSeconds);
    Put<uint32_t>(block, 36, info.extra);
    block[40] = info.difficulty;
    block[41] = info.listSelector;
    block[42] = info.gameKind;
    block[43] = info.teamLayout;
    // The room's name is shorter than its 64 bytes; one byte always stays for the end.
    std::memcpy(block.data() + 44, info.roomName.data(), std::min<size_t>(info.roomName.size(), 63));
    block[108] = info.speedIndex;
    // Six 4-byte values fill bytes 112 to 135; the beat length follows at 140, leaving 136 to 139
    // zero.
    for (size_t i = 0; i < info.date.size(); ++i) {
        Put<int32_t>(block, 112 + 4 * i, info.date[i]);
    }
    Put<uint32_t>(block, 140, info.beatLength);
    block[144] = info.keyMusic;
    block[145] = info.subKind;
    Put<uint32_t>(block, 152, info.roomValue);
    std::memcpy(block.data() + 180, info.bubbleBytes.data(), info.bubbleBytes.size());
    return block;
}

// The argument is a copy, so clearing these fields leaves the caller's info untouched. The
// remaining fields go into the block as given.
std::array<uint8_t, PLAY_GAME_INFO_BYTES> PlayRoundGameInfo(PlayGameInfo info) {
    info.extra       = 0;
    info.beatLength  = 0;
    info.keyMusic    = 0;
    info.subKind     = 0;
    info.bubbleBytes = {};
    return BuildPlayGameInfo(info);
}

// The order matters. The game-over pictures are chosen before the chart board overwrites the
// room's note style, the dancers exist before the recorder lists them, and the chart is loaded
// before the beat length and reminders read its song time. SetupReplay comes after the beat length
// because it writes that value into the game-info block.
void CStateGameplay::RunChartSetup() {
    CPlayRules& rules = m_session->rules;
    rules.SetLifeDeltas();
    LoadGameOverPictures();
    m_stage = std::make_unique<CStageScene>(m_room.scene);
    // Without teams, the master's seat is the leader at the start. The song end reads the same
    // entry to find the winner.
    if (m_room.teamLayout == 0) {
        m_session->leaders.seats[0] = m_room.masterSeat;
    }
    CreateSeatDancers();
    if (m_room.bytes.subKind == 2) {
        LoadMonsterSequence();
    }
    if (m_sel.gameKind == 2) {
        CreateLoverDancers();  // the couples on their stands under their hearts
    }

    const PlaySongLookup lookup = ChoosePlaySong(m_sel, m_room);
    // A song already held in m_song wins over the search. The lookup is still needed then, since
    // SetupChart takes the chart's folder and the song id from it.
    const SongRecord*    song   = m_song != nullptr ? m_song : FindPlaySong(lookup);
    if (song == nullptr) {
        ThrowError(__FILE__, __LINE__, "CStateGameplay::RunChartSetup",
                   "song %d (key mode %u) is in no song list", lookup.id, m_sel.keyMode);
    }
    SetupChart(*song, lookup);
    if (m_sel.gameKind == 6) {
        LoadCompanionSequences(*song);
    }

    // Gauge thresholds, lowered by the local player's gauge pet.
    const CPlayerInfo* const own =
        m_room.ownSeat < PLAY_SEATS ? m_room.players[m_room.ownSeat].get() : nullptr;
    m_songLevel   = song->GetLevel(static_cast<int>(m_room.difficulty));
    m_songSeconds = song->GetSeconds(m_room.difficulty);
    m_thresholds  = PlayGaugeThresholds(m_songLevel, PlayPetFactorOf(own), m_sel.keyMode);

    const CNewNote* const note = m_board->GetNote();
    // Without a dance sequence the header is 0, which makes the beat count 0, so PlayBeatLength
    // logs it and the stored length is 0.
    const uint32_t header = m_sequence ? m_sequence->GetHeaderValue() : 0;
    m_beatLength = PlayBeatLength(note->GetSongTime(), note->GetMeasureCount(), header).value_or(0);
    m_session->beatLength = static_cast<float>(m_beatLength);
    if (m_monsterSequence) {
        m_monsterBeatLength = PlayBeatLength(note->GetSongTime(), note->GetMeasureCount(),
                                             m_monsterSequence->GetHeaderValue())
                                  .value_or(0);
    }
    m_session->sequence   = m_sequence.get();

    // An injected m_random replaces the shared generator here, for the board's seed and for the
    // recorder's random value. They draw in the order board, reminders, recorder, so moving one of
    // these calls changes which value each receives.
    const auto draw = [this] { return m_random ? m_random() : GetMtRandom().Next(); };
    m_reminderBase  = Now();
    m_reminders[0]  = PlayReminder(draw, note->GetSongTime(), PLAY_REMINDER_FIRST);
    m_reminders[1]  = PlayReminder(draw, note->GetSongTime(), PLAY_REMINDER_SECOND);
    SetupReplay(song);

    if (g_pSceneMgr != nullptr && m_stage->GetSceneModel() != nullptr) {
        g_pSceneMgr->GetRoot()->AddChild(m_stage->GetSceneModel());
    }
    LinkDancers();
    for (uint32_t slot = 0; slot < m_session->dancerCount; ++slot) {
        if (CDancer* const dancer = m_session->slots[slot].get()) {
            dancer->ShowHitEffect();
        }
    }
    // The local dancer gets the song's thresholds; a spectator has none.
    if (CDancer* const local = rules.dancer) {
        for (size_t i = 0; i < 3; ++i) {
            local->gaugeThreshold[i] = m_thresholds[i];
        }
        // Key music's own life bar spans the dancer's whole life and starts full.
        Ctl2D::CCtlEventSink* const nuvo =
            m_sel.keyMode == 6 && m_screen ? m_screen->Control("NUVOhp_progress") : nullptr;
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(nuvo)) {
            bar->SetRange(0, local->lifeMax);
            bar->SetPos(local->lifeMax);
        }
    }
}

void CStateGameplay::LinkDancers() {
    // The dancers own their figures; a figure unlinks itself when its dancer goes.
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (uint32_t slot = 0; root != nullptr && slot < m_session->dancerCount; ++slot) {
        if (CDancer* const dancer = m_session->slots[slot].get()) {
            for (CAvatarModel* const model : {dancer->GetModel(), dancer->GetCompanion()}) {
                if (model != nullptr) {
                    root->AddChild(model);
                }
            }
        }
    }
    // The hunt's monster shows as its dancer's companion; the dancer's own model only carries it.
    // It comes on the stage at the intro's cameras (HuntEntrance).
}

// Derives both file names from one base, fills m_chartPath, and replaces m_board with a freshly
// loaded one. RunChartSetup reads the song time and measure count from that board, so this has to
// come first.
void CStateGameplay::SetupChart(const SongRecord& song, const PlaySongLookup& lookup) {
    // The song's music and its chart share the name of its plain music: "x.ogg" beside "x.ogn".
    const std::string name  = song.GetMusicName();
    // Drops the last four characters as the extension, so "x.ogn" becomes "x". A name of four
    // characters or fewer is kept whole.
    const std::string base  = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    const std::string chart = std::string(lookup.folder) + base + ".ogg";
    m_chartPath             = chart;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->LoadSong("music\\" + base + ".ogg");
    }
    m_board = BuildChartBoard(chart, lookup.id, m_room.noteSettings);
}

// Builds a board and reads the chart into it, throwing if the settings have the wrong size or the
// chart cannot be read. It also changes m_room.noteStyle, so later readers of the room see the
// style the rings decided. Lane option, speed, level, item table and bubble seed are set before
// the load.
std::unique_ptr<CNoteBoard> CStateGameplay::BuildChartBoard(
    const std::string& chart, int32_t songId, const std::vector<uint8_t>& settings) {
    const PlayNoteRings   rings  = PlayNoteRingsOf(m_room, m_sel.keyMode);
    const SNoteRoomInputs inputs = PlayNoteInputsOf(m_room, m_sel);
    SNoteSkinInputs skin;
    skin.keyMode       = m_sel.keyMode;
    skin.subKind       = m_room.bytes.subKind;
    skin.noteDirection = m_room.bytes.noteDirection;
    // One sound output for every board: the rounds' boards all keep it.
    auto board =
        MakePlayBoard(inputs, skin, m_random ? m_random() : GetMtRandom().Next(), m_noteSound);
    CNewNote* const note = board->GetNote();
    note->ResetPlayState();
    note->SetLaneOption(rings.laneOption);
    m_room.noteStyle = rings.noteStyle;  // the game-over pictures are chosen by now
    note->SetSpeed(m_room.speedIndex);
    // Key modes 3 and 4 load at level 0 whatever difficulty the room has.
    note->SetLevel(m_sel.keyMode == 3 || m_sel.keyMode == 4 ? 0 : m_room.difficulty);
    note->SetSongId(songId);
    if (m_sel.gameKind == 5) {
        note->SetItemTable(m_room.itemTable.data(), m_room.itemColumns,
                           static_cast<int32_t>(m_room.itemTable.size()));
    }
    PlayPrepareNote(*note, m_room, m_sel);
    // LoadNote receives only a pointer and no length, so the size has to be checked here. The
    // check also applies to key mode 6, although its loader takes no settings.
    if (settings.size() != NOTE_CONTAINER_HEADER_BYTES) {
        ThrowError(__FILE__, __LINE__, "CStateGameplay::SetupChart",
                   "the start gave %zu bytes of note settings, the chart needs %d",
                   settings.size(), static_cast<int>(NOTE_CONTAINER_HEADER_BYTES));
    }
    const bool loaded = m_sel.keyMode == 6 ? note->LoadNuvoNote(chart.c_str())
                                           : note->LoadNote(chart.c_str(), settings.data());
    if (!loaded) {
        ThrowError(__FILE__, __LINE__, "CStateGameplay::SetupChart", "cannot read the chart %s",
                   chart.c_str());
    }
    note->ResetPlayState();
    return board;
}

// The session keeps a bare pointer to the recorder owned here. Assigning the member destroys the
// former recorder, so the session's pointer must be renewed with it. A null recorder leaves both
// null.
void CStateGameplay::SetRecorder(std::unique_ptr<CReplayRecorder> recorder) {
    m_recorder          = std::move(recorder);
    m_session->recorder = m_recorder.get();
}

// Fills the game-info block, starts a new recorder with it, and adds the players. A null song
// gives a note count of 0 and a missing board gives 0 seconds. The session receives the recorder's
// pointer last, once the player blocks are in.
void CStateGameplay::SetupReplay(const SongRecord* song) {
    PlayGameInfo info;
    info.random       = m_random ? m_random() : GetMtRandom().Next();
    info.scene        = m_room.scene;
    info.players      = m_session->dancerCount;
    info.song         = static_cast<uint32_t>(ChoosePlaySong(m_sel, m_room).id);
    info.ownSeat      = m_room.ownSeat;
    info.songSeconds  = m_board ? static_cast<uint32_t>(m_board->GetNote()->GetSongTime()) : 0;
    info.extra        = song != nullptr ? song->GetNoteCount(m_room.difficulty) : 0;
    info.difficulty   = m_room.difficulty;
    info.listSelector = m_room.listSelector;
    // Show time is recorded as game kind 4, overriding the selector's own kind.
    info.gameKind     = m_sel.showTime == 1 ? 4 : m_sel.gameKind;
    info.teamLayout   = m_room.teamLayout;
    info.roomName     = m_room.roomName;
    info.speedIndex   = m_room.speedIndex;
    info.date         = PlayGameDateNow();
    info.beatLength   = m_beatLength;
    info.keyMusic     = m_room.bytes.channelMode == 2 ? 2 : 0;
    info.subKind      = m_room.bytes.subKind;
    info.bubbleBytes  = m_room.bubbleBytes;
    m_gameInfo        = BuildPlayGameInfo(info);

    m_recorder = std::make_unique<CReplayRecorder>();
    m_recorder->Reset();
    m_recorder->StartRecording();
    m_recorder->SetGameInfo(m_gameInfo.data(), m_gameInfo.size());
    m_recorder->SetRoundMusic(0, static_cast<int32_t>(info.song));
    // Every dancing seat gets a player block, so the file's blocks match its player count; a
    // seat without a copied record keeps the name and gender the snapshot has.
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CDancer* const dancer = m_session->DancerAtSeat(seat);
        if (!m_room.seated[seat] || dancer == nullptr) {
            continue;
        }
        const CPlayerInfo* held = m_room.players[seat].get();
        // Declared outside the branch because held may point to it until AddPlayer and
        // GetCarriedPet have run.
        CPlayerInfo        standIn;
        if (held == nullptr) {
            SetText(standIn.nickname, m_room.names[seat]);
            standIn.gender = m_room.genders[seat];
            held           = &standIn;
        }
        m_recorder->AddPlayer(*held, seat, held->GetCarriedPet());
        const Vec3& at = dancer->basePosition;
        m_recorder->SetSeatPosition(seat, at.x, at.y, at.z);
    }
    m_session->recorder = m_recorder.get();
}

namespace {

// A dance from `pack` bound by `bind`; false (logged) when the pack does not hold it.
bool LoadBoundDance(CDanceSequence& sequence, const char* pack, const std::string& name,
                    void (*bind)(CDanceSequence&), const char* bindPack = nullptr) {
    // The current pack is shared state, so each way out resets it, the exception included;
    // otherwise later file reads would look in the wrong pack. Loading and binding may use
    // different packs: a stage 3 pet's dance is read from Dance.bin and bound with Motion.bin
    // current. Without bindPack, binding runs after the reset.
    try {
        SetCurrentPack(pack);
        const bool loaded = sequence.Load(name.c_str());
        ResetCurrentPack();
        if (!loaded) {
            MRV_LOG_WARNING("the dance %s is not in %s; it is not danced", name.c_str(), pack);
            return false;
        }
        if (bindPack != nullptr) {
            SetCurrentPack(bindPack);
        }
        bind(sequence);
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_WARNING("the dance %s cannot be read: %s", name.c_str(), e.what());
        return false;
    }
    return true;
}

}  // namespace

// Gives each dancer slot a sequence for its pet or, failing that, its baby. The session's
// companions hold raw pointers into m_companionSequences, so each pointer is cleared first and set
// again only if a dance was loaded or at least its motions were bound.
void CStateGameplay::LoadCompanionSequences(const SongRecord& song) {
    CPlaySession& s      = *m_session;
    const int32_t choice = g_pRoomData != nullptr ? g_pRoomData->m_petDanceByte : 0;
    const auto    pets   = [](CDanceSequence& q) { q.BindPetMotions(); };
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        m_companionSequences[slot] = std::make_unique<CDanceSequence>();
        CDanceSequence& sequence   = *m_companionSequences[slot];
        s.companions[slot].sequence = nullptr;
        const uint8_t seat = s.SeatOfDancer(s.slots[slot].get());
        const CPlayerInfo* const player =
            seat < PLAY_SEATS ? m_room.players[seat].get() : nullptr;
        if (player == nullptr) {
            continue;
        }
        bool dances = false;
        if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
            // A stage 3 pet dances the song's own dance with the ordinary motions; other stages
            // use a pet dance file.
            if (pet->stage == 3) {
                dances = LoadBoundDance(sequence, "Datas\\Dance.bin", song.GetDanceName(),
                                        [](CDanceSequence& q) { q.BindMotions(); },
                                        "Datas\\Motion.bin");
            } else {
                const std::string file = PlayPetDanceFile(pet->stage, pet->kind, choice);
                // An empty file name is no failure: the comma expression binds the pet motions and
                // yields true, so the companion gets a sequence without a loaded dance.
                dances = file.empty() ? (sequence.BindPetMotions(), true)
                                      : LoadBoundDance(sequence, "Datas\\PetDance.bin", file, pets);
                // Each stage 0 pet with a loaded dance overwrites this pointer, so the one in the
                // highest slot stays. It points into m_companionSequences and does not own the
                // sequence.
                if (dances && pet->stage == 0 && !file.empty()) {
                    m_sharedPetSequence = &sequence;
                }
            }
        } else if (const CAvatarLook* const baby = player->GetBaby()) {
            const char* const file = baby->kind == 1100000   ? "BabyDanceMale.dps"
                                     : baby->kind == 1100001 ? "BabyDanceFemale.dps"
                                                             : nullptr;
            const auto babies = [](CDanceSequence& q) { q.BindBabyMotions(); };
            dances = file == nullptr ? (sequence.BindBabyMotions(), true)
                                     : LoadBoundDance(sequence, "Datas\\Baby\\BabyDance.bin", file,
                                                      babies);
        }
        if (dances) {
            s.companions[slot].sequence = &sequence;
        }
    }
}

// The monster's own dance, by its item code, on the pet dance motions. A monster without one
// (logged once) stands through the song with its idle and hunt motions.
void CStateGameplay::LoadMonsterSequence() {
    m_monsterSequence.reset();
    if (!m_room.monster || m_monster == nullptr) {
        return;
    }
    // Kept local until the load succeeds, so a failed one leaves m_monsterSequence null and
    // RunChartSetup computes no beat length for it. A monster of kind 1200 would load
    // "1200_pdance.dps".
    auto sequence = std::make_unique<CDanceSequence>();
    if (LoadBoundDance(*sequence, "Datas\\PetDance.bin",
                       std::to_string(m_room.monster->kind) + "_pdance.dps",
                       [](CDanceSequence& q) { q.BindPetMotions(); })) {
        m_monsterSequence = std::move(sequence);
    }
}
