// The match's setup, once the server has started it: the hand trails' and GAME OVER pictures,
// the stage of the room's scene, a dressed dancer (and its replay twin) for every seated player
// in the match's formation, their show dances, and the recorder with the match's game info.
// It runs once a match; the stage match's later stages start on the same stage and dancers.

#include <algorithm>
#include <cstring>

#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "avatar/WingFlyEffect.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

using namespace gameplaymatch;

namespace {

constexpr const char* kMatchGameOverList = "GAMEOVERMATCH\\gameover.an";
constexpr const char* kMatchArrowAnim    = "Arrow\\arrow.an";
constexpr int32_t     kMatchIdleMotion   = 21;
constexpr int32_t     kMatchFlyingIdleMotion = 45;

}  // namespace

void CStateGameplayMatch::SetupMatch() {
    if (m_setupDone) {
        return;
    }
    m_setupDone      = true;
    const bool tuned = m_room.teamMode <= 2 || (!m_stage && m_room.teamMode == ITEM_BATTLE);
    if (tuned) {
        SetLifeTuning(m_room.difficulty);
    }
    LoadSetupPictures();
    m_stageScene = std::make_unique<CStageScene>(int32_t(m_room.scene));
    m_dancerOrder.clear();
    for (int32_t place = int32_t(m_room.playerCount) - 2; place >= 0; --place) {
        m_dancerOrder.push_back(place);
    }
    BuildDancers();
    // The stage's opponent sits in seat 0; a known one shows its own portrait.
    if (const CDancer* const opponent = m_session->DancerAtSeat(0);
        m_stage && opponent != nullptr) {
        const uint32_t portrait = MatchOpponentPortrait(opponent->playerName);
        if (portrait != 0 && m_svc.opponentPortrait) {
            m_svc.opponentPortrait(portrait);
        }
    }
    if (!m_stage) {
        LoadShowSequences();
        m_showThresholds = MATCH_SHOW_THRESHOLDS;
    }
    // The beat of the first round is known before it starts: the game info carries it.
    BeginGroups(m_rounds[m_curRound]);
    SetupRecorder();
    LinkStage();
    CPlayRules& rules = m_session->rules;
    m_spectator       = m_room.ownSeat >= PLAY_SEATS ? 1 : 0;
    rules.spectator   = m_spectator != 0;
    if (m_spectator != 0 && m_screen) {
        playscreen::Show(m_screen->LookUp("normalgame"), false);
        playscreen::Show(m_screen->LookUp("PKgame"), false);
    }
    if (CDancer* const own = rules.dancer; own != nullptr && !m_stage) {
        const std::array<int32_t, 3>& levels = m_rounds[m_curRound].energy;
        std::copy(levels.begin(), levels.end(), own->gaugeThreshold);
    }
    // The stage match says it is ready once more, now that its stage stands.
    if (m_stage) {
        SendEmpty(MSG_PLAY_READY, 0);
    }
}

void CStateGameplayMatch::LoadSetupPictures() {
    if (g_pTextureMgr != nullptr) {
        SetCurrentPack("Datas\\3DEft.bin");
        for (const char* const picture : PLAY_TRAIL_PICTURES) {
            m_trailTextures.push_back(g_pTextureMgr->Load(picture));
        }
        SetCurrentPack("Datas\\effect.bin");
        g_pTextureMgr->LoadList(kMatchGameOverList, &m_gameOverAnim);
        ResetCurrentPack();
    }
    // A missing list leaves GAME OVER without frames: the rules then skip its animation.
    m_session->rules.overPictures = uint32_t(m_gameOverAnim.size());
    if (g_pUIPicMgr != nullptr) {
        SetCurrentPack("Datas\\UI.bin");
        g_pUIPicMgr->GetAnim(kMatchArrowAnim, &m_arrowFrames);
        ResetCurrentPack();
    }
}

