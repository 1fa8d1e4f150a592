// The replay's scene from the sample packs: the recorded stage, the dressed dancers at their
// recorded places, the song's dance, the cameras, the song and, in a couples' game, each
// couple's heart display with its winks. Everything goes with the scene.

#include "state/replay/StateReplay_local.h"

#include <algorithm>

#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "note/NoteBoard.h"
#include "note/NoteSoundOutput.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "script/JudgeScript.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/HeartDisplay.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Lover.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/UIPicMgr.h"
#include "world/EffectEmitter.h"
#include "world/StageScene.h"

namespace {

// The stage seen from the front, and the six cameras of the camera key (eye, then target).
constexpr float REPLAY_FIXED_CAMERA[6]                            = {-2, 67, -161, -2, 38, 21};
// UsePresetCamera takes its index straight into this table's cameras, so the order of the rows is
// the order in which the indices select them.
constexpr float REPLAY_PRESET_CAMERA_AT[REPLAY_PRESET_CAMERAS][6] = {
    {-3, 46, -181, -2, 38, 21},  {-96, 85, -126, -11, 38, 66}, {147, 97, -85, -29, 38, 110},
    {-3, 163, -154, -2, 38, 21}, {-1, 476, -60, -2, 38, 21},   {-4, 38, -346, -2, 38, 21},
};
constexpr int32_t REPLAY_BURST_EFFECT = 19;
// A pet show's stage: the owners by seat, facing their pets, and the recorded pet before them.
constexpr Vec3 REPLAY_PET_SHOW_PLACES[REPLAY_SEATS] = {
    {-45, 0, 165}, {45, 0, 165}, {-75, 0, 115}, {75, 0, 115}, {-100, 0, 65}, {100, 0, 65},
};
constexpr Vec3     REPLAY_SHOW_PET_AT{30.0f, 0.0f, 100.0f};
constexpr uint32_t REPLAY_PET_RED = 0xffff0000u;
constexpr Vec3    REPLAY_BURST_AT{0.0f, 45.0f, 10.0f};
constexpr float   REPLAY_BURST_SCALE = 30.0f;

// The parameter is a reference to an array of exactly six floats, so a table row of another length
// does not compile.
std::unique_ptr<CCamera> LookingCamera(const float (&at)[6]) {
    auto camera = std::make_unique<CCamera>();
    camera->InitLookAt({at[0], at[1], at[2]}, {at[3], at[4], at[5]});
    return camera;
}

// A companion's sequence: the named dance bound to the pet's or the baby's dance motions;
// none (logged) when it cannot be read.
std::unique_ptr<CDanceSequence> LoadCompanionSequence(const char* pack, const std::string& name,
                                                      bool baby) {
    // A null result covers both a load that returns false and one that throws. The callers store
    // it as it is, and the group methods treat a null sequence as a pet without a dance.
    auto sequence = std::make_unique<CDanceSequence>();
    try {
        SetCurrentPack(pack);
        const bool loaded = sequence->Load(name.c_str());
        // The reset comes before the test of the result, so the early return does not leave the
        // dance pack current for the next reader.
        ResetCurrentPack();
        if (!loaded) {
            return nullptr;
        }
        if (baby) {
            sequence->BindBabyMotions();
        } else {
            sequence->BindPetMotions();
        }
        ResetCurrentPack();
    } catch (const CMrvException& e) {
        // An exception jumps over the resets above, so the pack has to be put back here as well.
        ResetCurrentPack();
        MRV_LOG_WARNING("the replay's companion dance %s cannot be read: %s", name.c_str(),
                        e.what());
        return nullptr;
    }
    return sequence;
}

// Takes a null node and a node without a parent, so callers can pass a missing companion, or a
// model that SeatLeft has already taken out of the scene.
void UnlinkNode(CSceneNode* node) {
    if (node != nullptr && node->GetParent() != nullptr) {
        node->GetParent()->RemoveChild(node);
    }
}

// Build loads the stage, the song's dance and the dancers and links their nodes to the scene root;
// after that Update runs once a frame and the other calls act on what Build left. Seat calls
// mostly go through ReplayDancer, which gives null for an empty or departed seat, so a late event
// for such a seat does nothing. The current pack is shared state: code that selects one resets it
// before going on. Times are taken from m_now, which Update sets.
class CReplaySceneSample final : public IReplayScene {
public:
    explicit CReplaySceneSample(CStateReplay& state) : m_state(state) {
        m_fixedCamera = LookingCamera(REPLAY_FIXED_CAMERA);
        for (int32_t i = 0; i < REPLAY_PRESET_CAMERAS; ++i) {
            m_presetCameras[size_t(i)] = LookingCamera(REPLAY_PRESET_CAMERA_AT[i]);
        }
        SetCurrentPack("Datas\\Camera.bin");
        m_photoCamera     = CCamera::FromTrackFile("Couple\\TakePhoto.cv");
        m_loverTestCamera = CCamera::FromTrackFile("Couple\\lovertest.cv");
        ResetCurrentPack();
    }

