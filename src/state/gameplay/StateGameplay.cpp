// The play state's life: what it takes of the room when it is built, the services it runs on,
// the frame's dispatch by game kind, the messages of play and the draw hook. The session holds
// the rules and the handlers; this file only wires it to the program.

#include "state/gameplay/StateGameplay.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlSprite.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "dialog/ChatListView.h"
#include "dialog/IUIHost.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "dialog/partner/PartnerGameDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticResult.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "note/CtlNotesShow.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/IState.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_local.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"
#include "world/StageScene.h"

// The song's camera sets, as the session asks for them, on the camera manager.
void RunPlayCameraCalls(const PlayCameraCalls& calls) {
    CCameraMgr* const cameras = g_pCameraMgr;
    if (cameras == nullptr) {
        return;
    }
    for (const PlayCameraCall& call : calls) {
        switch (call.op) {
            case PlayCameraOp::Clear:
                cameras->ClearCameraLists();
                break;
            case PlayCameraOp::Load:
                cameras->LoadCameraSet(call.set);
                break;
            case PlayCameraOp::LoadWithOpening:
                cameras->LoadItemCameraSet(call.set);
                break;
            case PlayCameraOp::UseDefault:
                cameras->UseDefaultCamera();
                break;
            case PlayCameraOp::StartMain:
                cameras->StartMainList();
                break;
        }
    }
}

void ApplyPlayKeyMap(uint8_t keyMode) {
    CGameConfig* const config = g_pGameConfig;
    if (config == nullptr) {
        return;
    }
    switch (keyMode) {
        case 3:
            config->ApplyKeyMap7Alt();
            break;
        case 4:
            config->ApplyDrumKeys();
            break;
        case 5:
            config->ApplyKeyMap6();
            break;
        case 6:
            config->ApplyKeyMap7();
            break;
        default:
            config->ApplyKeyMap();
            break;
    }
}

// The nicknames of the room's spectator seats, in seat order, empty seats skipped.
std::vector<std::string> SpectatorNames(const CRoomData& record) {
    std::vector<std::string> names;
    for (int seat = ROOM_PLAY_SEATS; seat < ROOM_SEATS; ++seat) {
        if (const CPlayerInfo* const player = record.GetSeatPlayer(seat)) {
            names.emplace_back(TextOf(player->nickname));
        }
    }
    return names;
}

namespace {

// What the rules read of the local player's record: the defence item bought for an item battle
// is also the pill mode (1 the first-aid pills, 2 and 3 the charms the server counts).
PlayPlayer PlayPlayerOfRecord(const CPlayerInfo* own) {
    PlayPlayer player;
    if (own == nullptr) {
        return player;
    }
    player.pillMode    = own->defenceItemKind;
    player.rewardLimit = own->rewardLimit;
    player.manualItems = own->manualItemFlag != 0;
    player.reviveItem  = own->reviveItemCode;
    player.reviveCount = own->reviveCount;
    if (const CAvatarInfo* const pet = own->GetCarriedPet()) {
        player.petKind    = pet->kind;
        player.petVariant = pet->stage;
    }
    if (const CAvatarLook* const baby = own->GetBaby()) {
        player.babyKind = baby->kind;
    }
    return player;
}

}  // namespace