void CStateGameplayMatch::BuildDancers() {
    std::array<CPlayerInfo*, PLAY_SEATS> players{};
    MatchDancerPlanInput                 in;
    in.masterSeat = m_room.masterSeat;
    in.teamKind   = m_room.teamKind;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        players[seat]   = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        in.seated[seat] = players[seat] != nullptr;
        in.teams[seat]  = players[seat] != nullptr ? players[seat]->teamByte : 0;
    }
    const MatchDancerPlan plan = PlanMatchDancers(in);
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (players[seat] != nullptr && plan.seats[seat].slot != PLAY_NO_SLOT) {
            BuildSeatDancer(seat, *players[seat], plan.seats[seat]);
        }
    }
    for (size_t team = 0; team < PLAY_TEAMS; ++team) {
        m_session->leaders.seats[team] = plan.leaderSeats[team];
    }
    m_session->rules.spectator = m_room.ownSeat >= PLAY_SEATS;
}

// One seated player: the worn items the match does not show put back to the record's own, a
// figure for the live dancer and one for the replay, both dancers dressed alike and placed.
void CStateGameplayMatch::BuildSeatDancer(uint8_t seat, CPlayerInfo& player,
                                          const MatchDancerPlace& place) {
    // The record keeps the rewrite: the result screen shows what was danced.
    PlayRewriteWorn(player, true);
    SetCurrentPack("Datas\\Avatar.bin");
    CAvatarModel* const model       = CreatePlayerAvatar(player, true, true, false);
    CAvatarModel* const replayModel = CreatePlayerAvatar(player, true, true, false);
    ResetCurrentPack();
    const bool male     = player.gender != 0;
    const bool flying   = player.specialFlags[PLAYER_FLAG_FLYING] != 0;
    const bool carrier  = player.specialFlags[PLAYER_FLAG_CARRIER] != 0;
    const bool handProp = player.specialFlags[PLAYER_FLAG_HAND_PROP] != 0;
    // A flying figure waits afloat.
    const int32_t idleCategory = flying ? kMatchFlyingIdleMotion : kMatchIdleMotion;
    if (model != nullptr && g_pMotionLib != nullptr) {
        if (CMotionResource* const idle = g_pMotionLib->GetRandomMotion(idleCategory, male)) {
            model->PlayMotion(idle, 1, 1, 0, 0, -1, -1);
        }
    }
    auto                   dancer = std::make_unique<CDancer>(male ? 1 : 0, model);
    auto                   replay = std::make_unique<CDancer>(male ? 1 : 0, replayModel);
    const std::string_view name   = TextOf(player.nickname);
    for (CDancer* const d : {dancer.get(), replay.get()}) {
        const size_t length = std::min(name.size(), sizeof d->playerName - 1);
        std::memcpy(d->playerName, name.data(), length);
        d->playerName[length] = '\0';
        d->life               = int32_t(PLAY_LIFE_MAX);
        d->lifeMax            = int32_t(PLAY_LIFE_MAX);
        d->meterMax           = int32_t(PLAY_METER_MAX);
        d->team               = player.teamByte;
        d->raisedFlag         = flying ? 1 : 0;
        d->flagB              = !flying && carrier ? 1 : 0;
        d->flagE              = handProp ? 1 : 0;
        d->teamIndex          = place.side != MATCH_NO_SIDE ? place.side : 0;
        PlaySetHandTrail(*d, player.trailItemCode);
        d->FindBodyBones();
        d->ClearHandTrails();  // the trails show from the dance on
        d->basePosition = place.position;
    }
    const uint8_t slot = place.slot;
    if (slot < PLAY_SEATS) {
        // Dance mats rank ahead of keyboards.
        m_rankGroups[slot]   = player.inputDevice == 0 ? 0 : 1;
        const TexFrame blank = PlayAddHeadBillboard(*dancer, m_seatHeadAnims[slot], 0.0f);
        if (dancer->headBillboard != nullptr) {
            m_emptyFrame = blank;
        }
        m_seatHeadAnims[slot].clear();  // blank until a milestone fills it
    }
    m_session->Seat(seat, std::move(dancer));
    m_session->replays[seat] = std::move(replay);
    if (!m_stage && m_room.teamMode == ITEM_BATTLE) {
        DressTargetView(seat, player);
    }
}