    // The body runs before the members are destroyed. The camera manager and the scene graph
    // therefore let go of the cameras and nodes while these still exist; left to the member
    // destructors, both could keep pointers to freed objects.
    ~CReplaySceneSample() override {
        if (m_board) {
            m_board->Unload();
        }
        // The camera manager must not keep one of ours.
        if (g_pCameraMgr != nullptr && OwnsCamera(g_pCameraMgr->GetCurrentCamera())) {
            g_pCameraMgr->UseDefaultCamera();
        }
        for (CHeartDisplay& display : m_hearts) {
            display.Destroy();
        }
        for (auto& dancer : m_dancers) {
            if (dancer) {
                UnlinkNode(dancer->GetModel());
                UnlinkNode(dancer->GetCompanion());
            }
        }
        if (m_showPet) {
            UnlinkNode(m_showPet->GetCompanion());
        }
        if (m_stage && m_stage->GetSceneModel() != nullptr) {
            UnlinkNode(m_stage->GetSceneModel());
        }
    }

    // The order matters: the stage and the song's dance come first, since their failure ends the
    // build with false, then the dancers, then the hearts and the show pet. A null song is no
    // failure: the dance stays empty, GroupCount gives 0 and the dancers stand idle.
    bool Build(const ReplayContents& file, const SongRecord* song) override {
        const uint8_t* info     = file.header.data();
        const uint8_t  teamMode = ReplayTeamMode(file.header);
        const bool     keyMusic = ReplayPlayKind(file.header) == REPLAY_KEY_MUSIC_KIND;
        const bool     petShow  = info[REPLAY_INFO_ROOM_MODE] == REPLAY_ROOM_PET_SHOW;
        m_teamMode              = teamMode;
        m_petShow               = petShow;
        try {
            m_stage = std::make_unique<CStageScene>(int32_t(ReplayGetU32(info, REPLAY_INFO_SCENE)));
            if (song != nullptr) {
                // The steps and the motions they name lie in different packs, so the pack changes
                // between Load and BindMotions. Key-music songs have their steps in a pack of
                // their own.
                SetCurrentPack(keyMusic ? "Datas\\Dance\\nuvodance.bin" : "Datas\\Dance.bin");
                m_sequence.Load(song->GetDanceName().c_str());
                ResetCurrentPack();
                SetCurrentPack("Datas\\Motion.bin");
                m_sequence.BindMotions();
                ResetCurrentPack();
            }
        } catch (const CMrvException& e) {
            // Whichever of the calls above threw, its pack may still be current, so it is reset
            // before the build gives up.
            ResetCurrentPack();
            MRV_LOG_ERROR("the replay's stage or dance cannot be loaded: %s", e.what());
            return false;
        }
        m_beatLength           = ReplayGetU32(info, REPLAY_INFO_BEAT_LENGTH);
        // Without a scene manager the root is null; the objects are still built, but nothing is
        // linked for drawing.
        CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
        if (root != nullptr && m_stage->GetSceneModel() != nullptr) {
            root->AddChild(m_stage->GetSceneModel());
        }
        // The players are counted before the seat loop because ReplayPairRotation needs the total
        // for the first seat already. The couples' hearts use the same total.
        uint32_t players = 0;
        for (const auto& player : file.players) {
            players += player ? 1 : 0;
        }
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            const CPlayerInfo* const player = file.players[seat].get();
            if (player == nullptr) {
                continue;
            }
            SetCurrentPack("Datas\\Avatar.bin");
            CAvatarModel* const model = CreatePlayerAvatar(*player, true, false, false);
            ResetCurrentPack();
            CAvatarModel* companion = nullptr;
            if (teamMode == REPLAY_TEAM_MODE_PETS) {
                companion = BuildCompanion(*file.players[seat], seat, song);
            }
            auto dancer = std::make_unique<CDancer>(player->gender, model, companion);
            // The pet is asked for before the baby, in the same order as in BuildCompanion, so the
            // recorded kind belongs to the figure that was built.
            if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
                dancer->companionKind  = pet->kind;
                dancer->companionLevel = pet->stage;
            } else if (const CAvatarLook* const baby = player->GetBaby()) {
                dancer->babyKind = baby->kind;
            }
            if (const auto trail = PlayTrailOf(player->trailItemCode)) {
                SetCurrentPack("Datas\\3DEft.bin");
                dancer->SetHandTrail(trail->picture, trail->kind);
                ResetCurrentPack();
            }
            dancer->FindBodyBones();
            // Three floats of 4 bytes make 12 bytes a seat: seat 2 starts 24 bytes after
            // REPLAY_AT_POSITIONS, with x at 24, y at 28 and z at 32.
            const size_t at      = REPLAY_AT_POSITIONS + size_t(seat) * 12;
            dancer->basePosition = {ReplayGetFloat(info, at), ReplayGetFloat(info, at + 4),
                                    ReplayGetFloat(info, at + 8)};
            // In these two modes the turn depends on the number of players and the seat. When
            // ReplayPairRotation gives no value, the dancer keeps the yaw it was built with.
            if (teamMode == 1 || teamMode == 7) {
                if (const auto yaw = ReplayPairRotation(players, seat))
                    dancer->yaw = *yaw;
            }
            // This overrides the recorded place, so it has to follow the reading of basePosition.
            // Even seats stand at negative x and face 3, odd seats at positive x and face 1.
            if (petShow) {
                dancer->basePosition = REPLAY_PET_SHOW_PLACES[seat];
                dancer->SetFacing(seat % 2 == 0 ? 3 : 1);
            }
            if (root != nullptr && model != nullptr) {
                root->AddChild(model);
            }
            if (root != nullptr && companion != nullptr) {
                root->AddChild(companion);
            }
            dancer->PlayIdle();
            // From here on ReplayDancer finds the seat. A seat without a player keeps a null
            // entry, which the rest of the scene treats as nobody there.
            m_dancers[seat] = std::move(dancer);
        }
        // Runs after the loop because BuildHearts turns dancers that must already be in m_dancers.
        // The division drops an odd player: 5 players give 2 couples.
        if (teamMode == 2) {
            BuildHearts(file, players / 2);
        }
        if (petShow && file.petKind != 0) {
            BuildShowPet(file, song);
        }
        return true;
    }

    // A seat's pet or, without one, its baby, with the dance it steps to. The installation has
    // no dances of their own: they dance the song's dance with their own motions.
    CAvatarModel* BuildCompanion(CPlayerInfo& player, uint8_t seat, const SongRecord* song) {
        CAvatarModel* model = nullptr;
        bool          baby  = false;
        // The pet is reached through a pointer, so the level filled in below is written to the
        // object GetCarriedPet returned and not to a local copy.
        if (CAvatarInfo* const pet = player.GetCarriedPet()) {
            // The file keeps a pet's growth as its pet byte only.
            if (pet->level == 0) {
                pet->level = pet->stage;
            }
            model = PlayBuildPet(*pet, true, 0);
        } else if (CAvatarLook* const look = player.GetBaby()) {
            model = PlayBuildBaby(*look, 1);
            baby  = true;
        }
        // Without a model or a song the seat's sequence stays null; PetGroupCount then gives 0 and
        // StartPetGroup refuses every group.
        if (model != nullptr && song != nullptr) {
            m_petSequences[seat] =
                LoadCompanionSequence("Datas\\Dance.bin", song->GetDanceName(), baby);
        }
        return model;
    }

    // The recorded pet of a pet show, before the owners, with its own dance.
    void BuildShowPet(const ReplayContents& file, const SongRecord* song) {
        CAvatarInfo pet;
        pet.kind                  = int32_t(file.petKind);
        pet.stage                 = file.petByte;
        pet.level                 = file.petByte;
        CAvatarModel* const model = PlayBuildPet(pet, true, 0);
        // On this return m_showPet stays null, so ShowPetStands is false and PetShowGame with it.
        // The replay then starts without waiting for the pet's dance.
        if (model == nullptr) {
            MRV_LOG_WARNING("the replay's pet of kind %u cannot be built", file.petKind);
            return;
        }
        // The pet is the companion of a dancer that has no model, so the companion calls of
        // CDancer can drive it. It is not in m_dancers: ReplayDancer never returns it, and Update
        // and the destructor handle it separately.
        m_showPet                 = std::make_unique<CDancer>(0, nullptr, model);
        m_showPet->companionKind  = pet.kind;
        m_showPet->companionLevel = pet.stage;
        model->SetPosition(REPLAY_SHOW_PET_AT);
        if (CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr) {
            root->AddChild(model);
        }
        // The installation has no pets' dances ("Datas\\PetDance.bin"): the song's, with the
        // pet's motions.
        if (song != nullptr) {
            m_showPetSequence =
                LoadCompanionSequence("Datas\\Dance.bin", song->GetDanceName(), false);
        }
        // Read here, with the stage: ready before the first frame, with or without a dance
        // (a pet without one only plays its motions).
        m_showPetDanceReady = true;
    }

    // --- the pets -----------------------------------------------------------------------------
    uint32_t PetGroupCount(uint8_t seat) const override {
        // The count is 0 for a seat out of range or without a sequence. StartPetGroup relies on
        // this: its bound check also keeps it from reaching through a null sequence.
        return seat < REPLAY_SEATS && m_petSequences[seat] ? m_petSequences[seat]->GetGroupCount()
                                                           : 0;
    }
    void StartPetGroup(uint8_t seat, uint32_t group, float duration) override {
        CDancer* const d = ReplayDancer(seat);
        if (d == nullptr || group >= PetGroupCount(seat)) {
            return;
        }
        d->SetCompanionDanceGroup(m_petSequences[seat]->GetGroup(group), duration);
        // The group is stepped at once, so its first step begins now and does not wait for a later
        // update.
        d->StepCompanionDance();
    }
    void PetAction(uint8_t seat, int32_t category, int32_t petKind, uint8_t petLevel) override {
        if (CDancer* const d = ReplayDancer(seat))
            d->PlayAction(uint8_t(category), 255, petKind, petLevel);
    }
    bool ShowPetStands() const override { return m_showPet != nullptr; }
    bool ShowPetDanceReady() const override { return m_showPetDanceReady; }
    // Busy means that steps are left in the group or that the last motion still runs. With 4 steps
    // and the index at 4 the pet is busy until that motion stops. After ShowPetMotion there is no
    // group, so the motion alone decides. StepPetShow starts the next group when this turns false.
    bool ShowPetBusy() const override {
        if (!m_showPet) {
            return false;
        }
        const CDanceGroup* const group = m_showPet->companionGroup;
        return (group != nullptr && m_showPet->companionStepIndex < group->steps.size()) ||
               !PlayMotionStopped(m_showPet->GetCompanion());
    }
    // A group past the end is skipped without a word, and the pet stays free, so StepPetShow tries
    // the next number in the following frame. With 8 groups, 0 to 7 are danced, 8 to 50 pass by
    // one a frame, and the count goes on at 5.
    void ShowPetGroup(uint32_t group) override {
        if (!m_showPet || !m_showPetSequence || group >= m_showPetSequence->GetGroupCount()) {
            return;
        }
        m_showPet->SetCompanionDanceGroup(m_showPetSequence->GetGroup(group),
                                          m_showPetSequence->GetGroupDuration(group));
        m_showPet->StepCompanionDance();
    }
    void ShowPetMotion(int32_t motion) override {
        if (!m_showPet) {
            return;
        }
        m_showPet->SetCompanionDanceGroup(nullptr, 0.0f);  // the motion ends its dance group
        SetCurrentPack("Datas\\petmotion.bin");
        m_showPet->GetCompanion()->PlayPetMotion(uint8_t(motion),
                                                 uint32_t(m_showPet->companionKind),
                                                 m_showPet->companionLevel, 0, 1, false);
        ResetCurrentPack();
    }
    void ShowPetTint(bool red) override {
        if (!m_showPet) {
            return;
        }
        if (red)
            m_showPet->GetCompanion()->SetTint(REPLAY_PET_RED);
        else
            m_showPet->GetCompanion()->ClearTint();
    }

    // The header lists the couples' seats in pairs, and the place in that list, not the seat
    // number, decides the turn: entries 2 and 3 are couple 1, the first turned to -90 and the
    // second to 90. An entry that is no seat, or an empty one, is passed over.
    void BuildHearts(const ReplayContents& file, uint32_t couples) {
        const uint8_t* info = file.header.data();
        for (size_t i = 0; i < REPLAY_SEATS; ++i) {
            const uint8_t seat = info[REPLAY_AT_COUPLES + i];
            if (seat < REPLAY_SEATS && m_dancers[seat]) {
                m_dancers[seat]->yaw = i % 2 == 0 ? -90.0f : 90.0f;
            }
        }
        // Frame 0 is the heart at rest and frame 1 the wink. StepHearts checks the size before
        // using either, so a picture that is missing costs the wink and nothing else.
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->GetAnim("Hearts\\small_heart_wink.an", &m_winkFrames);
        }
        const uint32_t now = m_now;
        for (uint32_t c = 0; c < couples && c < REPLAY_VIEW_COUPLES; ++c) {
            m_hearts[c].Build(*PlayLoverBigHeart(c));
            // The shift leaves the upper 15 bits of the 32-bit random number, 0 to 32767, for
            // ReplayWinkPattern to use along with the couple's header byte.
            const uint8_t pattern =
                ReplayWinkPattern(info[REPLAY_AT_HEARTS + c], GetMtRandom().Next() >> 17);
            // Patterns 0 and 1 get a wink; with a higher value the entry stays null and the
            // couple's hearts are shown without one.
            if (pattern <= 1) {
                m_winks[c] = std::make_unique<CHeartWink>(now, pattern);
            }
        }
    }

    // --- the replay's stage -----------------------------------------------------------------
    CDancer* ReplayDancer(uint8_t seat) override {
        // Null stands for a seat out of range, a seat nobody took and a dancer who left. The range
        // is tested before m_left is indexed.
        return seat < REPLAY_SEATS && !m_left[seat] ? m_dancers[seat].get() : nullptr;
    }
    uint32_t GroupCount() const override { return m_sequence.GetGroupCount(); }
    // Returns the group's length as beats times the recorded beat length: 8 beats of 500 give
    // 4000. The given duration goes to the dancer and has no part in the result. A missing dancer
    // or a group past the end gives 0.
    float    StartGroup(uint8_t seat, uint32_t group, float duration) override {
        CDancer* const d = ReplayDancer(seat);
        if (d == nullptr || group >= m_sequence.GetGroupCount()) {
               return 0.0f;
        }
        d->SetDanceGroup(m_sequence.GetGroup(group), duration);
        d->StepDance();
        return float(m_sequence.GetGroupBeatCount(group)) * float(m_beatLength);
    }
    // The nodes leave the scene but the dancer stays in m_dancers until the scene goes. Setting
    // the mark makes ReplayDancer return null, so a second call for the seat has no effect.
    void SeatLeft(uint8_t seat) override {
        if (CDancer* const d = ReplayDancer(seat)) {
            UnlinkNode(d->GetModel());
            UnlinkNode(d->GetCompanion());
            d->HideHitEffect();
            m_left[seat] = true;
        }
    }
    void Pose(uint8_t seat, uint8_t pose) override {
        if (CDancer* const d = ReplayDancer(seat))
            d->PlayPose(pose);
    }
    void Rank(uint8_t seat, int32_t rank) override {
        if (CDancer* const d = ReplayDancer(seat))
            d->ShowRankEffect(rank);
    }
    void Motion(uint8_t seat, int32_t category, int32_t index) override {
        if (CDancer* const d = ReplayDancer(seat))
            d->PlayAction(uint8_t(category), uint8_t(index), 0, 0);
    }
    void Walk(uint8_t seat, uint8_t direction, const Vec3& target) override {
        if (CDancer* const d = ReplayDancer(seat)) {
            d->StartWalk(direction);
            const float to[3] = {target.x, target.y, target.z};
            d->UpdateWalk(to);
        }
    }
    // Differs from Walk in calling SetFacing where Walk calls StartWalk; the target is handed to
    // UpdateWalk in both.
    void Face(uint8_t seat, uint8_t direction, const Vec3& target) override {
        if (CDancer* const d = ReplayDancer(seat)) {
            d->SetFacing(direction);
            const float to[3] = {target.x, target.y, target.z};
            d->UpdateWalk(to);
        }
    }
    void Solo(uint8_t seat, uint8_t level, uint8_t number, int32_t ms) override {
        if (CDancer* const d = ReplayDancer(seat))
            ReplaySoloDance(*d, level, number, ms);
    }
    // The dancer is rebuilt on the preset's skeleton in the preset's outfit, as the round game
    // showed it; a preset without a skeleton of its own dresses the dancer's own figure.
    void Preset(uint8_t seat, int32_t preset) override {
        // These tests come before the pack is selected, so the early return leaves the current
        // pack alone. Both branches below then read from the avatar pack, which is reset once
        // after them.
        CDancer* const d = ReplayDancer(seat);
        if (d == nullptr || d->GetModel() == nullptr || preset < 0 || preset >= REPLAY_PRESETS)
            return;
        SetCurrentPack("Datas\\Avatar.bin");
        if (CAvatarModel* const model = CreatePresetAvatar(uint8_t(preset), d->gender)) {
            d->ReplaceModel(model);
        } else {
            d->GetModel()->WearPresetOutfit(uint8_t(preset), d->gender);
            d->GetModel()->SetBodyShape(1.0f, 1.0f);
        }
        ResetCurrentPack();
    }
    void SoloEnd(uint8_t seat) override {
        if (CDancer* const d = ReplayDancer(seat))
            d->HideEffect44();
    }
    void SeekGroup(uint8_t seat, int32_t group, int32_t duration, int32_t at) override {
        if (CDancer* const d = ReplayDancer(seat))
            ReplaySeekGroup(*d, m_sequence, group, duration, at);
    }
    void DefaultCamera() override {
        if (g_pCameraMgr != nullptr)
            g_pCameraMgr->UseDefaultCamera();
    }
    void MoveHeart(uint8_t couple, const Vec3& target) override {
        if (couple < REPLAY_VIEW_COUPLES && m_hearts[couple].Built())
            m_hearts[couple].big->SetPosition(target);
    }
    // The wink goes along with the display because it marks hearts of that display by index.
    void DropHearts(uint8_t couple) override {
        if (couple < REPLAY_VIEW_COUPLES) {
            m_hearts[couple].Destroy();
            m_winks[couple].reset();
        }
    }
    // Shows the hearts from the counts and flags the state holds at this moment, so an event only
    // has to change those. A couple whose display was dropped or never built is passed over.
    void StepHearts(uint32_t now) override {
        const CReplayHearts& lit = m_state.GetHearts();
        for (uint32_t c = 0; c < REPLAY_VIEW_COUPLES; ++c) {
            CHeartDisplay& display = m_hearts[c];
            if (!display.Built())
                continue;
            auto& hearts = display.hearts;
            for (uint32_t j = 0; j < HEART_DISPLAY_MIDDLE; ++j) {
                // Index 0 is the couple's first flag, 1 to HEART_DISPLAY_SIDE the first partner's
                // hearts, and the rest up to the middle the second partner's. With counts 2 and 1,
                // indices 1 and 2 are shown, and on the other side HEART_DISPLAY_SIDE + 1.
                const bool shown = j == 0 ? lit.Flag(c, true)
                                   : j <= HEART_DISPLAY_SIDE
                                       ? j <= lit.Count(2 * c)
                                       : j - HEART_DISPLAY_SIDE <= lit.Count(2 * c + 1);
                hearts[j]->SetVisible(shown);
                // The hearts go back to the resting frame before Highlight marks the winking ones,
                // so a heart the wink has moved on from does not keep the wink picture.
                if (!m_winkFrames.empty())
                    hearts[j]->SetFrame(m_winkFrames[0]);
            }
            // The middle heart, once lit, stays.
            if (lit.Flag(c, false))
                hearts[HEART_DISPLAY_MIDDLE]->SetVisible(true);
            display.AnimateFrame();
            if (m_winks[c]) {
                // The limits are set before Highlight and Advance, so the wink works with the
                // hearts lit in this frame, not in the one before.
                m_winks[c]->SetLimits(lit.Count(2 * c), lit.Count(2 * c + 1));
                if (m_winkFrames.size() > 1) {
                    m_winks[c]->Highlight([&](uint32_t j) {
                        // Highlight hands over bare indices, so the index is tested here before it
                        // reaches the display's array.
                        if (j < HEART_DISPLAY_HEARTS && hearts[j])
                            hearts[j]->SetFrame(m_winkFrames[1]);
                    });
                }
                m_winks[c]->Advance(now);
            }
            display.AnimateHearts();
        }
    }

    // --- the scene ----------------------------------------------------------------------------
    uint32_t FirstGroupBeats() const override {
        // Without a dance there is no group 0 to ask, so the answer is 0 beats.
        return m_sequence.GetGroupCount() > 0 ? m_sequence.GetGroupBeatCount(0) : 0;
    }
    void LoadCameraSet(int32_t set) override {
        if (g_pCameraMgr != nullptr)
            g_pCameraMgr->LoadCameraSet(set);
    }
    void StartMainCameras() override {
        if (g_pCameraMgr != nullptr)
            g_pCameraMgr->StartMainList();
    }
    // Success means that the sound channel reported a length above 0. Otherwise m_songOn stays
    // false, SongPlaying answers false at once and the replay can end with its events. The start
    // time is that of the last Update, not of the clock.
    bool StartSong(const std::string& path) override {
        m_songStart  = m_now;
        // Cleared first, so that a song without a channel does not inherit the length of the song
        // before it.
        m_songLength = 0;
        if (g_pSoundMgr == nullptr)
            return false;
        g_pSoundMgr->LoadSong(path);
        g_pSoundMgr->ResumeSong();
        if (CSoundChannel* const channel = g_pSoundMgr->GetSongChannel()) {
            channel->GetLengthMs(m_songLength);
        }
        m_songOn = m_songLength > 0;
        return m_songOn;
    }
    void StopSong() override {
        // Cleared even without a sound manager, so SongPlaying turns false in either case.
        m_songOn = false;
        if (g_pSoundMgr != nullptr)
            g_pSoundMgr->StopSong();
    }
    // On game time, so a capture (50 ms a frame) ends with the song it captured.
    bool SongPlaying() const override { return m_songOn && m_now - m_songStart < m_songLength; }
    // Puts everyone still on stage into group 0 and steps them at once. The group count is tested
    // because a replay without a song has no group 0.
    void StartDances() override {
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            if (CDancer* const d = ReplayDancer(seat); d != nullptr && GroupCount() > 0) {
                d->SetDanceGroup(m_sequence.GetGroup(0), m_sequence.GetGroupDuration(0));
                d->StepDance();
            }
        }
    }
    void StartLights() override {
        if (m_stage)
            m_stage->StartLightCycle();
    }
    void StepLights() override {
        if (m_stage)
            m_stage->StepLightCycle();
    }
    // The time is stored first because later calls in the same frame, such as StartSong and
    // SongPlaying, measure by it. MainStep updates the scene before it plays events, so those act
    // on dancers already moved to this frame.
    void Update(uint32_t now) override {
        m_now = now;
        if (m_stage)
            m_stage->Update();
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            if (CDancer* const d = ReplayDancer(seat)) {
                d->UpdateDance(m_teamMode);
                d->Update();
                // Trails are left out in a pet show, and otherwise follow the state's choice for
                // the seat.
                if (!m_petShow && m_state.Trails(seat))
                    d->UpdateHandTrail();
            }
        }
        if (m_showPet) {
            // The pet's dance goes on step by step while its group lasts.
            if (PlayMotionStopped(m_showPet->GetCompanion())) {
                // Stepping waits until the running motion has stopped, so a step is not cut short.
                // Once the group has no step left, ShowPetBusy lets StepPetShow choose the next
                // one.
                m_showPet->StepCompanionDance();
            }
            m_showPet->UpdateEffects();
        }
    }
    std::vector<uint8_t> GrabFrame() override {
        return g_pRenderSys != nullptr ? g_pRenderSys->ReadRecordFrame() : std::vector<uint8_t>{};
    }
    // --- the key-music chart ------------------------------------------------------------------
    bool BuildNotes(const SongRecord& song) override {
        // The board is kept in a local until the chart has loaded. On failure it is unloaded and
        // dropped, and m_board stays as it was, so the other note methods do not meet a board
        // without a chart.
        SNoteRoomInputs room;
        room.keyMode          = 6;
        auto            board = std::make_unique<CNoteBoard>(room, MakePlayJudgeScript());
        CNewNote* const note  = board->GetNote();
        if (g_pSoundMgr != nullptr) {
            m_noteSound = std::make_unique<CNoteSoundMgrOutput>(*g_pSoundMgr);
            // The note gets a bare pointer; the scene owns the output and has to keep it for as
            // long as the board plays.
            note->SetSoundOutput(m_noteSound.get());
        }
        SNoteSkinInputs skin;
        skin.keyMode = 6;
        skin.subKind = 2;
        board->LoadPictures(skin, GetMtRandom().Next());
        ResetCurrentPack();
        const std::string name = song.GetMusicName();
        // The last four characters are cut off as the extension: "song.ogg" becomes "song" and
        // then "Music\\Nuvo\\song.ogg". A name of four characters or fewer is used whole.
        const std::string chart =
            "Music\\Nuvo\\" + (name.size() > 4 ? name.substr(0, name.size() - 4) : name) + ".ogg";
        note->ResetPlayState();
        note->SetSongId(song.GetNumber());
        // Stays false when the loading throws, so an exception and a plain refusal both end in the
        // unload below.
        bool loaded = false;
        try {
            loaded = note->LoadNuvoNote(chart.c_str());
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("the replay's chart %s: %s", chart.c_str(), e.what());
        }
        if (!loaded) {
            board->Unload();
            return false;
        }
        note->ResetPlayState();
        // The recording plays the chart: no key of this machine presses a lane.
        note->SetLaneSetFlag(1);
        m_board = std::move(board);
        return true;
    }
    void StartNotes() override {
        if (m_board) {
            m_board->GetNote()->StartPlay(0);
            // Set again after StartPlay, so the lanes stay closed to the keys whatever the start
            // does to the flag.
            m_board->GetNote()->SetLaneSetFlag(1);
        }
    }
    void UpdateNotes() override {
        if (m_board) {
            m_board->Update(1);
        }
    }
    void RenderNotes() override {
        if (m_board) {
            m_board->Render(1);
            // The board's drawing may leave other render settings behind, so the sprite settings
            // are restored for what is drawn after it.
            RestoreSpriteRenderState();
        }
    }

    // --- cameras, effects and voices ------------------------------------------------------------
    void UseCamera(ReplayCamera which) override {
        // Any value other than the two couple cameras selects the fixed front camera.
        CCamera* const camera = which == ReplayCamera::TakePhoto   ? m_photoCamera.get()
                                : which == ReplayCamera::LoverTest ? m_loverTestCamera.get()
                                                                   : m_fixedCamera.get();
        if (g_pCameraMgr != nullptr && camera != nullptr) {
            // A track camera goes on from where it last stopped, so it is rewound to show its path
            // from the beginning. When the track could not be read, the pointer is null and the
            // present camera stays.
            camera->Rewind();
            g_pCameraMgr->ChangeCamera(camera);
        }
    }
    void UsePresetCamera(int32_t index) override {
        if (g_pCameraMgr == nullptr) {
            return;
        }
        if (index < 0 || index >= REPLAY_PRESET_CAMERAS) {
            g_pCameraMgr->StartMainList();  // the lists' cameras again
            return;
        }
        // The manager receives a bare pointer to a camera of ours, which is why OwnsCamera has to
        // look through the presets too.
        g_pCameraMgr->ChangeCamera(m_presetCameras[size_t(index)].get());
    }
    void RenderTrails() override {
        if (g_pRenderSys == nullptr)
            return;
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat) {
            if (m_state.Trails(seat))
                ReplayDancer(seat)->RenderHandTrails(g_pRenderSys);
        }
    }
    void ClearCameraLists() override {
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->ClearCameraLists();
        }
    }
    void HeartBurst(bool on) override {
        // The old burst is dropped in either case, so turning it on twice starts a new one instead
        // of adding a second.
        m_burst.reset();
        if (!on) {
            return;
        }
        m_burst = std::make_unique<CEffectEmitter>();
        const Vec3 rotation{};
        const Vec3 scale{REPLAY_BURST_SCALE, REPLAY_BURST_SCALE, REPLAY_BURST_SCALE};
        m_burst->CreateAt(REPLAY_BURST_EFFECT, &REPLAY_BURST_AT, &rotation, &scale, 2, 0, 0,
                          nullptr, nullptr);
    }
    void ShowHitEffect(uint8_t seat, bool shown) override {
        if (CDancer* const d = ReplayDancer(seat)) {
            if (shown)
                d->ShowHitEffect();
            else
                d->HideHitEffect();
        }
    }
    void TrailsOff() override {
        // Goes over m_dancers directly and not through ReplayDancer, so the trails of a dancer who
        // has left are cleared as well.
        for (auto& dancer : m_dancers) {
            if (dancer)
                dancer->ClearHandTrails();
        }
    }
    void MascotMotion(uint8_t seat, bool walk, uint32_t round) override {
        if (CDancer* const d = ReplayDancer(seat)) {
            if (walk)
                d->PlayDollWalk(uint8_t(round));
            else
                d->PlayDollMotion(uint8_t(round));
        }
    }
    void ShowEffect20(uint8_t seat) override {
        if (CDancer* const d = ReplayDancer(seat))
            d->ShowEffect20();
    }
    void PlayVoice(const std::string& path) override {
        if (g_pSoundMgr == nullptr)
            return;
        // One track is made at the first voice and used again for the later ones, so voices do not
        // pile up as separate tracks.
        if (!m_voice)
            m_voice = std::make_unique<CMusicTrack>();
        m_voice->Play(path, 0, false, true);
    }

    std::optional<Vec3> HeartPosition(uint8_t couple) const override {
        // No value is given for a couple out of range, a dropped display or a big heart without a
        // position; FollowPoint then falls back to a zero point.
        if (couple >= REPLAY_VIEW_COUPLES || !m_hearts[couple].Built() ||
            m_hearts[couple].big->GetPosition() == nullptr) {
            return std::nullopt;
        }
        return *m_hearts[couple].big->GetPosition();
    }

    size_t HeartBillboards() const override {
        size_t count = 0;
        for (const CHeartDisplay& display : m_hearts)
            count += display.BillboardCount();
        return count;
    }