PlayStateRoom PlayStateRoomOfRecord() {
    PlayStateRoom room;
    const CRoomData* const record = g_pRoomData;
    if (record == nullptr) {
        return room;
    }
    room.bytes.gameKind = record->m_teamMode;
    room.bytes.keyMode  = record->m_playStyle;
    room.bytes.showTime = record->m_teamMode4;
    room.bytes.subKind  = record->m_roomKind;
    if (g_pGameConfig != nullptr) {
        room.bytes.noteDirection = g_pGameConfig->GetNoteDirection();
        room.festiveKind         = g_pGameConfig->GetFestiveKind();
    }
    room.difficulty   = record->m_difficulty;
    room.listSelector = record->m_keyboard;
    room.song         = record->m_song;
    room.keyMusicSong = record->m_keyMusicSong;
    room.newLeanSong  = record->m_newLeanSong;
    room.scene        = static_cast<uint16_t>(record->m_sceneId);
    room.ownSeat      = record->m_ownSeat;
    room.masterSeat   = record->m_masterSeat;
    room.speedIndex   = record->m_noteSpeedIndex;
    room.teamLayout   = static_cast<uint8_t>(record->m_teamBalance);
    room.partnerGame  = record->m_partnerChannel;
    room.roomName     = record->m_roomName;
    room.noteStyle    = static_cast<uint8_t>(record->m_noteSkin);
    room.rings        = {record->m_ring1, record->m_ring2};
    room.genderPk     = record->m_startFlagA;
    // The start's keyboard or mat block, by the device the player chose.
    const size_t block = record->m_keyboard == 1 ? 1 : 0;
    room.noteSettings  = block == 1 ? record->m_noteSettings2[0] : record->m_noteSettings[0];
    if (room.noteSettings.empty()) {
        room.noteSettings = record->m_noteSettings[0];
    }
    for (size_t r = 0; r < room.roundSongs.size() && r < record->m_roundSongs.size(); ++r) {
        room.roundSongs[r] = record->m_roundSongs[r];
        room.roundNoteSettings[r] =
            block == 1 && !record->m_noteSettings2[r].empty() ? record->m_noteSettings2[r]
                                                               : record->m_noteSettings[r];
    }
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = record->GetSeatPlayer(seat);
        if (player == nullptr) {
            continue;
        }
        room.seated[seat]  = true;
        room.names[seat]   = std::string(TextOf(player->nickname));
        room.teams[seat]   = player->teamByte;
        room.genders[seat] = player->gender;
        room.players[seat] = std::make_shared<CPlayerInfo>(*player);
        const bool own     = seat == record->m_ownSeat && g_pMonsterHuntMgr != nullptr;
        room.looks[seat].weaponKind =
            PlayHuntWeaponKind(player->huntBall, own ? g_pMonsterHuntMgr->GetSelectedBall() : -1);
        room.looks[seat].flying   = player->specialFlags[PLAYER_FLAG_FLYING] != 0;
        room.looks[seat].carrier  = player->specialFlags[PLAYER_FLAG_CARRIER] != 0;
        room.looks[seat].handProp = player->specialFlags[PLAYER_FLAG_HAND_PROP] != 0;
        room.looks[seat].skating     = player->specialFlags[PLAYER_FLAG_SKATING] != 0;
        room.looks[seat].secondStyle = player->specialFlags[PLAYER_FLAG_SECOND] != 0;
        room.looks[seat].running     = player->specialFlags[PLAYER_FLAG_RUNNING] != 0;
    }
    room.spectators = SpectatorNames(*record);
    room.formation = record->m_formation;
    if (record->m_teamMode == 8) {
        room.bubbleBytes = record->m_teamMode8Seats;
        room.bubbleSeed  = record->m_beatBattleValue;
    }
    if (record->m_teamMode == 5) {
        room.itemTable   = record->m_teamMode5Table;
        room.itemColumns = record->m_tableWidth;
    }
    if (record->m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        if (const RoomMonster* const monster = record->m_monster.GetMonster()) {
            room.monster     = std::make_shared<CAvatarInfo>(monster->record);
            room.monsterLife = monster->life;
        }
    }
    return room;
}

CStateGameplay::CStateGameplay() : m_room(PlayStateRoomOfRecord()) {
    Construct();
}

CStateGameplay::CStateGameplay(const PlayStateRoom& room) : m_room(room) {
    Construct();
}