void CStateGameplayMatch::LoadShowSequences() {
    for (uint32_t slot = 0; slot < m_session->dancerCount; ++slot) {
        CDancer* const dancer = m_session->slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        // A dancer without its show dances dances its groups without them.
        try {
            dancer->LoadSequencesRandom();
        } catch (const CMrvException& e) {
            ResetCurrentPack();
            MRV_LOG_WARNING("slot %u's show dances are missing: %s", unsigned(slot), e.what());
        }
    }
}

void CStateGameplayMatch::SetupRecorder() {
    MatchGameInfo info;
    info.random           = GetMtRandom().Next();
    info.scene            = m_room.scene;
    info.players          = m_room.playerCount;
    info.song             = m_room.songId;
    info.ownSeat          = m_room.ownSeat;
    const Round& round    = m_rounds[m_curRound];
    info.songSeconds      = uint32_t(std::max(round.song.chartSeconds, 0));
    info.measures         = round.song.measures;
    info.difficulty       = m_room.difficulty;
    info.inputDevice      = m_room.inputDevice;
    info.teamKind         = m_room.teamKind;
    info.roomName         = m_room.roomName;
    info.speedIndex       = m_room.speedIndex;
    info.date             = PlayGameDateNow();
    info.msPerBeat        = m_msPerBeat;
    m_gameInfo     = BuildMatchGameInfo(info);

    m_replay = std::make_unique<CReplayRecorder>();
    m_replay->Reset();
    m_replay->StartRecording();
    m_replay->SetGameInfo(m_gameInfo.data(), m_gameInfo.size());
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        if (player == nullptr) {
            continue;
        }
        m_replay->AddPlayer(*player, seat, nullptr);
        if (const CDancer* const replay = m_session->replays[seat].get()) {
            const Vec3& at = replay->basePosition;
            m_replay->SetSeatPosition(seat, at.x, at.y, at.z);
        }
    }
    m_session->recorder = m_replay.get();
}

void CStateGameplayMatch::LinkStage() {
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    if (root != nullptr && m_stageScene && m_stageScene->GetSceneModel() != nullptr) {
        root->AddChild(m_stageScene->GetSceneModel());
    }
    for (uint32_t slot = 0; slot < m_session->dancerCount; ++slot) {
        CDancer* const dancer = m_session->slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        if (root != nullptr && dancer->GetModel() != nullptr) {
            root->AddChild(dancer->GetModel());
        }
        dancer->ShowHitEffect();
    }
    RebuildShownLeaders();
}

// Everything the setup made, dancers before the dances their groups point into, the stage's
// figure out of the scene before the stage goes.
void CStateGameplayMatch::ReleaseSetup() {
    m_wingFly.reset();
    m_session->recorder = nullptr;
    m_replay.reset();
    for (auto& dancer : m_session->slots) {
        dancer.reset();
    }
    for (auto& dancer : m_session->replays) {
        dancer.reset();
    }
    m_session->dancerCount = 0;
    m_session->seatSlot.fill(PLAY_NO_SLOT);
    m_session->rules.dancer = nullptr;
    m_session->rules.dancers.clear();
    if (g_pTextureMgr != nullptr) {
        for (const uint32_t picture : m_trailTextures) {
            if (picture != 0) {
                g_pTextureMgr->Release(picture);
            }
        }
        for (const uint32_t picture : m_gameOverAnim) {
            if (picture != 0) {
                g_pTextureMgr->Release(picture);
            }
        }
    }
    m_trailTextures.clear();
    m_gameOverAnim.clear();
    if (m_stageScene) {
        if (CSceneNode* const model = m_stageScene->GetSceneModel();
            model != nullptr && model->GetParent() != nullptr) {
            model->GetParent()->RemoveChild(model);
        }
        m_stageScene.reset();
    }
}