private:
    bool OwnsCamera(const CCamera* camera) const {
        // A null camera has to be ruled out first: a track camera that could not be read is null
        // too, and the comparison would claim the null as ours.
        if (camera == nullptr)
            return false;
        if (camera == m_fixedCamera.get() || camera == m_photoCamera.get() ||
            camera == m_loverTestCamera.get())
            return true;
        return std::any_of(m_presetCameras.begin(), m_presetCameras.end(),
                           [camera](const auto& own) { return own.get() == camera; });
    }

    // Held by reference and read each frame for the hearts and trails, so the state must outlive
    // the scene.
    CStateReplay&                                                m_state;
    std::array<std::unique_ptr<CDanceSequence>, REPLAY_SEATS>    m_petSequences;
    std::unique_ptr<CDancer>                                     m_showPet;
    std::unique_ptr<CDanceSequence>                              m_showPetSequence;
    bool                                                         m_showPetDanceReady = false;
    uint8_t                                                      m_teamMode = 0;
    bool                                                         m_petShow  = false;
    // Declared before m_board on purpose of order: members are destroyed last to first, so the
    // board, whose note points to this output, goes before it.
    std::unique_ptr<CNoteSoundMgrOutput>                         m_noteSound;
    std::unique_ptr<CNoteBoard>                                  m_board;
    std::unique_ptr<CCamera>                                     m_fixedCamera, m_photoCamera;
    std::unique_ptr<CCamera>                                     m_loverTestCamera;
    std::array<std::unique_ptr<CCamera>, REPLAY_PRESET_CAMERAS>  m_presetCameras;
    std::unique_ptr<CEffectEmitter>                              m_burst;
    std::unique_ptr<CMusicTrack>                                 m_voice;
    std::unique_ptr<CStageScene>                                 m_stage;
    CDanceSequence                                               m_sequence;
    std::array<std::unique_ptr<CDancer>, REPLAY_SEATS>           m_dancers;
    // Marks seats whose dancer has left; the dancer object itself stays in m_dancers.
    std::array<bool, REPLAY_SEATS>                               m_left{};
    std::array<CHeartDisplay, REPLAY_VIEW_COUPLES>               m_hearts;
    std::array<std::unique_ptr<CHeartWink>, REPLAY_VIEW_COUPLES> m_winks;
    std::vector<TexFrame>                                        m_winkFrames;
    // m_songStart and m_songLength are compared with m_now by unsigned subtraction: a song of
    // 180000 started at 2000 still plays at 5000, since 3000 have passed.
    uint32_t m_beatLength = 0, m_now = 0, m_songStart = 0, m_songLength = 0;
    bool     m_songOn = false;
};

}  // namespace

// Callers get the scene through its interface alone, as the class itself is local to this unit.
std::unique_ptr<IReplayScene> MakeSampleReplayScene(CStateReplay& state) {
    return std::make_unique<CReplaySceneSample>(state);
}