void CStateGameplay::Construct() {
    m_sel      = ChoosePlaySelectors(m_room.bytes);
    m_tagOrder = PlayTagOrderAtStart();
    if (g_pRoomData != nullptr) {
        // The record keeps what the song is played as, for the screens after it.
        g_pRoomData->m_playStyle = m_sel.keyMode;
    }
    ApplyPlayKeyMap(m_sel.keyMode);
    StartKeyPressCount();
    PlayRoom rules;
    rules.gameKind     = m_sel.gameKind;
    rules.keyMode      = m_sel.keyMode;
    rules.showTime     = m_sel.showTime;
    rules.difficulty   = m_room.difficulty;
    rules.subKind      = m_room.bytes.subKind;
    rules.channelMode  = m_room.bytes.channelMode;
    rules.familyBattle = m_room.familyBattle;
    rules.ownSeat      = m_room.ownSeat;
    rules.teamLayout   = m_room.teamLayout;

    PlayServices services;
    services.now  = [this] { return Now(); };
    services.send = [this](CMsg& msg, int32_t flag) { Send(msg, flag); };
    services.playSound = [](int32_t index) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 0, 0);
        }
    };
    services.playRepeatingSound = [](int32_t index) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 0, 1);
        }
    };
    // GAME OVER ends the chart where it stands: the board then stops its sounds and the song,
    // takes no more keys, and the song end follows as after the chart's last note.
    services.stopNotes = [this] {
        if (m_board) {
            m_board->GetNote()->SetPlayPhase(PLAY_CHART_ENDED);
        }
    };
    services.milestone   = [this](uint8_t slot, uint8_t milestone) {
        ShowMilestone(slot, milestone);
    };
    services.playWarning = [this] { PlayVoice("SE\\VOICE_0012.wav"); };  // the life runs low
    services.gameOver   = [this] { BeginGameOverAnimation(); };
    services.hunterDown = [this] { OnHunterDown(); };
    // The screen's services: the screen fills m_screenServices once it exists.
    services.showPills = [this](uint8_t pills) { PlayCall(m_screenServices.showPills, pills); };
    services.petAction = [this](uint8_t action, bool loop, bool variant) {
        PlayCall(m_screenServices.petAction, action, loop, variant);
    };
    services.babyAction = [this](uint8_t action, bool loop) {
        PlayCall(m_screenServices.babyAction, action, loop);
    };
    services.angelTask = [this](uint8_t task, bool met) {
        PlayCall(m_screenServices.angelTask, task, met);
    };
    services.startNoteBlink = [this] {
        if (m_board) {
            m_board->StartNoteBlink();
        }
    };
    services.segmentEffect = [this] {
        if (m_screenEffects) {
            m_screenEffects->OnSegmentPassed();
        }
    };
    services.levelUpEffect = [this](uint8_t level) {
        if (m_screenEffects) {
            m_screenEffects->OnLevelUp(level);
        }
    };

    // The screen's hooks are filled by the play screen, made below once the session exists.
    PlayHooks hooks;
    hooks.requestState = [this](uint8_t state) { Request(state); };
    hooks.refreshFriends = [this] { RefillFriends(); };
    // A dancer whose motion has run out stands in an idle, and a seat's pet beside it in its own.
    hooks.refreshIdle = [](uint8_t seat, CDancer& dancer) {
        dancer.PlayIdle();
        const CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        if (const CAvatarInfo* const pet = player != nullptr ? player->GetCarriedPet() : nullptr) {
            dancer.PlayCompanionIdle(DancerCompanion{pet->kind, pet->stage, 0});
        }
    };
    hooks.loadCameras    = [](const PlayCameraCalls& calls) { RunPlayCameraCalls(calls); };
    hooks.resumeSong   = [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->ResumeSong();
        }
    };
    hooks.clearSeatPlayer = [](uint8_t seat) {
        if (g_pRoomData != nullptr && IsSeat(seat)) {
            g_pRoomData->m_seatPlayers[seat] = nullptr;
            g_pRoomData->m_seatStates[seat]  = SEAT_OPEN;
        }
    };
    hooks.refreshSpectators = [this] {
        if (m_screen != nullptr && g_pRoomData != nullptr) {
            m_screen->ShowSpectators(SpectatorNames(*g_pRoomData));
        }
    };
    hooks.giftRecords = [this](PlayGiftOutcome outcome) { OnGiftRecords(outcome); };
    hooks.turnPlate   = [this](const PlayTurnPlate& plate) { OnTurnPlate(plate); };
    const CPlayerInfo* const own =
        g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(m_room.ownSeat) : nullptr;
    if (g_pRoomData != nullptr && m_sel.gameKind == 11) {
        rules.itemSlots = g_pRoomData->m_freeItems;  // the free mode's items picked in the room
    }
    m_session = std::make_unique<CPlaySession>(std::move(services), rules, PlayPlayerOfRecord(own),
                                               std::move(hooks));
    m_session->seatPlayers = m_room.seated;
    m_session->actPrizes    = g_pActPrizeMgr;
    m_session->scene = m_room.scene;
    m_session->sceneVariant = m_room.formation;
    m_session->rules.spectator = m_room.ownSeat >= PLAY_SEATS;
    m_session->rules.playerCount = 0;
    for (const bool seated : m_room.seated) {
        m_session->rules.playerCount += seated ? 1 : 0;
    }
    // The rounds build their own boards and dances (RoundSetup); the ordinary chart would read
    // the room's song with the first round's note settings.
    if (!PlayRoundKind(m_sel.gameKind)) {
        m_setup = [this] { RunChartSetup(); };
    }
    PlaceNotePad();
    // The pets dance low on the stage: the cameras look from a little lower until the room.
    if (m_sel.gameKind == 6) {
        g_cameraLowered = 1;
    }
    LinkModes();
    BuildScreen();
    BuildIntro();
    LinkDanceStart();

    // The loading picture: a random one, or the sub-kind's own.
    const uint32_t draw    = m_random ? m_random() : GetMtRandom().Next();
    const uint32_t picture = PlayLoadingPicture(draw, m_sel.gameKind, m_room.bytes.subKind);
    AddLoadingPicture("Loading_" + std::to_string(picture) + ".png");
}

CStateGameplay::~CStateGameplay() {
    if (m_playLoader.joinable()) {
        m_playLoader.join();
    }
    if (UI() != nullptr) {
        DropNotesShow();
    }
    // A state dropped without its exit must not leave the chat manager its lists, nor the
    // camera manager the reveal's camera.
    UnbindChat();
    ReleaseLoverStaging();
    for (const auto* camera : {&m_revealCamera, &m_huntCamera}) {
        if (*camera && g_pCameraMgr != nullptr &&
            g_pCameraMgr->GetCurrentCamera() == camera->get()) {
            g_pCameraMgr->UseDefaultCamera();
        }
    }
}

// The note field's place is the player's setting, but the new-lean room plays it centred and
// the rounds, the item battle and show time on the left; the exit gives the player's own back.
void CStateGameplay::PlaceNotePad() {
    CGameConfig* const config = g_pGameConfig;
    if (config == nullptr) {
        return;
    }
    m_ownPadPos     = config->GetNotePadPos();
    m_notePadPlaced = true;
    if (m_room.bytes.subKind == 4) {
        config->SetNotePadPos(1);
    }
    if (PlayRoundKind(m_sel.gameKind) || m_sel.gameKind == 5 || m_sel.showTime == 1) {
        config->SetNotePadPos(0);
    }
}

void CStateGameplay::RestoreNotePad() {
    if (m_notePadPlaced && g_pGameConfig != nullptr) {
        g_pGameConfig->SetNotePadPos(m_ownPadPos);
    }
    m_notePadPlaced = false;
}

void CStateGameplay::SetCameraCalls(std::function<void(const PlayCameraCalls&)> run) {
    m_session->hooks.loadCameras = std::move(run);
}

uint32_t CStateGameplay::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

// Songs start at a moment on the server's clock; before the wire's first sample it is the local
// clock.
uint32_t CStateGameplay::ServerNow() const {
    if (m_serverNow) {
        return m_serverNow();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNormalTimer() != nullptr
               ? g_pInstanceMgr->GetNormalTimer()->GetTime()
               : Now();
}

void CStateGameplay::Send(const CMsg& msg, int32_t flag) const {
    if (m_send) {
        m_send(msg, flag);
    } else if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void CStateGameplay::Request(int32_t id) {
    if (id < 0) {
        return;
    }
    m_nextState = id;
    m_requested = true;
    if (m_request) {
        m_request(id);
        return;
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestBackground(id);
        IState::States()->RequestState(id);
    }
}

bool CStateGameplay::IsBusy() const {
    return IsLoading() || !m_playLoaderDone.load() ||
           m_session->phase == PLAY_PHASE_LOADING;
}

void CStateGameplay::WaitLoading() {
    DrawLoadingPicture(0, 1, 4);
}

bool PlayPlainRoom(const PlayRoomBytes& b) {
    return b.keyMode == 0 && (b.gameKind == 0 || b.gameKind == 11) && b.showTime == 0 &&
           b.subKind == 0;
}

bool CStateGameplay::PlainRoom() const {
    return PlayPlainRoom(m_room.bytes);
}

// --- the frame -----------------------------------------------------------------------------

// Without the server the song cannot end or be judged: its music and effects stop, and the
// note field, which is drawn over the interface, no longer covers the box that says why.
void CStateGameplay::OnServerLost() {
    m_serverLost = true;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopLoopSE();
        g_pSoundMgr->StopSong();
        g_pSoundMgr->StopSE(1);
    }
}

void CStateGameplay::MainStep() {
    if (m_serverLost) {
        return;
    }
    if (m_monster) {
        m_monster->UpdateEffects();  // its marks grow, hold, hide and follow it
    }
    StepMonsterGauges();
    if (m_reveal && m_reveal->Running()) {
        m_reveal->Step(Now());
    }
    if (g_pChatSysMgr != nullptr) {
        g_pChatSysMgr->Update();
    }
    PlaceNameTags();
    StepReplayView();
    if (const auto ambient = PlayAmbientEffect(m_room.scene, m_session->phase);
        ambient && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayAmbientSE(*ambient);
    }
    switch (PlayRoutineOf(m_sel.gameKind)) {
    case PlayRoutine::Ordinary:
        StepModes();
        StepNormalPlay();
        return;
    case PlayRoutine::Round:
        StepRoundPlay();
        return;
    case PlayRoutine::Lover:
        StepLover();
        return;
    case PlayRoutine::None: break;
    }
    // The room refuses to start the others; should one come anyway, play ends at once instead
    // of loading for ever.
    if (!m_requested) {
        MRV_LOG_WARNING("play cannot run game kind %u; back to the room", unsigned(m_sel.gameKind));
        Request(PLAY_STATE_ROOM);
    }
}

void CStateGameplay::StepMonsterGauges() {
    if (m_room.bytes.subKind != 2 || !m_monster || !m_screen) {
        return;
    }
    // The life messages of the hunt keep the monster's life in the rules.
    m_monster->life    = m_session->rules.monsterLife;
    m_monster->lifeMax = std::max(m_monster->lifeMax, m_session->huntState.lifeMax);
    const bool weak    = PlayMonsterWeak(m_monster->life, m_monster->lifeMax);
    const char* const gauges[2] = {"monster_progress1", "monster_progress2"};
    for (size_t i = 0; i < 2; ++i) {
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(m_screen->Control(gauges[i]));
        if (bar != nullptr) {
            bar->Show(weak == (i == 1));
            bar->SetPos(m_monster->life);
        }
    }
}

void CStateGameplay::PlaceNameTags() {
    if (!m_screen) {
        return;
    }
    const CPlaySession& s = *m_session;
    std::array<std::optional<float>, PLAY_SEATS> depth{};
    for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* dancer = s.slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        // During the replay the tag follows the seat's replay dancer.
        if (s.replayPlaying) {
            const uint8_t seat = s.SeatOfDancer(dancer);
            dancer = seat < PLAY_SEATS && s.replays[seat] ? s.replays[seat].get() : nullptr;
            if (dancer == nullptr) {
                continue;
            }
            if (CAvatarModel* const companion = dancer->GetCompanion()) {
                companion->UpdateAttachments();
            }
        }
        float at[2] = {};
        dancer->GetScreenPos(at);
        depth[slot] = dancer->screenDepth;
        m_screen->PlaceNameTag(slot, at[0], at[1]);
        if (m_reveal && m_reveal->Running()) {
            const uint8_t side = m_reveal->PairSide(slot);
            const float   dx   = side == 1 ? -40.0f : side == 2 ? 40.0f : 0.0f;
            playscreen::Place(m_screen->SeatOverlay(0, slot), at[0] + dx, at[1]);
        }
    }
    // A nearer dancer's tag covers a farther one's.
    PlaySortTagOrder(m_tagOrder, depth);
    if (UI() != nullptr) {
        UI()->SetSubLayerOrder(m_tagOrder.data());
    }
}

void CStateGameplay::OnKey(int32_t lane, bool down, std::optional<uint32_t> stamp) {
    // A round's waiting players watch its chart; their keys judge nothing.
    const bool waiting =
        PlayRoundKind(m_sel.gameKind) && !m_session->rounds.contestant;
    if (!m_board || m_session->rules.spectator || lane < 0 || waiting) {
        return;
    }
    if (down) {
        m_board->OnKeyDown(lane, stamp);
    } else {
        m_board->OnKeyUp(lane, stamp);
    }
}

// --- messages ------------------------------------------------------------------------------

void CStateGameplay::OnMessage(CMsg& msg) {
    // Results before the dialog has built its rows are kept, the latest only, for its first run.
    if (msg.GetID() == MSG_PLAY_RESULTS && !m_resultRan) {
        m_earlyResults = msg;
        m_earlyResults->Clear();
    }
    // Results for an open result screen are the song's own; before it they end the game early.
    if (msg.GetID() == MSG_PLAY_RESULTS && m_result && g_pRoomData != nullptr) {
        g_pRoomData->m_itemUseNotice = 0;
    }
    m_session->OnMessage(msg);
}

void CStateGameplay::HandMessageToResult(CMsg& msg) {
    if (!m_result) {
        return;
    }
    if (msg.GetID() == MSG_PLAY_RESULTS && !m_resultRan) {
        return;  // kept above until the first run
    }
    if (msg.GetID() != MSG_PLAY_RESULTS) {
        m_result->OnMsg(&msg);
        return;
    }
    StatisShape shape;
    shape.gameKind     = m_sel.gameKind;
    shape.roomGameKind = m_room.bytes.gameKind;
    shape.subKind      = m_room.bytes.subKind;
    shape.keyMode      = m_sel.keyMode;
    shape.showTime     = m_sel.showTime;
    shape.partnerGame  = m_room.partnerGame;
    StatisSeats seats;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        seats.players[seat] = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        seats.names[seat]   = m_room.names[seat];
        seats.teams[seat]   = m_room.teams[seat];
        seats.slots[seat]   = m_session->seatSlot[seat];
    }
    seats.ownSeat     = m_room.ownSeat;
    seats.dancerCount = static_cast<int32_t>(m_session->dancerCount);
    // The player's own record, whoever the room holds on the own seat by now.
    seats.local       = LocalPlayerRecord();
    const auto players = static_cast<int32_t>(m_session->rules.playerCount);
    if (m_result->TakeResultMsg(msg, shape, seats, players)) {
        // The recording ends with the results; the replay behind them stops there.
        if (m_recorder) {
            m_recorder->RecordEvent(Now() - m_session->playStart, 255, REPLAY_EVENT_END, 0, 0, 0, 0);
        }
        // Results without a single placed row leave no cup game to play: the result screen
        // asks the continue question itself. A certification's results replay nothing.
        if (StatisVariantOf(shape.gameKind) != STATIS_CERTIFICATION) {
            m_partnerPlayed = m_result->GetAllUnplaced() != 0;
            StartReplayView();
        }
    }
}

// --- the draw hook -------------------------------------------------------------------------

// Leaving without dancers ends the drawing of the ordinary kinds; lover mode and the rounds
// draw on (the rounds' own checks keep their note field off from phase 6).
bool CStateGameplay::DrawsInPhase() const {
    const uint8_t phase  = m_session->phase;
    const bool    drawOn = m_sel.gameKind == 2 || PlayRoundKind(m_sel.gameKind);
    return phase != PLAY_PHASE_LOADING && (phase != PLAY_PHASE_LEAVING || drawOn);
}

void CStateGameplay::Render3D() {
    if (m_stage) {
        m_stage->Render();
    }
    if (!DrawsInPhase()) {
        return;
    }
    // The note field is drawn over the UI.
    DrawOverStage();
}

void CStateGameplay::RenderOverUI() {
    if (!m_board || !DrawsInPhase() || m_serverLost) {
        return;
    }
    if (PlayRoundKind(m_sel.gameKind)) {
        RenderRoundBoard();
    } else {
        m_board->Render(1);
    }
    RenderGameOver();
    RestoreSpriteRenderState();
}
